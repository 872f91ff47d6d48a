// The pictures as the traveller meets them: a trip's strip, a route's line diagram, the map.
// Each test saves a picture of what it checks under screenshots/.
#include "base/StringOps.h"
#include "picture/TripStrip.h"
#include "search/Places.h"
#include "testing/TestSupport.h"
#include "tests/ui/GuiTest.h"
#include "trip/JourneyPlanner.h"
#include "trip/PlanText.h"
#include "ui/DlgBusPath.h"
#include "ui/DlgFindBusPath.h"
#include "ui/MapWidget.h"
#include "ui/NalvoView.h"
#include "ui/PictureDialogs.h"
#include "ui/StripWidget.h"
#include "ui/resource.h"

#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using guitest::SaveScreenshot;
using guitest::Settle;
using picture::RowKind;
using testsupport::U;
using testsupport::Utf8;

// 3:  Bờ Hồ - Hàng Đào - Hàng Ngang - Trần Khánh Dư - Lò Đúc     and back
// 86: Trần Khánh Dư - Long Biên - Cầu Giấy
// 12: Kim Mã - Giảng Võ - Láng Hạ - Thái Hà
// 9:  Tràng Tiền - Nhà Hát Lớn
// Tràng Tiền is a walk from Bờ Hồ, Cầu Giấy one from Kim Mã.
constexpr std::string_view kCity = "3\tBờ Hồ - Hàng Đào - Hàng Ngang - Trần Khánh Dư - Lò Đúc\n"
                                   "3\tLò Đúc - Trần Khánh Dư - Hàng Ngang - Hàng Đào - Bờ Hồ\n"
                                   "86\tTrần Khánh Dư - Long Biên - Cầu Giấy\n"
                                   "12\tKim Mã - Giảng Võ - Láng Hạ - Thái Hà\n"
                                   "9\tTràng Tiền - Nhà Hát Lớn\n";

// The lines of kCity are numbered from 0 in file order: 0 is route 3 outward, 1 is route 3 back, 2
// is route 86, 3 is route 12 and 4 is route 9. The legs below name a line by that number and its
// stops by their position on it, so reordering kCity breaks them.
class TripAndRoutePictures : public ::testing::Test {
protected:
    // A fatal failure in LoadNetwork keeps the test body from running, as GoogleTest looks for one
    // after SetUp.
    void SetUp() override { guitest::LoadNetwork(graph, kCity); }
    // Stop numbers come from the loaded graph, so this works from SetUp on.
    int Stop(const char* name) const { return picture::StopNumberOf(graph, U(name)); }

    picture::Trip Direct() const { return {{picture::RideLeg(graph, 0, 0, 4)}}; }
    picture::Trip OneChange() const {
        return {{picture::RideLeg(graph, 0, 0, 3), picture::RideLeg(graph, 2, 0, 2)}};
    }
    // On foot to Bờ Hồ, 3 to Trần Khánh Dư, 86 to Cầu Giấy, on foot to Kim Mã, 12 to Thái Hà.
    picture::Trip WalksAndThreeRides() const {
        // The legs are counted from 0, walks included: the walks are legs 0 and 3, the rides 1, 2
        // and 4. The lengths of 180 and 350 metres are given here and not measured from
        // Positions().
        return {{picture::WalkLeg(graph, Stop("Tràng Tiền"), Stop("Bờ Hồ"), 180),
                 picture::RideLeg(graph, 0, 0, 3), picture::RideLeg(graph, 2, 0, 2),
                 picture::WalkLeg(graph, Stop("Cầu Giấy"), Stop("Kim Mã"), 350),
                 picture::RideLeg(graph, 3, 0, 3)}};
    }
    // Made-up positions around Hoàn Kiếm, every stop a few hundred metres from the last.
    picture::StopPositions Positions() const {
        // Sized by the graph's table of stop names, since positions are filed under stop numbers.
        // The list below covers all thirteen stops of kCity; a stop added there needs its place
        // here as well.
        picture::StopPositions positions(graph.m_stopNames.size());
        const std::vector<std::pair<const char*, picture::GeoPoint>> places = {
            {"Tràng Tiền", {21.0245, 105.8555}}, {"Nhà Hát Lớn", {21.0243, 105.8575}},
            {"Bờ Hồ", {21.0287, 105.8522}},      {"Hàng Đào", {21.0330, 105.8510}},
            {"Hàng Ngang", {21.0360, 105.8500}}, {"Trần Khánh Dư", {21.0400, 105.8600}},
            {"Lò Đúc", {21.0150, 105.8580}},     {"Long Biên", {21.0430, 105.8480}},
            {"Cầu Giấy", {21.0330, 105.8000}},   {"Kim Mã", {21.0320, 105.8030}},
            {"Giảng Võ", {21.0270, 105.8200}},   {"Láng Hạ", {21.0150, 105.8150}},
            {"Thái Hà", {21.0120, 105.8200}}};
        for (const auto& [name, at] : places) {
            positions.Add(Stop(name), at);
        }
        return positions;
    }

    // Writes one string per row, "kind: text" followed by the badges in brackets, as in "ride: 4
    // trạm · khoảng 8 phút [3]". Comparing the whole list checks the order of the rows and of
    // their badges too.
    std::vector<std::string> RowTexts(const StripWidget& strip) const {
        std::vector<std::string> texts;
        for (const picture::StripRow& row : strip.Layout().rows) {
            std::string text = picture::RowKindName(row.kind);
            text += ": " + Utf8(row.text);
            for (const picture::Badge& badge : row.badges) {
                text += " [" + Utf8(badge.text) + "]";
            }
            texts.push_back(text);
        }
        return texts;
    }

    // The dialogs keep a pointer to this graph. As a member of the fixture it outlives the
    // dialogs, which are locals of the test bodies.
    BUS::BusGraph graph;
};

// The centre of a laid-out box, in the strip's own pixels.
QPoint Centre(const picture::Box& box) {
    // Halves are rounded down, so a box at 10 that is 5 wide has its centre at 12, still inside
    // the box for a click.
    return {box.x + box.w / 2, box.y + box.h / 2};
}

