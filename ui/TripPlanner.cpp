/*
 * Holds the stop coordinates and the planner's network, each marked with the graph generation it
 * was made for. A plan reuses the network while its mark matches and otherwise builds it anew, so
 * the first plan after a load takes longer.
 */
#include "ui/TripPlanner.h"

#include <algorithm>

namespace ui {

void TripPlanner::LoadCoordinates(const BUS::BusGraph& graph,
                                  const std::vector<CString>& routeFiles) {
    m_coordinates = BUS::StopCoordinates::Load(graph, routeFiles);
    m_coordinatesFor = graph.Generation();
    // The old network was built from the previous coordinates, so it goes even if the generation
    // is unchanged.
    m_network.reset();
    m_networkFor = 0;
}

std::size_t TripPlanner::PlatformCount(const BUS::BusGraph& graph) const {
    return m_coordinatesFor == graph.Generation() ? m_coordinates.PlatformCount() : 0;
}

std::vector<trip::Option> TripPlanner::BestFirst(const BUS::BusGraph& graph,
                                                 const search::PlaceTable& places, int from,
                                                 int to) {
    // The places table is read only when building; a different one for the same generation changes
    // nothing.
    if (!m_network || m_networkFor != graph.Generation()) {
        static const BUS::StopCoordinates kNone;
        const bool ours = m_coordinatesFor == graph.Generation();
        m_network.emplace(graph, ours ? m_coordinates : kNone, places.PlaceOfStops(),
                          trip::kDefaultWalkRadius);
        m_networkFor = graph.Generation();
    }
    std::vector<trip::Option> options =
        trip::Plan(*m_network, from, to, trip::kDefaultMaxChanges, trip::kDefaultWalkRadius);
    // The planner lists them by rides, each cheaper than the one before: the last is the best.
    std::reverse(options.begin(), options.end());
    return options;
}

} // namespace ui
