/*
 * Cleans stop names into owned strings.
 */
#include "network/StopName.h"

namespace BUS {

CString CleanStopName(CStringView piece) {
    CString room(piece.size(), u'\0');
    // Copied, since the view may point into room.
    return CString(CleanStopName(piece, room.data()));
}

} // namespace BUS
