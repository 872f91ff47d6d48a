#pragma once

#include "base/CString.h"
#include "base/StringOps.h"
#include "network/StopName.h"
#include "network/TextFile.h"

#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace BUS {

// Why a line of a route file gives no route line.
enum class LineSkip {
    None,  // it is a route line
    Blank, // nothing is left once white space is trimmed from both ends
    NoTab, // once trimmed it holds no tab between a route number and the stops
};

// One line of a route file as the loader reads it. The views point into the reader and stay
// valid until its next Next or Close.
struct RouteLine {
    long number = 0;  // line number in the file, from 1
    CStringView raw;  // as read, without its line end
    CStringView text; // trimmed of white space at both ends: what the rules below are applied to
    LineSkip skip = LineSkip::Blank;

    // The rest is set for a route line only.
    CStringView numberField; // what precedes the first tab
    text::IntReading route;  // the route number read from it
    CStringView stopsField;  // from the first tab to the second, or to the end
    bool hasIgnored = false; // a second tab: what follows it is ignored
    CStringView ignored;     // what follows the second tab
    // The stops field cut at every hyphen, as written (none when the field is empty), and the
    // stop name the loader makes of each piece (CleanStopName).
    std::vector<CStringView> pieces;
    std::vector<CStringView> stops;
};

// Calls onPiece(piece, hasFullStop) for each piece of a stops field cut at every hyphen, in order
// (none for an empty field), saying whether the piece holds a full stop: one look at each unit
// for both, eight units at a time where the processor can.
template <typename OnPiece>
void ForEachPiece(CStringView field, OnPiece&& onPiece) {
    if (field.empty()) {
        return;
    }
    const char16_t* const p = field.data();
    const std::size_t n = field.size();
    std::size_t start = 0;
    bool dotted = false;
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i hyphen = _mm_set1_epi16(static_cast<short>(u'-'));
    const __m128i fullStop = _mm_set1_epi16(static_cast<short>(u'.'));
    for (; i + 8 <= n; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // One bit per unit (the low bit of its two), set for a hyphen or a full stop.
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
                        _mm_cmpeq_epi16(units, hyphen), _mm_cmpeq_epi16(units, fullStop)))) &
                    0x5555u;
        while (mask != 0) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask)) / 2;
            mask &= mask - 1;
            if (p[at] == u'-') {
                onPiece(CStringView(p + start, at - start), dotted);
                start = at + 1;
                dotted = false;
            } else {
                dotted = true;
            }
        }
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == u'-') {
            onPiece(CStringView(p + start, i - start), dotted);
            start = i + 1;
            dotted = false;
        } else if (p[i] == u'.') {
            dotted = true;
        }
    }
    onPiece(CStringView(p + start, n - start), dotted);
}

// Reads a route file line by line as the loader does: the one place that says what a line of a
// route file means, for the loader and for anything that reports on route files.
class RouteLineReader {
public:
    // False when the file cannot be read (see TextFile::Open).
    bool Open(const CString& path);
    void Close();
    std::size_t SizeInBytes() const { return m_file.SizeInBytes(); }
    // Reads the next line into `line`, whatever it holds; false at the end of the file.
    bool Next(RouteLine& line);

    // Reads the next block of whole lines and hands over what a loader takes of each route line:
    // onLine(route number) once it is known to be one, then onStop(name) for each of its stops,
    // the names cleaned (CleanStopName) and valid until the next call. The lines mean what Next
    // says they do. False at the end of the file, when nothing was read.
    template <typename OnLine, typename OnStop>
    bool ReadRouteLines(OnLine&& onLine, OnStop&& onStop);

private:
    // Sets the fields of `line` from its text as read, all but pieces and stops.
    void ReadFields(CStringView raw, RouteLine& line);
    void CutStops(RouteLine& line);

    TextFile m_file;
    long m_lineNumber = 0;
    CString m_room;    // the names of the current line (or block) that lose full stops
    RouteLine m_block; // the fields of the line ReadRouteLines is at
};

template <typename OnLine, typename OnStop>
bool RouteLineReader::ReadRouteLines(OnLine&& onLine, OnStop&& onStop) {
    CStringView block;
    if (!m_file.ReadLines(block)) {
        return false;
    }
    // The names that lose full stops are written one after the other into the room, which is
    // as long as the block: every one of them fits.
    if (m_room.size() < block.size()) {
        m_room.resize(block.size());
    }
    char16_t* room = m_room.data();
    RouteLine& line = m_block;
    while (!block.empty()) {
        const std::size_t end = TextFile::FindLineEnd(block);
        const CStringView raw = block.substr(0, end);
        std::size_t next = end;
        if (next < block.size()) {
            next +=
                block[next] == u'\r' && next + 1 < block.size() && block[next + 1] == u'\n' ? 2 : 1;
        }
        block.remove_prefix(next);
        ReadFields(raw, line);
        if (line.skip != LineSkip::None) {
            continue;
        }
        onLine(line.route.value);
        ForEachPiece(line.stopsField, [&](CStringView piece, bool dotted) {
            onStop(CleanStopName(piece, dotted, room));
            if (dotted) {
                room += piece.size();
            }
        });
    }
    return true;
}

} // namespace BUS
