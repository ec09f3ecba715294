#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>
#include <variant>

namespace vantorel::testing {

// What became of a task: its value or its exception, once the event loop has run it.
template <typename T>
struct Settled
{
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    bool finished = false;
    std::optional<Value> value;
    std::exception_ptr error;

    // Rethrows the task's exception, so QVERIFY_THROWS_EXCEPTION can name its type.
    void rethrow() const
    {
        if (error)
            std::rethrow_exception(error);
    }
};

// Runs the event loop until `task` has finished (or `timeoutMs` passed) and reports how.
template <typename T>
Settled<T> settle(QCoro::Task<T> task, int timeoutMs = 5000)
{
    Settled<T> outcome;
    auto watch = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                outcome.value = std::monostate{};
            } else {
                outcome.value = co_await task;
            }
        } catch (...) {
            outcome.error = std::current_exception();
        }
        outcome.finished = true;
    };
    auto watcher = watch();
    const QDeadlineTimer deadline(timeoutMs);
    while (!outcome.finished && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return outcome;
}

} // namespace vantorel::testing
