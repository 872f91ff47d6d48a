/*
 * Checks the coordinates given for the stops of a set of route files and adds what it finds to a
 * report. Faults met while loading the coordinates become findings first; then, if any coordinates
 * file was found, each stop is checked for having no platform or platforms too far apart. Such a
 * finding is filed under the first route file that names the stop. At the end the whole report is
 * sorted, earlier findings included.
 */
#include "tools/CoordinatesCheck.h"

#include "base/StringOps.h"
#include "network/BusGraph.h"
#include "network/StopCoordinates.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace tools {

namespace {

std::string Quoted(CStringView name) {
    // Appended piece by piece: GCC 12 sees a false overlap in "'" + a temporary string.
    std::string out = "'";
    out += text::ToUtf8(name);
    out += '\'';
    return out;
}

// Six decimals of a degree of latitude are about 0.1 m.
std::string Degrees(const BUS::Platform& p) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f, %.6f", p.lat, p.lon);
    return text;
}

// For each stop of `graph` (entry k - 1 for stop k): the first of `paths` whose lines name it.
std::vector<std::size_t> FirstFileOfStops(const BUS::BusGraph& graph,
                                          const std::vector<CString>& paths) {
    // The keys are views of the graph's names, so the graph must outlive this map.
    std::unordered_map<CStringView, std::size_t> stopOf;
    for (std::size_t i = 0; i < graph.m_stopNames.size(); ++i) {
        stopOf.emplace(graph.m_stopNames[i], i);
    }
    // paths.size() marks a stop not found yet; since only marked entries are written, the lowest
    // file index wins.
    std::vector<std::size_t> first(graph.m_stopNames.size(), paths.size());
    for (std::size_t file = 0; file < paths.size(); ++file) {
        // A fresh graph for each file, because it must hold the names of that file alone.
        BUS::BusGraph alone;
        alone.LoadFiles({paths[file]});
        for (const CStringView name : alone.m_stopNames) {
            const auto it = stopOf.find(name);
            if (it != stopOf.end() && first[it->second] == paths.size()) {
                first[it->second] = file;
            }
        }
    }
    // A stop found in no file still has the mark, which is no valid index; it becomes the last
    // file, or 0 without paths.
    for (std::size_t& f : first) {
        f = std::min(f, paths.empty() ? 0 : paths.size() - 1);
    }
    return first;
}

// The two platforms of `platforms` farthest apart, and how far.
struct Spread {
    // Stays 0 with fewer than two platforms.
    int metres = 0;
    BUS::Platform a;
    BUS::Platform b;
};
Spread Farthest(std::span<const BUS::Platform> platforms) {
    Spread out;
    for (std::size_t i = 0; i < platforms.size(); ++i) {
        // Starting at i + 1 takes each pair once: 4 platforms make 6 comparisons. On a tie the
        // first pair stays.
        for (std::size_t j = i + 1; j < platforms.size(); ++j) {
            const int d = BUS::DistanceMetres(platforms[i], platforms[j]);
            if (d > out.metres) {
                out = {d, platforms[i], platforms[j]};
            }
        }
    }
    return out;
}

} // namespace

void CheckStopCoordinates(const std::vector<CString>& paths, CheckReport& report) {
    BUS::BusGraph graph;
    graph.LoadFiles(paths);
    const BUS::StopCoordinates coordinates = BUS::StopCoordinates::Load(graph, paths);
    std::vector<Finding> found;
    for (const BUS::CoordinateFault& fault : coordinates.Faults()) {
        found.push_back({fault.file, fault.line, fault.kind, fault.detail, true});
    }
    const auto& files = coordinates.FilesFound();
    // With no coordinates file at all, every stop would be reported as missing its row.
    if (std::find(files.begin(), files.end(), true) != files.end()) {
        const std::vector<std::size_t> fileOf = FirstFileOfStops(graph, paths);
        for (std::size_t s = 0; s < graph.m_stopNames.size(); ++s) {
            const CStringView name = graph.m_stopNames[s];
            // Stops are numbered from 1 here, names from 0.
            const std::span<const BUS::Platform> platforms =
                coordinates.PlatformsOf(static_cast<int>(s) + 1);
            if (platforms.empty()) {
                found.push_back(
                    {fileOf[s], 0, kind::kNoCoordinates, Quoted(name) + " has no row", true});
                continue;
            }
            const Spread spread = Farthest(platforms);
            if (spread.metres > kFarPlatformsMetres) {
                found.push_back({fileOf[s], 0, kind::kFarPlatforms,
                                 Quoted(name) + ": platforms " + std::to_string(spread.metres) +
                                     " m apart (" + Degrees(spread.a) + " and " +
                                     Degrees(spread.b) + ")",
                                 true});
            }
        }
    }
    report.findings.insert(report.findings.end(), found.begin(), found.end());
    // Stable, so findings equal in file, kind of source and line keep the order in which they were
    // added.
    std::stable_sort(report.findings.begin(), report.findings.end(),
                     [](const Finding& x, const Finding& y) {
                         if (x.file != y.file) {
                             return x.file < y.file;
                         }
                         if (x.inCoordinates != y.inCoordinates) {
                             // Within one file, findings outside the coordinates come first.
                             return !x.inCoordinates;
                         }
                         return x.line < y.line;
                     });
}

} // namespace tools
