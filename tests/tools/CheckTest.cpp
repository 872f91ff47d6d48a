// `check` on small route files: each row is the files' text and the whole report it gives.
#include "base/StringOps.h"
#include "testing/TestSupport.h"
#include "tools/RouteFileCheck.h"

#include <gtest/gtest.h>

namespace {

using testsupport::SameText;
using testsupport::U;
using testsupport::Utf16RouteFile;

// "Chợ Lớn" and "Bưu điện" with their accents as combining marks (NFD).
const std::string kChoLonNfd = "Cho\xCC\x9B\xCC\xA3 Lo\xCC\x9B\xCC\x81n";
// A \x escape takes in every hex digit that follows, so these literals can stand in one piece only
// because each mark is followed by 'u', 'n', a space or another escape; a letter from a to f would
// need the literal split in two. The second word starts with a small đ, while the SplitStops row
// writes 'Bưu Điện' with a capital, which is why that row expects a difference in letter case as
// well as in normalisation.
const std::string kBuuDienNfd = "Bu\xCC\x9Bu đie\xCC\x82\xCC\xA3n";

// The report is compared as a whole text, so a row pins the order of the findings, the singular or
// plural of each count and the totals at the end. A changed message in the checker has to be
// changed in the rows too.
struct CheckCase {
    const char* name;
    std::vector<std::string> files; // UTF-8 lines; written as UTF-16 route files named a.txt, b.txt
    std::string report;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of CheckCase. Without it a failing row would be shown as the raw bytes of the struct.
void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixture holds nothing: the test makes its own directory for each row, so rows cannot see
// each other's a.txt.
class CheckFiles : public ::testing::TestWithParam<CheckCase> {};

// Takes one row the whole way, from text to files, from files to a CheckReport and from that back
// to text. A mismatch can therefore come from the reading, the checks or the formatting.
TEST_P(CheckFiles, ReportsEveryFinding) {
    const CheckCase& c = GetParam();
    testsupport::TempDir dir;
    // paths and names run in parallel: entry i of both is file i. The check gets the full paths,
    // the formatter the short names, so the expected text can say 'a.txt:2' whatever the temporary
    // directory is called.
    std::vector<CString> paths;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < c.files.size(); ++i) {
        // The place in the row picks the letter: 0 gives a.txt, 1 gives b.txt. More than 26 files
        // would run past 'z'.
        const std::string name = std::string(1, static_cast<char>('a' + i)) + ".txt";
        paths.push_back(U(dir.Write(name, Utf16RouteFile(c.files[i]))));
        names.push_back(name);
    }
    const tools::CheckReport report = tools::CheckRouteFiles(paths);
    // EXPECT and not ASSERT, so that the text comparison still runs and a failure shows both
    // results.
    EXPECT_TRUE(report.unopened.empty());
    EXPECT_TRUE(SameText(c.report, tools::FormatCheckReport(report, names)));
}

// A line of n stops adds n - 1 edges and an empty name counts as a stop: the lines of StopFields
// give 0, 0, 2, 3, 2 and 1, so 8. RouteNumbers pairs its spellings, 12A with '12 ', x7 with 0,
// 99999999999 with 2147483647, -3 with -03, so 8 lines make 4 routes of two lines. A new row needs
// the same care: a route with one line or more than two brings findings of its own, and so does a
// line sharing no stop with the other routes.
INSTANTIATE_TEST_SUITE_P(
    Check, CheckFiles,
    ::testing::Values(
        // P -5-> Q -5-> R and back;  Q -7-> S and back
        CheckCase{"CleanNetwork",
                  {"5\tP - Q - R\n5\tR - Q - P\n7\tQ - S\n7\tS - Q\n"},
                  "Summary: 2 routes, 4 lines, 4 stops, 6 edges\n"
                  "Findings: none\n"},
        CheckCase{"SkippedLines",
                  {"5\tP - Q\n\n   \nQ - P\n\tP - Q\n5\tQ - P\n"},
                  "a.txt:2: blank-line: skipped: the line is empty\n"
                  "a.txt:3: blank-line: skipped: the line holds only white space\n"
                  "a.txt:4: no-tab: skipped: no tab between the route number and the stops: "
                  "'Q - P'\n"
                  "a.txt:5: no-tab: skipped: no tab between the route number and the stops (a "
                  "tab at either end of the line is trimmed away): 'P - Q'\n"
                  "Summary: 1 route, 2 lines, 2 stops, 2 edges\n"
                  "Findings: 4\n"
                  "  blank-line: 2\n"
                  "  no-tab: 2\n"},
        CheckCase{"RouteNumbers",
                  {"12A\tP - Q\n12 \tQ - P\nx7\tP - Q\n0\tQ - P\n99999999999\tP - Q\n"
                   "2147483647\tQ - P\n-3\tP - Q\n-03\tQ - P\n"},
                  "a.txt:1: number-not-plain: '12A' is read as route 12\n"
                  "a.txt:3: number-not-plain: 'x7' is read as route 0\n"
                  "a.txt:5: number-out-of-range: '99999999999' is beyond the int range and is "
                  "read as route 2147483647\n"
                  "Summary: 4 routes, 8 lines, 2 stops, 8 edges\n"
                  "Findings: 3\n"
                  "  number-not-plain: 2\n"
                  "  number-out-of-range: 1\n"},
        // Route 5's first line has no stops, its second one stop; "" is a stop of 6 and 7.
        CheckCase{"StopFields",
                  {"5\t\tP - Q\n5\tP\n6\tP--Q\n6\t-Q - P-\n7\tP - . - Q\n7\tQ - P\tnote\n"},
                  "a.txt:1: ignored-field: route 5: what follows the second tab is ignored: "
                  "'P - Q'\n"
                  "a.txt:1: no-stops: route 5: the stops field is empty; the line has no stops\n"
                  "a.txt:2: one-stop: route 5: one stop only ('P'); the line has no edge\n"
                  "a.txt:3: empty-stop: route 6, stop 2: an empty name (two hyphens in a row)\n"
                  "a.txt:4: empty-stop: route 6, stop 1: an empty name (the stops start with a "
                  "hyphen)\n"
                  "a.txt:4: empty-stop: route 6, stop 4: an empty name (the stops end with a "
                  "hyphen)\n"
                  "a.txt:5: empty-stop: route 7, stop 2: an empty name (' . ' is empty once full "
                  "stops and white space are removed)\n"
                  "a.txt:6: ignored-field: route 7: what follows the second tab is ignored: "
                  "'note'\n"
                  "Summary: 3 routes, 6 lines, 3 stops, 8 edges\n"
                  "Findings: 8\n"
                  "  ignored-field: 2\n"
                  "  no-stops: 1\n"
                  "  one-stop: 1\n"
                  "  empty-stop: 4\n"},
        // "Bx." is read as "Bx", so the line stops at Bx twice in a row; each spelling the
        // loader changes is reported once, where it is first met.
        CheckCase{"RepeatsAndSpellings",
                  {"5\tP - P - Q - Bx. - Bx\n5\tQ -  Tân Cảng  - P - Bx.\n"},
                  "a.txt:1: repeated-stop: route 5: 'P' is stop 1 and stop 2; the line has an "
                  "edge from the stop to itself\n"
                  "a.txt:1: full-stop-removed: 'Bx.' is read as 'Bx': full stops are removed\n"
                  "a.txt:1: repeated-stop: route 5: 'Bx' is stop 4 and stop 5; the line has an "
                  "edge from the stop to itself\n"
                  "a.txt:2: padded-name: ' Tân Cảng ' has white space at its ends; it is read as "
                  "'Tân Cảng'\n"
                  "Summary: 1 route, 2 lines, 4 stops, 7 edges\n"
                  "Findings: 4\n"
                  "  repeated-stop: 2\n"
                  "  padded-name: 1\n"
                  "  full-stop-removed: 1\n"},
        // Route 2 spells every stop of route 1 a little differently; H keeps both in one
        // network. A variant is reported against the spelling used most.
        CheckCase{"SplitStops",
                  {"1\tH - Chợ Lớn - Bến Thành - Nhà Thờ - TP HCM - Bưu Điện\n"
                   "1\tBưu Điện - TP HCM - Nhà Thờ - Bến Thành - Chợ Lớn - H\n"
                   "2\tH - " +
                   kChoLonNfd + " - Bến thành - Nhà  Thờ - TP.HCM\n2\tH - X - " + kBuuDienNfd +
                   "\n"},
                  "a.txt:3: full-stop-removed: 'TP.HCM' is read as 'TPHCM': full stops are "
                  "removed\n"
                  "a.txt:3: normalisation-variant: '" +
                      kChoLonNfd +
                      "' and 'Chợ Lớn' (line 1) differ only in Unicode normalisation "
                      "(decomposed and precomposed): two stops\n"
                      "a.txt:3: case-variant: 'Bến thành' and 'Bến Thành' (line 1) differ only in "
                      "letter case: two stops\n"
                      "a.txt:3: space-variant: 'Nhà  Thờ' and 'Nhà Thờ' (line 1) differ only in "
                      "white space inside the name: two stops\n"
                      "a.txt:3: full-stop-variant: 'TPHCM' (written 'TP.HCM') and 'TP HCM' (line "
                      "1) differ in full stops, which are removed: two stops\n"
                      "a.txt:4: case-variant: '" +
                      kBuuDienNfd +
                      "' and 'Bưu Điện' (line 1) differ in letter case and in Unicode "
                      "normalisation: two stops\n"
                      "Summary: 2 routes, 4 lines, 12 stops, 16 edges\n"
                      "Findings: 6\n"
                      "  full-stop-removed: 1\n"
                      "  normalisation-variant: 1\n"
                      "  space-variant: 1\n"
                      "  case-variant: 2\n"
                      "  full-stop-variant: 1\n"},
        CheckCase{"LinesPerRoute",
                  {"3\tP - Q\n3\tQ - P\n3\tP - Q\n4\tQ - P\n3\tQ - P\n"},
                  "a.txt:3: route-extra-line: route 3 has 4 lines; this 3rd one is never shown "
                  "as a direction\n"
                  "a.txt:4: route-one-line: route 4 has this line only: it has no return "
                  "direction\n"
                  "a.txt:5: route-extra-line: route 3 has 4 lines; this 4th one is never shown "
                  "as a direction\n"
                  "Summary: 2 routes, 5 lines, 2 stops, 5 edges\n"
                  "Findings: 3\n"
                  "  route-one-line: 1\n"
                  "  route-extra-line: 2\n"},
        // A -1- B -2- C share stops;  X -3- Y touches nothing else.
        CheckCase{"IsolatedRoute",
                  {"1\tA - B\n1\tB - A\n2\tB - C\n2\tC - B\n3\tX - Y\n3\tY - X\n"},
                  "a.txt:5: isolated-line: route 3: no other route serves any of its 2 stops\n"
                  "a.txt:6: isolated-line: route 3: no other route serves any of its 2 stops\n"
                  "Summary: 3 routes, 6 lines, 5 stops, 6 edges\n"
                  "Findings: 2\n"
                  "  isolated-line: 2\n"},
        // The files are one network: route 5's return line stands in the second file. Route
        // 7's third line stops only at R, which no other route serves.
        CheckCase{"FilesTogether",
                  {"5\tP - Q\n7\tQ - R\n", "5\tQ - P\n7\tR - Q\n7\tR\n"},
                  "b.txt:3: one-stop: route 7: one stop only ('R'); the line has no edge\n"
                  "b.txt:3: route-extra-line: route 7 has 3 lines; this 3rd one is never shown "
                  "as a direction\n"
                  "b.txt:3: isolated-line: route 7: no other route serves its one stop\n"
                  "Summary: 2 routes, 5 lines, 3 stops, 4 edges\n"
                  "Findings: 3\n"
                  "  one-stop: 1\n"
                  "  route-extra-line: 1\n"
                  "  isolated-line: 1\n"}),
    testsupport::CaseName());

// An unreadable file does not end the check: it is noted by its position, and the files around it
// still count.
TEST(Check, NamesTheFilesItCannotRead) {
    testsupport::TempDir dir;
    const CString good = U(dir.Write("a.txt", Utf16RouteFile("5\tP - Q\n5\tQ - P\n")));
    const CString missing = U((dir.Path() / "missing.txt").string());
    // This path exists, so a check for existence alone would let it through; it has to be noticed
    // when it is opened or read.
    const CString folder = U(dir.Path().string());
    const tools::CheckReport report = tools::CheckRouteFiles({good, missing, folder});
    // The positions are those of the list passed in: good is 0, missing 1, folder 2. The extra
    // parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(report.unopened, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(report.lines, 2u);
}

// The single-byte reading of the loader: a lone CR ends a line, so line numbers follow it.
TEST(Check, CountsLinesAsTheReaderDoes) {
    testsupport::TempDir dir;
    const CString path = U(dir.Write("a.txt", "5\tP - Q\r5\tQ - P\r\nQ\n5\tP\n"));
    const tools::CheckReport report = tools::CheckRouteFiles({path});
    EXPECT_TRUE(SameText("a.txt:3: no-tab: skipped: no tab between the route number and the "
                         "stops: 'Q'\n"
                         "a.txt:4: one-stop: route 5: one stop only ('P'); the line has no edge\n"
                         "a.txt:4: route-extra-line: route 5 has 3 lines; this 3rd one is never "
                         "shown as a direction\n"
                         "Summary: 1 route, 3 lines, 2 stops, 2 edges\n"
                         "Findings: 3\n"
                         "  no-tab: 1\n"
                         "  one-stop: 1\n"
                         "  route-extra-line: 1\n",
                         tools::FormatCheckReport(report, {"a.txt"})));
}

// The quirks their READMEs describe, found in the real networks.
TEST(Check, RealNetworks) {
    const std::filesystem::path data = testsupport::SharedDataDir();
    if (data.empty()) {
        // GTEST_SKIP returns from the test, so nothing below builds a path from the empty
        // directory, and the run shows a skipped test instead of a passed one.
        GTEST_SKIP() << "the real networks are not here";
    }
    const tools::CheckReport hcm =
        tools::CheckRouteFiles({U((data / "real/HoChiMinh/HoChiMinh.txt").string())});
    // ASSERT ends the test here: with the file unread, the counts below would fail as well and
    // bury the cause.
    ASSERT_TRUE(hcm.unopened.empty());
    EXPECT_EQ(hcm.routes, 97u);
    // This fits the single route-one-line finding below: route 120 has 1 line and the other 96
    // routes have 2 each, 1 + 192 = 193.
    EXPECT_EQ(hcm.lines, 193u);
    EXPECT_EQ(hcm.stops, 2592u);
    EXPECT_EQ(hcm.edges, 8407u);
    const auto counts = hcm.CountByKind();
    // A kind without findings may have no entry in the map, so the lookup turns a missing key into
    // 0. A failure then shows the two numbers, where at() would throw and end the test.
    const auto count = [&](std::string_view k) {
        const auto it = counts.find(k);
        return it == counts.end() ? std::size_t(0) : it->second;
    };
    EXPECT_EQ(count(tools::kind::kNormalisationVariant), 24u); // precomposed and decomposed pairs
    EXPECT_EQ(count(tools::kind::kRepeatedStop), 145u);
    EXPECT_EQ(count(tools::kind::kPaddedName), 19u);
    EXPECT_EQ(count(tools::kind::kFullStopRemoved), 14u);
    EXPECT_EQ(count(tools::kind::kRouteOneLine), 1u); // route 120, a loop
    // 135 groups of names that differ in letter case, two of them of three spellings.
    EXPECT_EQ(count(tools::kind::kCaseVariant), 137u);

    const tools::CheckReport danang =
        tools::CheckRouteFiles({U((data / "real/DaNang/DaNang.txt").string())});
    ASSERT_TRUE(danang.unopened.empty());
    EXPECT_EQ(danang.stops, 363u);
    EXPECT_EQ(danang.edges, 380u);
    // A group of n spellings gives n - 1 findings, since one spelling is the one the others are
    // held against. Here that is 5 groups of two and one of three, 5 + 2 = 7; for the network
    // above it is 133 + 2 * 2 = 137.
    const auto dn = danang.CountByKind();
    // Six groups of case variants, one of three spellings; the two decomposed names have no
    // precomposed twin.
    EXPECT_EQ(dn.at(tools::kind::kCaseVariant), 7u);
    EXPECT_EQ(dn.at(tools::kind::kFullStopRemoved), 3u);
    // count() on the map tells whether the kind has an entry, 0 or 1, and not how many findings it
    // has.
    EXPECT_EQ(dn.count(tools::kind::kNormalisationVariant), 0u);
    // 7 case variants and 3 removed full stops make 10, so this total leaves no room for a finding
    // of any other kind.
    EXPECT_EQ(danang.findings.size(), 10u);
}

} // namespace
