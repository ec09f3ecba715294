/*
 * Queues coroutine steps on a SerialChain and checks that steps on one key take turns in the order
 * they came, while other keys and other chains do not wait. ChainFixture::step() wraps a logging
 * action, passes it to the chain and lets observe() copy the result or the error into an Outcome.
 * A sleeping step goes on when the test advances the fake clock, so the times in the log are exact
 * and can be compared as text.
 */
#include "core_test_registry.h"

#include "core/serial_chain.h"
#include "support/core/fake_clock.h"

#include <QTest>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>

using namespace std::chrono_literals;

namespace vantorel {

namespace {

// What the caller of one run() saw.
struct Outcome
{
    // Tells a run that has ended from one still queued, for which value and error are empty too.
    bool finished = false;
    std::optional<int> value;
    QString error;
};

// The coroutine and the test share ownership of the Outcome, so it is there for whichever of them
// uses it last. An error stops here and becomes text, so the observer's own task ends normally.
QCoro::Task<> observe(QCoro::Task<int> task, std::shared_ptr<Outcome> outcome)
{
    try {
        outcome->value = co_await task;
    } catch (const std::exception& error) {
        outcome->error = QString::fromUtf8(error.what());
    }
    // Reached after a value and after a caught error alike.
    outcome->finished = true;
}

// Steps that log when they start and end and take a set time on a fake clock.
struct ChainFixture
{
    FakeClock clock;
    SerialChain chain;
    QStringList log;
    // Holds the observer tasks for as long as the fixture lives.
    std::vector<QCoro::Task<>> observers;

    // Returns at once; the Outcome is filled in when the step ends.
    std::shared_ptr<Outcome> step(const QString& key, const QString& name, std::chrono::milliseconds duration,
                                  int value, bool fail = false)
    {
        auto outcome = std::make_shared<Outcome>();
        // The body reads its captures after the sleep, and they live in the closure, not in the
        // coroutine frame. The local closure ends when step() returns, so this relies on run()
        // keeping its own copy.
        auto action = [this, name, duration, value, fail]() -> QCoro::Task<int> {
            log << name + " start@" + QString::number(clock.monotonicMs());
            co_await clock.sleep(duration);
            // Written before the failure is thrown, so a failing step logs its end too.
            log << name + " end@" + QString::number(clock.monotonicMs());
            if (fail)
                throw std::runtime_error(name.toStdString() + " failed");
            co_return value;
        };
        observers.push_back(observe(chain.run(key, action), outcome));
        return outcome;
    }
};

} // namespace

class SerialChainTest : public QObject
{
    Q_OBJECT

private slots:
    void stepsOnOneKeyTakeTurns()
    {
        ChainFixture f;
        auto a = f.step("/docs/a.json", "A", 30ms, 1);
        auto b = f.step("/docs/a.json", "B", 10ms, 2);
        // One advance carries both steps: A sleeps from 0 to 30, then B starts within the same
        // call and sleeps until 40. The log shows the due times, not 100.
        f.clock.advance(100ms);
        QCOMPARE(f.log, (QStringList{"A start@0", "A end@30", "B start@30", "B end@40"}));
        QCOMPARE(a->value, std::optional<int>(1));
        QCOMPARE(b->value, std::optional<int>(2));
        // The key is dropped once its last step ends, so keys no longer in use do not pile up.
        QCOMPARE(f.chain.size(), 0);
    }

    void stepsOnDifferentKeysOverlap()
    {
        ChainFixture f;
        f.step("/docs/a.json", "A", 30ms, 1);
        f.step("/docs/b.json", "B", 10ms, 2);
        f.clock.advance(100ms);
        QCOMPARE(f.log, (QStringList{"A start@0", "B start@0", "B end@10", "A end@30"}));
    }

    void failedStepDoesNotBlockTheNext_data()
    {
        QTest::addColumn<bool>("failsAtOnce");
        QTest::newRow("step fails after a wait") << false;
        QTest::newRow("action throws before it returns a task") << true;
    }

