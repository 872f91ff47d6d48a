#pragma once

#include "base/CString.h"
#include "network/BusGraph.h"
#include "trip/JourneyPlanner.h"

#include <vector>

// The journey planner's options as the traveller reads them, in Vietnamese: one block per
// option, a summary line and one line per leg. nalvo-cli, the find-trip dialog and the server
// all show these texts. The stop names are those of `graph`, the network the options were
// planned on.
namespace trip {

// "2 tuyến · 17 trạm · đi bộ 150 m · khoảng 43 phút". A trip without walking leaves the walk
// out ("1 tuyến · 5 trạm · khoảng 10 phút"); a walk alone reads "Đi bộ 350 m · khoảng 6 phút".
// Minutes are the seconds rounded to the nearest minute; under half a minute reads
// "dưới 1 phút".
CString OptionSummary(const Option& option);

// One line per leg, in order: "Tuyến 3: Bờ Hồ → Trần Khánh Dư (2 trạm)" for a ride (the stops
// ridden in brackets), "Đi bộ 150 m: Bờ Hồ → Hàng Đào" for a walk.
std::vector<CString> LegLines(const BUS::BusGraph& graph, const Option& option);

// The summary, then the leg lines, each line ended by "\r\n".
CString OptionText(const BUS::BusGraph& graph, const Option& option);

// Every option's block in the planner's order (rides ascending, each cheaper than the one
// before), an empty line between two blocks. Empty when there is no option.
CString PlanText(const BUS::BusGraph& graph, const std::vector<Option>& options);

} // namespace trip
