#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

namespace vantorel {

/// The sentence a hub screen shows for a failure: the server-update sentence for status 404 or
/// 405, a platform failure's own sentence, else `fallback`.
QString nativeHubFailureSentence(const std::exception_ptr& error, const QString& fallback);
/// The HTTP status of a platform failure, or none.
std::optional<int> nativeHubFailureStatus(const std::exception_ptr& error);

/// What an awaited hub call ended with: its value, or the failure it threw.
template <typename T>
struct NativeHubOutcome
{
    std::optional<T> value;
    std::exception_ptr failure;
};

/// Awaits `call` and hands back its value or its failure, so a screen decides after the wait
/// (with its own checks of what is still current) what a failure means.
template <typename T>
QCoro::Task<NativeHubOutcome<T>> nativeHubOutcome(QCoro::Task<T> call)
{
    NativeHubOutcome<T> outcome;
    try {
        outcome.value = co_await call;
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

inline constexpr char16_t nativeHubNeedsServerUpdate[] = u"This feature needs the Vantorel server update.";

} // namespace vantorel
