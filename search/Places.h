#pragma once

#include "base/CString.h"

#include <cstdint>
#include <vector>

namespace BUS {
class BusGraph;
}

// Stops that are one place. A route file often spells one stop in several ways that a reader
// cannot tell apart: precomposed and decomposed marks ("Nguyễn Thị Nghĩa" twice), letter case
// ("Bến Đò Hội Đồng" / "Bến đò Hội Đồng"), doubled inner blanks. The loader keeps them apart (its
// names compare code unit for code unit); the find-trip popup and the journey planner treat
// them as one place. Marks are never dropped: "Ba Đình" and "Bà Đình" are two places.
namespace search {

// The key of a stop name's place: the name in NFC, case-folded (full folding), in NFC again,
// every run of white space (Unicode White_Space) one blank, none at either end. Two names are
// one place exactly when their keys are equal. An unpaired surrogate is kept as it is.
CString PlaceKey(CStringView name);

// How much the route lines use each stop; entry k - 1 is stop k.
struct StopUsage {
    std::vector<std::uint32_t> routes; // distinct route numbers with a line through the stop
    std::vector<std::uint32_t> uses;   // places in the lines where the stop stands
};
StopUsage CountStopUsage(const BUS::BusGraph& graph);

struct Place {
    CString key;            // PlaceKey of its stops' names
    int shown = 0;          // the stop whose spelling the lines use most (the smaller on a tie)
    std::vector<int> stops; // its stop numbers, ascending
};

// The places of a network, in the order of their first stop number.
class PlaceTable {
public:
    PlaceTable() = default;
    explicit PlaceTable(const BUS::BusGraph& graph);

    const std::vector<Place>& Places() const { return m_places; }
    // Position in Places() of the place of stop `stop` (1 to N); -1 for a number out of range.
    int PlaceOf(int stop) const;
    // PlaceOf for every stop, entry k - 1 for stop k: what a caller hands the core (which has
    // no Unicode tables) where it needs to know which stops are one place.
    const std::vector<int>& PlaceOfStops() const { return m_placeOf; }
    // Whether the table was made from `graph` as it is now (see BusGraph::Generation).
    bool IsFor(const BUS::BusGraph& graph) const;

private:
    std::vector<Place> m_places;
    std::vector<int> m_placeOf; // per stop, from stop 1
    std::uint64_t m_generation = 0;
};

} // namespace search
