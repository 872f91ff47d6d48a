#include "ui/DlgFindBusPath.h"

#include "platform/MessageBox.h"
#include "testing/TestSupport.h"
#include "tests/ui/GuiTest.h"
#include "ui/NalvoView.h"
#include "ui/resource.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using guitest::ControlText;
using guitest::Entries;
using guitest::SaveScreenshot;
using guitest::Selection;
using testsupport::SameText;

// S -3-> A -3-> T -3-> B
// R -8-> T -8-> E
// K -5-> S -5-> X -5-> E -5-> Z
// Stop table: A B E K R S T X Z (stop numbers 1 to 9).
constexpr std::string_view kCity = "3\tS - A - T - B\n"
                                   "8\tR - T - E\n"
                                   "5\tK - S - X - E - Z\n";

class FindTripDialog : public ::testing::Test {
protected:
    void SetUp() override { guitest::LoadNetwork(graph, kCity); }

    // Opens the dialog on `network` (null: no network) without waiting for it to end.
    void Open(BUS::BusGraph* network) {
        dlg.m_pGraph = network;
        ASSERT_TRUE(dlg.Create());
        guitest::Settle();
    }

    std::string Answer() { return ControlText(dlg, IDC_EDIT_RESULT); }

    BUS::BusGraph graph;
    DlgFindBusPath dlg;
    guitest::ScriptedMessages messages;
};

TEST_F(FindTripDialog, OpensOnTheFirstAndSecondStopWithTheirRoutes) {
    Open(&graph);
    SaveScreenshot(dlg.Window(), "find-trip-open");
    const std::vector<std::string> stops = {"A", "B", "E", "K", "R", "S", "T", "X", "Z"};
    EXPECT_EQ(Entries(dlg, IDC_COMBO_START), stops);
    EXPECT_EQ(Entries(dlg, IDC_COMBO_END), stops);
    EXPECT_EQ(Selection(dlg, IDC_COMBO_START), 0);
    EXPECT_EQ(Selection(dlg, IDC_COMBO_END), 1);
    EXPECT_EQ(ControlText(dlg, IDC_STATIC_START_ROUTES), "3");
    EXPECT_EQ(ControlText(dlg, IDC_STATIC_END_ROUTES), "3");
    EXPECT_EQ(ControlText(dlg, IDC_LABEL_START), "Điểm đi");
    EXPECT_EQ(ControlText(dlg, IDC_LABEL_END), "Điểm đến");
    EXPECT_EQ(ControlText(dlg, IDC_LABEL_START_ROUTES), "Tuyến");
    EXPECT_EQ(ControlText(dlg, IDC_LABEL_END_ROUTES), "Tuyến");
    EXPECT_EQ(ControlText(dlg, IDC_BUTTON_FIND), "Tìm");
    EXPECT_EQ(dlg.GetWindowText(), u"Tìm lộ trình xe BUS");
    EXPECT_EQ(Answer(), "");
    // The two-route switch is set and never shown.
    EXPECT_FALSE(guitest::IsShown(dlg, IDC_CHECK_TWO_ROUTES));
    EXPECT_EQ(dlg.m_twoRoutes, 1);
    EXPECT_TRUE(guitest::IsShown(dlg, IDC_EDIT_RESULT));
    EXPECT_TRUE(messages.Take().empty());
}

