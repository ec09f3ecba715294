#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>

namespace vantorel::testing {

/// Runs the event loop until `condition` holds or `timeoutMs` pass, and says whether it holds.
/// The loop blocks in the system's wait between checks instead of sleeping, so the web engine,
/// whose browser side runs on this thread, goes on at full speed while a test waits for it.
template <typename Condition>
bool waitUntil(Condition condition, int timeoutMs)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer check;
    check.setInterval(5);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    check.start();
    deadline.start(timeoutMs);
    loop.exec();
    return condition();
}

} // namespace vantorel::testing
