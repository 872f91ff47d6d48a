// The fast search against the plain one on many random graphs: every field of the tables, every
// record of every path, every count and message must agree, request after request.
#include "base/StringOps.h"
#include "network/BusGraph.h"
#include "path/Dijkstra.h"
#include "testing/LiteralDijkstra.h"
#include "testing/SearchChecks.h"
#include "testing/TestSupport.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <list>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Path::CDijkstra;
using Path::CEdge;
using Path::CNode;

struct RandomEdge {
    int from;
    int to;
    int route;
    double weight;
};

struct RandomGraph {
    int nodes = 0;
    std::vector<RandomEdge> edges;
};

// Route numbers drawn for edges: the preferred 2 and a few others, so that cheap and dear hops mix.
constexpr int kRoutes[] = {2, 2, 5, 7, 0, -1};
// Preferred routes of requests: mostly 2, as the find-trip dialog asks, but others too.
constexpr int kPreferred[] = {2, 2, 2, 5, 7, -1};

template <typename T, std::size_t N>
T Pick(std::mt19937& rng, const T (&values)[N]) {
    return values[std::uniform_int_distribution<std::size_t>(0, N - 1)(rng)];
}

int Between(std::mt19937& rng, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(rng);
}

bool Chance(std::mt19937& rng, double p) {
    return std::bernoulli_distribution(p)(rng);
}

// A graph built to make the two searches part ways if either got a rule wrong: sparse enough to
// leave stops unreached, with self-loops, parallel edges of different routes (often the preferred
// route after another one), and hops that cost the same so that ties must be broken by number.
RandomGraph MakeGraph(std::mt19937& rng, int maxNodes) {
    RandomGraph g;
    g.nodes = Between(rng, 1, maxNodes);
    // Some graphs weigh their edges other than 1.0, so truncation and zero-cost hops are compared
    // too.
    const bool oddWeights = Chance(rng, 0.2);
    const int edgeCount = Between(rng, 0, 3 * g.nodes);
    for (int i = 0; i < edgeCount; ++i) {
        RandomEdge e{Between(rng, 1, g.nodes), Between(rng, 1, g.nodes), Pick(rng, kRoutes), 1.0};
        if (Chance(rng, 0.1)) {
            e.to = e.from;
        } else if (!g.edges.empty() && Chance(rng, 0.25)) {
            const RandomEdge& earlier = g.edges[static_cast<std::size_t>(
                Between(rng, 0, static_cast<int>(g.edges.size()) - 1))];
            e.from = earlier.from;
            e.to = earlier.to;
            e.route = earlier.route == 2 ? Pick(rng, kRoutes) : 2;
        }
        if (oddWeights) {
            constexpr double kWeights[] = {0.0, 0.5, 1.0, 2.5, 3.0};
            e.weight = Pick(rng, kWeights);
        }
        g.edges.push_back(e);
    }
    return g;
}

void Load(CDijkstra& graph, const RandomGraph& g) {
    graph.Clear();
    for (int k = 1; k <= g.nodes; ++k) {
        graph.AddNode(k);
    }
    for (const RandomEdge& e : g.edges) {
        graph.AddEdge(e.from, e.to, e.route);
        graph.edges.back().weight = e.weight;
    }
}

std::string Describe(const RandomGraph& g) {
    std::ostringstream out;
    out << g.nodes << " nodes:";
    for (const RandomEdge& e : g.edges) {
        out << ' ' << e.from << "-" << e.route << "->" << e.to;
        if (e.weight != 1.0) {
            out << '@' << e.weight;
        }
    }
    return out.str();
}

// How often the runs met the situations the graphs are built for; each must occur, or the
// comparison would not show what it claims to.
struct Seen {
    int unreachable = 0;
    int keptTree = 0;
    int keptTreeOtherRoute = 0;
    int reload = 0;
    int parallelOnPath = 0;
    int preferredAfterOtherOnPath = 0;
    int selfLoop = 0;
    int tie = 0;
    // Indexed by threads: a stop whose edges lie in more than one piece of the edge table.
    int runAcrossPieces = 0;
};

// How the fast copy builds its edge index: by one thread, or by `threads` sharing out pieces of
// `pieceEdges` edges (small pieces, so that small graphs are cut too).
struct IndexBuild {
    unsigned threads = 1;
    std::uint32_t pieceEdges = CDijkstra::kPieceEdges;
};

int RunsAcrossPieces(const CDijkstra& g, std::uint32_t pieceEdges) {
    int runs = 0;
    for (std::size_t u = 1; u <= g.nodes.size(); ++u) {
        std::size_t firstPiece = SIZE_MAX;
        bool across = false;
        for (std::size_t i = 0; i < g.edges.size(); ++i) {
            if (g.edges[i].from == static_cast<int>(u)) {
                const std::size_t piece = i / pieceEdges;
                across = across || (firstPiece != SIZE_MAX && piece != firstPiece);
                firstPiece = firstPiece == SIZE_MAX ? piece : firstPiece;
            }
        }
        runs += across ? 1 : 0;
    }
    return runs;
}

