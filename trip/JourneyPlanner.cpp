#include "trip/JourneyPlanner.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <unordered_map>

namespace trip {

namespace {

constexpr int kUnreached = std::numeric_limits<int>::max();
constexpr double kEarthRadius = 6371000.0;
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// A link found between two stops before the links are gathered by stop: a < b.
struct Pair {
    int a = 0;
    int b = 0;
    int metres = 0;
};

// A platform as a point in space (metres from the earth's centre), with its stop.
struct Point {
    double x = 0;
    double y = 0;
    double z = 0;
    int stop = 0;
};

// The grid cell of a point: each coordinate divided by the cell size, biased to be positive and
// packed into 21 bits. The cell size is at least 16 m, so 2 * 6,371,000 / 16 < 2^21 cells
// cover each axis.
std::uint64_t CellKey(std::int64_t ix, std::int64_t iy, std::int64_t iz) {
    constexpr std::int64_t kBias = std::int64_t(1) << 20;
    return (static_cast<std::uint64_t>(ix + kBias) << 42) |
           (static_cast<std::uint64_t>(iy + kBias) << 21) | static_cast<std::uint64_t>(iz + kBias);
}

} // namespace

PlannerNetwork::PlannerNetwork(const BUS::BusGraph& graph, const BUS::StopCoordinates& coordinates,
                               std::span<const int> places, int radius)
    : m_radius(radius) {
    const std::size_t stops = graph.m_stopNames.size();
    if (radius < 0) {
        throw std::invalid_argument("the walk radius is negative");
    }
    if (!places.empty() && places.size() != stops) {
        throw std::invalid_argument("the place ids do not match the network's stops");
    }
    if (coordinates.StopCount() != 0 && coordinates.StopCount() != stops) {
        throw std::invalid_argument("the coordinates were read for another network");
    }

    // The lines as stop numbers, as the network holds them.
    m_lineFirst.reserve(graph.m_paths.size() + 1);
    m_lineRoute.reserve(graph.m_paths.size());
    for (const auto& path : graph.m_paths) {
        m_lineFirst.push_back(m_lineStops.size());
        m_lineRoute.push_back(path->m_nNumber);
        for (std::size_t j = 0; j < path->m_stops.size(); ++j) {
            m_lineStops.push_back(path->m_stops.Number(j));
        }
    }
    m_lineFirst.push_back(m_lineStops.size());

    // Where each stop occurs, gathered by stop number (counting sort, lines in order).
    m_occurrenceFirst.assign(stops + 2, 0);
    for (const int stop : m_lineStops) {
        ++m_occurrenceFirst[static_cast<std::size_t>(stop) + 1];
    }
    for (std::size_t s = 1; s < m_occurrenceFirst.size(); ++s) {
        m_occurrenceFirst[s] += m_occurrenceFirst[s - 1];
    }
    m_occurrences.resize(m_lineStops.size());
    std::vector<std::size_t> fill(m_occurrenceFirst.begin(), m_occurrenceFirst.end() - 1);
    for (std::size_t line = 0; line + 1 < m_lineFirst.size(); ++line) {
        for (std::size_t at = m_lineFirst[line]; at < m_lineFirst[line + 1]; ++at) {
            const auto stop = static_cast<std::size_t>(m_lineStops[at]);
            m_occurrences[fill[stop]++] = {static_cast<int>(line),
                                           static_cast<int>(at - m_lineFirst[line])};
        }
    }

    BuildLinks(coordinates, places);
}

void PlannerNetwork::BuildLinks(const BUS::StopCoordinates& coordinates,
                                std::span<const int> places) {
    const std::size_t stops = StopCount();
    std::vector<Pair> pairs;

    // Same place: every pair of stops with one place id, 0 m.
    if (!places.empty()) {
        std::vector<int> byPlace(stops);
        for (std::size_t s = 0; s < stops; ++s) {
            byPlace[s] = static_cast<int>(s) + 1;
        }
        std::stable_sort(byPlace.begin(), byPlace.end(), [&](int a, int b) {
            return places[static_cast<std::size_t>(a) - 1] <
                   places[static_cast<std::size_t>(b) - 1];
        });
        for (std::size_t i = 0; i < stops;) {
            std::size_t end = i + 1;
            const int place = places[static_cast<std::size_t>(byPlace[i]) - 1];
            while (end < stops && places[static_cast<std::size_t>(byPlace[end]) - 1] == place) {
                ++end;
            }
            for (std::size_t a = i; a < end; ++a) {
                for (std::size_t b = a + 1; b < end; ++b) {
                    pairs.push_back(
                        {std::min(byPlace[a], byPlace[b]), std::max(byPlace[a], byPlace[b]), 0});
                }
            }
            i = end;
        }
    }

    // Within the radius: platforms as points in space, in cells of a grid at least as wide as
    // the straight-line distance of radius + 1 m (the walk is rounded to the metre), so that
    // two platforms within the radius lie in the same or in neighbouring cells. Space instead of
    // latitude and longitude: no seam at the date line, no narrowing at the poles.
    if (coordinates.PlatformCount() > 0) {
        const double reach = m_radius + 1.0;
        const double chord = 2 * kEarthRadius * std::sin(std::min(reach / (2 * kEarthRadius), 1.5));
        const double cell = std::max(chord, 16.0);
        std::vector<Point> points;
        std::vector<BUS::Platform> degrees;
        points.reserve(coordinates.PlatformCount());
        degrees.reserve(coordinates.PlatformCount());
        for (std::size_t s = 1; s <= stops; ++s) {
            for (const BUS::Platform& p : coordinates.PlatformsOf(static_cast<int>(s))) {
                degrees.push_back(p);
                const double lat = p.lat * kRadiansPerDegree;
                const double lon = p.lon * kRadiansPerDegree;
                points.push_back({kEarthRadius * std::cos(lat) * std::cos(lon),
                                  kEarthRadius * std::cos(lat) * std::sin(lon),
                                  kEarthRadius * std::sin(lat), static_cast<int>(s)});
            }
        }
        const auto index = [cell](double v) {
            return static_cast<std::int64_t>(std::floor(v / cell));
        };
        std::vector<std::pair<std::uint64_t, std::size_t>> keyed(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            keyed[i] = {CellKey(index(points[i].x), index(points[i].y), index(points[i].z)), i};
        }
        std::sort(keyed.begin(), keyed.end());
        // Each occupied cell: where its points start in `keyed`.
        std::unordered_map<std::uint64_t, std::size_t> cells;
        cells.reserve(keyed.size());
        for (std::size_t i = 0; i < keyed.size(); ++i) {
            cells.try_emplace(keyed[i].first, i);
        }
        const double limit = chord * chord;
        const auto consider = [&](std::size_t i, std::size_t j) {
            const Point& p = points[i];
            const Point& q = points[j];
            if (p.stop == q.stop) {
                return;
            }
            const double dx = p.x - q.x;
            const double dy = p.y - q.y;
            const double dz = p.z - q.z;
            if (dx * dx + dy * dy + dz * dz > limit) {
                return;
            }
            const int metres = BUS::DistanceMetres(degrees[i], degrees[j]);
            if (metres <= m_radius) {
                pairs.push_back({std::min(p.stop, q.stop), std::max(p.stop, q.stop), metres});
            }
        };
        // Pairs within a cell, and with the 13 neighbour cells that come after it in one fixed
        // order (the other 13 see this cell as theirs).
        for (std::size_t first = 0; first < keyed.size();) {
            std::size_t end = first + 1;
            while (end < keyed.size() && keyed[end].first == keyed[first].first) {
                ++end;
            }
            for (std::size_t a = first; a < end; ++a) {
                for (std::size_t b = a + 1; b < end; ++b) {
                    consider(keyed[a].second, keyed[b].second);
                }
            }
            const Point& p = points[keyed[first].second];
            const std::int64_t ix = index(p.x);
            const std::int64_t iy = index(p.y);
            const std::int64_t iz = index(p.z);
            for (int dx = -1; dx <= 1; ++dx) {
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dz = -1; dz <= 1; ++dz) {
                        // Only the neighbours after this cell: (dx, dy, dz) > (0, 0, 0).
                        if (dx < 0 || (dx == 0 && (dy < 0 || (dy == 0 && dz <= 0)))) {
                            continue;
                        }
                        const auto found = cells.find(CellKey(ix + dx, iy + dy, iz + dz));
                        if (found == cells.end()) {
                            continue;
                        }
                        for (std::size_t b = found->second;
                             b < keyed.size() && keyed[b].first == found->first; ++b) {
                            for (std::size_t a = first; a < end; ++a) {
                                consider(keyed[a].second, keyed[b].second);
                            }
                        }
                    }
                }
            }
            first = end;
        }
    }

    // One link per stop pair, the shortest; both directions, gathered by stop, nearest first.
    std::sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) {
        return x.a != y.a ? x.a < y.a : x.b != y.b ? x.b < y.b : x.metres < y.metres;
    });
    pairs.erase(std::unique(pairs.begin(), pairs.end(),
                            [](const Pair& x, const Pair& y) { return x.a == y.a && x.b == y.b; }),
                pairs.end());
    m_linkFirst.assign(stops + 2, 0);
    for (const Pair& p : pairs) {
        ++m_linkFirst[static_cast<std::size_t>(p.a) + 1];
        ++m_linkFirst[static_cast<std::size_t>(p.b) + 1];
    }
    for (std::size_t s = 1; s < m_linkFirst.size(); ++s) {
        m_linkFirst[s] += m_linkFirst[s - 1];
    }
    m_links.resize(pairs.size() * 2);
    std::vector<std::size_t> fill(m_linkFirst.begin(), m_linkFirst.end() - 1);
    for (const Pair& p : pairs) {
        m_links[fill[static_cast<std::size_t>(p.a)]++] = {p.b, p.metres};
        m_links[fill[static_cast<std::size_t>(p.b)]++] = {p.a, p.metres};
    }
    for (std::size_t s = 1; s <= stops; ++s) {
        std::sort(m_links.begin() + static_cast<std::ptrdiff_t>(m_linkFirst[s]),
                  m_links.begin() + static_cast<std::ptrdiff_t>(m_linkFirst[s + 1]),
                  [](const WalkLink& x, const WalkLink& y) {
                      return x.metres != y.metres ? x.metres < y.metres : x.to < y.to;
                  });
    }
}

