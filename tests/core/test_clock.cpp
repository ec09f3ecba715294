#include "core_test_registry.h"

#include "support/core/fake_clock.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <QCoro/QCoroTask>

#include <coroutine>
#include <memory>

using namespace std::chrono_literals;

namespace vantorel {
namespace {

// Resumes the awaiting coroutine from a posted event, as a queued step in real code would.
struct PostedHop
{
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept { }
};

struct TimerSpec
{
    QString name;
    qint64 intervalMs;
    bool singleShot;
};

} // namespace
} // namespace vantorel

Q_DECLARE_METATYPE(vantorel::TimerSpec)

namespace vantorel {

class ClockTest : public QObject
{
    Q_OBJECT

private slots:
    void firesInTimeOrder_data()
    {
        QTest::addColumn<QList<TimerSpec>>("timers");
        QTest::addColumn<qint64>("advanceMs");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("earliest due fires first whatever the start order")
            << QList<TimerSpec>{{"a", 30, true}, {"b", 10, true}, {"c", 20, true}} << qint64(40)
            << QStringList{"b@10", "c@20", "a@30"};
        QTest::newRow("timers due together fire in start order")
            << QList<TimerSpec>{{"a", 10, true}, {"b", 10, true}, {"c", 10, true}} << qint64(10)
            << QStringList{"a@10", "b@10", "c@10"};
        QTest::newRow("a timer due exactly at the end fires, one due later does not")
            << QList<TimerSpec>{{"a", 25, true}, {"b", 26, true}} << qint64(25) << QStringList{"a@25"};
        QTest::newRow("periodic timer fires each time it falls due")
            << QList<TimerSpec>{{"p", 10, false}} << qint64(35) << QStringList{"p@10", "p@20", "p@30"};
        QTest::newRow("periodic and single-shot timers interleave by due time")
            << QList<TimerSpec>{{"p", 10, false}, {"s", 25, true}} << qint64(30)
            << QStringList{"p@10", "p@20", "s@25", "p@30"};
        QTest::newRow("zero-delay single shot fires within an advance of zero")
            << QList<TimerSpec>{{"z", 0, true}} << qint64(0) << QStringList{"z@0"};
    }

    void firesInTimeOrder()
    {
        QFETCH(QList<TimerSpec>, timers);
        QFETCH(qint64, advanceMs);
        QFETCH(QStringList, expected);

        FakeClock clock;
        QObject owner;
        QStringList fired;
        for (const TimerSpec& spec : timers) {
            Timer* timer = clock.createTimer(&owner);
            timer->setSingleShot(spec.singleShot);
            connect(timer, &Timer::timeout, &owner,
                    [&, name = spec.name] { fired << name + '@' + QString::number(clock.monotonicMs()); });
            timer->start(std::chrono::milliseconds(spec.intervalMs));
        }
        clock.advance(std::chrono::milliseconds(advanceMs));
        QCOMPARE(fired, expected);
        QCOMPARE(clock.monotonicMs(), advanceMs);
    }

    void wallClockMovesWithAdvanceAndSetNow()
    {
        FakeClock clock(1'000'000);
        QCOMPARE(clock.nowMs(), qint64(1'000'000));
        QCOMPARE(clock.now(), QDateTime::fromMSecsSinceEpoch(1'000'000, Qt::UTC));
        QCOMPARE(clock.now().timeSpec(), Qt::UTC);

        std::unique_ptr<Timer> timer(clock.createTimer(nullptr));
        timer->setSingleShot(true);
        qint64 wallAtFiring = 0;
        connect(timer.get(), &Timer::timeout, [&] { wallAtFiring = clock.nowMs(); });
        timer->start(100ms);

        clock.advance(40ms);
        QCOMPARE(clock.nowMs(), qint64(1'000'040));
        // A wall-clock jump leaves the monotonic clock and the timers alone.
        clock.setNowMs(5'000'000);
        QCOMPARE(clock.monotonicMs(), qint64(40));
        QCOMPARE(clock.msUntilNextTimer(), qint64(60));
        clock.advance(60ms);
        QCOMPARE(wallAtFiring, qint64(5'000'060));
        QVERIFY(!timer->isActive());
    }

    void timerStartedInsideTimeoutFiresInSameAdvance()
    {
        FakeClock clock;
        QObject owner;
        QStringList fired;
        Timer* first = clock.createTimer(&owner);
        Timer* second = clock.createTimer(&owner);
        Timer* late = clock.createTimer(&owner);
        for (Timer* timer : {first, second, late})
            timer->setSingleShot(true);
        connect(first, &Timer::timeout, &owner, [&] {
            fired << "first@" + QString::number(clock.monotonicMs());
            second->start(5ms);
            late->start(50ms);
        });
        connect(second, &Timer::timeout, &owner, [&] { fired << "second@" + QString::number(clock.monotonicMs()); });
        connect(late, &Timer::timeout, &owner, [&] { fired << "late@" + QString::number(clock.monotonicMs()); });
        first->start(10ms);

        clock.advance(20ms);
        QCOMPARE(fired, (QStringList{"first@10", "second@15"}));
        QVERIFY(late->isActive());
        clock.advance(40ms);
        QCOMPARE(fired, (QStringList{"first@10", "second@15", "late@60"}));
    }

