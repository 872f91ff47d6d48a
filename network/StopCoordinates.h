#pragma once

#include "base/CString.h"
#include "network/BusGraph.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Where the stops of a loaded network stand: the platforms of each stop (a stop may have several,
// the two sides of a road), read from the coordinates file beside each route file. A separate
// object from the network: the network loads as it always did, and a city without coordinates
// files simply has no platforms.
namespace BUS {

// One platform, in degrees (WGS 84 as the feeds give them).
struct Platform {
    double lat = 0;
    double lon = 0;
};

// The great-circle distance between two platforms in metres (haversine on a sphere of radius
// 6,371,000 m), rounded to the nearest metre.
int DistanceMetres(const Platform& a, const Platform& b);

// A latitude or longitude as the coordinates file writes it: a decimal number (white space
// around it and a leading "+" allowed), finite. Nothing for anything else. The range is not
// checked here.
std::optional<double> ParseDegrees(std::string_view text);

// The kinds of faults a coordinates file can have, as `check` names them.
namespace coordfault {
inline constexpr std::string_view kUnreadable = "coordinates-unreadable";    // the whole file
inline constexpr std::string_view kNoHeader = "coordinates-no-header";       // the whole file
inline constexpr std::string_view kShortRow = "coordinates-short-row";       // a row
inline constexpr std::string_view kUnknownStop = "coordinates-unknown-stop"; // a row
inline constexpr std::string_view kBadNumber = "coordinates-bad-number";     // a row
inline constexpr std::string_view kOutOfRange = "coordinates-out-of-range";  // a row
} // namespace coordfault

// A row (or a whole file) that gave no platform, and why.
struct CoordinateFault {
    std::size_t file = 0; // position of the route file in the list loaded
    long line = 0;        // from 1 (the header is line 1); 0 for the whole file
    std::string_view kind;
    std::string detail; // UTF-8, one line
};

class StopCoordinates {
public:
    // No platforms for no stops.
    StopCoordinates() = default;

    // Stops of the network the coordinates were read for (platforms or not).
    std::size_t StopCount() const { return m_first.empty() ? 0 : m_first.size() - 1; }
    // The platforms of stop `stop` (from 1), in file order; empty for a stop without any and for
    // a number that is no stop.
    std::span<const Platform> PlatformsOf(int stop) const;
    std::size_t PlatformCount() const { return m_platforms.size(); }
    // For each route file loaded: whether a coordinates file was found beside it.
    const std::vector<bool>& FilesFound() const { return m_found; }
    // Rows and files skipped, by file, then line.
    const std::vector<CoordinateFault>& Faults() const { return m_faults; }

    // Reads the coordinates of `graph` from the texts of its coordinates files, one per route
    // file in load order; a null entry is a route file without one. What a text holds:
    // - UTF-8, a leading order mark allowed; rows end with LF or CR LF; blank rows are skipped.
    // - Row 1 is the header: tab-separated column names, at least `name`, `lat` and `lon` in
    //   any order (white space around a name is ignored; other columns are ignored; of a
    //   repeated name the first counts). A text without them gives no platform and one
    //   kNoHeader fault.
    // - Every other row is one platform: the name is read as the route file loader reads a stop
    //   name (full stops removed, white space trimmed) and must then be a stop's exact name;
    //   `lat` and `lon` are decimal numbers (white space around them allowed), lat in -90..90,
    //   lon in -180..180. A row that lacks a column, names no stop, or has a number that does not
    //   parse or is out of range gives no platform and one fault.
    static StopCoordinates Read(const BusGraph& graph,
                                const std::vector<const std::string*>& texts);

    // Reads the coordinates file beside each route file of `routeFiles` (the list the network
    // was loaded from, in the same order): `CoordinatesPathFor` names it. A missing file is not
    // a fault; one that exists but cannot be read (not a regular file, a read error) is one
    // kUnreadable fault.
    static StopCoordinates Load(const BusGraph& graph, const std::vector<CString>& routeFiles);

private:
    std::vector<Platform> m_platforms; // by stop, then file order
    std::vector<std::size_t> m_first;  // stop k's platforms start at m_first[k - 1]; one more
    std::vector<bool> m_found;
    std::vector<CoordinateFault> m_faults;
};

// The coordinates file of a route file: "CITY.stops.tsv" beside "CITY.txt" (the ".txt" ending in
// any letter case); a route file whose name does not end so gets ".stops.tsv" appended.
CString CoordinatesPathFor(const CString& routeFile);

} // namespace BUS
