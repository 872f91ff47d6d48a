/*
 * Lays out the rows of a strip as boxes in pixels and finds what lies under a point in the result.
 * The layout stacks the rows from y = 0 without gaps, measuring each text at the width it is
 * given, and keeps the rows and the style beside the boxes. The hit test needs all three: it finds
 * the row by its bounds, then tries the badges, the marker and last the row itself.
 */
#include "picture/Strip.h"

#include "base/StringOps.h"

#include <algorithm>
#include <cstdlib>

namespace picture {

Badge RouteBadge(int route) {
    const Rgb colour = RouteColour(route);
    return {route, text::FormatInt(route), colour, BadgeTextColour(colour)};
}

const char* RowKindName(RowKind kind) {
    switch (kind) {
    case RowKind::Summary:
        return "summary";
    case RowKind::Header:
        return "header";
    case RowKind::Stop:
        return "stop";
    case RowKind::Change:
        return "change";
    case RowKind::Ride:
        return "ride";
    case RowKind::Stops:
        return "stops";
    case RowKind::Passed:
        return "passed";
    case RowKind::Walk:
        return "walk";
    }
    return "stop";
}

const char* MarkerName(Marker marker) {
    switch (marker) {
    case Marker::None:
        return "none";
    case Marker::Stop:
        return "stop";
    case Marker::Ring:
        return "ring";
    case Marker::Dot:
        return "dot";
    case Marker::Dots:
        return "dots";
    }
    return "none";
}

TextRole RowTextRole(const StripRow& row) {
    // Bold wins over the kind, so even a row that would be set as a detail is measured as a bold
    // name.
    if (row.bold) {
        return TextRole::BoldName;
    }
    switch (row.kind) {
    case RowKind::Summary:
    case RowKind::Ride:
    case RowKind::Stops:
    case RowKind::Walk:
        return TextRole::Detail;
    default:
        return TextRole::Name;
    }
}

namespace {

int MarkerRadius(const StripStyle& style, Marker marker) {
    switch (marker) {
    case Marker::Stop:
        return style.stopRadius;
    case Marker::Ring:
        return style.ringRadius;
    case Marker::Dot:
    case Marker::Dots:
        return style.dotRadius;
    case Marker::None:
        break;
    }
    return 0;
}

// Places `badges` left to right from (x, y), starting a new line where the next one would pass
// `right`; gives the bottom of the last line, and in `endX` where the last line ends.
int FlowBadges(const std::vector<Badge>& badges, int x, int y, int right, const StripStyle& style,
               const TextMeasure& measure, std::vector<Box>& out, int& endX) {
    const int height = measure.LineHeight(TextRole::Badge) + 2 * style.badgePadY;
    int cx = x;
    int cy = y;
    for (const Badge& badge : badges) {
        const int width = std::max(style.minBadgeWidth, measure.Width(badge.text, TextRole::Badge) +
                                                            2 * style.badgePadX);
        // The first badge of a line is placed even when it is too wide, so no line stays empty.
        // From x = 0 with right = 100 and a gap of 5, badges 40 wide go to 0 and 45; the third
        // would end at 130 and starts a new line.
        if (cx > x && cx + width > right) {
            cx = x;
            cy += height + style.badgeGap;
        }
        out.push_back({cx, cy, width, height});
        cx += width + style.badgeGap;
    }
    // One gap past the last badge, or `x` itself when there are no badges.
    endX = cx;
    return badges.empty() ? y : cy + height;
}

} // namespace

StripLayout LayOutStrip(std::vector<StripRow> rows, const StripStyle& style,
                        const TextMeasure& measure) {
    StripLayout layout;
    layout.style = style;
    // laid[i] belongs to rows[i]; the hit test uses one index for both.
    layout.rows = std::move(rows);
    layout.laid.reserve(layout.rows.size());
    int y = 0;
    for (const StripRow& row : layout.rows) {
        LaidRow laid;
        const int left = row.kind == RowKind::Summary ? style.margin : style.textX;
        // Keeps the column at least 20 pixels wide however narrow the strip is.
        const int right = std::max(left + 20, style.width - style.margin);
        const int column = right - left;
        const TextRole role = RowTextRole(row);
        const int top = y;
        const int contentTop = top + style.padding;
        int contentBottom = 0; // set by the branch below that lays the row out
        int firstLine = measure.LineHeight(role);

        if (row.kind == RowKind::Ride || row.kind == RowKind::Header) {
            int endX = left;
            const int badgesBottom =
                FlowBadges(row.badges, left, contentTop, right, style, measure, laid.badges, endX);
            if (!row.badges.empty()) {
                // The marker is set by the first line of badges here, wherever the text ends up.
                firstLine = laid.badges.front().h;
            }
            int textX = endX + style.badgeGap;
            int textY = contentTop;
            int textWidth = right - textX;
            // Text left with less than a third of the column goes under the badges at full width:
            // in a column of 300, 100 pixels still do and 99 do not. This also catches a negative
            // width, when the badges reach the right edge.
            if (textWidth < column / 3) {
                textX = left;
                textY = badgesBottom + style.badgeGap;
                textWidth = column;
            } else if (!row.badges.empty()) {
                // Centred on the badge's line when it fits on one.
                textY =
                    contentTop + std::max(0, (laid.badges.back().h - measure.LineHeight(role)) / 2);
            }
            contentBottom = badgesBottom;
            if (!row.text.empty()) {
                laid.text = {textX, textY, textWidth, measure.Height(row.text, role, textWidth)};
                contentBottom = std::max(contentBottom, laid.text.Bottom());
            }
            if (!row.detail.empty()) {
                // Below both the badges and the text, whichever ends lower, but still in the
                // text's column.
                const int detailY = std::max(contentBottom, laid.text.Bottom()) + style.detailGap;
                laid.detail = {textX, detailY, textWidth,
                               measure.Height(row.detail, TextRole::Detail, textWidth)};
                contentBottom = laid.detail.Bottom();
            }
        } else {
            int cursor = contentTop;
            if (!row.text.empty()) {
                laid.text = {left, cursor, column, measure.Height(row.text, role, column)};
                cursor = laid.text.Bottom();
            }
            if (!row.detail.empty()) {
                cursor += row.text.empty() ? 0 : style.detailGap;
                laid.detail = {left, cursor, column,
                               measure.Height(row.detail, TextRole::Detail, column)};
                if (row.text.empty()) {
                    firstLine = measure.LineHeight(TextRole::Detail);
                }
                cursor = laid.detail.Bottom();
            }
            if (!row.badges.empty()) {
                // The gap is added only under a text or detail; badges alone start at the top of
                // the content.
                cursor += cursor > contentTop ? style.badgeGap : 0;
                int endX = left;
                cursor =
                    FlowBadges(row.badges, left, cursor, right, style, measure, laid.badges, endX);
            }
            contentBottom = cursor;
        }

        const int radius = MarkerRadius(style, row.marker);
        // contentBottom - top already includes the upper padding, so the marker's side adds it
        // too. With padding 4, content 10 high and radius 7 the row is max(14, 18) + 4 = 22 high.
        int height = std::max(contentBottom - top, style.padding + 2 * radius) + style.padding;
        if (row.marker == Marker::Dots) {
            // Room for three dots apart from each other and from the markers around them.
            height = std::max(height, 2 * style.padding + 4 * style.dotRadius * 4);
        }
        laid.bounds = {0, top, style.width, height};
        // Other markers are centred on the first line, but at least a radius down so that they do
        // not rise into the padding: a line of 10 with radius 7 gives 7, not 5.
        laid.markerY = row.marker == Marker::Dots || row.kind == RowKind::Walk
                           ? top + height / 2
                           : contentTop + std::max(firstLine / 2, radius);
        if (row.marker == Marker::Dots) {
            // A count of 0 still shows one dot and 12 shows three. They split the height evenly:
            // in a row 40 high, three stand at 10, 20 and 30.
            const int shown = std::clamp(row.count, 1, 3);
            for (int i = 0; i < shown; ++i) {
                laid.dots.push_back(top + height * (i + 1) / (shown + 1));
            }
        }
        layout.laid.push_back(std::move(laid));
        y = top + height;
    }
    layout.height = y;
    return layout;
}

StripHit HitTestStrip(const StripLayout& layout, int x, int y, int slop) {
    StripHit hit;
    // The binary search needs the bottoms in rising order, as the stacking gives them. It finds
    // the first row whose bottom is greater than y, so a y equal to a bottom falls to the next
    // row; a y above the strip finds row 0, which Contains then has to reject.
    const auto found =
        std::upper_bound(layout.laid.begin(), layout.laid.end(), y,
                         [](int py, const LaidRow& laid) { return py < laid.bounds.Bottom(); });
    if (found == layout.laid.end() || !found->bounds.Contains(x, y)) {
        return hit;
    }
    hit.row = static_cast<int>(found - layout.laid.begin());
    const LaidRow& laid = *found;
    // Badges come before the marker, so one that lies within the marker's widened reach still gets
    // the hit.
    for (std::size_t i = 0; i < laid.badges.size(); ++i) {
        if (laid.badges[i].Contains(x, y)) {
            hit.what = StripHit::What::Badge;
            hit.badge = static_cast<int>(i);
            return hit;
        }
    }
    const StripRow& row = layout.rows[static_cast<std::size_t>(hit.row)];
    const int reach = MarkerRadius(layout.style, row.marker) + slop;
    // The reach is a square around the marker's centre, cut off at the row's bounds because the
    // row is already chosen. Dots run down the whole row, so for them only the distance from the
    // axis counts.
    if (row.marker != Marker::None && std::abs(x - layout.style.axisX) <= reach &&
        (row.marker == Marker::Dots || std::abs(y - laid.markerY) <= reach)) {
        hit.what = StripHit::What::Marker;
        return hit;
    }
    hit.what = StripHit::What::Row;
    return hit;
}

} // namespace picture
