/*
 * Runs Boost's Dijkstra over a graph derived from a search's edge table. MakeArcs turns the
 * 1-based edges into sorted, duplicate-free, 0-based arcs; the BoostDijkstra constructor packs
 * these into a compressed graph, and Search fills the distance table that Dist exposes. The arcs
 * must come in MakeArcs order, because the graph is built without sorting.
 */
#include "testing/BoostSearch.h"

#include <algorithm>
#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <numeric>
#include <utility>

namespace boostsearch {

namespace {

struct Hop {
    int cost = 0;
};

using Csr = boost::compressed_sparse_row_graph<boost::directedS, boost::no_property, Hop>;
using Vertex = Csr::vertex_descriptor;

} // namespace

bool MakeArcs(const Path::CDijkstra& search, int preferred, std::vector<Arc>& arcs) {
    const std::vector<Path::CEdge>& edges = search.edges;
    const auto n = static_cast<long long>(search.nodes.size());
    std::vector<std::size_t> order(edges.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Stability makes the first edge in the table win: edges (2,3), (1,2), (2,3) give the order 1,
    // 0, 2, and edge 2 is then dropped as a repeat of edge 0.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const Path::CEdge& x = edges[a];
        const Path::CEdge& y = edges[b];
        return x.from != y.from ? x.from < y.from : x.to < y.to;
    });
    arcs.clear();
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Path::CEdge& e = edges[order[i]];
        if (e.from < 1 || e.from > n || e.to < 1 || e.to > n) {
            return false;
        }
        if (i > 0 && edges[order[i - 1]].from == e.from && edges[order[i - 1]].to == e.to) {
            continue; // a later edge of the same pair
        }
        const double cost = e.route == preferred ? e.weight : e.weight * 10.0;
        // The range tests come first, so a cost too large for int never reaches the cast. A weight
        // of 0.5 fails on the preferred route but passes as 5 on another.
        if (cost < 1.0 || cost > 1000.0 || cost != static_cast<double>(static_cast<int>(cost))) {
            return false;
        }
        arcs.push_back({e.from - 1, e.to - 1, static_cast<int>(cost)});
    }
    return true;
}

struct BoostDijkstra::Graph {
    Csr csr;
    std::vector<Vertex> pred;
};

BoostDijkstra::BoostDijkstra(const std::vector<Arc>& arcs, std::size_t n)
    : m_graph(std::make_unique<Graph>()), m_dist(n) {
    std::vector<std::pair<Vertex, Vertex>> ends;
    std::vector<Hop> hops;
    ends.reserve(arcs.size());
    hops.reserve(arcs.size());
    for (const Arc& a : arcs) {
        ends.emplace_back(static_cast<Vertex>(a.from), static_cast<Vertex>(a.to));
        hops.push_back(Hop{a.cost});
    }
    // edges_are_sorted takes the order on trust; the i-th hop belongs to the i-th pair, and each
    // vertex must be below `n`.
    m_graph->csr = Csr(boost::edges_are_sorted, ends.begin(), ends.end(), hops.begin(), n);
    m_graph->pred.resize(n);
}

// Defined here because unique_ptr needs the complete Graph to delete it.
BoostDijkstra::~BoostDijkstra() = default;

// Boost resets both tables at the start of each run, so nothing carries over from an earlier
// search; a vertex not reached keeps itself as predecessor.
void BoostDijkstra::Search(int start) {
    const Csr& graph = m_graph->csr;
    const auto index = boost::get(boost::vertex_index, graph);
    boost::dijkstra_shortest_paths(
        graph, static_cast<Vertex>(start - 1),
        boost::weight_map(boost::get(&Hop::cost, graph))
            .distance_map(boost::make_iterator_property_map(m_dist.begin(), index))
            .predecessor_map(boost::make_iterator_property_map(m_graph->pred.begin(), index)));
}

} // namespace boostsearch
