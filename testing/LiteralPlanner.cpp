/*
 * Computes the cheapest trips by number of rides and checks a given trip leg by leg. Links holds
 * the walks between stops; CheapestByRidesFrom alternates rides and walks over it, one round per
 * ride. OptionsFrom thins those rounds to the worthwhile ones, and CheapestByRides and Options
 * pick out a single end. OptionFault does not search: it replays an option's legs against the same
 * lines and links.
 */
#include "testing/LiteralPlanner.h"

#include <algorithm>
#include <variant>

namespace literal {

namespace {

// Costs are in seconds, and a metre walked counts as one second. Three hops, one change and 50 m
// of walking cost 360 + 300 + 50 = 710.
constexpr int kPerStop = 120;
constexpr int kPerChange = 300;

// The stop number of a name: its position in the stop table, plus one, found by a plain scan.
int StopNumber(const BUS::BusGraph& graph, CStringView name) {
    for (std::size_t i = 0; i < graph.m_stopNames.size(); ++i) {
        if (graph.m_stopNames[i] == name) {
            return static_cast<int>(i) + 1;
        }
    }
    // Stop numbers start at 1, so 0 stands for an unknown name. The tables below have stops + 1
    // entries, and their loops skip entry 0.
    return 0;
}

// The smaller of a known cost and a new one.
void Lower(std::optional<int>& cost, int candidate) {
    if (!cost || candidate < *cost) {
        cost = candidate;
    }
}

} // namespace

// m_stops has to be declared before m_metres, whose size is computed from it. The table is row by
// row: with 3 stops, the walk from stop 2 to stop 3 is entry 1 * 3 + 2 = 5. Entries on the
// diagonal stay empty, so no stop has a walk to itself.
Links::Links(const BUS::BusGraph& graph, const BUS::StopCoordinates& coordinates,
             std::span<const int> places, int radius)
    : m_stops(graph.m_stopNames.size()), m_metres(m_stops * m_stops) {
    for (std::size_t a = 0; a < m_stops; ++a) {
        for (std::size_t b = 0; b < m_stops; ++b) {
            if (a == b) {
                continue;
            }
            std::optional<int>& link = m_metres[a * m_stops + b];
            // Sharing a place is enough for a link of 0 metres, even where a stop has no
            // platforms.
            if (!places.empty() && places[a] == places[b]) {
                Lower(link, 0);
            }
            for (const BUS::Platform& p : coordinates.PlatformsOf(static_cast<int>(a) + 1)) {
                for (const BUS::Platform& q : coordinates.PlatformsOf(static_cast<int>(b) + 1)) {
                    const int metres = BUS::DistanceMetres(p, q);
                    // A distance equal to the radius still counts. Lower keeps the nearest of the
                    // platform pairs.
                    if (metres <= radius) {
                        Lower(link, metres);
                    }
                }
            }
        }
    }
}

// Numbers outside 1 to N give nothing rather than an index past the table; OptionFault relies on
// this when it passes on a walk's stops unchecked.
std::optional<int> Links::Metres(int from, int to) const {
    if (from < 1 || to < 1 || static_cast<std::size_t>(from) > m_stops ||
        static_cast<std::size_t>(to) > m_stops) {
        return std::nullopt;
    }
    return m_metres[static_cast<std::size_t>(from - 1) * m_stops +
                    static_cast<std::size_t>(to - 1)];
}

// `from` must be a stop number in 1 to N, as it indexes the tables directly. The result has
// maxRides + 1 rounds, round 0 being the start with at most one walk.
std::vector<std::vector<std::optional<int>>>
CheapestByRidesFrom(const BUS::BusGraph& graph, const Links& links, int from, int maxRides) {
    const std::size_t stops = graph.m_stopNames.size();
    // The stops of every line as stop numbers.
    std::vector<std::vector<int>> lines;
    for (const auto& path : graph.m_paths) {
        std::vector<int>& line = lines.emplace_back();
        for (const CStringView name : path->m_stops) {
            line.push_back(StopNumber(graph, name));
        }
    }

    // The cheapest way, with the rides of this round, to stand at a stop: having just ridden (or
    // at the start, before anything), free to walk; or having just walked, not free to.
    std::vector<std::optional<int>> mayWalk(stops + 1);
    std::vector<std::optional<int>> walked(stops + 1);
    mayWalk[static_cast<std::size_t>(from)] = 0;
    const auto walkFrom = [&](const std::vector<std::optional<int>>& ready,
                              std::vector<std::optional<int>>& after) {
        // Reads one table and writes another, so a walk is never prolonged by a second one. With
        // links 1-2 and 2-3 but none 1-3, stop 3 stays out of reach on foot from stop 1.
        for (std::size_t a = 1; a <= stops; ++a) {
            if (!ready[a]) {
                continue;
            }
            for (std::size_t b = 1; b <= stops; ++b) {
                if (const std::optional<int> m =
                        links.Metres(static_cast<int>(a), static_cast<int>(b))) {
                    Lower(after[b], *ready[a] + *m);
                }
            }
        }
    };
    walkFrom(mayWalk, walked);

    std::vector<std::vector<std::optional<int>>> cheapest;
    const auto standing = [&] {
        // Takes the cheaper of the two states at each stop, from the tables as they are at the
        // moment of the call.
        std::vector<std::optional<int>> best = mayWalk;
        for (std::size_t s = 1; s <= stops; ++s) {
            if (walked[s]) {
                Lower(best[s], *walked[s]);
            }
        }
        return best;
    };
    cheapest.push_back(standing());

    for (int ride = 1; ride <= maxRides; ++ride) {
        // The first ride is no change, so the 300 seconds are charged from the second ride on.
        const int change = ride >= 2 ? kPerChange : 0;
        // Boarding reads only this copy of the previous round, while arrivals go to an empty
        // table. That keeps round r at exactly r rides, even where fewer rides would be cheaper.
        const std::vector<std::optional<int>> before = standing();
        std::vector<std::optional<int>> ridden(stops + 1);
        for (std::size_t s = 1; s <= stops; ++s) {
            if (!before[s]) {
                continue;
            }
            for (const std::vector<int>& line : lines) {
                for (std::size_t i = 0; i < line.size(); ++i) {
                    if (static_cast<std::size_t>(line[i]) != s) {
                        continue;
                    }
                    for (std::size_t j = i + 1; j < line.size(); ++j) {
                        const int hops = static_cast<int>(j - i);
                        Lower(ridden[static_cast<std::size_t>(line[j])],
                              *before[s] + change + kPerStop * hops);
                    }
                }
            }
        }
        // Both tables are replaced before walking again. Old entries left in `walked` would carry
        // costs with fewer rides into this round.
        mayWalk = ridden;
        walked.assign(stops + 1, std::nullopt);
        walkFrom(mayWalk, walked);
        cheapest.push_back(standing());
    }
    return cheapest;
}

std::vector<std::optional<int>> CheapestByRides(const BUS::BusGraph& graph, const Links& links,
                                                int from, int to, int maxRides) {
    std::vector<std::optional<int>> out;
    for (const auto& round : CheapestByRidesFrom(graph, links, from, maxRides)) {
        out.push_back(round[static_cast<std::size_t>(to)]);
    }
    return out;
}

// Follows the legs with `at` as the current stop and adds up its own totals, returning at the
// first fault. Range checks come before the values are used as indexes.
std::string OptionFault(const BUS::BusGraph& graph, const Links& links, int from, int to,
                        const trip::Option& option) {
    int at = from;
    int rides = 0;
    int hops = 0;
    int walked = 0;
    bool lastWalked = false;
    for (std::size_t k = 0; k < option.legs.size(); ++k) {
        const std::string leg = "leg " + std::to_string(k + 1) + ": ";
        if (const auto* ride = std::get_if<trip::Ride>(&option.legs[k])) {
            if (ride->line < 0 || static_cast<std::size_t>(ride->line) >= graph.m_paths.size()) {
                return leg + "no line " + std::to_string(ride->line);
            }
            const BUS::BusPath& line = *graph.m_paths[static_cast<std::size_t>(ride->line)];
            if (line.m_nNumber != ride->route) {
                return leg + "line " + std::to_string(ride->line) + " is of route " +
                       std::to_string(line.m_nNumber) + ", not " + std::to_string(ride->route);
            }
            // Riding goes forward only: on a line of 5 stops, 0 to 4 is accepted, while 2 to 2 and
            // 3 to 5 are not.
            if (ride->board < 0 || ride->board >= ride->alight ||
                static_cast<std::size_t>(ride->alight) >= line.m_stops.size()) {
                return leg + "positions " + std::to_string(ride->board) + " to " +
                       std::to_string(ride->alight) + " on a line of " +
                       std::to_string(line.m_stops.size()) + " stops";
            }
            const int boards =
                StopNumber(graph, line.m_stops[static_cast<std::size_t>(ride->board)]);
            if (boards != at) {
                return leg + "boards at stop " + std::to_string(boards) + ", standing at " +
                       std::to_string(at);
            }
            at = StopNumber(graph, line.m_stops[static_cast<std::size_t>(ride->alight)]);
            ++rides;
            hops += ride->alight - ride->board;
            lastWalked = false;
        } else {
            const auto& walk = std::get<trip::Walk>(option.legs[k]);
            // Only a ride clears lastWalked, so two walks need a ride between them.
            if (lastWalked) {
                return leg + "a second walk in a row";
            }
            if (walk.from != at) {
                return leg + "walks from stop " + std::to_string(walk.from) + ", standing at " +
                       std::to_string(at);
            }
            const std::optional<int> metres = links.Metres(walk.from, walk.to);
            // The metres must match the link exactly; a longer distance between other platforms of
            // the two stops is refused even within the radius.
            if (!metres || *metres != walk.metres) {
                return leg + "no walk of " + std::to_string(walk.metres) + " m from stop " +
                       std::to_string(walk.from) + " to " + std::to_string(walk.to);
            }
            at = walk.to;
            walked += walk.metres;
            lastWalked = true;
        }
    }
    // With no legs `at` is still `from`, so an empty option passes this test only when both ends
    // are the same stop.
    if (at != to) {
        return "the trip ends at stop " + std::to_string(at) + ", not " + std::to_string(to);
    }
    // A trip on foot has no rides and must not count -1 changes. Two rides over 5 hops with 80 m
    // of walking give 1 change and 600 + 300 + 80 = 980 seconds.
    const int changes = rides > 0 ? rides - 1 : 0;
    if (option.rides != rides || option.changes != changes || option.stopsRidden != hops ||
        option.walkMetres != walked ||
        option.seconds != kPerStop * hops + kPerChange * changes + walked) {
        return "the counts do not add up: rides " + std::to_string(option.rides) + ", changes " +
               std::to_string(option.changes) + ", stops " + std::to_string(option.stopsRidden) +
               ", walk " + std::to_string(option.walkMetres) + ", seconds " +
               std::to_string(option.seconds);
    }
    return {};
}

std::vector<std::vector<Cost>> OptionsFrom(const BUS::BusGraph& graph, const Links& links, int from,
                                           int maxChanges) {
    const std::size_t stops = graph.m_stopNames.size();
    std::vector<std::vector<Cost>> options(stops + 1);
    // A trip with c changes has c + 1 rides, hence one more round than maxChanges.
    const auto cheapest = CheapestByRidesFrom(graph, links, from, maxChanges + 1);
    for (std::size_t to = 1; to <= stops; ++to) {
        if (static_cast<int>(to) == from) {
            continue;
        }
        for (std::size_t r = 0; r < cheapest.size(); ++r) {
            const std::optional<int>& cost = cheapest[r][to];
            // Seconds fall strictly along the list, so comparing with the last entry covers all
            // earlier ones. Costs of 900, 500, 500 and 400 for 0 to 3 rides leave the options with
            // 0, 1 and 3 rides.
            if (cost && (options[to].empty() || *cost < options[to].back().seconds)) {
                options[to].push_back({static_cast<int>(r), *cost});
            }
        }
    }
    return options;
}

std::vector<Cost> Options(const BUS::BusGraph& graph, const Links& links, int from, int to,
                          int maxChanges) {
    // Runs the search for every end and copies out one; callers that need many ends save work with
    // OptionsFrom.
    return OptionsFrom(graph, links, from, maxChanges)[static_cast<std::size_t>(to)];
}

} // namespace literal
