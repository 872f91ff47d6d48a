// The route colours: readable badges, lines that stand out on white, the same colour for a route
// every time.
#include "picture/Palette.h"

#include "testing/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

using picture::BadgeTextColour;
using picture::ContrastRatio;
using picture::HexColour;
using picture::kRoutePalette;
using picture::Rgb;
using picture::RouteColour;

class PaletteEntry : public ::testing::TestWithParam<std::size_t> {};

TEST_P(PaletteEntry, BadgeTextReadsAndLineStandsOutOnWhite) {
    const Rgb colour = kRoutePalette[GetParam()];
    SCOPED_TRACE(HexColour(colour));
    // Text on a badge: the normal-text threshold.
    EXPECT_GE(ContrastRatio(BadgeTextColour(colour), colour), 4.5);
    // A route's line and badge on the white page: the threshold for graphical objects.
    EXPECT_GE(ContrastRatio(colour, picture::kWhite), 3.0);
    // Set apart from the grey of the routes not chosen on the map.
    EXPECT_GE(ContrastRatio(colour, picture::kNetworkGrey), 1.5);
}

INSTANTIATE_TEST_SUITE_P(RoutePalette, PaletteEntry,
                         ::testing::Range<std::size_t>(0, kRoutePalette.size()),
                         [](const ::testing::TestParamInfo<std::size_t>& row) {
                             return HexColour(kRoutePalette[row.param]).substr(1);
                         });

TEST(RoutePalette, EntriesAreDistinct) {
    std::set<std::string> seen;
    for (const Rgb colour : kRoutePalette) {
        EXPECT_TRUE(seen.insert(HexColour(colour)).second) << HexColour(colour);
    }
}

TEST(RouteColours, SameForOneNumberAndDifferentForNeighbours) {
    for (int route = -30; route <= 300; ++route) {
        SCOPED_TRACE(route);
        EXPECT_EQ(RouteColour(route), RouteColour(route + 7));
        EXPECT_NE(RouteColour(route), RouteColour(route + 1));
    }
    // The rule the phone page repeats: the remainder taken non-negative.
    EXPECT_EQ(RouteColour(0), kRoutePalette[0]);
    EXPECT_EQ(RouteColour(8), kRoutePalette[1]);
    EXPECT_EQ(RouteColour(-1), kRoutePalette[6]);
    EXPECT_EQ(RouteColour(-7), kRoutePalette[0]);
    EXPECT_EQ(RouteColour(INT32_MIN),
              kRoutePalette[static_cast<std::size_t>(((INT32_MIN % 7) + 7) % 7)]);
    EXPECT_EQ(RouteColour(INT32_MAX), kRoutePalette[static_cast<std::size_t>(INT32_MAX % 7)]);
}

TEST(Contrast, MatchesTheKnownRatios) {
    EXPECT_NEAR(ContrastRatio(picture::kBlack, picture::kWhite), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(picture::kWhite, picture::kBlack), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(picture::kWhite, picture::kWhite), 1.0, 1e-9);
    // #777777 on white is the well-known near miss of 4.5:1; #767676 the first grey to pass.
    EXPECT_NEAR(ContrastRatio({0x77, 0x77, 0x77}, picture::kWhite), 4.48, 0.005);
    EXPECT_GE(ContrastRatio({0x76, 0x76, 0x76}, picture::kWhite), 4.5);
    EXPECT_NEAR(ContrastRatio({0xFF, 0x00, 0x00}, picture::kWhite), 4.0, 0.005);
}

TEST(Contrast, BadgeTextIsTheBetterOfBlackAndWhite) {
    EXPECT_EQ(BadgeTextColour(picture::kWhite), picture::kBlack);
    EXPECT_EQ(BadgeTextColour(picture::kBlack), picture::kWhite);
    // Whatever the colour, the better of the two reaches 4.5:1 (the worst case is about 4.58).
    double worst = 21;
    for (int v = 0; v < 256 * 256 * 256; v += 97) {
        const Rgb colour{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                         static_cast<std::uint8_t>(v)};
        worst = std::min(worst, ContrastRatio(BadgeTextColour(colour), colour));
    }
    EXPECT_GE(worst, 4.5);
}

// The phone page colours routes from its own copy of the palette: it must be this one, in this
// order, so that a route has one colour on the phone and in the application.
TEST(RoutePalette, ThePhonePageHasTheSameColours) {
    const std::filesystem::path file = std::filesystem::path(NALVO_SOURCE_DIR) / "web" / "strip.js";
    const std::string script = testsupport::ReadFileBytes(file);
    ASSERT_FALSE(script.empty()) << "cannot read " << file;
    const std::size_t start = script.find("const PALETTE = [");
    ASSERT_NE(start, std::string::npos);
    const std::size_t end = script.find(']', start);
    ASSERT_NE(end, std::string::npos);
    std::vector<std::string> page;
    const std::string list = script.substr(start, end - start);
    for (std::size_t at = list.find('#'); at != std::string::npos; at = list.find('#', at + 1)) {
        page.push_back(list.substr(at, 7));
    }
    std::vector<std::string> application;
    for (const Rgb c : kRoutePalette) {
        application.push_back(HexColour(c));
    }
    EXPECT_EQ(page, application);
}

TEST(Colours, WrittenAsCss) {
    EXPECT_EQ(HexColour({0x33, 0x22, 0x88}), "#332288");
    EXPECT_EQ(HexColour({0, 0x0A, 0xFF}), "#000AFF");
}

} // namespace
