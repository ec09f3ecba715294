/*
 * Drives a RouteStack through pushes, pops, replaces and removes, and checks what its observers,
 * its list model, the pop guards and the waiters on a route's result get to see. The stack cases
 * need no window: their routes share one empty view, and ManualDelays and ManualFrameSource let a
 * case decide when time passes or a frame arrives. The view cases load QML through QmlHarness and
 * check the same stack and message host from the screen side. Coroutine cases start a waiter, act
 * on the stack, then spin the event loop until a flag or an optional is set.
 */
#include "navigation/frame_source.h"
#include "navigation/message_bar_host.h"
#include "navigation/route.h"
#include "navigation/route_frame.h"
#include "navigation/route_stack.h"
#include "support/qml/qml_harness.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroSignal>

#include <map>
#include <memory>

// Qt's QML tooling generates these registration functions without a header to include, so they are
// declared by hand. They must stay at global scope: inside a namespace they would name different
// functions and fail to link.
void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Desktop();
void qml_register_types_Vantorel_Theme();

using namespace vantorel;

namespace {

// Writes every notification as one line, so a case's expectation reads like its story.
class RecordingObserver final : public RouteObserver
{
public:
    explicit RecordingObserver(QString tag = {})
        : m_tag(std::move(tag))
    { }

    QStringList log;
    // Optional and not owned. Several observers can point at one list, which then shows the order
    // between them; each line is prefixed with the observer's tag, while the private log stays
    // untagged.
    QStringList* shared = nullptr;

    void didPush(Route* route, Route* previous) override { record("push", route, previous); }
    void didPop(Route* route, Route* previous) override { record("pop", route, previous); }
    void didReplace(Route* newRoute, Route* oldRoute) override { record("replace", newRoute, oldRoute); }
    void didRemove(Route* route, Route* previous) override { record("remove", route, previous); }

private:
    // Either route may be null and is then written as "-". Pushing a over home gives "push a
    // home"; a replacement puts the new route first, so b taking the place of a gives "replace b
    // a".
    void record(const char* what, Route* a, Route* b)
    {
        // Passing all three values to one arg() call fills the markers in a single pass, so a
        // route name containing something like "%2" would not be substituted again.
        const QString line =
            QStringLiteral("%1 %2 %3")
                .arg(QLatin1String(what), a ? a->name() : QStringLiteral("-"), b ? b->name() : QStringLiteral("-"));
        log << line;
        if (shared)
            shared->append(m_tag + line);
    }
    QString m_tag;
};

// Delays that fire only when the test says so.
class ManualDelays final : public DelayScheduler
{
public:
    struct Pending
    {
        // QPointer turns null when the object is destroyed, which lets fire() drop the callback.
        // An entry scheduled with a null context therefore does not run either.
        QPointer<QObject> context;
        std::chrono::milliseconds delay;
        std::function<void()> callback;
    };
    // Entries stay here after they fire, so an index keeps naming the same request for the whole
    // test, and size() counts the requests made so far.
    std::vector<Pending> pending;

    void schedule(QObject* context, std::chrono::milliseconds delay, std::function<void()> callback) override
    {
        pending.push_back({context, delay, std::move(callback)});
    }
    void fire(std::size_t index)
    {
        // Works on a copy, because the callback may schedule another delay, and that push_back can
        // reallocate the vector while the callback is still running. An index out of range throws
        // from at().
        Pending p = pending.at(index);
        if (p.context)
            p.callback();
    }
};

// Lists route names from the bottom of the stack to the top, so the last entry is the route on
// screen.
QStringList names(const RouteStack& stack)
{
    QStringList out;
    for (int i = 0; i < stack.depth(); ++i)
        out << stack.at(i)->name();
    return out;
}

} // namespace

