// The trip strip: which rows a trip gives, in which order, with which strokes and texts, and
// where a laid-out strip puts them and what a tap there touches.
#include "picture/TripStrip.h"

#include "testing/NetworkChecks.h"
#include "testing/TestSupport.h"
#include "tests/picture/FixedMeasure.h"
#include "trip/PlanText.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using picture::Marker;
using picture::RowKind;
using picture::StripRow;
using picture::Trip;
using testsupport::SameText;
using testsupport::Utf8;

// 3:  A - B - C - D - E       86: D - F - G       12: H - I - J - K
// X is a stop of route 9 only, near A; G and H are a short walk apart.
constexpr const char* kCity = "3\tA - B - C - D - E\n"
                              "86\tD - F - G\n"
                              "12\tH - I - J - K\n"
                              "9\tX - Y\n";

// Holds the network and builds the trips that the tests share. The graph's lines are numbered from
// 0 in the order of kCity: 0 is route 3, 1 is route 86, 2 is route 12 and 3 is route 9.
class Trips : public ::testing::Test {
protected:
    void SetUp() override { testsupport::LoadText(graph, dir.Path(), kCity); }
    int Stop(const char* name) const { return picture::StopNumberOf(graph, testsupport::U(name)); }

    Trip Direct() const { return {{picture::RideLeg(graph, 0, 0, 4)}}; }
    Trip OneChange() const {
        return {{picture::RideLeg(graph, 0, 0, 3), picture::RideLeg(graph, 1, 0, 2)}};
    }
    // On foot to A, route 3 to D, change to 86 to G, on foot to H, route 12 to K.
    Trip WalksAndThreeRides() const {
        // Each leg starts where the one before it ended: X, A, D, G, H, K. Five legs, of which
        // three are rides, give eight hops (3 + 2 + 3) and 370 m on foot (120 + 250).
        return {{picture::WalkLeg(graph, Stop("X"), Stop("A"), 120),
                 picture::RideLeg(graph, 0, 0, 3), picture::RideLeg(graph, 1, 0, 2),
                 picture::WalkLeg(graph, Stop("G"), Stop("H"), 250),
                 picture::RideLeg(graph, 2, 0, 3)}};
    }

    testsupport::TempDir dir;
    BUS::BusGraph graph;
};

// One line per row: kind, marker, text, detail and badges, as a reader checks them.
std::string Describe(const std::vector<StripRow>& rows) {
    std::string out;
    for (const StripRow& row : rows) {
        // Only these five things enter the text. Strokes, marker colours, stop numbers and leg
        // numbers do not, so the tests check those separately.
        out += picture::RowKindName(row.kind);
        out += " ";
        out += picture::MarkerName(row.marker);
        out += " | " + Utf8(row.text);
        if (row.bold) {
            out += " (bold)";
        }
        if (!row.detail.empty()) {
            out += " | " + Utf8(row.detail);
        }
        for (const picture::Badge& badge : row.badges) {
            out += " [" + Utf8(badge.text) + "]";
        }
        out += "\n";
    }
    return out;
}

// The axis runs without a break from the first stop to the last: what a row has below, the next
// row has above; nothing above the first stop and nothing below the last.
void ExpectContinuousAxis(const std::vector<StripRow>& rows) {
    // ASSERT leaves only this function, not the test that called it. It has to come first, because
    // rows[1] and the loop below need the rows to exist.
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0].kind, RowKind::Summary);
    EXPECT_FALSE(rows[0].above || rows[0].below);
    EXPECT_FALSE(rows[1].above);
    EXPECT_FALSE(rows.back().below);
    // Starts at 1 because the summary row is not on the axis, and ends one short of the last row
    // because each step looks at the row after it.
    for (std::size_t i = 1; i + 1 < rows.size(); ++i) {
        SCOPED_TRACE(i);
        // Both strokes must be present before they are dereferenced below. Comparing the whole
        // stroke covers the colour as well as the dotting.
        ASSERT_TRUE(rows[i].below);
        ASSERT_TRUE(rows[i + 1].above);
        EXPECT_EQ(*rows[i].below, *rows[i + 1].above);
    }
}

