/*
 * Projects stops and bus lines onto a flat square world map, then answers what to draw and name in
 * a view of it. Geographic points pass through Project into world coordinates, where x and y run
 * from 0 to 1, and MapView ties these to screen pixels by a centre and a scale. The MapNetwork
 * constructor does the heavy work once: it numbers the platforms, picks the platform each line
 * runs by, removes repeated segments and files segments and stops in a grid that the later queries
 * only read. The highlight functions turn a trip or a route into paths, marks and names in world
 * coordinates. PlaceLabels comes last, combining the network, the view and the highlighted names
 * into labels that do not overlap.
 */
#include "picture/Map.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <unordered_set>

namespace picture {

namespace {

// The latitude at which the Mercator projection reaches y = 0 in the north and y = 1 in the south,
// which makes the world exactly square.
constexpr double kMaxLatitude = 85.05112877980659;
// The length of the equator, and so the metres in one world unit at latitude 0, since x covers 360
// degrees of longitude.
constexpr double kEquatorMetres = 40075016.686;

double Clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

} // namespace

// Web Mercator: longitude maps linearly to x, and y grows southwards, so latitude 0, longitude 0
// gives (0.5, 0.5). The clamp keeps the logarithm finite, because at a pole the sine is 1 or -1
// and the quotient becomes infinite or zero. Longitude is not clamped, so values beyond 180
// degrees land outside 0..1.
WorldPoint Project(GeoPoint point) {
    const double lat = std::clamp(point.lat, -kMaxLatitude, kMaxLatitude);
    const double s = std::sin(lat * std::numbers::pi / 180);
    return {(point.lon + 180) / 360, 0.5 - std::log((1 + s) / (1 - s)) / (4 * std::numbers::pi)};
}

// The inverse of Project within the latitude limit: y = 0.5 gives sinh(0) and so latitude 0, while
// y = 0 gives about 85.05 degrees north.
GeoPoint Unproject(WorldPoint point) {
    const double lat =
        std::atan(std::sinh(std::numbers::pi * (1 - 2 * point.y))) * 180 / std::numbers::pi;
    return {lat, point.x * 360 - 180};
}

// Mercator stretches distances by 1 / cos(latitude), so a world unit stands for fewer metres away
// from the equator: at 60 degrees it is half the equator, about 20,037,508 m. The result holds
// only near the given latitude.
double MetresPerWorldUnit(double lat) {
    return kEquatorMetres * std::cos(lat * std::numbers::pi / 180);
}

// The first point becomes both corners, so the bounds an empty box happens to hold never enter the
// comparisons below.
void WorldBox::Add(WorldPoint p) {
    if (Empty()) {
        minX = maxX = p.x;
        minY = maxY = p.y;
        return;
    }
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
}

// Boxes that merely touch count as intersecting, which lets a box of zero width or height, such as
// one around a single point, still be found. An empty box intersects nothing.
bool WorldBox::Intersects(const WorldBox& other) const {
    return !Empty() && !other.Empty() && minX <= other.maxX && other.minX <= maxX &&
           minY <= other.maxY && other.minY <= maxY;
}

// ---- MapView ----

void MapView::SetSize(int width, int height) {
    // At least one pixel a side, so a collapsed window still leaves a usable view.
    m_width = std::max(1, width);
    m_height = std::max(1, height);
}

// The limits may come in either order. The floor of 1e-9 keeps the lower one above zero, because
// ToWorld, Pan and ZoomAt divide by the scale. The current scale is set again at the end so that
// it obeys the new limits at once.
void MapView::SetScaleLimits(double minScale, double maxScale) {
    m_minScale = std::max(1e-9, std::min(minScale, maxScale));
    m_maxScale = std::max(minScale, maxScale);
    SetScale(m_scale);
}

// The scale is in pixels per world unit. Fit, ZoomAt and SetScaleLimits all change it through
// here, so the limits hold whichever way it is changed.
void MapView::SetScale(double scale) {
    m_scale = std::clamp(scale, m_minScale, m_maxScale);
}

// The middle of the screen is m_centre, and y grows downwards in both systems, so no axis is
// flipped. With a width of 800 and a scale of 1000, x = 0 lies 0.4 world units left of the centre.
WorldPoint MapView::ToWorld(double x, double y) const {
    return {m_centre.x + (x - m_width / 2.0) / m_scale,
            m_centre.y + (y - m_height / 2.0) / m_scale};
}

WorldBox MapView::Visible() const {
    WorldBox box;
    box.Add(ToWorld(0, 0));
    box.Add(ToWorld(m_width, m_height));
    return box;
}

// Shows the whole box with `padding` pixels free on all sides; an empty box leaves the view as it
// was. `minExtent` stops a box around one point from zooming in to the limit.
void MapView::Fit(const WorldBox& box, int padding, double minExtent) {
    if (box.Empty()) {
        return;
    }
    const double w = std::max(box.Width(), minExtent);
    const double h = std::max(box.Height(), minExtent);
    const double availableW = std::max(1, m_width - 2 * padding);
    const double availableH = std::max(1, m_height - 2 * padding);
    // The smaller ratio lets both sides fit. With 700 by 500 pixels available and a box of 0.001
    // by 0.001, the ratios are 700000 and 500000, and 500000 is taken, subject to the scale
    // limits.
    SetScale(std::min(availableW / w, availableH / h));
    m_centre = box.Centre();
}

// The map follows the pointer: a drag to the right moves the centre to the left. The same pixels
// cover less of the world at a larger scale, hence the division. The centre is held within the
// world square, though the view around it may reach outside.
void MapView::Pan(double dx, double dy) {
    m_centre.x = Clamp01(m_centre.x - dx / m_scale);
    m_centre.y = Clamp01(m_centre.y - dy / m_scale);
}

void MapView::ZoomAt(double factor, double x, double y) {
    // Read before the scale changes: this is the world point that must stay under the pixel (x,
    // y).
    const WorldPoint anchor = ToWorld(x, y);
    SetScale(m_scale * factor);
    // ToWorld solved for the centre, with the scale as it was really set, so the anchor stays put
    // even when the limits cut the factor short. Only the clamp at the edge of the world can shift
    // it.
    m_centre = {Clamp01(anchor.x - (x - m_width / 2.0) / m_scale),
                Clamp01(anchor.y - (y - m_height / 2.0) / m_scale)};
}

// ---- StopPositions ----

void StopPositions::Add(int stop, GeoPoint point) {
    // Stops are numbered from 1 and stored from index 0. Numbers outside the range, 0 included,
    // are ignored. The sign is tested first because a negative number would turn into a huge
    // std::size_t.
    if (stop < 1 || static_cast<std::size_t>(stop) > m_points.size()) {
        return;
    }
    m_points[static_cast<std::size_t>(stop) - 1].push_back(point);
}

std::span<const GeoPoint> StopPositions::Of(int stop) const {
    // An unknown stop gives an empty span, the same as a stop without points. Otherwise the span
    // views the stored vector, so a later Add for that stop may invalidate it.
    if (stop < 1 || static_cast<std::size_t>(stop) > m_points.size()) {
        return {};
    }
    return m_points[static_cast<std::size_t>(stop) - 1];
}

// True when no stop has a point, which includes the case of no stops at all.
bool StopPositions::Empty() const {
    return std::all_of(m_points.begin(), m_points.end(),
                       [](const std::vector<GeoPoint>& p) { return p.empty(); });
}

StopPositions PositionsOf(const BUS::StopCoordinates& coordinates) {
    // Sized for all the stops beforehand, because Add drops numbers beyond the size instead of
    // growing the table.
    StopPositions positions(coordinates.StopCount());
    for (std::size_t k = 1; k <= coordinates.StopCount(); ++k) {
        for (const BUS::Platform& platform : coordinates.PlatformsOf(static_cast<int>(k))) {
            positions.Add(static_cast<int>(k), {platform.lat, platform.lon});
        }
    }
    return positions;
}

// ---- MapNetwork ----

namespace {

// Orders `items` by their bucket (0 .. buckets - 1), keeping their order within a bucket, in two
// passes; `first[b]` is where bucket b starts, `first[buckets]` the end.
template <class Item, class BucketOf>
std::vector<Item> ByBucket(const std::vector<Item>& items, std::size_t buckets, BucketOf bucketOf,
                           std::vector<std::uint32_t>& first) {
    // Counts go one slot to the right so that the running sum turns them into starts. Items in
    // buckets 0, 2, 0 of three give the counts 0, 2, 0, 1 and then the starts 0, 2, 2, 3: bucket 1
    // is empty, from 2 to 2. `bucketOf` must stay below `buckets` and answer the same in both
    // passes.
    first.assign(buckets + 1, 0);
    for (const Item& item : items) {
        ++first[bucketOf(item) + 1];
    }
    for (std::size_t b = 0; b < buckets; ++b) {
        first[b + 1] += first[b];
    }
    // A separate write position for each bucket, since `first` must still hold the starts when the
    // function returns.
    std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
    std::vector<Item> ordered(items.size());
    for (const Item& item : items) {
        ordered[next[bucketOf(item)]++] = item;
    }
    return ordered;
}

} // namespace

// The order of the steps matters. ChooseLinePlatforms needs the platforms and the line stops,
// segments need the chosen platforms, and CellOf needs both m_bounds and m_cells, so nothing is
// filed in the grid until those are final.
MapNetwork::MapNetwork(const BUS::BusGraph& graph, const StopPositions& positions) {
    const std::size_t stops = graph.m_stopNames.size();
    // The platforms of stop k are the entries from m_platformFirst[k - 1] up to, not including,
    // m_platformFirst[k]. Stops with 2, 0 and 1 platforms give 0, 2, 2, 3; the extra last entry
    // closes the range of the last stop.
    m_platformFirst.assign(stops + 1, 0);
    for (std::size_t k = 1; k <= stops; ++k) {
        m_platformFirst[k - 1] = static_cast<std::uint32_t>(m_platforms.size());
        for (const GeoPoint point : positions.Of(static_cast<int>(k))) {
            m_platforms.push_back(Project(point));
            m_bounds.Add(m_platforms.back());
        }
    }
    m_platformFirst[stops] = static_cast<std::uint32_t>(m_platforms.size());
    const std::size_t platformCount = m_platforms.size();

    // The lines by stop number, the platform each runs by, the distinct segments and the routes
    // of each stop.
    m_lineStops = LineStopNumbers(graph);
    ChooseLinePlatforms();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs; // (smaller, larger) platform
    for (const std::vector<std::uint32_t>& line : m_linePlatforms) {
        // Reset for each line, so the end of one line is never joined to the start of the next. A
        // stop without a platform leaves it alone, so the segment runs straight from the last
        // known platform to the next one.
        std::uint32_t previous = kNone;
        for (const std::uint32_t platform : line) {
            if (platform == kNone) {
                continue;
            }
            if (previous != kNone && previous != platform) {
                // The smaller index goes first so that both directions between two platforms give
                // the same pair and are drawn once.
                pairs.emplace_back(std::min(previous, platform), std::max(previous, platform));
            }
            previous = platform;
        }
    }
    // Each pair once: filed by its smaller platform, then the few of each platform sorted.
    std::vector<std::uint32_t> byPlatform;
    pairs = ByBucket(
        pairs, platformCount, [](const auto& pair) { return pair.first; }, byPlatform);
    std::vector<std::uint64_t> keys;
    keys.reserve(pairs.size());
    for (std::size_t platform = 0; platform < platformCount; ++platform) {
        const auto begin = pairs.begin() + byPlatform[platform];
        const auto end = pairs.begin() + byPlatform[platform + 1];
        // Within a group the first platform is the same, so sorting brings equal pairs side by
        // side and the comparison with the neighbour below drops the repeats.
        std::sort(begin, end);
        for (auto it = begin; it != end; ++it) {
            if (it == begin || it->second != (it - 1)->second) {
                // Both indices packed in one number, the smaller in the upper 32 bits: platforms 3
                // and 7 become 3 << 32 | 7. The loops below unpack it with a shift and a mask.
                keys.push_back(std::uint64_t{it->first} << 32 | it->second);
            }
        }
    }
    // The routes of each stop, the lines of one route taken together so that a stop met again
    // on the same route is seen to be.
    std::vector<std::size_t> lines(graph.m_paths.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        lines[i] = i;
    }
    // Sorts indices, not the lines themselves, because m_lineStops and m_linePlatforms are looked
    // up by the line's position in the graph.
    std::stable_sort(lines.begin(), lines.end(), [&graph](std::size_t a, std::size_t b) {
        return graph.m_paths[a]->m_nNumber < graph.m_paths[b]->m_nNumber;
    });
    m_routeCount.assign(stops, 0);
    // SIZE_MAX matches no position in `lines`, so the first route at a stop is always counted.
    // After that the stop remembers that route's start: if both lines of one route call there, the
    // second finds the same start and adds nothing.
    std::vector<std::size_t> lastLine(stops, SIZE_MAX); // the first line of the route last counted
    std::size_t routeStart = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == 0 ||
            graph.m_paths[lines[i]]->m_nNumber != graph.m_paths[lines[i - 1]]->m_nNumber) {
            routeStart = i;
        }
        for (const int stop : m_lineStops[lines[i]]) {
            if (stop != 0 && lastLine[static_cast<std::size_t>(stop) - 1] != routeStart) {
                lastLine[static_cast<std::size_t>(stop) - 1] = routeStart;
                ++m_routeCount[static_cast<std::size_t>(stop) - 1];
            }
        }
    }

    // A grid of about eight segments a cell, at most 256 cells a side, and cells no smaller than
    // nine segments in ten: a segment is filed in the cell of its middle, so only the few longer
    // than a cell need to be looked at for every view.
    const double extent = std::max({m_bounds.Width(), m_bounds.Height(), 1e-12});
    std::vector<double> lengths;
    lengths.reserve(keys.size());
    for (const std::uint64_t key : keys) {
        const WorldPoint a = m_platforms[key >> 32];
        const WorldPoint b = m_platforms[key & 0xFFFFFFFFu];
        // The larger of the two axis distances, not the true length, because the test for long
        // segments below also compares each axis with the cell.
        lengths.push_back(std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)));
    }
    double longest = 0;
    if (!lengths.empty()) {
        // For 100 segments this is index 90. nth_element puts there the value a full sort would,
        // without ordering the rest; the index stays below the size for a list that is not empty.
        const auto ninth = lengths.begin() + static_cast<std::ptrdiff_t>(lengths.size() * 9 / 10);
        std::nth_element(lengths.begin(), ninth, lengths.end());
        longest = *ninth;
    }
    // The number of cells grows with the square of the side: 80,000 segments give 10,000 cells, so
    // 100 a side. The length rule may lower this: an extent of 0.01 and a length of 0.001 allow
    // only about 10.
    const int byCount = static_cast<int>(std::sqrt(static_cast<double>(keys.size()) / 8));
    const int byLength = longest > 0 ? static_cast<int>(extent / longest) : byCount;
    // At least one cell, so a network without segments still has a grid for its stops.
    m_cells = std::clamp(std::min(byCount, byLength), 1, 256);
    const double cell = extent / m_cells;
    std::vector<std::pair<std::uint32_t, Segment>> filed; // (0 for long ones, else cell + 1)
    filed.reserve(keys.size());
    for (const std::uint64_t key : keys) {
        const WorldPoint a = m_platforms[key >> 32];
        const WorldPoint b = m_platforms[key & 0xFFFFFFFFu];
        const Segment segment{a.x, a.y, b.x, b.y};
        const bool longer = std::abs(a.x - b.x) > cell || std::abs(a.y - b.y) > cell;
        // Bucket 0 gathers the long segments, and the grid cells move up by one to make room for
        // it.
        const std::uint32_t at =
            longer ? 0 : static_cast<std::uint32_t>(CellOf((a.x + b.x) / 2, (a.y + b.y) / 2)) + 1;
        filed.emplace_back(at, segment);
    }
    const std::size_t cellCount = static_cast<std::size_t>(m_cells) * m_cells;
    std::vector<std::uint32_t> first;
    filed = ByBucket(
        filed, cellCount + 1, [](const auto& f) { return f.first; }, first);
    m_segments.reserve(filed.size());
    for (const auto& f : filed) {
        m_segments.push_back(f.second);
    }
    // Bucket 0 ends at first[1], so the long segments are the first m_longCount entries. Dropping
    // first[0] undoes the shift by one: m_cellFirst[c] is where cell c starts in m_segments. With
    // 3 long segments, cell 0 starts at 3.
    m_longCount = first[1];
    m_cellFirst.assign(first.begin() + 1, first.end());

    // The platforms, by cell, those of the most served stops first in each.
    std::vector<StopPoint> points;
    points.reserve(platformCount);
    for (std::size_t k = 1; k <= stops; ++k) {
        for (std::uint32_t p = m_platformFirst[k - 1]; p < m_platformFirst[k]; ++p) {
            // One entry for each platform, not each stop, so a stop with two platforms can be
            // found at either. The route count belongs to the whole stop and is the same in both.
            points.push_back({m_platforms[p], static_cast<int>(k), m_routeCount[k - 1]});
        }
    }
    m_stops = ByBucket(
        points, cellCount,
        [this](const StopPoint& p) { return static_cast<std::size_t>(CellOf(p.at.x, p.at.y)); },
        m_stopCellFirst);
    for (std::size_t c = 0; c < cellCount; ++c) {
        std::sort(m_stops.begin() + m_stopCellFirst[c], m_stops.begin() + m_stopCellFirst[c + 1],
                  [](const StopPoint& l, const StopPoint& r) {
                      return l.routes != r.routes ? l.routes > r.routes : l.stop < r.stop;
                  });
    }
}

