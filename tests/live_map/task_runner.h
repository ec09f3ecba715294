#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QtGlobal>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>

namespace vantorel::testing {

/// Lets the event loop run until `condition` holds or `timeoutMs` of real time have passed.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

/// A coroutine started by a test: it runs on while the test lets the event loop run, and its
/// outcome is read with get() or failure<E>().
template <typename T>
class Pending
{
public:
    explicit Pending(QCoro::Task<T> task)
        : m_state(std::make_shared<State>())
    {
        watch(std::move(task), m_state);
    }

    bool isDone() const { return m_state->done; }

    /// The value, after letting the event loop run until the task ends (throws its failure,
    /// or std::runtime_error when it does not end in time).
    auto get(int timeoutMs = 20000)
    {
        finish(timeoutMs);
        if (m_state->error) {
            qCritical("the task failed: %s", describe(m_state->error).c_str());
            std::rethrow_exception(m_state->error);
        }
        if constexpr (!std::is_void_v<T>)
            return std::move(*m_state->value);
    }

    /// The failure of type E the task ended with; std::runtime_error when it ended otherwise.
    template <typename E>
    E failure(int timeoutMs = 20000)
    {
        finish(timeoutMs);
        if (!m_state->error) {
            qCritical("the task succeeded where a failure was expected");
            throw std::runtime_error("the task succeeded where a failure was expected");
        }
        try {
            std::rethrow_exception(m_state->error);
        } catch (const E& error) {
            return error;
        } catch (...) {
            qCritical("the task failed otherwise: %s", describe(m_state->error).c_str());
            throw;
        }
    }

private:
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    struct State
    {
        bool done = false;
        std::optional<Value> value;
        std::exception_ptr error;
    };

    static QCoro::Task<> watch(QCoro::Task<T> task, std::shared_ptr<State> state)
    {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                state->value.emplace();
            } else {
                state->value.emplace(co_await task);
            }
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
    }

    void finish(int timeoutMs)
    {
        if (!waitUntil([this] { return m_state->done; }, timeoutMs)) {
            qCritical("the task did not finish in time");
            throw std::runtime_error("the task did not finish in time");
        }
    }

    static std::string describe(const std::exception_ptr& error)
    {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return e.what();
        } catch (...) {
            return "an exception that is not a std::exception";
        }
    }

    std::shared_ptr<State> m_state;
};

template <typename T>
Pending<T> start(QCoro::Task<T> task)
{
    return Pending<T>(std::move(task));
}

/// Runs a task to its end and returns its value (or throws its failure).
template <typename T>
auto run(QCoro::Task<T> task, int timeoutMs = 20000)
{
    Pending<T> pending(std::move(task));
    return pending.get(timeoutMs);
}

/// Runs a task that must fail with E and returns the failure.
template <typename E, typename T>
E failureOf(QCoro::Task<T> task, int timeoutMs = 20000)
{
    Pending<T> pending(std::move(task));
    return pending.template failure<E>(timeoutMs);
}

} // namespace vantorel::testing
