// Feeds that no real feed resembles: fields and records of megabytes, floods of NUL bytes,
// archives that inflate a thousandfold, files named twice. Each is refused with its file and
// line as soon as it shows, before it can take the memory it asks for.
#include "testing/GtfsFeed.h"
#include "testing/TestSupport.h"
#include "tools/GtfsImport.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using testsupport::SameText;

// The message a feed is refused with; "" when it is read.
std::string Refusal(const std::string& path, const tools::FeedLimits& limits = {}) {
    // What was read is thrown away, since only the outcome matters. An exception of another type,
    // such as std::bad_alloc, is not caught here and fails the test, so running out of memory
    // cannot pass for a refusal.
    try {
        tools::ReadGtfsFeed(path, limits);
        return "";
    } catch (const tools::FeedError& e) {
        return e.what();
    }
}

struct LimitCase {
    const char* name;
    // Edits a fresh Small() feed in place. The rows append to a file's text, so the fault sits in
    // the last record and the expected line number depends on Small(): one more stop there would
    // move stops.txt:9 to 10.
    std::function<void(gtfsfeed::Feed&)> change;
    const char* refusal;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

class DefaultLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(DefaultLimit, RefusesTheFeedWhereItShows) {
    testsupport::TempDir dir;
    gtfsfeed::Feed feed = gtfsfeed::Small();
    GetParam().change(feed);
    gtfsfeed::WriteFolder(dir.Path() / "feed", feed);
    // The refusal starts with the name of the file within the feed and leaves out the folder, so
    // it can be compared whole although the directory is a temporary one.
    EXPECT_TRUE(SameText(GetParam().refusal, Refusal((dir.Path() / "feed").string())));
}

// A constant at namespace scope, so the lambdas below can use it without a capture.
const std::size_t kMiB = std::size_t(1) << 20;

// Each row goes over one limit and stays under the others, so the message shows which limit acted.
// The 5000 commas make 5001 short fields, over 4096 but far below the limits in bytes. The NUL
// bytes are added as a std::string, which keeps its length; a C string would end at the first one.
INSTANTIATE_TEST_SUITE_P(
    Feed, DefaultLimit,
    ::testing::Values(
        LimitCase{"AFieldOfTwoMiB",
                  [](gtfsfeed::Feed& f) {
                      f["stops.txt"] += "S7,\"" + std::string(2 * kMiB, 'x') + "\"\n";
                  },
                  "stops.txt:9: a field is longer than 1 MiB, which no real feed's is"},
        LimitCase{"AnUnquotedFieldOfTwoMiB",
                  [](gtfsfeed::Feed& f) { f["trips.txt"] += std::string(2 * kMiB, 'x'); },
                  "trips.txt:11: a field is longer than 1 MiB, which no real feed's is"},
        LimitCase{"AFloodOfNulBytes",
                  [](gtfsfeed::Feed& f) { f["stop_times.txt"] += std::string(3 * kMiB, '\0'); },
                  "stop_times.txt:28: a field is longer than 1 MiB, which no real feed's is"},
        LimitCase{"ARecordOfSeventeenMiB",
                  [](gtfsfeed::Feed& f) {
                      std::string row = "S7";
                      // Each field is 16 bytes short of 1 MiB, so the limit on a field stays
                      // quiet. After 16 fields the record has 16,776,978 bytes, still under 16 MiB
                      // (16,777,216); the 17th takes it over.
                      for (int i = 0; i < 17; ++i) {
                          row += "," + std::string(kMiB - 16, 'y');
                      }
                      f["stops.txt"] += row + "\n";
                  },
                  "stops.txt:9: a record is longer than 16 MiB, which no real feed's is"},
        LimitCase{
            "ARecordOfManyFields",
            [](gtfsfeed::Feed& f) { f["routes.txt"] += "RZ" + std::string(5000, ',') + "\n"; },
            "routes.txt:7: a record has more than 4096 fields, which no real feed's has"}),
    testsupport::CaseName());

struct SmallLimitCase {
    const char* name;
    bool zipped;
    // Rows change only the limits they test and keep the defaults elsewhere, so no other limit can
    // answer first.
    tools::FeedLimits limits;
    const char* refusal;
};

void PrintTo(const SmallLimitCase& c, std::ostream* os) {
    *os << c.name;
}

// Lets a table row state a changed limit inside one expression, starting from the defaults.
tools::FeedLimits With(const std::function<void(tools::FeedLimits&)>& change) {
    tools::FeedLimits limits;
    change(limits);
    return limits;
}

class SmallLimit : public ::testing::TestWithParam<SmallLimitCase> {};

// The limits that need gigabytes to reach with their defaults, made small. The feed: 40 routes
// of 25 stops, 2,000 stop times, whose text deflates about 6 times.
TEST_P(SmallLimit, RefusesTheFeedWhereItShows) {
    const SmallLimitCase& c = GetParam();
    testsupport::TempDir dir;
    const gtfsfeed::Feed feed = gtfsfeed::Many(40, 25);
    std::string path = (dir.Path() / "feed").string();
    if (c.zipped) {
        path += ".zip";
        gtfsfeed::WriteZip(path, feed);
    } else {
        gtfsfeed::WriteFolder(path, feed);
    }
    EXPECT_TRUE(SameText(c.refusal, Refusal(path, c.limits)));
}

INSTANTIATE_TEST_SUITE_P(
    Feed, SmallLimit,
    ::testing::Values(
        SmallLimitCase{"WithinEveryLimit", true, tools::FeedLimits{}, ""},
        SmallLimitCase{"TheBytesOfTheFeed", false,
                       With([](tools::FeedLimits& l) { l.feedBytes = 80'000; }),
                       "stop_times.txt:1: the feed holds more than 80000 bytes of text "
                       "uncompressed, which no real feed does"},
        SmallLimitCase{"TheExpansionOfAnEntry", true, With([](tools::FeedLimits& l) {
                           l.expansionFloor = 1024;
                           // The text deflates about 6 times, so a ratio of 3 is passed with room
                           // to spare and the row does not hang on the exact result of the
                           // compressor.
                           l.expansionRatio = 3;
                       }),
                       "stops.txt:1: the archive entry inflates to more than 3 times its "
                       "compressed size, which no real feed does"},
        SmallLimitCase{"NoExpansionInAFolder", false, With([](tools::FeedLimits& l) {
                           // The same two limits as in the row before, but files in a folder have
                           // no compressed size to compare with, so the feed is read.
                           l.expansionFloor = 1024;
                           l.expansionRatio = 3;
                       }),
                       ""},
        SmallLimitCase{"StopTimes", false, With([](tools::FeedLimits& l) { l.stopTimes = 1999; }),
                       "stop_times.txt:2001: more than 1999 records, which no real feed's file "
                       "has"},
        SmallLimitCase{"Definitions", true, With([](tools::FeedLimits& l) { l.definitions = 39; }),
                       "routes.txt:41: more than 39 records, which no real feed's file has"}),
    testsupport::CaseName());

struct DuplicateCase {
    const char* name;
    std::vector<std::string> stopsEntries; // where the archive holds a stops.txt
    // The text after the archive's path, which the test puts in front; "" means the feed is read.
    const char* refusal;
};

void PrintTo(const DuplicateCase& c, std::ostream* os) {
    *os << c.name;
}

class DuplicateEntries : public ::testing::TestWithParam<DuplicateCase> {};

// Tools disagree on which of two entries of one name they read (unzip the first, others the
// last): a feed that holds two is refused, naming both.
TEST_P(DuplicateEntries, AreRefusedByName) {
    testsupport::TempDir dir;
    const gtfsfeed::Feed feed = gtfsfeed::Small();
    // A list of pairs, because a Feed is keyed by name and cannot hold stops.txt twice. It also
    // fixes the order of the entries, which the refusals quote.
    std::vector<std::pair<std::string, std::string>> entries;
    // The other files go in first. There are four of them, so the first stops.txt is entry 5 and
    // the second entry 6; another file in Small() would shift both numbers.
    for (const auto& [name, bytes] : feed) {
        if (name != "stops.txt") {
            entries.emplace_back(name, bytes);
        }
    }
    for (const std::string& at : GetParam().stopsEntries) {
        entries.emplace_back(at, feed.at("stops.txt"));
    }
    const std::string zip = (dir.Path() / "feed.zip").string();
    gtfsfeed::WriteStoredZip(zip, entries);
    std::string expected = GetParam().refusal;
    // An empty refusal has to stay empty: with the path in front it would no longer match the ""
    // of a feed that is read.
    if (!expected.empty()) {
        expected = zip + expected;
    }
    EXPECT_TRUE(SameText(expected, Refusal(zip)));
}

// The last row puts the copy in the folder first, so the entry at the top has to win by its place
// in the archive's folders and not by its order.
INSTANTIATE_TEST_SUITE_P(
    Feed, DuplicateEntries,
    ::testing::Values(
        DuplicateCase{"OneEntry", {"stops.txt"}, ""},
        DuplicateCase{"TwoAtTheTop",
                      {"stops.txt", "stops.txt"},
                      " holds 2 files named stops.txt: stops.txt (entry 5), stops.txt (entry 6); "
                      "keep one"},
        DuplicateCase{"TwoInOneFolder",
                      {"gtfs/stops.txt", "gtfs/stops.txt"},
                      " holds 2 files named stops.txt: gtfs/stops.txt (entry 5), gtfs/stops.txt "
                      "(entry 6); keep one"},
        DuplicateCase{"InTwoFolders",
                      {"a/stops.txt", "b/stops.txt"},
                      " holds 2 files named stops.txt: a/stops.txt (entry 5), b/stops.txt "
                      "(entry 6); keep one"},
        // The one at the top is the feed's; a copy in a folder is someone's backup.
        DuplicateCase{"OneAtTheTopOneInAFolder", {"old/stops.txt", "stops.txt"}, ""}),
    testsupport::CaseName());

} // namespace
