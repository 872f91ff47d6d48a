// Our search held to two other opinions, without timing: Boost's Dijkstra on the same hop costs
// (distances) and the plain search (every field of the tree), on generated networks, and on a
// network of more stops than one block of the pending set holds.
#include "base/StringOps.h"
#include "network/BusGraph.h"
#include "path/Dijkstra.h"
#include "testing/BoostSearch.h"
#include "testing/LiteralDijkstra.h"
#include "testing/NetworkGenerator.h"
#include "testing/SearchChecks.h"
#include "testing/TestSupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

using Path::CDijkstra;
using Path::CNode;

// The route the find-trip dialog prefers: its hops cost 1, every other route's 10.
constexpr int kPreferred = 2;

void LoadBytes(BUS::BusGraph& network, const testsupport::TempDir& dir, const std::string& bytes) {
    const auto file = dir.Path() / "City.txt";
    std::ofstream(file, std::ios::binary) << bytes;
    network.Load(text::FromNativeBytes(file.string()));
}

std::vector<int> Starts(int n) {
    return {1, 2, n / 3, n / 2, (2 * n) / 3, n - 1, n};
}

struct Generated {
    const char* name;
    netgen::Options options;
};

void PrintTo(const Generated& g, std::ostream* out) {
    *out << g.name;
}

netgen::Options Sized(int routes, int stops, int perLine, std::uint64_t seed) {
    netgen::Options options;
    options.routes = routes;
    options.stops = stops;
    options.stopsPerLine = perLine;
    options.seed = seed;
    return options;
}

class AgainstBoost : public ::testing::TestWithParam<Generated> {};

// Boost finds the same distance to every stop from every start; the plain search the same tree.
TEST_P(AgainstBoost, SameDistancesAndTheSameTreeAsThePlainSearch) {
    testsupport::TempDir dir;
    BUS::BusGraph fastNetwork;
    BUS::BusGraph plainNetwork;
    const std::string bytes = netgen::RouteFileBytes(GetParam().options);
    LoadBytes(fastNetwork, dir, bytes);
    LoadBytes(plainNetwork, dir, bytes);
    CDijkstra& fast = fastNetwork.m_dijkstra;
    CDijkstra& plain = plainNetwork.m_dijkstra;
    const int n = static_cast<int>(fast.nodes.size());
    ASSERT_GT(n, 10);
    std::vector<boostsearch::Arc> arcs;
    ASSERT_TRUE(boostsearch::MakeArcs(fast, kPreferred, arcs));
    boostsearch::BoostDijkstra boost(arcs, fast.nodes.size());
    int reached = 0;
    for (const int start : Starts(n)) {
        SCOPED_TRACE(::testing::Message() << "from stop " << start);
        CNode record(start);
        record.route = kPreferred;
        std::list<CNode> fastPath;
        std::list<CNode> plainPath;
        std::vector<CString> messages;
        ASSERT_EQ(fast.FindPath(record, n, fastPath),
                  literal::FindPath(plain, record, n, plainPath, messages));
        ASSERT_TRUE(testsupport::SameRecords(fastPath, plainPath));
        ASSERT_TRUE(testsupport::SameTables(fast, plain));
        boost.Search(start);
        ASSERT_EQ(fast.dist, boost.Dist());
        for (const int d : boost.Dist()) {
            reached += d != 2147483647 && d > 0 ? 1 : 0;
        }
    }
    EXPECT_GT(reached, n); // the trees reach far, or the comparison would show little
}

INSTANTIATE_TEST_SUITE_P(Search, AgainstBoost,
                         ::testing::Values(Generated{"Tiny", Sized(4, 40, 8, 7)},
                                           Generated{"Small", Sized(20, 900, 30, 20261222)},
                                           Generated{"Dense", Sized(30, 120, 25, 99)},
                                           Generated{"Sparse", Sized(60, 500, 6, 5)}),
                         [](const auto& row) { return std::string(row.param.name); });