TEST_F(FindTripDialog, FindGivesTheDirectTripThenTheTripsWithOneChange) {
    Open(&graph);
    // The user presses Find with the mouse.
    auto* find = qobject_cast<QPushButton*>(dlg.ControlWidget(IDC_BUTTON_FIND));
    ASSERT_NE(find, nullptr);
    QTest::mouseClick(find, Qt::LeftButton);
    EXPECT_TRUE(SameText("Tuyến: 3\r\nS,A,T,B", Answer()));
    EXPECT_EQ(dlg.m_result, u"Tuyến: 3\r\nS,A,T,B");
    SaveScreenshot(dlg.Window(), "find-trip-direct");

    // A new end rebuilds the end's routes only; the answer stays until the next Find.
    ASSERT_TRUE(dlg.ChooseEntry(IDC_COMBO_END, 2)); // E
    EXPECT_EQ(ControlText(dlg, IDC_STATIC_END_ROUTES), "8,5");
    EXPECT_EQ(ControlText(dlg, IDC_STATIC_START_ROUTES), "3");
    EXPECT_TRUE(SameText("Tuyến: 3\r\nS,A,T,B", Answer()));

    ASSERT_TRUE(dlg.PressButton(IDC_BUTTON_FIND));
    EXPECT_TRUE(SameText("Lộ trình:\r\nTuyến: 3\r\nA,T\r\nChuyển tuyến: 8\r\nT,E\r\n", Answer()));
    SaveScreenshot(dlg.Window(), "find-trip-one-change");

    // Start and end served by no common route and no change: the box is emptied, silently.
    ASSERT_TRUE(dlg.ChooseEntry(IDC_COMBO_START, 8)); // Z
    ASSERT_TRUE(dlg.ChooseEntry(IDC_COMBO_END, 4));   // R
    EXPECT_EQ(ControlText(dlg, IDC_STATIC_START_ROUTES), "5");
    EXPECT_EQ(ControlText(dlg, IDC_STATIC_END_ROUTES), "8");
    ASSERT_TRUE(dlg.PressButton(IDC_BUTTON_FIND));
    EXPECT_EQ(Answer(), "");
    EXPECT_TRUE(messages.Take().empty());
}

TEST_F(FindTripDialog, ManyTripsWithAChangeShowTheFirstOnesAndSaySo) {
    // S -r-> X for 15 routes, X -r-> T for 15 others: 225 trips with a change.
    std::string city;
    for (int r = 1; r <= 30; ++r) {
        city += std::to_string(r) + (r <= 15 ? "\tS-X\n" : "\tX-T\n");
    }
    guitest::LoadNetwork(graph, city);
    Open(&graph);
    ASSERT_TRUE(dlg.ChooseEntry(IDC_COMBO_START, 0)); // S
    ASSERT_TRUE(dlg.ChooseEntry(IDC_COMBO_END, 1));   // T
    ASSERT_TRUE(dlg.PressButton(IDC_BUTTON_FIND));
    const std::string answer = Answer();
    std::size_t trips = 0;
    for (std::size_t at = answer.find("Lộ trình:"); at != std::string::npos;
         at = answer.find("Lộ trình:", at + 1)) {
        ++trips;
    }
    EXPECT_EQ(trips, 200u);
    const std::string note = "…\r\nChỉ hiện 200 lộ trình đầu tiên.";
    ASSERT_GE(answer.size(), note.size());
    EXPECT_EQ(answer.substr(answer.size() - note.size()), note);
    SaveScreenshot(dlg.Window(), "find-trip-many-changes");
}

TEST_F(FindTripDialog, KeyboardChoiceRebuildsTheRouteText) {
    Open(&graph);
    auto* start = qobject_cast<QComboBox*>(dlg.ControlWidget(IDC_COMBO_START));
    ASSERT_NE(start, nullptr);
    start->setFocus();
    QTest::keyClick(start, Qt::Key_Down); // A -> B
    QTest::keyClick(start, Qt::Key_Down); // B -> E
    EXPECT_EQ(Selection(dlg, IDC_COMBO_START), 2);
    EXPECT_EQ(ControlText(dlg, IDC_STATIC_START_ROUTES), "8,5");
    EXPECT_EQ(ControlText(dlg, IDC_STATIC_END_ROUTES), "3");
}

