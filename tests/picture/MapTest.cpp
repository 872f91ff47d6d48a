// The map's projection, view, network index, highlights and stop names.
#include "picture/Map.h"

#include "base/StringOps.h"
#include "testing/NetworkChecks.h"
#include "testing/NetworkGenerator.h"
#include "testing/TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

using picture::GeoPoint;
using picture::MapView;
using picture::WorldBox;
using picture::WorldPoint;
using testsupport::U;

TEST(Projection, WebMercatorAtKnownPoints) {
    const WorldPoint origin = picture::Project({0, 0});
    EXPECT_DOUBLE_EQ(origin.x, 0.5);
    EXPECT_NEAR(origin.y, 0.5, 1e-15);
    EXPECT_DOUBLE_EQ(picture::Project({0, 180}).x, 1.0);
    EXPECT_DOUBLE_EQ(picture::Project({0, -180}).x, 0.0);
    EXPECT_NEAR(picture::Project({85.05112877980659, 0}).y, 0.0, 1e-12);
    EXPECT_NEAR(picture::Project({-85.05112877980659, 0}).y, 1.0, 1e-12);
    // Beyond the square's edge: clamped to it, never infinite.
    EXPECT_NEAR(picture::Project({90, 0}).y, 0.0, 1e-12);
    // Bến Thành, Hồ Chí Minh City, lies in the slippy-map tile x 6523, y 3849 of zoom 13 (the
    // tile formula: y = (1 - asinh(tan lat) / pi) / 2 * 2^13).
    const WorldPoint benThanh = picture::Project({10.7725, 106.6980});
    EXPECT_EQ(static_cast<int>(benThanh.x * 8192), 6523);
    EXPECT_EQ(static_cast<int>(benThanh.y * 8192), 3849);
    // North is up: a larger latitude is a smaller y.
    EXPECT_LT(picture::Project({10.8, 106.7}).y, picture::Project({10.7, 106.7}).y);
    for (const GeoPoint p :
         {GeoPoint{10.7725, 106.698}, GeoPoint{-33.9, 151.2}, GeoPoint{60.1, -0.5}}) {
        const GeoPoint back = picture::Unproject(picture::Project(p));
        EXPECT_NEAR(back.lat, p.lat, 1e-9);
        EXPECT_NEAR(back.lon, p.lon, 1e-9);
    }
    EXPECT_NEAR(picture::MetresPerWorldUnit(0), 40075016.686, 1e-6);
    EXPECT_NEAR(picture::MetresPerWorldUnit(60), 40075016.686 / 2, 1e-6);
}

struct FitCase {
    const char* name;
    WorldBox box;
    int width;
    int height;
};

void PrintTo(const FitCase& row, std::ostream* out) {
    *out << row.name;
}

class Fit : public ::testing::TestWithParam<FitCase> {};

// After a fit the box lies inside the view, `padding` pixels from every edge, centred, and fills
// the view in one direction at least.
TEST_P(Fit, BoxFillsTheViewInsideThePadding) {
    const FitCase& c = GetParam();
    MapView view;
    view.SetSize(c.width, c.height);
    view.SetScaleLimits(1, 1e9);
    constexpr int kPadding = 16;
    constexpr double kMinExtent = 1e-5;
    view.Fit(c.box, kPadding, kMinExtent);
    const double x0 = view.ScreenX(c.box.minX);
    const double x1 = view.ScreenX(c.box.maxX);
    const double y0 = view.ScreenY(c.box.minY);
    const double y1 = view.ScreenY(c.box.maxY);
    EXPECT_GE(x0, kPadding - 1e-6);
    EXPECT_GE(y0, kPadding - 1e-6);
    EXPECT_LE(x1, c.width - kPadding + 1e-6);
    EXPECT_LE(y1, c.height - kPadding + 1e-6);
    EXPECT_NEAR((x0 + x1) / 2, c.width / 2.0, 1e-6);
    EXPECT_NEAR((y0 + y1) / 2, c.height / 2.0, 1e-6);
    const double shown = std::max(c.box.Width(), kMinExtent) * view.Scale();
    const double shownH = std::max(c.box.Height(), kMinExtent) * view.Scale();
    const bool fillsWidth = std::abs(shown - (c.width - 2 * kPadding)) < 1e-6;
    const bool fillsHeight = std::abs(shownH - (c.height - 2 * kPadding)) < 1e-6;
    EXPECT_TRUE(fillsWidth || fillsHeight) << shown << " " << shownH;
}

