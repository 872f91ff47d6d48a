#pragma once

#include "base/CString.h"

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Reads route files exactly as the loader does and reports what it skips, and what probably
// makes two stops out of one: one finding per place, with the file and line.
namespace tools {

// The kinds of findings, in the order the summary lists them.
namespace kind {
inline constexpr std::string_view kBlankLine = "blank-line";
inline constexpr std::string_view kNoTab = "no-tab";
inline constexpr std::string_view kIgnoredField = "ignored-field";
inline constexpr std::string_view kNumberNotPlain = "number-not-plain";
inline constexpr std::string_view kNumberOutOfRange = "number-out-of-range";
inline constexpr std::string_view kNoStops = "no-stops";
inline constexpr std::string_view kOneStop = "one-stop";
inline constexpr std::string_view kEmptyStop = "empty-stop";
inline constexpr std::string_view kRepeatedStop = "repeated-stop";
inline constexpr std::string_view kPaddedName = "padded-name";
inline constexpr std::string_view kFullStopRemoved = "full-stop-removed";
inline constexpr std::string_view kNormalisationVariant = "normalisation-variant";
inline constexpr std::string_view kSpaceVariant = "space-variant";
inline constexpr std::string_view kCaseVariant = "case-variant";
inline constexpr std::string_view kFullStopVariant = "full-stop-variant";
inline constexpr std::string_view kRouteOneLine = "route-one-line";
inline constexpr std::string_view kRouteExtraLine = "route-extra-line";
inline constexpr std::string_view kIsolatedLine = "isolated-line";
// In the coordinates file beside a route file (tools/CoordinatesCheck.h); its row faults have
// the kinds of BUS::coordfault.
inline constexpr std::string_view kNoCoordinates = "stop-without-coordinates";
inline constexpr std::string_view kFarPlatforms = "platforms-far-apart";
} // namespace kind

// Every kind, in summary order.
const std::vector<std::string_view>& AllKinds();

struct Finding {
    std::size_t file = 0; // position in the list of files checked
    long line = 0;        // from 1
    std::string_view kind;
    std::string detail; // UTF-8, one line
    // In the coordinates file beside route file `file` (line 0: the file as a whole).
    bool inCoordinates = false;
};

struct CheckReport {
    std::vector<std::size_t> unopened; // files that could not be read
    std::vector<Finding> findings;     // by file, then line
    // The network the loader makes of the files.
    std::size_t routes = 0; // distinct route numbers
    std::size_t lines = 0;
    std::size_t stops = 0;
    std::size_t edges = 0;

    std::map<std::string_view, std::size_t> CountByKind() const;
};

// Checks the route files as one network, as the loader would load them together.
CheckReport CheckRouteFiles(const std::vector<CString>& paths);

// The findings ("FILE:LINE: kind: detail", `names` naming the files) and the summary.
std::string FormatCheckReport(const CheckReport& report, const std::vector<std::string>& names);

} // namespace tools
