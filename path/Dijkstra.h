#pragma once

#include "base/CString.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <span>
#include <vector>

namespace Path {

// A node record: a stop of the graph, an element of a path list, or the start of a search.
class CNode final {
public:
    virtual ~CNode() = default;
    CNode() = default;
    explicit CNode(int nodeNumber) : number(nodeNumber) {}
    CNode(const CNode&) = default;
    CNode& operator=(const CNode&) = default;

    int route = -1; // preferred route during a search; route of arrival in a path list
    double weight = 1.0;
    int number = 0; // node number, equal to the stop number (1 to N)
};

// One directed edge between two consecutive stops of a route line.
class CEdge final {
public:
    virtual ~CEdge() = default;
    CEdge() = default;
    CEdge(int fromNode, int toNode, int routeNumber)
        : route(routeNumber), to(toNode), from(fromNode) {}
    CEdge(const CEdge&) = default;
    CEdge& operator=(const CEdge&) = default;

    int route = 0;
    bool onPath = false;
    double weight = 1.0;
    int to = 0;
    int from = 0;
};

namespace detail {
// An edge in the run of its `from` node in the edge index of CDijkstra: the place of the node it
// leads to, its route and its place in the edge table. One record, so that the build writes one
// place of memory for each edge.
struct RunEdge {
    std::uint32_t to;
    int route;
    std::uint32_t edge;
    bool operator==(const RunEdge&) const = default;
};
} // namespace detail

// What the search says when the end cannot be reached (or the end is 0).
inline constexpr char16_t kNoPathMessage[] = u"There is no path!";

// The stop graph: node k at position k - 1, edges in the order they were added (never merged),
// and the search tree of the last search.
//
// The tables are filled through AddNode/AddEdge and emptied by Clear. FindPath keeps one search
// tree (dist, prev, lastStart) so that further requests from the same start only walk the tree.
class CDijkstra {
public:
    using Notifier = std::function<void(const CString&)>;

    CDijkstra() = default;
    virtual ~CDijkstra() = default;
    CDijkstra(const CDijkstra&) = delete;
    CDijkstra& operator=(const CDijkstra&) = delete;

    void AddNode(int number);
    void AddEdge(int from, int to, int route);
    void Clear();

    // A route line as AddLines reads it: `count` stops, as node numbers, in travel order.
    struct Line {
        const std::uint32_t* stops = nullptr;
        std::size_t count = 0;
        int route = 0;
    };
    // Runs task(0) .. task(count - 1), on any threads in any order, and returns once all are
    // done; the first exception a task throws is thrown again from it (a loader's thread pool).
    using TaskRunner =
        std::function<void(std::size_t count, const std::function<void(std::size_t)>& task)>;
    // The edges of many route lines at once: an edge for each pair of consecutive stops of each
    // line, the lines in order, carrying the line's route. Leaves every table as
    // AddEdge(stops[j - 1], stops[j], route) called for each pair would, the counts the index
    // build uses included (a number above INT_MAX becomes the negative int of the cast, an end
    // outside the node table). A line of fewer than two stops adds nothing. Without a runner all
    // is done on this thread; with one, the edges are counted and written in tasks of at most
    // 65,536 edges, several at a time. When it throws (out of memory, or the runner throws),
    // nothing was added.
    //
    // `made`: edges the caller appended beforehand as constructed (edges.resize), room for these
    // lines' edges that the tasks write over: so a loader can have one thread grow the table,
    // which cannot be shared out, while its other threads work. Room of another size than the
    // lines need, or with no runner, is taken off the table first; so is all of it on a throw.
    void AddLines(std::span<const Line> lines, const TaskRunner& run = {}, std::size_t made = 0);

    // Cheapest chain of stops from `start.number` to `end`: a hop on an edge of the route
    // `start.route` costs the edge's weight, any other hop ten times as much. Fills `path` in
    // travel order (a copy of `start` first, then one record per further stop carrying the route
    // of the edge that reaches it) and returns the number of records in `path`. An unreachable
    // end, or end 0, leaves the start record alone in `path` and sends kNoPathMessage to the
    // notifier.
    //
    // A start outside 1..N or an end outside 0..N is refused: the result is 0, `path`, the
    // tables and the kept tree stay as they were, and nothing is sent to the notifier.
    int FindPath(const CNode& start, int end, std::list<CNode>& path);

