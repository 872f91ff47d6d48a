// Loading route files into the route network.
#include "network/BusGraph.h"

#include "base/StringOps.h"
#include "testing/NetworkChecks.h"
#include "testing/TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using testsupport::Edge;
using testsupport::Edges;
using testsupport::LoadText;
using testsupport::NetworkInvariantsHold;
using testsupport::TempDir;
using testsupport::U;

namespace {

using LineList = std::vector<std::pair<int, std::vector<CString>>>;

LineList Lines(const BUS::BusGraph& graph) {
    LineList lines;
    for (const auto& path : graph.m_paths) {
        lines.emplace_back(path->m_nNumber,
                           std::vector<CString>(path->m_stops.begin(), path->m_stops.end()));
    }
    return lines;
}

class BusGraphLoad : public ::testing::Test {
protected:
    void Load(const std::string& utf8Lines) {
        LoadText(graph, dir.Path(), utf8Lines);
        ASSERT_TRUE(NetworkInvariantsHold(graph));
    }
    TempDir dir;
    BUS::BusGraph graph;
};

// P -12-> Q -12-> R, and back: R -12-> Q -12-> P
TEST_F(BusGraphLoad, TwoDirectionsOfOneRoute) {
    Load("12\tP - Q - R\n12\tR - Q - P\n");
    EXPECT_EQ(Lines(graph), (LineList{{12, {u"P", u"Q", u"R"}}, {12, {u"R", u"Q", u"P"}}}));
    EXPECT_EQ(graph.m_stopNames, (std::vector<CString>{u"P", u"Q", u"R"}));
    EXPECT_EQ(Edges(graph), (std::vector<Edge>{{1, 2, 12}, {2, 3, 12}, {3, 2, 12}, {2, 1, 12}}));
    const BUS::BusPath* first = nullptr;
    const BUS::BusPath* second = nullptr;
    graph.GetDirections(12, first, second);
    EXPECT_EQ(first, graph.m_paths[0].get());
    EXPECT_EQ(second, graph.m_paths[1].get());
    graph.GetDirections(13, first, second);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);
}

TEST_F(BusGraphLoad, StopNamesAreNormalisedAndComparedExactly) {
    // Full stops go, surrounding white space goes (tabs and NBSP too), inner spaces and case stay.
    Load("1\tBx. - b\n2\t Bx - B - Chợ  Lớn\u00A0\n3\t. . - Cầu..Giấy\n");
    EXPECT_EQ(graph.m_stopNames,
              (std::vector<CString>{u"", u"B", u"Bx", u"Chợ  Lớn", u"CầuGiấy", u"b"}));
    EXPECT_EQ(Lines(graph)[0].second, (std::vector<CString>{u"Bx", u"b"}));
    EXPECT_EQ(Lines(graph)[2].second, (std::vector<CString>{u"", u"CầuGiấy"}));
}

TEST_F(BusGraphLoad, StopTableIsInCodeUnitOrder) {
    // U+1EA4 (Ấ) after 'Z' and 'a'; a supplementary character (high surrogate D83D) before U+FF21.
    Load("1\tẤ - Z - a - \uFF21 - \U0001F68C - Á\n");
    EXPECT_EQ(graph.m_stopNames,
              (std::vector<CString>{u"Z", u"a", u"Á", u"Ấ", u"\U0001F68C", u"\uFF21"}));
}

// A -5-> "" -5-> B
TEST_F(BusGraphLoad, EmptyPieceIsTheEmptyStop) {
    Load("5\tA--B\n");
    EXPECT_EQ(graph.m_stopNames, (std::vector<CString>{u"", u"A", u"B"}));
    EXPECT_EQ(Edges(graph), (std::vector<Edge>{{2, 1, 5}, {1, 3, 5}}));
}

TEST_F(BusGraphLoad, LinesWithoutEdges) {
    Load("7\tSolo\n5\t\tA-B\n");
    EXPECT_EQ(Lines(graph), (LineList{{7, {u"Solo"}}, {5, {}}}));
    EXPECT_EQ(graph.m_stopNames, (std::vector<CString>{u"Solo"}));
    EXPECT_TRUE(graph.m_dijkstra.edges.empty());
    EXPECT_EQ(graph.FindStop(graph.m_paths[1].get(), u""), -1);
}

