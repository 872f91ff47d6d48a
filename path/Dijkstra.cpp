#include "Dijkstra.h"

namespace Path {

void CDijkstra::AddNode(int number) {
    nodes.emplace_back(number);
}

void CDijkstra::AddEdge(int from, int to, int route) {
    edges.emplace_back(from, to, route);
}

void CDijkstra::Clear() {
    nodes.clear();
    edges.clear();
    dist.clear();
    prev.clear();
    lastStart = -1;
}

} // namespace Path
