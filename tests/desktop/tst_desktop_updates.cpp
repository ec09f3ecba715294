// The update lifecycle: checkpoints, one shared answer, the time limit, cancellation, the
// host channel; the route observer that refuses while a dialog is open; the barrier view; the
// home's update button.
#include "desktop/windows_update_button.h"
#include "desktop/windows_update_lifecycle.h"
#include "desktop/windows_update_route_observer.h"
#include "engine/channel_exceptions.h"
#include "engine/in_process_messenger.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "support/core/fake_clock.h"
#include "support/qml/qml_harness.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTest>

#include <memory>
#include <optional>
#include <stdexcept>

// These registration functions have no header here, so they are declared by hand. They live in the
// global namespace and must be declared before namespace vantorel opens; declared inside it they
// would name other functions and fail to link.
void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Desktop();

using namespace std::chrono_literals;

namespace vantorel {

namespace {

// Runs posted events until nothing more is queued (no sleeping: timers are on the fake clock).
void drain()
{
    // Handling one event can post the next, as a resumed coroutine does, so a single pass is not
    // enough. The fixed count also keeps an event that reposts itself from hanging the test. Time
    // on a FakeClock does not move here.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// A task started now whose end the test observes while it drives the clock.
template <typename T>
struct Running
{
    // Both results are shared with the coroutine started in the constructor, because it may still
    // be suspended when this object goes away and would then write into freed memory.
    std::shared_ptr<std::optional<T>> value = std::make_shared<std::optional<T>>();
    std::shared_ptr<QString> error = std::make_shared<QString>();

    // QCoro tasks start eagerly, so the wrapper runs up to its first real suspension before the
    // constructor returns. Whatever the task does synchronously has therefore already happened on
    // the line after a Running is declared, and several tests check just that.
    explicit Running(QCoro::Task<T> task)
    {
        // Everything the coroutine needs comes in as by-value parameters, which are kept in its
        // frame. Captures would belong to the temporary lambda, which is gone once the
        // constructor's statement ends, while the coroutine may resume long after.
        [](QCoro::Task<T> t, std::shared_ptr<std::optional<T>> v, std::shared_ptr<QString> e) -> QCoro::Task<> {
            try {
                v->emplace(co_await std::move(t));
            } catch (const std::exception& failure) {
                *e = QString::fromUtf8(failure.what());
            }
        }(std::move(task), value, error);
    }
    // A failure counts as an end too, so a test that expects an answer still has to look at value
    // itself.
    bool done() const { return value->has_value() || !error->isEmpty(); }
};

// Runs a preparation to its end without moving any clock. It suits checkpoints that answer within
// the event loop; one that sleeps on the fake clock would still be pending after the drain and end
// in the logic_error.
bool prepareNow(WindowsUpdateLifecycle& lifecycle)
{
    Running<bool> run(lifecycle.prepare());
    drain();
    if (!run.done())
        throw std::logic_error("the preparation did not finish");
    // The first star goes through the shared pointer, the second through the optional.
    return **run.value;
}

// Gives its answer only once the test has advanced the clock by the delay, so a step can be held
// open for as long as a test needs. The clock is kept by reference and has to outlive the task.
QCoro::Task<bool> answerAfter(FakeClock& clock, std::chrono::milliseconds delay, bool answer)
{
    QCoro::Task<> waiting = clock.sleep(delay);
    co_await std::move(waiting);
    co_return answer;
}

// Stands in for a screen that owns a checkpoint. The lifecycle tells checkpoints apart by the
// address of their QObject, so each separate checkpoint in a test needs an Owner of its own.
struct Owner
{
    QObject object;
};

// A route stack with its home page and a lifecycle to register with.
struct Routes
{
    // The order of the members matters: the lifecycle is built from the clock and the component
    // from the engine. Destruction runs the other way round, so the stack goes first, while the
    // component its routes point to and the engine still exist.
    FakeClock clock;
    WindowsUpdateLifecycle lifecycle{clock};
    QQmlEngine engine;
    QQmlComponent view{&engine};
    RouteStack stack;

    Routes()
    {
        // The QML comes from the string; the URL only gives it a name and a base for relative
        // paths, and no such file has to exist.
        view.setData("import QtQuick\nItem {}", QUrl(QStringLiteral("file:route.qml")));
        // With the home page in place the stack starts at depth 1, which is the count an observer
        // attached later is expected to report.
        stack.push(new Route(Route::Kind::Page, QStringLiteral("home"), &view));
    }
};

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills a table first,
// and the slot without that ending then runs once per row, reading its columns with QFETCH. Clock,
// lifecycle and messenger are mostly built anew inside each test; the exceptions are the tests
// that load the real views, which share the process-wide lifecycle.
class DesktopUpdatesTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test. The types have to be registered before a
    // harness loads QML that imports these modules.
    void initTestCase()
    {
        qml_register_types_Vantorel_Navigation();
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_Desktop();
    }

    void preparationOutcome_data()
    {
        // Each checkpoint: "agree", "cannot" (canPrepare false), "unnamed" (canPrepare false,
        // no message), "notReady" (prepare false), "throws" (prepare throws), "checkThrows",
        // "turnsFalse" (canPrepare false once a later checkpoint prepared).
        QTest::addColumn<QStringList>("checkpoints");
        // The answer expected from prepare().
        QTest::addColumn<bool>("ready");
        // Empty stands for no message at all, since the test reads a missing message as an empty
        // string.
        QTest::addColumn<QString>("message");
        // The positions of the checkpoints whose prepare step was started, in the order they were
        // started.
        QTest::addColumn<QStringList>("prepared");
        QTest::newRow("no checkpoints") << QStringList{} << true << QString() << QStringList{};
        QTest::newRow("all agree and prepare")
            << QStringList{"agree", "agree"} << true << QString() << QStringList{"0", "1"};
        // Checkpoint 0 agrees and still is not prepared: all checks are asked before the first
        // step starts, so a refusal from a later one leaves nothing half done.
        QTest::newRow("a check refuses before any step")
            << QStringList{"agree", "cannot"} << false << "message 1" << QStringList{};
        // With an empty message there is nothing to show from the checkpoint, so the general
        // sentence takes its place.
        QTest::newRow("a refusal without a message")
            << QStringList{"unnamed"} << false << WindowsUpdateLifecycle::finishWorkMessage << QStringList{};
        // Step 0 did start, so it is listed, and its own checkpoint's message is reported. Step 1
        // is not started after that.
        QTest::newRow("a step that is not ready stops the rest")
            << QStringList{"notReady", "agree"} << false << "message 0" << QStringList{"0"};
        // The failing step is in the list because it records itself before it throws. The
        // exception does not reach the caller of prepare(); it turns into false and the general
        // saving message.
        QTest::newRow("a failing step") << QStringList{"agree", "throws"} << false
                                        << WindowsUpdateLifecycle::savingFailedMessage << QStringList{"0", "1"};
        QTest::newRow("a failing check") << QStringList{"checkThrows"} << false
                                         << WindowsUpdateLifecycle::savingFailedMessage << QStringList{};
        // Checks are asked again after the steps. Checkpoint 0 agrees while fewer than two steps
        // are recorded, so it passes at first with 0; once steps "0" and "1" have run the count is
        // 2, its check turns false, and the preparation is refused with message 0 although both
        // steps succeeded.
        QTest::newRow("a check that turns false after a later step")
            << QStringList{"turnsFalse", "agree"} << false << "message 0" << QStringList{"0", "1"};
    }
    void preparationOutcome()
    {
        QFETCH(QStringList, checkpoints);
        QFETCH(bool, ready);
        QFETCH(QString, message);
        QFETCH(QStringList, prepared);
        FakeClock clock;
        WindowsUpdateLifecycle lifecycle(clock);
        // Each owner is allocated on its own because its address is the registration key; it must
        // stay the same while the vector grows.
        std::vector<std::unique_ptr<Owner>> owners;
        // One list for all checkpoints: the steps append to it, and the check of "turnsFalse"
        // reads its length.
        auto steps = std::make_shared<QStringList>();
        for (qsizetype i = 0; i < checkpoints.size(); ++i) {
            const QString kind = checkpoints[i];
            const QString id = QString::number(i);
            owners.push_back(std::make_unique<Owner>());
            // The callbacks outlive the round of the loop that creates them, so they capture kind
            // and id by value.
            lifecycle.registerCheckpoint(
                &owners.back()->object, kind == "unnamed" ? QString() : QStringLiteral("message ") + id,
                [kind, steps] {
                    if (kind == "checkThrows")
                        throw std::runtime_error("check failed");
                    if (kind == "turnsFalse")
                        return steps->size() < 2;
                    return kind != "cannot" && kind != "unnamed";
                },
                [kind, id, steps]() -> QCoro::Task<bool> {
                    // Recorded first, so that a step that throws or refuses still shows that it
                    // was started. As this lambda is a coroutine, the exception below is kept in
                    // its task and surfaces where the task is awaited, not at the call.
                    steps->append(id);
                    if (kind == "throws")
                        throw std::runtime_error("could not save");
                    co_return kind != "notReady";
                });
        }
        // Created after the registrations, so that only notifications from the preparation itself
        // are counted.
        QSignalSpy changes(&lifecycle, &WindowsUpdateLifecycle::changed);
        QCOMPARE(prepareNow(lifecycle), ready);
        QCOMPARE(*steps, prepared);
        QCOMPARE(lifecycle.message().value_or(QString()), message);
        // Ready keeps the barrier up; a refusal takes it down and says why, once more notified.
        QCOMPARE(lifecycle.isPreparing(), ready);
        QCOMPARE(changes.count(), ready ? 1 : 2);
    }

    // The barrier is up as soon as prepare() returns, but the answer comes only after the event
    // loop has run, even with nothing to ask. An implementation that finished synchronously would
    // fail the second check.
    void answerWaitsOneTurnEvenWithoutCheckpoints()
    {
        FakeClock clock;
        WindowsUpdateLifecycle lifecycle(clock);
        Running<bool> run(lifecycle.prepare());
        QVERIFY(lifecycle.isPreparing());
        QVERIFY(!run.done());
        drain();
        QCOMPARE(*run.value, std::optional<bool>(true));
    }

    void callsWhileRunningShareOneAnswer()
    {
        FakeClock clock;
        WindowsUpdateLifecycle lifecycle(clock);
        Owner owner;
        int runs = 0;
        lifecycle.registerCheckpoint(
            &owner.object, QStringLiteral("busy"), [] { return true; },
            [&]() -> QCoro::Task<bool> {
                // The count shows whether the second call started the step again or joined the run
                // already under way.
                ++runs;
                return answerAfter(clock, 2s, true);
            });
        Running<bool> first(lifecycle.prepare());
        drain();
        // The step is asleep on the clock at this point, so this call falls into the middle of the
        // first preparation.
        Running<bool> second(lifecycle.prepare());
        clock.advance(2s);
        drain();
        QCOMPARE(*first.value, std::optional<bool>(true));
        QCOMPARE(*second.value, std::optional<bool>(true));
        QCOMPARE(runs, 1);
    }

    // The limit is ten seconds and the step needs eleven. At 9999 ms there is no answer yet; one
    // more millisecond makes 10 000, and the preparation ends with false and the saving message
    // while the step is still asleep.
    void slowStepRunsIntoTheTimeLimit()
    {
        FakeClock clock;
        WindowsUpdateLifecycle lifecycle(clock);
        Owner slow;
        Owner later;
        bool finished = false;
        int laterRuns = 0;
        lifecycle.registerCheckpoint(
            &slow.object, QStringLiteral("slow"), [] { return true; },
            [&]() -> QCoro::Task<bool> {
                QCoro::Task<> waiting = clock.sleep(11s);
                co_await std::move(waiting);
                finished = true;
                co_return true;
            });
        lifecycle.registerCheckpoint(
            &later.object, QStringLiteral("later"), [] { return true; },
            [&]() -> QCoro::Task<bool> {
                ++laterRuns;
                co_return true;
            });
        Running<bool> run(lifecycle.prepare());
        drain();
        clock.advance(9999ms);
        QVERIFY(!run.done());
        clock.advance(1ms);
        drain();
        QCOMPARE(*run.value, std::optional<bool>(false));
        QCOMPARE(lifecycle.message(), std::optional<QString>(WindowsUpdateLifecycle::savingFailedMessage));
        QVERIFY(!lifecycle.isPreparing());
        // The slow step goes on in the background; the next checkpoint is never started.
        clock.advance(1s);
        // Ten seconds plus one make the eleven the step sleeps, so it finishes now, after the
        // answer has been given.
        drain();
        QVERIFY(finished);
        QCOMPARE(laterRuns, 0);
        // The late success changes nothing: the message of the timed-out run stays.
        QCOMPARE(lifecycle.message(), std::optional<QString>(WindowsUpdateLifecycle::savingFailedMessage));
    }

    void registrationChangeDuringAStepRefuses_data()
    {
        QTest::addColumn<bool>("registers");
        QTest::newRow("a screen registers") << true;
        QTest::newRow("a screen leaves") << false;
    }
    // The set of checkpoints that was checked has to be the set that is there at the end. If a
    // screen registers or leaves while a step runs, the preparation is refused with the general
    // message, not with the text of any one checkpoint.
    void registrationChangeDuringAStepRefuses()
    {
        QFETCH(bool, registers);
        FakeClock clock;
        WindowsUpdateLifecycle lifecycle(clock);
        Owner first;
        auto leaving = std::make_unique<Owner>();
        Owner arriving;
        lifecycle.registerCheckpoint(
            &first.object, QStringLiteral("first"), [] { return true; },
            [&]() -> QCoro::Task<bool> { return answerAfter(clock, 1s, true); });
        lifecycle.registerCheckpoint(
            &leaving->object, QStringLiteral("leaving"), [] { return true; },
            []() -> QCoro::Task<bool> { co_return true; });
        Running<bool> run(lifecycle.prepare());
        // Now the first step is waiting on the clock, which puts the change below inside a running
        // step.
        drain();
        if (registers)
            lifecycle.registerCheckpoint(
                &arriving.object, QStringLiteral("new"), [] { return true; },
                []() -> QCoro::Task<bool> { co_return true; });
        else
            lifecycle.unregisterCheckpoint(&leaving->object);
        // The first step ends with true here, so the refusal can only come from the changed
        // registration.
        clock.advance(1s);
        drain();
        QCOMPARE(*run.value, std::optional<bool>(false));
        QCOMPARE(lifecycle.message(), std::optional<QString>(WindowsUpdateLifecycle::finishWorkMessage));
    }

    // The counterpart of the test before: removing an owner that was not registered is not a
    // change to the set, so the running preparation still ends with true.
    void unregisteringAnUnknownOwnerChangesNothing()
    {
        FakeClock clock;
        WindowsUpdateLifecycle lifecycle(clock);
        Owner first;
        Owner stranger;
        lifecycle.registerCheckpoint(
            &first.object, QStringLiteral("first"), [] { return true; },
            [&]() -> QCoro::Task<bool> { return answerAfter(clock, 1s, true); });
        Running<bool> run(lifecycle.prepare());
        drain();
        lifecycle.unregisterCheckpoint(&stranger.object);
        clock.advance(1s);
        drain();
        QCOMPARE(*run.value, std::optional<bool>(true));
    }

    // Registering an owner a second time swaps its callbacks but keeps its place. Owner a stays
    // ahead of b, so "a2" runs first, and the replaced step "a" does not run at all.
    void registeringAgainReplacesInPlace()
    {
        FakeClock clock;
        WindowsUpdateLifecycle lifecycle(clock);
        Owner a;
        Owner b;
        QStringList order;
        // Builds a step that records its name. The inner lambda holds its own copy of the name,
        // because the outer parameter is gone by the time the step runs.
        const auto step = [&order](QString name) {
            return [&order, name]() -> QCoro::Task<bool> {
                order.append(name);
                co_return true;
            };
        };
        lifecycle.registerCheckpoint(
            &a.object, QStringLiteral("a"), [] { return true; }, step("a"));
        lifecycle.registerCheckpoint(
            &b.object, QStringLiteral("b"), [] { return true; }, step("b"));
        lifecycle.registerCheckpoint(
            &a.object, QStringLiteral("a2"), [] { return true; }, step("a2"));
        QVERIFY(prepareNow(lifecycle));
        QCOMPARE(order, (QStringList{"a2", "b"}));
    }

    // The step is set up to refuse after three seconds. If a cancelled run could still report its
    // outcome, "refuses later" would turn up as the message; the test expects none.
    void cancelWhileRunning()
    {
        FakeClock clock;
        WindowsUpdateLifecycle lifecycle(clock);
        Owner owner;
        lifecycle.registerCheckpoint(
            &owner.object, QStringLiteral("refuses later"), [] { return true; },
            [&]() -> QCoro::Task<bool> { return answerAfter(clock, 3s, false); });
        Running<bool> run(lifecycle.prepare());
        drain();
        // Joins the run above instead of starting another, so it is the one that must be released
        // by cancel().
        Running<bool> joined(lifecycle.prepare());
        QVERIFY(lifecycle.isPreparing());
        lifecycle.cancel();
        // The barrier comes down within cancel() itself; only the answer to the joined call needs
        // the event loop.
        QVERIFY(!lifecycle.isPreparing());
        drain();
        // Whoever joined hears false at once; the running preparation later ends without effect.
        QCOMPARE(*joined.value, std::optional<bool>(false));
        // The first caller is still tied to the step's sleep and hears its false only when the
        // three seconds are over.
        QVERIFY(!run.done());
        clock.advance(3s);
        drain();
        QCOMPARE(*run.value, std::optional<bool>(false));
        QCOMPARE(lifecycle.message(), std::nullopt);
        QVERIFY(!lifecycle.isPreparing());
    }

    void newPreparationClearsTheLastMessage()
    {
        FakeClock clock;
        WindowsUpdateLifecycle lifecycle(clock);
        Owner owner;
        bool allowed = false;
        // The check reads the flag by reference, so the same registration refuses the first
        // preparation and allows the second.
        lifecycle.registerCheckpoint(
            &owner.object, QStringLiteral("not yet"), [&] { return allowed; },
            []() -> QCoro::Task<bool> { co_return true; });
        QVERIFY(!prepareNow(lifecycle));
        QCOMPARE(lifecycle.message(), std::optional<QString>(QStringLiteral("not yet")));
        allowed = true;
        Running<bool> run(lifecycle.prepare());
        // Looked at before the drain: the old message is cleared in the synchronous part of
        // prepare(), so it cannot be seen next to the new run's barrier.
        QCOMPARE(lifecycle.message(), std::nullopt);
        drain();
        QCOMPARE(*run.value, std::optional<bool>(true));
    }

    void preparationTakesTheKeyboardFocus()
    {
        FakeClock clock;
        WindowsUpdateLifecycle lifecycle(clock);
        int released = 0;
        // The callback is run directly inside prepare(), before anything is drained.
        lifecycle.setFocusReleaser([&] { ++released; });
        Running<bool> run(lifecycle.prepare());
        QCOMPARE(released, 1);
        // A joining call starts nothing new.
        Running<bool> joined(lifecycle.prepare());
        QCOMPARE(released, 1);
        drain();
        QVERIFY(run.done() && joined.done());
    }

    // The messenger has two ends: the lifecycle sits on the app's, the test plays the host on the
    // other. The channel is served between initialize() and detach(), and calls outside that span
    // fail for the host.
    void hostChannel()
    {
        FakeClock clock;
        engine::InProcessMessenger messenger;
        WindowsUpdateLifecycle lifecycle(clock, &messenger.appEnd());
        const engine::MethodChannel host(WindowsUpdateLifecycle::channelName, &messenger.hostEnd());
        // Makes one host call and waits for its end. Running keeps only the text of a failure, so
        // it is thrown again as a runtime_error, which is the type the checks below expect.
        const auto call = [&](const QString& method) {
            Running<engine::EncodableValue> run(host.invokeMethod(method));
            drain();
            if (!run.error->isEmpty())
                throw std::runtime_error(run.error->toStdString());
            return **run.value;
        };
        // Nobody serves the channel before initialize().
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, call(QStringLiteral("prepareForUpdate")));
        lifecycle.initialize();
        const engine::EncodableValue ready = call(QStringLiteral("prepareForUpdate"));
        QVERIFY(ready.isBool() && ready.asBool());
        QVERIFY(lifecycle.isPreparing());
        // Cancelling answers with an empty value, unlike a preparation, which answers with a flag.
        QVERIFY(call(QStringLiteral("cancelUpdatePreparation")).isNull());
        QVERIFY(!lifecycle.isPreparing());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, call(QStringLiteral("somethingElse")));
        // Puts the barrier up once more, so that the next step can show that detach() also ends a
        // preparation and does not merely stop serving the channel.
        QVERIFY(call(QStringLiteral("prepareForUpdate")).asBool());
        lifecycle.detach();
        QVERIFY(!lifecycle.isPreparing());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, call(QStringLiteral("prepareForUpdate")));
    }

    void hostRefusalReachesTheHost()
    {
        FakeClock clock;
        engine::InProcessMessenger messenger;
        WindowsUpdateLifecycle lifecycle(clock, &messenger.appEnd());
        lifecycle.initialize();
        Owner owner;
        lifecycle.registerCheckpoint(
            &owner.object, QStringLiteral("busy"), [] { return false; }, []() -> QCoro::Task<bool> { co_return true; });
        const engine::MethodChannel host(WindowsUpdateLifecycle::channelName, &messenger.hostEnd());
        Running<engine::EncodableValue> run(host.invokeMethod(QStringLiteral("prepareForUpdate")));
        drain();
        // A refusal is an ordinary answer of false, not a channel error, so the host can tell it
        // from a failed call. The reason is kept on the app's side in message().
        QVERIFY(run.value->has_value() && (*run.value)->isBool());
        QCOMPARE((*run.value)->asBool(), false);
        QCOMPARE(lifecycle.message(), std::optional<QString>(QStringLiteral("busy")));
    }

    void askingTheHost_data()
    {
        // How the host answers "isAvailable" and "checkForUpdates": "true", "false", "null",
        // "error" (a platform error), "none" (no host on the channel), "text" (an odd answer).
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("answer");
        QTest::newRow("true") << "true" << true;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("no value") << "null" << false;
        QTest::newRow("a platform error") << "error" << false;
        QTest::newRow("no host") << "none" << false;
        QTest::newRow("an answer that is not a flag") << "text" << false;
    }
    // Only a plain true from the host counts as yes. No value, text, a platform error or a missing
    // host all become false, and none of them throws: a failure would leave the value empty and
    // the comparison with false would not hold.
    void askingTheHost()
    {
        QFETCH(QString, host);
        QFETCH(bool, answer);
        FakeClock clock;
        engine::InProcessMessenger messenger;
        WindowsUpdateLifecycle lifecycle(clock, &messenger.appEnd());
        const engine::MethodChannel hostChannel(WindowsUpdateLifecycle::channelName, &messenger.hostEnd());
        QStringList asked;
        if (host != "none")
            hostChannel.setMethodCallHandler(
                [&](const engine::MethodCall& call, std::shared_ptr<engine::MethodResult> result) {
                    asked.append(call.method);
                    if (host == "true")
                        result->success(true);
                    else if (host == "false")
                        result->success(false);
                    else if (host == "null")
                        result->success();
                    else if (host == "text")
                        result->success(QStringLiteral("yes"));
                    else
                        result->error(QStringLiteral("failed"), QStringLiteral("The host failed."));
                });
        // Both questions are sent before either is answered; the host must still see them in this
        // order.
        Running<bool> available(lifecycle.isAvailable());
        Running<bool> started(lifecycle.checkForUpdates());
        drain();
        QCOMPARE(*available.value, std::optional<bool>(answer));
        QCOMPARE(*started.value, std::optional<bool>(answer));
        if (host != "none")
            QCOMPARE(asked, (QStringList{"isAvailable", "checkForUpdates"}));
    }

    void routeObserverFollowsTheStack_data()
    {
        // Steps: "page", "dialog", "sheet", "pop", "replaceTopWithPage", "removeTop".
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("canPrepare");
        QTest::newRow("pages only") << QStringList{"page", "page"} << true;
        QTest::newRow("a dialog open") << QStringList{"page", "dialog"} << false;
        QTest::newRow("a sheet open") << QStringList{"sheet"} << false;
        QTest::newRow("the dialog closed") << QStringList{"dialog", "pop"} << true;
        // The dialog counts even when a page covers it, so the observer has to look at the whole
        // stack and not just at its top.
        QTest::newRow("a dialog under a page") << QStringList{"dialog", "page"} << false;
        QTest::newRow("the dialog replaced by a page") << QStringList{"dialog", "replaceTopWithPage"} << true;
        QTest::newRow("the dialog removed") << QStringList{"dialog", "removeTop"} << true;
        QTest::newRow("a page replaced by a dialog") << QStringList{"page", "replaceTopWithDialog"} << false;
    }
    void routeObserverFollowsTheStack()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, canPrepare);
        Routes r;
        WindowsUpdateLifecycle& lifecycle = r.lifecycle;
        RouteStack& stack = r.stack;
        QQmlComponent& view = r.view;
        // Attached after the home page was pushed, so the count of 1 shows that it takes in routes
        // that were already there.
        WindowsUpdateRouteObserver observer(lifecycle, &stack);
        QCOMPARE(observer.routeCount(), 1);
        for (const QString& step : steps) {
            if (step == "page")
                stack.push(new Route(Route::Kind::Page, step, &view));
            else if (step == "dialog")
                stack.push(new Route(Route::Kind::Dialog, step, &view));
            else if (step == "sheet")
                stack.push(new Route(Route::Kind::Sheet, step, &view));
            else if (step == "pop")
                stack.pop();
            else if (step == "replaceTopWithPage")
                stack.replace(stack.top(), new Route(Route::Kind::Page, step, &view));
            else if (step == "replaceTopWithDialog")
                stack.replace(stack.top(), new Route(Route::Kind::Dialog, step, &view));
            else if (step == "removeTop")
                stack.remove(stack.top());
        }
        drain();
        QCOMPARE(observer.canPrepare(), canPrepare);
        QCOMPARE(observer.routeCount(), stack.depth());
        // The observer is itself a checkpoint of this lifecycle, so its view of the stack decides
        // the outcome of a real preparation too.
        QCOMPARE(prepareNow(lifecycle), canPrepare);
        if (!canPrepare)
            QCOMPARE(lifecycle.message(), std::optional<QString>(WindowsUpdateRouteObserver::refusalMessage));
    }

    // The refusal is not remembered: with the dialog popped, the same observer lets the next
    // preparation through.
    void closingTheDialogLetsTheNextPreparationSucceed()
    {
        Routes r;
        WindowsUpdateLifecycle& lifecycle = r.lifecycle;
        RouteStack& stack = r.stack;
        QQmlComponent& view = r.view;
        auto observer = std::make_unique<WindowsUpdateRouteObserver>(lifecycle, &stack);
        stack.push(new Route(Route::Kind::Dialog, QStringLiteral("confirm"), &view));
        QVERIFY(!prepareNow(lifecycle));
        stack.pop();
        QVERIFY(prepareNow(lifecycle));
        // Gone, it neither refuses nor is asked.
        stack.push(new Route(Route::Kind::Dialog, QStringLiteral("again"), &view));
        // The address is taken now because the smart pointer is null after the reset. It serves
        // only as the key to look up.
        const QObject* key = observer.get();
        observer.reset();
        QVERIFY(!lifecycle.isRegistered(key));
        // The second dialog is still open, yet the preparation succeeds, because destroying the
        // observer removed its checkpoint.
        QVERIFY(prepareNow(lifecycle));
    }

    // The QML below names no lifecycle; the barrier follows the process-wide one, so the test
    // drives that instance instead of a local one.
    void barrierCoversTheAppWhilePreparing()
    {
        WindowsUpdateLifecycle& lifecycle = WindowsUpdateLifecycle::instance();
        // The instance is shared with whatever ran earlier in this process, so the test first
        // makes sure that no preparation is active.
        lifecycle.cancel();
        testing::QmlHarness harness(QSize(400, 300));
        QVERIFY(harness.loadInline(R"(
import QtQuick
import Vantorel.Navigation
WindowsUpdateBarrier {
    Rectangle { objectName: "content"; color: "#3060a0"; implicitWidth: 200; implicitHeight: 100 }
}
)"));
        auto* content = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("content")));
        auto* cover = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("windowsUpdateBarrier")));
        QVERIFY(content && cover);
        auto* root = qobject_cast<QQuickItem*>(harness.root());
        // The barrier passes on the implicit width of its content, 200, and at the same time
        // stretches the content to the full window of 400 by 300.
        QCOMPARE(root->implicitWidth(), 200.0);
        QCOMPARE(content->size(), QSizeF(400, 300));
        QVERIFY(!cover->isVisible());
        QVERIFY(content->isEnabled());

        Running<bool> run(lifecycle.prepare());
        drain();
        // A successful preparation leaves the barrier up, so the cover can be examined at leisure
        // until cancel() is called below.
        QCOMPARE(*run.value, std::optional<bool>(true));
        QVERIFY(cover->isVisible());
        // The content is disabled as well as covered, which also keeps keyboard input away from
        // it.
        QVERIFY(!content->isEnabled());
        QCOMPARE(harness.find(QStringLiteral("windowsUpdateText"))->property("text").toString(),
                 QStringLiteral("Preparing to update…"));
        QVERIFY(harness.waitForFrame());
        const QImage dimmed = harness.grab();
        // The corner shows the content under 40 % black.
        const QColor corner(dimmed.pixel(5, 5));
        // Black at 40 % leaves 60 % of each channel: red 0x30 is 48 and becomes about 28, blue
        // 0xa0 is 160 and becomes 96. The margin of 2 allows for rounding in the blending.
        QVERIFY2(qAbs(corner.red() - int(0x30 * 0.6)) <= 2 && qAbs(corner.blue() - int(0xa0 * 0.6)) <= 2,
                 qPrintable(corner.name()));
        harness.saveScreenshot(QStringLiteral("desktop-update-barrier"));

        // Takes the barrier down again and leaves the shared instance idle for the tests that
        // follow.
        lifecycle.cancel();
        QVERIFY(!cover->isVisible());
        QVERIFY(content->isEnabled());
    }

    void updateButton_data()
    {
        // How the host answers "isAvailable" and then "checkForUpdates", as in askingTheHost.
        QTest::addColumn<QString>("available");
        QTest::addColumn<QString>("check");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("failureShown");
        QTest::newRow("offered, the check starts") << "true"
                                                   << "true" << true << false;
        QTest::newRow("offered, the check is refused") << "true"
                                                       << "false" << true << true;
        QTest::newRow("offered, the check fails on the host") << "true"
                                                              << "error" << true << true;
        QTest::newRow("offered, the check answers nothing") << "true"
                                                            << "null" << true << true;
        QTest::newRow("not offered") << "false"
                                     << "true" << false << false;
        QTest::newRow("no answer") << "null"
                                   << "true" << false << false;
        QTest::newRow("a platform error") << "error"
                                          << "true" << false << false;
        // Nobody answers, so the button stays hidden. The test presses it all the same, and the
        // check that cannot be sent counts as a failure with the same message.
        QTest::newRow("the channel is not served") << "none"
                                                   << "none" << false << true;
    }
    void updateButton()
    {
        QFETCH(QString, available);
        QFETCH(QString, check);
        QFETCH(bool, shown);
        QFETCH(bool, failureShown);
        FakeClock clock;
        engine::InProcessMessenger messenger;
        WindowsUpdateLifecycle lifecycle(clock, &messenger.appEnd());
        const engine::MethodChannel host(WindowsUpdateLifecycle::channelName, &messenger.hostEnd());
        QStringList asked;
        if (available != "none")
            host.setMethodCallHandler(
                [&](const engine::MethodCall& call, std::shared_ptr<engine::MethodResult> result) {
                    asked.append(call.method);
                    // One handler serves both methods and picks the column by the method that was
                    // called.
                    const QString answer = call.method == QLatin1String("isAvailable") ? available : check;
                    if (answer == "true")
                        result->success(true);
                    else if (answer == "false")
                        result->success(false);
                    else if (answer == "null")
                        result->success();
                    else
                        result->error(QStringLiteral("failed"), QStringLiteral("The host failed."));
                });
        WindowsUpdateButtonState button(lifecycle, clock);
        // Hidden until the host has said yes, so the button does not flash up where updates are
        // not offered.
        QVERIFY(!button.shown());
        button.start();
        // The second start must not ask again; the list of calls below is expected to hold a
        // single "isAvailable".
        button.start();
        drain();
        QCOMPARE(button.shown(), shown);
        if (available != "none")
            QCOMPARE(asked, QStringList{"isAvailable"});
        QCOMPARE(button.label(), QStringLiteral("Check for updates"));

        QSignalSpy messages(&button, &WindowsUpdateButtonState::messageChanged);
        // Pressed in every row, even where the button is hidden: the state object does not depend
        // on shown() to carry out a press.
        button.press();
        drain();
        QCOMPARE(button.message(), failureShown ? WindowsUpdateButtonState::failureMessage : QString());
        if (available != "none")
            QCOMPARE(asked.last(), QStringLiteral("checkForUpdates"));
        // The sentence stays for four seconds.
        clock.advance(3999ms);
        drain();
        QCOMPARE(button.message().isEmpty(), !failureShown);
        // This completes the 4000 ms, and the message is cleared.
        clock.advance(1ms);
        drain();
        QVERIFY(button.message().isEmpty());
        // Two changes for a failure, one when the sentence appears and one when it is cleared. A
        // check that starts well sends none.
        QCOMPARE(messages.count(), failureShown ? 2 : 0);
    }

    // A check the host could not start says so under the button, in its tooltip.
    void aFailedCheckIsToldInTheButtonsTooltip()
    {
        engine::InProcessMessenger messenger;
        engine::BinaryMessenger* const previous = engine::defaultMessenger();
        // Set before the QML is loaded, since the button asks for availability through the default
        // messenger and not through one handed to it.
        engine::setDefaultMessenger(&messenger.appEnd());
        // QVERIFY returns from the function when it fails, so the old messenger is put back by a
        // guard. It runs before the local messenger is destroyed, so the global pointer is not
        // left aimed at a dead object.
        const auto restore = qScopeGuard([&] { engine::setDefaultMessenger(previous); });
        const engine::MethodChannel host(WindowsUpdateLifecycle::channelName, &messenger.hostEnd());
        host.setMethodCallHandler([&](const engine::MethodCall& call, std::shared_ptr<engine::MethodResult> result) {
            if (call.method == QLatin1String("isAvailable"))
                result->success(true);
            else
                result->error(QStringLiteral("failed"), QStringLiteral("The host failed."));
        });
        testing::QmlHarness harness(QSize(400, 160));
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.Desktop\n"
                                   "Item { WindowsUpdateButton { y: 100; foreground: \"#202020\" } }"));
        // The host's answer arrives through the event loop, so the button is polled for until it
        // is visible and can be tapped.
        QTRY_VERIFY(harness.findVisibleInWindow(QStringLiteral("windows-update-button")));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.tap(QStringLiteral("windows-update-button")));
        QObject* tip = harness.openedPopup(QStringLiteral("windows-update-message"));
        QVERIFY(tip);
        QCOMPARE(testing::QmlHarness::shownTexts(tip), QStringList{WindowsUpdateButtonState::failureMessage});
        QVERIFY(harness.closePopup(tip));
    }

    void updateButtonView_data()
    {
        QTest::addColumn<bool>("offered");
        QTest::newRow("not offered: no space taken") << false;
        QTest::newRow("offered") << true;
    }
    void updateButtonView()
    {
        QFETCH(bool, offered);
        // The view's state is on the process-wide lifecycle; a host end answers it here.
        engine::InProcessMessenger messenger;
        engine::BinaryMessenger* const previous = engine::defaultMessenger();
        engine::setDefaultMessenger(&messenger.appEnd());
        const engine::MethodChannel host(WindowsUpdateLifecycle::channelName, &messenger.hostEnd());
        host.setMethodCallHandler(
            [&](const engine::MethodCall&, std::shared_ptr<engine::MethodResult> result) { result->success(offered); });
        testing::QmlHarness harness(QSize(400, 80));
        // The filler takes all the width the button leaves over, so its width measures how much
        // room the button claims in the row.
        QVERIFY(harness.loadInline(R"(
import QtQuick
import QtQuick.Layouts
import Vantorel.Desktop
RowLayout {
    Item { objectName: "filler"; Layout.fillWidth: true }
    WindowsUpdateButton { foreground: "#202020" }
}
)"));
        auto* button = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("windows-update-button")));
        QVERIFY(button);
        // Repeated until it holds, because the button is shown only after the host's answer has
        // come back.
        QTRY_COMPARE(button->isVisible(), offered);
        QVERIFY(harness.waitForFrame());
        auto* filler = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("filler")));
        QVERIFY(filler);
        if (offered) {
            // The button and the row's spacing together claim more than 100 of the 400 pixels, and
            // the button ends flush with the right edge.
            QVERIFY(filler->width() < 400 - 100);
            QCOMPARE(button->x() + button->width(), 400.0);
            harness.saveScreenshot(QStringLiteral("desktop-update-button"));
        } else {
            // A layout leaves out an invisible item together with its spacing, so the filler gets
            // the whole row.
            QCOMPARE(filler->width(), 400.0);
        }
        engine::setDefaultMessenger(previous);
    }
};

} // namespace vantorel

// The application object has to exist before the test, which needs an event loop and QML windows.
// The result of qExec is the number of failed tests, so the process exits with 0 only when all of
// them pass.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    vantorel::DesktopUpdatesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop_updates.moc"
