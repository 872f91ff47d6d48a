// The route-file tools: import-gtfs on a generated feed of 1,000,000 stop times, check on the
// large generated network.
//
//   bench_tools                    run the benchmarks
//   bench_tools --write-feed DIR   only write the generated feed to DIR (to time nalvo-cli on it)
//   bench_tools --write-large FILE only write the large generated network to FILE
#include "base/StringOps.h"
#include "testing/NetworkGenerator.h"
#include "tools/GtfsImport.h"
#include "tools/RouteFileCheck.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// WriteFeed builds the feed from these four sizes alone. kStopsPerTrip must stay above 5, because
// a short turn leaves out five stops.
constexpr int kRoutes = 400;
constexpr int kStops = 8000;
constexpr int kStopsPerTrip = 25;
constexpr int kStopTimes = 1000000;

using netgen::Random;

// Hours are not wrapped at 24, so a trip past midnight would go on counting, as GTFS allows:
// 90,000 s gives 25:00:00. For 79,950 s the three parts are 22, 12 and 30.
std::string Time(int seconds) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return buf;
}

// 400 routes in two directions; most trips run the full route, every fifth a short turn that
// skips the last stops. Stop names are Vietnamese, some with a hyphen, some quoted.
bool WriteFeed(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    // The fixed seed draws the same routes on every run, so timings of two builds are taken on the
    // same data.
    Random random(20261222);
    const char* streets[] = {"Lê Lợi",      "Kim Mã",   "Âu Cơ",     "Tây Sơn",   "Bà Triệu",
                             "Nguyễn Trãi", "Cầu Giấy", "Xuân Thủy", "Minh Khai", "Láng Hạ"};
    std::ofstream stops(dir / "stops.txt", std::ios::binary);
    // This file alone starts with a UTF-8 byte order mark, which must not end up in the name of
    // the first column. A hex escape swallows every hex digit after it, so the literal works
    // because "stop_id" starts with an s; a column starting with a to f would need the literal
    // split.
    stops << "\xEF\xBB\xBFstop_id,stop_name,stop_lat,stop_lon\r\n";
    for (int s = 0; s < kStops; ++s) {
        const char* street = streets[s % 10];
        // Ten street names serve 8,000 stops, so the number s is what keeps the names distinct.
        // Stop 11 is "Kim Mã 11", and stop 7 gets the quoted form with a hyphen.
        if (s % 7 == 0) {
            stops << "S" << s << ",\"Chợ " << street << " - cổng " << s << "\",21.0,105.8\r\n";
        } else {
            stops << "S" << s << "," << street << " " << s << ",21.0,105.8\r\n";
        }
    }
    std::ofstream routes(dir / "routes.txt", std::ios::binary);
    routes << "route_id,agency_id,route_short_name,route_long_name,route_type\r\n";
    std::vector<std::vector<int>> routeStops(kRoutes);
    for (int r = 0; r < kRoutes; ++r) {
        std::string shortName = std::to_string(r + 1);
        // Every tenth route gets a short name that is not a plain number: r = 9 turns "10" into
        // "E9", and r = 19 turns "20" into "E19".
        if (r % 10 == 9) {
            shortName.replace(0, std::string::npos, 1, 'E');
            shortName += std::to_string(r);
        }
        routes << "R" << r << ",A," << shortName << ",\"Tuyến " << r << ", nội thành\",3\r\n";
        for (int k = 0; k < kStopsPerTrip; ++k) {
            // Stops are drawn independently, so a route may hold the same stop more than once.
            routeStops[static_cast<std::size_t>(r)].push_back(random.Below(kStops));
        }
    }
    std::ofstream trips(dir / "trips.txt", std::ios::binary);
    trips << "route_id,service_id,trip_id,direction_id,shape_id\r\n";
    std::ofstream times(dir / "stop_times.txt", std::ios::binary);
    times << "trip_id,arrival_time,departure_time,stop_id,stop_sequence,pickup_type,"
             "drop_off_type\r\n";
    int rows = 0;
    // Five rounds over the routes give 400 * (4 * 25 + 20) = 48,000 rows. The 1,000,000 rows
    // therefore take 104 rounds, or 41,600 trips, and the last trip ends exactly on the limit. The
    // row test in the inner loop keeps the total exact if the sizes change.
    for (int t = 0; rows < kStopTimes; ++t) {
        const int r = t % kRoutes;
        const int round = t / kRoutes;
        const int direction = round % 2;
        trips << "R" << r << ",WD,T" << t << "," << direction << ",\r\n";
        // Five is odd and the direction alternates by round, so short turns occur both ways: round
        // 4 runs stops 0 to 19, round 9 runs stops 24 down to 5.
        const int count = round % 5 == 4 ? kStopsPerTrip - 5 : kStopsPerTrip;
        const auto& line = routeStops[static_cast<std::size_t>(r)];
        // Trips start from 05:00:00 to 21:35:00 in steps of five minutes. With 90 s added before
        // each stop, the latest time is 22:12:30.
        int clock = 5 * 3600 + (t % 200) * 300;
        for (int k = 0; k < count && rows < kStopTimes; ++k, ++rows) {
            const int at = direction == 0 ? k : kStopsPerTrip - 1 - k;
            clock += 90;
            times << "T" << t << "," << Time(clock) << "," << Time(clock) << ",S"
                  << line[static_cast<std::size_t>(at)] << "," << k + 1 << ",0,0\r\n";
        }
    }
    std::ofstream agency(dir / "agency.txt", std::ios::binary);
    agency << "agency_id,agency_name,agency_url,agency_timezone\r\nA,Buýt,http://a,Asia/"
              "Ho_Chi_Minh\r\n";
    return static_cast<bool>(times) && static_cast<bool>(trips) && static_cast<bool>(stops);
}

