#include "ui/DlgBusPath.h"

#include "base/StringOps.h"
#include "testing/TestSupport.h"
#include "tests/ui/GuiTest.h"
#include "ui/resource.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using guitest::ControlText;
using guitest::Entries;
using guitest::SaveScreenshot;
using guitest::Selection;
using testsupport::SameText;

// Route numbers out of order, a negative one, a route of three lines, lines of one number apart.
// 10: P -> Q -> R          2: K -> L -> M   and back   M -> L -> K
// -4: U                     7: V -> W, W -> V, and a third line V -> X
constexpr std::string_view kCity = "10\tP - Q - R\n"
                                   "2\tK - L - M\n"
                                   "-4\tU\n"
                                   "7\tV - W\n"
                                   "2\tM - L - K\n"
                                   "7\tW - V\n"
                                   "7\tV - X\n";

TEST(RouteListDialog, ListsRoutesInNumericOrderAndShowsTheFirst) {
    BUS::BusGraph graph;
    guitest::LoadNetwork(graph, kCity);
    DlgBusPath dlg;
    dlg.m_pGraph = &graph;
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.GetWindowText(), u"Lộ trình xe BUS");
    EXPECT_EQ(ControlText(dlg, IDC_STATIC), "Tuyến");
    EXPECT_EQ(Entries(dlg, IDC_COMBO_ROUTE),
              (std::vector<std::string>{"-4: U-U", "2: K-M", "7: V-W", "10: P-R"}));
    EXPECT_EQ(Selection(dlg, IDC_COMBO_ROUTE), 0);
    EXPECT_TRUE(
        SameText("Tuyến-4: U-U: \nChiều đi:\nU,\n", ControlText(dlg, IDC_STATIC_ROUTE_TEXT)));
    SaveScreenshot(dlg.Window(), "route-list-open");

    ASSERT_TRUE(dlg.ChooseEntry(IDC_COMBO_ROUTE, 1));
    EXPECT_TRUE(SameText("Tuyến2: K-M: \nChiều đi:\nK,L,M,\nChiều về:\nM,L,K,\n",
                         ControlText(dlg, IDC_STATIC_ROUTE_TEXT)));
    ASSERT_TRUE(dlg.ChooseEntry(IDC_COMBO_ROUTE, 2));
    EXPECT_TRUE(SameText("Tuyến7: V-W: \nChiều đi:\nV,W,\nChiều về:\nW,V,\nChiều về:\nV,X,\n",
                         ControlText(dlg, IDC_STATIC_ROUTE_TEXT)));
    EXPECT_EQ(dlg.m_routeText,
              u"Tuyến7: V-W: \nChiều đi:\nV,W,\nChiều về:\nW,V,\nChiều về:\nV,X,\n");
    SaveScreenshot(dlg.Window(), "route-list-three-lines");
    ASSERT_TRUE(dlg.PressButton(IDOK));
    EXPECT_EQ(dlg.GetEndCode(), IDOK);
}

struct LongRouteCase {
    const char* name;
    std::filesystem::path file; // relative to the sample cities' folder or the shared data
    bool shared;
    const char* entry;    // the entry of route 1
    const char* lastStop; // of the route's last line
};

class LongRoute : public ::testing::TestWithParam<LongRouteCase> {};

