// Inputs made to hurt: files of a few bytes in every reading mode, files of a hundred megabytes,
// a million lines, a name of a million characters, a stop on a hundred thousand routes, and city
// folders full of traps. Each must be read, loaded and answered without a crash, a hang or a read
// outside the data; the sanitizer build runs them with the leak checker on.
#include "base/StringOps.h"
#include "network/BusGraph.h"
#include "network/CityCatalogue.h"
#include "network/RouteList.h"
#include "network/TextFile.h"
#include "testing/NetworkChecks.h"
#include "testing/TestSupport.h"
#include "trip/TripSearch.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using testsupport::NetworkInvariantsHold;
using testsupport::TempDir;
using testsupport::U;
using testsupport::Utf16LE;

namespace {

CString Path(const std::string& native) {
    return text::FromNativeBytes(native);
}

// ---- Files of a few bytes ----

// The beginnings that decide the mode, and bytes that mean something to one mode or another:
// order-mark bytes, line ends, a tab, a hyphen, a NUL and a letter.
const std::string kBeginnings[] = {"", "\xFF\xFE", "\xFE\xFF", "\xEF\xBB\xBF"};
const char kTinyBytes[] = {'\xFF', '\xFE', '\xEF', '\xBB', '\xBF', '\r',
                           '\n',   '\t',   '-',    '\0',   'A'};

// How many lines a file must give: one per line end (CR LF counts once), plus a last line when
// something follows the last line end. In 16-bit mode the units decide, an odd last byte aside.
std::size_t ExpectedLineCount(const std::string& file) {
    std::vector<unsigned> units;
    const bool wide = file.size() >= 2 &&
                      (file.compare(0, 2, "\xFF\xFE") == 0 || file.compare(0, 2, "\xFE\xFF") == 0);
    if (wide) {
        const bool bigEndian = file[0] == '\xFE';
        for (std::size_t i = 2; i + 1 < file.size(); i += 2) {
            const auto a = static_cast<unsigned char>(file[i]);
            const auto b = static_cast<unsigned char>(file[i + 1]);
            units.push_back(bigEndian ? (a << 8) | b : (b << 8) | a);
        }
    } else {
        const std::size_t from = file.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        for (std::size_t i = from; i < file.size(); ++i) {
            units.push_back(static_cast<unsigned char>(file[i]));
        }
    }
    std::size_t lines = 0;
    bool pending = false;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (units[i] == '\r' || units[i] == '\n') {
            ++lines;
            pending = false;
            if (units[i] == '\r' && i + 1 < units.size() && units[i + 1] == '\n') {
                ++i;
            }
        } else {
            pending = true;
        }
    }
    return lines + (pending ? 1 : 0);
}

