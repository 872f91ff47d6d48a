// Our search side by side with two references, on the same graph with the same hop costs, whole
// search trees from the same starts, in one run:
//   - the Boost Graph Library's dijkstra_shortest_paths on a compressed_sparse_row_graph;
//   - a plain bucket search (Dial's queue, buckets as plain vectors, equally near nodes settled in
//     whatever order they were queued): the least a search by buckets can do, with none of the
//     work that keeps our trees identical to the step-by-step search.
// Before anything is timed the results are checked once: distances against both references
// (whose predecessors among equally cheap ways are their own), and on the small network trees,
// paths, counts, messages and edge marks against the step-by-step search. Any difference stops
// the run. The building of our edge index is timed too, against one of our trees, and the load
// of the route file, with the sum of load, index and one tree: the time to the first answer,
// which decides whether work moved from the index into the load (or back) was worth it.
//
//   bench_search_compare [--rounds R] [NAME]...
//                                              the table of medians (R rounds of every start) on
//                                              the networks NAME (small, city, hochiminh, large;
//                                              all four by default)
//   bench_search_compare --write NAME FILE     writes the generated network NAME (small, city or
//                                              large) as a route file, for the command line
//
// hochiminh is the real network of ../shared/data (NALVO_SHARED_DATA overrides the folder); it
// is left out, saying so, where the folder is absent.
#include "base/StringOps.h"
#include "network/BusGraph.h"
#include "path/Dijkstra.h"
#include "testing/BoostSearch.h"
#include "testing/LiteralDijkstra.h"
#include "testing/NetworkGenerator.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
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

constexpr std::string_view kRealName = "hochiminh";

std::filesystem::path RealNetworkFile() {
    const char* dir = std::getenv("NALVO_SHARED_DATA");
    return std::filesystem::path(dir != nullptr ? dir : NALVO_SHARED_DATA) /
           "real/HoChiMinh/HoChiMinh.txt";
}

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

// The network of a file, loaded `loads` times, each into a network of its own as a fresh start
// of the program would (nothing reused from the load before); the median time of a load goes to
// `loadMs`, and the network of the last load is kept.
std::unique_ptr<BUS::BusGraph> LoadFile(const std::string& name, const std::filesystem::path& path,
                                        int loads, double* loadMs) {
    std::unique_ptr<BUS::BusGraph> network;
    std::vector<double> samples;
    const CString file = text::FromNativeBytes(path.string());
    for (int i = 0; i < std::max(1, loads); ++i) {
        network.reset();
        network = std::make_unique<BUS::BusGraph>();
        const Clock::time_point t0 = Clock::now();
        network->Load(file);
        samples.push_back(Milliseconds(Clock::now() - t0));
    }
    if (network->m_dijkstra.nodes.empty()) {
        Die("the network " + name + " has no stops");
    }
    if (loadMs != nullptr) {
        *loadMs = Median(samples);
    }
    return network;
}

std::unique_ptr<BUS::BusGraph> LoadNetwork(const std::string& name, int loads = 1,
                                           double* loadMs = nullptr) {
    netgen::Options options;
    if (!OptionsByName(name, options)) {
        return LoadFile(name, RealNetworkFile(), loads, loadMs);
    }
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("nalvo-compare-" + std::to_string(::getpid()) + "-" + name + ".txt");
    if (!netgen::WriteRouteFile(path.string(), options)) {
        Die("cannot write " + path.string());
    }
    auto network = LoadFile(name, path, loads, loadMs);
    std::filesystem::remove(path);
    return network;
}

// ---- The graph as the references see it ---------------------------------------------------

// The references search one arc per (from, to) pair, built from the edge table alone (so that
// it owes nothing to the index of our search): testing/BoostSearch.h.
using boostsearch::Arc;
using boostsearch::BoostDijkstra;

