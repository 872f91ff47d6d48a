#pragma once

#include "base/CString.h"
#include "network/StopTable.h"
#include "path/Dijkstra.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace BUS {

class StopNameTable;

// One route line: one direction of one route, its stops in travel order. The stops are numbers
// into the network's stop table, read as its names; both stay until the next load replaces them.
class BusPath {
public:
    BusPath() = default;
    virtual ~BusPath() = default;
    BusPath(const BusPath&) = delete;
    BusPath& operator=(const BusPath&) = delete;

    int m_nNumber = -1;
    LineStops m_stops;
};

// What a load could not open: positions in the list of paths it was given.
struct LoadReport {
    std::vector<std::size_t> unopened;
};

// How a load may use threads. Whatever they say, a load gives the same network.
struct LoadOptions {
    // 0: as many as the machine has, up to kMostLoadThreads; 1: none but the caller's.
    unsigned threads = 0;
    // Route files of fewer bytes in all are read on one thread: starting threads costs more than
    // they save. Files of more are too, so that they are read in blocks instead of whole.
    std::size_t parallelFrom = std::size_t(1) << 21;
    std::size_t parallelUpTo = std::size_t(64) << 20;
    // The least bytes of a file each thread reads (fewer only where the file is smaller).
    std::size_t pieceBytes = std::size_t(1) << 16;
    // Told, on the loading thread, the name of each step of a load on threads as the step ends
    // ("open", "read", "ranges", "sort", "numbers", "edges"), so that a benchmark can time them;
    // a load on one thread tells nothing (one given up for a load on one thread stops telling).
    std::function<void(const char* step)> stepDone;
};
inline constexpr unsigned kMostLoadThreads = 8;

// The route network of one city: route lines in file order, the stop table in ordinal order
// (stop k at entry k - 1) and the stop graph over it.
class BusGraph {
public:
    BusGraph();
    virtual ~BusGraph() = default;
    BusGraph(const BusGraph&) = delete;
    BusGraph& operator=(const BusGraph&) = delete;

    // Replaces the network by the one of the route files listed in `paths`, separated by ";".
    void Load(const CString& paths);
    // The same for a list of paths given one by one (a path may then hold ";").
    LoadReport LoadFiles(const std::vector<CString>& paths, const LoadOptions& options = {});
    void RemoveAllPaths();

    // A number that changes with every load and every clear and is never handed out twice in a
    // run, whichever network asks: what a cache built over the network (the stop search index,
    // a place table) compares, since equal sizes say nothing about equal contents. Filling the
    // public members by hand does not change it.
    std::uint64_t Generation() const { return m_generation; }

    // The first and second line of route `number` in the route list, null where missing.
    void GetDirections(int number, const BusPath*& first, const BusPath*& second) const;
    // Position of the first stop of `path` named exactly `name`; -1 when none or `path` is null.
    int FindStop(const BusPath* path, CStringView name) const;

    std::vector<std::unique_ptr<BusPath>> m_paths;
    Path::CDijkstra m_dijkstra;
    // Written by Load only: the lines' stops are numbers into it.
    StopTable m_stopNames;

private:
    std::uint64_t m_generation;
    // Every line's stops, in load order, as stop numbers: the lines' m_stops are parts of it.
    std::vector<std::uint32_t> m_lineStops;
    // The stop table, the graph and the lines' stops, from the names of a load (used up on the
    // way, so that their memory is given back early), the id in `names` of every stop of every
    // line in load order (turned into stop numbers in place, and kept) and the number of stops
    // of each line.
    // The threads a load of `paths` uses; 1 where threads do not pay.
    static unsigned ThreadsFor(const std::vector<CString>& paths, const LoadOptions& options);
    // The load on `threads` threads (ParallelLoad.cpp), into an emptied network. False, the
    // network left empty, when a file could not be read whole (a read failed, or it shrank):
    // the load on one thread then says what is read of it.
    bool LoadOnThreads(const std::vector<CString>& paths, unsigned threads,
                       const LoadOptions& options, LoadReport& report);
    void BuildStopTable(StopNameTable&& names, std::vector<std::uint32_t>&& lineStops,
                        const std::vector<std::uint32_t>& lineSizes);
};

} // namespace BUS
