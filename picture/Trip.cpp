/*
 * Turns planner options and find-trip answers into one form: a list of ride and walk legs whose
 * stops carry name and number. Both sources pass their rides through RideLeg, which checks the
 * positions against the graph before it reads them. The totals are summed from the legs at each
 * call, so nothing has to be kept in step when legs change. Lines and positions on a line count
 * from 0, stop numbers from 1.
 */
#include "picture/Trip.h"

#include <algorithm>
#include <stdexcept>
#include <variant>

namespace picture {

int Trip::Rides() const {
    return static_cast<int>(
        std::count_if(legs.begin(), legs.end(), [](const TripLeg& leg) { return leg.IsRide(); }));
}

// Two rides of 8 and 11 listed stops give 7 + 10 = 17: the change stop is in both lists but adds
// no hop.
int Trip::StopsRidden() const {
    int hops = 0;
    for (const TripLeg& leg : legs) {
        hops += leg.Hops();
    }
    return hops;
}

int Trip::WalkMetres() const {
    int metres = 0;
    for (const TripLeg& leg : legs) {
        metres += leg.IsRide() ? 0 : leg.metres;
    }
    return metres;
}

// Metres are added as seconds, at one second each. With 10 hops, one change and 200 m this is 1200
// + 300 + 200 = 1700.
int Trip::Seconds() const {
    return trip::kSecondsPerStop * StopsRidden() + trip::kSecondsPerChange * Changes() +
           WalkMetres();
}

int StopNumberOf(const BUS::BusGraph& graph, CStringView name) {
    // The stop table is in ordinal order of its code units, which is how u16string compares.
    const auto& names = graph.m_stopNames;
    const auto found = std::lower_bound(names.begin(), names.end(), name,
                                        [](CStringView a, CStringView b) { return a < b; });
    // The search yields the first name not less than the wanted one, which may be a different name
    // or the end, so equality is checked too.
    if (found == names.end() || *found != name) {
        return 0;
    }
    return static_cast<int>(found - names.begin()) + 1;
}

std::vector<std::vector<int>> LineStopNumbers(const BUS::BusGraph& graph) {
    std::vector<std::vector<int>> lines;
    lines.reserve(graph.m_paths.size());
    for (const auto& path : graph.m_paths) {
        std::vector<int> numbers;
        numbers.reserve(path->m_stops.size());
        for (std::size_t j = 0; j < path->m_stops.size(); ++j) {
            numbers.push_back(path->m_stops.Number(j));
        }
        lines.push_back(std::move(numbers));
    }
    return lines;
}

TripLeg RideLeg(const BUS::BusGraph& graph, int line, int board, int alight) {
    if (line < 0 || static_cast<std::size_t>(line) >= graph.m_paths.size()) {
        throw std::out_of_range("RideLeg: no such line");
    }
    const BUS::BusPath& path = *graph.m_paths[static_cast<std::size_t>(line)];
    const int size = static_cast<int>(path.m_stops.size());
    // With board below alight, these tests bound both ends. Equal positions throw as well, which
    // is why TripOfRides drops such rides first.
    if (board < 0 || alight >= size || board >= alight) {
        throw std::out_of_range("RideLeg: no such ride on the line");
    }
    TripLeg leg;
    leg.kind = TripLeg::Kind::Ride;
    leg.route = path.m_nNumber;
    leg.line = line;
    leg.board = board;
    // Both ends are included: board 2 and alight 5 give four stops and three hops.
    for (int i = board; i <= alight; ++i) {
        const auto j = static_cast<std::size_t>(i);
        leg.stops.push_back({CString(path.m_stops[j]), path.m_stops.Number(j)});
    }
    return leg;
}

TripLeg WalkLeg(const BUS::BusGraph& graph, int from, int to, int metres) {
    const auto name = [&graph](int stop) {
        // Numbers below 1 are refused before the cast, which would turn a negative one into a huge
        // index.
        if (stop < 1 || static_cast<std::size_t>(stop) > graph.m_stopNames.size()) {
            throw std::out_of_range("WalkLeg: no such stop");
        }
        return CString(graph.m_stopNames[static_cast<std::size_t>(stop) - 1]);
    };
    TripLeg leg;
    leg.kind = TripLeg::Kind::Walk;
    leg.stops = {{name(from), from}, {name(to), to}};
    leg.metres = metres;
    return leg;
}

// Each leg of the option gives one leg here, so leg indices agree between the two.
Trip TripOfOption(const BUS::BusGraph& graph, const trip::Option& option) {
    Trip out;
    for (const trip::Leg& leg : option.legs) {
        if (const auto* ride = std::get_if<trip::Ride>(&leg)) {
            out.legs.push_back(RideLeg(graph, ride->line, ride->board, ride->alight));
        } else {
            const auto& walk = std::get<trip::Walk>(leg);
            out.legs.push_back(WalkLeg(graph, walk.from, walk.to, walk.metres));
        }
    }
    return out;
}

Trip TripOfRides(const BUS::BusGraph& graph, std::span<const TripRide> rides) {
    Trip out;
    for (const TripRide& ride : rides) {
        if (ride.line == nullptr || ride.board >= ride.alight) {
            continue;
        }
        // Lines are matched by address, not by route number; RideLeg needs the position found.
        const auto found =
            std::find_if(graph.m_paths.begin(), graph.m_paths.end(),
                         [&ride](const auto& path) { return path.get() == ride.line; });
        if (found == graph.m_paths.end()) {
            throw std::out_of_range("TripOfRides: a line of another network");
        }
        out.legs.push_back(RideLeg(graph, static_cast<int>(found - graph.m_paths.begin()),
                                   ride.board, ride.alight));
    }
    return out;
}

std::vector<Trip> TripsOfAnswer(const BUS::BusGraph& graph, const TwoRouteTripRides& answer) {
    std::vector<Trip> trips;
    if (answer.direct) {
        trips.push_back(TripOfRides(graph, std::span<const TripRide>(&*answer.direct, 1)));
        return trips;
    }
    trips.reserve(answer.changes.size());
    for (const std::array<TripRide, 2>& change : answer.changes) {
        // If one of the two rides is left out, the trip has a single ride and counts no change.
        trips.push_back(TripOfRides(graph, change));
    }
    return trips;
}

} // namespace picture
