#include "network/TextFile.h"

#include "base/DevicePath.h"
#include "base/Utf8.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBufferSize = std::size_t(1) << 18;
constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';

// Windows-1258 for the bytes 0x80-0xFF; positions the code page leaves undefined keep their value.
constexpr char16_t kCp1258[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x02C6, 0x2030, 0x008A, 0x2039, 0x0152, 0x008D, 0x008E, 0x008F, // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x02DC, 0x2122, 0x009A, 0x203A, 0x0153, 0x009D, 0x009E, 0x0178, // 98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, // A0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // B0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, // B8
    0x00C0, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x00C5, 0x00C6, 0x00C7, // C0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x0300, 0x00CD, 0x00CE, 0x00CF, // C8
    0x0110, 0x00D1, 0x0309, 0x00D3, 0x00D4, 0x01A0, 0x00D6, 0x00D7, // D0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x01AF, 0x0303, 0x00DF, // D8
    0x00E0, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x00E5, 0x00E6, 0x00E7, // E0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x0301, 0x00ED, 0x00EE, 0x00EF, // E8
    0x0111, 0x00F1, 0x0323, 0x00F3, 0x00F4, 0x01A1, 0x00F6, 0x00F7, // F0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x01B0, 0x20AB, 0x00FF, // F8
};

// read() until `n` bytes or the end; a failed read counts as the end. Returns the bytes read.
std::size_t ReadFully(int fd, unsigned char* into, std::size_t n, bool& failed) {
    std::size_t got = 0;
    failed = false;
    while (got < n) {
        const ssize_t r = ::read(fd, into + got, n - got);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r < 0) {
            failed = true;
            break;
        }
        if (r == 0) {
            break;
        }
        got += static_cast<std::size_t>(r);
    }
    return got;
}

} // namespace

TextFile::TextFile() = default;

TextFile::~TextFile() {
    Close();
}

bool TextFile::Open(const CString& path) {
    Close();
    const std::string native = device::ToNativePath(path);
    // Non-blocking so that a FIFO cannot stall the open; only regular files are route files.
    m_hFile = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_hFile < 0) {
        return false;
    }
    struct stat st {};
    if (::fstat(m_hFile, &st) != 0 || !S_ISREG(st.st_mode)) {
        Close();
        return false;
    }
    if (!m_buf) {
        m_buf = std::make_unique_for_overwrite<unsigned char[]>(kBufferSize);
    }
    m_pos = 0;
    m_len = 0;
    m_atEnd = false;
    bool failed = false;
    const std::size_t got = ReadFully(m_hFile, m_buf.get(), 2, failed);
    if (failed) {
        Close();
        return false;
    }
    if (got == 2 &&
        ((m_buf[0] == 0xFF && m_buf[1] == 0xFE) || (m_buf[0] == 0xFE && m_buf[1] == 0xFF))) {
        m_bUnicode = 1;
        m_bigEndian = m_buf[0] == 0xFE;
        m_checkUtf8Mark = false;
    } else {
        // Single-byte text: the bytes just read are the start of the text.
        m_bUnicode = 0;
        m_bigEndian = false;
        m_len = got;
        m_checkUtf8Mark = true;
        m_atEnd = got < 2;
    }
    return true;
}

void TextFile::Close() {
    if (m_hFile >= 0) {
        ::close(m_hFile);
    }
    m_hFile = -1;
    m_pos = 0;
    m_len = 0;
    m_atEnd = true;
}

// Makes at least `wanted` unread bytes available where the file still has them. Returns false
// when fewer remain (the end of the file, or a read error, which counts as the end).
bool TextFile::Fill(std::size_t wanted) {
    while (m_len - m_pos < wanted) {
        if (m_atEnd) {
            return false;
        }
        if (m_pos > 0) {
            std::memmove(m_buf.get(), m_buf.get() + m_pos, m_len - m_pos);
            m_len -= m_pos;
            m_pos = 0;
        }
        const ssize_t r = ::read(m_hFile, m_buf.get() + m_len, kBufferSize - m_len);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            m_atEnd = true;
            return m_len - m_pos >= wanted;
        }
        m_len += static_cast<std::size_t>(r);
    }
    return true;
}

bool TextFile::ReadLine(CString& line) {
    line.clear();
    if (m_hFile < 0) {
        return false;
    }
    return m_bUnicode ? ReadWide(line) : ReadSingleByte(line);
}

bool TextFile::ReadWide(CString& line) {
    for (;;) {
        if (!Fill(2)) {
            // A half unit left at the end of an odd-length file is dropped.
            m_pos = m_len;
            return !line.empty();
        }
        const unsigned char* p = m_buf.get() + m_pos;
        const std::size_t units = (m_len - m_pos) / 2;
        const int hi = m_bigEndian ? 0 : 1;
        const int lo = 1 - hi;
        std::size_t i = 0;
        char16_t u = 0;
        for (; i < units; ++i) {
            u = static_cast<char16_t>((p[2 * i + hi] << 8) | p[2 * i + lo]);
            if (u == kCR || u == kLF) {
                break;
            }
        }
        const std::size_t old = line.size();
        line.resize(old + i);
        for (std::size_t k = 0; k < i; ++k) {
            line[old + k] = static_cast<char16_t>((p[2 * k + hi] << 8) | p[2 * k + lo]);
        }
        if (i == units) {
            m_pos += 2 * units;
            continue;
        }
        m_pos += 2 * (i + 1);
        if (u == kCR && Fill(2)) {
            const unsigned char* q = m_buf.get() + m_pos;
            if (static_cast<char16_t>((q[hi] << 8) | q[lo]) == kLF) {
                m_pos += 2;
            }
        }
        return true;
    }
}

bool TextFile::ReadSingleByte(CString& line) {
    if (m_checkUtf8Mark) {
        m_checkUtf8Mark = false;
        if (Fill(3) && m_buf[m_pos] == 0xEF && m_buf[m_pos + 1] == 0xBB &&
            m_buf[m_pos + 2] == 0xBF) {
            m_pos += 3;
        }
    }
    for (;;) {
        if (!Fill(1)) {
            return !line.empty();
        }
        // Plain ASCII runs are copied in one go.
        const unsigned char* p = m_buf.get() + m_pos;
        const std::size_t avail = m_len - m_pos;
        std::size_t i = 0;
        while (i < avail && p[i] < 0x80 && p[i] != '\r' && p[i] != '\n') {
            ++i;
        }
        line.append(p, p + i);
        m_pos += i;
        if (i == avail) {
            continue;
        }
        const unsigned char b = p[i];
        if (b == '\n') {
            ++m_pos;
            return true;
        }
        if (b == '\r') {
            ++m_pos;
            if (Fill(1) && m_buf[m_pos] == '\n') {
                ++m_pos;
            }
            return true;
        }
        // A byte of 0x80 or above: a UTF-8 sequence when the bytes form one, else Windows-1258.
        Fill(4);
        char32_t cp = 0;
        const std::size_t len = utf8::Decode(m_buf.get() + m_pos, m_len - m_pos, cp);
        if (len == 0) {
            line.push_back(kCp1258[m_buf[m_pos] - 0x80]);
            ++m_pos;
        } else {
            utf8::AppendCodePoint(line, cp);
            m_pos += len;
        }
    }
}
