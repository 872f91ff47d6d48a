/*
 * Turns UTF-16 answers into UTF-8 text and carries it to a file descriptor. AnswerWriter holds
 * back a trailing high surrogate or "\r" until the next piece settles it, or Finish does, so
 * Finish must follow the last Write. FdOutput buffers bytes on their way to Drain, which keeps the
 * first error and refuses all output after it. OutputError and OutputFailure turn that error into
 * a message.
 */
#include "apps/nalvo-cli/Output.h"

#include "base/StringOps.h"
#include "base/Utf8.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace cli {

bool AnswerWriter::Write(CStringView piece) {
    if (piece.empty()) {
        return m_out.good();
    }
    // Set before a piece can be held back whole, so that Finish still writes an answer that is one
    // lone surrogate.
    m_any = true;
    // A surrogate pair cut between two pieces is joined again before it becomes UTF-8.
    CString joined;
    if (m_carry != 0) {
        joined.reserve(piece.size() + 1);
        joined.push_back(m_carry);
        joined += piece;
        // The piece now views `joined`, which therefore has to outlive this block.
        piece = joined;
        m_carry = 0;
    }
    if (utf8::IsHighSurrogate(piece.back())) {
        m_carry = piece.back();
        piece.remove_suffix(1);
        if (piece.empty()) {
            return m_out.good();
        }
    }
    m_utf8 = text::ToUtf8(piece);
    std::string written;
    written.reserve(m_utf8.size() + 1);
    // "a\r" then "\nb" gives "a\nb"; "a\r" then "b" gives "a\rb".
    if (m_pendingCr && m_utf8.front() != '\n') {
        written.push_back('\r');
    }
    m_pendingCr = false;
    for (std::size_t i = 0; i < m_utf8.size(); ++i) {
        if (m_utf8[i] == '\r') {
            if (i + 1 == m_utf8.size()) {
                m_pendingCr = true; // the next piece tells whether a "\n" follows
                break;
            }
            if (m_utf8[i + 1] == '\n') {
                continue;
            }
        }
        written.push_back(m_utf8[i]);
    }
    if (!written.empty()) {
        m_last = written.back();
        m_out.write(written.data(), static_cast<std::streamsize>(written.size()));
    }
    return m_out.good();
}

void AnswerWriter::Finish() {
    if (!m_any) {
        return;
    }
    if (m_carry != 0) {
        // An unpaired surrogate at the very end, written as U+FFFD.
        m_carry = 0;
        // The "\r" stood before the surrogate in the answer, so it goes out first.
        if (m_pendingCr) {
            m_out.put('\r');
            m_pendingCr = false;
        }
        m_out << "\xEF\xBF\xBD";
        m_last = '\xBD';
    }
    if (m_pendingCr) {
        m_out.put('\r');
        m_last = '\r';
        m_pendingCr = false;
    }
    if (m_last != '\n') {
        m_out.put('\n');
    }
}

void WriteAnswer(std::ostream& out, CStringView answer) {
    AnswerWriter writer(out);
    writer.Write(answer);
    writer.Finish();
}

void WriteLine(std::ostream& out, std::string_view line) {
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out.put('\n');
}

bool FdOutput::Drain(const char* data, std::size_t size) {
    if (m_error != 0) {
        return false;
    }
    while (size > 0) {
        const ssize_t w = ::write(m_fd, data, size);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            // A write that returns 0 sets no errno; EIO keeps m_error nonzero, which is what stops
            // later writes.
            m_error = w < 0 ? errno : EIO;
            return false;
        }
        data += w;
        size -= static_cast<std::size_t>(w);
    }
    return true;
}

bool FdOutput::FlushBuffer() {
    const auto size = static_cast<std::size_t>(pptr() - pbase());
    // Resetting the pointers leaves the bytes in place for Drain, and the buffer counts as empty
    // even when writing them fails.
    setp(m_buffer, m_buffer + sizeof m_buffer);
    return Drain(m_buffer, size);
}

FdOutput::int_type FdOutput::overflow(int_type c) {
    if (!FlushBuffer()) {
        return traits_type::eof();
    }
    // An eof argument asks for the flush alone; there is no character to store.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int FdOutput::sync() {
    return FlushBuffer() ? 0 : -1;
}

std::streamsize FdOutput::xsputn(const char* s, std::streamsize n) {
    const auto size = static_cast<std::size_t>(n);
    if (size <= static_cast<std::size_t>(epptr() - pptr())) {
        std::memcpy(pptr(), s, size);
        pbump(static_cast<int>(n));
        return n;
    }
    if (!FlushBuffer()) {
        return 0;
    }
    // After the flush the whole buffer is free. A block of its size or larger goes straight to the
    // descriptor, behind the bytes just flushed.
    if (size < sizeof m_buffer) {
        std::memcpy(pptr(), s, size);
        pbump(static_cast<int>(n));
        return n;
    }
    return Drain(s, size) ? n : 0;
}

bool FdOutput::Close() {
    if (m_closed) {
        return m_error == 0;
    }
    m_closed = true;
    const bool flushed = FlushBuffer();
    // A failed flush has already set m_error, and that earlier cause is kept. On Linux the
    // descriptor is released even when close reports EINTR.
    if (::close(m_fd) != 0 && flushed && errno != EINTR) {
        m_error = errno;
    }
    return m_error == 0;
}

std::string OutputFailure(int error) {
    if (error == EPIPE) {
        return {};
    }
    return std::string("nalvo-cli: cannot write the output: ") +
           (error != 0 ? std::strerror(error) : "the stream failed") + "\n";
}

int OutputError(const std::ostream& out) {
    const auto* fd = dynamic_cast<const FdOutput*>(out.rdbuf());
    return fd != nullptr ? fd->Error() : 0;
}

} // namespace cli
