#pragma once

#include "base/CString.h"

#include <cstdint>
#include <vector>

namespace BUS {
class BusGraph;
class StopTable;
} // namespace BUS

// The order in which the stop lists show the stops: Vietnamese alphabetical order, as a reader of
// Vietnamese looks a name up ("Bến" before "Bưởi", every "Đ…" right after the "D…"), where the
// stop table keeps them in code-unit order.
namespace ui {

// The stop-table positions (stop number - 1) of `names` in Vietnamese collation order (ICU's `vi`
// collator). Names that collate as equal keep their stop-table order. When no collator can be
// opened, the stop-table order itself.
std::vector<int> VietnameseOrder(const std::vector<CString>& names);
std::vector<int> VietnameseOrder(const BUS::StopTable& names);

// The Vietnamese order of a network's stops and where each stop stands in it, made when first
// asked for and kept while the network stays as it was (its generation).
class StopOrder {
public:
    // Made anew when `graph` was loaded since.
    void Update(const BUS::BusGraph& graph);
    bool IsFor(const BUS::BusGraph& graph) const;

    // Stop-table positions in list order, and the list position of each stop-table position.
    const std::vector<int>& Order() const { return m_order; }
    const std::vector<int>& PositionOf() const { return m_positionOf; }

private:
    std::vector<int> m_order;
    std::vector<int> m_positionOf;
    std::uint64_t m_generation = 0;
};
} // namespace ui
