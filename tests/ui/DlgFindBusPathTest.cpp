#include "ui/DlgFindBusPath.h"

#include "base/StringOps.h"
#include "platform/MessageBox.h"
#include "platform/System.h"
#include "testing/TestSupport.h"
#include "tests/ui/GuiTest.h"
#include "trip/TripSearch.h"
#include "ui/NalvoView.h"
#include "ui/resource.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using guitest::ControlText;

std::string Answer(CDialog& dlg) {
    return ControlText(dlg, IDC_EDIT_RESULT);
}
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

    // A new end rebuilds the end's routes only; the answer, which was for the old end, goes.
    ASSERT_TRUE(dlg.ChooseEntry(IDC_COMBO_END, 2)); // E
    EXPECT_EQ(ControlText(dlg, IDC_STATIC_END_ROUTES), "8,5");
    EXPECT_EQ(ControlText(dlg, IDC_STATIC_START_ROUTES), "3");
    EXPECT_EQ(Answer(), "");
    EXPECT_EQ(dlg.m_result, u"");

    ASSERT_TRUE(dlg.PressButton(IDC_BUTTON_FIND));
    EXPECT_TRUE(SameText("Lộ trình:\r\nTuyến: 3\r\nA,T\r\nChuyển tuyến: 8\r\nT,E\r\n", Answer()));
    SaveScreenshot(dlg.Window(), "find-trip-one-change");

    // Start and end served by no common route and no change, and no trip at all (nothing leaves
    // Z): the box says so.
    ASSERT_TRUE(dlg.ChooseEntry(IDC_COMBO_START, 8)); // Z
    ASSERT_TRUE(dlg.ChooseEntry(IDC_COMBO_END, 4));   // R
    EXPECT_EQ(ControlText(dlg, IDC_STATIC_START_ROUTES), "5");
    EXPECT_EQ(ControlText(dlg, IDC_STATIC_END_ROUTES), "8");
    ASSERT_TRUE(dlg.PressButton(IDC_BUTTON_FIND));
    EXPECT_EQ(dlg.m_result, u"");
    EXPECT_EQ(Answer(), "Không tìm thấy lộ trình nào.");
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
    // In the box, one blank line between the trips; the answer itself is the core's.
    const std::string core = testsupport::Utf8(dlg.m_result);
    const auto count = [](const std::string& text, const std::string& part) {
        std::size_t n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos;
             at = text.find(part, at + 1)) {
            ++n;
        }
        return n;
    };
    EXPECT_EQ(count(answer, "\r\n\r\nLộ trình:\r\n"), 199u);
    EXPECT_EQ(count(answer, "\r\n\r\n"), 199u);
    EXPECT_EQ(count(core, "\r\n\r\n"), 0u);
    EXPECT_EQ(answer.rfind("Lộ trình:\r\nTuyến: 1\r\nS,X\r\nChuyển tuyến: 16\r\nX,T\r\n\r\n", 0),
              0u);
    std::string unspaced = answer;
    for (std::size_t at; (at = unspaced.find("\r\n\r\n")) != std::string::npos;) {
        unspaced.erase(at, 2);
    }
    EXPECT_EQ(unspaced, core);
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

