// nalvo-cli as a user runs it: command line in, stdout and exit status out.
#include "testing/TestSupport.h"
#include "tests/apps/RunCli.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace {

using testsupport::SameText;
using testsupport::Utf16RouteFile;

using Result = testsupport::ProgramResult;

using clitest::RunCli;

// Folders of the acceptance table: "many" holds two cities and a folder named like one, "one"
// a single city; "{many}", "{one}" and "{dir}" in a row's arguments stand for their paths.
class CliFixture : public ::testing::Test {
protected:
    // googletest runs this once for each suite that uses the fixture, so the plain CliFixture
    // tests and the CliAcceptance rows each build their own tree. A test that adds files to it,
    // such as sur.txt or the prefix folder, leaves them there for the later tests of its suite.
    static void SetUpTestSuite() {
        s_dir = new testsupport::TempDir();
        const auto& root = s_dir->Path();
        // Old.txt is a folder although its name ends like a city's. The cities row must leave it
        // out, and the DirectoryAsCity row must get status 2 for it.
        std::filesystem::create_directories(root / "many" / "Old.txt");
        std::filesystem::create_directories(root / "one");
        // P -5-> Q -5-> R;  K -12-> L -12-> M -12-> back;  -3: X -> Y
        std::ofstream(root / "many" / "Alpha.txt", std::ios::binary)
            << Utf16RouteFile("5\tP - Q - R\n12\tK - L - M\n12\tM - L - K\n-3\tX-Y\n");
        // The first line ends in CR LF and the second in LF alone. A CR that stayed on the last
        // stop would show up in the expected route line "7: Chợ Lớn-Bến Thành".
        std::ofstream(root / "many" / "Beta.txt", std::ios::binary)
            << Utf16RouteFile("7\tChợ Lớn - Bến Thành\r\n7\tBến Thành - Chợ Lớn\n");
        // These are plain bytes that do not go through Utf16RouteFile, so the rows on {one} also
        // cover a city file in that form. It is the folder's sole city, which lets those rows go
        // without --city.
        std::ofstream(root / "one" / "Solo.txt", std::ios::binary) << "1\tA-B\n";
        // P -5-> Q -5-> R -9-> S;  "" -4-> A  (the stop with the empty name);
        // Ba Đình -6-> Bà Đình  (names that differ only in a mark)
        std::filesystem::create_directories(root / "trip");
        // "4\t-A" has nothing before its dash, which makes the first stop of route 4 the one with
        // the empty name. The rows that pass "" as a stop depend on it.
        std::ofstream(root / "trip" / "Trip.txt", std::ios::binary)
            << testsupport::Utf16RouteFile("5\tP-Q-R\n9\tR-S\n4\t-A\n6\tBa Đình-Bà Đình\n");
        // The file lies beside the data folders and not in one of them, so it does not count as a
        // city of theirs; rows reach it by path through {dir}.
        std::ofstream(root / "empty.txt", std::ios::binary) << "";
    }
    // CliFixture and CliAcceptance share the one static pointer. This works because googletest
    // finishes one suite, teardown included, before it sets up the next.
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static testsupport::TempDir* s_dir;
};

testsupport::TempDir* CliFixture::s_dir = nullptr;

// One row of the acceptance table: a command line and what must come of it. Output and status must
// match exactly, while stderr is checked by a part of its text.
struct CliCase {
    const char* name;
    // These follow the program name. A row gives the full command line, --data and --city
    // included, because the test adds nothing to it.
    std::vector<std::string> args;
    const char* out;
    int status;
    const char* errHas; // part of the one-line message on stderr; "" when stderr stays empty
};

// googletest finds this by argument type and uses it when it prints a parameter, so a failed row
// shows its name instead of a dump of the struct's bytes.
void PrintTo(const CliCase& c, std::ostream* os) {
    *os << c.name;
}

class CliAcceptance : public CliFixture, public ::testing::WithParamInterface<CliCase> {};

