// nalvo-cli plan: the journey planner's options from the command line.
#include "testing/TestSupport.h"
#include "tests/apps/RunCli.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using testsupport::SameText;

// "Plan.txt" with its coordinates file; "Bare.txt", the same lines without one.
//   Bờ Hồ -3-> Hàng Đào -3-> Trần Khánh Dư ~150 m~ Lò Đúc -9-> Kim Ngưu
//   Bờ Hồ -1-> A1 -1-> ... -1-> A8 -1-> Kim Ngưu
//   Chợ -4-> X,  chợ -4-> Y   ("Chợ" and "chợ" are one place, 0 m apart)
constexpr const char* kLines = "3\tBờ Hồ - Hàng Đào - Trần Khánh Dư\n"
                               "9\tLò Đúc - Kim Ngưu\n"
                               "1\tBờ Hồ - A1 - A2 - A3 - A4 - A5 - A6 - A7 - A8 - Kim Ngưu\n"
                               "4\tChợ - X\n"
                               "4\tchợ - Y\n";
// Along one meridian: Lò Đúc 150 m north of Trần Khánh Dư.
constexpr const char* kCoordinates = "name\tlat\tlon\n"
                                     "Trần Khánh Dư\t21.0\t105.85\n"
                                     "Lò Đúc\t21.001349\t105.85\n";

// One temporary folder serves a whole suite, since the program under test reads its cities from
// disk. PlanAcceptance inherits the set-up and tear-down, so the folder is made once for the
// TEST_P rows and once for the TEST_F tests below.
class PlanCli : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new testsupport::TempDir();
        s_dir->Write("Plan.txt", testsupport::Utf16RouteFile(kLines));
        // A coordinates file belongs to a city by its name: ".txt" gives way to ".stops.tsv" in
        // the same folder. Bare.txt gets no such file, so the 150 m walk cannot be found there.
        s_dir->Write("Plan.stops.tsv", kCoordinates);
        s_dir->Write("Bare.txt", testsupport::Utf16RouteFile(kLines));
    }
    static void TearDownTestSuite() {
        delete s_dir;
        // The pointer is shared by two suites that run one after the other. Each set-up assigns a
        // new folder without looking at the old value, so the tear-down has to free it first.
        s_dir = nullptr;
    }
    static testsupport::TempDir* s_dir;
};

testsupport::TempDir* PlanCli::s_dir = nullptr;

