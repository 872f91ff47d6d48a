#pragma once

#include "network/BusGraph.h"
#include "trip/JourneyPlanner.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// The journey planner's options as JSON (keys in the order shown), one schema for nalvo-cli and the
// server:
//   {"from": NAME, "to": NAME,
//    "options": [{"rides": R, "changes": C, "stops_ridden": H, "walk_m": W, "seconds": S,
//                 "legs": [{"route": N, "from": NAME, "to": NAME, "stops": [NAME, ...]}
//                          | {"walk_m": M, "from": NAME, "to": NAME}]}]}
// A ride's "stops" are the stops of its line from boarding to alighting, both included. Names
// are UTF-8 (an unpaired surrogate of a stop name becomes U+FFFD); options in the planner's
// order; "options" is [] when there is none.
namespace planjson {

// `from` and `to` are the stop numbers the options were planned for, in `graph`.
nlohmann::ordered_json PlanJson(const BUS::BusGraph& graph, int from, int to,
                                const std::vector<trip::Option>& options);

// The same, written on one line.
std::string PlanJsonText(const BUS::BusGraph& graph, int from, int to,
                         const std::vector<trip::Option>& options);

} // namespace planjson
