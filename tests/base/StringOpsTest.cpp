// The exact meanings of the string operations the loader relies on.
#include "base/StringOps.h"

#include "base/DevicePath.h"
#include "testing/TestSupport.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

// Pins down how text is split, trimmed, tested for white space, read as an int, searched for a
// code unit and converted between encodings, and how device paths become native ones. The larger
// tables follow one pattern: a case struct feeds a parameterized fixture, whose single body runs
// once for each listed instance. The other tests keep their inputs inside the body. The device
// path test also depends on environment variables, which it sets itself, so the order of its steps
// matters.
struct SplitCase {
    const char* name;
    CString text;
    CString separator;
    int count;
    // What the array holds after the call, which for a count of 0 is what it held before.
    std::vector<CString> fields;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SplitCase; otherwise a failure would print the struct's raw bytes.
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class SplitFields : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitFields, CutsAtEverySeparator) {
    const SplitCase& c = GetParam();
    // Starts non-empty to tell replacing from appending: "A--B" must leave just its three fields,
    // while an empty text must leave this element in place.
    std::vector<CString> out = {u"untouched"};
    EXPECT_EQ(Split(c.text, out, c.separator), c.count);
    EXPECT_EQ(out, c.fields);
}

// The count is one more than the separators found: "a::b::" is cut at units 1 and 4, giving "a",
// "b" and an empty rest, so 3. An empty text or separator gives 0 instead.
INSTANTIATE_TEST_SUITE_P(
    Split, SplitFields,
    ::testing::Values(SplitCase{"NumberAndStops", u"12\tA-B", u"\t", 2, {u"12", u"A-B"}},
                      SplitCase{"NoSeparatorGivesTheWholeText", u"A", u"-", 1, {u"A"}},
                      SplitCase{"EmptyFieldInTheMiddle", u"A--B", u"-", 3, {u"A", u"", u"B"}},
                      SplitCase{"LeadingSeparator", u"-A", u"-", 2, {u"", u"A"}},
                      SplitCase{"TrailingSeparator", u"A-", u"-", 2, {u"A", u""}},
                      SplitCase{"SeparatorAlone", u"-", u"-", 2, {u"", u""}},
                      SplitCase{"FieldsAreNotTrimmed", u" A , B ", u",", 2, {u" A ", u" B "}},
                      SplitCase{"LongerSeparator", u"a::b::", u"::", 3, {u"a", u"b", u""}},
                      SplitCase{"EmptyTextLeavesTheArray", u"", u"-", 0, {u"untouched"}},
                      SplitCase{"EmptySeparatorLeavesTheArray", u"A-B", u"", 0, {u"untouched"}}),
    testsupport::CaseName());

struct TrimCase {
    const char* name;
    CString in;
    CString left;
    // Expected from trimming the end of `in` itself, not of `left`.
    CString right;
};

void PrintTo(const TrimCase& c, std::ostream* os) {
    *os << c.name;
}

class Trim : public ::testing::TestWithParam<TrimCase> {};

TEST_P(Trim, RemovesWhiteSpaceAtOneEndOrBoth) {
    CString left = GetParam().in;
    CString right = GetParam().in;
    text::TrimLeft(left);
    text::TrimRight(right);
    EXPECT_EQ(left, GetParam().left);
    EXPECT_EQ(right, GetParam().right);
    // Trimming the end of the left-trimmed text gives the expected result for both ends, so the
    // table needs no third column: " \tA B\t " becomes "A B\t ", then "A B".
    CString both = left;
    text::TrimRight(both);
    EXPECT_EQ(text::Trimmed(GetParam().in), both);
}

INSTANTIATE_TEST_SUITE_P(
    StringOps, Trim,
    ::testing::Values(TrimCase{"SpacesAndTabs", u" \tA B\t ", u"A B\t ", u" \tA B"},
                      TrimCase{"LineEndsVerticalTabFormFeed", u"\r\n\v\fA\f\v\n\r", u"A\f\v\n\r",
                               u"\r\n\v\fA"},
                      TrimCase{"UnicodeWhiteSpace", u"\u00A0\u3000\u2009A\u202F\u0085\u1680",
                               u"A\u202F\u0085\u1680", u"\u00A0\u3000\u2009A"},
                      TrimCase{"WhiteSpaceOnly", u" \t\u00A0 ", u"", u""},
                      TrimCase{"ZeroWidthSpaceIsNotWhiteSpace", u"\u200BA\uFEFF", u"\u200BA\uFEFF",
                               u"\u200BA\uFEFF"},
                      TrimCase{"Empty", u"", u"", u""}),
    testsupport::CaseName());

