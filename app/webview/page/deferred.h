#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace vantorel {

/// A value that arrives later, awaited by one coroutine. The first resolve() or reject() wins;
/// the waiter resumes from the event loop, never from inside the caller, so whoever settles
/// it (an event handler, a destructor) is not re-entered.
template <typename T>
class Deferred
{
public:
    Deferred()
        : m_state(std::make_shared<State>())
    { }

    void resolve(T value) const
    {
        if (m_state->settled)
            return;
        m_state->settled = true;
        m_state->value = std::move(value);
        wake();
    }

    void reject(std::exception_ptr error) const
    {
        if (m_state->settled)
            return;
        m_state->settled = true;
        m_state->error = std::move(error);
        wake();
    }

    bool isSettled() const { return m_state->settled; }

    auto operator co_await() const
    {
        struct Awaiter
        {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept { return state->settled && !state->waking; }
            void await_suspend(std::coroutine_handle<> handle) { state->waiter = handle; }
            T await_resume()
            {
                if (state->error)
                    std::rethrow_exception(state->error);
                return std::move(*state->value);
            }
        };
        return Awaiter{m_state};
    }

private:
    struct State
    {
        std::optional<T> value;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
        bool settled = false;
        bool waking = false;
    };

    void wake() const
    {
        m_state->waking = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state = m_state] {
                state->waking = false;
                if (auto waiter = std::exchange(state->waiter, nullptr))
                    waiter.resume();
            },
            Qt::QueuedConnection);
    }

    std::shared_ptr<State> m_state;
};

} // namespace vantorel