namespace {

using guitest::EntryOf;
using guitest::FieldText;
using guitest::PressKey;
using guitest::SelectedText;
using guitest::ShownMatches;
using guitest::TypeInto;
using Texts = std::vector<std::string>;

// The lists are in Vietnamese order, the stop table in code-unit order:
//   stop table: Bưởi, Bến xe Giáp Bát, Dốc Vân, Yên Sở, Đông Anh
//   lists:      Bến xe Giáp Bát, Bưởi, Dốc Vân, Đông Anh, Yên Sở
// Bưởi -1-> Bến xe Giáp Bát -1-> Yên Sở
// Đông Anh -2-> Dốc Vân -2-> Bưởi
constexpr std::string_view kOrderCity = "1\tBưởi - Bến xe Giáp Bát - Yên Sở\n"
                                        "2\tĐông Anh - Dốc Vân - Bưởi\n";

TEST(FindTripOrder, ListsAreInVietnameseOrderAndSearchesGetTheStopNumbers) {
    guitest::ScriptedMessages messages;
    BUS::BusGraph graph;
    guitest::LoadNetwork(graph, kOrderCity);
    ASSERT_EQ(testsupport::Utf8(graph.m_stopNames[0]), "Bưởi");
    ASSERT_EQ(testsupport::Utf8(graph.m_stopNames[4]), "Đông Anh");
    DlgFindBusPath dlg;
    dlg.m_pGraph = &graph;
    ASSERT_TRUE(dlg.Create());
    const Texts order = {"Bến xe Giáp Bát", "Bưởi", "Dốc Vân", "Đông Anh", "Yên Sở"};
    EXPECT_EQ(Entries(dlg, IDC_COMBO_START), order);
    EXPECT_EQ(Entries(dlg, IDC_COMBO_END), order);
    // Each entry carries its stop's table position.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(testsupport::Utf8(graph.m_stopNames.at(
                      static_cast<std::size_t>(dlg.m_comboStart.GetItemData(i)))),
                  order[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(SelectedText(dlg, IDC_COMBO_START), "Bến xe Giáp Bát");
    EXPECT_EQ(SelectedText(dlg, IDC_COMBO_END), "Bưởi");
    SaveScreenshot(dlg.Window(), "find-trip-vietnamese-order");

    // Đông Anh to Yên Sở: a change at Bưởi, found by names; the graph search by positions 4 and 3.
    ASSERT_TRUE(dlg.ChooseEntry(IDC_COMBO_START, 3));
    ASSERT_TRUE(dlg.ChooseEntry(IDC_COMBO_END, 4));
    EXPECT_EQ(ControlText(dlg, IDC_STATIC_START_ROUTES), "2");
    EXPECT_EQ(ControlText(dlg, IDC_STATIC_END_ROUTES), "1");
    ASSERT_TRUE(dlg.PressButton(IDC_BUTTON_FIND));
    EXPECT_TRUE(SameText("Lộ trình:\r\nTuyến: 2\r\nĐông Anh,Dốc Vân,Bưởi\r\nChuyển tuyến: 1\r\n"
                         "Bưởi,Bến xe Giáp Bát,Yên Sở\r\n",
                         Answer(dlg)));
    ASSERT_TRUE(dlg.PressButton(IDC_CHECK_TWO_ROUTES));
    ASSERT_TRUE(dlg.PressButton(IDC_BUTTON_FIND));
    EXPECT_EQ(dlg.m_result, FindGraphTrip(graph, 4, 3));
    EXPECT_EQ(testsupport::Utf8(dlg.m_result).rfind("Đông Anh(", 0), 0u);
    EXPECT_TRUE(messages.Take().empty());
}

// Two stops of one place show as one entry, in the spelling the lines use most; choosing it
// chooses that stop.
// Trần Quốc Toản (precomposed) -1-> Chợ Lớn,  -2-> Kim Mã;  Trần Quốc Toản (decomposed) -3-> Kim Mã
// Bến Đò Hội Đồng -4-> Chợ Lớn;  Bến đò Hội Đồng -5-> Kim Mã, -6-> Chợ Lớn
constexpr std::string_view kTwinCity = "1\tTrần Quốc Toản - Chợ Lớn\n"
                                       "2\tTrần Quốc Toản - Kim Mã\n"
                                       "3\tTra\xCC\x82\xCC\x80n Quo\xCC\x82\xCC\x81"
                                       "c Toa\xCC\x89n - Kim Mã\n"
                                       "4\tBến Đò Hội Đồng - Chợ Lớn\n"
                                       "5\tBến đò Hội Đồng - Kim Mã\n"
                                       "6\tBến đò Hội Đồng - Chợ Lớn\n";

