#include "trip/JourneyPlanner.h"

#include "testing/JourneyCases.h"
#include "testing/LiteralPlanner.h"
#include "testing/NetworkChecks.h"
#include "testing/NetworkGenerator.h"
#include "testing/TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <stdexcept>

namespace {

using testsupport::CaseName;
using testsupport::TempDir;
using testsupport::U;
using testsupport::Utf8;

// Metres per degree of latitude on the planner's sphere: along a meridian a walk is exactly the
// difference of the platforms' positions.
constexpr double kMetresPerDegree = 6371000.0 * 3.14159265358979323846 / 180.0;

// A network, its coordinates and its planner form, from the texts of its two files.
struct Fixture {
    TempDir dir;
    BUS::BusGraph graph;
    BUS::StopCoordinates coordinates;
    std::vector<int> places;

    Fixture(const std::string& routes, const std::string& coordinatesText) {
        testsupport::LoadText(graph, dir.Path(), routes);
        coordinates = BUS::StopCoordinates::Read(graph, {&coordinatesText});
        places = journeycases::AsciiPlaces(graph);
    }

    int Stop(std::string_view name) const {
        const CString wanted = U(name);
        for (std::size_t i = 0; i < graph.m_stopNames.size(); ++i) {
            if (graph.m_stopNames[i] == wanted) {
                return static_cast<int>(i) + 1;
            }
        }
        ADD_FAILURE() << "no stop " << name;
        return 0;
    }
    std::string Name(int stop) const {
        return Utf8(graph.m_stopNames[static_cast<std::size_t>(stop - 1)]);
    }

