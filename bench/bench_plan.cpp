// The journey planner: one plan with up to three changes and walks of up to 400 m, on Hồ Chí
// Minh City with its coordinates file and on the generated large network with clustered
// coordinates; reading the coordinates file; building the walk links; the memory they take.
//
// Requests are random pairs of different stops, every stop as likely (as scripts/load-server.sh
// draws them). Besides the plan alone: the plan and its JSON text, what a server request computes
// besides HTTP; the plan by the number of changes allowed, since each round costs; and the large
// network with the coordinates the load script gives it, where walks join the whole network and
// every request is answered (with the clustered coordinates most requests have no answer and end
// early, so that figure alone understates the cost of an answer).
#include "base/StringOps.h"
#include "network/BusGraph.h"
#include "network/StopCoordinates.h"
#include "search/Places.h"
#include "server/Api.h"
#include "server/CityStore.h"
#include "server/LogWriter.h"
#include "server/Metrics.h"
#include "server/WebRoot.h"
#include "testing/NetworkGenerator.h"
#include "trip/JourneyPlanner.h"

#include "json/PlanJson.h"
#include <benchmark/benchmark.h>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRadius = trip::kDefaultWalkRadius;
constexpr int kMaxChanges = trip::kDefaultMaxChanges;

// Peak resident memory of the process so far, in MiB.
double PeakMiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A network with its coordinates and its planner form, loaded once per benchmark program.
struct City {
    BUS::BusGraph graph;
    std::vector<CString> files;
    BUS::StopCoordinates coordinates;
    std::unique_ptr<trip::PlannerNetwork> network;
    std::vector<std::pair<int, int>> pairs; // random requests, start != end

    void Build() {
        graph.LoadFiles(files);
        coordinates = BUS::StopCoordinates::Load(graph, files);
        network = std::make_unique<trip::PlannerNetwork>(
            graph, coordinates, search::PlaceTable(graph).PlaceOfStops(), kRadius);
        netgen::Random random(20261222);
        const int stops = static_cast<int>(graph.m_stopNames.size());
        while (pairs.size() < 1000 && stops > 1) {
            const int from = 1 + random.Below(stops);
            const int to = 1 + random.Below(stops);
            if (from != to) {
                pairs.emplace_back(from, to);
            }
        }
    }
};

std::filesystem::path HoChiMinhFile() {
    return std::filesystem::path(NALVO_SHARED_DATA) / "real/HoChiMinh/HoChiMinh.txt";
}

City* HoChiMinh() {
    static City* city = [] {
        if (!std::filesystem::exists(HoChiMinhFile())) {
            return static_cast<City*>(nullptr);
        }
        auto* c = new City;
        c->files = {text::FromNativeBytes(HoChiMinhFile().string())};
        c->Build();
        return c;
    }();
    return city;
}

// The generated large network and its coordinates file, in the temporary folder while the
// program runs.
City* Large() {
    static City* city = [] {
        const std::string base = (std::filesystem::temp_directory_path() /
                                  ("nalvo-bench-plan-" + std::to_string(::getpid())))
                                     .string();
        const netgen::Options options = netgen::Large();
        if (!netgen::WriteRouteFile(base + ".txt", options) ||
            !netgen::WriteClusteredCoordinatesFile(base + ".stops.tsv", options)) {
            std::abort();
        }
        auto* c = new City;
        c->files = {text::FromNativeBytes(base + ".txt")};
        c->Build();
        std::remove((base + ".txt").c_str());
        std::remove((base + ".stops.tsv").c_str());
        return c;
    }();
    return city;
}

