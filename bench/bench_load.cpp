// Loading route files, measured against the read floor: reading the same file in blocks and one
// pass over it counting LF, TAB and '-' (the least any loader must do). The generated city and
// large networks, and Hồ Chí Minh where the real networks are present.
//
//   bench_load [Google Benchmark options]
//       warm repeats of the floor and of the load of each file, then the table of load / floor
//       (medians when --benchmark_repetitions is given)
//   bench_load --fresh [RUNS] [FILE]...
//       the first load in a fresh process: RUNS processes (default 15) per file, each reading the
//       floor once and then loading once; the medians, load / floor and the largest resident
//       size. Without FILE: the generated large network and Hồ Chí Minh.
//   bench_load --phases [RUNS] [FILE]
//       RUNS warm loads (default 200) of FILE (default: the generated large network) on threads:
//       the median time of each step of the load, of what follows the last one until the load
//       returns (the threads ended, working tables given back), and of the whole load.
#include "base/StringOps.h"
#include "network/BusGraph.h"
#include "testing/NetworkGenerator.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

extern char** environ;

namespace {

// A generated route file in the temporary folder, removed at exit.
class TempFile {
public:
    TempFile(const std::string& name, const netgen::Options& options)
        : m_path((std::filesystem::temp_directory_path() /
                  ("nalvo-bench-" + std::to_string(::getpid()) + "-" + name))
                     .string()) {
        if (!netgen::WriteRouteFile(m_path, options)) {
            std::fprintf(stderr, "bench_load: cannot write %s\n", m_path.c_str());
            std::exit(2);
        }
    }
    ~TempFile() { std::remove(m_path.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// What the floor counts; returned so that the pass cannot be left out.
struct FloorCounts {
    std::uint64_t lineFeeds = 0;
    std::uint64_t tabs = 0;
    std::uint64_t hyphens = 0;
};

// Counts LF, TAB and '-' among the `n` units at `p` (16-bit units or bytes), sixteen bytes at a
// time where the processor can: a floor must be the fastest such pass, or every ratio to it
// flatters the loader.
template <typename Unit>
void CountUnits(const Unit* p, std::size_t n, FloorCounts& counts) {
    std::size_t i = 0;
#ifdef __SSE2__
    constexpr std::size_t kPerBlock = 16 / sizeof(Unit);
    // Lanes of the unit's width count up to their limit: flushed well before.
    constexpr std::size_t kFlushEvery = sizeof(Unit) == 1 ? 255 : 65535;
    const auto splat = [](char c) {
        return sizeof(Unit) == 1 ? _mm_set1_epi8(c) : _mm_set1_epi16(static_cast<short>(c));
    };
    const __m128i lf = splat('\n');
    const __m128i tab = splat('\t');
    const __m128i hyphen = splat('-');
    const auto equal = [](__m128i a, __m128i b) {
        return sizeof(Unit) == 1 ? _mm_cmpeq_epi8(a, b) : _mm_cmpeq_epi16(a, b);
    };
    const auto take = [](__m128i sum, __m128i hits) {
        return sizeof(Unit) == 1 ? _mm_sub_epi8(sum, hits) : _mm_sub_epi16(sum, hits);
    };
    const auto total = [](__m128i sum) {
        alignas(16) Unit lanes[kPerBlock];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sum);
        std::uint64_t t = 0;
        for (const Unit lane : lanes) {
            t += lane;
        }
        return t;
    };
    while (n - i >= kPerBlock) {
        __m128i lfs = _mm_setzero_si128();
        __m128i tabs = _mm_setzero_si128();
        __m128i hyphens = _mm_setzero_si128();
        for (std::size_t k = 0; k < kFlushEvery && n - i >= kPerBlock; ++k, i += kPerBlock) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            lfs = take(lfs, equal(units, lf));
            tabs = take(tabs, equal(units, tab));
            hyphens = take(hyphens, equal(units, hyphen));
        }
        counts.lineFeeds += total(lfs);
        counts.tabs += total(tabs);
        counts.hyphens += total(hyphens);
    }
#endif
    for (; i < n; ++i) {
        counts.lineFeeds += p[i] == '\n';
        counts.tabs += p[i] == '\t';
        counts.hyphens += p[i] == '-';
    }
}

// Reads the file in blocks as the loader's reader does and counts LF, TAB and '-': in 16-bit
// units after a UTF-16 order mark, in bytes otherwise.
FloorCounts ReadFloor(const std::string& path) {
    constexpr std::size_t kBlock = std::size_t(1) << 18;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "bench_load: cannot open %s\n", path.c_str());
        std::exit(2);
    }
    const auto block = std::make_unique_for_overwrite<char16_t[]>(kBlock / 2);
    auto* bytes = reinterpret_cast<unsigned char*>(block.get());
    FloorCounts counts;
    bool first = true;
    bool wide = false;
    std::size_t held = 0; // an odd byte carried to the next block in 16-bit mode
    for (;;) {
        const ssize_t got = ::read(fd, bytes + held, kBlock - held);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        std::size_t n = held + static_cast<std::size_t>(got);
        std::size_t from = 0;
        if (first) {
            first = false;
            wide = n >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) ||
                              (bytes[0] == 0xFE && bytes[1] == 0xFF));
            from = wide ? 2 : 0;
        }
        if (wide) {
            CountUnits(block.get() + from / 2, n / 2 - from / 2, counts);
            held = n % 2;
            if (held != 0) {
                bytes[0] = bytes[n - 1];
            }
        } else {
            CountUnits(bytes + from, n - from, counts);
        }
    }
    ::close(fd);
    return counts;
}

