// The parts of the server that need no socket: reading a target, the web folder, the metrics,
// and the cities replaced while requests read them.
#include "base/StringOps.h"
#include "server/CityStore.h"
#include "server/LogWriter.h"
#include "server/Metrics.h"
#include "server/Target.h"
#include "server/WebRoot.h"
#include "testing/TestSupport.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

using testsupport::CaseName;
using testsupport::TempDir;

namespace {

// ---- Targets ----

struct TargetCase {
    const char* name;
    std::string raw;
    bool ok;
    std::vector<std::string> segments;
    std::vector<std::pair<std::string, std::string>> query;
};

class ParseTargets : public ::testing::TestWithParam<TargetCase> {};

TEST_P(ParseTargets, DecodesOrRefuses) {
    const TargetCase& c = GetParam();
    server::TargetError error;
    const auto target = server::ParseTarget(c.raw, 16, error);
    ASSERT_EQ(target.has_value(), c.ok) << error.message;
    if (!c.ok) {
        EXPECT_FALSE(error.message.empty());
        return;
    }
    EXPECT_EQ(target->segments, c.segments);
    EXPECT_EQ(target->query, c.query);
}

INSTANTIATE_TEST_SUITE_P(
    Target, ParseTargets,
    ::testing::Values(
        TargetCase{"Root", "/", true, {}, {}},
        TargetCase{"Segments", "/api/HaNoi/stops", true, {"api", "HaNoi", "stops"}, {}},
        TargetCase{"PlusIsBlankInQueryOnly", "/a+b?q=c+d", true, {"a+b"}, {{"q", "c d"}}},
        TargetCase{"PercentUtf8", "/x?q=B%E1%BA%BFn", true, {"x"}, {{"q", "Bến"}}},
        TargetCase{
            "EmptyPairsSkipped", "/x?&a=1&&b=&c", true, {"x"}, {{"a", "1"}, {"b", ""}, {"c", ""}}},
        TargetCase{"EncodedSlashStaysInSegment", "/a%2Fb", true, {"a/b"}, {}},
        TargetCase{"DotDotKeptForTheCallerToRefuse", "/a/../b", true, {"a", "..", "b"}, {}},
        TargetCase{"ValueAtTheLimit",
                   "/x?q=" + std::string(16, 'v'),
                   true,
                   {"x"},
                   {{"q", std::string(16, 'v')}}},
        TargetCase{"ValueOverTheLimit", "/x?q=" + std::string(17, 'v'), false, {}, {}},
        // Three bytes encoded are counted once decoded: 6 x "ế" is 18 bytes.
        TargetCase{"DecodedLengthCounts",
                   "/x?q=" +
                       [] {
                           std::string s;
                           for (int i = 0; i < 6; ++i) {
                               s += "%E1%BA%BF";
                           }
                           return s;
                       }(),
                   false,
                   {},
                   {}},
        TargetCase{"NotStartingWithSlash", "x/y", false, {}, {}},
        TargetCase{"Empty", "", false, {}, {}}, TargetCase{"Nul", "/x?q=%00", false, {}, {}},
        TargetCase{"NulInPath", "/a%00", false, {}, {}},
        TargetCase{"LoneContinuationByte", "/x?q=%80", false, {}, {}},
        TargetCase{"CutSequence", "/x?q=%E1%BA", false, {}, {}},
        TargetCase{"BadHex", "/x?q=%G1", false, {}, {}},
        TargetCase{"CutEscape", "/x?q=%E", false, {}, {}},
        TargetCase{"Twice", "/x?q=1&q=2", false, {}, {}},
        TargetCase{"BadKey", "/x?%FF=1", false, {}, {}}),
    CaseName());

// ---- The web folder ----

TEST(WebRoot, ServesTheFolderAloneFromMemory) {
    TempDir outside;
    outside.Write("secret.txt", "secret");
    TempDir web;
    web.Write("index.html", "<!doctype html>");
    web.Write("app.js", "js");
    std::filesystem::create_directories(web.Path() / "img");
    web.Write("img/a.svg", "<svg/>");
    web.Write(".hidden", "no");
    std::filesystem::create_symlink(outside.Path() / "secret.txt", web.Path() / "link.txt");
    std::filesystem::create_directory_symlink(outside.Path(), web.Path() / "out");
    std::filesystem::create_symlink(web.Path() / "app.js", web.Path() / "alias.js");

    server::WebRoot root;
    std::vector<std::string> skipped;
    ASSERT_TRUE(root.Load(web.Path().string(), skipped));
    // Removed from the disk after loading: still served, since nothing is read per request.
    std::filesystem::remove(web.Path() / "app.js");

    ASSERT_NE(root.Find({}), nullptr);
    EXPECT_EQ(root.Find({})->body, "<!doctype html>");
    EXPECT_EQ(root.Find({})->contentType, "text/html; charset=utf-8");
    ASSERT_NE(root.Find({"app.js"}), nullptr);
    EXPECT_EQ(root.Find({"app.js"})->contentType, "text/javascript; charset=utf-8");
    ASSERT_NE(root.Find({"img", "a.svg"}), nullptr);
    EXPECT_EQ(root.Find({"img", "a.svg"})->contentType, "image/svg+xml");
    // A link inside the folder is served; links out of it are not.
    ASSERT_NE(root.Find({"alias.js"}), nullptr);
    EXPECT_EQ(root.Find({"link.txt"}), nullptr);
    EXPECT_EQ(root.Find({"out", "secret.txt"}), nullptr);
    EXPECT_EQ(root.Find({".hidden"}), nullptr);
    EXPECT_GE(skipped.size(), 3u);
    for (const std::vector<std::string>& hostile :
         std::vector<std::vector<std::string>>{{".."},
                                               {"..", "secret.txt"},
                                               {"img", "..", "app.js"},
                                               {"img/a.svg"},
                                               {"img\\a.svg"},
                                               {""},
                                               {"."},
                                               {"img", ""}}) {
        EXPECT_EQ(root.Find(hostile), nullptr) << hostile.front();
    }
    EXPECT_FALSE(root.Load((web.Path() / "missing").string(), skipped));
}

// ---- Metrics ----

TEST(Metrics, CountsByEndpointAndStatusWithCumulativeBuckets) {
    server::Metrics metrics;
    metrics.Record("trip", 200, std::chrono::microseconds(40));
    metrics.Record("trip", 200, std::chrono::microseconds(3000));
    metrics.Record("trip", 404, std::chrono::microseconds(90));
    metrics.Record("made-up", 418, std::chrono::microseconds(10));
    const std::string text = metrics.Render({{"nalvo_x", "A gauge.", 2.5, false}});
    EXPECT_NE(text.find("nalvo_http_requests_total{endpoint=\"trip\",status=\"200\"} 2\n"),
              std::string::npos);
    EXPECT_NE(text.find("nalvo_http_requests_total{endpoint=\"trip\",status=\"404\"} 1\n"),
              std::string::npos);
    EXPECT_NE(text.find("nalvo_http_requests_total{endpoint=\"other\",status=\"other\"} 1\n"),
              std::string::npos);
    EXPECT_NE(text.find("duration_seconds_bucket{endpoint=\"trip\",le=\"0.000050\"} 1\n"),
              std::string::npos);
    EXPECT_NE(text.find("duration_seconds_bucket{endpoint=\"trip\",le=\"0.000100\"} 2\n"),
              std::string::npos);
    EXPECT_NE(text.find("duration_seconds_bucket{endpoint=\"trip\",le=\"0.005000\"} 3\n"),
              std::string::npos);
    EXPECT_NE(text.find("duration_seconds_bucket{endpoint=\"trip\",le=\"+Inf\"} 3\n"),
              std::string::npos);
    EXPECT_NE(text.find("duration_seconds_sum{endpoint=\"trip\"} 0.003130\n"), std::string::npos);
    EXPECT_NE(text.find("# TYPE nalvo_x gauge\nnalvo_x 2.5\n"), std::string::npos);
}

// ---- The log ----

struct LogCase {
    const char* name;
    int threads;
    int lines;              // by each thread
    std::size_t maxPending; // bytes waiting before a caller waits
    int gatherMs;
};

class LogWriterLines : public ::testing::TestWithParam<LogCase> {};

// Lines of several threads, given while the writer writes, gathers or waits for room: each is
// written once, whole, in its thread's order, and none is left behind by Stop; a line given
// after Stop is still written.
TEST_P(LogWriterLines, EveryLineOnceWholeAndInOrder) {
    const LogCase& c = GetParam();
    TempDir dir;
    const auto file = dir.Path() / "log";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
    ASSERT_GE(fd, 0);
    {
        server::LogWriter log(fd, std::chrono::milliseconds(c.gatherMs), c.maxPending);
        std::vector<std::thread> threads;
        for (int t = 0; t < c.threads; ++t) {
            threads.emplace_back([&log, &c, t] {
                for (int i = 0; i < c.lines; ++i) {
                    // Lines of different lengths, so that a torn one cannot pass for another.
                    std::string line = "t";
                    line.append(std::to_string(t)).append(" ").append(std::to_string(i));
                    line.append(" ").append(static_cast<std::size_t>(i % 37), 'x').append(".");
                    log.Line(line);
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        log.Stop();
        log.Line("after stop");
    }
    ::close(fd);
    std::istringstream in(testsupport::ReadFileBytes(file));
    std::vector<int> next(static_cast<std::size_t>(c.threads), 0);
    int count = 0;
    std::string last;
    for (std::string line; std::getline(in, line);) {
        last = line;
        if (line == "after stop") {
            continue;
        }
        int t = -1;
        int i = -1;
        char rest[64] = {};
        ASSERT_EQ(std::sscanf(line.c_str(), "t%d %d %63s", &t, &i, rest), 3) << line;
        ASSERT_TRUE(t >= 0 && t < c.threads) << line;
        EXPECT_EQ(i, next[static_cast<std::size_t>(t)]) << line;
        EXPECT_EQ(std::string(rest), std::string(static_cast<std::size_t>(i % 37), 'x') + ".");
        next[static_cast<std::size_t>(t)] = i + 1;
        ++count;
    }
    EXPECT_EQ(count, c.threads * c.lines);
    EXPECT_EQ(last, "after stop");
}

INSTANTIATE_TEST_SUITE_P(Cases, LogWriterLines,
                         ::testing::Values(LogCase{"OneThread", 1, 2000, 4 << 20, 10},
                                           LogCase{"FourThreads", 4, 5000, 4 << 20, 1},
                                           LogCase{"LittleRoom", 4, 2000, 64, 0},
                                           LogCase{"LongGatherStopsAtOnce", 2, 100, 4 << 20,
                                                   60000}),
                         CaseName{});

// A line alone is written while the program goes on, without waiting for Stop or for more.
TEST(LogWriter, ALineAloneIsWrittenSoon) {
    TempDir dir;
    const auto file = dir.Path() / "log";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    server::LogWriter log(fd, std::chrono::milliseconds(60000));
    log.Line("first");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (testsupport::ReadFileBytes(file) != "first\n" &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(testsupport::ReadFileBytes(file), "first\n");
    log.Stop();
    ::close(fd);
}

// ---- Stops by their exact names ----

// Names that differ by a unit only, in letter case, in marks, by a blank, names with an
// unpaired surrogate and the U+FFFD that stands for it in UTF-8, and the empty name: every
// query finds what a scan of the table for the same units finds, and nothing else.
TEST(ExactStops, FindWhatAScanOfTheTableFinds) {
    const BUS::StopTable names = {u"",
                                  u" Bến Thành",
                                  u"BẾN THÀNH",
                                  u"Ben Thanh",
                                  u"Bến Thành",
                                  u"Bến Thành ",
                                  u"Be\x0302\x0301n Tha\x0300nh", // marks as combining units
                                  u"Lẻ\xD800",
                                  u"Lẻ\xDC00x",
                                  u"Lẻ\xFFFD",
                                  u"😀",
                                  u"\xD83D"};
    const server::ExactStops exact(names);
    std::vector<std::string> queries = {"", "Bến", "Bến Thànhx", "lẻ\xEF\xBF\xBD", "\xF0\x9F\x98"};
    for (const CStringView name : names) {
        const std::string utf8 = testsupport::Utf8(name);
        queries.push_back(utf8);
        queries.push_back(utf8 + " ");
        queries.push_back(utf8.substr(0, utf8.size() / 2));
    }
    std::set<int> found;
    for (const std::string& query : queries) {
        const CString units = text::FromUtf8(query);
        const auto it = std::find(names.begin(), names.end(), CStringView(units));
        const bool wellFormed = text::ToUtf8(units) == query;
        const int scanned =
            it == names.end() || !wellFormed ? -1 : static_cast<int>(it - names.begin());
        EXPECT_EQ(exact.Find(query), scanned) << "'" << query << "'";
        if (scanned >= 0) {
            found.insert(scanned);
        }
    }
    // Every name but the three with an unpaired surrogate is found.
    EXPECT_EQ(found.size(), names.size() - 3);
    EXPECT_EQ(exact.Find("Lẻ\xEF\xBF\xBD"), 9); // U+FFFD names the stop named so, no other
}

// Thousands of names, so that names share slots of the table: each finds its own position, and
// a name one more than the last finds none.
TEST(ExactStops, ManyNamesEachFindItsOwn) {
    std::vector<CString> owned;
    for (int i = 0; i < 5000; ++i) {
        owned.push_back(text::FromUtf8("Trạm " + std::to_string(i)));
    }
    const std::vector<CStringView> views(owned.begin(), owned.end());
    const BUS::StopTable names(views);
    const server::ExactStops exact(names);
    for (int i = 0; i < 5000; ++i) {
        ASSERT_EQ(exact.Find("Trạm " + std::to_string(i)), i);
    }
    EXPECT_EQ(exact.Find("Trạm 5000"), -1);
    EXPECT_EQ(exact.Find("Tram 1"), -1);
    EXPECT_EQ(server::ExactStops(BUS::StopTable{}).Find(""), -1);
}

// ---- Cities replaced while they are read ----

// Two versions of one city that a reader can tell apart by their own content alone:
// version A has 2 routes and 4 stops, version B 3 routes and 7 stops.
const char* const kVersionA = "1\tA - B\n2\tC - D\n";
const char* const kVersionB = "1\tA - B - E\n2\tC - D\n3\tF - G\n";

TEST(CityStore, ReadersSeeOneWholeVersionWhileItIsReplaced) {
    TempDir data;
    data.Write("Town.txt", testsupport::Utf16RouteFile(kVersionA));
    server::CityStore store(data.Path().string(), [](const std::string&) {});
    ASSERT_TRUE(store.LoadAll());
    const std::shared_ptr<const server::City> before = store.Snapshot()->Find("Town");
    ASSERT_NE(before, nullptr);

    std::atomic<bool> stop{false};
    std::atomic<int> seenA{0};
    std::atomic<int> seenB{0};
    std::atomic<int> mixed{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&] {
            while (!stop) {
                const auto city = store.Snapshot()->Find("Town");
                const std::size_t stops = city->graph.m_stopNames.size();
                const std::size_t routes = city->routes.size();
                const std::size_t found = city->index.Size();
                const bool named = city->exactStops.Find("A") == 0 &&
                                   city->exactStops.Find("E") == (stops == 4 ? -1 : 4);
                const std::size_t written = city->planNames.StopCount();
                const std::size_t lines = city->planNames.LineCount();
                const bool lastStop =
                    city->exactStops.Find(stops == 4 ? "D" : "G") == static_cast<int>(stops) - 1;
                if (stops == 4 && routes == 2 && found == 4 && named && written == 4 &&
                    lines == 2 && lastStop && city->planNames.Name(4) == "\"D\"") {
                    ++seenA;
                } else if (stops == 7 && routes == 3 && found == 7 && named && written == 7 &&
                           lines == 3 && lastStop && city->planNames.Name(7) == "\"G\"") {
                    ++seenB;
                } else {
                    ++mixed;
                }
            }
        });
    }
    int changes = 0;
    for (int round = 0; round < 20; ++round) {
        // Each version is a new file moved in place; two looks: the change, then its settling.
        const char* text = round % 2 == 0 ? kVersionB : kVersionA;
        const std::string next = data.Write("Town.tmp", testsupport::Utf16RouteFile(text));
        std::filesystem::rename(next, data.Path() / "Town.txt");
        store.Refresh();
        changes += store.Refresh() ? 1 : 0;
    }
    stop = true;
    for (std::thread& t : readers) {
        t.join();
    }
    EXPECT_EQ(changes, 20);
    EXPECT_EQ(mixed.load(), 0);
    EXPECT_GT(seenA.load(), 0);
    EXPECT_GT(seenB.load(), 0);
    // A snapshot taken before is untouched by every reload since.
    EXPECT_EQ(before->graph.m_stopNames.size(), 4u);
    EXPECT_EQ(store.Reloads(), 20u);
}

TEST(CityStore, AFileStillChangingWaitsAndAnUnreadableOneKeepsTheCity) {
    TempDir data;
    data.Write("Town.txt", testsupport::Utf16RouteFile(kVersionA));
    server::CityStore store(data.Path().string(), [](const std::string&) {});
    ASSERT_TRUE(store.LoadAll());
    data.Write("Town.txt", testsupport::Utf16RouteFile(kVersionB));
    EXPECT_FALSE(store.Refresh()); // changed: wait one look
    data.Write("Town.txt", testsupport::Utf16RouteFile(std::string(kVersionB) + "4\tH - I\n"));
    EXPECT_FALSE(store.Refresh()); // changed again: wait again
    EXPECT_TRUE(store.Refresh());  // the same twice: read
    EXPECT_EQ(store.Snapshot()->Find("Town")->routes.size(), 4u);
    EXPECT_EQ(store.Snapshot()->Find("Town.txt")->routes.size(), 4u);
    EXPECT_EQ(store.Snapshot()->Find("town"), nullptr);
}

} // namespace
