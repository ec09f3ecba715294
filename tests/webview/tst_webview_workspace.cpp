/*
 * Drives a whole web workspace without a reachable platform and checks what its tabs end up
 * holding. The map tests follow one path: build a config, open a tab, let the fixture run a frame,
 * take the selected tab from the workspace state, cast its content item to the map item and look
 * at the screen's data or inputs. The remaining tests cover saved tab snapshots, restoring for an
 * account, and native areas switched on and off by new inputs. In each test the fixture and any
 * engine are declared before the workspace, so they outlive it.
 */
#include "shell_fixture.h"

#include "boot/host/webview_workspace.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/map_favourites.h"
#include "live_map/client/live_map_controller.h"
#include "live_map/screen/live_map_screen_state.h"
#include "live_map/screen/live_map_tab_item.h"
#include "live_map/screen/live_map_workspace.h"
#include "maintenance/maintenance_tab_request.h"
#include "support/qml/live_map_screen_qml.h"
#include "webview/native_map_tab_toolbar.h"
#include "webview/native_tab_content.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QTest>


namespace vantorel {

using testing::page;
using testing::ShellFixture;
using testing::waitTask;

class WebviewWorkspaceTest : public QObject
{
    Q_OBJECT

private:
    // One fixed account, so that two calls in a test name the same origin and user.
    static SavedTabsAccount account()
    {
        SavedTabsAccount a;
        a.origin = QUrl(testing::testOrigin);
        a.websiteUserId = 42;
        return a;
    }

    // Map tabs over a platform client that is never reached.
    static WebWorkspaceConfig mapConfig()
    {
        WebWorkspaceConfig config;
        config.initialUrl = page("/fleet/");
        config.map.createApi = [](std::optional<QString>) {
            // The .invalid domain is reserved and does not resolve, and the session comes from a
            // coroutine that answers at once. A client can therefore be built and owned as usual
            // with no server behind it.
            return std::make_unique<LiveMapApi>(
                QUrl(QStringLiteral("https://platform.invalid")),
                []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("session"); });
        };
        return config;
    }

private slots:
    void initTestCase()
    {
        // The screen's QML has to be registered before a test creates a map item, so it is done
        // once for the class.
        testing::registerLiveMapScreenQml();
    }