// Puts real paths in place of the row's placeholders, runs the command line and compares all three
// results. Status and stderr are judged apart from each other: TripFromAStopToItself expects
// status 0 together with a message, and TripNone expects status 1 with a silent stderr.
TEST_P(CliAcceptance, PrintsAndExits) {
    const CliCase& c = GetParam();
    std::vector<std::string> args;
    // The argument is copied because it is edited below, while the row itself is const.
    for (std::string arg : c.args) {
        // The first pair is spelled out as std::pair to give the list its element type; the other
        // entries are braces that convert to it. {dir} maps to "", and a path joined with "" just
        // gains a trailing slash, so "{dir}/nope" becomes "<root>//nope", which names the same
        // file as with one slash.
        for (const auto& [key, sub] :
             {std::pair{"{many}", "many"}, {"{one}", "one"}, {"{trip}", "trip"}, {"{dir}", ""}}) {
            // A key is replaced once per argument, at its first occurrence. A row that needs the
            // same placeholder twice in one argument would keep the second one as text.
            if (const auto at = arg.find(key); at != std::string::npos) {
                arg.replace(at, std::string(key).size(), (s_dir->Path() / sub).string());
            }
        }
        args.push_back(arg);
    }
    const Result r = RunCli(args);
    EXPECT_TRUE(SameText(c.out, r.out));
    EXPECT_EQ(r.status, c.status) << "stderr: " << r.err;
    // An empty errHas is a check of its own: stderr must then be empty. Without this branch it
    // would prove nothing, since find("") succeeds on any text.
    if (*c.errHas == '\0') {
        EXPECT_EQ(r.err, "");
    } else {
        EXPECT_NE(r.err.find(c.errHas), std::string::npos) << "stderr: " << r.err;
        // Exactly one newline means one message line, so an error that also printed a usage text
        // would fail here.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
    }
}

// The numbers follow the order of the names and not that of the file, which starts with P - Q - R:
// K is 1 and P is 4. Three rows share this list to show that "Alpha", "Alpha.txt" and a full path
// all name the same city.
const char* kAlphaStops = "1\tK\n2\tL\n3\tM\n4\tP\n5\tQ\n6\tR\n7\tX\n8\tY\n";