TEST_F(Trips, DirectTripIsOneRideBetweenTwoBoldStops) {
    // Four hops at 120 seconds each are 480 seconds, the 8 minutes in both the summary and the
    // ride row. No expanded flags are given, so the ride stays folded.
    const std::vector<StripRow> rows = picture::TripStripRows(Direct());
    EXPECT_TRUE(SameText("summary none | 1 tuyến · 4 trạm · khoảng 8 phút\n"
                         "stop stop | A (bold)\n"
                         "ride none | 4 trạm · khoảng 8 phút [3]\n"
                         "stops dots | Qua 3 điểm dừng ▸\n"
                         "stop stop | E (bold)\n",
                         Describe(rows)));
    ExpectContinuousAxis(rows);
    EXPECT_EQ(rows[2].below->colour, picture::RouteColour(3));
    EXPECT_FALSE(rows[2].below->dotted);
    EXPECT_EQ(rows[1].markerColour, picture::RouteColour(3));
    EXPECT_EQ(rows[1].stop, Stop("A"));
    EXPECT_EQ(rows[4].stop, Stop("E"));
    // The folded row counts the stops between the two ends, one fewer than the hops: B, C and D.
    EXPECT_EQ(rows[3].count, 3);
}

TEST_F(Trips, OneChangeIsARingBetweenTwoRides) {
    // D ends the first leg and begins the second, yet it gets one row, of kind change. The time is
    // five hops of 120 seconds plus 300 for the change: 900 seconds, or 15 minutes.
    const std::vector<StripRow> rows = picture::TripStripRows(OneChange());
    EXPECT_TRUE(SameText("summary none | 2 tuyến · 5 trạm · khoảng 15 phút\n"
                         "stop stop | A (bold)\n"
                         "ride none | 3 trạm · khoảng 6 phút [3]\n"
                         "stops dots | Qua 2 điểm dừng ▸\n"
                         "change ring | D (bold) | Chuyển tuyến · khoảng 5 phút\n"
                         "ride none | 2 trạm · khoảng 4 phút [86]\n"
                         "stops dots | Qua 1 điểm dừng ▸\n"
                         "stop stop | G (bold)\n",
                         Describe(rows)));
    ExpectContinuousAxis(rows);
    // The ring joins the two rides' colours.
    EXPECT_EQ(rows[4].above->colour, picture::RouteColour(3));
    EXPECT_EQ(rows[4].below->colour, picture::RouteColour(86));
    // The last stop has no ride to board, so its marker takes the colour of the ride that arrives
    // there.
    EXPECT_EQ(rows[7].markerColour, picture::RouteColour(86));
}

TEST_F(Trips, WalksAreDottedAndAChangeAcrossAWalkIsARing) {
    // The change row stands at H, where the next ride is boarded, and not at G, where the walk to
    // it starts. A follows a walk too, but no ride came before it, so it stays an ordinary stop
    // and no change time is added for it.
    const std::vector<StripRow> rows = picture::TripStripRows(WalksAndThreeRides());
    EXPECT_TRUE(SameText("summary none | 3 tuyến · 8 trạm · đi bộ 370 m · khoảng 32 phút\n"
                         "stop stop | X (bold)\n"
                         "walk none | Đi bộ 120 m · khoảng 2 phút\n"
                         "stop stop | A (bold)\n"
                         "ride none | 3 trạm · khoảng 6 phút [3]\n"
                         "stops dots | Qua 2 điểm dừng ▸\n"
                         "change ring | D (bold) | Chuyển tuyến · khoảng 5 phút\n"
                         "ride none | 2 trạm · khoảng 4 phút [86]\n"
                         "stops dots | Qua 1 điểm dừng ▸\n"
                         "stop stop | G (bold)\n"
                         "walk none | Đi bộ 250 m · khoảng 4 phút\n"
                         "change ring | H (bold) | Chuyển tuyến · khoảng 5 phút\n"
                         "ride none | 3 trạm · khoảng 6 phút [12]\n"
                         "stops dots | Qua 2 điểm dừng ▸\n"
                         "stop stop | K (bold)\n",
                         Describe(rows)));
    ExpectContinuousAxis(rows);
    // The dotting and the muted colour belong to the stroke, so they show on the walk's own row.
    EXPECT_TRUE(rows[2].above->dotted);
    EXPECT_EQ(rows[2].above->colour, picture::kMutedInk);
    // The first walk leads to the first ride: its end is where one boards, ringed in the ride's
    // colour; the start of the trip is ringed as the walk.
    EXPECT_EQ(rows[1].markerColour, picture::kMutedInk);
    EXPECT_EQ(rows[3].markerColour, picture::RouteColour(3));
    // G has a ride above and a walk below: its marker keeps the colour of the ride that ends
    // there, not the muted ink of the walk.
    EXPECT_EQ(rows[9].markerColour, picture::RouteColour(86));
    // Legs are counted from 0 across rides and walks.
    EXPECT_EQ(rows[10].leg, 3);
    // The legs are walk 0, ride 1, ride 2, walk 3 and ride 4, so the ride of route 12 is leg 4
    // although it is only the third ride.
    EXPECT_EQ(rows[12].leg, 4);
}

