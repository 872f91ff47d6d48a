// Finding a stop by typing: building the folded names once per load, and each keystroke.
#include "base/StringOps.h"
#include "network/BusGraph.h"
#include "search/StopSearch.h"
#include "testing/NetworkGenerator.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

// The stop table of a generated network.
std::vector<CString> StopNames(const netgen::Options& options) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("nalvo-bench-typing-" + std::to_string(::getpid()) + ".txt"))
                                 .string();
    netgen::WriteRouteFile(path, options);
    BUS::BusGraph graph;
    graph.Load(text::FromNativeBytes(path));
    std::remove(path.c_str());
    return graph.m_stopNames;
}

const std::vector<CString>& CityNames() {
    static const std::vector<CString> names = StopNames(netgen::City());
    return names;
}

const std::vector<CString>& LargeNames() {
    static const std::vector<CString> names = StopNames(netgen::Large());
    return names;
}

void BuildIndex(benchmark::State& state, const std::vector<CString>& names) {
    for (auto _ : state) {
        search::StopIndex index(names);
        benchmark::DoNotOptimize(index.Size());
    }
    state.counters["stops"] = static_cast<double>(names.size());
}

// Each prefix of a typed text is one keystroke.
void Typing(benchmark::State& state, const std::vector<CString>& names, CStringView typed) {
    const search::StopIndex index(names);
    std::size_t found = 0;
    for (auto _ : state) {
        for (std::size_t n = 1; n <= typed.size(); ++n) {
            found = index.Find(typed.substr(0, n)).size();
            benchmark::DoNotOptimize(found);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(typed.size()));
    state.counters["last_matches"] = static_cast<double>(found);
    state.counters["per_key"] = benchmark::Counter(static_cast<double>(typed.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void BM_BuildKeysCity(benchmark::State& state) {
    BuildIndex(state, CityNames());
}
BENCHMARK(BM_BuildKeysCity)->Unit(benchmark::kMillisecond);

void BM_BuildKeysLarge(benchmark::State& state) {
    BuildIndex(state, LargeNames());
}
BENCHMARK(BM_BuildKeysLarge)->Unit(benchmark::kMillisecond);

void BM_TypingCity(benchmark::State& state) {
    Typing(state, CityNames(), u"ben xe le loi");
}
BENCHMARK(BM_TypingCity)->Unit(benchmark::kMillisecond);

void BM_TypingLarge(benchmark::State& state) {
    Typing(state, LargeNames(), u"ben xe le loi");
}
BENCHMARK(BM_TypingLarge)->Unit(benchmark::kMillisecond);

void BM_TypingLargeNumber(benchmark::State& state) {
    Typing(state, LargeNames(), u"kim ma 1234");
}
BENCHMARK(BM_TypingLargeNumber)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