// Every code unit against the Unicode White_Space list: the test that sorts a unit out quickly
// (a letter of a city's names) must not lose one of the spaces above it, nor take a letter.
TEST(StringOps, WhiteSpaceIsExactlyUnicodeWhiteSpace) {
    // Each of these fits in one 16-bit unit, so the loop below meets them all.
    const std::vector<char32_t> spaces = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,
                                          0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                          0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028,
                                          0x2029, 0x202F, 0x205F, 0x3000};
    // The counter is wider than a code unit because a char16_t would wrap from 0xFFFF to 0 and the
    // loop would never end.
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        const bool listed = std::find(spaces.begin(), spaces.end(), c) != spaces.end();
        EXPECT_EQ(text::IsWhiteSpace(static_cast<char16_t>(c)), listed)
            << "unit " << static_cast<unsigned>(c);
    }
}

struct IntCase {
    const char* name;
    CString text;
    int value;
    // Whether the number, with optional white space around it, is the whole text. Independent of
    // `clamped`: a number too large can still be plain.
    bool plain;
    // Set when the number lies outside int and `value` is the nearest limit; a text that is
    // exactly INT_MAX leaves it false.
    bool clamped;
};

void PrintTo(const IntCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadInt : public ::testing::TestWithParam<IntCase> {};

TEST_P(ReadInt, ReadsLikeWcstolClampedToInt) {
    const IntCase& c = GetParam();
    const text::IntReading reading = text::ReadInt(c.text);
    EXPECT_EQ(reading.value, c.value);
    EXPECT_EQ(reading.plain, c.plain);
    EXPECT_EQ(reading.clamped, c.clamped);
    // ParseInt gives the same value without the flags, so "12A" is 12 and "x7" is 0.
    EXPECT_EQ(text::ParseInt(c.text), c.value);
}

// The limit depends on the sign: 2147483648 is clamped when positive but fits after a minus.
// Leading zeros do not count towards it.
INSTANTIATE_TEST_SUITE_P(
    StringOps, ReadInt,
    ::testing::Values(
        IntCase{"Plain", u"12", 12, true, false}, IntCase{"LeadingZeros", u"007", 7, true, false},
        IntCase{"WhiteSpaceAround", u" \t 5\u00A0 ", 5, true, false},
        IntCase{"Plus", u"+9", 9, true, false}, IntCase{"Minus", u"-3", -3, true, false},
        IntCase{"MinusZero", u"-0", 0, true, false},
        IntCase{"StopsAtALetter", u"12A", 12, false, false},
        IntCase{"StopsAtInnerWhiteSpace", u"1 2", 1, false, false},
        IntCase{"NoDigits", u"x7", 0, false, false}, IntCase{"Empty", u"", 0, false, false},
        IntCase{"SignAlone", u"-", 0, false, false},
        IntCase{"SpaceAfterSign", u"- 4", 0, false, false},
        IntCase{"IntMax", u"2147483647", INT_MAX, true, false},
        IntCase{"JustAboveIntMax", u"2147483648", INT_MAX, true, true},
        IntCase{"PlusJustAboveIntMax", u"+2147483648", INT_MAX, true, true},
        IntCase{"IntMin", u"-2147483648", INT_MIN, true, false},
        IntCase{"IntMinWithLeadingZeros", u"-0002147483648", INT_MIN, true, false},
        IntCase{"JustBelowIntMin", u"-2147483649", INT_MIN, true, true},
        IntCase{"FarBeyond", u"99999999999999999999999999", INT_MAX, true, true},
        IntCase{"FarBelowThenText", u"-99999999999999999999999999x", INT_MIN, false, true},
        IntCase{"NonAsciiDigitsAreNotDigits", u"\u0663", 0, false, false},
        IntCase{"FullwidthDigitsAreNotDigits", u"\uFF11\uFF12", 0, false, false}),
    testsupport::CaseName());

// Numbers as a command line or a query gives them: a sign and digits, nothing around them.
TEST(StringOps, ParsePlainIntTakesOnlyASignAndDigits) {
    // Stricter than ReadInt, which reads "12A" as 12 and clamps 2147483648: here both give no
    // value.
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"12", 12},
        {"+9", 9},
        {"-3", -3},
        {"007", 7},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", std::nullopt},
        {"+-1", std::nullopt},
        {"-+1", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"12A", std::nullopt},
        {"1.0", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::ParsePlainInt(c.text), c.value) << '"' << c.text << '"';
    }
}

