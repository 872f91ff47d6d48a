// The shortest-path search on small graphs drawn by hand: costs, ties, parallel edges, the kept
// tree, the message of an unreachable end, and requests outside the graph.
#include "path/Dijkstra.h"

#include "testing/LiteralDijkstra.h"
#include "testing/SearchChecks.h"
#include "tests/path/GraphFixture.h"

#include <climits>
#include <gtest/gtest.h>
#include <list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Path::CDijkstra;
using Path::CNode;

// Stop numbers of the drawings below.
constexpr int W = 1;
constexpr int X = 2;
constexpr int Y = 3;
constexpr int Z = 4;

using graphfixture::Build;
using graphfixture::E;
using graphfixture::Hop;
using graphfixture::Hops;

std::vector<bool> OnPath(const CDijkstra& g) {
    std::vector<bool> flags;
    for (const auto& e : g.edges) {
        flags.push_back(e.onPath);
    }
    return flags;
}

CNode Start(int number, int route) {
    CNode start(number);
    start.route = route;
    return start;
}

// A graph that records what its search says.
struct Heard {
    CDijkstra graph;
    std::vector<CString> messages;
    Heard() {
        graph.SetNotifier([this](const CString& m) { messages.push_back(m); });
    }
};

const std::vector<CString> kNoPath = {u"There is no path!"};

struct SearchCase {
    const char* name;
    std::vector<E> edges; // on the nodes W, X, Y, Z
    int start;
    int preferred;
    int end;
    std::vector<Hop> path;
    std::vector<bool> onPath;
    bool noPath;
};

// Rows show by name in test listings.
void PrintTo(const SearchCase& row, std::ostream* out) {
    *out << row.name;
}

class SearchCases : public ::testing::TestWithParam<SearchCase> {};

// The fast search and the plain one must both give the drawn answer.
TEST_P(SearchCases, FindsTheCheapestChain) {
    const SearchCase& c = GetParam();
    Heard fast;
    Build(fast.graph, 4, c.edges);
    std::list<CNode> path;
    const int count = fast.graph.FindPath(Start(c.start, c.preferred), c.end, path);
    EXPECT_EQ(count, static_cast<int>(c.path.size()));
    EXPECT_EQ(Hops(path), c.path);
    EXPECT_EQ(OnPath(fast.graph), c.onPath);
    EXPECT_EQ(fast.messages, c.noPath ? kNoPath : std::vector<CString>{});
    EXPECT_EQ(fast.graph.lastStart, c.start);

    CDijkstra plain;
    Build(plain, 4, c.edges);
    std::list<CNode> plainPath;
    std::vector<CString> plainMessages;
    EXPECT_EQ(
        literal::FindPath(plain, Start(c.start, c.preferred), c.end, plainPath, plainMessages),
        count);
    EXPECT_EQ(Hops(plainPath), c.path);
    EXPECT_EQ(OnPath(plain), c.onPath);
    EXPECT_EQ(plainMessages, fast.messages);
    EXPECT_EQ(plain.dist, fast.graph.dist);
    EXPECT_EQ(plain.prev, fast.graph.prev);
}

