#pragma once

#include "network/BusGraph.h"
#include "network/RouteList.h"
#include "search/StopSearch.h"
#include "trip/TripSearch.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// The answers of the core as JSON, for the server's API. Every name is UTF-8 (an unpaired
// surrogate of a stop name becomes U+FFFD, as nalvo-cli prints it).
namespace server::json {

using Json = nlohmann::json;

std::string Utf8(CStringView text);

// {"number": 1, "name": "..."} for every stop, by stop number.
Json Stops(const BUS::BusGraph& graph);

// The matches of a stop search, best first, at most `limit` of them.
Json Matches(const BUS::BusGraph& graph, const std::vector<search::StopMatch>& matches,
             std::size_t limit);
const char* RankName(search::MatchRank rank);

// The route list entries: {"number": 5, "text": "5: P-R"}.
Json Routes(const std::vector<BUS::RouteEntry>& entries);

// One route: its entry, the route text as the route list shows it, and its lines with their
// stops ("Chiều đi" for the first, "Chiều về" for the others).
Json Route(const BUS::BusGraph& graph, const BUS::RouteEntry& entry);

// The find-trip answer: "kind" is "direct", "change" or "none"; "trips" holds the rides of each
// trip (a ride: route, from, to, and the stops from boarding to alighting); "text" is the
// answer text exactly as the core writes it.
Json Trip(const TwoRouteTripRides& rides);

// Serialises without ever throwing on bad UTF-8 (it cannot occur, but a reply must not fail).
std::string Dump(const Json& json);

} // namespace server::json
