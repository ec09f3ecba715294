/*
 * Lets a plain function wait for a coroutine: a wrapper coroutine stores the outcome in the
 * caller's locals, and the caller processes events until done is set. One overload returns a
 * value, the other serves tasks without one.
 */
#pragma once

#include <QCoreApplication>
#include <QEventLoop>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

namespace vantorel::testing {

// Runs the event loop until `task` ends and gives its value or rethrows its exception
// (QCoro's own waitFor never returns when the task throws).
template <typename T>
T waitTask(QCoro::Task<T> task)
{
    bool done = false;
    std::exception_ptr error;
    std::optional<T> value;
    // The wrapper writes through references to this function's locals, which stay alive because
    // the loop below does not end before d is true.
    auto runner = [](QCoro::Task<T> t, bool& d, std::exception_ptr& e, std::optional<T>& v) -> QCoro::Task<> {
        try {
            v.emplace(co_await std::move(t));
        } catch (...) {
            e = std::current_exception();
        }
        // Set last, so the loop cannot end before the value or the error is stored.
        d = true;
    };
    QCoro::Task<> running = runner(std::move(task), done, error, value);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (error)
        std::rethrow_exception(error);
    // With no error, emplace has succeeded, so value is filled here.
    return std::move(*value);
}

inline void waitTask(QCoro::Task<> task)
{
    bool done = false;
    std::exception_ptr error;
    auto runner = [](QCoro::Task<> t, bool& d, std::exception_ptr& e) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            e = std::current_exception();
        }
        d = true;
    };
    QCoro::Task<> running = runner(std::move(task), done, error);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (error)
        std::rethrow_exception(error);
}

} // namespace vantorel::testing