TEST(HostileInput, EveryFileOfUpToThreeBytesInEveryMode) {
    TempDir dir;
    std::vector<std::string> bodies = {""};
    for (std::size_t length = 1; length <= 3; ++length) {
        const std::size_t before = bodies.size();
        for (std::size_t i = 0; i < before; ++i) {
            if (bodies[i].size() == length - 1) {
                for (const char b : kTinyBytes) {
                    bodies.push_back(bodies[i] + b);
                }
            }
        }
    }
    // One reader for every file, as one load uses one reader for all its files: nothing of a
    // file may stay behind for the next.
    TextFile reader;
    for (const std::string& beginning : kBeginnings) {
        std::vector<CString> paths;
        std::size_t routeLines = 0;
        for (const std::string& body : bodies) {
            const std::string bytes = beginning + body;
            SCOPED_TRACE(::testing::PrintToString(bytes));
            // A new file each time: rewriting one file makes the file system flush it each time.
            paths.push_back(Path(dir.Write("tiny" + std::to_string(paths.size()) + "-" +
                                               std::to_string(beginning.size()) + ".txt",
                                           bytes)));
            ASSERT_TRUE(reader.Open(paths.back()));
            EXPECT_EQ(reader.IsUnicode(),
                      bytes.size() >= 2 && (bytes.compare(0, 2, "\xFF\xFE") == 0 ||
                                            bytes.compare(0, 2, "\xFE\xFF") == 0));
            CString line;
            std::size_t lines = 0;
            while (reader.ReadLine(line)) {
                ++lines;
                ASSERT_EQ(line.find_first_of(u"\r\n"), CString::npos);
                routeLines += text::Trimmed(line).find(u'\t') != CStringView::npos ? 1 : 0;
            }
            ASSERT_EQ(lines, ExpectedLineCount(bytes));
            EXPECT_FALSE(reader.ReadLine(line));
        }

        // All files of the mode in one load; every stop of it asked about.
        BUS::BusGraph graph;
        EXPECT_TRUE(graph.LoadFiles(paths).unopened.empty());
        EXPECT_EQ(graph.m_paths.size(), routeLines);
        ASSERT_TRUE(NetworkInvariantsHold(graph));
        for (std::size_t s = 0; s < graph.m_stopNames.size(); ++s) {
            const CString name(graph.m_stopNames[s]);
            const CString routes = ListStopRoutes(graph, name);
            EXPECT_FALSE(routes.empty()) << "a stop of the table is on a line";
            // From a stop to itself there is no direct trip, only changes at that stop.
            const CString trip = FindTwoRouteTrip(graph, routes, routes, name, name);
            EXPECT_TRUE(trip.empty() || trip.rfind(u"Lộ trình:\r\n", 0) == 0);
            EXPECT_EQ(FindGraphTrip(graph, static_cast<int>(s), static_cast<int>(s)),
                      name + u"(2),");
        }
        for (const BUS::RouteEntry& entry : BUS::RouteListEntries(graph)) {
            EXPECT_EQ(BUS::RouteText(graph, entry.text).rfind(u"Tuyến" + entry.text, 0), 0u);
        }
    }
}

// ---- Big files ----

struct BigFile {
    const char* name;
    std::function<std::string()> bytes;
    std::size_t lines;      // lines the reader gives
    std::size_t longest;    // units of the longest of them
    std::size_t routeLines; // route lines loaded
    std::size_t stops;
    std::size_t edges;
};

void PrintTo(const BigFile& c, std::ostream* os) {
    *os << c.name;
}

constexpr std::size_t kMillion = 1000000;
constexpr std::size_t kHundredMegabytes = 100 * (std::size_t(1) << 20);

