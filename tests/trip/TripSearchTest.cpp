// The answers of the find-trip dialog on small networks written out as route files.
#include "trip/TripSearch.h"

#include "base/StringOps.h"
#include "testing/NetworkChecks.h"
#include "testing/TestSupport.h"

#include <algorithm>
#include <climits>
#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using testsupport::LoadText;
using testsupport::SameText;
using testsupport::TempDir;
using testsupport::U;
using testsupport::Utf8;

namespace {

class Network {
public:
    explicit Network(const std::string& routeFile) { LoadText(graph, dir.Path(), routeFile); }
    TempDir dir;
    BUS::BusGraph graph;
};

// ---- Routes through a stop ----

struct ServingCase {
    const char* name;
    const char* routeFile;
    const char* stop;
    const char* routes;
};

// Rows show by name in test listings.
void PrintTo(const ServingCase& row, std::ostream* out) {
    *out << row.name;
}

class Serving : public ::testing::TestWithParam<ServingCase> {};

TEST_P(Serving, ListsEachRouteOnceInFileOrder) {
    const ServingCase& c = GetParam();
    Network net(c.routeFile);
    EXPECT_TRUE(SameText(c.routes, Utf8(ListStopRoutes(net.graph, U(c.stop)))));
}

INSTANTIATE_TEST_SUITE_P(
    ListStopRoutes, Serving,
    ::testing::Values(
        // P -5-> S -5-> Q, Q -5-> S -5-> P, S -12-> R
        ServingCase{"BothDirectionsCountOnce", "5\tP-S-Q\n5\tQ-S-P\n12\tS-R\n", "S", "5,12"},
        // The same lines with route 12 first in the file.
        ServingCase{"FileOrderNotNumberOrder", "12\tS-R\n5\tP-S-Q\n5\tQ-S-P\n", "S", "12,5"},
        // "1" is part of "12," but is another route.
        ServingCase{"NumberInsideAnEarlierNumber", "12\tS-R\n1\tP-S\n", "S", "12,1"},
        ServingCase{"NumbersEndingAlike", "1\tS-R\n11\tP-S\n21\tS-Q\n", "S", "1,11,21"},
        // Three lines of route 9 and a stop twice on one line.
        ServingCase{"ManyLinesOfOneRoute", "9\tS-A\n9\tA-S-B-S\n9\tB-S\n", "S", "9"},
        // x7 reads as route 0.
        ServingCase{"ZeroAndNegativeNumbers", "x7\tS-A\n-1\tA-S\n", "S", "0,-1"},
        // A -3-> b: the stop B is on no line.
        ServingCase{"NamesAreCaseSensitive", "3\tA-b\n", "B", ""},
        ServingCase{"StopOnNoLine", "3\tA-B\n", "Z", ""}),
    [](const auto& row) { return std::string(row.param.name); });

// ---- Trips with at most two routes ----

struct TwoRouteCase {
    const char* name;
    const char* routeFile;
    const char* start;
    const char* end;
    const char* expected;
    // Route texts of the two stops; null means the text the dialog would show (ListStopRoutes).
    const char* startRoutes = nullptr;
    const char* endRoutes = nullptr;
};

// Rows show by name in test listings.
void PrintTo(const TwoRouteCase& row, std::ostream* out) {
    *out << row.name;
}

class TwoRoutes : public ::testing::TestWithParam<TwoRouteCase> {};

TEST_P(TwoRoutes, Answers) {
    const TwoRouteCase& c = GetParam();
    Network net(c.routeFile);
    const CString start = U(c.start);
    const CString end = U(c.end);
    const CString startRoutes =
        c.startRoutes != nullptr ? U(c.startRoutes) : ListStopRoutes(net.graph, start);
    const CString endRoutes =
        c.endRoutes != nullptr ? U(c.endRoutes) : ListStopRoutes(net.graph, end);
    EXPECT_TRUE(SameText(c.expected,
                         Utf8(FindTwoRouteTrip(net.graph, startRoutes, endRoutes, start, end))));
}

INSTANTIATE_TEST_SUITE_P(
    FindTwoRouteTrip, TwoRoutes,
    ::testing::Values(
        // K -5-> S -5-> X -5-> E -5-> Z: printed from the line's first stop, and no blocks follow
        TwoRouteCase{"DirectTripFromTheFirstStop", "5\tK-S-X-E-Z\n", "S", "E",
                     "Tuyến: 5\r\nK,S,X,E"},
        // A -5-> S -5-> X -5-> E, and back E -5-> X -5-> S -5-> A: the return line serves E to S
        TwoRouteCase{"DirectTripOnTheReturnLine", "5\tA-S-X-E\n5\tE-X-S-A\n", "E", "S",
                     "Tuyến: 5\r\nE,X,S"},
        // E -3-> S, then K -5-> S -5-> X -5-> E: route 3 runs the wrong way, route 5 gives the trip
        TwoRouteCase{"LaterCommonRouteGivesTheDirectTrip", "3\tE-S\n5\tK-S-X-E-Z\n", "S", "E",
                     "Tuyến: 5\r\nK,S,X,E"},
        // Route 9: E -> S, Z -> E, then a third line S -> E
        TwoRouteCase{"ThirdLineOfARouteGivesTheDirectTrip", "9\tE-S\n9\tZ-E\n9\tS-E\n", "S", "E",
                     "Tuyến: 9\r\nS,E"},
        // S -5-> X on one line, Y -5-> E on the other: no line runs from S to E
        TwoRouteCase{"EndOnlyOnTheOtherLineOfTheRoute", "5\tS-X\n5\tY-E\n", "S", "E", ""},
        // S -3-> A -3-> T -3-> B, R -8-> T -8-> E
        TwoRouteCase{"OneChange", "3\tS-A-T-B\n8\tR-T-E\n", "S", "E",
                     "Lộ trình:\r\nTuyến: 3\r\nS,A,T\r\nChuyển tuyến: 8\r\nT,E\r\n"},
        // E -8-> ... : route 8 only reaches E before it passes T
        TwoRouteCase{"ChangeMustComeBeforeTheEnd", "3\tS-A-T\n8\tE-T\n", "S", "E", ""},
        // T -3-> S: the boarding line never reaches T after S
        TwoRouteCase{"ChangeMustComeAfterTheStart", "3\tT-S\n8\tT-E\n", "S", "E", ""},
        // S -3-> A -3-> T -3-> B, B -8-> T -8-> E: T is the first stop after S that 8 serves
        // before E, though 8 passes B earlier
        TwoRouteCase{"EarliestChangeOnTheBoardingLine", "3\tS-A-T-B\n8\tB-T-E\n", "S", "E",
                     "Lộ trình:\r\nTuyến: 3\r\nS,A,T\r\nChuyển tuyến: 8\r\nT,E\r\n"},
        // T -8-> X -8-> T -8-> E: the alighting line is boarded where it first passes T
        TwoRouteCase{"FirstPassOfTheChangeStop", "3\tS-T\n8\tT-X-T-E\n", "S", "E",
                     "Lộ trình:\r\nTuyến: 3\r\nS,T\r\nChuyển tuyến: 8\r\nT,X,T,E\r\n"},
        // S -3-> A -3-> S -3-> T: the start counts at its first position
        TwoRouteCase{"StartTwiceOnTheBoardingLine", "3\tS-A-S-T\n8\tT-E\n", "S", "E",
                     "Lộ trình:\r\nTuyến: 3\r\nS,A,S,T\r\nChuyển tuyến: 8\r\nT,E\r\n"},
        // Route 3: S -> T -> U and S -> U; route 8: T -> E and U -> E. Pairs in the order
        // (3 first, 8 first), (3 first, 8 second), (3 second, 8 first), (3 second, 8 second);
        // the third pair does not meet.
        TwoRouteCase{"FourPairsInOrder", "3\tS-T-U\n3\tS-U\n8\tT-E\n8\tU-E\n", "S", "E",
                     "Lộ trình:\r\nTuyến: 3\r\nS,T\r\nChuyển tuyến: 8\r\nT,E\r\n"
                     "Lộ trình:\r\nTuyến: 3\r\nS,T,U\r\nChuyển tuyến: 8\r\nU,E\r\n"
                     "Lộ trình:\r\nTuyến: 3\r\nS,U\r\nChuyển tuyến: 8\r\nU,E\r\n"},
        // A third line of route 3 serves S, but only the first two count for a change.
        TwoRouteCase{"ThirdLineNeverBoarded", "3\tA-B\n3\tB-A\n3\tS-T\n8\tT-E\n", "S", "E", ""},
        // Blocks follow the start stop's routes, then the end stop's: S is on 4 then 3, E on 9
        // then 8.
        TwoRouteCase{"BlocksInRouteTextOrder", "4\tS-U\n3\tS-T\n9\tU-T-E\n8\tT-E\n", "S", "E",
                     "Lộ trình:\r\nTuyến: 4\r\nS,U\r\nChuyển tuyến: 9\r\nU,T,E\r\n"
                     "Lộ trình:\r\nTuyến: 3\r\nS,T\r\nChuyển tuyến: 9\r\nT,E\r\n"
                     "Lộ trình:\r\nTuyến: 3\r\nS,T\r\nChuyển tuyến: 8\r\nT,E\r\n"},
        // Route -1 can never be the common route of a direct trip; riding it twice is a block
        // that changes at the start.
        TwoRouteCase{"RouteMinusOneNeverDirect", "-1\tK-S-X-E-Z\n", "S", "E",
                     "Lộ trình:\r\nTuyến: -1\r\nS\r\nChuyển tuyến: -1\r\nS,X,E\r\n"},
        // S -3-> E -3-> A, B -8-> E with only 3 and 8 offered: the change is the end itself
        TwoRouteCase{"ChangeAtTheEnd", "3\tS-E-A\n8\tB-E\n", "S", "E",
                     "Lộ trình:\r\nTuyến: 3\r\nS,E\r\nChuyển tuyến: 8\r\nE\r\n", "3", "8"},
        // Route 99 has no line; route texts are read as numbers, blanks and all.
        TwoRouteCase{"RouteWithoutLines", "3\tS-T\n8\tT-E\n", "S", "E",
                     "Lộ trình:\r\nTuyến: 3\r\nS,T\r\nChuyển tuyến: 8\r\nT,E\r\n", "99, 3", "8,99"},
        // S -3-> A, B -8-> S: the same stop twice gives one block per pair that serves it
        TwoRouteCase{"SameStopAsStartAndEnd", "3\tS-A\n8\tB-S\n", "S", "S",
                     "Lộ trình:\r\nTuyến: 3\r\nS\r\nChuyển tuyến: 3\r\nS\r\n"
                     "Lộ trình:\r\nTuyến: 3\r\nS\r\nChuyển tuyến: 8\r\nS\r\n"
                     "Lộ trình:\r\nTuyến: 8\r\nS\r\nChuyển tuyến: 3\r\nS\r\n"
                     "Lộ trình:\r\nTuyến: 8\r\nS\r\nChuyển tuyến: 8\r\nS\r\n"},
        TwoRouteCase{"StopOnNoRoute", "3\tS-A\n", "Z", "A", ""},
        // Names are compared exactly: "s" is not "S".
        TwoRouteCase{"NamesAreCaseSensitive", "3\tS-E\n", "s", "E", "", "3", "3"}),
    [](const auto& row) { return std::string(row.param.name); });

// Both lines of routes 3 and 8 serve S: every one of the 2 x 2 route pairs gives its four blocks.
TEST(FindTwoRouteTrip, SixteenBlocksForOneStopOnFourLines) {
    // S -3-> A, B -3-> S, S -8-> C, D -8-> S
    Network net("3\tS-A\n3\tB-S\n8\tS-C\n8\tD-S\n");
    std::string expected;
    for (const char* boarding : {"3", "8"}) {
        for (const char* alighting : {"3", "8"}) {
            for (int pair = 0; pair < 4; ++pair) {
                expected += std::string("Lộ trình:\r\nTuyến: ") + boarding +
                            "\r\nS\r\nChuyển tuyến: " + alighting + "\r\nS\r\n";
            }
        }
    }
    EXPECT_TRUE(SameText(expected, Utf8(FindTwoRouteTrip(net.graph, u"3,8", u"3,8", u"S", u"S"))));
}

// The plain reading of the two-route search, name comparisons and all, to check the one that
// compares stop numbers on random networks.
CString PlainTwoRouteTrip(const BUS::BusGraph& net, const CString& startRoutes,
                          const CString& endRoutes, const CString& s, const CString& e) {
    std::vector<CString> pieces;
    std::vector<int> a;
    std::vector<int> b;
    Split(startRoutes, pieces, u",");
    for (const CString& p : pieces) {
        a.push_back(text::ParseInt(p));
    }
    pieces.clear();
    Split(endRoutes, pieces, u",");
    for (const CString& p : pieces) {
        b.push_back(text::ParseInt(p));
    }
    auto join = [](const BUS::LineStops& stops, int from, int to) {
        CString out;
        for (int i = from; i <= to; ++i) {
            out += stops[static_cast<std::size_t>(i)];
            out += u',';
        }
        out.pop_back();
        return out;
    };
    for (int r : a) {
        if (r == -1 || std::find(b.begin(), b.end(), r) == b.end()) {
            continue;
        }
        for (const auto& line : net.m_paths) {
            if (line->m_nNumber != r) {
                continue;
            }
            const int sp = net.FindStop(line.get(), s);
            const int ep = net.FindStop(line.get(), e);
            if (sp != -1 && sp < ep) {
                return u"Tuyến: " + text::FormatInt(r) + u"\r\n" + join(line->m_stops, 0, ep);
            }
        }
    }
    CString answer;
    for (int ra : a) {
        const BUS::BusPath* p[2];
        net.GetDirections(ra, p[0], p[1]);
        const int sp[2] = {net.FindStop(p[0], s), net.FindStop(p[1], s)};
        if (sp[0] == -1 && sp[1] == -1) {
            continue;
        }
        for (int rb : b) {
            const BUS::BusPath* q[2];
            net.GetDirections(rb, q[0], q[1]);
            const int eq[2] = {net.FindStop(q[0], e), net.FindStop(q[1], e)};
            for (int i = 0; i < 2; ++i) {
                for (int j = 0; j < 2; ++j) {
                    if (sp[i] == -1 || eq[j] == -1) {
                        continue;
                    }
                    const auto& ps = p[i]->m_stops;
                    const auto& qs = q[j]->m_stops;
                    bool found = false;
                    for (int l = sp[i]; l < static_cast<int>(ps.size()) && !found; ++l) {
                        for (int m = 0; m <= eq[j] && !found; ++m) {
                            if (ps[static_cast<std::size_t>(l)] ==
                                qs[static_cast<std::size_t>(m)]) {
                                found = true;
                                answer += u"Lộ trình:\r\nTuyến: " + text::FormatInt(ra) + u"\r\n" +
                                          join(ps, sp[i], l) + u"\r\nChuyển tuyến: " +
                                          text::FormatInt(rb) + u"\r\n" + join(qs, m, eq[j]) +
                                          u"\r\n";
                            }
                        }
                    }
                }
            }
        }
    }
    return answer;
}

TEST(FindTwoRouteTrip, AgreesWithThePlainSearchOnRandomNetworks) {
    std::mt19937 rng(4242u);
    const std::vector<std::string> names = {"A", "B", "C", "D", "E", "F", "G"};
    const int routes[] = {1, 2, 3, 12, -1};
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    int nonEmpty = 0;
    int direct = 0;
    for (int n = 0; n < 300; ++n) {
        std::string file;
        const int lines = 1 + pick(8);
        for (int i = 0; i < lines; ++i) {
            file += std::to_string(routes[pick(5)]) + "\t";
            const int stops = 1 + pick(6);
            for (int k = 0; k < stops; ++k) {
                file += (k > 0 ? "-" : "") + names[static_cast<std::size_t>(pick(7))];
            }
            file += "\n";
        }
        Network net(file);
        for (int q = 0; q < 10; ++q) {
            const CString s = U(names[static_cast<std::size_t>(pick(7))]);
            const CString e = U(names[static_cast<std::size_t>(pick(7))]);
            const CString sr = ListStopRoutes(net.graph, s);
            const CString er = ListStopRoutes(net.graph, e);
            const CString expected = PlainTwoRouteTrip(net.graph, sr, er, s, e);
            ASSERT_TRUE(SameText(Utf8(expected), Utf8(FindTwoRouteTrip(net.graph, sr, er, s, e))))
                << file << Utf8(s) << " to " << Utf8(e);
            nonEmpty += expected.empty() ? 0 : 1;
            direct += expected.starts_with(u"Tuyến") ? 1 : 0;
        }
    }
    // The networks must give both kinds of answer for the comparison to mean anything.
    EXPECT_GT(direct, 0);
    EXPECT_GT(nonEmpty, direct);
}

// ---- The cheapest chain through the stop graph ----

struct GraphCase {
    const char* name;
    const char* routeFile;
    int startPos;
    int endPos;
    const char* expected;
    bool noPath;
};

// Rows show by name in test listings.
void PrintTo(const GraphCase& row, std::ostream* out) {
    *out << row.name;
}

class GraphTrip : public ::testing::TestWithParam<GraphCase> {};

TEST_P(GraphTrip, PrintsEveryStopWithItsRoute) {
    const GraphCase& c = GetParam();
    Network net(c.routeFile);
    std::vector<CString> heard;
    net.graph.m_dijkstra.SetNotifier([&](const CString& m) { heard.push_back(m); });
    EXPECT_TRUE(SameText(c.expected, Utf8(FindGraphTrip(net.graph, c.startPos, c.endPos))));
    EXPECT_EQ(heard,
              c.noPath ? std::vector<CString>{u"There is no path!"} : std::vector<CString>{});
}

// Stop positions: W 0, X 1, Y 2, Z 3.
INSTANTIATE_TEST_SUITE_P(
    FindGraphTrip, GraphTrip,
    ::testing::Values(
        // X -5-> Y
        GraphCase{"Neighbours", "5\tX-Y\n", 0, 1, "X(2),Y(5),", false},
        // W -5-> X -7-> Y -7-> Z
        GraphCase{"ChangeOfRoute", "5\tW-X\n7\tX-Y-Z\n", 0, 3, "W(2),X(5),Y(7),Z(7),", false},
        // W -2-> X -2-> Y and W -5-> Y: two hops on route 2 are cheaper than one on route 5
        GraphCase{"PrefersRouteTwo", "5\tW-Y\n2\tW-X-Y\n", 0, 2, "W(2),X(2),Y(2),", false},
        GraphCase{"StartIsTheEnd", "5\tX-Y\n", 1, 1, "Y(2),", false},
        // X -5-> Y: nothing leads back
        GraphCase{"Unreachable", "5\tX-Y\n", 1, 0, "Y(2),", true},
        // No end selected (position -1) asks for stop 0, which no path reaches.
        GraphCase{"NoEndSelected", "5\tX-Y\n", 0, -1, "X(2),", true},
        GraphCase{"StartBeforeTheTable", "5\tX-Y\n", -1, 1, "", false},
        GraphCase{"StartPastTheTable", "5\tX-Y\n", 2, 1, "", false},
        GraphCase{"EndPastTheTable", "5\tX-Y\n", 0, 2, "", false},
        GraphCase{"LargestPositions", "5\tX-Y\n", INT_MAX, INT_MAX, "", false},
        GraphCase{"EmptyNetwork", "", 0, 0, "", false}),
    [](const auto& row) { return std::string(row.param.name); });

// Every call searches again, so a second unreachable request is reported again.
TEST(FindGraphTrip, AsksTheSearchOnEveryCall) {
    // X -5-> Y
    Network net("5\tX-Y\n");
    int heard = 0;
    net.graph.m_dijkstra.SetNotifier([&](const CString&) { ++heard; });
    EXPECT_TRUE(SameText("Y(2),", Utf8(FindGraphTrip(net.graph, 1, 0))));
    EXPECT_TRUE(SameText("Y(2),", Utf8(FindGraphTrip(net.graph, 1, 0))));
    EXPECT_EQ(heard, 2);
    EXPECT_TRUE(SameText("X(2),Y(5),", Utf8(FindGraphTrip(net.graph, 0, 1))));
}

// A graph that holds more nodes than the stop table (never so after a load) still prints, with
// no name for the stop the table does not have.
TEST(FindGraphTrip, NodeBeyondTheStopTableHasNoName) {
    // X -5-> Y, and X -2-> 3 -2-> Y through a node without a stop
    Network net("5\tX-Y\n");
    net.graph.m_dijkstra.AddNode(3);
    net.graph.m_dijkstra.AddEdge(1, 3, 2);
    net.graph.m_dijkstra.AddEdge(3, 2, 2);
    EXPECT_TRUE(SameText("X(2),(2),Y(2),", Utf8(FindGraphTrip(net.graph, 0, 1))));
}

} // namespace

