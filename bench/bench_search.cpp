// Trip searches on generated networks: the search tree of a new start on a city and on a large
// network, further requests that walk the kept tree, and the two-route search between busy stops.
#include "base/StringOps.h"
#include "network/BusGraph.h"
#include "testing/NetworkGenerator.h"
#include "trip/TripSearch.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Loads a generated network once; the route file only lives for the load.
std::unique_ptr<BUS::BusGraph> LoadGenerated(const char* name, const netgen::Options& options) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("nalvo-bench-" + std::to_string(::getpid()) + "-" + name);
    if (!netgen::WriteRouteFile(path.string(), options)) {
        std::abort();
    }
    auto graph = std::make_unique<BUS::BusGraph>();
    graph->Load(text::FromNativeBytes(path.string()));
    std::filesystem::remove(path);
    return graph;
}

BUS::BusGraph& City() {
    static const std::unique_ptr<BUS::BusGraph> graph = LoadGenerated("city.txt", netgen::City());
    return *graph;
}

BUS::BusGraph& Large() {
    static const std::unique_ptr<BUS::BusGraph> graph = LoadGenerated("large.txt", netgen::Large());
    return *graph;
}

// The real network of Hồ Chí Minh (../shared/data, NALVO_SHARED_DATA overrides the folder), or
// nothing where the folder is absent.
BUS::BusGraph* HoChiMinh() {
    static const std::unique_ptr<BUS::BusGraph> graph = [] {
        const char* dir = std::getenv("NALVO_SHARED_DATA");
        const std::filesystem::path file =
            std::filesystem::path(dir != nullptr ? dir : NALVO_SHARED_DATA) /
            "real/HoChiMinh/HoChiMinh.txt";
        if (!std::filesystem::is_regular_file(file)) {
            return std::unique_ptr<BUS::BusGraph>();
        }
        auto loaded = std::make_unique<BUS::BusGraph>();
        loaded->Load(text::FromNativeBytes(file.string()));
        return loaded;
    }();
    return graph.get();
}

// A city whose busiest stops are served by about thirty routes: the same lines over fewer stops.
BUS::BusGraph& BusyCity() {
    netgen::Options options = netgen::City();
    options.stops = 300;
    static const std::unique_ptr<BUS::BusGraph> graph = LoadGenerated("busy.txt", options);
    return *graph;
}

void Counters(benchmark::State& state, const BUS::BusGraph& graph) {
    state.counters["stops"] = static_cast<double>(graph.m_stopNames.size());
    state.counters["edges"] = static_cast<double>(graph.m_dijkstra.edges.size());
}

// Every iteration starts from another stop, so every iteration computes a whole tree. The starts
// are spread evenly over the stop table.
void NewStart(benchmark::State& state, BUS::BusGraph& graph) {
    Path::CDijkstra& search = graph.m_dijkstra;
    const int n = static_cast<int>(search.nodes.size());
    constexpr int kStarts = 64;
    int i = 0;
    for (auto _ : state) {
        i = (i + 1) % kStarts;
        Path::CNode record(1 + static_cast<int>(static_cast<long long>(i) * n / kStarts));
        record.route = 2;
        std::list<Path::CNode> path;
        benchmark::DoNotOptimize(search.FindPath(record, n, path));
    }
    Counters(state, graph);
}

// The same start each time, to the stops in turn: only the path is built from the kept tree.
void KeptTree(benchmark::State& state, BUS::BusGraph& graph) {
    Path::CDijkstra& search = graph.m_dijkstra;
    const int n = static_cast<int>(search.nodes.size());
    Path::CNode record(1);
    record.route = 2;
    std::list<Path::CNode> warm;
    search.FindPath(record, 1, warm);
    int end = 0;
    std::size_t records = 0;
    for (auto _ : state) {
        end = end % n + 1;
        std::list<Path::CNode> path;
        records += static_cast<std::size_t>(search.FindPath(record, end, path));
    }
    Counters(state, graph);
    state.counters["records"] =
        benchmark::Counter(static_cast<double>(records), benchmark::Counter::kAvgIterations);
}

void BM_NewStartCity(benchmark::State& state) {
    NewStart(state, City());
}
BENCHMARK(BM_NewStartCity)->Unit(benchmark::kMicrosecond);

void BM_NewStartLarge(benchmark::State& state) {
    NewStart(state, Large());
}
BENCHMARK(BM_NewStartLarge)->Unit(benchmark::kMillisecond);