std::string Repeat(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// 20 MB of UTF-16 on one line: a route through 10,000 stops of 1,000 units, each name told
// apart by its first six digits (so that sorting them does not compare whole names), then spaces
// up to the size, which the loader trims.
constexpr std::size_t kLongLineStops = 10000;
constexpr std::size_t kTwentyMegabytes = 20 * (std::size_t(1) << 20);

std::string TwentyMegabytesOfStops() {
    std::string line = "7\t";
    for (std::size_t i = 0; i < kLongLineStops; ++i) {
        std::string name = std::to_string(1000000 + i).substr(1);
        name.resize(1000, 'N');
        line += name;
        line += i + 1 < kLongLineStops ? "-" : "";
    }
    std::string bytes = "\xFF\xFE" + Utf16LE(line);
    while (bytes.size() < kTwentyMegabytes) {
        bytes += std::string("\x20\x00", 2);
    }
    return bytes;
}

const BigFile kBigFiles[] = {
    {"HundredMegabytesWithoutLineEndOrTab", [] { return std::string(kHundredMegabytes, 'x'); }, 1,
     kHundredMegabytes, 0, 0, 0},
    {"TwentyMegabytesOfUtf16OnOneLine", TwentyMegabytesOfStops, 1, kTwentyMegabytes / 2 - 1, 1,
     kLongLineStops, kLongLineStops - 1},
    {"MillionEmptyLines", [] { return Repeat("\n", kMillion) + "5\tA-B"; }, kMillion + 1, 5, 1, 2,
     1},
    {"MillionEmptyUtf16Lines",
     [] { return "\xFF\xFE" + Utf16LE(Repeat("\r\n", kMillion) + "5\tA-B"); }, kMillion + 1, 5, 1,
     2, 1},
    {"MillionLoneCarriageReturns", [] { return Repeat("\r", kMillion) + "5\tA-B\r"; }, kMillion + 1,
     5, 1, 2, 1},
    {"MillionLinesOfWhiteSpace", [] { return Repeat(" \t \n", kMillion); }, kMillion, 3, 0, 0, 0},
    {"MillionRouteLines", [] { return Repeat("5\tA-B\n", kMillion); }, kMillion, 5, kMillion, 2,
     kMillion},
    // Every piece between the hyphens is the empty name: one stop, a million edges from it to
    // itself.
    {"MillionHyphens", [] { return "5\t" + std::string(kMillion, '-'); }, 1, kMillion + 2, 1, 1,
     kMillion},
    // Field two is empty; the fields after it do not count.
    {"MillionTabs", [] { return "5" + std::string(kMillion, '\t') + "A-B"; }, 1, kMillion + 4, 1, 0,
     0},
    // Full stops go, then the spaces are trimmed: the middle stop is the empty name.
    {"MillionFullStops", [] { return "5\tA-" + Repeat(". ", kMillion) + "-B"; }, 1,
     2 * kMillion + 6, 1, 3, 2},
};

class LoadBigFile : public ::testing::TestWithParam<BigFile> {};

TEST_P(LoadBigFile, ReadsAndLoadsAllOfIt) {
    const BigFile& c = GetParam();
    TempDir dir;
    const std::string path = dir.Write("big.txt", c.bytes());
    {
        TextFile file;
        ASSERT_TRUE(file.Open(Path(path)));
        CString line;
        std::size_t lines = 0;
        std::size_t longest = 0;
        while (file.ReadLine(line)) {
            ++lines;
            longest = std::max(longest, line.size());
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(longest, c.longest);
    }
    BUS::BusGraph graph;
    graph.Load(Path(path));
    EXPECT_EQ(graph.m_paths.size(), c.routeLines);
    EXPECT_EQ(graph.m_stopNames.size(), c.stops);
    EXPECT_EQ(graph.m_dijkstra.edges.size(), c.edges);
    EXPECT_TRUE(NetworkInvariantsHold(graph));
    if (!graph.m_stopNames.empty()) {
        // From the first stop to the last and to itself: a route, or the start alone.
        const auto last = static_cast<int>(graph.m_stopNames.size()) - 1;
        EXPECT_FALSE(FindGraphTrip(graph, 0, last).empty());
        EXPECT_EQ(FindGraphTrip(graph, last, last), CString(graph.m_stopNames.back()) + u"(2),");
    }
}

INSTANTIATE_TEST_SUITE_P(HostileInput, LoadBigFile, ::testing::ValuesIn(kBigFiles),
                         testsupport::CaseName());

// ---- A name of a million characters ----

TEST(HostileInput, StopNameOfAMillionCharactersIsKeptAndAnswered) {
    // A -5-> LONG -5-> B, B -6-> LONG -6-> C, and LONG' (the last unit differs) on route 7.
    const std::string longName = Repeat("Đ", kMillion);
    const std::string otherName = Repeat("Đ", kMillion - 1) + "D";
    TempDir dir;
    BUS::BusGraph graph;
    testsupport::LoadText(graph, dir.Path(),
                          "5\tA - " + longName + " - B\n6\tB-" + longName + ".-C\n7\t" + otherName +
                              "-C\n");
    ASSERT_TRUE(NetworkInvariantsHold(graph));
    const CString name = U(longName);
    const CString other = U(otherName);
    ASSERT_EQ(graph.m_stopNames, (std::vector<CString>{u"A", u"B", u"C", other, name}));

    EXPECT_EQ(ListStopRoutes(graph, name), u"5,6");
    EXPECT_EQ(ListStopRoutes(graph, other), u"7");
    EXPECT_EQ(FindTwoRouteTrip(graph, u"5", u"5", u"A", name), u"Tuyến: 5\r\nA," + name);
    EXPECT_EQ(FindTwoRouteTrip(graph, u"5", u"6", u"A", u"C"),
              u"Lộ trình:\r\nTuyến: 5\r\nA," + name + u"\r\nChuyển tuyến: 6\r\n" + name +
                  u",C\r\n");
    // Stops are numbered A 1, B 2, C 3, LONG' 4, LONG 5.
    EXPECT_EQ(FindGraphTrip(graph, 0, 1), u"A(2)," + name + u"(5),B(5),");
    EXPECT_EQ(BUS::RouteText(graph, u"5: A-B"), u"Tuyến5: A-B: \nChiều đi:\nA," + name + u",B,\n");
    const std::vector<BUS::RouteEntry> entries = BUS::RouteListEntries(graph);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].text, u"7: " + other + u"-C");
}

