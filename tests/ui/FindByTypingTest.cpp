// Finding a stop or a route by typing in the lists of the find-trip and route list dialogs, as a
// user does it: real key presses and taps, the popup of matches read as it is shown.
#include "base/StringOps.h"
#include "platform/ComboBoxWidget.h"
#include "platform/EntryFinder.h"
#include "testing/TestSupport.h"
#include "tests/ui/GuiTest.h"
#include "trip/TripSearch.h"
#include "ui/DlgBusPath.h"
#include "ui/DlgCity.h"
#include "ui/DlgFindBusPath.h"
#include "ui/NalvoView.h"
#include "ui/resource.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QStyleOptionComboBox>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace {

using guitest::ControlText;
using guitest::EntryOf;
using guitest::Field;
using guitest::FieldText;
using guitest::PressKey;
using guitest::SaveScreenshot;
using guitest::SelectedText;
using guitest::Selection;
using guitest::ShownMatches;
using guitest::TypeInto;
using testsupport::SameText;
using testsupport::Utf8;

using Texts = std::vector<std::string>;

ComboBoxWidget* List(CDialog& dlg, int id) {
    return qobject_cast<ComboBoxWidget*>(dlg.ControlWidget(id));
}

// Names that look alike once their marks are gone, and two bus stations.
// Ba Đình -1-> Kim Mã -1-> Bến xe Miền Đông
// Bà Đình -2-> Kim Mã -2-> Chợ Lớn
// Bến xe Miền Tây -3-> Chợ Lớn -3-> Đình Bảng
// Stop table (positions 0 to 6): Ba Đình, Bà Đình, Bến xe Miền Tây, Bến xe Miền Đông, Chợ Lớn,
// Kim Mã, Đình Bảng.
constexpr std::string_view kCity = "1\tBa Đình - Kim Mã - Bến xe Miền Đông\n"
                                   "2\tBà Đình - Kim Mã - Chợ Lớn\n"
                                   "3\tBến xe Miền Tây - Chợ Lớn - Đình Bảng\n";

class TypingStops : public ::testing::Test {
protected:
    void SetUp() override {
        guitest::LoadNetwork(graph, kCity);
        ASSERT_EQ(graph.m_stopNames.size(), 7u);
        dlg.m_pGraph = &graph;
        ASSERT_TRUE(dlg.Create());
        guitest::Settle();
    }
    void TearDown() override {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
        EXPECT_TRUE(messages.Take().empty()) << "typing never shows a message box";
    }

    BUS::BusGraph graph;
    DlgFindBusPath dlg;
    guitest::ScriptedMessages messages;
};

struct StopCase {
    const char* name;
    int list; // IDC_COMBO_START or IDC_COMBO_END
    const char* typed;
    Texts offered;             // the popup, in its order
    std::vector<Qt::Key> keys; // pressed then, ending with the one that chooses
    const char* chosen;        // the stop the list holds afterwards
    const char* routes;        // the route text beside the list
};

class TypingStopsRows : public TypingStops, public ::testing::WithParamInterface<StopCase> {};

// A typed text offers the matching stops, best first; the one chosen becomes the list's selection
// and its routes are shown, as if it had been picked from the list.
TEST_P(TypingStopsRows, OffersTheMatchesAndChoosesLikeTheList) {
    const StopCase& row = GetParam();
    const int other = row.list == IDC_COMBO_START ? IDC_COMBO_END : IDC_COMBO_START;
    const int routes =
        row.list == IDC_COMBO_START ? IDC_STATIC_START_ROUTES : IDC_STATIC_END_ROUTES;
    const int otherRoutes =
        row.list == IDC_COMBO_START ? IDC_STATIC_END_ROUTES : IDC_STATIC_START_ROUTES;
    const int before = Selection(dlg, row.list);
    const std::string otherStop = SelectedText(dlg, other);
    const std::string beforeRoutes = ControlText(dlg, routes);
    const std::string otherBefore = ControlText(dlg, otherRoutes);

    TypeInto(dlg, row.list, QString::fromUtf8(row.typed));
    EXPECT_EQ(ShownMatches(dlg, row.list), row.offered);
    EXPECT_FALSE(List(dlg, row.list)->FoundNothing());
    // Typing alone changes nothing yet.
    EXPECT_EQ(Selection(dlg, row.list), before);
    EXPECT_EQ(ControlText(dlg, routes), beforeRoutes);
    EXPECT_EQ(FieldText(dlg, row.list), row.typed);
    SaveScreenshot(dlg.Window(), std::string("typing-stops-") + row.name);

    for (const Qt::Key key : row.keys) {
        PressKey(dlg, key);
    }
    EXPECT_EQ(SelectedText(dlg, row.list), row.chosen);
    EXPECT_EQ(FieldText(dlg, row.list), row.chosen);
    EXPECT_EQ(ControlText(dlg, routes), row.routes);
    EXPECT_TRUE(ShownMatches(dlg, row.list).empty());
    // The other list is as it was.
    EXPECT_EQ(SelectedText(dlg, other), otherStop);
    EXPECT_EQ(ControlText(dlg, otherRoutes), otherBefore);
}

