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
    line.number = ++m_lineNumber;
    line.raw = raw;
    line.text = text::Trimmed(raw);
    line.numberField = {};
    line.route = {};
    line.stopsField = {};
    line.hasIgnored = false;
    line.ignored = {};
    line.pieces.clear();
    line.stops.clear();
    if (line.text.empty()) {
        line.skip = LineSkip::Blank;
        return true;
    }
    const std::size_t tab = text::FindUnit(line.text, u'\t');
    if (tab == line.text.size()) {
        line.skip = LineSkip::NoTab;
        return true;
    }
    line.skip = LineSkip::None;
    line.numberField = line.text.substr(0, tab);
    line.route = text::ReadInt(line.numberField);
    const CStringView rest = line.text.substr(tab + 1);
    const std::size_t second = text::FindUnit(rest, u'\t');
    line.stopsField = rest.substr(0, second);
    if (second < rest.size()) {
        line.hasIgnored = true;
        line.ignored = rest.substr(second + 1);
    }
    CutStops(line);
    return true;
}

void RouteLineReader::CutStops(RouteLine& line) {
    CStringView field = line.stopsField;
    if (field.empty()) {
        return;
    }
    // The names that lose full stops are written one after the other into the room, which is
    // made as long as the rest of the field at the first of them: every later name fits.
    char16_t* room = nullptr;
    for (;;) {
        const std::size_t hyphen = text::FindUnit(field, u'-');
        const CStringView piece = field.substr(0, hyphen);
        const bool dotted = text::FindUnit(piece, u'.') < piece.size();
        if (dotted && room == nullptr) {
            if (m_room.size() < field.size()) {
                m_room.resize(field.size());
            }
            room = m_room.data();
        }
        line.pieces.push_back(piece);
        line.stops.push_back(CleanStopName(piece, dotted, room));
        if (dotted) {
            room += piece.size();
        }
        if (hyphen == field.size()) {
            return;
        }
        field.remove_prefix(hyphen + 1);
    }
}

} // namespace BUS