void Plan(benchmark::State& state, City* city) {
    if (city == nullptr) {
        state.SkipWithError("the real networks (../shared/data) are not here");
        return;
    }
    std::size_t next = 0;
    std::size_t answered = 0;
    std::size_t planned = 0;
    for (auto _ : state) {
        const auto [from, to] = city->pairs[next];
        next = (next + 1) % city->pairs.size();
        const std::vector<trip::Option> options =
            trip::Plan(*city->network, from, to, kMaxChanges, kRadius);
        answered += options.empty() ? 0 : 1;
        ++planned;
        benchmark::DoNotOptimize(options.data());
    }
    state.counters["answered_%"] =
        100.0 * static_cast<double>(answered) / static_cast<double>(planned);
    state.counters["stops"] = static_cast<double>(city->graph.m_stopNames.size());
    state.counters["platforms"] = static_cast<double>(city->coordinates.PlatformCount());
    state.counters["links"] = static_cast<double>(city->network->LinkCount());
    state.counters["network_MiB"] = static_cast<double>(city->network->MemoryBytes()) / (1 << 20);
    state.counters["peak_MiB"] = PeakMiB();
}

void BM_PlanHoChiMinh(benchmark::State& state) {
    Plan(state, HoChiMinh());
}
BENCHMARK(BM_PlanHoChiMinh)->Unit(benchmark::kMicrosecond);

void BM_PlanLarge(benchmark::State& state) {
    Plan(state, Large());
}
BENCHMARK(BM_PlanLarge)->Unit(benchmark::kMillisecond);

// The plan and its answer as the server sends it (the JSON text, stop names in UTF-8).
void BM_PlanJsonHoChiMinh(benchmark::State& state) {
    City* city = HoChiMinh();
    if (city == nullptr) {
        state.SkipWithError("the real networks (../shared/data) are not here");
        return;
    }
    const planjson::PlanNames names(city->graph); // as the server keeps them with the city
    std::size_t next = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto [from, to] = city->pairs[next];
        next = (next + 1) % city->pairs.size();
        const std::string text = planjson::PlanJsonText(
            names, from, to, trip::Plan(*city->network, from, to, kMaxChanges, kRadius));
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["answer_bytes"] =
        static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PlanJsonHoChiMinh)->Unit(benchmark::kMicrosecond);

// The JSON text alone, of the options of the random pairs planned beforehand, written three
// ways (the argument): 0 the library's tree then its dump, 1 written directly with the names
// escaped as they come (nalvo-cli), 2 written directly from the names escaped once per network
// (the server).
void BM_PlanJsonTextHoChiMinh(benchmark::State& state) {
    City* city = HoChiMinh();
    if (city == nullptr) {
        state.SkipWithError("the real networks (../shared/data) are not here");
        return;
    }
    std::vector<std::vector<trip::Option>> answers;
    for (const auto& [from, to] : city->pairs) {
        answers.push_back(trip::Plan(*city->network, from, to, kMaxChanges, kRadius));
    }
    const planjson::PlanNames names(city->graph);
    const int way = static_cast<int>(state.range(0));
    std::size_t next = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto [from, to] = city->pairs[next];
        const std::vector<trip::Option>& options = answers[next];
        next = (next + 1) % city->pairs.size();
        const std::string text = way == 0
                                     ? planjson::PlanJson(city->graph, from, to, options).dump()
                                 : way == 1 ? planjson::PlanJsonText(city->graph, from, to, options)
                                            : planjson::PlanJsonText(names, from, to, options);
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["answer_bytes"] =
        static_cast<double>(bytes) / static_cast<double>(state.iterations());
    state.counters["table_KiB"] = static_cast<double>(names.MemoryBytes()) / 1024.0;
}
BENCHMARK(BM_PlanJsonTextHoChiMinh)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// A query value as a browser or Python's urlencode writes it: blanks as '+', every byte but the
// unreserved ones as %XX.
std::string FormEncode(const std::string& value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

// One plan request as the server's workers answer it, without HTTP: the target parsed and
// decoded, the stops found by name, the plan, its JSON text, and the count the metrics keep of
// it. The city is loaded the way the server loads it (walks up to 400 m, as
// scripts/load-server.sh starts it), the requests are the random pairs above by name.
void BM_ApiPlanHoChiMinh(benchmark::State& state) {
    City* city = HoChiMinh();
    if (city == nullptr) {
        state.SkipWithError("the real networks (../shared/data) are not here");
        return;
    }
    static server::CityStore* store = [] {
        auto* s = new server::CityStore(
            HoChiMinhFile().parent_path().string(), [](const std::string&) {}, kRadius);
        if (!s->LoadAll()) {
            std::abort();
        }
        return s;
    }();
    static const server::WebRoot web;
    static server::Metrics metrics;
    const server::Api api(*store, web, metrics, {});
    std::vector<server::Request> requests;
    for (const auto& [from, to] : city->pairs) {
        const auto name = [&](int stop) {
            return FormEncode(
                text::ToUtf8(city->graph.m_stopNames[static_cast<std::size_t>(stop) - 1]));
        };
        requests.push_back({"GET", "/api/HoChiMinh/plan?from=" + name(from) + "&to=" + name(to)});
    }
    std::size_t next = 0;
    std::size_t bytes = 0;
    std::size_t failed = 0;
    for (auto _ : state) {
        const server::Request& request = requests[next];
        next = (next + 1) % requests.size();
        const auto begin = std::chrono::steady_clock::now();
        const server::Reply reply = api.Handle(request);
        metrics.Record(reply.label, reply.status,
                       std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - begin));
        bytes += reply.body.size();
        failed += reply.status == 200 ? 0 : 1;
        benchmark::DoNotOptimize(reply.body.data());
    }
    if (failed > 0) {
        state.SkipWithError("a request was not answered 200");
    }
    state.counters["answer_bytes"] =
        static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ApiPlanHoChiMinh)
    ->Unit(benchmark::kMicrosecond)
    ->Threads(1)
    ->Threads(4)
    ->UseRealTime();