WorldBox Box(double x0, double y0, double x1, double y1) {
    WorldBox box;
    box.Add({x0, y0});
    box.Add({x1, y1});
    return box;
}

INSTANTIATE_TEST_SUITE_P(
    MapView, Fit,
    ::testing::Values(FitCase{"WideBoxOnHandheld", Box(0.79, 0.47, 0.80, 0.471), 240, 300},
                      FitCase{"TallBoxOnHandheld", Box(0.79, 0.47, 0.7901, 0.48), 240, 300},
                      FitCase{"WideBoxOnDesktop", Box(0.79, 0.47, 0.80, 0.471), 800, 560},
                      FitCase{"TallBoxOnDesktop", Box(0.79, 0.47, 0.7901, 0.48), 800, 560},
                      FitCase{"OneStop", Box(0.79, 0.47, 0.79, 0.47), 240, 300},
                      FitCase{"TwoStopsSideBySide", Box(0.79, 0.47, 0.790001, 0.47), 800, 560}),
    testsupport::CaseName());

TEST(MapViewMoves, ZoomKeepsThePointUnderTheFingerAndPanMovesWithIt) {
    MapView view;
    view.SetSize(240, 300);
    view.SetScaleLimits(100, 1e8);
    view.SetCentre({0.79, 0.47});
    view.SetScale(1e5);
    const WorldPoint before = view.ToWorld(50, 70);
    view.ZoomAt(2, 50, 70);
    EXPECT_DOUBLE_EQ(view.Scale(), 2e5);
    const WorldPoint after = view.ToWorld(50, 70);
    EXPECT_NEAR(after.x, before.x, 1e-12);
    EXPECT_NEAR(after.y, before.y, 1e-12);
    // Beyond the limit: held at it, the point still under the finger.
    view.ZoomAt(1e6, 10, 10);
    EXPECT_DOUBLE_EQ(view.Scale(), 1e8);
    view.ZoomAt(1e-9, 10, 10);
    EXPECT_DOUBLE_EQ(view.Scale(), 100);

    view.SetScale(1e5);
    view.SetCentre({0.79, 0.47});
    const WorldPoint grabbed = view.ToWorld(100, 100);
    view.Pan(30, -20);
    const WorldPoint moved = view.ToWorld(130, 80);
    EXPECT_NEAR(moved.x, grabbed.x, 1e-12);
    EXPECT_NEAR(moved.y, grabbed.y, 1e-12);
}

// ---- The network on the map ----

// A - B - C (route 1) and back C - B - A; route 2: A - X - C, X without coordinates.
// D has coordinates but no route.
class SmallMap : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::LoadText(graph, dir.Path(),
                              "1\tA - B - C\n1\tC - B - A\n2\tA - X - C\n3\tD\n");
        positions = picture::StopPositions(graph.m_stopNames.size());
        positions.Add(Stop("A"), {10.00, 106.00});
        positions.Add(Stop("B"), {10.01, 106.00});
        positions.Add(Stop("C"), {10.01, 106.01});
        positions.Add(Stop("D"), {10.02, 106.02});
    }
    int Stop(const char* name) const { return picture::StopNumberOf(graph, U(name)); }

    testsupport::TempDir dir;
    BUS::BusGraph graph;
    picture::StopPositions positions;
};

TEST_F(SmallMap, EachSegmentOnceAndStopsWithoutCoordinatesLeftOut) {
    const picture::MapNetwork map(graph, positions);
    // A-B, B-C from route 1 (the return line adds none), A-C from route 2 across X.
    EXPECT_EQ(map.SegmentCount(), 3u);
    EXPECT_FALSE(map.Has(Stop("X")));
    EXPECT_TRUE(map.Has(Stop("D")));
    EXPECT_EQ(map.LinePoints(2).size(), 2u);
    const WorldBox bounds = map.Bounds();
    EXPECT_DOUBLE_EQ(bounds.minX, picture::Project({10.00, 106.00}).x);
    EXPECT_DOUBLE_EQ(bounds.maxY, picture::Project({10.00, 106.00}).y);
    EXPECT_DOUBLE_EQ(bounds.maxX, picture::Project({10.02, 106.02}).x);
    // The most served stop comes first: A and C have routes 1 and 2.
    const auto stops = map.StopsIn(bounds);
    ASSERT_EQ(stops.size(), 4u);
    EXPECT_EQ(stops[0].routes, 2);
    EXPECT_EQ(stops[1].routes, 2);
    EXPECT_EQ(stops[3].stop, Stop("D"));
}