TEST_F(BusGraphLoad, SkippedLinesAndOddNumbers) {
    Load("no tab here\n\n   \t  \n\tA-B\nx7\tA-B\n12A\tC\n-4\tD\n2147483648\tE\n-9999999999\tF\n"
         "8\tG-H\textra\tfields\n");
    EXPECT_EQ(Lines(graph), (LineList{{0, {u"A", u"B"}},
                                      {12, {u"C"}},
                                      {-4, {u"D"}},
                                      {INT_MAX, {u"E"}},
                                      {INT_MIN, {u"F"}},
                                      {8, {u"G", u"H"}}}));
}

// X -9-> Y three times: all three lines add edges; only two are directions.
TEST_F(BusGraphLoad, ThreeLinesOfOneNumber) {
    Load("9\tX-Y\n9\tY-X\n9\tX-Y-X\n");
    EXPECT_EQ(Edges(graph), (std::vector<Edge>{{1, 2, 9}, {2, 1, 9}, {1, 2, 9}, {2, 1, 9}}));
    const BUS::BusPath* first = nullptr;
    const BUS::BusPath* second = nullptr;
    graph.GetDirections(9, first, second);
    EXPECT_EQ(first, graph.m_paths[0].get());
    EXPECT_EQ(second, graph.m_paths[1].get());
}

// A -1-> A -1-> B: a stop twice in a row is an edge to itself; FindStop finds the first.
TEST_F(BusGraphLoad, RepeatedStops) {
    Load("1\tA-A-B-A\n");
    EXPECT_EQ(Edges(graph), (std::vector<Edge>{{1, 1, 1}, {1, 2, 1}, {2, 1, 1}}));
    EXPECT_EQ(graph.FindStop(graph.m_paths[0].get(), u"A"), 0);
    EXPECT_EQ(graph.FindStop(graph.m_paths[0].get(), u"B"), 2);
    EXPECT_EQ(graph.FindStop(graph.m_paths[0].get(), u"a"), -1);
    EXPECT_EQ(graph.FindStop(nullptr, u"A"), -1);
}

// One line of many stops, A0 -5-> A1 -5-> ... : the reader finds the hyphens of a line a block of
// units at a time and hands the pieces over a few dozen at a time, so lines of every count of
// stops around those sizes, with names of every length, some holding full stops (only in the
// stops after the first few dozen, and only in some of them) and spaces around the hyphens.
class LongLine : public BusGraphLoad, public ::testing::WithParamInterface<int> {};

TEST_P(LongLine, IsCutAtEveryHyphen) {
    const int count = GetParam();
    std::string line = "5\t";
    std::vector<CString> expected;
    for (int j = 0; j < count; ++j) {
        // Names of 0 to 20 letters, numbered so that all are distinct but the empty one (stop
        // 18, 39, ...; not the first, whose spaces would be trimmed off a line of one stop).
        const std::string letters(static_cast<std::size_t>((j + 3) % 21),
                                  static_cast<char>('a' + j % 26));
        const std::string name = letters.empty() ? "" : letters + std::to_string(j);
        const bool spaced = j % 3 == 0;
        const bool dotted = j > 40 && j % 7 == 0 && !name.empty();
        if (j > 0) {
            line += '-';
        }
        if (spaced) {
            line += ' ';
        }
        if (dotted) {
            line += name.front();
            line += '.';
            line.append(name, 1);
            line += '.';
        } else {
            line += name;
        }
        if (spaced) {
            line += ' ';
        }
        expected.push_back(U(name));
    }
    Load(line + "\n");
    ASSERT_EQ(graph.m_paths.size(), 1u);
    EXPECT_EQ(Lines(graph)[0].second, expected);
    EXPECT_EQ(graph.m_dijkstra.edges.size(), static_cast<std::size_t>(count - 1));
}