INSTANTIATE_TEST_SUITE_P(
    Dijkstra, SearchCases,
    ::testing::Values(
        // W -2-> X
        SearchCase{"StartIsTheEnd", {{W, X, 2}}, W, 2, W, {{W, 2}}, {false}, false},
        // W -2-> X -2-> Y, W -5-> Y: two preferred hops (2) beat one other hop (10)
        SearchCase{"PreferredHopsBeatADirectOtherHop",
                   {{W, X, 2}, {X, Y, 2}, {W, Y, 5}},
                   W,
                   2,
                   Y,
                   {{W, 2}, {X, 2}, {Y, 2}},
                   {true, true, false},
                   false},
        // W -7-> X -7-> Y, W -5-> Y: one other hop (10) beats two (20)
        SearchCase{"FewerOtherHopsWin",
                   {{W, X, 7}, {X, Y, 7}, {W, Y, 5}},
                   W,
                   2,
                   Y,
                   {{W, 2}, {Y, 5}},
                   {false, false, true},
                   false},
        // The same graph when the start prefers route 7.
        SearchCase{"PreferredRouteComesWithTheStart",
                   {{W, X, 7}, {X, Y, 7}, {W, Y, 5}},
                   W,
                   7,
                   Y,
                   {{W, 7}, {X, 7}, {Y, 7}},
                   {true, true, false},
                   false},
        // W -5-> X then W -2-> X: the first edge decides cost and route; both are on the path
        SearchCase{"FirstParallelEdgeDecides",
                   {{W, X, 5}, {W, X, 2}},
                   W,
                   2,
                   X,
                   {{W, 2}, {X, 5}},
                   {true, true},
                   false},
        // W -2-> X then W -5-> X
        SearchCase{"PreferredParallelEdgeFirst",
                   {{W, X, 2}, {W, X, 5}},
                   W,
                   2,
                   X,
                   {{W, 2}, {X, 2}},
                   {true, true},
                   false},
        // W -5-> X -5-> Z, W -5-> Y -5-> Z: X and Y tie at 10; X, the smaller number, is settled
        // first and stays Z's predecessor
        SearchCase{"TieGoesToTheSmallerStopNumber",
                   {{W, X, 5}, {W, Y, 5}, {X, Z, 5}, {Y, Z, 5}},
                   W,
                   2,
                   Z,
                   {{W, 2}, {X, 5}, {Z, 5}},
                   {true, false, true, false},
                   false},
        // The same graph with the edges through Y loaded first.
        SearchCase{"TieIgnoresLoadOrder",
                   {{W, Y, 5}, {Y, Z, 5}, {W, X, 5}, {X, Z, 5}},
                   W,
                   2,
                   Z,
                   {{W, 2}, {X, 5}, {Z, 5}},
                   {false, false, true, true},
                   false},
        // X -5-> W: no way from W to X
        SearchCase{"OnlyTheWayBack", {{X, W, 5}}, W, 2, X, {{W, 2}}, {false}, true},
        // W -2-> X
        SearchCase{"EndZero", {{W, X, 2}}, W, 2, 0, {{W, 2}}, {false}, true},
        // W -2-> W, W -5-> X: the loop is never a way anywhere
        SearchCase{
            "SelfLoop", {{W, W, 2}, {W, X, 5}}, W, 2, X, {{W, 2}, {X, 5}}, {false, true}, false},
        // Z stands alone
        SearchCase{
            "StopOnNoLine", {{W, X, 2}, {X, Y, 2}}, W, 2, Z, {{W, 2}}, {false, false}, true}),
    [](const auto& row) { return std::string(row.param.name); });

// W -2-> X -2-> Y, W -5-> Y
class KeptTree : public ::testing::Test {
protected:
    void SetUp() override { Build(h.graph, 4, {{W, X, 2}, {X, Y, 2}, {W, Y, 5}}); }
    Heard h;
};

TEST_F(KeptTree, FurtherRequestFromTheSameStartWalksTheKeptTree) {
    std::list<CNode> first;
    ASSERT_EQ(h.graph.FindPath(Start(W, 2), X, first), 2);
    const std::vector<int> dist = h.graph.dist;

    // Preferring route 5 now would make W -> Y a single cheap hop, but the tree of route 2 is kept.
    CNode again = Start(W, 5);
    again.weight = 3.5;
    std::list<CNode> second;
    EXPECT_EQ(h.graph.FindPath(again, Y, second), 3);
    EXPECT_EQ(Hops(second), (std::vector<Hop>{{W, 5}, {X, 2}, {Y, 2}}));
    EXPECT_EQ(second.front().weight, 3.5); // the start record as handed in
    EXPECT_EQ(h.graph.dist, dist);
    for (const CNode& node : h.graph.nodes) {
        EXPECT_EQ(node.route, 2);
    }
    // Both paths stay marked.
    EXPECT_EQ(OnPath(h.graph), (std::vector<bool>{true, true, false}));
    EXPECT_TRUE(h.messages.empty());
}

TEST_F(KeptTree, AnotherStartReplacesTheTreeAndItsMarks) {
    std::list<CNode> path;
    h.graph.FindPath(Start(W, 2), Y, path);
    path.clear();
    EXPECT_EQ(h.graph.FindPath(Start(X, 5), Y, path), 2);
    EXPECT_EQ(Hops(path), (std::vector<Hop>{{X, 5}, {Y, 2}}));
    EXPECT_EQ(h.graph.lastStart, X);
    EXPECT_EQ(h.graph.dist, (std::vector<int>{INT_MAX, 0, 10, INT_MAX}));
    EXPECT_EQ(h.graph.prev, (std::vector<int>{0, 0, X, 0}));
    EXPECT_EQ(OnPath(h.graph), (std::vector<bool>{false, true, false}));
}