// The process id keeps two runs at the same time from sharing files.
std::filesystem::path Scratch(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("nalvo-bench-" + std::to_string(::getpid()) + "-" + name);
}

// Generated once per run, removed at exit.
struct Fixture {
    std::filesystem::path feed = Scratch("feed");
    std::filesystem::path large = Scratch("large.txt");
    std::filesystem::path out = Scratch("out.txt");
    Fixture() {
        // The paths above are member initializers, so they are set before this body uses them.
        if (!WriteFeed(feed) || !netgen::WriteRouteFile(large.string(), netgen::Large())) {
            std::fprintf(stderr, "bench_tools: cannot write the generated data\n");
            std::abort();
        }
    }
    ~Fixture() {
        // The error_code overloads do not throw, which matters in a destructor, and a file that
        // was not created is no error: the output exists only if the import benchmark ran.
        std::error_code ec;
        std::filesystem::remove_all(feed, ec);
        std::filesystem::remove(large, ec);
        std::filesystem::remove(out, ec);
        std::filesystem::remove(out.string() + ".routes.tsv", ec);
    }
};

// Built on the first call, so the two write modes in main don't pay for it, and the library can
// enter a benchmark function repeatedly without generating the data again.
Fixture& Data() {
    static Fixture fixture;
    return fixture;
}

void BM_ImportGtfs(benchmark::State& state) {
    const Fixture& data = Data();
    // The throughput counts stop_times.txt alone; the smaller files of the feed are read too but
    // not included in the figure.
    const auto bytes =
        static_cast<std::int64_t>(std::filesystem::file_size(data.feed / "stop_times.txt"));
    std::size_t lines = 0;
    for (auto _ : state) {
        // Both reading the feed and writing the route file are timed.
        const tools::GtfsImport import = tools::ReadGtfsFeed(data.feed.string());
        tools::WriteImport(import, data.out.string(), data.feed.string());
        lines = import.Lines();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["stop_times"] = kStopTimes;
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_ImportGtfs)->Unit(benchmark::kMillisecond);

void BM_CheckLarge(benchmark::State& state) {
    const Fixture& data = Data();
    const CString path = text::FromNativeBytes(data.large.string());
    std::size_t findings = 0;
    std::size_t stops = 0;
    for (auto _ : state) {
        const tools::CheckReport report = tools::CheckRouteFiles({path});
        findings = report.findings.size();
        stops = report.stops;
    }
    state.counters["stops"] = static_cast<double>(stops);
    state.counters["findings"] = static_cast<double>(findings);
}
BENCHMARK(BM_CheckLarge)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Handled before the benchmark library sees the arguments, since it would report these options
    // as unrecognized. Without its path, an option falls through to that report and the program
    // exits with 1.
    if (argc == 3 && std::strcmp(argv[1], "--write-feed") == 0) {
        return WriteFeed(argv[2]) ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "--write-large") == 0) {
        return netgen::WriteRouteFile(argv[2], netgen::Large()) ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
