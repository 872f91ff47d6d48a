// The planner's options as JSON: the schema nalvo-cli and the server share.
#include "json/PlanJson.h"

#include "base/StringOps.h"
#include "testing/JourneyCases.h"
#include "testing/NetworkChecks.h"
#include "testing/NetworkGenerator.h"
#include "testing/TestSupport.h"
#include "trip/JourneyPlanner.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <gtest/gtest.h>

namespace {

using testsupport::U;

struct Fixture {
    testsupport::TempDir dir;
    BUS::BusGraph graph;
    BUS::StopCoordinates coordinates;

    Fixture(const std::string& routes, const std::string& rows) {
        testsupport::LoadText(graph, dir.Path(), routes);
        coordinates = BUS::StopCoordinates::Read(graph, {&rows});
    }
    int Stop(const CString& name) const {
        const auto it = std::find(graph.m_stopNames.begin(), graph.m_stopNames.end(), name);
        EXPECT_NE(it, graph.m_stopNames.end());
        return static_cast<int>(it - graph.m_stopNames.begin()) + 1;
    }
};

// Bờ Hồ -3-> Hàng Đào -3-> Trần Khánh Dư ~150 m~ Lò Đúc -9-> Kim Ngưu, and route 1 from Bờ Hồ to
// Kim Ngưu through A1.
TEST(PlanJson, WritesEveryOptionAndLeg) {
    const Fixture f("3\tBờ Hồ - Hàng Đào - Trần Khánh Dư\n"
                    "9\tLò Đúc - Kim Ngưu\n"
                    "1\tBờ Hồ - A1 - A2 - A3 - A4 - A5 - A6 - A7 - A8 - Kim Ngưu\n",
                    "name\tlat\tlon\nTrần Khánh Dư\t21.0\t105.85\nLò Đúc\t21.001349\t105.85\n");
    const trip::PlannerNetwork network(f.graph, f.coordinates, {}, 400);
    const int from = f.Stop(U("Bờ Hồ"));
    const int to = f.Stop(U("Kim Ngưu"));
    const auto options = trip::Plan(network, from, to, 3, 400);
    const nlohmann::ordered_json expected = nlohmann::ordered_json::parse(R"({
        "from": "Bờ Hồ", "to": "Kim Ngưu",
        "options": [
          {"rides": 1, "changes": 0, "stops_ridden": 9, "walk_m": 0, "seconds": 1080,
           "legs": [{"route": 1, "from": "Bờ Hồ", "to": "Kim Ngưu",
                     "stops": ["Bờ Hồ", "A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "Kim Ngưu"]}]},
          {"rides": 2, "changes": 1, "stops_ridden": 3, "walk_m": 150, "seconds": 810,
           "legs": [{"route": 3, "from": "Bờ Hồ", "to": "Trần Khánh Dư",
                     "stops": ["Bờ Hồ", "Hàng Đào", "Trần Khánh Dư"]},
                    {"walk_m": 150, "from": "Trần Khánh Dư", "to": "Lò Đúc"},
                    {"route": 9, "from": "Lò Đúc", "to": "Kim Ngưu", "stops": ["Lò Đúc", "Kim Ngưu"]}]}
        ]})");
    EXPECT_EQ(planjson::PlanJson(f.graph, from, to, options), expected);
    // Keys in the order the schema lists them.
    EXPECT_TRUE(planjson::PlanJsonText(f.graph, from, to, options)
                    .starts_with(R"({"from":"Bờ Hồ","to":"Kim Ngưu","options":[{"rides":1,)"
                                 R"("changes":0,"stops_ridden":9,"walk_m":0,"seconds":1080,)"
                                 R"("legs":[{"route":1,"from":"Bờ Hồ","to":"Kim Ngưu","stops":)"));
    // The text is that object on one line.
    EXPECT_EQ(nlohmann::ordered_json::parse(planjson::PlanJsonText(f.graph, from, to, options)),
              expected);
}

TEST(PlanJson, NoOptionIsAnEmptyList) {
    const Fixture f("1\tA - B\n", "");
    EXPECT_EQ(planjson::PlanJsonText(f.graph, 2, 1, {}), R"({"from":"B","to":"A","options":[]})");
}

// Quotes, backslashes and controls are escaped; an unpaired surrogate becomes U+FFFD, so the
// text is always valid UTF-8.
TEST(PlanJson, NamesAreEscapedAndValidUtf8) {
    BUS::BusGraph graph;
    graph.m_stopNames = {CString(u"\"q\" \\ \x01"), CString(u"x\xD800y")};
    EXPECT_EQ(planjson::PlanJsonText(graph, 1, 2, {}),
              "{\"from\":\"\\\"q\\\" \\\\ \\u0001\",\"to\":\"x\xEF\xBF\xBDy\",\"options\":[]}");
}

// Every way of writing a plan: the tree, and the text with names escaped as they come or from
// the network's table.
void ExpectEveryWayRefuses(const BUS::BusGraph& graph, int from, int to,
                           const std::vector<trip::Option>& options) {
    const planjson::PlanNames names(graph);
    EXPECT_THROW(planjson::PlanJson(graph, from, to, options), std::out_of_range);
    EXPECT_THROW(planjson::PlanJsonText(graph, from, to, options), std::out_of_range);
    EXPECT_THROW(planjson::PlanJsonText(names, from, to, options), std::out_of_range);
}

// A - B on line 0 (route 1).
TEST(PlanJson, RefusesLegsOfAnotherNetwork) {
    const Fixture f("1\tA - B\n", "");
    const auto option = [](trip::Leg leg) {
        trip::Option o;
        o.legs.push_back(leg);
        return std::vector<trip::Option>{o};
    };
    ExpectEveryWayRefuses(f.graph, 1, 2, option(trip::Ride{1, 5, 0, 1}));  // no line 5
    ExpectEveryWayRefuses(f.graph, 1, 2, option(trip::Ride{1, -1, 0, 1})); // no line -1
    ExpectEveryWayRefuses(f.graph, 1, 2, option(trip::Ride{1, 0, 0, 2}));  // past its end
    ExpectEveryWayRefuses(f.graph, 1, 2, option(trip::Ride{1, 0, 1, 0}));  // backwards
    ExpectEveryWayRefuses(f.graph, 1, 2, option(trip::Ride{1, 0, -1, 1})); // before its start
    ExpectEveryWayRefuses(f.graph, 1, 2, option(trip::Walk{1, 9, 10}));    // no stop 9
    ExpectEveryWayRefuses(f.graph, 1, 2, option(trip::Walk{0, 2, 10}));    // no stop 0
    ExpectEveryWayRefuses(f.graph, 0, 2, {});
    ExpectEveryWayRefuses(f.graph, 1, 3, {});
}

// The table is a copy: a network loaded again into the same graph leaves it as it was built.
TEST(PlanJson, NamesStayWithTheNetworkTheyWereBuiltFrom) {
    testsupport::TempDir dir;
    BUS::BusGraph graph;
    testsupport::LoadText(graph, dir.Path(), "1\tAn \"Lạc\" - Bình\n");
    const planjson::PlanNames names(graph);
    trip::Option ride;
    ride.legs.push_back(trip::Ride{1, 0, 0, 1});
    const std::string before = planjson::PlanJson(graph, 1, 2, {ride}).dump();
    testsupport::LoadText(graph, dir.Path(), "7\tX - Y - Z\n8\tW - X\n");
    EXPECT_EQ(planjson::PlanJsonText(names, 1, 2, {ride}), before);
    EXPECT_EQ(names.StopCount(), 2u);
    EXPECT_EQ(names.LineCount(), 1u);
    EXPECT_EQ(planjson::PlanNames(graph).Name(1), R"("W")");
}

// ---- The text equals the tree's dump, on many plans over several networks ----

struct NetworkCase {
    const char* name;
    // Writes the network's files into the folder and returns the route file's path; empty to
    // skip (with the reason in `why`).
    std::function<std::string(const testsupport::TempDir&, std::string& why)> write;
    int radius = 400;
    bool escapes = false; // some of its names need escapes
};
void PrintTo(const NetworkCase& c, std::ostream* out) {
    *out << c.name;
}

// Route and coordinates file of the real Hồ Chí Minh City network, read where they are.
std::string HoChiMinh(const testsupport::TempDir&, std::string& why) {
    const auto dir = testsupport::SharedDataDir();
    const auto file = dir / "real/HoChiMinh/HoChiMinh.txt";
    if (dir.empty() || !std::filesystem::exists(file)) {
        why = "the real networks are not here";
        return {};
    }
    return file.string();
}

std::string GeneratedCity(const testsupport::TempDir& dir, std::string&) {
    const netgen::Options options = netgen::City();
    dir.Write("City.stops.tsv", netgen::CoordinatesFileText(options));
    return dir.Write("City.txt", netgen::RouteFileBytes(options));
}

// Names a JSON writer must escape, or must not: quotes, backslashes, every kind of control
// character, a slash, letters beyond ASCII and beyond the 16-bit plane, the empty name, and
// unpaired surrogates (which only a UTF-16 file can hold; U+E000 and U+E001 stand for them in
// the text and become D800 and DC00 in the file's units). Platforms within walks of each other.
//   Nhà "Hát" Lớn -1-> C:\Bến\Thành -1-> A<01>B -1-> Tab<08>Back -1-> ""
//   Esc<1B>[31m -2-> Xa<7F>Lộ -2-> Trạm<0C>FF -2-> 😀 Mặt cười -2-> </script>
//   Lẻ<D800>Cao -3-> Lẻ<DC00>Thấp -3-> Nhà "Hát" Lớn -3-> Trạm<0C>FF
std::string OddNames(const testsupport::TempDir& dir, std::string&) {
    std::string file =
        testsupport::Utf16RouteFile("1\tNhà \"Hát\" Lớn - C:\\Bến\\Thành - A\x01"
                                    "B - Tab\x08"
                                    "Back -  - \n"
                                    "2\tEsc\x1b[31m - Xa\x7fLộ - Trạm\x0c"
                                    "FF - 😀 Mặt cười - </script>\n"
                                    "3\tLẻ\xee\x80\x80"
                                    "Cao - Lẻ\xee\x80\x81Thấp - Nhà \"Hát\" Lớn - Trạm\x0c"
                                    "FF\n");
    for (std::size_t k = 2; k + 1 < file.size(); k += 2) {
        if (file[k + 1] == '\xe0' && (file[k] == '\x00' || file[k] == '\x01')) {
            file[k + 1] = file[k] == '\x00' ? '\xd8' : '\xdc';
            file[k] = '\x00';
        }
    }
    dir.Write("Odd.stops.tsv", "name\tlat\tlon\n"
                               "Nhà \"Hát\" Lớn\t10.7760\t106.7010\n"
                               "Esc\x1b[31m\t10.7761\t106.7011\n"
                               "C:\\Bến\\Thành\t10.7762\t106.7012\n"
                               "</script>\t10.7763\t106.7010\n"
                               "😀 Mặt cười\t10.7790\t106.7040\n"
                               "Tab\x08"
                               "Back\t10.7791\t106.7041\n");
    return dir.Write("Odd.txt", file);
}

// An integer field as options might hold it, the extremes included.
int AnyInt(netgen::Random& random) {
    static constexpr int kPicks[] = {0, 1, -1, 9, 10, 400, 1000000, INT_MAX, INT_MIN};
    if (random.Below(3) == 0) {
        return static_cast<int>(static_cast<std::uint32_t>(random.Next()));
    }
    return kPicks[random.Below(static_cast<int>(std::size(kPicks)))];
}

// Options of any shape over `graph`: empty ones, walks and rides anywhere, any numbers.
std::vector<trip::Option> AnyOptions(const BUS::BusGraph& graph, netgen::Random& random) {
    const int stops = static_cast<int>(graph.m_stopNames.size());
    const int lines = static_cast<int>(graph.m_paths.size());
    std::vector<trip::Option> options(static_cast<std::size_t>(random.Below(4)));
    for (trip::Option& option : options) {
        option = {AnyInt(random), AnyInt(random), AnyInt(random),
                  AnyInt(random), AnyInt(random), {}};
        for (int legs = random.Below(5); legs > 0; --legs) {
            const int line = random.Below(lines);
            const int size =
                static_cast<int>(graph.m_paths[static_cast<std::size_t>(line)]->m_stops.size());
            if (random.Below(3) == 0) {
                option.legs.emplace_back(
                    trip::Walk{1 + random.Below(stops), 1 + random.Below(stops), AnyInt(random)});
            } else {
                const int board = random.Below(size);
                option.legs.emplace_back(
                    trip::Ride{AnyInt(random), line, board, board + random.Below(size - board)});
            }
        }
    }
    return options;
}

class TextEqualsTree : public ::testing::TestWithParam<NetworkCase> {};

TEST_P(TextEqualsTree, OnPlannedAndMadeUpOptions) {
    const NetworkCase& c = GetParam();
    const testsupport::TempDir dir;
    std::string why;
    const std::string file = c.write(dir, why);
    if (file.empty()) {
        GTEST_SKIP() << why;
    }
    BUS::BusGraph graph;
    const std::vector<CString> files = {text::FromNativeBytes(file)};
    graph.LoadFiles(files);
    ASSERT_GT(graph.m_stopNames.size(), 1u);
    const BUS::StopCoordinates coordinates = BUS::StopCoordinates::Load(graph, files);
    const trip::PlannerNetwork network(graph, coordinates, {}, c.radius);
    const planjson::PlanNames names(graph);
    ASSERT_EQ(names.StopCount(), graph.m_stopNames.size());
    ASSERT_EQ(names.LineCount(), graph.m_paths.size());

    struct Seen {
        int answered = 0, unanswered = 0, walks = 0, noOption = 0, escaped = 0;
    } seen;
    const auto check = [&](int from, int to, const std::vector<trip::Option>& options) {
        const std::string tree = planjson::PlanJson(graph, from, to, options).dump();
        ASSERT_EQ(planjson::PlanJsonText(graph, from, to, options), tree)
            << "from " << from << " to " << to;
        ASSERT_EQ(planjson::PlanJsonText(names, from, to, options), tree)
            << "from " << from << " to " << to;
        seen.escaped += tree.find('\\') != std::string::npos ? 1 : 0;
    };
    netgen::Random random(20261222);
    const int stops = static_cast<int>(graph.m_stopNames.size());
    for (int i = 0; i < 300; ++i) {
        const int from = 1 + random.Below(stops);
        const int to = i % 50 == 0 ? from : 1 + random.Below(stops);
        const std::vector<trip::Option> options =
            trip::Plan(network, from, to, trip::kDefaultMaxChanges, c.radius);
        (options.empty() ? seen.unanswered : seen.answered) += 1;
        for (const trip::Option& option : options) {
            for (const trip::Leg& leg : option.legs) {
                seen.walks += std::holds_alternative<trip::Walk>(leg) ? 1 : 0;
            }
        }
        ASSERT_NO_FATAL_FAILURE(check(from, to, options));
    }
    for (int i = 0; i < 300; ++i) {
        const std::vector<trip::Option> options = AnyOptions(graph, random);
        seen.noOption += options.empty() ? 1 : 0;
        ASSERT_NO_FATAL_FAILURE(check(1 + random.Below(stops), 1 + random.Below(stops), options));
    }
    // The loops met what they are for.
    EXPECT_GT(seen.answered, 0);
    EXPECT_GT(seen.unanswered, 0); // a stop to itself at least
    EXPECT_GT(seen.walks, 0);
    EXPECT_GT(seen.noOption, 0);
    if (c.escapes) {
        EXPECT_GT(seen.escaped, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Networks, TextEqualsTree,
                         ::testing::Values(NetworkCase{"HoChiMinh", HoChiMinh, 400, false},
                                           NetworkCase{"GeneratedCity", GeneratedCity, 400, false},
                                           NetworkCase{"OddNames", OddNames, 400, true}),
                         testsupport::CaseName{});

// What the odd names become: each escaped by the JSON library, the unpaired surrogates as
// U+FFFD, and read back as the names they are.
TEST(PlanJson, OddNamesAreEscapedOnceAndReadBack) {
    const testsupport::TempDir dir;
    std::string why;
    const std::string file = OddNames(dir, why);
    BUS::BusGraph graph;
    graph.LoadFiles({text::FromNativeBytes(file)});
    const planjson::PlanNames names(graph);
    std::vector<std::string> written;
    for (int k = 1; k <= static_cast<int>(names.StopCount()); ++k) {
        written.emplace_back(names.Name(k));
        const std::string utf8 = text::ToUtf8(graph.m_stopNames[static_cast<std::size_t>(k) - 1]);
        EXPECT_EQ(nlohmann::json::parse(written.back()).get<std::string>(), utf8);
    }
    for (const char* expected : {R"("")", R"("A\u0001B")", R"("C:\\Bến\\Thành")",
                                 R"("Esc\u001b[31m")", R"("Nhà \"Hát\" Lớn")", R"("Tab\bBack")",
                                 R"("Trạm\fFF")", "\"Xa\x7fLộ\"", R"("</script>")",
                                 "\"Lẻ\xef\xbf\xbd"
                                 "Cao\"",
                                 "\"Lẻ\xef\xbf\xbdThấp\"", "\"😀 Mặt cười\""}) {
        EXPECT_NE(std::find(written.begin(), written.end(), expected), written.end()) << expected;
    }
}

} // namespace