// Finds the first row of that kind and leg, or -1. In the folded one-change trip the rows are
// summary, stop, ride, stops, change, ride, stops, stop, so the folded stops of leg 0 are row 3
// and the ride of leg 1 is row 5. An unfolded ride has several Passed rows and yields the first.
int RowOf(const StripWidget& strip, RowKind kind, int leg) {
    const auto& rows = strip.Layout().rows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].kind == kind && rows[i].leg == leg) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

TEST_F(TripAndRoutePictures, DirectTripIsOneRideInItsRoutesColour) {
    DlgTripPicture dlg;
    dlg.m_trips = {Direct()};
    dlg.m_pGraph = &graph;
    ASSERT_TRUE(dlg.Create());
    Settle();
    EXPECT_EQ(dlg.GetWindowText(), u"Lộ trình");
    StripWidget* strip = dlg.Strip();
    ASSERT_NE(strip, nullptr);
    // Four stops are ridden, but the folded row counts three: the last of the four is Lò Đúc,
    // which has a row of its own.
    EXPECT_EQ(RowTexts(*strip),
              (std::vector<std::string>{"summary: 1 tuyến · 4 trạm · khoảng 8 phút", "stop: Bờ Hồ",
                                        "ride: 4 trạm · khoảng 8 phút [3]",
                                        "stops: Qua 3 điểm dừng ▸", "stop: Lò Đúc"}));
    // One trip and no coordinates: nothing to choose, no map.
    EXPECT_FALSE(dlg.Chooser()->isVisible());
    EXPECT_FALSE(dlg.MapButton()->isVisible());
    // The strip is as wide as the window and no wider.
    EXPECT_LE(strip->width(), dlg.Window()->width());
    // Up to 20 pixels of the window's width may go to what surrounds the strip.
    EXPECT_GE(strip->width(), dlg.Window()->width() - 20);
    SaveScreenshot(dlg.Window(), "picture-trip-direct");
}

TEST_F(TripAndRoutePictures, OneChangeTripUnfoldsItsStopsOnATap) {
    DlgTripPicture dlg;
    dlg.m_trips = {OneChange()};
    dlg.m_pGraph = &graph;
    ASSERT_TRUE(dlg.Create());
    Settle();
    StripWidget* strip = dlg.Strip();
    // Three stops take 6 minutes and two take 4, so the summary's 15 leaves 5 for the change. A
    // ride of n stops passes n - 1 on the way, hence the 2 and 1 on the folded rows.
    EXPECT_EQ(RowTexts(*strip), (std::vector<std::string>{
                                    "summary: 2 tuyến · 5 trạm · khoảng 15 phút", "stop: Bờ Hồ",
                                    "ride: 3 trạm · khoảng 6 phút [3]", "stops: Qua 2 điểm dừng ▸",
                                    "change: Trần Khánh Dư", "ride: 2 trạm · khoảng 4 phút [86]",
                                    "stops: Qua 1 điểm dừng ▸", "stop: Cầu Giấy"}));
    SaveScreenshot(dlg.Window(), "picture-trip-one-change");

    // A tap on the dots of the first ride lists the stops it passes, in order.
    const int folded = RowOf(*strip, RowKind::Stops, 0);
    ASSERT_GE(folded, 0);
    // laid runs parallel to rows: the entry at an index holds the geometry of the row at that
    // index. Dots and markers sit on the vertical line at axisX.
    const picture::LaidRow& laid = strip->Layout().laid[static_cast<std::size_t>(folded)];
    QTest::mouseClick(strip, Qt::LeftButton, {},
                      QPoint(strip->Layout().style.axisX, laid.dots.front()));
    Settle();
    std::vector<std::string> passed;
    for (const picture::StripRow& row : strip->Layout().rows) {
        if (row.kind == RowKind::Passed) {
            passed.push_back(Utf8(row.text));
        }
    }
    EXPECT_EQ(passed, (std::vector<std::string>{"Hàng Đào", "Hàng Ngang"}));
    SaveScreenshot(dlg.Window(), "picture-trip-one-change-unfolded");
    // A tap on a stop passed folds them again.
    const int first = RowOf(*strip, RowKind::Passed, 0);
    // Guards the index: RowOf gives -1 when nothing is unfolded, and the cast to size_t would turn
    // that into a huge number.
    ASSERT_GE(first, 0);
    QTest::mouseClick(strip, Qt::LeftButton, {},
                      QPoint(strip->Layout().style.axisX,
                             strip->Layout().laid[static_cast<std::size_t>(first)].markerY));
    Settle();
    // No Passed row is left for leg 0, so the strip is back in its first state and the index in
    // folded fits its rows again.
    EXPECT_EQ(RowOf(*strip, RowKind::Passed, 0), -1);
    // A drag is a scroll, not a tap: nothing unfolds.
    const QPoint dots(strip->Layout().style.axisX,
                      strip->Layout().laid[static_cast<std::size_t>(folded)].dots.front());
    // The point was read from the current layout, as the clicks above have laid the strip out
    // anew. The release is 40 pixels below the press with no move event between them, so those two
    // positions alone must mark it as a drag.
    QTest::mousePress(strip, Qt::LeftButton, {}, dots);
    QTest::mouseRelease(strip, Qt::LeftButton, {}, dots + QPoint(0, 40));
    Settle();
    EXPECT_EQ(RowOf(*strip, RowKind::Passed, 0), -1);
}

TEST_F(TripAndRoutePictures, WalksAndThreeRidesScrollOnTheHandheld) {
    DlgTripPicture dlg;
    dlg.m_trips = {WalksAndThreeRides()};
    dlg.m_pGraph = &graph;
    ASSERT_TRUE(dlg.Create());
    Settle();
    StripWidget* strip = dlg.Strip();
    std::vector<std::string> kinds;
    for (const picture::StripRow& row : strip->Layout().rows) {
        kinds.push_back(picture::RowKindName(row.kind));
    }
    // The stop where a ride begins is a "change" once another ride has gone before, even with a
    // walk between: Kim Mã after the second walk is one, while Bờ Hồ after the first walk is a
    // plain stop.
    EXPECT_EQ(kinds, (std::vector<std::string>{"summary", "stop", "walk", "stop", "ride", "stops",
                                               "change", "ride", "stops", "stop", "walk", "change",
                                               "ride", "stops", "stop"}));
    // The legs add up: 3 + 2 + 3 stops ridden, 180 + 350 metres walked.
    EXPECT_EQ(Utf8(strip->Layout().rows[0].text),
              "3 tuyến · 8 trạm · đi bộ 530 m · khoảng 35 phút");
    SaveScreenshot(dlg.Window(), "picture-trip-walks-three-rides");
    // Every ride unfolded: taller than the handheld's screen, so the page scrolls to the end.
    for (const int leg : {1, 2, 4}) {
        dlg.ToggleLeg(leg);
    }
    // The new height and the scroll bar's range are read next, so the layout has to be done by
    // then.
    Settle();
    EXPECT_GT(strip->height(), dlg.Scroller()->viewport()->height());
    QScrollBar* bar = dlg.Scroller()->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    // At its maximum the bar shows the end of the strip, which the first picture could not hold.
    bar->setValue(bar->maximum());
    SaveScreenshot(dlg.Window(), "picture-trip-walks-three-rides-end");
}

