// Bytes as a coordinates file beside a route file: read, then its platforms and faults checked
// against the rows, and the planner's walk links (from its grid) checked against the links of
// every platform pair.
//
// Input: two header bytes, then the text. Header 0 (flags): bits 0-1 the mode of the route file
// (FuzzSupport.h). Header 1: the walk radius, in steps of 8 m (0 to 2,040 m). The text is
// ROUTES, a NUL byte, COORDINATES; without a NUL byte it is COORDINATES alone, over a small
// fixed network.
#include "fuzz/FuzzSupport.h"
#include "network/BusGraph.h"
#include "network/StopCoordinates.h"
#include "testing/LiteralPlanner.h"
#include "trip/JourneyPlanner.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using fuzz::Fail;
using fuzz::Require;

constexpr std::size_t kHeader = 2;
// The literal links compare every pair of platforms of every pair of stops.
constexpr std::size_t kMaxStops = 64;
constexpr std::size_t kMaxPlatforms = 256;

// Names with full stops, padding and marks, as the reader must clean them.
constexpr std::string_view kFixedRoutes =
    "1\tB\xE1\xBA\xBFn Th\xC3\xA0nh - Q.1 - Ch\xE1\xBB\xA3 L\xE1\xBB\x9Bn\n"
    "2\tQ1 - S\xC3\xA2n bay -  Tr\xC6\xB0\xE1\xBB\x9Dng \n";

// Rows of the text after the header row that are not blank, as the reader cuts them.
std::size_t DataRows(std::string_view text, bool& hasHeader) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    std::size_t rows = 0;
    std::size_t line = 0;
    std::size_t from = 0;
    hasHeader = false;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view row = text.substr(from, end - from);
        from = end + 1;
        ++line;
        if (line == 1) {
            hasHeader = true;
            continue;
        }
        if (row.find_first_not_of(" \t\r") != std::string_view::npos) {
            ++rows;
        }
    }
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::Input input(data, size, kHeader);
    static fuzz::MemoryFile memory;
    const std::string_view text = input.Text();
    const std::size_t nul = text.find('\0');
    const std::string_view routes =
        nul == std::string_view::npos ? kFixedRoutes : text.substr(0, nul);
    const std::string coordinates(nul == std::string_view::npos ? text : text.substr(nul + 1));
    memory.Write(std::string(fuzz::Prefix(fuzz::ModeOf(input.Flags()))) + std::string(routes));
    BUS::BusGraph graph;
    graph.Load(memory.Path());
    const std::size_t stops = graph.m_stopNames.size();

    const BUS::StopCoordinates c = BUS::StopCoordinates::Read(graph, {&coordinates});
    Require(c.StopCount() == stops, "the coordinates cover another number of stops");
    Require(c.FilesFound().size() == 1 && c.FilesFound()[0], "the file is not marked found");
    std::size_t platforms = 0;
    for (int s = 1; s <= static_cast<int>(stops); ++s) {
        for (const BUS::Platform& p : c.PlatformsOf(s)) {
            Require(std::isfinite(p.lat) && std::isfinite(p.lon) && std::fabs(p.lat) <= 90 &&
                        std::fabs(p.lon) <= 180,
                    "a platform outside the earth's degrees");
            ++platforms;
        }
    }
    Require(platforms == c.PlatformCount(), "the platforms by stop do not add up");
    Require(c.PlatformsOf(0).empty() && c.PlatformsOf(static_cast<int>(stops) + 1).empty(),
            "platforms for a number that is no stop");

    // Every row that is not blank gives a platform or a fault; a bad header, one fault alone.
    bool hasHeader = false;
    const std::size_t rows = DataRows(coordinates, hasHeader);
    long lastLine = 1;
    for (const BUS::CoordinateFault& f : c.Faults()) {
        Require(f.file == 0, "a fault of another file");
        if (f.kind == BUS::coordfault::kNoHeader) {
            Require(c.Faults().size() == 1 && platforms == 0 && f.line == 0,
                    "a file without its header still gave rows");
            continue;
        }
        Require(f.line > lastLine, "faults out of line order");
        lastLine = f.line;
    }
    const bool badHeader =
        !c.Faults().empty() && c.Faults().front().kind == BUS::coordfault::kNoHeader;
    if (!badHeader) {
        Require(hasHeader, "a file without a header row read as having one");
        if (rows != platforms + c.Faults().size()) {
            Fail("rows lost", std::to_string(rows) + " rows, " + std::to_string(platforms) +
                                  " platforms, " + std::to_string(c.Faults().size()) + " faults");
        }
    }

    // The grid finds exactly the links that all pairs give.
    if (stops > kMaxStops || platforms > kMaxPlatforms) {
        return 0;
    }
    const int radius = 8 * input.Header(1);
    const trip::PlannerNetwork network(graph, c, {}, radius);
    const literal::Links links(graph, c, {}, radius);
    for (int a = 1; a <= static_cast<int>(stops); ++a) {
        std::size_t expected = 0;
        for (int b = 1; b <= static_cast<int>(stops); ++b) {
            expected += links.Metres(a, b).has_value() ? 1 : 0;
        }
        Require(network.LinksOf(a).size() == expected, "the grid found another number of links");
        for (const trip::WalkLink& link : network.LinksOf(a)) {
            if (links.Metres(a, link.to) != link.metres) {
                Fail("a link differs from all pairs' one", std::to_string(a) + " to " +
                                                               std::to_string(link.to) + ": " +
                                                               std::to_string(link.metres) + " m");
            }
        }
    }
    return 0;
}
