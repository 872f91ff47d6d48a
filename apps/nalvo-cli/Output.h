#pragma once

#include "base/CString.h"

#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace cli {

// Writes an answer as UTF-8, piece by piece as it is found: every "\r\n" as "\n" (also when
// the two fall in different pieces), a final "\n" added where missing, nothing at all for an
// empty answer. The bytes are those of WriteAnswer on the pieces joined.
class AnswerWriter {
public:
    explicit AnswerWriter(std::ostream& out) : m_out(out) {}
    // Returns false once the stream has failed: the rest of the answer has nowhere to go.
    bool Write(CStringView piece);
    void Finish();

private:
    std::ostream& m_out;
    std::string m_utf8;
    bool m_pendingCr = false; // a "\r" at the end of the last piece, written or dropped by the next
    char16_t m_carry = 0;     // a high surrogate at the end of the last piece
    bool m_any = false;
    char m_last = '\0';
};

// The answer written at once; AnswerWriter's bytes.
void WriteAnswer(std::ostream& out, CStringView answer);

// One line of text (UTF-8 already), ended by "\n".
void WriteLine(std::ostream& out, std::string_view line);

// The program's standard output as a stream buffer that says why writing failed: the stream
// fails on the first error, and every later write is dropped without another try.
class FdOutput : public std::streambuf {
public:
    explicit FdOutput(int fd) : m_fd(fd) { setp(m_buffer, m_buffer + sizeof m_buffer); }
    ~FdOutput() override = default;
    FdOutput(const FdOutput&) = delete;
    FdOutput& operator=(const FdOutput&) = delete;

    // The errno of the first failed write, 0 while none failed.
    int Error() const { return m_error; }
    // Writes what is buffered and closes the descriptor; false (Error() says why) on failure.
    bool Close();

protected:
    int_type overflow(int_type c) override;
    int sync() override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

private:
    bool Drain(const char* data, std::size_t size);
    bool FlushBuffer();

    int m_fd;
    int m_error = 0;
    bool m_closed = false;
    char m_buffer[1 << 16];
};

// The one line that says the output could not be written, or nothing when the reader simply
// went away (EPIPE: `nalvo-cli stops | head` stops reading, which is no fault). `error` is an
// errno value, 0 when not known.
std::string OutputFailure(int error);

// The errno value of the stream's failure when its buffer is an FdOutput, else 0.
int OutputError(const std::ostream& out);

} // namespace cli