TEST_F(Trips, AWalkAloneAndAZeroMetreWalk) {
    // Without a ride the summary drops the counts of routes and hops and reads the same as the
    // walk's own row.
    const Trip walk{{picture::WalkLeg(graph, Stop("G"), Stop("H"), 250)}};
    EXPECT_TRUE(SameText("summary none | Đi bộ 250 m · khoảng 4 phút\n"
                         "stop stop | G (bold)\n"
                         "walk none | Đi bộ 250 m · khoảng 4 phút\n"
                         "stop stop | H (bold)\n",
                         Describe(picture::TripStripRows(walk))));
    // B and Y stand for two names of one place, joined by a walk of 0 metres. The walk keeps its
    // row and its two stops, but says that the place is the same instead of giving a time.
    const Trip samePlace{
        {picture::RideLeg(graph, 0, 0, 1), picture::WalkLeg(graph, Stop("B"), Stop("Y"), 0)}};
    const std::vector<StripRow> rows = picture::TripStripRows(samePlace);
    // Summary, A, ride, B, walk and Y. A folded row would have made it seven.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(Utf8(rows[4].text), "Đi bộ 0 m · cùng nơi");
    // A ride of one hop passes no stop: no folded row.
    EXPECT_EQ(rows[2].kind, RowKind::Ride);
    EXPECT_EQ(rows[3].kind, RowKind::Stop);
    EXPECT_EQ(rows[4].kind, RowKind::Walk);
}

TEST_F(Trips, UnfoldingARideListsItsStopsInOrder) {
    const Trip trip = OneChange();
    // The first flag unfolds the ride of route 3 and the second leaves 86 folded. The folding row
    // stays when open, with its arrow turned and its marker gone, since B and C now carry dots of
    // their own below it. The summary is the same as for the folded trip.
    const std::vector<StripRow> rows = picture::TripStripRows(trip, {true, false});
    EXPECT_TRUE(SameText("summary none | 2 tuyến · 5 trạm · khoảng 15 phút\n"
                         "stop stop | A (bold)\n"
                         "ride none | 3 trạm · khoảng 6 phút [3]\n"
                         "stops none | Qua 2 điểm dừng ▾\n"
                         "passed dot | B\n"
                         "passed dot | C\n"
                         "change ring | D (bold) | Chuyển tuyến · khoảng 5 phút\n"
                         "ride none | 2 trạm · khoảng 4 phút [86]\n"
                         "stops dots | Qua 1 điểm dừng ▸\n"
                         "stop stop | G (bold)\n",
                         Describe(rows)));
    // The unfolded rows must carry the ride's stroke on as well, or the axis would break between
    // the ride and D.
    ExpectContinuousAxis(rows);
    EXPECT_EQ(rows[4].stop, Stop("B"));
    EXPECT_TRUE(rows[3].expanded);
}

// ---- Trips made from the answers ----

