/*
 * Follows a toolbar description from a host's inputs through the coordinator and an in-process
 * channel to a fake native side, whose answer decides whether the host becomes active. Frames are
 * handed out by the test, so publishing happens exactly where a frame is delivered, while answers
 * come back later and are polled for. The second half tests the back swipe in three layers: the
 * bare decision rule, the state object fed with points, and the QML strip driven by mouse events
 * in a window.
 */
#include "webview_test_registry.h"

#include "core/one_shot.h"
#include "engine/in_process_messenger.h"
#include "navigation/frame_source.h"
#include "support/qml/qml_harness.h"
#include "webview/duo_toolbar.h"
#include "webview/workspace_back_gesture.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

// Qt's QML module build generates these functions in the global namespace. Declared inside
// vantorel they would name other functions and fail to link.
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Webview();
void qml_register_types_Vantorel_LiveMapSync();

namespace vantorel {

namespace {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

QStringList keysOf(const EncodableMap& map)
{
    QStringList keys;
    for (const auto& [key, value] : map)
        keys.append(key.asString());
    // Sorting makes the comparison independent of the order in which the map iterates.
    keys.sort();
    return keys;
}

EncodableValue member(const EncodableMap& map, const char* key)
{
    const auto it = map.find(EncodableValue(key));
    // A missing key gives a default-constructed value, so callers that expect a certain type still
    // need the key to be there.
    return it == map.end() ? EncodableValue() : it->second;
}

// The native side of the toolbar channel: records what the app sends and answers as told.
struct NativeToolbar
{
    engine::InProcessMessenger messenger;
    // The channel is built on the messenger's host end, so the messenger must be declared before
    // it; the coordinator gets the app end of the same messenger.
    engine::MethodChannel channel{DuoToolbarCoordinator::channelName(), &messenger.hostEnd()};
    QList<engine::MethodCall> calls;
    bool supported = true;
    bool active = true;

    NativeToolbar()
    {
        // The handler captures this, so the struct must stay at one address while the channel can
        // still call it.
        channel.setMethodCallHandler(
            [this](const engine::MethodCall& call, std::shared_ptr<engine::MethodResult> result) {
                calls.append(call);
                // Only "update" gets a map with supported and active, read from the fields at the
                // time of the call. A test can therefore change the fields between two updates.
                // Other methods, such as "clear", succeed without a value.
                if (call.method == QStringLiteral("update"))
                    result->success(EncodableMap{{"supported", supported}, {"active", active}});
                else
                    result->success();
            });
    }

    int count(const char* method) const
    {
        int n = 0;
        for (const engine::MethodCall& call : calls)
            n += call.method == QLatin1String(method) ? 1 : 0;
        return n;
    }
};

// Two calls with the same identity build equal inputs, which the test for repeated descriptions
// relies on; changing the identity alone is enough to make a new description.
DuoToolbarHost::Inputs liveInputs(const char* identity)
{
    DuoToolbarHost::Inputs inputs;
    inputs.enabled = true;
    inputs.title = QStringLiteral("Home");
    inputs.identity = QString::fromLatin1(identity);
    inputs.actions = {
        DuoToolbarAction{QStringLiteral("search"), QStringLiteral("Search"), QStringLiteral("magnifyingglass")}};
    return inputs;
}

// A coordinator whose frames the test hands out, publishing to a native toolbar.
struct Published
{
    NativeToolbar native;
    ManualFrameSource frames;
    PostFrameCallbacks callbacks;
    // The coordinator takes pointers to the callbacks and the messenger, so it comes last here:
    // members are destroyed in reverse order and it goes first.
    DuoToolbarCoordinator coordinator{&callbacks, &native.messenger.appEnd()};

    Published() { callbacks.setFrameSource(&frames); }

