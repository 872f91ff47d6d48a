#include "server/LogWriter.h"

#include <cerrno>
#include <unistd.h>

namespace server {

void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

LogWriter::LogWriter(int fd, std::chrono::milliseconds gather, std::size_t maxPending)
    : m_fd(fd), m_gather(gather), m_maxPending(maxPending), m_thread([this] { Run(); }) {}

LogWriter::~LogWriter() {
    Stop();
}

void LogWriter::Line(std::string_view line) {
    std::unique_lock lock(m_mutex);
    m_room.wait(lock, [this] { return m_pending.size() < m_maxPending || m_stopped; });
    if (m_stopped) {
        lock.unlock();
        std::string whole(line);
        whole += '\n';
        WriteAll(m_fd, whole);
        return;
    }
    m_pending.append(line);
    m_pending += '\n';
    const bool wake = m_idle;
    m_idle = false;
    lock.unlock();
    if (wake) {
        m_wake.notify_one();
    }
}

void LogWriter::Stop() {
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void LogWriter::Run() {
    std::string batch;
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_pending.empty()) {
            if (m_stop) {
                break;
            }
            m_idle = true;
            m_wake.wait(lock, [this] { return !m_idle || m_stop; });
            m_idle = false;
            continue;
        }
        batch.swap(m_pending);
        lock.unlock();
        m_room.notify_all();
        WriteAll(m_fd, batch);
        batch.clear();
        lock.lock();
        // Lines gather for a moment before the next write; a stop does not wait for it.
        m_wake.wait_for(lock, m_gather, [this] { return m_stop; });
    }
    // Under the lock that saw nothing pending: a line given from here on is written by its
    // caller, none is left behind.
    m_stopped = true;
    lock.unlock();
    m_room.notify_all();
}

} // namespace server