std::vector<Arc> MakeArcs(const Path::CDijkstra& search, int preferred) {
    std::vector<Arc> arcs;
    if (!boostsearch::MakeArcs(search, preferred, arcs)) {
        Die("an edge leaves the node table, or a hop cost is not a small whole number");
    }
    return arcs;
}

// The plain bucket search: arcs in compressed rows, a ring of one plain vector per distance from
// the one being settled to the dearest hop beyond it. A node is queued each time its distance is
// lowered and passed over when met at a distance it has since gone below. Nothing decides among
// equally cheap ways: the first found stays.
class PlainBuckets {
public:
    PlainBuckets(const std::vector<Arc>& arcs, std::size_t n) : m_begin(n + 1, 0) {
        for (const Arc& a : arcs) {
            ++m_begin[static_cast<std::size_t>(a.from) + 1];
            m_maxCost = std::max(m_maxCost, a.cost);
        }
        std::partial_sum(m_begin.begin(), m_begin.end(), m_begin.begin());
        for (const Arc& a : arcs) { // sorted by from already
            m_to.push_back(static_cast<std::uint32_t>(a.to));
            m_cost.push_back(a.cost);
        }
        m_ring.resize(static_cast<std::size_t>(m_maxCost) + 1);
    }

    void Search(int start, std::vector<int>& dist, std::vector<int>& prev) {
        const std::size_t n = m_begin.size() - 1;
        const std::size_t ring = m_ring.size();
        dist.assign(n, INT_MAX);
        prev.assign(n, 0);
        for (std::vector<std::uint32_t>& bucket : m_ring) {
            bucket.clear();
        }
        const auto s = static_cast<std::uint32_t>(start - 1);
        dist[s] = 0;
        m_ring[0].push_back(s);
        std::size_t queued = 1;
        std::size_t slot = 0;
        for (int d = 0; queued > 0; ++d) {
            std::vector<std::uint32_t>& bucket = m_ring[slot];
            for (std::size_t i = 0; i < bucket.size(); ++i) {
                const std::uint32_t u = bucket[i];
                if (dist[u] != d) {
                    continue;
                }
                for (std::uint32_t j = m_begin[u]; j < m_begin[u + 1]; ++j) {
                    const std::uint32_t v = m_to[j];
                    const int through = d + m_cost[j];
                    if (through < dist[v]) {
                        dist[v] = through;
                        prev[v] = static_cast<int>(u) + 1;
                        std::size_t at = slot + static_cast<std::size_t>(m_cost[j]);
                        m_ring[at >= ring ? at - ring : at].push_back(v);
                        ++queued;
                    }
                }
            }
            queued -= bucket.size();
            bucket.clear();
            slot = slot + 1 == ring ? 0 : slot + 1;
        }
    }

private:
    std::vector<std::uint32_t> m_begin;
    std::vector<std::uint32_t> m_to;
    std::vector<int> m_cost;
    int m_maxCost = 1;
    std::vector<std::vector<std::uint32_t>> m_ring;
};

// ---- Our search and the step-by-step one --------------------------------------------------

int OurSearch(Path::CDijkstra& search, int start, int end, std::list<Path::CNode>& path) {
    Path::CNode record(start);
    record.route = kPreferred;
    return search.FindPath(record, end, path);
}

