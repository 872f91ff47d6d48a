// Reading GTFS feeds: the CSV reader, stop names, the route file made of a feed, bad feeds.
#include "tools/GtfsImport.h"

#include "base/StringOps.h"
#include "network/BusGraph.h"
#include "testing/GtfsFeed.h"
#include "testing/TestSupport.h"
#include "tools/Csv.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace {

using testsupport::SameText;
using testsupport::U;
using testsupport::Utf8;

// Bytes handed out `chunk` at a time, so that records straddle the reader's blocks.
class StringStream : public tools::ByteStream {
public:
    // The bytes are taken by value and moved in, so the stream owns its input and a caller may
    // pass a temporary or a literal.
    StringStream(std::string bytes, std::size_t chunk)
        : m_bytes(std::move(bytes)), m_chunk(chunk) {}
    // Hands out the smallest of what is asked for, the chunk and what is left. Five bytes with a
    // chunk of 2 come out as 2, 2, 1 and then 0; that zero is the only sign of the end this stream
    // gives, so a chunk of 0 would look like an empty input.
    std::size_t Read(char* into, std::size_t n) override {
        // The three values must have the same type for the list form of std::min, hence size_t
        // throughout. The subtraction cannot wrap, because m_pos never passes the size.
        const std::size_t count = std::min({n, m_chunk, m_bytes.size() - m_pos});
        std::copy_n(m_bytes.data() + m_pos, count, into);
        // Moves on by what was copied, not by n, or a short read would skip bytes.
        m_pos += count;
        return count;
    }

private:
    std::string m_bytes;
    std::size_t m_chunk;
    // Offset of the next byte to hand out; it only grows, so a stream can be read through once and
    // each run needs a new one.
    std::size_t m_pos = 0;
};

// Every record as "LINE: [field|field]".
std::string Records(const std::string& csv, std::size_t chunk) {
    // Declared before the reader that is built on it, so that it is destroyed after it.
    StringStream in(csv, chunk);
    tools::CsvReader reader(in, "t.csv");
    std::string out;
    while (reader.Next()) {
        // Line() is expected to be the line on which the record begins, not the one on which it
        // ends; records with line breaks inside quotes tell the two apart.
        out += std::to_string(reader.Line()) + ": [";
        for (std::size_t i = 0; i < reader.Size(); ++i) {
            if (i > 0) {
                out += '|';
            }
            out += reader.Field(i);
        }
        // The brackets and bars make empty fields countable: ",," must give "[||]", three fields,
        // while a record with one empty field would give "[]".
        out += "]\n";
    }
    return out;
}

// One input and the listing that Records() must make of it. The name becomes part of the test's
// name through CaseName(), so it has to be unique within the suite and a valid identifier.
struct CsvCase {
    const char* name;
    std::string csv;
    const char* records;
};

class Csv : public ::testing::TestWithParam<CsvCase> {};

// Runs each case with three block sizes and expects the same records. Chunks of one byte part
// every CR from its LF, every doubled quote and the three-byte order mark; chunks of 2 part them
// at other places; the last size is larger than any of the inputs, so the reader gets as much as
// it asks for.
TEST_P(Csv, ReadsRecords) {
    for (std::size_t chunk : {std::size_t(1), std::size_t(2), std::size_t(1) << 20}) {
        EXPECT_TRUE(SameText(GetParam().records, Records(GetParam().csv, chunk)))
            << "chunk " << chunk;
    }
}

// With this prefix the parameterized tests run as "Csv/Csv", apart from the plain "Csv" suite
// below; a test filter must name the one that is meant.
INSTANTIATE_TEST_SUITE_P(
    Csv, Csv,
    ::testing::Values(
        CsvCase{"Plain", "a,b,c\n1,2,3\n", "1: [a|b|c]\n2: [1|2|3]\n"},
        CsvCase{"CrLfAndNoFinalLineEnd", "a,b\r\n1,2\r\n3,4", "1: [a|b]\n2: [1|2]\n3: [3|4]\n"},
        CsvCase{"OrderMarkIsNotData", "\xEF\xBB\xBFid,name\nx,y\n", "1: [id|name]\n2: [x|y]\n"},
        CsvCase{"QuotedCommaAndQuotes", "a,\"b, \"\"c\"\"\",d\n", "1: [a|b, \"c\"|d]\n"},
        // The record after a quoted line break starts two lines on.
        CsvCase{"QuotedLineBreaks", "a,\"x\r\ny\nz\"\nb,c\n", "1: [a|x\r\ny\nz]\n4: [b|c]\n"},
        CsvCase{"EmptyFields", ",,\n\"\",x,\n", "1: [||]\n2: [|x|]\n"},
        CsvCase{"EmptyLinesSkipped", "a\n\n\r\nb\n", "1: [a]\n4: [b]\n"},
        CsvCase{"TextAfterAClosingQuoteIsKept", "\"a\"b,c\n", "1: [ab|c]\n"},
        CsvCase{"QuoteInsideUnquotedField", "a\"b,c\n", "1: [a\"b|c]\n"}),
    testsupport::CaseName());

