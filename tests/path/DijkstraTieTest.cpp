// Equally cheap ways into a stop. The search keeps stops of one distance in the order they were
// reached, not by number, and settles equal ways as it relaxes each hop: of two equal ways the one
// from the nearer stop wins (its last hop is the dear one), and between equally near stops the
// smaller number. Each graph below is drawn so that the order of reaching differs from the number
// order, or hop costs or parallel edges decide; every row gives the predecessor drawn by hand
// and must also leave exactly the plain search's tables.
#include "path/Dijkstra.h"
#include "testing/LiteralDijkstra.h"
#include "testing/SearchChecks.h"
#include "tests/path/GraphFixture.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <gtest/gtest.h>
#include <list>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using Path::CDijkstra;
using Path::CNode;

using graphfixture::Build;
using graphfixture::E;
using graphfixture::Hop;
using graphfixture::Hops;

// Route 2 is preferred in every row: its hops cost 1, any other route's 10.
CNode Start(int number) {
    CNode start(number);
    start.route = 2;
    return start;
}

struct TieCase {
    const char* name;
    int nodes;
    std::vector<E> edges; // in load order
    int end;              // searched from stop 1
    int distance;         // of the end
    int predecessor;      // of the end
    std::vector<Hop> path;
    std::vector<bool> onPath;
};

void PrintTo(const TieCase& row, std::ostream* out) {
    *out << row.name;
}

class EqualWays : public ::testing::TestWithParam<TieCase> {};

TEST_P(EqualWays, KeepThePredecessorOfThePlainSearch) {
    const TieCase& c = GetParam();
    CDijkstra fast;
    Build(fast, c.nodes, c.edges);
    std::vector<CString> messages;
    fast.SetNotifier([&](const CString& m) { messages.push_back(m); });
    std::list<CNode> path;
    EXPECT_EQ(fast.FindPath(Start(1), c.end, path), static_cast<int>(c.path.size()));
    ASSERT_EQ(fast.dist.size(), static_cast<std::size_t>(c.nodes));
    const auto end = static_cast<std::size_t>(c.end - 1);
    EXPECT_EQ(fast.dist[end], c.distance);
    EXPECT_EQ(fast.prev[end], c.predecessor);
    EXPECT_EQ(Hops(path), c.path);
    std::vector<bool> marks;
    for (const Path::CEdge& e : fast.edges) {
        marks.push_back(e.onPath);
    }
    EXPECT_EQ(marks, c.onPath);
    EXPECT_TRUE(messages.empty());

    CDijkstra plain;
    Build(plain, c.nodes, c.edges);
    std::list<CNode> plainPath;
    std::vector<CString> plainMessages;
    literal::FindPath(plain, Start(1), c.end, plainPath, plainMessages);
    EXPECT_TRUE(testsupport::SameRecords(path, plainPath));
    EXPECT_TRUE(testsupport::SameTables(fast, plain));
}

INSTANTIATE_TEST_SUITE_P(
    Dijkstra, EqualWays,
    ::testing::Values(
        //   1 --2--> 5 --2--> 6        5 is reached before 3 (its edge was loaded first), so it
        //   1 --2--> 3 --2--> 6        reaches 6 first; 3, as near, replaces it.
        TieCase{"TheSmallerOfTwoEquallyNearStopsWins",
                6,
                {{1, 5, 2}, {1, 3, 2}, {5, 6, 2}, {3, 6, 2}},
                6,
                2,
                3,
                {{1, 2}, {3, 2}, {6, 2}},
                {false, true, false, true}},
        //   1 --2--> 9, 3, 7 (in that order) --2--> 10: the smallest of the three wins, though
        //   it is neither the first nor the last to reach 10.
        TieCase{"TheSmallestOfThreeWins",
                10,
                {{1, 9, 2}, {1, 3, 2}, {1, 7, 2}, {9, 10, 2}, {3, 10, 2}, {7, 10, 2}},
                10,
                2,
                3,
                {{1, 2}, {3, 2}, {10, 2}},
                {false, true, false, false, true, false}},
        //   1 --2--> 8 --7--> 5        8 (at 1) and 2 (at 10) both reach 5 at 11. 8 is nearer:
        //   1 --7--> 2 --2--> 5        it keeps 5, although 2 has the smaller number and is
        //                              settled later, while 5 still waits.
        TieCase{"TheWayWhoseLastHopIsDearWinsOverASmallerNumber",
                8,
                {{1, 8, 2}, {1, 2, 7}, {8, 5, 7}, {2, 5, 2}},
                5,
                11,
                8,
                {{1, 2}, {8, 2}, {5, 7}},
                {true, false, true, false}},
        //   1 --2--> 6, 5 --7--> 7     6 and 5 (at 1) reach 7 at 11 by dear hops, 2 (at 10) by a
        //   1 --7--> 2 --2--> 7        cheap one: of the nearer two the smaller number wins;
        //                              2, the smallest of all, does not.
        TieCase{"EquallyNearDearWaysGoByNumberAndBeatTheCheapHop",
                7,
                {{1, 6, 2}, {1, 5, 2}, {1, 2, 7}, {6, 7, 7}, {5, 7, 7}, {2, 7, 2}},
                7,
                11,
                5,
                {{1, 2}, {5, 2}, {7, 7}},
                {false, true, false, false, true, false}},
        //   1 --7--> 8                 8 is reached at 10 first, then lowered to 3 by 5 (whose
        //   1 --2--> 6 --2--> 5, 4     way was found first) and tied by 4: the tie is settled
        //   5, 4 --2--> 8              among the ways of the lowered distance alone.
        TieCase{"ATieAfterTheDistanceWasLowered",
                8,
                {{1, 8, 7}, {1, 6, 2}, {6, 5, 2}, {6, 4, 2}, {5, 8, 2}, {4, 8, 2}},
                8,
                3,
                4,
                {{1, 2}, {6, 2}, {4, 2}, {8, 2}},
                {false, true, false, true, false, true}},
        //   3 => 4: route 5, then route 2. Only the first edge counts, so the hop costs 10 and
        //   3 (reached first) ties with 2, whose edge to 4 is also dear: 2 wins by number. Were
        //   the later edge of route 2 counted, 4 would be at 2 through 3.
        TieCase{"AParallelEdgeOfThePreferredRouteDoesNotMakeTheHopCheap",
                4,
                {{1, 3, 2}, {1, 2, 2}, {3, 4, 5}, {3, 4, 2}, {2, 4, 7}},
                4,
                11,
                2,
                {{1, 2}, {2, 2}, {4, 7}},
                {false, true, false, false, true}},
        //   3 => 4: route 2, then route 5: the hop costs 1 and 4 goes through 3, not through 2
        //   (a dear hop). Both edges of the pair are marked; the first gives 4's route.
        TieCase{"AParallelEdgeOfAnotherRouteDoesNotMakeTheHopDear",
                4,
                {{1, 3, 2}, {1, 2, 2}, {3, 4, 2}, {3, 4, 5}, {2, 4, 7}},
                4,
                2,
                3,
                {{1, 2}, {3, 2}, {4, 2}},
                {true, false, true, true, false}},
        //   2 => 4: route 7, then route 2, so 2's hop is dear and 3 (cheap) wins alone. Were the
        //   later edge counted, 2 would tie with 3 and win by number.
        TieCase{"TheFirstEdgeOfTheRivalPairDecidesToo",
                4,
                {{1, 3, 2}, {1, 2, 2}, {3, 4, 2}, {2, 4, 7}, {2, 4, 2}},
                4,
                2,
                3,
                {{1, 2}, {3, 2}, {4, 2}},
                {true, false, true, false, false}}),
    [](const auto& row) { return std::string(row.param.name); });

