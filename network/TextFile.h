#pragma once

#include "base/CString.h"

#include <cstddef>
#include <memory>

// Line reader for route files: UTF-16 after a byte-order mark, otherwise single-byte text
// (UTF-8 where the bytes form it, Windows-1258 for every other byte). Reads in large blocks;
// a line is returned without its line end (LF, CR LF, or a CR alone).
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
    void Close();

    bool IsOpen() const { return m_hFile >= 0; }
    bool IsUnicode() const { return m_bUnicode != 0; }

private:
    bool Fill(std::size_t wanted);
    bool ReadWide(CString& line);
    bool ReadSingleByte(CString& line);

    int m_hFile = -1;   // file descriptor; -1 when closed
    int m_bUnicode = 0; // 1: 16-bit units after an order mark; 0: one byte per character
    bool m_bigEndian = false;
    bool m_atEnd = false; // no more bytes will come from the file
    bool m_checkUtf8Mark = false;
    std::unique_ptr<unsigned char[]> m_buf;
    std::size_t m_pos = 0; // next unread byte in m_buf
    std::size_t m_len = 0; // bytes held in m_buf
};
