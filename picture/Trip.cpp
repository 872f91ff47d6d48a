#include "picture/Trip.h"

#include <algorithm>
#include <stdexcept>

namespace picture {

int Trip::Rides() const {
    return static_cast<int>(
        std::count_if(legs.begin(), legs.end(), [](const TripLeg& leg) { return leg.IsRide(); }));
}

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

int Trip::Seconds() const {
    return kSecondsPerStopRidden * StopsRidden() + kSecondsPerChange * Changes() + WalkMetres();
}

int Minutes(int seconds) {
    if (seconds <= 0) {
        return 0;
    }
    return std::max(1, (seconds + 30) / 60);
}

int StopNumberOf(const BUS::BusGraph& graph, CStringView name) {
    // The stop table is in ordinal order of its code units, which is how u16string compares.
    const auto& names = graph.m_stopNames;
    const auto found = std::lower_bound(names.begin(), names.end(), name,
                                        [](const CString& a, CStringView b) { return a < b; });
    if (found == names.end() || *found != name) {
        return 0;
    }
    return static_cast<int>(found - names.begin()) + 1;
}

TripLeg RideLeg(const BUS::BusGraph& graph, int line, int board, int alight) {
    if (line < 0 || static_cast<std::size_t>(line) >= graph.m_paths.size()) {
        throw std::out_of_range("RideLeg: no such line");
    }
    const BUS::BusPath& path = *graph.m_paths[static_cast<std::size_t>(line)];
    const int size = static_cast<int>(path.m_stops.size());
    if (board < 0 || alight >= size || board >= alight) {
        throw std::out_of_range("RideLeg: no such ride on the line");
    }
    TripLeg leg;
    leg.kind = TripLeg::Kind::Ride;
    leg.route = path.m_nNumber;
    leg.line = line;
    for (int i = board; i <= alight; ++i) {
        const CStringView name = path.m_stops[static_cast<std::size_t>(i)];
        leg.stops.push_back({CString(name), StopNumberOf(graph, name)});
    }
    return leg;
}

TripLeg WalkLeg(const BUS::BusGraph& graph, int from, int to, int metres) {
    const auto name = [&graph](int stop) {
        if (stop < 1 || static_cast<std::size_t>(stop) > graph.m_stopNames.size()) {
            throw std::out_of_range("WalkLeg: no such stop");
        }
        return graph.m_stopNames[static_cast<std::size_t>(stop) - 1];
    };
    TripLeg leg;
    leg.kind = TripLeg::Kind::Walk;
    leg.stops = {{name(from), from}, {name(to), to}};
    leg.metres = metres;
    return leg;
}

} // namespace picture
