#include "ui/DlgBusPath.h"

#include "base/StringOps.h"
#include "testing/TestSupport.h"
#include "tests/ui/GuiTest.h"
#include "ui/resource.h"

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

TEST(RouteListDialog, LongRouteOfTheSampleCityWrapsInsideItsBox) {
    BUS::BusGraph graph;
    const BUS::LoadReport report = graph.LoadFiles(
        {text::FromNativeBytes((guitest::BinDir() / "Data" / "HaNoi.txt").string())});
    ASSERT_TRUE(report.unopened.empty());
    DlgBusPath dlg;
    dlg.m_pGraph = &graph;
    ASSERT_TRUE(dlg.Create());
    const std::vector<std::string> entries = Entries(dlg, IDC_COMBO_ROUTE);
    ASSERT_GT(entries.size(), 10u);
    EXPECT_EQ(entries[1], "2: Bác Cổ-Bến xe Yên Nghĩa");
    ASSERT_TRUE(dlg.ChooseEntry(IDC_COMBO_ROUTE, 1));
    EXPECT_EQ(ControlText(dlg, IDC_STATIC_ROUTE_TEXT)
                  .rfind("Tuyến2: Bác Cổ-Bến xe Yên Nghĩa: \nChiều đi:\nBác Cổ,", 0),
              0u);
    SaveScreenshot(dlg.Window(), "route-list-hanoi");
}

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