std::size_t LoadOnce(BUS::BusGraph& graph, const std::string& path) {
    graph.Load(text::FromNativeBytes(path));
    return graph.m_dijkstra.edges.size();
}

void BM_Floor(benchmark::State& state, const std::string& path) {
    FloorCounts counts;
    for (auto _ : state) {
        counts = ReadFloor(path);
        benchmark::DoNotOptimize(counts);
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
    state.counters["LF"] = static_cast<double>(counts.lineFeeds);
}

void BM_Load(benchmark::State& state, const std::string& path) {
    BUS::BusGraph graph;
    for (auto _ : state) {
        benchmark::DoNotOptimize(LoadOnce(graph, path));
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
    state.counters["lines"] = static_cast<double>(graph.m_paths.size());
    state.counters["stops"] = static_cast<double>(graph.m_stopNames.size());
    state.counters["edges"] = static_cast<double>(graph.m_dijkstra.edges.size());
}

std::string HoChiMinhPath() {
    const std::filesystem::path path =
        std::filesystem::path(NALVO_SHARED_DATA) / "real/HoChiMinh/HoChiMinh.txt";
    return std::filesystem::exists(path) ? path.string() : std::string();
}

// Keeps the real time of each "floor/NAME" and "load/NAME" run (the median of repetitions where
// there are any) to print load / floor at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || (run.run_type == Run::RT_Aggregate && !median)) {
                continue;
            }
            // With repetitions the median comes after the runs and replaces them.
            m_times[run.run_name.function_name] =
                run.GetAdjustedRealTime() / UnitsPerMillisecond(run.time_unit);
        }
    }

    void PrintRatios(const std::vector<std::string>& names) const {
        std::printf("\n%-12s %12s %12s %12s\n", "file", "load ms", "floor ms", "load/floor");
        for (const std::string& name : names) {
            const auto load = m_times.find("load/" + name);
            const auto floor = m_times.find("floor/" + name);
            if (load == m_times.end() || floor == m_times.end()) {
                continue;
            }
            std::printf("%-12s %12.3f %12.3f %12.2f\n", name.c_str(), load->second, floor->second,
                        load->second / floor->second);
        }
    }

