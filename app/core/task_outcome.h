#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

namespace vantorel {

/// What an awaited task ended with: its value, or the failure it threw.
template <typename T>
struct TaskOutcome
{
    std::optional<T> value;
    std::exception_ptr failure;
};

/// Awaits `task` and hands back its value or its failure, so that the caller decides after the
/// wait (with its own checks of what is still current) what a failure means.
template <typename T>
QCoro::Task<TaskOutcome<T>> taskOutcome(QCoro::Task<T> task)
{
    TaskOutcome<T> outcome;
    try {
        outcome.value.emplace(co_await std::move(task));
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

} // namespace vantorel
