#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

// GTFS feeds that the tests write themselves: file name to file text.
namespace gtfsfeed {

using Feed = std::map<std::string, std::string>;

// Route 10 in both directions (return seen first), route "05", two routes without a numeric
// short name, one route without trips; quoted CSV, a UTF-8 order mark, CR LF and LF.
Feed Small();

// `routes` routes, each with one trip per direction over `stopsPerTrip` stops of its own whose
// names are long: a feed whose route file is large (about routes × stopsPerTrip × 190 bytes).
Feed Many(std::size_t routes, std::size_t stopsPerTrip);

void WriteFolder(const std::filesystem::path& folder, const Feed& feed);
// A zip archive of the feed, every file under `prefix` ("" or "folder/"). Written with libzip.
void WriteZip(const std::filesystem::path& zip, const Feed& feed, const std::string& prefix = "");

// A zip archive of the entries as listed, stored without compression and written byte by byte:
// it may hold two entries of one name, which libzip does not write.
void WriteStoredZip(const std::filesystem::path& zip,
                    const std::vector<std::pair<std::string, std::string>>& entries);

// What Small() imports to, as UTF-8 lines.
extern const char* const kSmallRouteFile;
extern const char* const kSmallRouteTable;

} // namespace gtfsfeed
