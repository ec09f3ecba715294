/*
 * Checks how a screen inside a native tab reaches its workspace through scopes looked up from the
 * screen item itself. Most tests open a native tab, put a bare QQuickItem into it with
 * fillSelected() and call maybeOf() on that item; the area test gets its screen from a builder.
 * Calls made on a scope are then verified against the tab's state in the shell, and change signals
 * against the tab's scope item. A tab has to be opened, and so selected, before it can be filled.
 */
#include "webview_test_registry.h"

#include "desktop/native_tab_scopes.h"
#include "maintenance/maintenance_tab_request.h"
#include "shell_fixture.h"
#include "support/qml/qml_harness.h"
#include "support/wait_until.h"
#include "webview/workspace_retained_tab.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

namespace vantorel {

using testing::page;
using testing::ShellFixture;

namespace {

// Label and date follow a fixed pattern, so requests differ by asset: truck("7") is labelled
// "Truck 7".
NativeHistoryTabRequest truck(const char* assetId)
{
    return NativeHistoryTabRequest(QLatin1String(assetId), QStringLiteral("Truck ") + QLatin1String(assetId),
                                   std::nullopt, QDate(2024, 3, 5));
}

/// A workspace on "/fleet/" that opens native history, pre-start and map tabs.
WebviewShellConfig nativeConfig()
{
    // The builders are present, which lets the tabs open, but return null, which leaves the
    // content for fillSelected() to supply.
    WebviewShellConfig config;
    config.initialUrl = page("/fleet/");
    config.builders.liveMap = [] { return nullptr; };
    config.builders.mapRequest = [](const NativeMapTabRequest&) -> QObject* { return nullptr; };
    config.builders.history = [](const NativeHistoryTabRequest&) -> QObject* { return nullptr; };
    config.builders.prestart = [](const NativePrestartTabRequest&) -> QObject* { return nullptr; };
    return config;
}

/// The selected tab's screen, as a builder would fill it.
QQuickItem* fillSelected(ShellFixture& f)
{
    // Null when no tab is selected or the selected one has no native content, as with a web tab;
    // callers check the result before relying on it.
    const auto t = f.shell->selected();
    if (!t || !t->nativeContent)
        return nullptr;
    auto* screen = new QQuickItem();
    // This places the screen under the tab's scope item, and that parent link is what the last
    // test checks.
    t->nativeContent->setItem(screen);
    return screen;
}

} // namespace

class NativeTabScopesTest : public QObject
{
    Q_OBJECT

private slots:
    // A screen inside a native tab reaches its tab, the history and pre-start openers.
    void aNativeScreenReachesTheWorkspaceThroughItsScopes()
    {
        ShellFixture f;
        f.start(nativeConfig());
        f.pageOf(QStringLiteral("0"))->reportLoaded(page("/fleet/"), QStringLiteral("Fleet"));
        QVERIFY(f.shell->openNativeHistoryTab(truck("7")));
        // Kept by id because the next two opens move the selection to other tabs.
        const QString historyId = f.shell->selected()->id;
        QQuickItem* screen = fillSelected(f);
        QVERIFY(screen);

        const auto workspace = NativeWorkspaceTabScope::maybeOf(screen);
        QVERIFY(workspace);
        // The label is made from the title the web tab reported above.
        QCOMPARE(workspace->backLabel, QStringLiteral("Back to Fleet"));
        QVERIFY(workspace->backEnabled);
        QVERIFY(!workspace->backShowsHome);
        // Only a map tab reports map requests.
        QVERIFY(!workspace->onMapRequest);

        const auto history = NativeHistoryTabsScope::maybeOf(screen);
        QVERIFY(history && history->onTitle);
        QVERIFY(history->open(truck("8")));
        QCOMPARE(f.shell->selected()->nativeHistory->assetId(), QStringLiteral("8"));
        // The first screen is now behind the tab of truck 8 and still finds its scopes, so the
        // lookup does not depend on being selected.
        const auto prestart = NativePrestartTabsScope::maybeOf(screen);
        QVERIFY(prestart);
        QVERIFY(prestart->open(
            NativePrestartTabRequest(QStringLiteral("41"), QStringLiteral("7"), QStringLiteral("Truck 7"))));
        QVERIFY(f.shell->selected()->nativePrestart);

        // close() acts on the tab that owns the scope, the history tab, although the pre-start tab
        // is selected. The removal need not be immediate, hence the wait of up to five seconds.
        workspace->close();
        QVERIFY(testing::waitUntil([&] { return !f.shell->tab(historyId); }, 5000));
    }