// Status 2 stands for input that cannot be used and 1 for a trip that does not exist. Routes are
// ordered as numbers: -3, 5, 12, where text order would put 12 before 5. In TwoCitiesInOrder, Beta
// is named first, yet its route 7 lands between Alpha's 5 and 12, so the cities are merged before
// sorting. 2147483648 is one more than a 32-bit int can hold.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliAcceptance,
    ::testing::Values(
        CliCase{"CitiesSortedWithoutFolders",
                {"--data", "{many}", "cities"},
                "Alpha.txt\nBeta.txt\n",
                0,
                ""},
        CliCase{"CitiesOfAMissingFolder", {"--data", "{dir}/nope", "cities"}, "", 2, "nope"},
        CliCase{
            "StopsByNumber", {"--data", "{many}", "--city", "Alpha", "stops"}, kAlphaStops, 0, ""},
        CliCase{"CityByFileName",
                {"--data", "{many}", "--city", "Alpha.txt", "stops"},
                kAlphaStops,
                0,
                ""},
        CliCase{"CityByPath", {"--city", "{many}/Alpha.txt", "stops"}, kAlphaStops, 0, ""},
        CliCase{"RoutesInNumericOrder",
                {"--data", "{many}", "--city", "Alpha", "routes"},
                "-3: X-Y\n5: P-R\n12: K-M\n",
                0,
                ""},
        CliCase{"RouteText",
                {"--data", "{many}", "--city", "Alpha", "route", "12"},
                "Tuyến12: K-M: \nChiều đi:\nK,L,M,\nChiều về:\nM,L,K,\n",
                0,
                ""},
        CliCase{"NegativeRouteNumber",
                {"--data", "{many}", "--city", "Alpha", "route", "-3"},
                "Tuyến-3: X-Y: \nChiều đi:\nX,Y,\n",
                0,
                ""},
        CliCase{
            "UnknownRoute", {"--data", "{many}", "--city", "Alpha", "route", "99"}, "", 2, "99"},
        CliCase{"RouteNumberNotANumber",
                {"--data", "{many}", "--city", "Alpha", "route", "12A"},
                "",
                2,
                "12A"},
        CliCase{"RouteNumberBeyondInt",
                {"--data", "{many}", "--city", "Alpha", "route", "2147483648"},
                "",
                2,
                "2147483648"},
        CliCase{"TwoCitiesInOrder",
                {"--data", "{many}", "--city", "Beta", "--city", "Alpha", "routes"},
                "-3: X-Y\n5: P-R\n7: Chợ Lớn-Bến Thành\n12: K-M\n",
                0,
                ""},
        CliCase{"TheOnlyCityWithoutCity", {"--data", "{one}", "routes"}, "1: A-B\n", 0, ""},
        CliCase{
            "SeveralCitiesNeedCity", {"--data", "{many}", "stops"}, "", 2, "Alpha.txt, Beta.txt"},
        CliCase{"MissingCity", {"--data", "{many}", "--city", "Gamma", "stops"}, "", 2, "Gamma"},
        CliCase{"DirectoryAsCity",
                {"--data", "{many}", "--city", "Old.txt", "stops"},
                "",
                2,
                "Old.txt"},
        CliCase{"OneOfTwoCitiesMissing",
                {"--data", "{many}", "--city", "Alpha", "--city", "{dir}/x.txt", "routes"},
                "",
                2,
                "x.txt"},
        CliCase{"EmptyCityIsAnEmptyAnswer", {"--city", "{dir}/empty.txt", "stops"}, "", 0, ""},
        CliCase{"EmptyCityHasAnEmptyRouteList", {"--city", "{dir}/empty.txt", "routes"}, "", 0, ""},
        CliCase{"ServingRoutes",
                {"--data", "{many}", "--city", "Alpha", "serving", "L"},
                "12\n",
                0,
                ""},
        CliCase{"ServingUnknownStop",
                {"--data", "{many}", "--city", "Alpha", "serving", "Z"},
                "",
                2,
                "'Z'"},
        CliCase{"ServingTheEmptyName", {"--data", "{trip}", "serving", ""}, "4\n", 0, ""},
        CliCase{"TripDirect",
                {"--data", "{many}", "--city", "Alpha", "trip", "K", "M"},
                "Tuyến: 12\nK,L,M\n",
                0,
                ""},
        CliCase{"TripWithOneChange",
                {"--data", "{trip}", "trip", "P", "S"},
                "Lộ trình:\nTuyến: 5\nP,Q,R\nChuyển tuyến: 9\nR,S\n",
                0,
                ""},
        CliCase{"TripNone", {"--data", "{many}", "--city", "Alpha", "trip", "P", "K"}, "", 1, ""},
        // The answer for one stop as start and end stays the core's; stderr says why it is odd.
        CliCase{"TripFromAStopToItself",
                {"--data", "{many}", "--city", "Alpha", "trip", "L", "L"},
                "Lộ trình:\nTuyến: 12\nL\nChuyển tuyến: 12\nL\n"
                "Lộ trình:\nTuyến: 12\nL\nChuyển tuyến: 12\nL\n"
                "Lộ trình:\nTuyến: 12\nL\nChuyển tuyến: 12\nL\n"
                "Lộ trình:\nTuyến: 12\nL\nChuyển tuyến: 12\nL\n",
                0,
                "Điểm đi và điểm đến trùng nhau"},
        CliCase{"TripUnknownEnd",
                {"--data", "{many}", "--city", "Alpha", "trip", "K", "Z"},
                "",
                2,
                "'Z'"},
        CliCase{"GraphTrip",
                {"--data", "{many}", "--city", "Alpha", "trip", "--graph", "K", "M"},
                "K(2),L(12),M(12),\n",
                0,
                ""},
        CliCase{"GraphTripFromTheEmptyName",
                {"--data", "{trip}", "trip", "--graph", "", "A"},
                "(2),A(4),\n",
                0,
                ""},
        CliCase{"GraphTripUnreachable",
                {"--data", "{many}", "--city", "Alpha", "trip", "--graph", "P", "K"},
                "P(2),\n",
                1,
                "There is no path!"},
        CliCase{"GraphTripSameStop",
                {"--data", "{trip}", "trip", "--graph", "Q", "Q"},
                "Q(2),\n",
                0,
                ""},
        CliCase{"GraphTripUnknownStart",
                {"--data", "{trip}", "trip", "--graph", "Z", "Q"},
                "",
                2,
                "'Z'"},
        CliCase{"TripMissingArgument", {"--data", "{trip}", "trip", "--graph", "P"}, "", 2, "trip"},
        CliCase{"UnknownCommand", {"--data", "{many}", "frobnicate"}, "", 2, "frobnicate"},
        CliCase{"NoCommand", {"--data", "{many}"}, "", 2, "command"},
        CliCase{"ExtraArgument", {"--data", "{many}", "stops", "x"}, "", 2, "stops"},
        CliCase{"OptionWithoutValue", {"--city"}, "", 2, "--city"},
        CliCase{"UnknownOption", {"--colour", "stops"}, "", 2, "--colour"}),
    testsupport::CaseName());