TEST_F(SmallMap, EveryPlatformOfTheCoordinatesFile) {
    // B has a platform on each side of the road; X none.
    const std::string tsv = "name\tlat\tlon\n"
                            "A\t10.0\t106.0\n"
                            "B\t10.01\t106.0\n"
                            "B\t10.0102\t106.0004\n";
    const BUS::StopCoordinates coordinates = BUS::StopCoordinates::Read(graph, {&tsv});
    const picture::StopPositions read = picture::PositionsOf(coordinates);
    ASSERT_EQ(read.StopCount(), graph.m_stopNames.size());
    ASSERT_EQ(read.Of(Stop("B")).size(), 2u);
    EXPECT_NEAR(read.Of(Stop("B"))[1].lat, 10.0102, 1e-12);
    EXPECT_NEAR(read.Of(Stop("B"))[1].lon, 106.0004, 1e-12);
    EXPECT_EQ(read.Of(Stop("A")).size(), 1u);
    EXPECT_FALSE(read.Has(Stop("X")));
    EXPECT_FALSE(read.Empty());
    // No coordinates file: no platform at all, and the map has nothing to draw.
    EXPECT_TRUE(picture::PositionsOf(BUS::StopCoordinates::Read(graph, {nullptr})).Empty());
}

// Two places of one name far apart, as real files have them (a chain's stores across a city):
// each line keeps to the one it passes, and a trip's walk is drawn between the platforms it
// joins, not across the city.
//
//   P -7-> M(west) -7-> Q          R -8-> M(east) -8-> S        M(west) is 20 km from M(east)
TEST(PlatformsFarApart, EachLineAndWalkKeepsToItsOwnPlace) {
    testsupport::TempDir dir;
    BUS::BusGraph graph;
    testsupport::LoadText(graph, dir.Path(), "7\tP - M - Q\n8\tR - M - S\n");
    const auto stop = [&graph](const char* name) { return picture::StopNumberOf(graph, U(name)); };
    picture::StopPositions positions(graph.m_stopNames.size());
    positions.Add(stop("P"), {10.000, 106.000});
    positions.Add(stop("M"), {10.000, 106.190}); // east first: a line must not take it blindly
    positions.Add(stop("M"), {10.000, 106.002});
    positions.Add(stop("Q"), {10.000, 106.004});
    positions.Add(stop("R"), {10.000, 106.188});
    positions.Add(stop("S"), {10.000, 106.192});
    const picture::MapNetwork map(graph, positions);
    ASSERT_EQ(map.SegmentCount(), 4u);
    const double metres = picture::MetresPerWorldUnit(10.0);
    for (const picture::MapNetwork::Segment& s : map.Segments()) {
        const double length = std::hypot(s.x2 - s.x1, s.y2 - s.y1) * metres;
        EXPECT_LT(length, 300) << "a segment across the city";
    }
    const std::vector<picture::WorldPoint> west = map.LinePoints(0);
    ASSERT_EQ(west.size(), 3u);
    EXPECT_NEAR(west[1].x, picture::Project({10.0, 106.002}).x, 1e-12);
    const std::vector<picture::WorldPoint> east = map.LinePoints(1);
    EXPECT_NEAR(east[1].x, picture::Project({10.0, 106.190}).x, 1e-12);
    // The first stop of a line, with its second stop: the platform that line goes on from.
    const picture::MapNetwork starts(graph, positions);
    EXPECT_NEAR(starts.LinePoints(0)[0].x, picture::Project({10.0, 106.000}).x, 1e-12);

    // On route 7 to M, then on foot to the other M's platform? No: a walk from M to S drawn from
    // where route 7 left M to the platform of S nearest it, and named where it is drawn.
    const picture::Trip trip{
        {picture::RideLeg(graph, 0, 0, 1), picture::WalkLeg(graph, stop("M"), stop("Q"), 220)}};
    const picture::MapHighlight highlight = picture::HighlightTrip(map, trip);
    ASSERT_EQ(highlight.paths.size(), 2u);
    ASSERT_EQ(highlight.paths[1].points.size(), 2u);
    EXPECT_NEAR(highlight.paths[1].points[0].x, picture::Project({10.0, 106.002}).x, 1e-12);
    EXPECT_NEAR(highlight.paths[1].points[1].x, picture::Project({10.0, 106.004}).x, 1e-12);
    const picture::WorldBox box = highlight.Bounds();
    EXPECT_LT(box.Width() * metres, 600);
}

