// The planner's options as JSON: the schema nalvo-cli and the server share.
#include "json/PlanJson.h"

#include "testing/JourneyCases.h"
#include "testing/NetworkChecks.h"
#include "testing/TestSupport.h"
#include "trip/JourneyPlanner.h"

#include <algorithm>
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

TEST(PlanJson, RefusesLegsOfAnotherNetwork) {
    const Fixture f("1\tA - B\n", "");
    trip::Option bad;
    bad.legs.push_back(trip::Ride{1, 5, 0, 1});
    EXPECT_THROW(planjson::PlanJson(f.graph, 1, 2, {bad}), std::out_of_range);
    bad.legs = {trip::Walk{1, 9, 10}};
    EXPECT_THROW(planjson::PlanJson(f.graph, 1, 2, {bad}), std::out_of_range);
    EXPECT_THROW(planjson::PlanJson(f.graph, 0, 2, {}), std::out_of_range);
}

} // namespace
