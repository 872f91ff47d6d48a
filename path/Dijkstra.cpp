#include "path/Dijkstra.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <memory>
#include <stdexcept>

namespace Path {

namespace {

constexpr int kUnreached = INT_MAX;

// A search by buckets adds hops of at most 10 to distances of at most 10 (N - 1) in an int.
constexpr std::size_t kMaxBucketNodes = (INT_MAX - 10) / 10;

// Bucket entries whose index entry is read ahead of their turn (see SettleByBuckets): far enough
// for the read to arrive, near enough for it to stay in the cache.
constexpr std::size_t kReadAhead = 4;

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
    const std::size_t m = edges.size();
    const auto inRange = [n](int node) {
        return node >= 1 && static_cast<std::size_t>(node) <= n;
    };

    // The edge records are large and a load leaves them far from the cache: they are read once,
    // in load order, counting the edges that leave each node and keeping a compact copy of what
    // the index needs. That copy is then scattered into runs by `from`, still in load order, and
    // each run (a few edges) is put in (to, load order) order where it lies. The first entry of
    // each (from, to) group is the edge that decides cost and route.
    struct Packed {
        std::uint32_t from; // 0: an end lies outside 1..N, the edge is left out
        int to;
        int route;
    };
    const auto packed = std::make_unique_for_overwrite<Packed[]>(m);
    std::vector<std::uint32_t> runStart(n + 1, 0);
    bool unitWeights = true;
    for (std::size_t i = 0; i < m; ++i) {
        const CEdge& e = edges[i];
        const bool kept = inRange(e.from) && inRange(e.to);
        packed[i] = {kept ? static_cast<std::uint32_t>(e.from) : 0u, e.to, e.route};
        runStart[kept ? static_cast<std::size_t>(e.from) : 0] += kept ? 1 : 0;
        unitWeights = unitWeights && e.weight == 1.0;
    }
    // runStart[u] becomes the end of the run of node u, which is where the run of u + 1 begins.
    for (std::size_t u = 1; u <= n; ++u) {
        runStart[u] += runStart[u - 1];
    }
    struct Entry {
        int to;
        int route;
        std::uint32_t edge;
    };
    const std::size_t kept = runStart[n];
    const auto entries = std::make_unique_for_overwrite<Entry[]>(kept);
    {
        std::vector<std::uint32_t> fill(runStart.begin(), runStart.end() - 1);
        for (std::size_t i = 0; i < m; ++i) {
            const Packed& e = packed[i];
            if (e.from != 0) {
                entries[fill[e.from - 1]++] = {e.to, e.route, static_cast<std::uint32_t>(i)};
            }
        }
    }

    m_outBegin.assign(n + 1, 0);
    m_pairs.clear();
    m_pairs.reserve(kept);
    m_pairBegin.clear();
    m_pairBegin.reserve(kept + 1);
    m_pairEdges.resize(kept);
    const auto byToThenLoad = [](const Entry& x, const Entry& y) {
        return x.to != y.to ? x.to < y.to : x.edge < y.edge;
    };
    for (std::size_t u = 0; u < n; ++u) {
        Entry* const first = entries.get() + runStart[u];
        Entry* const last = entries.get() + runStart[u + 1];
        if (last - first <= 16) {
            // A run is in load order already; moving each entry back past the larger `to`
            // keeps that order among equal ones.
            for (Entry* it = first + 1; it < last; ++it) {
                const Entry moved = *it;
                Entry* at = it;
                for (; at > first && (at - 1)->to > moved.to; --at) {
                    *at = *(at - 1);
                }
                *at = moved;
            }
        } else {
            std::sort(first, last, byToThenLoad);
        }
        for (Entry* it = first; it != last; ++it) {
            const auto at = static_cast<std::uint32_t>(it - entries.get());
            if (it == first || (it - 1)->to != it->to) {
                m_pairs.push_back({it->to, it->route});
                m_pairBegin.push_back(at);
            }
            m_pairEdges[at] = it->edge;
        }
        m_outBegin[u + 1] = static_cast<std::uint32_t>(m_pairs.size());
    }
    m_pairBegin.push_back(static_cast<std::uint32_t>(kept));