// None of these runs passes --data or --city, so the last one depends on the sample data lying
// where the program looks by default. Adding or removing a sample city means changing the list
// below.
TEST_F(CliFixture, HelpVersionAndTheSampleCities) {
    const Result help = RunCli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: nalvo-cli"), std::string::npos);
    const Result version = RunCli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "nalvo-cli 1.0.0.1\n");

    // The default data folder is the one beside the program, with the sample cities.
    const Result cities = RunCli({"cities"});
    EXPECT_EQ(cities.status, 0);
    EXPECT_EQ(cities.out, "CanTho.txt\nHaNoi.txt\nHaiPhong.txt\n");
}

// The sample cities shipped beside the program, by their route counts and their first and last
// route list entries.
struct SampleCity {
    // Given to --city without ".txt", so these rows also depend on the short form of a city name.
    const char* name;
    // The number of lines `routes` prints, which is not the highest route number: HaNoi has 25
    // routes and its last one is 91.
    std::size_t routes;
    std::size_t stops;
    const char* first;
    const char* last;
};

void PrintTo(const SampleCity& c, std::ostream* os) {
    *os << c.name;
}

// Does not build on CliFixture, because it reads the sample cities and needs no folder of its own.
class SampleCities : public ::testing::TestWithParam<SampleCity> {};

// Lists the routes and then the stops of one sample city. Counts and end lines are compared
// instead of the whole lists, so a change in the middle that keeps the count goes unseen.
TEST_P(SampleCities, ListTheirRoutesAndStops) {
    const SampleCity& c = GetParam();
    const Result routes = RunCli({"--city", c.name, "routes"});
    // Stops the test here on failure, so that the program's own message is shown and not just a
    // wrong line count.
    ASSERT_EQ(routes.status, 0) << routes.err;
    std::vector<std::string> lines;
    std::istringstream in(routes.out);
    // getline drops the newline and yields no extra empty line after the last one, so the vector's
    // size is the number of routes.
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    // This has to be an ASSERT: front() and back() below are undefined on an empty vector, and the
    // expected counts are all above zero.
    ASSERT_EQ(lines.size(), c.routes);
    EXPECT_EQ(lines.front(), c.first);
    EXPECT_EQ(lines.back(), c.last);
    const Result stops = RunCli({"--city", c.name, "stops"});
    // std::count returns a signed number; the cast keeps the comparison with the size_t field free
    // of mixed signs.
    EXPECT_EQ(static_cast<std::size_t>(std::count(stops.out.begin(), stops.out.end(), '\n')),
              c.stops);
    EXPECT_EQ(stops.status, 0);
}

// The end lines are written out in full, as number, colon, first stop, dash and last stop. They
// must be kept in step with the sample data files.
INSTANTIATE_TEST_SUITE_P(
    Cli, SampleCities,
    ::testing::Values(SampleCity{"CanTho", 16, 71, "1: Bến Ninh Kiều-Bến xe Trung tâm Cần Thơ",
                                 "16: Bến xe Ô Môn-Bến xe Thốt Nốt"},
                      SampleCity{"HaNoi", 25, 114, "1: Bến xe Gia Lâm-Bến xe Yên Nghĩa",
                                 "91: Bến xe Yên Nghĩa-Kim Bài"},
                      SampleCity{"HaiPhong", 17, 77, "1: Bến xe Lạc Long-Khu du lịch Đồ Sơn",
                                 "19: Bến xe Vĩnh Bảo-Trấn Dương"}),
    testsupport::CaseName());

