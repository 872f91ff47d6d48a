#pragma once

#include "network/BusGraph.h"
#include "picture/Strip.h"

#include <span>
#include <vector>

// The picture of a route: each of its lines as a strip (see Strip.h), one row per stop, with the
// badges of the other routes that stop there.
//
//   header  the route's badge; "Bờ Hồ → Long Biên", detail "25 điểm dừng"
//   stop    the first and the last stop, bold, marker "stop"
//   passed  every stop between, marker "dot"
//   each stop row lists, as badges, the other routes serving the stop (ascending numbers, the
//   route itself left out); the axis is the route's colour, none above the first stop and below
//   the last. A line of one stop has a single stop row; a line of none, the header alone.
namespace picture {

// Which routes serve each stop: the numbers, ascending and each once, of the lines through it.
// Built once for a network (in one pass over its lines) and asked for many stops.
class StopRoutes {
public:
    explicit StopRoutes(const BUS::BusGraph& graph);
    // The routes of stop `stop` (from 1); empty for a number that is no stop.
    std::span<const int> Of(int stop) const;
    // The number of every stop on line `line`, in travel order (0 for none: the line is not in
    // the network this was built from).
    const std::vector<int>& LineStops(int line) const;
    std::size_t LineCount() const { return m_lineStops.size(); }

private:
    std::vector<std::size_t> m_first; // stop k's routes: m_routes[m_first[k - 1] .. m_first[k])
    std::vector<int> m_routes;
    std::vector<std::vector<int>> m_lineStops;
};

// The lines of route `route` in the order of the route list: the first is "Chiều đi", every
// other "Chiều về".
std::vector<int> RouteLines(const BUS::BusGraph& graph, int route);
// "Chiều đi" for the first line of a route, "Chiều về" for the second, "Chiều về 2", "Chiều về
// 3"… for further ones.
CString DirectionName(int position);

// The rows of line `line` of `graph` (its position in the route list).
std::vector<StripRow> RouteLineRows(const BUS::BusGraph& graph, const StopRoutes& stopRoutes,
                                    int line);

} // namespace picture
