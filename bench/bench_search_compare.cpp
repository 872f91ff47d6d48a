// Our search side by side with the Boost Graph Library's dijkstra_shortest_paths on a
// compressed_sparse_row_graph and with the plain search: the same graph, the same hop costs, whole
// search trees from the same starts, in one run. Before anything is timed the results are checked
// once: distances against Boost (whose order among equally near nodes is its own), trees, paths,
// counts and edge marks against the plain search. Any difference stops the run.
//
//   bench_search_compare [--rounds R] [NAME]...
//                                              the table of medians (R rounds of every start) on
//                                              the networks NAME (small, city, large; all three
//                                              by default)
//   bench_search_compare --write NAME FILE     writes the generated network NAME (small, city or
//                                              large) as a route file, for the command line
#include "base/StringOps.h"
#include "network/BusGraph.h"
#include "path/Dijkstra.h"
#include "testing/LiteralDijkstra.h"
#include "testing/NetworkGenerator.h"

#include <algorithm>
#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The route that the find-trip dialog prefers.
constexpr int kPreferred = 2;

[[noreturn]] void Die(const std::string& what) {
    std::fprintf(stderr, "bench_search_compare: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

// A network of about 400 stops: the plain search builds one of its trees in about a tenth of a
// second.
netgen::Options Small() {
    netgen::Options options;
    options.routes = 20;
    options.stops = 900;
    options.stopsPerLine = 30;
    return options;
}

bool OptionsByName(std::string_view name, netgen::Options& options) {
    if (name == "small") {
        options = Small();
    } else if (name == "city") {
        options = netgen::City();
    } else if (name == "large") {
        options = netgen::Large();
    } else {
        return false;
    }
    return true;
}

std::unique_ptr<BUS::BusGraph> LoadGenerated(const std::string& name,
                                             const netgen::Options& options) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("nalvo-compare-" + std::to_string(::getpid()) + "-" + name + ".txt");
    if (!netgen::WriteRouteFile(path.string(), options)) {
        Die("cannot write " + path.string());
    }
    auto network = std::make_unique<BUS::BusGraph>();
    network->Load(text::FromNativeBytes(path.string()));
    std::filesystem::remove(path);
    if (network->m_dijkstra.nodes.empty()) {
        Die("the generated network " + name + " has no stops");
    }
    return network;
}

// ---- The graph as Boost sees it -----------------------------------------------------------

struct Hop {
    int cost = 0;
};

using HopGraph = boost::compressed_sparse_row_graph<boost::directedS, boost::no_property, Hop>;
using Vertex = HopGraph::vertex_descriptor;

// One arc per (from, to) pair: the first edge of the pair in load order decides its cost, the
// edge's weight on the preferred route and ten times it on any other. Built here from the edge
// table alone, so that it owes nothing to the index of our search.
struct BoostGraph {
    HopGraph graph;
    std::size_t arcs = 0;
};

std::unique_ptr<BoostGraph> MakeBoostGraph(const Path::CDijkstra& search, int preferred) {
    const std::vector<Path::CEdge>& edges = search.edges;
    const auto n = static_cast<long long>(search.nodes.size());
    std::vector<std::size_t> order(edges.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const Path::CEdge& x = edges[a];
        const Path::CEdge& y = edges[b];
        return x.from != y.from ? x.from < y.from : x.to < y.to;
    });
    std::vector<std::pair<Vertex, Vertex>> arcs;
    std::vector<Hop> hops;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Path::CEdge& e = edges[order[i]];
        if (e.from < 1 || e.from > n || e.to < 1 || e.to > n) {
            Die("an edge leaves the node table");
        }
        if (i > 0 && edges[order[i - 1]].from == e.from && edges[order[i - 1]].to == e.to) {
            continue; // a later edge of the same pair
        }
        const double cost = e.route == preferred ? e.weight : e.weight * 10.0;
        if (cost < 1.0 || cost > 1000.0 || cost != static_cast<double>(static_cast<int>(cost))) {
            Die("a hop cost is not a small whole number");
        }
        arcs.emplace_back(static_cast<Vertex>(e.from - 1), static_cast<Vertex>(e.to - 1));
        hops.push_back(Hop{static_cast<int>(cost)});
    }
    auto result = std::make_unique<BoostGraph>();
    result->graph = HopGraph(boost::edges_are_sorted, arcs.begin(), arcs.end(), hops.begin(),
                             static_cast<std::size_t>(n));
    result->arcs = arcs.size();
    return result;
}