TEST(Csv, AnOpenQuoteNamesItsLine) {
    StringStream in("a,b\n1,\"never closed\n2,3\n", 1 << 20);
    tools::CsvReader reader(in, "stops.txt");
    // The good first record has to be read before the broken one, which shows that the error comes
    // only when the reader gets to it.
    ASSERT_TRUE(reader.Next());
    try {
        reader.Next();
        // FAIL() records the failure and returns from the test, so a reader that throws nothing
        // cannot pass unnoticed. An exception of another type is not caught here and fails the
        // test too.
        FAIL() << "an open quote is an error";
    } catch (const tools::FeedError& e) {
        EXPECT_STREQ(e.what(), "stops.txt:2: a quoted field is not closed before the end of the "
                               "file");
    }
}

struct NameCase {
    const char* name;
    std::string stopName;
    const char* clean;
};

class StopName : public ::testing::TestWithParam<NameCase> {};

// The cleaned name is turned back into UTF-8 and compared byte for byte, so a name that looks
// right but is still decomposed fails.
TEST_P(StopName, IsCleaned) {
    EXPECT_EQ(Utf8(tools::CleanStopName(GetParam().stopName)), GetParam().clean);
}

// The decomposed case joins a letter with its combining marks: "e" + U+0302 + U+0303 becomes the
// one letter "ễ". A CR LF becomes two spaces, one for each character, and inner runs of spaces are
// not narrowed. U+00A0 and U+2003 at the ends are trimmed like plain spaces, and a name of nothing
// but white space comes out empty.
INSTANTIATE_TEST_SUITE_P(
    Gtfs, StopName,
    ::testing::Values(NameCase{"Decomposed", "Nguye\xCC\x82\xCC\x83n Tri\xCC\x83", "Nguyễn Trĩ"},
                      NameCase{"HyphenKeepsTheNameWhole", "Cổng ra - Bến xe", "Cổng ra – Bến xe"},
                      NameCase{"TabsAndLineBreaks", "Nhà\tThờ\r\nĐức Bà", "Nhà Thờ  Đức Bà"},
                      NameCase{"UnicodeWhiteSpaceTrimmed", "\xC2\xA0 Chợ Lớn \xE2\x80\x83",
                               "Chợ Lớn"},
                      NameCase{"FullStopsStay", "Q. 1", "Q. 1"},
                      NameCase{"OnlySpaces", " \t ", ""}),
    testsupport::CaseName());

// Decodes a route file written by the importer; empty when it is not UTF-16LE with an order
// mark and CR LF line ends.
std::string RouteFileText(const std::string& bytes) {
    // The size is checked first, and an odd count is refused because a last lone byte is no UTF-16
    // unit. The text returned here equals no expected route file, so the comparison fails and
    // shows the reason.
    if (bytes.size() < 2 || bytes.compare(0, 2, "\xFF\xFE") != 0 || bytes.size() % 2 != 0) {
        return "(not UTF-16LE with an order mark)";
    }
    CString units;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        // Low byte first: C5 1E gives 0x1EC5, "ễ". Without the casts to unsigned char a signed C5
        // would be sign-extended and its set upper bits would overwrite the high byte.
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    // Converted only when the units are all there, so that surrogate pairs are not split.
    std::string text = Utf8(units);
    std::string lf;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Drops the CR of a pair; the LF is taken in the next round, where the check below looks
        // back and finds its CR. "a\r\nb" becomes "a\nb".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        // Reached by a CR without LF, or by an LF at the very start or after something other than
        // CR. One such line end rejects the whole text, so mixed line ends cannot pass.
        if (text[i] == '\r' || (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))) {
            return "(a line end other than CR LF)";
        }
        lf += text[i];
    }
    return lf;
}