TEST_F(SmallMap, HighlightOfATripAndOfARoute) {
    const picture::MapNetwork map(graph, positions);
    // Route 1 from A to B, change to... a ride of route 1 A-B-C then a walk C to D.
    const picture::Trip trip{
        {picture::RideLeg(graph, 0, 0, 2), picture::WalkLeg(graph, Stop("C"), Stop("D"), 1500)}};
    const picture::MapHighlight highlight = picture::HighlightTrip(map, trip);
    ASSERT_EQ(highlight.paths.size(), 2u);
    EXPECT_EQ(highlight.paths[0].points.size(), 3u);
    EXPECT_EQ(highlight.paths[0].colour, picture::RouteColour(1));
    EXPECT_FALSE(highlight.paths[0].dotted);
    EXPECT_TRUE(highlight.paths[1].dotted);
    std::vector<int> named;
    for (const picture::MapHighlight::Named& stop : highlight.named) {
        named.push_back(stop.stop);
    }
    EXPECT_EQ(named, (std::vector<int>{Stop("A"), Stop("B"), Stop("C"), Stop("D")}));
    ASSERT_EQ(highlight.marks.size(), 3u); // A, C, D
    EXPECT_FALSE(highlight.marks[1].change);
    const WorldBox box = highlight.Bounds();
    EXPECT_DOUBLE_EQ(box.minX, map.At(Stop("A")).x);
    EXPECT_DOUBLE_EQ(box.maxX, map.At(Stop("D")).x);

    // Two rides meeting at B: a ring there.
    const picture::Trip change{
        {picture::RideLeg(graph, 0, 0, 1), picture::RideLeg(graph, 1, 1, 2)}};
    const picture::MapHighlight rings = picture::HighlightTrip(map, change);
    ASSERT_EQ(rings.marks.size(), 3u);
    EXPECT_TRUE(rings.marks[1].change);
    EXPECT_EQ(rings.marks[1].stop, Stop("B"));

    const picture::MapHighlight route = picture::HighlightRoute(map, graph, 2);
    ASSERT_EQ(route.paths.size(), 1u);
    EXPECT_EQ(route.paths[0].points.size(), 2u); // X has no point
    EXPECT_EQ(route.named.size(), 2u);           // nor a place to be named at
    EXPECT_EQ(route.marks.size(), 2u);
}

// A generated city, its stops on a serpentine through nearby numbers as the generator's routes
// wander through them: the grid must hand every segment a view may show to it.
class GeneratedMap : public ::testing::Test {
protected:
    void SetUp() override {
        netgen::Options options = netgen::City();
        options.routes = 60;
        options.stops = 1500;
        options.stopsPerLine = 25;
        const std::string bytes = netgen::RouteFileBytes(options);
        const std::string path = dir.Write("City.txt", bytes);
        graph.LoadFiles({text::FromNativeBytes(path)});
        positions = picture::StopPositions(graph.m_stopNames.size());
        netgen::Random random(7);
        for (std::size_t k = 1; k <= graph.m_stopNames.size(); ++k) {
            // A few stops without coordinates, a few far away from the rest.
            if (random.Below(20) == 0) {
                continue;
            }
            const double spread = random.Below(50) == 0 ? 0.5 : 0.05;
            positions.Add(static_cast<int>(k), {10.7 + spread * random.Below(10000) / 10000.0,
                                                106.6 + spread * random.Below(10000) / 10000.0});
        }
    }
    testsupport::TempDir dir;
    BUS::BusGraph graph;
    picture::StopPositions positions;
};

