#pragma once

#include "path/Dijkstra.h"

#include <memory>
#include <vector>

// A second opinion on the search: the Boost Graph Library's dijkstra_shortest_paths over a
// compressed_sparse_row_graph, built from a search's edge table alone so that it owes nothing to
// the index of our search. Its order among equally near stops is its own, so only distances
// compare. The tests check distances with it; bench_search_compare times it beside ours.
namespace boostsearch {

// One arc per (from, to) pair, nodes from 0, sorted by (from, to): the first edge of the pair in
// load order decides its cost, the edge's weight on the preferred route and ten times it on any
// other.
struct Arc {
    int from;
    int to;
    int cost;
};

// False (and `arcs` unspecified) when an edge leaves the node table or a hop cost is not a whole
// number in 1..1000.
bool MakeArcs(const Path::CDijkstra& search, int preferred, std::vector<Arc>& arcs);

// Boost's search over the arcs of `n` nodes, with its distance and predecessor tables kept
// between searches as our search keeps its own.
class BoostDijkstra {
public:
    BoostDijkstra(const std::vector<Arc>& arcs, std::size_t n);
    ~BoostDijkstra();
    BoostDijkstra(const BoostDijkstra&) = delete;
    BoostDijkstra& operator=(const BoostDijkstra&) = delete;

    // The whole tree from stop `start` (1..N).
    void Search(int start);
    // Distances of the last tree, index 0 for stop 1; INT_MAX for stops it does not reach.
    const std::vector<int>& Dist() const { return m_dist; }

private:
    struct Graph;
    std::unique_ptr<Graph> m_graph;
    std::vector<int> m_dist;
};

} // namespace boostsearch