// The answer is read, not written: typing into the box changes nothing, and a long answer
// scrolls to its last line.
TEST_F(FindTripDialog, TheAnswerBoxScrollsAndTakesNoTyping) {
    // S -r-> X for 15 routes, X -r-> T for 15 others: 225 trips with a change.
    std::string city;
    for (int r = 1; r <= 30; ++r) {
        city += std::to_string(r) + (r <= 15 ? "\tS-X\n" : "\tX-T\n");
    }
    guitest::LoadNetwork(graph, city);
    Open(&graph);
    ASSERT_TRUE(dlg.ChooseEntry(IDC_COMBO_START, 0)); // S
    ASSERT_TRUE(dlg.ChooseEntry(IDC_COMBO_END, 1));   // T
    ASSERT_TRUE(dlg.PressButton(IDC_BUTTON_FIND));
    const std::string answer = Answer();
    auto* box = qobject_cast<QPlainTextEdit*>(dlg.ControlWidget(IDC_EDIT_RESULT));
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box->viewport(), Qt::LeftButton);
    ASSERT_TRUE(box->hasFocus());
    QTest::keyClicks(box, "xyz");
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Delete);
    EXPECT_EQ(Answer(), answer);
    EXPECT_FALSE(guitest::ShowsTextEnd(box));
    QTest::keyClick(box, Qt::Key_End);
    EXPECT_TRUE(guitest::ShowsTextEnd(box));
    EXPECT_EQ(box->verticalScrollBar()->value(), box->verticalScrollBar()->maximum());
    SaveScreenshot(dlg.Window(), "find-trip-answer-end");
}

// A stop of many routes: its route text wraps inside the window, after its commas, to as many
// lines as it needs; what lay below moves down, so nothing overlaps and nothing is cut.
TEST_F(FindTripDialog, ManyRouteNumbersWrapAndPushTheRestDown) {
    // Bến xe buýt Sài Gòn -r-> Chợ Lớn for 40 routes, 100 to 139.
    std::string city;
    for (int r = 100; r < 140; ++r) {
        city += std::to_string(r) + "\tBến xe buýt Sài Gòn - Chợ Lớn\n";
    }
    guitest::LoadNetwork(graph, city);
    Open(&graph);
    const std::string routes = ControlText(dlg, IDC_STATIC_START_ROUTES);
    ASSERT_EQ(routes.substr(0, 8), "100,101,");
    ASSERT_EQ(routes.size(), 40 * 4 - 1u);
    QWidget* field = dlg.ControlWidget(IDC_STATIC_START_ROUTES);
    QWidget* window = dlg.Window();
    const QFontMetrics metrics(field->font());
    const QRect inWindow(field->mapTo(window, QPoint(0, 0)), field->size());
    EXPECT_LE(inWindow.right(), window->width()) << "the numbers stay inside the window";
    EXPECT_GE(field->height(), 3 * metrics.height()) << "they take several lines";
    EXPECT_LE(field->heightForWidth(field->width()), field->height()) << "every line is shown";
    EXPECT_EQ(field->width(), dlg.ControlWidget(IDC_STATIC_END_ROUTES)->width());
    // What was below the field is below it still.
    for (const int id :
         {IDC_LABEL_END, IDC_COMBO_END, IDC_STATIC_END_ROUTES, IDC_BUTTON_FIND, IDC_EDIT_RESULT}) {
        EXPECT_GT(dlg.ControlWidget(id)->geometry().top(), field->geometry().bottom()) << id;
    }
    // Two such stops make the dialog taller than the window: it scrolls down to the answer,
    // and not sideways.
    QWidget* answer = dlg.ControlWidget(IDC_EDIT_RESULT);
    auto* scroll = window->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    SaveScreenshot(window, "find-trip-many-routes");
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    guitest::Settle();
    EXPECT_LE(answer->mapTo(window, QPoint(0, answer->height())).y(), window->height());
    EXPECT_GE(answer->height(), 3 * metrics.height());
    SaveScreenshot(window, "find-trip-many-routes-scrolled");

    // A stop of one route gives the field back its one line, and the rest its place.
    const int answerTop = answer->geometry().top();
    ASSERT_TRUE(dlg.ChooseEntry(IDC_COMBO_START, 1)); // Chợ Lớn... also 40 routes
    ASSERT_EQ(ControlText(dlg, IDC_STATIC_START_ROUTES), routes);
    guitest::LoadNetwork(graph, "7\tBến xe buýt Sài Gòn - Chợ Lớn\n");
    DlgFindBusPath small;
    small.m_pGraph = &graph;
    ASSERT_TRUE(small.Create());
    guitest::Settle();
    EXPECT_LT(small.ControlWidget(IDC_STATIC_START_ROUTES)->height(), 2 * metrics.height());
    EXPECT_LT(small.ControlWidget(IDC_EDIT_RESULT)->geometry().top(), answerTop);
}

