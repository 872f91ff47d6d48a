/*
 * Answers ASCII text with a plain scan and passes only the rest to ICU, copying what ICU makes of
 * it into a new CString.
 */
#include "tools/Unicode.h"

#include <stdexcept>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace tools::unicode {

namespace {

const icu::Normalizer2& NfcInstance() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || nfc == nullptr) {
        // Only a broken ICU installation (missing data) gets here.
        throw std::runtime_error("the Unicode normalisation data cannot be loaded");
    }
    // ICU owns this shared instance, so callers must not delete it.
    return *nfc;
}

// A read-only ICU view of the units, without copying them.
icu::UnicodeString View(CStringView s) {
    // `false` says that no terminator need follow the units. The result borrows them, so it must
    // not outlive the text behind `s`.
    return icu::UnicodeString(false, s.data(), static_cast<int32_t>(s.size()));
}

CString ToCString(const icu::UnicodeString& s) {
    return CString(s.getBuffer(), static_cast<std::size_t>(s.length()));
}

bool IsAscii(CStringView s) {
    for (char16_t c : s) {
        if (c >= 0x80) {
            return false;
        }
    }
    return true;
}

} // namespace

bool IsNfc(CStringView s) {
    // ASCII has nothing to compose, so it needs no ICU data.
    if (IsAscii(s)) {
        return true;
    }
    UErrorCode status = U_ZERO_ERROR;
    const UBool normalised = NfcInstance().isNormalized(View(s), status);
    // A failed check counts as not normalised, which sends Nfc on to try normalising.
    return U_SUCCESS(status) && normalised;
}

CString Nfc(CStringView s) {
    if (IsNfc(s)) {
        return CString(s);
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString out = NfcInstance().normalize(View(s), status);
    if (U_FAILURE(status)) {
        return CString(s);
    }
    return ToCString(out);
}

CString FoldCase(CStringView s) {
    if (IsAscii(s)) {
        CString out(s);
        for (char16_t& c : out) {
            if (c >= u'A' && c <= u'Z') {
                c = static_cast<char16_t>(c - u'A' + u'a');
            }
        }
        return out;
    }
    // A copy, unlike View, because foldCase rewrites the string in place and may lengthen it: "ß"
    // becomes "ss".
    icu::UnicodeString folded(s.data(), static_cast<int32_t>(s.size()));
    folded.foldCase();
    return ToCString(folded);
}

} // namespace tools::unicode
