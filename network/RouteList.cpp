/*
 * Builds the texts of the route list from the bus graph: one entry per route number, then the full
 * text of a chosen entry. The two halves are linked only by the entry text, whose leading number
 * selects the lines again.
 */
#include "network/RouteList.h"

#include "base/StringOps.h"

#include <map>

namespace BUS {

CString RouteEntryText(const BusPath& line) {
    CString entry = text::FormatInt(line.m_nNumber);
    entry += u": ";
    // A single stop is both first and last: number 5 with only P gives "5: P-P".
    if (!line.m_stops.empty()) {
        entry += line.m_stops.front();
    }
    entry += u'-';
    if (!line.m_stops.empty()) {
        entry += line.m_stops.back();
    }
    return entry;
}

std::vector<RouteEntry> RouteListEntries(const BusGraph& graph) {
    // Route number -> its first line, ascending by signed comparison.
    std::map<int, const BusPath*> firstLines;
    for (const auto& path : graph.m_paths) {
        // emplace leaves a number already present alone, so later lines with it never replace the
        // first.
        firstLines.emplace(path->m_nNumber, path.get());
    }
    std::vector<RouteEntry> entries;
    entries.reserve(firstLines.size());
    for (const auto& [number, line] : firstLines) {
        entries.push_back({number, RouteEntryText(*line)});
    }
    return entries;
}

CString RouteText(const BusGraph& graph, const CString& entryText) {
    CString result = u"Tuyến";
    std::vector<CString> fields;
    // "5: P-R" has "5" before its first colon, so 5 is looked up; without any field the number is
    // 0.
    const int number = Split(entryText, fields, u":") > 0 ? text::ParseInt(fields[0]) : 0;
    result += entryText;
    result += u": \n";
    bool first = true;
    for (const auto& path : graph.m_paths) {
        if (path->m_nNumber != number) {
            continue;
        }
        result += first ? u"Chiều đi:\n" : u"Chiều về:\n";
        first = false;
        for (const CStringView stop : path->m_stops) {
            result += stop;
            result += u',';
        }
        result += u'\n';
    }
    return result;
}

} // namespace BUS
