#include "Dijkstra.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <stdexcept>

namespace Path {

namespace {

constexpr int kUnreached = INT_MAX;

// Signed distances keep their order as unsigned keys once the sign bit is flipped.
std::uint64_t PendingKey(int distance, int node) {
    const auto d = static_cast<std::uint32_t>(distance) ^ 0x80000000u;
    return (static_cast<std::uint64_t>(d) << 32) | static_cast<std::uint32_t>(node);
}

int KeyDistance(std::uint64_t key) {
    return static_cast<int>(static_cast<std::uint32_t>(key >> 32) ^ 0x80000000u);
}

int KeyNode(std::uint64_t key) {
    return static_cast<int>(static_cast<std::uint32_t>(key));
}

} // namespace

void CDijkstra::AddNode(int number) {
    nodes.emplace_back(number);
    m_indexValid = false;
}

void CDijkstra::AddEdge(int from, int to, int route) {
    edges.emplace_back(from, to, route);
    m_indexValid = false;
}

void CDijkstra::Clear() {
    nodes.clear();
    edges.clear();
    dist.clear();
    prev.clear();
    lastStart = -1;
    m_indexValid = false;
}

void CDijkstra::EnsureIndex() const {
    if (m_indexValid && m_indexedNodes == nodes.size() && m_indexedEdges == edges.size()) {
        return;
    }
    if (edges.size() >= std::numeric_limits<std::uint32_t>::max() ||
        nodes.size() >= static_cast<std::size_t>(INT_MAX)) {
        throw std::length_error("stop graph too large to index");
    }
    const auto n = static_cast<long long>(nodes.size());
    const auto inRange = [n](int node) { return node >= 1 && node <= n; };

    // Counting sort of the edges by `from`; within one node they stay in load order.
    std::vector<std::uint32_t> begin(nodes.size() + 1, 0);
    for (const CEdge& e : edges) {
        if (inRange(e.from) && inRange(e.to)) {
            ++begin[static_cast<std::size_t>(e.from)];
        }
    }
    for (std::size_t i = 1; i < begin.size(); ++i) {
        begin[i] += begin[i - 1];
    }
    std::vector<std::uint32_t> byFrom(begin.back());
    {
        std::vector<std::uint32_t> fill(begin.begin(), begin.end() - 1);
        for (std::size_t i = 0; i < edges.size(); ++i) {
            const CEdge& e = edges[i];
            if (inRange(e.from) && inRange(e.to)) {
                byFrom[fill[static_cast<std::size_t>(e.from - 1)]++] =
                    static_cast<std::uint32_t>(i);
            }
        }
    }

    // Within one node, group the edges by `to`; the stable sort keeps load order in a group, so
    // the first edge of a group is the one that decides cost and route.
    m_outBegin.assign(nodes.size() + 1, 0);
    m_pairTo.clear();
    m_pairEdge.clear();
    m_pairBegin.clear();
    m_pairEdges.clear();
    m_pairEdges.reserve(byFrom.size());
    for (std::size_t u = 0; u < nodes.size(); ++u) {
        const auto first = byFrom.begin() + begin[u];
        const auto last = byFrom.begin() + begin[u + 1];
        std::stable_sort(first, last, [this](std::uint32_t a, std::uint32_t b) {
            return edges[a].to < edges[b].to;
        });
        for (auto it = first; it != last; ++it) {
            const int to = edges[*it].to;
            if (it == first || edges[*(it - 1)].to != to) {
                m_pairTo.push_back(to);
                m_pairEdge.push_back(*it);
                m_pairBegin.push_back(static_cast<std::uint32_t>(m_pairEdges.size()));
            }
            m_pairEdges.push_back(*it);
        }
        m_outBegin[u + 1] = static_cast<std::uint32_t>(m_pairTo.size());
    }
    m_pairBegin.push_back(static_cast<std::uint32_t>(m_pairEdges.size()));

    m_indexedNodes = nodes.size();
    m_indexedEdges = edges.size();
    m_indexValid = true;
}

std::ptrdiff_t CDijkstra::FindPair(int u, int v) const {
    if (u < 1 || static_cast<std::size_t>(u) > nodes.size()) {
        return -1;
    }
    const auto first = m_pairTo.begin() + m_outBegin[static_cast<std::size_t>(u - 1)];
    const auto last = m_pairTo.begin() + m_outBegin[static_cast<std::size_t>(u)];
    const auto it = std::lower_bound(first, last, v);
    return it != last && *it == v ? it - m_pairTo.begin() : -1;
}

double CDijkstra::HopCost(int u, std::size_t edgeIndex) const {
    const CEdge& e = edges[edgeIndex];
    return nodes[static_cast<std::size_t>(u - 1)].route == e.route ? e.weight : e.weight * 10.0;
}

bool CDijkstra::HasEdge(int u, int v) const {
    EnsureIndex();
    return FindPair(u, v) >= 0;
}

double CDijkstra::EdgeCost(int u, int v) const {
    EnsureIndex();
    const std::ptrdiff_t pair = FindPair(u, v);
    return pair < 0 ? 0.0 : HopCost(u, m_pairEdge[static_cast<std::size_t>(pair)]);
}

bool CDijkstra::HasValidTree(int start) const {
    return start == lastStart && dist.size() == nodes.size() && prev.size() == nodes.size();
}

int CDijkstra::FindPath(const CNode& start, int end, std::list<CNode>& path) {
    const auto n = static_cast<long long>(nodes.size());
    if (start.number < 1 || start.number > n || end < 0 || end > n) {
        return 0;
    }
    EnsureIndex();

    if (!HasValidTree(start.number)) {
        ResetSearch();
        nodes[static_cast<std::size_t>(start.number - 1)].route = start.route;
        InitSearch(start);

        // Every reached node is settled once, nearest first; of equally near ones the smallest
        // number first. Nodes that stay unreached have nothing to lower: from them every way
        // costs more than the largest distance.
        m_pending.clear();
        m_pending.push_back(PendingKey(0, start.number));
        m_settled.assign(nodes.size(), 0);
        for (int u = ExtractNearest(m_pending); u != 0; u = ExtractNearest(m_pending)) {
            const std::size_t first = m_outBegin[static_cast<std::size_t>(u - 1)];
            const std::size_t last = m_outBegin[static_cast<std::size_t>(u)];
            for (std::size_t j = first; j < last; ++j) {
                const int v = m_pairTo[j];
                if (m_settled[static_cast<std::size_t>(v - 1)] == 0) {
                    Relax(u, v, HopCost(u, m_pairEdge[j]));
                }
            }
        }
        lastStart = start.number;
    }

    BuildPath(start, end, path);
    return static_cast<int>(path.size());
}

void CDijkstra::ResetSearch() {
    dist.clear();
    prev.clear();
    for (CEdge& e : edges) {
        e.onPath = false;
    }
}

void CDijkstra::InitSearch(const CNode& start) {
    dist.assign(nodes.size(), kUnreached);
    prev.assign(nodes.size(), 0);
    dist[static_cast<std::size_t>(start.number - 1)] = 0;
    for (CNode& node : nodes) {
        node.route = start.route;
    }
}

int CDijkstra::ExtractNearest(Pending& pending) {
    while (!pending.empty()) {
        std::pop_heap(pending.begin(), pending.end(), std::greater<>());
        const std::uint64_t key = pending.back();
        pending.pop_back();
        const int u = KeyNode(key);
        const std::size_t at = static_cast<std::size_t>(u - 1);
        // A node whose distance was lowered after this entry was made has a newer entry.
        if (m_settled[at] == 0 && dist[at] == KeyDistance(key)) {
            m_settled[at] = 1;
            return u;
        }
    }
    return 0;
}

void CDijkstra::Relax(int u, int v, double cost) {
    const double through = static_cast<double>(dist[static_cast<std::size_t>(u - 1)]) + cost;
    int& distance = dist[static_cast<std::size_t>(v - 1)];
    if (static_cast<double>(distance) > through) {
        distance = static_cast<int>(through);
        prev[static_cast<std::size_t>(v - 1)] = u;
        m_pending.push_back(PendingKey(distance, v));
        std::push_heap(m_pending.begin(), m_pending.end(), std::greater<>());
    }
}

void CDijkstra::BuildPath(const CNode& start, int end, std::list<CNode>& path) {
    const auto n = static_cast<long long>(nodes.size());
    int k = end;
    // A tree has at most N - 1 hops to the start; a longer walk means the tree was tampered with.
    long long hops = 0;
    while (k != start.number && k != 0) {
        const int p = prev[static_cast<std::size_t>(k - 1)];
        if (p < 0 || p > n || ++hops > n) {
            k = 0;
            break;
        }
        const std::ptrdiff_t pair = FindPair(p, k);
        if (pair >= 0) {
            const auto j = static_cast<std::size_t>(pair);
            for (std::size_t i = m_pairBegin[j]; i < m_pairBegin[j + 1]; ++i) {
                CEdge& e = edges[m_pairEdges[i]];
                e.onPath = true;
                if (path.empty() || path.front().number != k) {
                    CNode record(k);
                    record.route = e.route;
                    path.push_front(record);
                }
            }
        }
        k = p;
    }
    path.push_front(start);
    if (k == 0 && m_notifier) {
        m_notifier(CString(kNoPathMessage));
    }
}

} // namespace Path