TEST_F(KeptTree, ReloadComputesAFreshTreeFromTheSameStart) {
    std::list<CNode> path;
    h.graph.FindPath(Start(W, 2), Y, path);
    // W -7-> Y -7-> X
    Build(h.graph, 3, {{W, Y, 7}, {Y, X, 7}});
    EXPECT_EQ(h.graph.lastStart, -1);
    EXPECT_TRUE(h.graph.dist.empty());
    path.clear();
    EXPECT_EQ(h.graph.FindPath(Start(W, 2), X, path), 3);
    EXPECT_EQ(Hops(path), (std::vector<Hop>{{W, 2}, {Y, 7}, {X, 7}}));
    EXPECT_EQ(h.graph.dist, (std::vector<int>{0, 20, 10}));
}

TEST_F(KeptTree, EdgeAddedAfterASearchCountsForTheNextTree) {
    std::list<CNode> path;
    h.graph.FindPath(Start(W, 2), Y, path);
    h.graph.AddEdge(Y, Z, 2);
    path.clear();
    EXPECT_EQ(h.graph.FindPath(Start(X, 2), Z, path), 3);
    EXPECT_EQ(Hops(path), (std::vector<Hop>{{X, 2}, {Y, 2}, {Z, 2}}));
    EXPECT_TRUE(h.graph.HasEdge(Y, Z));
}

TEST(Dijkstra, UnreachableEndWithoutNotifierStillAnswersTheStart) {
    CDijkstra g;
    // X -5-> W
    Build(g, 2, {{X, W, 5}});
    std::list<CNode> path;
    EXPECT_EQ(g.FindPath(Start(W, 2), X, path), 1);
    EXPECT_EQ(Hops(path), (std::vector<Hop>{{W, 2}}));
}

struct OutOfRange {
    const char* name;
    int start;
    int end;
};

// Rows show by name in test listings.
void PrintTo(const OutOfRange& row, std::ostream* out) {
    *out << row.name;
}

class RefusedRequest : public ::testing::TestWithParam<OutOfRange> {};