    // The scopes are set again on every change; the screens hear of it only when theirs differ.
    void theScopesTellOnlyWhatChanged()
    {
        ShellFixture f;
        f.start(nativeConfig());
        QVERIFY(f.shell->openNativeHistoryTab(truck("7")));
        const auto t = f.shell->selected();
        QQuickItem* screen = fillSelected(f);
        QVERIFY(screen);
        // The spies are attached after the screen is in place, so signals from setting up are not
        // counted.
        QSignalSpy told(t->nativeContent->scopeItem(), &NativeTabScopeItem::workspaceScopeChanged);
        QSignalSpy historyTold(t->nativeContent->scopeItem(), &NativeTabScopeItem::historyScopeChanged);
        // Two updates without a difference must give no signal at all, from either scope.
        f.shell->setState();
        f.shell->setState();
        QCOMPARE(told.size(), 0);
        QCOMPARE(historyTold.size(), 0);

        // The handler is shared and const, and its lambda captures nothing, so the coroutine
        // depends on no local state. The test registers it without running it.
        const auto step =
            std::make_shared<const NativeWorkspaceBackAction::Handler>([]() -> QCoro::Task<bool> { co_return true; });
        NativeWorkspaceTabScope::maybeOf(screen)->registerBackAction(
            NativeWorkspaceBackAction{QStringLiteral("Close the trip"), step, true});
        // One registration gives one workspace signal, with no event loop run in between, and
        // leaves the history scope silent.
        QCOMPARE(told.size(), 1);
        QCOMPARE(NativeWorkspaceTabScope::maybeOf(screen)->backLabel, QStringLiteral("Close the trip"));
        QCOMPARE(historyTold.size(), 0);
    }

    // A map screen's request is taken while its tab is shown; a focused asset stays the stored one.
    void aMapRequestIsTakenWhileItsTabIsShown()
    {
        ShellFixture f;
        f.start(nativeConfig());
        // The focused request names asset, client and label; these three have to survive what the
        // screen reports later.
        NativeMapTabRequest focused;
        focused.assetId = QStringLiteral("12");
        focused.clientId = QStringLiteral("3");
        focused.assetLabel = QStringLiteral("Truck 12");
        f.shell->openNativeMapTab(focused);
        const auto t = f.shell->selected();
        QVERIFY(t && t->isNativeMap);
        QQuickItem* screen = fillSelected(f);
        const auto workspace = NativeWorkspaceTabScope::maybeOf(screen);
        QVERIFY(workspace && workspace->onMapRequest);

        // Reports another asset and a view, with no client or label. Just the view is taken: zoom
        // becomes 5 while asset "12", client "3" and "Truck 12" remain.
        NativeMapTabRequest moved;
        moved.assetId = QStringLiteral("99");
        moved.view = Json{{"zoom", 5}};
        workspace->updateMapRequest(moved);
        QCOMPARE(t->nativeMapRequest->assetId, std::optional<QString>(QStringLiteral("12")));
        QCOMPARE(t->nativeMapRequest->clientId, std::optional<QString>(QStringLiteral("3")));
        QCOMPARE(t->nativeMapRequest->assetLabel, std::optional<QString>(QStringLiteral("Truck 12")));
        QCOMPARE(t->nativeMapRequest->view, std::optional<Json>(Json{{"zoom", 5}}));

        // Hidden behind the web tab: nothing is taken.
        f.shell->selectTab(QStringLiteral("0"));
        NativeMapTabRequest later;
        later.view = Json{{"zoom", 9}};
        // The scope was obtained while the map was shown and is still held, so the refusal happens
        // at the time of the call. Zoom 9 is dropped and 5 stays.
        workspace->updateMapRequest(later);
        QCOMPARE(t->nativeMapRequest->view, std::optional<Json>(Json{{"zoom", 5}}));
    }