    /// Registers `host` live with `identity` and lets a frame pass.
    void join(DuoToolbarHost& host, const char* identity)
    {
        host.setInputs(liveInputs(identity));
        // Inputs are set before registering, so the host is already live when the coordinator
        // first considers it in the delivered frame.
        host.registerWith(&coordinator);
        frames.deliverFrame();
    }
    /// The host's inputs change; a frame passes.
    void change(DuoToolbarHost& host, const char* identity)
    {
        host.setInputs(liveInputs(identity));
        frames.deliverFrame();
    }
};

} // namespace

class DuoToolbarTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_Webview();
        qml_register_types_Vantorel_LiveMapSync();
    }

    void actionMapsCarryOnlyWhatIsPresent()
    {
        const DuoToolbarAction plain{QStringLiteral("profile"), QStringLiteral("My profile"),
                                     QStringLiteral("person.crop.circle")};
        const EncodableMap map = toMap(plain);
        // These six keys are present even for a plain action; badge, group and menu appear only
        // when set.
        QCOMPARE(keysOf(map), (QStringList{"destructive", "enabled", "id", "label", "selected", "symbol"}));
        QCOMPARE(member(map, "id").asString(), QStringLiteral("profile"));
        QCOMPARE(member(map, "enabled").asBool(), true);

        DuoToolbarAction inbox = plain;
        inbox.badge = 3;
        inbox.group = QStringLiteral("account");
        inbox.menu = {plain,
                      DuoToolbarAction{QStringLiteral("logout"), QStringLiteral("Log out"), {}, true, false, true}};
        const EncodableMap full = toMap(inbox);
        // Six fixed keys plus badge, group and menu make nine.
        QCOMPARE(full.size(), size_t(9));
        QCOMPARE(member(full, "badge").asInt64(), 3);
        QCOMPARE(member(full, "group").asString(), QStringLiteral("account"));
        const EncodableList menu = member(full, "menu").asList();
        QCOMPARE(menu.size(), size_t(2));
        // Menu entries are converted by the same rules as top-level actions, so the flag of the
        // second entry has to survive the nesting.
        QCOMPARE(member(menu[1].asMap(), "destructive").asBool(), true);

        DuoToolbarAction empty = plain;
        empty.menu = {};
        // An empty menu counts as absent: the map falls back to the six fixed keys instead of
        // carrying an empty list.
        QCOMPARE(toMap(empty).size(), size_t(6));
    }

    void scopesAnswerForTheNearestOne()
    {
        QQuickItem orphan;
        QVERIFY(!DuoToolbarScope::isActiveOf(&orphan));
        QVERIFY(!DuoToolbarScope::isCompactOf(&orphan));

        DuoToolbarScope outer;
        // The outer scope is active and compact so that a lookup wrongly reaching past the inner
        // scope would show up as true below.
        outer.setValue({true, true});
        DuoToolbarScope inner(&outer);
        QQuickItem screen(&inner);
        inner.setCompact(true);
        // Inactive but compact: the screen lays itself out as without a native toolbar.
        QVERIFY(!DuoToolbarScope::isActiveOf(&screen));
        QVERIFY(!DuoToolbarScope::isCompactOf(&screen));

        QSignalSpy notified(&inner, &DuoToolbarScope::scopeChanged);
        inner.setActive(true);
        inner.setActive(true);
        // Setting the value it already has is silent: two calls, one signal.
        QCOMPARE(notified.count(), 1);
        QVERIFY(DuoToolbarScope::isActiveOf(&screen));
        // The compact flag set earlier was kept while the scope was inactive and becomes visible
        // once it is active.
        QVERIFY(DuoToolbarScope::isCompactOf(&screen));
    }

    void aHostNobodyRegisteredStaysInactive()
    {
        DuoToolbarHost host;
        host.setInputs(liveInputs("home"));
        QVERIFY(host.live());
        QVERIFY(!host.registered());
        QCOMPARE(host.scopeFor(QSizeF(1280, 800)), (DuoToolbarScopeValue{false, false}));
        // Compact is decided by width alone, with the limit at 600: 599 is compact and 600 is not.
        // It is reported here even though the host is inactive.
        QCOMPARE(host.scopeFor(QSizeF(599, 900)), (DuoToolbarScopeValue{false, true}));
        QCOMPARE(host.scopeFor(QSizeF(600, 900)), (DuoToolbarScopeValue{false, false}));
        host.setSurroundings(true, false);
        QVERIFY(!host.live());
    }

    void theLaterLiveHostOwnsTheToolbar()
    {
        Published p;
        DuoToolbarHost first;
        first.setInputs(liveInputs("first"));
        DuoToolbarHost second;
        second.setInputs(liveInputs("second"));
        first.registerWith(&p.coordinator);
        second.registerWith(&p.coordinator);
        // Registering only schedules work. Both registrations fall into the same frame, so the
        // native side later sees one update and not two.
        QVERIFY(p.coordinator.scheduled());
        QVERIFY(p.frames.frameRequested());

        p.frames.deliverFrame();
        QCOMPARE(p.coordinator.owner(), &second);
        // Ownership is settled in the frame, but activity waits for the native answer, hence the
        // polling here and the plain comparison above.
        QTRY_VERIFY(second.active());
        QVERIFY(!first.active());
        QCOMPARE(p.native.count("update"), 1);
        // This refers into the recorded list, so it has to be read before another call is
        // appended.
        const EncodableMap& sent = p.native.calls.constLast().arguments.asMap();
        QCOMPARE(member(sent, "identity").asString(), QStringLiteral("second"));
        QCOMPARE(member(sent, "revision").asInt64(), 1);
        QVERIFY(second.scopeFor(QSizeF(1280, 800)).active);

        // Its route is covered: the earlier host takes over at the next frame.
        second.setSurroundings(true, false);
        p.frames.deliverFrame();
        QCOMPARE(p.coordinator.owner(), &first);
        // The old owner drops out within the frame, without waiting for an answer; the new one
        // becomes active only after its own update is answered.
        QVERIFY(!second.active());
        QTRY_VERIFY(first.active());
        QCOMPARE(p.native.count("update"), 2);
    }

    void theSameDescriptionIsSentOnce()
    {
        Published p;
        DuoToolbarHost host;
        p.join(host, "home");
        QTRY_VERIFY(host.active());
        host.setInputs(liveInputs("home"));
        p.change(host, "home");
        // The inputs were set twice more with equal content and a frame passed, yet the count
        // stays at the one update sent by join.
        QCOMPARE(p.native.count("update"), 1);
        p.change(host, "inbox");
        QTRY_COMPARE(p.native.count("update"), 2);
    }

    void anUnsupportedOrMissingToolbarLeavesTheScreenItsOwn()
    {
        Published p;
        DuoToolbarHost host;
        p.join(host, "home");
        QTRY_VERIFY(host.active());
        p.native.supported = false;
        p.change(host, "inbox");
        // An answer of unsupported deactivates the host even though active is still true in the
        // same answer.
        QTRY_VERIFY(!host.active());
        p.native.supported = true;
        p.change(host, "home");
        QTRY_VERIFY(host.active());

        // Nobody serves the channel any more: the owner draws its own toolbar again.
        p.native.channel.setMethodCallHandler({});
        p.change(host, "profile");
        QTRY_VERIFY(!host.active());
        // A failed update costs the host its activity, not its ownership, so it remains the one to
        // publish for.
        QCOMPARE(p.coordinator.owner(), &host);
    }

    void theLastHostToLeaveClearsTheToolbar()
    {
        Published p;
        {
            DuoToolbarHost host;
            p.join(host, "home");
            QTRY_COMPARE(p.native.count("update"), 1);
        }
        QVERIFY(!p.coordinator.attached());
        QCOMPARE(p.coordinator.generation(), 1);
        QTRY_COMPARE(p.native.count("clear"), 1);
        // Clearing uses the same counter as updating: the update carried revision 1, so the clear
        // carries 2.
        QCOMPARE(member(p.native.calls.constLast().arguments.asMap(), "revision").asInt64(), 2);
    }

    void aChosenNativeActionRunsOnTheOwner()
    {
        Published p;
        DuoToolbarHost host;
        QStringList chosen;
        host.setOnAction([&](const QString& id) { chosen.append(id); });
        p.join(host, "home");
        // The call runs from the native side towards the app. Its result is not awaited; the test
        // waits only for the id to reach the host's callback.
        QCoro::Task<EncodableValue> calling =
            p.native.channel.invokeMethod(QStringLiteral("action"), EncodableMap{{"id", "search"}});
        Q_UNUSED(calling);
        QTRY_COMPARE(chosen, QStringList{QStringLiteral("search")});
    }

    void swipesGoBackByLengthSpeedAndDirection_data()
    {
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::addColumn<double>("velocity");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<bool>("back");
        // A swipe counts by its length along the back direction: 72 or more suffices at any speed,
        // while from 20 up it needs a velocity of at least 600. So 71 at 599 fails, 20 at 600
        // passes and 19 at 5000 fails. Movement must be mainly horizontal: 80 across with 90 down
        // is refused. Right-to-left mirrors the signs of both distance and velocity.
        QTest::newRow("80 right, 10 down") << 80.0 << 10.0 << 0.0 << false << true;
        QTest::newRow("80 right, 90 down") << 80.0 << 90.0 << 0.0 << false << false;
        QTest::newRow("72 exactly") << 72.0 << 0.0 << 0.0 << false << true;
        QTest::newRow("71 slow") << 71.0 << 0.0 << 599.0 << false << false;
        QTest::newRow("30 at 700") << 30.0 << 0.0 << 700.0 << false << true;
        QTest::newRow("30 at 500") << 30.0 << 0.0 << 500.0 << false << false;
        QTest::newRow("20 at 600") << 20.0 << 0.0 << 600.0 << false << true;
        QTest::newRow("19 at any speed") << 19.0 << 0.0 << 5000.0 << false << false;
        QTest::newRow("leftwards in left-to-right") << -80.0 << 0.0 << -900.0 << false << false;
        QTest::newRow("leftwards in right-to-left") << -80.0 << 10.0 << 0.0 << true << true;
        QTest::newRow("rightwards in right-to-left") << 80.0 << 10.0 << 900.0 << true << false;
        QTest::newRow("short fling right-to-left") << -30.0 << 0.0 << -700.0 << true << true;
    }
    void swipesGoBackByLengthSpeedAndDirection()
    {
        QFETCH(double, dx);
        QFETCH(double, dy);
        QFETCH(double, velocity);
        QFETCH(bool, rightToLeft);
        QFETCH(bool, back);
        QCOMPARE(workspace_back_gesture::goesBack(QPointF(dx, dy), velocity, rightToLeft), back);

        WorkspaceBackGestureState gesture;
        gesture.setEnabled(true);
        gesture.setRightToLeft(rightToLeft);
        int backs = 0;
        gesture.setOnBack([&backs]() -> QCoro::Task<> {
            ++backs;
            co_return;
        });
        // The press is far from any edge on purpose: the state object does not check where a swipe
        // starts, that is left to the strip that feeds it.
        gesture.press(QPointF(400, 300));
        gesture.move(QPointF(400 + dx, 300 + dy));
        gesture.release(velocity);
        // The state object must reach the same verdict as the bare rule for the same row.
        QCOMPARE(backs, back ? 1 : 0);
        QVERIFY(!gesture.dragging());
    }

    void theStripLiesOnTheLeadingEdge()
    {
        QCOMPARE(workspace_back_gesture::stripRect(QSizeF(800, 600), false), QRectF(0, 0, 20, 600));
        // In right-to-left the strip moves to the far side: 800 minus its width of 20 gives 780.
        QCOMPARE(workspace_back_gesture::stripRect(QSizeF(800, 600), true), QRectF(780, 0, 20, 600));
    }

    void oneBackAtATimeAndNoneWhileDisabledOrCancelled()
    {
        WorkspaceBackGestureState gesture;
        int backs = 0;
        OneShot<> finish;
        // The shot is captured by copy, yet setting the outer one releases the waiting coroutine,
        // so copies share their state. The captures live in the lambda object, not in the
        // coroutine, so the callback must outlive the wait.
        gesture.setOnBack([&backs, finish]() -> QCoro::Task<> {
            ++backs;
            co_await finish;
        });
        const auto swipe = [&gesture] {
            gesture.press(QPointF(5, 100));
            gesture.move(QPointF(120, 105));
            // The swipe covers 115 across and 5 down, so it passes on length even at velocity 0.
            gesture.release(0);
        };
        swipe();
        QCOMPARE(backs, 0);

        gesture.setEnabled(true);
        gesture.press(QPointF(5, 100));
        gesture.move(QPointF(120, 105));
        gesture.cancel();
        // A release after a cancel must find no swipe to finish, although the distance moved would
        // have been enough.
        gesture.release(0);
        QCOMPARE(backs, 0);

        swipe();
        QCOMPARE(backs, 1);
        QVERIFY(gesture.busy());
        swipe();
        // A swipe made while the callback is still running is dropped, not queued: after the
        // release below, one more swipe brings the count to 2 and not 3.
        QCOMPARE(backs, 1);
        finish.set();
        QTRY_VERIFY(!gesture.busy());
        swipe();
        QCOMPARE(backs, 2);
    }

    void aSwipeFromTheEdgeOfTheViewGoesBack()
    {
        WorkspaceBackGestureState gesture;
        gesture.setEnabled(true);
        int backs = 0;
        gesture.setOnBack([&backs]() -> QCoro::Task<> {
            ++backs;
            co_return;
        });
        // The harness comes after the gesture so that the QML scene is destroyed first; the scene
        // holds a plain pointer to the gesture.
        testing::QmlHarness harness(QSize(600, 400));
        QVERIFY(harness.load(QUrl(QStringLiteral("qrc:/Vantorel/Webview/WorkspaceBackGesture.qml")),
                             {{QStringLiteral("gesture"), QVariant::fromValue<QObject*>(&gesture)}}));
        QQuickWindow* window = harness.window();
        const auto drag = [window](int fromX, int toX) {
            QTest::mousePress(window, Qt::LeftButton, {}, QPoint(fromX, 200));
            // The pointer moves in steps of 10, so a drag from 6 to 160 gives moves at 6, 16 and
            // so on up to 156. It starts inside the 20 wide strip, and its length passes without
            // speed.
            for (int x = fromX; x <= toX; x += 10)
                QTest::mouseMove(window, QPoint(x, 202));
            QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(toX, 202));
        };
        // Starting 40 from the edge the strip never sees it.
        drag(40, 200);
        QCOMPARE(backs, 0);
        drag(6, 160);
        QTRY_COMPARE(backs, 1);

        gesture.setEnabled(false);
        // The binding to the enabled state is given a frame to settle before visibility is
        // checked.
        QVERIFY(harness.waitForFrame());
        QVERIFY(!harness.findInWindow(QStringLiteral("workspace-back-edge"))->isVisible());
        drag(6, 160);
        QCOMPARE(backs, 1);
    }
};

static testing::RegisterWebviewTest<DuoToolbarTest> registerDuoToolbar;

} // namespace vantorel

#include "test_duo_toolbar.moc"
