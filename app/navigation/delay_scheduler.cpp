/*
 * Starts a single-shot QTimer per callback, bound to its context, so deleting the context first
 * cancels the call.
 */
#include "navigation/delay_scheduler.h"

#include <QTimer>

namespace vantorel {

void QtDelayScheduler::schedule(QObject* context, std::chrono::milliseconds delay, std::function<void()> callback)
{
    QTimer::singleShot(delay, context, std::move(callback));
}

QtDelayScheduler& QtDelayScheduler::shared()
{
    static QtDelayScheduler scheduler;
    return scheduler;
}

} // namespace vantorel
