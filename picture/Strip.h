#pragma once

#include "base/CString.h"
#include "picture/Palette.h"

#include <optional>
#include <vector>

// A strip: the vertical picture of a trip or of a route line, as a list of rows from top to
// bottom. Each row carries what is drawn beside the axis (its marker), the axis above and below
// the marker, its texts and its badges. The rows say nothing of pixels: the application lays
// them out with LayOutStrip below, and the phone page draws the same rows with HTML and CSS, one
// element per row. This is the interface the server sends as JSON, one object per row:
//
//   {"kind": "stop"|"change"|"ride"|"stops"|"passed"|"walk"|"summary"|"header",
//    "leg": L,                    ride or walk it belongs to, from 0 (-1: none)
//    "marker": "none"|"stop"|"ring"|"dot"|"dots",
//    "marker_colour": "#RRGGBB",
//    "above": {"colour": "#RRGGBB", "dotted": false} | null,   axis from the row top to the marker
//    "below": {...} | null,                                    axis from the marker to the row end
//    "text": "Bờ Hồ", "bold": true, "detail": "Chuyển tuyến · khoảng 5 phút",
//    "badges": [{"route": 3, "text": "3", "colour": "#CC6677", "text_colour": "#000000"}],
//    "stop": S,                   stop number (0: none), "count": N, "expanded": false}
//
// Drawing rules, the same in both front ends: the axis runs down the left of the texts; a solid
// stroke is a ride in its route's colour, a dotted one a walk (kMutedInk). A "stop" marker is a
// white disc ringed in the marker colour; a "ring" (a change) is a larger white disc ringed in
// kInk; a "dot" is a small white dot on the stroke; "dots" is up to three such dots spread over
// the row (stops passed, folded). Badges are rounded boxes in their colour with the number in
// their text colour. Bold texts are the stops where one boards, alights or changes.
namespace picture {

enum class RowKind {
    Summary, // the whole trip in one line: rides, stops, walk, minutes
    Header,  // a route line: its badge, first and last stop, how many stops
    Stop,    // a stop where one boards or alights (or a walk starts or ends); bold
    Change,  // a stop where one ride ends and the next begins; bold, "Chuyển tuyến"
    Ride,    // the badge of a ride, with its stops and minutes
    Stops,   // the stops passed on a ride, folded; a tap shows them
    Passed,  // one stop passed on a ride, shown once the ride is unfolded
    Walk,    // a walk, with its metres and minutes
};

enum class Marker { None, Stop, Ring, Dot, Dots };

// A piece of the axis: a ride's solid stroke or a walk's dotted one.
struct Stroke {
    Rgb colour;
    bool dotted = false;
    friend bool operator==(const Stroke&, const Stroke&) = default;
};

struct Badge {
    int route = 0;
    CString text; // the route number
    Rgb colour;
    Rgb textColour;
};
// The badge of route `route`: its number, its colour, the text colour that reads on it.
Badge RouteBadge(int route);

struct StripRow {
    RowKind kind = RowKind::Stop;
    int leg = -1;
    Marker marker = Marker::None;
    Rgb markerColour = kInk;
    std::optional<Stroke> above;
    std::optional<Stroke> below;
    CString text;
    bool bold = false;
    CString detail;
    std::vector<Badge> badges;
    int stop = 0;  // the stop of the row, by number; 0 for a row that is no stop
    int count = 0; // Stops: how many stops are folded
    bool expanded = false;
};

// The kind's, marker's name as the JSON above spells them.
const char* RowKindName(RowKind kind);
const char* MarkerName(Marker marker);

// ---- Laying out a strip in pixels (the application) ----

// How big a text is; the application measures with its fonts, the tests with a fixed width.
enum class TextRole {
    Name,     // a stop passed
    BoldName, // a stop where one boards, alights or changes
    Detail,   // the line under a name, the summary
    Badge,    // the number on a badge
};
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    // The width of `text` on one line.
    virtual int Width(CStringView text, TextRole role) const = 0;
    // The height of `text` wrapped at word boundaries into `width` (at least one line).
    virtual int Height(CStringView text, TextRole role, int width) const = 0;
    virtual int LineHeight(TextRole role) const = 0;
};

// The role of a row's text: bold names bold, the stops passed and a line's heading as names,
// the rest (summary, ride, folded stops, walk) as details.
TextRole RowTextRole(const StripRow& row);

// Measures in logical pixels. The defaults read well at 240 pixels wide; the axis sits left of
// the texts, whose column starts at textX.
struct StripStyle {
    int width = 240;
    int margin = 6;
    int axisX = 20;  // the axis' centre
    int textX = 38;  // left edge of the texts
    int padding = 4; // above and below a row's content
    int strokeWidth = 6;
    int walkWidth = 3;
    int stopRadius = 6;
    int ringRadius = 8;
    int dotRadius = 2;
    int badgePadX = 5; // inside a badge, left and right of the number
    int badgePadY = 1; // above and below it
    int badgeGap = 3;  // between two badges
    int minBadgeWidth = 26;
    int detailGap = 1; // between a name and its detail line
};

struct Box {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    int Bottom() const { return y + h; }
    friend bool operator==(const Box&, const Box&) = default;
};

struct LaidRow {
    Box bounds;      // the whole row, full width
    int markerY = 0; // the marker's centre (the axis is at StripStyle::axisX)
    Box text;        // empty (w = 0) when the row has no text
    Box detail;
    std::vector<Box> badges; // one per StripRow::badges
    std::vector<int> dots;   // Dots: the centres (y) of the dots drawn
};

struct StripLayout {
    StripStyle style;
    std::vector<StripRow> rows;
    std::vector<LaidRow> laid; // one per row
    int height = 0;
};

// Places the rows one below the other in `style.width`. A row is at least as high as its
// marker. Ride and Header rows put their badges first and the text beside them (below them when
// the room beside is less than a third of the text column); other rows put the text, then the
// detail, then their badges flowing over as many lines as they need.
StripLayout LayOutStrip(std::vector<StripRow> rows, const StripStyle& style,
                        const TextMeasure& measure);

// What a tap at (x, y) of a laid-out strip touches.
struct StripHit {
    enum class What { Nothing, Badge, Marker, Row };
    What what = What::Nothing;
    int row = -1;
    int badge = -1; // What::Badge: which badge of the row
};
// A badge wins over its row; the marker is hit within a finger's reach of its centre (`slop`
// pixels beyond its radius, counted on the axis only); any other point of a row hits the row.
StripHit HitTestStrip(const StripLayout& layout, int x, int y, int slop = 6);

} // namespace picture
