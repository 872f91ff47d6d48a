// Files a traveller may meet: the loader loads what the rules load and skips the rest, with no
// crash and no read outside its buffers (the sanitizer build runs these too).
#include "base/StringOps.h"
#include "network/BusGraph.h"
#include "testing/NetworkChecks.h"
#include "testing/TestSupport.h"

#include <climits>
#include <gtest/gtest.h>
#include <random>

using testsupport::NetworkInvariantsHold;
using testsupport::TempDir;
using testsupport::Utf16LE;

namespace {

struct BadFile {
    const char* name;
    std::string (*bytes)();
    std::size_t lines; // route lines loaded
    std::size_t stops; // stops in the table
};

void PrintTo(const BadFile& c, std::ostream* os) {
    *os << c.name;
}

std::string RandomBytes(std::uint32_t seed, std::size_t size) {
    std::mt19937 random(seed);
    std::string out(size, '\0');
    for (char& c : out) {
        c = static_cast<char>(random() & 0xFF);
    }
    return out;
}

const BadFile kBadFiles[] = {
    {"Empty", [] { return std::string(); }, 0, 0},
    {"OrderMarkOnly", [] { return std::string("\xFF\xFE"); }, 0, 0},
    {"NulCharacters", [] { return std::string("5\tA\0B-C\n\0\0\0\n", 12); }, 1, 2},
    {"NulCharactersUtf16", [] { return "\xFF\xFE" + Utf16LE(std::string("5\tA\0B-C\r\n", 9)); }, 1,
     2},
    {"UnpairedSurrogates",
     [] {
         return std::string("\xFF\xFE"
                            "1\0\t\0\x00\xD8-\0\x00\xDC\r\0\n\0",
                            16);
     },
     1, 2},
    {"InvalidUtf8", [] { return std::string("3\tCh\xE1\xBB-B\xFF\xFEn\xC0\x80\n"); }, 1, 2},
    {"RouteNumbersBeyondInt", [] { return std::string("99999999999\tA-B\n-99999999999\tB-C\n"); },
     2, 3},
    {"BinaryNoise", [] { return RandomBytes(1, 1 << 20); }, 0, 0},
    {"BinaryNoiseAfterOrderMark", [] { return "\xFF\xFE" + RandomBytes(2, (1 << 20) + 1); }, 0, 0},
};

class LoadBadFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(LoadBadFile, LoadsWhatTheRulesLoad) {
    TempDir dir;
    const std::string path = dir.Write("bad.txt", GetParam().bytes());
    BUS::BusGraph graph;
    graph.Load(text::FromNativeBytes(path));
    EXPECT_TRUE(NetworkInvariantsHold(graph));
    // Noise loads whatever lines happen to hold a tab; the exact counts matter for the others.
    if (std::string(GetParam().name).rfind("BinaryNoise", 0) != 0) {
        EXPECT_EQ(graph.m_paths.size(), GetParam().lines);
        EXPECT_EQ(graph.m_stopNames.size(), GetParam().stops);
    }
}

INSTANTIATE_TEST_SUITE_P(BadInput, LoadBadFile, ::testing::ValuesIn(kBadFiles),
                         testsupport::CaseName());

TEST(BadInput, ContentOfOddFilesIsKeptExactly) {
    TempDir dir;
    BUS::BusGraph graph;
    graph.Load(text::FromNativeBytes(dir.Write("nul.txt", std::string("5\tA\0B-C\n", 8))));
    EXPECT_EQ(graph.m_stopNames, (std::vector<CString>{CString{u'A', u'\0', u'B'}, u"C"}));

    graph.Load(text::FromNativeBytes(dir.Write("sur.txt", std::string("\xFF\xFE"
                                                                      "1\0\t\0\x00\xD8-\0\x00\xDC",
                                                                      12))));
    EXPECT_EQ(graph.m_stopNames,
              (std::vector<CString>{CString(1, char16_t(0xD800)), CString(1, char16_t(0xDC00))}));

    graph.Load(text::FromNativeBytes(dir.Write("big.txt", "99999999999\tA\n-99999999999\tB\n")));
    ASSERT_EQ(graph.m_paths.size(), 2u);
    EXPECT_EQ(graph.m_paths[0]->m_nNumber, INT_MAX);
    EXPECT_EQ(graph.m_paths[1]->m_nNumber, INT_MIN);
}

TEST(BadInput, MissingFileAndDirectoryLeaveAnEmptyNetwork) {
    TempDir dir;
    BUS::BusGraph graph;
    testsupport::LoadText(graph, dir.Path(), "1\tA-B\n");
    ASSERT_EQ(graph.m_paths.size(), 1u);
    graph.Load(text::FromNativeBytes((dir.Path() / "missing.txt").string()));
    EXPECT_TRUE(graph.m_paths.empty());
    EXPECT_TRUE(NetworkInvariantsHold(graph));
    graph.Load(text::FromNativeBytes(dir.Path().string()));
    EXPECT_TRUE(graph.m_paths.empty());
    EXPECT_TRUE(graph.m_stopNames.empty());
}

TEST(BadInput, OneFiftyMegabyteLine) {
    TempDir dir;
    // One line of 50 MB: a route number, a tab and a single stop name, no line end.
    std::string bytes = "7\t";
    bytes.append(50u << 20, 'x');
    BUS::BusGraph graph;
    graph.Load(text::FromNativeBytes(dir.Write("long.txt", bytes)));
    ASSERT_EQ(graph.m_stopNames.size(), 1u);
    EXPECT_EQ(graph.m_stopNames[0].size(), 50u << 20);
    EXPECT_TRUE(graph.m_dijkstra.edges.empty());

    // The same length without a tab is skipped.
    bytes[1] = 'x';
    graph.Load(text::FromNativeBytes(dir.Write("long.txt", bytes)));
    EXPECT_TRUE(graph.m_paths.empty());
}

} // namespace