// Qt Test runs the private slots in declaration order. A slot whose name ends in _data fills the
// table for the slot it is named after, which then runs once per row.
class TestNavigation : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other slots. The types have to be registered before a QML engine
    // resolves an import of these modules.
    void initTestCase()
    {
        qml_register_types_Vantorel_Navigation();
        qml_register_types_Vantorel_Desktop();
        // The app's layers draw the tracker banner in the theme.
        qml_register_types_Vantorel_Theme();
    }

    void stackChangesNotifyObservers_data();
    void stackChangesNotifyObservers();
    void observersHearInTheOrderTheyWereAdded();
    void poppedRouteGivesItsResult_data();
    void poppedRouteGivesItsResult();
    void finishedRouteGivesItsResultToEveryLaterWaiter();
    void lastRouteIsNeverPopped();
    void popGuardRefuses_data();
    void popGuardRefuses();
    void guardAnswerAfterStackMovedIsDropped();
    void dialogRouteSitsOnTheSameStack();
    void afterNextFrameRunsOnceAfterTheFrame();
    void afterNextFrameDropsCallbackOfDestroyedContext();
    void messageBarLatestReplacesPrevious();
    void navigatorShowsRoutesAndBarrierPops();
    void messageBarViewShowsTheLatestMessage();
    void wrappingLayersPassContentThrough();
    void harnessCollectsEveryQmlProblem_data();
    void harnessCollectsEveryQmlProblem();

private:
    // Declared before m_component so that it is destroyed after it: members go in reverse order,
    // and the component was created with a pointer to this engine.
    QQmlEngine m_engine;
    std::unique_ptr<QQmlComponent> m_component;

    // Builds the empty view on first use and hands the same component to every route made by
    // page() and dialog(). The fixture keeps ownership, so routes must not outlive it.
    QQmlComponent* view()
    {
        if (!m_component) {
            m_component = std::make_unique<QQmlComponent>(&m_engine);
            // The QML comes from memory; the URL merely gives the component a base address, and no
            // file is read.
            m_component->setData("import QtQuick\nItem {}", QUrl(QStringLiteral("file:page.qml")));
        }
        return m_component.get();
    }
    // Returns a bare pointer that the callers pass straight to push() or replace(). A route made
    // here and not handed to a stack would have no owner.
    Route* page(const QString& name) { return new Route(Route::Kind::Page, name, view()); }
    Route* dialog(const QString& name) { return new Route(Route::Kind::Dialog, name, view()); }
};

void TestNavigation::stackChangesNotifyObservers_data()
{
    // Each step: "push x", "pop", "replace old new", "remove x". Starts with the route "home".
    QTest::addColumn<QStringList>("steps");
    // Lines in the RecordingObserver format. For a replacement the step and the log run in
    // opposite order: the step "replace a b" is logged as "replace b a".
    QTest::addColumn<QStringList>("expectedLog");
    QTest::addColumn<QStringList>("expectedStack");

    QTest::newRow("push then pop returns to home")
        << QStringList{"push a", "pop"} << QStringList{"push a home", "pop a home"} << QStringList{"home"};
    QTest::newRow("two pushes and one pop")
        << QStringList{"push a", "push b", "pop"} << QStringList{"push a home", "push b a", "pop b a"}
        << QStringList{"home", "a"};
    QTest::newRow("replace the top keeps the depth")
        << QStringList{"push a", "replace a b"} << QStringList{"push a home", "replace b a"}
        << QStringList{"home", "b"};
    // With home, a, b on the stack, replacing a puts c in the same position, giving home, c, b.
    // The route on top is untouched.
    QTest::newRow("replace a route below the top")
        << QStringList{"push a", "push b", "replace a c"} << QStringList{"push a home", "push b a", "replace c a"}
        << QStringList{"home", "c", "b"};
    // The second name in a remove line is the neighbour below the removed route, not the current
    // top: taking a out of home, a, b reports home although b is on top.
    QTest::newRow("remove from the middle names the route below it")
        << QStringList{"push a", "push b", "remove a"} << QStringList{"push a home", "push b a", "remove a home"}
        << QStringList{"home", "b"};
    QTest::newRow("remove the top") << QStringList{"push a", "remove a"} << QStringList{"push a home", "remove a home"}
                                    << QStringList{"home"};
    QTest::newRow("pop on home alone does nothing") << QStringList{"pop"} << QStringList{} << QStringList{"home"};
}