namespace {

// S -r-> X for r = 1..15, then X -r-> T for r = 16..30: every boarding route meets every
// alighting one at X, 225 trips with a change and no direct trip.
std::string ManyChangesCity() {
    std::string city;
    for (int r = 1; r <= 15; ++r) {
        city += std::to_string(r) + "\tS-X\n";
    }
    for (int r = 16; r <= 30; ++r) {
        city += std::to_string(r) + "\tX-T\n";
    }
    return city;
}

TEST(FindTwoRouteTripUpTo, StopsAfterTheLimitWithTheFirstTrips) {
    testsupport::TempDir dir;
    BUS::BusGraph graph;
    testsupport::LoadText(graph, dir.Path(), ManyChangesCity());
    const CString startRoutes = ListStopRoutes(graph, u"S");
    const CString endRoutes = ListStopRoutes(graph, u"T");
    const CString all = FindTwoRouteTrip(graph, startRoutes, endRoutes, u"S", u"T");

    const TwoRouteTrip whole = FindTwoRouteTripUpTo(graph, startRoutes, endRoutes, u"S", u"T", 225);
    EXPECT_TRUE(whole.complete);
    EXPECT_EQ(whole.blocks, 225u);
    EXPECT_EQ(whole.text, all);

    const TwoRouteTrip first = FindTwoRouteTripUpTo(graph, startRoutes, endRoutes, u"S", u"T", 7);
    EXPECT_FALSE(first.complete);
    EXPECT_EQ(first.blocks, 7u);
    EXPECT_EQ(all.substr(0, first.text.size()), first.text) << "the first trips, in order";
    const CString seventh = u"Lộ trình:\r\nTuyến: 1\r\nS,X\r\nChuyển tuyến: 22\r\nX,T\r\n";
    EXPECT_EQ(first.text.substr(first.text.size() - seventh.size()), seventh);

    const TwoRouteTrip none = FindTwoRouteTripUpTo(graph, startRoutes, endRoutes, u"S", u"T", 0);
    EXPECT_FALSE(none.complete);
    EXPECT_EQ(none.text, u"");

    // A direct trip is one answer, whatever the limit.
    const TwoRouteTrip direct =
        FindTwoRouteTripUpTo(graph, startRoutes, startRoutes, u"S", u"X", 0);
    EXPECT_TRUE(direct.complete);
    EXPECT_EQ(direct.text, u"Tuyến: 1\r\nS,X");
}

// The streamed answer: one block per trip, in the order of the whole text, the search ended as
// soon as the sink says so.
TEST(WriteTwoRouteTrip, HandsOverOneTripPerBlockAndStopsWhenAsked) {
    testsupport::TempDir dir;
    BUS::BusGraph graph;
    testsupport::LoadText(graph, dir.Path(), ManyChangesCity());
    const CString startRoutes = ListStopRoutes(graph, u"S");
    const CString endRoutes = ListStopRoutes(graph, u"T");
    // The plain search's text cut before each "Lộ trình:".
    const CString plain = PlainTwoRouteTrip(graph, startRoutes, endRoutes, u"S", u"T");
    std::vector<CString> trips;
    for (std::size_t at = 0; at < plain.size();) {
        const std::size_t next = plain.find(u"Lộ trình:", at + 1);
        trips.push_back(plain.substr(at, next == CString::npos ? CString::npos : next - at));
        at = next == CString::npos ? plain.size() : next;
    }
    ASSERT_EQ(trips.size(), 225u);

    std::vector<CString> blocks;
    EXPECT_TRUE(
        WriteTwoRouteTrip(graph, startRoutes, endRoutes, u"S", u"T", [&](const TripBlock& block) {
            EXPECT_FALSE(block.direct);
            blocks.emplace_back(block.text);
            return true;
        }));
    EXPECT_EQ(blocks, trips);

    blocks.clear();
    EXPECT_FALSE(
        WriteTwoRouteTrip(graph, startRoutes, endRoutes, u"S", u"T", [&](const TripBlock& block) {
            blocks.emplace_back(block.text);
            return blocks.size() < 3;
        }));
    EXPECT_EQ(blocks, std::vector<CString>(trips.begin(), trips.begin() + 3));

    blocks.clear();
    EXPECT_TRUE(
        WriteTwoRouteTrip(graph, startRoutes, startRoutes, u"S", u"X", [&](const TripBlock& block) {
            EXPECT_TRUE(block.direct);
            blocks.emplace_back(block.text);
            return true;
        }));
    EXPECT_EQ(blocks, std::vector<CString>{u"Tuyến: 1\r\nS,X"});

    // No trip at all: the sink never hears of one.
    EXPECT_TRUE(WriteTwoRouteTrip(graph, endRoutes, startRoutes, u"T", u"S", [&](const TripBlock&) {
        ADD_FAILURE() << "a block for no trip";
        return true;
    }));
}

} // namespace