// The longest texts run far below the box: every stop is reached by the wheel, the keys and
// dragging, words wrap at the box's width, and nobody can type into it.
TEST_P(LongRoute, ScrollsToItsLastStopAndTakesNoTyping) {
    const LongRouteCase& row = GetParam();
    const std::filesystem::path dir =
        row.shared ? testsupport::SharedDataDir() : guitest::BinDir() / "Data";
    if (dir.empty()) {
        GTEST_SKIP() << "the real networks (../shared/data) are not here";
    }
    BUS::BusGraph graph;
    ASSERT_TRUE(
        graph.LoadFiles({text::FromNativeBytes((dir / row.file).string())}).unopened.empty());
    DlgBusPath dlg;
    dlg.m_pGraph = &graph;
    ASSERT_TRUE(dlg.Create());
    guitest::Settle();
    ASSERT_EQ(Entries(dlg, IDC_COMBO_ROUTE).front(), row.entry);
    const std::string text = ControlText(dlg, IDC_STATIC_ROUTE_TEXT);
    ASSERT_NE(text.find(std::string(row.lastStop) + ",\n"), std::string::npos) << text;

    auto* area = qobject_cast<QPlainTextEdit*>(dlg.ControlWidget(IDC_STATIC_ROUTE_TEXT));
    ASSERT_NE(area, nullptr) << "the route text is a text area that scrolls";
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the route is longer than its box";
    EXPECT_EQ(bar->value(), 0);
    EXPECT_FALSE(guitest::ShowsTextEnd(area)) << "the end lies below the box at first";
    // Lines wrap at the box's width: no line is wider than the box, and some take several.
    int wrapped = 0;
    for (QTextBlock block = area->document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            EXPECT_LE(layout->lineAt(i).naturalTextWidth(), area->viewport()->width());
        }
        wrapped += layout->lineCount() > 1 ? 1 : 0;
    }
    EXPECT_GT(wrapped, 0);
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);
    SaveScreenshot(dlg.Window(), std::string("route-list-long-") + row.name + "-top");

    // The wheel.
    guitest::TurnWheel(area->viewport(), -1);
    const int afterWheel = bar->value();
    EXPECT_GT(afterWheel, 0);
    guitest::TurnWheel(area->viewport(), 1);
    EXPECT_LT(bar->value(), afterWheel);

    // The keys, once the box has the focus (a tap gives it).
    QTest::mouseClick(area->viewport(), Qt::LeftButton);
    ASSERT_TRUE(area->hasFocus());
    QTest::keyClick(area, Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);
    QTest::keyClick(area, Qt::Key_PageDown);
    EXPECT_GT(bar->value(), 0);
    QTest::keyClick(area, Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(guitest::ShowsTextEnd(area)) << "the last stop can be read";
    SaveScreenshot(dlg.Window(), std::string("route-list-long-") + row.name + "-end");
    QTest::keyClick(area, Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);

    // Dragging the text up with the stylus, and with a finger.
    guitest::DragUp(area->viewport(), area->viewport()->height() / 2);
    EXPECT_GT(bar->value(), 0);
    QTest::keyClick(area, Qt::Key_Home);
    guitest::SwipeUp(area->viewport(), area->viewport()->height() / 2);
    EXPECT_GT(bar->value(), 0);

    // Typing changes nothing.
    QTest::keyClicks(area, "xyz");
    QTest::keyClick(area, Qt::Key_Backspace);
    EXPECT_EQ(ControlText(dlg, IDC_STATIC_ROUTE_TEXT), text);
    EXPECT_EQ(dlg.m_routeText, text::FromUtf8(text));

    // A wider window gives the text its width.
    const int narrow = area->width();
    dlg.Window()->resize(480, 320);
    guitest::Settle();
    EXPECT_GT(area->width(), narrow);
    EXPECT_GE(area->geometry().right(), 480 - 20);
    SaveScreenshot(dlg.Window(), std::string("route-list-long-") + row.name + "-wide");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LongRoute,
    ::testing::Values(LongRouteCase{"HaNoi", "HaNoi.txt", false,
                                    "1: Bến xe Gia Lâm-Bến xe Yên Nghĩa", "Bến xe Gia Lâm"},
                      LongRouteCase{"HoChiMinh", "real/HoChiMinh/HoChiMinh.txt", true,
                                    "1: Công Trường Mê Linh-Bến xe Chợ Lớn",
                                    "Công Trường Mê Linh"}),
    testsupport::CaseName());

TEST(RouteListDialog, WithoutRoutesTheListAndTextStayEmpty) {
    for (const bool withNetwork : {true, false}) {
        SCOPED_TRACE(withNetwork ? "empty network" : "no network");
        BUS::BusGraph graph;
        DlgBusPath dlg;
        dlg.m_pGraph = withNetwork ? &graph : nullptr;
        ASSERT_TRUE(dlg.Create());
        EXPECT_TRUE(Entries(dlg, IDC_COMBO_ROUTE).empty());
        EXPECT_EQ(Selection(dlg, IDC_COMBO_ROUTE), -1);
        EXPECT_EQ(ControlText(dlg, IDC_STATIC_ROUTE_TEXT), "");
        EXPECT_EQ(ControlText(dlg, IDC_STATIC), "Tuyến");
        if (withNetwork) {
            SaveScreenshot(dlg.Window(), "route-list-empty");
        }
    }
}

} // namespace
