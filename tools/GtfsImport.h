#pragma once

#include "base/CString.h"
#include "tools/FeedSource.h"
#include "tools/OutputFiles.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Turns a GTFS feed into a route file: one line per route and direction, the stops of its most
// frequent stop pattern, routes by number.
namespace tools {

struct ImportedRoute {
    int number = 0;
    std::string routeId;
    std::string shortName;
    std::string longName;
    // Outbound line first, then the return line (or further directions), each in travel order.
    std::vector<std::vector<CString>> lines;
};

// A GTFS stop that a written line uses, for the coordinates file beside the route file.
struct ImportedPlatform {
    CString name; // as the route file writes it
    std::string stopId;
    double lat = 0;
    double lon = 0;
};

struct GtfsImport {
    std::vector<ImportedRoute> routes; // ascending by number
    // Every stop of stops.txt (in its order) that a trip on a written stop pattern calls at and
    // that has a usable stop_lat and stop_lon.
    std::vector<ImportedPlatform> platforms;
    // What was read.
    std::size_t feedRoutes = 0;
    std::size_t feedTrips = 0;
    std::size_t feedStops = 0;
    std::size_t feedStopTimes = 0;
    // What was dropped or changed, and why: one sentence each, for the report.
    std::vector<std::string> notes;
    std::size_t routesByName = 0; // routes numbered after the largest plain short name

    std::size_t Lines() const;
    std::size_t Stops() const; // distinct names on the lines
};

// A stop_name as the route file stores it: precomposed (NFC), tabs and line breaks written as a
// space, every "-" written as "–" (U+2013) so that the loader does not cut the name, white space
// trimmed at both ends.
CString CleanStopName(std::string_view utf8);

// Reads the feed at `path` (a folder or a zip archive). Throws FeedError, naming the file and
// the line, when the feed lacks a file or a column, refers to what it does not define, or is
// past one of the limits (memory stays bounded by them whatever the feed holds).
GtfsImport ReadGtfsFeed(const std::string& path, const FeedLimits& limits = {});
// The same for a feed already open (a feed held in memory, say).
GtfsImport ReadGtfsFeed(FeedSource& feed, const FeedLimits& limits = {});

// The route file: UTF-16LE after an order mark, CR LF line ends.
std::string RouteFileBytes(const GtfsImport& import);
// The route numbers: a header, then number, short name and long name per line (UTF-8, tabs).
std::string RouteTableText(const GtfsImport& import);
// The coordinates file: a header, then name, lat, lon and stop_id per platform (UTF-8, tabs).
std::string StopCoordinatesText(const GtfsImport& import);

// Writes an import: the route file to FILE, the route numbers to FILE + ".routes.tsv" and the
// platforms to the coordinates file the planner reads beside FILE (BUS::CoordinatesPathFor:
// CITY.stops.tsv for CITY.txt), all or nothing, as OutputSet writes (no device, FIFO or file of the
// feed replaced; a link followed to its regular file; modes kept; a second import of FILE at the
// same time refused; no temporary left on any way out).
class ImportWriter {
public:
    // Checks the targets before the feed is read; throws OutputError naming the one refused.
    ImportWriter(const std::string& outPath, const std::string& feedPath);
    // Throws OutputError when a file cannot be written; every target is as it was then.
    void Write(const GtfsImport& import);

private:
    OutputSet m_files;
};

void WriteImport(const GtfsImport& import, const std::string& outPath, const std::string& feedPath);

} // namespace tools