// Numbers cells row by row. With 10 cells a side, a point 0.37 of the extent from the left is in
// column 3. The far edge computes to 10 and is clamped to 9, so points on the border get a cell
// too.
int MapNetwork::CellOf(double x, double y) const {
    const double extent = std::max({m_bounds.Width(), m_bounds.Height(), 1e-12});
    const int cx =
        std::clamp(static_cast<int>((x - m_bounds.minX) / extent * m_cells), 0, m_cells - 1);
    const int cy =
        std::clamp(static_cast<int>((y - m_bounds.minY) / extent * m_cells), 0, m_cells - 1);
    return cy * m_cells + cx;
}

void MapNetwork::CellRange(const WorldBox& box, int& x0, int& y0, int& x1, int& y1) const {
    const double extent = std::max({m_bounds.Width(), m_bounds.Height(), 1e-12});
    const auto cell = [&](double v, double origin) {
        // Floor, because a plain cast rounds towards zero and would put -0.5 in cell 0. The clamp
        // comes before the cast so that a view far larger than the network cannot overflow an int.
        const double c = std::floor((v - origin) / extent * m_cells);
        return static_cast<int>(std::clamp(c, -1.0, static_cast<double>(m_cells)));
    };
    // One cell more on every side: a segment is filed by its middle and may reach a neighbour.
    x0 = std::max(0, cell(box.minX, m_bounds.minX) - 1);
    y0 = std::max(0, cell(box.minY, m_bounds.minY) - 1);
    x1 = std::min(m_cells - 1, cell(box.maxX, m_bounds.minX) + 1);
    y1 = std::min(m_cells - 1, cell(box.maxY, m_bounds.minY) + 1);
}

