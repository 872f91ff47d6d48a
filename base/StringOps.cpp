/*
 * Implements trimming, integer reading, UTF-8/UTF-16 conversion and splitting. The conversions
 * share one encoder and one decoder, and each public function passes in only what to do with a
 * lone surrogate or an invalid byte. ReadInt is lenient and reports what it met, while
 * ParsePlainInt accepts the whole text or nothing. The functions share no state, so they can be
 * called in any order.
 */
#include "base/StringOps.h"

#include "base/Utf8.h"

#include <charconv>
#include <climits>

namespace text {

// Meant for units from U+0085 up: an ASCII space or tab gives false here, and IsWhiteSpace settles
// those before calling.
bool IsWhiteSpaceAbove0x84(char16_t c) {
    switch (c) {
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

void TrimLeft(CString& s) {
    std::size_t n = 0;
    while (n < s.size() && IsWhiteSpace(s[n])) {
        ++n;
    }
    s.erase(0, n);
}

void TrimRight(CString& s) {
    std::size_t n = s.size();
    while (n > 0 && IsWhiteSpace(s[n - 1])) {
        --n;
    }
    s.resize(n);
}

IntReading ReadInt(CStringView s) {
    std::size_t i = 0;
    while (i < s.size() && IsWhiteSpace(s[i])) {
        ++i;
    }
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    // Accumulate as a negative magnitude so that INT_MIN needs no special case.
    long long value = 0;
    bool saturated = false;
    const std::size_t firstDigit = i;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
        // Once past the limit the arithmetic stops, so `value` cannot overflow however many digits
        // follow. The loop still consumes them, because `plain` looks at what comes after the last
        // digit.
        if (!saturated) {
            value = value * 10 - (s[i] - u'0');
            if (value < static_cast<long long>(INT_MIN)) {
                saturated = true;
            }
        }
    }
    IntReading reading;
    // "12 " is plain; "12x" reads 12 but is not, and "- 5" reads 0 because no digit follows the
    // sign.
    reading.plain = i > firstDigit && Trimmed(s.substr(i)).empty();
    if (saturated) {
        reading.value = negative ? INT_MIN : INT_MAX;
        reading.clamped = true;
    } else if (negative) {
        reading.value = static_cast<int>(value);
    } else if (value < -static_cast<long long>(INT_MAX)) {
        reading.value = INT_MAX;
        reading.clamped = true;
    } else {
        reading.value = static_cast<int>(-value);
    }
    return reading;
}

CString FormatInt(int value) {
    return FromAscii(std::to_string(value));
}

CString FromAscii(std::string_view ascii) {
    return CString(ascii.begin(), ascii.end());
}

namespace {

// UTF-16 to UTF-8; `onLone` writes what an unpaired surrogate becomes.
template <typename OnLoneSurrogate>
std::string EncodeUtf16(CStringView s, OnLoneSurrogate onLone) {
    std::string out;
    out.reserve(s.size() + s.size() / 2);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t u = s[i];
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
        } else if (!utf8::IsSurrogate(u)) {
            utf8::Encode(out, u);
        } else if (utf8::IsHighSurrogate(u) && i + 1 < s.size() && utf8::IsLowSurrogate(s[i + 1])) {
            utf8::Encode(out, utf8::CombineSurrogates(u, s[i + 1]));
            ++i;
        } else {
            // Reached by a low surrogate with no high one before it, or a high one with no low one
            // after it.
            onLone(out, u);
        }
    }
    return out;
}

template <typename OnInvalidByte>
CString DecodeUtf8(std::string_view s, OnInvalidByte onInvalid) {
    CString out;
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    std::size_t i = 0;
    while (i < s.size()) {
        char32_t cp = 0;
        const std::size_t len = utf8::Decode(p + i, s.size() - i, cp);
        if (len == 0) {
            out.push_back(onInvalid(p[i]));
            // Skipping a single byte lets decoding pick up again at the next valid sequence.
            ++i;
        } else {
            utf8::AppendCodePoint(out, cp);
            i += len;
        }
    }
    return out;
}

} // namespace

CString FromUtf8(std::string_view s) {
    return DecodeUtf8(s, [](unsigned char) { return u'\uFFFD'; });
}

CString FromNativeBytes(std::string_view bytes) {
    // Decode accepts every byte below 0x80, so `b` is at least 0x80 and the result lies in U+DC80
    // to U+DCFF: 0xE9 becomes U+DCE9, which ToNativeBytes turns back into 0xE9. The decoder emits
    // a high surrogate only with its own low one, so a kept byte is never mistaken for half of a
    // pair.
    return DecodeUtf8(bytes, [](unsigned char b) { return static_cast<char16_t>(0xDC00 + b); });
}

std::string ToUtf8(CStringView s) {
    return EncodeUtf16(s, [](std::string& out, char16_t) { utf8::Encode(out, 0xFFFD); });
}

std::string ToNativeBytes(CStringView s) {
    return EncodeUtf16(s, [](std::string& out, char16_t u) {
        if (u >= 0xDC80 && u <= 0xDCFF) {
            out.push_back(static_cast<char>(u - 0xDC00)); // a byte kept from a non-UTF-8 name
        } else {
            utf8::Encode(out, 0xFFFD);
        }
    });
}

std::string Plural(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

void AppendUtf16LE(std::string& out, CStringView s) {
    for (const char16_t c : s) {
        // Shifting and masking give the low byte first on any machine: U+1EA1 becomes A1 1E.
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
}

std::optional<int> ParsePlainInt(std::string_view s) {
    const char* first = s.data();
    const char* const last = s.data() + s.size();
    // std::from_chars takes a "-" but no "+", so the plus is skipped by hand; "+-1" would
    // otherwise pass as -1.
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-') {
            return std::nullopt;
        }
    }
    int value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    // Overflow and missing digits show in `ec`, trailing characters in `end`.
    if (ec != std::errc() || end != last || first == last) {
        return std::nullopt;
    }
    return value;
}

} // namespace text

namespace {

template <typename Piece>
int SplitInto(CStringView text, std::vector<Piece>& out, CStringView separator) {
    if (text.empty() || separator.empty()) {
        return 0;
    }
    // Cleared only after the check above, so empty input leaves the old elements. `text` must not
    // view an element of `out`, which is destroyed here.
    out.clear();
    // The separators of route files are one unit long; searching for a unit is the fast path.
    auto next = [&](std::size_t from) {
        return separator.size() == 1 ? text.find(separator[0], from) : text.find(separator, from);
    };
    std::size_t start = 0;
    for (std::size_t at = next(0); at != CStringView::npos; at = next(start)) {
        out.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    // The rest after the last separator is added even when empty: "a--b-" cut at "-" gives "a",
    // "", "b", "" and returns 4.
    out.emplace_back(text.substr(start));
    return static_cast<int>(out.size());
}

} // namespace

int Split(const CString& text, std::vector<CString>& out, CStringView separator) {
    return SplitInto(CStringView(text), out, separator);
}

int Split(CStringView text, std::vector<CStringView>& out, CStringView separator) {
    return SplitInto(text, out, separator);
}