private:
    static double UnitsPerMillisecond(benchmark::TimeUnit unit) {
        switch (unit) {
        case benchmark::kNanosecond:
            return 1e6;
        case benchmark::kMicrosecond:
            return 1e3;
        case benchmark::kMillisecond:
            return 1.0;
        case benchmark::kSecond:
            return 1e-3;
        }
        return 1.0;
    }

    std::map<std::string, double> m_times;
};

// ---- First load in a fresh process ----

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

long MinorFaults() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The largest resident size of this process since it started its program, in kB.
long PeakResidentKb() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    long kb = 0;
    char line[256];
    while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "VmHWM: %ld", &kb) == 1) {
            break;
        }
    }
    if (status != nullptr) {
        std::fclose(status);
    }
    return kb;
}

// In a fresh process: the floor once, then one load. Prints the two times in ms, the page faults
// of the load and the peak resident size in kB.
int FreshOne(const std::string& path) {
    auto start = std::chrono::steady_clock::now();
    const FloorCounts counts = ReadFloor(path);
    const double floor = MillisecondsSince(start);
    BUS::BusGraph graph;
    const long faults = MinorFaults();
    start = std::chrono::steady_clock::now();
    const std::size_t edges = LoadOnce(graph, path);
    const double load = MillisecondsSince(start);
    std::printf("%.4f %.4f %ld %ld %llu %zu\n", floor, load, MinorFaults() - faults,
                PeakResidentKb(), static_cast<unsigned long long>(counts.lineFeeds), edges);
    return 0;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0.0 : (n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

struct FreshRun {
    double floor = 0;
    double load = 0;
    long faults = 0;
    long peakKb = 0;
};

FreshRun SpawnFreshOne(const std::string& path) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        std::perror("bench_load: pipe");
        std::exit(2);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::string self = "/proc/self/exe";
    std::string mode = "--fresh-one";
    std::string file = path;
    char* argv[] = {self.data(), mode.data(), file.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ) != 0) {
        std::perror("bench_load: spawn");
        std::exit(2);
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string out;
    char buf[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            break;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_load: the fresh run on %s failed\n", path.c_str());
        std::exit(2);
    }
    FreshRun run;
    if (std::sscanf(out.c_str(), "%lf %lf %ld %ld", &run.floor, &run.load, &run.faults,
                    &run.peakKb) != 4) {
        std::fprintf(stderr, "bench_load: unexpected output of a fresh run: %s\n", out.c_str());
        std::exit(2);
    }
    return run;
}

int Fresh(int runs, const std::vector<std::pair<std::string, std::string>>& files) {
    std::printf("first load in a fresh process, %d processes per file (medians; min-max)\n", runs);
    std::printf("%-10s %6s %22s %22s %10s %12s %12s\n", "file", "MB", "load ms", "floor ms",
                "load/floor", "load faults", "peak RSS MB");
    for (const auto& [name, path] : files) {
        std::vector<double> loads;
        std::vector<double> floors;
        std::vector<double> ratios;
        long rss = 0;
        std::vector<double> faults;
        for (int i = 0; i < runs; ++i) {
            const FreshRun run = SpawnFreshOne(path);
            loads.push_back(run.load);
            floors.push_back(run.floor);
            ratios.push_back(run.load / run.floor);
            rss = std::max(rss, run.peakKb);
            faults.push_back(static_cast<double>(run.faults));
        }
        const auto [minLoad, maxLoad] = std::minmax_element(loads.begin(), loads.end());
        const auto [minFloor, maxFloor] = std::minmax_element(floors.begin(), floors.end());
        std::printf("%-10s %6.2f %8.3f (%5.2f-%6.2f) %8.3f (%5.2f-%6.2f) %10.2f %12.0f %12.1f\n",
                    name.c_str(), static_cast<double>(std::filesystem::file_size(path)) / (1 << 20),
                    Median(loads), *minLoad, *maxLoad, Median(floors), *minFloor, *maxFloor,
                    Median(loads) / Median(floors), Median(faults),
                    static_cast<double>(rss) / 1024);
    }
    return 0;
}

// ---- The steps of a load on threads ----

int Phases(int runs, const std::string& path) {
    std::vector<std::string> names;
    std::map<std::string, std::vector<double>> times;
    std::vector<double> totals;
    std::vector<double> rests; // from the end of the last step to the return
    auto last = std::chrono::steady_clock::now();
    BUS::LoadOptions options;
    options.stepDone = [&](const char* step) {
        const auto now = std::chrono::steady_clock::now();
        std::vector<double>& mine = times[step];
        if (mine.empty()) {
            names.emplace_back(step);
        }
        mine.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    };
    BUS::BusGraph graph;
    const std::vector<CString> paths = {text::FromNativeBytes(path)};
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        last = start;
        graph.LoadFiles(paths, options);
        totals.push_back(MillisecondsSince(start));
        rests.push_back(MillisecondsSince(last));
    }
    if (names.empty()) {
        std::printf("%s: loaded on one thread, no steps to time\n", path.c_str());
        return 0;
    }
    std::printf("steps of %d warm loads on threads (medians, ms; \"open\" from the call)\n", runs);
    for (const std::string& name : names) {
        std::printf("%-10s %8.3f\n", name.c_str(), Median(times[name]));
    }
    std::printf("%-10s %8.3f\n", "(rest)", Median(rests));
    std::printf("%-10s %8.3f\n", "load", Median(totals));
    return 0;
}

