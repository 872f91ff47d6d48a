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

class HopGraph {
public:
    Csr graph;
};

std::shared_ptr<const HopGraph> MakeHopGraph(const Path::CDijkstra& search, int preferred) {
    const std::vector<Path::CEdge>& edges = search.edges;
    const auto n = static_cast<long long>(search.nodes.size());
    std::vector<std::size_t> order(edges.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const Path::CEdge& x = edges[a];
        const Path::CEdge& y = edges[b];
        return x.from != y.from ? x.from < y.from : x.to < y.to;
    });
    std::vector<std::pair<Vertex, Vertex>> arcs;
    std::vector<Hop> hops;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Path::CEdge& e = edges[order[i]];
        if (e.from < 1 || e.from > n || e.to < 1 || e.to > n) {
            return nullptr;
        }
        if (i > 0 && edges[order[i - 1]].from == e.from && edges[order[i - 1]].to == e.to) {
            continue; // a later edge of the same pair
        }
        const double cost = e.route == preferred ? e.weight : e.weight * 10.0;
        if (cost < 1.0 || cost > 1000.0 || cost != static_cast<double>(static_cast<int>(cost))) {
            return nullptr;
        }
        arcs.emplace_back(static_cast<Vertex>(e.from - 1), static_cast<Vertex>(e.to - 1));
        hops.push_back(Hop{static_cast<int>(cost)});
    }
    auto result = std::make_shared<HopGraph>();
    result->graph = Csr(boost::edges_are_sorted, arcs.begin(), arcs.end(), hops.begin(),
                        static_cast<std::size_t>(n));
    return result;
}

std::vector<int> Distances(const HopGraph& hops, int start) {
    const Csr& graph = hops.graph;
    const std::size_t n = boost::num_vertices(graph);
    std::vector<int> dist(n);
    std::vector<Vertex> pred(n);
    const auto index = boost::get(boost::vertex_index, graph);
    boost::dijkstra_shortest_paths(
        graph, static_cast<Vertex>(start - 1),
        boost::weight_map(boost::get(&Hop::cost, graph))
            .distance_map(boost::make_iterator_property_map(dist.begin(), index))
            .predecessor_map(boost::make_iterator_property_map(pred.begin(), index)));
    return dist;
}

} // namespace boostsearch
