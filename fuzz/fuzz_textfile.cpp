// Bytes as a route file, read line by line in every mode, against a reading of the same bytes
// done here the plain way: the lines, their count and the end must agree exactly.
//
// Input: a flags byte, an offset byte, then the text. Flags: bits 0-1 the mode (FuzzSupport.h);
// bits 2, 4 and 5 all set put a long run of filler before the text so that the text straddles
// the reader's block boundary (offset moves it; only one input in eight pays for it); bit 3 reads a
// few lines, then reopens the same reader on the text in the next mode and reads it all again.
#include "fuzz/FuzzSupport.h"
#include "network/TextFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using fuzz::Fail;
using fuzz::Require;

// The reader's block size. Should it change, the filler still puts the text far into the file,
// only no longer right at a boundary.
constexpr std::size_t kBlock = std::size_t(1) << 18;

// Windows-1258 where it differs from Latin-1; the positions it leaves undefined keep their value.
char16_t Cp1258(unsigned char b) {
    struct Change {
        unsigned char byte;
        char16_t unit;
    };
    static constexpr Change kChanges[] = {
        {0x80, 0x20AC}, {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026},
        {0x86, 0x2020}, {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030}, {0x8B, 0x2039},
        {0x8C, 0x0152}, {0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D},
        {0x95, 0x2022}, {0x96, 0x2013}, {0x97, 0x2014}, {0x98, 0x02DC}, {0x99, 0x2122},
        {0x9B, 0x203A}, {0x9C, 0x0153}, {0x9F, 0x0178}, {0xC3, 0x0102}, {0xCC, 0x0300},
        {0xD0, 0x0110}, {0xD2, 0x0309}, {0xD5, 0x01A0}, {0xDD, 0x01AF}, {0xDE, 0x0303},
        {0xE3, 0x0103}, {0xEC, 0x0301}, {0xF0, 0x0111}, {0xF2, 0x0323}, {0xF5, 0x01A1},
        {0xFD, 0x01B0}, {0xFE, 0x20AB},
    };
    for (const Change& c : kChanges) {
        if (c.byte == b) {
            return c.unit;
        }
    }
    return b;
}

// One code point from the UTF-8 bytes at s[i...], or 0 when they do not form a well-formed
// sequence (overlong, surrogate, beyond U+10FFFF, cut short).
std::size_t Utf8Sequence(const std::string& s, std::size_t i, char32_t& cp) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t length = 0;
    char32_t least = 0;
    if ((b & 0xE0) == 0xC0) {
        length = 2;
        least = 0x80;
        cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3;
        least = 0x800;
        cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        length = 4;
        least = 0x10000;
        cp = b & 0x07;
    } else {
        return 0;
    }
    if (s.size() - i < length) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return length;
}

CString DecodeSingleByte(const std::string& bytes) {
    CString out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        char32_t cp = 0;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
        } else if (const std::size_t n = Utf8Sequence(bytes, i, cp); n > 0) {
            if (cp >= 0x10000) {
                out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
                out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
            } else {
                out.push_back(static_cast<char16_t>(cp));
            }
            i += n;
        } else {
            out.push_back(Cp1258(b));
            ++i;
        }
    }
    return out;
}

// Cuts units at LF, CR LF and a lone CR; a last piece counts only when it is not empty.
template <typename Unit>
std::vector<std::basic_string<Unit>> CutLines(const std::basic_string<Unit>& units) {
    std::vector<std::basic_string<Unit>> lines;
    std::size_t from = 0;
    while (from < units.size()) {
        const std::size_t end =
            units.find_first_of(std::basic_string<Unit>{Unit('\r'), Unit('\n')}, from);
        if (end == std::basic_string<Unit>::npos) {
            lines.push_back(units.substr(from));
            break;
        }
        lines.push_back(units.substr(from, end - from));
        from = end + 1;
        if (units[end] == Unit('\r') && from < units.size() && units[from] == Unit('\n')) {
            ++from;
        }
    }
    return lines;
}

bool Is16Bit(const std::string& file) {
    return file.size() >= 2 &&
           ((file[0] == '\xFF' && file[1] == '\xFE') || (file[0] == '\xFE' && file[1] == '\xFF'));
}

