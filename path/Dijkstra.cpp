#include "path/Dijkstra.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace Path {

namespace {

constexpr int kUnreached = INT_MAX;

// A search by buckets adds hops of at most 10 to distances of at most 10 (N - 1) in an int.
constexpr std::size_t kMaxBucketNodes = (INT_MAX - 10) / 10;

// Bucket entries whose index entry is read ahead of their turn (see SettleByBuckets): far enough
// for the read to arrive, near enough for it to stay in the cache.
constexpr std::size_t kReadAhead = 4;
// Edges whose places in the index are asked for ahead of their turn while it is built.
constexpr std::size_t kScatterAhead = 16;
// Tables smaller than this (distances, predecessors, run starts and arcs) stay in the cache of
// a core during a search, and are not read ahead.
constexpr std::size_t kReadAheadBytes = std::size_t{256} * 1024;

// Edge tables from this size on are indexed by several threads, each given at least this many
// edges: below it, starting the threads costs more than they save.
constexpr std::size_t kEdgesPerThread = std::size_t{1} << 16;
constexpr unsigned kMaxIndexThreads = 4;

// Packs the runs of the nodes at places a .. b - 1 into their pairs, written from
// arcs[edgeBegin[a]] and routes[edgeBegin[a]] on, and returns where the pairs end. Run u is
// runs[edgeBegin[u] .. edgeBegin[u + 1] - 1]; the first entry to each node makes a pair, whose node
// goes to arcs and route to routes. An entry written for a later edge of a pair is overwritten by
// the next pair. outBegin[u + 1] becomes the end of node u's pairs. met[v] (all 0 before) is u + 1
// when node v was met in the run of u. No branch depends on the edges: their order (parallel edges
// here and there) would make every guess miss.
std::uint32_t PackRuns(const std::uint32_t* edgeBegin, std::size_t a, std::size_t b,
                       const detail::RunEdge* runs, std::uint32_t* arcs, int* routes,
                       std::uint32_t* met, std::uint32_t* outBegin) {
    std::uint32_t pairs = edgeBegin[a];
    for (std::size_t u = a; u < b; ++u) {
        const auto tag = static_cast<std::uint32_t>(u + 1);
        const std::uint32_t last = edgeBegin[u + 1];
        for (std::uint32_t k = edgeBegin[u]; k < last; ++k) {
            const std::uint32_t to = runs[k].to;
            const int route = runs[k].route;
            const bool first = met[to] != tag;
            met[to] = tag;
            arcs[pairs] = to;
            routes[pairs] = route;
            pairs += first ? 1 : 0;
        }
        outBegin[u + 1] = pairs;
    }
    return pairs;
}

// What a scattering of edges (ScatterEdges) met.
struct ScatterResult {
    std::uint32_t placed = 0; // edges placed
    bool unit = true;         // every edge read weighs 1.0
    bool marked = false;      // some edge read is marked
    bool overflow = false; // a run was full before its edges were: the counts are not the table's
};

// Edges first .. last - 1 of `table` whose ends both lie within 1..n, each into the next place of
// the run of its `from` node, in load order: next(u) is that place for node u + 1, moved on by one
// for each edge placed, end(u) the end of the run. A place takes the node led to, less one, the
// route and the edge's position in the table. Stops at the first edge whose run is full. With
// `readAhead`, where an edge a few on will go is asked for now: the line it writes has arrived by
// then, instead of the store waiting for it.
template <typename Next, typename End>
ScatterResult ScatterEdges(const CEdge* table, std::size_t first, std::size_t last, std::size_t n,
                           bool readAhead, Next next, End end, detail::RunEdge* runs) {
    // One unsigned comparison: node numbers 0 and below wrap around to large values.
    const auto inRange = [n](int node) {
        return static_cast<std::size_t>(static_cast<std::uint32_t>(node) - 1u) < n;
    };
    ScatterResult result;
    for (std::size_t i = first; i < last; ++i) {
        if (readAhead && i + kScatterAhead < last) {
            const auto ahead = static_cast<std::uint32_t>(table[i + kScatterAhead].from) - 1u;
            if (ahead < n) {
                const std::uint32_t at = next(ahead);
                __builtin_prefetch(&runs[at], 1);
            }
        }
        const CEdge& e = table[i];
        result.unit &= e.weight == 1.0;
        result.marked |= e.onPath;
        // Both ends tested, with no branch between the two tests.
        if ((static_cast<int>(inRange(e.from)) & static_cast<int>(inRange(e.to))) != 0) {
            const auto u = static_cast<std::size_t>(e.from) - 1;
            std::uint32_t& place = next(u);
            if (place >= end(u)) {
                result.overflow = true;
                break;
            }
            const std::uint32_t at = place++;
            runs[at] = {static_cast<std::uint32_t>(e.to - 1), e.route,
                        static_cast<std::uint32_t>(i)};
            ++result.placed;
        }
    }
    return result;
}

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
    m_addedFrom.push_back(0);
    // Counts taken before this node have no entry for it.
    m_piecesKept = m_piecesKept && m_pieceCounts.empty();
}

