// Loading route files: generated networks of a city's and of a large size, and the real
// networks where they are present.
#include "base/StringOps.h"
#include "network/BusGraph.h"
#include "testing/NetworkGenerator.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// A generated route file in the temporary folder, removed when the benchmark ends.
class TempFile {
public:
    TempFile(const std::string& name, const netgen::Options& options)
        : m_path((std::filesystem::temp_directory_path() /
                  ("nalvo-bench-" + std::to_string(::getpid()) + "-" + name))
                     .string()) {
        if (!netgen::WriteRouteFile(m_path, options)) {
            std::abort();
        }
    }
    ~TempFile() { std::remove(m_path.c_str()); }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

void LoadFile(benchmark::State& state, const std::string& path) {
    const CString list = text::FromNativeBytes(path);
    const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
    BUS::BusGraph graph;
    for (auto _ : state) {
        graph.Load(list);
        benchmark::DoNotOptimize(graph.m_stopNames.data());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["lines"] = static_cast<double>(graph.m_paths.size());
    state.counters["stops"] = static_cast<double>(graph.m_stopNames.size());
    state.counters["edges"] = static_cast<double>(graph.m_dijkstra.edges.size());
}

void BM_LoadCity(benchmark::State& state) {
    static const TempFile file("city.txt", netgen::City());
    LoadFile(state, file.Path());
}
BENCHMARK(BM_LoadCity)->Unit(benchmark::kMillisecond);

void BM_LoadLarge(benchmark::State& state) {
    static const TempFile file("large.txt", netgen::Large());
    LoadFile(state, file.Path());
}
BENCHMARK(BM_LoadLarge)->Unit(benchmark::kMillisecond);

void BM_LoadHoChiMinh(benchmark::State& state) {
    const std::filesystem::path path =
        std::filesystem::path(NALVO_SHARED_DATA) / "real/HoChiMinh/HoChiMinh.txt";
    if (!std::filesystem::exists(path)) {
        state.SkipWithError("the real networks are not here");
        return;
    }
    LoadFile(state, path.string());
}
BENCHMARK(BM_LoadHoChiMinh)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
