// The coordinates file beside a route file: what becomes a platform, what is skipped and why.
#include "network/StopCoordinates.h"

#include "base/StringOps.h"
#include "network/BusGraph.h"
#include "testing/NetworkChecks.h"
#include "testing/TestSupport.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using testsupport::CaseName;
using testsupport::TempDir;
using testsupport::U;
using testsupport::Utf8;

// "A 10.5 106.5" per platform, stops in stop-number order; "2 kind" per fault (line, kind).
std::vector<std::string> Platforms(const BUS::BusGraph& graph, const BUS::StopCoordinates& c) {
    std::vector<std::string> out;
    // Stop numbers start at 1 while m_stopNames is indexed from 0, hence the s - 1 below.
    for (std::size_t s = 1; s <= graph.m_stopNames.size(); ++s) {
        for (const BUS::Platform& p : c.PlatformsOf(static_cast<int>(s))) {
            char where[64];
            // %g prints at most six significant digits and drops trailing zeros, so 10.0 appears
            // as "10" and 106.5 as "106.5". Expected strings have to be written in that form.
            std::snprintf(where, sizeof where, " %g %g", p.lat, p.lon);
            out.push_back(Utf8(graph.m_stopNames[s - 1]) + where);
        }
    }
    return out;
}
std::vector<std::string> Faults(const BUS::StopCoordinates& c) {
    std::vector<std::string> out;
    for (const BUS::CoordinateFault& f : c.Faults()) {
        out.push_back(std::to_string(f.line) + " " + std::string(f.kind));
    }
    return out;
}

struct FileCase {
    const char* name;
    const char* text;
    // Grouped by stop number, and in file order within one stop, whatever the order of the rows.
    std::vector<std::string> platforms;
    std::vector<std::string> faults;
};

void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

// The network every row is matched against: stops "A", "Bx" (written "B.x"), "C" and "Đồng Xoài".
//   5: A - B.x - C - Đồng Xoài
constexpr const char* kRoutes = "5\tA - B.x - C - Đồng Xoài\n";

class CoordinatesFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(CoordinatesFile, GivesPlatformsAndFaults) {
    TempDir dir;
    BUS::BusGraph graph;
    testsupport::LoadText(graph, dir.Path(), kRoutes);
    const std::string text = GetParam().text;
    // Read takes pointers to the texts, one per route file, so the text is a named local whose
    // address can be passed.
    const BUS::StopCoordinates c = BUS::StopCoordinates::Read(graph, {&text});
    EXPECT_EQ(Platforms(graph, c), GetParam().platforms);
    EXPECT_EQ(Faults(c), GetParam().faults);
    // Platforms are counted, not stops that have one: SeveralPlatformsInFileOrder gives 3 for two
    // stops.
    EXPECT_EQ(c.PlatformCount(), GetParam().platforms.size());
    // The stop count follows the network and not the file, so it is 4 even for EmptyFile.
    EXPECT_EQ(c.StopCount(), graph.m_stopNames.size());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CoordinatesFile,
    ::testing::Values(
        FileCase{
            "Plain", "name\tlat\tlon\nA\t10.5\t106.5\nC\t-1\t2\n", {"A 10.5 106.5", "C -1 2"}, {}},
        FileCase{"ColumnsInAnyOrder", "lon\tname\tlat\n106.5\tA\t10.5\n", {"A 10.5 106.5"}, {}},
        FileCase{"OtherColumnsIgnored",
                 "code\tname\tx\tlat\tlon\textra\nQ1\tA\t\t10\t106\tzz\n",
                 {"A 10 106"},
                 {}},
        FileCase{"PaddedHeaderNames", " name \tlat\t lon\r\nA\t10\t106\r\n", {"A 10 106"}, {}},
        FileCase{
            "RepeatedColumnFirstCounts", "name\tlat\tlon\tlat\nA\t10\t106\t99\n", {"A 10 106"}, {}},
        FileCase{"OrderMark", "\xEF\xBB\xBFname\tlat\tlon\nA\t10\t106\n", {"A 10 106"}, {}},
        FileCase{"CrLfAndNoFinalLineEnd",
                 "name\tlat\tlon\r\nA\t10\t106\r\nC\t11\t107",
                 {"A 10 106", "C 11 107"},
                 {}},
        FileCase{"BlankRowsSkipped", "name\tlat\tlon\n\n  \nA\t10\t106\n\r\n", {"A 10 106"}, {}},
        // Rows ending CR CR LF, as from a file converted to CR LF twice, read as any other.
        FileCase{"RowsEndingWithTwoCarriageReturns",
                 "name\tlat\tlon\r\r\nA\t10\t106\r\r\n\r\r\nC\t11\t107\r\r\n",
                 {"A 10 106", "C 11 107"},
                 {}},
        FileCase{"SeveralPlatformsInFileOrder",
                 "name\tlat\tlon\nA\t10\t106\nC\t1\t1\nA\t10.1\t106.1\n",
                 {"A 10 106", "A 10.1 106.1", "C 1 1"},
                 {}},
        // The name as the route file loader reads it: full stops gone, white space trimmed.
        FileCase{"NamesCleanedAsTheLoaderDoes",
                 "name\tlat\tlon\nB.x\t1\t1\n  Bx \t2\t2\nBx.\t3\t3\n\xC4\x90\xE1\xBB\x93ng "
                 "Xo\xC3\xA0i\t4\t4\n",
                 {"Bx 1 1", "Bx 2 2", "Bx 3 3", "Đồng Xoài 4 4"},
                 {}},
        // Letter case and marks are part of the name.
        FileCase{"OtherCaseOrMarksNameNoStop",
                 "name\tlat\tlon\na\t1\t1\nDong Xoai\t2\t2\n",
                 {},
                 {"2 coordinates-unknown-stop", "3 coordinates-unknown-stop"}},
        FileCase{"InvalidUtf8NamesNoStop",
                 "name\tlat\tlon\n\xFF\t1\t1\nA\t2\t2\n",
                 {"A 2 2"},
                 {"2 coordinates-unknown-stop"}},
        FileCase{
            "ShortRow", "name\tlat\tlon\nA\t10\nC\t1\t1\n", {"C 1 1"}, {"2 coordinates-short-row"}},
        FileCase{
            "NumbersThatDoNotParse",
            "name\tlat\tlon\nA\tten\t1\nA\t\t1\nA\t1\t1e999\nA\tnan\t1\nA\t1\tinf\nA\t10.5x\t1\n"
            "A\t0x10\t1\nA\t1,5\t1\nA\t+-1\t1\n",
            {},
            {"2 coordinates-bad-number", "3 coordinates-bad-number", "4 coordinates-bad-number",
             "5 coordinates-bad-number", "6 coordinates-bad-number", "7 coordinates-bad-number",
             "8 coordinates-bad-number", "9 coordinates-bad-number", "10 coordinates-bad-number"}},
        FileCase{"NumbersThatParse",
                 "name\tlat\tlon\nA\t+10.5\t 106 \nA\t1e1\t-0.5\n",
                 {"A 10.5 106", "A 10 -0.5"},
                 {}},
        FileCase{"RangeEdgesAreIn",
                 "name\tlat\tlon\nA\t90\t-180\nA\t-90\t180\n",
                 {"A 90 -180", "A -90 180"},
                 {}},
        FileCase{"OutOfRange",
                 "name\tlat\tlon\nA\t90.01\t0\nA\t0\t-180.5\n",
                 {},
                 {"2 coordinates-out-of-range", "3 coordinates-out-of-range"}},
        FileCase{"HeaderWithoutLon", "name\tlat\nA\t10\n", {}, {"0 coordinates-no-header"}},
        FileCase{"HeaderIsARow", "A\t10\t106\nC\t1\t1\n", {}, {"0 coordinates-no-header"}},
        FileCase{"EmptyFile", "", {}, {"0 coordinates-no-header"}}),
    CaseName());

TEST(CoordinatesFile, FaultsSayWhatWasWrong) {
    TempDir dir;
    BUS::BusGraph graph;
    testsupport::LoadText(graph, dir.Path(), kRoutes);
    const std::string text = "name\tlat\nA\t1\n";
    const std::string rows = "name\tlat\tlon\nNowhere\t1\t1\nA\t95\t1\nA\t1\n";
    // The null entry stands for a route file without coordinates. It keeps its place in the list,
    // so the third text is still file 2.
    const BUS::StopCoordinates c = BUS::StopCoordinates::Read(graph, {&text, nullptr, &rows});
    // Faults come in file order and then in row order: one for the header of file 0, none for the
    // null entry, three for the rows of file 2. The assertion stops the test here if the count is
    // off, since the lines below index the list.
    ASSERT_EQ(c.Faults().size(), 4U);
    EXPECT_EQ(c.Faults()[0].file, 0U);
    EXPECT_EQ(c.Faults()[0].detail, "the header names no column lon");
    EXPECT_EQ(c.Faults()[1].file, 2U);
    EXPECT_EQ(c.Faults()[1].detail, "no stop is named 'Nowhere'");
    // Both values are quoted although only the latitude, 95, lies outside -90 to 90.
    EXPECT_EQ(c.Faults()[2].detail, "lat '95', lon '1'");
    EXPECT_EQ(c.Faults()[3].detail, "2 fields, 3 needed");
    // Found tells that there was a text, not that it was usable: file 0 counts as found in spite
    // of its bad header.
    EXPECT_EQ(c.FilesFound(), (std::vector<bool>{true, false, true}));
}

