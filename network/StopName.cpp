#include "network/StopName.h"

#include "base/StringOps.h"

#include <algorithm>

namespace BUS {

CStringView CleanStopName(CStringView piece, char16_t* room) {
    if (piece.find(u'.') == CStringView::npos) {
        return text::Trimmed(piece);
    }
    char16_t* const end = std::remove_copy(piece.begin(), piece.end(), room, u'.');
    return text::Trimmed(CStringView(room, static_cast<std::size_t>(end - room)));
}

CString CleanStopName(CStringView piece) {
    CString room(piece.size(), u'\0');
    return CString(CleanStopName(piece, room.data()));
}

} // namespace BUS