TEST_F(TripAndRoutePictures, SeveralTripsAreChosenFromTheList) {
    DlgTripPicture dlg;
    dlg.m_trips = {Direct(), OneChange()};
    // The trip to open with is chosen before Create, and the chooser must come up on that same
    // entry.
    dlg.m_shown = 1;
    dlg.m_pGraph = &graph;
    ASSERT_TRUE(dlg.Create());
    Settle();
    QComboBox* chooser = dlg.Chooser();
    ASSERT_TRUE(chooser->isVisible());
    ASSERT_EQ(chooser->count(), 2);
    EXPECT_EQ(chooser->itemText(0).toStdString(), "1. 1 tuyến · 4 trạm · khoảng 8 phút");
    EXPECT_EQ(chooser->currentIndex(), 1);
    // Summary, stop, ride and folded stops come first, so the change is row 4. It is filed under
    // leg 0, the ride that ends there.
    EXPECT_EQ(RowOf(*dlg.Strip(), RowKind::Change, 0), 4);
    // Emits the signal a user's choice would emit. setCurrentIndex would move the entry without
    // sending activated.
    chooser->activated(0);
    Settle();
    EXPECT_EQ(dlg.ShownTrip(), 0);
    // The direct trip has no change, so a change row here would mean that the strip still shows
    // the old trip.
    EXPECT_EQ(RowOf(*dlg.Strip(), RowKind::Change, 0), -1);
}

TEST_F(TripAndRoutePictures, TappingABadgeOpensItsRoute) {
    DlgTripPicture dlg;
    dlg.m_trips = {OneChange()};
    dlg.m_pGraph = &graph;
    ASSERT_TRUE(dlg.Create());
    Settle();
    StripWidget* strip = dlg.Strip();
    // Leg 1 is the second ride, on route 86, and the ride's badge carries that number.
    const int ride = RowOf(*strip, RowKind::Ride, 1);
    ASSERT_GE(ride, 0);
    int opened = 0;
    std::vector<std::string> firstColumn;
    // The script has to be in place before the tap, because the dialog opens modally inside the
    // click. An assertion that fails in the lambda leaves the lambda and not the test, so the
    // results are copied out and checked after the click.
    guitest::ModalScript script([&](CDialog& shown) {
        auto* route = dynamic_cast<DlgRoutePicture*>(&shown);
        ASSERT_NE(route, nullptr);
        opened = route->ShownRoute();
        firstColumn = RowTexts(*route->Column(0));
        SaveScreenshot(route->Window(), "picture-route-from-badge");
    });
    QTest::mouseClick(strip, Qt::LeftButton, {},
                      Centre(strip->Layout().laid[static_cast<std::size_t>(ride)].badges[0]));
    // The click comes back after the modal dialog has run, so its outcome can be read without
    // settling. One id in the list means that one dialog was opened.
    EXPECT_EQ(script.Seen(), (std::vector<int>{IDD_ROUTEPICTURE}));
    EXPECT_EQ(opened, 86);
    // The header carries the badge of the route shown, while a stop carries those of the other
    // routes that serve it: Trần Khánh Dư is on route 3 too, Long Biên and Cầu Giấy are on 86
    // alone.
    EXPECT_EQ(firstColumn, (std::vector<std::string>{"header: Trần Khánh Dư → Cầu Giấy [86]",
                                                     "stop: Trần Khánh Dư [3]", "passed: Long Biên",
                                                     "stop: Cầu Giấy"}));
}

