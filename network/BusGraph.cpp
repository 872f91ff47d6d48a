#include "network/BusGraph.h"

#include "base/StringOps.h"
#include "network/StopName.h"
#include "network/StopNameTable.h"
#include "network/TextFile.h"

#include <algorithm>
#include <atomic>

namespace BUS {

namespace {

// One counter for every network of the process, so that no two states share a number.
std::uint64_t NextGeneration() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

} // namespace

BusGraph::BusGraph() : m_generation(NextGeneration()) {}

void BusGraph::Load(const CString& paths) {
    std::vector<CString> list;
    Split(paths, list, u";");
    LoadFiles(list);
}

LoadReport BusGraph::LoadFiles(const std::vector<CString>& paths) {
    LoadReport report;
    RemoveAllPaths();
    m_dijkstra.Clear();
    m_stopNames.clear();

    // Every stop of every line, in load order, as its id in the name table.
    StopNameTable names;
    std::vector<std::uint32_t> lineStops;

    TextFile file;
    CString line;
    std::vector<CStringView> fields;
    std::vector<CStringView> stops;
    // Room for the names of one line that lose full stops: the line is their upper bound.
    CString cleaned;
    for (std::size_t p = 0; p < paths.size(); ++p) {
        if (!file.Open(paths[p])) {
            report.unopened.push_back(p);
            continue;
        }
        while (file.ReadLine(line)) {
            text::TrimLeft(line);
            text::TrimRight(line);
            if (line.empty()) {
                continue;
            }
            fields.clear();
            if (Split(CStringView(line), fields, u"\t") < 2) {
                continue;
            }
            m_paths.push_back(std::make_unique<BusPath>());
            BusPath& path = *m_paths.back();
            path.m_nNumber = text::ParseInt(fields[0]);
            stops.clear();
            Split(fields[1], stops, u"-");
            cleaned.resize(fields[1].size());
            char16_t* room = cleaned.data();
            for (CStringView& stop : stops) {
                const CStringView raw = stop;
                stop = CleanStopName(raw, room);
                room += raw.size();
            }
            names.InternAll(stops, lineStops);
            // The names are set once the stop table exists.
            path.m_stops.resize(stops.size());
        }
        file.Close();
    }

    // Stop table: the distinct names in ordinal order; stopNumber[id] is the name's stop number.
    const std::vector<std::uint32_t> order = names.SortedIds();
    std::vector<int> stopNumber(order.size());
    m_stopNames.reserve(order.size());
    m_dijkstra.nodes.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        m_stopNames.emplace_back(names.Name(order[i]));
        stopNumber[order[i]] = static_cast<int>(i + 1);
        m_dijkstra.AddNode(static_cast<int>(i + 1));
    }

    // Each line's stops, and one edge per pair of consecutive stops, lines in file order, pairs
    // in line order.
    m_dijkstra.edges.reserve(lineStops.size());
    std::size_t at = 0;
    for (const auto& path : m_paths) {
        const std::size_t count = path->m_stops.size();
        for (std::size_t j = 0; j < count; ++j) {
            path->m_stops[j] =
                m_stopNames[static_cast<std::size_t>(stopNumber[lineStops[at + j]] - 1)];
        }
        for (std::size_t j = 0; j + 1 < count; ++j) {
            m_dijkstra.AddEdge(stopNumber[lineStops[at + j]], stopNumber[lineStops[at + j + 1]],
                               path->m_nNumber);
        }
        at += count;
    }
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
