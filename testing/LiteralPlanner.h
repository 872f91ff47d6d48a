#pragma once

#include "network/BusGraph.h"
#include "network/StopCoordinates.h"
#include "trip/JourneyPlanner.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

// The journey planner's model done the plainest way: walk links from every pair of platforms,
// and trips enumerated round by round, exactly r rides in round r, every boarding and alighting
// position of every line tried. Slow, but plainly right, so the planner is checked against it.
namespace literal {

// Walk links between every two stops, from all pairs: links[a - 1][b - 1] is the walk from stop a
// to stop b in metres (0 for one place; the smallest platform distance within the radius), or
// nothing. `places` as for trip::PlannerNetwork (empty: every stop its own place).
class Links {
public:
    Links(const BUS::BusGraph& graph, const BUS::StopCoordinates& coordinates,
          std::span<const int> places, int radius);
    std::optional<int> Metres(int from, int to) const;

private:
    std::size_t m_stops = 0;
    std::vector<std::optional<int>> m_metres; // m_stops x m_stops
};

// The cost of one option: rides and seconds.
struct Cost {
    int rides = 0;
    int seconds = 0;
    bool operator==(const Cost&) const = default;
};

// The cheapest trip with exactly r rides from `from` to `to`, for r = 0 ... maxRides, or nothing
// where no trip has r rides.
std::vector<std::optional<int>> CheapestByRides(const BUS::BusGraph& graph, const Links& links,
                                                int from, int to, int maxRides);

// The same for every end at once: entry [r][to], stop numbers from 1 (entry 0 unused).
std::vector<std::vector<std::optional<int>>>
CheapestByRidesFrom(const BUS::BusGraph& graph, const Links& links, int from, int maxRides);

// The options: of those, each one that is cheaper than every option with fewer rides; none for
// from = to.
std::vector<Cost> Options(const BUS::BusGraph& graph, const Links& links, int from, int to,
                          int maxChanges);
// The options to every end at once: entry [to] (entry 0 unused, entry [from] empty).
std::vector<std::vector<Cost>> OptionsFrom(const BUS::BusGraph& graph, const Links& links, int from,
                                           int maxChanges);

// What is wrong with `option` as a trip from `from` to `to`, or "" when nothing: the legs must
// chain from `from` to `to`; a ride must name a line of its route and a board position before
// its alight position on that line; a walk must be a link of `links` with its metres; no two
// walks in a row; the counts and the seconds must add up.
std::string OptionFault(const BUS::BusGraph& graph, const Links& links, int from, int to,
                        const trip::Option& option);

} // namespace literal
