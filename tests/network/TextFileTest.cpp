// Line reading in every mode: order marks, line ends, decoding, and block boundaries.
#include "network/TextFile.h"

#include "base/StringOps.h"
#include "testing/TestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

using testsupport::TempDir;
using testsupport::U;

namespace {

// Checks that the text reader gives the same lines whether asked for one line at a time or for
// blocks of whole lines. Two helpers collect the lines each way, and the tests compare both
// results with written tables or, for random texts, with a plain splitter that looks at one
// character at a time. Longer texts are written in both UTF-16 byte orders and as bytes, so that
// every way of decoding meets the block boundaries. A caller opens a file, reads until the call
// returns false, and may then close it or open another.
std::vector<CString> ReadAll(const std::string& path) {
    TextFile file;
    std::vector<CString> lines;
    if (!file.Open(text::FromNativeBytes(path))) {
        ADD_FAILURE() << "cannot open " << path;
        return lines;
    }
    CString line = u"stale";
    while (file.ReadLine(line)) {
        lines.push_back(line);
    }
    EXPECT_TRUE(line.empty()) << "the final, failing ReadLine must leave the line empty";
    file.Close();
    return lines;
}

// The same file read with ReadLines, each view cut at its line ends: a view must hold whole lines
// only, so that cutting each one alone gives the lines of ReadLine.
std::vector<CString> ReadAllInBlocks(const std::string& path) {
    TextFile file;
    std::vector<CString> lines;
    if (!file.Open(text::FromNativeBytes(path))) {
        ADD_FAILURE() << "cannot open " << path;
        return lines;
    }
    // Starts with text in it, so that the check after the loop shows that the failing call cleared
    // the view.
    CStringView text = u"stale";
    while (file.ReadLines(text)) {
        EXPECT_FALSE(text.empty()) << "a view that ReadLines gives holds a line at least";
        while (!text.empty()) {
            // Gives the length of the view when no line end is left, as for a last line without
            // one.
            const std::size_t end = TextFile::FindLineEnd(text);
            lines.emplace_back(text.substr(0, end));
            std::size_t next = end;
            if (next < text.size()) {
                // CR LF is one line end of two units, while a CR or LF alone is one of one unit.
                // In "A\r\nB" the end is at 1 and next becomes 3, which leaves "B". The size is
                // tested before the unit after a CR is read, as the CR may be the last one of the
                // view.
                next += text[next] == u'\r' && next + 1 < text.size() && text[next + 1] == u'\n'
                            ? 2
                            : 1;
            }
            text.remove_prefix(next);
        }
    }
    EXPECT_TRUE(text.empty()) << "the final, failing ReadLines must leave the view empty";
    file.Close();
    return lines;
}

struct LinesCase {
    const char* name;
    // The raw bytes of the file, order mark included.
    std::string bytes;
    std::vector<CString> lines;
};

void PrintTo(const LinesCase& c, std::ostream* os) {
    *os << c.name;
}

// Takes int values because a braced list of char would reject values such as 0xFE as narrowing
// where char is signed.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) {
        out.push_back(static_cast<char>(v));
    }
    return out;
}

// The order mark of little-endian UTF-16; a file that starts with it is decoded as 16-bit units.
const std::string kMark = "\xFF\xFE";