INSTANTIATE_TEST_SUITE_P(Rows, TypingStopsRows,
                         ::testing::Values(StopCase{"WithoutMarks",
                                                    IDC_COMBO_START,
                                                    "ben xe",
                                                    {"Bến xe Miền Tây", "Bến xe Miền Đông"},
                                                    {Qt::Key_Return},
                                                    "Bến xe Miền Tây",
                                                    "3"},
                                           StopCase{"SecondMatchByArrowKey",
                                                    IDC_COMBO_START,
                                                    "ben xe",
                                                    {"Bến xe Miền Tây", "Bến xe Miền Đông"},
                                                    {Qt::Key_Down, Qt::Key_Return},
                                                    "Bến xe Miền Đông",
                                                    "1"},
                                           StopCase{"LookAlikesInStopTableOrder",
                                                    IDC_COMBO_END,
                                                    "ba dinh",
                                                    {"Ba Đình", "Bà Đình", "Đình Bảng"},
                                                    {Qt::Key_Down, Qt::Key_Enter},
                                                    "Bà Đình",
                                                    "2"},
                                           StopCase{"WrittenWithItsMarksComesFirst",
                                                    IDC_COMBO_START,
                                                    "Bà Đình",
                                                    {"Bà Đình", "Ba Đình", "Đình Bảng"},
                                                    {Qt::Key_Return},
                                                    "Bà Đình",
                                                    "2"},
                                           StopCase{"DForTheStrokedD",
                                                    IDC_COMBO_START,
                                                    "dinh bang",
                                                    {"Đình Bảng"},
                                                    {Qt::Key_Return},
                                                    "Đình Bảng",
                                                    "3"},
                                           StopCase{"CapitalsAndMarks",
                                                    IDC_COMBO_END,
                                                    "CHỢ LỚN",
                                                    {"Chợ Lớn"},
                                                    {Qt::Key_Return},
                                                    "Chợ Lớn",
                                                    "2,3"},
                                           StopCase{"WordsInAnyOrder",
                                                    IDC_COMBO_START,
                                                    "mien xe",
                                                    {"Bến xe Miền Tây", "Bến xe Miền Đông"},
                                                    {Qt::Key_Down, Qt::Key_Return},
                                                    "Bến xe Miền Đông",
                                                    "1"},
                                           StopCase{"PartOfAWord",
                                                    IDC_COMBO_END,
                                                    "inh",
                                                    {"Ba Đình", "Bà Đình", "Đình Bảng"},
                                                    {Qt::Key_Return},
                                                    "Ba Đình",
                                                    "1"}),
                         testsupport::CaseName());

TEST_F(TypingStops, TappingAMatchChoosesIt) {
    TypeInto(dlg, IDC_COMBO_END, QStringLiteral("ben"));
    ASSERT_EQ(ShownMatches(dlg, IDC_COMBO_END), (Texts{"Bến xe Miền Tây", "Bến xe Miền Đông"}));
    SaveScreenshot(dlg.Window(), "typing-stops-popup");
    guitest::TapMatch(dlg, IDC_COMBO_END, 1);
    EXPECT_EQ(SelectedText(dlg, IDC_COMBO_END), "Bến xe Miền Đông");
    EXPECT_EQ(FieldText(dlg, IDC_COMBO_END), "Bến xe Miền Đông");
    EXPECT_EQ(ControlText(dlg, IDC_STATIC_END_ROUTES), "1");
    // Find answers for the stops the lists now hold, as for stops picked from them.
    ASSERT_TRUE(dlg.PressButton(IDC_BUTTON_FIND));
    EXPECT_TRUE(SameText("Tuyến: 1\r\nBa Đình,Kim Mã,Bến xe Miền Đông", Utf8(dlg.m_result)));
    SaveScreenshot(dlg.Window(), "typing-stops-answer");
}

