/*
 * Turns planned trips into Vietnamese display text, built in layers: a list of options is joined
 * from single option texts, and each of those is a summary line followed by one line per leg. The
 * numbers come ready from the Option and its legs; the graph is consulted just for stop names.
 * Nothing is kept between calls.
 */
#include "trip/PlanText.h"

#include "base/StringOps.h"

namespace trip {

namespace {

constexpr CStringView kDot = u" · ";
constexpr CStringView kArrow = u" → ";
constexpr CStringView kLineEnd = u"\r\n";

// Rounds to the nearest minute, halves up: 29 s gives "dưới 1 phút", 30 s gives 1 and 90 s gives
// 2. Expects a cost of zero or more.
CString Minutes(int seconds) {
    const int minutes = (seconds + 30) / 60;
    if (minutes == 0) {
        return u"dưới 1 phút";
    }
    return u"khoảng " + text::FormatInt(minutes) + u" phút";
}

// Stop numbers start at 1, so stop k is entry k - 1; a number outside the table yields an empty
// name.
CString StopName(const BUS::BusGraph& graph, int stop) {
    if (stop < 1 || static_cast<std::size_t>(stop) > graph.m_stopNames.size()) {
        return CString();
    }
    return CString(graph.m_stopNames[static_cast<std::size_t>(stop) - 1]);
}

} // namespace

CString OptionSummary(const Option& option) {
    CString out;
    if (option.rides == 0) {
        out = u"Đi bộ " + text::FormatInt(option.walkMetres) + u" m";
    } else {
        // With 2 rides, 5 stops and 250 m walked, the cost is 600 + 300 + 250 = 1150 s, shown as
        // 19 minutes.
        out = text::FormatInt(option.rides) + u" tuyến" + CString(kDot) +
              text::FormatInt(option.stopsRidden) + u" trạm";
        if (option.walkMetres > 0) {
            out += CString(kDot) + u"đi bộ " + text::FormatInt(option.walkMetres) + u" m";
        }
    }
    out += CString(kDot) + Minutes(option.seconds);
    return out;
}

std::vector<CString> LegLines(const BUS::BusGraph& graph, const Option& option) {
    std::vector<CString> lines;
    for (const Leg& leg : option.legs) {
        if (const auto* ride = std::get_if<Ride>(&leg)) {
            CString board;
            CString alight;
            if (ride->line >= 0 && static_cast<std::size_t>(ride->line) < graph.m_paths.size()) {
                const auto& stops = graph.m_paths[static_cast<std::size_t>(ride->line)]->m_stops;
                // Checking alight against the size covers board too, provided board < alight, as
                // Ride requires. If a check fails, both names stay empty but the line is still
                // written.
                if (ride->board >= 0 && ride->alight >= 0 &&
                    static_cast<std::size_t>(ride->alight) < stops.size()) {
                    board = stops[static_cast<std::size_t>(ride->board)];
                    alight = stops[static_cast<std::size_t>(ride->alight)];
                }
            }
            CString line = u"Tuyến " + text::FormatInt(ride->route) + u": ";
            line.append(board).append(kArrow).append(alight).append(u" (");
            line.append(text::FormatInt(ride->alight - ride->board)).append(u" trạm)");
            lines.push_back(std::move(line));
        } else {
            const Walk& walk = std::get<Walk>(leg);
            lines.push_back(u"Đi bộ " + text::FormatInt(walk.metres) + u" m: " +
                            StopName(graph, walk.from) + CString(kArrow) +
                            StopName(graph, walk.to));
        }
    }
    return lines;
}

CString OptionText(const BUS::BusGraph& graph, const Option& option) {
    CString out = OptionSummary(option) + CString(kLineEnd);
    for (const CString& line : LegLines(graph, option)) {
        out += line + CString(kLineEnd);
    }
    return out;
}

CString PlanText(const BUS::BusGraph& graph, const std::vector<Option>& options) {
    CString out;
    for (std::size_t i = 0; i < options.size(); ++i) {
        // Every option already ends in a line break, so this extra one leaves a blank line between
        // options and none after the last.
        if (i > 0) {
            out += kLineEnd;
        }
        out += OptionText(graph, options[i]);
    }
    return out;
}

} // namespace trip