// ---- A stop on a hundred thousand routes ----

// Route k (1 to 100,000) runs S -> Xk and back, so S is on every route and Xk on route k
// alone; route 0 runs Y -> Z apart from all of them.
TEST(HostileInput, StopOnAHundredThousandRoutes) {
    constexpr int kRoutes = 100000;
    std::string file;
    CString all;
    for (int k = 1; k <= kRoutes; ++k) {
        const std::string n = std::to_string(k);
        file += n + "\tS-X" + n + "\n" + n + "\tX" + n + "-S\n";
        if (k > 1) {
            all += u',';
        }
        all += text::FromAscii(n);
    }
    file += "0\tY-Z\n";
    TempDir dir;
    BUS::BusGraph graph;
    testsupport::LoadText(graph, dir.Path(), file);
    ASSERT_EQ(graph.m_paths.size(), 2u * kRoutes + 1);
    ASSERT_EQ(graph.m_stopNames.size(), std::size_t(kRoutes) + 3);

    const CString throughS = ListStopRoutes(graph, u"S");
    EXPECT_EQ(throughS, all);

    const std::vector<BUS::RouteEntry> entries = BUS::RouteListEntries(graph);
    ASSERT_EQ(entries.size(), std::size_t(kRoutes) + 1);
    EXPECT_EQ(entries.front().text, u"0: Y-Z");
    EXPECT_EQ(entries.back().text, u"100000: S-X100000");
    EXPECT_EQ(BUS::RouteText(graph, entries.back().text),
              u"Tuyến100000: S-X100000: \nChiều đi:\nS,X100000,\nChiều về:\nX100000,S,\n");

    // Direct trips on the first and on the last of the routes, and back again.
    EXPECT_EQ(FindTwoRouteTrip(graph, throughS, u"1", u"S", u"X1"), u"Tuyến: 1\r\nS,X1");
    EXPECT_EQ(FindTwoRouteTrip(graph, throughS, u"100000", u"S", u"X100000"),
              u"Tuyến: 100000\r\nS,X100000");
    EXPECT_EQ(FindTwoRouteTrip(graph, u"100000", throughS, u"X100000", u"S"),
              u"Tuyến: 100000\r\nX100000,S");
    // From one route's end stop to another's: one change at S.
    EXPECT_EQ(FindTwoRouteTrip(graph, u"7", u"99999", u"X7", u"X99999"),
              u"Lộ trình:\r\nTuyến: 7\r\nX7,S\r\nChuyển tuyến: 99999\r\nS,X99999\r\n");

    // Through the graph: every route is one hop from S (stop 1), at the cost of another route.
    ASSERT_EQ(graph.m_stopNames.front(), u"S");
    const auto x99999 = static_cast<int>(graph.m_stopNames.size()) - 3;
    ASSERT_EQ(graph.m_stopNames[static_cast<std::size_t>(x99999)], u"X99999");
    EXPECT_EQ(FindGraphTrip(graph, 0, x99999), u"S(2),X99999(99999),");
    EXPECT_EQ(FindGraphTrip(graph, 0, 1), u"S(2),X1(1),");
    EXPECT_EQ(FindGraphTrip(graph, x99999, x99999 + 2), u"X99999(2),");
}

// ---- City folders full of traps ----