// Calls `visit` with positions in the list that `cellFirst` belongs to, so segments and stops
// share the walk. The table needs one entry more than there are cells. A box beside the network
// still yields the border cells, which is why the callers test Intersects first.
template <class Visit>
void MapNetwork::ForEachInCells(const std::vector<std::uint32_t>& cellFirst, const WorldBox& box,
                                Visit visit) const {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    CellRange(box, x0, y0, x1, y1);
    for (int cy = y0; cy <= y1; ++cy) {
        // The cells of one grid row lie side by side in the table.
        const std::size_t first = cellFirst[static_cast<std::size_t>(cy) * m_cells + x0];
        // The start of the cell after the last one is the end of the row's run. With 10 cells a
        // side, row 2 and columns 3 to 5 read entries 23 and 26.
        const std::size_t last = cellFirst[static_cast<std::size_t>(cy) * m_cells + x1 + 1];
        for (std::size_t i = first; i < last; ++i) {
            visit(i);
        }
    }
}

void MapNetwork::VisitSegments(const WorldBox& box,
                               const std::function<void(const Segment&)>& visit) const {
    if (box.Empty() || m_segments.empty()) {
        return;
    }
    // Long segments are not in the grid, so they are passed on whatever the box. The visitor may
    // therefore get segments outside the box, from here and from the margin cells, but none twice.
    for (std::size_t i = 0; i < m_longCount; ++i) {
        visit(m_segments[i]);
    }
    if (!box.Intersects(m_bounds)) {
        return;
    }
    ForEachInCells(m_cellFirst, box, [&](std::size_t i) { visit(m_segments[i]); });
}