// A city's edge index built by four threads, its edge table cut into pieces of 1,000 edges, and by
// one: from every start the same trees, paths and marks, and the same distances as Boost's.
TEST(IndexBuiltByThreads, GivesTheTreesOfTheIndexBuiltByOne) {
    testsupport::TempDir dir;
    BUS::BusGraph byOne;
    BUS::BusGraph byFour;
    byFour.m_dijkstra.SetIndexThreads(4, 1000);
    const std::string bytes = netgen::RouteFileBytes(Sized(80, 250, 25, 11));
    LoadBytes(byOne, dir, bytes);
    LoadBytes(byFour, dir, bytes);
    CDijkstra& one = byOne.m_dijkstra;
    CDijkstra& four = byFour.m_dijkstra;
    const int n = static_cast<int>(one.nodes.size());
    ASSERT_GT(four.edges.size(), 3000u); // pieces enough for every thread
    std::vector<boostsearch::Arc> arcs;
    ASSERT_TRUE(boostsearch::MakeArcs(one, kPreferred, arcs));
    boostsearch::BoostDijkstra boost(arcs, one.nodes.size());
    for (int start = 1; start <= n; start += 13) {
        SCOPED_TRACE(::testing::Message() << "from stop " << start);
        CNode record(start);
        record.route = kPreferred;
        for (const int end : {n, start == 1 ? 2 : start - 1, n / 2}) {
            std::list<CNode> onePath;
            std::list<CNode> fourPath;
            ASSERT_EQ(one.FindPath(record, end, onePath), four.FindPath(record, end, fourPath));
            ASSERT_TRUE(testsupport::SameRecords(onePath, fourPath));
        }
        ASSERT_TRUE(testsupport::SameTables(one, four));
        boost.Search(start);
        ASSERT_EQ(four.dist, boost.Dist());
    }
}

// 4,300 stops, numbered in name order, most of them alone on a line of their own (no edge, so
// the plain search, which scans the edge table for every pair of stops, stays quick). A few
// lines join stops from all over the number range, the high numbers past 4,096 among them, with
// equal distances reached two ways and other routes' hops between them.
std::string ManyStopsFewEdges() {
    std::string lines;
    auto name = [](int i) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "S%04d", i);
        return std::string(buffer);
    };
    for (int i = 1; i <= 4300; ++i) {
        lines += "1\t" + name(i) + "\n";
    }
    // Two ways of equal length from S0001 to S4200, and one of another route.
    lines += "2\t" + name(1) + " - " + name(4097) + " - " + name(4200) + "\n";
    lines += "2\t" + name(1) + " - " + name(2048) + " - " + name(4200) + "\n";
    lines +=
        "3\t" + name(4200) + " - " + name(4299) + " - " + name(100) + " - " + name(4098) + "\n";
    lines += "2\t" + name(4098) + " - " + name(4300) + " - " + name(4096) + " - " + name(1) + "\n";
    lines += "5\t" + name(4097) + " - " + name(4299) + "\n";
    return testsupport::Utf16RouteFile(lines);
}

TEST(SearchAbove4096Stops, TreesEqualThePlainSearch) {
    testsupport::TempDir dir;
    BUS::BusGraph fastNetwork;
    BUS::BusGraph plainNetwork;
    const std::string bytes = ManyStopsFewEdges();
    LoadBytes(fastNetwork, dir, bytes);
    LoadBytes(plainNetwork, dir, bytes);
    CDijkstra& fast = fastNetwork.m_dijkstra;
    CDijkstra& plain = plainNetwork.m_dijkstra;
    const int n = static_cast<int>(fast.nodes.size());
    ASSERT_EQ(n, 4300);
    for (const int start : {1, 4098, 4200}) {
        SCOPED_TRACE(::testing::Message() << "from stop " << start);
        CNode record(start);
        record.route = kPreferred;
        for (const int end : {4300, 4096, 100, 1}) {
            std::list<CNode> fastPath;
            std::list<CNode> plainPath;
            std::vector<CString> messages;
            ASSERT_EQ(fast.FindPath(record, end, fastPath),
                      literal::FindPath(plain, record, end, plainPath, messages));
            ASSERT_TRUE(testsupport::SameRecords(fastPath, plainPath));
            ASSERT_TRUE(testsupport::SameTables(fast, plain));
        }
    }
    // From S4200 the tree reaches S4300 through S4299, S0100 and S4098.
    EXPECT_NE(fast.dist[4299], 2147483647);
}

} // namespace
