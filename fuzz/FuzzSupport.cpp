/*
 * Turns raw fuzz bytes into a route file and hands it to the reader through a path. Input splits
 * the bytes into header and text, and File puts the beginning chosen by the first header byte
 * before the text. MemoryFile holds the result and can be rewritten for each input. Failed checks
 * and failed system calls end in Fail, which aborts.
 */
#include "fuzz/FuzzSupport.h"

#include "base/StringOps.h"

#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace fuzz {

Mode ModeOf(std::uint8_t flags) {
    return static_cast<Mode>(flags & 3);
}

std::string_view Prefix(Mode mode) {
    switch (mode) {
    case Mode::Utf16LE:
        return "\xFF\xFE";
    case Mode::Utf16BE:
        return "\xFE\xFF";
    case Mode::Utf8Mark:
        return "\xEF\xBB\xBF";
    case Mode::Bare:
        break;
    }
    return {};
}

Input::Input(const std::uint8_t* data, std::size_t size, std::size_t headerSize)
    : m_header(headerSize, '\0') {
    const std::size_t taken = size < headerSize ? size : headerSize;
    for (std::size_t i = 0; i < taken; ++i) {
        m_header[i] = static_cast<char>(data[i]);
    }
    // The text is a view into the caller's bytes, which must outlive this object; the header is a
    // copy.
    m_text = std::string_view(reinterpret_cast<const char*>(data) + taken, size - taken);
}

std::uint8_t Input::Header(std::size_t i) const {
    return i < m_header.size() ? static_cast<std::uint8_t>(m_header[i]) : 0;
}

std::string Input::File() const {
    std::string file(Prefix(ModeOf(Flags())));
    file += m_text;
    return file;
}

MemoryFile::MemoryFile() {
    m_fd = ::memfd_create("nalvo-fuzz", 0);
    if (m_fd < 0) {
        Fail("memfd_create failed");
    }
    // The path is valid only while the descriptor stays open, so only during this object's
    // lifetime.
    m_path = text::FromNativeBytes("/proc/self/fd/" + std::to_string(m_fd));
}

MemoryFile::~MemoryFile() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void MemoryFile::Write(std::string_view bytes) {
    // Without this, a shorter input would keep the tail of the longer one before it.
    if (::ftruncate(m_fd, 0) != 0) {
        Fail("ftruncate failed");
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        // pwrite may take only part of the bytes, so the loop goes on from done.
        const ssize_t n =
            ::pwrite(m_fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n <= 0) {
            Fail("pwrite failed");
        }
        done += static_cast<std::size_t>(n);
    }
}

void Fail(std::string_view what, std::string_view detail) {
    std::fprintf(stderr, "\n*** check failed: %.*s\n", static_cast<int>(what.size()), what.data());
    if (!detail.empty()) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(detail.size()), detail.data());
    }
    std::abort();
}

std::string Show(CStringView s) {
    std::string out;
    for (const char c : text::ToUtf8(s)) {
        // Unsigned, so that UTF-8 bytes from 0x80 up are not negative and escaped as control
        // characters.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace fuzz