TEST(CoordinatesFile, StopsWithoutRowsHaveNoPlatforms) {
    TempDir dir;
    BUS::BusGraph graph;
    testsupport::LoadText(graph, dir.Path(), kRoutes);
    // A default-constructed object belongs to no network. It has no stops, and asking it for the
    // platforms of one gives an empty result.
    const BUS::StopCoordinates none;
    EXPECT_EQ(none.StopCount(), 0U);
    EXPECT_TRUE(none.PlatformsOf(1).empty());
    const std::string text = "name\tlat\tlon\nC\t1\t1\n";
    const BUS::StopCoordinates c = BUS::StopCoordinates::Read(graph, {&text});
    EXPECT_TRUE(c.PlatformsOf(1).empty());
    // The stops are numbered in the order of the route line: A is 1, Bx 2, C 3 and Đồng Xoài 4.
    EXPECT_EQ(c.PlatformsOf(3).size(), 1U);
    // Numbers outside 1 to 4 are valid questions with an empty answer. 0 and -1 lie below the
    // first stop and 5 just past the last, which would show an index that is off by one.
    EXPECT_TRUE(c.PlatformsOf(0).empty());
    EXPECT_TRUE(c.PlatformsOf(5).empty());
    EXPECT_TRUE(c.PlatformsOf(-1).empty());
}

// ---- The file beside the route file ----

struct PathCase {
    const char* name;
    const char* route;
    const char* coordinates;
};

void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

class CoordinatesPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(CoordinatesPath, StandsBesideTheRouteFile) {
    // The path is worked out from the text alone; no such file has to exist.
    EXPECT_EQ(Utf8(BUS::CoordinatesPathFor(U(GetParam().route))), GetParam().coordinates);
}

// A final .txt, in either letter case, is replaced by .stops.tsv; with another ending, or none,
// .stops.tsv is added to the whole name. So HANOI.TXT becomes HANOI.stops.tsv, but a.txt.bak keeps
// both of its endings. Folders, and the backslashes of a device path, stay as they are.
INSTANTIATE_TEST_SUITE_P(
    Names, CoordinatesPath,
    ::testing::Values(PathCase{"City", "Data/HoChiMinh.txt", "Data/HoChiMinh.stops.tsv"},
                      PathCase{"UpperCaseEnding", "HANOI.TXT", "HANOI.stops.tsv"},
                      PathCase{"DevicePath", "\\Storage Card\\Di.txt",
                               "\\Storage Card\\Di.stops.tsv"},
                      PathCase{"NoEnding", "routes", "routes.stops.tsv"},
                      PathCase{"OtherEnding", "a.txt.bak", "a.txt.bak.stops.tsv"},
                      PathCase{"JustTheEnding", ".txt", ".stops.tsv"}),
    CaseName());

TEST(CoordinatesLoad, ReadsTheFileBesideEachRouteFile) {
    TempDir dir;
    const std::string a = dir.Write("a.txt", testsupport::Utf16RouteFile("1\tP - Q\n"));
    const std::string b = dir.Write("b.txt", testsupport::Utf16RouteFile("2\tQ - R\n"));
    const std::string c = dir.Write("c.txt", testsupport::Utf16RouteFile("3\tR - S\n"));
    dir.Write("a.stops.tsv", "name\tlat\tlon\nP\t1\t1\nR\t3\t3\n");
    // b has none; c's is a folder, which cannot be read.
    std::filesystem::create_directory(dir.Path() / "c.stops.tsv");
    // The order of this list gives the file indexes used below: a is 0, b is 1 and c is 2.
    const std::vector<CString> files = {text::FromNativeBytes(a), text::FromNativeBytes(b),
                                        text::FromNativeBytes(c)};
    BUS::BusGraph graph;
    graph.LoadFiles(files);
    // Load needs the graph filled first, because rows are matched against its stop names. It gets
    // the same list as LoadFiles, so that indexes mean the same route files.
    const BUS::StopCoordinates coordinates = BUS::StopCoordinates::Load(graph, files);
    // A file's rows may name stops of the other files: they are one network.
    EXPECT_EQ(Platforms(graph, coordinates), (std::vector<std::string>{"P 1 1", "R 3 3"}));
    // c counts as found because something stands at its path, although it cannot be read; only b,
    // with nothing there, is false.
    EXPECT_EQ(coordinates.FilesFound(), (std::vector<bool>{true, false, true}));
    ASSERT_EQ(Faults(coordinates), (std::vector<std::string>{"0 coordinates-unreadable"}));
    EXPECT_EQ(coordinates.Faults()[0].file, 2U);
}