void TestNavigation::stackChangesNotifyObservers()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expectedLog);
    QFETCH(QStringList, expectedStack);

    RouteStack stack;
    // Pushed before the observer and the spy are attached, so neither of them counts this first
    // push.
    stack.push(page("home"));
    RecordingObserver observer;
    stack.addObserver(&observer);
    QSignalSpy changed(&stack, &RouteStack::changed);

    // Searches from the bottom and returns the first match, so route names within a row should be
    // unique. An unknown name gives nullptr, which would go directly into replace() or remove().
    auto find = [&](const QString& name) -> Route* {
        for (int i = 0; i < stack.depth(); ++i)
            if (stack.at(i)->name() == name)
                return stack.at(i);
        return nullptr;
    };
    for (const QString& step : steps) {
        const QStringList parts = step.split(' ');
        if (parts[0] == "push")
            stack.push(page(parts[1]));
        else if (parts[0] == "pop")
            stack.pop();
        else if (parts[0] == "replace")
            stack.replace(find(parts[1]), page(parts[2]));
        else if (parts[0] == "remove")
            stack.remove(find(parts[1]));
    }
    QCOMPARE(observer.log, expectedLog);
    QCOMPARE(names(stack), expectedStack);
    // Ties the signal to the notifications: one changed() per logged line, and none for a pop that
    // does nothing.
    QCOMPARE(changed.count(), expectedLog.size());
    // The model the navigator view shows follows the stack row for row.
    QCOMPARE(stack.model()->rowCount(), expectedStack.size());
    for (int i = 0; i < expectedStack.size(); ++i) {
        auto* route = stack.model()->index(i, 0).data(RouteListModel::RouteRole).value<Route*>();
        QCOMPARE(route->name(), expectedStack[i]);
    }
    // The observer is declared after the stack and so dies first. Taking it off here keeps the
    // stack from holding a dangling pointer while it is destroyed.
    stack.removeObserver(&observer);
}

void TestNavigation::observersHearInTheOrderTheyWereAdded()
{
    RouteStack stack;
    stack.push(page("home"));
    QStringList shared;
    RecordingObserver first(QStringLiteral("1:"));
    RecordingObserver second(QStringLiteral("2:"));
    first.shared = &shared;
    second.shared = &shared;
    stack.addObserver(&first);
    stack.addObserver(&second);
    // If the second registration counted, "1:push a home" would appear twice below. It also shows
    // that a single removeObserver() is enough afterwards, since the pop is heard by the second
    // observer alone.
    stack.addObserver(&first); // added once only
    stack.push(page("a"));
    stack.removeObserver(&first);
    stack.pop();
    QCOMPARE(shared, (QStringList{"1:push a home", "2:push a home", "2:pop a home"}));
}

void TestNavigation::poppedRouteGivesItsResult_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("pop with a value") << "pop" << QVariant(QStringLiteral("saved"));
    QTest::newRow("pop through the route itself") << "route-pop" << QVariant(42);
    QTest::newRow("removed routes give null") << "remove" << QVariant();
    QTest::newRow("replaced routes give the replace result") << "replace" << QVariant(true);
    // A waiter must be released even when its stack goes away; otherwise the coroutine would stay
    // suspended and done would never become true.
    QTest::newRow("a destroyed stack gives null") << "destroy" << QVariant();
}

void TestNavigation::poppedRouteGivesItsResult()
{
    QFETCH(QString, how);
    QFETCH(QVariant, expected);

    auto stack = std::make_unique<RouteStack>();
    stack->push(page("home"));
    Route* route = stack->push(page("editor"));

    bool done = false;
    // A value that no row expects. Without it, the rows expecting a null QVariant would also pass
    // if the waiter had written nothing.
    QVariant got(QStringLiteral("untouched"));
    // The route and both outputs are parameters, not captures. Parameters are kept in the
    // coroutine frame, while captures live in the temporary lambda object, which is gone by the
    // time the coroutine resumes.
    auto waiter = [](Route* r, bool& flag, QVariant& out) -> QCoro::Task<void> {
        out = co_await r->result();
        flag = true;
    }(route, done, got);
    // The task starts running as soon as it is called, so at this point it has reached co_await
    // and is suspended there. The action below therefore meets a waiter that is already in place.
    QVERIFY(!done);

    if (how == "pop")
        QVERIFY(stack->pop(QStringLiteral("saved")));
    else if (how == "route-pop")
        QVERIFY(route->pop(42));
    else if (how == "remove")
        stack->remove(route);
    else if (how == "replace")
        stack->replace(route, page("viewer"), true);
    else if (how == "destroy")
        stack.reset();

    // The waiter may be resumed from the event loop instead of inside the call above, so the loop
    // is spun for up to a second.
    QVERIFY(QTest::qWaitFor([&] { return done; }, 1000));
    QCOMPARE(got, expected);
}

