#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

namespace server {

// A fixed pool of threads taking jobs from a queue of bounded length, so that a burst of
// requests is refused at once rather than left to wait without end.
class WorkQueue {
public:
    using Job = std::function<void()>;

    WorkQueue(unsigned threads, std::size_t capacity) : m_capacity(capacity) {
        for (unsigned i = 0; i < threads; ++i) {
            m_threads.emplace_back([this] {
                pthread_setname_np(pthread_self(), "nalvo-worker");
                Work();
            });
        }
    }
    ~WorkQueue() { Stop(); }
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    // False when the queue is full or stopping; the job is then not run.
    bool TryPush(Job job) {
        {
            const std::lock_guard lock(m_mutex);
            if (m_stopping || m_jobs.size() >= m_capacity) {
                return false;
            }
            m_jobs.push_back(std::move(job));
        }
        m_ready.notify_one();
        return true;
    }

    // Runs what is queued, then joins the threads.
    void Stop() {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_ready.notify_all();
        for (std::thread& t : m_threads) {
            if (t.joinable()) {
                t.join();
            }
        }
    }

    std::size_t Size() const {
        const std::lock_guard lock(m_mutex);
        return m_jobs.size();
    }

private:
    void Work() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                if (m_jobs.empty()) {
                    return;
                }
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }

    const std::size_t m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace server
