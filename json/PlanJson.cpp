#include "json/PlanJson.h"

#include "base/StringOps.h"

#include <stdexcept>
#include <variant>

namespace planjson {

namespace {

std::string StopName(const BUS::BusGraph& graph, int stop) {
    if (stop < 1 || static_cast<std::size_t>(stop) > graph.m_stopNames.size()) {
        throw std::out_of_range("no stop " + std::to_string(stop) + " in the network");
    }
    return text::ToUtf8(graph.m_stopNames[static_cast<std::size_t>(stop) - 1]);
}

nlohmann::ordered_json RideJson(const BUS::BusGraph& graph, const trip::Ride& ride) {
    if (ride.line < 0 || static_cast<std::size_t>(ride.line) >= graph.m_paths.size()) {
        throw std::out_of_range("no line " + std::to_string(ride.line) + " in the network");
    }
    const auto& stops = graph.m_paths[static_cast<std::size_t>(ride.line)]->m_stops;
    if (ride.board < 0 || ride.board > ride.alight ||
        static_cast<std::size_t>(ride.alight) >= stops.size()) {
        throw std::out_of_range("a ride beyond its line");
    }
    nlohmann::ordered_json names = nlohmann::ordered_json::array();
    for (int k = ride.board; k <= ride.alight; ++k) {
        names.push_back(text::ToUtf8(stops[static_cast<std::size_t>(k)]));
    }
    return {{"route", ride.route},
            {"from", names.front()},
            {"to", names.back()},
            {"stops", std::move(names)}};
}

} // namespace

nlohmann::ordered_json PlanJson(const BUS::BusGraph& graph, int from, int to,
                                const std::vector<trip::Option>& options) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const trip::Option& option : options) {
        nlohmann::ordered_json legs = nlohmann::ordered_json::array();
        for (const trip::Leg& leg : option.legs) {
            if (const auto* ride = std::get_if<trip::Ride>(&leg)) {
                legs.push_back(RideJson(graph, *ride));
            } else {
                const auto& walk = std::get<trip::Walk>(leg);
                legs.push_back({{"walk_m", walk.metres},
                                {"from", StopName(graph, walk.from)},
                                {"to", StopName(graph, walk.to)}});
            }
        }
        list.push_back({{"rides", option.rides},
                        {"changes", option.changes},
                        {"stops_ridden", option.stopsRidden},
                        {"walk_m", option.walkMetres},
                        {"seconds", option.seconds},
                        {"legs", std::move(legs)}});
    }
    return {
        {"from", StopName(graph, from)}, {"to", StopName(graph, to)}, {"options", std::move(list)}};
}

std::string PlanJsonText(const BUS::BusGraph& graph, int from, int to,
                         const std::vector<trip::Option>& options) {
    return PlanJson(graph, from, to, options).dump();
}

} // namespace planjson
