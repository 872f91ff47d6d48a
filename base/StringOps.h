#pragma once

#include "base/CString.h"

#include <cstddef>
#include <optional>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <string>
#include <string_view>
#include <vector>

// The string operations the route loader and the answers rely on, with their exact meanings.
namespace text {

bool IsWhiteSpaceAbove0x84(char16_t c);

// Unicode White_Space: the characters that TrimLeft, TrimRight and Trimmed remove. A route
// file's line and each of its stop names are trimmed of these. Inline, because the loader asks
// it at both ends of every name, nearly always of a letter: a Vietnamese letter (below U+1680,
// and neither U+0085 nor U+00A0) is told apart without a call.
inline bool IsWhiteSpace(char16_t c) {
    if (c <= 0x20) {
        return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    }
    if (c < 0x1680) {
        return c == 0x85 || c == 0xA0;
    }
    return IsWhiteSpaceAbove0x84(c);
}

// `s` without the white space at its start and end; white space inside stays.
inline CStringView Trimmed(CStringView s) {
    while (!s.empty() && IsWhiteSpace(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsWhiteSpace(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// Space and tab: the blanks a person or a spreadsheet leaves around a field of a CSV or
// tab-separated file, read as its UTF-8 bytes. Only these: a field's other bytes are its text.
inline bool IsFieldBlank(char c) {
    return c == ' ' || c == '\t';
}

// `s` without the bytes that `blank` tells at its start and end: fields of files read as UTF-8
// bytes, each reader naming the blanks its format allows (IsFieldBlank, most often).
template <typename IsBlank>
std::string_view Trimmed(std::string_view s, IsBlank blank) {
    while (!s.empty() && blank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && blank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}
void TrimLeft(CString& s);
void TrimRight(CString& s);

// Position of the first `unit` in `s`, or s.size() when there is none. Reads eight units at a
// time where the processor can: the loader looks for every tab, hyphen and full stop this way.
// Inline, because most calls look through a stop name of a dozen units.
inline std::size_t FindUnit(CStringView s, char16_t unit) {
    const char16_t* const begin = s.data();
    const char16_t* p = begin;
    const char16_t* const end = begin + s.size();
#ifdef __SSE2__
    if (s.size() >= 8) {
        const __m128i wanted = _mm_set1_epi16(static_cast<short>(unit));
        const auto at = [&](const char16_t* q) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
            return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(units, wanted)));
        };
        for (; end - p >= 8; p += 8) {
            if (const unsigned mask = at(p); mask != 0) {
                return static_cast<std::size_t>(p - begin) +
                       static_cast<std::size_t>(__builtin_ctz(mask)) / 2;
            }
        }
        if (p == end) {
            return s.size();
        }
        // The last eight units, overlapping those already read.
        const char16_t* const last = end - 8;
        const unsigned mask = at(last) >> (2 * (p - last));
        return mask == 0 ? s.size()
                         : static_cast<std::size_t>(p - begin) +
                               static_cast<std::size_t>(__builtin_ctz(mask)) / 2;
    }
#endif
    for (; p != end; ++p) {
        if (*p == unit) {
            break;
        }
    }
    return static_cast<std::size_t>(p - begin);
}

// What reading a decimal integer as wcstol does in base 10 met: leading white space, an optional
// sign, digits up to the first other character; 0 without digits; clamped to the int range.
struct IntReading {
    int value = 0;
    // Digits (at least one) with nothing but white space around them and the sign: the value is
    // what is written, unless it is clamped.
    bool plain = false;
    // The digits give a value outside the int range; `value` is then its limit.
    bool clamped = false;
};
IntReading ReadInt(CStringView s);
inline int ParseInt(CStringView s) {
    return ReadInt(s).value;
}

// A decimal integer as a command line or a query writes one: an optional "+" or "-", then
// digits and nothing else, in the int range; nothing otherwise ("+-1", " 1", "1x", "").
std::optional<int> ParsePlainInt(std::string_view s);

// "%d"
CString FormatInt(int value);

// An ASCII text as UTF-16, one unit per byte.
CString FromAscii(std::string_view ascii);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string ToUtf8(CStringView s);
// UTF-8 to UTF-16; every byte that is not part of a valid sequence becomes U+FFFD.
CString FromUtf8(std::string_view s);

// File names are bytes on Linux. These two convert them to and from UTF-16 reversibly: a byte
// that is not part of a valid UTF-8 sequence is kept as the lone surrogate U+DC80 + (byte - 0x80).
CString FromNativeBytes(std::string_view bytes);
std::string ToNativeBytes(CStringView s);

// The count and the noun that fits it, for messages: "1 route", "2 routes".
std::string Plural(std::size_t n, std::string_view one, std::string_view many);

// Appends the UTF-16LE bytes of `s` (no order mark) to `out`.
void AppendUtf16LE(std::string& out, CStringView s);

} // namespace text

// Cuts `text` at every occurrence of `separator` into `out` (empty fields kept). Returns the number
// of elements of `out` afterwards; returns 0 and leaves `out` untouched when `text` or `separator`
// is empty.
int Split(const CString& text, std::vector<CString>& out, CStringView separator);
// The same, giving views of `text`.
int Split(CStringView text, std::vector<CStringView>& out, CStringView separator);
