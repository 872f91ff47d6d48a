#pragma once

#include "network/BusGraph.h"
#include "trip/JourneyPlanner.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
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

// What the text of a plan needs of one loaded network: every stop name already written as a JSON
// string (escaped by the JSON library, quotes included) and every line's stops as stop numbers.
// Built once per load, so that a server writes no name twice; it copies what it needs, so it
// can never be read against another network than the one it was built from.
class PlanNames {
public:
    PlanNames() = default;
    explicit PlanNames(const BUS::BusGraph& graph);

    std::size_t StopCount() const { return m_nameBegin.empty() ? 0 : m_nameBegin.size() - 1; }
    std::size_t LineCount() const { return m_lineBegin.empty() ? 0 : m_lineBegin.size() - 1; }
    // The JSON string of stop `stop` (1 to StopCount()); throws std::out_of_range otherwise.
    std::string_view Name(int stop) const;
    // The stops of line `line` (0 to LineCount() - 1) as stop numbers; throws std::out_of_range
    // otherwise.
    const std::uint32_t* LineStops(int line, std::size_t& count) const;
    std::size_t TextBytes() const { return m_text.size(); } // of every name's JSON string
    std::size_t MemoryBytes() const;

private:
    std::string m_text;                     // every name's JSON string, by stop number
    std::vector<std::uint32_t> m_nameBegin; // StopCount() + 1 offsets into m_text
    std::vector<std::uint32_t> m_lineStops; // every line's stop numbers, in load order
    std::vector<std::uint32_t> m_lineBegin; // LineCount() + 1 offsets into m_lineStops
};

// `from` and `to` are the stop numbers the options were planned for, in `graph`. Throws
// std::out_of_range for a stop, line or ride that `graph` does not have.
nlohmann::ordered_json PlanJson(const BUS::BusGraph& graph, int from, int to,
                                const std::vector<trip::Option>& options);

// The same, written on one line: byte for byte PlanJson(...).dump(), without building the tree.
// Only the names the answer shows are escaped (what a program that answers once wants).
std::string PlanJsonText(const BUS::BusGraph& graph, int from, int to,
                         const std::vector<trip::Option>& options);

// The same from the names of the network the options were planned on.
std::string PlanJsonText(const PlanNames& names, int from, int to,
                         const std::vector<trip::Option>& options);

} // namespace planjson
