// Bytes as a route file, loaded on several threads in pieces of a few bytes, against the load on
// one thread: the route lines with their numbers and stops, the stop table, the nodes and the
// edges must be the same, and so must the files the load could not open.
//
// Input: a flags byte (bits 0-1 the mode, FuzzSupport.h; bit 2 loads the file twice in one
// load, with a missing file between), a byte that sets the threads (2 to 9, low three bits) and
// the bytes of a piece (1 to 32, the rest), then the text.
#include "fuzz/FuzzSupport.h"
#include "network/BusGraph.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using fuzz::Fail;
using fuzz::Require;

void RequireSame(const BUS::BusGraph& one, const BUS::BusGraph& many) {
    Require(one.m_paths.size() == many.m_paths.size(), "number of route lines");
    for (std::size_t l = 0; l < one.m_paths.size(); ++l) {
        const BUS::BusPath& a = *one.m_paths[l];
        const BUS::BusPath& b = *many.m_paths[l];
        Require(a.m_nNumber == b.m_nNumber, "route number of a line");
        Require(a.m_stops.size() == b.m_stops.size(), "stops of a line");
        for (std::size_t j = 0; j < a.m_stops.size(); ++j) {
            Require(a.m_stops.Number(j) == b.m_stops.Number(j), "stop number on a line");
            Require(a.m_stops[j] == b.m_stops[j], "stop name on a line");
        }
    }
    Require(one.m_stopNames.size() == many.m_stopNames.size(), "number of stops");
    for (std::size_t i = 0; i < one.m_stopNames.size(); ++i) {
        Require(one.m_stopNames[i] == many.m_stopNames[i], "stop table entry");
    }
    const auto& nodes = one.m_dijkstra.nodes;
    Require(nodes.size() == many.m_dijkstra.nodes.size(), "number of nodes");
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        Require(nodes[i].number == many.m_dijkstra.nodes[i].number, "node number");
    }
    const auto& edges = one.m_dijkstra.edges;
    Require(edges.size() == many.m_dijkstra.edges.size(), "number of edges");
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const Path::CEdge& a = edges[i];
        const Path::CEdge& b = many.m_dijkstra.edges[i];
        if (a.from != b.from || a.to != b.to || a.route != b.route) {
            Fail("edge", std::to_string(i));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::Input input(data, size, 2);
    fuzz::MemoryFile memory;
    memory.Write(input.File());
    std::vector<CString> paths = {memory.Path()};
    if ((input.Flags() & 4) != 0) {
        paths.push_back(u"/nonexistent/nalvo-fuzz-missing.txt");
        paths.push_back(memory.Path());
    }

    BUS::BusGraph one;
    BUS::LoadOptions single;
    single.threads = 1;
    const BUS::LoadReport oneReport = one.LoadFiles(paths, single);

    BUS::BusGraph many;
    BUS::LoadOptions threaded;
    threaded.threads = 2 + (input.Header(1) & 7u);
    threaded.parallelFrom = 0;
    threaded.pieceBytes = 1 + (input.Header(1) >> 3);
    const BUS::LoadReport manyReport = many.LoadFiles(paths, threaded);
    Require(oneReport.unopened == manyReport.unopened, "files not opened");
    RequireSame(one, many);
    return 0;
}