// Stops reached as cheaply through another settled node than through their predecessor.
int Ties(const CDijkstra& g) {
    int ties = 0;
    for (std::size_t v = 0; v < g.nodes.size(); ++v) {
        if (g.prev[v] == 0) {
            continue;
        }
        for (std::size_t q = 0; q < g.nodes.size(); ++q) {
            if (static_cast<int>(q + 1) != g.prev[v] && g.dist[q] != 2147483647 &&
                literal::HasEdge(g, g.nodes[q], g.nodes[v]) &&
                g.dist[q] + literal::EdgeCost(g, g.nodes[q], g.nodes[v]) ==
                    static_cast<double>(g.dist[v])) {
                ++ties;
            }
        }
    }
    return ties;
}

void Observe(const CDijkstra& g, Seen& seen) {
    for (std::size_t i = 0; i < g.edges.size(); ++i) {
        const CEdge& e = g.edges[i];
        if (e.from == e.to) {
            ++seen.selfLoop;
        }
        if (!e.onPath) {
            continue;
        }
        for (std::size_t j = i + 1; j < g.edges.size(); ++j) {
            const CEdge& later = g.edges[j];
            if (later.from == e.from && later.to == e.to) {
                ++seen.parallelOnPath;
                if (later.route == 2 && e.route != 2) {
                    ++seen.preferredAfterOtherOnPath;
                }
            }
        }
    }
    seen.tie += Ties(g);
}

// Runs `graphs` random graphs with a series of requests each, on a fast and a plain copy.
void Compare(std::uint32_t seed, int graphs, int maxNodes, int requests, Seen& seen,
             IndexBuild build = {}) {
    std::mt19937 rng(seed);
    for (int n = 0; n < graphs; ++n) {
        RandomGraph g = MakeGraph(rng, maxNodes);
        CDijkstra fast;
        CDijkstra plain;
        fast.SetIndexThreads(build.threads, build.pieceEdges);
        std::vector<CString> fastMessages;
        std::vector<CString> plainMessages;
        fast.SetNotifier([&](const CString& m) { fastMessages.push_back(m); });
        Load(fast, g);
        Load(plain, g);
        seen.runAcrossPieces += build.threads > 1 ? RunsAcrossPieces(plain, build.pieceEdges) : 0;

        // Cost and presence of every hop, asked before any search as well.
        for (int u = 1; u <= g.nodes; ++u) {
            for (int v = 1; v <= g.nodes; ++v) {
                const CNode& ru = plain.nodes[static_cast<std::size_t>(u - 1)];
                const CNode& rv = plain.nodes[static_cast<std::size_t>(v - 1)];
                ASSERT_EQ(fast.HasEdge(u, v), literal::HasEdge(plain, ru, rv)) << Describe(g);
                ASSERT_EQ(fast.EdgeCost(u, v), literal::EdgeCost(plain, ru, rv)) << Describe(g);
            }
        }

        int start = Between(rng, 1, g.nodes);
        int lastPreferred = 0;
        for (int r = 0; r < requests; ++r) {
            if (Chance(rng, 0.08)) {
                g = MakeGraph(rng, maxNodes);
                Load(fast, g);
                Load(plain, g);
                ++seen.reload;
            }
            if (start > g.nodes || Chance(rng, 0.45)) {
                start = Between(rng, 1, g.nodes);
            }
            CNode record(start);
            record.route = Pick(rng, kPreferred);
            record.weight = Chance(rng, 0.2) ? 4.25 : 1.0;
            const int end = Between(rng, 0, g.nodes);
            if (plain.lastStart == start) {
                ++seen.keptTree;
                if (record.route != lastPreferred) {
                    ++seen.keptTreeOtherRoute;
                }
            }
            lastPreferred = plain.lastStart == start ? lastPreferred : record.route;
            SCOPED_TRACE(::testing::Message()
                         << "seed " << seed << ", graph " << n << ", request " << r << ": " << start
                         << " (route " << record.route << ") to " << end << " on " << Describe(g));

            std::list<CNode> fastPath;
            std::list<CNode> plainPath;
            const std::size_t heardBefore = plainMessages.size();
            const int fastCount = fast.FindPath(record, end, fastPath);
            const int plainCount = literal::FindPath(plain, record, end, plainPath, plainMessages);
            ASSERT_EQ(fastCount, plainCount);
            ASSERT_TRUE(testsupport::SameRecords(fastPath, plainPath));
            ASSERT_EQ(fastMessages, plainMessages);
            ASSERT_TRUE(testsupport::SameTables(fast, plain));
            if (plainMessages.size() > heardBefore) {
                ++seen.unreachable;
            }
            Observe(plain, seen);
        }
    }
}