TEST(CoordinatesLoad, AFifoIsRefusedWithoutBlocking) {
    TempDir dir;
    const std::string a = dir.Write("a.txt", testsupport::Utf16RouteFile("1\tP - Q\n"));
    // A blocking open of a FIFO for reading waits for a writer, and this test has none, so such an
    // open would hang here. If the FIFO could not be made, the file would just be missing and the
    // test would prove nothing, hence the assertion.
    ASSERT_EQ(::mkfifo((dir.Path() / "a.stops.tsv").c_str(), 0600), 0);
    const std::vector<CString> files = {text::FromNativeBytes(a)};
    BUS::BusGraph graph;
    graph.LoadFiles(files);
    const BUS::StopCoordinates coordinates = BUS::StopCoordinates::Load(graph, files);
    EXPECT_EQ(Faults(coordinates), (std::vector<std::string>{"0 coordinates-unreadable"}));
    EXPECT_EQ(coordinates.PlatformCount(), 0U);
}

TEST(CoordinatesLoad, HoChiMinhHasAPlatformForEveryStop) {
    const auto dir = testsupport::SharedDataDir();
    if (dir.empty()) {
        GTEST_SKIP() << "the real networks (../shared/data) are not here";
    }
    const std::vector<CString> files = {
        text::FromNativeBytes((dir / "real/HoChiMinh/HoChiMinh.txt").string())};
    BUS::BusGraph graph;
    graph.LoadFiles(files);
    const BUS::StopCoordinates coordinates = BUS::StopCoordinates::Load(graph, files);
    // More than the 2592 stops that RealNetworkTest expects for this network, since one stop may
    // have several platforms.
    EXPECT_EQ(coordinates.PlatformCount(), 4259U);
    // GoogleTest evaluates the streamed part only when the check fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(coordinates.Faults().empty()) << coordinates.Faults().front().detail;
    // The count alone would not show a stop left without a platform, so each number from 1 up is
    // asked for.
    for (int stop = 1; stop <= static_cast<int>(graph.m_stopNames.size()); ++stop) {
        ASSERT_FALSE(coordinates.PlatformsOf(stop).empty())
            << Utf8(graph.m_stopNames[static_cast<std::size_t>(stop - 1)]);
    }
}

// ---- Distances ----

struct DistanceCase {
    const char* name;
    BUS::Platform a;
    BUS::Platform b;
    // A whole number, so the expected value is the distance after rounding.
    int metres;
};

void PrintTo(const DistanceCase& c, std::ostream* os) {
    *os << c.name;
}

class Distance : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(Distance, IsTheHaversineRoundedToTheMetre) {
    EXPECT_EQ(BUS::DistanceMetres(GetParam().a, GetParam().b), GetParam().metres);
    // The distance must not depend on the direction, also where rounding or the date line comes
    // in.
    EXPECT_EQ(BUS::DistanceMetres(GetParam().b, GetParam().a), GetParam().metres);
}

// AcrossTheDateLine has longitudes that differ by 359.998 degrees, but the short way round is
// 0.002 degrees: 0.002 x 111,194.93 m = 222.39 m, which rounds to 222. Antipodes and PoleToPole
// are half the circumference, pi x 6,371,000 m = 20,015,086.8 m, rounded up to 20015087.
INSTANTIATE_TEST_SUITE_P(
    Sphere, Distance,
    ::testing::Values(DistanceCase{"SamePoint", {10.77, 106.7}, {10.77, 106.7}, 0},
                      // 6,371,000 m x pi / 180 = 111,194.93 m.
                      DistanceCase{"OneDegreeOfLatitude", {10, 106}, {11, 106}, 111195},
                      DistanceCase{"OneDegreeOfLongitudeOnTheEquator", {0, 106}, {0, 107}, 111195},
                      // At 60 degrees a degree of longitude is about half as long (a great circle,
                      // a little shorter than the parallel's 55,597 m).
                      DistanceCase{"OneDegreeOfLongitudeAt60", {60, 10}, {60, 11}, 55597},
                      DistanceCase{"AcrossTheDateLine", {0, 179.999}, {0, -179.999}, 222},
                      DistanceCase{"Antipodes", {0, 0}, {0, 180}, 20015087},
                      DistanceCase{"PoleToPole", {90, 0}, {-90, 0}, 20015087},
                      // Bến Thành market to the Notre-Dame cathedral of Hồ Chí Minh City.
                      DistanceCase{
                          "InTheCity", {10.772431, 106.698077}, {10.779783, 106.699018}, 824}),
    CaseName());

} // namespace