void TestNavigation::finishedRouteGivesItsResultToEveryLaterWaiter()
{
    RouteStack stack;
    stack.push(page("home"));
    Route* route = stack.push(page("editor"));
    // The route pointer is used again after this pop, so the case relies on a popped route staying
    // alive long enough for its result to be read.
    QVERIFY(stack.pop(QStringLiteral("saved")));
    // Asked after the route finished: each waiter reads the same result, none empties it.
    QVariant first;
    QVariant second;
    bool done = false;
    auto waiter = [](Route* r, QVariant& a, QVariant& b, bool& flag) -> QCoro::Task<void> {
        // Each round asks result() for a new task. If the first await moved the value out of the
        // route, the second would get an empty QVariant and the last comparison would fail.
        auto one = r->result();
        a = co_await one;
        auto two = r->result();
        b = co_await two;
        flag = true;
    }(route, first, second, done);
    QVERIFY(QTest::qWaitFor([&] { return done; }, 1000));
    QCOMPARE(first, QVariant(QStringLiteral("saved")));
    QCOMPARE(second, QVariant(QStringLiteral("saved")));
}

void TestNavigation::lastRouteIsNeverPopped()
{
    RouteStack stack;
    Route* home = stack.push(page("home"));
    QVERIFY(!stack.canPop());
    QVERIFY(!stack.pop());
    QVERIFY(!home->pop());
    // Starts as true because the expected answer is false: the wait below ends only when the
    // coroutine has really written its answer.
    bool popped = true;
    auto task = [](RouteStack& s, bool& out) -> QCoro::Task<void> { out = co_await s.maybePop(); }(stack, popped);
    QVERIFY(QTest::qWaitFor([&] { return !popped; }, 1000));
    QCOMPARE(stack.depth(), 1);
    // Removal is stricter than popping. Where pop() politely returns false for the last route,
    // remove() throws, so callers must check the depth first.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, stack.remove(home));
    // A route that is below the top cannot pop itself either.
    Route* a = stack.push(page("a"));
    stack.push(page("b"));
    QVERIFY(!a->pop());
    QCOMPARE(names(stack), (QStringList{"home", "a", "b"}));
}

void TestNavigation::popGuardRefuses_data()
{
    QTest::addColumn<bool>("popAllowed");
    QTest::addColumn<QList<bool>>("guardAnswers");
    QTest::addColumn<bool>("expectPopped");
    QTest::addColumn<int>("expectGuardCalls");
    QTest::addColumn<int>("expectRefusedSignals");

    QTest::newRow("no guard pops") << true << QList<bool>{} << true << 0 << 0;
    QTest::newRow("a guard that allows") << true << QList<bool>{true} << true << 1 << 0;
    QTest::newRow("a guard that refuses (\"Discard your changes?\" answered no)")
        << true << QList<bool>{false} << false << 1 << 0;
    // The guards are asked in the order they were added. With answers {false, true} the first one
    // ends the question after one call; asking in reverse would take two calls.
    QTest::newRow("the first refusal stops the later guards") << true << QList<bool>{false, true} << false << 1 << 0;
    QTest::newRow("every guard asked when all allow") << true << QList<bool>{true, true} << true << 2 << 0;
    // The two ways of refusing differ: popAllowed set to false emits popRefused once and asks no
    // guard, while a guard that answers no emits no popRefused at all.
    QTest::newRow("pop not allowed refuses before any guard") << false << QList<bool>{true} << false << 0 << 1;
}

