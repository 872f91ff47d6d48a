// The route picture: the routes of each stop, a line's rows with the other routes' badges.
#include "picture/RouteDiagram.h"

#include "picture/Trip.h"
#include "testing/NetworkChecks.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using picture::RowKind;
using testsupport::U;
using testsupport::Utf8;

// 5:  P - Q - R       and back R - Q - P
// 12: Q - S           (shares Q with 5)
// 7:  R - Q - T       (shares R and Q)
// 5 has a third line, P - T (its second "Chiều về")
// -2: U alone
constexpr const char* kCity = "5\tP - Q - R\n"
                              "12\tQ - S\n"
                              "5\tR - Q - P\n"
                              "7\tR - Q - T\n"
                              "5\tP - T\n"
                              "-2\tU\n";

class RouteDiagram : public ::testing::Test {
protected:
    void SetUp() override { testsupport::LoadText(graph, dir.Path(), kCity); }
    int Stop(const char* name) const { return picture::StopNumberOf(graph, U(name)); }
    // Copies the span into a vector, so that EXPECT_EQ can compare it with a literal list.
    std::vector<int> RoutesOf(const char* name) const {
        const auto span = routes().Of(Stop(name));
        return {span.begin(), span.end()};
    }
    // Builds the index on the first call and returns the same one for the rest of the test. The
    // graph must be loaded by then, which SetUp sees to.
    const picture::StopRoutes& routes() const {
        if (!m_routes) {
            m_routes.emplace(graph);
        }
        return *m_routes;
    }

    testsupport::TempDir dir;
    BUS::BusGraph graph;
    // Mutable because the const accessor fills it. It stands after graph, so it is destroyed
    // before the graph it was built from.
    mutable std::optional<picture::StopRoutes> m_routes;
};

TEST_F(RouteDiagram, EachStopKnowsItsRoutesAscendingAndOnce) {
    EXPECT_EQ(RoutesOf("Q"), (std::vector<int>{5, 7, 12}));
    EXPECT_EQ(RoutesOf("R"), (std::vector<int>{5, 7}));
    EXPECT_EQ(RoutesOf("T"), (std::vector<int>{5, 7}));
    EXPECT_EQ(RoutesOf("S"), (std::vector<int>{12}));
    EXPECT_EQ(RoutesOf("U"), (std::vector<int>{-2}));
    // Stop numbers run from 1 to the count of names. One below and one above that range both give
    // an empty list.
    EXPECT_TRUE(routes().Of(0).empty());
    EXPECT_TRUE(routes().Of(static_cast<int>(graph.m_stopNames.size()) + 1).empty());
    EXPECT_EQ(routes().LineStops(1), (std::vector<int>{Stop("Q"), Stop("S")}));
}

TEST_F(RouteDiagram, LinesOfARouteAndTheirNames) {
    // These are line numbers in the whole graph, not positions within the route.
    EXPECT_EQ(picture::RouteLines(graph, 5), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(picture::RouteLines(graph, 12), (std::vector<int>{1}));
    EXPECT_TRUE(picture::RouteLines(graph, 99).empty());
    EXPECT_EQ(Utf8(picture::DirectionName(0)), "Chiều đi");
    EXPECT_EQ(Utf8(picture::DirectionName(1)), "Chiều về");
    EXPECT_EQ(Utf8(picture::DirectionName(2)), "Chiều về 2");
}

TEST_F(RouteDiagram, RowsShowEveryStopInOrderWithTheOtherRoutes) {
    const std::vector<picture::StripRow> rows = picture::RouteLineRows(graph, routes(), 2);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].kind, RowKind::Header);
    EXPECT_EQ(Utf8(rows[0].text), "R → P");
    EXPECT_EQ(Utf8(rows[0].detail), "3 điểm dừng");
    ASSERT_EQ(rows[0].badges.size(), 1u);
    EXPECT_EQ(rows[0].badges[0].route, 5);

    const auto badgeRoutes = [](const picture::StripRow& row) {
        std::vector<int> out;
        for (const picture::Badge& badge : row.badges) {
            out.push_back(badge.route);
        }
        return out;
    };
    EXPECT_EQ(Utf8(rows[1].text), "R");
    EXPECT_EQ(rows[1].kind, RowKind::Stop);
    EXPECT_TRUE(rows[1].bold);
    // R is served by 5 and 7, but the picture's own route is left out of a stop's badges; only the
    // header carries it.
    EXPECT_EQ(badgeRoutes(rows[1]), (std::vector<int>{7}));
    EXPECT_EQ(Utf8(rows[2].text), "Q");
    EXPECT_EQ(rows[2].kind, RowKind::Passed);
    EXPECT_EQ(rows[2].marker, picture::Marker::Dot);
    EXPECT_EQ(badgeRoutes(rows[2]), (std::vector<int>{7, 12}));
    EXPECT_EQ(Utf8(rows[3].text), "P");
    EXPECT_TRUE(badgeRoutes(rows[3]).empty());
    EXPECT_EQ(rows[3].stop, Stop("P"));

    // The axis: the route's colour from the first stop to the last.
    EXPECT_FALSE(rows[1].above);
    EXPECT_FALSE(rows[3].below);
    EXPECT_EQ(rows[1].below->colour, picture::RouteColour(5));
    EXPECT_EQ(*rows[2].above, *rows[1].below);
    EXPECT_EQ(*rows[3].above, *rows[2].below);
    // Badges carry their own route's colour and a readable text colour.
    EXPECT_EQ(rows[2].badges[1].colour, picture::RouteColour(12));
    EXPECT_GE(picture::ContrastRatio(rows[2].badges[1].colour, rows[2].badges[1].textColour), 4.5);
}

TEST_F(RouteDiagram, ALineOfOneStopAndNoLine) {
    const std::vector<picture::StripRow> rows = picture::RouteLineRows(graph, routes(), 5);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Utf8(rows[0].text), "U → U");
    EXPECT_FALSE(rows[1].above || rows[1].below);
    EXPECT_TRUE(picture::RouteLineRows(graph, routes(), 6).empty());
    EXPECT_TRUE(picture::RouteLineRows(graph, routes(), -1).empty());
}

} // namespace