TEST_F(TypingStops, TextThatMatchesNothingTintsTheFieldAndKeepsTheSelection) {
    QLineEdit* field = Field(dlg, IDC_COMBO_START);
    ASSERT_NE(field, nullptr);
    const QColor normal = field->palette().color(QPalette::Base);
    TypeInto(dlg, IDC_COMBO_START, QStringLiteral("chợ xyz"));
    EXPECT_TRUE(List(dlg, IDC_COMBO_START)->FoundNothing());
    EXPECT_NE(field->palette().color(QPalette::Base), normal);
    EXPECT_GT(field->palette().color(QPalette::Base).red(),
              field->palette().color(QPalette::Base).blue())
        << "the field is tinted red";
    EXPECT_TRUE(ShownMatches(dlg, IDC_COMBO_START).empty());
    EXPECT_EQ(Selection(dlg, IDC_COMBO_START), 0);
    EXPECT_EQ(ControlText(dlg, IDC_STATIC_START_ROUTES), "1");
    SaveScreenshot(dlg.Window(), "typing-stops-nothing");

    // Enter keeps the text to be corrected, and the dialog open.
    PressKey(dlg, Qt::Key_Return);
    EXPECT_TRUE(dlg.IsOpen());
    EXPECT_EQ(FieldText(dlg, IDC_COMBO_START), "chợ xyz");
    EXPECT_EQ(Selection(dlg, IDC_COMBO_START), 0);
    // Taking letters away until it matches again clears the tint and offers the matches.
    for (int i = 0; i < 4; ++i) {
        PressKey(dlg, Qt::Key_Backspace);
    }
    EXPECT_EQ(FieldText(dlg, IDC_COMBO_START), "chợ");
    EXPECT_FALSE(List(dlg, IDC_COMBO_START)->FoundNothing());
    EXPECT_EQ(field->palette().color(QPalette::Base), normal);
    EXPECT_EQ(ShownMatches(dlg, IDC_COMBO_START), Texts{"Chợ Lớn"});
    // Esc closes the matches, a second Esc gives the field back its stop, a third ends the
    // dialog as before.
    PressKey(dlg, Qt::Key_Escape);
    EXPECT_TRUE(ShownMatches(dlg, IDC_COMBO_START).empty());
    EXPECT_EQ(FieldText(dlg, IDC_COMBO_START), "chợ");
    PressKey(dlg, Qt::Key_Escape);
    EXPECT_EQ(FieldText(dlg, IDC_COMBO_START), "Ba Đình");
    EXPECT_EQ(Selection(dlg, IDC_COMBO_START), 0);
    EXPECT_TRUE(dlg.IsOpen());
    PressKey(dlg, Qt::Key_Escape);
    EXPECT_EQ(dlg.GetEndCode(), IDCANCEL);
}

struct LeaveCase {
    const char* name;
    const char* typed;
    const char* stop;   // the start list's stop once the field is left; "" for none
    const char* field;  // what the field shows then
    const char* routes; // and the text beside it
    bool red;
};

class LeavingTheField : public TypingStops, public ::testing::WithParamInterface<LeaveCase> {};

// Leaving the field takes the stop the text names beyond doubt. Any other text stays in the
// field and the list lets its stop go: the routes beside it say why there is none, and Find has
// no stop to search from. The field never shows one stop while the dialog uses another.
TEST_P(LeavingTheField, TakesOnlyAStopNamedBeyondDoubt) {
    const LeaveCase& row = GetParam();
    TypeInto(dlg, IDC_COMBO_START, QString::fromUtf8(row.typed));
    TypeInto(dlg, IDC_COMBO_END, QStringLiteral("kim ma")); // the user goes on to the end stop
    EXPECT_EQ(SelectedText(dlg, IDC_COMBO_START), row.stop);
    EXPECT_EQ(FieldText(dlg, IDC_COMBO_START), row.field);
    EXPECT_EQ(ControlText(dlg, IDC_STATIC_START_ROUTES), row.routes);
    EXPECT_EQ(List(dlg, IDC_COMBO_START)->FoundNothing(), row.red);
    SaveScreenshot(dlg.Window(), std::string("typing-leave-") + row.name);
    PressKey(dlg, Qt::Key_Return); // chooses Kim Mã
    PressKey(dlg, Qt::Key_Return); // searches
    if (std::string(row.stop).empty()) {
        EXPECT_EQ(dlg.m_result, u"") << "no stop, no search";
        EXPECT_EQ(ControlText(dlg, IDC_EDIT_RESULT), "");
    } else {
        EXPECT_EQ(dlg.m_result, FindTwoRouteTrip(graph, text::FromUtf8(row.routes), u"1,2",
                                                 text::FromUtf8(row.stop), u"Kim Mã"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LeavingTheField,
    ::testing::Values(
        LeaveCase{"WholeNameWithoutMarks", "cho lon", "Chợ Lớn", "Chợ Lớn", "2,3", false},
        LeaveCase{"OnlyMatch", "bang", "Đình Bảng", "Đình Bảng", "3", false},
        LeaveCase{"WholeNameAsWritten", "Ba Đình", "Ba Đình", "Ba Đình", "1", false},
        LeaveCase{"TwoStopsReadTheSame", "ba dinh", "", "ba dinh", "Chưa chọn điểm dừng", false},
        LeaveCase{"SeveralMatches", "ben xe", "", "ben xe", "Chưa chọn điểm dừng", false},
        LeaveCase{"NoMatch", "xyz", "", "xyz", "Không tìm thấy điểm dừng", true}),
    testsupport::CaseName());

TEST_F(TypingStops, TheProgramsChoicesShowInTheField) {
    EXPECT_EQ(FieldText(dlg, IDC_COMBO_START), "Ba Đình");
    EXPECT_EQ(FieldText(dlg, IDC_COMBO_END), "Bà Đình");
    TypeInto(dlg, IDC_COMBO_START, QStringLiteral("xyz"));
    dlg.m_comboStart.SetCurSel(EntryOf(dlg, IDC_COMBO_START, "Kim Mã"));
    EXPECT_EQ(FieldText(dlg, IDC_COMBO_START), "Kim Mã");
    EXPECT_FALSE(List(dlg, IDC_COMBO_START)->FoundNothing());
    // Picking from the whole list, and the arrow keys, show in the field too.
    ASSERT_TRUE(
        dlg.ChooseEntry(IDC_COMBO_START, EntryOf(dlg, IDC_COMBO_START, "Bến xe Miền Đông")));
    EXPECT_EQ(FieldText(dlg, IDC_COMBO_START), "Bến xe Miền Đông");
    QTest::keyClick(dlg.ControlWidget(IDC_COMBO_START), Qt::Key_Down);
    EXPECT_EQ(FieldText(dlg, IDC_COMBO_START), "Bến xe Miền Tây");
    EXPECT_EQ(ControlText(dlg, IDC_STATIC_START_ROUTES), "3");
    dlg.m_comboStart.SetCurSel(-1);
    EXPECT_EQ(FieldText(dlg, IDC_COMBO_START), "");
    EXPECT_EQ(Field(dlg, IDC_COMBO_START)->placeholderText().toStdString(), "Gõ tên điểm dừng…");
    dlg.m_comboStart.ResetContent();
    TypeInto(dlg, IDC_COMBO_START, QStringLiteral("ben xe"));
    EXPECT_TRUE(List(dlg, IDC_COMBO_START)->FoundNothing()) << "an empty list holds no stop";
    EXPECT_TRUE(ShownMatches(dlg, IDC_COMBO_START).empty());
}

// A tap on a field that shows its stop selects the whole name, also when the field has the
// keyboard already (after Esc, say): the letters typed then replace it. On typed text a tap only
// places the cursor.
TEST_F(TypingStops, ATapSelectsTheNameEvenWhenTheFieldHasTheKeyboard) {
    QLineEdit* field = Field(dlg, IDC_COMBO_START);
    ASSERT_NE(field, nullptr);
    dlg.Window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.Window()));
    QTest::mouseClick(field, Qt::LeftButton);
    guitest::Settle();
    ASSERT_TRUE(field->hasFocus());
    EXPECT_EQ(field->selectedText(), "Ba Đình");
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 4, field->height() / 2));
    guitest::Settle();
    EXPECT_EQ(field->selectedText(), "Ba Đình") << "tapped again, the name stays selected";
    for (const char c : std::string("kim")) {
        QTest::keyClick(QApplication::focusWidget(), c);
    }
    EXPECT_EQ(FieldText(dlg, IDC_COMBO_START), "kim");
    EXPECT_EQ(ShownMatches(dlg, IDC_COMBO_START), Texts{"Kim Mã"});
    PressKey(dlg, Qt::Key_Escape);
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, field->height() / 2));
    guitest::Settle();
    EXPECT_FALSE(field->hasSelectedText()) << "a tap on typed text places the cursor";
    EXPECT_EQ(FieldText(dlg, IDC_COMBO_START), "kim");
}