std::span<const int> PlannerNetwork::LineStops(int line) const {
    const auto l = static_cast<std::size_t>(line);
    return std::span<const int>(m_lineStops.data() + m_lineFirst[l],
                                m_lineFirst[l + 1] - m_lineFirst[l]);
}

std::span<const WalkLink> PlannerNetwork::LinksOf(int stop) const {
    if (stop < 1 || static_cast<std::size_t>(stop) > StopCount()) {
        return {};
    }
    const auto s = static_cast<std::size_t>(stop);
    return std::span<const WalkLink>(m_links.data() + m_linkFirst[s],
                                     m_linkFirst[s + 1] - m_linkFirst[s]);
}

std::span<const PlannerNetwork::Occurrence> PlannerNetwork::OccurrencesOf(int stop) const {
    if (stop < 1 || static_cast<std::size_t>(stop) > StopCount()) {
        return {};
    }
    const auto s = static_cast<std::size_t>(stop);
    return std::span<const Occurrence>(m_occurrences.data() + m_occurrenceFirst[s],
                                       m_occurrenceFirst[s + 1] - m_occurrenceFirst[s]);
}

std::size_t PlannerNetwork::MemoryBytes() const {
    return m_lineFirst.capacity() * sizeof(std::size_t) + m_lineStops.capacity() * sizeof(int) +
           m_lineRoute.capacity() * sizeof(int) +
           m_occurrenceFirst.capacity() * sizeof(std::size_t) +
           m_occurrences.capacity() * sizeof(Occurrence) +
           m_linkFirst.capacity() * sizeof(std::size_t) + m_links.capacity() * sizeof(WalkLink);
}