// A request's log line, 70 bytes as a plan's is, into a file in the temporary folder: (0) one
// write per line, as the server did; (1) given to the log's thread, which writes them in
// batches. What the caller's thread spends, which is the server's I/O thread.
void BM_RequestLogLine(benchmark::State& state) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("nalvo-bench-log-" + std::to_string(::getpid())))
            .string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
    if (fd < 0) {
        state.SkipWithError("cannot write in the temporary folder");
        return;
    }
    const std::string line =
        "2026-12-22T13:00:00Z GET /api/HoChiMinh/plan?from=B%E1%BA%BFn&to=C 200 "
        "181us";
    {
        std::optional<server::LogWriter> log;
        if (state.range(0) == 1) {
            log.emplace(fd);
        }
        for (auto _ : state) {
            if (log) {
                log->Line(line);
            } else {
                server::WriteAll(fd, line + "\n");
            }
        }
    }
    ::close(fd);
    std::remove(path.c_str());
}
BENCHMARK(BM_RequestLogLine)->DenseRange(0, 1);

// One plan by the changes allowed (the argument): the rounds after the first few cost most.
void BM_PlanHoChiMinhByChanges(benchmark::State& state) {
    City* city = HoChiMinh();
    if (city == nullptr) {
        state.SkipWithError("the real networks (../shared/data) are not here");
        return;
    }
    const int changes = static_cast<int>(state.range(0));
    std::size_t next = 0;
    for (auto _ : state) {
        const auto [from, to] = city->pairs[next];
        next = (next + 1) % city->pairs.size();
        const std::vector<trip::Option> options =
            trip::Plan(*city->network, from, to, changes, kRadius);
        benchmark::DoNotOptimize(options.data());
    }
}
BENCHMARK(BM_PlanHoChiMinhByChanges)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// The coordinates scripts/load-server.sh gives the large network: 4,000 neighbourhoods over a
// 66 km square, each stop in one drawn at random, some 330 m (one standard deviation) from its
// middle. Lines then jump from neighbourhood to neighbourhood and the walks within each join
// them all: every pair of stops has a trip.
std::string NeighbourhoodCoordinatesText(const BUS::BusGraph& graph) {
    netgen::Random random(20261222);
    const auto uniform = [&random] {
        return static_cast<double>(random.Next() >> 11) * (1.0 / 9007199254740992.0);
    };
    const auto gauss = [&uniform] {
        const double u = 1.0 - uniform(); // in (0, 1]
        return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * uniform());
    };
    std::vector<std::pair<double, double>> centres(4000);
    for (auto& [lat, lon] : centres) {
        lat = 10.5 + uniform() * 0.6;
        lon = 106.4 + uniform() * 0.6;
    }
    std::string out = "name\tlat\tlon\n";
    char numbers[64];
    for (const CStringView name : graph.m_stopNames) {
        const auto& [lat, lon] = centres[static_cast<std::size_t>(random.Below(4000))];
        std::snprintf(numbers, sizeof numbers, "\t%.6f\t%.6f\n", lat + gauss() * 0.003,
                      lon + gauss() * 0.003);
        out += text::ToUtf8(name);
        out += numbers;
    }
    return out;
}