TEST_F(TripAndRoutePictures, RouteShowsItsDirectionsAndOpensTheRoutesOfItsStops) {
    DlgRoutePicture dlg;
    dlg.m_pGraph = &graph;
    dlg.m_route = 3;
    ASSERT_TRUE(dlg.Create());
    Settle();
    EXPECT_EQ(dlg.GetWindowText(), u"Tuyến 3");
    // The handheld's width: one column, the directions as tabs.
    ASSERT_FALSE(dlg.TwoColumns());
    ASSERT_TRUE(dlg.Tabs()->isVisible());
    ASSERT_EQ(dlg.Tabs()->count(), 2);
    EXPECT_EQ(dlg.Tabs()->tabText(0).toStdString(), "Chiều đi");
    EXPECT_EQ(dlg.Tabs()->tabText(1).toStdString(), "Chiều về");
    EXPECT_EQ(dlg.ShownLines(), (std::vector<int>{0}));
    // Being visible does not rule out a bar squeezed to nothing, so its size is checked as well.
    EXPECT_GT(dlg.Tabs()->height(), 10);
    EXPECT_GT(dlg.Tabs()->width(), 100);
    EXPECT_FALSE(dlg.BackButton()->isVisible());
    EXPECT_FALSE(dlg.Column(1)->isVisible());
    SaveScreenshot(dlg.Window(), "picture-route-handheld");

    // Sends the signal of a click on the tab; setCurrentIndex would not emit it.
    dlg.Tabs()->tabBarClicked(1);
    Settle();
    EXPECT_EQ(dlg.ShownLines(), (std::vector<int>{1}));
    // Row 0 is the header, so row 1 is the first stop. The way back starts at Lò Đúc.
    EXPECT_EQ(Utf8(dlg.Column(0)->Layout().rows[1].text), "Lò Đúc");

    // Tapping the badge of route 86 at Trần Khánh Dư shows route 86; back returns to 3.
    StripWidget* column = dlg.Column(0);
    const auto& rows = column->Layout().rows;
    // The row is looked up by its text because its place depends on the direction shown; -1 stands
    // for not found.
    int at = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].text == u"Trần Khánh Dư") {
            at = static_cast<int>(i);
        }
    }
    ASSERT_GE(at, 0);
    // Route 86 is the one other route at this stop, as route 3 does not list itself. The check
    // also makes badges[0] valid for the click.
    ASSERT_EQ(rows[static_cast<std::size_t>(at)].badges.size(), 1u);
    QTest::mouseClick(column, Qt::LeftButton, {},
                      Centre(column->Layout().laid[static_cast<std::size_t>(at)].badges[0]));
    Settle();
    // The same dialog changes its content, so no modal script is needed here.
    EXPECT_EQ(dlg.ShownRoute(), 86);
    EXPECT_EQ(dlg.GetWindowText(), u"Tuyến 86");
    EXPECT_TRUE(dlg.BackButton()->isVisible());
    EXPECT_FALSE(dlg.Tabs()->isVisible()); // one line only
    QTest::mouseClick(dlg.BackButton(), Qt::LeftButton);
    Settle();
    // The history held one step, so the back button goes once it has been used.
    EXPECT_EQ(dlg.ShownRoute(), 3);
    EXPECT_FALSE(dlg.BackButton()->isVisible());

    // A wide window: both directions side by side, no tabs.
    dlg.Window()->resize(800, 600);
    Settle();
    EXPECT_TRUE(dlg.TwoColumns());
    EXPECT_FALSE(dlg.Tabs()->isVisible());
    EXPECT_EQ(dlg.ShownLines(), (std::vector<int>{0, 1}));
    EXPECT_TRUE(dlg.Column(1)->isVisible());
    // The second column lies to the right of the first, not under it.
    EXPECT_GT(dlg.Column(1)->x(), dlg.Column(0)->x());
    SaveScreenshot(dlg.Window(), "picture-route-wide");
}

TEST_F(TripAndRoutePictures, RouteListOpensThePictureAndFollowsItsBadges) {
    DlgBusPath list;
    list.m_pGraph = &graph;
    ASSERT_TRUE(list.Create());
    const std::vector<std::string> entries = guitest::Entries(list, IDC_COMBO_ROUTE);
    // Five lines make four entries: the two directions of route 3 share one.
    ASSERT_EQ(entries.size(), 4u);
    ASSERT_EQ(entries[0], "3: Bờ Hồ-Lò Đúc");
    ASSERT_TRUE(list.ChooseEntry(IDC_COMBO_ROUTE, 0));
    SaveScreenshot(list.Window(), "picture-route-list-button");
    int shownFirst = 0;
    // ShowRoute leaves the dialog on route 86 when it closes. That is how the test tells the route
    // last shown from the one it was opened with.
    guitest::ModalScript script([&](CDialog& shown) {
        auto* route = dynamic_cast<DlgRoutePicture*>(&shown);
        ASSERT_NE(route, nullptr);
        shownFirst = route->ShownRoute();
        // On to route 86, from its badge at Trần Khánh Dư.
        route->ShowRoute(86);
    });
    ASSERT_TRUE(list.PressButton(IDC_BUTTON_ROUTE_PICTURE));
    EXPECT_EQ(script.Seen(), (std::vector<int>{IDD_ROUTEPICTURE}));
    EXPECT_EQ(shownFirst, 3);
    // Back in the list, the route last shown is chosen and its text shown.
    EXPECT_EQ(guitest::Selection(list, IDC_COMBO_ROUTE), 3);
    // rfind with position 0 can match at the start alone, so a result of 0 means that the text
    // begins with this prefix.
    EXPECT_EQ(guitest::ControlText(list, IDC_STATIC_ROUTE_TEXT).rfind("Tuyến86: ", 0), 0u);
}

TEST_F(TripAndRoutePictures, FindTripDrawsTheTripsOfItsAnswer) {
    // The positions and the map are declared before the dialog, which holds a pointer to the map;
    // locals are destroyed in reverse order, so the dialog goes first.
    const picture::StopPositions positions = Positions();
    const picture::MapNetwork map(graph, positions);
    DlgFindBusPath find;
    find.m_pGraph = &graph;
    find.m_pMap = &map;
    // Setting both stops before Create spares the test from choosing them in the lists.
    find.m_startStop = Stop("Bờ Hồ");
    find.m_endStop = Stop("Lò Đúc");
    ASSERT_TRUE(find.Create());
    Settle();
    QWidget* view = find.ControlWidget(IDC_BUTTON_VIEW_TRIP);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(guitest::ControlText(find, IDC_BUTTON_VIEW_TRIP), "Xem");
    // Nothing to draw before Find.
    EXPECT_FALSE(view->isEnabled());
    ASSERT_TRUE(find.PressButton(IDC_BUTTON_FIND));
    EXPECT_EQ(guitest::ControlText(find, IDC_EDIT_RESULT).rfind("Tuyến: 3", 0), 0u);
    ASSERT_TRUE(view->isEnabled());
    SaveScreenshot(find.Window(), "picture-find-trip-view-button");

    std::vector<std::vector<std::string>> seen;
    // Starts as false, so a driver that never ran cannot pass the check for the map button.
    bool mapOffered = false;
    guitest::ModalScript script([&](CDialog& shown) {
        auto* picture = dynamic_cast<DlgTripPicture*>(&shown);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->m_trips.size(), 1u);
        seen.push_back(RowTexts(*picture->Strip()));
        mapOffered = picture->MapButton()->isVisible();
    });
    ASSERT_TRUE(find.PressButton(IDC_BUTTON_VIEW_TRIP));
    // Also makes seen[0] below valid, and shows that the button opened one dialog.
    ASSERT_EQ(seen.size(), 1u);
    // The ride from where one boards: the answer's text prints the whole line, the picture the
    // part ridden.
    EXPECT_EQ(seen[0], (std::vector<std::string>{"summary: 1 tuyến · 4 trạm · khoảng 8 phút",
                                                 "stop: Bờ Hồ", "ride: 4 trạm · khoảng 8 phút [3]",
                                                 "stops: Qua 3 điểm dừng ▸", "stop: Lò Đúc"}));
    EXPECT_TRUE(mapOffered);
    // The text answer is as it was.
    EXPECT_EQ(guitest::ControlText(find, IDC_EDIT_RESULT).rfind("Tuyến: 3", 0), 0u);
}

