/*
 * Compares the tables of a loaded network with the lines they come from, and gives tests a short
 * way to load a network from text and list its edges. The checks in NetworkInvariantsHold build on
 * each other: the order and content of the stop table are settled first, because the edge check
 * looks numbers up in it.
 */
#include "testing/NetworkChecks.h"

#include "base/StringOps.h"
#include "testing/TestSupport.h"

#include <algorithm>
#include <fstream>
#include <set>

namespace testsupport {

::testing::AssertionResult NetworkInvariantsHold(const BUS::BusGraph& graph) {
    const auto& names = graph.m_stopNames;
    for (std::size_t i = 1; i < names.size(); ++i) {
        // Strict order also rules out duplicate names, and the binary search below depends on it.
        if (!(names[i - 1] < names[i])) {
            return ::testing::AssertionFailure() << "stop table not strictly ascending at " << i;
        }
    }
    std::set<CString> used;
    for (const auto& path : graph.m_paths) {
        for (const CStringView stop : path->m_stops) {
            used.emplace(stop);
        }
    }
    // The set is sorted and free of duplicates like the table, so the two can be compared in
    // sequence; passing both ends makes a difference in length fail too.
    if (!std::equal(used.begin(), used.end(), names.begin(), names.end())) {
        return ::testing::AssertionFailure()
               << "stop table (" << names.size() << ") differs from the lines' stops ("
               << used.size() << ")";
    }
    const auto& d = graph.m_dijkstra;
    if (d.nodes.size() != names.size()) {
        return ::testing::AssertionFailure()
               << d.nodes.size() << " nodes for " << names.size() << " stops";
    }
    for (std::size_t k = 0; k < d.nodes.size(); ++k) {
        if (d.nodes[k].number != static_cast<int>(k + 1) || d.nodes[k].route != -1) {
            return ::testing::AssertionFailure() << "node at position " << k << " is wrong";
        }
    }
    // The lookup lands on the name itself, since every line's stop is known to be in the table by
    // now.
    auto number = [&](CStringView name) {
        return static_cast<int>(std::lower_bound(names.begin(), names.end(), name) -
                                names.begin()) +
               1;
    };
    std::size_t e = 0;
    for (const auto& path : graph.m_paths) {
        // `e` runs on across the lines: after a line of 4 stops with edges 0 to 2, the next line
        // starts at edge 3. Writing j + 1 < size keeps a line without stops from wrapping below
        // zero.
        for (std::size_t j = 0; j + 1 < path->m_stops.size(); ++j, ++e) {
            if (e >= d.edges.size()) {
                return ::testing::AssertionFailure() << "too few edges";
            }
            const Path::CEdge& edge = d.edges[e];
            if (edge.from != number(path->m_stops[j]) || edge.to != number(path->m_stops[j + 1]) ||
                edge.route != path->m_nNumber || edge.onPath || edge.weight != 1.0) {
                return ::testing::AssertionFailure() << "edge " << e << " is wrong";
            }
        }
    }
    // The loop stops on missing edges; this catches surplus ones.
    if (e != d.edges.size()) {
        return ::testing::AssertionFailure() << d.edges.size() << " edges, expected " << e;
    }
    if (!d.dist.empty() || !d.prev.empty() || d.lastStart != -1) {
        return ::testing::AssertionFailure() << "a search tree survived the load";
    }
    return ::testing::AssertionSuccess();
}

std::vector<Edge> Edges(const BUS::BusGraph& graph) {
    std::vector<Edge> edges;
    for (const auto& edge : graph.m_dijkstra.edges) {
        edges.emplace_back(edge.from, edge.to, edge.route);
    }
    return edges;
}

void LoadText(BUS::BusGraph& graph, const std::filesystem::path& dir,
              const std::string& utf8Lines) {
    const std::filesystem::path file = dir / "city.txt";
    // Binary mode keeps line-end translation out of the UTF-16 bytes. The temporary stream closes
    // at the end of this statement, so the file is complete before Load opens it.
    std::ofstream(file, std::ios::binary) << Utf16RouteFile(utf8Lines);
    graph.Load(text::FromNativeBytes(file.string()));
}

} // namespace testsupport
