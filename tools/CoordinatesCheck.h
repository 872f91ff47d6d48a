#pragma once

#include "base/CString.h"
#include "tools/RouteFileCheck.h"

#include <vector>

// What check says of the coordinates files beside the route files (CITY.stops.tsv beside
// CITY.txt): the rows the planner skips, the stops it has no platform for, and platforms of one
// stop so far apart that they are probably two stops, or a row with a wrong number.
namespace tools {

// Platforms of one stop farther apart than this are reported.
inline constexpr int kFarPlatformsMetres = 1000;

// Adds to `report` one finding per fault of the coordinates files beside `paths` (a file that
// cannot be read or has no header: line 0; a row that names no stop, lacks a column, or has a
// number that does not parse or is out of range: its line) and, when at least one coordinates
// file is there, one per stop without a platform and one per stop whose platforms lie more than
// kFarPlatformsMetres apart (line 0 of the coordinates file beside the first route file that
// names the stop). The findings are marked inCoordinates; the report stays ordered by file,
// then the route file before its coordinates file, then line.
void CheckStopCoordinates(const std::vector<CString>& paths, CheckReport& report);

} // namespace tools
