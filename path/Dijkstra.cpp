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
    // Should building fail half way (out of memory), the next query starts over.
    m_indexValid = false;
    const std::size_t n = nodes.size();
    const auto inRange = [n](int node) { return node >= 1 && static_cast<std::size_t>(node) <= n; };

    // One pass over the edge table in load order scatters compact copies into runs by `from`;
    // each run is then put in (to, load order) order where it lies. The first entry of each
    // (from, to) group is the edge that decides cost and route.
    struct Entry {
        int to;
        std::uint32_t edge;
        int route;
        double weight;
    };
    std::vector<std::uint32_t> runStart(n + 1, 0);
    for (const CEdge& e : edges) {
        if (inRange(e.from) && inRange(e.to)) {
            ++runStart[static_cast<std::size_t>(e.from)];
        }
    }
    for (std::size_t i = 1; i <= n; ++i) {
        runStart[i] += runStart[i - 1];
    }
    std::vector<Entry> entries(runStart[n]);
    {
        std::vector<std::uint32_t> fill(runStart.begin(), runStart.end() - 1);
        for (std::size_t i = 0; i < edges.size(); ++i) {
            const CEdge& e = edges[i];
            if (inRange(e.from) && inRange(e.to)) {
                entries[fill[static_cast<std::size_t>(e.from - 1)]++] = {
                    e.to, static_cast<std::uint32_t>(i), e.route, e.weight};
            }
        }
    }

    m_outBegin.assign(n + 1, 0);
    m_pairs.clear();
    m_pairBegin.clear();
    m_pairEdges.resize(entries.size());
    const auto byToThenLoad = [](const Entry& x, const Entry& y) {
        return x.to != y.to ? x.to < y.to : x.edge < y.edge;
    };
    for (std::size_t u = 0; u < n; ++u) {
        const auto first = entries.begin() + runStart[u];
        const auto last = entries.begin() + runStart[u + 1];
        std::sort(first, last, byToThenLoad);
        for (auto it = first; it != last; ++it) {
            if (it == first || (it - 1)->to != it->to) {
                m_pairs.push_back({it->to, it->route, it->weight});
                m_pairBegin.push_back(static_cast<std::uint32_t>(it - entries.begin()));
            }
            m_pairEdges[static_cast<std::size_t>(it - entries.begin())] = it->edge;
        }
        m_outBegin[u + 1] = static_cast<std::uint32_t>(m_pairs.size());
    }
    m_pairBegin.push_back(static_cast<std::uint32_t>(entries.size()));

    m_indexedNodes = nodes.size();
    m_indexedEdges = edges.size();
    m_indexValid = true;
}

std::ptrdiff_t CDijkstra::FindPair(int u, int v) const {
    if (u < 1 || static_cast<std::size_t>(u) > nodes.size()) {
        return -1;
    }
    const auto first = m_pairs.begin() + m_outBegin[static_cast<std::size_t>(u - 1)];
    const auto last = m_pairs.begin() + m_outBegin[static_cast<std::size_t>(u)];
    const auto it =
        std::lower_bound(first, last, v, [](const Pair& p, int to) { return p.to < to; });
    return it != last && it->to == v ? it - m_pairs.begin() : -1;
}

double CDijkstra::HopCost(int u, const Pair& pair) const {
    return nodes[static_cast<std::size_t>(u - 1)].route == pair.route ? pair.weight
                                                                      : pair.weight * 10.0;
}

bool CDijkstra::HasEdge(int u, int v) const {
    EnsureIndex();
    return FindPair(u, v) >= 0;
}

double CDijkstra::EdgeCost(int u, int v) const {
    EnsureIndex();
    const std::ptrdiff_t pair = FindPair(u, v);
    return pair < 0 ? 0.0 : HopCost(u, m_pairs[static_cast<std::size_t>(pair)]);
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
                const Pair& pair = m_pairs[j];
                if (m_settled[static_cast<std::size_t>(pair.to - 1)] == 0) {
                    Relax(u, pair.to, HopCost(u, pair));
                }
            }
        }
        lastStart = start.number;
    }

    BuildPath(start, end, path);
    return static_cast<int>(path.size());
}

void CDijkstra::ResetSearch() {
    // No tree is kept until the new one is complete, so a search cut short by an exception is
    // never reused.
    lastStart = -1;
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
    // Costs are never negative (edges weigh 1.0), so `through` fits an int whenever it is
    // cheaper; the lower bound only keeps a tampered weight from overflowing the conversion.
    if (static_cast<double>(distance) > through && through >= static_cast<double>(INT_MIN)) {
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