void CDijkstra::AddEdge(int from, int to, int route) {
    edges.emplace_back(from, to, route);
    m_indexValid = false;
    // Counted here, where the edge is written anyway, the index build need not read the whole
    // edge table once more to count.
    if (m_addedEdges == m_nextPiece) {
        // A piece of the edge table begins: the counts so far tell a thread that scatters this
        // piece where in each run its edges go. One copy of a table over the nodes for every
        // piece of many thousand edges.
        m_pieceCounts.insert(m_pieceCounts.end(), m_addedFrom.begin(), m_addedFrom.end());
        m_nextPiece += m_pieceEdges;
    }
    const std::size_t n = m_addedFrom.size() - 1;
    if (from >= 1 && static_cast<std::size_t>(from) <= n && to >= 1 &&
        static_cast<std::size_t>(to) <= n) {
        ++m_addedFrom[static_cast<std::size_t>(from)];
    }
    ++m_addedEdges;
}

namespace {

// Edges of AddLines counted and written by one task, at most: enough to outweigh handing the
// task out, few enough that four threads share a large network's edges evenly.
constexpr std::size_t kLineTaskEdges = std::size_t{1} << 16;
// Nodes whose counts one task of AddLines sums over the tasks' rows.
constexpr std::size_t kSumPartNodes = std::size_t{1} << 14;

// Where the edges of each line begin among the new ones (entry l), and their number (last entry).
std::vector<std::size_t> LineEdgeStarts(std::span<const CDijkstra::Line> lines) {
    std::vector<std::size_t> starts(lines.size() + 1);
    std::size_t edges = 0;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        starts[l] = edges;
        edges += lines[l].count > 1 ? lines[l].count - 1 : 0;
    }
    starts[lines.size()] = edges;
    return starts;
}

// Calls pair(from, to, route) for the new edges first .. last - 1 of `lines`, in order.
template <typename Pair>
void ForEachLineEdge(std::span<const CDijkstra::Line> lines, const std::vector<std::size_t>& starts,
                     std::size_t first, std::size_t last, Pair pair) {
    if (first >= last) {
        return;
    }
    // The line of edge `first`: the last whose edges begin at or before it (lines without edges
    // begin where the next does, so the upper bound passes over them).
    auto l = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), first) -
                                      starts.begin()) -
             1;
    std::size_t e = first;
    while (e < last) {
        const CDijkstra::Line& line = lines[l];
        const std::size_t lineEnd = std::min(last, starts[l + 1]);
        const std::uint32_t* const stops = line.stops + (e - starts[l]);
        for (std::size_t j = 0; e < lineEnd; ++j, ++e) {
            pair(static_cast<int>(stops[j]), static_cast<int>(stops[j + 1]), line.route);
        }
        ++l;
    }
}

} // namespace

void CDijkstra::AddLines(std::span<const Line> lines, const TaskRunner& run, std::size_t made) {
    // Room made for the lines is taken off again whatever throws before they are written.
    made = std::min(made, edges.size());
    struct RoomKept {
        std::vector<CEdge>& edges;
        std::size_t before;
        bool written = false;
        ~RoomKept() {
            if (!written && edges.size() > before) {
                edges.resize(before);
            }
        }
    } room{edges, edges.size() - made};
    const std::vector<std::size_t> starts = LineEdgeStarts(lines);
    const std::size_t total = starts.back();
    if (made != 0 && (made != total || !run)) {
        edges.resize(room.before);
        made = 0;
    }
    room.written = made == 0;
    if (total == 0) {
        return;
    }
    const std::size_t n = m_addedFrom.size() - 1;
    const auto inRange = [n](int node) {
        return static_cast<std::size_t>(static_cast<std::uint32_t>(node) - 1u) < n;
    };
    const std::size_t base = m_addedEdges;

    if (!run) {
        // As AddEdge, edge by edge, with the room taken at once.
        edges.reserve(edges.size() + total);
        m_indexValid = false;
        ForEachLineEdge(lines, starts, 0, total, [&](int from, int to, int route) {
            if (m_addedEdges == m_nextPiece) {
                m_pieceCounts.insert(m_pieceCounts.end(), m_addedFrom.begin(), m_addedFrom.end());
                m_nextPiece += m_pieceEdges;
            }
            edges.emplace_back(from, to, route);
            const bool kept = inRange(from) && inRange(to);
            m_addedFrom[kept ? static_cast<std::size_t>(from) : 0] += kept ? 1 : 0;
            ++m_addedEdges;
        });
        return;
    }

    // Tasks: the new edges cut where a piece of the index build begins (AddEdge copies the counts
    // there) and every kLineTaskEdges edges. Each task counts its edges by their `from` node in a
    // row of its own; the counts of the rows before a piece begins, added to those kept so far,
    // are the copy AddEdge would have taken there.
    std::vector<std::size_t> cuts{0};    // task t: new edges cuts[t] .. cuts[t + 1] - 1
    std::vector<std::size_t> pieceTasks; // the tasks at whose first edge a piece begins
    std::size_t nextPiece = m_nextPiece;
    const std::size_t chunk = std::min<std::size_t>(kLineTaskEdges, m_pieceEdges);
    for (std::size_t at = 0; at < total;) {
        if (nextPiece == base + at) {
            pieceTasks.push_back(cuts.size() - 1);
            nextPiece += m_pieceEdges;
        }
        std::size_t end = std::min(total, at + chunk);
        if (nextPiece > base + at && nextPiece < base + end) {
            end = nextPiece - base;
        }
        cuts.push_back(end);
        at = end;
    }
    const std::size_t tasks = cuts.size() - 1;
    const std::size_t row = n + 1;
    // Everything is allocated before a table changes, so that running out of memory adds nothing.
    // Each task clears its own row: a large network's rows are megabytes, not to be cleared on
    // one thread.
    const auto counts = std::make_unique_for_overwrite<std::uint32_t[]>(tasks * row);
    const auto sums = std::make_unique_for_overwrite<std::uint32_t[]>(row);
    const std::size_t piecesBefore = m_pieceCounts.size();
    m_pieceCounts.resize(piecesBefore + pieceTasks.size() * row);
    const std::size_t edgesBefore = edges.size() - made;
    try {
        edges.resize(edgesBefore + total);
    } catch (...) {
        m_pieceCounts.resize(piecesBefore);
        throw;
    }
    CEdge* const out = edges.data() + edgesBefore;
    std::uint32_t* const rows = counts.get();
    // The tasks copy and allocate nothing, so none throws; should the runner throw, the edges
    // are taken back.
    try {
        run(tasks, [&](std::size_t t) {
            std::uint32_t* const mine = rows + t * row;
            std::fill(mine, mine + row, 0u);
            CEdge* at = out + cuts[t];
            ForEachLineEdge(lines, starts, cuts[t], cuts[t + 1], [&](int from, int to, int route) {
                at->from = from;
                at->to = to;
                at->route = route;
                ++at;
                const bool kept = inRange(from) && inRange(to);
                mine[kept ? static_cast<std::size_t>(from) : 0] += kept ? 1 : 0;
            });
        });
    } catch (...) {
        edges.resize(edgesBefore);
        m_pieceCounts.resize(piecesBefore);
        throw;
    }
    room.written = true;
    m_indexValid = false;
    // The rows summed in order onto the counts kept, each copy taken where its piece begins. Entry
    // 0 of every row counts the edges left out and is not kept: it is 0 in the counts and in
    // every copy. Summed in parts of the nodes, side by side, into `sums`, which replace the
    // counts once all are done: a part summed again (should the runner throw) gives the same.
    const std::uint32_t* const added = m_addedFrom.data();
    std::uint32_t* const copies = m_pieceCounts.data() + piecesBefore;
    const auto sumPart = [&](std::size_t lo, std::size_t hi) {
        std::copy(added + lo, added + hi, sums.get() + lo);
        std::size_t piece = 0;
        for (std::size_t t = 0; t < tasks; ++t) {
            if (piece < pieceTasks.size() && pieceTasks[piece] == t) {
                std::copy(sums.get() + lo, sums.get() + hi, copies + piece * row + lo);
                ++piece;
            }
            const std::uint32_t* const mine = rows + t * row;
            for (std::size_t u = lo; u < hi; ++u) {
                sums[u] += mine[u];
            }
        }
    };
    const std::size_t parts = (row + kSumPartNodes - 1) / kSumPartNodes;
    try {
        run(parts, [&](std::size_t p) {
            sumPart(p * kSumPartNodes, std::min(row, (p + 1) * kSumPartNodes));
        });
    } catch (...) {
        sumPart(0, row);
    }
    std::copy(sums.get(), sums.get() + row, m_addedFrom.data());
    m_nextPiece = nextPiece;
    m_addedEdges += total;
}

