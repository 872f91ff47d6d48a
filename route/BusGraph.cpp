#include "BusGraph.h"

#include "StopNameTable.h"
#include "StringOps.h"
#include "TextFile.h"

#include <algorithm>

namespace BUS {

namespace {

// A stop name as the route file writes it becomes the stop's name: full stops removed, then
// white space trimmed at both ends.
void NormaliseStopName(CString& name) {
    text::Replace(name, u".", u"");
    text::TrimLeft(name);
    text::TrimRight(name);
}

} // namespace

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
    std::vector<CString> fields;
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
            if (Split(line, fields, u"\t") < 2) {
                continue;
            }
            const int number = text::ParseInt(fields[0]);
            m_paths.push_back(std::make_unique<BusPath>());
            BusPath& path = *m_paths.back();
            path.m_nNumber = number;
            Split(fields[1], path.m_stops, u"-");
            for (CString& stop : path.m_stops) {
                NormaliseStopName(stop);
            }
            names.InternAll(path.m_stops, lineStops);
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

    // One edge per pair of consecutive stops, lines in file order, pairs in line order.
    m_dijkstra.edges.reserve(lineStops.size());
    std::size_t at = 0;
    for (const auto& path : m_paths) {
        const std::size_t count = path->m_stops.size();
        for (std::size_t j = 0; j + 1 < count; ++j) {
            m_dijkstra.AddEdge(stopNumber[lineStops[at + j]], stopNumber[lineStops[at + j + 1]],
                               path->m_nNumber);
        }
        at += count;
    }
    return report;
}

void BusGraph::RemoveAllPaths() {
    m_paths.clear();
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

int BusGraph::FindStop(const BusPath* path, const CString& name) const {
    if (path == nullptr) {
        return -1;
    }
    const auto it = std::find(path->m_stops.begin(), path->m_stops.end(), name);
    return it == path->m_stops.end() ? -1 : static_cast<int>(it - path->m_stops.begin());
}

} // namespace BUS
