#pragma once

#include "base/CString.h"

#include <string>
#include <string_view>
#include <vector>

// The string operations the route loader and the answers rely on, with their exact meanings.
namespace text {

// Unicode White_Space: the characters that TrimLeft and TrimRight remove.
bool IsWhiteSpace(char16_t c);

void TrimLeft(CString& s);
void TrimRight(CString& s);

// Replaces every occurrence of `from` by `to`; an empty `from` changes nothing. Returns the count.
int Replace(CString& s, CStringView from, CStringView to);

// Index of the first occurrence of `sub` at or after `start`, or -1. A null `sub`, a negative
// start or a start beyond the length give -1; an empty `sub` is found at `start`.
int Find(const CString& s, const char16_t* sub, int start);
int Find(const CString& s, CStringView sub, int start);

// Substring of `count` units from `first`; negative values count as 0, the result is cut at the
// end.
CString Mid(const CString& s, int first, int count);
CString Mid(const CString& s, int first);

// Decimal integer as wcstol reads it in base 10 (leading white space, optional sign, digits up to
// the first other character; 0 without digits), clamped to the int range.
int ParseInt(CStringView s);

// "%d"
CString FormatInt(int value);

// Concatenation of ASCII/UTF-16 literals without a detour through std::string.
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
