#pragma once

#include <QObject>

#include <chrono>
#include <functional>

namespace vantorel {

/// Runs a callback once after a delay, unless its context object is gone. Injected wherever
/// something waits, so tests fire the waits by hand instead of sleeping.
class DelayScheduler
{
public:
    virtual ~DelayScheduler() = default;
    virtual void schedule(QObject* context, std::chrono::milliseconds delay, std::function<void()> callback) = 0;
};

/// The delays of the running app, on Qt's timers.
class QtDelayScheduler final : public DelayScheduler
{
public:
    void schedule(QObject* context, std::chrono::milliseconds delay, std::function<void()> callback) override;

    /// The one the app uses when nothing else is injected.
    static QtDelayScheduler& shared();
};

} // namespace vantorel
