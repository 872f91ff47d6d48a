#include "network/BusGraph.h"

#include "base/StringOps.h"
#include "network/RouteLineReader.h"
#include "network/StopNameTable.h"

#include <algorithm>
#include <atomic>

namespace BUS {

namespace {

// One counter for every network of the process, so that no two states share a number.
std::uint64_t NextGeneration() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

// Reads that depend on nothing but the position in a walk are started this many steps ahead: a
// large network's names and stops lie all over memory.
constexpr std::size_t kAhead = 16;

// Reads the route files of `paths` in order: a route line appended to `lines` for each line
// that gives one, every stop's id in `names` appended to `lineStops`, the number of stops of
// each line to `lineSizes`, and the position of each file that cannot be read to the report.
// The reader and its buffers go when it returns, before the stop table is built, so that the
// sort and the tables after it take their memory again: a first load in a process touches
// fewer new pages.
void ReadRouteFiles(const std::vector<CString>& paths, std::vector<std::unique_ptr<BusPath>>& lines,
                    StopNameTable& names, std::vector<std::uint32_t>& lineStops,
                    std::vector<std::uint32_t>& lineSizes, LoadReport& report) {
    // The stops of some lines, looked up together: enough of them that the lookups can fetch
    // ahead, few enough that their views stay in the cache.
    constexpr std::size_t kBatch = 2048;
    std::vector<CStringView> batch;
    RouteLineReader reader;
    // A small file's table stays in the cache: its names are looked up as they come.
    bool direct = false;
    const auto onStop = [&](CStringView name) {
        if (direct) {
            lineStops.push_back(names.Intern(name));
        } else {
            batch.push_back(name);
        }
    };
    const auto onLine = [&](int route, std::size_t stops) {
        lines.push_back(std::make_unique<BusPath>());
        lines.back()->m_nNumber = route;
        lineSizes.push_back(static_cast<std::uint32_t>(stops));
        if (batch.size() >= kBatch) {
            names.InternAll(batch, lineStops);
            batch.clear();
        }
    };
    for (std::size_t p = 0; p < paths.size(); ++p) {
        if (!reader.Open(paths[p])) {
            report.unopened.push_back(p);
            continue;
        }
        // Room for the stops the file probably holds (a name and its hyphen take some 16 bytes
        // or more), so that the list is not copied as it grows; room not used is never touched.
        lineStops.reserve(lineStops.size() + reader.SizeInBytes() / 16);
        // And for the names, which a route file repeats: one for every 128 bytes or so is what
        // real and generated cities hold (a few more only make the table grow once more).
        names.Reserve(names.Size() + reader.SizeInBytes() / 128);
        direct = reader.SizeInBytes() < (std::size_t(1) << 21);
        if (!direct) {
            batch.reserve(kBatch + 64);
        }
        while (reader.ReadRouteLines(onLine, onStop)) {
            names.InternAll(batch, lineStops);
            batch.clear();
        }
        reader.Close();
    }
}

} // namespace

BusGraph::BusGraph() : m_generation(NextGeneration()) {}

void BusGraph::BuildStopTable(StopNameTable&& names, std::vector<std::uint32_t>&& lineStops,
                              const std::vector<std::uint32_t>& lineSizes) {
    // Stop table: the distinct names in ordinal order, where the name table put them (which
    // hands its memory over); then nodes 1 to N.
    names.DropLookups();
    std::vector<std::uint32_t> numberOf(names.Size());
    {
        const std::vector<StopNameTable::SortedName> sorted = names.Sorted();
        m_stopNames.Adopt(names.TakeNames(), sorted.size());
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            m_stopNames.Refer(sorted[i].View());
            numberOf[sorted[i].id] = static_cast<std::uint32_t>(i + 1);
        }
    }
    // What is left of the name table goes, and the nodes take its memory again.
    const std::size_t stopCount = names.Size();
    names = StopNameTable();
    m_dijkstra.nodes.reserve(stopCount);
    for (std::size_t i = 1; i <= stopCount; ++i) {
        m_dijkstra.AddNode(static_cast<int>(i));
    }

    // Each line's stops as numbers, in the list of ids itself, then one edge per pair of
    // consecutive stops, lines in file order, pairs in line order.
    m_lineStops = std::move(lineStops);
    std::uint32_t* const stops = m_lineStops.data();
    std::vector<Path::CDijkstra::Line> lines(m_paths.size());
    std::size_t at = 0;
    for (std::size_t l = 0; l < m_paths.size(); ++l) {
        BusPath* const path = m_paths[l].get();
        const std::size_t count = lineSizes[l];
        path->m_stops = LineStops(&m_stopNames, stops + at, count);
        lines[l] = {stops + at, count, path->m_nNumber};
        for (const std::size_t end = at + count; at < end; ++at) {
            if (at + kAhead < m_lineStops.size()) {
                __builtin_prefetch(&numberOf[stops[at + kAhead]]);
            }
            stops[at] = numberOf[stops[at]];
        }
    }
    // All edges in one call, which takes their room at once and writes them in one loop.
    m_dijkstra.AddLines(lines);
}

void BusGraph::Load(const CString& paths) {
    std::vector<CString> list;
    Split(paths, list, u";");
    LoadFiles(list);
}

LoadReport BusGraph::LoadFiles(const std::vector<CString>& paths, const LoadOptions& options) {
    LoadReport report;
    RemoveAllPaths();
    m_dijkstra.Clear();
    m_stopNames.clear();
    m_lineStops = {};
    if (const unsigned threads = ThreadsFor(paths, options); threads > 1) {
        const auto empty = [this] {
            RemoveAllPaths();
            m_dijkstra.Clear();
            m_stopNames.clear();
            m_lineStops = {};
        };
        try {
            if (LoadOnThreads(paths, threads, options, report)) {
                m_generation = NextGeneration();
                return report;
            }
        } catch (...) {
            // Out of memory half way: no route line may be left reading stops not yet numbered.
            empty();
            throw;
        }
        report = LoadReport();
        empty();
    }

    // Every stop of every line, in load order, as its id in the name table.
    StopNameTable names;
    std::vector<std::uint32_t> lineStops;
    // How many of them each line has: its names are set once the stop table exists.
    std::vector<std::uint32_t> lineSizes;

    ReadRouteFiles(paths, m_paths, names, lineStops, lineSizes, report);
    BuildStopTable(std::move(names), std::move(lineStops), lineSizes);
    m_generation = NextGeneration();
    return report;
}

void BusGraph::RemoveAllPaths() {
    m_paths.clear();
    m_generation = NextGeneration();
}

void BusGraph::GetDirections(int number, const BusPath*& first, const BusPath*& second) const {
    first = nullptr;
    second = nullptr;
    for (const auto& path : m_paths) {
        if (path->m_nNumber != number) {
            continue;
        }
        if (first == nullptr) {
            first = path.get();
        } else {
            second = path.get();
            return;
        }
    }
}

int BusGraph::FindStop(const BusPath* path, CStringView name) const {
    if (path == nullptr) {
        return -1;
    }
    const auto it = std::find(path->m_stops.begin(), path->m_stops.end(), name);
    return it == path->m_stops.end() ? -1 : static_cast<int>(it - path->m_stops.begin());
}

} // namespace BUS
