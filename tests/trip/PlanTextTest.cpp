// The planner's options in Vietnamese, as every front end shows them.
#include "trip/PlanText.h"

#include "testing/JourneyCases.h"
#include "testing/NetworkChecks.h"
#include "testing/TestSupport.h"
#include "trip/JourneyPlanner.h"

#include <gtest/gtest.h>

namespace {

using testsupport::CaseName;
using testsupport::Utf8;

// Checks the wording of planned trips at two levels. The parameterised cases build an option from
// bare totals and compare its one-line summary, which pins the rounding and the parts left out
// when they don't apply. The last test runs a small network through loading, coordinates, planner
// and text, so the totals and legs there come from a real search.
struct SummaryCase {
    const char* name;
    trip::Option option;
    const char* summary;
};

void PrintTo(const SummaryCase& c, std::ostream* os) {
    *os << c.name;
}

// Fills in the totals only and leaves the legs empty, so the summary has to come from these
// numbers alone.
trip::Option Counts(int rides, int stops, int walk) {
    trip::Option o;
    o.rides = rides;
    // Without the guard a walk alone would get -1 changes, and its time would drop by one change
    // penalty.
    o.changes = rides > 0 ? rides - 1 : 0;
    o.stopsRidden = stops;
    o.walkMetres = walk;
    // A metre walked costs one second, so the walk is added as it is: four rides, 30 stops and
    // 1200 m give 3600 + 900 + 1200 = 5700 s, 95 minutes.
    o.seconds = trip::kSecondsPerStop * stops + trip::kSecondsPerChange * o.changes + walk;
    return o;
}

class Summary : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(Summary, ReadsAsWritten) {
    EXPECT_EQ(Utf8(trip::OptionSummary(GetParam().option)), GetParam().summary);
}

// Minutes round to the nearest, halves upwards: 89 s reads as 1 and 90 s as 2, while under 30 s
// there is no number. A walk of 0 m is left out beside a ride but printed when it is the whole
// trip.
INSTANTIATE_TEST_SUITE_P(
    Options, Summary,
    ::testing::Values(
        // 17 x 120 + 300 + 150 = 2,490 s, 41.5 minutes, rounded up.
        SummaryCase{"RidesAndWalk", Counts(2, 17, 150),
                    "2 tuyến · 17 trạm · đi bộ 150 m · khoảng 42 phút"},
        SummaryCase{"NoWalk", Counts(1, 5, 0), "1 tuyến · 5 trạm · khoảng 10 phút"},
        SummaryCase{"WalkAlone", Counts(0, 0, 350), "Đi bộ 350 m · khoảng 6 phút"},
        SummaryCase{"SamePlaceWalkAlone", Counts(0, 0, 0), "Đi bộ 0 m · dưới 1 phút"},
        SummaryCase{"UnderHalfAMinute", Counts(0, 0, 29), "Đi bộ 29 m · dưới 1 phút"},
        SummaryCase{"HalfAMinute", Counts(0, 0, 30), "Đi bộ 30 m · khoảng 1 phút"},
        SummaryCase{"JustUnderOneAndAHalf", Counts(0, 0, 89), "Đi bộ 89 m · khoảng 1 phút"},
        SummaryCase{"OneAndAHalf", Counts(0, 0, 90), "Đi bộ 90 m · khoảng 2 phút"},
        SummaryCase{"FourRides", Counts(4, 30, 1200),
                    "4 tuyến · 30 trạm · đi bộ 1200 m · khoảng 95 phút"}),
    CaseName());

// Bờ Hồ -3-> Hàng Đào -3-> Trần Khánh Dư ~150 m~ Lò Đúc -9-> Kim Ngưu, and route 1 from Bờ Hồ to
// Kim Ngưu the long way round.
TEST(PlanText, OneBlockPerOptionBestLast) {
    testsupport::TempDir dir;
    BUS::BusGraph graph;
    testsupport::LoadText(graph, dir.Path(),
                          "3\tBờ Hồ - Hàng Đào - Trần Khánh Dư\n"
                          "9\tLò Đúc - Kim Ngưu\n"
                          "1\tBờ Hồ - A1 - A2 - A3 - A4 - A5 - A6 - A7 - A8 - Kim Ngưu\n");
    // Along one meridian, 150 m apart.
    const std::string rows = "name\tlat\tlon\n"
                             "Trần Khánh Dư\t21.0\t105.85\n"
                             "Lò Đúc\t21.001349\t105.85\n";
    const BUS::StopCoordinates coordinates = BUS::StopCoordinates::Read(graph, {&rows});
    const trip::PlannerNetwork network(graph, coordinates, journeycases::AsciiPlaces(graph), 400);
    // Stop numbers start at 1, one above the index in the name table.
    const auto stop = [&](const char* name) {
        const auto it =
            std::find(graph.m_stopNames.begin(), graph.m_stopNames.end(), testsupport::U(name));
        return static_cast<int>(it - graph.m_stopNames.begin()) + 1;
    };
    // Both options stay because the extra ride saves time: 9 x 120 = 1080 s direct, against 3 x
    // 120 + 300 + 150 = 810 s, shown as 14 minutes.
    const std::vector<trip::Option> options =
        trip::Plan(network, stop("Bờ Hồ"), stop("Kim Ngưu"), 3, 400);
    EXPECT_TRUE(testsupport::SameText("1 tuyến · 9 trạm · khoảng 18 phút\r\n"
                                      "Tuyến 1: Bờ Hồ → Kim Ngưu (9 trạm)\r\n"
                                      "\r\n"
                                      "2 tuyến · 3 trạm · đi bộ 150 m · khoảng 14 phút\r\n"
                                      "Tuyến 3: Bờ Hồ → Trần Khánh Dư (2 trạm)\r\n"
                                      "Đi bộ 150 m: Trần Khánh Dư → Lò Đúc\r\n"
                                      "Tuyến 9: Lò Đúc → Kim Ngưu (1 trạm)\r\n",
                                      Utf8(trip::PlanText(graph, options))));
    EXPECT_TRUE(trip::PlanText(graph, {}).empty());
}

} // namespace