TEST_F(TripAndRoutePictures, FindTripDrawsEveryTripWithAChange) {
    DlgFindBusPath find;
    find.m_pGraph = &graph;
    find.m_startStop = Stop("Hàng Đào");
    find.m_endStop = Stop("Cầu Giấy");
    ASSERT_TRUE(find.Create());
    Settle();
    QWidget* view = find.ControlWidget(IDC_BUTTON_VIEW_TRIP);
    ASSERT_TRUE(find.PressButton(IDC_BUTTON_FIND));
    ASSERT_TRUE(view->isEnabled());
    std::size_t trips = 0;
    std::vector<std::string> rows;
    // Starts as true because false is expected below: a driver that never ran would then fail the
    // check.
    bool mapOffered = true;
    guitest::ModalScript script([&](CDialog& shown) {
        auto* picture = dynamic_cast<DlgTripPicture*>(&shown);
        ASSERT_NE(picture, nullptr);
        trips = picture->m_trips.size();
        rows = RowTexts(*picture->Strip());
        mapOffered = picture->MapButton()->isVisible();
        SaveScreenshot(picture->Window(), "picture-trip-from-find-trip");
    });
    ASSERT_TRUE(find.PressButton(IDC_BUTTON_VIEW_TRIP));
    EXPECT_GE(trips, 1u);
    // Hàng Đào is the second stop of route 3, so two stops are ridden to the change and two on
    // route 86. Four stops at 2 minutes and 5 for the change make the 13.
    EXPECT_EQ(rows, (std::vector<std::string>{"summary: 2 tuyến · 4 trạm · khoảng 13 phút",
                                              "stop: Hàng Đào", "ride: 2 trạm · khoảng 4 phút [3]",
                                              "stops: Qua 1 điểm dừng ▸", "change: Trần Khánh Dư",
                                              "ride: 2 trạm · khoảng 4 phút [86]",
                                              "stops: Qua 1 điểm dừng ▸", "stop: Cầu Giấy"}));
    // A city without coordinates: no map to offer.
    EXPECT_FALSE(mapOffered);

    // Another stop: the answer goes, and with it the trips to draw.
    find.m_startStop = 0;
    const std::vector<std::string> entries = guitest::Entries(find, IDC_COMBO_START);
    const auto kimMa = std::find(entries.begin(), entries.end(), "Kim Mã");
    ASSERT_NE(kimMa, entries.end());
    ASSERT_TRUE(find.ChooseEntry(IDC_COMBO_START, static_cast<int>(kimMa - entries.begin())));
    // The choice alone disables the button, before Find is pressed again, so the old trips cannot
    // be drawn for the new stops.
    EXPECT_FALSE(view->isEnabled());
    // Kim Mã to Cầu Giấy: no route serves both, no change joins them; nothing to draw.
    ASSERT_TRUE(find.PressButton(IDC_BUTTON_FIND));
    // Find has run but brought no trip: Kim Mã lies on route 12 alone, which shares no stop with
    // the other routes.
    EXPECT_FALSE(view->isEnabled());
}

TEST_F(TripAndRoutePictures, FindTripDrawsThePlannersOptionsFirst) {
    DlgFindBusPath find;
    find.m_pGraph = &graph;
    find.m_startStop = Stop("Hàng Đào");
    find.m_endStop = Stop("Cầu Giấy");
    find.m_suggest = 1; // the planner's options above the answer
    ASSERT_TRUE(find.Create());
    Settle();
    ASSERT_TRUE(find.PressButton(IDC_BUTTON_FIND));
    // Kept from before the picture opens, since the summaries are compared with this text at the
    // end.
    const std::string shown = guitest::ControlText(find, IDC_EDIT_RESULT);
    ASSERT_EQ(shown.rfind("Gợi ý:", 0), 0u) << shown;
    std::vector<std::string> summaries;
    guitest::ModalScript script([&](CDialog& dlg) {
        auto* picture = dynamic_cast<DlgTripPicture*>(&dlg);
        ASSERT_NE(picture, nullptr);
        // Collects the summaries in the dialog's own order. The same trip coming from both sources
        // is listed twice and not merged.
        for (const picture::Trip& trip : picture->m_trips) {
            summaries.push_back(Utf8(picture::TripSummaryText(trip)));
        }
    });
    ASSERT_TRUE(find.PressButton(IDC_BUTTON_VIEW_TRIP));
    // The planner's one option (3 to Trần Khánh Dư, then 86), then the answer's one trip: the
    // same rides, in the box's order.
    EXPECT_EQ(summaries, (std::vector<std::string>{"2 tuyến · 4 trạm · khoảng 13 phút",
                                                   "2 tuyến · 4 trạm · khoảng 13 phút"}));
    // Each summary as the box writes it above its option.
    EXPECT_NE(shown.find(summaries[0]), std::string::npos);
}

TEST_F(TripAndRoutePictures, TheViewOffersTheMapOnlyForACityWithCoordinates) {
    // Both route files lie in the same folder with the same network. What differs is the
    // coordinates file, which shares the stem "Hanoi", so the second load shows that Hue.txt does
    // not pick it up.
    testsupport::TempDir dir;
    const std::string withFile = dir.Write("Hanoi.txt", testsupport::Utf16RouteFile(kCity));
    // Three of the thirteen stops have coordinates here, and that is enough for the view to offer
    // a map.
    dir.Write("Hanoi.stops.tsv", "name\tlat\tlon\nBờ Hồ\t21.0287\t105.8522\n"
                                 "Lò Đúc\t21.0150\t105.8580\nKim Mã\t21.0320\t105.8030\n");
    const std::string without = dir.Write("Hue.txt", testsupport::Utf16RouteFile(kCity));
    CNalvoView view;
    view.LoadRouteFiles({text::FromNativeBytes(withFile)});
    const picture::MapNetwork* map = view.Map();
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->Has(picture::StopNumberOf(view.Graph(), U("Bờ Hồ"))));
    // The route list and the find-trip dialog are handed it.
    std::vector<bool> handed;
    // The pointers are compared, so the dialogs must be handed the view's own map and not a copy.
    // Pressing IDOK closes either dialog.
    guitest::ModalScript script([&](CDialog& dlg) {
        if (auto* list = dynamic_cast<DlgBusPath*>(&dlg)) {
            handed.push_back(list->m_pMap == map);
        } else if (auto* find = dynamic_cast<DlgFindBusPath*>(&dlg)) {
            handed.push_back(find->m_pMap == map);
        }
        dlg.PressButton(IDOK);
    });
    view.OnRouteList();
    view.OnFindTrip();
    EXPECT_EQ(handed, (std::vector<bool>{true, true}));
    // Another city, without a coordinates file: no map, and the pictures offer none.
    view.LoadRouteFiles({text::FromNativeBytes(without)});
    // The pointer in map belongs to the earlier load and is not used after this one.
    EXPECT_EQ(view.Map(), nullptr);
}

