// Finding a stop by typing: reading the names once per load, and each keystroke of the ranked
// search with typing errors mended and abbreviations read, on the generated city, the large
// generated network (91,680 stops) and the real Hồ Chí Minh network when it is here.
#include "base/StringOps.h"
#include "network/BusGraph.h"
#include "search/StopSearch.h"
#include "testing/NetworkGenerator.h"
#include "testing/TestSupport.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

std::unique_ptr<BUS::BusGraph> Generated(const netgen::Options& options) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("nalvo-bench-typing-" + std::to_string(::getpid()) + ".txt"))
                                 .string();
    netgen::WriteRouteFile(path, options);
    auto graph = std::make_unique<BUS::BusGraph>();
    graph->Load(text::FromNativeBytes(path));
    std::remove(path.c_str());
    return graph;
}

const BUS::BusGraph& City() {
    static const auto graph = Generated(netgen::City());
    return *graph;
}

const BUS::BusGraph& Large() {
    static const auto graph = Generated(netgen::Large());
    return *graph;
}

// Null when the real networks are not here.
const BUS::BusGraph* HoChiMinh() {
    static const auto graph = []() -> std::unique_ptr<BUS::BusGraph> {
        const auto dir = testsupport::SharedDataDir();
        if (dir.empty()) {
            return nullptr;
        }
        auto g = std::make_unique<BUS::BusGraph>();
        g->Load(text::FromNativeBytes((dir / "real/HoChiMinh/HoChiMinh.txt").string()));
        return g;
    }();
    return graph.get();
}

void BuildIndex(benchmark::State& state, const BUS::BusGraph* graph) {
    if (graph == nullptr) {
        state.SkipWithError("the real networks (../shared/data) are not here");
        return;
    }
    for (auto _ : state) {
        search::StopIndex index(*graph);
        benchmark::DoNotOptimize(index.Size());
    }
    state.counters["stops"] = static_cast<double>(graph->m_stopNames.size());
}

// Each prefix of a typed text is one keystroke. per_key is the mean time of a keystroke,
// worst_key_ms the mean time of the slowest one (usually the first letter, which matches most).
void Typing(benchmark::State& state, const BUS::BusGraph* graph, CStringView typed) {
    if (graph == nullptr) {
        state.SkipWithError("the real networks (../shared/data) are not here");
        return;
    }
    const search::StopIndex index(*graph);
    std::vector<double> seconds(typed.size(), 0.0);
    std::size_t found = 0;
    for (auto _ : state) {
        for (std::size_t n = 1; n <= typed.size(); ++n) {
            const auto start = std::chrono::steady_clock::now();
            found = index.Find(typed.substr(0, n)).size();
            benchmark::DoNotOptimize(found);
            seconds[n - 1] +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }
    const double iterations = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(typed.size()));
    state.counters["last_matches"] = static_cast<double>(found);
    state.counters["per_key"] = benchmark::Counter(static_cast<double>(typed.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
    state.counters["worst_key_ms"] =
        *std::max_element(seconds.begin(), seconds.end()) / iterations * 1000.0;
}

void BM_BuildIndexCity(benchmark::State& state) {
    BuildIndex(state, &City());
}
BENCHMARK(BM_BuildIndexCity)->Unit(benchmark::kMillisecond);

void BM_BuildIndexLarge(benchmark::State& state) {
    BuildIndex(state, &Large());
}
BENCHMARK(BM_BuildIndexLarge)->Unit(benchmark::kMillisecond);

void BM_BuildIndexHoChiMinh(benchmark::State& state) {
    BuildIndex(state, HoChiMinh());
}
BENCHMARK(BM_BuildIndexHoChiMinh)->Unit(benchmark::kMillisecond);

void BM_TypingCity(benchmark::State& state) {
    Typing(state, &City(), u"ben xe le loi");
}
BENCHMARK(BM_TypingCity)->Unit(benchmark::kMillisecond);

// Typing in the large network: a station, a numbered stop, a typing error in a long word, an
// abbreviation, and text without marks that matches every word cut short along the way.
void BM_TypingLarge(benchmark::State& state) {
    Typing(state, &Large(), u"ben xe le loi");
}
BENCHMARK(BM_TypingLarge)->Unit(benchmark::kMillisecond);

void BM_TypingLargeNumber(benchmark::State& state) {
    Typing(state, &Large(), u"kim ma 1234");
}
BENCHMARK(BM_TypingLargeNumber)->Unit(benchmark::kMillisecond);

void BM_TypingLargeTypingError(benchmark::State& state) {
    Typing(state, &Large(), u"nguyne trai 12");
}
BENCHMARK(BM_TypingLargeTypingError)->Unit(benchmark::kMillisecond);

void BM_TypingLargeAbbreviation(benchmark::State& state) {
    Typing(state, &Large(), u"ĐH Bạch Mai");
}
BENCHMARK(BM_TypingLargeAbbreviation)->Unit(benchmark::kMillisecond);

void BM_TypingLargeMarks(benchmark::State& state) {
    Typing(state, &Large(), u"Tôn Đức Thắng");
}
BENCHMARK(BM_TypingLargeMarks)->Unit(benchmark::kMillisecond);

void BM_TypingHoChiMinh(benchmark::State& state) {
    Typing(state, HoChiMinh(), u"ben xe mien dong");
}
BENCHMARK(BM_TypingHoChiMinh)->Unit(benchmark::kMillisecond);

void BM_TypingHoChiMinhTypingError(benchmark::State& state) {
    Typing(state, HoChiMinh(), u"nguyne thi nghia");
}
BENCHMARK(BM_TypingHoChiMinhTypingError)->Unit(benchmark::kMillisecond);

void BM_TypingHoChiMinhAbbreviation(benchmark::State& state) {
    Typing(state, HoChiMinh(), u"ĐH Bách Khoa");
}
BENCHMARK(BM_TypingHoChiMinhAbbreviation)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