    // "2 rides, 940 s: 1 A>B | walk 400 B>C | 2 C>D"
    std::string Describe(const trip::Option& option) const {
        std::string out = std::to_string(option.rides) +
                          (option.rides == 1 ? " ride, " : " rides, ") +
                          std::to_string(option.seconds) + " s:";
        const char* sep = " ";
        for (const trip::Leg& leg : option.legs) {
            out += sep;
            sep = " | ";
            if (const auto* ride = std::get_if<trip::Ride>(&leg)) {
                const BUS::BusPath& line = *graph.m_paths[static_cast<std::size_t>(ride->line)];
                out += std::to_string(ride->route) + " " +
                       Utf8(line.m_stops[static_cast<std::size_t>(ride->board)]) + ">" +
                       Utf8(line.m_stops[static_cast<std::size_t>(ride->alight)]);
            } else {
                const auto& walk = std::get<trip::Walk>(leg);
                out += "walk " + std::to_string(walk.metres) + " " + Name(walk.from) + ">" +
                       Name(walk.to);
            }
        }
        return out;
    }
};

// A coordinates file from rows of name, metres north and metres east of 10.75 N 106.65 E.
struct Spot {
    const char* name;
    double north;
    double east = 0;
};
std::string CoordinatesText(const std::vector<Spot>& spots) {
    std::string text = "name\tlat\tlon\n";
    for (const Spot& s : spots) {
        constexpr double kLat = 10.75;
        const double lat = kLat + s.north / kMetresPerDegree;
        const double lon =
            106.65 + s.east / (kMetresPerDegree * std::cos(kLat * 3.14159265358979323846 / 180));
        char row[120];
        std::snprintf(row, sizeof row, "%s\t%.10f\t%.10f\n", s.name, lat, lon);
        text += row;
    }
    return text;
}

// ---- The rules, on drawn networks ----

struct RuleCase {
    const char* name;
    const char* routes;
    std::vector<Spot> spots;
    const char* from;
    const char* to;
    int maxChanges;
    int radius;
    std::vector<std::string> expected; // the options, described
};

void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

class PlannerRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(PlannerRules, GivesTheOptions) {
    const RuleCase& c = GetParam();
    const Fixture f(c.routes, CoordinatesText(c.spots));
    const trip::PlannerNetwork network(f.graph, f.coordinates, f.places, c.radius);
    std::vector<std::string> got;
    for (const trip::Option& option :
         trip::Plan(network, f.Stop(c.from), f.Stop(c.to), c.maxChanges, c.radius)) {
        got.push_back(f.Describe(option));
    }
    EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Drawn, PlannerRules,
    ::testing::Values(
        // A -1-> B -1-> C -2-> D, and D stands 200 m from C: walking beats a change (420 s).
        RuleCase{"WalkCheaperThanChange",
                 "1\tA - B - C\n2\tC - D\n",
                 {{"C", 0}, {"D", 200}},
                 "A",
                 "D",
                 3,
                 400,
                 {"1 ride, 440 s: 1 A>C | walk 200 C>D"}},
        // The same with 450 m to walk: the change is cheaper, and comes second.
        RuleCase{"ChangeCheaperThanLongWalk",
                 "1\tA - B - C\n2\tC - D\n",
                 {{"C", 0}, {"D", 450}},
                 "A",
                 "D",
                 3,
                 500,
                 {"1 ride, 690 s: 1 A>C | walk 450 C>D", "2 rides, 660 s: 1 A>C | 2 C>D"}},
        // A -1-> x1 ... x6 -1-> D is 7 stops; A -2-> M -3-> D is 2 stops and a change.
        RuleCase{"ExtraRideCheaper",
                 "1\tA - x1 - x2 - x3 - x4 - x5 - x6 - D\n2\tA - M\n3\tM - D\n",
                 {},
                 "A",
                 "D",
                 3,
                 400,
                 {"1 ride, 840 s: 1 A>D", "2 rides, 540 s: 2 A>M | 3 M>D"}},
        // Three short rides beat two long ones, which beat one longer still.
        RuleCase{"ThirdRideCheaperStill",
                 "1\tA - a1 - a2 - a3 - a4 - a5 - a6 - a7 - a8 - a9 - a10 - a11 - D\n"
                 "2\tA - b1 - b2 - b3 - M\n3\tM - c1 - c2 - c3 - D\n"
                 "4\tA - P\n5\tP - Q\n6\tQ - D\n",
                 {},
                 "A",
                 "D",
                 3,
                 400,
                 {"1 ride, 1440 s: 1 A>D", "2 rides, 1260 s: 2 A>M | 3 M>D",
                  "3 rides, 960 s: 4 A>P | 5 P>Q | 6 Q>D"}},
        // No more changes than asked: the same network with none allowed.
        RuleCase{"MaxChangesCutsTheRest",
                 "1\tA - x1 - x2 - x3 - x4 - x5 - x6 - D\n2\tA - M\n3\tM - D\n",
                 {},
                 "A",
                 "D",
                 0,
                 400,
                 {"1 ride, 840 s: 1 A>D"}},
        // As many changes as an int holds: every option, as with a few (the rounds end when
        // nothing improves).
        RuleCase{"AnyNumberOfChanges",
                 "2\tA - b1 - b2 - b3 - M\n3\tM - c1 - c2 - c3 - D\n"
                 "4\tA - P\n5\tP - Q\n6\tQ - D\n",
                 {},
                 "A",
                 "D",
                 std::numeric_limits<int>::max(),
                 400,
                 {"2 rides, 1260 s: 2 A>M | 3 M>D", "3 rides, 960 s: 4 A>P | 5 P>Q | 6 Q>D"}},
        // A -1-> Ben, ben -2-> D: "Ben" and "ben" are one place, joined by a walk of 0 m.
        RuleCase{"ZeroMetreChangeBetweenVariants",
                 "1\tA - Ben\n2\tben - D\n",
                 {},
                 "A",
                 "D",
                 3,
                 400,
                 {"2 rides, 540 s: 1 A>Ben | walk 0 Ben>ben | 2 ben>D"}},
        RuleCase{"ZeroMetreWalkAloneBetweenVariants",
                 "1\tA - Ben\n2\tben - D\n",
                 {},
                 "Ben",
                 "ben",
                 3,
                 400,
                 {"0 rides, 0 s: walk 0 Ben>ben"}},
        RuleCase{"ZeroMetreWalkEvenWithRadiusZero",
                 "1\tA - Ben\n2\tben - D\n",
                 {},
                 "A",
                 "D",
                 3,
                 0,
                 {"2 rides, 540 s: 1 A>Ben | walk 0 Ben>ben | 2 ben>D"}},
        // Two stops with platforms at one point are 0 m apart, within any radius.
        RuleCase{"CoincidentPlatformsRadiusZero",
                 "1\tA - B\n2\tC - D\n",
                 {{"B", 0}, {"C", 0}},
                 "A",
                 "D",
                 3,
                 0,
                 {"2 rides, 540 s: 1 A>B | walk 0 B>C | 2 C>D"}},
        // A -1-> B ~ C -2-> D with B and C 400 m apart: within a radius of 400 m ...
        RuleCase{"RadiusBoundaryExactly",
                 "1\tA - B\n2\tC - D\n",
                 {{"B", 0}, {"C", 400}},
                 "A",
                 "D",
                 3,
                 400,
                 {"2 rides, 940 s: 1 A>B | walk 400 B>C | 2 C>D"}},
        RuleCase{"RadiusBoundaryOneMetreInside",
                 "1\tA - B\n2\tC - D\n",
                 {{"B", 0}, {"C", 399}},
                 "A",
                 "D",
                 3,
                 400,
                 {"2 rides, 939 s: 1 A>B | walk 399 B>C | 2 C>D"}},
        // ... and not at 401 m.
        RuleCase{"RadiusBoundaryOneMetreOutside",
                 "1\tA - B\n2\tC - D\n",
                 {{"B", 0}, {"C", 401}},
                 "A",
                 "D",
                 3,
                 400,
                 {}},
        // The walk is rounded to the metre before it is compared with the radius.
        RuleCase{"RadiusBoundaryRoundedDown",
                 "1\tA - B\n2\tC - D\n",
                 {{"B", 0}, {"C", 400.4}},
                 "A",
                 "D",
                 3,
                 400,
                 {"2 rides, 940 s: 1 A>B | walk 400 B>C | 2 C>D"}},
        RuleCase{"RadiusBoundaryRoundedUp",
                 "1\tA - B\n2\tC - D\n",
                 {{"B", 0}, {"C", 400.6}},
                 "A",
                 "D",
                 3,
                 400,
                 {}},
        // B has platforms on both sides of the road; the nearer one counts.
        RuleCase{"NearestPlatformPairCounts",
                 "1\tA - B\n2\tC - D\n",
                 {{"B", 0}, {"B", 0, 30}, {"C", 0, 130}, {"C", 900}},
                 "A",
                 "D",
                 3,
                 400,
                 {"2 rides, 640 s: 1 A>B | walk 100 B>C | 2 C>D"}},
        // A walk to the first stop and from the last one: S ~ A -1-> B ~ T.
        RuleCase{"WalksAtBothEnds",
                 "1\tA - B\n2\tS - x\n3\ty - T\n",
                 {{"S", 0}, {"A", 50}, {"B", 5000}, {"T", 5070}},
                 "S",
                 "T",
                 3,
                 400,
                 {"1 ride, 240 s: walk 50 S>A | 1 A>B | walk 70 B>T"}},
        // Two walks in a row are never one trip: S ~ M ~ T, 300 m each, radius 400.
        RuleCase{"NoTwoWalksInARow",
                 "1\tS - x\n2\tM - y\n3\tz - T\n",
                 {{"S", 0}, {"M", 300}, {"T", 600}},
                 "S",
                 "T",
                 3,
                 400,
                 {}},
        // A walk alone, and a ride that is cheaper than it.
        RuleCase{"WalkAloneThenRide",
                 "1\tA - D\n",
                 {{"A", 0}, {"D", 350}},
                 "A",
                 "D",
                 3,
                 400,
                 {"0 rides, 350 s: walk 350 A>D", "1 ride, 120 s: 1 A>D"}},
        // A ride never runs backwards: D -1-> A only.
        RuleCase{"RideOnlyForwards", "1\tD - A\n", {}, "A", "D", 3, 400, {}},
        // A loop line: L -7-> M -7-> N -7-> L -7-> P; from N to P rides through the loop's end.
        RuleCase{
            "LoopLine", "7\tL - M - N - L - P\n", {}, "N", "P", 3, 400, {"1 ride, 240 s: 7 N>P"}},
        RuleCase{"StartIsEnd", "1\tA - B\n", {}, "A", "A", 3, 400, {}}),
    CaseName());

TEST(Planner, RefusesRequestsOutsideItsLinks) {
    const Fixture f("1\tA - B\n", "");
    const trip::PlannerNetwork network(f.graph, f.coordinates, f.places, 300);
    EXPECT_THROW(trip::Plan(network, 1, 2, -1, 300), std::invalid_argument);
    EXPECT_THROW(trip::Plan(network, 1, 2, 3, -1), std::invalid_argument);
    EXPECT_THROW(trip::Plan(network, 1, 2, 3, 301), std::invalid_argument);
    EXPECT_NO_THROW(trip::Plan(network, 1, 2, 3, 300));
    // Numbers that are no stops give no option.
    EXPECT_TRUE(trip::Plan(network, 0, 2, 3, 300).empty());
    EXPECT_TRUE(trip::Plan(network, 1, 3, 3, 300).empty());
    EXPECT_TRUE(trip::Plan(network, -5, 2, 3, 300).empty());
}

TEST(Planner, RefusesPlacesOrCoordinatesOfAnotherNetwork) {
    const Fixture f("1\tA - B\n", "name\tlat\tlon\nA\t10\t106\n");
    const Fixture other("1\tA - B - C\n", "name\tlat\tlon\nC\t10\t106\n");
    const std::vector<int> threePlaces = {0, 1, 2};
    EXPECT_THROW(trip::PlannerNetwork(f.graph, f.coordinates, threePlaces, 400),
                 std::invalid_argument);
    EXPECT_THROW(trip::PlannerNetwork(f.graph, other.coordinates, f.places, 400),
                 std::invalid_argument);
    EXPECT_THROW(trip::PlannerNetwork(f.graph, f.coordinates, f.places, -1), std::invalid_argument);
    // No coordinates at all is fine: only same-place links.
    EXPECT_NO_THROW(trip::PlannerNetwork(f.graph, BUS::StopCoordinates(), {}, 400));
}

// ---- Against the literal planner, on generated networks ----

// The situations the generator must make, or the comparison proves little.
struct Seen {
    bool walkAlone = false;
    bool threeOptions = false;
    bool walkBetweenRides = false;
    bool walkAtStart = false;
    bool walkAtEnd = false;
    bool zeroMetreWalk = false;
    bool linkAtRadius = false;
    bool noLinkAtRadiusPlusOne = false;
    bool unreachable = false;
    bool ridesUpToTheLimit = false; // K = 4 and an option of 5 rides
    bool rideThroughRepeatedStop = false;
    bool narrowerRadius = false;
};

// The walk links must be those of all platform pairs, with the same metres.
void ExpectSameLinks(const trip::PlannerNetwork& network, const literal::Links& links,
                     std::size_t stops, int radius, const std::string& where) {
    for (int a = 1; a <= static_cast<int>(stops); ++a) {
        std::set<std::pair<int, int>> fast;
        for (const trip::WalkLink& link : network.LinksOf(a)) {
            if (link.metres <= radius) {
                fast.emplace(link.to, link.metres);
            }
        }
        std::set<std::pair<int, int>> plain;
        for (int b = 1; b <= static_cast<int>(stops); ++b) {
            if (const std::optional<int> m = links.Metres(a, b)) {
                plain.emplace(b, *m);
            }
        }
        ASSERT_EQ(fast, plain) << where << ", links of stop " << a;
    }
}

TEST(PlannerAgainstLiteral, SameOptionsOnGeneratedNetworks) {
    Seen seen;
    netgen::Random random(20261222);
    const auto below = [&](int n) { return random.Below(n); };
    for (int round = 0; round < 400; ++round) {
        const journeycases::Case c = journeycases::Make(below);
        const std::string where = "case " + std::to_string(round) + "\n" + c.routes;
        const Fixture f(c.routes, c.coordinates);
        const trip::PlannerNetwork network(f.graph, f.coordinates, f.places, c.radius);
        // Now and then a walk radius below the one the links were built for.
        const int radius = round % 5 == 4 ? c.radius / 2 : c.radius;
        seen.narrowerRadius |= radius < c.radius && radius > 0;
        const literal::Links links(f.graph, f.coordinates, f.places, radius);
        const std::size_t stops = f.graph.m_stopNames.size();
        ExpectSameLinks(network, links, stops, radius, where);

        for (int a = 1; a <= static_cast<int>(stops); ++a) {
            for (const BUS::Platform& p : f.coordinates.PlatformsOf(a)) {
                for (int b = 1; b <= static_cast<int>(stops); ++b) {
                    for (const BUS::Platform& q : f.coordinates.PlatformsOf(b)) {
                        const int d = BUS::DistanceMetres(p, q);
                        seen.linkAtRadius |=
                            a != b && radius > 0 && d == radius && links.Metres(a, b) == radius;
                        seen.noLinkAtRadiusPlusOne |=
                            a != b && radius > 0 && d == radius + 1 && !links.Metres(a, b);
                    }
                }
            }
        }

        for (int from = 1; from <= static_cast<int>(stops); ++from) {
            const std::vector<std::vector<literal::Cost>> expected =
                literal::OptionsFrom(f.graph, links, from, c.maxChanges);
            for (int to = 1; to <= static_cast<int>(stops); ++to) {
                const std::vector<trip::Option> options =
                    trip::Plan(network, from, to, c.maxChanges, radius);
                std::vector<literal::Cost> costs;
                for (const trip::Option& o : options) {
                    costs.push_back({o.rides, o.seconds});
                    const std::string fault = literal::OptionFault(f.graph, links, from, to, o);
                    ASSERT_EQ(fault, "")
                        << where << "from " << from << " to " << to << ": " << f.Describe(o);
                }
                ASSERT_EQ(costs, expected[static_cast<std::size_t>(to)])
                    << where << "from " << f.Name(from) << " to " << f.Name(to) << ", K "
                    << c.maxChanges << ", radius " << radius;

                seen.unreachable |= from != to && options.empty();
                seen.threeOptions |= options.size() >= 3;
                for (const trip::Option& o : options) {
                    seen.walkAlone |= o.rides == 0;
                    seen.ridesUpToTheLimit |= c.maxChanges == 4 && o.rides == 5;
                    for (std::size_t k = 0; k < o.legs.size(); ++k) {
                        const auto* walk = std::get_if<trip::Walk>(&o.legs[k]);
                        if (walk == nullptr) {
                            const auto& ride = std::get<trip::Ride>(o.legs[k]);
                            const auto& line = f.graph.m_paths[static_cast<std::size_t>(ride.line)];
                            for (int j = ride.board; j < ride.alight; ++j) {
                                seen.rideThroughRepeatedStop |=
                                    line->m_stops[static_cast<std::size_t>(j)] ==
                                    line->m_stops[static_cast<std::size_t>(j) + 1];
                            }
                            continue;
                        }
                        seen.zeroMetreWalk |= walk->metres == 0;
                        if (o.rides == 0) {
                            continue;
                        }
                        seen.walkAtStart |= k == 0;
                        seen.walkAtEnd |= k + 1 == o.legs.size();
                        seen.walkBetweenRides |= k > 0 && k + 1 < o.legs.size();
                    }
                }
            }
        }
    }
    EXPECT_TRUE(seen.walkAlone);
    EXPECT_TRUE(seen.threeOptions);
    EXPECT_TRUE(seen.walkBetweenRides);
    EXPECT_TRUE(seen.walkAtStart);
    EXPECT_TRUE(seen.walkAtEnd);
    EXPECT_TRUE(seen.zeroMetreWalk);
    EXPECT_TRUE(seen.linkAtRadius);
    EXPECT_TRUE(seen.noLinkAtRadiusPlusOne);
    EXPECT_TRUE(seen.unreachable);
    EXPECT_TRUE(seen.ridesUpToTheLimit);
    EXPECT_TRUE(seen.rideThroughRepeatedStop);
    EXPECT_TRUE(seen.narrowerRadius);
}

} // namespace
