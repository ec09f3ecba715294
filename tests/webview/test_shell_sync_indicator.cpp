/*
 * Drives the shell's sync indicator with a real preferences engine whose exchanges fail, then
 * looks at the result in a loaded QML window and on the indicator object itself. A test first
 * brings the engine into the wanted state, then takes a configuration from configWithSync(),
 * starts the shell and, where a window is needed, calls loadShell(). That order matters because
 * the configuration copies the engine's state name and pending count when it is made. It also
 * carries a bare pointer to the engine, which has to outlive the shell. The last two tests check
 * the scope items through which nested screens learn whether the indicator is present.
 */
#include "webview_test_registry.h"

#include "desktop/task_wait.h"
#include "live_map/sync/native_preferences_sync.h"
#include "live_map/sync/native_preferences_sync_indicator_scope.h"
#include "shell_fixture.h"
#include "support/qml/qml_harness.h"
#include "support/wait_until.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

// These functions are defined in the global namespace, so they are declared before vantorel opens;
// declared inside it, the names would mean other functions and fail to link.
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Webview();
void qml_register_types_Vantorel_LiveMapSync();

namespace vantorel {

using testing::page;
using testing::ShellFixture;

namespace {

// The key is built from the asset id, so different ids make separate entries: "12" gives the key
// "account:12" and a value with asset_id "12" and a null client_id.
NativePreferenceEntry favourite(const char* assetId)
{
    NativePreferenceEntry entry;
    entry.kind = QStringLiteral("favourite");
    entry.key = QStringLiteral("account:") + QLatin1String(assetId);
    entry.value = OrderedJson{{"asset_id", assetId}, {"client_id", nullptr}};
    return entry;
}

// Every text the window draws, the popup layer included.
QStringList textsIn(QQuickItem* item)
{
    QStringList texts;
    // isVisible() is false for an item with a hidden ancestor too, so a hidden branch adds no
    // text. A null item gives an empty list, which lets callers pass a lookup result straight in.
    if (!item || !item->isVisible())
        return texts;
    // The class is matched by name because QQuickText is not part of Qt's public headers; types
    // derived from it match as well.
    if (item->inherits("QQuickText"))
        texts << item->property("text").toString();
    // The walk follows visual children, not QObject children, so it reaches items that were
    // reparented in the scene. A parent's text comes before the texts of its children.
    for (QQuickItem* child : item->childItems())
        texts << textsIn(child);
    return texts;
}

QQuickItem* itemIn(testing::QmlHarness& harness, const char* name)
{
    // The cast gives null both for an unknown name and for an object that is not an item, so
    // callers verify the pointer before using it.
    return qobject_cast<QQuickItem*>(harness.find(QLatin1String(name)));
}

void click(testing::QmlHarness& harness, QQuickItem* item)
{
    // The mouse event needs window coordinates, so the item's centre is mapped to the scene: an
    // item of 40 by 20 at scene position (100, 10) is clicked at (120, 20). The press goes to
    // whatever lies at that point, so the item must be laid out and uncovered.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
}

} // namespace

class ShellSyncIndicatorTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_Webview();
        qml_register_types_Vantorel_LiveMapSync();
    }

    // The platform is out of reach: every exchange of the engine fails.
    void init()
    {
        // Qt Test calls init() before each test function and each data row, so no saved change
        // leaks from one case into the next. The folder comes first because the engine's last
        // argument captures its path.
        m_folder = std::make_unique<QTemporaryDir>();
        m_engine = std::make_unique<NativePreferencesSync>(
            QUrl(QStringLiteral("https://fleet.example.test")), standardNativePreferenceKinds(),
            [](QString, std::optional<Json>) -> QCoro::Task<Json> {
                // The co_return below is never reached, but it makes the lambda a coroutine. The
                // exception is therefore stored in the task and appears where the task is awaited,
                // not at the call.
                throw std::runtime_error("the platform cannot be reached");
                co_return Json();
            },
            7, [folder = m_folder->path()] { return folder; });
    }
    void cleanup()
    {
        // The engine goes before the folder, because destroying QTemporaryDir removes the
        // directory the engine was given.
        m_engine.reset();
        m_folder.reset();
    }

    void inStepTheTitleBarShowsNoIndicator()
    {
        ShellFixture f;
        f.start(configWithSync());
        testing::QmlHarness harness(QSize(1200, 800));
        QVERIFY(loadShell(harness, f));
        // The button is looked up and verified before its visibility is tested, so a renamed
        // object fails the test and does not pass as a hidden one.
        QQuickItem* button = itemIn(harness, "account-sync-button");
        QVERIFY(button);
        QVERIFY(!button->isVisible());
    }

    void pendingChangesShowTheBadgeAndThePanelSyncsByHand()
    {
        // The changes go in before configWithSync() is called, which copies the count. Two
        // different keys leave two changes pending.
        testing::waitTask(m_engine->applyChanges({favourite("12"), favourite("13")}));
        QCOMPARE(m_engine->status().pending, 2);
        ShellFixture f;
        f.start(configWithSync());
        testing::QmlHarness harness(QSize(1200, 800));
        QVERIFY(loadShell(harness, f));

        QQuickItem* button = itemIn(harness, "account-sync-button");
        QVERIFY(button && button->isVisible());
        QQuickItem* badge = itemIn(harness, "account-sync-badge");
        QVERIFY(badge && badge->isVisible());
        // The number is read from the drawn text, so this also fails when the count is right but
        // the badge does not show it.
        QVERIFY(textsIn(badge).contains(QStringLiteral("2")));
        harness.saveScreenshot(QStringLiteral("sync-indicator-pending"));

        click(harness, button);
        // The panel is taken as a plain QObject because only its properties are needed, while
        // itemIn() would give null if it were not an item.
        QObject* panel = harness.find(QStringLiteral("account-sync-panel"));
        QVERIFY(panel);
        QVERIFY(testing::waitUntil([&] { return panel->property("opened").toBool(); }, 5000));
        QQuickItem* refresh = itemIn(harness, "account-sync-refresh");
        QVERIFY(refresh);
        QCOMPARE(refresh->property("text").toString(), QStringLiteral("Sync now"));
        // Focus is polled because it may arrive some event loop turns after the panel has opened.
        QVERIFY(testing::waitUntil([&] { return refresh->hasActiveFocus(); }, 5000));
        // The search starts at the window's content item and not at the panel, so the panel's
        // texts are found wherever its contents sit in the scene.
        const QStringList lines = textsIn(harness.window()->contentItem());
        // The expected line doubles as the failure message, so a failed check names the missing
        // text.
        for (const char* line :
             {"Account sync", "casey@fleet.example", "Saved on this device", "2 changes waiting to upload",
              "Syncs favourites, history bookmarks, saved map views and tab sets."})
            QVERIFY2(lines.contains(QLatin1String(line)), line);
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("sync-indicator-panel"));

        // The engine's run hides the control and closes the panel; its failure shows again.
        click(harness, refresh);
        // While the control is hidden textsIn(badge) is empty, so the wait simply goes on through
        // the run and ends when the visible badge shows "!".
        QVERIFY(testing::waitUntil([&] { return textsIn(badge).contains(QStringLiteral("!")); }, 10000));
        QVERIFY(!panel->property("opened").toBool());
        QVERIFY(harness.waitForFrame());
        click(harness, button);
        QVERIFY(testing::waitUntil([&] { return panel->property("opened").toBool(); }, 5000));
        QCOMPARE(refresh->property("text").toString(), QStringLiteral("Retry"));
        // The texts are collected again because the earlier list holds copies from before the
        // failed run.
        const QStringList failed = textsIn(harness.window()->contentItem());
        QVERIFY(failed.contains(QStringLiteral("Could not sync. Your saved changes remain on this device.")));
        QVERIFY(failed.contains(QStringLiteral("Account sync is unavailable")));

        // Escape closes the panel and gives the focus back to the toolbar button.
        refresh->forceActiveFocus();
        // The key goes to the item with focus in the window, which is why the refresh button is
        // focused first.
        QTest::keyClick(harness.window(), Qt::Key_Escape);
        QVERIFY(testing::waitUntil([&] { return !panel->property("opened").toBool(); }, 5000));
        QVERIFY(testing::waitUntil([&] { return button->hasActiveFocus(); }, 5000));
    }

    // The boot screen configures the workspace again at every redraw.
    void aNewConfigurationRebindsOnlyForAnotherEngineOrLabel()
    {
        // One waiting change is enough to make the indicator show, which the panel steps below
        // rely on.
        testing::waitTask(m_engine->applyChanges({favourite("12")}));
        ShellFixture f;
        f.start(configWithSync());
        QObject* indicator = f.shell->syncIndicator();
        QVERIFY(indicator->property("shown").toBool());
        // invokeMethod() finds the slot by name at run time and returns false when there is none,
        // so the result is checked. No QML is loaded here; the indicator is used directly.
        QVERIFY(QMetaObject::invokeMethod(indicator, "togglePanel"));
        QVERIFY(indicator->property("panelOpen").toBool());

        // The same engine and the same email arrive in a newly built configuration, and the open
        // panel must survive it. Otherwise each redraw would close the panel under the user.
        f.shell->reconfigure(configWithSync());
        QVERIFY(indicator->property("panelOpen").toBool());

        WebviewShellConfig relabelled = configWithSync();
        relabelled.accountEmail = QStringLiteral("dispatch@fleet.example");
        f.shell->reconfigure(relabelled);
        // A different email counts as a new binding, so the panel closes and its lines are built
        // with the new address.
        QVERIFY(!indicator->property("panelOpen").toBool());
        QVERIFY(indicator->property("panelLines").toStringList().contains(QStringLiteral("dispatch@fleet.example")));

        // Another engine with nothing waiting: the control hides.
        QTemporaryDir otherFolder;
        // This engine reads its path from otherFolder by reference, so the folder is declared
        // first and destroyed last.
        NativePreferencesSync other(
            QUrl(QStringLiteral("https://fleet.example.test")), standardNativePreferenceKinds(),
            [](QString, std::optional<Json>) -> QCoro::Task<Json> { co_return Json(); }, 8,
            [&otherFolder] { return otherFolder.path(); });
        WebviewShellConfig switched = configWithSync();
        // Only the pointer changes: the copied state name and the pending count of 1 still come
        // from the first engine. The indicator hiding therefore shows that it follows the engine
        // and not the copied numbers.
        switched.preferencesSync->engine = &other;
        f.shell->reconfigure(switched);
        QVERIFY(!indicator->property("shown").toBool());
        // The first engine still has its change waiting, so the control returns. This also moves
        // the shell off the local engine, which is destroyed before the fixture.
        f.shell->reconfigure(configWithSync());
        QVERIFY(indicator->property("shown").toBool());
    }

    // Screens inside the workspace leave the indicator to its title bar while an engine is live.
    void theWorkspaceTellsItsScreensWhetherItShowsTheIndicator_data()
    {
        QTest::addColumn<bool>("withSync");
        QTest::addColumn<bool>("disposed");
        QTest::addColumn<bool>("present");
        QTest::newRow("a live engine") << true << false << true;
        // The configuration still points to an engine in this row, so the pointer alone must not
        // count as present.
        QTest::newRow("a disposed engine") << true << true << false;
        QTest::newRow("no account sync") << false << false << false;
    }
    void theWorkspaceTellsItsScreensWhetherItShowsTheIndicator()
    {
        QFETCH(bool, withSync);
        QFETCH(bool, disposed);
        QFETCH(bool, present);
        if (disposed)
            m_engine->dispose();
        // With the optional emptied below, the shell has neither a sync state nor an engine
        // pointer.
        WebviewShellConfig config = configWithSync();
        if (!withSync)
            config.preferencesSync.reset();
        ShellFixture f;
        f.start(config);
        testing::QmlHarness harness(QSize(1200, 800));
        QVERIFY(loadShell(harness, f));
        QQuickItem* content = itemIn(harness, "workspaceContent");
        QVERIFY(content);
        QCOMPARE(NativePreferencesSyncIndicatorScope::presentOf(content), present);
        // The title bar itself sits outside the scope.
        QQuickItem* button = itemIn(harness, "account-sync-button");
        QVERIFY(button);
        QVERIFY(!NativePreferencesSyncIndicatorScope::nearest(button));
        if (!present)
            return;

        // The screens inside learn of a closed engine when it closes, not at the next configuration.
        QSignalSpy told(NativePreferencesSyncIndicatorScope::nearest(content),
                        &NativePreferencesSyncIndicatorScope::presentChanged);
        // No event loop turn lies between this call and the count, so the signal has to be emitted
        // during dispose() itself.
        m_engine->dispose();
        QCOMPARE(told.size(), 1);
        QVERIFY(!NativePreferencesSyncIndicatorScope::presentOf(content));
    }

    // The nearest scope around an item answers; outside every scope the answer is false.
    void theNearestScopeAnswersAndTellsOnlyChanges_data()
    {
        QTest::addColumn<QList<int>>("scopes"); // outermost first: -1 a plain item, 0 or 1 a scope's flag
        QTest::addColumn<bool>("present");
        QTest::newRow("no scope") << QList<int>{-1, -1} << false;
        QTest::newRow("a present scope far above") << QList<int>{1, -1, -1} << true;
        // The search starts at the innermost item: the plain item is passed over, the scope with
        // flag 0 answers, and the outer scope with flag 1 is not asked.
        QTest::newRow("an absent scope inside a present one") << QList<int>{1, -1, 0, -1} << false;
        QTest::newRow("a present scope inside an absent one") << QList<int>{0, 1, -1} << true;
        QTest::newRow("the item itself is a present scope") << QList<int>{-1, 1} << true;
    }
    void theNearestScopeAnswersAndTellsOnlyChanges()
    {
        QFETCH(QList<int>, scopes);
        QFETCH(bool, present);
        // Each new item takes the previous one as its parent, so the list becomes one chain and
        // the root on the stack deletes all of it at the end.
        QQuickItem root;
        QQuickItem* at = &root;
        for (int flag : scopes) {
            if (flag < 0) {
                at = new QQuickItem(at);
                continue;
            }
            auto* scope = new NativePreferencesSyncIndicatorScope(at);
            scope->setPresent(flag == 1);
            at = scope;
        }
        QCOMPARE(NativePreferencesSyncIndicatorScope::presentOf(at), present);

        NativePreferencesSyncIndicatorScope* scope = NativePreferencesSyncIndicatorScope::nearest(at);
        if (!scope)
            return;
        QSignalSpy told(scope, &NativePreferencesSyncIndicatorScope::presentChanged);
        // Setting the value it already has must stay silent; the flip that follows must signal
        // exactly once.
        scope->setPresent(scope->present());
        QCOMPARE(told.size(), 0);
        scope->setPresent(!scope->present());
        QCOMPARE(told.size(), 1);
        // The answer is asked again from the innermost item, so a changed scope is seen at once by
        // items nested in it. In the row {1, -1, 0, -1} it turns from false to true.
        QCOMPARE(NativePreferencesSyncIndicatorScope::presentOf(at), !present);
    }

