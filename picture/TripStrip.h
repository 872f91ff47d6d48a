#pragma once

#include "picture/Strip.h"
#include "picture/Trip.h"

#include <vector>

// The rows of a trip's strip (see Strip.h for what a row is and how it is drawn). From top to
// bottom:
//
//   summary   "2 tuyến · 17 trạm · đi bộ 150 m · khoảng 43 phút"
//   stop      the first stop, bold (marker "stop"; the axis starts below it)
//   for each ride:
//     ride    its badge; "7 trạm · khoảng 14 phút"
//     stops   "Qua 6 điểm dừng ▸" with up to three dots (absent when the ride passes none);
//             "▾" once unfolded, and then one "passed" row per stop passed, marker "dot"
//     then the stop where it ends: "stop", or "change" (marker "ring", detail
//     "Chuyển tuyến · khoảng 5 phút") when the next ride boards there
//   for each walk:
//     walk    "Đi bộ 150 m · khoảng 3 phút" on a dotted axis
//     then the stop where it ends: "stop", or "change" when a ride after the first boards there
//
// Every ride and walk row carries the leg's index; the axis above and below each row is the
// stroke of the leg it lies on (a ride in its route's colour, a walk dotted in kMutedInk), none
// above the first stop and below the last. A "stop" marker is ringed in the colour of the leg it
// starts or ends (a ride's before a walk's).
namespace picture {

// The whole trip in a line, as the journey planner sums up an option: "2 tuyến · 17 trạm · đi
// bộ 150 m · khoảng 43 phút", without the walk when there is none, and "Đi bộ 300 m · khoảng 5
// phút" for a walk alone.
CString TripSummaryText(const Trip& journey);
// "khoảng 14 phút": seconds to the nearest minute; "dưới 1 phút" under half a minute.
CString MinutesText(int seconds);
// "7 trạm · khoảng 14 phút"
CString RideDetailText(const TripLeg& ride);
// "Đi bộ 150 m · khoảng 3 phút"; "Đi bộ 0 m · cùng nơi" between two stops of one place.
CString WalkText(const TripLeg& walk);
// "Chuyển tuyến · khoảng 5 phút"
CString ChangeText();
// "Qua 6 điểm dừng ▸" folded, "… ▾" unfolded.
CString PassedText(int count, bool expanded);

// `expanded[leg]` unfolds the stops passed on ride `leg`; a shorter vector folds the rest.
std::vector<StripRow> TripStripRows(const Trip& trip, const std::vector<bool>& expanded = {});

} // namespace picture
