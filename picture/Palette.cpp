/*
 * Picks a route's colour by its number, weighs two colours by luminance to letter a badge in black
 * or white, and writes a colour as CSS text.
 */
#include "picture/Palette.h"

#include <cmath>

namespace picture {

Rgb RouteColour(int route) {
    // Signed so that the remainder below is too: against the unsigned size(), a route of -1 would
    // be converted first and miss index 6.
    const int size = static_cast<int>(kRoutePalette.size());
    // The remainder of a negative number is negative in C++; the page's JavaScript does the same
    // and adds the size back.
    const int index = ((route % size) + size) % size;
    return kRoutePalette[static_cast<std::size_t>(index)];
}

namespace {

double Linear(std::uint8_t channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

double RelativeLuminance(Rgb colour) {
    return 0.2126 * Linear(colour.r) + 0.7152 * Linear(colour.g) + 0.0722 * Linear(colour.b);
}

double ContrastRatio(Rgb a, Rgb b) {
    double la = RelativeLuminance(a);
    double lb = RelativeLuminance(b);
    if (la < lb) {
        std::swap(la, lb);
    }
    // Adding 0.05 keeps black from dividing by zero: white against black gives 1.05 / 0.05 = 21.
    return (la + 0.05) / (lb + 0.05);
}

Rgb BadgeTextColour(Rgb background) {
    return ContrastRatio(background, kBlack) >= ContrastRatio(background, kWhite) ? kBlack : kWhite;
}

std::string HexColour(Rgb colour) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex = "#";
    for (const std::uint8_t c : {colour.r, colour.g, colour.b}) {
        hex.push_back(kDigits[c >> 4]);
        hex.push_back(kDigits[c & 0xF]);
    }
    return hex;
}

} // namespace picture