void CDijkstra::Clear() {
    nodes.clear();
    edges.clear();
    dist.clear();
    prev.clear();
    lastStart = -1;
    m_indexValid = false;
    m_marked.clear();
    m_addedFrom.assign(1, 0);
    m_addedEdges = 0;
    m_pieceCounts.clear();
    m_nextPiece = m_pieceEdges;
    m_piecesKept = true;
}

void CDijkstra::SetIndexThreads(unsigned threads, std::uint32_t pieceEdges) {
    m_indexThreads = threads;
    pieceEdges = std::max<std::uint32_t>(pieceEdges, 1);
    if (pieceEdges != m_pieceEdges) {
        m_pieceEdges = pieceEdges;
        // Counts taken for pieces of another size do not serve; after Clear they are taken anew.
        m_piecesKept = m_addedEdges == 0;
        m_pieceCounts.clear();
        m_nextPiece = m_addedEdges == 0 ? pieceEdges : std::numeric_limits<std::size_t>::max();
    }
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
    m_dearFor = kNoRoute;
    const std::size_t n = nodes.size();
    const std::size_t m = edges.size();
    // One unsigned comparison: node numbers 0 and below wrap around to large values.
    const auto inRange = [n](int node) {
        return static_cast<std::size_t>(static_cast<std::uint32_t>(node) - 1u) < n;
    };
    const CEdge* const table = edges.data();

    // Counting: the edges that leave each node. m_edgeBegin[u] becomes the end of the run of
    // node u in load order, which is where the run of u + 1 begins. The counts kept by AddNode
    // and AddEdge serve when they were kept for these tables; the scattering below checks them.
    m_edgeBegin.assign(n + 1, 0);
    std::uint32_t* const edgeBegin = m_edgeBegin.data();
    const auto count = [&] {
        std::fill(edgeBegin, edgeBegin + n + 1, 0u);
        for (std::size_t i = 0; i < m; ++i) {
            const CEdge& e = table[i];
            const bool kept = inRange(e.from) && inRange(e.to);
            edgeBegin[kept ? static_cast<std::size_t>(e.from) : 0] += kept ? 1 : 0;
        }
        edgeBegin[0] = 0;
    };
    if (m_addedFrom.size() == n + 1 && m_addedEdges == m) {
        std::copy(m_addedFrom.begin(), m_addedFrom.end(), edgeBegin);
        edgeBegin[0] = 0;
    } else {
        count();
    }
    for (std::size_t u = 1; u <= n; ++u) {
        edgeBegin[u] += edgeBegin[u - 1];
    }

    // A large table is scattered and packed by a few threads, when AddEdge kept the counts of
    // its pieces (BuildInParallel); else by this one, as follows.
    bool unitWeights = true;
    bool marked = false;
    const unsigned threads = IndexThreads(m);
    const bool piecesCounted =
        m_addedFrom.size() == n + 1 && m_addedEdges == m && m_piecesKept &&
        m_pieceCounts.size() == (m == 0 ? 0 : (m - 1) / m_pieceEdges) * (n + 1);
    if (threads < 2 || !piecesCounted || !BuildInParallel(threads, unitWeights, marked)) {
        // Every edge into the run of its `from` node, in load order, straight into the tables
        // the index keeps: no copy of the edge table is made. Raw pointers: stores through them
        // cannot move the tables, which lets the loops keep everything in registers. False when
        // the counts were not those of the table (the table was changed by other means than
        // AddEdge).
        std::vector<std::uint32_t> fill(n);
        const auto scatter = [&] {
            const std::uint32_t kept = edgeBegin[n];
            m_runEdges.resize(kept);
            detail::RunEdge* const runs = m_runEdges.data();
            std::copy(edgeBegin, edgeBegin + n, fill.begin());
            std::uint32_t* const next = fill.data();
            // Tables that fit the cache are not worth reading ahead.
            const bool readAhead = sizeof(detail::RunEdge) * kept > kReadAheadBytes;
            const ScatterResult result = ScatterEdges(
                table, 0, m, n, readAhead,
                [next](std::size_t u) -> std::uint32_t& { return next[u]; },
                [edgeBegin](std::size_t u) { return edgeBegin[u + 1]; }, runs);
            if (result.overflow) {
                return false;
            }
            unitWeights = result.unit;
            marked = result.marked;
            // No run overflowed, so all are full when as many edges were placed as counted.
            return result.placed == kept;
        };
        if (!scatter()) {
            count();
            for (std::size_t u = 1; u <= n; ++u) {
                edgeBegin[u] += edgeBegin[u - 1];
            }
            scatter();
        }
        // Each run, node by node, becomes its pairs, packed towards the front of the tables.
        // Which pair an edge belongs to is not kept: BuildPath reads the few places of a hop's
        // run, which say it.
        std::fill(fill.begin(), fill.end(), 0u);
        m_outBegin.assign(n + 1, 0);
        m_arcs.resize(edgeBegin[n]);
        m_pairRoutes.resize(edgeBegin[n]);
        const std::uint32_t pairs = PackRuns(edgeBegin, 0, n, m_runEdges.data(), m_arcs.data(),
                                             m_pairRoutes.data(), fill.data(), m_outBegin.data());
        m_arcs.resize(pairs);
        m_pairRoutes.resize(pairs);
    }
    // Without a marked edge, the marks that BuildPath notes are all there will be: the next
    // search need not clear the whole edge table (as after a load).
    m_marksNoted = !marked;
    const std::uint32_t pairs = m_outBegin[n];
    const detail::RunEdge* const runs = m_runEdges.data();

    // Edges weigh 1.0 unless changed by hand; only then are the deciding weights looked up, in
    // the runs once more: the first edge of a run to a node is the first loaded.
    m_pairWeights.clear();
    if (!unitWeights) {
        std::vector<std::uint32_t> seen(n, 0);
        std::uint32_t* const met = seen.data();
        m_pairWeights.resize(pairs);
        std::uint32_t pair = 0;
        for (std::uint32_t u = 1; u <= n; ++u) {
            for (std::uint32_t k = edgeBegin[u - 1]; k < edgeBegin[u]; ++k) {
                const CEdge& e = table[runs[k].edge];
                const std::uint32_t to = runs[k].to;
                if (met[to] != u) {
                    met[to] = u;
                    m_pairWeights[pair++] = e.weight;
                }
            }
        }
        unitWeights = std::all_of(m_pairWeights.begin(), m_pairWeights.end(),
                                  [](double weight) { return weight == 1.0; });
    }
    m_unitWeights = unitWeights;

    m_indexedNodes = nodes.size();
    m_indexedEdges = edges.size();
    m_indexValid = true;
}