// Joins the notes in their order, one to a line, so a comparison covers their wording, number and
// order at once.
std::string Notes(const tools::GtfsImport& import) {
    std::string out;
    for (const std::string& note : import.notes) {
        out += note + "\n";
    }
    return out;
}

// The three shapes in which the same feed is offered: loose files, an archive with the files at
// its root, and an archive with them under a folder.
enum class Packing { Folder, Zip, ZipWithFolder };

class ImportSmall : public ::testing::TestWithParam<Packing> {};

// Imports one feed in each packing and expects the same result: first the counts and notes in
// memory, then the bytes of the written files, and last what the route loader makes of them.
TEST_P(ImportSmall, WritesTheMostFrequentPatternOfEachDirection) {
    testsupport::TempDir dir;
    std::filesystem::path feed = dir.Path() / "feed";
    switch (GetParam()) {
    case Packing::Folder:
        gtfsfeed::WriteFolder(feed, gtfsfeed::Small());
        break;
    case Packing::Zip:
        // += lengthens the last part of the path to "feed.zip"; /= would add a folder level.
        feed += ".zip";
        gtfsfeed::WriteZip(feed, gtfsfeed::Small());
        break;
    case Packing::ZipWithFolder:
        feed += ".zip";
        gtfsfeed::WriteZip(feed, gtfsfeed::Small(), "gtfs/");
        break;
    }
    const tools::GtfsImport import = tools::ReadGtfsFeed(feed.string());
    // Five routes and five lines agree by chance: RN has no trips and gives none, while route 10
    // gives one for each direction. Seven stops become six because S1 and S1b share the name "Bến
    // Thành".
    EXPECT_EQ(import.feedRoutes, 5u);
    EXPECT_EQ(import.feedTrips, 9u);
    EXPECT_EQ(import.feedStops, 7u);
    EXPECT_EQ(import.feedStopTimes, 26u);
    EXPECT_EQ(import.routesByName, 2u);
    EXPECT_EQ(import.Lines(), 5u);
    EXPECT_EQ(import.Stops(), 6u);
    // The whole text is compared, so an additional note, or the same notes in another order, fails
    // as well.
    EXPECT_TRUE(SameText("1 route has no trips and is left out: route_id 'RN'\n"
                         "2 trips are not on the stop pattern written for their route and "
                         "direction, the most frequent one\n"
                         "1 call right after a call at a stop of the same name: written once\n"
                         "1 stop has no stop_name and is named by the stop_id\n"
                         "1 stop name holds '-', written as '–' so that the name stays whole\n"
                         "1 stop name holds full stops, which the route file reader leaves out\n",
                         Notes(import)));

    const std::string out = (dir.Path() / "City.txt").string();
    tools::WriteImport(import, out, feed.string());
    // Binary mode keeps the CR bytes on platforms that would translate line ends, and
    // RouteFileText() checks them.
    std::ifstream in(out, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(SameText(gtfsfeed::kSmallRouteFile, RouteFileText(bytes)));
    std::ifstream table(out + ".routes.tsv", std::ios::binary);
    const std::string tsv((std::istreambuf_iterator<char>(table)),
                          std::istreambuf_iterator<char>());
    EXPECT_TRUE(SameText(gtfsfeed::kSmallRouteTable, tsv));
    // Nothing else is left beside the three files (the coordinates file has its own tests).
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              4);

    // The loader reads back every line and stop; it drops the full stop of "Q.1" as usual.
    BUS::BusGraph graph;
    // An assertion rather than an expectation: with the file unopened, the comparisons below would
    // only repeat that failure in a more confusing form.
    ASSERT_TRUE(graph.LoadFiles({U(out)}).unopened.empty());
    std::string lines;
    // The graph holds one path for each direction, so number 10 appears twice with its stops
    // reversed.
    for (const auto& path : graph.m_paths) {
        lines += std::to_string(path->m_nNumber) + ":";
        for (const auto& stop : path->m_stops) {
            lines += " [" + Utf8(stop) + "]";
        }
        lines += "\n";
    }
    EXPECT_TRUE(SameText("5: [Bến Thành] [Chợ Lớn – A]\n"
                         "10: [Bến Thành] [Chợ Lớn – A] [Tân Định] [Nhà Thờ, Đức Bà]\n"
                         "10: [Nhà Thờ, Đức Bà] [Tân Định] [Chợ Lớn – A] [Bến Thành]\n"
                         "11: [Tân Định] [Q1]\n"
                         "12: [Q1] [S6]\n",
                         lines));
    // Fourteen calls on five paths share six names, the number import.Stops() gave; a name spelled
    // differently on two lines would raise it.
    EXPECT_EQ(graph.m_stopNames.size(), 6u);
}