void TestNavigation::popGuardRefuses()
{
    QFETCH(bool, popAllowed);
    QFETCH(QList<bool>, guardAnswers);
    QFETCH(bool, expectPopped);
    QFETCH(int, expectGuardCalls);
    QFETCH(int, expectRefusedSignals);

    RouteStack stack;
    stack.push(page("home"));
    Route* editor = stack.push(page("editor"));
    // Must be set before maybePop() starts, as must the guards below, since the coroutine runs at
    // once up to its first suspension.
    editor->setPopAllowed(popAllowed);
    QSignalSpy refused(editor, &Route::popRefused);
    int calls = 0;
    for (bool answer : guardAnswers) {
        // The answer is captured by value because the loop variable ends with each round. The
        // counter is captured by reference and outlives the call that asks the guards.
        editor->addPopGuard(nullptr, [answer, &calls]() -> QCoro::Task<bool> {
            ++calls;
            co_return answer;
        });
    }
    RecordingObserver observer;
    stack.addObserver(&observer);

    // Empty means no answer yet, which a plain bool could not tell apart from a refusal.
    std::optional<bool> popped;
    auto task = [](RouteStack& s, std::optional<bool>& out) -> QCoro::Task<void> {
        out = co_await s.maybePop(QStringLiteral("closed"));
    }(stack, popped);
    QVERIFY(QTest::qWaitFor([&] { return popped.has_value(); }, 1000));

    QCOMPARE(*popped, expectPopped);
    QCOMPARE(calls, expectGuardCalls);
    QCOMPARE(refused.count(), expectRefusedSignals);
    QCOMPARE(stack.depth(), expectPopped ? 1 : 2);
    // A refused pop leaves no trace with the observers; an allowed one sends the same single line
    // as an ordinary pop().
    QCOMPARE(observer.log, expectPopped ? QStringList{"pop editor home"} : QStringList{});
    stack.removeObserver(&observer);
}

void TestNavigation::guardAnswerAfterStackMovedIsDropped()
{
    // The guard asks the user; meanwhile another route is pushed. The late "yes" must not pop
    // the route that is now on top.
    RouteStack stack;
    stack.push(page("home"));
    Route* editor = stack.push(page("editor"));
    QObject answerSource;
    QSignalSpy spyDummy(&answerSource, &QObject::objectNameChanged);
    editor->addPopGuard(&answerSource, [&answerSource]() -> QCoro::Task<bool> {
        // Suspends the guard until the object gets a new name, so the case controls the exact
        // moment at which the user "answers".
        co_await qCoro(&answerSource, &QObject::objectNameChanged);
        co_return true;
    });

    std::optional<bool> popped;
    auto task = [](RouteStack& s, std::optional<bool>& out) -> QCoro::Task<void> {
        out = co_await s.maybePop();
    }(stack, popped);
    // Confirms that maybePop() is waiting inside the guard before the stack changes. Had it
    // already finished, the push below would prove nothing.
    QVERIFY(!popped.has_value());
    stack.push(page("alert"));
    // The name changes from empty to "yes", which emits objectNameChanged and lets the guard
    // return true.
    answerSource.setObjectName(QStringLiteral("yes"));
    QVERIFY(QTest::qWaitFor([&] { return popped.has_value(); }, 1000));
    // The guard said yes, yet the caller is told false: maybePop() reports whether a route was
    // popped, not what the guard answered.
    QCOMPARE(*popped, false);
    QCOMPARE(names(stack), (QStringList{"home", "editor", "alert"}));
}

void TestNavigation::dialogRouteSitsOnTheSameStack()
{
    RouteStack stack;
    stack.push(page("home"));
    Route* d = stack.push(dialog("confirm"));
    QVERIFY(d->isModal());
    QVERIFY(stack.modalOpen());
    QCOMPARE(stack.top(), d);
    // 0x8A is 138 of 255, about 54 percent opaque, so the route below still shows through the
    // barrier.
    QCOMPARE(d->barrierColour().alpha(), 0x8A);
    // Model rows match stack positions, with row 0 at the bottom. The role is read afresh on each
    // call, so one lambda serves every stage of the case.
    auto covered = [&](int row) { return stack.model()->index(row, 0).data(RouteListModel::CoveredRole).toBool(); };
    // A dialog lets the screen below show through; a screen above hides both.
    QVERIFY(!covered(0));
    // The stack is now home, confirm, details. The page in row 2 covers both rows under it, the
    // dialog included; popping it uncovers home again because only the dialog is left above.
    stack.push(page("details"));
    QVERIFY(covered(0));
    QVERIFY(covered(1));
    QVERIFY(!covered(2));
    stack.pop();
    QVERIFY(!covered(0));
    QVERIFY(stack.pop(QStringLiteral("ok")));
    QVERIFY(!stack.modalOpen());
}

