#pragma once

#include "base/CString.h"

#include <cstddef>
#include <memory>

// Line reader for route files: UTF-16 after a byte-order mark, otherwise single-byte text
// (UTF-8 where the bytes form it, Windows-1258 for every other byte). Reads in large blocks,
// decoded into a buffer of UTF-16 units that lines are views of; a line is returned without its
// line end (LF, CR LF, or a CR alone).
class TextFile {
public:
    TextFile();
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // Closes any open file, then opens `path` (a plain path or a device path, see DevicePath.h).
    // False when it is not a readable regular file or its first bytes cannot be read.
    bool Open(const CString& path);
    // Empties `line` and reads the next line into it. False at the end when nothing is left.
    bool ReadLine(CString& line);
    // The same line as a view of the reader's buffer, valid until the next read or Close: a
    // loader that takes what it needs from each line copies nothing else.
    bool ReadLine(CStringView& line);
    // Every whole line decoded so far, with their line ends, as one view of the reader's buffer
    // (valid until the next read or Close): at least one line, the last one ending the file
    // without a line end where it does. Splitting it at each LF, CR LF and lone CR gives the lines
    // ReadLine would, so that a reader of many short lines looks at each unit once. False at the
    // end when nothing is left.
    bool ReadLines(CStringView& text);
    void Close();

    // Reading the open file at any place, for readers that cut it into lines themselves, on
    // several threads at once: up to `n` bytes from `offset` (counted from the file's first
    // byte, whatever was read already), fewer at the end of the file; `failed` tells a read
    // error. The text begins after the order mark in 16-bit mode (at byte 2), at byte 0 in
    // single-byte mode, where a UTF-8 order mark is the reader's to drop.
    std::size_t ReadAt(std::size_t offset, unsigned char* into, std::size_t n, bool& failed) const;
    bool IsBigEndian() const { return m_bigEndian; }
    // Decodes single-byte text from `in` into `out` (UTF-8 where the bytes form it, otherwise
    // Windows-1258), up to `inEnd` or until `outEnd` leaves no room; unless `atEnd`, it stops
    // before a byte of 0x80 or above that has fewer than three bytes after it. Moves `in` and
    // `out` past what it decoded. An output as long as the input always has room.
    static void DecodeSingleBytes(const unsigned char*& in, const unsigned char* inEnd,
                                  char16_t*& out, char16_t* outEnd, bool atEnd);

    // Where the first LF or CR of `text` stands; text.size() when there is none.
    static std::size_t FindLineEnd(CStringView text);

    bool IsOpen() const { return m_hFile >= 0; }
    // The size of the open file in bytes, as it was when it was opened.
    std::size_t SizeInBytes() const { return m_size; }
    bool IsUnicode() const { return m_bUnicode != 0; }

    // Units decoded at once: a line longer than this grows the buffer to hold it whole.
    static constexpr std::size_t kBlockUnits = std::size_t(1) << 15;

private:
    // Decodes more of the file after the units held. False when nothing more comes (the end of
    // the file, or a read error, which counts as the end).
    bool FillUnits();
    bool FillWide();
    bool FillSingleByte();
    // Whether the file or the bytes read from it and not yet decoded may give more units.
    bool MoreMayCome() const { return !m_atEnd || m_bytePos < m_byteLen; }
    // Moves the unread units to the front of the buffer, and doubles it when they fill it.
    void MakeRoom();
    // read() once into `into`; 0 at the end or on an error, after which m_atEnd is set.
    std::size_t ReadSome(unsigned char* into, std::size_t n);

    int m_hFile = -1;   // file descriptor; -1 when closed
    int m_bUnicode = 0; // 1: 16-bit units after an order mark; 0: one byte per character
    bool m_bigEndian = false;
    bool m_atEnd = true; // no more bytes will come from the file
    bool m_checkUtf8Mark = false;
    std::size_t m_size = 0;

    // Decoded units: [m_pos, m_len) not yet returned; of those, the first m_scanned hold no line
    // end. In 16-bit mode the file is read straight into this buffer, and m_oddByte tells that
    // one byte of a unit not yet complete follows the units.
    std::unique_ptr<char16_t[]> m_units;
    std::size_t m_capacity = 0;
    std::size_t m_pos = 0;
    std::size_t m_len = 0;
    std::size_t m_scanned = 0;
    bool m_oddByte = false;

    // Single-byte mode: the bytes read and not yet decoded, [m_bytePos, m_byteLen).
    std::unique_ptr<unsigned char[]> m_bytes;
    std::size_t m_bytePos = 0;
    std::size_t m_byteLen = 0;
};
