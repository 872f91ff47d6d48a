#pragma once

#include "path/Dijkstra.h"

#include <list>
#include <ostream>
#include <vector>

// Small stop graphs drawn by hand in the search tests, and the paths they give.
namespace graphfixture {

struct E {
    int from;
    int to;
    int route;
    double weight = 1.0;
};

// One record of a path list: the stop and the route that reaches it.
struct Hop {
    int number;
    int route;
    bool operator==(const Hop&) const = default;
};

inline void PrintTo(const Hop& hop, std::ostream* out) {
    *out << hop.number << "(" << hop.route << ")";
}

// Nodes 1 to nodeCount, then the edges in the order given, each with its weight.
inline void Build(Path::CDijkstra& g, int nodeCount, const std::vector<E>& edges) {
    g.Clear();
    for (int k = 1; k <= nodeCount; ++k) {
        g.AddNode(k);
    }
    for (const E& e : edges) {
        g.AddEdge(e.from, e.to, e.route);
        g.edges.back().weight = e.weight;
    }
}

inline std::vector<Hop> Hops(const std::list<Path::CNode>& path) {
    std::vector<Hop> hops;
    for (const Path::CNode& r : path) {
        hops.push_back({r.number, r.route});
    }
    return hops;
}

} // namespace graphfixture