TEST_F(FindTripDialog, ClearedSwitchGivesTheGraphAnswer) {
    std::vector<CString> heard;
    graph.m_dijkstra.SetNotifier([&](const CString& text) { heard.push_back(text); });
    dlg.m_twoRoutes = 0;
    Open(&graph);
    ASSERT_TRUE(dlg.ChooseEntry(IDC_COMBO_END, 2)); // A -> E
    ASSERT_TRUE(dlg.PressButton(IDC_BUTTON_FIND));
    EXPECT_EQ(Answer(), "A(2),T(3),E(8),");
    EXPECT_TRUE(heard.empty());

    // B ends its only line: nothing leads on from it.
    ASSERT_TRUE(dlg.ChooseEntry(IDC_COMBO_START, 1)); // B
    ASSERT_TRUE(dlg.PressButton(IDC_BUTTON_FIND));
    EXPECT_EQ(Answer(), "B(2),");
    EXPECT_EQ(heard, std::vector<CString>{u"There is no path!"});
    SaveScreenshot(dlg.Window(), "find-trip-graph-no-path");
}

TEST_F(FindTripDialog, HiddenSwitchClearedByProgramTurnsFindToTheGraph) {
    Open(&graph);
    ASSERT_TRUE(dlg.PressButton(IDC_CHECK_TWO_ROUTES));
    EXPECT_EQ(dlg.m_twoRoutes, 0);
    ASSERT_TRUE(dlg.PressButton(IDC_BUTTON_FIND)); // A -> B
    EXPECT_EQ(Answer(), "A(2),T(3),B(3),");
    ASSERT_TRUE(dlg.PressButton(IDC_CHECK_TWO_ROUTES));
    EXPECT_EQ(dlg.m_twoRoutes, 1);
    ASSERT_TRUE(dlg.PressButton(IDC_BUTTON_FIND));
    EXPECT_TRUE(SameText("Tuyến: 3\r\nS,A,T,B", Answer()));
}

TEST_F(FindTripDialog, VietnameseNamesAreShownAndMatchedExactly) {
    // "Hồ" composed and "Hồ" written with combining marks are two different stops.
    guitest::LoadNetwork(graph, "12\tBờ Hồ - Hàng Bài - Ga Hà Nội\n"
                                "14\tBờ Ho\xCC\x82\xCC\x80 - Cổ Nhuế\n");
    Open(&graph);
    const std::vector<std::string> stops = Entries(dlg, IDC_COMBO_START);
    ASSERT_EQ(stops.size(), 5u);
    EXPECT_EQ(stops[0], "Bờ Ho\xCC\x82\xCC\x80");
    EXPECT_EQ(stops[1], "Bờ Hồ");
    EXPECT_EQ(ControlText(dlg, IDC_STATIC_START_ROUTES), "14");
    EXPECT_EQ(ControlText(dlg, IDC_STATIC_END_ROUTES), "12");
    ASSERT_TRUE(dlg.ChooseEntry(IDC_COMBO_START, 1)); // Bờ Hồ
    ASSERT_TRUE(dlg.ChooseEntry(IDC_COMBO_END, 3));   // Ga Hà Nội
    ASSERT_TRUE(dlg.PressButton(IDC_BUTTON_FIND));
    EXPECT_TRUE(SameText("Tuyến: 12\r\nBờ Hồ,Hàng Bài,Ga Hà Nội", Answer()));
    SaveScreenshot(dlg.Window(), "find-trip-vietnamese");
}