City* LargeConnected() {
    static City* city = [] {
        const std::string base = (std::filesystem::temp_directory_path() /
                                  ("nalvo-bench-plan-connected-" + std::to_string(::getpid())))
                                     .string();
        if (!netgen::WriteRouteFile(base + ".txt", netgen::Large())) {
            std::abort();
        }
        auto* c = new City;
        c->files = {text::FromNativeBytes(base + ".txt")};
        std::string coordinates;
        {
            BUS::BusGraph names; // the stop names, before the coordinates file exists
            names.LoadFiles(c->files);
            coordinates = NeighbourhoodCoordinatesText(names);
        }
        std::FILE* f = std::fopen((base + ".stops.tsv").c_str(), "wb");
        if (f == nullptr ||
            std::fwrite(coordinates.data(), 1, coordinates.size(), f) != coordinates.size()) {
            std::abort();
        }
        std::fclose(f);
        c->Build();
        std::remove((base + ".txt").c_str());
        std::remove((base + ".stops.tsv").c_str());
        return c;
    }();
    return city;
}

void BM_PlanLargeConnected(benchmark::State& state) {
    Plan(state, LargeConnected());
}
BENCHMARK(BM_PlanLargeConnected)->Unit(benchmark::kMillisecond);

void BM_LoadCoordinatesHoChiMinh(benchmark::State& state) {
    City* city = HoChiMinh();
    if (city == nullptr) {
        state.SkipWithError("the real networks (../shared/data) are not here");
        return;
    }
    for (auto _ : state) {
        const BUS::StopCoordinates c = BUS::StopCoordinates::Load(city->graph, city->files);
        benchmark::DoNotOptimize(c.PlatformCount());
    }
    state.counters["platforms"] = static_cast<double>(city->coordinates.PlatformCount());
}
BENCHMARK(BM_LoadCoordinatesHoChiMinh)->Unit(benchmark::kMicrosecond);

void BuildLinks(benchmark::State& state, City* city) {
    if (city == nullptr) {
        state.SkipWithError("the real networks (../shared/data) are not here");
        return;
    }
    const std::vector<int> places = search::PlaceTable(city->graph).PlaceOfStops();
    for (auto _ : state) {
        const trip::PlannerNetwork network(city->graph, city->coordinates, places, kRadius);
        benchmark::DoNotOptimize(network.LinkCount());
    }
    state.counters["links"] = static_cast<double>(city->network->LinkCount());
    state.counters["peak_MiB"] = PeakMiB();
}

void BM_BuildPlannerNetworkHoChiMinh(benchmark::State& state) {
    BuildLinks(state, HoChiMinh());
}
BENCHMARK(BM_BuildPlannerNetworkHoChiMinh)->Unit(benchmark::kMillisecond);

void BM_BuildPlannerNetworkLarge(benchmark::State& state) {
    BuildLinks(state, Large());
}
BENCHMARK(BM_BuildPlannerNetworkLarge)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