namespace {

// How a stop was reached: a record of the search, pointing at the record it continues. Its cost
// is not kept: the search keeps the costs by stop (Scratch::best) and by ride (Arrival), and
// Trip adds up the legs.
struct Label {
    enum Kind : std::uint8_t { kStart, kRide, kWalk };
    int parent = -1;
    Kind kind = kStart;
    // A ride: line, boarding and alighting positions. A walk: from stop, to stop, metres.
    int a = 0;
    int b = 0;
    int c = 0;
};

// What the search knows of a stop. Its best label's cost is kept apart (Scratch::best), and so
// is what the line scans read (ScanState): the scans and the walks read those of stops in no
// order, and small tables stay in the nearest cache.
struct StopState {
    int label = -1;            // the stop's best label
    int bestRide = kUnreached; // its best arrival by a ride, any round
    int improved = -1;         // the last round that improved the best label
    int arrival = 0; // while rideLimit < bestRide: its place in Scratch::arrived and ::boards
};
// What a line scan reads of a stop.
struct ScanState {
    int rideLimit = kUnreached; // the least of bestRide and this round's cheapest ride so far
    int board = kUnreached;     // while the lines are scanned: the best label's cost when the
                                // round before improved it (a scan may board there), else none
};
// This round's cheapest ride to a stop: the label boarded from (while the lines are scanned,
// the stop boarded at, whose best label it is), the line and positions.
struct Board {
    int label = 0;
    int line = 0;
    int position = 0;
    int alight = 0;
};
// Where a scan of a line boards so far: the stop whose label plus the change, less the stops
// ridden up to it, is cheapest, so that alighting at position j costs base + 120 j.
struct Boarding {
    int base = 0;
    int stop = 0; // boarded at
    int position = 0;

    // Boarding at the scan's first improved stop, `stop` at position j.
    static Boarding At(const ScanState& sc, int stop, int j, int penalty) {
        return {sc.board + penalty - kSecondsPerStop * j, stop, j};
    }
    // Boarding at stop `at`, position j, instead, when a scan may board there and that is cheaper
    // (on a tie the earlier stop stays). Without a branch, since on most lines whether a stop
    // may be boarded at, and whether it is cheaper, follow no pattern; wide, so that the cost of
    // a stop that may not be boarded at does not overflow.
    void Consider(const ScanState& sc, int at, int j, int penalty) {
        const long long here = static_cast<long long>(sc.board) + penalty -
                               static_cast<long long>(kSecondsPerStop) * j;
        const bool take = (sc.board != kUnreached) & (here < base);
        base = take ? static_cast<int>(here) : base;
        stop = take ? at : stop;
        position = take ? j : position;
    }
    int CostAt(int j) const { return base + kSecondsPerStop * j; }
    // One past the last position, of `count`, whose cost is below `target`.
    int EndBelow(int target, int count) const {
        const long long room = static_cast<long long>(target) - base;
        return room <= 0 ? 0
                         : static_cast<int>(std::min<long long>(
                               count, (room + kSecondsPerStop - 1) / kSecondsPerStop));
    }
};
// A line's Range.first while the last round's scan gathers its lines: met, no marked stop.
constexpr int kSeen = -2;
// A line's Range.first when no stop of the last round met it yet, and once some has, but none
// where a scan may board.
constexpr int kUnmet = std::numeric_limits<int>::max();
constexpr int kNoBoarding = kUnmet - 1;
// The positions of a line's stops where a scan may board, first and last; empty when last < 0.
struct Range {
    int first = kUnmet;
    int last = -1;
};

// The labels of a search, by number, in a table that only grows from one search to the next, so
// that the walks can write a label before they know whether they keep it.
struct LabelTable {
    std::vector<Label> slots;
    std::size_t count = 0;

