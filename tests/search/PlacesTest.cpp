// Stops that are one place: the key, how much the lines use each stop, and the table of places.
#include "search/Places.h"

#include "network/BusGraph.h"
#include "testing/NetworkChecks.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

using testsupport::U;

namespace {

// One pair of spellings and whether their keys must be equal; false rows matter as much, since a
// key that folds too much would merge different stops into one place.
struct KeyCase {
    const char* name;
    CString a;
    CString b;
    bool samePlace;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class PlaceKeys : public ::testing::TestWithParam<KeyCase> {};

// Compares the equality of the two keys with the flag, so one body checks both directions; a
// failure prints both keys.
TEST_P(PlaceKeys, SamePlaceExactlyWhenTheKeysAreEqual) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(search::PlaceKey(c.a) == search::PlaceKey(c.b), c.samePlace)
        << testsupport::Utf8(search::PlaceKey(c.a)) << " / "
        << testsupport::Utf8(search::PlaceKey(c.b));
}

INSTANTIATE_TEST_SUITE_P(
    Places, PlaceKeys,
    ::testing::Values(
        KeyCase{"PrecomposedAndDecomposed", u"Nguyễn Thị Nghĩa",
                u"Nguye\u0302\u0303n Thi\u0323 Nghi\u0303a", true},
        KeyCase{"LetterCase", u"Bến Đò Hội Đồng", u"Bến đò Hội Đồng", true},
        KeyCase{"CapitalsWithMarks", u"BÃI HẬU CẦN SỐ 1", u"Bãi hậu cần số 1", true},
        KeyCase{"InnerBlanksCollapsed", u"Chung cư  Gò Dầu", u"Chung cư Gò Dầu", true},
        KeyCase{"TabAndNoBreakSpaceAreBlanks", u"Chùa\t\u00A0Vạn Đức ", u" Chùa Vạn Đức", true},
        KeyCase{"FullCaseFolding", u"STRASSE", u"Straße", true},
        KeyCase{"ToneMarksKept", u"Ba Đình", u"Bà Đình", false},
        KeyCase{"DStrokeIsNotD", u"Đông", u"Dong", false},
        KeyCase{"VowelMarksKept", u"Cầu Lớn", u"Cầu Lơn", false},
        KeyCase{"BlanksStillSeparate", u"Ngã ba", u"Ngãba", false},
        KeyCase{"PunctuationKept", u"Cổng ra – Bến xe", u"Cổng ra Bến xe", false}),
    testsupport::CaseName());

// The pairs above compare keys only with each other, so a change that altered both sides alike
// would pass there; the literal keys here would catch it.
TEST(PlaceKey, IsTheFoldedNfcTextWithSingleBlanks) {
    EXPECT_EQ(search::PlaceKey(u"  Bến  ĐÒ\tHội Đồng "), u"bến đò hội đồng");
    EXPECT_EQ(search::PlaceKey(u"Be\u0302\u0301n"), u"bến");
    EXPECT_EQ(search::PlaceKey(u""), u"");
    EXPECT_EQ(search::PlaceKey(u" \t "), u"");
    // An unpaired surrogate stays; it is no blank.
    EXPECT_EQ(search::PlaceKey(CString{u'A', char16_t(0xD800), u' ', u'B'}),
              (CString{u'a', char16_t(0xD800), u' ', u'b'}));
}

class PlaceTableTest : public ::testing::Test {
protected:
    void Load(const std::string& utf8Lines) { testsupport::LoadText(graph, dir.Path(), utf8Lines); }
    // Compares the exact spelling, not the key, so "Bến Đò" and "Bến đò" are found as separate
    // stops.
    int Stop(const char* name) const {
        const CString wanted = U(name);
        for (std::size_t i = 0; i < graph.m_stopNames.size(); ++i) {
            if (graph.m_stopNames[i] == wanted) {
                // Stop numbers start at 1 while m_stopNames starts at 0: the name at index 0 is
                // stop 1, which leaves 0 for "no stop".
                return static_cast<int>(i + 1);
            }
        }
        ADD_FAILURE() << "no stop " << name;
        return 0;
    }
    testsupport::TempDir dir;
    BUS::BusGraph graph;
};

// 5: Bến Đò -5-> Chợ -5-> Bến Đò -5-> Cầu, and back: Cầu -5-> Bến đò
// 7: Bến đò -7-> Chợ;  9: bến  đò -9-> Cầu
TEST_F(PlaceTableTest, CountsRoutesOnceAndEveryPlaceInALine) {
    Load("5\tBến Đò - Chợ - Bến Đò - Cầu\n5\tCầu - Bến đò\n7\tBến đò - Chợ\n9\tbến  đò - Cầu\n");
    const search::StopUsage usage = search::CountStopUsage(graph);
    // The usage vectors are indexed from 0, so stop 1 is at index 0.
    auto at = [&](const char* name) { return static_cast<std::size_t>(Stop(name) - 1); };
    EXPECT_EQ(usage.routes[at("Bến Đò")], 1u);
    // Both uses lie in the first line of route 5, which passes this stop twice: two uses, but one
    // route.
    EXPECT_EQ(usage.uses[at("Bến Đò")], 2u);
    EXPECT_EQ(usage.routes[at("Bến đò")], 2u);
    EXPECT_EQ(usage.uses[at("Bến đò")], 2u);
    EXPECT_EQ(usage.routes[at("Cầu")], 2u);
    // Two lines of route 5 and one of route 9 end here: three uses on two routes.
    EXPECT_EQ(usage.uses[at("Cầu")], 3u);
    EXPECT_EQ(usage.routes[at("Chợ")], 2u);
    EXPECT_EQ(usage.routes[at("bến  đò")], 1u);
}

TEST_F(PlaceTableTest, OnePlacePerKeyShownAsTheSpellingUsedMost) {
    // "Bến đò" is used three times, "Bến Đò" and "bến  đò" once each.
    Load("5\tBến Đò - Chợ\n6\tBến đò - Chợ\n7\tCầu - Bến đò\n8\tBến đò - Cầu\n9\tbến  đò - Cầu\n");
    const search::PlaceTable table(graph);
    ASSERT_EQ(table.Places().size(), 3u);
    const int place = table.PlaceOf(Stop("Bến Đò"));
    // Must stop the test here: a place of -1 cast to size_t would index far past the end of the
    // table.
    ASSERT_GE(place, 0);
    const search::Place& ferry = table.Places()[static_cast<std::size_t>(place)];
    EXPECT_EQ(ferry.key, u"bến đò");
    EXPECT_EQ(ferry.shown, Stop("Bến đò"));
    EXPECT_EQ(ferry.stops, (std::vector<int>{Stop("Bến Đò"), Stop("Bến đò"), Stop("bến  đò")}));
    EXPECT_EQ(table.PlaceOf(Stop("bến  đò")), place);
    EXPECT_NE(table.PlaceOf(Stop("Chợ")), place);
    // 0 and the stop count plus 1 are the nearest numbers outside the valid range on either side.
    EXPECT_EQ(table.PlaceOf(0), -1);
    EXPECT_EQ(table.PlaceOf(static_cast<int>(graph.m_stopNames.size()) + 1), -1);
    // Places in the order of their first stop.
    for (std::size_t p = 1; p < table.Places().size(); ++p) {
        EXPECT_LT(table.Places()[p - 1].stops.front(), table.Places()[p].stops.front());
    }
}

TEST_F(PlaceTableTest, EqualUseShowsTheSmallerStopNumber) {
    // One line each, so both spellings have one use and the count cannot decide which is shown.
    Load("5\tBến Đò - Chợ\n6\tBến đò - Cầu\n");
    const search::PlaceTable table(graph);
    EXPECT_EQ(table.Places()[static_cast<std::size_t>(table.PlaceOf(Stop("Bến đò")))].shown,
              Stop("Bến Đò"));
}

TEST_F(PlaceTableTest, BelongsToTheNetworkAsItWasMade) {
    Load("1\tP - Q\n");
    const search::PlaceTable table(graph);
    EXPECT_TRUE(table.IsFor(graph));
    // Reloads the same graph object, so neither its address nor its counts could reveal the
    // change.
    Load("1\tK - L\n"); // as many stops and lines, other names
    EXPECT_FALSE(table.IsFor(graph));
    // A default-made table and one made from an empty network must not pass for this graph either.
    EXPECT_FALSE(search::PlaceTable().IsFor(graph));
    const BUS::BusGraph other;
    EXPECT_FALSE(search::PlaceTable(other).IsFor(graph));
}

} // namespace
