#include "network/TextFile.h"

#include "base/DevicePath.h"
#include "base/Utf8.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr std::size_t kByteBlock = std::size_t(1) << 16;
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

// `readSome(into, count, done)` (read() or pread() of `count` bytes after the `done` already
// read) until `n` bytes or the end; an interrupted call is made again, a failed one counts as
// the end. Returns the bytes read.
template <typename ReadSome>
std::size_t ReadUntil(unsigned char* into, std::size_t n, bool& failed, ReadSome readSome) {
    std::size_t got = 0;
    failed = false;
    while (got < n) {
        const ssize_t r = readSome(into + got, n - got, got);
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

// read() until `n` bytes or the end; a failed read counts as the end. Returns the bytes read.
std::size_t ReadFully(int fd, unsigned char* into, std::size_t n, bool& failed) {
    return ReadUntil(into, n, failed, [fd](unsigned char* at, std::size_t count, std::size_t) {
        return ::read(fd, at, count);
    });
}

// Position of the first CR or LF among the `n` units at `p`, or n.
std::size_t FindLineEnd(const char16_t* p, std::size_t n) {
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi16(static_cast<short>(kCR));
    const __m128i lf = _mm_set1_epi16(static_cast<short>(kLF));
    for (; i + 8 <= n; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi16(units, cr), _mm_cmpeq_epi16(units, lf))));
        if (mask != 0) {
            return i + static_cast<std::size_t>(__builtin_ctz(mask)) / 2;
        }
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == kCR || p[i] == kLF) {
            break;
        }
    }
    return i;
}

// Widens the run of ASCII bytes at the start of [in, in + n) into `out`; returns its length.
std::size_t WidenAscii(const unsigned char* in, std::size_t n, char16_t* out) {
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        if (_mm_movemask_epi8(bytes) != 0) {
            break;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(bytes, zero));
    }
#endif
    for (; i < n && in[i] < 0x80; ++i) {
        out[i] = in[i];
    }
    return i;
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
    m_size = static_cast<std::size_t>(st.st_size);
    // A buffer grown for a long line of the previous file is not kept.
    if (m_capacity != kBlockUnits) {
        m_units = std::make_unique_for_overwrite<char16_t[]>(kBlockUnits);
        m_capacity = kBlockUnits;
    }
    unsigned char first[2] = {0, 0};
    bool failed = false;
    const std::size_t got = ReadFully(m_hFile, first, 2, failed);
    if (failed) {
        Close();
        return false;
    }
    m_atEnd = false;
    if (got == 2 &&
        ((first[0] == 0xFF && first[1] == 0xFE) || (first[0] == 0xFE && first[1] == 0xFF))) {
        m_bUnicode = 1;
        m_bigEndian = first[0] == 0xFE;
        m_checkUtf8Mark = false;
    } else {
        // Single-byte text: the bytes just read are the start of the text.
        m_bUnicode = 0;
        m_bigEndian = false;
        if (!m_bytes) {
            m_bytes = std::make_unique_for_overwrite<unsigned char[]>(kByteBlock);
        }
        std::memcpy(m_bytes.get(), first, got);
        m_byteLen = got;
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
    m_size = 0;
    m_pos = 0;
    m_len = 0;
    m_scanned = 0;
    m_oddByte = false;
    m_bytePos = 0;
    m_byteLen = 0;
    m_atEnd = true;
}

std::size_t TextFile::ReadSome(unsigned char* into, std::size_t n) {
    for (;;) {
        const ssize_t r = ::read(m_hFile, into, n);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            m_atEnd = true;
            return 0;
        }
        return static_cast<std::size_t>(r);
    }
}

void TextFile::MakeRoom() {
    const std::size_t bytes = 2 * (m_len - m_pos) + (m_oddByte ? 1 : 0);
    if (m_pos > 0) {
        std::memmove(m_units.get(), m_units.get() + m_pos, bytes);
        m_len -= m_pos;
        m_pos = 0;
    }
    // Room for two units at least: a code point beyond U+FFFF takes two.
    if (m_capacity - m_len < 2) {
        auto grown = std::make_unique_for_overwrite<char16_t[]>(2 * m_capacity);
        std::memcpy(grown.get(), m_units.get(), bytes);
        m_units = std::move(grown);
        m_capacity *= 2;
    }
}

bool TextFile::FillUnits() {
    if (m_hFile < 0 || !MoreMayCome()) {
        return false;
    }
    return m_bUnicode ? FillWide() : FillSingleByte();
}

bool TextFile::FillWide() {
    // The units are the file's bytes where its byte order is the machine's.
    const bool swap = m_bigEndian != (std::endian::native == std::endian::big);
    for (;;) {
        MakeRoom();
        auto* bytes = reinterpret_cast<unsigned char*>(m_units.get());
        const std::size_t held = 2 * m_len + (m_oddByte ? 1 : 0);
        const std::size_t got = ReadSome(bytes + held, 2 * m_capacity - held);
        if (got == 0) {
            return false; // a half unit left at the end of an odd-length file is dropped
        }
        const std::size_t total = held + got;
        const std::size_t len = total / 2;
        if (swap) {
            for (std::size_t i = m_len; i < len; ++i) {
                m_units[i] = static_cast<char16_t>((m_units[i] >> 8) | (m_units[i] << 8));
            }
        }
        const bool added = len > m_len;
        m_len = len;
        m_oddByte = total % 2 != 0;
        if (added) {
            return true;
        }
    }
}