    // How the edge index is built. threads: 0 (as constructed) lets the size of the edge table
    // decide (one thread for a city, a few for a network of hundreds of thousands of edges), any
    // other number is used whatever the size. The threads share out pieces of `pieceEdges`
    // consecutive edges, and AddEdge notes where each piece begins: so a new piece size serves
    // the edges added after Clear (until then, one thread builds). The index is the same either
    // way.
    static constexpr std::uint32_t kPieceEdges = std::uint32_t{1} << 17;
    void SetIndexThreads(unsigned threads, std::uint32_t pieceEdges = kPieceEdges);

    // Where the messages of the search go (the application's message box, stderr of the
    // command line, a test's list). Without one the messages are dropped.
    void SetNotifier(Notifier notifier) { m_notifier = std::move(notifier); }

    // Whether some edge leads from node u to node v, and the cost of the hop from u to v as a
    // search from u would count it (0.0 without such an edge). Nodes outside 1..N have no edges.
    bool HasEdge(int u, int v) const;
    double EdgeCost(int u, int v) const;

    // For the tests that hold one way of filling the tables to another: whether both graphs keep
    // the same counts for the index build (those AddEdge notes), and whether the edge indexes
    // they build (each built now if it is not) are the same, table for table.
    bool SameIndexCounts(const CDijkstra& other) const;
    bool SameIndex(const CDijkstra& other) const;

    std::vector<CNode> nodes;
    std::vector<CEdge> edges;
    std::vector<int> dist;
    std::vector<int> prev;
    int lastStart = -1;

private:
    // Pending nodes of a search whose hops all cost 1 or 10 (every deciding edge weighs 1.0):
    // a ring of buckets, one for each distance from the one being settled to ten beyond it,
    // each a plain array of node numbers in the order they were queued. Every hop costs at
    // least 1, so the bucket of a distance is complete before its first node is taken out. A
    // node is queued each time its distance is lowered; met in the bucket of a distance it has
    // since gone below, it is passed over. The order within a bucket decides nothing: the rule
    // that makes the tree the one of the step-by-step search is applied as each hop is relaxed
    // (Dijkstra.cpp says why it is enough).
    //
    // A node is queued in a bucket at most once, since its distance only goes down, so each
    // bucket has room for every node: bucket k is room[k * nodes .. (k + 1) * nodes - 1], of
    // which the first count[k] entries are queued (a hop also writes its node just past them,
    // where it stays unless the count moves on). The room is never cleared; the pages of the
    // part never used are never touched.
    static constexpr std::size_t kRing = 11;
    struct Buckets {
        std::unique_ptr<std::uint32_t[]> room;
        std::size_t nodes = 0;
        std::array<std::size_t, kRing> count{};
    };
    // Pending nodes of any other search: (distance, node number) packed so that the smallest key
    // is the nearest node, and of equally near ones the smallest number. A node may stand in it
    // more than once; only the entry with its current distance counts.
    using Heap = std::vector<std::uint64_t>;

    void ResetSearch();
    void InitSearch(const CNode& start);
    // Settles every node that the start reaches, nearest first, in one of the two queues.
    // Ahead: the hops of the bucket's next nodes are read a few nodes ahead.
    template <bool Ahead>
    void SettleByBuckets(const CNode& start);
    void SettleByHeap(const CNode& start);
    // Takes the nearest pending node out and returns its number; 0 when no reached node is left
    // pending.
    int ExtractNearest(Heap& pending);
    // Lowers v's distance through u when that is strictly cheaper, and puts v in `pending`.
    void Relax(int u, int v, double cost, Heap& pending);
    void BuildPath(const CNode& start, int end, std::list<CNode>& path);