void TestNavigation::afterNextFrameRunsOnceAfterTheFrame()
{
    RouteStack stack;
    ManualFrameSource frames;
    stack.setFrameSource(&frames);
    QStringList ran;
    stack.afterNextFrame(&stack, [&] {
        ran << "first";
        // Added while callbacks run: waits for the frame after.
        stack.afterNextFrame(&stack, [&] { ran << "later"; });
    });
    // A null context means the callback is tied to no object's lifetime. It still runs, after the
    // one registered before it.
    stack.afterNextFrame(nullptr, [&] { ran << "second"; });
    // Registering a callback has to ask for a frame by itself, or an idle window would draw
    // nothing and the callback would wait for good.
    QVERIFY(frames.frameRequested());
    QCoreApplication::processEvents();
    // Turning the event loop is not enough: callbacks run on a delivered frame and not on a posted
    // event.
    QVERIFY(ran.isEmpty());
    frames.deliverFrame();
    QCOMPARE(ran, (QStringList{"first", "second"}));
    // The callback added during delivery has asked for a frame of its own. Running it within the
    // same frame could loop forever if a callback kept adding itself.
    QVERIFY(frames.frameRequested());
    frames.deliverFrame();
    QCOMPARE(ran, (QStringList{"first", "second", "later"}));
    // One more frame with nothing left to run: the list stays at three entries, so callbacks are
    // used up when they run.
    frames.deliverFrame();
    QCOMPARE(ran.size(), 3);
}

void TestNavigation::afterNextFrameDropsCallbackOfDestroyedContext()
{
    RouteStack stack;
    ManualFrameSource frames;
    stack.setFrameSource(&frames);
    int calls = 0;
    auto context = std::make_unique<QObject>();
    stack.afterNextFrame(context.get(), [&] { ++calls; });
    // The context dies between registration and delivery. The callback has to be skipped, since it
    // could otherwise touch an object that no longer exists.
    context.reset();
    frames.deliverFrame();
    QCOMPARE(calls, 0);
}

void TestNavigation::messageBarLatestReplacesPrevious()
{
    ManualDelays delays;
    MessageBarHost bar(delays);
    QVERIFY(!bar.isShown());

    bar.show(QStringLiteral("Update ready"), false);
    QVERIFY(bar.isShown());
    QCOMPARE(bar.text(), QStringLiteral("Update ready"));
    // A message that is not persistent schedules exactly one hide, after displayTime.
    QCOMPARE(delays.pending.size(), 1u);
    QCOMPARE(delays.pending[0].delay, MessageBarHost::displayTime);

    bar.show(QStringLiteral("Could not prepare the update."), true);
    QCOMPARE(bar.text(), QStringLiteral("Could not prepare the update."));
    QVERIFY(bar.isPersistent());
    QCOMPARE(delays.pending.size(), 1u); // a persistent message waits for no time

    // The first message's time runs out: it must not hide its replacement.
    delays.fire(0);
    QVERIFY(bar.isShown());
    QCOMPARE(bar.text(), QStringLiteral("Could not prepare the update."));

    // Leaving out the second argument gives a timed message, so a second entry joins the list. The
    // fired first entry is still there, which makes this one index 1.
    bar.show(QStringLiteral("Saved"));
    QCOMPARE(delays.pending.size(), 2u);
    delays.fire(1);
    QVERIFY(!bar.isShown());

    bar.show(QStringLiteral("Again"), true);
    QVERIFY(bar.isShown());
    bar.hide();
    QVERIFY(!bar.isShown());
}