struct SparseCase {
    const char* name;
    std::string_view city; // empty: no city loaded
    bool noNetwork;        // the dialog gets no network at all
    int twoRoutes;
    std::vector<std::string> stops;
    std::string startRoutes;
};

class FindTripSparse : public ::testing::TestWithParam<SparseCase> {};

// Too few stops for a trip: nothing crashes, nothing is reported.
TEST_P(FindTripSparse, NoTripAndNoMessage) {
    const SparseCase& row = GetParam();
    guitest::ScriptedMessages messages;
    BUS::BusGraph graph;
    if (!row.city.empty()) {
        guitest::LoadNetwork(graph, row.city);
    }
    DlgFindBusPath dlg;
    dlg.m_pGraph = row.noNetwork ? nullptr : &graph;
    dlg.m_twoRoutes = row.twoRoutes;
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(Entries(dlg, IDC_COMBO_START), row.stops);
    EXPECT_EQ(Entries(dlg, IDC_COMBO_END), row.stops);
    EXPECT_EQ(Selection(dlg, IDC_COMBO_START), row.stops.empty() ? -1 : 0);
    EXPECT_EQ(Selection(dlg, IDC_COMBO_END), -1);
    EXPECT_EQ(ControlText(dlg, IDC_STATIC_START_ROUTES), row.startRoutes);
    EXPECT_EQ(ControlText(dlg, IDC_STATIC_END_ROUTES), "");
    ASSERT_TRUE(dlg.PressButton(IDC_BUTTON_FIND));
    EXPECT_EQ(ControlText(dlg, IDC_EDIT_RESULT), "");
    EXPECT_EQ(dlg.m_result, u"");
    EXPECT_TRUE(messages.Take().empty());
    SaveScreenshot(dlg.Window(), std::string("find-trip-") + row.name);
    dlg.EndDialog(IDCANCEL);
}

INSTANTIATE_TEST_SUITE_P(Rows, FindTripSparse,
                         ::testing::Values(SparseCase{"EmptyNetwork", "", false, 1, {}, ""},
                                           SparseCase{"EmptyNetworkGraph", "", false, 0, {}, ""},
                                           SparseCase{"NoNetwork", "", true, 1, {}, ""},
                                           SparseCase{"OneStop", "7\tP\n", false, 1, {"P"}, "7"},
                                           SparseCase{
                                               "OneStopGraph", "7\tP\n", false, 0, {"P"}, "7"}),
                         testsupport::CaseName());

TEST(FindTripCommand, ThereIsNoPathShowsAsAMessageBox) {
    // Through the view, whose network tells the search's message to the message box.
    guitest::ScriptedMessages messages;
    CNalvoView view;
    guitest::LoadNetwork(view.Graph(), kCity);
    guitest::ModalScript script([](CDialog& opened) {
        auto& find = dynamic_cast<DlgFindBusPath&>(opened);
        find.PressButton(IDC_CHECK_TWO_ROUTES); // clears the hidden switch
        find.ChooseEntry(IDC_COMBO_START, 1);   // B
        find.ChooseEntry(IDC_COMBO_END, 2);     // E
        find.PressButton(IDC_BUTTON_FIND);
        EXPECT_EQ(find.m_result, u"B(2),");
        find.PressButton(IDOK);
    });
    view.OnFindTrip();
    EXPECT_EQ(script.Seen(), std::vector<int>{IDD_DLGFINDBUSPATH});
    EXPECT_EQ(messages.Take(), std::vector<std::string>{"There is no path!"});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
