#pragma once

#include <vector>

namespace Path {

// A node record: a stop of the graph, an element of a path list, or the start of a search.
class CNode {
public:
    virtual ~CNode() = default;
    CNode() = default;
    explicit CNode(int nodeNumber) : number(nodeNumber) {}
    CNode(const CNode&) = default;
    CNode& operator=(const CNode&) = default;

    int route = -1;     // preferred route during a search; route of arrival in a path list
    double weight = 1.0;
    int number = 0;     // node number, equal to the stop number (1 to N)
};

// One directed edge between two consecutive stops of a route line.
class CEdge {
public:
    virtual ~CEdge() = default;
    CEdge() = default;
    CEdge(int fromNode, int toNode, int routeNumber) : route(routeNumber), to(toNode), from(fromNode) {}
    CEdge(const CEdge&) = default;
    CEdge& operator=(const CEdge&) = default;

    int route = 0;
    bool onPath = false;
    double weight = 1.0;
    int to = 0;
    int from = 0;
};

// The stop graph: node k at position k - 1, edges in the order they were added (never merged),
// and the search tree of the last search.
class CDijkstra {
public:
    CDijkstra() = default;
    virtual ~CDijkstra() = default;
    CDijkstra(const CDijkstra&) = delete;
    CDijkstra& operator=(const CDijkstra&) = delete;

    void AddNode(int number);
    void AddEdge(int from, int to, int route);
    void Clear();

    std::vector<CNode> nodes;
    std::vector<CEdge> edges;
    std::vector<int> dist;
    std::vector<int> prev;
    int lastStart = -1;
};

} // namespace Path