TEST_F(TypingStops, TabLeavesTheFieldForTheEndList) {
    TypeInto(dlg, IDC_COMBO_START, QStringLiteral("cho lon"));
    ASSERT_EQ(ShownMatches(dlg, IDC_COMBO_START), Texts{"Chợ Lớn"});
    PressKey(dlg, Qt::Key_Tab);
    EXPECT_EQ(SelectedText(dlg, IDC_COMBO_START), "Chợ Lớn");
    EXPECT_EQ(FieldText(dlg, IDC_COMBO_START), "Chợ Lớn");
    EXPECT_EQ(ControlText(dlg, IDC_STATIC_START_ROUTES), "2,3");
    EXPECT_TRUE(Field(dlg, IDC_COMBO_END)->hasFocus());
}

// An index handed over for another network is not used, though that network has as many stops:
// the holder it came in is filled anew for this one.
TEST_F(TypingStops, AnIndexOfAnotherNetworkIsNotUsed) {
    BUS::BusGraph other;
    guitest::LoadNetwork(other, "1\tA - B - C - D\n2\tE - F - G\n");
    ASSERT_EQ(other.m_stopNames.size(), graph.m_stopNames.size());
    search::StopIndex foreign(other);
    dlg.m_pStopIndex = &foreign;
    TypeInto(dlg, IDC_COMBO_START, QStringLiteral("kim"));
    EXPECT_EQ(ShownMatches(dlg, IDC_COMBO_START), (Texts{"Kim Mã"}));
    EXPECT_TRUE(foreign.IsFor(graph));
}