// A request outside the graph changes nothing: no tree, no marks, no message, no record.
TEST_P(RefusedRequest, LeavesEverythingAsItWas) {
    Heard h;
    // W -2-> X -2-> Y, Z alone
    Build(h.graph, 4, {{W, X, 2}, {X, Y, 2}});
    std::list<CNode> earlier;
    ASSERT_EQ(h.graph.FindPath(Start(X, 5), Y, earlier), 2);
    const std::vector<int> dist = h.graph.dist;
    const std::vector<int> prev = h.graph.prev;
    const std::vector<bool> marks = OnPath(h.graph);

    std::list<CNode> path = {Start(Z, 9)};
    EXPECT_EQ(h.graph.FindPath(Start(GetParam().start, 2), GetParam().end, path), 0);
    EXPECT_EQ(Hops(path), (std::vector<Hop>{{Z, 9}}));
    EXPECT_EQ(h.graph.lastStart, X);
    EXPECT_EQ(h.graph.dist, dist);
    EXPECT_EQ(h.graph.prev, prev);
    EXPECT_EQ(OnPath(h.graph), marks);
    for (const CNode& node : h.graph.nodes) {
        EXPECT_EQ(node.route, 5);
    }
    EXPECT_TRUE(h.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Dijkstra, RefusedRequest,
    ::testing::Values(OutOfRange{"StartZero", 0, Y}, OutOfRange{"StartNegative", -3, Y},
                      OutOfRange{"StartPastTheLastStop", 5, Y},
                      OutOfRange{"StartLargest", INT_MAX, Y}, OutOfRange{"EndNegative", W, -1},
                      OutOfRange{"EndPastTheLastStop", W, 5}, OutOfRange{"EndSmallest", W, INT_MIN},
                      OutOfRange{"BothOutside", 7, 7}),
    [](const auto& row) { return std::string(row.param.name); });

// Ends of edges changed in the table by hand after AddEdge added them (the index counts on the
// counts AddEdge kept): whether the index is built by one thread or by several sharing out pieces
// of two edges, it is that of the table as it is, and every answer is the plain search's.
//   0: W -2-> X   1: X -2-> Y   2: W -5-> Y   3: Y -2-> Z   4: X -7-> Z   5: Z -5-> W
// (and in some rows a seventh edge from node 0, which no count holds)
struct ChangedEnds {
    const char* name;
    bool edgeFromZero; // a seventh edge, 0 -2-> X, added before the change
    std::vector<std::pair<std::size_t, std::pair<int, int>>> changes; // edge, its new from and to
};

void PrintTo(const ChangedEnds& row, std::ostream* out) {
    *out << row.name;
}

class EdgesChangedByHand : public ::testing::TestWithParam<ChangedEnds> {};

TEST_P(EdgesChangedByHand, TheIndexIsThatOfTheTableAsItIs) {
    const std::vector<E> edges = {{W, X, 2}, {X, Y, 2}, {W, Y, 5}, {Y, Z, 2}, {X, Z, 7}, {Z, W, 5}};
    for (const unsigned threads : {1u, 2u}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads");
        Heard h;
        CDijkstra plain;
        h.graph.SetIndexThreads(threads, 2);
        for (CDijkstra* g : {&h.graph, &plain}) {
            Build(*g, 4, edges);
            if (GetParam().edgeFromZero) {
                g->AddEdge(0, X, 2);
            }
            for (const auto& [edge, ends] : GetParam().changes) {
                g->edges[edge].from = ends.first;
                g->edges[edge].to = ends.second;
            }
        }
        // (HasEdge and EdgeCost see no edge to or from a node outside the table.)
        for (int u = W; u <= Z; ++u) {
            for (int v = W; v <= Z; ++v) {
                CNode ru(u);
                CNode rv(v);
                ru.route = -1;
                EXPECT_EQ(h.graph.HasEdge(u, v), literal::HasEdge(plain, ru, rv)) << u << "->" << v;
                EXPECT_EQ(h.graph.EdgeCost(u, v), literal::EdgeCost(plain, ru, rv))
                    << u << "->" << v;
            }
        }
        std::vector<CString> messages;
        for (int start = W; start <= Z; ++start) {
            for (int end = 0; end <= Z; ++end) {
                SCOPED_TRACE(::testing::Message() << start << " to " << end);
                std::list<CNode> fast;
                std::list<CNode> slow;
                ASSERT_EQ(h.graph.FindPath(Start(start, 2), end, fast),
                          literal::FindPath(plain, Start(start, 2), end, slow, messages));
                ASSERT_TRUE(testsupport::SameRecords(fast, slow));
                ASSERT_EQ(h.messages, messages);
                ASSERT_TRUE(testsupport::SameTables(h.graph, plain));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Dijkstra, EdgesChangedByHand,
    ::testing::Values(
        ChangedEnds{"NothingChanged", false, {}},
        // X -2-> Y becomes Z -2-> Y: Z has an edge more than counted, X one less.
        ChangedEnds{"FromMovedToAnotherStop", false, {{1, {Z, Y}}}},
        // W -5-> Y leads nowhere now: one edge fewer than counted is in the table.
        ChangedEnds{"ToMovedOffTheTable", false, {{2, {W, 0}}}},
        ChangedEnds{"FromMovedOffTheTable", false, {{0, {9, X}}}},
        // The edge from node 0, which no count holds, leaves W now.
        ChangedEnds{"FromMovedOntoTheTable", true, {{6, {W, Z}}}},
        // The counts of each stop are right, and so are those of each piece of two edges.
        ChangedEnds{"StartsSwappedWithinAPiece", false, {{0, {X, X}}, {1, {W, Y}}}},
        // The counts of each stop are right, but not those of the pieces.
        ChangedEnds{"StartsSwappedAcrossPieces", false, {{0, {X, X}}, {4, {W, Z}}}},
        ChangedEnds{"ToChangedOnly", false, {{3, {Y, W}}, {5, {Z, Z}}}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Dijkstra, EmptyGraphRefusesEveryStart) {
    Heard h;
    std::list<CNode> path;
    EXPECT_EQ(h.graph.FindPath(Start(1, 2), 0, path), 0);
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(h.graph.lastStart, -1);
    EXPECT_TRUE(h.messages.empty());
}

// Edges the loader never makes (ends outside 1..N) take no part in a search.
TEST(Dijkstra, EdgesLeavingTheNodeTableAreIgnored) {
    CDijkstra g;
    // W -2-> X, plus edges from or to nodes 0, -1 and 9 that do not exist
    Build(g, 2, {{W, 9, 2}, {0, X, 2}, {X, -1, 2}, {W, X, 5}, {INT_MIN, INT_MAX, 2}});
    std::list<CNode> path;
    EXPECT_EQ(g.FindPath(Start(W, 2), X, path), 2);
    EXPECT_EQ(Hops(path), (std::vector<Hop>{{W, 2}, {X, 5}}));
    EXPECT_EQ(OnPath(g), (std::vector<bool>{false, false, false, true, false}));
    EXPECT_FALSE(g.HasEdge(W, 9));
    EXPECT_FALSE(g.HasEdge(0, X));
    EXPECT_EQ(g.EdgeCost(0, X), 0.0);
}

} // namespace