TEST_F(GeneratedMap, VisitedSegmentsAreEveryOneThatCrossesTheBox) {
    const picture::MapNetwork map(graph, positions);
    ASSERT_GT(map.SegmentCount(), 1000u);
    netgen::Random random(11);
    const WorldBox all = map.Bounds();
    for (int round = 0; round < 200; ++round) {
        const double w = all.Width() * (random.Below(1000) + 1) / 4000.0;
        const double x = all.minX - w + (all.Width() + w) * random.Below(1000) / 1000.0;
        const double y = all.minY - w + (all.Height() + w) * random.Below(1000) / 1000.0;
        const WorldBox box = Box(x, y, x + w, y + w);
        std::set<std::tuple<double, double, double, double>> visited;
        std::size_t visits = 0;
        map.VisitSegments(box, [&](const picture::MapNetwork::Segment& s) {
            visited.insert({s.x1, s.y1, s.x2, s.y2});
            ++visits;
        });
        EXPECT_EQ(visits, visited.size()) << "a segment visited twice";
        for (const picture::MapNetwork::Segment& s : map.Segments()) {
            const WorldBox bounds = Box(std::min(s.x1, s.x2), std::min(s.y1, s.y2),
                                        std::max(s.x1, s.x2), std::max(s.y1, s.y2));
            if (bounds.Intersects(box)) {
                ASSERT_TRUE(visited.contains({s.x1, s.y1, s.x2, s.y2})) << "round " << round;
            }
        }
    }
}

TEST_F(GeneratedMap, StopsInABoxAreAllOfThemMostServedFirst) {
    const picture::MapNetwork map(graph, positions);
    // A part of the dense middle of the city, where most stops are.
    const WorldPoint northWest = picture::Project({10.74, 106.61});
    const WorldPoint southEast = picture::Project({10.72, 106.63});
    const WorldBox box = Box(northWest.x, northWest.y, southEast.x, southEast.y);
    const auto found = map.StopsIn(box);
    std::size_t expected = 0;
    for (std::size_t k = 1; k <= graph.m_stopNames.size(); ++k) {
        if (map.Has(static_cast<int>(k))) {
            const WorldPoint p = map.At(static_cast<int>(k));
            expected += p.x >= box.minX && p.x <= box.maxX && p.y >= box.minY && p.y <= box.maxY;
        }
    }
    EXPECT_EQ(found.size(), expected);
    ASSERT_GT(expected, 5u);
    for (std::size_t i = 1; i < found.size(); ++i) {
        EXPECT_GE(found[i - 1].routes, found[i].routes);
    }
}

TEST_F(GeneratedMap, NamesAppearAsOneZoomsAndNeverOverlap) {
    const picture::MapNetwork map(graph, positions);
    MapView view;
    view.SetSize(240, 300);
    view.SetScaleLimits(1, 1e12);
    view.Fit(map.Bounds(), 8, 1e-6);
    std::vector<picture::MapHighlight::Named> highlighted;
    for (const int stop : {1, 2, 3}) {
        if (map.Has(stop)) {
            highlighted.push_back({stop, map.At(stop)});
        }
    }
    const auto width = [](int stop) { return 40 + stop % 50; };
    // The whole city on a handheld: too small to name anything.
    EXPECT_TRUE(picture::PlaceLabels(map, view, highlighted, width, 12).empty());
    // Zoomed in to about 3 m a pixel at the middle of the city.
    const double metres = picture::MetresPerWorldUnit(10.7);
    view.SetCentre(map.Bounds().Centre());
    view.SetScale(metres / 3);
    const std::vector<picture::MapLabel> labels =
        picture::PlaceLabels(map, view, highlighted, width, 12);
    ASSERT_FALSE(labels.empty());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const picture::MapLabel& a = labels[i];
        EXPECT_GE(a.x, 0);
        EXPECT_GE(a.y, 0);
        EXPECT_LE(a.x + a.width, 240);
        EXPECT_LE(a.y + a.height, 300);
        EXPECT_EQ(a.width, width(a.stop));
        for (std::size_t j = 0; j < i; ++j) {
            const picture::MapLabel& b = labels[j];
            const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x ||
                               a.y + a.height <= b.y || b.y + b.height <= a.y;
            EXPECT_TRUE(apart) << a.stop << " over " << b.stop;
        }
    }
}

} // namespace
