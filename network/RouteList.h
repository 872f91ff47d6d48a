#pragma once

#include "base/CString.h"
#include "network/BusGraph.h"

#include <vector>

namespace BUS {

// One entry of the route list: a route number and its text "5: P-R", built from the first line
// that carries the number.
struct RouteEntry {
    int number = 0;
    CString text;
};

// One entry per route number, in ascending numeric order.
std::vector<RouteEntry> RouteListEntries(const BusGraph& graph);

// "%d: " + first stop + "-" + last stop of `line`; a line without stops gives "%d: -".
CString RouteEntryText(const BusPath& line);

// The text shown for the chosen entry: "Tuyến" + entry + ": \n", then for every line with the
// entry's number, in file order, "Chiều đi:\n" (the first) or "Chiều về:\n" (the others) and its
// stops, each followed by ",", then "\n". The number is read back from the entry text.
CString RouteText(const BusGraph& graph, const CString& entryText);

} // namespace BUS