// The first search after a load also builds the index of the edges. The tables are filled again
// as a load fills them, untimed.
void BM_FirstSearchAfterLoadLarge(benchmark::State& state) {
    BUS::BusGraph& graph = Large();
    Path::CDijkstra& search = graph.m_dijkstra;
    const int n = static_cast<int>(search.nodes.size());
    const std::vector<Path::CEdge> edges = search.edges;
    int start = 1;
    for (auto _ : state) {
        state.PauseTiming();
        search.Clear();
        for (int k = 1; k <= n; ++k) {
            search.AddNode(k);
        }
        for (const Path::CEdge& e : edges) {
            search.AddEdge(e.from, e.to, e.route);
        }
        state.ResumeTiming();
        start = start % n + 1;
        Path::CNode record(start);
        record.route = 2;
        std::list<Path::CNode> path;
        benchmark::DoNotOptimize(search.FindPath(record, n, path));
    }
    Counters(state, graph);
}
BENCHMARK(BM_FirstSearchAfterLoadLarge)->Unit(benchmark::kMillisecond);

// The edge index alone, as the first query after a load builds it, on a table of its own filled
// as a load fills it (untimed): by one thread (argument 1) or by as many as the size of the table
// calls for (argument 0; one for the city, a few for the large network).
void IndexBuild(benchmark::State& state, const BUS::BusGraph& graph) {
    const Path::CDijkstra& loaded = graph.m_dijkstra;
    const int n = static_cast<int>(loaded.nodes.size());
    Path::CDijkstra search;
    search.SetIndexThreads(static_cast<unsigned>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        search.Clear();
        for (int k = 1; k <= n; ++k) {
            search.AddNode(k);
        }
        for (const Path::CEdge& e : loaded.edges) {
            search.AddEdge(e.from, e.to, e.route);
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(search.HasEdge(1, 2));
    }
    Counters(state, graph);
}

void BM_IndexBuildCity(benchmark::State& state) {
    IndexBuild(state, City());
}
BENCHMARK(BM_IndexBuildCity)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_IndexBuildHoChiMinh(benchmark::State& state) {
    const BUS::BusGraph* graph = HoChiMinh();
    if (graph == nullptr) {
        state.SkipWithError("the real networks (../shared/data) are not here");
        return;
    }
    IndexBuild(state, *graph);
}
BENCHMARK(BM_IndexBuildHoChiMinh)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_IndexBuildLarge(benchmark::State& state) {
    IndexBuild(state, Large());
}
BENCHMARK(BM_IndexBuildLarge)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Route lines read back from an edge table: a line goes on while each edge leaves the stop the
// one before led to, with the same route. The lines give the table's edges again, in order.
struct BenchLines {
    std::vector<std::uint32_t> stops;
    std::vector<Path::CDijkstra::Line> lines;
};

BenchLines LinesOfEdges(const std::vector<Path::CEdge>& edges) {
    BenchLines out;
    std::vector<std::pair<std::size_t, int>> spans; // (first stop, route)
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const Path::CEdge& e = edges[i];
        if (i == 0 || edges[i - 1].to != e.from || edges[i - 1].route != e.route) {
            spans.emplace_back(out.stops.size(), e.route);
            out.stops.push_back(static_cast<std::uint32_t>(e.from));
        }
        out.stops.push_back(static_cast<std::uint32_t>(e.to));
    }
    for (std::size_t l = 0; l < spans.size(); ++l) {
        const std::size_t end = l + 1 < spans.size() ? spans[l + 1].first : out.stops.size();
        out.lines.push_back(
            {out.stops.data() + spans[l].first, end - spans[l].first, spans[l].second});
    }
    return out;
}

// Tasks run by four threads started for each batch (a loader's pool would keep its threads).
void RunOnFourThreads(std::size_t count, const std::function<void(std::size_t)>& task) {
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t t = next.fetch_add(1); t < count; t = next.fetch_add(1)) {
            task(t);
        }
    };
    std::vector<std::thread> helpers;
    for (int k = 1; k < 4; ++k) {
        helpers.emplace_back(work);
    }
    work();
    for (std::thread& helper : helpers) {
        helper.join();
    }
}