void ExpectAllSeen(const Seen& seen) {
    EXPECT_GT(seen.unreachable, 0);
    EXPECT_GT(seen.keptTree, 0);
    EXPECT_GT(seen.keptTreeOtherRoute, 0);
    EXPECT_GT(seen.reload, 0);
    EXPECT_GT(seen.parallelOnPath, 0);
    EXPECT_GT(seen.preferredAfterOtherOnPath, 0);
    EXPECT_GT(seen.selfLoop, 0);
    EXPECT_GT(seen.tie, 0);
}

TEST(DijkstraAgainstPlainSearch, SmallGraphs) {
    Seen seen;
    Compare(20261222u, 3000, 9, 12, seen);
    ExpectAllSeen(seen);
}

TEST(DijkstraAgainstPlainSearch, LargerGraphs) {
    Seen seen;
    Compare(731u, 200, 40, 8, seen);
    ExpectAllSeen(seen);
}

// The same comparisons with the edge index built by several threads, each graph's edge table cut
// into pieces of a few edges: the runs of many stops are shared out among pieces, and the slices
// of stops that the threads pack end anywhere, empty ones too.
struct ThreadedCase {
    const char* name;
    std::uint32_t seed;
    int graphs;
    int maxNodes;
    int requests;
    IndexBuild build;
};

void PrintTo(const ThreadedCase& c, std::ostream* out) {
    *out << c.name;
}

class IndexedByThreads : public ::testing::TestWithParam<ThreadedCase> {};

TEST_P(IndexedByThreads, AgreesWithThePlainSearch) {
    const ThreadedCase& c = GetParam();
    Seen seen;
    Compare(c.seed, c.graphs, c.maxNodes, c.requests, seen, c.build);
    ExpectAllSeen(seen);
    EXPECT_GT(seen.runAcrossPieces, 0);
}

INSTANTIATE_TEST_SUITE_P(
    DijkstraAgainstPlainSearch, IndexedByThreads,
    ::testing::Values(ThreadedCase{"TwoThreadsPiecesOfThree", 5u, 2000, 9, 10, {2, 3}},
                      ThreadedCase{"ThreeThreadsPiecesOfOne", 17u, 1000, 9, 10, {3, 1}},
                      ThreadedCase{"FourThreadsLargerGraphs", 731u, 200, 40, 8, {4, 16}},
                      // More threads than pieces of some graphs: a thread has no piece.
                      ThreadedCase{"MoreThreadsThanPieces", 23u, 500, 12, 8, {6, 20}}),
    [](const auto& row) { return std::string(row.param.name); });

// Real cities: their parallel lines, two directions and repeated stops, searched from a few
// starts to every stop (the plain search is too slow for more).
struct City {
    const char* name;
    bool shared; // in the folder of real networks, else a sample city of the program
    const char* file;
};

void PrintTo(const City& c, std::ostream* out) {
    *out << c.name;
}

class RealCity : public ::testing::TestWithParam<City> {};

TEST_P(RealCity, FastSearchAgreesWithThePlainOne) {
    std::filesystem::path file;
    if (GetParam().shared) {
        const auto dir = testsupport::SharedDataDir();
        if (dir.empty()) {
            GTEST_SKIP() << "the real networks (../shared/data) are not here";
        }
        file = dir / GetParam().file;
    } else {
        file = std::filesystem::path(NALVO_SAMPLE_CITIES) / GetParam().file;
    }
    BUS::BusGraph fastNetwork;
    BUS::BusGraph plainNetwork;
    fastNetwork.Load(text::FromNativeBytes(file.string()));
    plainNetwork.Load(text::FromNativeBytes(file.string()));
    CDijkstra& fast = fastNetwork.m_dijkstra;
    CDijkstra& plain = plainNetwork.m_dijkstra;
    const int n = static_cast<int>(fast.nodes.size());
    ASSERT_GT(n, 50);
    std::vector<CString> fastMessages;
    std::vector<CString> plainMessages;
    fast.SetNotifier([&](const CString& m) { fastMessages.push_back(m); });
    int paths = 0;
    for (const int start : {1, n / 3, n / 2, n}) {
        for (int end = 0; end <= n; ++end) {
            SCOPED_TRACE(::testing::Message() << start << " to " << end);
            CNode record(start);
            record.route = 2;
            std::list<CNode> fastPath;
            std::list<CNode> plainPath;
            ASSERT_EQ(fast.FindPath(record, end, fastPath),
                      literal::FindPath(plain, record, end, plainPath, plainMessages));
            ASSERT_TRUE(testsupport::SameRecords(fastPath, plainPath));
            ASSERT_EQ(fastMessages, plainMessages);
            paths += fastPath.size() > 2 ? 1 : 0;
        }
        ASSERT_TRUE(testsupport::SameTables(fast, plain));
    }
    EXPECT_GT(paths, n); // the cities are connected enough for long paths
}

INSTANTIATE_TEST_SUITE_P(Dijkstra, RealCity,
                         ::testing::Values(City{"HaNoi", false, "HaNoi.txt"},
                                           City{"HaiPhong", false, "HaiPhong.txt"},
                                           City{"CanTho", false, "CanTho.txt"},
                                           City{"DaNang", true, "real/DaNang/DaNang.txt"}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