TEST_F(Trips, TheFindTripAnswerGivesItsTripsInOrder) {
    // A to E on route 3 alone: the direct trip.
    const TwoRouteTripRides direct = FindTwoRouteTripRides(graph, u"3", u"3", u"A", u"E", 200);
    ASSERT_TRUE(direct.direct);
    const std::vector<Trip> one = picture::TripsOfAnswer(graph, direct);
    // A direct answer becomes one trip with one leg, not two rides of the same route joined by a
    // change.
    ASSERT_EQ(one.size(), 1u);
    EXPECT_TRUE(SameText("summary none | 1 tuyến · 4 trạm · khoảng 8 phút\n"
                         "stop stop | A (bold)\n"
                         "ride none | 4 trạm · khoảng 8 phút [3]\n"
                         "stops dots | Qua 3 điểm dừng ▸\n"
                         "stop stop | E (bold)\n",
                         Describe(picture::TripStripRows(one[0]))));
    // B to G: route 3 to D, then 86.
    const TwoRouteTripRides change = FindTwoRouteTripRides(graph, u"3", u"86", u"B", u"G", 200);
    ASSERT_FALSE(change.direct);
    const std::vector<Trip> trips = picture::TripsOfAnswer(graph, change);
    // Each change found gives one trip. The checks below look at the first trip only, which must
    // exist before it is indexed.
    ASSERT_EQ(trips.size(), change.changes.size());
    ASSERT_FALSE(trips.empty());
    ASSERT_EQ(trips[0].legs.size(), 2u);
    EXPECT_EQ(trips[0].legs[0].route, 3);
    EXPECT_EQ(Utf8(trips[0].legs[0].stops.front().name), "B");
    EXPECT_EQ(Utf8(trips[0].legs[0].stops.back().name), "D");
    EXPECT_EQ(trips[0].legs[1].route, 86);
    EXPECT_EQ(Utf8(trips[0].legs[1].stops.back().name), "G");
    // These are the graph's line numbers: 0 for route 3 and 1 for route 86.
    EXPECT_EQ(trips[0].legs[0].line, 0);
    EXPECT_EQ(trips[0].legs[1].line, 1);
}

TEST_F(Trips, APlannerOptionBecomesItsLegs) {
    // The same journey as WalksAndThreeRides, written in the planner's types. A trip::Ride holds
    // the route, the line, and the positions of boarding and leaving, so {86, 1, 0, 2} matches
    // RideLeg(graph, 1, 0, 2). The totals of the option are not filled in yet: the conversion
    // works from the legs.
    trip::Option option;
    option.legs = {trip::Walk{Stop("X"), Stop("A"), 120}, trip::Ride{3, 0, 0, 3},
                   trip::Ride{86, 1, 0, 2}, trip::Walk{Stop("G"), Stop("H"), 250},
                   trip::Ride{12, 2, 0, 3}};
    const Trip made = picture::TripOfOption(graph, option);
    const Trip expected = WalksAndThreeRides();
    // Compares the rows as text, which stands for the trips themselves as far as Describe shows
    // them.
    EXPECT_EQ(Describe(picture::TripStripRows(made)), Describe(picture::TripStripRows(expected)));
    // Eight hops at 120 seconds, two changes at 300 and 370 metres at one second each: 960 + 600 +
    // 370 = 1930 seconds, which the strip shows as 32 minutes.
    EXPECT_EQ(made.Seconds(), 120 * 8 + 300 * 2 + 370);
    // The summary is the planner's own.
    option.rides = 3;
    // The totals follow from the legs above: three rides have two changes between them, and 3 + 2
    // + 3 hops make 8. Since the seconds are copied from the trip, the comparison below is about
    // the wording.
    option.changes = 2;
    option.stopsRidden = 8;
    option.walkMetres = 370;
    option.seconds = made.Seconds();
    EXPECT_EQ(picture::TripSummaryText(made), trip::OptionSummary(option));
}

TEST(TripTexts, MinutesAsThePlannerRoundsThem) {
    EXPECT_EQ(Utf8(picture::MinutesText(0)), "dưới 1 phút");
    // Times round to the nearest minute with halves going up: 29 seconds give 0 and so the "under
    // one minute" text, 30 give 1, 89 still 1, and 90 give 2.
    EXPECT_EQ(Utf8(picture::MinutesText(29)), "dưới 1 phút");
    EXPECT_EQ(Utf8(picture::MinutesText(30)), "khoảng 1 phút");
    EXPECT_EQ(Utf8(picture::MinutesText(89)), "khoảng 1 phút");
    EXPECT_EQ(Utf8(picture::MinutesText(90)), "khoảng 2 phút");
    // The 300 seconds that Seconds() counts for each change, in words.
    EXPECT_EQ(Utf8(picture::ChangeText()), "Chuyển tuyến · khoảng 5 phút");
}

// ---- Laying out and tapping ----