    void Clear() { count = 0; }
    int Add(const Label& label) {
        *Room(1) = label;
        return static_cast<int>(count++);
    }
    // Where the next `n` labels go; `count` tells how many are kept.
    Label* Room(std::size_t n) {
        if (slots.size() < count + n) {
            slots.resize(std::max(slots.size() * 2, count + n + 1024));
        }
        return slots.data() + count;
    }
    const Label& operator[](std::size_t at) const { return slots[at]; }
};

// A ride of this round that beat the stop's earlier rides: its stop, label and cost.
struct Arrival {
    int stop = 0;
    int label = 0;
    int cost = 0;
};

// The search's working memory. Plan keeps one per thread from call to call, so that a request
// does not pay for fresh pages: it is a few megabytes for the largest networks.
struct Scratch {
    std::vector<int> best;        // by stop number: its best label's cost, any round
    std::vector<ScanState> scan;  // by stop number
    std::vector<StopState> stops; // by stop number
    std::vector<Range> lineRange; // by line
    std::vector<int> marked;      // the stops the round improved
    std::vector<int> arrived;     // the stops a ride of this round reached
    std::vector<Board> boards;    // beside `arrived`: each one's cheapest ride
    std::vector<int> lines;       // the lines this round scans
    std::vector<Arrival> rides;
    LabelTable labels;
    // For the last round only (see Search::ScanLinesToEnd): by stop, whether a ride there can
    // end a trip (the end and the stops linked to it), and a marked stop's place in `marked`;
    // the lines through the end's stops, with the place in `marked` of their first marked stop.
    std::vector<std::uint8_t> endward;
    std::vector<int> markedAt;
    std::vector<std::pair<int, int>> endLines;
    // For the round before the last (see Search::Narrow): by stop, kLabelUsed and kRideUsed;
    // the stops flagged, to clear them; by line, whether it was met.
    std::vector<std::uint8_t> used;
    std::vector<int> usedStops;
    std::vector<std::uint8_t> lineMet;
    std::vector<int> lastUsed; // by line: the last position of a kRideUsed stop, or -1
};

// Flags of Scratch::used.
constexpr std::uint8_t kLabelUsed = 1; // the last round may read the stop's label
constexpr std::uint8_t kRideUsed = 2;  // a ride to the stop may lead to such a label

// The search, round by round as in RAPTOR: round k rides one more line from every stop that
// round k - 1 improved, then walks one link from every stop a ride of round k reached.
//
// Each stop keeps the cost of its best label of any round (`best`) and of its best arrival by a
// ride (`bestRide`): a later, dearer ride to a stop is no use for boarding there, but a walk goes
// on only from a ride, so a ride is kept while it beats every earlier ride.
//
// A line is boarded only at the stops the last round improved. Boarding at any other stop was
// tried in the round after that stop's label was set, with a change that cost no more than now,
// so whatever it reaches was reached then, as cheaply and with fewer rides. Costs only grow along
// a line, so a scan ends once it is past the line's last improved stop and dearer than the best
// way to the end.
//
// The loops work on plain pointers into the working memory, taken once: the vectors' own
// pointers would be read again after every store the compiler cannot tell apart from them.
class Search {
public:
    Search(const PlannerNetwork& network, int from, int to, int walkRadius, Scratch& scratch)
        : m_net(network), m_to(static_cast<std::size_t>(to)), m_radius(walkRadius),
          m_allLinks(walkRadius >= network.Radius()), m_scratch(scratch) {
        const std::size_t slots = network.StopCount() + 1;
        m_scratch.best.assign(slots, kUnreached);
        m_scratch.scan.assign(slots, {});
        m_scratch.stops.assign(slots, {});
        m_scratch.lineRange.assign(network.LineCount(), {});
        m_scratch.marked.clear();
        m_scratch.arrived.clear();
        m_scratch.boards.clear();
        m_scratch.labels.Clear();
        m_best = m_scratch.best.data();
        m_scan = m_scratch.scan.data();
        m_stops = m_scratch.stops.data();
        m_scratch.labels.Add({});
        Improve(from, 0, 0, 0);
        for (const WalkLink& link : Links(from)) {
            if (link.metres < m_best[link.to]) {
                const int label =
                    m_scratch.labels.Add({0, Label::kWalk, from, link.to, link.metres});
                Improve(link.to, link.metres, label, 0);
            }
        }
    }

    int Target() const { return m_best[m_to]; }
    bool Exhausted() const { return m_scratch.marked.empty(); }