// Whatever a finder answers, the list offers and chooses only positions it holds.
TEST_F(TypingStops, OnlyPositionsOfTheListAreOffered) {
    dlg.m_comboStart.SetFinder(
        [](const CString&) {
            return platform::FoundEntries{{-1, 7, 5, 1000, 2}, true};
        },
        platform::FindMode::Complete);
    TypeInto(dlg, IDC_COMBO_START, QStringLiteral("x"));
    // The list, in its order: Ba Đình, Bà Đình, Bến xe Miền Đông, Bến xe Miền Tây, Chợ Lớn,
    // Đình Bảng, Kim Mã.
    EXPECT_EQ(ShownMatches(dlg, IDC_COMBO_START), (Texts{"Đình Bảng", "Bến xe Miền Đông"}));
    EXPECT_EQ(List(dlg, IDC_COMBO_START)->Matches(), (std::vector<int>{5, 2}));
    PressKey(dlg, Qt::Key_Down);
    PressKey(dlg, Qt::Key_Return);
    EXPECT_EQ(Selection(dlg, IDC_COMBO_START), 2);
    EXPECT_EQ(ControlText(dlg, IDC_STATIC_START_ROUTES), "1");

    dlg.m_comboStart.SetFinder(
        [](const CString&) {
            return platform::FoundEntries{{-3, 7}, true};
        },
        platform::FindMode::Complete);
    TypeInto(dlg, IDC_COMBO_START, QStringLiteral("y"));
    EXPECT_TRUE(List(dlg, IDC_COMBO_START)->FoundNothing());
    PressKey(dlg, Qt::Key_Tab); // nothing found: the text stays, and no stop is chosen
    EXPECT_EQ(Selection(dlg, IDC_COMBO_START), -1);
    EXPECT_EQ(FieldText(dlg, IDC_COMBO_START), "y");
    EXPECT_EQ(ControlText(dlg, IDC_STATIC_START_ROUTES), "Không tìm thấy điểm dừng");
}

TEST(TypingStopsWithoutNetwork, FindsNothingAndNeverCrashes) {
    guitest::ScriptedMessages messages;
    DlgFindBusPath dlg;
    ASSERT_TRUE(dlg.Create());
    TypeInto(dlg, IDC_COMBO_START, QStringLiteral("ben xe"));
    PressKey(dlg, Qt::Key_Return);
    EXPECT_TRUE(List(dlg, IDC_COMBO_START)->FoundNothing());
    EXPECT_EQ(Selection(dlg, IDC_COMBO_START), -1);
    EXPECT_EQ(ControlText(dlg, IDC_STATIC_START_ROUTES), "");
    EXPECT_TRUE(messages.Take().empty());
}

