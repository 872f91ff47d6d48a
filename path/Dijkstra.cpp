#include "path/Dijkstra.h"

#include <algorithm>
#include <bit>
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
    m_marked.clear();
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
    m_marksNoted = false;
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
    m_pairWeights.clear();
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
                m_pairs.push_back({it->to, it->route});
                m_pairWeights.push_back(it->weight);
                m_pairBegin.push_back(static_cast<std::uint32_t>(it - entries.begin()));
            }
            m_pairEdges[static_cast<std::size_t>(it - entries.begin())] = it->edge;
        }
        m_outBegin[u + 1] = static_cast<std::uint32_t>(m_pairs.size());
    }
    m_pairBegin.push_back(static_cast<std::uint32_t>(entries.size()));
    m_unitWeights = std::all_of(m_pairWeights.begin(), m_pairWeights.end(),
                                [](double weight) { return weight == 1.0; });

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

double CDijkstra::HopCost(int u, std::size_t j) const {
    const double weight = m_pairWeights[j];
    return nodes[static_cast<std::size_t>(u - 1)].route == m_pairs[j].route ? weight
                                                                            : weight * 10.0;
}

bool CDijkstra::HasEdge(int u, int v) const {
    EnsureIndex();
    return FindPair(u, v) >= 0;
}