// ---- The long route and the map of Hồ Chí Minh City ----

std::filesystem::path HoChiMinh() {
    return std::filesystem::path(NALVO_SHARED_DATA) / "real" / "HoChiMinh";
}

// Needs the real network and is skipped where its file is absent. The counts below are tied to
// that data and change with it.
TEST(PicturesOfHoChiMinh, LongRouteOnTheHandheldAndTheDesktop) {
    const std::filesystem::path file = HoChiMinh() / "HoChiMinh.txt";
    if (!std::filesystem::exists(file)) {
        GTEST_SKIP() << "no " << file << ": the real networks are not here";
    }
    BUS::BusGraph graph;
    ASSERT_TRUE(graph.LoadFiles({text::FromNativeBytes(file.string())}).unopened.empty());
    DlgRoutePicture dlg;
    dlg.m_pGraph = &graph;
    dlg.m_route = 55;
    ASSERT_TRUE(dlg.Create());
    Settle();
    const std::vector<int> lines = dlg.ShownLines();
    // The narrow window shows one direction, and the assertion makes lines[0] valid.
    ASSERT_EQ(lines.size(), 1u);
    const BUS::BusPath& line = *graph.m_paths[static_cast<std::size_t>(lines[0])];
    ASSERT_EQ(line.m_stops.size(), 79u);
    const auto& rows = dlg.Column(0)->Layout().rows;
    // One header and 79 stops. Stop i is therefore row i + 1, and a route this long is shown
    // without folding.
    ASSERT_EQ(rows.size(), 80u);
    for (std::size_t i = 0; i < 79; ++i) {
        EXPECT_EQ(rows[i + 1].text, CString(line.m_stops[i]));
    }
    // The stops other routes serve carry their badges, in ascending order and never route 55.
    std::size_t withBadges = 0;
    // Starts at 1 to leave out the header, whose badge is the shown route itself.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        withBadges += rows[i].badges.empty() ? 0 : 1;
        for (std::size_t b = 0; b < rows[i].badges.size(); ++b) {
            EXPECT_NE(rows[i].badges[b].route, 55);
            if (b > 0) {
                // Strictly ascending, so a route listed twice at one stop fails as well.
                EXPECT_LT(rows[i].badges[b - 1].route, rows[i].badges[b].route);
            }
        }
    }
    // Without a lower bound the loop would pass on a strip that has no badges at all.
    EXPECT_GT(withBadges, 20u);
    SaveScreenshot(dlg.Window(), "picture-route-hcm-55-240x320");
    dlg.Window()->resize(800, 600);
    Settle();
    EXPECT_TRUE(dlg.TwoColumns());
    SaveScreenshot(dlg.Window(), "picture-route-hcm-55-800x600");
}

