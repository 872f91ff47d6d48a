/*
 * Builds the rows of a trip's strip and the Vietnamese texts on them. TripStripRows walks the legs
 * once, top to bottom: each leg adds its own rows and then the stop where it ends, which also
 * serves as the start of the next leg. That end row therefore looks ahead to the next leg for its
 * lower stroke, and back at whether a ride has been seen to tell a change from a plain stop. Times
 * shown come from the same per-stop and per-change constants as the trip's total.
 */
#include "picture/TripStrip.h"

#include "base/StringOps.h"
#include "trip/PlanText.h"

namespace picture {

namespace {

using text::FormatInt;

constexpr char16_t kDot[] = u" · ";

Stroke StrokeOf(const TripLeg& leg) {
    if (leg.IsRide()) {
        return {RouteColour(leg.route), false};
    }
    return {kMutedInk, true};
}

Rgb MarkerColourOf(const TripLeg& leg) {
    return leg.IsRide() ? RouteColour(leg.route) : kMutedInk;
}

} // namespace

// Only the totals are filled in; the option's legs stay empty.
CString TripSummaryText(const Trip& journey) {
    // The planner's own summary of an option with these figures: the same words everywhere.
    trip::Option option;
    option.rides = journey.Rides();
    option.changes = journey.Changes();
    option.stopsRidden = journey.StopsRidden();
    option.walkMetres = journey.WalkMetres();
    option.seconds = journey.Seconds();
    return trip::OptionSummary(option);
}

// Adding 30 before the whole division rounds: 29 s gives 0, 30 s and 89 s give 1, 90 s gives 2.
CString MinutesText(int seconds) {
    // As the planner's texts round them: to the nearest minute, and under half a minute said so.
    const int minutes = (seconds + 30) / 60;
    if (minutes == 0) {
        return u"dưới 1 phút";
    }
    return u"khoảng " + FormatInt(minutes) + u" phút";
}

// Counts riding time only: 7 hops are 840 s, shown as 14 minutes. The change has its own text on
// the row of the change stop.
CString RideDetailText(const TripLeg& ride) {
    return FormatInt(ride.Hops()) + u" trạm" + kDot +
           MinutesText(trip::kSecondsPerStop * ride.Hops());
}

CString WalkText(const TripLeg& walk) {
    CString out = u"Đi bộ " + FormatInt(walk.metres) + u" m" + kDot;
    if (walk.metres == 0) {
        return out + u"cùng nơi";
    }
    // Metres stand for seconds here, as in Trip::Seconds: 150 m is 150 s, shown as 3 minutes.
    return out + MinutesText(walk.metres);
}

CString ChangeText() {
    return CString(u"Chuyển tuyến") + kDot + MinutesText(trip::kSecondsPerChange);
}

CString PassedText(int count, bool expanded) {
    return u"Qua " + FormatInt(count) + (expanded ? u" điểm dừng ▾" : u" điểm dừng ▸");
}

std::vector<StripRow> TripStripRows(const Trip& trip, const std::vector<bool>& expanded) {
    std::vector<StripRow> rows;
    // Keeps leg -1 and no strokes, so the axis does not run through it. A trip without legs yields
    // this row alone.
    StripRow summary;
    summary.kind = RowKind::Summary;
    summary.text = TripSummaryText(trip);
    rows.push_back(std::move(summary));

    const std::size_t legs = trip.legs.size();
    bool rideSeen = false;
    for (std::size_t i = 0; i < legs; ++i) {
        const TripLeg& leg = trip.legs[i];
        // front() and back() below need at least one stop.
        if (leg.stops.empty()) {
            continue;
        }
        // The position in trip.legs, the same index that `expanded` uses, even after a leg was
        // skipped.
        const int index = static_cast<int>(i);
        const Stroke stroke = StrokeOf(leg);
        // Later legs need no such row: the end row of the leg before already shows where they
        // start.
        if (i == 0) {
            StripRow first;
            first.kind = RowKind::Stop;
            first.leg = index;
            first.marker = Marker::Stop;
            first.markerColour = MarkerColourOf(leg);
            first.below = stroke;
            first.text = leg.stops.front().name;
            first.stop = leg.stops.front().stop;
            first.bold = true;
            rows.push_back(std::move(first));
        }
        if (leg.IsRide()) {
            StripRow ride;
            ride.kind = RowKind::Ride;
            ride.leg = index;
            ride.above = ride.below = stroke;
            ride.badges.push_back(RouteBadge(leg.route));
            ride.text = RideDetailText(leg);
            rows.push_back(std::move(ride));
            // Boarding and alighting stops have rows of their own: 8 stops leave 6 passed, 2 stops
            // leave none and no folded row.
            const int passed = static_cast<int>(leg.stops.size()) - 2;
            if (passed > 0) {
                const bool open = i < expanded.size() && expanded[i];
                StripRow stops;
                stops.kind = RowKind::Stops;
                stops.leg = index;
                // Unfolded, the passed rows below carry one dot each, so this row shows none.
                stops.marker = open ? Marker::None : Marker::Dots;
                stops.markerColour = kWhite;
                stops.above = stops.below = stroke;
                stops.text = PassedText(passed, open);
                stops.count = passed;
                stops.expanded = open;
                rows.push_back(std::move(stops));
                // A folded ride skips the loop. Starting at 1 and ending at `passed` leaves out
                // the first and last stop.
                for (int k = 1; open && k <= passed; ++k) {
                    const TripStop& stop = leg.stops[static_cast<std::size_t>(k)];
                    StripRow row;
                    row.kind = RowKind::Passed;
                    row.leg = index;
                    row.marker = Marker::Dot;
                    row.markerColour = kWhite;
                    row.above = row.below = stroke;
                    row.text = stop.name;
                    row.stop = stop.stop;
                    rows.push_back(std::move(row));
                }
            }
            // Set before the end row is built, so that this ride already counts there, and never
            // reset, so that it still counts after a walk.
            rideSeen = true;
        } else {
            StripRow walk;
            walk.kind = RowKind::Walk;
            walk.leg = index;
            walk.above = walk.below = stroke;
            walk.text = WalkText(leg);
            rows.push_back(std::move(walk));
        }

        // Where the leg ends: the next ride boards here after this ride (a change at the stop)
        // or after a walk (a change across the walk), or the trip goes on on foot, or ends.
        const TripLeg* next = i + 1 < legs ? &trip.legs[i + 1] : nullptr;
        StripRow end;
        end.leg = index;
        end.above = stroke;
        end.text = leg.stops.back().name;
        end.stop = leg.stops.back().stop;
        end.bold = true;
        // Without a next leg that has stops, `below` stays empty and the axis ends at this marker.
        if (next != nullptr && !next->stops.empty()) {
            end.below = StrokeOf(*next);
        }
        // Ride, walk, ride: the first ride ends in a plain stop, since a walk follows, and the
        // walk ends in the change. A walk before the first ride ends in a plain stop, as no ride
        // was seen yet.
        if (next != nullptr && next->IsRide() && rideSeen) {
            end.kind = RowKind::Change;
            end.marker = Marker::Ring;
            end.markerColour = kInk;
            end.detail = ChangeText();
        } else {
            end.kind = RowKind::Stop;
            end.marker = Marker::Stop;
            // A ride's end keeps the ride's colour, even when a walk follows. A walk's end takes
            // the next leg's colour, so a walk to the first ride ends in that ride's colour; a
            // last walk keeps its own.
            end.markerColour =
                leg.IsRide() || next == nullptr ? MarkerColourOf(leg) : MarkerColourOf(*next);
        }
        rows.push_back(std::move(end));
    }
    return rows;
}

} // namespace picture