unsigned CDijkstra::IndexThreads(std::size_t edgeCount) const {
    if (m_indexThreads != 0) {
        return m_indexThreads;
    }
    const std::size_t byEdges = edgeCount / kEdgesPerThread;
    const std::size_t pieces = (edgeCount + m_pieceEdges - 1) / m_pieceEdges;
    if (byEdges < 2 || pieces < 2) {
        return 1; // asked before the cores are counted, which reads a file of the system
    }
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::min<std::size_t>({kMaxIndexThreads, cores, byEdges, pieces}));
}

namespace {

// The shared state of a build of the edge index by several threads (CDijkstra::BuildInParallel):
// what each thread reads, the tables it writes into, and the counters by which the threads hand
// out the work. Held by every thread through a shared pointer, so that a thread that starts late,
// when there is nothing left to do, finds it still there; such a thread leaves without touching
// the tables.
struct IndexCrew {
    // Read by every thread.
    const CEdge* table = nullptr;
    std::size_t n = 0;
    std::size_t m = 0;
    std::size_t pieces = 0;
    std::size_t pieceEdges = 0;
    std::size_t slices = 0;
    std::uint32_t kept = 0;
    const std::uint32_t* edgeBegin = nullptr;
    const std::uint32_t* counts = nullptr; // the counts AddEdge kept as each piece began
    const std::uint32_t* added = nullptr;  // and those of all pieces
    // Written, each entry by one thread.
    detail::RunEdge* runs = nullptr;
    std::uint32_t* arcs = nullptr;
    int* routes = nullptr;
    std::uint32_t* outBegin = nullptr;
    std::unique_ptr<std::uint32_t[]> rooms; // 2 n words a thread
    std::vector<std::size_t> nodeFirst;     // slice t packs the nodes at nodeFirst[t] ..
    std::vector<std::uint32_t> pairEnd;     // where slice t's pairs end
    std::vector<std::uint32_t> placedOf;    // edges piece t placed
    std::vector<unsigned char> unitOf;      // whether every edge of piece t weighs 1.0
    std::vector<unsigned char> markedOf;    // whether an edge of piece t is marked
    // The hand-out.
    std::atomic<bool> overflow{false};
    std::atomic<std::size_t> nextPiece{0};
    std::atomic<std::size_t> piecesDone{0};
    std::atomic<int> verdict{0}; // once every piece is done: 1 the parts are full, 2 they are not
    std::atomic<std::size_t> nextSlice{0};
    std::atomic<std::size_t> slicesDone{0};

