// The journey planner: one plan with up to three changes and walks of up to 400 m, on Hồ Chí
// Minh City with its coordinates file and on the generated large network with clustered
// coordinates; reading the coordinates file; building the walk links; the memory they take.
#include "base/StringOps.h"
#include "network/BusGraph.h"
#include "network/StopCoordinates.h"
#include "search/Places.h"
#include "testing/NetworkGenerator.h"
#include "trip/JourneyPlanner.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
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