    void stopAndDeleteDuringAdvance_data()
    {
        QTest::addColumn<bool>("deleteInsteadOfStop");
        QTest::newRow("stopped by an earlier timer") << false;
        QTest::newRow("deleted by an earlier timer") << true;
    }

    void stopAndDeleteDuringAdvance()
    {
        QFETCH(bool, deleteInsteadOfStop);
        FakeClock clock;
        QObject owner;
        QStringList fired;
        Timer* killer = clock.createTimer(&owner);
        Timer* victim = clock.createTimer(&owner);
        killer->setSingleShot(true);
        connect(killer, &Timer::timeout, &owner, [&] {
            fired << "killer";
            if (deleteInsteadOfStop)
                delete victim;
            else
                victim->stop();
        });
        connect(victim, &Timer::timeout, &owner, [&] { fired << "victim"; });
        killer->start(10ms);
        victim->start(15ms);

        clock.advance(100ms);
        QCOMPARE(fired, QStringList{"killer"});
        QCOMPARE(clock.activeTimerCount(), 0);
    }

    void periodicTimerStoppingItself()
    {
        FakeClock clock;
        std::unique_ptr<Timer> timer(clock.createTimer(nullptr));
        int ticks = 0;
        connect(timer.get(), &Timer::timeout, [&] {
            if (++ticks == 3)
                timer->stop();
        });
        timer->start(10ms);
        clock.advance(1000ms);
        QCOMPARE(ticks, 3);
        QVERIFY(!timer->isActive());
    }

    void restartMovesTheDueTime()
    {
        FakeClock clock;
        std::unique_ptr<Timer> timer(clock.createTimer(nullptr));
        timer->setSingleShot(true);
        QSignalSpy spy(timer.get(), &Timer::timeout);
        timer->start(10ms);
        clock.advance(8ms);
        timer->start(10ms);
        clock.advance(8ms);
        QCOMPARE(spy.count(), 0);
        clock.advance(2ms);
        QCOMPARE(spy.count(), 1);
    }

    void sleepResumesInDueOrder()
    {
        FakeClock clock;
        QStringList order;
        auto sleeper = [&](QString name, std::chrono::milliseconds duration) -> QCoro::Task<> {
            co_await clock.sleep(duration);
            order << name + '@' + QString::number(clock.monotonicMs());
        };
        auto slow = sleeper("slow", 30ms);
        auto fast = sleeper("fast", 10ms);
        auto tieA = sleeper("tieA", 20ms);
        auto tieB = sleeper("tieB", 20ms);
        clock.advance(29ms);
        QCOMPARE(order, (QStringList{"fast@10", "tieA@20", "tieB@20"}));
        QVERIFY(!slow.isReady());
        clock.advance(1ms);
        QCOMPARE(order, (QStringList{"fast@10", "tieA@20", "tieB@20", "slow@30"}));
        QVERIFY(slow.isReady());
        QCOMPARE(clock.activeTimerCount(), 0);
    }

    void resumedCoroutineRunsOnBeforeNextTimer()
    {
        FakeClock clock;
        QStringList order;
        auto worker = [&]() -> QCoro::Task<> {
            co_await clock.sleep(10ms);
            order << "woke";
            co_await PostedHop{};
            order << "after posted step";
            co_await clock.sleep(5ms);
            order << "second sleep@" + QString::number(clock.monotonicMs());
        };
        std::unique_ptr<Timer> other(clock.createTimer(nullptr));
        other->setSingleShot(true);
        connect(other.get(), &Timer::timeout, [&] { order << "other@" + QString::number(clock.monotonicMs()); });
        auto task = worker();
        other->start(11ms);
        clock.advance(20ms);
        QCOMPARE(order, (QStringList{"woke", "after posted step", "other@11", "second sleep@15"}));
        QVERIFY(task.isReady());
    }

    void refusals()
    {
        FakeClock clock;
        std::unique_ptr<Timer> timer(clock.createTimer(nullptr));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, clock.advance(-1ms));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, timer->start(0ms));
        connect(timer.get(), &Timer::timeout, [&] { clock.advance(1ms); });
        timer->setSingleShot(true);
        timer->start(1ms);
        QVERIFY_THROWS_EXCEPTION(std::logic_error, clock.advance(5ms));
        // The clock stays usable after a refused nested advance.
        clock.advance(1ms);
        QCOMPARE(clock.monotonicMs(), qint64(2));
    }

    void timersOutliveTheirClock()
    {
        auto clock = std::make_unique<FakeClock>();
        std::unique_ptr<Timer> timer(clock->createTimer(nullptr));
        timer->start(10ms);
        clock.reset();
        QVERIFY(!timer->isActive());
        timer->start(10ms);
        timer->stop();
    }

    void systemClockIsRealTime()
    {
        Clock& clock = Clock::system();
        QVERIFY(qAbs(clock.nowMs() - QDateTime::currentMSecsSinceEpoch()) < 1000);
        const qint64 before = clock.monotonicMs();
        std::unique_ptr<Timer> timer(clock.createTimer(nullptr));
        timer->setSingleShot(true);
        QSignalSpy spy(timer.get(), &Timer::timeout);
        timer->start(5ms);
        QVERIFY(timer->isActive());
        QVERIFY(spy.wait(2000));
        QVERIFY(clock.monotonicMs() - before >= 5);
        QVERIFY(!timer->isActive());
    }
};

} // namespace vantorel

VN_REGISTER_CORE_TEST(vantorel::ClockTest);
#include "test_clock.moc"