bool TextFile::FillSingleByte() {
    const auto readMore = [this] {
        if (m_bytePos > 0) {
            std::memmove(m_bytes.get(), m_bytes.get() + m_bytePos, m_byteLen - m_bytePos);
            m_byteLen -= m_bytePos;
            m_bytePos = 0;
        }
        m_byteLen += ReadSome(m_bytes.get() + m_byteLen, kByteBlock - m_byteLen);
    };
    if (m_checkUtf8Mark) {
        m_checkUtf8Mark = false;
        while (m_byteLen - m_bytePos < 3 && !m_atEnd) {
            readMore();
        }
        if (m_byteLen - m_bytePos >= 3 && m_bytes[m_bytePos] == 0xEF &&
            m_bytes[m_bytePos + 1] == 0xBB && m_bytes[m_bytePos + 2] == 0xBF) {
            m_bytePos += 3;
        }
    }
    for (;;) {
        // A UTF-8 sequence is up to four bytes long: decoded only once all of them are in.
        if (m_byteLen - m_bytePos < 4 && !m_atEnd) {
            readMore();
            continue;
        }
        if (m_bytePos == m_byteLen) {
            return false;
        }
        MakeRoom();
        const unsigned char* in = m_bytes.get() + m_bytePos;
        char16_t* out = m_units.get() + m_len;
        DecodeSingleBytes(in, m_bytes.get() + m_byteLen, out, m_units.get() + m_capacity, m_atEnd);
        const auto produced = static_cast<std::size_t>(out - (m_units.get() + m_len));
        m_bytePos = static_cast<std::size_t>(in - m_bytes.get());
        m_len += produced;
        if (produced > 0) {
            return true;
        }
    }
}

void TextFile::DecodeSingleBytes(const unsigned char*& in, const unsigned char* inEnd,
                                 char16_t*& out, char16_t* outEnd, bool atEnd) {
    while (in != inEnd && out != outEnd) {
        const std::size_t ascii =
            WidenAscii(in,
                       std::min<std::size_t>(static_cast<std::size_t>(inEnd - in),
                                             static_cast<std::size_t>(outEnd - out)),
                       out);
        in += ascii;
        out += ascii;
        if (in == inEnd || out == outEnd) {
            break;
        }
        // A byte of 0x80 or above: a UTF-8 sequence when the bytes form one, else Windows-1258.
        if (inEnd - in < 4 && !atEnd) {
            break;
        }
        char32_t cp = 0;
        const std::size_t len = utf8::Decode(in, static_cast<std::size_t>(inEnd - in), cp);
        if (len == 0) {
            *out++ = kCp1258[*in - 0x80];
            ++in;
        } else if (cp < 0x10000) {
            *out++ = static_cast<char16_t>(cp);
            in += len;
        } else {
            if (outEnd - out < 2) {
                break;
            }
            *out++ = utf8::HighSurrogateOf(cp);
            *out++ = utf8::LowSurrogateOf(cp);
            in += len;
        }
    }
}

std::size_t TextFile::ReadAt(std::size_t offset, unsigned char* into, std::size_t n,
                             bool& failed) const {
    return ReadUntil(into, n, failed,
                     [this, offset](unsigned char* at, std::size_t count, std::size_t done) {
                         return ::pread(m_hFile, at, count, static_cast<off_t>(offset + done));
                     });
}

bool TextFile::ReadLine(CStringView& line) {
    line = CStringView();
    if (m_hFile < 0) {
        return false;
    }
    for (;;) {
        const char16_t* p = m_units.get() + m_pos;
        const std::size_t n = m_len - m_pos;
        const std::size_t i = m_scanned + ::FindLineEnd(p + m_scanned, n - m_scanned);
        if (i < n) {
            // A CR is the first half of a CR LF pair when an LF follows: it must be in.
            if (p[i] == kCR && i + 1 == n && MoreMayCome()) {
                m_scanned = i;
                FillUnits();
                continue;
            }
            line = CStringView(p, i);
            m_pos += i + 1;
            if (p[i] == kCR && m_pos < m_len && m_units[m_pos] == kLF) {
                ++m_pos;
            }
            m_scanned = 0;
            return true;
        }
        m_scanned = n;
        if (!FillUnits()) {
            // The last line, without a line end; nothing when nothing is left.
            line = CStringView(m_units.get() + m_pos, m_len - m_pos);
            m_pos = m_len;
            m_scanned = 0;
            return !line.empty();
        }
    }
}

std::size_t TextFile::FindLineEnd(CStringView text) {
    return ::FindLineEnd(text.data(), text.size());
}

bool TextFile::ReadLines(CStringView& text) {
    text = CStringView();
    if (m_hFile < 0) {
        return false;
    }
    m_scanned = 0;
    const auto isEnd = [](char16_t u) { return u == kCR || u == kLF; };
    for (;;) {
        const char16_t* p = m_units.get() + m_pos;
        const std::size_t n = m_len - m_pos;
        std::size_t cut = n;
        while (cut > 0 && !isEnd(p[cut - 1])) {
            --cut;
        }
        // A CR that ends what is decoded may be the first half of a CR LF pair: its line waits
        // for the units after it.
        if (cut == n && cut > 0 && p[cut - 1] == kCR && MoreMayCome()) {
            --cut;
            while (cut > 0 && !isEnd(p[cut - 1])) {
                --cut;
            }
        }
        if (cut > 0) {
            text = CStringView(p, cut);
            m_pos += cut;
            return true;
        }
        if (!FillUnits()) {
            // The last line, without a line end; nothing when nothing is left.
            text = CStringView(m_units.get() + m_pos, m_len - m_pos);
            m_pos = m_len;
            return !text.empty();
        }
    }
}

bool TextFile::ReadLine(CString& line) {
    CStringView view;
    const bool read = ReadLine(view);
    line.assign(view);
    return read;
}
