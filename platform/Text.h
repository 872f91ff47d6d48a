#pragma once

#include "base/CString.h"

#include <QString>

// The program keeps its texts as UTF-16 code units; the widgets take QString. Both sides hold the
// same units, so the conversion copies them unchanged (an unpaired surrogate stays as it is).
namespace platform {

inline QString ToQString(CStringView s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

inline CString FromQString(const QString& s) {
    return s.toStdU16String();
}

} // namespace platform
