#pragma once

// Sets up the toolkit the way every window of the program expects: names, the style, the font
// and the Vietnamese locale of the texts. Call once, after the QApplication exists.
#include <QString>

namespace platform {

// What the program calls itself; the desktop file is named after `name`. There is no display
// name for the toolkit: it would add it to every window title ("Nalvo — Hà Nội — Nalvo"), and
// the windows name the program in their titles themselves.
struct ApplicationInfo {
    QString name;
    QString version;
};

void InitApplication(const ApplicationInfo& info);

} // namespace platform
