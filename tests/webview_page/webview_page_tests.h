#pragma once

#include "core/debug_log.h"
#include "core/json.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFloat16>
#include <QTest>
#include <QObject>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

// The test classes of this binary register here and main runs them one after another.
using WebviewPageTestFactory = std::function<std::unique_ptr<QObject>()>;
std::vector<WebviewPageTestFactory>& webviewPageTests();

struct WebviewPageTestRegistration
{
    explicit WebviewPageTestRegistration(WebviewPageTestFactory factory)
    {
        webviewPageTests().push_back(std::move(factory));
    }
};

#define REGISTER_WEBVIEW_PAGE_TEST(Class)                                                                        \
    static const WebviewPageTestRegistration registration##Class([] { return std::make_unique<Class>(); });

/// The platform host every test of this binary runs against.
inline constexpr const char* testPlatformHost = "app.fleet.test";
inline constexpr const char* testOrigin = "https://app.fleet.test";

/// Captures the lines of the process-wide debug log while it lives.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    QStringList lines();

private:
    std::shared_ptr<QStringList> m_lines;
    vantorel::DebugLog::Sink m_previous;
};

/// Lets posted events and zero-delay work run (the page's "after the frame" steps).
void settleEvents();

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

namespace QTest {
template <>
inline char* toString(const vantorel::Json& value)
{
    return qstrdup(value.dump().c_str());
}
template <>
inline char* toString(const std::optional<vantorel::Json>& value)
{
    return qstrdup(value ? value->dump().c_str() : "(none)");
}
} // namespace QTest
