/*
 * Splits a range into chunks that the caller and its helpers claim from one atomic counter, so a
 * fast thread simply takes more of them. The shared state lives on the caller's stack, which is
 * why run() waits for every helper before it returns or rethrows. The mutex guards the helper
 * count and the recorded failure.
 */
#include "core/pool_chunks.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>

namespace vantorel {

namespace {

class Chunks
{
public:
    Chunks(std::size_t count, std::size_t chunk, FunctionRef<void(std::size_t, std::size_t)> read)
        : m_count(count)
        , m_chunk(chunk)
        , m_read(read)
    { }

    void run(int helpers)
    {
        for (int n = 0; n < helpers; ++n) {
            {
                // Counted before the start, or a quick helper could decrement first and the wait
                // below could miss one still running.
                const std::lock_guard lock(m_mutex);
                ++m_running;
            }
            const bool started = QThreadPool::globalInstance()->tryStart([this] {
                work();
                // Notifying under the lock keeps the waiting caller from returning and destroying
                // this object while the helper still uses it.
                const std::lock_guard lock(m_mutex);
                --m_running;
                m_done.notify_all();
            });
            if (!started) {
                const std::lock_guard lock(m_mutex);
                --m_running;
                break;
            }
        }
        work();
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return m_running == 0; });
        if (m_error)
            std::rethrow_exception(m_error);
    }

private:
    static constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

    /// Nothing may leave a helper, nor the caller while helpers still read.
    void work()
    {
        for (;;) {
            // With count 250 and chunk 100 the claims start at 0, 100 and 200; the next, 300, ends
            // the loop.
            const std::size_t first = m_next.fetch_add(1) * m_chunk;
            if (first >= m_count || first > m_stop.load())
                return;
            try {
                m_read(first, std::min(first + m_chunk, m_count));
            } catch (...) {
                const std::lock_guard lock(m_mutex);
                // Chunks before a failed one still run, so a lower failure may arrive later and
                // replaces the one kept.
                if (first < m_failedAt) {
                    m_failedAt = first;
                    m_error = std::current_exception();
                    m_stop.store(first);
                }
                return;
            }
        }
    }

    const std::size_t m_count;
    const std::size_t m_chunk;
    FunctionRef<void(std::size_t, std::size_t)> m_read;
    std::atomic<std::size_t> m_next = 0;
    std::atomic<std::size_t> m_stop = none; // chunks past the first that threw are left
    std::mutex m_mutex;
    std::condition_variable m_done;
    int m_running = 0;
    std::size_t m_failedAt = none;
    std::exception_ptr m_error;
};

} // namespace

void forEachChunk(std::size_t count, std::size_t chunk, int helpers, FunctionRef<void(std::size_t, std::size_t)> read)
{
    // Zero chunks would make `chunks - 1` below wrap around.
    if (count == 0)
        return;
    chunk = std::max<std::size_t>(chunk, 1);
    // Rounded up: 250 places in chunks of 100 make 3, so at most 2 helpers, as the caller works
    // too.
    const std::size_t chunks = (count + chunk - 1) / chunk;
    Chunks(count, chunk, read).run(int(std::min<std::size_t>(std::size_t(std::max(helpers, 0)), chunks - 1)));
}

} // namespace vantorel