// The stop index the view hands the dialog is that of the network loaded last, though two
// networks have as many stops.
TEST(TypingStopsThroughTheView, FindsTheStopsOfTheNetworkLoadedLast) {
    guitest::ScriptedMessages messages;
    CNalvoView view;
    std::vector<Texts> offered;
    guitest::ModalScript script([&](CDialog& dlg) {
        TypeInto(dlg, IDC_COMBO_START, QStringLiteral("c"));
        offered.push_back(ShownMatches(dlg, IDC_COMBO_START));
        PressKey(dlg, Qt::Key_Escape);
        dlg.PressButton(IDOK);
    });
    guitest::LoadNetwork(view.Graph(), "1\tCầu Giấy - Cát Linh - Ba La\n");
    view.OnFindTrip();
    view.OnFindTrip();
    guitest::LoadNetwork(view.Graph(), "2\tChợ Lớn - Bến Thành - Chợ Bình Tây\n");
    view.OnFindTrip();
    EXPECT_EQ(offered, (std::vector<Texts>{{"Cát Linh", "Cầu Giấy"},
                                           {"Cát Linh", "Cầu Giấy"},
                                           {"Chợ Lớn", "Chợ Bình Tây"}}));
    EXPECT_EQ(view.StopIndex().Size(), 3u);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// As a new user on a sample city: the city is chosen from the menu's dialog, "ben xe" offers every
// bus station, one is chosen, the end stop is typed, and Find answers as for the same stops
// picked from the lists, in both answers.
TEST(TypingStopsThroughTheView, NewUserFindsATripInHaNoiByTyping) {
    guitest::ScriptedMessages messages;
    CNalvoView view;
    std::string answer;
    std::string graphAnswer;
    guitest::ModalScript script([&](CDialog& dlg) {
        if (dlg.TemplateId() == IDD_DLGCITY) {
            const Texts cities = guitest::Entries(dlg, IDC_COMBO_CITY);
            const auto at = std::find(cities.begin(), cities.end(), "HaNoi.txt");
            ASSERT_NE(at, cities.end());
            dlg.ChooseEntry(IDC_COMBO_CITY, static_cast<int>(at - cities.begin()));
            dlg.PressButton(IDOK);
            return;
        }
        ASSERT_EQ(dlg.TemplateId(), IDD_DLGFINDBUSPATH);
        auto& find = dynamic_cast<DlgFindBusPath&>(dlg);
        TypeInto(dlg, IDC_COMBO_START, QStringLiteral("ben xe"));
        EXPECT_EQ(ShownMatches(dlg, IDC_COMBO_START),
                  (Texts{"Bến xe Gia Lâm", "Bến xe Giáp Bát", "Bến xe Yên Nghĩa", "Bến xe Mỹ Đình",
                         "Bến xe Nước Ngầm"})); // most routes first
        SaveScreenshot(dlg.Window(), "typing-hanoi-bus-stations");
        guitest::TapMatch(dlg, IDC_COMBO_START, 3); // Bến xe Mỹ Đình
        TypeInto(dlg, IDC_COMBO_END, QStringLiteral("san bay"));
        EXPECT_EQ(ShownMatches(dlg, IDC_COMBO_END), Texts{"Sân bay Nội Bài"});
        SaveScreenshot(dlg.Window(), "typing-hanoi-end");
        PressKey(dlg, Qt::Key_Return);
        // The lists are in Vietnamese order; each entry keeps its stop's table position, which
        // the searches get.
        const BUS::StopTable& stops = view.Graph().m_stopNames;
        const int start = find.m_comboStart.GetItemData(Selection(dlg, IDC_COMBO_START));
        const int end = find.m_comboEnd.GetItemData(Selection(dlg, IDC_COMBO_END));
        ASSERT_GE(start, 0);
        ASSERT_GE(end, 0);
        EXPECT_EQ(Utf8(stops.at(std::size_t(start))), "Bến xe Mỹ Đình");
        EXPECT_EQ(Utf8(stops.at(std::size_t(end))), "Sân bay Nội Bài");
        EXPECT_EQ(SelectedText(dlg, IDC_COMBO_START), "Bến xe Mỹ Đình");
        EXPECT_EQ(ControlText(dlg, IDC_STATIC_START_ROUTES),
                  Utf8(ListStopRoutes(view.Graph(), CString(stops[std::size_t(start)]))));
        EXPECT_EQ(ControlText(dlg, IDC_STATIC_END_ROUTES),
                  Utf8(ListStopRoutes(view.Graph(), CString(stops[std::size_t(end)]))));
        QTest::mouseClick(dlg.ControlWidget(IDC_BUTTON_FIND), Qt::LeftButton);
        answer = ControlText(dlg, IDC_EDIT_RESULT);
        EXPECT_EQ(find.m_result,
                  FindTwoRouteTrip(view.Graph(), find.m_startRoutes, find.m_endRoutes,
                                   CString(stops[std::size_t(start)]),
                                   CString(stops[std::size_t(end)])));
        SaveScreenshot(dlg.Window(), "typing-hanoi-answer");
        // The graph answer goes by the stop-table positions of the stops the typing chose.
        find.PressButton(IDC_CHECK_TWO_ROUTES);
        find.PressButton(IDC_BUTTON_FIND);
        graphAnswer = Utf8(find.m_result);
        EXPECT_EQ(find.m_result, FindGraphTrip(view.Graph(), start, end));
        dlg.PressButton(IDOK);
    });
    view.OnCity();
    ASSERT_EQ(view.Graph().m_stopNames.size(), 114u);
    view.OnFindTrip();
    EXPECT_EQ(script.Seen(), (std::vector<int>{IDD_DLGCITY, IDD_DLGFINDBUSPATH}));
    EXPECT_FALSE(answer.empty());
    EXPECT_EQ(graphAnswer.rfind("Bến xe Mỹ Đình(", 0), 0u) << graphAnswer;
    EXPECT_TRUE(messages.Take().empty());
}

// S -3-> A -3-> T -3-> B: Enter in a field that shows its stop searches, as Find does; the
// dialog stays open, and Esc ends it.
TEST(TypingStopsUntouched, EnterSearchesAndEscEnds) {
    BUS::BusGraph graph;
    guitest::LoadNetwork(graph, "3\tS - A - T - B\n");
    DlgFindBusPath dlg;
    dlg.m_pGraph = &graph;
    ASSERT_TRUE(dlg.Create());
    QLineEdit* field = Field(dlg, IDC_COMBO_START);
    ASSERT_NE(field, nullptr);
    dlg.Window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.Window()));
    field->setFocus(Qt::TabFocusReason);
    PressKey(dlg, Qt::Key_Return);
    EXPECT_TRUE(dlg.IsOpen());
    EXPECT_TRUE(SameText("Tuyến: 3\r\nS,A,T,B", ControlText(dlg, IDC_EDIT_RESULT)));
    PressKey(dlg, Qt::Key_Escape);
    EXPECT_EQ(dlg.GetEndCode(), IDCANCEL);
}

// Route numbers out of order, a negative one, and numbers that begin alike.
// 10: P -> Q -> R    2: K -> L -> M    -4: U    7: V -> W    12: M -> N    120: N -> O
constexpr std::string_view kRoutes = "10\tP - Q - R\n"
                                     "2\tK - L - M\n"
                                     "-4\tU\n"
                                     "7\tV - W\n"
                                     "12\tM - N\n"
                                     "120\tN - O\n";

struct RouteCase {
    const char* name;
    int from; // the entry chosen before typing
    const char* typed;
    int entry;         // selected once the text is typed
    bool foundNothing; // the last keys matched no route: the selection stayed where they found it
    const char* text;
};

class TypingRoutes : public ::testing::TestWithParam<RouteCase> {};