// Distances and predecessors of one Boost tree, kept between runs as our search keeps its own.
struct BoostTree {
    std::vector<int> dist;
    std::vector<Vertex> pred;
};

void BoostSearch(const HopGraph& graph, int start, BoostTree& tree) {
    const std::size_t n = boost::num_vertices(graph);
    tree.dist.resize(n);
    tree.pred.resize(n);
    const auto index = boost::get(boost::vertex_index, graph);
    boost::dijkstra_shortest_paths(
        graph, static_cast<Vertex>(start - 1),
        boost::weight_map(boost::get(&Hop::cost, graph))
            .distance_map(boost::make_iterator_property_map(tree.dist.begin(), index))
            .predecessor_map(boost::make_iterator_property_map(tree.pred.begin(), index)));
}

// ---- Our search and the plain one ---------------------------------------------------------

int OurSearch(Path::CDijkstra& search, int start, int end, std::list<Path::CNode>& path) {
    Path::CNode record(start);
    record.route = kPreferred;
    return search.FindPath(record, end, path);
}

int PlainSearch(Path::CDijkstra& search, int start, int end, std::list<Path::CNode>& path,
                std::vector<CString>& messages) {
    Path::CNode record(start);
    record.route = kPreferred;
    return literal::FindPath(search, record, end, path, messages);
}

// Starts spread evenly over the stop table, all different.
std::vector<int> Starts(int n, int count) {
    std::vector<int> starts;
    for (int i = 0; i < count && i < n; ++i) {
        starts.push_back(1 + static_cast<int>(static_cast<long long>(i) * n / count));
    }
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    return starts;
}

// ---- Checks, once, before any timing ------------------------------------------------------

void CheckAgainstBoost(const std::string& name, Path::CDijkstra& search, const HopGraph& graph,
                       const std::vector<int>& starts) {
    BoostTree tree;
    for (const int start : starts) {
        std::list<Path::CNode> path;
        OurSearch(search, start, start, path);
        BoostSearch(graph, start, tree);
        if (search.dist != tree.dist) {
            Die(name + ": distances from stop " + std::to_string(start) + " differ from Boost's");
        }
    }
}

bool SameRecords(const std::list<Path::CNode>& a, const std::list<Path::CNode>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Path::CNode& x, const Path::CNode& y) {
                          return x.number == y.number && x.route == y.route && x.weight == y.weight;
                      });
}

bool SameTables(const Path::CDijkstra& a, const Path::CDijkstra& b) {
    if (a.lastStart != b.lastStart || a.dist != b.dist || a.prev != b.prev ||
        a.nodes.size() != b.nodes.size() || a.edges.size() != b.edges.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.nodes.size(); ++i) {
        if (a.nodes[i].route != b.nodes[i].route) {
            return false;
        }
    }
    for (std::size_t i = 0; i < a.edges.size(); ++i) {
        if (a.edges[i].onPath != b.edges[i].onPath) {
            return false;
        }
    }
    return true;
}

