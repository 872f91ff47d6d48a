/*
 * Turns the core's results into JSON values for the API's replies. Each builder reads a graph or a
 * result without changing it and copies names through Utf8, so the JSON does not depend on the
 * city afterwards. Dump writes the finished value as text.
 */
#include "server/ApiJson.h"

#include "base/StringOps.h"

namespace server::json {

std::string Utf8(CStringView text) {
    return text::ToUtf8(text);
}

// The arguments mean no indentation, non-ASCII letters written as they are, and U+FFFD for bad
// bytes where the library would throw by default.
std::string Dump(const Json& json) {
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json Stops(const BUS::BusGraph& graph) {
    Json stops = Json::array();
    for (std::size_t i = 0; i < graph.m_stopNames.size(); ++i) {
        stops.push_back({{"number", i + 1}, {"name", Utf8(graph.m_stopNames[i])}});
    }
    return stops;
}

// These words are part of the API, so renaming one changes what clients receive. The return after
// the switch covers a value outside the enumerators.
const char* RankName(search::MatchRank rank) {
    switch (rank) {
    case search::MatchRank::Exact:
        return "exact";
    case search::MatchRank::Same:
        return "same";
    case search::MatchRank::Words:
        return "words";
    case search::MatchRank::CutShort:
        return "cut_short";
    case search::MatchRank::Mended:
        return "mended";
    case search::MatchRank::Inside:
        return "inside";
    }
    return "inside";
}

Json Matches(const BUS::BusGraph& graph, const std::vector<search::StopMatch>& matches,
             std::size_t limit) {
    Json out = Json::array();
    for (std::size_t i = 0; i < matches.size() && i < limit; ++i) {
        const search::StopMatch& match = matches[i];
        // The matches must come from an index of this same graph, since stop number n is read as
        // entry n - 1.
        out.push_back({{"number", match.stop},
                       {"name", Utf8(graph.m_stopNames[static_cast<std::size_t>(match.stop - 1)])},
                       {"rank", RankName(match.rank)}});
    }
    return out;
}

Json Routes(const std::vector<BUS::RouteEntry>& entries) {
    Json out = Json::array();
    for (const BUS::RouteEntry& entry : entries) {
        out.push_back({{"number", entry.number}, {"text", Utf8(entry.text)}});
    }
    return out;
}

Json Route(const BUS::BusGraph& graph, const BUS::RouteEntry& entry) {
    Json lines = Json::array();
    for (const auto& line : graph.m_paths) {
        if (line->m_nNumber != entry.number) {
            continue;
        }
        Json stops = Json::array();
        for (const CStringView stop : line->m_stops) {
            stops.push_back(Utf8(stop));
        }
        // `lines` is still empty while the first line's entry is being built, so only that one is
        // "Chiều đi".
        lines.push_back(
            {{"direction", lines.empty() ? "Chiều đi" : "Chiều về"}, {"stops", std::move(stops)}});
    }
    return {{"number", entry.number},
            {"entry", Utf8(entry.text)},
            {"text", Utf8(BUS::RouteText(graph, entry.text))},
            {"lines", std::move(lines)}};
}

namespace {

// Both ends are included: board 2 and alight 5 give four stops. `board` must not exceed `alight`,
// as front and back need at least one stop.
Json Ride(const TripRide& ride) {
    Json stops = Json::array();
    for (int i = ride.board; i <= ride.alight; ++i) {
        stops.push_back(Utf8(ride.line->m_stops[static_cast<std::size_t>(i)]));
    }
    // A braced list is evaluated from left to right, so both end names are copied before `stops`
    // is moved away.
    return {{"route", ride.line->m_nNumber},
            {"from", stops.front()},
            {"to", stops.back()},
            {"stops", std::move(stops)}};
}

} // namespace

Json Trip(const TwoRouteTripRides& rides) {
    Json trips = Json::array();
    if (rides.direct) {
        // Json::array makes the list an array explicitly, instead of leaving the library to
        // interpret the braces.
        trips.push_back({{"rides", Json::array({Ride(*rides.direct)})}});
    }
    for (const auto& [first, second] : rides.changes) {
        trips.push_back({{"rides", Json::array({Ride(first), Ride(second)})}});
    }
    // A direct ride decides the kind even if there are changes as well.
    const char* kind = rides.direct ? "direct" : rides.changes.empty() ? "none" : "change";
    return {{"kind", kind},
            {"complete", rides.complete},
            {"trips", std::move(trips)},
            {"text", Utf8(TwoRouteTripText(rides))}};
}

} // namespace server::json