// The list: -4: U-U, 2: K-M, 7: V-W, 10: P-R, 12: M-N, 120: N-O.
TEST_P(TypingRoutes, JumpsToTheRouteAsItsNumberIsTyped) {
    const RouteCase& row = GetParam();
    guitest::ScriptedMessages messages;
    BUS::BusGraph graph;
    guitest::LoadNetwork(graph, kRoutes);
    DlgBusPath dlg;
    dlg.m_pGraph = &graph;
    ASSERT_TRUE(dlg.Create());
    ASSERT_TRUE(dlg.ChooseEntry(IDC_COMBO_ROUTE, row.from));
    EXPECT_EQ(Field(dlg, IDC_COMBO_ROUTE)->placeholderText().toStdString(), "Gõ số tuyến…");

    TypeInto(dlg, IDC_COMBO_ROUTE, QString::fromUtf8(row.typed));
    EXPECT_EQ(FieldText(dlg, IDC_COMBO_ROUTE), row.typed) << "the typed text stays while typing";
    EXPECT_EQ(Selection(dlg, IDC_COMBO_ROUTE), row.entry);
    EXPECT_EQ(List(dlg, IDC_COMBO_ROUTE)->FoundNothing(), row.foundNothing);
    EXPECT_TRUE(SameText(row.text, ControlText(dlg, IDC_STATIC_ROUTE_TEXT)));
    EXPECT_EQ(dlg.m_routeText, text::FromUtf8(row.text));
    EXPECT_EQ(List(dlg, IDC_COMBO_ROUTE)->MatchPopup(), nullptr) << "a jump needs no popup";
    SaveScreenshot(dlg.Window(), std::string("typing-routes-") + row.name);

    // Enter shows the chosen entry whole, and ends nothing.
    PressKey(dlg, Qt::Key_Return);
    EXPECT_TRUE(dlg.IsOpen());
    EXPECT_EQ(FieldText(dlg, IDC_COMBO_ROUTE),
              guitest::Entries(dlg, IDC_COMBO_ROUTE).at(row.entry));
    EXPECT_EQ(Selection(dlg, IDC_COMBO_ROUTE), row.entry);
    EXPECT_FALSE(List(dlg, IDC_COMBO_ROUTE)->FoundNothing());
    EXPECT_TRUE(messages.Take().empty());
}

constexpr const char* kRoute7 = "Tuyến7: V-W: \nChiều đi:\nV,W,\n";
constexpr const char* kRoute10 = "Tuyến10: P-R: \nChiều đi:\nP,Q,R,\n";
constexpr const char* kRoute2 = "Tuyến2: K-M: \nChiều đi:\nK,L,M,\n";

INSTANTIATE_TEST_SUITE_P(
    Rows, TypingRoutes,
    ::testing::Values(RouteCase{"OneDigit", 0, "7", 2, false, kRoute7},
                      RouteCase{"TwoDigits", 0, "10", 3, false, kRoute10},
                      RouteCase{"ExactBeforeLongerNumbers", 0, "12", 4, false,
                                "Tuyến12: M-N: \nChiều đi:\nM,N,\n"},
                      RouteCase{"LongerNumber", 0, "120", 5, false,
                                "Tuyến120: N-O: \nChiều đi:\nN,O,\n"},
                      RouteCase{"FirstDigitsOfANumber", 0, "1", 3, false, kRoute10},
                      RouteCase{"Negative", 3, "-4", 0, false, "Tuyến-4: U-U: \nChiều đi:\nU,\n"},
                      RouteCase{"LeadingZero", 0, "02", 1, false, kRoute2},
                      RouteCase{"BlanksAround", 0, " 7 ", 2, false, kRoute7},
                      RouteCase{"OtherSpacesAround", 0, "\u00A07\u3000", 2, false, kRoute7},
                      RouteCase{"AsTheEntryReads", 0, "2: K", 1, false, kRoute2},
                      RouteCase{"NoSuchRoute", 2, "99", 2, true, kRoute7},
                      RouteCase{"NotANumber", 2, "ba", 2, true, kRoute7},
                      RouteCase{"BlankInsideTheNumber", 2, "1 2", 3, true, kRoute10}),
    testsupport::CaseName());

TEST(TypingRoutesThroughTheView, JumpsInTheSampleCity) {
    guitest::ScriptedMessages messages;
    CNalvoView view;
    ASSERT_TRUE(
        view.Graph()
            .LoadFiles({text::FromNativeBytes((guitest::BinDir() / "Data" / "HaNoi.txt").string())})
            .unopened.empty());
    std::string text;
    guitest::ModalScript script([&](CDialog& dlg) {
        TypeInto(dlg, IDC_COMBO_ROUTE, QStringLiteral("34"));
        text = ControlText(dlg, IDC_STATIC_ROUTE_TEXT);
        SaveScreenshot(dlg.Window(), "typing-routes-hanoi");
        dlg.PressButton(IDOK);
    });
    view.OnRouteList();
    EXPECT_EQ(text.rfind("Tuyến34: ", 0), 0u) << text;
    EXPECT_NE(text.find("Chiều đi:\n"), std::string::npos) << text;
}

} // namespace

namespace {

// Where a popup lies on the screen, and where the window of the dialog does.
QRect OnScreen(const QWidget* widget) {
    return {widget->mapToGlobal(QPoint(0, 0)), widget->size()};
}

// Opens the whole list of `comboId` with a tap on its arrow; the popup that shows it.
QWidget* OpenList(CDialog& dlg, int comboId) {
    auto* combo = qobject_cast<QComboBox*>(dlg.ControlWidget(comboId));
    EXPECT_NE(combo, nullptr);
    if (combo == nullptr) {
        return nullptr;
    }
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    const QRect arrow = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxArrow, combo);
    QTest::mouseClick(combo, Qt::LeftButton, {}, arrow.center());
    guitest::Settle();
    QWidget* popup = combo->view()->window();
    EXPECT_TRUE(popup != dlg.Window() && popup->isVisible()) << "the list did not open";
    return popup;
}

