#pragma once

#include "network/BusGraph.h"
#include "network/StopCoordinates.h"

#include <cstddef>
#include <span>
#include <variant>
#include <vector>

// The journey planner: the cheapest trips from one stop to another with up to K changes and
// short walks, best first. A pure function of the network, the coordinates and the request.
//
// The model. A trip is a chain of legs. A ride boards a line (one entry of the network's route
// list) at one position and alights at a later position of the same line. A walk is one link
// between two different stops; a trip never has two walks in a row and may start or end with
// one. Two stops are linked when they are one place (their place ids are equal, see
// PlannerNetwork) - 0 m - or when a platform of one lies within the walk radius of a platform of
// the other - the smallest DistanceMetres over their platform pairs.
// A trip costs, in seconds, 120 per stop ridden (per hop along a line), 300 per change (each
// ride after the first) and 1 per metre walked.
// The options of a request: for r = 0, 1, ..., K + 1 rides, the cheapest trip with exactly r
// rides, when it is cheaper than every option with fewer rides (r = 0 is a walk alone). So the
// options come by rides ascending, each cheaper than the one before.
namespace trip {

inline constexpr int kSecondsPerStop = 120;
inline constexpr int kSecondsPerChange = 300;
inline constexpr int kDefaultMaxChanges = 3;
inline constexpr int kDefaultWalkRadius = 400; // metres

// A ride on line `line` (index into BusGraph::m_paths) of route `route`, from position `board`
// to position `alight` of that line's stops (board < alight).
struct Ride {
    int route = 0;
    int line = 0;
    int board = 0;
    int alight = 0;
};

// A walk from stop `from` to stop `to` (stop numbers, from 1).
struct Walk {
    int from = 0;
    int to = 0;
    int metres = 0;
};

using Leg = std::variant<Ride, Walk>;

struct Option {
    int rides = 0;
    int changes = 0;     // rides - 1, and 0 for a walk alone
    int stopsRidden = 0; // hops over all rides
    int walkMetres = 0;
    int seconds = 0; // the cost: 120 * stopsRidden + 300 * changes + walkMetres
    std::vector<Leg> legs;
};

// A walk link of a stop: to another stop, the metres of the walk.
struct WalkLink {
    int to = 0;
    int metres = 0;
};

// The network in the form the planner searches, built once per load (and radius): the lines'
// stops as stop numbers, where each stop occurs on the lines, and every walk link up to
// `radius` metres. Links come from a grid over the platforms, not from all pairs.
class PlannerNetwork {
public:
    // `places` holds one place id per stop (entry k - 1 for stop k): stops with equal ids are
    // one place, linked by 0-m walks. An empty span makes every stop a place of its own.
    // `coordinates` must have been read for `graph` (or be empty: no platforms, only same-place
    // links). Throws std::invalid_argument when `places` or `coordinates` do not match the
    // graph's stop count, `radius` is negative, or a line names a stop the stop table lacks (a
    // network not made by the loader).
    PlannerNetwork(const BUS::BusGraph& graph, const BUS::StopCoordinates& coordinates,
                   std::span<const int> places, int radius);

    std::size_t StopCount() const { return m_occurrenceFirst.size() - 2; }
    std::size_t LineCount() const { return m_lineFirst.size() - 1; }
    int Radius() const { return m_radius; }

    // Stop numbers of line `line` in travel order; its route number.
    std::span<const int> LineStops(int line) const;
    int LineRoute(int line) const { return m_lineRoute[static_cast<std::size_t>(line)]; }
    // The walk links of `stop`, nearest first (ties by stop number); empty for a number that is
    // no stop.
    std::span<const WalkLink> LinksOf(int stop) const;
    std::size_t LinkCount() const { return m_links.size(); }
    // Heap bytes held (for the memory figures of the benchmarks).
    std::size_t MemoryBytes() const;

    // Where a stop occurs: line and position.
    struct Occurrence {
        int line = 0;
        int position = 0;
    };
    std::span<const Occurrence> OccurrencesOf(int stop) const;

    // LinksOf and OccurrencesOf for a number known to be a stop (1 to StopCount()), unchecked,
    // for the search's inner loops.
    std::span<const WalkLink> StopLinks(int stop) const {
        const auto s = static_cast<std::size_t>(stop);
        return {m_links.data() + m_linkFirst[s], m_linkFirst[s + 1] - m_linkFirst[s]};
    }
    std::span<const Occurrence> StopOccurrences(int stop) const {
        const auto s = static_cast<std::size_t>(stop);
        return {m_occurrences.data() + m_occurrenceFirst[s],
                m_occurrenceFirst[s + 1] - m_occurrenceFirst[s]};
    }
    // The table behind StopOccurrences, for the search's inner loops: stop s occurs at
    // Occurrences()[OccurrenceFirst()[s]] up to OccurrenceFirst()[s + 1].
    const std::size_t* OccurrenceFirst() const { return m_occurrenceFirst.data(); }
    const Occurrence* Occurrences() const { return m_occurrences.data(); }

private:
    void BuildLinks(const BUS::StopCoordinates& coordinates, std::span<const int> places);

    int m_radius = 0;
    std::vector<std::size_t> m_lineFirst; // line l's stops: m_lineStops[m_lineFirst[l]...]
    std::vector<int> m_lineStops;
    std::vector<int> m_lineRoute;
    std::vector<std::size_t> m_occurrenceFirst; // by stop number; entry 0 unused
    std::vector<Occurrence> m_occurrences;
    std::vector<std::size_t> m_linkFirst; // by stop number; entry 0 unused
    std::vector<WalkLink> m_links;
};

// The options from stop `from` to stop `to` (stop numbers) with at most `maxChanges` changes and
// walks of at most `walkRadius` metres (same-place walks, 0 m, always count).
// - from = to, or a number that is no stop: no option.
// - An unreachable end: no option.
// - Among trips of equal cost one is chosen; which one is not specified.
// Throws std::invalid_argument when maxChanges < 0, walkRadius < 0 or walkRadius is more than
// the radius the network's links were built for. Each thread keeps the search's working memory
// from one call to the next (about 40 bytes per stop).
std::vector<Option> Plan(const PlannerNetwork& network, int from, int to, int maxChanges,
                         int walkRadius);

} // namespace trip