// Every path from each start, to every end (0 included), request after request on the kept trees.
void CheckAgainstPlain(const std::string& name, Path::CDijkstra& fast, Path::CDijkstra& plain,
                       const std::vector<int>& starts) {
    std::vector<CString> fastMessages;
    std::vector<CString> plainMessages;
    fast.SetNotifier([&](const CString& message) { fastMessages.push_back(message); });
    const int n = static_cast<int>(fast.nodes.size());
    for (const int start : starts) {
        for (int end = 0; end <= n; ++end) {
            std::list<Path::CNode> fastPath;
            std::list<Path::CNode> plainPath;
            const int fastCount = OurSearch(fast, start, end, fastPath);
            const int plainCount = PlainSearch(plain, start, end, plainPath, plainMessages);
            if (fastCount != plainCount || !SameRecords(fastPath, plainPath) ||
                fastMessages != plainMessages) {
                Die(name + ": the path from stop " + std::to_string(start) + " to stop " +
                    std::to_string(end) + " differs from the plain search's");
            }
        }
        if (!SameTables(fast, plain)) {
            Die(name + ": the tree from stop " + std::to_string(start) +
                " differs from the plain search's");
        }
    }
    fast.SetNotifier(nullptr);
}

// ---- Timing -------------------------------------------------------------------------------

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> samples) {
    if (samples.empty()) {
        return 0.0;
    }
    const auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
    std::nth_element(samples.begin(), middle, samples.end());
    if (samples.size() % 2 == 1) {
        return *middle;
    }
    return (*middle + *std::max_element(samples.begin(), middle)) / 2.0;
}

struct Row {
    std::string name;
    std::size_t stops = 0;
    std::size_t edges = 0;
    std::size_t arcs = 0;
    std::size_t starts = 0;
    std::size_t samples = 0;
    double ours = 0.0;
    double boost = 0.0;
    double plain = -1.0; // not timed
    std::size_t plainSamples = 0;
};

// Every round times one tree of ours and one of Boost for every start, in turn, so that a busy
// moment of the machine weighs on both alike. Each request of ours has another start than the one
// before it, so each computes a whole tree, as each Boost run does.
void TimeOursAndBoost(Path::CDijkstra& search, const HopGraph& graph,
                      const std::vector<int>& starts, int rounds, Row& row) {
    const int n = static_cast<int>(search.nodes.size());
    std::vector<double> ours;
    std::vector<double> theirs;
    BoostTree tree;
    std::size_t sink = 0;
    for (int r = 0; r < rounds; ++r) {
        for (const int start : starts) {
            if (search.lastStart == start) {
                Die("a timed request would reuse a kept tree");
            }
            std::list<Path::CNode> path;
            const Clock::time_point t0 = Clock::now();
            sink += static_cast<std::size_t>(OurSearch(search, start, n, path));
            const Clock::time_point t1 = Clock::now();
            BoostSearch(graph, start, tree);
            const Clock::time_point t2 = Clock::now();
            sink += static_cast<std::size_t>(tree.dist[static_cast<std::size_t>(n - 1)] & 1);
            ours.push_back(Milliseconds(t1 - t0));
            theirs.push_back(Milliseconds(t2 - t1));
        }
    }
    if (sink == 0) {
        Die("no path records were built");
    }
    row.samples = ours.size();
    row.ours = Median(ours);
    row.boost = Median(theirs);
}

void TimePlain(Path::CDijkstra& plain, const std::vector<int>& starts, Row& row) {
    const int n = static_cast<int>(plain.nodes.size());
    std::vector<double> samples;
    std::vector<CString> messages;
    for (const int start : starts) {
        if (plain.lastStart == start) {
            Die("a timed plain request would reuse a kept tree");
        }
        std::list<Path::CNode> path;
        const Clock::time_point t0 = Clock::now();
        PlainSearch(plain, start, n, path, messages);
        samples.push_back(Milliseconds(Clock::now() - t0));
    }
    row.plainSamples = samples.size();
    row.plain = Median(samples);
}