TEST(HostileInput, CityFolderWithThousandsOfFilesAndTraps) {
    TempDir dir;
    namespace fs = std::filesystem;
    const fs::path& d = dir.Path();
    constexpr int kCities = 3000;
    std::vector<CString> expected;
    for (int i = 0; i < kCities; ++i) {
        // Every tenth a route file, the rest notes, folders and files named almost alike.
        const std::string n = std::to_string(100000 + i);
        if (i % 10 == 0) {
            dir.Write("city" + n + ".txt", std::to_string(i) + "\tA" + n + "-B\n");
            expected.push_back(U("city" + n + ".txt"));
        } else if (i % 10 == 1) {
            fs::create_directory(d / ("folder" + n + ".txt"));
        } else if (i % 10 == 2) {
            dir.Write("notes" + n + ".txt~", "");
        } else {
            dir.Write("other" + n + ".md", "");
        }
    }
    // Symbolic links: a loop of two, one to itself, one to nothing, a folder loop.
    fs::create_symlink(d / "loopB.txt", d / "loopA.txt");
    fs::create_symlink(d / "loopA.txt", d / "loopB.txt");
    fs::create_symlink(d / "self.txt", d / "self.txt");
    fs::create_symlink(d / "missing", d / "dangling.txt");
    fs::create_directory_symlink(d, d / "up.txt");
    // A name that is not UTF-8, and a FIFO that would stall a blocking open.
    const std::string latin = "Th\xE0nh ph\xF4.txt";
    dir.Write(latin, "9\tL-M\n");
    ASSERT_EQ(::mkfifo((d / "pipe.txt").c_str(), 0600), 0);
    const CString latinName = text::FromNativeBytes(latin);
    for (const CString& name :
         {CString(u"dangling.txt"), CString(u"loopA.txt"), CString(u"loopB.txt"),
          CString(u"pipe.txt"), CString(u"self.txt"), latinName}) {
        expected.push_back(name);
    }
    std::sort(expected.begin(), expected.end());

    const auto listed = BUS::ListCityFiles(d.string());
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(*listed, expected);

    // Loading every listed file: the traps open as nothing, every real city loads.
    std::vector<CString> paths;
    for (const CString& name : *listed) {
        paths.push_back(Path((d / text::ToNativeBytes(name)).string()));
    }
    BUS::BusGraph graph;
    const BUS::LoadReport report = graph.LoadFiles(paths);
    EXPECT_EQ(report.unopened.size(),
              5u); // two loop links, the self link, the dangling one, the FIFO
    for (const std::size_t at : report.unopened) {
        EXPECT_NE((*listed)[at], latinName);
        EXPECT_NE((*listed)[at].rfind(u"city", 0), 0u);
    }
    EXPECT_EQ(graph.m_paths.size(), std::size_t(kCities / 10) + 1);
    EXPECT_TRUE(NetworkInvariantsHold(graph));
    EXPECT_EQ(ListStopRoutes(graph, u"L"), u"9");
}

// Gives a folder its rights back at the end, so that it can be removed whatever failed.
class RestoreMode {
public:
    RestoreMode(std::string path, mode_t mode) : m_path(std::move(path)), m_mode(mode) {}
    ~RestoreMode() { ::chmod(m_path.c_str(), m_mode); }
    RestoreMode(const RestoreMode&) = delete;
    RestoreMode& operator=(const RestoreMode&) = delete;

private:
    std::string m_path;
    mode_t m_mode;
};

TEST(HostileInput, UnreadableFilesAndFoldersAreSkipped) {
    TempDir dir;
    const std::string locked = dir.Write("locked.txt", "5\tA-B\n");
    const std::string open = dir.Write("open.txt", "6\tC-D\n");
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    if (::access(locked.c_str(), R_OK) == 0) {
        GTEST_SKIP() << "this user may read any file (root, or a capability): permissions "
                        "cannot lock a file here, so unreadable files are not tried";
    }
    TextFile file;
    EXPECT_FALSE(file.Open(Path(locked)));
    BUS::BusGraph graph;
    const BUS::LoadReport report = graph.LoadFiles({Path(locked), Path(open)});
    EXPECT_EQ(report.unopened, std::vector<std::size_t>{0});
    EXPECT_EQ(graph.m_stopNames, (std::vector<CString>{u"C", u"D"}));

    const RestoreMode restore(dir.Path().string(), 0700);
    // A folder that cannot be read lists nothing at all.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0300), 0);
    EXPECT_FALSE(BUS::ListCityFiles(dir.Path().string()).has_value());
    // One that can be read but not entered lists its names, whose files then do not open.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0600), 0);
    const auto listed = BUS::ListCityFiles(dir.Path().string());
    ASSERT_TRUE(listed.has_value());
    std::vector<CString> paths;
    for (const CString& name : *listed) {
        paths.push_back(Path((dir.Path() / text::ToNativeBytes(name)).string()));
    }
    EXPECT_EQ(graph.LoadFiles(paths).unopened.size(), paths.size());
    EXPECT_TRUE(graph.m_paths.empty());
}

} // namespace