// Every length around the eight units read at once, the unit at every place, and none.
TEST(StringOps, FindUnitAtEveryPlace) {
    for (std::size_t length = 0; length <= 40; ++length) {
        // A missing unit is reported as the length, not as npos.
        EXPECT_EQ(text::FindUnit(CString(length, u'a'), u'-'), length);
        for (std::size_t at = 0; at < length; ++at) {
            CString with(length, u'a');
            with[at] = u'-';
            if (at > 0) {
                with[at - 1] = char16_t(0x2D00); // shares its low byte with the hyphen
            }
            with += u'-'; // a later one does not count
            EXPECT_EQ(text::FindUnit(with, u'-'), at) << "length " << length;
            // The view ends just before the hyphen, so the answer must be its own length even
            // though the next unit in memory would match.
            EXPECT_EQ(text::FindUnit(CStringView(with).substr(0, at), u'-'), at);
        }
    }
}

TEST(StringOps, Utf8ConversionsAndNativeNames) {
    using testsupport::U;
    EXPECT_EQ(text::ToUtf8(u"Bến xe \U0001F68C"), "B\xE1\xBA\xBFn xe \xF0\x9F\x9A\x8C");
    // The "b" keeps the two surrogates from forming a pair, so each becomes its own U+FFFD. The
    // expected literal is split because "\xBDb" would read as one longer hex escape.
    EXPECT_EQ(text::ToUtf8(CString{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)}),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
    EXPECT_EQ(text::FromUtf8("a\xFF"
                             "b"),
              u"a\uFFFDb");
    // A file name that is not UTF-8 comes back byte for byte.
    const std::string raw = "Th\xE0nh ph\xF4.txt";
    // Unlike FromUtf8, this pair must lose nothing: E0 and F4 are not valid UTF-8 here, yet both
    // have to return unchanged.
    EXPECT_EQ(text::ToNativeBytes(text::FromNativeBytes(raw)), raw);
    EXPECT_EQ(text::FromNativeBytes("Huế"), U("Huế"));
    // The magnitude of INT_MIN does not fit in an int, so negating it first would overflow.
    EXPECT_EQ(text::FormatInt(INT_MIN), u"-2147483648");
}

// The variable is set for the first calls and removed before the last, so the card's folder has to
// be looked up afresh rather than remembered.
TEST(DevicePath, StorageCardAndPlainPaths) {
    ::setenv("NALVO_STORAGE_CARD", "/media/card", 1);
    EXPECT_EQ(device::ToNativePath(u"\\Storage Card\\Di.txt"), "/media/card/Di.txt");
    EXPECT_EQ(device::ToNativePath(u"\\Storage Card\\Data\\Huế.txt"), "/media/card/Data/Huế.txt");
    EXPECT_EQ(device::ToNativePath(u"\\usr\\share\\a.txt"), "/usr/share/a.txt");
    // A path starting with a slash is already native, and its backslash is an ordinary character
    // of the file name.
    EXPECT_EQ(device::ToNativePath(u"/tmp/a\\b.txt"), "/tmp/a\\b.txt");
    EXPECT_EQ(device::ToNativePath(u"rel/a.txt"), "rel/a.txt");
    ::unsetenv("NALVO_STORAGE_CARD");
    ::setenv("HOME", "/home/traveller", 1);
    // Without the variable, the card is a folder of that name under HOME.
    EXPECT_EQ(device::ToNativePath(u"\\Storage Card\\Ve.txt"),
              "/home/traveller/Storage Card/Ve.txt");
}

} // namespace