Row Measure(const std::string& name, const netgen::Options& options, int rounds, int startCount,
            bool withPlain) {
    Row row;
    row.name = name;
    const std::unique_ptr<BUS::BusGraph> network = LoadGenerated(name, options);
    Path::CDijkstra& search = network->m_dijkstra;
    const int n = static_cast<int>(search.nodes.size());
    const std::unique_ptr<BoostGraph> boostGraph = MakeBoostGraph(search, kPreferred);
    const std::vector<int> starts = Starts(n, startCount);
    row.stops = search.nodes.size();
    row.edges = search.edges.size();
    row.arcs = boostGraph->arcs;
    row.starts = starts.size();

    CheckAgainstBoost(name, search, boostGraph->graph, starts);
    std::unique_ptr<BUS::BusGraph> plainNetwork;
    std::vector<int> plainStarts;
    if (withPlain) {
        plainNetwork = LoadGenerated(name, options);
        plainStarts = Starts(n, 4);
        CheckAgainstPlain(name, search, plainNetwork->m_dijkstra, plainStarts);
    }
    std::fprintf(stderr, "%s: results agree, timing\n", name.c_str());

    // Leave our search on a start that the first timed request does not use.
    std::list<Path::CNode> warm;
    OurSearch(search, starts.back(), starts.back(), warm);
    TimeOursAndBoost(search, boostGraph->graph, starts, rounds, row);
    if (withPlain) {
        TimePlain(plainNetwork->m_dijkstra, Starts(n, 8), row);
    }
    return row;
}

void PrintTable(const std::vector<Row>& rows, int rounds) {
    std::printf("Whole search trees, preferred route %d, medians (--rounds %d).\n\n", kPreferred,
                rounds);
    std::printf("%-7s %7s %7s %7s %6s %7s %9s %9s %10s %12s\n", "network", "stops", "edges", "arcs",
                "starts", "trees", "ours ms", "Boost ms", "ours/Boost", "plain ms");
    for (const Row& row : rows) {
        char plain[32] = "-";
        if (row.plain >= 0.0) {
            std::snprintf(plain, sizeof plain, "%.1f (%zu)", row.plain, row.plainSamples);
        }
        std::printf("%-7s %7zu %7zu %7zu %6zu %7zu %9.3f %9.3f %10.2f %12s\n", row.name.c_str(),
                    row.stops, row.edges, row.arcs, row.starts, row.samples, row.ours, row.boost,
                    row.boost > 0.0 ? row.ours / row.boost : 0.0, plain);
    }
    std::printf("\narcs: distinct (from, to) pairs, the graph Boost searches. trees: timed trees "
                "each of ours and of Boost,\nevery start once per round. plain: the search done "
                "step by step (trees in brackets).\n");
}

int Usage() {
    std::fprintf(stderr, "usage: bench_search_compare [--rounds R] [small|city|large]...\n"
                         "       bench_search_compare --write small|city|large FILE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    int rounds = 5;
    if (args.size() == 3 && args[0] == "--write") {
        netgen::Options options;
        if (!OptionsByName(args[1], options)) {
            return Usage();
        }
        if (!netgen::WriteRouteFile(args[2], options)) {
            std::fprintf(stderr, "bench_search_compare: cannot write %s\n", args[2].c_str());
            return 1;
        }
        return 0;
    }
    std::vector<std::string> names;
    for (std::size_t i = 0; i < args.size(); ++i) {
        netgen::Options options;
        if (args[i] == "--rounds" && i + 1 < args.size()) {
            rounds = std::atoi(args[++i].c_str());
            if (rounds < 1) {
                return Usage();
            }
        } else if (OptionsByName(args[i], options)) {
            names.push_back(args[i]);
        } else {
            return Usage();
        }
    }
    if (names.empty()) {
        names = {"small", "city", "large"};
    }

    // Smaller networks get more rounds: their trees take less time each.
    std::vector<Row> rows;
    for (const std::string& name : names) {
        netgen::Options options;
        OptionsByName(name, options);
        const int scale = name == "small" ? 20 : name == "city" ? 4 : 1;
        rows.push_back(Measure(name, options, rounds * scale, 64, name == "small"));
    }
    PrintTable(rows, rounds);
    return 0;
}
