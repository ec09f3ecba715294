#pragma once

#include "core/debug_log.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <QEventLoop>

#include <algorithm>
#include <exception>
#include <optional>

namespace vantorel::testing {

/// Collects the debug log's lines while it lives and gives the previous sink back after.
class LogCapture
{
public:
    LogCapture()
        : m_previous(DebugLog::instance().setSink([this](const QString& line) { m_lines << line; }))
    { }
    ~LogCapture() { DebugLog::instance().setSink(m_previous); }

    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines()
    {
        DebugLog::instance().flush();
        return m_lines;
    }
    bool contains(const QString& line) { return lines().contains(line); }
    /// Whether any line holds `text` anywhere.
    bool mentions(const QString& text)
    {
        const QStringList all = lines();
        return std::any_of(all.begin(), all.end(), [&](const QString& line) { return line.contains(text); });
    }
    void clear()
    {
        DebugLog::instance().flush();
        m_lines.clear();
    }

private:
    QStringList m_lines;
    DebugLog::Sink m_previous;
};

/// Lets posted events and resumed coroutines run until nothing more is pending.
inline void settle(int rounds = 20)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

namespace detail {
template <typename T>
QCoro::Task<> runToEnd(QCoro::Task<T> task, std::optional<T>& value, std::exception_ptr& failure, bool& done,
                       QEventLoop& loop)
{
    try {
        value.emplace(co_await std::move(task));
    } catch (...) {
        failure = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline QCoro::Task<> runToEnd(QCoro::Task<> task, std::exception_ptr& failure, bool& done, QEventLoop& loop)
{
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    done = true;
    loop.quit();
}
} // namespace detail

/// Runs a task to its end on the event loop and gives its value, or throws its failure.
template <typename T>
T finish(QCoro::Task<T>&& task)
{
    QEventLoop loop;
    std::optional<T> value;
    std::exception_ptr failure;
    bool done = false;
    auto runner = detail::runToEnd(std::move(task), value, failure, done, loop);
    if (!done)
        loop.exec();
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*value);
}

inline void finish(QCoro::Task<>&& task)
{
    QEventLoop loop;
    std::exception_ptr failure;
    bool done = false;
    auto runner = detail::runToEnd(std::move(task), failure, done, loop);
    if (!done)
        loop.exec();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace vantorel::testing