INSTANTIATE_TEST_SUITE_P(Gtfs, ImportSmall,
                         ::testing::Values(Packing::Folder, Packing::Zip, Packing::ZipWithFolder),
                         [](const ::testing::TestParamInfo<Packing>& row) {
                             // Each branch builds a std::string so that the lambda has one return
                             // type. The names must differ, or the test framework refuses the
                             // suite.
                             return row.param == Packing::Folder ? std::string("Folder")
                                    : row.param == Packing::Zip  ? std::string("Zip")
                                                                 : std::string("ZipWithFolder");
                         });

// A change that spoils a good feed, and the complete message it must lead to. std::function lets
// lambdas of different types stand in one table.
struct BadFeedCase {
    const char* name;
    std::function<void(gtfsfeed::Feed&)> spoil;
    const char* error;
};

// Found by the test framework through the struct's namespace; without it a failing case would be
// printed as raw bytes.
void PrintTo(const BadFeedCase& c, std::ostream* os) {
    *os << c.name;
}

class BadFeed : public ::testing::TestWithParam<BadFeedCase> {};

TEST_P(BadFeed, IsRefusedNamingFileAndLine) {
    testsupport::TempDir dir;
    // A fresh copy for each case, so one case's damage does not reach the next.
    gtfsfeed::Feed feed = gtfsfeed::Small();
    GetParam().spoil(feed);
    gtfsfeed::WriteFolder(dir.Path(), feed);
    try {
        tools::ReadGtfsFeed(dir.Path().string());
        FAIL() << "the feed is read";
    } catch (const tools::FeedError& e) {
        // The complete message is compared, file and line included, since that is what leads a
        // user to the bad row.
        EXPECT_EQ(std::string(e.what()), GetParam().error);
    }
}

// The row brings its own line end and relies on the file ending with one; otherwise it would run
// into the last row and the expected line numbers would be off.
void Append(gtfsfeed::Feed& feed, const std::string& file, const std::string& row) {
    feed[file] += row;
}

