// Searches where the order of settling decides the tree: equally near nodes met in an order other
// than their numbers, ties between nodes of different distances, distances lowered after a first
// way was found, ways longer than ten hops, and graphs whose edges weigh other than 1.0. Every
// answer is drawn by hand and checked against the plain search too, table by table.
#include "path/Dijkstra.h"
#include "testing/LiteralDijkstra.h"
#include "testing/SearchChecks.h"
#include "tests/path/GraphFixture.h"

#include <climits>
#include <cstddef>
#include <gtest/gtest.h>
#include <iterator>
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

CNode Start(int number, int route) {
    CNode start(number);
    start.route = route;
    return start;
}

// A chain of hops of one route through the given stops, in order.
std::vector<E> Chain(const std::vector<int>& stops, int route) {
    std::vector<E> edges;
    for (std::size_t i = 1; i < stops.size(); ++i) {
        edges.push_back({stops[i - 1], stops[i], route});
    }
    return edges;
}

std::vector<E> Join(std::vector<E> a, const std::vector<E>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct OrderCase {
    const char* name;
    int nodes;
    std::vector<E> edges;
    int end; // from stop 1, preferred route 2
    std::vector<Hop> path;
    int distance; // of the end
};

void PrintTo(const OrderCase& row, std::ostream* out) {
    *out << row.name;
}

class SettlingOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(SettlingOrder, GivesTheDrawnPathAndThePlainSearchTables) {
    const OrderCase& c = GetParam();
    CDijkstra fast;
    Build(fast, c.nodes, c.edges);
    std::list<CNode> path;
    const int count = fast.FindPath(Start(1, 2), c.end, path);
    EXPECT_EQ(count, static_cast<int>(c.path.size()));
    EXPECT_EQ(Hops(path), c.path);
    ASSERT_EQ(fast.dist.size(), static_cast<std::size_t>(c.nodes));
    EXPECT_EQ(fast.dist[static_cast<std::size_t>(c.end - 1)], c.distance);

    CDijkstra plain;
    Build(plain, c.nodes, c.edges);
    std::list<CNode> plainPath;
    std::vector<CString> messages;
    EXPECT_EQ(literal::FindPath(plain, Start(1, 2), c.end, plainPath, messages), count);
    EXPECT_EQ(Hops(plainPath), c.path);
    EXPECT_TRUE(testsupport::SameTables(fast, plain));
    EXPECT_TRUE(messages.empty());
}

// Chains for the ring: 1 to 12 on route 7 (ten per hop), 1, 13, 14, ..., 33, 12 on route 2 (one
// per hop, 22 hops), and 1, 34, ..., 54, 12 on route 2 as well, also 22 hops but through larger
// numbers.
const std::vector<int> kDearChain = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
std::vector<int> CheapChain(int first, int last) {
    std::vector<int> stops = {1};
    for (int k = first; k <= last; ++k) {
        stops.push_back(k);
    }
    stops.push_back(12);
    return stops;
}

std::vector<Hop> ChainHops(const std::vector<int>& stops, int route) {
    std::vector<Hop> hops = {{stops.front(), 2}};
    for (std::size_t i = 1; i < stops.size(); ++i) {
        hops.push_back({stops[i], route});
    }
    return hops;
}

INSTANTIATE_TEST_SUITE_P(
    Dijkstra, SettlingOrder,
    ::testing::Values(
        // 6 is met at 11 (through 4) before 5 is (through 2); both reach 7 at 12. Of the equally
        // near 5 and 6, 5 is settled first and stays the predecessor of 7.
        OrderCase{"EquallyNearNodesSettleByNumberNotByArrival",
                  7,
                  {{1, 4, 2}, {4, 6, 7}, {1, 2, 7}, {2, 5, 2}, {6, 7, 2}, {5, 7, 2}},
                  7,
                  {{1, 2}, {2, 7}, {5, 2}, {7, 2}},
                  12},
        // 8 is reached at 11 through 9 (at 1, one dear hop) and through 2 (at 10, one cheap
        // hop). 9 is nearer, so settled first, although 2 has the smaller number.
        OrderCase{"TheNearerOfTwoEqualWaysKeepsTheNode",
                  9,
                  {{1, 9, 2}, {9, 8, 7}, {1, 2, 7}, {2, 8, 2}},
                  8,
                  {{1, 2}, {9, 2}, {8, 7}},
                  11},
        // 2 is first reached at 10 directly, then lowered to 3 through 3 and 4; what lies
        // beyond 2 is reached from its final distance.
        OrderCase{"ALoweredNodeIsSettledAtItsFinalDistance",
                  6,
                  {{1, 2, 7}, {1, 3, 2}, {3, 4, 2}, {4, 2, 2}, {2, 5, 2}, {2, 6, 7}},
                  6,
                  {{1, 2}, {3, 2}, {4, 2}, {2, 2}, {6, 7}},
                  13},
        // Eleven dear hops (110) lose to 22 cheap ones (22); the distances run far past the
        // ten beyond the nearest that the ring holds at a time.
        OrderCase{"LongWaysRunPastTheRing", 33,
                  Join(Chain(kDearChain, 7), Chain(CheapChain(13, 33), 2)), 12,
                  ChainHops(CheapChain(13, 33), 2), 22},
        // Two cheap chains of 22 hops reach 12 at the same distance: the one through smaller
        // numbers was settled first at every step, so it keeps 12 whichever was loaded first.
        OrderCase{"EqualLongWaysKeepTheSmallerNumbers", 54,
                  Join(Chain(CheapChain(34, 54), 2), Chain(CheapChain(13, 33), 2)), 12,
                  ChainHops(CheapChain(13, 33), 2), 22},
        // The hop from 1 to 2 costs 10 (route 5 comes first), so the way through 3 (two cheap
        // hops) wins although a preferred edge also joins 1 and 2.
        OrderCase{"TheFirstEdgeOfAPairDecidesInBuckets",
                  3,
                  {{1, 2, 5}, {1, 2, 2}, {1, 3, 2}, {3, 2, 2}},
                  2,
                  {{1, 2}, {3, 2}, {2, 2}},
                  2},
        // Only the first edge of each pair counts, so a later edge of weight 0 leaves the hop
        // costs at 1 and 10.
        OrderCase{"ALaterEdgeOfAnotherWeightChangesNothing",
                  3,
                  {{1, 2, 7}, {1, 2, 7, 0.0}, {1, 3, 2}, {3, 2, 2}},
                  2,
                  {{1, 2}, {3, 2}, {2, 2}},
                  2},
        // Weight 0: 2 is as near as the start, and 3 is reached at 0 through it, not at 1
        // directly.
        OrderCase{"ZeroWeightHopsCostNothing",
                  3,
                  {{1, 2, 2, 0.0}, {1, 3, 2}, {2, 3, 7, 0.0}},
                  3,
                  {{1, 2}, {2, 2}, {3, 7}},
                  0},
        // Weight 0.5: the sums 0.5 are stored as 0, so 3 is reached at 0 through 2 and not at
        // 5 (a route 5 hop of 0.5 costs 5) directly.
        OrderCase{"HalfWeightsAreStoredTruncated",
                  3,
                  {{1, 2, 2, 0.5}, {1, 3, 5, 0.5}, {2, 3, 2, 0.5}},
                  3,
                  {{1, 2}, {2, 2}, {3, 2}},
                  0},
        // Weights 2.5 and 3: three cheap hops, stored truncated at each stop (2, 5, 7), beat one
        // dear hop of weight 3 (30).
        OrderCase{"OtherWeightsScaleTheHops",
                  4,
                  {{1, 2, 2, 2.5}, {2, 3, 2, 3.0}, {3, 4, 2, 2.5}, {1, 4, 7, 3.0}},
                  4,
                  {{1, 2}, {2, 2}, {3, 2}, {4, 2}},
                  7}),
    [](const auto& row) { return std::string(row.param.name); });

// ---- Marks of earlier trees ------------------------------------------------------------------

std::vector<bool> Marks(const CDijkstra& g) {
    std::vector<bool> marks;
    for (const auto& e : g.edges) {
        marks.push_back(e.onPath);
    }
    return marks;
}

// The same requests on a fast and a plain copy; the marks after each must agree and match.
struct MarkStep {
    int start;
    int end;
    std::vector<bool> marks;
};

void RunMarkSteps(CDijkstra& fast, CDijkstra& plain, const std::vector<MarkStep>& steps) {
    for (const MarkStep& step : steps) {
        SCOPED_TRACE(::testing::Message() << step.start << " to " << step.end);
        std::list<CNode> a;
        std::list<CNode> b;
        std::vector<CString> messages;
        fast.FindPath(Start(step.start, 2), step.end, a);
        literal::FindPath(plain, Start(step.start, 2), step.end, b, messages);
        EXPECT_EQ(Marks(fast), step.marks);
        EXPECT_EQ(Marks(plain), step.marks);
    }
}

// 1 -> 2 -> 3 -> 4 on route 2, and 4 -> 1 on route 5.
const std::vector<E> kRing4 = {{1, 2, 2}, {2, 3, 2}, {3, 4, 2}, {4, 1, 5}};

TEST(DijkstraMarks, ANewTreeClearsTheMarksOfEveryPathOfTheLastOne) {
    CDijkstra fast;
    CDijkstra plain;
    Build(fast, 4, kRing4);
    Build(plain, 4, kRing4);
    RunMarkSteps(fast, plain,
                 {{1, 2, {true, false, false, false}},
                  {1, 4, {true, true, true, false}}, // the kept tree: marks add up
                  {4, 1, {false, false, false, true}},
                  {3, 3, {false, false, false, false}}});
}

// An edge put in the table by hand, already marked, is cleared by the next tree like any other.
TEST(DijkstraMarks, ANewTreeClearsMarksThatCameWithTheTables) {
    CDijkstra fast;
    CDijkstra plain;
    Build(fast, 4, kRing4);
    Build(plain, 4, kRing4);
    RunMarkSteps(fast, plain, {{1, 3, {true, true, false, false}}});
    for (CDijkstra* g : {&fast, &plain}) {
        Path::CEdge marked(2, 4, 7);
        marked.onPath = true;
        g->edges.push_back(marked);
    }
    RunMarkSteps(fast, plain,
                 {{1, 2, {true, true, false, false, true}}, // the kept tree, the table as it is
                  {2, 4, {false, true, true, false, false}}});
}

// A mark set by hand in a freshly filled table, the table's size unchanged: the first tree
// clears it like any other.
TEST(DijkstraMarks, AMarkSetByHandBeforeTheFirstTreeIsCleared) {
    CDijkstra fast;
    CDijkstra plain;
    Build(fast, 4, kRing4);
    Build(plain, 4, kRing4);
    fast.edges[3].onPath = true;
    plain.edges[3].onPath = true;
    RunMarkSteps(fast, plain, {{1, 2, {true, false, false, false}}});
}

// ---- Networks of route lines ----------------------------------------------------------------

struct LineNetwork {
    int nodes = 0;
    std::vector<E> edges;
};

// Lines of `stopsPerLine` stops drawn from `nodes` stops, each with its return line, route numbers
// from a few (2 among them), stops shared between lines, now and then a stop named twice in a row.
LineNetwork MakeLines(std::mt19937& rng, int nodes, int lines, int stopsPerLine) {
    constexpr int kRoutes[] = {2, 3, 5, 7, 9, 11};
    std::uniform_int_distribution<int> stop(1, nodes);
    std::uniform_int_distribution<std::size_t> route(0, std::size(kRoutes) - 1);
    std::bernoulli_distribution repeat(0.03);
    LineNetwork network;
    network.nodes = nodes;
    for (int l = 0; l < lines; ++l) {
        std::vector<int> stops;
        for (int s = 0; s < stopsPerLine; ++s) {
            stops.push_back(!stops.empty() && repeat(rng) ? stops.back() : stop(rng));
        }
        const int number = kRoutes[route(rng)];
        network.edges = Join(network.edges, Chain(stops, number));
        network.edges = Join(network.edges, Chain({stops.rbegin(), stops.rend()}, number));
    }
    return network;
}

// A stop without a self-loop: a self-loop there never lies on a cheapest way.
int StopWithoutSelfLoop(const LineNetwork& network) {
    for (int k = 1; k <= network.nodes; ++k) {
        bool loop = false;
        for (const E& e : network.edges) {
            loop = loop || (e.from == k && e.to == k);
        }
        if (!loop) {
            return k;
        }
    }
    return 0;
}

// The same networks searched twice: as loaded, and with one self-loop of weight 2.0 added, which
// changes no cheapest way but takes the search off the ring of buckets onto the heap. Trees,
// paths and marks must agree for every start.
TEST(DijkstraLineNetworks, BucketsAndHeapGiveTheSameTrees) {
    std::mt19937 rng(41);
    int paths = 0;
    for (int round = 0; round < 3; ++round) {
        const LineNetwork network = MakeLines(rng, 600, 40, 30);
        const int loopAt = StopWithoutSelfLoop(network);
        ASSERT_NE(loopAt, 0);
        CDijkstra unit;
        CDijkstra weighted;
        Build(unit, network.nodes, network.edges);
        Build(weighted, network.nodes, Join(network.edges, {{loopAt, loopAt, 2, 2.0}}));
        // Each request has another start than the one before, so each computes a tree.
        for (const int preferred : {2, 5, -1}) {
            for (int start = 1; start <= network.nodes; start += 7) {
                SCOPED_TRACE(::testing::Message() << "round " << round << ", start " << start
                                                  << ", route " << preferred);
                const int end = 1 + (start * 13 + 600 + preferred) % network.nodes;
                std::list<CNode> a;
                std::list<CNode> b;
                ASSERT_EQ(unit.FindPath(Start(start, preferred), end, a),
                          weighted.FindPath(Start(start, preferred), end, b));
                ASSERT_EQ(Hops(a), Hops(b));
                ASSERT_EQ(unit.dist, weighted.dist);
                ASSERT_EQ(unit.prev, weighted.prev);
                for (std::size_t i = 0; i < network.edges.size(); ++i) {
                    ASSERT_EQ(unit.edges[i].onPath, weighted.edges[i].onPath) << "edge " << i;
                }
                paths += a.size() > 3 ? 1 : 0;
            }
        }
    }
    EXPECT_GT(paths, 500); // the networks are connected enough for long paths
}

// Smaller networks of lines against the plain search, every table, to every end.
TEST(DijkstraLineNetworks, AgreeWithThePlainSearch) {
    std::mt19937 rng(7);
    int ties = 0;
    for (int round = 0; round < 4; ++round) {
        const LineNetwork network = MakeLines(rng, 120, 12, 15);
        CDijkstra fast;
        CDijkstra plain;
        Build(fast, network.nodes, network.edges);
        Build(plain, network.nodes, network.edges);
        for (const int start : {1, 40, 77, 120}) {
            for (int end = 0; end <= network.nodes; ++end) {
                SCOPED_TRACE(::testing::Message()
                             << "round " << round << ", " << start << " to " << end);
                std::list<CNode> a;
                std::list<CNode> b;
                std::vector<CString> messages;
                ASSERT_EQ(fast.FindPath(Start(start, 2), end, a),
                          literal::FindPath(plain, Start(start, 2), end, b, messages));
                ASSERT_EQ(Hops(a), Hops(b));
            }
            ASSERT_TRUE(testsupport::SameTables(fast, plain));
            // Stops that a second settled stop reaches as cheaply as their predecessor does.
            for (const E& e : network.edges) {
                const auto from = static_cast<std::size_t>(e.from - 1);
                const auto to = static_cast<std::size_t>(e.to - 1);
                if (fast.dist[from] != INT_MAX && fast.prev[to] != e.from &&
                    static_cast<double>(fast.dist[from]) + fast.EdgeCost(e.from, e.to) ==
                        static_cast<double>(fast.dist[to])) {
                    ++ties;
                }
            }
        }
    }
    EXPECT_GT(ties, 50); // ties between ways decide many predecessors
}

} // namespace
