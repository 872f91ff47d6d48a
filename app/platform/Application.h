#pragma once

// Sets up the toolkit the way every window of the program expects: names, the style, the font
// and the Vietnamese locale of the texts. Call once, after the QApplication exists.
namespace platform {
void InitApplication();
}
