#pragma once

#include "base/CString.h"

#include <string>
#include <string_view>
#include <vector>

// The string operations the route loader and the answers rely on, with their exact meanings.
namespace text {

// Unicode White_Space: the characters that TrimLeft, TrimRight and Trimmed remove. A route
// file's line and each of its stop names are trimmed of these.
bool IsWhiteSpace(char16_t c);

// `s` without the white space at its start and end; white space inside stays.
CStringView Trimmed(CStringView s);
void TrimLeft(CString& s);
void TrimRight(CString& s);

// Decimal integer as wcstol reads it in base 10 (leading white space, optional sign, digits up to
// the first other character; 0 without digits), clamped to the int range.
int ParseInt(CStringView s);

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

} // namespace text

// Cuts `text` at every occurrence of `separator` into `out` (empty fields kept). Returns the number
// of elements of `out` afterwards; returns 0 and leaves `out` untouched when `text` or `separator`
// is empty.
int Split(const CString& text, std::vector<CString>& out, CStringView separator);
// The same, giving views of `text`.
int Split(CStringView text, std::vector<CStringView>& out, CStringView separator);