private:
    WebviewShellConfig configWithSync()
    {
        WebviewShellConfig config;
        config.initialUrl = page("/fleet/");
        config.accountEmail = QStringLiteral("casey@fleet.example");
        // The empty fourth member leaves out the refresh callback, so syncing by hand has only the
        // engine to run. The pointer stays owned by m_engine.
        config.preferencesSync = AccountSyncState{false,
                                                  nativePreferencesStateName(m_engine->status().state),
                                                  m_engine->status().pending,
                                                  {},
                                                  m_engine.get()};
        return config;
    }

    static bool loadShell(testing::QmlHarness& harness, ShellFixture& f)
    {
        // Tab "0" exists only after the fixture has started, so start() must come before this
        // helper. Its page is reported as loaded before the QML is created, so the window starts
        // with a finished page.
        f.pageOf(QStringLiteral("0"))->reportLoaded(page("/fleet/"), QStringLiteral("Fleet"));
        return harness.load(QUrl(QStringLiteral("qrc:/Vantorel/Webview/WebviewShell.qml")),
                            {{QStringLiteral("shell"), QVariant::fromValue<QObject*>(f.shell.get())}});
    }

    std::unique_ptr<QTemporaryDir> m_folder;
    // Declared after the folder, so that member destruction also takes the engine down first.
    std::unique_ptr<NativePreferencesSync> m_engine;
};

// Constructing this static object registers the test class before main() runs.
static testing::RegisterWebviewTest<ShellSyncIndicatorTest> registerSyncIndicator;

} // namespace vantorel

#include "test_shell_sync_indicator.moc"