    // Edges weigh 1.0 unless changed by hand; only then are the deciding weights looked up.
    m_pairWeights.clear();
    if (!unitWeights) {
        m_pairWeights.resize(m_pairs.size());
        for (std::size_t j = 0; j < m_pairs.size(); ++j) {
            m_pairWeights[j] = edges[m_pairEdges[m_pairBegin[j]]].weight;
        }
        unitWeights = std::all_of(m_pairWeights.begin(), m_pairWeights.end(),
                                  [](double weight) { return weight == 1.0; });
    }
    m_unitWeights = unitWeights;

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
    const double weight = m_pairWeights.empty() ? 1.0 : m_pairWeights[j];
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
        if (m_unitWeights && nodes.size() <= kMaxBucketNodes) {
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

// Why the order within a bucket decides nothing
// ----------------------------------------------
// The tree must be the one of the step-by-step search (kept as the tests' oracle). That search
// takes the pending nodes out nearest first and, of equally near ones, the smallest number
// first; it lowers a node's distance, and sets its predecessor, only on a strictly cheaper way;
// and it counts the hop from u to v by the first edge from u to v in load order, later edges
// between the same two nodes are not looked at. During a search every node record carries the
// preferred route, so that hop costs 1 when the first edge belongs to the preferred route and 10
// when it does not. Write c(u, v) for that cost, d(v) for the final distance of v, and S(v) for
// the nodes u with an edge to v and d(u) + c(u, v) = d(v): the ways into v that cost d(v).
//
// 1. The step-by-step search settles by (d, number), ascending. A hop costs at least 1, so
//    every way into a node at distance D leaves from a node below D; when the first node at D
//    is taken out, every node below D is settled and every node at D already holds D, and the
//    equally near ones then come out by number. Unreached nodes come out last and lower
//    nothing: from 2147483647 every way costs more than any distance held.
//
// 2. Its predecessor of v (reached, not the start) is the first member of S(v) in that order,
//    that is the least by (d, number). Before a member of S(v) is settled, every way found into
//    v costs more than d(v). The first member settled offers d(v), strictly cheaper than what v
//    holds, and v is still pending (d(v) > d(u)); no way is cheaper than d(v), so no node
//    settled later replaces it.
//
// 3. This search settles by buckets: by ascending distance, but within a bucket in the order
//    the nodes were queued. Distances are those of any Dijkstra search. Every member of S(v) is
//    settled and offers its way into v exactly once: one pair per (u, v), the first edge in load
//    order, so a parallel edge counts neither twice nor by its own route; a self-loop offers
//    more than the node holds and changes nothing. A node outside S(v) offers more than d(v). So
//    v holds d(v) from the first member of S(v) settled here, set by a strictly cheaper way, and
//    every later offer equal to what v holds comes from another member of S(v). If each of
//    those replaces the predecessor p exactly when (d(u), u) < (d(p), p), the predecessor ends
//    as the least member of S(v) whatever order they came in, which is the step-by-step
//    search's. (Before v holds d(v), ways of its other in-neighbours may set and swap its
//    predecessor; the first strictly cheaper way of S(v) overwrites them all.)
//
// 4. That comparison, when u, settled at D (the bucket being taken out), offers v a way equal to
//    what v holds through p: p was settled before u, so d(p) <= D. If d(p) < D, p stays. If
//    d(p) = D, u replaces p when u < p. As d(p) + c(p, v) = D + c(u, v) with costs of 1 and 10:
//      - u's hop is dear (10): then c(p, v) = 10 and d(p) = D; u replaces p when u < p;
//      - u's hop is cheap (1): p's hop was cheap from this bucket (d(p) = D), or dear from nine
//        buckets before (d(p) = D - 9), when p stays; only p's distance tells them apart, and it
//        is read only when u < p.
//    So, of equally cheap ways into a node, one whose last hop is dear comes from a nearer node
//    and wins, whatever the numbers; of those whose last hops cost the same, the smaller
//    predecessor number wins. The step-by-step search's rule that a predecessor changes only on
//    a strictly cheaper way gives the same tree; here the predecessor may change on an equal
//    way while the tree is being built, and nobody sees the tree until it is complete.
//
// The other results follow: the node records get the preferred route as before, lastStart is
// set once the tree is complete, and the path, its records, the edge marks and the message come
// from BuildPath over the same predecessors.
void CDijkstra::SettleByBuckets(const CNode& start) {
    Buckets& ring = m_buckets;
    for (Bucket& bucket : ring) {
        bucket.count = 0;
    }
    // Room in `bucket` for `more` entries beyond those queued.
    const auto makeRoom = [](Bucket& bucket, std::size_t more) {
        if (bucket.queue.size() - bucket.count < more) {
            bucket.queue.resize(std::max(2 * bucket.queue.size(), bucket.count + more + 64));
        }
    };
    makeRoom(ring[0], 1);
    ring[0].queue[ring[0].count++] = static_cast<std::uint32_t>(start.number);
    std::size_t queued = 1;

    int* const distance = dist.data();
    int* const before = prev.data();
    const std::uint32_t* const outBegin = m_outBegin.data();
    const Pair* const pairs = m_pairs.data();
    // InitSearch gave every node record the start's route, so the hop cost needs no look at
    // the record of u.
    const int preferred = start.route;
    std::size_t slot = 0;
    for (int d = 0; queued > 0; ++d) {
        Bucket& bucket = ring[slot];
        // Hops of 1 and of 10 queue into these two; the bucket being taken out gets nothing.
        Bucket& cheap = ring[slot + 1 < kRing ? slot + 1 : slot + 1 - kRing];
        Bucket& dear = ring[slot + 10 < kRing ? slot + 10 : slot + 10 - kRing];
        const std::uint32_t* const queue = bucket.queue.data();
        const std::size_t count = bucket.count;
        for (std::size_t i = 0; i < count; ++i) {
            // The hops of the node a few entries on, and the index entry of the one after it:
            // read now, they have arrived when their turn comes, instead of each waiting for
            // the one before it.
            if (i + 2 * kReadAhead < count) {
                __builtin_prefetch(&outBegin[queue[i + 2 * kReadAhead] - 1]);
            }
            if (i + kReadAhead < count) {
                __builtin_prefetch(&pairs[outBegin[queue[i + kReadAhead] - 1]]);
            }
            const std::uint32_t u = queue[i];
            if (distance[u - 1] != d) {
                continue; // settled from the bucket of a lower distance
            }
            const std::uint32_t first = outBegin[u - 1];
            const std::uint32_t last = outBegin[u];
            makeRoom(cheap, last - first);
            makeRoom(dear, last - first);
            for (std::uint32_t j = first; j < last; ++j) {
                const Pair pair = pairs[j];
                const bool isCheap = pair.route == preferred;
                const int through = d + (isCheap ? 1 : 10);
                const auto v = static_cast<std::size_t>(pair.to - 1);
                if (through < distance[v]) {
                    distance[v] = through;
                    before[v] = static_cast<int>(u);
                    Bucket& into = isCheap ? cheap : dear;
                    into.queue[into.count++] = static_cast<std::uint32_t>(pair.to);
                    ++queued;
                } else if (through == distance[v]) {
                    // An equally cheap way: the rule of point 4 above.
                    const int p = before[v];
                    if (static_cast<int>(u) < p &&
                        (!isCheap || distance[static_cast<std::size_t>(p - 1)] == d)) {
                        before[v] = static_cast<int>(u);
                    }
                }
            }
        }
        queued -= count;
        bucket.count = 0;
        slot = slot + 1 == kRing ? 0 : slot + 1;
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