TEST(FindTripPlaces, OneEntryPerPlaceInTheSpellingUsedMost) {
    guitest::ScriptedMessages messages;
    BUS::BusGraph graph;
    guitest::LoadNetwork(graph, kTwinCity);
    ASSERT_EQ(graph.m_stopNames.size(), 6u);
    DlgFindBusPath dlg;
    dlg.m_pGraph = &graph;
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(Entries(dlg, IDC_COMBO_START).size(), 6u) << "the whole list keeps every stop";

    TypeInto(dlg, IDC_COMBO_START, QStringLiteral("tran quoc toan"));
    EXPECT_EQ(ShownMatches(dlg, IDC_COMBO_START), Texts{"Trần Quốc Toản"});
    SaveScreenshot(dlg.Window(), "find-trip-one-entry-per-place");
    PressKey(dlg, Qt::Key_Return);
    EXPECT_EQ(testsupport::Utf8(graph.m_stopNames.at(static_cast<std::size_t>(
                  dlg.m_comboStart.GetItemData(dlg.m_comboStart.GetCurSel())))),
              "Trần Quốc Toản");
    EXPECT_EQ(ControlText(dlg, IDC_STATIC_START_ROUTES), "1,2");

    TypeInto(dlg, IDC_COMBO_END, QStringLiteral("ben do"));
    EXPECT_EQ(ShownMatches(dlg, IDC_COMBO_END), Texts{"Bến đò Hội Đồng"});
    PressKey(dlg, Qt::Key_Return);
    EXPECT_EQ(SelectedText(dlg, IDC_COMBO_END), "Bến đò Hội Đồng");
    EXPECT_EQ(ControlText(dlg, IDC_STATIC_END_ROUTES), "5,6");
    EXPECT_TRUE(messages.Take().empty());
}

// Start and end the same stop: the dialog says so and searches nothing, in either answer.
TEST(FindTripSameStop, SaysSoAndSearchesNothing) {
    guitest::ScriptedMessages messages;
    BUS::BusGraph graph;
    guitest::LoadNetwork(graph, "78\tChùa Hương - Bến Đục - Chùa Hương\n");
    std::vector<CString> heard;
    graph.m_dijkstra.SetNotifier([&](const CString& text) { heard.push_back(text); });
    DlgFindBusPath dlg;
    dlg.m_pGraph = &graph;
    ASSERT_TRUE(dlg.Create());
    // The user types the end's name into the start field and presses Enter twice.
    ASSERT_EQ(SelectedText(dlg, IDC_COMBO_END), "Chùa Hương");
    TypeInto(dlg, IDC_COMBO_START, QStringLiteral("chua huong"));
    PressKey(dlg, Qt::Key_Return);
    ASSERT_EQ(SelectedText(dlg, IDC_COMBO_END), SelectedText(dlg, IDC_COMBO_START));
    PressKey(dlg, Qt::Key_Return);
    EXPECT_EQ(Answer(dlg), "Điểm đi và điểm đến trùng nhau");
    EXPECT_EQ(dlg.m_result, u"") << "nothing was searched";
    SaveScreenshot(dlg.Window(), "find-trip-same-stop");
    ASSERT_TRUE(dlg.PressButton(IDC_CHECK_TWO_ROUTES));
    ASSERT_TRUE(dlg.PressButton(IDC_BUTTON_FIND));
    EXPECT_EQ(Answer(dlg), "Điểm đi và điểm đến trùng nhau");
    EXPECT_EQ(dlg.m_result, u"");
    EXPECT_TRUE(heard.empty());
    // Another end: the sentence goes, the answer comes.
    ASSERT_TRUE(dlg.ChooseEntry(IDC_COMBO_END, EntryOf(dlg, IDC_COMBO_END, "Bến Đục")));
    EXPECT_EQ(Answer(dlg), "");
    ASSERT_TRUE(dlg.PressButton(IDC_BUTTON_FIND));
    EXPECT_EQ(dlg.m_result, FindGraphTrip(graph, 1, 0));
    EXPECT_TRUE(messages.Take().empty());
}