class StripLayoutTest : public Trips {
protected:
    // Makes the rows and lays them out in one step. With no flags every ride stays folded. The
    // layout carries its rows and style with it, so the tests read both from there and pass
    // nothing else to HitTestStrip.
    picture::StripLayout Lay(const Trip& trip, const std::vector<bool>& expanded = {},
                             int width = 240) const {
        picture::StripStyle style;
        style.width = width;
        return picture::LayOutStrip(picture::TripStripRows(trip, expanded), style, measure);
    }
    // Stands in for a real font, so that text sizes, and with them the line breaks, are the same
    // on every machine.
    picturetest::FixedMeasure measure;
};

TEST_F(StripLayoutTest, RowsFollowEachOtherAndKeepInsideTheWidth) {
    for (const int width : {240, 800}) {
        for (const Trip& trip : {Direct(), OneChange(), WalksAndThreeRides()}) {
            SCOPED_TRACE(width);
            // Five flags are enough for the longest trip, which has five legs; the shorter trips
            // are given more than they have legs. Unfolding everything brings the passed rows into
            // the check too.
            const picture::StripLayout layout = Lay(trip, {true, true, true, true, true}, width);
            ASSERT_EQ(layout.laid.size(), layout.rows.size());
            int y = 0;
            for (std::size_t i = 0; i < layout.laid.size(); ++i) {
                SCOPED_TRACE(i);
                const picture::LaidRow& laid = layout.laid[i];
                // Each row must start exactly where the one above ended, from 0 on, so there is
                // neither a gap nor an overlap.
                EXPECT_EQ(laid.bounds.y, y);
                EXPECT_GT(laid.bounds.h, 0);
                EXPECT_GT(laid.markerY, laid.bounds.y);
                EXPECT_LT(laid.markerY, laid.bounds.Bottom());
                for (const picture::Box& box : {laid.text, laid.detail}) {
                    // A width of 0 means that the row has no such text, and then its position says
                    // nothing.
                    if (box.w > 0) {
                        EXPECT_GE(box.x, layout.style.margin);
                        EXPECT_LE(box.x + box.w, width - layout.style.margin);
                        EXPECT_GE(box.y, laid.bounds.y);
                        EXPECT_LE(box.Bottom(), laid.bounds.Bottom());
                    }
                }
                for (const picture::Box& badge : laid.badges) {
                    // Badges keep to the text column, clear of the axis and its markers.
                    EXPECT_GE(badge.x, layout.style.textX);
                    EXPECT_LE(badge.Bottom(), laid.bounds.Bottom());
                }
                y = laid.bounds.Bottom();
            }
            // After the loop y is the bottom of the last row, which must be the height of the
            // whole strip.
            EXPECT_EQ(layout.height, y);
        }
    }
}

TEST_F(StripLayoutTest, ALongNameWrapsAndTheRowGrows) {
    // A graph of its own, because the names in kCity are too short to wrap.
    BUS::BusGraph longNames;
    testsupport::LoadText(longNames, dir.Path(),
                          "19\tTrường Cao Thắng - Trạm Trung chuyển trên đường Hàm Nghi - "
                          "Bến Thành\n");
    const Trip trip{{picture::RideLeg(longNames, 0, 0, 2)}};
    // The ride must be unfolded, or the long middle name would have no row: after the summary, the
    // first stop, the ride and the folding row it is row 4.
    const picture::StripLayout narrow = Lay(Trip{trip}, {true}, 240);
    const picture::StripLayout wide = Lay(Trip{trip}, {true}, 800);
    // Row 4: the passed stop with the long name, 56 units: two lines in 196 pixels, one in 756.
    ASSERT_EQ(narrow.rows[4].kind, RowKind::Passed);
    // One line of text is 12 pixels high under the fixed measure, so two lines are 24.
    EXPECT_EQ(narrow.laid[4].text.h, 2 * 12);
    EXPECT_EQ(wide.laid[4].text.h, 12);
    EXPECT_GT(narrow.laid[4].bounds.h, wide.laid[4].bounds.h);
}