    // Round `round` (1, 2, ...): one more ride, then one walk. True when the end got cheaper.
    // `last`: no round follows, so only the end's cost and trip matter from now on.
    // `nextIsLast`: the round after this one is the last.
    bool Round(int round, bool last, bool nextIsLast) {
        const int before = Target();
        const std::uint8_t* used = nullptr;
        if (last) {
            OpenBoarding(round);
            ScanLinesToEnd(round);
        } else {
            // The first round boards only around the start: too little to scan for narrowing
            // to pay for finding what to leave out.
            if (nextIsLast && round >= 2) {
                used = Narrow();
            }
            ScanLines(round, used);
        }
        LabelBoards();
        m_scratch.marked.clear();
        // The rides' arrivals become labels; the walks after them follow, so that a walk is
        // compared with every ride of the round.
        std::vector<Arrival>& rides = m_scratch.rides;
        LabelTable& labels = m_scratch.labels;
        const std::vector<int>& arrived = m_scratch.arrived;
        rides.clear();
        for (std::size_t k = 0; k < arrived.size(); ++k) {
            const int stop = arrived[k];
            StopState& st = m_stops[stop];
            const int cost = m_scan[stop].rideLimit;
            if (cost >= st.bestRide || cost >= Target()) {
                m_scan[stop].rideLimit = st.bestRide;
                continue;
            }
            st.bestRide = cost;
            const Board& b = m_scratch.boards[k];
            const int label = labels.Add({b.label, Label::kRide, b.line, b.position, b.alight});
            rides.push_back({stop, label, cost});
            if (cost < m_best[stop]) {
                Improve(stop, cost, label, round);
            }
        }
        m_scratch.arrived.clear();
        m_scratch.boards.clear();
        if (used != nullptr) {
            Walks<true>(round, used);
        } else {
            Walks<false>(round, nullptr);
        }
        if (used != nullptr) {
            for (const int stop : m_scratch.usedStops) {
                m_scratch.used[static_cast<std::size_t>(stop)] = 0;
            }
        }
        return Target() < before;
    }

    // The trip that reaches the end now, leg by leg.
    Option Trip() const {
        Option option;
        for (int at = m_stops[m_to].label; at > 0;) {
            const Label& l = m_scratch.labels[static_cast<std::size_t>(at)];
            if (l.kind == Label::kRide) {
                option.legs.push_back(Ride{m_net.LineRoute(l.a), l.a, l.b, l.c});
                ++option.rides;
                option.stopsRidden += l.c - l.b;
            } else {
                option.legs.push_back(Walk{l.a, l.b, l.c});
                option.walkMetres += l.c;
            }
            at = l.parent;
        }
        std::reverse(option.legs.begin(), option.legs.end());
        option.changes = option.rides > 0 ? option.rides - 1 : 0;
        option.seconds = kSecondsPerStop * option.stopsRidden + kSecondsPerChange * option.changes +
                         option.walkMetres;
        return option;
    }

private:
    std::span<const WalkLink> Links(int stop) const {
        const std::span<const WalkLink> all = m_net.StopLinks(stop);
        if (m_allLinks) {
            return all;
        }
        // Nearest first: the links within the asked radius are a prefix.
        const auto end =
            std::upper_bound(all.begin(), all.end(), m_radius,
                             [](int radius, const WalkLink& link) { return radius < link.metres; });
        return all.first(static_cast<std::size_t>(end - all.begin()));
    }

    // One walk from every ride of the round, where it improves the stop it reaches;
    // `kNarrowed`: only to the stops flagged kLabelUsed in `used`.
    template <bool kNarrowed>
    void Walks(int round, const std::uint8_t* used) {
        LabelTable& labels = m_scratch.labels;
        const int* const best = m_best;
        int target = Target();
        for (const Arrival& ride : m_scratch.rides) {
            for (const WalkLink& link : Links(ride.stop)) {
                const int total = ride.cost + link.metres;
                if (total >= target) {
                    break; // the links are nearest first: the rest are dearer still
                }
                const int to = link.to;
                if constexpr (kNarrowed) {
                    if ((used[to] & kLabelUsed) == 0) {
                        continue;
                    }
                }
                if (total < best[to]) {
                    Improve(to, total,
                            labels.Add({ride.label, Label::kWalk, ride.stop, to, link.metres}),
                            round);
                    target = Target();
                }
            }
        }
    }

    void Improve(int stop, int cost, int label, int round) {
        m_best[stop] = cost;
        StopState& st = m_stops[stop];
        st.label = label;
        if (st.improved != round) {
            st.improved = round;
            m_scratch.marked.push_back(stop);
        }
    }

    // The stops the round before improved, those a scan may board at, for the scans (see
    // ScanState::board).
    // A ride from a stop costs at least its label, the change and one stop ridden; once that is
    // no cheaper than the end, boarding there can lead nowhere, and the stop stays closed: where
    // a scan would board there, it boards where it is cheaper or nowhere, as any ride from there
    // is no cheaper than that one. The lines are still met in the order of the stops' marks, so
    // that the rides of equal cost come in the same order.
    void OpenBoarding(int round) {
        const long long target = Target();
        const long long least = (round >= 2 ? kSecondsPerChange : 0) + kSecondsPerStop;
        for (const int stop : m_scratch.marked) {
            if (m_best[stop] + least < target) {
                m_scan[stop].board = m_best[stop];
            }
        }
    }
    // After the scans, before any label changes: the labels the rides boarded from, for the
    // stops the scans wrote; and the stops closed for boarding again.
    void LabelBoards() {
        for (Board& b : m_scratch.boards) {
            b.label = m_stops[b.label].label;
        }
        for (const int stop : m_scratch.marked) {
            m_scan[stop].board = kUnreached;
        }
    }

