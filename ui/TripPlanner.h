#pragma once

#include "base/CString.h"
#include "network/BusGraph.h"
#include "network/StopCoordinates.h"
#include "search/Places.h"
#include "trip/JourneyPlanner.h"

#include <cstdint>
#include <optional>
#include <vector>

// The journey planner over the loaded network, for the find-trip dialog: the stop coordinates
// read beside the route files with each load, and the planner's own form of the network, made at
// the first plan after a load.
namespace ui {

class TripPlanner {
public:
    // Reads the coordinates files beside `routeFiles`, the files `graph` has just been loaded
    // from ("CITY.stops.tsv" beside "CITY.txt"); a city without one has no coordinates.
    void LoadCoordinates(const BUS::BusGraph& graph, const std::vector<CString>& routeFiles);

    // The options from stop `from` to stop `to` (stop numbers), the best (the cheapest) first,
    // with the planner's defaults: up to three changes, walks up to 400 m. Coordinates read for
    // an earlier state of `graph` are not used; without them only the stops of one place (from
    // `places`, made for `graph`) are joined by walks.
    std::vector<trip::Option> BestFirst(const BUS::BusGraph& graph,
                                        const search::PlaceTable& places, int from, int to);

    // The platforms read for `graph` as it is now; none when they were read for another state.
    std::size_t PlatformCount(const BUS::BusGraph& graph) const;
    // The coordinates read for `graph` as it is now; null when they were read for another state.
    const BUS::StopCoordinates* CoordinatesFor(const BUS::BusGraph& graph) const {
        return m_coordinatesFor == graph.Generation() ? &m_coordinates : nullptr;
    }

private:
    BUS::StopCoordinates m_coordinates;
    std::uint64_t m_coordinatesFor = 0; // the generation of the network they were read for
    std::optional<trip::PlannerNetwork> m_network;
    std::uint64_t m_networkFor = 0;
};

} // namespace ui
