// Both network dialogs on the largest network we generate (about 92,000 stops and 490,000 edges):
// they open on all of it, show what they show on a small city, and answer. How long each takes
// to open and the memory of the process are printed and kept as test properties
// (open_ms, peak_rss_mb in the XML report): a measured run, not a limit.
#include "base/StringOps.h"
#include "network/RouteList.h"
#include "testing/NetworkGenerator.h"
#include "testing/TestSupport.h"
#include "tests/ui/GuiTest.h"
#include "trip/TripSearch.h"
#include "ui/DlgBusPath.h"
#include "ui/DlgFindBusPath.h"
#include "ui/resource.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/resource.h>

namespace {

using guitest::ControlText;
using guitest::Selection;
using testsupport::Utf8;

class LargeNetwork : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testsupport::TempDir dir;
        const std::string path = (dir.Path() / "large.txt").string();
        ASSERT_TRUE(netgen::WriteRouteFile(path, netgen::Large()));
        graph = std::make_unique<BUS::BusGraph>();
        ASSERT_TRUE(graph->LoadFiles({text::FromNativeBytes(path)}).unopened.empty());
        ASSERT_GT(graph->m_stopNames.size(), 90000u);
    }
    static void TearDownTestSuite() { graph.reset(); }

    // Opens `dlg` (shown and painted) and records how long that took.
    static void OpenAndMeasure(CDialog& dlg, const char* what) {
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(dlg.Create());
        guitest::Settle();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        const long rssMb = usage.ru_maxrss / 1024;
        std::printf("%s on %zu stops: opened in %.0f ms, peak memory %ld MB\n", what,
                    graph->m_stopNames.size(), ms, rssMb);
        RecordProperty("open_ms", std::to_string(static_cast<long>(ms)));
        RecordProperty("peak_rss_mb", std::to_string(rssMb));
    }

    static int Count(CDialog& dlg, int comboId) {
        auto* combo = qobject_cast<QComboBox*>(dlg.ControlWidget(comboId));
        return combo != nullptr ? combo->count() : -1;
    }

    static std::unique_ptr<BUS::BusGraph> graph;
};

std::unique_ptr<BUS::BusGraph> LargeNetwork::graph;

TEST_F(LargeNetwork, FindTripDialogOffersEveryStopAndAnswers) {
    DlgFindBusPath dlg;
    dlg.m_pGraph = graph.get();
    OpenAndMeasure(dlg, "find-trip dialog");
    guitest::SaveScreenshot(dlg.Window(), "stress-find-trip-open");
    const auto& stops = graph->m_stopNames;
    const auto n = static_cast<int>(stops.size());
    EXPECT_EQ(Count(dlg, IDC_COMBO_START), n);
    EXPECT_EQ(Count(dlg, IDC_COMBO_END), n);
    EXPECT_EQ(Selection(dlg, IDC_COMBO_START), 0);
    EXPECT_EQ(Selection(dlg, IDC_COMBO_END), 1);
    // The lists are in Vietnamese order; each entry names its stop by its stop-table position.
    const int first = dlg.m_comboStart.GetItemData(0);
    const int second = dlg.m_comboEnd.GetItemData(1);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    const CString start(stops[static_cast<std::size_t>(first)]);
    EXPECT_EQ(ControlText(dlg, IDC_STATIC_START_ROUTES), Utf8(ListStopRoutes(*graph, start)));
    EXPECT_EQ(ControlText(dlg, IDC_STATIC_END_ROUTES),
              Utf8(ListStopRoutes(*graph, CString(stops[static_cast<std::size_t>(second)]))));

    // As the end, the stop after the start on a line, so that Find has a trip to show.
    CString end;
    for (const auto& path : graph->m_paths) {
        const auto at = std::find(path->m_stops.begin(), path->m_stops.end(), start);
        if (at != path->m_stops.end() && at + 1 != path->m_stops.end()) {
            end = CString(at[1]);
            break;
        }
    }
    ASSERT_FALSE(end.empty());
    const auto endStop =
        static_cast<int>(std::lower_bound(stops.begin(), stops.end(), end) - stops.begin());
    int endPos = -1;
    for (int i = 0; i < n && endPos < 0; ++i) {
        endPos = dlg.m_comboEnd.GetItemData(i) == endStop ? i : -1;
    }
    // The whole list opens (on all of it, inside the window), and the time it takes is kept.
    {
        auto* combo = qobject_cast<QComboBox*>(dlg.ControlWidget(IDC_COMBO_END));
        const auto opening = std::chrono::steady_clock::now();
        combo->showPopup();
        guitest::Settle();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - opening)
                .count();
        std::printf("the whole list of %d stops opened in %.0f ms\n", n, ms);
        RecordProperty("list_open_ms", std::to_string(static_cast<long>(ms)));
        EXPECT_TRUE(combo->view()->isVisible());
        combo->hidePopup();
    }
    ASSERT_TRUE(dlg.ChooseEntry(IDC_COMBO_END, endPos));
    const CString endRoutes = ListStopRoutes(*graph, end);
    EXPECT_EQ(ControlText(dlg, IDC_STATIC_END_ROUTES), Utf8(endRoutes));
    ASSERT_TRUE(dlg.PressButton(IDC_BUTTON_FIND));
    const CString expected =
        FindTwoRouteTrip(*graph, ListStopRoutes(*graph, start), endRoutes, start, end);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(dlg.m_result, expected);
    EXPECT_EQ(ControlText(dlg, IDC_EDIT_RESULT), Utf8(SpacedAnswer(expected)));
    guitest::SaveScreenshot(dlg.Window(), "stress-find-trip-answer");
    ASSERT_TRUE(dlg.PressButton(IDOK));
    EXPECT_EQ(dlg.GetEndCode(), IDOK);
}

TEST_F(LargeNetwork, RouteListDialogOffersEveryRouteAndShowsIt) {
    DlgBusPath dlg;
    dlg.m_pGraph = graph.get();
    OpenAndMeasure(dlg, "route list dialog");
    guitest::SaveScreenshot(dlg.Window(), "stress-route-list-open");
    const std::vector<BUS::RouteEntry> entries = BUS::RouteListEntries(*graph);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(Count(dlg, IDC_COMBO_ROUTE), static_cast<int>(entries.size()));
    EXPECT_EQ(Selection(dlg, IDC_COMBO_ROUTE), 0);
    EXPECT_EQ(ControlText(dlg, IDC_STATIC_ROUTE_TEXT),
              Utf8(BUS::RouteText(*graph, entries.front().text)));

    const auto last = static_cast<int>(entries.size()) - 1;
    ASSERT_TRUE(dlg.ChooseEntry(IDC_COMBO_ROUTE, last));
    EXPECT_EQ(dlg.m_routeText, BUS::RouteText(*graph, entries.back().text));
    guitest::SaveScreenshot(dlg.Window(), "stress-route-list-last");
    ASSERT_TRUE(dlg.PressButton(IDOK));
    EXPECT_EQ(dlg.GetEndCode(), IDOK);
}

} // namespace
