#pragma once

#include <QObject>

#include <coroutine>
#include <utility>

namespace vantorel {

/// One coroutine waiting for the next change of an object, resumed from the event loop (once
/// per pass, however many changes came) rather than from inside the signal that reported it,
/// so that the coroutine may destroy the object and its sources freely.
///
/// Qt's signal awaiters do not fit here: a signal emitted twice in one pass queues two
/// resumptions, and the second runs against an awaiter that no longer exists.
class LoopWaiter
{
public:
    explicit LoopWaiter(QObject* context)
        : m_context(context)
    { }

    LoopWaiter(const LoopWaiter&) = delete;
    LoopWaiter& operator=(const LoopWaiter&) = delete;

    struct Next
    {
        LoopWaiter* owner;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { owner->m_waiter = waiter; }
        void await_resume() const noexcept { }
    };

    /// co_await waiter.next() suspends until the next wake().
    Next next() { return Next{this}; }

    void wake()
    {
        if (!m_waiter || m_posted)
            return;
        m_posted = true;
        QMetaObject::invokeMethod(
            m_context,
            [this] {
                m_posted = false;
                if (const std::coroutine_handle<> waiter = std::exchange(m_waiter, {}))
                    waiter.resume();
            },
            Qt::QueuedConnection);
    }

private:
    QObject* m_context;
    std::coroutine_handle<> m_waiter;
    bool m_posted = false;
};

} // namespace vantorel
