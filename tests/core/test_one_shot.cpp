/*
 * Plays scripted steps against a OneShot on a fake clock and compares the log they leave, then
 * checks that sharedRun() calls made during one run share its result. ShotScript::run() turns a
 * step into a call on the shot, its owner, the clock or the waiters. The steps and the coroutines
 * started by logWhenSettled() write to the same list, so the order of its lines shows when a
 * waiter went on. A waiter lives no longer than its Probe, so the tests hold on to the Probes
 * while they run.
 */
#include "core_test_registry.h"

#include "core/one_shot.h"
#include "support/core/fake_clock.h"

#include <QCoreApplication>
#include <QTest>

#include <coroutine>
#include <map>
#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;

namespace vantorel {

namespace {

// A coroutine whose frame the test owns: destroying it, finished or still waiting, frees it, so a
// waiter that is never resumed leaks nothing and one destroyed while it waits can be shown.
struct Probe
{
    struct promise_type
    {
        Probe get_return_object() { return Probe{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        // The body runs inside the call itself up to its first real suspension, so a waiter has
        // reached its co_await by the time logWhenSettled() returns.
        std::suspend_never initial_suspend() noexcept { return {}; }
        // Stopping at the end keeps the frame alive, so the handle stays valid for ~Probe(). With
        // suspend_never the frame would free itself and destroy() would free it a second time.
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() { }
        void unhandled_exception() { std::terminate(); }
    };

    explicit Probe(std::coroutine_handle<promise_type> h)
        : handle(h)
    { }
    // Empties the source, so just one Probe destroys the frame.
    Probe(Probe&& other) noexcept
        : handle(std::exchange(other.handle, {}))
    { }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;
    ~Probe()
    {
        if (handle)
            handle.destroy();
    }

    std::coroutine_handle<promise_type> handle;
};

// The shot and the name are taken by value and so live in the coroutine frame. The log is a bare
// pointer and must outlive each resume.
template <typename T>
Probe logWhenSettled(OneShot<T> shot, QString name, QStringList* log)
{
    try {
        const T value = co_await shot;
        *log << name + " got " + QString::number(value);
    } catch (const std::exception& error) {
        *log << name + " threw " + QString::fromUtf8(error.what());
    }
}

// Runs the steps of one row against a one-shot made with an owner as its context.
struct ShotScript
{
    // Members are destroyed in reverse order, so frames still waiting go before the shot, its
    // owner and the clock. The shot's initializer reads owner, which therefore has to be declared
    // first.
    FakeClock clock;
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    OneShot<int> shot{owner.get()};
    std::map<QString, Probe> waiters;
    QStringList log;