// A row is one command line with all that is expected of it. The expected text must match stdout
// as a whole, while stderr needs to hold just a fragment.
struct PlanCase {
    const char* name;
    // The city's file name without ".txt", looked up in the folder given by --data.
    const char* city;
    std::vector<std::string> args; // after "plan"
    const char* out;
    int status;
    const char* errHas; // in the last line on stderr; "" when stderr stays empty
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PlanCase. Without it a failing row would be shown as raw bytes instead of its name.
void PrintTo(const PlanCase& c, std::ostream* os) {
    *os << c.name;
}

// WithParamInterface adds GetParam() without a second ::testing::Test base, which TestWithParam
// would bring in beside the one from PlanCli.
class PlanAcceptance : public PlanCli, public ::testing::WithParamInterface<PlanCase> {};

TEST_P(PlanAcceptance, PrintsAndExits) {
    const PlanCase& c = GetParam();
    // The options for the data folder and the city go before the command, and the row's own
    // arguments after it, so a row can put the planner's options before, after or between its
    // stops.
    std::vector<std::string> args = {"--data", s_dir->Path().string(), "--city", c.city, "plan"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const testsupport::ProgramResult r = clitest::RunCli(args);
    // These are EXPECT checks, so a failing row reports its output, status and stderr mismatches
    // in one run.
    EXPECT_TRUE(SameText(c.out, r.out));
    EXPECT_EQ(r.status, c.status) << "stderr: " << r.err;
    // Silence needs its own branch: searching for an empty text succeeds at position 0, so the
    // check below would let an unexpected message through.
    if (*c.errHas == '\0') {
        EXPECT_EQ(r.err, "");
    } else {
        // The fragment may stand anywhere in stderr. FoldedStopName, for example, replaces both
        // stops but looks for the notice on the second one.
        EXPECT_NE(r.err.find(c.errHas), std::string::npos) << "stderr: " << r.err;
        EXPECT_TRUE(r.err.ends_with("\n")) << r.err;
    }
}

// The faster trip comes last: 18 minutes in one ride, then 14 minutes in two. Its rides cover 2 +
// 1 = 3 stops, about 6 minutes at 2 minutes a stop, and the walk and the change account for the
// rest.
constexpr const char* kTwoOptions = "1 tuyến · 9 trạm · khoảng 18 phút\n"
                                    "Tuyến 1: Bờ Hồ → Kim Ngưu (9 trạm)\n"
                                    "\n"
                                    "2 tuyến · 3 trạm · đi bộ 150 m · khoảng 14 phút\n"
                                    "Tuyến 3: Bờ Hồ → Trần Khánh Dư (2 trạm)\n"
                                    "Đi bộ 150 m: Trần Khánh Dư → Lò Đúc\n"
                                    "Tuyến 9: Lò Đúc → Kim Ngưu (1 trạm)\n";
// What remains when the walk or the change is ruled out. The line names ten stops, but the one
// where the rider boards is not counted: 9 stops at 120 seconds are the 1080 seconds of the Json
// row, or 18 minutes.
constexpr const char* kOneRide = "1 tuyến · 9 trạm · khoảng 18 phút\n"
                                 "Tuyến 1: Bờ Hồ → Kim Ngưu (9 trạm)\n";

// Status 0 means a trip was printed, 1 that the question was valid but has no trip to show, and 2
// that the command line could not be used. With --json, status 1 still prints an object with an
// empty options list. The limits are tested on both sides: a radius of 149 loses the 150 m walk
// and 150 keeps it, 2000 metres and 10 changes are accepted, 2001 and 11 are refused.
INSTANTIATE_TEST_SUITE_P(
    Plan, PlanAcceptance,
    ::testing::Values(
        PlanCase{"BestLast", "Plan", {"Bờ Hồ", "Kim Ngưu"}, kTwoOptions, 0, ""},
        PlanCase{"Json",
                 "Plan",
                 {"Bờ Hồ", "Kim Ngưu", "--json", "--max-changes", "0"},
                 R"({"from":"Bờ Hồ","to":"Kim Ngưu","options":[{"rides":1,"changes":0,)"
                 R"("stops_ridden":9,"walk_m":0,"seconds":1080,"legs":[{"route":1,"from":"Bờ Hồ",)"
                 R"("to":"Kim Ngưu","stops":["Bờ Hồ","A1","A2","A3","A4","A5","A6","A7","A8",)"
                 R"("Kim Ngưu"]}]}]})"
                 "\n",
                 0,
                 ""},
        PlanCase{"OptionsBeforeTheStops",
                 "Plan",
                 {"--walk", "149", "--max-changes", "10", "Bờ Hồ", "Kim Ngưu"},
                 kOneRide,
                 0,
                 ""},
        PlanCase{"NoChangeAllowed",
                 "Plan",
                 {"Bờ Hồ", "Kim Ngưu", "--max-changes", "0"},
                 kOneRide,
                 0,
                 ""},
        PlanCase{"WalkRadiusZero", "Plan", {"Bờ Hồ", "Kim Ngưu", "--walk", "0"}, kOneRide, 0, ""},
        PlanCase{"WalkRadiusOnTheWalk",
                 "Plan",
                 {"Bờ Hồ", "Kim Ngưu", "--walk", "150"},
                 kTwoOptions,
                 0,
                 ""},
        PlanCase{"LargestLimits",
                 "Plan",
                 {"Bờ Hồ", "Kim Ngưu", "--walk", "2000", "--max-changes", "10"},
                 kTwoOptions,
                 0,
                 ""},
        // Without the coordinates file only one place's stops are joined.
        PlanCase{"NoCoordinatesFile", "Bare", {"Bờ Hồ", "Kim Ngưu"}, kOneRide, 0, ""},
        PlanCase{"SamePlaceWithoutCoordinates",
                 "Bare",
                 {"Chợ", "Y"},
                 "1 tuyến · 1 trạm · khoảng 2 phút\n"
                 "Đi bộ 0 m: Chợ → chợ\n"
                 "Tuyến 4: chợ → Y (1 trạm)\n",
                 0,
                 ""},
        // A text that is no stop's name stands for the stop it matches best, as elsewhere.
        PlanCase{"FoldedStopName",
                 "Plan",
                 {"bo ho", "kim nguu", "--walk", "0"},
                 kOneRide,
                 0,
                 "using stop: Kim Ngưu"},
        PlanCase{"StartIsEnd", "Plan", {"Bờ Hồ", "Bờ Hồ"}, "", 1, "both the start and the end"},
        PlanCase{"StartIsEndJson",
                 "Plan",
                 {"Bờ Hồ", "Bờ Hồ", "--json"},
                 R"({"from":"Bờ Hồ","to":"Bờ Hồ","options":[]})"
                 "\n",
                 1,
                 "both the start and the end"},
        PlanCase{
            "NoTrip",
            "Plan",
            {"Kim Ngưu", "Bờ Hồ"},
            "",
            1,
            "no trip from 'Kim Ngưu' to 'Bờ Hồ' with at most 3 changes and walks of at most 400 m"},
        PlanCase{"UnknownStop", "Plan", {"Bờ Hồ", "Nowhere"}, "", 2, "Nowhere"},
        PlanCase{
            "TooManyChanges", "Plan", {"Bờ Hồ", "Kim Ngưu", "--max-changes", "11"}, "", 2, "0..10"},
        PlanCase{"NegativeChanges",
                 "Plan",
                 {"Bờ Hồ", "Kim Ngưu", "--max-changes", "-1"},
                 "",
                 2,
                 "0..10"},
        PlanCase{"ChangesNotANumber",
                 "Plan",
                 {"Bờ Hồ", "Kim Ngưu", "--max-changes", "3x"},
                 "",
                 2,
                 "0..10"},
        PlanCase{"ChangesTwice",
                 "Plan",
                 {"Bờ Hồ", "Kim Ngưu", "--max-changes", "1", "--max-changes", "2"},
                 "",
                 2,
                 "once"},
        PlanCase{"WalkTooFar", "Plan", {"Bờ Hồ", "Kim Ngưu", "--walk", "2001"}, "", 2, "0..2000"},
        PlanCase{"WalkWithoutValue", "Plan", {"Bờ Hồ", "Kim Ngưu", "--walk"}, "", 2, "0..2000"},
        PlanCase{"UnknownOption", "Plan", {"Bờ Hồ", "Kim Ngưu", "--fast"}, "", 2, "--fast"},
        PlanCase{"OneStopOnly", "Plan", {"Bờ Hồ"}, "", 2, "usage: plan FROM TO"},
        PlanCase{"ThreeStops", "Plan", {"Bờ Hồ", "A1", "Kim Ngưu"}, "", 2, "usage: plan FROM TO"}),
    testsupport::CaseName());

// A coordinates file with faults still plans: its good rows count, its bad ones are for check,
// which names their lines.
TEST_F(PlanCli, BadCoordinateRowsAreLeftToCheck) {
    // The faulty city gets a folder of its own, which leaves the shared one as the other tests
    // expect it.
    testsupport::TempDir dir;
    dir.Write("Odd.txt", testsupport::Utf16RouteFile(kLines));
    dir.Write("Odd.stops.tsv", std::string(kCoordinates) + "Nowhere\t1\t1\nBờ Hồ\tten\t1\n");
    const testsupport::ProgramResult r =
        clitest::RunCli({"--city", (dir.Path() / "Odd.txt").string(), "plan", "Bờ Hồ", "Kim Ngưu"});
    // The rows for Trần Khánh Dư and Lò Đúc are still good, so the walk between them is found and
    // both options appear, with no warning on stderr.
    EXPECT_TRUE(SameText(kTwoOptions, r.out));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const testsupport::ProgramResult check =
        clitest::RunCli({"--city", (dir.Path() / "Odd.txt").string(), "check"});
    EXPECT_EQ(check.status, 1);
    // The findings must name the coordinates file, not the route file passed as --city.
    const std::string file = (dir.Path() / "Odd.stops.tsv").string();
    for (const std::string& finding :
         {file + ":4: coordinates-unknown-stop: no stop is named 'Nowhere'\n",
          file + ":5: coordinates-bad-number: lat 'ten', lon '1'\n",
          file + ":0: stop-without-coordinates: 'Kim Ngưu' has no row\n"}) {
        EXPECT_NE(check.out.find(finding), std::string::npos) << check.out;
    }
}

// Help needs no city. Just the planner's usage text is looked for, so help for other commands can
// change without breaking this test.
TEST_F(PlanCli, HelpNamesTheCommand) {
    const testsupport::ProgramResult r = clitest::RunCli({"--help"});
    EXPECT_NE(r.out.find("plan FROM TO [--max-changes K] [--walk METRES] [--json]"),
              std::string::npos);
}

} // namespace