    // Cost of the hop from node u along the first edge of pair j.
    double HopCost(int u, std::size_t j) const;
    // Position in m_arcs of the pair of edges from u to v, or -1.
    std::ptrdiff_t FindPair(int u, int v) const;
    // Rebuilds the index when the tables changed since it was built.
    void EnsureIndex() const;
    // The threads that build the index of `edgeCount` edges.
    unsigned IndexThreads(std::size_t edgeCount) const;
    // Scatters and packs the runs on `threads` threads; false (nothing usable built) when the
    // counts kept by AddEdge are not those of the table. Reports whether every edge weighs 1.0
    // and whether one is marked.
    bool BuildInParallel(unsigned threads, bool& unitWeights, bool& marked) const;
    // Marks the arcs whose hop is dear for a search that prefers `route`.
    void MarkDearArcs(int route);
    bool HasValidTree(int start) const;

    Notifier m_notifier;
    unsigned m_indexThreads = 0;

    // Index of the edges by their `from` node, built on the first query after AddNode, AddEdge
    // or Clear (or after the tables grew by other means); it copies route and weight of the first
    // edge of each pair, so edges are changed through AddEdge only.
    //
    // A pair is the edges from one node to one other node; its first edge in load order alone
    // decides cost and route. For node u, entries m_outBegin[u - 1] .. m_outBegin[u] - 1 of
    // m_arcs are u's pairs, in the order their first edges were loaded: the node each leads to,
    // less one (its place in the node table), in the low 31 bits, and in the top bit whether its
    // hop is dear (its route is not m_dearFor, the preferred route of the last search by buckets;
    // kNoRoute: not marked yet). m_pairRoutes and m_pairWeights give route and weight of each
    // pair's first edge; m_pairWeights is empty when every edge weighs 1.0, as after a load. The
    // edges that leave u, in load order, are m_runEdges[m_edgeBegin[u - 1]] ..
    // m_runEdges[m_edgeBegin[u] - 1]: where each leads, its route and its place in the edge
    // table; those of a pair are the ones that lead to its node. Edges whose ends lie outside 1..N
    // are left out. m_unitWeights: every pair's deciding edge weighs exactly 1.0.
    static constexpr std::uint32_t kDear = 0x80000000u;
    static constexpr std::uint32_t kToMask = 0x7fffffffu;
    static constexpr long long kNoRoute = -1LL << 40;
    mutable bool m_indexValid = false;
    mutable bool m_unitWeights = false;
    mutable std::size_t m_indexedNodes = 0;
    mutable std::size_t m_indexedEdges = 0;
    mutable long long m_dearFor = kNoRoute;
    mutable std::vector<std::uint32_t> m_outBegin;
    mutable std::vector<std::uint32_t> m_arcs;
    mutable std::vector<int> m_pairRoutes;
    mutable std::vector<double> m_pairWeights;
    mutable std::vector<std::uint32_t> m_edgeBegin;
    mutable std::vector<detail::RunEdge> m_runEdges;

    // Kept by AddNode and AddEdge: entry u counts the edges added from node u to a node added
    // before (entry 0 is not used), m_addedEdges the edges added since Clear. The index build
    // uses these counts when the tables have the sizes they imply, and checks them.
    std::vector<std::uint32_t> m_addedFrom = std::vector<std::uint32_t>(1, 0);
    std::size_t m_addedEdges = 0;
    // Kept by AddEdge for the build by several threads: a copy of m_addedFrom as each piece of
    // m_pieceEdges edges after the first began, one after the other; the edge count at which the
    // next piece begins. m_piecesKept: the copies are those of the tables (no node was added
    // after them, the piece size did not change since Clear).
    std::uint32_t m_pieceEdges = kPieceEdges;
    std::vector<std::uint32_t> m_pieceCounts;
    std::size_t m_nextPiece = kPieceEdges;
    bool m_piecesKept = true;

    // The edges that BuildPath marked since the last ResetSearch. They are all the marks only
    // while m_marksNoted: a rebuilt index means the tables changed, and when marks came with
    // them (the build sees every edge), the next ResetSearch clears every edge.
    mutable bool m_marksNoted = false;
    std::vector<std::uint32_t> m_marked;

    // Working storage of the searches, kept to spare allocations between searches. m_tree:
    // distance and predecessor of each node during a search by buckets.
    std::vector<std::uint64_t> m_tree;
    Buckets m_buckets;
    Heap m_heap;
    std::vector<unsigned char> m_settled;
};

} // namespace Path