std::vector<MapNetwork::StopPoint> MapNetwork::StopsIn(const WorldBox& box) const {
    std::vector<StopPoint> found;
    if (!box.Intersects(m_bounds)) {
        return found;
    }
    ForEachInCells(m_stopCellFirst, box, [&](std::size_t i) {
        const WorldPoint at = m_stops[i].at;
        // The cells cover more than the box, so each point is tested exactly, edges included.
        if (at.x >= box.minX && at.x <= box.maxX && at.y >= box.minY && at.y <= box.maxY) {
            found.push_back(m_stops[i]);
        }
    });
    // Cells are sorted one by one, but the result joins several, so it is ordered again: most
    // routes first, then by stop number. PlaceLabels relies on this to give busy stops the first
    // choice of room.
    std::sort(found.begin(), found.end(), [](const StopPoint& l, const StopPoint& r) {
        return l.routes != r.routes ? l.routes > r.routes : l.stop < r.stop;
    });
    return found;
}

// The table has one entry more than there are stops, so `>=` still admits the last stop. The span
// points into m_platforms and lasts no longer than the network. Stop 0 gives an empty span, which
// ChooseLinePlatforms uses to pass over it.
std::span<const WorldPoint> MapNetwork::PlatformsOf(int stop) const {
    if (stop < 1 || static_cast<std::size_t>(stop) >= m_platformFirst.size()) {
        return {};
    }
    const std::size_t k = static_cast<std::size_t>(stop);
    return std::span<const WorldPoint>(m_platforms)
        .subspan(m_platformFirst[k - 1], m_platformFirst[k] - m_platformFirst[k - 1]);
}