// The optional count of runs at argv[next] (a positive number), or `fallback`; `next` moves past
// it when it is there.
int RunsArgument(int argc, char** argv, int fallback, int& next) {
    if (next < argc && std::atoi(argv[next]) > 0) {
        return std::atoi(argv[next++]);
    }
    return fallback;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--fresh-one") == 0) {
        return FreshOne(argv[2]);
    }
    std::unique_ptr<TempFile> large;
    const auto largePath = [&large] {
        if (!large) {
            large = std::make_unique<TempFile>("large.txt", netgen::Large());
        }
        return large->Path();
    };
    if (argc >= 2 && std::strcmp(argv[1], "--phases") == 0) {
        int next = 2;
        const int runs = RunsArgument(argc, argv, 200, next);
        return Phases(runs, next < argc ? std::string(argv[next]) : largePath());
    }
    if (argc >= 2 && std::strcmp(argv[1], "--fresh") == 0) {
        int next = 2;
        const int runs = RunsArgument(argc, argv, 15, next);
        std::vector<std::pair<std::string, std::string>> files;
        for (int i = next; i < argc; ++i) {
            files.emplace_back(std::filesystem::path(argv[i]).stem().string(), argv[i]);
        }
        if (files.empty()) {
            files.emplace_back("large", largePath());
            if (const std::string hcm = HoChiMinhPath(); !hcm.empty()) {
                files.emplace_back("HoChiMinh", hcm);
            }
        }
        return Fresh(runs, files);
    }

    static const TempFile city("city.txt", netgen::City());
    std::vector<std::pair<std::string, std::string>> files = {{"city", city.Path()},
                                                              {"large", largePath()}};
    if (const std::string hcm = HoChiMinhPath(); !hcm.empty()) {
        files.emplace_back("HoChiMinh", hcm);
    }
    std::vector<std::string> names;
    for (const auto& [name, path] : files) {
        names.push_back(name);
        // The least of the repetitions beside their median shows how noisy the machine is.
        const auto least = [](const std::vector<double>& v) {
            return *std::min_element(v.begin(), v.end());
        };
        benchmark::RegisterBenchmark(("floor/" + name).c_str(), BM_Floor, path)
            ->Unit(benchmark::kMillisecond)
            ->ComputeStatistics("min", least);
        benchmark::RegisterBenchmark(("load/" + name).c_str(), BM_Load, path)
            ->Unit(benchmark::kMillisecond)
            ->ComputeStatistics("min", least);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.PrintRatios(names);
    return 0;
}