    // An area's tab is made by its builder from the request it opened with, and the request its
    // screen reports is kept (read back by the area) while its tab is shown.
    void anAreaTabIsBuiltAndKeepsTheRequestItReports()
    {
        ShellFixture f;
        WebviewShellConfig config = nativeConfig();
        QList<Json> built;
        // Records each request, so the test can check both what the builder received and how often
        // it ran.
        config.builders.areas[QStringLiteral("maintenance")] = [&built](const Json& request) -> QObject* {
            built.append(request);
            return new QQuickItem();
        };
        f.start(config);
        NativeMaintenanceTabRequest parts;
        parts.section = QStringLiteral("parts");
        QVERIFY(f.shell->openNativeAreaTab(QStringLiteral("maintenance"), parts.toJson()));
        const auto t = f.shell->selected();
        QVERIFY(t && t->nativeArea && t->nativeContent);
        QCOMPARE(built.size(), 1);
        // Compared as encoded text, so a failure prints readable JSON.
        QCOMPARE(encodeJson(built.first()), encodeJson(parts.toJson()));
        QQuickItem* screen = t->nativeContent->item();
        QVERIFY(screen);
        const auto workspace = NativeWorkspaceTabScope::maybeOf(screen);
        // An area tab takes area requests and no map requests, the counterpart of the history tab,
        // which has no map handler either.
        QVERIFY(workspace && workspace->onAreaRequest && !workspace->onMapRequest);

        NativeMaintenanceTabRequest rules;
        rules.section = QStringLiteral("rules");
        rules.clientId = QStringLiteral("4");
        // The new request replaces the stored one, and the tab's title follows its section.
        workspace->updateMaintenanceRequest(rules);
        QCOMPARE(encodeJson(t->nativeArea->request), encodeJson(rules.toJson()));
        QCOMPARE(f.shell->tabStatus(*t).title, QStringLiteral("Maintenance · Maintenance rules"));

        // A request its area does not read, and one reported from behind another tab, are not kept.
        workspace->updateAreaRequest(Json{{"section", "nowhere"}});
        QCOMPARE(encodeJson(t->nativeArea->request), encodeJson(rules.toJson()));
        f.shell->selectTab(QStringLiteral("0"));
        // This request is valid and was accepted at opening; it is refused now because the web tab
        // is selected.
        workspace->updateMaintenanceRequest(parts);
        QCOMPARE(encodeJson(t->nativeArea->request), encodeJson(rules.toJson()));
        // Reporting requests changes the stored one without building the screen a second time.
        QCOMPARE(built.size(), 1);
    }

    // The slot shows the tab's scopes with the screen inside, filling the pane.
    void theSlotShowsTheScreenInsideItsScopes()
    {
        ShellFixture f;
        f.start(nativeConfig());
        QVERIFY(f.shell->openNativeHistoryTab(truck("7")));
        const auto t = f.shell->selected();
        f.frame();
        testing::QmlHarness harness(QSize(1200, 800));
        QVERIFY(harness.load(QUrl(QStringLiteral("qrc:/Vantorel/Webview/WebviewShell.qml")),
                             {{QStringLiteral("shell"), QVariant::fromValue<QObject*>(f.shell.get())}}));
        // Slots are named after the tab id. The cast also gives null if the item found is of
        // another type.
        auto* slot = qobject_cast<WorkspaceRetainedTab*>(harness.find(QStringLiteral("workspace-tab-") + t->id));
        QVERIFY(slot);
        // The screen arrives after the QML is loaded, so the slot has to show content that was
        // filled in later.
        QQuickItem* screen = fillSelected(f);
        QCOMPARE(slot->contentItem(), t->nativeContent->scopeItem());
        QCOMPARE(screen->parentItem(), t->nativeContent->scopeItem());
        // Without this check two empty sizes would compare equal below. The screen was created
        // without a size, so a match means it took the slot's.
        QVERIFY(slot->width() > 0);
        QCOMPARE(screen->size(), slot->size());
    }
};

// Registers this class in the same way as the sidebar tests, through a static object.
static testing::RegisterWebviewTest<NativeTabScopesTest> registerNativeTabScopes;

} // namespace vantorel

#include "test_native_tab_scopes.moc"
