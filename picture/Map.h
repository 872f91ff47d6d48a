#pragma once

#include "network/BusGraph.h"
#include "network/StopCoordinates.h"
#include "picture/Palette.h"
#include "picture/Trip.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

// The map: the route lines themselves, drawn from their stops' coordinates in the Web Mercator
// projection (no tiles: nothing is fetched). Everything here is in one of two frames:
// - world: the Web Mercator square, x from 0 (180° W) to 1 (180° E), y from 0 (85.05° N) down
//   to 1 (85.05° S), as slippy maps have it at zoom 0 with a tile of size 1;
// - screen: pixels of the view, x to the right, y down.
namespace picture {

struct GeoPoint {
    double lat = 0; // degrees
    double lon = 0;
};

struct WorldPoint {
    double x = 0;
    double y = 0;
};

// Web Mercator. Latitudes beyond ±85.0511° (where the square ends) are clamped to it.
WorldPoint Project(GeoPoint point);
GeoPoint Unproject(WorldPoint point);
// Ground metres in one world unit at latitude `lat` (the equator's length times cos lat).
double MetresPerWorldUnit(double lat);

struct WorldBox {
    double minX = 1;
    double minY = 1;
    double maxX = 0;
    double maxY = 0;
    bool Empty() const { return minX > maxX || minY > maxY; }
    void Add(WorldPoint p);
    double Width() const { return Empty() ? 0 : maxX - minX; }
    double Height() const { return Empty() ? 0 : maxY - minY; }
    WorldPoint Centre() const { return {(minX + maxX) / 2, (minY + maxY) / 2}; }
    bool Intersects(const WorldBox& other) const;
};

// What part of the world a view of `width` × `height` pixels shows: the world point at its
// centre and the pixels per world unit.
class MapView {
public:
    void SetSize(int width, int height);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    WorldPoint Centre() const { return m_centre; }
    double Scale() const { return m_scale; }

    // Zoom limits in pixels per world unit; a zoom outside them is brought back inside.
    void SetScaleLimits(double minScale, double maxScale);
    double MinScale() const { return m_minScale; }
    double MaxScale() const { return m_maxScale; }

    double ScreenX(double worldX) const { return (worldX - m_centre.x) * m_scale + m_width / 2.0; }
    double ScreenY(double worldY) const { return (worldY - m_centre.y) * m_scale + m_height / 2.0; }
    WorldPoint ToWorld(double x, double y) const;
    // The world box the view shows.
    WorldBox Visible() const;

    // Centres `box` and zooms so that it fills the view but for `padding` pixels on every side.
    // A box narrower than `minExtent` world units (a single stop, two stops side by side) is
    // shown `minExtent` wide, so that the view does not zoom in on a point without end.
    void Fit(const WorldBox& box, int padding, double minExtent);
    // Moves what is under the pointer by (dx, dy) pixels.
    void Pan(double dx, double dy);
    // Zooms by `factor` keeping the world point under pixel (x, y) where it is.
    void ZoomAt(double factor, double x, double y);
    void SetCentre(WorldPoint centre) { m_centre = centre; }
    void SetScale(double scale);

private:
    int m_width = 1;
    int m_height = 1;
    WorldPoint m_centre{0.5, 0.5};
    double m_scale = 1;
    double m_minScale = 1;
    double m_maxScale = 1e12;
};

// The platforms of each stop of a network, as the coordinates file gives them: what the map needs
// of it. A stop may have several (the two sides of a road, or, in real files, places of one name
// kilometres apart); a stop without any is left out of the lines, which go straight from the
// stop before it to the stop after it.
class StopPositions {
public:
    StopPositions() = default;
    explicit StopPositions(std::size_t stops) : m_points(stops) {}
    std::size_t StopCount() const { return m_points.size(); }
    // Adds a platform to stop `stop` (from 1); a number that is no stop is passed over.
    void Add(int stop, GeoPoint point);
    // The platforms of `stop` in the order added; empty for one without and for no stop.
    std::span<const GeoPoint> Of(int stop) const;
    bool Has(int stop) const { return !Of(stop).empty(); }
    // True when no stop has a platform: the map has nothing to draw.
    bool Empty() const;

private:
    std::vector<std::vector<GeoPoint>> m_points;
};

// The platforms of every stop of `coordinates`.
StopPositions PositionsOf(const BUS::StopCoordinates& coordinates);

// The network as the map draws it: every route line as a polyline in world coordinates, the
// segments between platforms each once (a return line over the same platforms adds nothing),
// filed in a grid so that a view finds the ones it shows without looking at the others.
// Where a stop has several platforms, a line runs by one of them: at each stop the one nearest
// the platform it came from, and at its first stop the one nearest any platform of its second.
// So a line through one of two far-apart places of one name keeps to that place.
class MapNetwork {
public:
    MapNetwork(const BUS::BusGraph& graph, const StopPositions& positions);

    // A segment between two platforms, its ends in world coordinates.
    struct Segment {
        double x1, y1, x2, y2;
    };
    std::size_t SegmentCount() const { return m_segments.size(); }
    // The segments that may cross `box`: those of the grid cells it touches and those too long to
    // file in one cell. Each is given once; some may lie outside the box.
    void VisitSegments(const WorldBox& box, const std::function<void(const Segment&)>& visit) const;
    // All segments, for a view that shows the whole network.
    std::span<const Segment> Segments() const { return m_segments; }

