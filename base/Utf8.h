#pragma once

#include "base/CString.h"

#include <cstddef>
#include <string>

// Small UTF-8/UTF-16 building blocks shared by the file reader and the string conversions.
namespace utf8 {

// Decodes one well-formed UTF-8 sequence (no overlong forms, no surrogates, at most U+10FFFF)
// from the `n` bytes at `p`. Returns its length, or 0 when the bytes there are not one.
inline std::size_t Decode(const unsigned char* p, std::size_t n, char32_t& cp) {
    if (n == 0) {
        return 0;
    }
    const unsigned char b0 = p[0];
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    auto cont = [&](std::size_t i) { return i < n && (p[i] & 0xC0) == 0x80; };
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (!cont(1)) {
            return 0;
        }
        cp = (char32_t(b0 & 0x1F) << 6) | (p[1] & 0x3F);
        return 2;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (!cont(1) || !cont(2)) {
            return 0;
        }
        if ((b0 == 0xE0 && p[1] < 0xA0) || (b0 == 0xED && p[1] >= 0xA0)) {
            return 0; // overlong, or a surrogate
        }
        cp = (char32_t(b0 & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) {
            return 0;
        }
        if ((b0 == 0xF0 && p[1] < 0x90) || (b0 == 0xF4 && p[1] >= 0x90)) {
            return 0; // overlong, or beyond U+10FFFF
        }
        cp = (char32_t(b0 & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) |
             (char32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
        return 4;
    }
    return 0;
}

// UTF-16 surrogates: the one place where their arithmetic is written.
inline bool IsHighSurrogate(char32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
inline bool IsLowSurrogate(char32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}
inline bool IsSurrogate(char32_t u) {
    return u >= 0xD800 && u <= 0xDFFF;
}
// The code point of a high surrogate followed by a low one.
inline char32_t CombineSurrogates(char16_t high, char16_t low) {
    return 0x10000 + ((char32_t(high) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
}
// The pair of a code point beyond U+FFFF.
inline char16_t HighSurrogateOf(char32_t cp) {
    return static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
}
inline char16_t LowSurrogateOf(char32_t cp) {
    return static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
}
// The UTF-16 code units a code point takes: two beyond U+FFFF.
inline std::size_t UnitsOf(char32_t cp) {
    return cp < 0x10000 ? 1 : 2;
}

inline void AppendCodePoint(CString& out, char32_t cp) {
    if (UnitsOf(cp) == 1) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        out.push_back(HighSurrogateOf(cp));
        out.push_back(LowSurrogateOf(cp));
    }
}

inline void Encode(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace utf8
