/*
 * Grows a shortest-path tree over the tables of a CDijkstra and reads one route out of it.
 * FindPath rebuilds the tree when the start number differs from lastStart; otherwise it goes
 * straight to BuildPath, which follows prev back from the end. The tables belong to the caller and
 * keep the result between calls.
 */
#include "testing/LiteralDijkstra.h"

#include <cmath>

namespace literal {

namespace {

using Path::CDijkstra;
using Path::CEdge;
using Path::CNode;

// Emptying dist and prev matters because InitSearch appends to them: entry number - 1 must belong
// to that node.
void ResetSearch(CDijkstra& g) {
    g.dist.clear();
    g.prev.clear();
    for (CEdge& e : g.edges) {
        e.onPath = false;
    }
}

void InitSearch(CDijkstra& g, const CNode& start) {
    for (CNode& node : g.nodes) {
        g.dist.push_back(node.number == start.number ? 0 : 2147483647);
        // Every node takes the start's route, so EdgeCost charges ten times the weight on edges of
        // other routes wherever they lie.
        node.route = start.route;
        g.prev.push_back(0);
    }
}

CNode ExtractNearest(CDijkstra& g, std::list<CNode>& pending) {
    int best = 1;
    // 2^64 lies above the 2147483647 of an unreached node, so those are extracted too and the
    // pending list runs empty. On a tie the earlier node wins.
    double bound = std::pow(2.0, 64);
    for (const CNode& p : pending) {
        if (g.dist[static_cast<std::size_t>(p.number - 1)] < bound) {
            bound = g.dist[static_cast<std::size_t>(p.number - 1)];
            best = p.number;
        }
    }
    CNode result = g.nodes[static_cast<std::size_t>(best - 1)];
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        if (it->number == best) {
            pending.erase(it);
            break;
        }
    }
    return result;
}

bool IsPending(const std::list<CNode>& pending, const CNode& v) {
    for (const CNode& p : pending) {
        if (p.number == v.number) {
            return true;
        }
    }
    return false;
}

void Relax(CDijkstra& g, const CNode& u, const CNode& v, double cost) {
    // The sum is a double, so adding to 2147483647 cannot overflow.
    const double through = g.dist[static_cast<std::size_t>(u.number - 1)] + cost;
    if (g.dist[static_cast<std::size_t>(v.number - 1)] > through) {
        g.dist[static_cast<std::size_t>(v.number - 1)] = static_cast<int>(through);
        g.prev[static_cast<std::size_t>(v.number - 1)] = u.number;
    }
}

void BuildPath(CDijkstra& g, const CNode& start, int end, std::list<CNode>& path,
               std::vector<CString>& messages) {
    int k = end;
    while (k != start.number && k != 0) {
        const int p = g.prev[static_cast<std::size_t>(k - 1)];
        // The scan goes on after a match: parallel edges from p to k are all marked, but the check
        // on the front lets only the first add a record.
        for (CEdge& e : g.edges) {
            if (e.from == p && e.to == k) {
                e.onPath = true;
                if (!(!path.empty() && path.front().number == k)) {
                    CNode record;
                    record.route = e.route;
                    record.weight = 1.0;
                    record.number = k;
                    path.push_front(record);
                }
            }
        }
        k = p;
    }
    path.push_front(start);
    if (k == 0) {
        messages.emplace_back(u"There is no path!");
    }
}

} // namespace

bool HasEdge(const CDijkstra& graph, const CNode& u, const CNode& v) {
    for (const CEdge& e : graph.edges) {
        if (e.from == u.number && e.to == v.number) {
            return true;
        }
    }
    return false;
}

double EdgeCost(const CDijkstra& graph, const CNode& u, const CNode& v) {
    for (const CEdge& e : graph.edges) {
        if (e.from == u.number && e.to == v.number) {
            // Weight 1 costs 1 on the start's route and 10 on another.
            return u.route == e.route ? e.weight : e.weight * 10.0;
        }
    }
    return 0.0;
}

int FindPath(CDijkstra& g, const CNode& start, int end, std::list<CNode>& path,
             std::vector<CString>& messages) {
    if (start.number != g.lastStart) {
        ResetSearch(g);
        g.nodes[static_cast<std::size_t>(start.number - 1)].route = start.route;
        InitSearch(g, start);
        std::list<CNode> pending(g.nodes.begin(), g.nodes.end());
        while (!pending.empty()) {
            const CNode u = ExtractNearest(g, pending);
            for (const CNode& v : g.nodes) {
                if (HasEdge(g, u, v) && IsPending(pending, v)) {
                    Relax(g, u, v, EdgeCost(g, u, v));
                }
            }
        }
        g.lastStart = start.number;
    }
    BuildPath(g, start, end, path, messages);
    // The count includes the start, so an unreachable end gives 1 for a path passed in empty.
    return static_cast<int>(path.size());
}

} // namespace literal