struct PopupCase {
    const char* name;
    std::filesystem::path file;
    bool shared;
    int dialog;        // IDD_DLGFINDBUSPATH or IDD_DLGBUSPATH
    int list;          // the list whose popups open
    const char* typed; // typed into it first, for the popup of matches; null: none
};

class PopupsInsideTheWindow : public ::testing::TestWithParam<PopupCase> {};

// The popups of a list, the whole list and the matches of what was typed, open inside the
// dialog's window, however long the names and however many entries.
TEST_P(PopupsInsideTheWindow, NeverPastItsEdges) {
    const PopupCase& row = GetParam();
    const std::filesystem::path dir =
        row.shared ? testsupport::SharedDataDir() : guitest::BinDir() / "Data";
    if (dir.empty()) {
        GTEST_SKIP() << "the real networks (../shared/data) are not here";
    }
    guitest::ScriptedMessages messages;
    BUS::BusGraph graph;
    ASSERT_TRUE(
        graph.LoadFiles({text::FromNativeBytes((dir / row.file).string())}).unopened.empty());
    std::unique_ptr<CDialog> dlg;
    if (row.dialog == IDD_DLGFINDBUSPATH) {
        auto find = std::make_unique<DlgFindBusPath>();
        find->m_pGraph = &graph;
        dlg = std::move(find);
    } else {
        auto routes = std::make_unique<DlgBusPath>();
        routes->m_pGraph = &graph;
        dlg = std::move(routes);
    }
    ASSERT_TRUE(dlg->Create());
    guitest::Settle();
    const QRect window = OnScreen(dlg->Window());

    QWidget* list = OpenList(*dlg, row.list);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(window.contains(OnScreen(list)))
        << "the list at " << OnScreen(list).x() << "," << OnScreen(list).y() << " " << list->width()
        << "x" << list->height();
    EXPECT_GE(list->height(), 3 * QFontMetrics(list->font()).height()) << "it shows some rows";
    EXPECT_EQ(list->width(), window.width()) << "as wide as the window, so names are read whole";
    SaveScreenshot(dlg->Window(), std::string("popup-list-") + row.name);
    list->hide();
    guitest::Settle();

    if (row.typed != nullptr) {
        TypeInto(*dlg, row.list, QString::fromUtf8(row.typed));
        QListView* matches = List(*dlg, row.list)->MatchPopup();
        ASSERT_TRUE(matches != nullptr && matches->isVisible());
        EXPECT_TRUE(window.contains(OnScreen(matches)));
        EXPECT_EQ(matches->width(), window.width());
        EXPECT_GE(matches->height(), 3 * QFontMetrics(matches->font()).height());
        SaveScreenshot(dlg->Window(), std::string("popup-matches-") + row.name);
        PressKey(*dlg, Qt::Key_Escape);
    }
    EXPECT_TRUE(messages.Take().empty());
}

// A list the user only picks from, of many long names: it opens inside the window too.
TEST(PopupsInsideTheWindowOfCities, NeverPastItsEdges) {
    DlgCity dlg;
    for (int i = 0; i < 60; ++i) {
        dlg.m_cities.push_back(u"Thành phố có một cái tên rất dài số " + text::FormatInt(i) +
                               u".txt");
    }
    ASSERT_TRUE(dlg.Create());
    guitest::Settle();
    QWidget* list = OpenList(dlg, IDC_COMBO_CITY);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(OnScreen(dlg.Window()).contains(OnScreen(list)))
        << "the list at " << OnScreen(list).x() << "," << OnScreen(list).y() << " " << list->width()
        << "x" << list->height();
    SaveScreenshot(dlg.Window(), "popup-list-cities");
    list->hide();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PopupsInsideTheWindow,
    ::testing::Values(
        PopupCase{"RouteListHaNoi", "HaNoi.txt", false, IDD_DLGBUSPATH, IDC_COMBO_ROUTE, nullptr},
        PopupCase{"StartHaNoi", "HaNoi.txt", false, IDD_DLGFINDBUSPATH, IDC_COMBO_START, "ben"},
        PopupCase{"RouteListHoChiMinh", "real/HoChiMinh/HoChiMinh.txt", true, IDD_DLGBUSPATH,
                  IDC_COMBO_ROUTE, nullptr},
        PopupCase{"StartHoChiMinh", "real/HoChiMinh/HoChiMinh.txt", true, IDD_DLGFINDBUSPATH,
                  IDC_COMBO_START, "ben xe"},
        PopupCase{"EndHoChiMinh", "real/HoChiMinh/HoChiMinh.txt", true, IDD_DLGFINDBUSPATH,
                  IDC_COMBO_END, "cho"}),
    testsupport::CaseName());

} // namespace
