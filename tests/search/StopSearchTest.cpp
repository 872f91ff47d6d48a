// Finding a stop by typing: folding, and the order of the matches.
#include "search/StopSearch.h"

#include "network/BusGraph.h"
#include "testing/NetworkChecks.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

using search::MatchRank;
using testsupport::U;

namespace {

TEST(StopSearch, FoldingDropsCaseMarksAndPunctuation) {
    EXPECT_EQ(search::FoldForSearch(u"Bến Thành"), u"ben thanh");
    EXPECT_EQ(search::FoldForSearch(u"CHỢ LỚN"), u"cho lon");
    EXPECT_EQ(search::FoldForSearch(u"Đại học Đà Nẵng"), u"dai hoc da nang");
    // Decomposed writing: e + circumflex + acute, o + horn + dot below.
    EXPECT_EQ(search::FoldForSearch(u"Be\u0302\u0301n Cho\u031B\u0323"), u"ben cho");
    EXPECT_EQ(search::FoldForSearch(u"  Ngã tư  Sở,  (Q. 1)–A "), u"nga tu so q 1 a");
    EXPECT_EQ(search::FoldForSearch(u"Số 10, Độc Lập"), u"so 10 doc lap");
    EXPECT_EQ(search::FoldForSearch(u"Straße"), u"strasse");
    EXPECT_EQ(search::FoldForSearch(CString{u'a', char16_t(0xD800), u'b'}), u"a b");
    EXPECT_EQ(search::FoldForSearch(u"\u0301 - ."), u"");
}

// Look-alike names, in stop-table (code unit) order, numbered 1 to 11.
const std::vector<CString> kStops = {
    u"Ba Đình",                    // 1
    u"Bà Đình",                    // 2
    u"Bến Thành",                  // 3
    u"Bến Thành Chợ",              // 4
    u"Bến xe Miền Đông",           // 5
    u"Bến xe Mỹ Đình",             // 6
    u"Be\u0302\u0301n xe Gia Lâm", // 7 (decomposed)
    u"Chợ Bến Thành",              // 8
    u"Chợ Lớn",                    // 9
    u"Số 10 Dinh Tiên Hoàng",      // 10
    u"Đinh Tiên Hoàng",            // 11
};

struct FindCase {
    const char* name;
    const char* typed;
    std::vector<std::pair<int, MatchRank>> matches;
};

void PrintTo(const FindCase& c, std::ostream* os) {
    *os << c.name;
}

class StopSearchFind : public ::testing::TestWithParam<FindCase> {};

TEST_P(StopSearchFind, RanksTheMatches) {
    static const search::StopIndex index(kStops);
    std::vector<std::pair<int, MatchRank>> got;
    for (const search::StopMatch& m : index.Find(U(GetParam().typed))) {
        got.emplace_back(m.stop, m.rank);
    }
    EXPECT_EQ(got, GetParam().matches);
}

constexpr MatchRank E = MatchRank::Exact;
constexpr MatchRank S = MatchRank::Same;
constexpr MatchRank P = MatchRank::Prefix;
constexpr MatchRank W = MatchRank::Words;
constexpr MatchRank A = MatchRank::Parts;

INSTANTIATE_TEST_SUITE_P(
    StopSearch, StopSearchFind,
    ::testing::Values(FindCase{"WithoutMarks", "ben thanh", {{3, S}, {4, P}, {8, W}}},
                      FindCase{"ExactNameFirst", "Bà Đình", {{2, E}, {1, S}}},
                      FindCase{"MarksIgnoredBothWays", "ba dinh", {{1, S}, {2, S}}},
                      FindCase{"CaseIgnored", "CHỢ LỚN", {{9, S}}},
                      FindCase{"DecomposedNamesFound", "ben xe", {{5, P}, {6, P}, {7, P}}},
                      FindCase{"DecomposedTyping", "Be\u0302\u0301n xe g", {{7, P}, {5, A}}},
                      FindCase{"LastWordCutShort", "ben xe mi", {{5, P}}},
                      FindCase{"DMatchesDStroke", "dinh tien", {{11, P}, {10, W}}},
                      FindCase{"WordsInAnyOrder", "thanh ben", {{3, W}, {4, W}, {8, W}}},
                      FindCase{"PartsOfWords", "hanh", {{3, A}, {4, A}, {8, A}}},
                      FindCase{"NumbersAreWords", "10", {{10, W}}},
                      FindCase{"PunctuationIsABreak", "bến-xe, mỹ", {{6, P}}},
                      FindCase{"NothingMatches", "hue", {}}, FindCase{"NoLetters", " - ", {}}),
    testsupport::CaseName());

TEST(StopSearch, EmptyTable) {
    const search::StopIndex index(std::vector<CString>{});
    EXPECT_TRUE(index.Find(u"ben").empty());
    EXPECT_TRUE(search::StopIndex().Find(u"ben").empty());
}

TEST(StopSearch, AnIndexBelongsToTheNetworkAsItWasLoaded) {
    const testsupport::TempDir dir;
    BUS::BusGraph graph;
    testsupport::LoadText(graph, dir.Path(), "1\tBến Thành - Chợ Lớn\n");
    const search::StopIndex index(graph);
    EXPECT_TRUE(index.IsFor(graph));
    EXPECT_FALSE(search::StopIndex(graph.m_stopNames).IsFor(graph));
    testsupport::LoadText(graph, dir.Path(), "1\tBến xe - Chợ Lớn\n"); // as many stops
    EXPECT_FALSE(index.IsFor(graph));
    EXPECT_TRUE(search::StopIndex(graph).IsFor(graph));
}

} // namespace