namespace {

// The squared distance, enough for finding the nearest point; a square root is taken only where
// distances are added up.
double Distance2(WorldPoint a, WorldPoint b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

} // namespace

// Returns an index into m_platforms, or kNone for an unknown stop or one without platforms. Of
// equally near platforms the first is kept.
std::uint32_t MapNetwork::NearestPlatform(int stop, WorldPoint near) const {
    if (stop < 1 || static_cast<std::size_t>(stop) >= m_platformFirst.size()) {
        return kNone;
    }
    const std::size_t k = static_cast<std::size_t>(stop);
    std::uint32_t best = kNone;
    double bestDistance = 0;
    for (std::uint32_t p = m_platformFirst[k - 1]; p < m_platformFirst[k]; ++p) {
        const double d = Distance2(m_platforms[p], near);
        if (best == kNone || d < bestDistance) {
            best = p;
            bestDistance = d;
        }
    }
    return best;
}

// The stop must have a platform: kNone is not checked here and would index far outside the list.
// Callers ask Has first.
WorldPoint MapNetwork::Nearest(int stop, WorldPoint near) const {
    return m_platforms[NearestPlatform(stop, near)];
}

void MapNetwork::ChooseLinePlatforms() {
    m_linePlatforms.clear();
    m_linePlatforms.reserve(m_lineStops.size());
    // For each line, of all the ways through its stops' platforms the shortest: the bus runs by
    // the platforms that lie on its way. Found stop by stop, keeping for each platform of a stop
    // the shortest way that ends there (most stops have one or two platforms).
    std::vector<double> cost;
    std::vector<double> nextCost;
    std::vector<std::vector<std::uint32_t>> from; // by step: the platform before, per platform
    for (const std::vector<int>& stops : m_lineStops) {
        // One entry for each stop of the line, kNone where there is no platform, so a position in
        // the line means the same here as in m_lineStops.
        std::vector<std::uint32_t> chosen(stops.size(), kNone);
        std::vector<std::size_t> steps; // positions of the stops with platforms
        for (std::size_t i = 0; i < stops.size(); ++i) {
            if (!PlatformsOf(stops[i]).empty()) {
                steps.push_back(i);
            }
        }
        if (steps.empty()) {
            // A line without any platforms still gets its entry, or the lines after it would be
            // found under the wrong number.
            m_linePlatforms.push_back(std::move(chosen));
            continue;
        }
        const auto firstOf = [this](int stop) {
            return m_platformFirst[static_cast<std::size_t>(stop) - 1];
        };
        from.assign(steps.size(), {});
        // Any platform of the first stop may start the way at no cost.
        cost.assign(PlatformsOf(stops[steps[0]]).size(), 0.0);
        for (std::size_t k = 1; k < steps.size(); ++k) {
            const int before = stops[steps[k - 1]];
            const int here = stops[steps[k]];
            const std::span<const WorldPoint> a = PlatformsOf(before);
            const std::span<const WorldPoint> b = PlatformsOf(here);
            nextCost.assign(b.size(), 0.0);
            from[k].assign(b.size(), 0);
            for (std::size_t j = 0; j < b.size(); ++j) {
                double best = -1;
                for (std::size_t i = 0; i < a.size(); ++i) {
                    // With platforms on a straight road at 0 for the first stop, 2 or 9 for the
                    // second and 3 for the third, the costs are 2 and 9, then min(2 + 1, 9 + 6) =
                    // 3, by way of the platform at 2. True distances are needed because sums of
                    // squares would favour other ways.
                    const double d = cost[i] + std::sqrt(Distance2(a[i], b[j]));
                    if (best < 0 || d < best) {
                        best = d;
                        from[k][j] = static_cast<std::uint32_t>(i);
                    }
                }
                nextCost[j] = best;
            }
            // Only the costs of the latest stop are needed for the next one; swapping reuses both
            // buffers.
            cost.swap(nextCost);
        }
        std::uint32_t at =
            static_cast<std::uint32_t>(std::min_element(cost.begin(), cost.end()) - cost.begin());
        // Walks back from the cheapest end, following `from` to the platform before. `at` counts
        // within one stop, so the stop's first index is added. The first step has no platform
        // before it, hence the test on k.
        for (std::size_t k = steps.size(); k-- > 0;) {
            chosen[steps[k]] = firstOf(stops[steps[k]]) + at;
            if (k > 0) {
                at = from[k][at];
            }
        }
        m_linePlatforms.push_back(std::move(chosen));
    }
}

std::optional<WorldPoint> MapNetwork::LinePoint(int line, int position) const {
    // Gives no point for an unknown line, a position outside it or a stop without a platform, so
    // callers may ask without checking first.
    if (line < 0 || static_cast<std::size_t>(line) >= m_linePlatforms.size()) {
        return std::nullopt;
    }
    const std::vector<std::uint32_t>& chosen = m_linePlatforms[static_cast<std::size_t>(line)];
    if (position < 0 || static_cast<std::size_t>(position) >= chosen.size() ||
        chosen[static_cast<std::size_t>(position)] == kNone) {
        return std::nullopt;
    }
    return m_platforms[chosen[static_cast<std::size_t>(position)]];
}

std::vector<WorldPoint> MapNetwork::LinePoints(int line, int from, int to) const {
    std::vector<WorldPoint> points;
    if (line < 0 || static_cast<std::size_t>(line) >= m_linePlatforms.size()) {
        return points;
    }
    const std::vector<std::uint32_t>& chosen = m_linePlatforms[static_cast<std::size_t>(line)];
    // A negative `to` means up to the last stop; a larger one is cut to the line. Both ends are
    // included, so 2 to 4 covers three stops. Stops without platforms are left out, so the points
    // no longer match positions; LinePoint keeps that match.
    const int last = to < 0 ? static_cast<int>(chosen.size()) - 1
                            : std::min(to, static_cast<int>(chosen.size()) - 1);
    for (int i = std::max(0, from); i <= last; ++i) {
        const std::uint32_t platform = chosen[static_cast<std::size_t>(i)];
        if (platform != kNone) {
            points.push_back(m_platforms[platform]);
        }
    }
    return points;
}

// ---- Highlights ----

WorldBox MapHighlight::Bounds() const {
    // The named stops are not added because both highlight functions take their points from the
    // paths.
    WorldBox box;
    for (const Path& path : paths) {
        for (const WorldPoint p : path.points) {
            box.Add(p);
        }
    }
    for (const Mark& mark : marks) {
        box.Add(mark.at);
    }
    return box;
}

namespace {

using Points = std::vector<std::optional<WorldPoint>>;

// Where a ride runs by each of its stops: along its line as the map draws it, or, for a ride
// whose line is not known, from each stop's platform to the nearest platform of the next.
Points RidePoints(const MapNetwork& network, const TripLeg& ride) {
    // One entry for each stop of the ride, empty where the place is unknown. The line is used only
    // if the whole ride fits on it: boarding at position 5 with 4 stops needs a line of at least
    // 9.
    Points points(ride.stops.size());
    const bool onLine = ride.line >= 0 &&
                        static_cast<std::size_t>(ride.line) < network.LineCount() &&
                        ride.board >= 0 &&
                        static_cast<std::size_t>(ride.board) + ride.stops.size() <=
                            network.LineStops(ride.line).size();
    std::optional<WorldPoint> previous;
    for (std::size_t k = 0; k < ride.stops.size(); ++k) {
        const int stop = ride.stops[k].stop;
        if (onLine) {
            points[k] = network.LinePoint(ride.line, ride.board + static_cast<int>(k));
        } else if (network.Has(stop)) {
            points[k] = previous ? network.Nearest(stop, *previous) : network.At(stop);
        }
        // A stop without a place keeps the last known point, so the next stop is still matched to
        // somewhere on the way.
        previous = points[k] ? points[k] : previous;
    }
    return points;
}

std::optional<WorldPoint> First(const Points& points) {
    for (const auto& p : points) {
        if (p) {
            return p;
        }
    }
    return std::nullopt;
}

std::optional<WorldPoint> Last(const Points& points) {
    for (auto it = points.rbegin(); it != points.rend(); ++it) {
        if (*it) {
            return *it;
        }
    }
    return std::nullopt;
}

} // namespace

MapHighlight HighlightTrip(const MapNetwork& network, const Trip& trip) {
    MapHighlight highlight;
    const std::size_t legs = trip.legs.size();
    // The rides first, along their lines; then each walk from where the leg before it ends to
    // where the one after it starts, so that the trip is drawn without a gap.
    std::vector<Points> at(legs);
    for (std::size_t i = 0; i < legs; ++i) {
        if (trip.legs[i].IsRide()) {
            at[i] = RidePoints(network, trip.legs[i]);
        }
    }
    for (std::size_t i = 0; i < legs; ++i) {
        const TripLeg& walk = trip.legs[i];
        if (walk.IsRide() || walk.stops.size() < 2) {
            continue;
        }
        const int from = walk.stops.front().stop;
        const int to = walk.stops.back().stop;
        // The leg before may be a ride or a walk already placed by this loop. A walk that follows
        // is still empty here and gives no end, so the stop's own platforms decide below.
        std::optional<WorldPoint> start = i > 0 ? Last(at[i - 1]) : std::nullopt;
        std::optional<WorldPoint> end = i + 1 < legs ? First(at[i + 1]) : std::nullopt;
        if (!start && network.Has(from)) {
            // With no ride before it, the walk starts at the platform nearest its end, or nearest
            // the other stop if the end is unknown too. The start is settled first because the end
            // may then be chosen by it.
            start =
                end ? network.Nearest(from, *end)
                    : (network.Has(to) ? network.Nearest(from, network.At(to)) : network.At(from));
        }
        if (!end && network.Has(to)) {
            end = start ? network.Nearest(to, *start) : network.At(to);
        }
        at[i] = {start, end};
    }

    bool rideSeen = false;
    std::unordered_set<int> named;
    for (std::size_t i = 0; i < legs; ++i) {
        const TripLeg& leg = trip.legs[i];
        if (leg.stops.empty()) {
            continue;
        }
        MapHighlight::Path path;
        path.colour = leg.IsRide() ? RouteColour(leg.route) : kMutedInk;
        path.dotted = !leg.IsRide();
        // Bounded by both lists, because a walk of fewer than two stops was given no points above.
        for (std::size_t k = 0; k < leg.stops.size() && k < at[i].size(); ++k) {
            if (!at[i][k]) {
                continue;
            }
            path.points.push_back(*at[i][k]);
            const int stop = leg.stops[k].stop;
            // The insertion succeeds only the first time, so a stop shared by two legs, such as
            // where one ride ends and the next begins, is named once.
            if (stop != 0 && named.insert(stop).second) {
                highlight.named.push_back({stop, *at[i][k]});
            }
        }
        rideSeen = rideSeen || leg.IsRide();
        // A change is where a further ride begins. For walk, ride, walk, ride only the end of the
        // second walk counts: no ride came before the end of the first, and the leg after the
        // first ride is a walk.
        const bool change = i + 1 < legs && trip.legs[i + 1].IsRide() && rideSeen;
        // Only the first leg marks its start; later legs begin where the one before has already
        // put its end mark.
        if (i == 0 && First(at[i])) {
            highlight.marks.push_back({*First(at[i]), leg.stops.front().stop, false, path.colour});
        }
        if (Last(at[i])) {
            highlight.marks.push_back(
                {*Last(at[i]), leg.stops.back().stop, change, change ? kInk : path.colour});
        }
        highlight.paths.push_back(std::move(path));
    }
    return highlight;
}

MapHighlight HighlightRoute(const MapNetwork& network, const BUS::BusGraph& graph, int route) {
    MapHighlight highlight;
    std::unordered_set<int> named;
    // The graph and the network number their lines alike, so one index serves both.
    for (std::size_t line = 0; line < graph.m_paths.size() && line < network.LineCount(); ++line) {
        if (graph.m_paths[line]->m_nNumber != route) {
            continue;
        }
        const int index = static_cast<int>(line);
        MapHighlight::Path path;
        path.colour = RouteColour(route);
        path.points = network.LinePoints(index);
        const std::vector<int>& stops = network.LineStops(index);
        // Kept with its gaps, unlike path.points, so that points[k] belongs to stops[k] when the
        // names are collected.
        Points points(stops.size());
        for (std::size_t k = 0; k < stops.size(); ++k) {
            points[k] = network.LinePoint(index, static_cast<int>(k));
            if (points[k] && stops[k] != 0 && named.insert(stops[k]).second) {
                highlight.named.push_back({stops[k], *points[k]});
            }
        }
        // If there is a first point there is also a last one, so both can be read after one test.
        if (First(points)) {
            highlight.marks.push_back({*First(points), stops.front(), false, path.colour});
            highlight.marks.push_back({*Last(points), stops.back(), false, path.colour});
        }
        highlight.paths.push_back(std::move(path));
    }
    return highlight;
}

// ---- Labels ----

namespace {

struct ScreenBox {
    double x0, y0, x1, y1;
    bool Overlaps(const ScreenBox& o) const {
        // Strict comparisons: boxes that only share an edge do not overlap, so labels may sit edge
        // to edge.
        return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
    }
};

// The boxes already placed, filed in square buckets of the screen so that a new box is checked
// against its neighbours only.
class Occupancy {
public:
    // The extra column and row take the remainder of the division and the far edge: a width of 800
    // gives 12 + 1 = 13 columns.
    Occupancy(int width, int height) : m_cols(width / kBucket + 1), m_rows(height / kBucket + 1) {
        m_buckets.resize(static_cast<std::size_t>(m_cols) * m_rows);
    }
    // Two boxes that overlap share at least one bucket, since each is filed in all those it
    // touches. A neighbour in several buckets is compared more than once, which does not change
    // the answer.
    bool Free(const ScreenBox& box) const {
        bool free = true;
        ForBuckets(box, [&](const std::vector<ScreenBox>& bucket) {
            for (const ScreenBox& other : bucket) {
                if (other.Overlaps(box)) {
                    free = false;
                }
            }
        });
        return free;
    }
    void Take(const ScreenBox& box) {
        ForBuckets(box, [&](std::vector<ScreenBox>& bucket) { bucket.push_back(box); });
    }

private:
    static constexpr int kBucket = 64;
    // Written once for constant and changeable buckets: Free only reads them, while Take adds to
    // them.
    template <class Bucket, class F>
    static void Each(Bucket& buckets, int cols, int rows, const ScreenBox& box, F f) {
        // A box from x = 100 to 150 touches columns 1 and 2. The clamp files whatever lies off the
        // screen under the border buckets.
        const int c0 = std::clamp(static_cast<int>(box.x0) / kBucket, 0, cols - 1);
        const int c1 = std::clamp(static_cast<int>(box.x1) / kBucket, 0, cols - 1);
        const int r0 = std::clamp(static_cast<int>(box.y0) / kBucket, 0, rows - 1);
        const int r1 = std::clamp(static_cast<int>(box.y1) / kBucket, 0, rows - 1);
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                f(buckets[static_cast<std::size_t>(r) * cols + c]);
            }
        }
    }
    template <class F>
    void ForBuckets(const ScreenBox& box, F f) const {
        Each(m_buckets, m_cols, m_rows, box, f);
    }
    template <class F>
    void ForBuckets(const ScreenBox& box, F f) {
        Each(m_buckets, m_cols, m_rows, box, f);
    }
    int m_cols;
    int m_rows;
    std::vector<std::vector<ScreenBox>> m_buckets;
};

} // namespace

