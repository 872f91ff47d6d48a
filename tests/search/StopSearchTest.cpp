// Finding a stop by typing: folding, the order of the matches and its keys, typing errors,
// abbreviations, real names, and which stop a typed name stands for beyond doubt.
#include "search/StopSearch.h"

#include "base/StringOps.h"
#include "network/BusGraph.h"
#include "testing/NetworkChecks.h"
#include "testing/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>

using search::MatchRank;
using testsupport::U;
using testsupport::Utf8;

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

// Each key of the order, shown by names that differ in it (routes served in brackets):
//   1: Bến xe Chợ Lớn - Chợ Long Phước - Ba Đình - Đại học Bách khoa - Cho Lon
//   2: Bến xe Chợ Lớn - Bà Đình - Trường ĐH Giao thông - Bến xe Giáp Bát
//   3: Bến xe Chợ Lớn - Chợ Bến Thành - Bến xe buýt Hiệp Thành - Siêu thị Chợ Lớn
//   4: Thị trấn Sóc Sơn - Trung tâm Sóc Sơn - Nguyễn Trãi 12 - Nguyễn Trãi 21 - Miền Đông
//   5: Bảo Tàng Miền Đông - Bến xe Miền Đông - Nhà Sách Miền Đông
//   6: Bến xe Miền Đông - Siêu thị Chợ Lớn - Bến xe buýt Hiệp Thành
// Bến xe Chợ Lớn [3]; Siêu thị Chợ Lớn, Bến xe Miền Đông, Bến xe buýt Hiệp Thành [2]; the
// others [1].
constexpr const char* kKeysCity =
    "1\tBến xe Chợ Lớn - Chợ Long Phước - Ba Đình - Đại học Bách khoa - Cho Lon\n"
    "2\tBến xe Chợ Lớn - Bà Đình - Trường ĐH Giao thông - Bến xe Giáp Bát\n"
    "3\tBến xe Chợ Lớn - Chợ Bến Thành - Bến xe buýt Hiệp Thành - Siêu thị Chợ Lớn\n"
    "4\tThị trấn Sóc Sơn - Trung tâm Sóc Sơn - Nguyễn Trãi 12 - Nguyễn Trãi 21 - Miền Đông\n"
    "5\tBảo Tàng Miền Đông - Bến xe Miền Đông - Nhà Sách Miền Đông\n"
    "6\tBến xe Miền Đông - Siêu thị Chợ Lớn - Bến xe buýt Hiệp Thành\n";

class KeysCity : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new testsupport::TempDir();
        s_graph = new BUS::BusGraph();
        testsupport::LoadText(*s_graph, s_dir->Path(), kKeysCity);
        s_index = new search::StopIndex(*s_graph);
    }
    static void TearDownTestSuite() {
        delete s_index;
        delete s_graph;
        delete s_dir;
    }
    static std::string Name(int stop) {
        return Utf8(s_graph->m_stopNames.at(static_cast<std::size_t>(stop - 1)));
    }
    static testsupport::TempDir* s_dir;
    static BUS::BusGraph* s_graph;
    static search::StopIndex* s_index;
};

testsupport::TempDir* KeysCity::s_dir = nullptr;
BUS::BusGraph* KeysCity::s_graph = nullptr;
search::StopIndex* KeysCity::s_index = nullptr;

constexpr MatchRank E = MatchRank::Exact;
constexpr MatchRank S = MatchRank::Same;
constexpr MatchRank W = MatchRank::Words;
constexpr MatchRank C = MatchRank::CutShort;
constexpr MatchRank M = MatchRank::Mended;
constexpr MatchRank I = MatchRank::Inside;

using Ranked = std::vector<std::pair<std::string, MatchRank>>;

