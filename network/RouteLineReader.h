#pragma once

#include "base/CString.h"
#include "base/StringOps.h"
#include "network/StopName.h"
#include "network/TextFile.h"

#include <algorithm>
#include <cstdint>
#include <memory>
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
// (none for an empty field), saying whether the piece holds a full stop.
//
// The hyphens are found sixteen units at a time, one bit per unit, and their places noted, a few
// dozen at a time, before any piece is handed over: the scanning loop then calls nothing, so
// that its registers stay as they are. Full stops are only gathered while scanning; a piece is
// searched for one only when the part of the field scanned so far holds one, which it nearly
// never does.
template <typename OnPiece>
void ForEachPiece(CStringView field, OnPiece&& onPiece) {
    if (field.empty()) {
        return;
    }
    const char16_t* const p = field.data();
    const std::size_t n = field.size();
    constexpr std::size_t kCuts = 64;
    std::uint32_t cuts[kCuts];
    std::size_t start = 0;
    std::size_t i = 0;
    bool anyFullStop = false;
    for (;;) {
        std::size_t count = 0;
#ifdef __SSE2__
        const __m128i hyphen = _mm_set1_epi16(static_cast<short>(u'-'));
        const __m128i fullStop = _mm_set1_epi16(static_cast<short>(u'.'));
        __m128i stops = _mm_setzero_si128();
        // Up to sixteen cuts a step: the step is taken while they all fit.
        for (; i + 16 <= n && count + 16 <= kCuts; i += 16) {
            const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8));
            // The two comparisons packed into one byte per unit: one bit per unit in the mask.
            auto mask = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_packs_epi16(_mm_cmpeq_epi16(low, hyphen), _mm_cmpeq_epi16(high, hyphen))));
            stops = _mm_or_si128(stops, _mm_or_si128(_mm_cmpeq_epi16(low, fullStop),
                                                     _mm_cmpeq_epi16(high, fullStop)));
            for (; mask != 0; mask &= mask - 1) {
                cuts[count++] =
                    static_cast<std::uint32_t>(i) + static_cast<std::uint32_t>(__builtin_ctz(mask));
            }
        }
        anyFullStop = anyFullStop || _mm_movemask_epi8(stops) != 0;
#endif
        if (count + 16 <= kCuts) {
            // The units left, fewer than sixteen (or all of them without SSE2).
            for (; i < n; ++i) {
                if (p[i] == u'-') {
                    cuts[count++] = static_cast<std::uint32_t>(i);
                    if (count == kCuts) {
                        ++i;
                        break;
                    }
                } else if (p[i] == u'.') {
                    anyFullStop = true;
                }
            }
        }
        for (std::size_t k = 0; k < count; ++k) {
            const CStringView piece(p + start, cuts[k] - start);
            onPiece(piece, anyFullStop && text::FindUnit(piece, u'.') < piece.size());
            start = cuts[k] + 1;
        }
        if (i >= n) {
            break;
        }
    }
    const CStringView last(p + start, n - start);
    onPiece(last, anyFullStop && text::FindUnit(last, u'.') < last.size());
}

// Where the names of a block of lines that lose full stops are written, one after the other:
// pieces of a few kilobytes, made as names come and kept for the next block. Most names hold no
// full stop, so that a block asks for little room; room made as long as the block would be
// memory mostly left untouched, which whatever takes it after the load then brings in anew.
class LineRoom {
public:
    // Room for `units` units, valid until the next Reset.
    char16_t* Take(std::size_t units) {
        while (m_piece < m_pieces.size() && m_pieces[m_piece].size - m_used < units) {
            ++m_piece;
            m_used = 0;
        }
        if (m_piece == m_pieces.size()) {
            const std::size_t size = std::max(units, kPieceUnits);
            m_pieces.push_back({std::make_unique_for_overwrite<char16_t[]>(size), size});
            m_used = 0;
        }
        char16_t* const room = m_pieces[m_piece].units.get() + m_used;
        m_used += units;
        return room;
    }
    // The names written before are no longer read.
    void Reset() {
        m_piece = 0;
        m_used = 0;
    }

private:
    static constexpr std::size_t kPieceUnits = 2048;
    struct Piece {
        std::unique_ptr<char16_t[]> units;
        std::size_t size;
    };
    std::vector<Piece> m_pieces;
    std::size_t m_piece = 0; // the piece written now
    std::size_t m_used = 0;  // units of it taken
};

// Sets the fields of `line` from its text as read (`raw`, without its line end), all but its
// line number, pieces and stops.
void ReadRouteLineFields(CStringView raw, RouteLine& line);

// Cuts `block`, whole lines of a route file with their line ends, as ReadRouteLines does: for
// each route line onStop(name) for each of its stops, then onLine(route number, number of stops).
// The names are views of `block` or of `room`, valid until the next call with the room. `line`
// holds the fields of the last line read; its number goes up by one for every line.
template <typename OnLine, typename OnStop>
void CutRouteLines(CStringView block, LineRoom& room, RouteLine& line, OnLine&& onLine,
                   OnStop&& onStop);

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
    // onStop(name) for each of its stops, the names cleaned (CleanStopName) and valid until the
    // next call, then onLine(route number, number of stops). The lines mean what Next says they
    // do. False at the end of the file, when nothing was read.
    template <typename OnLine, typename OnStop>
    bool ReadRouteLines(OnLine&& onLine, OnStop&& onStop);

private:
    // Sets the fields of `line` from its text as read, all but pieces and stops.
    void ReadFields(CStringView raw, RouteLine& line);
    void CutStops(RouteLine& line);

    TextFile m_file;
    long m_lineNumber = 0;
    CString m_room; // the names of the current line that lose full stops
    // The names of the current block that lose full stops, made when the first one comes.
    LineRoom m_blockRoom;
    RouteLine m_block; // the fields of the line ReadRouteLines is at
};

template <typename OnLine, typename OnStop>
void CutRouteLines(CStringView block, LineRoom& room, RouteLine& line, OnLine&& onLine,
                   OnStop&& onStop) {
    // The names that lose full stops are written into the room, whose names of the last block
    // are no longer read.
    room.Reset();
    while (!block.empty()) {
        const std::size_t end = TextFile::FindLineEnd(block);
        const CStringView raw = block.substr(0, end);
        std::size_t next = end;
        if (next < block.size()) {
            next +=
                block[next] == u'\r' && next + 1 < block.size() && block[next + 1] == u'\n' ? 2 : 1;
        }
        block.remove_prefix(next);
        ++line.number;
        ReadRouteLineFields(raw, line);
        if (line.skip != LineSkip::None) {
            continue;
        }
        std::size_t stops = 0;
        ForEachPiece(line.stopsField, [&](CStringView piece, bool dotted) {
            ++stops;
            if (!dotted) {
                onStop(text::Trimmed(piece));
                return;
            }
            onStop(CleanStopName(piece, true, room.Take(piece.size())));
        });
        onLine(line.route.value, stops);
    }
}

template <typename OnLine, typename OnStop>
bool RouteLineReader::ReadRouteLines(OnLine&& onLine, OnStop&& onStop) {
    CStringView block;
    if (!m_file.ReadLines(block)) {
        return false;
    }
    m_block.number = m_lineNumber;
    CutRouteLines(block, m_blockRoom, m_block, onLine, onStop);
    m_lineNumber = m_block.number;
    return true;
}

} // namespace BUS