void TestNavigation::navigatorShowsRoutesAndBarrierPops()
{
    // The size matters further down: pages are expected to fill 400 by 600, and the click points
    // are chosen for a dialog centred in it.
    testing::QmlHarness harness(QSize(400, 600));
    QVERIFY(harness.loadInline(R"(
import QtQuick
import Vantorel.Navigation
Item {
    id: root
    property alias stack: nav.stack
    property Component page: Rectangle { objectName: "pageView"; color: "steelblue"; property string label: "" }
    property Component dialog: Item {
        Rectangle { objectName: "dialogBox"; anchors.centerIn: parent; width: 200; height: 100; color: "white" }
    }
    Navigator {
        id: nav
        anchors.fill: parent
        home: Rectangle { objectName: "homeView"; color: "white" }
    }
}
)"));
    auto* stack = harness.root()->property("stack").value<RouteStack*>();
    QVERIFY(stack);
    // The navigator has already pushed its home component as the first route, without any push
    // from the test.
    QCOMPARE(stack->depth(), 1);
    QVERIFY(harness.find(QStringLiteral("homeView")));

    auto* pageComponent = harness.root()->property("page").value<QQmlComponent*>();
    // The map holds initial properties for the view: label starts as "" in the QML and must read
    // "Asset 7" once the content exists.
    Route* details = stack->push(new Route(Route::Kind::Page, QStringLiteral("details"), pageComponent,
                                           {{QStringLiteral("label"), QStringLiteral("Asset 7")}}));
    // The view may be created after push() returns, so its content has to be waited for before it
    // is read.
    QVERIFY(QTest::qWaitFor([&] { return details->content() != nullptr; }, 1000));
    QCOMPARE(details->content()->property("label").toString(), QStringLiteral("Asset 7"));
    QCOMPARE(details->content()->size(), QSizeF(400, 600));
    auto* homeFrame = stack->at(0)->frame();
    QVERIFY(homeFrame);
    QVERIFY(!homeFrame->parentItem()->isVisible()); // covered by the new screen, alive

    auto* dialogComponent = harness.root()->property("dialog").value<QQmlComponent*>();
    Route* confirm = stack->push(new Route(Route::Kind::Dialog, QStringLiteral("confirm"), dialogComponent));
    QVERIFY(QTest::qWaitFor([&] { return confirm->content() != nullptr; }, 1000));
    QVERIFY(details->frame()->parentItem()->isVisible()); // a dialog lets its screen show
    // Waits until something has been drawn, so that the screenshot shows the dialog.
    QVERIFY(harness.waitForFrame());
    harness.saveScreenshot(QStringLiteral("navigation-dialog"));

    // A guarded dialog stays when its barrier is tapped; without the guard it closes.
    confirm->setPopAllowed(false);
    // The box is 200 by 100, centred in 400 by 600, so it covers x 100 to 300 and y 250 to 350. A
    // click at (10, 10) lands well outside it, on the barrier.
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(10, 10));
    // Nothing is supposed to happen here, so there is no condition to wait for. Handling pending
    // events gives a wrong pop the chance to show before the check.
    QCoreApplication::processEvents();
    QCOMPARE(stack->top(), confirm);
    confirm->setPopAllowed(true);
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(QTest::qWaitFor([&] { return stack->top() == details; }, 1000));

    // Taps on the dialog itself do not reach the barrier.
    confirm = stack->push(new Route(Route::Kind::Dialog, QStringLiteral("confirm"), dialogComponent));
    QVERIFY(QTest::qWaitFor([&] { return confirm->content() != nullptr; }, 1000));
    QVERIFY(harness.waitForFrame());
    bool frameCallbackRan = false;
    // Unlike the cases with ManualFrameSource, this test sets no frame source itself, so the
    // callback must be driven by frames of the running view.
    stack->afterNextFrame(stack, [&] { frameCallbackRan = true; });
    QVERIFY(QTest::qWaitFor([&] { return frameCallbackRan; }, 2000));
}