namespace {

// The rides behind the answer text: where each is boarded and left, for front ends that draw
// the trip. The direct trip's text starts at the line's first stop, its ride at the start.
TEST(FindTwoRouteTripRides, RidesNameTheBoardingAndAlightingStops) {
    // K -5-> S -5-> X -5-> E
    Network direct("5\tK-S-X-E\n");
    const TwoRouteTripRides one = FindTwoRouteTripRides(direct.graph, u"5", u"5", u"S", u"E", 10);
    ASSERT_TRUE(one.direct.has_value());
    EXPECT_EQ(one.direct->line->m_nNumber, 5);
    EXPECT_EQ(one.direct->board, 1);
    EXPECT_EQ(one.direct->alight, 3);
    EXPECT_TRUE(one.changes.empty());
    EXPECT_TRUE(SameText("Tuyến: 5\r\nK,S,X,E", Utf8(TwoRouteTripText(one))));

    // S -3-> A -3-> C ; B -8-> C -8-> E (change at C)
    Network change("3\tS-A-C\n8\tB-C-E\n");
    const TwoRouteTripRides two = FindTwoRouteTripRides(change.graph, u"3", u"8", u"S", u"E", 10);
    EXPECT_FALSE(two.direct.has_value());
    ASSERT_EQ(two.changes.size(), 1u);
    const auto& [first, second] = two.changes[0];
    EXPECT_EQ(first.line->m_nNumber, 3);
    EXPECT_EQ(first.line->m_stops[static_cast<std::size_t>(first.board)], u"S");
    EXPECT_EQ(first.line->m_stops[static_cast<std::size_t>(first.alight)], u"C");
    EXPECT_EQ(second.line->m_nNumber, 8);
    EXPECT_EQ(second.line->m_stops[static_cast<std::size_t>(second.board)], u"C");
    EXPECT_EQ(second.line->m_stops[static_cast<std::size_t>(second.alight)], u"E");
    EXPECT_TRUE(SameText("Lộ trình:\r\nTuyến: 3\r\nS,A,C\r\nChuyển tuyến: 8\r\nC,E\r\n",
                         Utf8(TwoRouteTripText(two))));

    const TwoRouteTripRides none = FindTwoRouteTripRides(change.graph, u"8", u"3", u"E", u"S", 10);
    EXPECT_FALSE(none.direct.has_value());
    EXPECT_TRUE(none.changes.empty());
    EXPECT_TRUE(TwoRouteTripText(none).empty());
}

} // namespace
