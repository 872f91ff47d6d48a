/*
 * Reads a route file line by line, splitting each line at its tabs and cutting the stops field of
 * a route line into stop names. The field splitting keeps no state, so block reading can apply the
 * same rules. The line counter and the name room stay in the reader between calls.
 */
#include "network/RouteLineReader.h"

#include "network/StopName.h"

namespace BUS {

bool RouteLineReader::Open(const CString& path) {
    m_lineNumber = 0;
    return m_file.Open(path);
}

void RouteLineReader::Close() {
    m_file.Close();
}

bool RouteLineReader::Next(RouteLine& line) {
    CStringView raw;
    if (!m_file.ReadLine(raw)) {
        return false;
    }
    ReadFields(raw, line);
    // A caller may pass the same line again, so the pieces and stops of the line before are
    // dropped even when this one is skipped.
    line.pieces.clear();
    line.stops.clear();
    if (line.skip == LineSkip::None) {
        CutStops(line);
    }
    return true;
}

void RouteLineReader::ReadFields(CStringView raw, RouteLine& line) {
    line.number = ++m_lineNumber;
    ReadRouteLineFields(raw, line);
}

void ReadRouteLineFields(CStringView raw, RouteLine& line) {
    line.raw = raw;
    line.text = text::Trimmed(raw);
    line.numberField = {};
    line.route = {};
    line.stopsField = {};
    line.hasIgnored = false;
    line.ignored = {};
    if (line.text.empty()) {
        line.skip = LineSkip::Blank;
        return;
    }
    const std::size_t tab = text::FindUnit(line.text, u'\t');
    if (tab == line.text.size()) {
        line.skip = LineSkip::NoTab;
        return;
    }
    line.skip = LineSkip::None;
    line.numberField = line.text.substr(0, tab);
    line.route = text::ReadInt(line.numberField);
    // For "5\tA-B\tnote" the first tab is at 1 and the second at 3 of the rest, giving stops "A-B"
    // and ignored "note".
    const CStringView rest = line.text.substr(tab + 1);
    const std::size_t second = text::FindUnit(rest, u'\t');
    line.stopsField = rest.substr(0, second);
    if (second < rest.size()) {
        line.hasIgnored = true;
        line.ignored = rest.substr(second + 1);
    }
}

void RouteLineReader::CutStops(RouteLine& line) {
    // The names that lose full stops are written one after the other into the room, which is
    // as long as the field: every one of them fits.
    if (m_room.size() < line.stopsField.size()) {
        m_room.resize(line.stopsField.size());
    }
    // Taken only after the resize, which may move the buffer.
    char16_t* room = m_room.data();
    ForEachPiece(line.stopsField, [&](CStringView piece, bool dotted) {
        line.pieces.push_back(piece);
        line.stops.push_back(CleanStopName(piece, dotted, room));
        if (dotted) {
            room += piece.size();
        }
    });
}

} // namespace BUS