struct KeyCase {
    const char* name;
    const char* typed;
    Ranked matches; // every match, in order
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class RankingKeys : public KeysCity, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(RankingKeys, OrderEveryMatch) {
    Ranked got;
    for (const search::StopMatch& m : s_index->Find(U(GetParam().typed))) {
        got.emplace_back(Name(m.stop), m.rank);
    }
    EXPECT_EQ(got, GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    StopSearch, RankingKeys,
    ::testing::Values(
        // Whole words before a word cut short; among whole words the marks as typed before a
        // name the same only once folded; then more routes.
        KeyCase{"WholeWordsThenMarksAsTyped",
                "Chợ Lớn",
                {{"Bến xe Chợ Lớn", W},
                 {"Siêu thị Chợ Lớn", W},
                 {"Cho Lon", S},
                 {"Chợ Long Phước", C}}},
        // Typed without marks, no name misses them: the name of just these words comes first.
        KeyCase{"WithoutMarksTheSameNameFirst",
                "cho lon",
                {{"Cho Lon", S},
                 {"Bến xe Chợ Lớn", W},
                 {"Siêu thị Chợ Lớn", W},
                 {"Chợ Long Phước", C}}},
        KeyCase{"ExactNameThenItsLookAlike", "Bà Đình", {{"Bà Đình", E}, {"Ba Đình", S}}},
        KeyCase{"ExactNameBeforeMoreRoutes",
                "Miền Đông",
                {{"Miền Đông", E},
                 {"Bến xe Miền Đông", W},
                 {"Bảo Tàng Miền Đông", W},
                 {"Nhà Sách Miền Đông", W}}},
        // Equal in everything else: the stop of more routes, then the shorter name, then the
        // smaller stop number. A mended word ("long" for "dong") comes after them all.
        KeyCase{"RoutesThenLengthThenMended",
                "dong",
                {{"Bến xe Miền Đông", W},
                 {"Miền Đông", W},
                 {"Bảo Tàng Miền Đông", W},
                 {"Nhà Sách Miền Đông", W},
                 {"Chợ Long Phước", M}}},
        // Both words whole in both; side by side beats more routes.
        KeyCase{"SideBySideInTheOrderTyped",
                "Bến Thành",
                {{"Chợ Bến Thành", W}, {"Bến xe buýt Hiệp Thành", W}}},
        KeyCase{
            "WordsInAnyOrder", "thanh ben", {{"Bến xe buýt Hiệp Thành", W}, {"Chợ Bến Thành", W}}},
        // One typing error in a word of 4 letters or more, below every exact-word match.
        KeyCase{"TwoLettersSwapped", "nguyne trai 12", {{"Nguyễn Trãi 12", M}}},
        KeyCase{"ALetterDropped", "ngyen", {{"Nguyễn Trãi 12", M}, {"Nguyễn Trãi 21", M}}},
        KeyCase{"ALetterReplaced", "bao tamg", {{"Bảo Tàng Miền Đông", M}}},
        KeyCase{"ALetterAdded", "sieeu thi", {{"Siêu thị Chợ Lớn", M}}},
        KeyCase{"TwoErrorsInOneWordFindNothing", "ngyune", {}},
        KeyCase{"AMendedWordBeingTyped", "nguey", {{"Nguyễn Trãi 12", M}, {"Nguyễn Trãi 21", M}}},
        // A word of 3 letters is mended only beside a word matched without an error.
        KeyCase{"ShortWordMendedBesideAnExactOne", "giap bac", {{"Bến xe Giáp Bát", M}}},
        KeyCase{"ShortWordAloneIsNotMended", "bac", {{"Đại học Bách khoa", C}}},
        KeyCase{"NumbersAreNeverMended", "nguyen trai 13", {}},
        // Abbreviations as words, either way, each meaning of one that has two.
        KeyCase{"AbbreviationTyped", "ĐH Bách Khoa", {{"Đại học Bách khoa", W}}},
        KeyCase{"AbbreviationInTheName",
                "dai hoc",
                {{"Đại học Bách khoa", W}, {"Trường ĐH Giao thông", W}}},
        KeyCase{"AbbreviationOfTwoMeanings",
                "tt soc son",
                {{"Thị trấn Sóc Sơn", W}, {"Trung tâm Sóc Sơn", W}}},
        KeyCase{"InsideAWord",
                "ong",
                {{"Bến xe Miền Đông", I},
                 {"Miền Đông", I},
                 {"Chợ Long Phước", I},
                 {"Bảo Tàng Miền Đông", I},
                 {"Nhà Sách Miền Đông", I},
                 {"Trường ĐH Giao thông", I}}},
        KeyCase{"NothingMatches", "hue", {}}, KeyCase{"NoLetters", " - ", {}}),
    testsupport::CaseName());

// The keys themselves, as Find reports them.
TEST_F(KeysCity, MatchesCarryTheirKeys) {
    const std::vector<search::StopMatch> found = s_index->Find(u"Chợ Lớn");
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(Name(found[0].stop), "Bến xe Chợ Lớn");
    EXPECT_EQ(found[0].routes, 3u);
    EXPECT_EQ(found[0].markMisses, 0);
    EXPECT_TRUE(found[0].inOrder);
    EXPECT_FALSE(found[0].spelledOut);
    EXPECT_EQ(found[0].length, 11u); // "benxecholon"
    EXPECT_EQ(Name(found[2].stop), "Cho Lon");
    EXPECT_EQ(found[2].markMisses, 2);
    EXPECT_EQ(Name(found[3].stop), "Chợ Long Phước");
    EXPECT_EQ(found[3].markMisses, 1); // "Lớn" is no start of "Long"; "Chợ" is as typed

    const std::vector<search::StopMatch> spelled = s_index->Find(u"dai hoc");
    ASSERT_EQ(spelled.size(), 2u);
    EXPECT_FALSE(spelled[0].spelledOut);
    EXPECT_TRUE(spelled[1].spelledOut);
    EXPECT_FALSE(s_index->Find(u"thanh ben").front().inOrder);
}

TEST(StopSearch, DecomposedNamesAndTypingMatchAlike) {
    // Stop 1 precomposed, stop 2 decomposed (e + circumflex + acute).
    const search::StopIndex index(std::vector<CString>{u"Bến xe Gia Lâm", u"Be\u0302\u0301n Đò"});
    std::vector<std::pair<int, MatchRank>> got;
    for (const auto& m : index.Find(u"Be\u0302\u0301n")) {
        got.emplace_back(m.stop, m.rank);
        EXPECT_EQ(m.markMisses, 0) << m.stop;
    }
    EXPECT_EQ(got, (std::vector<std::pair<int, MatchRank>>{{2, MatchRank::Words},
                                                           {1, MatchRank::Words}}));
    // Marks typed so far are the start of the name's marks: "Bê" is on its way to "Bến".
    const auto typing = index.Find(u"Bê");
    ASSERT_EQ(typing.size(), 2u);
    EXPECT_EQ(typing[0].markMisses, 0);
    EXPECT_EQ(index.Find(u"Bé").front().markMisses, 1);
}

TEST(StopSearch, RepeatedWordsAndTooManyWords) {
    const search::StopIndex index(std::vector<CString>{u"Thành Thành", u"Thành Công"});
    const auto twice = index.Find(u"thanh thanh");
    ASSERT_EQ(twice.size(), 2u);
    EXPECT_EQ(twice[0].stop, 1);
    EXPECT_EQ(twice[0].rank, MatchRank::Same);
    EXPECT_EQ(twice[1].rank, MatchRank::Words); // one word of a name may match both
    // A name of 65 different words: typing 64 of them finds it; more is taken for a pasted
    // page, not a name, and finds nothing.
    std::string name;
    for (int k = 0; k < 65; ++k) {
        name += (k == 0 ? "w" : " w") + std::to_string(k);
    }
    const search::StopIndex longName(std::vector<CString>{U(name)});
    EXPECT_EQ(longName.Find(U(name.substr(0, name.rfind(' ')))).size(), 1u);
    EXPECT_TRUE(longName.Find(U(name)).empty());
    std::string many = "thanh";
    for (int k = 0; k < 70; ++k) {
        many += " thanh";
    }
    EXPECT_EQ(index.Find(U(many)).size(), 2u) << "one word repeated is one word";
}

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

// Real names: typed text and the first three matches, on the real Hồ Chí Minh network (when
// ../shared/data is here) and on the bundled cities.
struct RealCase {
    const char* name;
    const char* city; // "HoChiMinh", or a bundled city of Data/
    const char* typed;
    std::vector<std::string> first; // the first three matches (fewer when there are fewer)
};

void PrintTo(const RealCase& c, std::ostream* os) {
    *os << c.name;
}

class RealNames : public ::testing::TestWithParam<RealCase> {
protected:
    struct City {
        BUS::BusGraph graph;
        std::unique_ptr<search::StopIndex> index;
    };
    // Null when the city's file is not here.
    static const City* Load(const std::string& city) {
        static std::map<std::string, std::unique_ptr<City>> loaded;
        auto& slot = loaded[city];
        if (!slot) {
            const std::filesystem::path file =
                city == "HoChiMinh"
                    ? (testsupport::SharedDataDir().empty()
                           ? std::filesystem::path()
                           : testsupport::SharedDataDir() / "real/HoChiMinh/HoChiMinh.txt")
                    : std::filesystem::path(NALVO_SAMPLE_CITIES) / (city + ".txt");
            if (file.empty() || !std::filesystem::exists(file)) {
                return nullptr;
            }
            slot = std::make_unique<City>();
            slot->graph.Load(text::FromNativeBytes(file.string()));
            slot->index = std::make_unique<search::StopIndex>(slot->graph);
        }
        return slot.get();
    }
};

TEST_P(RealNames, FirstThree) {
    const RealCase& c = GetParam();
    const City* city = Load(c.city);
    if (city == nullptr) {
        GTEST_SKIP() << c.city << ": the real networks (../shared/data) are not here";
    }
    std::vector<std::string> first;
    for (const search::StopMatch& m : city->index->Find(U(c.typed))) {
        if (first.size() == 3) {
            break;
        }
        first.push_back(Utf8(city->graph.m_stopNames[static_cast<std::size_t>(m.stop - 1)]));
    }
    EXPECT_EQ(first, c.first);
}

// "Nguyễn Thị Nghĩa" as the Hồ Chí Minh file writes it twice: precomposed, and with the tilde
// and the dot below as marks of their own.
const char* const kNghiaNfc = "Nguy\u1EC5n Th\u1ECB Ngh\u0129a";
const char* const kNghiaNfd = "Nguy\u00EA\u0303n Thi\u0323 Nghi\u0303a";

INSTANTIATE_TEST_SUITE_P(
    StopSearch, RealNames,
    ::testing::Values(
        // Hồ Chí Minh: the bus station before the names that hold "Chợ Long", with or without
        // the marks typed.
        RealCase{"HcmChoLon",
                 "HoChiMinh",
                 "Chợ Lớn",
                 {"Bến xe Chợ Lớn", "Bến xe buýt Chợ Lớn – B", "Nhựa Chợ Lớn"}},
        RealCase{"HcmChoLonWithoutMarks",
                 "HoChiMinh",
                 "cho lon",
                 {"Bến xe Chợ Lớn", "Bến xe buýt Chợ Lớn – B", "Nhựa Chợ Lớn"}},
        // No stop of this network is called "Bến Thành": the one name holding both words
        // whole leads, and nalvo-cli takes it for no stop.
        RealCase{"HcmBenThanh",
                 "HoChiMinh",
                 "Bến Thành",
                 {"Bến xe buýt Hiệp Thành", "Bệnh viện Nhi Thành phố", "Bệnh viện Bình Thạnh"}},
        RealCase{"HcmBenThanhWithoutMarks",
                 "HoChiMinh",
                 "ben thanh",
                 {"Bến xe buýt Hiệp Thành", "Bệnh viện Bình Thạnh", "Bệnh viện Nhi Thành phố"}},
        // The station's gates serve more routes than its own stop; the museum of the same
        // words follows them all.
        RealCase{"HcmMienDong",
                 "HoChiMinh",
                 "mien dong",
                 {"Cổng vào–Bến xe Miền Đông", "Cổng ra – Bến xe Miền Đông 1", "Bến xe Miền Đông"}},
        RealCase{"HcmBenXeMienDong",
                 "HoChiMinh",
                 "ben xe mien dong",
                 {"Bến xe Miền Đông", "Cổng vào–Bến xe Miền Đông", "Cổng ra – Bến xe Miền Đông 1"}},
        RealCase{"HcmAbbreviationTyped",
                 "HoChiMinh",
                 "DH Bach Khoa",
                 {"ĐH BÁCH KHOA TP HCM", "Đại học Bách Khoa", "Đại học Bách Khoa (cổng sau)"}},
        RealCase{
            "HcmAbbreviationInTheName",
            "HoChiMinh",
            "dai hoc bach khoa",
            {"Đại học Bách Khoa", "Đại học Bách Khoa (cổng sau)", "Đại Học Bách Khoa(cổng trước)"}},
        RealCase{"HcmHospital", "HoChiMinh", "bv cho ray", {"Bệnh viện Chợ Rẫy"}},
        RealCase{"HcmTypingError", "HoChiMinh", "nguyne thi nghia", {kNghiaNfc, kNghiaNfd}},
        RealCase{"HcmIndustrialPark",
                 "HoChiMinh",
                 "kcn",
                 {"Trạm KCN Tân Bình", "KCN LÊ MINH XUÂN", "Trạm Cổng KCN Tân Bình"}},
        // The bundled cities.
        RealCase{"HaNoiGiapBac", "HaNoi", "giap bac", {"Bến xe Giáp Bát"}},
        RealCase{"HaNoiAbbreviation", "HaNoi", "ĐH Bách Khoa", {"Đại học Bách Khoa"}},
        RealCase{"HaNoiBusStations",
                 "HaNoi",
                 "ben xe",
                 {"Bến xe Gia Lâm", "Bến xe Giáp Bát", "Bến xe Yên Nghĩa"}},
        RealCase{"HaNoiCutShort", "HaNoi", "kim", {"Kim Liên", "Kim Mã", "Kim Ngưu"}},
        RealCase{"HaNoiSameNameThenMended", "HaNoi", "thanh xuan", {"Thanh Xuân", "Quán Thánh"}},
        RealCase{"HaNoiHospital", "HaNoi", "bv bach mai", {"Bệnh viện Bạch Mai"}},
        RealCase{"HaiPhongIndustrialPark", "HaiPhong", "kcn dinh vu", {"Khu công nghiệp Đình Vũ"}},
        RealCase{"HaiPhongTownship", "HaiPhong", "tt cat hai", {"Thị trấn Cát Hải"}},
        RealCase{"HaiPhongAirport",
                 "HaiPhong",
                 "cat bi",
                 {"Ngã năm Sân bay Cát Bi", "Sân bay Cát Bi", "Cầu Bính"}},
        RealCase{"CanThoUniversities",
                 "CanTho",
                 "dh can tho",
                 {"Đại học Cần Thơ", "Đại học Y Dược Cần Thơ", "Đại học Nam Cần Thơ"}},
        // "nổi" mended to "Nốt": 3 letters, beside "Chợ" matched without an error.
        RealCase{
            "CanThoShortWordMended", "CanTho", "Chợ nổi", {"Chợ nổi Cái Răng", "Chợ Thốt Nốt"}}),
    testsupport::CaseName());

// Which stop a typed name stands for: only an exact name, or the one name that is the same once
// folded; else the best matches are offered.
struct ResolveCase {
    const char* name;
    const char* typed;
    search::StopResolution::Kind kind;
    const char* stop;                    // for Exact and Matched
    std::vector<std::string> candidates; // for Ambiguous
};

void PrintTo(const ResolveCase& c, std::ostream* os) {
    *os << c.name;
}

class Resolving : public KeysCity, public ::testing::WithParamInterface<ResolveCase> {};

TEST_P(Resolving, NamesAStopOnlyBeyondDoubt) {
    const ResolveCase& c = GetParam();
    const search::StopResolution r = search::ResolveStop(*s_index, U(c.typed), 3);
    EXPECT_EQ(r.kind, c.kind);
    if (c.kind == search::StopResolution::Kind::Exact ||
        c.kind == search::StopResolution::Kind::Matched) {
        ASSERT_GE(r.position, 0);
        EXPECT_EQ(Name(r.position + 1), c.stop);
    } else {
        EXPECT_EQ(r.position, -1);
    }
    std::vector<std::string> candidates;
    for (const int stop : r.candidates) {
        candidates.push_back(Name(stop));
    }
    EXPECT_EQ(candidates, c.candidates);
}

using Kind = search::StopResolution::Kind;

INSTANTIATE_TEST_SUITE_P(
    StopSearch, Resolving,
    ::testing::Values(
        ResolveCase{"ExactName", "Bà Đình", Kind::Exact, "Bà Đình", {}},
        ResolveCase{"ExactNameWithBlanksAround", "  Miền Đông ", Kind::Exact, "Miền Đông", {}},
        ResolveCase{"SameOnceFolded", "BEN XE MIEN DONG", Kind::Matched, "Bến xe Miền Đông", {}},
        // "Cho Lon" is the one name of these words, though two names hold them with the marks.
        ResolveCase{"SameNameBehindCloserMarks", "Chợ Lớn", Kind::Matched, "Cho Lon", {}},
        ResolveCase{"TwoNamesReadTheSame", "ba dinh", Kind::Ambiguous, "", {"Ba Đình", "Bà Đình"}},
        ResolveCase{"WordsOfALongerName",
                    "Bến Thành",
                    Kind::Ambiguous,
                    "",
                    {"Chợ Bến Thành", "Bến xe buýt Hiệp Thành"}},
        ResolveCase{"AWordOfLongerNames",
                    "mien",
                    Kind::Ambiguous,
                    "",
                    {"Bến xe Miền Đông", "Miền Đông", "Bảo Tàng Miền Đông"}},
        ResolveCase{
            "TypingErrorIsOnlyOffered", "giap bac", Kind::Ambiguous, "", {"Bến xe Giáp Bát"}},
        ResolveCase{"AbbreviationIsOnlyOffered",
                    "DH Bach khoa",
                    Kind::Ambiguous,
                    "",
                    {"Đại học Bách khoa"}},
        ResolveCase{"Nothing", "Huế", Kind::None, "", {}}),
    testsupport::CaseName());

} // namespace