    std::uint32_t Before(std::size_t t, std::size_t u) const {
        return t == 0 ? 0 : t == pieces ? added[u + 1] : counts[(t - 1) * (n + 1) + u + 1];
    }
    void ScatterPiece(std::size_t t, std::uint32_t* part);
    bool Scattered() const;
};

void IndexCrew::ScatterPiece(std::size_t t, std::uint32_t* part) {
    for (std::size_t u = 0; u < n; ++u) {
        part[2 * u] = edgeBegin[u] + Before(t, u);
        part[2 * u + 1] = edgeBegin[u] + Before(t + 1, u);
    }
    const std::size_t first = t * pieceEdges;
    const std::size_t last = std::min(m, first + pieceEdges);
    const ScatterResult result = ScatterEdges(
        table, first, last, n, true,
        [part](std::size_t u) -> std::uint32_t& { return part[2 * u]; },
        [part](std::size_t u) { return part[2 * u + 1]; }, runs);
    if (result.overflow) {
        overflow.store(true, std::memory_order_relaxed);
    }
    placedOf[t] = result.placed;
    unitOf[t] = result.unit ? 1 : 0;
    markedOf[t] = result.marked ? 1 : 0;
}

// Every piece placed, and as many edges as counted: no part overflowed, so all are full.
bool IndexCrew::Scattered() const {
    std::uint32_t placed = 0;
    for (const std::uint32_t p : placedOf) {
        placed += p;
    }
    return !overflow.load(std::memory_order_relaxed) && placed == kept;
}

// One thread's share: pieces to scatter while there are any; once every piece is done (by
// whomever), slices to pack while there are any.
void CrewWork(const std::shared_ptr<IndexCrew>& crew, unsigned self) {
    IndexCrew& c = *crew;
    std::uint32_t* const room = c.rooms.get() + std::size_t{self} * 2 * c.n;
    for (std::size_t t = c.nextPiece.fetch_add(1); t < c.pieces; t = c.nextPiece.fetch_add(1)) {
        c.ScatterPiece(t, room);
        // The last piece done, by whichever thread, says whether the parts are full.
        if (c.piecesDone.fetch_add(1, std::memory_order_acq_rel) + 1 == c.pieces) {
            c.verdict.store(c.Scattered() ? 1 : 2, std::memory_order_release);
            c.verdict.notify_all();
        }
    }
    for (int v = c.verdict.load(std::memory_order_acquire); v == 0;
         v = c.verdict.load(std::memory_order_acquire)) {
        c.verdict.wait(0, std::memory_order_acquire);
    }
    if (c.verdict.load(std::memory_order_acquire) != 1) {
        return;
    }
    bool cleared = false;
    for (std::size_t t = c.nextSlice.fetch_add(1); t < c.slices; t = c.nextSlice.fetch_add(1)) {
        if (!cleared) {
            std::fill(room, room + c.n, 0u);
            cleared = true;
        }
        c.pairEnd[t] = PackRuns(c.edgeBegin, c.nodeFirst[t], c.nodeFirst[t + 1], c.runs, c.arcs,
                                c.routes, room, c.outBegin);
        if (c.slicesDone.fetch_add(1, std::memory_order_acq_rel) + 1 == c.slices) {
            c.slicesDone.notify_all();
        }
    }
}

} // namespace