    // Every line through a stop of the last round: boarding at those stops where the label plus
    // the change is cheapest, alighting at every later stop.
    void ScanLines(int round, const std::uint8_t* used) {
        const int penalty = round >= 2 ? kSecondsPerChange : 0;
        Range* const ranges = m_scratch.lineRange.data();
        std::vector<int>& lines = m_scratch.lines;
        lines.clear();
        // On raw pointers, the lines written without a branch: each occurrence writes its line
        // in the next free place, and only a line met for the first time moves past it. So the
        // lines kept are each line once, and there is room for all and the one written past
        // them. A few occurrences of each marked stop, in no order.
        lines.resize(m_net.LineCount() + 1);
        int* const lineOut = lines.data();
        std::size_t lineCount = 0;
        const std::size_t* const occurrenceFirst = m_net.OccurrenceFirst();
        const PlannerNetwork::Occurrence* const occurrences = m_net.Occurrences();
        // The stops opened for boarding as OpenBoarding does, in the same pass.
        ScanState* const scan = m_scan;
        const int* const best = m_best;
        const long long target = Target();
        const long long least = penalty + kSecondsPerStop;
        for (const int stop : m_scratch.marked) {
            const PlannerNetwork::Occurrence* o = occurrences + occurrenceFirst[stop];
            const PlannerNetwork::Occurrence* const end = occurrences + occurrenceFirst[stop + 1];
            if (best[stop] + least < target) {
                scan[stop].board = best[stop];
                for (; o != end; ++o) {
                    const int line = o->line;
                    const int position = o->position;
                    Range& range = ranges[line];
                    const int first = range.first;
                    const int last = range.last;
                    lineOut[lineCount] = line;
                    lineCount += first == kUnmet ? 1 : 0;
                    range.first = std::min(first, position);
                    range.last = std::max(last, position);
                }
            } else {
                for (; o != end; ++o) {
                    const int line = o->line;
                    Range& range = ranges[line];
                    const bool met = range.first != kUnmet;
                    lineOut[lineCount] = line;
                    lineCount += met ? 0 : 1;
                    range.first = met ? range.first : kNoBoarding;
                }
            }
        }
        lines.resize(lineCount);
        if (used != nullptr) {
            ScanEach<true>(penalty, used);
        } else {
            ScanEach<false>(penalty, nullptr);
        }
    }

    // The scans of ScanLines over Scratch::lines; `kNarrowed`: the round before the last, which
    // alights only at the stops flagged kRideUsed in `used` and scans no line past its last.
    // No scan changes a label, so the end's cost stays as it is until the round ends.
    template <bool kNarrowed>
    void ScanEach(int penalty, const std::uint8_t* used) {
        const int target = Target();
        ScanState* const states = m_scan;
        Range* const ranges = m_scratch.lineRange.data();
        const int* const lastUsed = kNarrowed ? m_scratch.lastUsed.data() : nullptr;
        for (const int line : m_scratch.lines) {
            Range& range = ranges[line];
            const int firstMarked = range.first;
            int last = range.last;
            range = {};
            if (last < 0) {
                continue; // no stop to board at
            }
            const std::span<const int> lineStops = m_net.LineStops(line);
            const int* const stops = lineStops.data();
            int count = static_cast<int>(lineStops.size());
            if constexpr (kNarrowed) {
                // Nothing past the line's last stop of use alights where it matters, and a
                // boarding there serves only positions past it.
                count = std::min(count, lastUsed[line] + 1);
                last = std::min(last, count - 1);
                if (count <= firstMarked + 1) {
                    continue;
                }
            }
            // Below which cost a ride to a stop is kept: cheaper than the end and than the
            // stop's rides so far, and, narrowed, only where a ride is of use.
            const auto limitAt = [&](int stop, const ScanState& st) {
                const int limit = std::min(target, st.rideLimit);
                if constexpr (kNarrowed) {
                    return (used[stop] & kRideUsed) != 0 ? limit : std::numeric_limits<int>::min();
                } else {
                    return limit;
                }
            };
            // The first improved stop is where the scan boards first.
            Boarding boarding =
                Boarding::At(states[stops[firstMarked]], stops[firstMarked], firstMarked, penalty);
            // Up to the last improved stop: alighting, then boarding where cheaper.
            for (int j = firstMarked + 1; j <= last; ++j) {
                const int stop = stops[j];
                ScanState& st = states[stop];
                const int cost = boarding.CostAt(j);
                if (cost < limitAt(stop, st)) {
                    Alight(st, stop, cost, {boarding.stop, line, boarding.position, j});
                }
                boarding.Consider(st, stop, j, penalty);
            }
            // Past it, alighting only, while cheaper than the end.
            const int end = boarding.EndBelow(target, count);
            for (int j = last + 1; j < end; ++j) {
                const int stop = stops[j];
                ScanState& st = states[stop];
                const int cost = boarding.CostAt(j);
                if (cost < limitAt(stop, st)) {
                    Alight(st, stop, cost, {boarding.stop, line, boarding.position, j});
                }
            }
        }
    }