// "10, Độc Lập" to Trung tâm Dưỡng Lão, the planner's option of three rides with two walks,
// drawn as a strip and on the map of the whole city, on the handheld and on the desktop.
TEST(PicturesOfHoChiMinh, TripWithWalksAndThreeRidesOnTheMap) {
    const std::filesystem::path file = HoChiMinh() / "HoChiMinh.txt";
    // The trip needs the coordinates as well, for the walks and for the map, so both files must be
    // there.
    if (!std::filesystem::exists(file) ||
        !std::filesystem::exists(HoChiMinh() / "HoChiMinh.stops.tsv")) {
        GTEST_SKIP() << "no " << file << " with its coordinates: the real networks are not here";
    }
    BUS::BusGraph graph;
    // The same list goes to the graph and to the coordinates, which are found from the route
    // files' names.
    const std::vector<CString> files = {text::FromNativeBytes(file.string())};
    ASSERT_TRUE(graph.LoadFiles(files).unopened.empty());
    const BUS::StopCoordinates coordinates = BUS::StopCoordinates::Load(graph, files);
    const picture::StopPositions positions = picture::PositionsOf(coordinates);
    const picture::MapNetwork map(graph, positions);
    // Guards against a map built from few or no coordinates, on which the later checks would mean
    // little.
    ASSERT_GT(map.SegmentCount(), 3000u);

    const search::PlaceTable places(graph);
    const trip::PlannerNetwork planner(graph, coordinates, places.PlaceOfStops(), 400);
    const int from = picture::StopNumberOf(graph, U("10, Độc Lập"));
    const int to = picture::StopNumberOf(graph, U("Trung tâm Dưỡng Lão"));
    // Number 0 stands for a name that the network does not have, so a renamed stop fails here and
    // not inside the planner.
    ASSERT_NE(from, 0);
    ASSERT_NE(to, 0);
    const std::vector<trip::Option> options = trip::Plan(planner, from, to, 3, 400);
    const auto three = std::find_if(options.begin(), options.end(),
                                    [](const trip::Option& o) { return o.rides == 3; });
    ASSERT_NE(three, options.end());
    ASSERT_GT(three->walkMetres, 0);
    // The lengths are kept in the order of the legs. The map's dotted paths are matched against
    // them one by one further down.
    std::vector<int> walks;
    for (const trip::Leg& leg : three->legs) {
        if (const auto* walk = std::get_if<trip::Walk>(&leg)) {
            walks.push_back(walk->metres);
        }
    }
    ASSERT_EQ(walks.size(), 2u);
    std::vector<picture::Trip> trips;
    // Every option is turned into a trip in the same order, so the index of the three-ride option
    // also finds its trip.
    for (const trip::Option& option : options) {
        trips.push_back(picture::TripOfOption(graph, option));
    }

    DlgTripPicture strip;
    strip.m_trips = trips;
    strip.m_shown = static_cast<int>(three - options.begin());
    strip.m_pGraph = &graph;
    strip.m_pMap = &map;
    ASSERT_TRUE(strip.Create());
    Settle();
    // The strip's rides and walks in the option's order.
    std::vector<std::string> legs;
    for (const picture::StripRow& row : strip.Strip()->Layout().rows) {
        if (row.kind == RowKind::Ride) {
            // The first badge of a ride's row is the route ridden.
            legs.push_back("ride " + Utf8(row.badges[0].text));
        } else if (row.kind == RowKind::Walk) {
            legs.push_back("walk");
        }
    }
    std::vector<std::string> expected;
    for (const trip::Leg& leg : three->legs) {
        // Built from the planner's legs and not from the drawn trip, so a leg lost or swapped on
        // the way to the strip shows up.
        expected.push_back(std::holds_alternative<trip::Ride>(leg)
                               ? "ride " + std::to_string(std::get<trip::Ride>(leg).route)
                               : "walk");
    }
    EXPECT_EQ(legs, expected);
    EXPECT_EQ(Utf8(strip.Strip()->Layout().rows[0].text), Utf8(trip::OptionSummary(*three)));
    EXPECT_TRUE(strip.MapButton()->isVisible());
    SaveScreenshot(strip.Window(), "picture-trip-hcm-240x320");
    strip.Window()->resize(800, 600);
    Settle();
    SaveScreenshot(strip.Window(), "picture-trip-hcm-800x600");

    for (const QSize size : {QSize(240, 320), QSize(800, 600)}) {
        // A fresh dialog for each size, so the second map does not inherit the zoom of the first.
        DlgMap dlg;
        dlg.m_pGraph = &graph;
        dlg.m_pMap = &map;
        dlg.m_highlight =
            picture::HighlightTrip(map, trips[static_cast<std::size_t>(strip.m_shown)]);
        ASSERT_TRUE(dlg.Create());
        // The window changes size after Create, so the fit is asked for again below with the final
        // size.
        dlg.Window()->resize(size);
        Settle();
        MapWidget* widget = dlg.Map();
        widget->FitToHighlight();
        // Paints at once; the labels and the frame read below are those of this painting.
        widget->repaint();
        // Each walk drawn about as long as it is: from where one ride leaves a stop to where
        // the next boards, not from some other platform of the same name.
        std::size_t walk = 0;
        for (const picture::MapHighlight::Path& path : widget->Highlight().paths) {
            if (!path.dotted) {
                continue;
            }
            ASSERT_EQ(path.points.size(), 2u);
            // Checked before walks[walk] is read, in case the map draws more walks than the trip
            // has.
            ASSERT_LT(walk, walks.size());
            const picture::WorldPoint a = path.points[0];
            const picture::WorldPoint b = path.points[1];
            // The length of a world unit depends on the latitude, so the distance is scaled at the
            // walk's first end.
            const double metres = std::hypot(a.x - b.x, a.y - b.y) *
                                  picture::MetresPerWorldUnit(picture::Unproject(a).lat);
            // The slack is a fifth of the length plus 20 metres: a walk of 100 metres may be drawn
            // up to 140 long.
            EXPECT_LT(metres, 1.2 * walks[walk] + 20) << "walk " << walk;
            ++walk;
        }
        // Catches a walk left out of the map, which the loop alone would not notice.
        EXPECT_EQ(walk, walks.size());
        // Every stop of the trip inside the view, the trip filling it one way.
        const picture::WorldBox box = widget->Highlight().Bounds();
        const picture::MapView& view = widget->View();
        EXPECT_GE(view.ScreenX(box.minX), 0);
        // World y grows downward as on the screen, so minY is the top edge of the box and maxY the
        // bottom one.
        EXPECT_GE(view.ScreenY(box.minY), 0);
        EXPECT_LE(view.ScreenX(box.maxX), widget->width());
        EXPECT_LE(view.ScreenY(box.maxY), widget->height());
        // The trip's shape seldom matches the window's, so filling three quarters of one dimension
        // is enough.
        const double w = (box.maxX - box.minX) * view.Scale();
        const double h = (box.maxY - box.minY) * view.Scale();
        EXPECT_TRUE(w > widget->width() * 0.75 || h > widget->height() * 0.75) << w << " " << h;
        // The whole network's grey lines are there, and the trip's stops are named.
        EXPECT_GT(widget->LastFrame().segments, 100u);
        EXPECT_FALSE(widget->Labels().empty());
        // The size is part of the name, or the second picture would replace the first.
        const std::string name = "picture-map-hcm-trip-" + std::to_string(size.width()) + "x" +
                                 std::to_string(size.height());
        SaveScreenshot(dlg.Window(), name);
    }
}

// ---- The map ----