// The index of a large table built by a crew of threads, with the same tables as the build by one
// (EnsureIndex): every share is the same work on its own part, in an order that gives the same
// result whatever the threads' timing.
//   1. Scattering: the edge table is cut into pieces of m_pieceEdges consecutive edges. AddEdge
//      kept, as each piece began, the edges added so far from every node: so a piece knows where
//      in each run its edges go (the edges of an earlier piece were loaded earlier) and where its
//      part of the run ends. An edge that finds its part full stops the piece: the table was
//      changed by other means than AddEdge, and the false result sends EnsureIndex to the build
//      by one, which counts. No thread writes outside its own parts, whatever the table holds.
//   2. Packing, once every piece is scattered: the nodes are cut into slices of about as many
//      edges each, twice as many slices as threads; each slice's runs become their pairs, packed
//      to the front of the slice's room.
// Then, on the calling thread, the slices' pairs are moved up against each other. Each thread
// takes the next piece or slice nobody has taken, and the calling thread waits only for the work
// taken: on a busy machine a helper that starts late (or not at all) leaves its share to the
// others instead of holding them up. The helpers are not joined for the same reason; one that
// starts after the work is done finds nothing to take and ends.
//
// Nothing is allocated once the crew runs, so no thread can fail half way.
bool CDijkstra::BuildInParallel(unsigned threads, bool& unitWeights, bool& marked) const {
    const std::size_t n = nodes.size();
    const std::uint32_t* const edgeBegin = m_edgeBegin.data();
    const std::uint32_t kept = edgeBegin[n];
    m_runEdges.resize(kept);
    m_arcs.resize(kept);
    m_pairRoutes.resize(kept);
    m_outBegin.assign(n + 1, 0);

    const auto crew = std::make_shared<IndexCrew>();
    IndexCrew& c = *crew;
    c.table = edges.data();
    c.n = n;
    c.m = edges.size();
    c.pieceEdges = m_pieceEdges;
    c.pieces = (c.m + c.pieceEdges - 1) / c.pieceEdges;
    c.slices = std::size_t{2} * threads;
    c.kept = kept;
    c.edgeBegin = edgeBegin;
    c.counts = m_pieceCounts.data();
    c.added = m_addedFrom.data();
    c.runs = m_runEdges.data();
    c.arcs = m_arcs.data();
    c.routes = m_pairRoutes.data();
    c.outBegin = m_outBegin.data();
    // Each thread's room of 2 n words: while it scatters a piece, the parts of the piece (next
    // place and end of node u + 1's part at 2 u and 2 u + 1); while it packs, its met table.
    c.rooms = std::make_unique_for_overwrite<std::uint32_t[]>(std::size_t{threads} * 2 * n);
    c.nodeFirst.assign(c.slices + 1, n);
    for (std::size_t t = 0; t < c.slices; ++t) {
        // The first node whose run starts at or after the slice's share of the edges.
        const auto share =
            static_cast<std::uint32_t>(static_cast<std::uint64_t>(kept) * t / c.slices);
        c.nodeFirst[t] =
            static_cast<std::size_t>(std::lower_bound(edgeBegin, edgeBegin + n, share) - edgeBegin);
    }
    c.pairEnd.assign(c.slices, 0);
    c.placedOf.assign(c.pieces, 0);
    c.unitOf.assign(c.pieces, 1);
    c.markedOf.assign(c.pieces, 0);
    if (c.pieces == 0) {
        c.verdict.store(c.Scattered() ? 1 : 2); // no piece is done to say it
    }

    for (unsigned t = 1; t < threads; ++t) {
        try {
            std::thread(CrewWork, crew, t).detach();
        } catch (const std::system_error&) {
            break; // too few threads to be had: the ones running take the others' shares
        }
    }
    CrewWork(crew, 0);
    if (c.verdict.load(std::memory_order_acquire) != 1) {
        return false;
    }
    // Every slice has been taken (this thread took slices until none was left); wait for those
    // that others are still packing.
    for (std::size_t done = c.slicesDone.load(std::memory_order_acquire); done < c.slices;
         done = c.slicesDone.load(std::memory_order_acquire)) {
        c.slicesDone.wait(done, std::memory_order_acquire);
    }

    // Each slice's pairs moved up against the slice before; a slice never moves back, so
    // nothing is overwritten before it has been moved.
    std::uint32_t* const arcs = c.arcs;
    int* const routes = c.routes;
    std::uint32_t* const outBegin = c.outBegin;
    std::uint32_t out = c.pairEnd[0];
    for (std::size_t t = 1; t < c.slices; ++t) {
        const std::uint32_t first = edgeBegin[c.nodeFirst[t]];
        const std::uint32_t length = c.pairEnd[t] - first;
        if (first != out) {
            std::memmove(arcs + out, arcs + first, std::size_t{length} * sizeof(std::uint32_t));
            std::memmove(routes + out, routes + first, std::size_t{length} * sizeof(int));
            const std::uint32_t shift = first - out;
            for (std::size_t u = c.nodeFirst[t]; u < c.nodeFirst[t + 1]; ++u) {
                outBegin[u + 1] -= shift;
            }
        }
        out += length;
    }
    m_arcs.resize(out);
    m_pairRoutes.resize(out);
    unitWeights =
        std::all_of(c.unitOf.begin(), c.unitOf.end(), [](unsigned char u) { return u != 0; });
    marked =
        std::any_of(c.markedOf.begin(), c.markedOf.end(), [](unsigned char k) { return k != 0; });
    return true;
}

std::ptrdiff_t CDijkstra::FindPair(int u, int v) const {
    if (u < 1 || static_cast<std::size_t>(u) > nodes.size()) {
        return -1;
    }
    // Runs are short (the stops a stop leads to); they are in load order, not sorted.
    const std::uint32_t last = m_outBegin[static_cast<std::size_t>(u)];
    for (std::uint32_t j = m_outBegin[static_cast<std::size_t>(u - 1)]; j < last; ++j) {
        if (static_cast<int>(m_arcs[j] & kToMask) == v - 1) {
            return j;
        }
    }
    return -1;
}

double CDijkstra::HopCost(int u, std::size_t j) const {
    const double weight = m_pairWeights.empty() ? 1.0 : m_pairWeights[j];
    return nodes[static_cast<std::size_t>(u - 1)].route == m_pairRoutes[j] ? weight : weight * 10.0;
}

