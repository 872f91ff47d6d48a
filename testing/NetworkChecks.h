#pragma once

#include "network/BusGraph.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

namespace testsupport {

// Checks everything a freshly loaded network must satisfy: the stop table holds exactly the
// names of the lines' stops, strictly ascending; one node per stop, numbered 1 to N in order;
// one edge per pair of consecutive stops, lines in file order, with the line's route number;
// no search tree yet.
::testing::AssertionResult NetworkInvariantsHold(const BUS::BusGraph& graph);

using Edge = std::tuple<int, int, int>; // from, to, route
std::vector<Edge> Edges(const BUS::BusGraph& graph);

// Writes `utf8Lines` as a UTF-16 route file in `dir` and loads it alone.
void LoadText(BUS::BusGraph& graph, const std::filesystem::path& dir, const std::string& utf8Lines);

} // namespace testsupport
