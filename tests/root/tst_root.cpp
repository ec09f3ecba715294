/*
 * Checks how the app starts and what its root window does, from reading the command line to a
 * click on the tracker banner. The entry function takes its startup steps as callbacks, so the
 * tests record which of them ran and in what order. Small fakes replace the theme cache, the
 * tracker bridge and the boot screen, and the cache and the frames move only when a test says so.
 * VantorelAppState ties the rest together: its route stack decides whether an update may go ahead
 * and whether a tap on the banner may open the link. The platform theme and wallpaper are shared
 * by the whole process, so a test that sets them has to put them back.
 */
#include "config.h"
#include "core/task_wait.h"
#include "desktop/windows_update_lifecycle.h"
#include "desktop/windows_update_route_observer.h"
#include "engine/app_entry.h"
#include "engine/in_process_messenger.h"
#include "navigation/current_prestart_route_observer.h"
#include "navigation/frame_source.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "prestart/api/current_prestart_session.h"
#include "prestart/ui/prestart_theme.h"
#include "root/app_entry_flow.h"
#include "root/theme_cache_startup.h"
#include "root/title_bar_launch.h"
#include "root/update_message_tracker.h"
#include "root/vantorel_app_state.h"
#include "ruptela/ruptela_session.h"
#include "support/core/fake_clock.h"
#include "support/qml/qml_harness.h"
#include "support/tracker_target.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

// Declared outside any namespace because the generated code of the modules defines them there.
// initTestCase calls them before QML is loaded.
void qml_register_types_Vantorel_Root();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Desktop();

using namespace vantorel;

namespace {

// A bridge that answers nothing: the banner shows what the session holds.
class IdleTrackerBridge final : public RuptelaTransport
{
public:
    // Both calls finish at once without suspending, so the session never waits for a device and
    // the tests need no event loop for it.
    QCoro::Task<> disconnect(QString) override { co_return; }
    QCoro::Task<engine::EncodableValue> getState() override { co_return engine::EncodableValue(); }
};

// Stands in for the boot screen: counts the root's requests to open the tracker link.
class TrackerOpener : public QObject
{
    Q_OBJECT
public:
    int opened = 0;
    // The class is known to this file only, so the root has to call this by name through the
    // meta-object. It must stay invokable and keep its name, or the tap would reach nothing.
    Q_INVOKABLE void openRuptela() { ++opened; }
};

/// A theme cache whose answers arrive only when the test releases them.
class HeldThemeCache : public QObject, public ThemeCacheSource
{
    Q_OBJECT
public:
    // Both fields are read only after the release, so a test may fill them at any time before it
    // emits the signal.
    std::optional<QString> wallpaper;
    std::optional<VNTheme> theme;

    QCoro::Task<std::optional<QString>> cachedWallpaper() override
    {
        // A signal isn't remembered: the wait must have begun before `released` is emitted, or
        // this read never resumes. That is why the tests start the reads first and release
        // afterwards.
        auto released = qCoro(this, &HeldThemeCache::released);
        co_await released;
        co_return std::optional<QString>(wallpaper);
    }
    QCoro::Task<std::optional<VNTheme>> cachedTheme() override
    {
        // Both reads wait for the same signal, so a single emit lets the wallpaper and the theme
        // through.
        auto released = qCoro(this, &HeldThemeCache::released);
        co_await released;
        co_return std::optional<VNTheme>(theme);
    }

signals:
    void released();
};

// The file lies in the caller's temporary folder and is deleted with it, so the folder has to live
// as long as anything may load the picture.
QString writeWallpaper(const QTemporaryDir& dir)
{
    // The same size as the harness window in the screenshot test, 1280 by 720.
    QImage image(1280, 720, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 1280, 720);
    gradient.setColorAt(0, QColor(0x1e, 0x5a, 0x8c));
    gradient.setColorAt(1, QColor(0xc0, 0x6a, 0x3a));
    painter.fillRect(image.rect(), gradient);
    // The painter must let go of the image before it is saved.
    painter.end();
    const QString path = dir.filePath(QStringLiteral("wallpaper.png"));
    image.save(path);
    return path;
}

} // namespace

