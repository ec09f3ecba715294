#pragma once

#include "core/task_wait.h"

#include <QObject>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The test classes of this binary register here and main runs them one after another.
using PlatformTestFactory = std::function<std::unique_ptr<QObject>()>;

std::vector<PlatformTestFactory>& platformTests();

struct PlatformTestRegistration
{
    explicit PlatformTestRegistration(PlatformTestFactory factory) { platformTests().push_back(std::move(factory)); }
};

#define REGISTER_PLATFORM_TEST(Class)                                                                                  \
    static const PlatformTestRegistration registration##Class([] { return std::make_unique<Class>(); });

/// Captures the lines of the process-wide debug log while it lives.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();

    /// Every line so far (the log is flushed first).
    QStringList lines();
    /// Lines that contain `text`.
    QStringList linesWith(const QString& text);

private:
    std::shared_ptr<QStringList> m_lines;
    std::function<void(const QString&)> m_previous;
};

/// Runs `task` to its end in a nested event loop and gives its result, or throws what it threw.
template <typename T>
T complete(QCoro::Task<T> task)
{
    return vantorel::waitForTask(std::move(task));
}