std::vector<LinesCase> LinesCases() {
    using testsupport::Utf16LE;
    // The leading bytes choose the mode: FF FE or FE FF means UTF-16, and other files are read as
    // UTF-8 or, when the bytes are not valid UTF-8, as Windows-1258. C3 28 is no UTF-8 sequence,
    // so its bytes are read singly as Ă and an opening bracket. In BigEndianMark, 1E BF is ế, 00
    // 0A the line end and 00 42 the B.
    return {
        {"Utf16LineEndsAndLastLineWithoutEnd", kMark + Utf16LE("A\r\nB\nC"), {u"A", u"B", u"C"}},
        {"AsciiGivesTheSameLines", "A\r\nB\nC", {u"A", u"B", u"C"}},
        {"EmptyFile", "", {}},
        {"EmptyUtf16File", kMark, {}},
        {"CrLfCrLfIsAnEmptyLine", "A\r\n\r\nB", {u"A", u"", u"B"}},
        {"LoneCrEndsTheLineAndKeepsTheNextCharacter", "A\rB\n", {u"A", u"B"}},
        {"LoneCrInUtf16", kMark + Utf16LE("A\rB\r\nC"), {u"A", u"B", u"C"}},
        {"CrAtTheEnd", "A\r", {u"A"}},
        {"LfAtTheEndGivesNoExtraLine", "A\n", {u"A"}},
        {"EmptyLinesKept", "\n\n", {u"", u""}},
        {"OrderMarkIsNotText", kMark + Utf16LE("Bến"), {u"Bến"}},
        {"BigEndianMark", Bytes({0xFE, 0xFF, 0x1E, 0xBF, 0x00, 0x0A, 0x00, 0x42}), {u"ế", u"B"}},
        {"OddLengthDropsTheHalfUnit", kMark + Bytes({0x41, 0x00, 0x42}), {u"A"}},
        {"Utf16UnpairedSurrogatesKept",
         kMark + Bytes({0x00, 0xD8, 0x41, 0x00, 0x00, 0xDC}),
         {CString{char16_t(0xD800), u'A', char16_t(0xDC00)}}},
        {"Utf8Decoded", "B\xE1\xBA\xBFn xe\n", {u"Bến xe"}},
        {"Utf8MarkDropped",
         "\xEF\xBB\xBF"
         "Chợ\n",
         {u"Chợ"}},
        {"Utf8FourByteSequence", "\xF0\x9F\x9A\x8C", {u"\U0001F68C"}},
        {"Windows1258ForOtherBytes", "B\xEAn \xD0\xF2", {u"Bên Đ\u0323"}},
        {"InvalidUtf8FallsBackBytewise", "\xC3\x28", {u"Ă("}},
        {"Utf8SurrogateIsNotUtf8", "\xED\xA0\x80", {u"í\u00A0€"}},
        {"OverlongIsNotUtf8", "\xC0\xAF", {u"À¯"}},
        {"TruncatedUtf8AtTheEnd", "x\xE1\xBA", {u"xáº"}},
        {"NulCharactersKept", std::string("A\0B\n", 4), {CString{u'A', u'\0', u'B'}}},
        {"OneByte", "A", {u"A"}},
        {"OneHighByte", "\xFE", {u"\u20AB"}},
        {"TwoBytesNoMark", "AB", {u"AB"}},
        {"ThreeBytesMarkAndHalfUnit", kMark + "A", {}},
    };
}

class ReadLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(ReadLines, GivesTheLines) {
    TempDir dir;
    const std::string path = dir.Write("f.txt", GetParam().bytes);
    EXPECT_EQ(ReadAll(path), GetParam().lines);
    EXPECT_EQ(ReadAllInBlocks(path), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(TextFile, ReadLines, ::testing::ValuesIn(LinesCases()),
                         testsupport::CaseName());

// The line rules, one character at a time, as a reference for the block reader.
std::vector<CString> ReferenceLines(const std::vector<char16_t>& chars) {
    std::vector<CString> lines;
    CString line;
    std::size_t i = 0;
    while (i < chars.size()) {
        const char16_t c = chars[i++];
        if (c == u'\n' || c == u'\r') {
            // The LF after a CR is skipped, so that the pair does not give an extra empty line.
            if (c == u'\r' && i < chars.size() && chars[i] == u'\n') {
                ++i;
            }
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    // Text after the last line end is a line only if there is some: "A\n" gives one line and
    // "A\nB" two.
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

// Random texts near the reader's block size, in both 16-bit byte orders and in UTF-8, so that
// line ends, CR LF pairs and multi-byte sequences fall across block boundaries.
TEST(TextFile, BlockBoundariesKeepTheLineRules) {
    // With a fixed seed, each run makes the same texts, so a failing round can be repeated.
    std::mt19937 random(7);
    const std::vector<char16_t> alphabet = {u'a', u'\r', u'\n', u'ế', u'Đ', u' ', u'\t'};
    TempDir dir;
    for (int round = 0; round < 24; ++round) {
        // From 131,072 up to 393,215 units.
        const std::size_t length = (std::size_t(1) << 17) + random() % (std::size_t(1) << 18);
        std::vector<char16_t> chars(length);
        for (char16_t& c : chars) {
            const auto pick = static_cast<unsigned>(random() % 100);
            // Picks 0 to 79 give 'a'; the other 20 index the alphabet by their remainder by 7. So
            // 85, 92 and 99 give CR, and 86 and 93 give LF: about one unit in twenty is part of a
            // line end, and CR LF pairs arise by chance.
            c = pick < 80 ? u'a' : alphabet[pick % alphabet.size()];
        }
        const CString asText(chars.begin(), chars.end());
        std::string le = kMark;
        std::string be = "\xFE\xFF";
        for (char16_t c : chars) {
            // Low byte first, so ế (U+1EBF) is written as BF 1E; the big-endian text has 1E BF.
            le += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
            be += {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
        }
        const auto expected = ReferenceLines(chars);
        const std::string utf8 = text::ToUtf8(asText);
        // The pairs hold references, so these large strings are not copied for the list.
        for (const auto& [name, bytes] : {std::pair<const char*, const std::string&>{"le.txt", le},
                                          {"be.txt", be},
                                          {"u8.txt", utf8}}) {
            const std::string path = dir.Write(name, bytes);
            EXPECT_EQ(ReadAll(path), expected) << "round " << round << ", " << name;
            EXPECT_EQ(ReadAllInBlocks(path), expected) << "round " << round << ", " << name;
        }
    }
}

// A line that fills the decoded buffer to its last unit or beyond, ending in a character of one,
// three or four bytes or a Windows-1258 byte, then CR LF, a CR alone or LF, and another line or
// the end: the line end is read as such in every mode, also when the file's last bytes are read
// before the buffer has room for them, and the buffer grows for a line longer than itself.
TEST(TextFile, LinesAroundTheBufferSize) {
    TempDir dir;
    // Taken from the reader itself, so the lengths below stay around the boundary if the block
    // size changes.
    const std::size_t block = TextFile::kBlockUnits;
    for (const std::size_t length :
         {block - 3, block - 2, block - 1, block, block + 1, 2 * block + 5}) {
        // The character before the line end: ASCII, UTF-8 of two and four bytes, Windows-1258.
        for (const char* last : {"a", "\xE1\xBA\xBF", "\xF0\x9F\x9A\x8C", "\xE9"}) {
            for (const char* end : {"\r\n", "\r", "\n"}) {
                for (const char* after : {"b", ""}) {
                    const std::string firstLine = std::string(length, 'a') + last;
                    const std::string utf8 = firstLine + end + after;
                    // The byte E9 alone is not UTF-8, so its character is given directly as é, its
                    // meaning in Windows-1258, instead of being converted by U.
                    const CString wide = U(std::string(length, 'a')) +
                                         (last[0] == '\xE9' ? CString(u"é") : U(last)) +
                                         U(std::string(end) + after);
                    std::string le = kMark;
                    std::string be = "\xFE\xFF";
                    for (const char16_t c : wide) {
                        le += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
                        be += {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
                    }
                    // There is always a line end to find, since each choice of end has one.
                    std::vector<CString> expected = {wide.substr(0, wide.find_first_of(u"\r\n"))};
                    // With nothing after the line end, no second line is expected.
                    if (after[0] != 0) {
                        expected.push_back(u"b");
                    }
                    // The two digits after "end" are the length of the line end and whether it
                    // starts with CR: 21 is CR LF, 11 a CR alone and 10 an LF.
                    SCOPED_TRACE(::testing::Message()
                                 << "length " << length << ", last " << std::strlen(last)
                                 << ", end " << std::strlen(end) << (end[0] == '\r') << ", then "
                                 << after);
                    for (const auto& [name, bytes] :
                         {std::pair<const char*, const std::string&>{"byte.txt", utf8},
                          {"le.txt", le},
                          {"be.txt", be}}) {
                        const std::string path = dir.Write(name, bytes);
                        EXPECT_EQ(ReadAll(path), expected) << name;
                        EXPECT_EQ(ReadAllInBlocks(path), expected) << name;
                    }
                }
            }
        }
    }
}

TEST(TextFile, OpenRefusesWhatIsNotARegularFile) {
    TempDir dir;
    TextFile file;
    EXPECT_FALSE(file.Open(text::FromNativeBytes((dir.Path() / "missing.txt").string())));
    EXPECT_FALSE(file.Open(text::FromNativeBytes(dir.Path().string())));
    const std::string fifo = (dir.Path() / "fifo.txt").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(file.Open(text::FromNativeBytes(fifo))) << "a FIFO must neither block nor load";
    EXPECT_FALSE(file.Open(u""));
    // After refused opens there is no file to read, and ReadLine reports that by returning false.
    CString line;
    EXPECT_FALSE(file.ReadLine(line));
}

TEST(TextFile, OpenClosesThePreviousFileAndCloseIsIdempotent) {
    TempDir dir;
    const CString first = text::FromNativeBytes(dir.Write("a.txt", "A1\nA2\n"));
    const CString second =
        text::FromNativeBytes(dir.Write("b.txt", kMark + testsupport::Utf16LE("B1")));
    TextFile file;
    CString line;
    ASSERT_TRUE(file.Open(first));
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_EQ(line, u"A1");
    // Opened without a Close, while A2 is still unread. Reading B1 next shows that no text of the
    // first file is left over, and IsUnicode that the mode was chosen afresh.
    ASSERT_TRUE(file.Open(second));
    EXPECT_TRUE(file.IsUnicode());
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_EQ(line, u"B1");
    EXPECT_FALSE(file.ReadLine(line));
    file.Close();
    // A second Close on a closed file has to do nothing, and reading afterwards gives false.
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.ReadLine(line));
}

} // namespace