double CDijkstra::EdgeCost(int u, int v) const {
    EnsureIndex();
    const std::ptrdiff_t pair = FindPair(u, v);
    return pair < 0 ? 0.0 : HopCost(u, static_cast<std::size_t>(pair));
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
        // costs more than the largest distance. Hops of 1 and 10 fit a ring of buckets; a
        // graph with other weights (set in the edge table by hand) is searched with the heap.
        if (m_unitWeights) {
            SettleByBuckets(start);
        } else {
            SettleByHeap(start);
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
    // Only BuildPath marks edges, and it notes each one, so clearing those clears every mark;
    // a pass over the whole edge table would add a fifth to a search of a large network. After
    // the tables changed (the index was rebuilt) every edge is cleared once.
    if (m_marksNoted) {
        for (const std::uint32_t i : m_marked) {
            if (i < edges.size()) {
                edges[i].onPath = false;
            }
        }
    } else {
        for (CEdge& e : edges) {
            e.onPath = false;
        }
        m_marksNoted = true;
    }
    m_marked.clear();
}

void CDijkstra::InitSearch(const CNode& start) {
    dist.assign(nodes.size(), kUnreached);
    prev.assign(nodes.size(), 0);
    dist[static_cast<std::size_t>(start.number - 1)] = 0;
    for (CNode& node : nodes) {
        node.route = start.route;
    }
}

void CDijkstra::SettleByBuckets(const CNode& start) {
    Buckets& pending = m_buckets;
    for (NodeSet& bucket : pending.ring) {
        bucket.Reset(nodes.size());
    }
    pending.distance = 0;
    pending.slot = 0;
    pending.ring[0].Insert(start.number);
    pending.queued = 1;
    // InitSearch gave every node record the start's route, so the hop cost needs no look at
    // the record of u.
    const int preferred = start.route;
    for (int u = ExtractNearest(pending); u != 0; u = ExtractNearest(pending)) {
        const std::size_t first = m_outBegin[static_cast<std::size_t>(u - 1)];
        const std::size_t last = m_outBegin[static_cast<std::size_t>(u)];
        for (std::size_t j = first; j < last; ++j) {
            const Pair& pair = m_pairs[j];
            // A settled node is never lowered again: its distance is at most u's, and every hop
            // costs at least 1.
            Relax(u, pair.to, pair.route == preferred ? 1 : 10, pending);
        }
    }
}

void CDijkstra::SettleByHeap(const CNode& start) {
    Heap& pending = m_heap;
    pending.clear();
    pending.push_back(PendingKey(0, start.number));
    m_settled.assign(nodes.size(), 0);
    for (int u = ExtractNearest(pending); u != 0; u = ExtractNearest(pending)) {
        const std::size_t first = m_outBegin[static_cast<std::size_t>(u - 1)];
        const std::size_t last = m_outBegin[static_cast<std::size_t>(u)];
        for (std::size_t j = first; j < last; ++j) {
            const int v = m_pairs[j].to;
            // Costs may be 0 or below here, so settled nodes are left out as such.
            if (m_settled[static_cast<std::size_t>(v - 1)] == 0) {
                Relax(u, v, HopCost(u, j), pending);
            }
        }
    }
}

int CDijkstra::ExtractNearest(Buckets& pending) {
    while (pending.queued > 0) {
        NodeSet& bucket = pending.ring[pending.slot];
        for (int v = bucket.TakeSmallest(); v != 0; v = bucket.TakeSmallest()) {
            --pending.queued;
            // A node met in the bucket of a distance it has since gone below was settled from
            // the bucket of that lower distance.
            if (dist[static_cast<std::size_t>(v - 1)] == pending.distance) {
                return v;
            }
        }
        NextBucket(pending);
    }
    return 0;
}

void CDijkstra::NextBucket(Buckets& pending) {
    // The bucket of the next distance is complete: the nodes settled from now on are at least
    // this far, and each hop adds at least 1.
    ++pending.distance;
    pending.slot = pending.slot + 1 == Buckets::kRing ? 0 : pending.slot + 1;
    ReadAhead(pending);
}

void CDijkstra::ReadAhead(Buckets& pending) const {
    std::uint32_t found = 0;
    pending.ring[pending.slot].ForEach([&](int v) {
        const std::uint32_t first = m_outBegin[static_cast<std::size_t>(v - 1)];
        const std::uint32_t last = m_outBegin[static_cast<std::size_t>(v)];
        if (first < last) {
            found += static_cast<std::uint32_t>(m_pairs[first].to + m_pairs[last - 1].to);
        }
    });
    pending.readAhead = found;
}

void CDijkstra::NodeSet::Reset(std::size_t nodes) {
    const std::size_t bitWords = (nodes + 63) / 64;
    m_bits.assign(bitWords, 0);
    m_words.assign((bitWords + 63) / 64, 0);
    m_first = m_words.size();
}

bool CDijkstra::NodeSet::Insert(int v) {
    const auto bit = static_cast<std::size_t>(v - 1);
    const std::size_t word = bit / 64;
    const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
    if ((m_bits[word] & mask) != 0) {
        return false;
    }
    m_bits[word] |= mask;
    m_words[word / 64] |= std::uint64_t{1} << (word % 64);
    m_first = std::min(m_first, word / 64);
    return true;
}

int CDijkstra::NodeSet::TakeSmallest() {
    while (m_first < m_words.size() && m_words[m_first] == 0) {
        ++m_first;
    }
    if (m_first == m_words.size()) {
        return 0;
    }
    const std::size_t word =
        m_first * 64 + static_cast<std::size_t>(std::countr_zero(m_words[m_first]));
    std::uint64_t& bits = m_bits[word];
    const auto bit = static_cast<std::size_t>(std::countr_zero(bits));
    bits &= bits - 1;
    if (bits == 0) {
        m_words[m_first] &= m_words[m_first] - 1;
    }
    return static_cast<int>(word * 64 + bit + 1);
}

template <typename Visit>
void CDijkstra::NodeSet::ForEach(Visit visit) const {
    for (std::size_t i = m_first; i < m_words.size(); ++i) {
        for (std::uint64_t words = m_words[i]; words != 0; words &= words - 1) {
            const std::size_t word = i * 64 + static_cast<std::size_t>(std::countr_zero(words));
            for (std::uint64_t bits = m_bits[word]; bits != 0; bits &= bits - 1) {
                const auto bit = static_cast<std::size_t>(std::countr_zero(bits));
                visit(static_cast<int>(word * 64 + bit + 1));
            }
        }
    }
}

int CDijkstra::ExtractNearest(Heap& pending) {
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

void CDijkstra::Relax(int u, int v, int cost, Buckets& pending) {
    // Distances of settled nodes are below INT_MAX, so the sum cannot overflow in 64 bits and
    // fits an int whenever it is cheaper than the stored distance.
    const long long through = static_cast<long long>(dist[static_cast<std::size_t>(u - 1)]) + cost;
    int& distance = dist[static_cast<std::size_t>(v - 1)];
    if (distance > through) {
        distance = static_cast<int>(through);
        prev[static_cast<std::size_t>(v - 1)] = u;
        std::size_t slot = pending.slot + static_cast<std::size_t>(cost);
        if (slot >= Buckets::kRing) {
            slot -= Buckets::kRing;
        }
        if (pending.ring[slot].Insert(v)) {
            ++pending.queued;
        }
    }
}

void CDijkstra::Relax(int u, int v, double cost, Heap& pending) {
    const double through = static_cast<double>(dist[static_cast<std::size_t>(u - 1)]) + cost;
    int& distance = dist[static_cast<std::size_t>(v - 1)];
    // Costs are never negative (edges weigh 1.0), so `through` fits an int whenever it is
    // cheaper; the lower bound only keeps a tampered weight from overflowing the conversion.
    if (static_cast<double>(distance) > through && through >= static_cast<double>(INT_MIN)) {
        distance = static_cast<int>(through);
        prev[static_cast<std::size_t>(v - 1)] = u;
        pending.push_back(PendingKey(distance, v));
        std::push_heap(pending.begin(), pending.end(), std::greater<>());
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
                if (!e.onPath) {
                    e.onPath = true;
                    m_marked.push_back(m_pairEdges[i]);
                }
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
