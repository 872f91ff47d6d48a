#pragma once

#include "base/CString.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What the fuzz targets share: turning fuzz bytes into a route file in each of the reader's
// modes, a file that lives in memory, and a loud stop when a check fails.
namespace fuzz {

// How a file begins decides how the reader reads it. The first fuzz byte picks one of these
// beginnings (its low two bits), so that every mode is reached whatever the other bytes hold.
enum class Mode { Utf16LE, Utf16BE, Utf8Mark, Bare };

Mode ModeOf(std::uint8_t flags);
// The bytes put before the text: FF FE, FE FF, EF BB BF, or nothing.
std::string_view Prefix(Mode mode);

// The leading bytes of a fuzz input that choose the queries, and the rest, which is the text.
// Inputs shorter than the header read as zeros there, so every input is a valid one.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size, std::size_t headerSize);

    std::uint8_t Flags() const { return Header(0); }
    std::uint8_t Header(std::size_t i) const;
    std::string_view Text() const { return m_text; }
    // The route file: the mode's beginning, then the text.
    std::string File() const;

private:
    std::string m_header;
    std::string_view m_text;
};

// A file in memory (memfd) that the reader opens by its /proc path like any file on disk.
class MemoryFile {
public:
    MemoryFile();
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    void Write(std::string_view bytes);
    const CString& Path() const { return m_path; }

private:
    int m_fd = -1;
    CString m_path;
};

// Prints what went wrong and aborts, so that libFuzzer keeps the input that did it.
[[noreturn]] void Fail(std::string_view what, std::string_view detail = {});
inline void Require(bool ok, std::string_view what) {
    if (!ok) {
        Fail(what);
    }
}

// A text for a failure message: UTF-8, with control characters escaped.
std::string Show(CStringView s);

} // namespace fuzz
