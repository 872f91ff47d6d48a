#pragma once

#include <array>
#include <cstdint>
#include <string>

// The colours of the pictures: one per route number, the text on a route's badge, and the few
// neutral colours around them. The rules are simple on purpose, so that the phone page can apply
// them in a few lines of JavaScript and draw a route in the colour the application gives it:
//
//   palette  = ["#332288", "#41A291", "#117733", "#999933", "#CC6677", "#882255", "#AA4499"]
//   colour   = palette[((route % 7) + 7) % 7]          (route: the signed route number)
//   badge text: "#000000" or "#FFFFFF", whichever has the higher contrast ratio on the colour
//               (WCAG 2 relative luminance; black wins a tie)
//
// Why these seven. They are Paul Tol's "muted" qualitative scheme, made to stay distinct for
// readers with any of the three common colour-vision deficiencies, without its two pale entries
// (light cyan and sand, 1.8:1 and 1.6:1 on white, meant for backgrounds), and with its teal
// darkened by 5 % (#44AA99 to #41A291). So every colour stands at 3:1 or more against the white
// page (the contrast asked of lines and symbols), and the badge text at 4.5:1 or more against
// its colour. No grey is among them: grey is the rest of the network on the map.
// Consecutive route numbers get different colours; a colour repeats every seven numbers, so two
// rides of one trip may share it, and the badge's number is what tells routes apart.
namespace picture {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr std::array<Rgb, 7> kRoutePalette = {{
    {0x33, 0x22, 0x88}, // indigo
    {0x41, 0xA2, 0x91}, // teal
    {0x11, 0x77, 0x33}, // green
    {0x99, 0x99, 0x33}, // olive
    {0xCC, 0x66, 0x77}, // rose
    {0x88, 0x22, 0x55}, // wine
    {0xAA, 0x44, 0x99}, // purple
}};

inline constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};
inline constexpr Rgb kBlack{0x00, 0x00, 0x00};
inline constexpr Rgb kInk{0x1A, 0x1A, 0x1A};         // names and texts
inline constexpr Rgb kMutedInk{0x55, 0x55, 0x55};    // details under a name; walks
inline constexpr Rgb kNetworkGrey{0xC4, 0xC4, 0xC4}; // the routes not chosen, on the map

// The colour of route `route`: kRoutePalette[route mod 7], the remainder taken non-negative.
Rgb RouteColour(int route);

// The relative luminance of a colour (WCAG 2: sRGB channels linearised, weighted 0.2126,
// 0.7152, 0.0722), from 0 for black to 1 for white.
double RelativeLuminance(Rgb colour);
// (L1 + 0.05) / (L2 + 0.05) with L1 the lighter of the two: from 1 (equal) to 21.
double ContrastRatio(Rgb a, Rgb b);
// The text colour on a badge of colour `background`: black or white, the one with the higher
// contrast (black on a tie). Either reaches at least 4.58:1 on any colour.
Rgb BadgeTextColour(Rgb background);

// "#RRGGBB", upper case, as CSS writes it.
std::string HexColour(Rgb colour);

} // namespace picture