int LiteralSearch(Path::CDijkstra& search, int start, int end, std::list<Path::CNode>& path,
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

void CheckAgainstReferences(const std::string& name, Path::CDijkstra& search, BoostDijkstra& boost,
                            PlainBuckets& plain, const std::vector<Arc>& arcs,
                            const std::vector<int>& starts) {
    std::vector<int> plainDist;
    std::vector<int> plainPrev;
    for (const int start : starts) {
        std::list<Path::CNode> path;
        OurSearch(search, start, start, path);
        boost.Search(start);
        plain.Search(start, plainDist, plainPrev);
        const std::string from = " from stop " + std::to_string(start);
        if (search.dist != boost.Dist()) {
            Die(name + ": distances" + from + " differ from Boost's");
        }
        if (search.dist != plainDist) {
            Die(name + ": distances" + from + " differ from the plain bucket search's");
        }
        // Its predecessors need not be ours, but each must give its node's distance.
        std::size_t agreeing = 0;
        for (const Arc& a : arcs) {
            const auto v = static_cast<std::size_t>(a.to);
            if (plainPrev[v] == a.from + 1 &&
                plainDist[static_cast<std::size_t>(a.from)] + a.cost == plainDist[v]) {
                ++agreeing;
            }
        }
        const auto reached = static_cast<std::size_t>(
            std::count_if(plainPrev.begin(), plainPrev.end(), [](int p) { return p != 0; }));
        if (agreeing != reached) {
            Die(name + ": the plain bucket search's tree" + from + " is no tree of its distances");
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
void CheckAgainstLiteral(const std::string& name, Path::CDijkstra& fast, Path::CDijkstra& plain,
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
            const int plainCount = LiteralSearch(plain, start, end, plainPath, plainMessages);
            if (fastCount != plainCount || !SameRecords(fastPath, plainPath) ||
                fastMessages != plainMessages) {
                Die(name + ": the path from stop " + std::to_string(start) + " to stop " +
                    std::to_string(end) + " differs from the step-by-step search's");
            }
        }
        if (!SameTables(fast, plain)) {
            Die(name + ": the tree from stop " + std::to_string(start) +
                " differs from the step-by-step search's");
        }
    }
    fast.SetNotifier(nullptr);
}

// ---- Timing -------------------------------------------------------------------------------

// A ratio of medians over all rounds, and the least and the largest of the same ratio taken
// round by round: how far one round could have been off.
struct Ratio {
    double all = 0.0;
    double low = 0.0;
    double high = 0.0;
};

struct Row {
    std::string name;
    std::size_t stops = 0;
    std::size_t edges = 0;
    std::size_t arcs = 0;
    std::size_t starts = 0;
    std::size_t samples = 0;
    int rounds = 0;
    double ours = 0.0;
    double boost = 0.0;
    double plain = 0.0;
    Ratio oursBoost;
    Ratio oursPlain;
    double index = 0.0;
    std::size_t indexSamples = 0;
    double load = 0.0;
    int loads = 0;
};

Ratio RatioOf(const std::vector<std::vector<double>>& a,
              const std::vector<std::vector<double>>& b) {
    Ratio ratio;
    std::vector<double> allA;
    std::vector<double> allB;
    for (std::size_t r = 0; r < a.size(); ++r) {
        const double x = Median(a[r]) / Median(b[r]);
        ratio.low = r == 0 ? x : std::min(ratio.low, x);
        ratio.high = r == 0 ? x : std::max(ratio.high, x);
        allA.insert(allA.end(), a[r].begin(), a[r].end());
        allB.insert(allB.end(), b[r].begin(), b[r].end());
    }
    ratio.all = Median(allA) / Median(allB);
    return ratio;
}

double MedianOfAll(const std::vector<std::vector<double>>& rounds) {
    std::vector<double> all;
    for (const std::vector<double>& r : rounds) {
        all.insert(all.end(), r.begin(), r.end());
    }
    return Median(all);
}

// Every round times one tree of ours, one of Boost and one of the plain bucket search for every
// start, in turn, so that a busy moment of the machine weighs on all alike. Each request of ours
// has another start than the one before it, so each computes a whole tree, as each reference run
// does; it also builds the path to the last stop, as a request does.
void TimeSearches(Path::CDijkstra& search, BoostDijkstra& boost, PlainBuckets& plain,
                  const std::vector<int>& starts, int rounds, Row& row) {
    const int n = static_cast<int>(search.nodes.size());
    std::vector<std::vector<double>> ours(static_cast<std::size_t>(rounds));
    std::vector<std::vector<double>> theirs(static_cast<std::size_t>(rounds));
    std::vector<std::vector<double>> buckets(static_cast<std::size_t>(rounds));
    std::vector<int> plainDist;
    std::vector<int> plainPrev;
    std::size_t sink = 0;
    for (std::size_t r = 0; r < static_cast<std::size_t>(rounds); ++r) {
        for (const int start : starts) {
            if (search.lastStart == start) {
                Die("a timed request would reuse a kept tree");
            }
            std::list<Path::CNode> path;
            const Clock::time_point t0 = Clock::now();
            sink += static_cast<std::size_t>(OurSearch(search, start, n, path));
            const Clock::time_point t1 = Clock::now();
            boost.Search(start);
            const Clock::time_point t2 = Clock::now();
            plain.Search(start, plainDist, plainPrev);
            const Clock::time_point t3 = Clock::now();
            sink += static_cast<std::size_t>(boost.Dist()[static_cast<std::size_t>(n - 1)] & 1);
            sink += static_cast<std::size_t>(plainPrev[static_cast<std::size_t>(n - 1)] & 1);
            ours[r].push_back(Milliseconds(t1 - t0));
            theirs[r].push_back(Milliseconds(t2 - t1));
            buckets[r].push_back(Milliseconds(t3 - t2));
        }
    }
    if (sink == 0) {
        Die("no path records were built");
    }
    row.rounds = rounds;
    row.samples = starts.size() * static_cast<std::size_t>(rounds);
    row.ours = MedianOfAll(ours);
    row.boost = MedianOfAll(theirs);
    row.plain = MedianOfAll(buckets);
    row.oursBoost = RatioOf(ours, theirs);
    row.oursPlain = RatioOf(ours, buckets);
}

// Building the edge index from the tables as a load leaves them: the tables are filled again as a
// load fills them (Clear, AddNode, AddEdge; not timed), and the first query builds the index.
void TimeIndex(Path::CDijkstra& search, int builds, Row& row) {
    const std::vector<Path::CEdge> edges = search.edges;
    const int n = static_cast<int>(search.nodes.size());
    std::vector<double> samples;
    for (int i = 0; i < builds; ++i) {
        search.Clear();
        for (int k = 1; k <= n; ++k) {
            search.AddNode(k);
        }
        for (const Path::CEdge& e : edges) {
            search.AddEdge(e.from, e.to, e.route);
        }
        const Clock::time_point t0 = Clock::now();
        if (search.HasEdge(0, 0)) {
            Die("node 0 has an edge");
        }
        samples.push_back(Milliseconds(Clock::now() - t0));
    }
    row.index = Median(samples);
    row.indexSamples = samples.size();
}

Row Measure(const std::string& name, int rounds, int startCount, bool withLiteral) {
    Row row;
    row.name = name;
    // Loads are timed as often as trees are, within reason: a large load takes ten trees.
    row.loads = name == "large" ? std::max(5, rounds / 2) : std::max(5, rounds / 4);
    const std::unique_ptr<BUS::BusGraph> network = LoadNetwork(name, row.loads, &row.load);
    Path::CDijkstra& search = network->m_dijkstra;
    const int n = static_cast<int>(search.nodes.size());
    const std::vector<Arc> arcs = MakeArcs(search, kPreferred);
    BoostDijkstra boostSearch(arcs, search.nodes.size());
    PlainBuckets plain(arcs, search.nodes.size());
    const std::vector<int> starts = Starts(n, startCount);
    row.stops = search.nodes.size();
    row.edges = search.edges.size();
    row.arcs = arcs.size();
    row.starts = starts.size();

    CheckAgainstReferences(name, search, boostSearch, plain, arcs, starts);
    if (withLiteral) {
        const std::unique_ptr<BUS::BusGraph> literalNetwork = LoadNetwork(name);
        CheckAgainstLiteral(name, search, literalNetwork->m_dijkstra, Starts(n, 4));
    }
    std::fprintf(stderr, "%s: results agree, timing\n", name.c_str());

    TimeIndex(search, std::max(5, rounds), row);
    // Leave our search on a start that the first timed request does not use; this first tree
    // after the index also clears the marks of every edge, once.
    std::list<Path::CNode> warm;
    OurSearch(search, starts.back(), starts.back(), warm);
    TimeSearches(search, boostSearch, plain, starts, rounds, row);
    return row;
}

// The machine's load average over the last minute, or -1 where it cannot be read.
double LoadAverage() {
    double averages[1] = {-1.0};
    return ::getloadavg(averages, 1) == 1 ? averages[0] : -1.0;
}

void PrintTable(const std::vector<Row>& rows, int rounds, double loadBefore) {
    std::printf("Whole search trees, preferred route %d, medians (--rounds %d); load average %.1f "
                "before, %.1f after.\n\n",
                kPreferred, rounds, loadBefore, LoadAverage());
    std::printf("%-9s %6s %6s %6s %6s %8s %8s %8s  %-17s %-17s %8s %7s %8s %8s\n", "network",
                "stops", "arcs", "starts", "trees", "ours ms", "Boost ms", "plain ms", "ours/Boost",
                "ours/plain", "index ms", "idx/ours", "load ms", "first ms");
    for (const Row& row : rows) {
        char boost[40];
        char plain[40];
        std::snprintf(boost, sizeof boost, "%.2f (%.2f-%.2f)", row.oursBoost.all, row.oursBoost.low,
                      row.oursBoost.high);
        std::snprintf(plain, sizeof plain, "%.2f (%.2f-%.2f)", row.oursPlain.all, row.oursPlain.low,
                      row.oursPlain.high);
        std::printf("%-9s %6zu %6zu %6zu %6zu %8.4f %8.4f %8.4f  %-17s %-17s %8.4f %7.2f %8.3f "
                    "%8.3f\n",
                    row.name.c_str(), row.stops, row.arcs, row.starts, row.samples, row.ours,
                    row.boost, row.plain, boost, plain, row.index,
                    row.ours > 0.0 ? row.index / row.ours : 0.0, row.load,
                    row.load + row.index + row.ours);
    }
    std::printf(
        "\narcs: distinct (from, to) pairs, the graph the references search. trees: timed trees "
        "each of ours,\nof Boost and of the plain bucket search, every start once per round. "
        "Ratios: of the medians of\nall trees, in brackets the least and the largest of the "
        "same ratio round by round. index: the\nedge index built from the tables as a load "
        "leaves them (median of that many builds as rounds, at\nleast 5), and its time against "
        "one of our trees. load: the route file loaded into a new network\n(median of at least "
        "5 loads). first: load + index + one tree, the time to the first answer after\nopening "
        "a city, which work moved between the load and the index must not make longer.\n");
}

int Usage() {
    std::fprintf(stderr,
                 "usage: bench_search_compare [--rounds R] [small|city|hochiminh|large]...\n"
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
        } else if (OptionsByName(args[i], options) || args[i] == kRealName) {
            names.push_back(args[i]);
        } else {
            return Usage();
        }
    }
    const bool chosen = !names.empty();
    if (!chosen) {
        names = {"small", "city", std::string(kRealName), "large"};
    }
    if (std::find(names.begin(), names.end(), kRealName) != names.end() &&
        !std::filesystem::is_regular_file(RealNetworkFile())) {
        std::fprintf(stderr, "bench_search_compare: %s is not here; left out\n",
                     RealNetworkFile().string().c_str());
        if (chosen) {
            return 1;
        }
        names.erase(std::find(names.begin(), names.end(), kRealName));
    }

    // Smaller networks get more rounds: their trees take less time each.
    const double loadBefore = LoadAverage();
    std::vector<Row> rows;
    for (const std::string& name : names) {
        const int scale = name == "small" ? 20 : name == "large" ? 1 : 4;
        rows.push_back(Measure(name, rounds * scale, 64, name == "small"));
    }
    PrintTable(rows, rounds, loadBefore);
    return 0;
}
