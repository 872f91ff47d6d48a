#pragma once

#include "base/CString.h"

#include <functional>
#include <vector>

// What typing into a drop-down list's field finds. The program knows what its entries mean; the
// list only shows what the program found and lets the user choose it.
namespace platform {

struct FoundEntries {
    std::vector<int> entries; // positions in the list, best first
    // The typed text names the first entry beyond doubt (its whole name, or the only match):
    // leaving the field chooses it.
    bool certain = false;
};

using EntryFinder = std::function<FoundEntries(const CString& typed)>;

enum class FindMode {
    Complete, // the matches open below the field; the user chooses one
    Jump,     // the best match is chosen at once, as the user types
};

} // namespace platform
