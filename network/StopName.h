#pragma once

#include "base/CString.h"
#include "base/StringOps.h"

#include <algorithm>

namespace BUS {

// The name a stop gets from the piece of a route line that names it (the text between two
// hyphens): every full stop removed, then white space trimmed at both ends. Inner white space,
// letter case and every other character stay as written. Two pieces name the same stop exactly
// when their clean names are equal, so whatever matches names against a loaded network cleans
// its own names with this.
CString CleanStopName(CStringView piece);

// The same for readers of many names, without allocating: a view of `piece` itself when it holds
// no full stop, otherwise a view of `room`, which must hold at least piece.size() units.
inline CStringView CleanStopName(CStringView piece, char16_t* room);

// The same where the reader has looked for a full stop already: `hasFullStop` says whether the
// piece holds one; `room` is used only when it does.
inline CStringView CleanStopName(CStringView piece, bool hasFullStop, char16_t* room) {
    if (!hasFullStop) {
        return text::Trimmed(piece);
    }
    char16_t* const end = std::remove_copy(piece.begin(), piece.end(), room, u'.');
    return text::Trimmed(CStringView(room, static_cast<std::size_t>(end - room)));
}

inline CStringView CleanStopName(CStringView piece, char16_t* room) {
    return CleanStopName(piece, text::FindUnit(piece, u'.') < piece.size(), room);
}

} // namespace BUS