TEST_F(TripAndRoutePictures, MapFitsTheTripAndMovesUnderTheFinger) {
    const picture::StopPositions positions = Positions();
    const picture::MapNetwork map(graph, positions);
    const picture::Trip trip = WalksAndThreeRides();
    DlgMap dlg;
    dlg.m_pGraph = &graph;
    dlg.m_pMap = &map;
    dlg.m_highlight = picture::HighlightTrip(map, trip);
    ASSERT_TRUE(dlg.Create());
    Settle();
    EXPECT_EQ(dlg.GetWindowText(), u"Bản đồ");
    MapWidget* widget = dlg.Map();
    ASSERT_NE(widget, nullptr);
    // Opened on the trip: its box inside the view, filling it one way.
    const picture::WorldBox box = widget->Highlight().Bounds();
    // A reference to the widget's own view, so Scale() and ToWorld() below give the state after
    // each click or drag.
    const picture::MapView& view = widget->View();
    const double x0 = view.ScreenX(box.minX);
    const double x1 = view.ScreenX(box.maxX);
    const double y0 = view.ScreenY(box.minY);
    const double y1 = view.ScreenY(box.maxY);
    EXPECT_GE(x0, 0);
    EXPECT_GE(y0, 0);
    EXPECT_LE(x1, widget->width());
    EXPECT_LE(y1, widget->height());
    EXPECT_TRUE(x1 - x0 > widget->width() * 0.8 || y1 - y0 > widget->height() * 0.8);
    // One path for each of the five legs, walks included.
    EXPECT_EQ(widget->Highlight().paths.size(), 5u);
    SaveScreenshot(dlg.Window(), "picture-map-trip-240x320");

    // The + button doubles the zoom, the − button halves it.
    const double scale = view.Scale();
    auto* zoomIn = widget->findChild<QToolButton*>(QStringLiteral("zoomIn"));
    auto* zoomOut = widget->findChild<QToolButton*>(QStringLiteral("zoomOut"));
    ASSERT_NE(zoomIn, nullptr);
    ASSERT_NE(zoomOut, nullptr);
    zoomIn->click();
    EXPECT_DOUBLE_EQ(view.Scale(), 2 * scale);
    zoomOut->click();
    EXPECT_DOUBLE_EQ(view.Scale(), scale);
    // The trip's stops are named; the other stops only once there is room for their names.
    widget->repaint();
    // Gives the names drawn by the latest painting, so a repaint has to come before each call.
    const auto named = [&] {
        std::vector<std::string> names;
        for (const picture::MapLabel& label : widget->Labels()) {
            names.push_back(widget->StopName(label.stop).toStdString());
        }
        return names;
    };
    const std::vector<std::string> tripNames = named();
    EXPECT_FALSE(tripNames.empty());
    // Nhà Hát Lớn is on route 9 alone and the trip does not touch it, so at this zoom its name
    // must be missing.
    for (const std::string& name : tripNames) {
        EXPECT_NE(name, "Nhà Hát Lớn");
    }
    const picture::WorldPoint theatre = map.At(Stop("Nhà Hát Lớn"));
    // The stop is centred first, so that it stays in view while four clicks, each doubling the
    // scale, make room for its name.
    widget->View().SetCentre(theatre);
    for (int i = 0; i < 4; ++i) {
        zoomIn->click();
    }
    widget->repaint();
    const std::vector<std::string> closeNames = named();
    EXPECT_NE(std::find(closeNames.begin(), closeNames.end(), "Nhà Hát Lớn"), closeNames.end());
    SaveScreenshot(dlg.Window(), "picture-map-trip-zoomed");

    // A drag moves the map with the finger.
    const picture::WorldPoint grabbed = view.ToWorld(100, 150);
    QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(100, 150));
    QTest::mouseMove(widget, QPoint(130, 170));
    QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(130, 170));
    const picture::WorldPoint under = view.ToWorld(130, 170);
    EXPECT_NEAR(under.x, grabbed.x, 1e-12);
    EXPECT_NEAR(under.y, grabbed.y, 1e-12);
    // The wheel zooms about the pointer.
    const double before = view.Scale();
    const picture::WorldPoint pointed = view.ToWorld(60, 80);
    QWheelEvent wheel(QPointF(60, 80), widget->mapToGlobal(QPointF(60, 80)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
    // One notch multiplies the scale by the square root of 2, so two notches double it like the +
    // button.
    EXPECT_NEAR(view.Scale(), before * std::sqrt(2.0), before * 1e-9);
    EXPECT_NEAR(view.ToWorld(60, 80).x, pointed.x, 1e-12);
    // Two fingers spreading apart zoom in about their middle.
    const std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
    QPointingDevice* touch = device.get();
    const double pinchBefore = view.Scale();
    // The fingers are 40 pixels apart at the press and 80 after the move, so the scale doubles;
    // their middle stays at (120, 150). Both points are chained in one statement so that they
    // arrive in one event.
    QTest::touchEvent(widget, touch).press(0, QPoint(100, 150)).press(1, QPoint(140, 150));
    QTest::touchEvent(widget, touch).move(0, QPoint(80, 150)).move(1, QPoint(160, 150));
    QTest::touchEvent(widget, touch).release(0, QPoint(80, 150)).release(1, QPoint(160, 150));
    EXPECT_NEAR(view.Scale(), pinchBefore * 2, pinchBefore * 1e-6);
    // The third button brings the whole trip back.
    widget->findChild<QToolButton*>(QStringLiteral("fit"))->click();
    // The map has been moved and zoomed in since, so only a new fit can bring the first scale
    // back.
    EXPECT_NEAR(view.Scale(), scale, scale * 1e-9);
}

// Covers the trip and the route dialog without m_pMap set, then the trip dialog with it.
TEST_F(TripAndRoutePictures, WithoutCoordinatesThereIsNoMapButton) {
    DlgTripPicture trip;
    trip.m_trips = {OneChange()};
    trip.m_pGraph = &graph;
    ASSERT_TRUE(trip.Create());
    DlgRoutePicture route;
    route.m_pGraph = &graph;
    route.m_route = 86;
    ASSERT_TRUE(route.Create());
    Settle();
    EXPECT_FALSE(trip.MapButton()->isVisible());
    EXPECT_FALSE(route.MapButton()->isVisible());
    SaveScreenshot(trip.Window(), "picture-trip-no-coordinates");
    SaveScreenshot(route.Window(), "picture-route-no-coordinates");

    // With them, the button opens the map on the trip.
    const picture::StopPositions positions = Positions();
    // Declared before the dialog that points to it, so it is still there when the dialog is
    // destroyed.
    const picture::MapNetwork map(graph, positions);
    DlgTripPicture withMap;
    withMap.m_trips = {OneChange()};
    withMap.m_pGraph = &graph;
    withMap.m_pMap = &map;
    ASSERT_TRUE(withMap.Create());
    Settle();
    ASSERT_TRUE(withMap.MapButton()->isVisible());
    std::size_t paths = 0;
    // Reads the highlight while the map dialog is open, as the dialog may be gone once the click
    // returns.
    guitest::ModalScript script([&](CDialog& shown) {
        auto* opened = dynamic_cast<DlgMap*>(&shown);
        ASSERT_NE(opened, nullptr);
        paths = opened->Map()->Highlight().paths.size();
    });
    withMap.MapButton()->click();
    EXPECT_EQ(script.Seen(), (std::vector<int>{IDD_MAP}));
    // The two rides of the trip and no walk, so the map was opened with this trip highlighted.
    EXPECT_EQ(paths, 2u);
}

} // namespace