// The lines of `file` read the plain way. Line ends are single bytes (or units) that never occur
// inside a UTF-8 sequence, so single-byte text is cut first and decoded line by line.
std::vector<CString> ExpectedLines(const std::string& file) {
    std::vector<CString> lines;
    if (Is16Bit(file)) {
        const bool bigEndian = file[0] == '\xFE';
        CString units;
        for (std::size_t i = 2; i + 1 < file.size(); i += 2) {
            const auto a = static_cast<unsigned char>(file[i]);
            const auto b = static_cast<unsigned char>(file[i + 1]);
            units.push_back(static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a));
        }
        return CutLines(units);
    }
    const std::string text = file.rfind("\xEF\xBB\xBF", 0) == 0 ? file.substr(3) : file;
    for (const std::string& bytes : CutLines(text)) {
        lines.push_back(DecodeSingleByte(bytes));
    }
    return lines;
}

// Reads up to `limit` lines and checks them against `expected` from its start.
std::size_t ReadAndCompare(TextFile& reader, const std::vector<CString>& expected,
                           std::size_t limit) {
    CString line = u"left over";
    std::size_t n = 0;
    for (; n < limit; ++n) {
        if (!reader.ReadLine(line)) {
            Require(line.empty(), "ReadLine at the end leaves the line empty");
            break;
        }
        if (n >= expected.size()) {
            Fail("more lines than the file holds", fuzz::Show(line));
        }
        if (line != expected[n]) {
            Fail("line " + std::to_string(n + 1) + " differs",
                 "expected: " + fuzz::Show(expected[n]) + "\nread:     " + fuzz::Show(line));
        }
    }
    return n;
}

void CheckFile(TextFile& reader, const CString& path, const std::string& file) {
    Require(reader.Open(path), "a regular file opens");
    Require(reader.IsUnicode() == Is16Bit(file), "the first bytes decide the mode");
    const std::vector<CString> expected = ExpectedLines(file);
    const std::size_t n = ReadAndCompare(reader, expected, expected.size() + 1);
    if (n != expected.size()) {
        Fail("fewer lines than the file holds",
             std::to_string(n) + " read, " + std::to_string(expected.size()) + " expected");
    }
    CString line = u"x";
    Require(!reader.ReadLine(line) && line.empty(), "the end stays the end");
    reader.Close();
    Require(!reader.IsOpen() && !reader.ReadLine(line), "a closed reader reads nothing");

    // Whole lines at a time: each view cut at its own line ends gives the same lines.
    Require(reader.Open(path), "a regular file opens again");
    std::vector<CString> inBlocks;
    CStringView text;
    while (reader.ReadLines(text)) {
        Require(!text.empty(), "ReadLines gives a line at least");
        for (CString& cut : CutLines(CString(text))) {
            inBlocks.push_back(std::move(cut));
        }
    }
    Require(text.empty(), "ReadLines at the end leaves the view empty");
    if (inBlocks != expected) {
        Fail("ReadLines gives other lines", std::to_string(inBlocks.size()) + " read, " +
                                                std::to_string(expected.size()) + " expected");
    }
    reader.Close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::Input input(data, size, 2);
    const std::uint8_t flags = input.Flags();
    std::string file(fuzz::Prefix(fuzz::ModeOf(flags)));
    if ((flags & 0x34) == 0x34) {
        // Filler without line ends in every mode (0x20 0x20 is one unit in 16-bit mode).
        file.append(kBlock - 300 + input.Header(1), ' ');
    }
    file += input.Text();

    static fuzz::MemoryFile memory;
    memory.Write(file);
    TextFile reader;
    if ((flags & 8) == 0) {
        CheckFile(reader, memory.Path(), file);
        return 0;
    }

    // Part of the file, then the same reader on the text in the next mode: nothing of the first
    // reading (mode, byte order, order-mark check, buffered bytes) may leak into the second.
    Require(reader.Open(memory.Path()), "a regular file opens");
    ReadAndCompare(reader, ExpectedLines(file), 1 + (input.Header(1) & 3));
    const auto next = static_cast<std::uint8_t>((flags + 1) & 3);
    std::string other(fuzz::Prefix(fuzz::ModeOf(next)));
    other += input.Text();
    static fuzz::MemoryFile second;
    second.Write(other);
    CheckFile(reader, second.Path(), other);
    return 0;
}
