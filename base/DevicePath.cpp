/*
 * Maps device paths to native ones by replacing the card prefix with a real folder and turning the
 * separators round.
 */
#include "base/DevicePath.h"

#include "base/StringOps.h"

#include <cstdlib>

namespace device {

namespace {
constexpr CStringView kStorageCard = u"\\Storage Card\\";
}

std::string StorageCardFolder() {
    // A variable that is set but empty counts as unset.
    if (const char* card = std::getenv("NALVO_STORAGE_CARD"); card != nullptr && *card != '\0') {
        return card;
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/Storage Card";
}

std::string ToNativePath(const CString& path) {
    if (path.empty() || path.front() != u'\\') {
        return text::ToNativeBytes(path);
    }
    std::string native;
    CStringView rest(path);
    if (rest.substr(0, kStorageCard.size()) == kStorageCard) {
        native = StorageCardFolder();
        // With the card at "/mnt/c", "\Storage Card\Bus\a.txt" leaves "\Bus\a.txt" here and ends
        // as "/mnt/c/Bus/a.txt".
        rest.remove_prefix(kStorageCard.size() - 1); // keep the separator
    }
    CString tail(rest);
    for (char16_t& c : tail) {
        if (c == u'\\') {
            c = u'/';
        }
    }
    return native + text::ToNativeBytes(tail);
}

} // namespace device
