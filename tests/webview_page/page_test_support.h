#pragma once

#include "core/debug_log.h"
#include "platform/url_launcher.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

// Helpers the page host's tests share: the unit tests over a scripted view and the end-to-end
// tests with real views.
namespace vantorel::testing {

/// Records the addresses the app hands to the system.
class RecordingLauncher : public UrlLauncher
{
public:
    bool launch(const QUrl& address) override
    {
        launched.append(address);
        return true;
    }
    QList<QUrl> launched;
};

/// Captures the lines of the process-wide debug log while it lives.
class LogCapture
{
public:
    LogCapture()
        : m_lines(std::make_shared<QStringList>())
    {
        DebugLog::instance().flush();
        auto lines = m_lines;
        m_previous = DebugLog::instance().setSink([lines](const QString& line) { lines->append(line); });
    }
    ~LogCapture()
    {
        DebugLog::instance().flush();
        DebugLog::instance().setSink(m_previous);
    }
    QStringList lines()
    {
        DebugLog::instance().flush();
        return *m_lines;
    }

private:
    std::shared_ptr<QStringList> m_lines;
    DebugLog::Sink m_previous;
};

/// Runs `task` to its end on the event loop (at most `timeoutMs`) and gives its result, or
/// throws what it threw.
template <typename T>
T finish(QCoro::Task<T> task, int timeoutMs = 5000)
{
    std::exception_ptr error;
    bool done = false;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    auto run = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                result.emplace(true);
            } else {
                result.emplace(co_await std::move(task));
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto running = run();
    QDeadlineTimer deadline(timeoutMs);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!done)
        throw std::runtime_error("The task did not finish in time.");
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace vantorel::testing