    void run(const QString& step)
    {
        // Splitting yields at least one word even for an empty step, so first() is valid. A step
        // without an argument, such as "loop", gets an empty one from value(1).
        const QStringList words = step.split(u' ');
        const QString& verb = words.first();
        const QString argument = words.value(1);
        if (verb == u"await") {
            // Names must differ within a row: for a name already present, emplace() discards the
            // new Probe and its frame after the coroutine has started.
            waiters.emplace(argument, logWhenSettled(shot, argument, &log));
        } else if (verb == u"set") {
            // set() runs before its own line is appended, so a waiter resumed inside it would log
            // ahead of "set 7".
            log << (shot.set(argument.toInt()) ? step : step + " ignored");
        } else if (verb == u"fail") {
            const bool first = shot.fail(std::make_exception_ptr(std::runtime_error("no answer")));
            log << (first ? step : step + " ignored");
        } else if (verb == u"expire") {
            shot.expireAfter(clock, std::chrono::milliseconds(argument.toInt()), -1);
        } else if (verb == u"advance") {
            // Logged before the clock moves, so whatever the move wakes comes after this line. The
            // "loop" step does the same.
            log << step;
            clock.advance(std::chrono::milliseconds(argument.toInt()));
        } else if (verb == u"loop") {
            log << step;
            QCoreApplication::processEvents();
        } else if (verb == u"drop") {
            // Erasing the Probe destroys the frame, even one suspended at its co_await.
            waiters.erase(argument);
        } else if (verb == u"owner") {
            // Only the context object goes; the shot itself stays and can still be set.
            owner.reset();
        } else if (verb == u"timers") {
            log << step + ' ' + QString::number(clock.activeTimerCount());
        } else {
            QFAIL(qPrintable("unknown step " + step));
        }
    }
};

// Counts a start before the first suspension, so a new run shows in starts before the clock moves.
// The clock is held by reference and must outlive the task.
QCoro::Task<int> afterSleep(FakeClock& clock, int* starts, int value, bool fails)
{
    ++*starts;
    co_await clock.sleep(10ms);
    if (fails)
        throw std::runtime_error("the run failed");
    co_return value;
}

} // namespace

class OneShotTest : public QObject
{
    Q_OBJECT

private slots:
    // The expected list is the whole log. The steps await, expire, drop and owner write no line of
    // their own, so they show only through what the waiters do.
    void settles_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("set before it is awaited: the waiter goes on at once")
            << QStringList{"set 7", "await a", "loop"} << QStringList{"set 7", "a got 7", "loop"};
        QTest::newRow("set while awaited: the waiter resumes from the loop, not inside set()")
            << QStringList{"await a", "set 7", "loop"} << QStringList{"set 7", "loop", "a got 7"};
        QTest::newRow("two waiters resume in the order they came")
            << QStringList{"await b", "await a", "set 7", "loop"} << QStringList{"set 7", "loop", "b got 7", "a got 7"};
        // b finds the shot settled and does not suspend, while a's resume waits for the loop.
        QTest::newRow("one that comes after set() goes on before the earlier ones resume")
            << QStringList{"await a", "set 7", "await b", "loop"} << QStringList{"set 7", "b got 7", "loop", "a got 7"};
        QTest::newRow("a second set() changes nothing")
            << QStringList{"await a", "set 7", "set 9", "fail", "loop", "await b"}
            << QStringList{"set 7", "set 9 ignored", "fail ignored", "loop", "a got 7", "b got 7"};
        QTest::newRow("a failure reaches every waiter")
            << QStringList{"await a", "fail", "set 7", "loop", "await b"}
            << QStringList{"fail", "set 7 ignored", "loop", "a threw no answer", "b threw no answer"};
        // set() still counts as the first one here, so its line carries no "ignored"; only the
        // resume is lost.
        QTest::newRow("owner gone while awaited: nobody resumes")
            << QStringList{"await a", "owner", "set 7", "loop"} << QStringList{"set 7", "loop"};
        QTest::newRow("owner gone after set(), before the loop ran: nobody resumes")
            << QStringList{"await a", "set 7", "owner", "loop"} << QStringList{"set 7", "loop"};
        QTest::newRow("a waiter destroyed while it waits is not resumed")
            << QStringList{"await a", "await b", "drop a", "set 7", "loop"} << QStringList{"set 7", "loop", "b got 7"};
        // 49 ms leaves one timer active, and 1 ms more reaches 50. The waiter then resumes within
        // advance(), with no loop step, and the late set() is ignored.
        QTest::newRow("timed out on the clock: the expired value, and only at the time-out")
            << QStringList{"expire 50", "await a", "advance 49", "timers", "advance 1", "set 7", "await b"}
            << QStringList{"advance 49", "timers 1", "advance 1", "a got -1", "set 7 ignored", "b got -1"};
        // The timer count is 0 right after set(), before the waiter has resumed, which happens
        // during the advance.
        QTest::newRow("set before the time-out: the timer stops")
            << QStringList{"expire 50", "await a", "set 7", "timers", "advance 100"}
            << QStringList{"set 7", "timers 0", "advance 100", "a got 7"};
    }

    void settles()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);

        ShotScript script;
        for (const QString& step : std::as_const(steps))
            script.run(step);
        QCOMPARE(script.log, expected);
    }

    void callersDuringARunShareIt_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("its value") << false << QStringList{"a got 1", "b got 1", "c got 2"};
        // The second run, started by c, fails as well.
        QTest::newRow("its failure") << true
                                     << QStringList{"a threw the run failed", "b threw the run failed",
                                                    "c threw the run failed"};
    }

    void callersDuringARunShareIt()
    {
        QFETCH(bool, fails);
        QFETCH(QStringList, expected);

        FakeClock clock;
        // Empty until the first run. The three calls get this same variable, which is how a later
        // caller can find a run in progress.
        std::optional<OneShot<int>> current;
        int starts = 0;
        QStringList log;
        // starts + 1 is read before the run increments starts, so the first run returns 1 and the
        // second 2.
        auto start = [&] { return afterSleep(clock, &starts, starts + 1, fails); };
        // Named variables keep the frames alive; a temporary Probe would destroy its waiter at the
        // end of the statement.
        const Probe a = logWhenSettled(sharedRun(current, start), QStringLiteral("a"), &log);
        const Probe b = logWhenSettled(sharedRun(current, start), QStringLiteral("b"), &log);
        QCOMPARE(starts, 1);
        clock.advance(10ms);
        // A caller after the run ended starts a new one.
        const Probe c = logWhenSettled(sharedRun(current, start), QStringLiteral("c"), &log);
        QCOMPARE(starts, 2);
        // The second run began at 10 ms, so it ends at 20 ms.
        clock.advance(10ms);
        QCOMPARE(log, expected);
    }
};

VN_REGISTER_CORE_TEST(OneShotTest);

} // namespace vantorel

#include "test_one_shot.moc"
