#pragma once

#include "path/Dijkstra.h"

#include <memory>
#include <vector>

// The Boost Graph Library's dijkstra_shortest_paths over a compressed_sparse_row_graph built from
// a search's edge table alone (one arc per (from, to) pair, the first edge of the pair in load
// order decides its cost: the weight on the preferred route, ten times it on any other), so that
// it owes nothing to the index of our search. A second, independent opinion on distances; its
// order among equally near stops is its own, so only distances compare.
namespace boostsearch {

class HopGraph;

// Null when an edge leaves the node table or a hop cost is not a whole number in 1..1000.
std::shared_ptr<const HopGraph> MakeHopGraph(const Path::CDijkstra& search, int preferred);

// Distances (INT_MAX for unreachable stops) from stop `start` (1..N), index 0 for stop 1.
std::vector<int> Distances(const HopGraph& graph, int start);

} // namespace boostsearch