INSTANTIATE_TEST_SUITE_P(BusGraph, LongLine,
                         ::testing::Values(1, 2, 15, 16, 17, 47, 48, 49, 63, 64, 65, 66, 130, 300),
                         [](const ::testing::TestParamInfo<int>& row) {
                             return "Stops" + std::to_string(row.param);
                         });

TEST_F(BusGraphLoad, SeveralFilesMergeAndEmptyPiecesFailQuietly) {
    const std::string a = dir.Write("a.txt", testsupport::Utf16RouteFile("1\tP-Q\n"));
    const std::string b = dir.Write("b.txt", "2\tQ-R\n");
    graph.Load(text::FromNativeBytes(b + ";;" + dir.Path().string() + "/missing.txt;" + a));
    ASSERT_TRUE(NetworkInvariantsHold(graph));
    EXPECT_EQ(Lines(graph), (LineList{{2, {u"Q", u"R"}}, {1, {u"P", u"Q"}}}));
    EXPECT_EQ(graph.m_stopNames, (std::vector<CString>{u"P", u"Q", u"R"}));

    const BUS::LoadReport report = graph.LoadFiles(
        {text::FromNativeBytes(a), u"", text::FromNativeBytes(dir.Path().string())});
    EXPECT_EQ(report.unopened, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(graph.m_paths.size(), 1u);
}

TEST_F(BusGraphLoad, ALoadReplacesEverything) {
    Load("1\tP-Q-R\n");
    graph.m_dijkstra.dist.assign(3, 0);
    graph.m_dijkstra.prev.assign(3, 0);
    graph.m_dijkstra.lastStart = 1;
    Load("2\tK-L\n");
    EXPECT_EQ(Lines(graph), (LineList{{2, {u"K", u"L"}}}));
    EXPECT_EQ(Edges(graph), (std::vector<Edge>{{1, 2, 2}}));

    graph.Load(text::FromNativeBytes((dir.Path() / "gone.txt").string()));
    EXPECT_TRUE(graph.m_paths.empty());
    EXPECT_TRUE(graph.m_stopNames.empty());
    EXPECT_TRUE(graph.m_dijkstra.nodes.empty());
    EXPECT_TRUE(graph.m_dijkstra.edges.empty());
    graph.Load(u"");
    EXPECT_TRUE(graph.m_paths.empty());
}

// Caches over a network compare its generation: every load and clear gives a number no state
// of any network had before, even when the sizes (here two stops, one line) stay the same.
TEST_F(BusGraphLoad, EveryLoadAndClearGivesANewGeneration) {
    std::vector<std::uint64_t> seen = {graph.Generation()};
    const BUS::BusGraph other;
    seen.push_back(other.Generation());
    Load("1\tP-Q\n");
    seen.push_back(graph.Generation());
    EXPECT_EQ(graph.Generation(), seen.back()) << "reading the network changes nothing";
    Load("1\tK-L\n");
    seen.push_back(graph.Generation());
    graph.RemoveAllPaths();
    seen.push_back(graph.Generation());
    graph.Load(text::FromNativeBytes((dir.Path() / "gone.txt").string()));
    seen.push_back(graph.Generation());
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

TEST_F(BusGraphLoad, StorageCardPathsGoToTheCardFolder) {
    dir.Write("Di.txt", testsupport::Utf16RouteFile("1\tBến xe Mỹ Đình - Cầu Giấy\n"));
    dir.Write("Ve.txt", testsupport::Utf16RouteFile("1\tCầu Giấy - Bến xe Mỹ Đình\n"));
    ::setenv("NALVO_STORAGE_CARD", dir.Path().c_str(), 1);
    graph.Load(u"\\Storage Card\\Di.txt;\\Storage Card\\Ve.txt");
    ::unsetenv("NALVO_STORAGE_CARD");
    ASSERT_TRUE(NetworkInvariantsHold(graph));
    EXPECT_EQ(graph.m_paths.size(), 2u);
    EXPECT_EQ(graph.m_stopNames, (std::vector<CString>{u"Bến xe Mỹ Đình", u"Cầu Giấy"}));
}

} // namespace