INSTANTIATE_TEST_SUITE_P(
    Gtfs, BadFeed,
    ::testing::Values(
        BadFeedCase{"NoStopTimes", [](auto& f) { f.erase("stop_times.txt"); },
                    "the feed has no stop_times.txt"},
        BadFeedCase{"NoStopNameColumn",
                    [](auto& f) { f["stops.txt"] = "stop_id,stop_lat\nS1,1\n"; },
                    "stops.txt:1: the header has no column stop_name"},
        BadFeedCase{"NoRouteNameColumns",
                    [](auto& f) { f["routes.txt"] = "route_id,route_type\nR10,3\n"; },
                    "routes.txt:1: the header has neither route_short_name nor route_long_name"},
        BadFeedCase{"EmptyFile", [](auto& f) { f["trips.txt"] = ""; },
                    "trips.txt: the file is empty; it needs a header line"},
        BadFeedCase{"UnknownStop", [](auto& f) { Append(f, "stop_times.txt", "T9,,,S99,3\n"); },
                    "stop_times.txt:28: stop_id 'S99' is not in stops.txt"},
        BadFeedCase{"UnknownTrip", [](auto& f) { Append(f, "stop_times.txt", "T99,,,S1,1\n"); },
                    "stop_times.txt:28: trip_id 'T99' is not in trips.txt"},
        BadFeedCase{"UnknownRoute", [](auto& f) { Append(f, "trips.txt", "R99,D,T10,0\n"); },
                    "trips.txt:11: route_id 'R99' is not in routes.txt"},
        BadFeedCase{"EmptyTrip", [](auto& f) { Append(f, "trips.txt", "R10,D,T10,0\n"); },
                    "trips.txt:11: trip 'T10' has no stop times in stop_times.txt"},
        BadFeedCase{"NoTrips",
                    [](auto& f) {
                        // Both files are cut down to their headers. Stop times left in place would
                        // name trips that no longer exist, which is an error of its own.
                        f["trips.txt"] = "route_id,service_id,trip_id\n";
                        f["stop_times.txt"] = "trip_id,stop_id,stop_sequence\n";
                    },
                    "trips.txt: the feed has no trips; there is nothing to write"},
        BadFeedCase{"SequenceTwice", [](auto& f) { Append(f, "stop_times.txt", "T9,,,S3,2\n"); },
                    "stop_times.txt:28: trip 'T9' has stop_sequence 2 twice (also on line 27)"},
        BadFeedCase{"SequenceNotANumber",
                    [](auto& f) { Append(f, "stop_times.txt", "T9,,,S3,third\n"); },
                    "stop_times.txt:28: stop_sequence must be a non-negative integer, not "
                    "'third'"},
        BadFeedCase{"DirectionNotZeroOrOne",
                    [](auto& f) { Append(f, "trips.txt", "R10,D,T10,2\n"); },
                    "trips.txt:11: direction_id must be 0 or 1, not '2'"},
        BadFeedCase{"TripTwice", [](auto& f) { Append(f, "trips.txt", "R10,D,T3,0\n"); },
                    "trips.txt:11: trip_id 'T3' is defined twice (first on line 4)"},
        BadFeedCase{"StopTwice", [](auto& f) { Append(f, "stops.txt", "S2,Other,0,0\n"); },
                    "stops.txt:9: stop_id 'S2' is defined twice"},
        // U+3000 IDEOGRAPHIC SPACE: no name to write, and nothing the route file could hold.
        BadFeedCase{"StopIdOfWhiteSpaceWithoutName",
                    [](auto& f) {
                        // The nameless stop is also given a trip that calls at it, and the trip
                        // its stop time, so the feed has no other fault and the error must be
                        // about the name.
                        Append(f, "stops.txt", "\xE3\x80\x80,,0,0\n");
                        Append(f, "trips.txt", "R10,D,T10,0\n");
                        Append(f, "stop_times.txt", "T10,,,\xE3\x80\x80,1\n");
                    },
                    "stops.txt:9: stop_id '\xE3\x80\x80' is only white space and the stop has no "
                    "stop_name: it has no name to be written under"},
        BadFeedCase{"QuoteNotClosed", [](auto& f) { Append(f, "stops.txt", "S7,\"Bến Xe,0,0\n"); },
                    "stops.txt:9: a quoted field is not closed before the end of the file"}),
    testsupport::CaseName());

// A route's trips say their direction but two do not: those could be either, and a third line
// of the route would never be shown; they are left out and the report says so. A route none of
// whose trips says a direction keeps them all in one line, as before.
//   route 1: T1 A -> B -> C (0), T3 A -> C (none), T2 C -> B -> A (1), T4 A -> B (none)
//   route 2: U1 A -> C, U2 C -> A (neither says)
TEST(Gtfs, TripsWithoutDirectionBesideTripsWithOne) {
    testsupport::TempDir dir;
    gtfsfeed::Feed feed;
    feed["routes.txt"] = "route_id,route_short_name\nR,1\nQ,2\n";
    feed["stops.txt"] = "stop_id,stop_name\nA,A\nB,B\nC,C\n";
    // An empty last field, as in "R,T3,", is a trip without direction; it is not read as direction
    // 0.
    feed["trips.txt"] = "route_id,trip_id,direction_id\n"
                        "R,T1,0\nR,T3,\nR,T2,1\nR,T4,\nQ,U1,\nQ,U2,\n";
    feed["stop_times.txt"] = "trip_id,stop_id,stop_sequence\n"
                             "T1,A,1\nT1,B,2\nT1,C,3\n"
                             "T3,A,1\nT3,C,2\n"
                             "T2,C,1\nT2,B,2\nT2,A,3\n"
                             "T4,A,1\nT4,B,2\n"
                             "U1,A,1\nU1,C,2\n"
                             "U2,C,1\nU2,A,2\n";
    gtfsfeed::WriteFolder(dir.Path(), feed);
    // T1 and T2 give route 1 its two lines. U1 and U2 tie with one trip each, and the pattern of
    // U1, the earlier in trips.txt, is expected. U2 is then the one trip in the second note; T3
    // and T4 are counted only in the first.
    const tools::GtfsImport import = tools::ReadGtfsFeed(dir.Path().string());
    EXPECT_TRUE(SameText("1\tA - B - C\n"
                         "1\tC - B - A\n"
                         "2\tA - C\n",
                         RouteFileText(tools::RouteFileBytes(import))));
    EXPECT_EQ(import.Lines(), 3u);
    EXPECT_TRUE(SameText("2 trips have no direction_id while other trips of their route have one; "
                         "they are left out, as either direction could be theirs: route_id 'R'\n"
                         "1 trip is not on the stop pattern written for its route and direction, "
                         "the most frequent one\n",
                         Notes(import)));
}

