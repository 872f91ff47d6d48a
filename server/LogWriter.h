#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace server {

// Lines for a log file descriptor (the server's stderr), written by a thread of its own: giving
// a line costs an append to memory instead of a system call, and a busy server's lines reach
// the file in batches, a write every `gather` at most. An idle writer is woken by the first
// line, so that a line alone still shows at once. Every line is written whole, in the order
// the lines were given; Stop (and the destructor) returns once every line given before it has
// been written, and a line given after it is written at once.
//
// Start it after the signals that a process waits for are blocked: its thread inherits the mask.
class LogWriter {
public:
    explicit LogWriter(int fd, std::chrono::milliseconds gather = std::chrono::milliseconds(10),
                       std::size_t maxPending = std::size_t{4} << 20);
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // Adds `line` and a line end. Waits while `maxPending` bytes are already waiting for a
    // file that takes them more slowly than they come, rather than growing without bound.
    void Line(std::string_view line);
    void Stop();

private:
    void Run();

    const int m_fd;
    const std::chrono::milliseconds m_gather;
    const std::size_t m_maxPending;
    std::mutex m_mutex;
    std::condition_variable m_wake; // the writer: a line came while it was idle, or Stop
    std::condition_variable m_room; // callers waiting for the pending lines to be taken
    std::string m_pending;
    bool m_idle = false;    // the writer waits for a first line
    bool m_stop = false;    // Stop was called
    bool m_stopped = false; // the writer has written its last batch and ended
    std::thread m_thread;
};

// Writes all of `bytes` to `fd`, going on after a partial write or an interruption; gives up
// on any other error (a log that cannot be written must not stop the program).
void WriteAll(int fd, std::string_view bytes);

} // namespace server