// Graphs full of ties: every stop a few hops from the start along many equally long ways, the
// edges loaded in an order that has nothing to do with the numbers, and parallel edges of the
// preferred route after another one. Every tree, to every end, must be the plain search's.
TEST(DijkstraTies, ManyTiesInRandomOrderAgreeWithThePlainSearch) {
    std::mt19937 rng(16);
    int ties = 0;
    for (int round = 0; round < 40; ++round) {
        const int n = std::uniform_int_distribution<int>(8, 36)(rng);
        const int layers = 4;
        std::vector<E> edges;
        // Stops 2..n fall into layers; every stop of a layer leads to a few of the next.
        std::vector<int> layer(static_cast<std::size_t>(n + 1), 0);
        for (int k = 2; k <= n; ++k) {
            layer[static_cast<std::size_t>(k)] = std::uniform_int_distribution<int>(1, layers)(rng);
        }
        for (int k = 1; k <= n; ++k) {
            for (int v = 2; v <= n; ++v) {
                if (layer[static_cast<std::size_t>(v)] == layer[static_cast<std::size_t>(k)] + 1 &&
                    std::bernoulli_distribution(0.5)(rng)) {
                    const int route = std::bernoulli_distribution(0.5)(rng) ? 2 : 7;
                    edges.push_back({k, v, route});
                    if (std::bernoulli_distribution(0.15)(rng)) {
                        edges.push_back({k, v, route == 2 ? 7 : 2});
                    }
                }
            }
        }
        std::shuffle(edges.begin(), edges.end(), rng);
        CDijkstra fast;
        CDijkstra plain;
        Build(fast, n, edges);
        Build(plain, n, edges);
        std::vector<CString> fastMessages;
        std::vector<CString> plainMessages;
        fast.SetNotifier([&](const CString& m) { fastMessages.push_back(m); });
        for (int end = 0; end <= n; ++end) {
            SCOPED_TRACE(::testing::Message() << "round " << round << ", to " << end);
            std::list<CNode> a;
            std::list<CNode> b;
            ASSERT_EQ(fast.FindPath(Start(1), end, a),
                      literal::FindPath(plain, Start(1), end, b, plainMessages));
            ASSERT_TRUE(testsupport::SameRecords(a, b));
            ASSERT_EQ(fastMessages, plainMessages);
        }
        ASSERT_TRUE(testsupport::SameTables(fast, plain));
        for (const E& e : edges) {
            const auto from = static_cast<std::size_t>(e.from - 1);
            const auto to = static_cast<std::size_t>(e.to - 1);
            if (fast.dist[from] != INT_MAX && fast.prev[to] != e.from &&
                static_cast<double>(fast.dist[from]) + fast.EdgeCost(e.from, e.to) ==
                    static_cast<double>(fast.dist[to])) {
                ++ties;
            }
        }
    }
    EXPECT_GT(ties, 200); // the graphs are made of ties
}

} // namespace