// The find-trip dialog opens again on the stops chosen last, while the city stays loaded.
TEST(FindTripReopen, OpensOnTheLastStopsWhileTheCityIsTheSame) {
    guitest::ScriptedMessages messages;
    CNalvoView view;
    guitest::LoadNetwork(view.Graph(), kOrderCity);
    std::vector<std::pair<std::string, std::string>> opened;
    int run = 0;
    guitest::ModalScript script([&](CDialog& dlg) {
        opened.emplace_back(SelectedText(dlg, IDC_COMBO_START), SelectedText(dlg, IDC_COMBO_END));
        if (run++ == 0) {
            TypeInto(dlg, IDC_COMBO_START, QStringLiteral("dong anh"));
            PressKey(dlg, Qt::Key_Return);
            TypeInto(dlg, IDC_COMBO_END, QStringLiteral("yen so"));
            PressKey(dlg, Qt::Key_Return);
        }
        SaveScreenshot(dlg.Window(), "find-trip-reopened-" + std::to_string(run));
        dlg.PressButton(IDOK);
    });
    view.OnFindTrip();
    view.OnFindTrip();
    guitest::LoadNetwork(view.Graph(), kOrderCity); // the same city loaded again
    view.OnFindTrip();
    using Pair = std::pair<std::string, std::string>;
    EXPECT_EQ(opened, (std::vector<Pair>{{"Bến xe Giáp Bát", "Bưởi"},
                                         {"Đông Anh", "Yên Sở"},
                                         {"Bến xe Giáp Bát", "Bưởi"}}));
    EXPECT_TRUE(messages.Take().empty());
}

} // namespace