    // A ride of this round to `stop` cheaper than any before it, for the round's end. The
    // rides are kept in the order of the stops' first rides, beside them, so that a ride is
    // written where its stop's first one was, not in a table over every stop.
    void Alight(ScanState& sc, int stop, int cost, const Board& board) {
        StopState& st = m_stops[stop];
        if (sc.rideLimit == st.bestRide) { // its first ride of the round
            st.arrival = static_cast<int>(m_scratch.arrived.size());
            m_scratch.arrived.push_back(stop);
            m_scratch.boards.push_back(board);
        } else {
            m_scratch.boards[static_cast<std::size_t>(st.arrival)] = board;
        }
        sc.rideLimit = cost;
    }

    // The round before the last, narrowed to what the last round reads (see ScanLinesToEnd).
    // That reads the labels of the end and of the stops on the lines through the end's stops
    // (the end and the stops one walk from it), whether the last round improved them, and in
    // what order; and the rides of the end's stops. Labels elsewhere are not read: so this round
    // walks only to the stops whose labels are read (kLabelUsed), and alights only where a ride
    // can give such a label, at those stops and one walk from them (kRideUsed). What happens at
    // the stops left out changes nothing at the others, so their labels, and the order in which
    // they are improved, are those of the whole round.
    const std::uint8_t* Narrow() {
        const std::size_t slots = m_net.StopCount() + 1;
        std::vector<std::uint8_t>& used = m_scratch.used;
        std::vector<int>& usedStops = m_scratch.usedStops;
        std::vector<std::uint8_t>& lineMet = m_scratch.lineMet;
        used.resize(slots, 0);
        lineMet.assign(m_net.LineCount(), 0);
        usedStops.clear();
        const auto flag = [&](int stop, std::uint8_t what) {
            std::uint8_t& f = used[static_cast<std::size_t>(stop)];
            if (f == 0) {
                usedStops.push_back(stop);
            }
            f |= what;
        };
        const auto linesThrough = [&](int stop) {
            for (const PlannerNetwork::Occurrence& o : m_net.StopOccurrences(stop)) {
                if (lineMet[static_cast<std::size_t>(o.line)] == 0) {
                    lineMet[static_cast<std::size_t>(o.line)] = 1;
                    for (const int on : m_net.LineStops(o.line)) {
                        flag(on, kLabelUsed | kRideUsed);
                    }
                }
            }
        };
        const int end = static_cast<int>(m_to);
        flag(end, kLabelUsed | kRideUsed);
        linesThrough(end);
        for (const WalkLink& link : m_net.StopLinks(end)) {
            flag(link.to, kRideUsed); // the last round alights there
            linesThrough(link.to);
        }
        // One walk from a stop whose label is read.
        const std::size_t labelled = usedStops.size();
        for (std::size_t i = 0; i < labelled; ++i) {
            const int stop = usedStops[i];
            if ((used[static_cast<std::size_t>(stop)] & kLabelUsed) != 0) {
                for (const WalkLink& link : m_net.StopLinks(stop)) {
                    flag(link.to, kRideUsed);
                }
            }
        }
        // Where the stops of use end on each line: from their occurrences, or, when they are
        // most of the stops, from each line's end back, as most lines then have one near it.
        std::vector<int>& lastUsed = m_scratch.lastUsed;
        const auto lineCount = static_cast<int>(m_net.LineCount());
        if (usedStops.size() * 2 > m_net.StopCount()) {
            lastUsed.resize(static_cast<std::size_t>(lineCount));
            for (int line = 0; line < lineCount; ++line) {
                const std::span<const int> stops = m_net.LineStops(line);
                int at = static_cast<int>(stops.size()) - 1;
                while (at >= 0 &&
                       (used[static_cast<std::size_t>(stops[static_cast<std::size_t>(at)])] &
                        kRideUsed) == 0) {
                    --at;
                }
                lastUsed[static_cast<std::size_t>(line)] = at;
            }
        } else {
            lastUsed.assign(static_cast<std::size_t>(lineCount), -1);
            for (const int stop : usedStops) {
                if ((used[static_cast<std::size_t>(stop)] & kRideUsed) != 0) {
                    for (const PlannerNetwork::Occurrence& o : m_net.StopOccurrences(stop)) {
                        int& at = lastUsed[static_cast<std::size_t>(o.line)];
                        at = std::max(at, o.position);
                    }
                }
            }
        }
        return used.data();
    }

