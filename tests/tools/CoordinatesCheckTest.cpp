// check on the coordinates file beside a route file: faults with their file and line, stops
// without platforms, platforms of one stop far apart.
#include "tools/CoordinatesCheck.h"

#include "base/StringOps.h"
#include "testing/TestSupport.h"
#include "tools/RouteFileCheck.h"

#include <gtest/gtest.h>

namespace {

using testsupport::SameText;

std::string Check(const std::vector<std::string>& files) {
    std::vector<CString> paths;
    for (const std::string& f : files) {
        paths.push_back(text::FromNativeBytes(f));
    }
    tools::CheckReport report = tools::CheckRouteFiles(paths);
    tools::CheckStopCoordinates(paths, report);
    return tools::FormatCheckReport(report, files);
}

// Hue.txt:   1: A - B - C - D        its coordinates: a header, A on two sides 1.1 km apart,
//                                    B fine, then rows with faults; C and D without rows.
// Vinh.txt:  2: D - E                no coordinates file: E is reported all the same, in the
//                                    file the planner would read beside Vinh.txt.
TEST(CoordinatesCheck, ReportsFaultsMissingStopsAndFarPlatforms) {
    testsupport::TempDir dir;
    const std::string hue = dir.Write("Hue.txt", testsupport::Utf16RouteFile("1\tA - B - C - D\n"));
    const std::string vinh = dir.Write("Vinh.txt", testsupport::Utf16RouteFile("2\tD - E\n"));
    dir.Write("Hue.stops.tsv", "name\tlat\tlon\n"
                               "A\t16.46\t107.59\n"
                               "A\t16.47\t107.59\n"
                               "B\t16.46\t107.60\n"
                               "Nowhere\t16.46\t107.60\n"
                               "B\tnorth\t107.60\n"
                               "B\t96.46\t107.60\n"
                               "B\t16.46\n");
    const std::string d = dir.Path().string() + "/";
    EXPECT_TRUE(SameText(
        d + "Hue.txt:1: route-one-line: route 1 has this line only: it has no return direction\n" +
            d +
            "Hue.stops.tsv:0: platforms-far-apart: 'A': platforms 1112 m apart (16.460000, "
            "107.590000 and 16.470000, 107.590000)\n" +
            d + "Hue.stops.tsv:0: stop-without-coordinates: 'C' has no row\n" + d +
            "Hue.stops.tsv:0: stop-without-coordinates: 'D' has no row\n" + d +
            "Hue.stops.tsv:5: coordinates-unknown-stop: no stop is named 'Nowhere'\n" + d +
            "Hue.stops.tsv:6: coordinates-bad-number: lat 'north', lon '107.60'\n" + d +
            "Hue.stops.tsv:7: coordinates-out-of-range: lat '96.46', lon '107.60'\n" + d +
            "Hue.stops.tsv:8: coordinates-short-row: 2 fields, 3 needed\n" + d +
            "Vinh.txt:1: route-one-line: route 2 has this line only: it has no return direction\n" +
            d + "Vinh.stops.tsv:0: stop-without-coordinates: 'E' has no row\n" +
            "Summary: 2 routes, 2 lines, 5 stops, 4 edges\n"
            "Findings: 10\n"
            "  route-one-line: 2\n"
            "  coordinates-short-row: 1\n"
            "  coordinates-unknown-stop: 1\n"
            "  coordinates-bad-number: 1\n"
            "  coordinates-out-of-range: 1\n"
            "  stop-without-coordinates: 3\n"
            "  platforms-far-apart: 1\n",
        Check({hue, vinh})));
}

// Platforms 1 km apart are still one stop's; a metre more is reported.
TEST(CoordinatesCheck, FarMeansMoreThanOneKilometre) {
    testsupport::TempDir dir;
    const std::string hue =
        dir.Write("Hue.txt", testsupport::Utf16RouteFile("1\tA - B\n1\tB - A\n"));
    // Along a meridian: 1,000 m is 0.0089932 degrees; 1,001 m is 0.0090022.
    dir.Write("Hue.stops.tsv", "name\tlat\tlon\nA\t16\t107\nA\t16.0089932\t107\n"
                               "B\t16\t107.1\nB\t16.0090022\t107.1\n");
    EXPECT_TRUE(SameText(dir.Path().string() +
                             "/Hue.stops.tsv:0: platforms-far-apart: 'B': platforms 1001 m apart "
                             "(16.000000, 107.100000 and 16.009002, 107.100000)\n"
                             "Summary: 1 route, 2 lines, 2 stops, 2 edges\n"
                             "Findings: 1\n"
                             "  platforms-far-apart: 1\n",
                         Check({hue})));
}

TEST(CoordinatesCheck, NoCoordinatesFileNoCoordinateFindings) {
    testsupport::TempDir dir;
    const std::string hue =
        dir.Write("Hue.txt", testsupport::Utf16RouteFile("1\tA - B\n1\tB - A\n"));
    EXPECT_TRUE(
        SameText("Summary: 1 route, 2 lines, 2 stops, 2 edges\nFindings: none\n", Check({hue})));
}

TEST(CoordinatesCheck, AHeaderWithoutTheColumnsIsOneFinding) {
    testsupport::TempDir dir;
    const std::string hue =
        dir.Write("Hue.txt", testsupport::Utf16RouteFile("1\tA - B\n1\tB - A\n"));
    dir.Write("Hue.stops.tsv", "name\tlatitude\tlongitude\nA\t1\t1\n");
    const std::string report = Check({hue});
    EXPECT_NE(report.find(dir.Path().string() + "/Hue.stops.tsv:0: coordinates-no-header: the "
                                                "header names no column lat, lon\n"),
              std::string::npos)
        << report;
    // Every stop then lacks its platforms.
    EXPECT_NE(report.find("stop-without-coordinates: 2"), std::string::npos) << report;
}

} // namespace