namespace {

using guitest::SelectedText;

// Opens the find-trip dialog on `graph` and chooses `start` and `end` by their names.
void OpenOn(DlgFindBusPath& dlg, BUS::BusGraph& graph, const std::string& start,
            const std::string& end) {
    dlg.m_pGraph = &graph;
    ASSERT_TRUE(dlg.Create());
    guitest::Settle();
    ASSERT_TRUE(dlg.ChooseEntry(IDC_COMBO_START, guitest::EntryOf(dlg, IDC_COMBO_START, start)));
    ASSERT_TRUE(dlg.ChooseEntry(IDC_COMBO_END, guitest::EntryOf(dlg, IDC_COMBO_END, end)));
}

// A -1-> B -1-> C -2-> D -3-> E: from A to E neither a route nor one change; the journey
// planner's trip of three rides fills the box.
TEST(FindTripPlanner, AnEmptyAnswerGivesWayToThePlannersOptions) {
    guitest::ScriptedMessages messages;
    BUS::BusGraph graph;
    guitest::LoadNetwork(graph, "1\tA - B - C\n2\tC - D\n3\tD - E\n");
    DlgFindBusPath dlg;
    OpenOn(dlg, graph, "A", "E");
    QTest::mouseClick(dlg.ControlWidget(IDC_BUTTON_FIND), Qt::LeftButton);
    EXPECT_EQ(dlg.m_result, u"") << "the answer of the two routes is empty";
    EXPECT_TRUE(SameText("Gợi ý:\r\n"
                         "3 tuyến · 4 trạm · khoảng 18 phút\r\n"
                         "Tuyến 1: A → C (2 trạm)\r\n"
                         "Tuyến 2: C → D (1 trạm)\r\n"
                         "Tuyến 3: D → E (1 trạm)\r\n",
                         Answer(dlg)));
    SaveScreenshot(dlg.Window(), "find-trip-planner-instead");
    EXPECT_TRUE(messages.Take().empty());
}

// P -5-> Q1 -5-> ... -5-> Q7 -5-> R (8 stops), and P -6-> S -7-> R: the direct route is the
// answer; asked for, the planner's options come above it, the cheaper change first.
TEST(FindTripPlanner, AskedForTheOptionsComeAboveEveryAnswerBestFirst) {
    guitest::ScriptedMessages messages;
    BUS::BusGraph graph;
    guitest::LoadNetwork(graph,
                         "5\tP - Q1 - Q2 - Q3 - Q4 - Q5 - Q6 - Q7 - R\n6\tP - S\n7\tS - R\n");
    DlgFindBusPath dlg;
    OpenOn(dlg, graph, "P", "R");
    auto* suggest = qobject_cast<QCheckBox*>(dlg.ControlWidget(IDC_CHECK_SUGGEST));
    ASSERT_NE(suggest, nullptr);
    EXPECT_TRUE(suggest->isVisible());
    EXPECT_EQ(suggest->text(), "Gợi ý thêm");
    EXPECT_FALSE(suggest->isChecked());
    const std::string direct = "Tuyến: 5\r\nP,Q1,Q2,Q3,Q4,Q5,Q6,Q7,R";
    QTest::mouseClick(dlg.ControlWidget(IDC_BUTTON_FIND), Qt::LeftButton);
    EXPECT_TRUE(SameText(direct, Answer(dlg)));

    // Ticking the box shows the options with the answer on show.
    QTest::mouseClick(suggest, Qt::LeftButton, {}, QPoint(6, suggest->height() / 2));
    EXPECT_EQ(dlg.m_suggest, 1);
    const std::string options = "Gợi ý:\r\n"
                                "2 tuyến · 2 trạm · khoảng 9 phút\r\n"
                                "Tuyến 6: P → S (1 trạm)\r\n"
                                "Tuyến 7: S → R (1 trạm)\r\n"
                                "\r\n"
                                "1 tuyến · 8 trạm · khoảng 16 phút\r\n"
                                "Tuyến 5: P → R (8 trạm)\r\n";
    EXPECT_TRUE(SameText(options + "\r\n" + direct, Answer(dlg)));
    EXPECT_EQ(testsupport::Utf8(dlg.m_result), direct) << "the answer itself is unchanged";
    SaveScreenshot(dlg.Window(), "find-trip-planner-asked");
    // And with the next Find; unticked, the answer alone again.
    ASSERT_TRUE(dlg.PressButton(IDC_BUTTON_FIND));
    EXPECT_TRUE(SameText(options + "\r\n" + direct, Answer(dlg)));
    QTest::mouseClick(suggest, Qt::LeftButton, {}, QPoint(6, suggest->height() / 2));
    EXPECT_EQ(dlg.m_suggest, 0);
    EXPECT_TRUE(SameText(direct, Answer(dlg)));
    EXPECT_TRUE(messages.Take().empty());
}

// The view reads the stops' coordinates beside the city's route file: B and C, 150 m apart,
// are joined by a walk.
// A -1-> B   ~150 m~   C -2-> D
TEST(FindTripPlanner, TheViewReadsTheCoordinatesBesideTheCity) {
    guitest::ScriptedMessages messages;
    testsupport::TempDir program;
    std::filesystem::create_directories(program.Path() / "Data");
    program.Write("Data/One.txt", testsupport::Utf16RouteFile("1\tA - B\n2\tC - D\n"));
    program.Write("Data/One.stops.tsv", "name\tlat\tlon\n"
                                        "A\t10.01\t106.0\n"
                                        "B\t10.0\t106.0\n"
                                        "C\t10.00135\t106.0\n"
                                        "D\t9.99\t106.0\n");
    platform::SetModuleFileNameForTesting((program.Path() / "nalvo").string());
    CNalvoView view;
    std::string answer;
    int suggest = -1;
    guitest::ModalScript script([&](CDialog& opened) {
        auto& dlg = dynamic_cast<DlgFindBusPath&>(opened);
        suggest = dlg.m_suggest;
        dlg.ChooseEntry(IDC_COMBO_START, guitest::EntryOf(dlg, IDC_COMBO_START, "A"));
        dlg.ChooseEntry(IDC_COMBO_END, guitest::EntryOf(dlg, IDC_COMBO_END, "D"));
        dlg.PressButton(IDC_BUTTON_FIND);
        answer = Answer(dlg);
        SaveScreenshot(dlg.Window(), "find-trip-planner-walk");
        dlg.PressButton(IDC_CHECK_SUGGEST); // kept for the next opening
        dlg.PressButton(IDOK);
    });
    view.OnFindTrip(); // no city loaded: the only city is loaded first
    platform::SetModuleFileNameForTesting(std::nullopt);
    EXPECT_EQ(script.Seen(), std::vector<int>{IDD_DLGFINDBUSPATH});
    EXPECT_EQ(view.CityName(), u"One");
    EXPECT_TRUE(SameText("Gợi ý:\r\n"
                         "2 tuyến · 2 trạm · đi bộ 150 m · khoảng 12 phút\r\n"
                         "Tuyến 1: A → B (1 trạm)\r\n"
                         "Đi bộ 150 m: B → C\r\n"
                         "Tuyến 2: C → D (1 trạm)\r\n",
                         answer));
    EXPECT_EQ(suggest, 0);
    view.OnFindTrip();
    EXPECT_EQ(suggest, 1) << "the box stays ticked from one opening to the next";
    EXPECT_TRUE(messages.Take().empty());
}

} // namespace

