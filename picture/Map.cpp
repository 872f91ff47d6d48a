#include "picture/Map.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <unordered_set>

namespace picture {

namespace {

constexpr double kMaxLatitude = 85.05112877980659;
constexpr double kEquatorMetres = 40075016.686;

double Clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

} // namespace

WorldPoint Project(GeoPoint point) {
    const double lat = std::clamp(point.lat, -kMaxLatitude, kMaxLatitude);
    const double s = std::sin(lat * std::numbers::pi / 180);
    return {(point.lon + 180) / 360, 0.5 - std::log((1 + s) / (1 - s)) / (4 * std::numbers::pi)};
}

GeoPoint Unproject(WorldPoint point) {
    const double lat =
        std::atan(std::sinh(std::numbers::pi * (1 - 2 * point.y))) * 180 / std::numbers::pi;
    return {lat, point.x * 360 - 180};
}

double MetresPerWorldUnit(double lat) {
    return kEquatorMetres * std::cos(lat * std::numbers::pi / 180);
}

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

bool WorldBox::Intersects(const WorldBox& other) const {
    return !Empty() && !other.Empty() && minX <= other.maxX && other.minX <= maxX &&
           minY <= other.maxY && other.minY <= maxY;
}

// ---- MapView ----

void MapView::SetSize(int width, int height) {
    m_width = std::max(1, width);
    m_height = std::max(1, height);
}

void MapView::SetScaleLimits(double minScale, double maxScale) {
    m_minScale = std::max(1e-9, std::min(minScale, maxScale));
    m_maxScale = std::max(minScale, maxScale);
    SetScale(m_scale);
}

void MapView::SetScale(double scale) {
    m_scale = std::clamp(scale, m_minScale, m_maxScale);
}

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

void MapView::Fit(const WorldBox& box, int padding, double minExtent) {
    if (box.Empty()) {
        return;
    }
    const double w = std::max(box.Width(), minExtent);
    const double h = std::max(box.Height(), minExtent);
    const double availableW = std::max(1, m_width - 2 * padding);
    const double availableH = std::max(1, m_height - 2 * padding);
    SetScale(std::min(availableW / w, availableH / h));
    m_centre = box.Centre();
}

void MapView::Pan(double dx, double dy) {
    m_centre.x = Clamp01(m_centre.x - dx / m_scale);
    m_centre.y = Clamp01(m_centre.y - dy / m_scale);
}

void MapView::ZoomAt(double factor, double x, double y) {
    const WorldPoint anchor = ToWorld(x, y);
    SetScale(m_scale * factor);
    m_centre = {Clamp01(anchor.x - (x - m_width / 2.0) / m_scale),
                Clamp01(anchor.y - (y - m_height / 2.0) / m_scale)};
}

// ---- StopPositions ----

void StopPositions::Set(int stop, GeoPoint point) {
    if (stop < 1 || static_cast<std::size_t>(stop) > m_points.size()) {
        return;
    }
    m_points[static_cast<std::size_t>(stop) - 1] = point;
    m_known[static_cast<std::size_t>(stop) - 1] = 1;
}

bool StopPositions::Has(int stop) const {
    return stop >= 1 && static_cast<std::size_t>(stop) <= m_known.size() &&
           m_known[static_cast<std::size_t>(stop) - 1] != 0;
}

bool StopPositions::Empty() const {
    return std::find(m_known.begin(), m_known.end(), std::uint8_t{1}) == m_known.end();
}

// ---- MapNetwork ----

namespace {

// Orders `items` by their bucket (0 .. buckets - 1), keeping their order within a bucket, in two
// passes; `first[b]` is where bucket b starts, `first[buckets]` the end.
template <class Item, class BucketOf>
std::vector<Item> ByBucket(const std::vector<Item>& items, std::size_t buckets, BucketOf bucketOf,
                           std::vector<std::uint32_t>& first) {
    first.assign(buckets + 1, 0);
    for (const Item& item : items) {
        ++first[bucketOf(item) + 1];
    }
    for (std::size_t b = 0; b < buckets; ++b) {
        first[b + 1] += first[b];
    }
    std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
    std::vector<Item> ordered(items.size());
    for (const Item& item : items) {
        ordered[next[bucketOf(item)]++] = item;
    }
    return ordered;
}

} // namespace

MapNetwork::MapNetwork(const BUS::BusGraph& graph, const StopPositions& positions) {
    const std::size_t stops = graph.m_stopNames.size();
    m_stopAt.assign(stops, {});
    m_known.assign(stops, 0);
    for (std::size_t k = 1; k <= stops; ++k) {
        if (positions.Has(static_cast<int>(k))) {
            m_stopAt[k - 1] = Project(positions.At(static_cast<int>(k)));
            m_known[k - 1] = 1;
            m_bounds.Add(m_stopAt[k - 1]);
        }
    }

    // The lines by stop number, the distinct segments and the routes of each stop.
    m_lineStops = LineStopNumbers(graph);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs; // (smaller, larger) stop
    for (const std::vector<int>& line : m_lineStops) {
        int previous = 0;
        for (const int stop : line) {
            if (!Has(stop)) {
                continue;
            }
            if (previous != 0 && previous != stop) {
                pairs.emplace_back(std::min(previous, stop), std::max(previous, stop));
            }
            previous = stop;
        }
    }
    // Each pair once: filed by its smaller stop, then the few of each stop sorted.
    std::vector<std::uint32_t> byStop;
    pairs = ByBucket(
        pairs, stops + 1, [](const auto& pair) { return pair.first; }, byStop);
    std::vector<std::uint64_t> keys;
    keys.reserve(pairs.size());
    for (std::size_t stop = 1; stop <= stops; ++stop) {
        const auto begin = pairs.begin() + byStop[stop];
        const auto end = pairs.begin() + byStop[stop + 1];
        std::sort(begin, end);
        for (auto it = begin; it != end; ++it) {
            if (it == begin || it->second != (it - 1)->second) {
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
    std::stable_sort(lines.begin(), lines.end(), [&graph](std::size_t a, std::size_t b) {
        return graph.m_paths[a]->m_nNumber < graph.m_paths[b]->m_nNumber;
    });
    m_routeCount.assign(stops, 0);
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
        const WorldPoint a = At(static_cast<int>(key >> 32));
        const WorldPoint b = At(static_cast<int>(key & 0xFFFFFFFFu));
        lengths.push_back(std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)));
    }
    double longest = 0;
    if (!lengths.empty()) {
        const auto ninth = lengths.begin() + static_cast<std::ptrdiff_t>(lengths.size() * 9 / 10);
        std::nth_element(lengths.begin(), ninth, lengths.end());
        longest = *ninth;
    }
    const int byCount = static_cast<int>(std::sqrt(static_cast<double>(keys.size()) / 8));
    const int byLength = longest > 0 ? static_cast<int>(extent / longest) : byCount;
    m_cells = std::clamp(std::min(byCount, byLength), 1, 256);
    const double cell = extent / m_cells;
    std::vector<std::pair<std::uint32_t, Segment>> filed; // (0 for long ones, else cell + 1)
    filed.reserve(keys.size());
    for (const std::uint64_t key : keys) {
        const WorldPoint a = At(static_cast<int>(key >> 32));
        const WorldPoint b = At(static_cast<int>(key & 0xFFFFFFFFu));
        const Segment segment{a.x, a.y, b.x, b.y};
        const bool longer = std::abs(a.x - b.x) > cell || std::abs(a.y - b.y) > cell;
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
    m_longCount = first[1];
    m_cellFirst.assign(first.begin() + 1, first.end());

    // The stops, by cell, the most served first in each.
    std::vector<StopPoint> points;
    for (std::size_t k = 1; k <= stops; ++k) {
        if (m_known[k - 1] != 0) {
            points.push_back({m_stopAt[k - 1], static_cast<int>(k), m_routeCount[k - 1]});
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
        const double c = std::floor((v - origin) / extent * m_cells);
        return static_cast<int>(std::clamp(c, -1.0, static_cast<double>(m_cells)));
    };
    // One cell more on every side: a segment is filed by its middle and may reach a neighbour.
    x0 = std::max(0, cell(box.minX, m_bounds.minX) - 1);
    y0 = std::max(0, cell(box.minY, m_bounds.minY) - 1);
    x1 = std::min(m_cells - 1, cell(box.maxX, m_bounds.minX) + 1);
    y1 = std::min(m_cells - 1, cell(box.maxY, m_bounds.minY) + 1);
}

void MapNetwork::VisitSegments(const WorldBox& box,
                               const std::function<void(const Segment&)>& visit) const {
    if (box.Empty() || m_segments.empty()) {
        return;
    }
    for (std::size_t i = 0; i < m_longCount; ++i) {
        visit(m_segments[i]);
    }
    if (!box.Intersects(m_bounds)) {
        return;
    }
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    CellRange(box, x0, y0, x1, y1);
    for (int cy = y0; cy <= y1; ++cy) {
        // The cells of one grid row lie side by side in the table.
        const std::size_t first = m_cellFirst[static_cast<std::size_t>(cy * m_cells + x0)];
        const std::size_t last = m_cellFirst[static_cast<std::size_t>(cy * m_cells + x1 + 1)];
        for (std::size_t i = first; i < last; ++i) {
            visit(m_segments[i]);
        }
    }
}

std::vector<MapNetwork::StopPoint> MapNetwork::StopsIn(const WorldBox& box) const {
    std::vector<StopPoint> found;
    if (!box.Intersects(m_bounds)) {
        return found;
    }
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    CellRange(box, x0, y0, x1, y1);
    for (int cy = y0; cy <= y1; ++cy) {
        const std::size_t first = m_stopCellFirst[static_cast<std::size_t>(cy * m_cells + x0)];
        const std::size_t last = m_stopCellFirst[static_cast<std::size_t>(cy * m_cells + x1 + 1)];
        for (std::size_t i = first; i < last; ++i) {
            const WorldPoint at = m_stops[i].at;
            if (at.x >= box.minX && at.x <= box.maxX && at.y >= box.minY && at.y <= box.maxY) {
                found.push_back(m_stops[i]);
            }
        }
    }
    std::sort(found.begin(), found.end(), [](const StopPoint& l, const StopPoint& r) {
        return l.routes != r.routes ? l.routes > r.routes : l.stop < r.stop;
    });
    return found;
}

bool MapNetwork::Has(int stop) const {
    return stop >= 1 && static_cast<std::size_t>(stop) <= m_known.size() &&
           m_known[static_cast<std::size_t>(stop) - 1] != 0;
}

std::vector<WorldPoint> MapNetwork::LinePoints(int line, int from, int to) const {
    std::vector<WorldPoint> points;
    if (line < 0 || static_cast<std::size_t>(line) >= m_lineStops.size()) {
        return points;
    }
    const std::vector<int>& stops = m_lineStops[static_cast<std::size_t>(line)];
    const int last = to < 0 ? static_cast<int>(stops.size()) - 1
                            : std::min(to, static_cast<int>(stops.size()) - 1);
    for (int i = std::max(0, from); i <= last; ++i) {
        const int stop = stops[static_cast<std::size_t>(i)];
        if (Has(stop)) {
            points.push_back(At(stop));
        }
    }
    return points;
}

// ---- Highlights ----

WorldBox MapHighlight::Bounds() const {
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

MapHighlight HighlightTrip(const MapNetwork& network, const Trip& trip) {
    MapHighlight highlight;
    bool rideSeen = false;
    const auto mark = [&](const TripStop& stop, bool change, Rgb colour) {
        if (network.Has(stop.stop)) {
            highlight.marks.push_back({network.At(stop.stop), stop.stop, change, colour});
        }
    };
    for (std::size_t i = 0; i < trip.legs.size(); ++i) {
        const TripLeg& leg = trip.legs[i];
        if (leg.stops.empty()) {
            continue;
        }
        MapHighlight::Path path;
        path.colour = leg.IsRide() ? RouteColour(leg.route) : kMutedInk;
        path.dotted = !leg.IsRide();
        for (const TripStop& stop : leg.stops) {
            highlight.stops.push_back(stop.stop);
            if (network.Has(stop.stop)) {
                path.points.push_back(network.At(stop.stop));
            }
        }
        if (i == 0) {
            mark(leg.stops.front(), false, path.colour);
        }
        rideSeen = rideSeen || leg.IsRide();
        const bool nextRide = i + 1 < trip.legs.size() && trip.legs[i + 1].IsRide();
        const bool change = nextRide && rideSeen;
        mark(leg.stops.back(), change, change ? kInk : path.colour);
        highlight.paths.push_back(std::move(path));
    }
    // A stop is named once, where it first comes.
    std::unordered_set<int> seen;
    std::erase_if(highlight.stops,
                  [&seen](int stop) { return stop == 0 || !seen.insert(stop).second; });
    return highlight;
}

MapHighlight HighlightRoute(const MapNetwork& network, const BUS::BusGraph& graph, int route) {
    MapHighlight highlight;
    std::unordered_set<int> seen;
    for (std::size_t line = 0; line < graph.m_paths.size() && line < network.LineCount(); ++line) {
        if (graph.m_paths[line]->m_nNumber != route) {
            continue;
        }
        MapHighlight::Path path;
        path.colour = RouteColour(route);
        path.points = network.LinePoints(static_cast<int>(line));
        const std::vector<int>& stops = network.LineStops(static_cast<int>(line));
        for (const int stop : stops) {
            if (stop != 0 && seen.insert(stop).second) {
                highlight.stops.push_back(stop);
            }
        }
        for (const int end :
             {stops.empty() ? 0 : stops.front(), stops.empty() ? 0 : stops.back()}) {
            if (network.Has(end)) {
                highlight.marks.push_back({network.At(end), end, false, path.colour});
            }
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
        return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
    }
};

// The boxes already placed, filed in square buckets of the screen so that a new box is checked
// against its neighbours only.
class Occupancy {
public:
    Occupancy(int width, int height) : m_cols(width / kBucket + 1), m_rows(height / kBucket + 1) {
        m_buckets.resize(static_cast<std::size_t>(m_cols) * m_rows);
    }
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
    template <class Bucket, class F>
    static void Each(Bucket& buckets, int cols, int rows, const ScreenBox& box, F f) {
        const int c0 = std::clamp(static_cast<int>(box.x0) / kBucket, 0, cols - 1);
        const int c1 = std::clamp(static_cast<int>(box.x1) / kBucket, 0, cols - 1);
        const int r0 = std::clamp(static_cast<int>(box.y0) / kBucket, 0, rows - 1);
        const int r1 = std::clamp(static_cast<int>(box.y1) / kBucket, 0, rows - 1);
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                f(buckets[static_cast<std::size_t>(r * cols + c)]);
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

std::vector<MapLabel> PlaceLabels(const MapNetwork& network, const MapView& view,
                                  std::span<const int> highlighted,
                                  const std::function<int(int stop)>& textWidth, int textHeight,
                                  const LabelRules& rules) {
    std::vector<MapLabel> labels;
    const WorldPoint centre = view.Centre();
    const double metresPerPixel = MetresPerWorldUnit(Unproject(centre).lat) / view.Scale();
    const bool nameHighlighted = metresPerPixel <= rules.highlightMetresPerPixel;
    const bool nameOthers = metresPerPixel <= rules.metresPerPixel;
    if (!nameHighlighted && !nameOthers) {
        return labels;
    }
    Occupancy taken(view.Width(), view.Height());
    std::unordered_set<int> done;
    const auto place = [&](int stop) {
        if (static_cast<int>(labels.size()) >= rules.maxLabels || !network.Has(stop) ||
            !done.insert(stop).second) {
            return;
        }
        const WorldPoint at = network.At(stop);
        const double x = view.ScreenX(at.x);
        const double y = view.ScreenY(at.y);
        if (x < 0 || y < 0 || x > view.Width() || y > view.Height()) {
            return;
        }
        const int width = textWidth(stop);
        const double top = y - textHeight / 2.0;
        const ScreenBox right{x + rules.gap, top, x + rules.gap + width, top + textHeight};
        const ScreenBox left{x - rules.gap - width, top, x - rules.gap, top + textHeight};
        for (const ScreenBox& box : {right, left}) {
            if (box.x0 >= 0 && box.x1 <= view.Width() && box.y0 >= 0 && box.y1 <= view.Height() &&
                taken.Free(box)) {
                taken.Take(box);
                labels.push_back({stop, box.x0, box.y0, width, textHeight});
                return;
            }
        }
    };
    if (nameHighlighted) {
        for (const int stop : highlighted) {
            place(stop);
        }
    }
    if (nameOthers) {
        for (const MapNetwork::StopPoint& point : network.StopsIn(view.Visible())) {
            if (static_cast<int>(labels.size()) >= rules.maxLabels) {
                break;
            }
            place(point.stop);
        }
    }
    return labels;
}

} // namespace picture