    // A platform of a stop, with how many routes serve the stop (for which names come first).
    struct StopPoint {
        WorldPoint at;
        int stop = 0;
        int routes = 0;
    };
    // The platforms inside `box`, those of the most served stops first.
    std::vector<StopPoint> StopsIn(const WorldBox& box) const;

    bool Has(int stop) const { return !PlatformsOf(stop).empty(); }
    std::span<const WorldPoint> PlatformsOf(int stop) const;
    // The platform of `stop` nearest `near`; its first when `near` is not given. The stop must
    // have one.
    WorldPoint At(int stop) const { return PlatformsOf(stop).front(); }
    WorldPoint Nearest(int stop, WorldPoint near) const;
    // Where line `line` runs by its stops from position `from` to `to` (to < 0: its last), in
    // travel order; stops without a platform are left out.
    std::vector<WorldPoint> LinePoints(int line, int from = 0, int to = -1) const;
    // Where line `line` runs by its stop at `position`; none when that stop has no platform.
    std::optional<WorldPoint> LinePoint(int line, int position) const;
    // The stops of every line by number (0 where the stop table lacks the name).
    const std::vector<int>& LineStops(int line) const {
        return m_lineStops[static_cast<std::size_t>(line)];
    }
    std::size_t LineCount() const { return m_lineStops.size(); }
    // The box of every platform.
    const WorldBox& Bounds() const { return m_bounds; }

private:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    std::vector<std::uint32_t> m_platformFirst; // stop k's: m_platforms[first[k - 1] .. first[k])
    std::vector<WorldPoint> m_platforms;
    std::vector<int> m_routeCount;
    std::vector<std::vector<int>> m_lineStops;
    std::vector<std::vector<std::uint32_t>> m_linePlatforms; // by line and position, or kNone
    WorldBox m_bounds;

    // Segments sorted by grid cell; m_cellFirst[c] .. m_cellFirst[c + 1] are cell c's. Those
    // longer than a cell come first, before m_longCount, and are visited for every box.
    int m_cells = 1; // per side
    std::vector<Segment> m_segments;
    std::vector<std::uint32_t> m_cellFirst;
    std::size_t m_longCount = 0;
    std::vector<StopPoint> m_stops; // sorted by cell, then most served first
    std::vector<std::uint32_t> m_stopCellFirst;

    std::uint32_t NearestPlatform(int stop, WorldPoint near) const;
    void ChooseLinePlatforms();
    int CellOf(double x, double y) const;
    void CellRange(const WorldBox& box, int& x0, int& y0, int& x1, int& y1) const;
    // Calls visit(i) for every entry i filed in the cells that `box` meets (and their
    // neighbours), given the first entry of each cell of a grid table.
    template <class Visit>
    void ForEachInCells(const std::vector<std::uint32_t>& cellFirst, const WorldBox& box,
                        Visit visit) const;
};

// A trip or route as the map highlights it: polylines in their colours over the grey network.
struct MapHighlight {
    struct Path {
        std::vector<WorldPoint> points;
        Rgb colour;
        bool dotted = false; // a walk
    };
    struct Mark {
        WorldPoint at;
        int stop = 0;
        bool change = false; // a ring: a change of ride
        Rgb colour;
    };
    // A stop of the trip or route where it stands on it, to be named before any other.
    struct Named {
        int stop = 0;
        WorldPoint at;
    };
    std::vector<Path> paths;
    std::vector<Mark> marks;  // where one boards, alights, changes, starts and ends a walk
    std::vector<Named> named; // every stop of the trip or route, each once, in its order
    WorldBox Bounds() const;
};
// The highlight of a trip: each ride along its line as the map draws the line (a ride whose line
// is not known from platform to nearest platform), each walk straight from where the leg before
// it ends to where the one after it starts, in the strip's colours. Stops without a platform are
// left out.
MapHighlight HighlightTrip(const MapNetwork& network, const Trip& trip);
// The highlight of route `route`: each of its lines, its first and last stops marked.
MapHighlight HighlightRoute(const MapNetwork& network, const BUS::BusGraph& graph, int route);

// Which stop names a view shows, and where, so that no two overlap: the highlighted stops first
// (in their order, where they stand on the trip), then the others by the number of routes
// serving them, each stop once. A name goes right of
// its stop, or left where right is taken or off the view; a name that fits nowhere is left out.
struct MapLabel {
    int stop = 0;
    double x = 0; // top-left corner of the text box, in screen pixels
    double y = 0;
    int width = 0;
    int height = 0;
};
struct LabelRules {
    // Other stops are named once the view shows less than this many metres per pixel; the
    // highlighted ones from `highlightMetresPerPixel`.
    double metresPerPixel = 6;
    double highlightMetresPerPixel = 80;
    int maxLabels = 400;
    int gap = 4; // between a stop and its name
};
std::vector<MapLabel> PlaceLabels(const MapNetwork& network, const MapView& view,
                                  std::span<const MapHighlight::Named> highlighted,
                                  const std::function<int(int stop)>& textWidth, int textHeight,
                                  const LabelRules& rules = {});

} // namespace picture
