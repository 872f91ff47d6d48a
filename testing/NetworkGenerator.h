#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Generated route networks for benchmarks and stress tests: plausible Vietnamese stop names,
// routes with an outbound and a return line, stops shared between routes. The same options
// always give the same bytes.
namespace netgen {

// A small fixed random generator (splitmix64): the standard distributions differ between
// libraries, and generated data must be the same on every machine.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

private:
    std::uint64_t m_state;
};

struct Options {
    int routes = 150;      // each route has two lines, outbound and return
    int stops = 4000;      // names to draw the stops from (not all of them end up used)
    int stopsPerLine = 30; // stops of each line
    bool compact = false;  // stops separated by "-" instead of " - "
    std::uint64_t seed = 20261222;
};

// 300 lines and 4,009 stops (drawn from 7,000 names), 11,700 edges.
Options City();
// 10,000 lines and 91,680 stops (drawn from 100,000 names), 490,000 edges, 13.7 MB of UTF-16.
Options Large();

// Each route's outbound stops as name numbers; its return line is the same stops reversed.
std::vector<std::vector<int>> RouteStops(const Options& options);

// The route file: UTF-16LE with an order mark, CR LF line ends.
std::string RouteFileBytes(const Options& options);

// Where the stops of RouteFileBytes(options) stand: the stops laid along a Hilbert curve over a
// grid of 110-metre cells in southern Việt Nam, in the order the generator draws them, so that a
// route, which wanders through nearby stops of that order, runs through nearby places (about
// 40 km across for the large network). Each point is moved up to 35 m off its cell's middle.
struct StopPlace {
    std::u16string name;
    double lat = 0;
    double lon = 0;
};
std::vector<StopPlace> StopPlaces(const Options& options);
// The same places as the coordinates file beside the route file: UTF-8, a header "name\tlat\tlon",
// one row per stop.
std::string CoordinatesFileText(const Options& options);
// Writes RouteFileBytes to `path`; false when it cannot be written.
bool WriteRouteFile(const std::string& path, const Options& options);

// Another coordinates file for the route file, of towns rather than one even spread, for the
// journey planner's walks: one row per platform of the stops the lines use, the stops in
// clusters of 600 consecutive name numbers, each a town 6 km across, towns 6.5 km apart on a
// square grid near Hồ Chí Minh City; a third of the stops have a second platform 15 to 40 m
// from the first.
std::string ClusteredCoordinatesFileText(const Options& options);
bool WriteClusteredCoordinatesFile(const std::string& path, const Options& options);

} // namespace netgen