namespace {

// On the real Hồ Chí Minh network with its coordinates: Bệnh viện Củ Chi to Bãi xe buýt Đầm Sen
// has no route and no one-change trip; the planner's options, walks among them, fill the box,
// the best first, and read on the handheld's screen.
TEST(FindTripPlannerOnHoChiMinh, FillsTheEmptyAnswerBestFirst) {
    const std::filesystem::path dir = testsupport::SharedDataDir();
    if (dir.empty()) {
        GTEST_SKIP() << "the real networks (../shared/data) are not here";
    }
    guitest::ScriptedMessages messages;
    const std::vector<CString> files = {
        text::FromNativeBytes((dir / "real/HoChiMinh/HoChiMinh.txt").string())};
    BUS::BusGraph graph;
    ASSERT_TRUE(graph.LoadFiles(files).unopened.empty());
    ui::TripPlanner planner;
    planner.LoadCoordinates(graph, files);
    ASSERT_GT(planner.PlatformCount(graph), 4000u);
    DlgFindBusPath dlg;
    dlg.m_pPlanner = &planner;
    OpenOn(dlg, graph, "Bệnh viện Củ Chi", "Bãi xe buýt Đầm Sen");
    ASSERT_TRUE(dlg.PressButton(IDC_BUTTON_FIND));
    EXPECT_EQ(dlg.m_result, u"");
    const std::string answer = Answer(dlg);
    EXPECT_EQ(answer.rfind("Gợi ý:\r\n"
                           "3 tuyến · 5 trạm · đi bộ 216 m · khoảng 24 phút\r\n"
                           "Tuyến 79: Bệnh viện Củ Chi → Quốc lộ 22 (2 trạm)\r\n"
                           "Đi bộ 216 m: Quốc lộ 22 → Cầu vượt An Sương\r\n",
                           0),
              0u)
        << answer;
    EXPECT_NE(answer.find("\r\n\r\n2 tuyến · 16 trạm · đi bộ 336 m · khoảng 43 phút\r\n"),
              std::string::npos)
        << answer;
    SaveScreenshot(dlg.Window(), "find-trip-planner-hochiminh");
    dlg.Window()->resize(480, 640);
    guitest::Settle();
    SaveScreenshot(dlg.Window(), "find-trip-planner-hochiminh-large");
    EXPECT_TRUE(messages.Take().empty());
}

} // namespace
