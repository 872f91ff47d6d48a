#pragma once

#include "base/CString.h"

#include <optional>
#include <vector>

inline constexpr unsigned MB_OK = 0;

// Shows `text` in a modal message box with one OK button, captioned with the application title;
// gives the button pressed (IDOK).
int AfxMessageBox(const CString& text, unsigned type = MB_OK);

namespace platform {

// Every message box of the program passes through here. A test scripts it: while scripted, a box
// is not shown but recorded, and answers with the next scripted answer (IDOK when none is left).
class MessageBox {
public:
    struct Shown {
        CString caption;
        CString text;
        unsigned type = MB_OK;
    };

    static int Show(const CString& text, unsigned type);

    static void SetScripted(bool scripted);
    static void SetNextAnswer(int answer);
    // The boxes shown while scripted, oldest first; TakeShown empties the record.
    static const std::vector<Shown>& ShownBoxes();
    static std::vector<Shown> TakeShown();
};

} // namespace platform
