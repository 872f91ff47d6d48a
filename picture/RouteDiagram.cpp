/*
 * Turns a network's lines into the rows of a strip and keeps an index of which routes stop where.
 * The index is built once from the graph; the row builder then takes each stop's number from it
 * and, by that number, the other routes to show as badges. Both go by a line's position in the
 * graph's path list, so an index and a graph used together must belong to the same network for the
 * badges to fit.
 */
#include "picture/RouteDiagram.h"

#include "base/StringOps.h"
#include "picture/Trip.h"

#include <algorithm>
#include <utility>

namespace picture {

// Sorting the (stop, route) pairs groups them by stop and lets unique() drop a route met twice, as
// when both its directions use the stop. With three stops, the pairs (1, 4), (1, 9), (3, 4) give
// m_routes {4, 9, 4} and m_first {0, 2, 2, 3}: stop 2 has an empty range.
StopRoutes::StopRoutes(const BUS::BusGraph& graph) {
    const std::size_t stops = graph.m_stopNames.size();
    std::vector<std::pair<int, int>> pairs; // (stop, route)
    m_lineStops = LineStopNumbers(graph);
    for (std::size_t line = 0; line < m_lineStops.size(); ++line) {
        for (const int stop : m_lineStops[line]) {
            // A 0 must stay out: it would sort first, match no stop in the loop below, and leave
            // `next` stuck with every range empty.
            if (stop != 0) {
                pairs.emplace_back(stop, graph.m_paths[line]->m_nNumber);
            }
        }
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    m_first.assign(stops + 1, 0);
    m_routes.reserve(pairs.size());
    std::size_t next = 0;
    for (std::size_t stop = 1; stop <= stops; ++stop) {
        m_first[stop - 1] = m_routes.size();
        while (next < pairs.size() && pairs[next].first == static_cast<int>(stop)) {
            m_routes.push_back(pairs[next].second);
            ++next;
        }
    }
    m_first[stops] = m_routes.size();
}

std::span<const int> StopRoutes::Of(int stop) const {
    // m_first has one entry more than there are stops, so the last stop still passes. Stop 0 gives
    // an empty span, which RouteLineRows relies on for a stop without a number.
    if (stop < 1 || static_cast<std::size_t>(stop) + 1 > m_first.size()) {
        return {};
    }
    const std::size_t k = static_cast<std::size_t>(stop);
    return std::span<const int>(m_routes).subspan(m_first[k - 1], m_first[k] - m_first[k - 1]);
}

const std::vector<int>& StopRoutes::LineStops(int line) const {
    // Static, because the caller gets a reference that must outlive this call.
    static const std::vector<int> kNone;
    if (line < 0 || static_cast<std::size_t>(line) >= m_lineStops.size()) {
        return kNone;
    }
    return m_lineStops[static_cast<std::size_t>(line)];
}

std::vector<int> RouteLines(const BUS::BusGraph& graph, int route) {
    std::vector<int> lines;
    for (std::size_t i = 0; i < graph.m_paths.size(); ++i) {
        if (graph.m_paths[i]->m_nNumber == route) {
            lines.push_back(static_cast<int>(i));
        }
    }
    return lines;
}

CString DirectionName(int position) {
    if (position <= 0) {
        return u"Chiều đi";
    }
    if (position == 1) {
        return u"Chiều về";
    }
    return u"Chiều về " + text::FormatInt(position);
}

std::vector<StripRow> RouteLineRows(const BUS::BusGraph& graph, const StopRoutes& stopRoutes,
                                    int line) {
    std::vector<StripRow> rows;
    if (line < 0 || static_cast<std::size_t>(line) >= graph.m_paths.size()) {
        return rows;
    }
    const BUS::BusPath& path = *graph.m_paths[static_cast<std::size_t>(line)];
    const int route = path.m_nNumber;
    const Stroke stroke{RouteColour(route), false};
    const std::vector<int>& numbers = stopRoutes.LineStops(line);

    StripRow header;
    header.kind = RowKind::Header;
    header.badges.push_back(RouteBadge(route));
    if (!path.m_stops.empty()) {
        header.text = CString(path.m_stops.front()) + u" → " + CString(path.m_stops.back());
    }
    header.detail = text::FormatInt(static_cast<int>(path.m_stops.size())) + u" điểm dừng";
    rows.push_back(std::move(header));

    const std::size_t count = path.m_stops.size();
    for (std::size_t i = 0; i < count; ++i) {
        // On a line of one stop both tests hold for the same row, which then gets neither stroke.
        const bool end = i == 0 || i + 1 == count;
        StripRow row;
        row.kind = end ? RowKind::Stop : RowKind::Passed;
        row.marker = end ? Marker::Stop : Marker::Dot;
        row.markerColour = end ? stroke.colour : kWhite;
        row.bold = end;
        row.text = CString(path.m_stops[i]);
        row.stop = i < numbers.size() ? numbers[i] : 0;
        if (i > 0) {
            row.above = stroke;
        }
        if (i + 1 < count) {
            row.below = stroke;
        }
        for (const int other : stopRoutes.Of(row.stop)) {
            if (other != route) {
                row.badges.push_back(RouteBadge(other));
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace picture
