/*
 * Implements the real clock and its timer over QTimer, the system time and the steady clock, plus
 * the parts of Clock that rest on its virtual methods. now() is derived from nowMs() and sleep()
 * from createTimer(), so a simulated clock gets both by overriding those two. Negative delays
 * become zero before a timer starts.
 */
#include "core/clock.h"

#include <QCoro/QCoroSignal>
#include <QTimer>

#include <memory>

namespace vantorel {

namespace {

class SystemTimer final : public Timer
{
public:
    explicit SystemTimer(QObject* parent)
        : Timer(parent)
        , m_timer(new QTimer(this))
    {
        // Qt's default coarse timers may fire about 5% early or late; precise ones aim for the
        // millisecond.
        m_timer->setTimerType(Qt::PreciseTimer);
        connect(m_timer, &QTimer::timeout, this, &Timer::timeout);
    }

    void start(std::chrono::milliseconds interval) override
    {
        m_timer->start(std::max(interval, std::chrono::milliseconds::zero()));
    }
    void stop() override { m_timer->stop(); }
    void setSingleShot(bool singleShot) override { m_timer->setSingleShot(singleShot); }
    bool isSingleShot() const override { return m_timer->isSingleShot(); }
    bool isActive() const override { return m_timer->isActive(); }
    std::chrono::milliseconds interval() const override { return m_timer->intervalAsDuration(); }

private:
    QTimer* m_timer;
};

class SystemClock final : public Clock
{
public:
    qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }

    qint64 monotonicMs() const override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

    Timer* createTimer(QObject* parent) override { return new SystemTimer(parent); }
};

} // namespace

QDateTime Clock::now() const
{
    return QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::UTC);
}

QCoro::Task<> Clock::sleep(std::chrono::milliseconds duration)
{
    // The parentless timer lives in the coroutine frame, so it survives the suspension and is
    // deleted when the coroutine ends.
    const std::unique_ptr<Timer> timer(createTimer(nullptr));
    timer->setSingleShot(true);
    timer->start(std::max(duration, std::chrono::milliseconds::zero()));
    // The timer only fires from the event loop (or FakeClock::advance), after this has connected.
    co_await qCoro(timer.get(), &Timer::timeout);
}

Clock& Clock::system()
{
    static SystemClock clock;
    return clock;
}

} // namespace vantorel