class TestRoot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qml_register_types_Vantorel_Root();
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_Navigation();
        qml_register_types_Vantorel_Desktop();
        // Fixed to light, so that the results don't depend on the setting of the machine that runs
        // the tests.
        platformBrightness().overrideDark(false);
    }

    void titleBarLaunch_data()
    {
        // Where `isTitleBar` is false the two numbers are never compared, and their zeros only
        // fill the columns.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("isTitleBar");
        QTest::addColumn<qint64>("windowId");
        QTest::addColumn<qint64>("extra");
        QTest::newRow("window id only") << QStringList{"web_view_title_bar", "7"} << true << qint64(7) << qint64(0);
        QTest::newRow("window id and number")
            << QStringList{"web_view_title_bar", "7", "3"} << true << qint64(7) << qint64(3);
        QTest::newRow("no window id") << QStringList{"web_view_title_bar"} << false << qint64(0) << qint64(0);
        QTest::newRow("window id not a number")
            << QStringList{"web_view_title_bar", "x"} << false << qint64(0) << qint64(0);
        // Leaving the second number out is allowed and gives 0, but one that can't be read refuses
        // the whole launch. It isn't quietly replaced by 0.
        QTest::newRow("second number not a number")
            << QStringList{"web_view_title_bar", "7", "y"} << false << qint64(0) << qint64(0);
        QTest::newRow("other first argument")
            << QStringList{"https://platform.test/map/", "7"} << false << qint64(0) << qint64(0);
        QTest::newRow("no arguments") << QStringList{} << false << qint64(0) << qint64(0);
    }

    void titleBarLaunch()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, isTitleBar);
        QFETCH(qint64, windowId);
        QFETCH(qint64, extra);
        const std::optional<TitleBarLaunch> launch = TitleBarLaunch::fromArguments(arguments);
        QCOMPARE(launch.has_value(), isTitleBar);
        // A refused launch has no fields to look at. The comparison above has already settled
        // whether one was expected.
        if (launch) {
            QCOMPARE(launch->windowId, windowId);
            QCOMPARE(launch->extra, extra);
        }
    }

    void updateMessagesShownOnceUntilCleared()
    {
        UpdateMessageTracker tracker;
        const QString busy = QStringLiteral("Finish your current work before installing the update.");
        // `take` returns a message only when it differs from the one before, and remembers it. A
        // message repeated straight away gives nothing, and a different one comes through.
        QCOMPARE(tracker.take(busy), std::optional<QString>(busy));
        QCOMPARE(tracker.take(busy), std::nullopt); // the same message twice in a row
        QCOMPARE(tracker.take(QStringLiteral("Other")), std::optional<QString>(QStringLiteral("Other")));
        QCOMPARE(tracker.take(std::nullopt), std::nullopt); // no message forgets the last one
        QCOMPARE(tracker.lastMessage(), std::nullopt);
        // The same text as two steps earlier comes through again, because the empty message in
        // between made the tracker forget it.
        QCOMPARE(tracker.take(QStringLiteral("Other")), std::optional<QString>(QStringLiteral("Other")));
    }

    void updateRefusedUnderAnOpenDialogIsShownOnce()
    {
        FakeClock clock;
        engine::InProcessMessenger messenger;
        WindowsUpdateLifecycle lifecycle(clock, &messenger.appEnd());
        // There is no focused field in this test, so releasing the focus has nothing to do.
        lifecycle.setFocusReleaser([] {});
        VantorelAppState state;
        // Frames come only when the test delivers them. That makes it possible to look at the
        // state between the refusal and the next frame.
        ManualFrameSource frames;
        state.routes()->setFrameSource(&frames);
        state.attachUpdateLifecycle(&lifecycle);

        state.routes()->push(
            new Route(Route::Kind::Page, QStringLiteral("home"), QUrl(QStringLiteral("qrc:/home.qml"))));
        // With just a page open the update may go ahead. Cancelling ends that attempt, so the next
        // call to prepare is a new one that has to look at the routes again.
        QVERIFY(waitForTask(lifecycle.prepare()));
        lifecycle.cancel();

        Route* dialog = state.routes()->push(
            new Route(Route::Kind::Dialog, QStringLiteral("dialog"), QUrl(QStringLiteral("qrc:/dialog.qml"))));
        // The open dialog alone makes the difference to the call above. The lifecycle has its
        // refusal message at once, but the message bar stays hidden until a frame has been
        // delivered.
        QVERIFY(!waitForTask(lifecycle.prepare()));
        QCOMPARE(lifecycle.message(), std::optional<QString>(WindowsUpdateRouteObserver::refusalMessage));
        QVERIFY(!state.messageBar()->isShown());
        frames.deliverFrame();
        QVERIFY(state.messageBar()->isShown());
        QCOMPARE(state.messageBar()->text(), WindowsUpdateRouteObserver::refusalMessage);

        // Taking the dialog off the stack is enough. The earlier refusal leaves nothing behind
        // that would block the next attempt.
        state.routes()->remove(dialog);
        QVERIFY(waitForTask(lifecycle.prepare()));
    }

    void cachedThemeArrivesAfterStart()
    {
        QTemporaryDir dir;
        PlatformThemeValue theme;
        PlatformWallpaperValue wallpaper;
        auto cache = std::make_shared<HeldThemeCache>();
        // A real file is needed here, since a stored name whose file is missing leaves the
        // wallpaper unset, as the next test shows.
        cache->wallpaper = writeWallpaper(dir);
        cache->theme = VNTheme::glass;

        startThemeCacheReads(cache, wallpaper, theme);
        // Nothing waits for the cache: the values are still unset when the call returns.
        QVERIFY(!theme.value());
        QVERIFY(!wallpaper.hasFile());

        emit cache->released();
        // The reads resume through the event loop and not inside the emit, so both values are
        // polled for.
        QTRY_COMPARE(theme.value(), std::optional<VNTheme>(VNTheme::glass));
        QTRY_COMPARE(wallpaper.file(), cache->wallpaper);
    }

    void missingCacheLeavesValuesUnset()
    {
        PlatformThemeValue theme;
        PlatformWallpaperValue wallpaper;
        auto cache = std::make_shared<HeldThemeCache>();
        cache->wallpaper = QStringLiteral("/nonexistent/wallpaper.jpg"); // stored name, file gone
        startThemeCacheReads(cache, wallpaper, theme);
        // The expected result is that nothing changes, so there is no new value to poll for.
        // Without running the resumed reads first, the checks below would pass before the reads
        // had done anything.
        emit cache->released();
        // The reads resume through queued calls on the cache: run them, then nothing is set.
        QCoreApplication::sendPostedEvents(cache.get(), QEvent::MetaCall);
        QVERIFY(!theme.value());
        QVERIFY(!wallpaper.hasFile());
    }

    void titleBarLaunchTouchesNothingElse()
    {
        int calls = 0;
        AppEntryServices services;
        // Each callback only counts, so a total of zero shows that none of them was called,
        // whichever it might have been.
        services.startSingleInstance = [&](const QStringList&) {
            ++calls;
            return SingleInstanceLinks::Startup{};
        };
        services.initializeBrowserEnvironment = [&] { ++calls; };
        services.startThemeCacheReads = [&] { ++calls; };
        services.prepareRoot = [&](VantorelAppState&) { ++calls; };

        QQmlApplicationEngine engine;
        // The modules are compiled into the resources, and the engine has to look there to resolve
        // the imports.
        engine.addImportPath(QStringLiteral("qrc:/"));
        // The local variable `engine` has the same name as the namespace. Before `::` the language
        // looks only for namespaces and types, so `engine::AppEntryRun` still means the namespace.
        QCOMPARE(runApplicationEntry(engine, {"web_view_title_bar", "4"}, services), int(engine::AppEntryRun));
        QCOMPARE(calls, 0);
        QCOMPARE(engine.rootObjects().size(), 1);
        QObject* window = engine.rootObjects().first();
        QCOMPARE(window->objectName(), QStringLiteral("titleBarWindow"));
        QCOMPARE(window->property("windowId").toInt(), 4);
        // A title bar window is a process of its own kind: no app state is created under it, and
        // so no routes or sessions either.
        QVERIFY(!window->findChild<VantorelAppState*>());
    }

    void secondStartHandsOverBeforeAnythingElse()
    {
        QStringList steps;
        AppEntryServices services;
        services.startSingleInstance = [&](const QStringList&) {
            steps << "single";
            SingleInstanceLinks::Startup startup;
            // Says that an instance already running has taken the link. The entry must then return
            // its own exit value without reading the theme, preparing the browser or creating a
            // window.
            startup.handedOver = true;
            return startup;
        };
        services.initializeBrowserEnvironment = [&] { steps << "browser"; };
        services.startThemeCacheReads = [&] { steps << "theme"; };
        QQmlApplicationEngine engine;
        QCOMPARE(runApplicationEntry(engine, {"https://platform.test/map/"}, services),
                 int(engine::AppEntryHandedOver));
        QCOMPARE(steps, QStringList{"single"});
        QVERIFY(engine.rootObjects().isEmpty());
    }

    void entryPreparesThenShowsTheRoot()
    {
        QStringList steps;
        AppEntryServices services;
        // startSingleInstance is left unset on purpose of the case at hand: the entry goes on
        // without it, and the three steps that follow run in the order checked below.
        services.initializeBrowserEnvironment = [&] { steps << "browser"; };
        services.startThemeCacheReads = [&] { steps << "theme"; };
        services.prepareRoot = [&](VantorelAppState&) { steps << "root"; };
        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QList<QQmlError> warnings;
        // Connected before the entry runs, so that warnings given while the window is being
        // created are collected as well.
        connect(&engine, &QQmlEngine::warnings, this, [&](const QList<QQmlError>& more) { warnings << more; });
        QCOMPARE(runApplicationEntry(engine, {}, services), int(engine::AppEntryRun));
        QCOMPARE(steps, QStringList({"browser", "theme", "root"}));
        QCOMPARE(engine.rootObjects().size(), 1);
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        QVERIFY(window);
        QCOMPARE(window->geometry(), QRect(10, 10, 1280, 720));
        QCOMPARE(window->title(), VantorelConfig::appName());
        // The warnings are printed before the check, because a failed isEmpty would not say what
        // they were.
        for (const QQmlError& warning : std::as_const(warnings))
            qWarning("%s", qPrintable(warning.toString()));
        QVERIFY(warnings.isEmpty());
    }

    void homeScreenGetsTheRootState()
    {
        // The real home (the boot screen) lives in a later area; any screen with the same
        // required property shows the contract.
        QTemporaryDir dir;
        // The home screen is passed as an address, so the smallest screen with the required
        // property is written to a real file. Closing the file puts the text on disk before the
        // engine reads it.
        QFile file(dir.filePath(QStringLiteral("Home.qml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\nItem { objectName: \"testHome\"; required property QtObject appState }\n");
        file.close();

        AppEntryServices services;
        services.homeUrl = QUrl::fromLocalFile(file.fileName());
        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QList<QQmlError> warnings;
        connect(&engine, &QQmlEngine::warnings, this, [&](const QList<QQmlError>& more) { warnings << more; });
        QCOMPARE(runApplicationEntry(engine, {}, services), int(engine::AppEntryRun));
        // `value(0)` gives a null pointer when no window was created, where `first()` on an empty
        // list is not allowed.
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
        QVERIFY(window);
        // Routes are placed into the navigator's visual tree, not made its QObject children.
        const auto findItem = [window](const QString& name) -> QQuickItem* {
            // Searches level by level: children go to the end of the list and the next item comes
            // from the front. If two items had the same name, the one nearer to the window's
            // content item would be found.
            QList<QQuickItem*> pending{window->contentItem()};
            while (!pending.isEmpty()) {
                QQuickItem* next = pending.takeFirst();
                if (next->objectName() == name)
                    return next;
                pending.append(next->childItems());
            }
            return nullptr;
        };
        QQuickItem* home = nullptr;
        // The screen may appear some time after the entry returns, so the search is repeated. The
        // inner parentheses mark the assignment as intended; its result is what gets tested.
        QTRY_VERIFY((home = findItem(QStringLiteral("testHome"))));
        auto* state = window->property("appState").value<VantorelAppState*>();
        QVERIFY(state);
        QCOMPARE(home->property("appState").value<QObject*>(), state);
        QCOMPARE(state->routes()->depth(), 1);
        // The root's one current pre-start: QML reads it from the root's state, and every screen
        // of the app, or an object under one, finds it; nothing outside the app does.
        QVERIFY(state->currentPrestart());
        QCOMPARE(state->property("currentPrestart").value<QObject*>(), state->currentPrestart());
        QCOMPARE(CurrentPrestartSessionScope::maybeOf(home), state->currentPrestart());
        // The new object has the screen as its parent, so the lookup has to climb from it to the
        // screen, and the screen deletes it later.
        QCOMPARE(CurrentPrestartSessionScope::maybeOf(new QObject(home)), state->currentPrestart());
        QObject loose;
        QCOMPARE(CurrentPrestartSessionScope::maybeOf(&loose), nullptr);
        // An item that was created by a different engine and has no parent in the app. It stands
        // for a screen that has nothing to do with this root.
        QQmlEngine otherEngine;
        QQmlComponent otherScreen(&otherEngine);
        otherScreen.setData("import QtQuick\nItem {}\n", QUrl(QStringLiteral("file:other.qml")));
        // An object created this way belongs to the caller, so a unique_ptr deletes it.
        const std::unique_ptr<QObject> elsewhere(otherScreen.create());
        QVERIFY(elsewhere);
        QCOMPARE(CurrentPrestartSessionScope::maybeOf(elsewhere.get()), nullptr);
        // Status owners find the root's route observer the same way.
        QCOMPARE(CurrentPrestartStatusScope::maybeOf(home), state->prestartRoutes());
        QCOMPARE(CurrentPrestartStatusScope::maybeOf(elsewhere.get()), nullptr);
        // The splash gives way once a home screen is given. Without one it stays, which the
        // screenshot test relies on.
        QVERIFY(!findItem(QStringLiteral("rootSplash")));
        for (const QQmlError& warning : std::as_const(warnings))
            qWarning("%s", qPrintable(warning.toString()));
        QVERIFY(warnings.isEmpty());
    }

    // The root hands its tracker-link session to the banner around the navigator: nothing
    // shows without a target, and with one the strip names the tracker's asset.
    void theRootShowsTheTrackerBanner()
    {
        VantorelAppState state;
        auto* session = new RuptelaSession(std::make_unique<IdleTrackerBridge>());
        state.setTrackerLink(session);
        // Handing the session over makes the state its parent, so the state deletes it and the
        // test must not.
        QCOMPARE(session->parent(), &state);
        testing::QmlHarness harness(QSize(1280, 720));
        QVERIFY(harness.load(QUrl(QStringLiteral("qrc:/Vantorel/Root/VantorelApp.qml")),
                             {{QStringLiteral("appState"), QVariant::fromValue(&state)}}));
        QVERIFY(harness.waitForFrame());
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("ruptela-session-banner")));
        const RuptelaTarget target = testing::primeMoverTracker();
        // The banner needs a followed target to appear. The frame check just above shows that a
        // session without one leaves the strip hidden.
        session->setOwner(QStringLiteral("owner-1"));
        session->follow(target, QStringLiteral("s1"), {});
        QVERIFY(harness.waitForFrame());
        QQuickItem* strip = harness.findVisibleInWindow(QStringLiteral("ruptela-session-banner"));
        QVERIFY(strip);
        QStringList texts;
        // A std::function, because the lambda calls itself and needs a name it can use inside its
        // own body. Items without a `text` property give an invalid value and are passed over, but
        // their children are still searched.
        const std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
            if (const QVariant text = item->property("text"); text.isValid())
                texts.append(text.toString());
            for (QQuickItem* child : item->childItems())
                collect(child);
        };
        collect(strip);
        QVERIFY2(texts.contains(QStringLiteral("Prime mover 12")), qPrintable(texts.join(" | ")));
        QVERIFY(harness.problems().isEmpty());
    }

    // The banner's tap reaches the boot screen only while no dialog, sheet or pre-start route is
    // open anywhere on the stack, and only while there is a boot screen.
    void theTrackerTapFollowsTheRoutes_data()
    {
        // A step is written as `kind:name`, or just as a kind where no name is needed. The steps
        // run from left to right on top of a home page that is already there.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("opens");
        QTest::newRow("home only") << QStringList{} << true;
        QTest::newRow("a page on top") << QStringList{"page:/map"} << true;
        QTest::newRow("a dialog open") << QStringList{"dialog:confirm"} << false;
        QTest::newRow("a sheet open") << QStringList{"sheet:actions"} << false;
        QTest::newRow("the dialog closed") << QStringList{"dialog:confirm", "pop"} << true;
        QTest::newRow("the sheet removed") << QStringList{"sheet:actions", "removeTop"} << true;
        QTest::newRow("current pre-start page") << QStringList{"page:/prestart/current"} << false;
        // The top route is an ordinary page, but the checklist beneath it still blocks the tap.
        // Looking at the top of the stack alone would get this row wrong.
        QTest::newRow("checklist under a page") << QStringList{"page:/prestart/checklist", "page:/map"} << false;
        QTest::newRow("online pre-start popped") << QStringList{"page:/prestart/online", "pop"} << true;
        // This row and the next replace the top route in both directions: the old name must stop
        // counting and the new one must start to.
        QTest::newRow("pre-start replaced by a page") << QStringList{"page:/prestart/asset", "replaceTop:/map"} << true;
        QTest::newRow("a page replaced by a pre-start") << QStringList{"page:/map", "replaceTop:/prestart/asset"}
                                                          << false;
        // A route counts as a pre-start when its name begins with `/prestart/`, in exactly that
        // spelling. The name without the last slash, the same words further along and a capital
        // letter are three near misses that must not block the tap.
        QTest::newRow("name without the slash") << QStringList{"page:/prestart"} << true;
        QTest::newRow("pre-start not at the start") << QStringList{"page:/map/prestart/current"} << true;
        QTest::newRow("upper-case name") << QStringList{"page:/Prestart/current"} << true;
        QTest::newRow("no boot screen") << QStringList{"noBootScreen"} << false;
        QTest::newRow("boot screen gone") << QStringList{"bootScreenGone"} << false;
    }

    void theTrackerTapFollowsTheRoutes()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, opens);
        VantorelAppState state;
        QQmlEngine engine;
        // One empty component serves all the routes, since only their kinds, names and order
        // matter here.
        QQmlComponent view(&engine);
        view.setData("import QtQuick\nItem {}", QUrl(QStringLiteral("file:route.qml")));
        RouteStack& stack = *state.routes();
        stack.push(new Route(Route::Kind::Page, QStringLiteral("home"), &view));
        // Held by pointer so that a step can destroy it halfway, which leaves the state with a
        // boot screen that no longer exists.
        auto opener = std::make_unique<TrackerOpener>();
        state.setBootScreen(opener.get());
        for (const QString& step : steps) {
            // Splits at the first colon: `page:/map` gives `page` and `/map`. A step without a
            // colon, such as `pop`, gives an empty name. An unknown kind fails the row, so a
            // misspelt step can't pass unnoticed.
            const QString kind = step.section(QLatin1Char(':'), 0, 0);
            const QString name = step.section(QLatin1Char(':'), 1);
            if (kind == "page")
                stack.push(new Route(Route::Kind::Page, name, &view));
            else if (kind == "dialog")
                stack.push(new Route(Route::Kind::Dialog, name, &view));
            else if (kind == "sheet")
                stack.push(new Route(Route::Kind::Sheet, name, &view));
            else if (kind == "pop")
                stack.pop();
            else if (kind == "removeTop")
                stack.remove(stack.top());
            else if (kind == "replaceTop")
                stack.replace(stack.top(), new Route(Route::Kind::Page, name, &view));
            else if (kind == "noBootScreen")
                state.setBootScreen(nullptr);
            else if (kind == "bootScreenGone")
                opener.reset();
            else
                QFAIL(qPrintable(step));
        }
        // The observer must hold as many routes as the stack after any mix of pushes, pops,
        // removals and replacements. If it lost count, a closed dialog could go on blocking the
        // tap.
        QCOMPARE(state.prestartRoutes()->routes().size(), stack.depth());
        QCOMPARE(state.openTrackerLink(), opens);
        // In the row where the boot screen is gone there is no counter left to read, and the
        // returned value alone decides. In the row where it was only detached, the counter must
        // still be zero.
        if (opener)
            QCOMPARE(opener->opened, opens ? 1 : 0);
    }

    // A real click on the banner goes to the boot screen; with a dialog open over the
    // navigator the same click opens nothing, and once it is closed it opens again.
    void tappingTheTrackerBannerOpensTheLink()
    {
        VantorelAppState state;
        auto* session = new RuptelaSession(std::make_unique<IdleTrackerBridge>());
        state.setTrackerLink(session);
        TrackerOpener opener;
        state.setBootScreen(&opener);
        testing::QmlHarness harness(QSize(1280, 720));
        QVERIFY(harness.load(QUrl(QStringLiteral("qrc:/Vantorel/Root/VantorelApp.qml")),
                             {{QStringLiteral("appState"), QVariant::fromValue(&state)}}));
        session->setOwner(QStringLiteral("owner-1"));
        session->follow(testing::primeMoverTracker(), QStringLiteral("s1"), {});
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.tap(QStringLiteral("ruptela-session-banner")));
        QCOMPARE(opener.opened, 1);

        // Made with the harness's own engine, because the dialog becomes part of the scene that
        // this engine runs.
        QQmlComponent dialog(&harness.engine());
        dialog.setData("import QtQuick\nRectangle { objectName: \"testDialog\"; width: 200; height: 100 }",
                       QUrl(QStringLiteral("file:dialog.qml")));
        state.routes()->push(new Route(Route::Kind::Dialog, QStringLiteral("confirm"), &dialog));
        // The dialog appears some time after the push. Tapping before it is on screen would not
        // show that an open dialog blocks the link.
        QTRY_VERIFY(harness.findVisibleInWindow(QStringLiteral("testDialog")));
        QVERIFY(harness.waitForFrame());
        // The tap itself still succeeds, since the banner lies around the navigator and not under
        // the dialog. Only the counter shows that the root did not pass it on.
        QVERIFY(harness.tap(QStringLiteral("ruptela-session-banner")));
        QCOMPARE(opener.opened, 1);

        QVERIFY(state.routes()->pop());
        QTRY_VERIFY(!harness.findVisibleInWindow(QStringLiteral("testDialog")));
        QVERIFY(harness.tap(QStringLiteral("ruptela-session-banner")));
        // Two taps out of three were passed on. The one refused while the dialog was open isn't
        // kept and delivered later.
        QCOMPARE(opener.opened, 2);
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join('\n')));
    }

    void rootScreenshots_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
        QTest::newRow("glass") << "glass";
    }

    void rootScreenshots()
    {
        QFETCH(QString, theme);
        QTemporaryDir dir;
        // The theme and the wallpaper are both set before the window is created, so the first
        // frame already has them. Setting both in each row also keeps what an earlier row left
        // behind from showing up here.
        platformTheme().set(vnThemeFromName(theme));
        if (theme == QLatin1String("glass"))
            platformWallpaper().set(writeWallpaper(dir));
        else
            platformWallpaper().set(std::nullopt);

        VantorelAppState state;
        testing::QmlHarness harness(QSize(1280, 720));
        QVERIFY(harness.load(QUrl(QStringLiteral("qrc:/Vantorel/Root/VantorelApp.qml")),
                             {{QStringLiteral("appState"), QVariant::fromValue(&state)}}));
        // No home screen is given, so the root shows its splash, and that is what the pictures
        // contain.
        QObject* splash = harness.find(QStringLiteral("rootSplash"));
        QVERIFY(splash);
        QVERIFY(harness.waitForFrame());
        const QImage frame = harness.grab();
        QVERIFY(!frame.isNull());
        // The page background follows the theme: light paper, dark grey, or the wallpaper.
        const QRgb corner = frame.pixel(4, frame.height() - 4);
        // The colours are written with the alpha first, so the leading FF means opaque. The glass
        // theme shows a gradient that has no single value to compare, so that row only rules out
        // the two flat backgrounds.
        if (theme == QLatin1String("light"))
            QCOMPARE(corner, 0xFFF4F6F8u);
        else if (theme == QLatin1String("dark"))
            QCOMPARE(corner, 0xFF232323u);
        else
            QVERIFY(corner != 0xFF232323u && corner != 0xFFF4F6F8u);
        harness.saveScreenshot(QStringLiteral("root-%1").arg(theme));
        // Both values outlive the test, and they are cleared so that whatever runs next starts
        // without a stored theme or wallpaper.
        platformWallpaper().set(std::nullopt);
        platformTheme().set(std::nullopt);
    }
};

// Provides main with an application object and runs the private slots in the order they are
// declared, once per row where a `_data` function exists.
QTEST_MAIN(TestRoot)
#include "tst_root.moc"