    // The last round's scan. After it only the end's cost and trip count: a ride matters only
    // where it can end a trip, at the end itself or at a stop one walk from it. A ride to any
    // other stop would become a label no later round boards from, and its walks could not reach
    // the end; and a ride to one stop changes nothing the scan reads at another. So the scan
    // alights only at those stops, and only lines through them are scanned - in the order
    // ScanLines scans them (by the first marked stop on them in `marked`, then by line number,
    // which is how ScanLines meets them) and over the same positions, so that the rides of
    // equal cost are met in the same order and the same one is kept.
    void ScanLinesToEnd(int round) {
        const int penalty = round >= 2 ? kSecondsPerChange : 0;
        const int boardable = round - 1; // `improved` of the stops marked for this round
        ScanState* const states = m_scan;
        const std::size_t slots = m_net.StopCount() + 1;
        std::vector<std::uint8_t>& endward = m_scratch.endward;
        std::vector<int>& markedAt = m_scratch.markedAt;
        endward.resize(slots, 0);
        markedAt.resize(slots);
        const std::vector<int>& marked = m_scratch.marked;
        for (std::size_t i = 0; i < marked.size(); ++i) {
            markedAt[static_cast<std::size_t>(marked[i])] = static_cast<int>(i);
        }
        const std::span<const WalkLink> nearEnd = m_net.StopLinks(static_cast<int>(m_to));
        endward[m_to] = 1;
        for (const WalkLink& link : nearEnd) {
            endward[static_cast<std::size_t>(link.to)] = 1;
        }
        // The lines through those stops, once each, with their first marked stop's place.
        std::vector<std::pair<int, int>>& endLines = m_scratch.endLines;
        endLines.clear();
        Range* const ranges = m_scratch.lineRange.data();
        const auto gather = [&](int stop) {
            for (const PlannerNetwork::Occurrence& o : m_net.StopOccurrences(stop)) {
                Range& range = ranges[o.line];
                if (range.last >= 0 || range.first == kSeen) {
                    continue; // met already
                }
                // The first marked stop on the line in `marked`, and the marked positions.
                const std::span<const int> stops = m_net.LineStops(o.line);
                int firstAt = std::numeric_limits<int>::max();
                for (int j = 0; j < static_cast<int>(stops.size()); ++j) {
                    const int at = stops[static_cast<std::size_t>(j)];
                    if (m_stops[at].improved == boardable) {
                        firstAt = std::min(firstAt, markedAt[static_cast<std::size_t>(at)]);
                    }
                    if (states[at].board != kUnreached) {
                        range.first = std::min(range.first, j);
                        range.last = j;
                    }
                }
                if (range.last < 0) {
                    range.first = kSeen;
                }
                endLines.emplace_back(firstAt, o.line);
            }
        };
        gather(static_cast<int>(m_to));
        for (const WalkLink& link : nearEnd) {
            gather(link.to);
        }
        std::sort(endLines.begin(), endLines.end());
        const int target = Target();
        for (const auto& lineEntry : endLines) {
            const int line = lineEntry.second; // a plain name: the lambda below captures it
            Range& range = ranges[line];
            const int firstMarked = range.first;
            const int last = range.last;
            range = {};
            if (last < 0) {
                continue; // no stop to board at: ScanLines does not scan it
            }
            const std::span<const int> lineStops = m_net.LineStops(line);
            const int* const stops = lineStops.data();
            const int count = static_cast<int>(lineStops.size());
            Boarding boarding =
                Boarding::At(states[stops[firstMarked]], stops[firstMarked], firstMarked, penalty);
            const auto alight = [&](int j) {
                const int stop = stops[j];
                ScanState& st = states[stop];
                const int cost = boarding.CostAt(j);
                if (endward[static_cast<std::size_t>(stop)] != 0 && cost < target &&
                    cost < st.rideLimit) {
                    Alight(st, stop, cost, {boarding.stop, line, boarding.position, j});
                }
            };
            for (int j = firstMarked + 1; j <= last; ++j) {
                alight(j);
                boarding.Consider(states[stops[j]], stops[j], j, penalty);
            }
            const int end = boarding.EndBelow(target, count);
            for (int j = last + 1; j < end; ++j) {
                alight(j);
            }
        }
        endward[m_to] = 0;
        for (const WalkLink& link : nearEnd) {
            endward[static_cast<std::size_t>(link.to)] = 0;
        }
    }

    const PlannerNetwork& m_net;
    std::size_t m_to;
    int m_radius;
    bool m_allLinks; // the radius asked is the one the links were built for
    Scratch& m_scratch;
    int* m_best = nullptr;        // m_scratch.best.data(), by stop number
    ScanState* m_scan = nullptr;  // m_scratch.scan.data(), by stop number
    StopState* m_stops = nullptr; // m_scratch.stops.data(), by stop number
};

} // namespace

std::vector<Option> Plan(const PlannerNetwork& network, int from, int to, int maxChanges,
                         int walkRadius) {
    if (maxChanges < 0) {
        throw std::invalid_argument("the number of changes is negative");
    }
    if (walkRadius < 0 || walkRadius > network.Radius()) {
        throw std::invalid_argument("the walk radius is outside the radius of the walk links");
    }
    const auto stops = static_cast<int>(network.StopCount());
    if (from == to || from < 1 || to < 1 || from > stops || to > stops) {
        return {};
    }
    std::vector<Option> options;
    thread_local Scratch scratch;
    Search search(network, from, to, walkRadius, scratch);
    if (search.Target() != kUnreached) {
        options.push_back(search.Trip());
    }
    // One ride per round; counted wide, so that any number of changes may be asked.
    const long long rounds = static_cast<long long>(maxChanges) + 1;
    for (int round = 1; round <= rounds && !search.Exhausted(); ++round) {
        if (search.Round(round, round == rounds, round + 1LL == rounds)) {
            options.push_back(search.Trip());
        }
    }
    return options;
}

} // namespace trip
