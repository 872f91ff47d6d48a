#pragma once

#include "picture/Strip.h"

#include <algorithm>

namespace picturetest {

// Text measured as a fixed-width font would be: every code unit 6 pixels wide, a line 12 pixels
// high (14 for bold names), words wrapped at blanks and cut where a word alone is too long. The
// layout is checked against these numbers, whatever the fonts of the machine.
class FixedMeasure : public picture::TextMeasure {
public:
    static constexpr int kCharWidth = 6;
    int Width(CStringView text, picture::TextRole) const override {
        return static_cast<int>(text.size()) * kCharWidth;
    }
    int LineHeight(picture::TextRole role) const override {
        return role == picture::TextRole::BoldName ? 14 : 12;
    }
    int Height(CStringView text, picture::TextRole role, int width) const override {
        return Lines(text, width) * LineHeight(role);
    }
    // Lines of `text` wrapped into `width`.
    static int Lines(CStringView text, int width) {
        const int perLine = std::max(1, width / kCharWidth);
        int lines = 1;
        int used = 0;
        std::size_t i = 0;
        while (i < text.size()) {
            std::size_t end = text.find(u' ', i);
            if (end == CStringView::npos) {
                end = text.size();
            }
            int word = static_cast<int>(end - i);
            const int needed = used == 0 ? word : used + 1 + word;
            if (needed <= perLine) {
                used = needed;
            } else if (used > 0) {
                ++lines;
                used = 0;
                continue; // the word starts the next line
            } else {
                while (word > perLine) { // a word longer than a line is cut
                    word -= perLine;
                    ++lines;
                }
                used = word;
            }
            i = end + 1;
        }
        return lines;
    }
};

} // namespace picturetest