// Follows a typed name through find, serving and trip. find lists all candidates, while the other
// two go on only when one stop fits and otherwise refuse. The trip folder has a single city and
// needs no --city; "many" has two, so Beta is named.
TEST_F(CliFixture, TypedStopNamesResolveToTheBestMatch) {
    const std::string trip = (s_dir->Path() / "trip").string();
    const std::string many = (s_dir->Path() / "many").string();

    Result r = RunCli({"--data", trip, "find", "ba dinh"});
    // The numbers fit the order by name in this city: the empty name is 1, A is 2, and the two
    // look-alikes follow as 3 and 4.
    EXPECT_EQ(r.out, "3\tBa Đình\n4\tBà Đình\n");
    EXPECT_EQ(r.status, 0);

    r = RunCli({"--data", trip, "find", "xyz"});
    EXPECT_EQ(r.out, "");
    // A search without a match ends with status 1, unlike a stop name that serving or trip cannot
    // resolve, which ends with 2.
    EXPECT_EQ(r.err, "nalvo-cli: no stop matches 'xyz'\n");
    EXPECT_EQ(r.status, 1);

    // An exact name wins over its look-alike.
    r = RunCli({"--data", trip, "serving", "Bà Đình"});
    EXPECT_EQ(r.out, "6\n");
    EXPECT_EQ(r.err, "");

    // Without its marks the text fits both names equally well. Nothing may reach stdout then, so a
    // script cannot take one stop's routes for the other's.
    r = RunCli({"--data", trip, "serving", "ba dinh"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "nalvo-cli: no stop is named 'ba dinh' beyond doubt; did you mean \"Ba Đình\", "
              "\"Bà Đình\"? (the find command lists every match)\n");

    // Both ends are resolved, each with its own note in the order given. The notes go to stderr,
    // which leaves stdout with the bare answer.
    r = RunCli({"--data", many, "--city", "Beta", "trip", "ben thanh", "CHO LON"});
    EXPECT_EQ(r.out, "Tuyến: 7\nBến Thành,Chợ Lớn\n");
    EXPECT_EQ(r.err, "using stop: Bến Thành\nusing stop: Chợ Lớn\n");
    EXPECT_EQ(r.status, 0);
}

// The one run of the real program: installed as `cmake --install` lays it out (bin/nalvo-cli
// beside share/nalvo/Data), it finds its cities from its own path and answers on its stdout.
TEST_F(CliFixture, AnInstalledProgramFindsTheSharedCities) {
    const std::filesystem::path prefix = s_dir->Path() / "prefix";
    std::filesystem::create_directories(prefix / "bin");
    std::filesystem::create_directories(prefix / "share" / "nalvo" / "Data");
    // A real copy gives the program a path of its own under the prefix. copy_file carries the
    // permissions over, so the copy can be run.
    std::filesystem::copy_file(NALVO_CLI, prefix / "bin" / "nalvo-cli");
    // Hue is not among the sample cities, so seeing it in the output shows that the shared folder
    // was read and not the one beside the built program.
    std::ofstream(prefix / "share" / "nalvo" / "Data" / "Hue.txt", std::ios::binary) << "1\tA-B\n";
    const std::string program = (prefix / "bin" / "nalvo-cli").string();
    Result r = testsupport::RunProgram(program, {"cities"}, s_dir->Path());
    EXPECT_EQ(r.out, "Hue.txt\n");
    EXPECT_EQ(r.status, 0);
    r = testsupport::RunProgram(program, {"routes"}, s_dir->Path());
    EXPECT_EQ(r.out, "1: A-B\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST_F(CliFixture, UnpairedSurrogateIsWrittenAsReplacementCharacter) {
    // The explicit length of 10 is needed because the text holds zero bytes, at which a plain
    // literal would end. The literal is split after \xFE so that the following "1" is not read as
    // another hex digit. The bytes are the mark FF FE, then "1", a tab and "A" as two bytes each,
    // and 00 D8, which is the lone surrogate U+D800.
    const std::string file = s_dir->Write("sur.txt", std::string("\xFF\xFE"
                                                                 "1\0\t\0A\0\x00\xD8",
                                                                 10));
    const Result r = RunCli({"--city", file, "stops"});
    EXPECT_EQ(r.status, 0);
    // EF BF BD is U+FFFD in UTF-8. The rest of the name must survive next to it.
    EXPECT_EQ(r.out, "1\tA\xEF\xBF\xBD\n");
}

// Every name `cities` prints is one that --city takes; what no command line can name is left
// out: a FIFO, a link to nothing, a folder, and (with a note) names that would not print as
// they are.
TEST(CliCities, ListOnlyWhatCityTakesByThePrintedName) {
    testsupport::TempDir dir;
    const std::filesystem::path data = dir.Path() / "odd";
    std::filesystem::create_directories(data / "Dir.txt");
    // All four files hold the same route, so a city that is accepted always answers "1: A-B". The
    // byte FF can never occur in UTF-8, and a newline would split one name over two lines of the
    // list.
    for (const char* name : {"Good.txt", "UPPER.TXT", "Ha\xFFNoi.txt", "Line\nBreak.txt"}) {
        std::ofstream(data / name, std::ios::binary) << "1\tA-B\n";
    }
    ::mkfifo((data / "Pipe.txt").c_str(), 0644);
    std::filesystem::create_symlink("/nowhere/Gone.txt", data / "Gone.txt");
    // The target is relative and is resolved from the link's own folder, so this one leads to a
    // regular file and is listed.
    std::filesystem::create_symlink("Good.txt", data / "Link.txt");

    const Result cities = RunCli({"--data", data.string(), "cities"});
    EXPECT_EQ(cities.status, 0);
    EXPECT_EQ(cities.out, "Good.txt\nLink.txt\nUPPER.TXT\n");
    // The messages show the odd bytes as \xFF and \x0A, which keeps each note on one line. The
    // backslashes are doubled here because the program prints them literally.
    EXPECT_TRUE(SameText("nalvo-cli: skipped 'Ha\\xFFNoi.txt': its name cannot be printed as it "
                         "is; name it by its path\n"
                         "nalvo-cli: skipped 'Line\\x0ABreak.txt': its name cannot be printed as "
                         "it is; name it by its path\n",
                         cities.err));
    // "UPPER" finds UPPER.TXT, so the ending may be left off whatever its case, but a name given
    // with its ending must match exactly.
    for (const char* city : {"Good", "Good.txt", "Link", "UPPER", "UPPER.TXT", "upper.txt"}) {
        const Result routes = RunCli({"--data", data.string(), "--city", city, "routes"});
        const bool takes = std::string(city) != "upper.txt"; // the name is matched as written
        EXPECT_EQ(routes.status, takes ? 0 : 2) << city << ": " << routes.err;
        EXPECT_EQ(routes.out, takes ? "1: A-B\n" : "") << city;
    }
    // Two files that both drop to one name without ".txt": neither is guessed.
    std::ofstream(data / "Good.TXT", std::ios::binary) << "2\tC-D\n";
    // Good.TXT holds route 2, so the answer tells which of the two files was read.
    const Result twice = RunCli({"--data", data.string(), "--city", "Good", "routes"});
    EXPECT_EQ(twice.out, "1: A-B\n") << "the name with \".txt\" as written comes first";
    // Here no file is called Hue.txt, so neither candidate takes precedence. The message names
    // them in byte order, where "TXT" comes before "Txt".
    std::ofstream(data / "Hue.Txt", std::ios::binary) << "3\tE-F\n";
    std::ofstream(data / "Hue.TXT", std::ios::binary) << "4\tG-H\n";
    const Result either = RunCli({"--data", data.string(), "--city", "Hue", "routes"});
    EXPECT_EQ(either.status, 2);
    EXPECT_EQ(either.err,
              "nalvo-cli: city 'Hue' could be any of Hue.TXT, Hue.Txt; name one in full\n");
}

// The README's exit statuses are the ones --help gives, word for word.
TEST(CliHelp, TheReadmeGivesItsExitStatuses) {
    // Cuts out the text after `from` up to and including `to`, with each run of spaces and
    // newlines made one space, so that different line wrapping does not matter: "a\n  b" becomes
    // "a b". It returns "" when either marker is missing; a missing start also leaves the end
    // unfound, because the search then begins at npos.
    const auto paragraph = [](const std::string& text, const std::string& from,
                              const std::string& to) {
        const std::size_t start = text.find(from);
        const std::size_t end = text.find(to, start);
        std::string words;
        if (start == std::string::npos || end == std::string::npos) {
            return words;
        }
        for (std::size_t i = start + from.size(); i < end + to.size(); ++i) {
            const bool blank = text[i] == ' ' || text[i] == '\n';
            // A blank is dropped at the very start and after another blank. Other characters are
            // always kept.
            if (!(blank && (words.empty() || words.back() == ' '))) {
                words += blank ? ' ' : text[i];
            }
        }
        return words;
    };
    const std::string help = RunCli({"--help"}).out;
    const std::string readme = testsupport::ReadFileBytes(NALVO_README);
    const std::string fromHelp = paragraph(help, "Exit status: ", "cannot be written.");
    // Without this check, two missing paragraphs would both come back as "" and compare equal.
    ASSERT_NE(fromHelp, "");
    EXPECT_NE(fromHelp.find("an empty cities, stops or routes list is an answer"),
              std::string::npos);
    // The opening words differ between the two texts, so each call passes its own marker. Both
    // paragraphs must end with the same closing phrase.
    EXPECT_EQ(paragraph(readme, "Exit status (as `--help` gives it): ", "cannot be written."),
              fromHelp);
}

} // namespace
