#pragma once

#include "network/BusGraph.h"

#include <functional>
#include <string>
#include <vector>

// Small random networks with coordinates for checking the journey planner against the literal
// one: lines over a few stops (shared stops, loops, a stop twice on a line), stops whose names
// differ in letter case only (one place), platforms in clusters at distances around the walk
// radius (exactly on it, a metre either side), stops without platforms, lines no other line
// meets. The tests draw the choices from a seeded generator, the fuzz target from its bytes.
namespace journeycases {

struct Case {
    std::string routes;      // the route file's lines, UTF-8, "\n" line ends
    std::string coordinates; // the coordinates file, UTF-8
    int radius = 0;          // metres
    int maxChanges = 0;
};

// `below(n)` gives a number in 0 .. n - 1 (n >= 1).
Case Make(const std::function<int(int)>& below);

// One place id per stop of `graph`: names equal once ASCII letters are lower-cased are one
// place. (The generated names are ASCII, so this is the same-place rule for them.)
std::vector<int> AsciiPlaces(const BUS::BusGraph& graph);

} // namespace journeycases
