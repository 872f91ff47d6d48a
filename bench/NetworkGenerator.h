#pragma once

#include <cstdint>
#include <string>

// Generated route networks for benchmarks and stress tests: plausible Vietnamese stop names,
// routes with an outbound and a return line, stops shared between routes. The same options
// always give the same bytes.
namespace netgen {

struct Options {
    int routes = 150;      // each route has two lines, outbound and return
    int stops = 4000;      // stops to draw from (nearly all of them end up used)
    int stopsPerLine = 30; // stops of each line
    bool compact = false;  // stops separated by "-" instead of " - "
    std::uint64_t seed = 20261222;
};

// About 300 lines and 4,000 stops.
Options City();
// About 10,000 lines, 100,000 stops, 500,000 edges and 10 MB of UTF-16.
Options Large();

// The route file: UTF-16LE with an order mark, CR LF line ends.
std::string RouteFileBytes(const Options& options);
// Writes RouteFileBytes to `path`; false when it cannot be written.
bool WriteRouteFile(const std::string& path, const Options& options);

} // namespace netgen