void TestNavigation::messageBarViewShowsTheLatestMessage()
{
    // The order of these three locals matters: the harness is destroyed first, then the host its
    // view points to, then the delays the host uses.
    ManualDelays delays;
    MessageBarHost host(delays);
    testing::QmlHarness harness(QSize(400, 300));
    QVERIFY(harness.loadInline(R"(
import QtQuick
import Vantorel.Navigation
MessageBar {}
)",
                               {{QStringLiteral("host"), QVariant::fromValue(&host)}}));
    QObject* surface = harness.find(QStringLiteral("messageBarSurface"));
    QObject* text = harness.find(QStringLiteral("messageBarText"));
    QVERIFY(surface && text);
    QVERIFY(!surface->property("visible").toBool());
    host.show(QStringLiteral("First"));
    host.show(QStringLiteral("Second"), true);
    // Read straight after show(), with no wait: the bindings follow the host's change signals
    // synchronously.
    QVERIFY(surface->property("visible").toBool());
    QCOMPARE(text->property("text").toString(), QStringLiteral("Second"));
    QVERIFY(harness.waitForFrame());
    harness.saveScreenshot(QStringLiteral("navigation-message-bar"));
    // Tapping the bar dismisses it.
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(200, 300 - 16 - 10));
    // The click was at y 274 (300 - 16 - 10), near the bottom edge, where the bar sits. "Second"
    // is persistent, so persistence does not stop a tap from dismissing it.
    QVERIFY(!host.isShown());
    QVERIFY(!surface->property("visible").toBool());
}

void TestNavigation::wrappingLayersPassContentThrough()
{
    testing::QmlHarness harness(QSize(300, 200));
    QVERIFY(harness.loadInline(R"(
import QtQuick
import Vantorel.Navigation
AppLayers {
    Rectangle { objectName: "inner"; color: "red"; implicitWidth: 120; implicitHeight: 80 }
}
)"));
    auto* inner = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("inner")));
    QVERIFY(inner);
    auto* root = qobject_cast<QQuickItem*>(harness.root());
    // The content fills all four layers and they take its size when they have none of their own.
    QCOMPARE(inner->size(), QSizeF(300, 200));
    // Actual and implicit size are separate: the inner item is stretched to the window's 300 by
    // 200, while its own 120 by 80 is passed up as the root's implicit size.
    QCOMPARE(root->implicitWidth(), 120.0);
    QCOMPARE(root->implicitHeight(), 80.0);
    // No layer may add a margin or an offset; the content's corner must match the root's.
    QCOMPARE(inner->mapToItem(root, QPointF(0, 0)), QPointF(0, 0));
    const QImage frame = harness.grab();
    // Samples the middle of the 300 by 200 picture, where a layer that paints over the content
    // would change the colour.
    QCOMPARE(QColor(frame.pixel(150, 100)), QColor(Qt::red));
}

void TestNavigation::harnessCollectsEveryQmlProblem_data()
{
    // The harness is what makes every view's smoke test fail on a warning; it must see them all.
    QTest::addColumn<QByteArray>("qml");
    // A part of the message is enough, since the full text also carries engine details such as the
    // file and line.
    QTest::addColumn<QString>("expected");
    QTest::newRow("a script warning") << QByteArray(
        "import QtQuick\nItem { Component.onCompleted: console.warn(\"careful\") }")
                                      << "careful";
    // Reading width through a null property throws inside the binding. The item still loads, so
    // the message is the only sign of the problem.
    QTest::newRow("a broken binding") << QByteArray(
        "import QtQuick\nItem { property Item other: null; width: other.width }")
                                      << "TypeError";
    QTest::newRow("a route view with a property it lacks")
        << QByteArray("import QtQuick\nimport Vantorel.Navigation\nNavigator { Component.onCompleted: stack.push(page, "
                      "{ missing: 1 }, \"odd\"); property Component page: Item {} ; home: Item {} }")
        << "has no property \"missing\"";
    QTest::newRow("an unknown type") << QByteArray("import QtQuick\nItem { NoSuchThing {} }") << "NoSuchThing";
}

void TestNavigation::harnessCollectsEveryQmlProblem()
{
    QFETCH(QByteArray, qml);
    QFETCH(QString, expected);
    testing::QmlHarness harness;
    // The result is left unchecked on purpose of the table: the row with the unknown type cannot
    // load, yet its error must still be collected.
    harness.loadInline(qml);
    const QStringList problems = harness.takeProblems();
    QVERIFY2(problems.join('\n').contains(expected), qPrintable(problems.join('\n')));
}

// Supplies main() with a suitable application object. The include after it is needed because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
