// import-gtfs writes the coordinates file beside the route file: the GTFS stops the written
// lines use, named as the route file names them.
#include "base/StringOps.h"
#include "network/BusGraph.h"
#include "network/StopCoordinates.h"
#include "testing/GtfsFeed.h"
#include "testing/TestSupport.h"
#include "tools/GtfsImport.h"

#include <gtest/gtest.h>

namespace {

using testsupport::SameText;

tools::GtfsImport Import(const gtfsfeed::Feed& feed, const testsupport::TempDir& dir) {
    gtfsfeed::WriteFolder(dir.Path() / "feed", feed);
    return tools::ReadGtfsFeed((dir.Path() / "feed").string());
}

// Every stop that a trip on a written pattern calls at, in the order of stops.txt: both
// platforms of Bến Thành (T4 calls at both), the stop named by its id (S6), the name with a tab
// written with a space. The name is the route file's, full stop and all ("Q.1"): the reader
// cleans both alike.
constexpr const char* kSmallCoordinates = "name\tlat\tlon\tstop_id\n"
                                          "Bến Thành\t10.770000000\t106.690000000\tS1\n"
                                          "Bến Thành\t10.770000000\t106.700000000\tS1b\n"
                                          "Chợ Lớn – A\t10.750000000\t106.650000000\tS2\n"
                                          "Tân Định\t10.790000000\t106.690000000\tS3\n"
                                          "Nhà Thờ, Đức Bà\t10.780000000\t106.700000000\tS4\n"
                                          "Q.1\t10.780000000\t106.700000000\tS5\n"
                                          "S6\t10.700000000\t106.600000000\tS6\n";

TEST(ImportCoordinates, ListsThePlatformsOfTheWrittenLines) {
    testsupport::TempDir dir;
    EXPECT_TRUE(
        SameText(kSmallCoordinates, tools::StopCoordinatesText(Import(gtfsfeed::Small(), dir))));
}

// The file the planner reads beside the route file, read back: every stop has its platforms
// and no row is refused.
TEST(ImportCoordinates, IsWrittenWhereThePlannerReadsIt) {
    testsupport::TempDir dir;
    const tools::GtfsImport import = Import(gtfsfeed::Small(), dir);
    const std::string out = (dir.Path() / "City.txt").string();
    tools::WriteImport(import, out, (dir.Path() / "feed").string());
    EXPECT_TRUE(
        SameText(kSmallCoordinates, testsupport::ReadFileBytes(dir.Path() / "City.stops.tsv")));
    const std::vector<CString> files = {text::FromNativeBytes(out)};
    BUS::BusGraph graph;
    graph.LoadFiles(files);
    const BUS::StopCoordinates coordinates = BUS::StopCoordinates::Load(graph, files);
    EXPECT_TRUE(coordinates.Faults().empty()) << coordinates.Faults().front().detail;
    EXPECT_EQ(coordinates.PlatformCount(), 7U);
    for (std::size_t stop = 1; stop <= graph.m_stopNames.size(); ++stop) {
        EXPECT_FALSE(coordinates.PlatformsOf(static_cast<int>(stop)).empty())
            << testsupport::Utf8(graph.m_stopNames[stop - 1]);
    }
    const auto benThanh =
        std::find(graph.m_stopNames.begin(), graph.m_stopNames.end(), testsupport::U("Bến Thành"));
    ASSERT_NE(benThanh, graph.m_stopNames.end());
    EXPECT_EQ(
        coordinates.PlatformsOf(static_cast<int>(benThanh - graph.m_stopNames.begin()) + 1).size(),
        2U);
}

// A stop that only a pattern left unwritten calls at is no platform of the city; a stop
// without usable coordinates is left out and said.
TEST(ImportCoordinates, LeavesOutStopsOfUnwrittenPatternsAndStopsWithoutCoordinates) {
    testsupport::TempDir dir;
    gtfsfeed::Feed feed = gtfsfeed::Small();
    feed["stops.txt"] += "S7,Chợ Bình Tây,10.75,106.63\n";
    // T3 is route 10's short pattern, which is not written.
    feed["stop_times.txt"] += "T3,09:30:00,09:30:00,S7,4\n";
    // Tân Định loses its latitude, Q.1 gets a longitude off the globe.
    const auto replace = [&](const std::string& from, const std::string& to) {
        std::string& stops = feed["stops.txt"];
        stops.replace(stops.find(from), from.size(), to);
    };
    replace("S3, Tân Định ,10.79,106.69", "S3, Tân Định ,,106.69");
    replace("S5,Q.1,10.78,106.70", "S5,Q.1,10.78,186.70");
    const tools::GtfsImport import = Import(feed, dir);
    EXPECT_TRUE(SameText("name\tlat\tlon\tstop_id\n"
                         "Bến Thành\t10.770000000\t106.690000000\tS1\n"
                         "Bến Thành\t10.770000000\t106.700000000\tS1b\n"
                         "Chợ Lớn – A\t10.750000000\t106.650000000\tS2\n"
                         "Nhà Thờ, Đức Bà\t10.780000000\t106.700000000\tS4\n"
                         "S6\t10.700000000\t106.600000000\tS6\n",
                         tools::StopCoordinatesText(import)));
    EXPECT_NE(std::find(import.notes.begin(), import.notes.end(),
                        "2 stops of the written lines without a usable stop_lat and stop_lon "
                        "left out of the coordinates file: stop_id 'S3', 'S5'"),
              import.notes.end());
}

TEST(ImportCoordinates, AFeedWithoutCoordinatesGivesTheHeaderAlone) {
    testsupport::TempDir dir;
    gtfsfeed::Feed feed = gtfsfeed::Small();
    std::string& stops = feed["stops.txt"];
    stops = "stop_id,stop_name\nS1,Bến Thành\nS1b,Bến Thành\nS2,Chợ Lớn\nS3,Tân Định\nS4,Nhà Thờ\n"
            "S5,Q1\nS6,S6\n";
    const tools::GtfsImport import = Import(feed, dir);
    EXPECT_EQ(tools::StopCoordinatesText(import), "name\tlat\tlon\tstop_id\n");
    EXPECT_TRUE(import.platforms.empty());
}

} // namespace