TEST_F(StripLayoutTest, TapsFindTheBadgeTheDotsAndTheRows) {
    // Folded, the rows are: 0 summary, 1 A, 2 ride 3, 3 its dots, 4 the change at D, 5 ride 86, 6
    // its dots, 7 G.
    const picture::StripLayout layout = Lay(OneChange());
    const auto centre = [](const picture::Box& box) {
        return std::pair{box.x + box.w / 2, box.y + box.h / 2};
    };
    // The badge of route 86 (row 5).
    ASSERT_EQ(layout.rows[5].kind, RowKind::Ride);
    ASSERT_EQ(layout.laid[5].badges.size(), 1u);
    const auto [bx, by] = centre(layout.laid[5].badges[0]);
    picture::StripHit hit = picture::HitTestStrip(layout, bx, by);
    EXPECT_EQ(hit.what, picture::StripHit::What::Badge);
    EXPECT_EQ(hit.row, 5);
    // The hit gives the badge's place within its row, not the route; the route is looked up
    // through the row, as below.
    EXPECT_EQ(hit.badge, 0);
    EXPECT_EQ(layout.rows[static_cast<std::size_t>(hit.row)].badges[0].route, 86);

    // The folded dots of route 3 (row 3): on the axis, anywhere along the row.
    ASSERT_EQ(layout.rows[3].marker, Marker::Dots);
    // The ride from A to D passes B and C, and the folded row has two dots.
    EXPECT_EQ(layout.laid[3].dots.size(), 2u);
    for (const int y : layout.laid[3].dots) {
        hit = picture::HitTestStrip(layout, layout.style.axisX + 3, y);
        EXPECT_EQ(hit.what, picture::StripHit::What::Marker);
        EXPECT_EQ(hit.row, 3);
    }
    // Its text, right of the axis: the row itself.
    hit = picture::HitTestStrip(layout, layout.laid[3].text.x + 10, layout.laid[3].text.y + 2);
    // The same row answers differently by where it is touched: on the axis it is the marker, on
    // the text the row.
    EXPECT_EQ(hit.what, picture::StripHit::What::Row);
    EXPECT_EQ(hit.row, 3);
    // The change ring (row 4), a finger's width off its centre.
    hit = picture::HitTestStrip(layout, layout.style.axisX + 12, layout.laid[4].markerY - 10);
    EXPECT_EQ(hit.what, picture::StripHit::What::Marker);
    EXPECT_EQ(hit.row, 4);
    // Below the strip and left of it: nothing.
    EXPECT_EQ(picture::HitTestStrip(layout, 20, layout.height + 1).what,
              picture::StripHit::What::Nothing);
    // The height 5 lies within the first row, so it is the x alone that makes this a miss.
    EXPECT_EQ(picture::HitTestStrip(layout, -1, 5).what, picture::StripHit::What::Nothing);
    // Every row is found at its own middle.
    for (std::size_t i = 0; i < layout.laid.size(); ++i) {
        const picture::Box& b = layout.laid[i].bounds;
        // Two pixels from the right edge, far from the axis. Only the row number is compared, so
        // it does not matter which part of the row answers.
        EXPECT_EQ(picture::HitTestStrip(layout, b.w - 2, b.y + b.h / 2).row, static_cast<int>(i));
    }
}

TEST_F(StripLayoutTest, UnfoldedStopsHaveTheirOwnRowsWithDotsOnTheAxis) {
    const picture::StripLayout folded = Lay(Direct());
    const picture::StripLayout open = Lay(Direct(), {true});
    // Unfolding adds a row each for B, C and D and takes none away: the folding row is there in
    // both.
    EXPECT_EQ(open.rows.size(), folded.rows.size() + 3);
    std::vector<std::string> names;
    int lastY = 0;
    for (std::size_t i = 0; i < open.rows.size(); ++i) {
        if (open.rows[i].kind == RowKind::Passed) {
            names.push_back(Utf8(open.rows[i].text));
            // The markers must go strictly downwards, in the order of travel.
            EXPECT_GT(open.laid[i].markerY, lastY);
            lastY = open.laid[i].markerY;
            const picture::StripHit hit =
                picture::HitTestStrip(open, open.style.axisX, open.laid[i].markerY);
            // A passed stop's small dot can be tapped as a marker just like a ring, and it names
            // its own row, not the ride's.
            EXPECT_EQ(hit.what, picture::StripHit::What::Marker);
            EXPECT_EQ(hit.row, static_cast<int>(i));
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"B", "C", "D"}));
    EXPECT_GT(open.height, folded.height);
}

} // namespace
