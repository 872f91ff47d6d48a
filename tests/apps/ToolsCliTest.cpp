// nalvo-cli check and import-gtfs as a user runs them: command line in, output, files and exit
// status out.
#include "testing/GtfsFeed.h"
#include "testing/TestSupport.h"
#include "tests/apps/RunCli.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using testsupport::SameText;
using testsupport::Utf16RouteFile;

using Result = testsupport::ProgramResult;

using clitest::RunCli;

// "good" holds a city without findings, "bad" one with, "feed" and "feed.zip" the small feed,
// "broken" a feed whose stop_times name an unknown stop, "huge" one with a stop name of 2 MiB.
// "{dir}" in a row stands for the folder.
class ToolsCli : public ::testing::Test {
protected:
    // Runs once for the table of cases and once for the TEST_F tests, as both suites share this
    // fixture. The inputs are made here and the tests refer to them by name.
    static void SetUpTestSuite() {
        s_dir = new testsupport::TempDir();
        const auto& root = s_dir->Path();
        // An ofstream does not create missing folders, so these must exist before the route files
        // are opened.
        std::filesystem::create_directories(root / "good");
        std::filesystem::create_directories(root / "bad");
        // P -5-> Q -5-> R and back;  Q -7-> S and back
        std::ofstream(root / "good" / "Good.txt", std::ios::binary)
            << Utf16RouteFile("5\tP - Q - R\n5\tR - Q - P\n7\tQ - S\n7\tS - Q\n");
        std::ofstream(root / "bad" / "Bad.txt", std::ios::binary)
            << Utf16RouteFile("5\tP - Q\nQ - P\n5\tQ - q\n");
        gtfsfeed::WriteFolder(root / "feed", gtfsfeed::Small());
        gtfsfeed::WriteZip(root / "feed.zip", gtfsfeed::Small());
        // Each damaged feed starts from a new Small(), so the change made here does not reach the
        // good feed or the next one.
        gtfsfeed::Feed broken = gtfsfeed::Small();
        broken["stop_times.txt"] += "T9,,,S99,3\n";
        gtfsfeed::WriteFolder(root / "broken", broken);
        gtfsfeed::Feed huge = gtfsfeed::Small();
        huge["stops.txt"] += "S7," + std::string(std::size_t(2) << 20, 'x') + "\n";
        gtfsfeed::WriteFolder(root / "huge", huge);
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    // Usable just while a suite is running, because s_dir is null outside it. Table rows are built
    // before that and write "{dir}" instead.
    static std::string Path(const std::string& name) { return (s_dir->Path() / name).string(); }
    static testsupport::TempDir* s_dir;
};

testsupport::TempDir* ToolsCli::s_dir = nullptr;

// Both the arguments and the expected texts may hold "{dir}", which the test replaces before use.
struct ToolsCase {
    const char* name;
    std::vector<std::string> args;
    std::string out;
    int status;
    const char* errHas; // part of the one-line message on stderr; "" when stderr stays empty
};

// Makes GoogleTest show a failing row by its name instead of dumping the bytes of the struct.
void PrintTo(const ToolsCase& c, std::ostream* os) {
    *os << c.name;
}

class ToolsAcceptance : public ToolsCli, public ::testing::WithParamInterface<ToolsCase> {};

// Replaces each "{dir}" in turn, as kBadReport holds two: with "/tmp/t", "{dir}/bad/Bad.txt"
// becomes "/tmp/t/bad/Bad.txt". The search restarts at the beginning each time, so dir must not
// contain "{dir}" itself or the loop would not end.
std::string Substitute(std::string s, const std::string& dir) {
    for (std::size_t at = s.find("{dir}"); at != std::string::npos; at = s.find("{dir}")) {
        // 5 is the length of "{dir}" and must change along with the placeholder.
        s.replace(at, 5, dir);
    }
    return s;
}

TEST_P(ToolsAcceptance, PrintsAndExits) {
    const ToolsCase& c = GetParam();
    const std::string dir = s_dir->Path().string();
    std::vector<std::string> args;
    for (const std::string& arg : c.args) {
        args.push_back(Substitute(arg, dir));
    }
    const Result r = RunCli(args);
    EXPECT_TRUE(SameText(Substitute(c.out, dir), r.out));
    EXPECT_EQ(r.status, c.status) << "stderr: " << r.err;
    // Findings are results, not errors: a check that exits with 1 still has to leave stderr empty.
    if (*c.errHas == '\0') {
        EXPECT_EQ(r.err, "");
    } else {
        EXPECT_NE(r.err.find(Substitute(c.errHas, dir)), std::string::npos) << "stderr: " << r.err;
        // Exactly one newline means the user gets a single message, without a second error
        // following from the first.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
    }
}

const std::string kBadReport =
    "{dir}/bad/Bad.txt:2: no-tab: skipped: no tab between the route number and the stops: "
    "'Q - P'\n"
    "{dir}/bad/Bad.txt:3: case-variant: 'q' and 'Q' (line 1) differ only in letter case: two "
    "stops\n"
    "Summary: 1 route, 2 lines, 3 stops, 2 edges\n"
    "Findings: 2\n"
    "  no-tab: 1\n"
    "  case-variant: 1\n";

// For check, 0 means no findings, 1 findings and 2 that it could not run; a failed import is 2 as
// well. A city can be a path or a name within --data, before or after the command. One unreadable
// city is enough to keep stdout empty, even when a good one comes first.
INSTANTIATE_TEST_SUITE_P(
    Tools, ToolsAcceptance,
    ::testing::Values(
        ToolsCase{"CheckWithoutFindings",
                  {"--data", "{dir}/good", "check"},
                  "Summary: 2 routes, 4 lines, 4 stops, 6 edges\nFindings: none\n",
                  0,
                  ""},
        ToolsCase{"CheckWithFindings", {"--city", "{dir}/bad/Bad.txt", "check"}, kBadReport, 1, ""},
        ToolsCase{"CheckCityAfterTheCommand",
                  {"--data", "{dir}/bad", "check", "--city", "Bad"},
                  kBadReport,
                  1,
                  ""},
        ToolsCase{"CheckUnreadableFile",
                  {"check", "--city", "{dir}/good/Good.txt", "--city", "{dir}/none.txt"},
                  "",
                  2,
                  "cannot read '{dir}/none.txt'"},
        ToolsCase{"CheckNoCity", {"--data", "{dir}/nowhere", "check"}, "", 2, "no city"},
        ToolsCase{
            "CheckStrayArgument", {"--data", "{dir}/good", "check", "Good"}, "", 2, "usage: check"},
        ToolsCase{"ImportBadFeed",
                  {"import-gtfs", "{dir}/broken", "-o", "{dir}/Broken.txt"},
                  "",
                  2,
                  "stop_times.txt:28: stop_id 'S99' is not in stops.txt"},
        ToolsCase{
            "ImportAFeedPastALimit",
            {"import-gtfs", "{dir}/huge", "-o", "{dir}/Huge.txt"},
            "",
            2,
            "import-gtfs: stops.txt:9: a field is longer than 1 MiB, which no real feed's is"},
        ToolsCase{"ImportMissingFeed",
                  {"import-gtfs", "{dir}/nowhere", "-o", "{dir}/Nowhere.txt"},
                  "",
                  2,
                  "{dir}/nowhere"},
        ToolsCase{"ImportWithoutOutput", {"import-gtfs", "{dir}/feed"}, "", 2, "usage"},
        ToolsCase{"ImportTwoFeeds",
                  {"import-gtfs", "{dir}/feed", "{dir}/feed.zip", "-o", "{dir}/x.txt"},
                  "",
                  2,
                  "usage"}),
    testsupport::CaseName());

// As a new user would: import a feed, look at what was written, plan a trip on it.
TEST_F(ToolsCli, ImportThenFindATrip) {
    // The folder and the zip hold the same feed and must give the same results. The output is
    // named after the feed, so the second round cannot pass on files left by the first.
    for (const char* feed : {"feed", "feed.zip"}) {
        const std::string out = Path(std::string(feed) + "-City.txt");
        const Result import = RunCli({"import-gtfs", Path(feed), "-o", out});
        // The rest of the round reads the written files, so a failed import ends the test here.
        ASSERT_EQ(import.status, 0) << import.err;
        EXPECT_EQ(import.out, "");
        // The whole report goes to stderr. The two side files are named differently: the route
        // table adds ".routes.tsv" to the full output name, while the platforms replace ".txt"
        // with ".stops.tsv", where the planner looks for them.
        EXPECT_TRUE(SameText(
            "import-gtfs: read 5 routes, 9 trips, 7 stops, 26 stop times\n"
            "import-gtfs: wrote 4 routes, 5 lines, 6 stops to " +
                out +
                "\n"
                "import-gtfs: route numbers and names in " +
                out +
                ".routes.tsv (2 numbered after the plain-integer short names)\n"
                "import-gtfs: 7 platforms of the stops in " +
                Path(std::string(feed) + "-City.stops.tsv") +
                "\n"
                "import-gtfs: 1 route has no trips and is left out: route_id 'RN'\n"
                "import-gtfs: 2 trips are not on the stop pattern written for their route and "
                "direction, the most frequent one\n"
                "import-gtfs: 1 call right after a call at a stop of the same name: written once\n"
                "import-gtfs: 1 stop has no stop_name and is named by the stop_id\n"
                "import-gtfs: 1 stop name holds '-', written as '–' so that the name stays "
                "whole\n"
                "import-gtfs: 1 stop name holds full stops, which the route file reader leaves "
                "out\n",
            import.err));
        // Compared byte for byte, so the encoding and line ends count too. The route file is
        // UTF-16, while the table is compared without conversion.
        EXPECT_EQ(testsupport::ReadFileBytes(out), Utf16RouteFile(gtfsfeed::kSmallRouteFile));
        EXPECT_EQ(testsupport::ReadFileBytes(out + ".routes.tsv"), gtfsfeed::kSmallRouteTable);

        const Result routes = RunCli({"--city", out, "routes"});
        // Routes 5 and 10 keep their numbers; 11 and 12 are the two that the import numbered after
        // them.
        EXPECT_TRUE(SameText("5: Bến Thành-Chợ Lớn – A\n"
                             "10: Bến Thành-Nhà Thờ, Đức Bà\n"
                             "11: Tân Định-Q1\n"
                             "12: Q1-S6\n",
                             routes.out));
        const Result trip = RunCli({"--city", out, "trip", "Bến Thành", "Q1"});
        EXPECT_EQ(trip.status, 0) << trip.err;
        // The trip command changes to route 11 at Tân Định. The planner below stays on route 10
        // for one more stop and then walks, so the two answers differ on the same file.
        EXPECT_TRUE(SameText("Lộ trình:\n"
                             "Tuyến: 10\n"
                             "Bến Thành,Chợ Lớn – A,Tân Định\n"
                             "Chuyển tuyến: 11\n"
                             "Tân Định,Q1\n",
                             trip.out));
        // The planner reads the platforms written beside the route file: Nhà Thờ, Đức Bà and
        // Q.1 stand at one point, so the second ride is a walk of 0 m.
        const Result plan = RunCli({"--city", out, "plan", "Bến Thành", "Q1"});
        EXPECT_EQ(plan.status, 0) << plan.err;
        // Three stops at 2 minutes each make the 6 minutes. The walk of 0 m gets its own line but
        // is left out of the heading.
        EXPECT_TRUE(SameText("1 tuyến · 3 trạm · khoảng 6 phút\n"
                             "Tuyến 10: Bến Thành → Nhà Thờ, Đức Bà (3 trạm)\n"
                             "Đi bộ 0 m: Nhà Thờ, Đức Bà → Q1\n",
                             plan.out));
        // The imported file passes its own check but for what the feed itself holds.
        const Result check = RunCli({"--city", out, "check"});
        // Status 1 is expected here, because the full stop in the feed's 'Q.1' is itself a
        // finding.
        EXPECT_EQ(check.status, 1);
        EXPECT_NE(check.out.find("full-stop-removed: 'Q.1' is read as 'Q1'"), std::string::npos)
            << check.out;
    }
}

// A failed import leaves an earlier output as it was and no temporary file beside it.
TEST_F(ToolsCli, AFailedImportKeepsTheOldFile) {
    // A private folder, so the listing below shows nothing but what this test and its import put
    // there.
    testsupport::TempDir dir;
    const std::string out = dir.Write("City.txt", "old");
    // The broken feed fails on a row of stop_times.txt, at a point where the output path already
    // holds a file.
    const Result r = RunCli({"import-gtfs", Path("broken"), "-o", out});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(testsupport::ReadFileBytes(out), "old");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        names.push_back(entry.path().filename().string());
    }
    // The order of a directory listing is unspecified, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    // Comparing the whole list also catches a leftover route table or coordinates file, not just a
    // temporary one.
    EXPECT_EQ(names, (std::vector<std::string>{"City.txt"}));
}

} // namespace