// The edges of the large network added as a load adds them, into a table emptied by Clear
// (untimed, with its nodes): argument 0 one by one by AddEdge, 1 by AddLines on this thread,
// 4 by AddLines in tasks run by four threads.
void BM_AddEdgesLarge(benchmark::State& state) {
    const BUS::BusGraph& graph = Large();
    const Path::CDijkstra& loaded = graph.m_dijkstra;
    const BenchLines lines = LinesOfEdges(loaded.edges);
    const int n = static_cast<int>(loaded.nodes.size());
    const auto how = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        auto search = std::make_unique<Path::CDijkstra>();
        for (int k = 1; k <= n; ++k) {
            search->AddNode(k);
        }
        state.ResumeTiming();
        if (how == 0) {
            search->edges.reserve(loaded.edges.size());
            for (const Path::CDijkstra::Line& line : lines.lines) {
                for (std::size_t j = 1; j < line.count; ++j) {
                    search->AddEdge(static_cast<int>(line.stops[j - 1]),
                                    static_cast<int>(line.stops[j]), line.route);
                }
            }
        } else if (how == 1) {
            search->AddLines(lines.lines);
        } else {
            search->AddLines(lines.lines, RunOnFourThreads);
        }
        benchmark::DoNotOptimize(search->edges.data());
        state.PauseTiming();
        if (search->edges.size() != loaded.edges.size()) {
            state.SkipWithError("the lines gave another number of edges");
        }
        search.reset();
        state.ResumeTiming();
    }
    Counters(state, graph);
    state.counters["lines"] = static_cast<double>(lines.lines.size());
}
BENCHMARK(BM_AddEdgesLarge)->Arg(0)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_KeptTreeCity(benchmark::State& state) {
    KeptTree(state, City());
}
BENCHMARK(BM_KeptTreeCity)->Unit(benchmark::kMicrosecond);

void BM_KeptTreeLarge(benchmark::State& state) {
    KeptTree(state, Large());
}
BENCHMARK(BM_KeptTreeLarge)->Unit(benchmark::kMicrosecond);

// Stops ranked by the number of routes that serve them, busiest first.
std::vector<std::pair<CString, CString>> BusiestStops(const BUS::BusGraph& graph,
                                                      std::size_t count) {
    std::vector<std::pair<std::size_t, std::size_t>> ranked; // (routes, stop position)
    for (std::size_t i = 0; i < graph.m_stopNames.size(); ++i) {
        const CString routes = ListStopRoutes(graph, CString(graph.m_stopNames[i]));
        const auto n = routes.empty() ? 0 : std::count(routes.begin(), routes.end(), u',') + 1;
        ranked.emplace_back(static_cast<std::size_t>(n), i);
    }
    std::sort(ranked.begin(), ranked.end(), std::greater<>());
    std::vector<std::pair<CString, CString>> stops;
    for (std::size_t i = 0; i < count && i < ranked.size(); ++i) {
        const CString name(graph.m_stopNames[ranked[i].second]);
        stops.emplace_back(name, ListStopRoutes(graph, name));
    }
    return stops;
}

struct Query {
    CString from;
    CString fromRoutes;
    CString to;
    CString toRoutes;
};

// Queries between busy stops, route texts as the dialog holds them: the two busiest stops, and
// of all pairs of the 30 busiest, the one without a direct trip that gives the longest answer
// (every pair of their routes is tried for a change).
std::vector<Query> BusyQueries(const BUS::BusGraph& graph) {
    const auto stops = BusiestStops(graph, 30);
    std::vector<Query> queries;
    queries.push_back({stops[0].first, stops[0].second, stops[1].first, stops[1].second});
    std::size_t longest = 0;
    Query worst = queries.front();
    for (const auto& from : stops) {
        for (const auto& to : stops) {
            const CString answer =
                FindTwoRouteTrip(graph, from.second, to.second, from.first, to.first);
            if (!answer.starts_with(u"Tuyến") && answer.size() >= longest) {
                longest = answer.size();
                worst = {from.first, from.second, to.first, to.second};
            }
        }
    }
    queries.push_back(worst);
    return queries;
}

void TwoRoutes(benchmark::State& state, const BUS::BusGraph& graph) {
    const Query q = BusyQueries(graph)[static_cast<std::size_t>(state.range(0))];
    std::size_t length = 0;
    for (auto _ : state) {
        const CString answer = FindTwoRouteTrip(graph, q.fromRoutes, q.toRoutes, q.from, q.to);
        length = answer.size();
        benchmark::DoNotOptimize(answer.data());
    }
    const auto count = [](const CString& routes) {
        return static_cast<double>(std::count(routes.begin(), routes.end(), u',') + 1);
    };
    state.counters["routesFrom"] = count(q.fromRoutes);
    state.counters["routesTo"] = count(q.toRoutes);
    state.counters["answerUnits"] = static_cast<double>(length);
}

// Argument 0: the two busiest stops; 1: the busy pair with the longest answer of changes.
void BM_TwoRouteTripCity(benchmark::State& state) {
    TwoRoutes(state, City());
}
BENCHMARK(BM_TwoRouteTripCity)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_TwoRouteTripBusyCity(benchmark::State& state) {
    TwoRoutes(state, BusyCity());
}
BENCHMARK(BM_TwoRouteTripBusyCity)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
