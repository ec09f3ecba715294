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
        , timer_(new QTimer(this))
    {
        timer_->setTimerType(Qt::PreciseTimer);
        connect(timer_, &QTimer::timeout, this, &Timer::timeout);
    }

    void start(std::chrono::milliseconds interval) override
    {
        timer_->start(std::max(interval, std::chrono::milliseconds::zero()));
    }
    void stop() override { timer_->stop(); }
    void setSingleShot(bool singleShot) override { timer_->setSingleShot(singleShot); }
    bool isSingleShot() const override { return timer_->isSingleShot(); }
    bool isActive() const override { return timer_->isActive(); }
    std::chrono::milliseconds interval() const override { return timer_->intervalAsDuration(); }

private:
    QTimer* timer_;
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
