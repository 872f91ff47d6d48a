// The real city networks load with the counts their READMEs give.
#include "base/StringOps.h"
#include "network/BusGraph.h"
#include "testing/NetworkChecks.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Loads each listed route file from the shared data directory into a fresh graph and compares the
// sizes of its path, stop-name and edge containers with the row's fixed numbers, then runs the
// general invariant check.
struct RealCity {
    const char* name;
    const char* file;
    std::size_t lines;
    std::size_t stops;
    std::size_t edges;
};

// GoogleTest finds this overload by argument-dependent lookup and shows a row by its name.
void PrintTo(const RealCity& c, std::ostream* os) {
    *os << c.name;
}

class RealNetwork : public ::testing::TestWithParam<RealCity> {};

TEST_P(RealNetwork, LoadsWithTheDocumentedCounts) {
    const auto dir = testsupport::SharedDataDir();
    // An empty path means the data directory is absent, and the test is then skipped, not failed.
    if (dir.empty()) {
        GTEST_SKIP() << "the real networks (../shared/data) are not here";
    }
    BUS::BusGraph graph;
    graph.Load(text::FromNativeBytes((dir / GetParam().file).string()));
    EXPECT_EQ(graph.m_paths.size(), GetParam().lines);
    EXPECT_EQ(graph.m_stopNames.size(), GetParam().stops);
    EXPECT_EQ(graph.m_dijkstra.edges.size(), GetParam().edges);
    EXPECT_TRUE(testsupport::NetworkInvariantsHold(graph));
}

INSTANTIATE_TEST_SUITE_P(
    Route, RealNetwork,
    ::testing::Values(RealCity{"HoChiMinh", "real/HoChiMinh/HoChiMinh.txt", 193, 2592, 8407},
                      RealCity{"DaNang", "real/DaNang/DaNang.txt", 12, 363, 380}),
    testsupport::CaseName());

} // namespace