    void aMapTabHoldsTheLiveMapOfItsRequestAndClosesItsClientWithIt()
    {
        ShellFixture f;
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        // The clients belong to the workspace once createApi has returned them. QPointer lets the
        // test watch one without keeping it alive, and turns null when it is destroyed.
        QList<QPointer<LiveMapApi>> made;
        WebWorkspaceConfig config;
        config.initialUrl = page("/fleet/");
        config.map.createApi = [&](std::optional<QString>) {
            auto api = std::make_unique<LiveMapApi>(
                QUrl(QStringLiteral("https://platform.invalid")),
                []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("session"); });
            // The address is noted before the unique_ptr is handed over; afterwards the test has
            // no other way to the client.
            made.append(api.get());
            return api;
        };
        WebviewWorkspace workspace(config, f.services(), &engine);
        NativeMapTabRequest request;
        request.assetIds = QStringList{QStringLiteral("4"), QStringLiteral("8")};
        request.assetLabel = QStringLiteral("Cranes");
        workspace.openNativeMapTab(request);
        f.frame();
        auto tab = workspace.state().selected();
        QVERIFY(tab && tab->isNativeMap && tab->nativeContent);
        auto* item = qobject_cast<LiveMapTabItem*>(tab->nativeContent->item());
        QVERIFY(item);
        // One tab asks for one client; a second would mean that opening the tab ran the factory
        // again.
        QCOMPARE(made.size(), 1);
        QCOMPARE(item->workspace()->screen()->data().assetIds(), request.assetIds);
        QVERIFY(item->view());
        QCOMPARE(item->view()->parentItem(), item);
        QVERIFY(!made[0]->isClosed());
        bool closed = false;
        // The flag lives in the test because the client may be gone by the time it is checked, and
        // asking isClosed() would then go through a null pointer.
        QObject::connect(made[0], &LiveMapApi::closing, made[0], [&] { closed = true; });
        const QString id = tab->id;
        // The test lets go of its own handle on the tab before closing it, so that it cannot hold
        // up the teardown it wants to see. The id is copied first, since the tab can no longer be
        // read after the reset.
        item = nullptr;
        tab.reset();
        workspace.state().closeTabNow(id);
        f.frame();
        QVERIFY(closed);
    }

    // From 720 px the map docks its toolbar in the tab strip and its scope label titles the
    // window; narrower, it keeps its own header and the tab's title comes back.
    void aMapTabsScopeLabelReachesTheTitle()
    {
        ShellFixture f;
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        WebWorkspaceConfig config = mapConfig();
        WebviewWorkspace workspace(config, f.services(), &engine);
        NativeMapTabRequest request;
        request.assetIds = QStringList{QStringLiteral("4"), QStringLiteral("8")};
        request.assetLabel = QStringLiteral("Cranes");
        workspace.openNativeMapTab(request);
        f.frame();
        const auto tab = workspace.state().selected();
        QVERIFY(tab && tab->nativeContent);
        auto* item = qobject_cast<LiveMapTabItem*>(tab->nativeContent->item());
        QVERIFY(item);
        // A lambda, so that each use reads the title anew after a resize.
        const auto title = [&] { return workspace.state().property("title").toString(); };
        const QString tabTitle = title();
        // The label joins the request's asset label and the number of its ids: "Cranes" with 4 and
        // 8 gives "Cranes · 2 assets".
        const QString label = QStringLiteral("Cranes · 2 assets");
        // If the tab's own title already equalled the label, the later comparisons could not tell
        // a docked map from an undocked one.
        QVERIFY(tabTitle != label);

        item->setSize(QSizeF(1024, 700));
        // The comma expression runs a frame on each poll and then tests the screen, which becomes
        // active only after some frames. Waiting without frames could run into the five second
        // limit.
        QTRY_VERIFY_WITH_TIMEOUT((f.frame(), item->workspace()->screen()->active()), 5000);
        f.frame();
        QVERIFY(item->toolbarDocked());
        QCOMPARE(title(), label);
        QCOMPARE(workspace.state().mapToolbar()->labelText(), label);

        // 700 lies under the 720 px limit, so the same item must undock and give the title back
        // without being reopened.
        item->setWidth(700);
        f.frame();
        QVERIFY(!item->toolbarDocked());
        QCOMPARE(title(), tabTitle);
    }

    // A map tab gets the settings opener only with the assignment client, where the account
    // may use asset control when the tab opens.
    void aMapTabGetsTheSettingsOpenerOnlyWithAssetControl_data()
    {
        QTest::addColumn<bool>("available");
        QTest::newRow("asset control available") << true;
        QTest::newRow("asset control not available") << false;
    }
    void aMapTabGetsTheSettingsOpenerOnlyWithAssetControl()
    {
        QFETCH(bool, available);
        ShellFixture f;
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        WebWorkspaceConfig config = mapConfig();
        config.map.assetControlAvailable = [available] { return available; };
        // The repository it yields is null, which is enough here: the test looks only at whether
        // the factory was passed on to the screen.
        config.map.createAssetControlRepository = []() -> QCoro::Task<std::unique_ptr<AssetControlRepository>> {
            co_return std::unique_ptr<AssetControlRepository>();
        };
        // Declared before the workspace because the opener below holds a reference to it.
        QStringList asked;
        config.map.onOpenAssetSettings = [&asked](QUrl address, std::function<bool()> isCurrent) -> QCoro::Task<> {
            // Calling isCurrent() inside the opener shows that the caller's check arrives along
            // with the address.
            asked << address.toString() + (isCurrent() ? QStringLiteral(" current") : QStringLiteral(" stale"));
            co_return;
        };
        WebviewWorkspace workspace(config, f.services(), &engine);
        workspace.openLiveMapTab();
        f.frame();
        const auto tab = workspace.state().selected();
        QVERIFY(tab && tab->nativeContent);
        auto* item = qobject_cast<LiveMapTabItem*>(tab->nativeContent->item());
        QVERIFY(item);
        const LiveMapScreenInputs& inputs = item->workspace()->screen()->inputs();
        // A std::function converts to true when it holds a target. Both inputs must be empty
        // together when asset control is not available, although the config sets both in either
        // case.
        QCOMPARE(bool(inputs.createAssetControlRepository), available);
        QCOMPARE(bool(inputs.onOpenAssetSettings), available);
        // Calling the empty opener would throw std::bad_function_call, so the unavailable case
        // ends here.
        if (!available)
            return;
        // The relative address must reach the config's opener unchanged, and the check returning
        // true gives the " current" suffix.
        waitTask(inputs.onOpenAssetSettings(QUrl(QStringLiteral("/asset_settings/?asset_id=4")), [] { return true; }));
        QCOMPARE(asked, QStringList{QStringLiteral("/asset_settings/?asset_id=4 current")});
    }

    // A tagged asset that the map does not hold opens on a map tab of its own under the
    // receiver's client; asking again brings that tab forward instead of opening another.
    void anAssetNotOnTheMapOpensOrFocusesItsOwnMapTab()
    {
        ShellFixture f;
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        WebWorkspaceConfig config = mapConfig();
        WebviewWorkspace workspace(config, f.services(), &engine);
        workspace.openLiveMapTab();
        f.frame();
        const auto first = workspace.state().selected();
        QVERIFY(first && first->nativeContent);
        auto* receiverMap = qobject_cast<LiveMapTabItem*>(first->nativeContent->item());
        // opensMaps() is checked first, since the rest of the test depends on this map being able
        // to open others.
        QVERIFY(receiverMap && receiverMap->workspace()->opensMaps());
        const int before = workspace.state().visibleTabs().size();

        // The order is asset, client, label: asset 99 of client 5. The request checks below would
        // catch the two ids being swapped.
        receiverMap->workspace()->openAssetOnMap(QStringLiteral("99"), QStringLiteral("5"), QStringLiteral("Drill case"));
        f.frame();
        const auto opened = workspace.state().selected();
        QVERIFY(opened && opened->id != first->id);
        QVERIFY(opened->isNativeMap && opened->nativeMapRequest);
        QCOMPARE(opened->nativeMapRequest->assetId, std::optional<QString>(QStringLiteral("99")));
        QCOMPARE(opened->nativeMapRequest->clientId, std::optional<QString>(QStringLiteral("5")));
        QCOMPARE(opened->nativeMapRequest->assetLabel, std::optional<QString>(QStringLiteral("Drill case")));
        // A missing content object becomes a null pointer, and qobject_cast passes null through,
        // so the next check fails cleanly instead of crashing.
        auto* assetMap = qobject_cast<LiveMapTabItem*>(opened->nativeContent ? opened->nativeContent->item() : nullptr);
        QVERIFY(assetMap);
        const std::optional<MapFavouriteRef>& focused = assetMap->workspace()->screen()->inputs().focusedAsset;
        QVERIFY(focused);
        // The key puts the client before the asset, "5:99", the reverse of the argument order
        // above.
        QCOMPARE(focused->key(), QStringLiteral("5:99"));
        QCOMPARE(workspace.state().visibleTabs().size(), before + 1);

        // Going back to the first tab makes the second request meaningful: the asset's tab must be
        // selected again by the call, not because it was still in front.
        workspace.state().selectTab(first->id);
        f.frame();
        QCOMPARE(workspace.state().selected()->id, first->id);
        receiverMap->workspace()->openAssetOnMap(QStringLiteral("99"), QStringLiteral("5"), QStringLiteral("Drill case"));
        f.frame();
        QCOMPARE(workspace.state().selected()->id, opened->id);
        // Still one more than at the start, so the second request reused the tab whose id was
        // compared above.
        QCOMPARE(workspace.state().visibleTabs().size(), before + 1);
    }

    void withoutAMapHostAMapTabShowsNoScreen()
    {
        ShellFixture f;
        QQmlEngine engine;
        WebWorkspaceConfig config;
        config.initialUrl = page("/fleet/");
        WebviewWorkspace workspace(config, f.services(), &engine);
        workspace.openLiveMapTab();
        f.frame();
        const auto tab = workspace.state().selected();
        QVERIFY(tab && tab->isNativeMap && tab->nativeContent);
        // With no createApi in the config the tab and its content object still exist, but there is
        // no item to show. Code that reads a map tab therefore has to test item() as well as
        // nativeContent.
        QVERIFY(!tab->nativeContent->item());
    }

    void savedTabsSnapshotTakesFreshIdsAndCountsSkipped()
    {
        WorkspaceTabSnapshot web;
        web.id = QStringLiteral("3");
        web.title = QStringLiteral("Fleet");
        web.web = SavedTabEntry{QStringLiteral("3"), QStringLiteral("Fleet"), page("/fleet/"), {}, {}, {}};
        // Of 3 tabs in total 1 can be saved, so 2 are counted as skipped. The selected id "3" must
        // follow its tab to the fresh id, or the snapshot would select a tab it does not contain.
        const SavedTabsSnapshot snapshot = WebviewWorkspace::savedTabsSnapshot({web}, 3, QStringLiteral("3"));
        QCOMPARE(snapshot.tabs.size(), 1);
        QVERIFY(snapshot.tabs[0].id != QStringLiteral("3"));
        QCOMPARE(snapshot.selectedTabId, std::optional<QString>(snapshot.tabs[0].id));
        QCOMPARE(snapshot.skipped, 2);
    }

    void accountKeysTheWorkspaceFileByItsNamespace()
    {
        const SavedTabsAccount a = account();
        QCOMPARE(WebviewWorkspace::workspaceAccount(a).namespaceKey(), a.accountNamespace());
    }

    void restoreAnswersNoneForTheBoundAccount()
    {
        ShellFixture f;
        WebWorkspaceConfig config;
        config.initialUrl = page("/fleet/");
        WebviewWorkspace workspace(config, f.services());
        // The first restore binds the account to the workspace and answers with a value. A repeat
        // for the same account answers none, so callers must not take an empty result for a failed
        // first restore.
        const auto first = waitTask(workspace.restoreWorkspace(account()));
        QVERIFY(first.has_value());
        const auto second = waitTask(workspace.restoreWorkspace(account()));
        QVERIFY(!second.has_value());
    }

    void inputsSwitchNativeKindsAndInbox()
    {
        ShellFixture f;
        int inbox = 0;
        // The counter is captured by reference and so has to outlive the workspace.
        WebWorkspaceConfig config;
        config.onOpenNativeInbox = [&] { ++inbox; };
        WebviewWorkspace workspace(config, f.services());
        // Before inputs name the area, opening it is refused and answers false; the same call
        // succeeds once "maintenance" is listed.
        QVERIFY(!workspace.openNativeTab(QStringLiteral("maintenance"), NativeMaintenanceTabRequest{}.toJson()));
        WebWorkspaceInputs inputs;
        inputs.workspaceActive = true;
        inputs.nativeAreas = QStringList{QStringLiteral("maintenance")};
        inputs.inboxOffered = true;
        workspace.setInputs(inputs);
        QVERIFY(workspace.openNativeTab(QStringLiteral("maintenance"), NativeMaintenanceTabRequest{}.toJson()));
        // The selected id is dereferenced without a check, which relies on the maintenance tab
        // just opened having left a tab selected.
        workspace.state().handleDuoAction(QStringLiteral("notifications"), *workspace.state().selectedTabId());
        QCOMPARE(inbox, 1);
        // The other inputs stay as they were, so what follows is due to the withdrawn area alone.
        // After a frame the searchable tabs must be down to one.
        inputs.nativeAreas.clear();
        workspace.setInputs(inputs);
        f.frame();
        QCOMPARE(workspace.searchableTabs().size(), 1);
    }
};

} // namespace vantorel

int main(int argc, char** argv)
{
    // This test has its own main and runs a single class, so qExec's count of failed functions is
    // the exit code.
    QGuiApplication app(argc, argv);
    vantorel::WebviewWorkspaceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webview_workspace.moc"