TEST(Gtfs, ShortNamesThatAreNotPlainOrTaken) {
    testsupport::TempDir dir;
    gtfsfeed::Feed feed;
    // "05" takes 5 first; "5" later gets a number of its own, after 7, in name order with "N".
    feed["routes.txt"] = "route_id,route_short_name,route_long_name\n"
                         "a,05,First five\n"
                         "b,N,North\n"
                         "c,5,Second five\n"
                         "d,7,Seven\n"
                         "e,-3,Minus\n"
                         "f,,Only a long name\n";
    feed["stops.txt"] = "stop_id,stop_name\nP,P\nQ,Q\n";
    // There is no direction_id column at all, so each route gets a single line.
    feed["trips.txt"] = "route_id,trip_id\na,1\nb,2\nc,3\nd,4\ne,5\nf,6\n";
    std::string times = "trip_id,stop_id,stop_sequence\n";
    // Gives each trip the same two calls, P and then Q. No route drops out for want of trips or
    // stop times, and only the names decide the numbers.
    for (int trip = 1; trip <= 6; ++trip) {
        times += std::to_string(trip) + ",P,1\n" + std::to_string(trip) + ",Q,2\n";
    }
    feed["stop_times.txt"] = times;
    gtfsfeed::WriteFolder(dir.Path(), feed);
    const tools::GtfsImport import = tools::ReadGtfsFeed(dir.Path().string());
    // "05" and "7" are taken as 5 and 7. The other four count on from 8, past the highest number
    // taken, sorted by short name: the empty one, "-3", "5", "N". The gap at 6 is not filled, and
    // the table is in order of number, not of the feed.
    EXPECT_TRUE(SameText("number\tshort_name\tlong_name\n"
                         "5\t05\tFirst five\n"
                         "7\t7\tSeven\n"
                         "8\t\tOnly a long name\n"
                         "9\t-3\tMinus\n"
                         "10\t5\tSecond five\n"
                         "11\tN\tNorth\n",
                         tools::RouteTableText(import)));
    // Routes f, e, c and b, those whose number is not their short name.
    EXPECT_EQ(import.routesByName, 4u);
    // Only route c is reported: its name is a plain number that was already taken, while "N", "-3"
    // and an empty name could not claim one.
    EXPECT_TRUE(SameText("route_id 'c' has the short name '5' of a route numbered before it; it "
                         "gets a number of its own\n",
                         Notes(import)));
}

TEST(Gtfs, NothingIsWrittenWhereTheFileCannotBe) {
    testsupport::TempDir dir;
    gtfsfeed::WriteFolder(dir.Path() / "feed", gtfsfeed::Small());
    const tools::GtfsImport import = tools::ReadGtfsFeed((dir.Path() / "feed").string());
    // The parent folder is missing, and the importer is expected to fail rather than create it.
    const std::string out = (dir.Path() / "no-such-folder" / "City.txt").string();
    const std::string feed = (dir.Path() / "feed").string();
    EXPECT_THROW(tools::WriteImport(import, out, feed), tools::OutputError);
    // The output is a folder: the route table is written first, so it must not stay behind.
    std::filesystem::create_directory(dir.Path() / "City.txt");
    EXPECT_THROW(tools::WriteImport(import, (dir.Path() / "City.txt").string(), feed),
                 tools::OutputError);
    // Counting the entries catches a leftover of whatever name, be it the route table or a
    // temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              2); // feed and the folder City.txt
}

TEST(Gtfs, AFileThatIsNoArchive) {
    testsupport::TempDir dir;
    // The name ends in .zip but the content is plain text, so the file has to be judged by what is
    // in it.
    const std::string file = dir.Write("feed.zip", "route_id\n");
    try {
        tools::ReadGtfsFeed(file);
        FAIL() << "read as a feed";
    } catch (const tools::FeedError& e) {
        // Only the fixed part of the message is looked for; the whole of it is printed if that
        // part is missing.
        EXPECT_NE(std::string(e.what()).find("neither a folder nor a readable zip archive"),
                  std::string::npos)
            << e.what();
    }
}

} // namespace