    void failedStepDoesNotBlockTheNext()
    {
        QFETCH(bool, failsAtOnce);
        ChainFixture f;
        auto failed = std::make_shared<Outcome>();
        if (failsAtOnce) {
            // Without co_await or co_return the lambda is a plain function, so it throws from the
            // call itself and no task ever exists.
            auto throwing = []() -> QCoro::Task<int> { throw std::runtime_error("refused at once"); };
            f.observers.push_back(observe(f.chain.run(QStringLiteral("/docs/a.json"), throwing), failed));
        } else {
            failed = f.step("/docs/a.json", "A", 10ms, 1, true);
        }
        // Queued behind the failure on the same key, it must still run and must not receive the
        // other step's error.
        auto good = f.step("/docs/a.json", "B", 10ms, 2);
        f.clock.advance(100ms);
        QVERIFY(failed->finished);
        QVERIFY(!failed->value);
        QCOMPARE(failed->error, failsAtOnce ? QStringLiteral("refused at once") : QStringLiteral("A failed"));
        QCOMPARE(good->value, std::optional<int>(2));
        QVERIFY(good->error.isEmpty());
        QCOMPARE(f.chain.size(), 0);
    }

    void keyStaysWhileANewerTailRuns()
    {
        ChainFixture f;
        f.step("/docs/a.json", "A", 10ms, 1);
        f.step("/docs/a.json", "B", 10ms, 2);
        // Time is now 10: A has ended and B runs until 20. If the end of A removed the key, C
        // would start at 10 beside B instead of at 20.
        f.clock.advance(10ms);
        // A has finished, but B is the tail now: a step queued at this point waits for B.
        QVERIFY(f.chain.contains("/docs/a.json"));
        f.step("/docs/a.json", "C", 5ms, 3);
        f.clock.advance(100ms);
        QCOMPARE(f.log, (QStringList{"A start@0", "A end@10", "B start@10", "B end@20", "C start@20", "C end@25"}));
        QVERIFY(!f.chain.contains("/docs/a.json"));
    }

    // The first step writes no line of its own, so the first entry shows whether its caller or the
    // next step went ahead.
    void callerResumesBeforeTheNextStepStarts()
    {
        ChainFixture f;
        auto waiter = [&]() -> QCoro::Task<> {
            auto brief = [&]() -> QCoro::Task<int> {
                co_await f.clock.sleep(0ms);
                co_return 1;
            };
            auto step = f.chain.run(QStringLiteral("/docs/a.json"), brief);
            co_await step;
            f.log << "caller of first resumed";
        };
        auto task = waiter();
        f.step("/docs/a.json", "second", 0ms, 2);
        f.clock.advance(0ms);
        // value() gives an empty string when the log is too short, so a missing line fails the
        // comparison instead of reading out of range.
        QCOMPARE(f.log.value(0), QStringLiteral("caller of first resumed"));
        QCOMPARE(f.log.value(1), QStringLiteral("second start@0"));
    }

    void separateChainsDoNotWaitForEachOther()
    {
        ChainFixture f;
        SerialChain other;
        f.step("/docs/a.json", "A", 30ms, 1);
        auto outcome = std::make_shared<Outcome>();
        // Never suspends, so it starts and ends at 0 while A holds the same key in the first chain
        // until 30.
        auto quick = [&]() -> QCoro::Task<int> {
            f.log << "other start@" + QString::number(f.clock.monotonicMs());
            co_return 7;
        };
        f.observers.push_back(observe(other.run(QStringLiteral("/docs/a.json"), quick), outcome));
        f.clock.advance(100ms);
        QCOMPARE(f.log, (QStringList{"A start@0", "other start@0", "A end@30"}));
        QCOMPARE(outcome->value, std::optional<int>(7));
    }

    // Checks order over many steps that never suspend. A chain that started each step from inside
    // the end of the one before would nest thousands of calls deep.
    void longRunOfInstantStepsKeepsOrder()
    {
        ChainFixture f;
        QList<int> order;
        constexpr int steps = 5000;
        // The first step holds the chain, so the others all queue and then run back to back.
        f.step("/docs/a.json", "holder", 1ms, 0);
        for (int i = 0; i < steps; ++i) {
            // i is copied because the loop has moved on by the time a queued step runs.
            auto action = [&order, i]() -> QCoro::Task<> {
                order << i;
                co_return;
            };
            f.observers.push_back(f.chain.run(QStringLiteral("/docs/a.json"), action));
        }
        f.clock.advance(1ms);
        // Runs the event loop for up to ten seconds, so the steps need not all finish inside
        // advance().
        QTRY_COMPARE_WITH_TIMEOUT(order.size(), steps, 10000);
        for (int i = 0; i < steps; ++i)
            QCOMPARE(order.at(i), i);
        QCOMPARE(f.chain.size(), 0);
    }
};

} // namespace vantorel

VN_REGISTER_CORE_TEST(vantorel::SerialChainTest);
#include "test_serial_chain.moc"