// Room goes to whoever asks first, so the order of the calls to `place` is the order of
// importance: highlighted stops, then the others by number of routes. The labels returned are in
// screen pixels.
std::vector<MapLabel> PlaceLabels(const MapNetwork& network, const MapView& view,
                                  std::span<const MapHighlight::Named> highlighted,
                                  const std::function<int(int stop)>& textWidth, int textHeight,
                                  const LabelRules& rules) {
    std::vector<MapLabel> labels;
    const WorldPoint centre = view.Centre();
    // The scale is judged at the latitude of the view's centre. At 60 degrees and a scale of
    // 1,000,000 pixels per world unit, a pixel is about 20 m.
    const double metresPerPixel = MetresPerWorldUnit(Unproject(centre).lat) / view.Scale();
    const bool nameHighlighted = metresPerPixel <= rules.highlightMetresPerPixel;
    const bool nameOthers = metresPerPixel <= rules.metresPerPixel;
    if (!nameHighlighted && !nameOthers) {
        return labels;
    }
    Occupancy taken(view.Width(), view.Height());
    std::unordered_set<int> done;
    // A stop is named once, at the first of its points that has room for the name.
    const auto place = [&](int stop, WorldPoint at) {
        if (static_cast<int>(labels.size()) >= rules.maxLabels || done.contains(stop)) {
            return;
        }
        const double x = view.ScreenX(at.x);
        const double y = view.ScreenY(at.y);
        // A stop outside the view gets no name, even if its text would reach inside.
        if (x < 0 || y < 0 || x > view.Width() || y > view.Height()) {
            return;
        }
        const int width = textWidth(stop);
        const double top = y - textHeight / 2.0;
        // The name goes to the right of the point or, failing that, to the left, centred on its
        // height. With x = 100, a gap of 4 and a width of 60, the boxes run from 104 to 164 and
        // from 36 to 96.
        const ScreenBox right{x + rules.gap, top, x + rules.gap + width, top + textHeight};
        const ScreenBox left{x - rules.gap - width, top, x - rules.gap, top + textHeight};
        for (const ScreenBox& box : {right, left}) {
            // A name must lie wholly inside the view, so none is cut off at the edge. If neither
            // side has room, `done` stays unset and another platform of the stop may still try.
            if (box.x0 >= 0 && box.x1 <= view.Width() && box.y0 >= 0 && box.y1 <= view.Height() &&
                taken.Free(box)) {
                taken.Take(box);
                done.insert(stop);
                labels.push_back({stop, box.x0, box.y0, width, textHeight});
                return;
            }
        }
    };
    if (nameHighlighted) {
        for (const MapHighlight::Named& stop : highlighted) {
            place(stop.stop, stop.at);
        }
    }
    if (nameOthers) {
        for (const MapNetwork::StopPoint& point : network.StopsIn(view.Visible())) {
            // Once the limit is reached `place` would refuse all the rest, so the loop ends early.
            // Highlighted names count towards the same limit.
            if (static_cast<int>(labels.size()) >= rules.maxLabels) {
                break;
            }
            place(point.stop, point.at);
        }
    }
    return labels;
}

} // namespace picture
