// Stop names given to nalvo-cli: which texts it takes for a stop, which it refuses with the
// stops it would offer, and what `find` lists.
#include "testing/TestSupport.h"
#include "tests/apps/RunCli.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using clitest::RunCli;
using Result = testsupport::ProgramResult;

// Real Hồ Chí Minh names where a guess answers for the wrong stop:
//   18: Bến xe buýt Hiệp Thành - Bệnh viện Bình Thạnh - Bến xe Chợ Lớn
//   48: Chợ Long Phước - Bến xe Chợ Lớn - Bến xe Miền Đông - Bảo Tàng Miền Đông
//   52: Bến xe Chợ Lớn - Bến xe Giáp Bát - Trường ĐH Bách Khoa
//    6: Ba Đình - Bà Đình
// and twelve stops "Chợ 1" to "Chợ 12" on route 9, more than a message offers.
class CliStopNames : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new testsupport::TempDir();
        std::string markets = "9\t";
        for (int k = 1; k <= 12; ++k) {
            markets += (k == 1 ? "Chợ " : " - Chợ ") + std::to_string(k);
        }
        std::ofstream(s_dir->Path() / "City.txt", std::ios::binary) << testsupport::Utf16RouteFile(
            "18\tBến xe buýt Hiệp Thành - Bệnh viện Bình Thạnh - Bến xe Chợ Lớn\n"
            "48\tChợ Long Phước - Bến xe Chợ Lớn - Bến xe Miền Đông - Bảo Tàng Miền Đông\n"
            "52\tBến xe Chợ Lớn - Bến xe Giáp Bát - Trường ĐH Bách Khoa\n"
            "6\tBa Đình - Bà Đình\n" +
            markets + "\n");
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static Result Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--city", (s_dir->Path() / "City.txt").string()});
        return RunCli(args);
    }
    static testsupport::TempDir* s_dir;
};

testsupport::TempDir* CliStopNames::s_dir = nullptr;

struct StopNameCase {
    const char* name;
    std::vector<std::string> args; // after --city
    const char* out;
    int status;
    const char* err; // the whole of stderr
};

void PrintTo(const StopNameCase& c, std::ostream* os) {
    *os << c.name;
}

class CliStopNameRows : public CliStopNames, public ::testing::WithParamInterface<StopNameCase> {};

TEST_P(CliStopNameRows, PrintsAndExits) {
    const StopNameCase& c = GetParam();
    const Result r = Run(c.args);
    EXPECT_TRUE(testsupport::SameText(c.out, r.out));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliStopNameRows,
    ::testing::Values(
        StopNameCase{"ExactName", {"serving", "Bến xe Chợ Lớn"}, "18,48,52\n", 0, ""},
        StopNameCase{"SameNameOnceFolded",
                     {"serving", "BẾN XE CHO LON"},
                     "18,48,52\n",
                     0,
                     "using stop: Bến xe Chợ Lớn\n"},
        // Both words whole in one name is still a guess: refused, with what it could be.
        StopNameCase{"WordsOfALongerNameAreRefused",
                     {"serving", "Bến Thành"},
                     "",
                     2,
                     "nalvo-cli: no stop is named 'Bến Thành' beyond doubt; did you mean \"Bến xe "
                     "buýt Hiệp Thành\", \"Bệnh viện Bình Thạnh\"? (the find command lists every "
                     "match)\n"},
        StopNameCase{"TripFromAGuessIsRefused",
                     {"trip", "ben thanh", "cho lon"},
                     "",
                     2,
                     "nalvo-cli: no stop is named 'ben thanh' beyond doubt; did you mean \"Bến xe "
                     "buýt Hiệp Thành\", \"Bệnh viện Bình Thạnh\"? (the find command lists every "
                     "match)\n"},
        StopNameCase{"GraphTripToAGuessIsRefused",
                     {"trip", "--graph", "Bến xe Chợ Lớn", "mien dong"},
                     "",
                     2,
                     "nalvo-cli: no stop is named 'mien dong' beyond doubt; did you mean \"Bến xe "
                     "Miền Đông\", \"Bảo Tàng Miền Đông\"? (the find command lists every match)\n"},
        StopNameCase{
            "TwoNamesReadTheSame",
            {"serving", "ba dinh"},
            "",
            2,
            "nalvo-cli: no stop is named 'ba dinh' beyond doubt; did you mean \"Ba Đình\", "
            "\"Bà Đình\"? (the find command lists every match)\n"},
        StopNameCase{"ATypingErrorIsOnlyOffered",
                     {"serving", "giap bac"},
                     "",
                     2,
                     "nalvo-cli: no stop is named 'giap bac' beyond doubt; did you mean \"Bến xe "
                     "Giáp Bát\"? (the find command lists every match)\n"},
        StopNameCase{"NothingLikeIt",
                     {"serving", "Huế"},
                     "",
                     2,
                     "nalvo-cli: no stop named 'Huế' and none like it (see the stops command)\n"},
        // `find` is there to choose: every match, best first.
        StopNameCase{"FindRanksWholeWordsFirst",
                     {"find", "cho lon"},
                     "4\tBến xe Chợ Lớn\n21\tChợ Long Phước\n",
                     0,
                     ""},
        StopNameCase{"FindMendsATypingError", {"find", "giap bac"}, "5\tBến xe Giáp Bát\n", 0, ""},
        StopNameCase{"FindReadsAnAbbreviation",
                     {"find", "dai hoc bach khoa"},
                     "22\tTrường ĐH Bách Khoa\n",
                     0,
                     ""},
        StopNameCase{"FindNothing", {"find", "xyz"}, "", 1, "nalvo-cli: no stop matches 'xyz'\n"}),
    testsupport::CaseName());

TEST_F(CliStopNames, OffersAtMostTenStops) {
    const Result r = Run({"serving", "cho"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // Fourteen stops hold "Chợ"; ten names are offered, in quotes, the station of most routes
    // first, then the shorter names.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '"'), 20) << r.err;
    EXPECT_NE(r.err.find("did you mean \"Bến xe Chợ Lớn\", \"Chợ 1\", \"Chợ 2\""),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("\"Chợ 9\"? "), std::string::npos) << r.err;
}

TEST_F(CliStopNames, HelpPromisesOnlyWhatTheSearchDoes) {
    const Result r = RunCli({"--help"});
    EXPECT_EQ(r.status, 0);
    // No example stop that a city may lack; the rule a stop name is read by.
    EXPECT_EQ(r.out.find("Bến Thành"), std::string::npos);
    EXPECT_NE(r.out.find("only when the name of exactly one stop is the same"), std::string::npos);
    EXPECT_NE(r.out.find("up to ten stops"), std::string::npos);
}

} // namespace