void CDijkstra::MarkDearArcs(int route) {
    if (m_dearFor == route) {
        return;
    }
    for (std::size_t j = 0; j < m_arcs.size(); ++j) {
        m_arcs[j] = (m_arcs[j] & kToMask) | (m_pairRoutes[j] == route ? 0u : kDear);
    }
    m_dearFor = route;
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

bool CDijkstra::SameIndexCounts(const CDijkstra& other) const {
    return m_addedFrom == other.m_addedFrom && m_addedEdges == other.m_addedEdges &&
           m_pieceEdges == other.m_pieceEdges && m_pieceCounts == other.m_pieceCounts &&
           m_nextPiece == other.m_nextPiece && m_piecesKept == other.m_piecesKept;
}

bool CDijkstra::SameIndex(const CDijkstra& other) const {
    EnsureIndex();
    other.EnsureIndex();
    // The top bits of the arcs say which hops were dear for the last search, not what the
    // tables hold.
    const auto sameArcs =
        std::equal(m_arcs.begin(), m_arcs.end(), other.m_arcs.begin(), other.m_arcs.end(),
                   [](std::uint32_t a, std::uint32_t b) { return (a & kToMask) == (b & kToMask); });
    return sameArcs && m_unitWeights == other.m_unitWeights && m_outBegin == other.m_outBegin &&
           m_pairRoutes == other.m_pairRoutes && m_pairWeights == other.m_pairWeights &&
           m_edgeBegin == other.m_edgeBegin && m_runEdges == other.m_runEdges;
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
            // Where the tables a search reads fit the cache, reading ahead only costs time.
            const std::size_t bytes = nodes.size() * 3 * sizeof(int) + m_arcs.size() * 4;
            if (bytes > kReadAheadBytes) {
                SettleByBuckets<true>(start);
            } else {
                SettleByBuckets<false>(start);
            }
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
    // Mostly the records carry that route already (every request of the find-trip dialog
    // prefers the same one): written only where it differs, the records stay clean in the
    // cache and are not written back.
    for (CNode& node : nodes) {
        if (node.route != start.route) {
            node.route = start.route;
        }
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
//    the nodes were queued. Distances are those of any Dijkstra search, and every reached node
//    is settled once, from the bucket of its final distance: it is queued once for each
//    distance it is lowered to, and met at a distance it has since gone below, it is passed
//    over. Every member of S(v) is settled and offers its way into v exactly once: one pair
//    per (u, v), the first edge in load order, so a parallel edge counts neither twice nor by
//    its own route; a self-loop offers more than the node holds and changes nothing. A node
//    outside S(v) offers more than d(v). So v holds d(v) from the first member of S(v) settled
//    here, set by a strictly cheaper way, and every later offer equal to what v holds comes
//    from another member of S(v). If each of those replaces the predecessor p exactly when
//    (d(u), u) < (d(p), p), the predecessor ends as the least member of S(v) whatever order
//    they came in, which is the step-by-step search's. (Before v holds d(v), ways of its other
//    in-neighbours may set and swap its predecessor; the first strictly cheaper way of S(v)
//    overwrites them all.)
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
template <bool Ahead>
void CDijkstra::SettleByBuckets(const CNode& start) {
    Buckets& ring = m_buckets;
    const std::size_t n = nodes.size();
    if (ring.nodes != n || !ring.room) {
        ring.room.reset();
        ring.room = std::make_unique_for_overwrite<std::uint32_t[]>(kRing * n);
        ring.nodes = n;
    }
    ring.count.fill(0);
    // Distance (low half) and predecessor number (high half) of each node in one word: a hop
    // reads and writes both in one load and one store, one line of the cache. Copied out to
    // dist and prev once the tree is complete.
    if (m_tree.size() != n) {
        m_tree.resize(n);
    }
    std::fill(m_tree.begin(), m_tree.end(), static_cast<std::uint64_t>(kUnreached));
    std::uint64_t* const tree = m_tree.data();
    tree[start.number - 1] = 0;
    const auto distanceOf = [](std::uint64_t entry) {
        return static_cast<int>(static_cast<std::uint32_t>(entry));
    };
    // Bucket entries and arcs name a node by its place in the tables (its number less one);
    // predecessors are node numbers.
    std::uint32_t* const room = ring.room.get();
    room[0] = static_cast<std::uint32_t>(start.number - 1);
    ring.count[0] = 1;
    std::size_t queued = 1;

    const std::uint32_t* const outBegin = m_outBegin.data();
    // The top bit of an arc says whether its hop is dear for the start's route, which
    // InitSearch gave every node record: the record of u need not be looked at.
    MarkDearArcs(start.route);
    const std::uint32_t* const arcs = m_arcs.data();
    std::size_t slot = 0;
    for (int d = 0; queued > 0; ++d, slot = slot + 1 == kRing ? 0 : slot + 1) {
        const std::size_t count = ring.count[slot];
        if (count == 0) {
            continue; // most distances of a network are held by no stop
        }
        // Hops of 1 and of 10 queue into these two; the bucket being taken out gets nothing.
        const std::size_t cheapSlot = slot + 1 < kRing ? slot + 1 : slot + 1 - kRing;
        const std::size_t dearSlot = slot + 10 < kRing ? slot + 10 : slot + 10 - kRing;
        std::uint32_t* const cheapFirst = room + cheapSlot * n;
        std::uint32_t* const dearFirst = room + dearSlot * n;
        std::uint32_t* cheap = cheapFirst + ring.count[cheapSlot];
        std::uint32_t* dear = dearFirst + ring.count[dearSlot];
        const std::uint32_t* const queue = room + slot * n;
        const std::uint32_t* const queueEnd = queue + count;
        for (const std::uint32_t* next = queue; next != queueEnd; ++next) {
            if (Ahead) {
                // The run start and entry of the node 2 k entries on, and the arcs of the one
                // k entries on (whose run start was asked for k entries ago): read now, they
                // have arrived when their turn comes, instead of each waiting for the one
                // before.
                const auto left = static_cast<std::size_t>(queueEnd - next);
                if (left > 2 * kReadAhead) {
                    __builtin_prefetch(&outBegin[next[2 * kReadAhead]]);
                    __builtin_prefetch(&tree[next[2 * kReadAhead]]);
                }
                if (left > kReadAhead) {
                    __builtin_prefetch(&arcs[outBegin[next[kReadAhead]]]);
                }
            }
            const std::uint32_t u = *next;
            if (distanceOf(tree[u]) != d) {
                continue; // settled from the bucket of a lower distance
            }
            // v's entry when the way through u is taken by a cheap hop; a dear one costs nine
            // more (no carry into the predecessor: distances stay below INT_MAX).
            const std::uint64_t cheapEntry =
                (static_cast<std::uint64_t>(u + 1) << 32) | static_cast<std::uint32_t>(d + 1);
            const std::uint32_t last = outBegin[u + 1];
            for (std::uint32_t j = outBegin[u]; j < last; ++j) {
                // Whether a hop lowers a distance follows no pattern a guess could learn (about
                // one hop in three does, mostly the first to reach a node), and cheap and dear
                // hops mix in no order either: both are made by arithmetic and selection, not
                // by branches. v's entry is written back whatever the outcome, unchanged unless
                // the way is strictly cheaper; v is written past the end of both buckets it
                // could join, and the end of the one it joins moves on. Those places lie inside
                // the buckets' room: a bucket of a distance above 0 never holds the start, so at
                // most N - 1 nodes. Equal ways are rarer and stay a branch.
                const std::uint32_t arc = arcs[j];
                const std::uint32_t dearHop = arc >> 31;
                const std::uint32_t v = arc & kToMask;
                const std::uint64_t fresh = cheapEntry + std::uint64_t{9} * dearHop;
                const std::uint64_t held = tree[v];
                const auto through = static_cast<std::uint32_t>(fresh);
                const auto heldDistance = static_cast<std::uint32_t>(held);
                // All ones when the way through u is strictly cheaper (both distances lie
                // between 0 and INT_MAX, so their difference fits an int). Hidden from the
                // optimizer, which would otherwise turn the selections back into a branch.
                auto lower = static_cast<std::uint64_t>(
                    static_cast<std::int64_t>(static_cast<std::int32_t>(through - heldDistance)) >>
                    63);
                asm("" : "+r"(lower));
                tree[v] = held ^ ((held ^ fresh) & lower);
                *cheap = v;
                *dear = v;
                const std::uint32_t queuedHere = static_cast<std::uint32_t>(lower) & 1u;
                const std::uint32_t queuedDear = queuedHere & dearHop;
                dear += queuedDear;
                cheap += queuedHere - queuedDear;
                if (through == heldDistance) [[unlikely]] {
                    // An equally cheap way: the rule of point 4 above.
                    const auto p = static_cast<std::uint32_t>(held >> 32);
                    if (u + 1 < p && (dearHop != 0 || distanceOf(tree[p - 1]) == d)) {
                        tree[v] = fresh;
                    }
                }
            }
        }
        const auto cheapCount = static_cast<std::size_t>(cheap - cheapFirst);
        const auto dearCount = static_cast<std::size_t>(dear - dearFirst);
        queued = queued - count + (cheapCount - ring.count[cheapSlot]) +
                 (dearCount - ring.count[dearSlot]);
        ring.count[cheapSlot] = cheapCount;
        ring.count[dearSlot] = dearCount;
        ring.count[slot] = 0;
    }
    dist.resize(n);
    prev.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        dist[i] = distanceOf(tree[i]);
        prev[i] = static_cast<int>(tree[i] >> 32);
    }
}

void CDijkstra::SettleByHeap(const CNode& start) {
    dist.assign(nodes.size(), kUnreached);
    prev.assign(nodes.size(), 0);
    dist[static_cast<std::size_t>(start.number - 1)] = 0;
    Heap& pending = m_heap;
    pending.clear();
    pending.push_back(PendingKey(0, start.number));
    m_settled.assign(nodes.size(), 0);
    for (int u = ExtractNearest(pending); u != 0; u = ExtractNearest(pending)) {
        const std::size_t first = m_outBegin[static_cast<std::size_t>(u - 1)];
        const std::size_t last = m_outBegin[static_cast<std::size_t>(u)];
        for (std::size_t j = first; j < last; ++j) {
            const auto v = static_cast<int>(m_arcs[j] & kToMask) + 1;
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
            // The edges of the pair are those of p's run that lead to k, in load order: the
            // run's records say which, so only their edges are read.
            const std::uint32_t last = m_edgeBegin[static_cast<std::size_t>(p)];
            const auto to = static_cast<std::uint32_t>(k - 1);
            for (std::uint32_t i = m_edgeBegin[static_cast<std::size_t>(p - 1)]; i < last; ++i) {
                const detail::RunEdge& run = m_runEdges[i];
                if (run.to != to) {
                    continue;
                }
                CEdge& e = edges[run.edge];
                if (!e.onPath) {
                    e.onPath = true;
                    m_marked.push_back(run.edge);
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
