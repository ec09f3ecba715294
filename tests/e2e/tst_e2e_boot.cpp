// The start-up path end to end, against the platform simulator and the real web views
// offscreen: a sign-in page that does not load, the welcome, a sign-in through the platform's
// page, the current pre-start finding the pre-start the platform holds for the signed-in person,
// the live map from the home with its moving fleet, the selected asset's details (each
// inspector page, one immobiliser command, recent movement, its history in a tab), a history
// tab's data list columns saved for the signed-in account, a restart that resumes from the
// secure store and a history tab that brings those columns back, a map link of a page opening
// its map tab, a sign-out, an expired session, and a superuser choosing a client on the map.
#include "auth/auth_gate.h"
#include "auth/test_support.h"
#include "boot/boot_screen_state.h"
#include "boot/host/boot_app_wiring.h"
#include "boot/host/webview_workspace.h"
#include "config.h"
#include "e2e/boot_app_run.h"
#include "e2e/sign_in_page_script.h"
#include "live_map/canvas/map_view.h"
#include "live_map/client/live_map_controller.h"
#include "live_map/details/asset_details_controller.h"
#include "live_map/history/asset_history_screen.h"
#include "live_map/history/history_graph_panels.h"
#include "live_map/history/history_tab_item.h"
#include "live_map/history/native_history_workspace.h"
#include "live_map/screen/live_map_tab_item.h"
#include "live_map/screen/live_map_workspace.h"
#include "live_map/sync/map_view_preferences_store.h"
#include "navigation/message_bar_host.h"
#include "navigation/route_stack.h"
#include "platform/auth_callback_scheme.h"
#include "platform/browser_environment.h"
#include "platform/memory_secure_store.h"
#include "platform/standard_directories.h"
#include "platform/web_engine_auth_flow.h"
#include "platform/web_view_cookie_store.h"
#include "prestart/api/current_prestart_session.h"
#include "sim/online_prestart_board.h"
#include "sim/online_prestart_ledger.h"
#include "sim/prestart_handset_access.h"
#include "sim/prestart_ledger.h"
#include "support/qml/live_map_screen_qml.h"
#include "support/qml/qml_harness.h"
#include "support/sim/simulator_fixture.h"
#include "webview/native_tab_content.h"

#include "transport/app_network.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QtQuickTest/quicktest.h>
#include <QtWebEngineQuick>


using namespace vantorel;
using namespace vantorel::testing;
using namespace std::chrono_literals;

namespace {

QTemporaryDir& environmentRoot()
{
    static QTemporaryDir root;
    return root;
}

/// The sign-in page of the simulator, filled in and sent as a person would.
QString signInScriptOf(const QString& username)
{
    return vantorel::testing::signInPageScript(username, QStringLiteral("demo-%1-pass").arg(username));
}

} // namespace

class TestBootEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(environmentRoot().isValid());
        prepareBootApp(environmentRoot().path(), m_sim);
        m_host.make();
        connect(&m_host.wiring->signInFlow(), &WebEngineAuthFlow::windowOpened, this, [this](QQuickWindow* window) {
            ++m_signInWindows;
            m_signInWindow = window;
        });
        m_signInTimer.setInterval(200);
        connect(&m_signInTimer, &QTimer::timeout, this, [this] { fillSignIn(); });
        m_signInTimer.start();
    }

    void cleanupTestCase()
    {
        m_signInTimer.stop();
        if (m_run.state)
            stopApp();
        m_host.close();
        m_sim.reset();
        VantorelConfig::overrideForTesting(std::nullopt);
    }

    void aSignInPageThatDoesNotLoadShowsTheSignInCard_data()
    {
        QTest::addColumn<bool>("closedPort");
        QTest::addColumn<QString>("engineError");
        QTest::newRow("nothing listens on the platform's port") << true << "CONNECTION_REFUSED";
        QTest::newRow("a certificate the app does not trust") << false << "CERT_";
    }

    void aSignInPageThatDoesNotLoadShowsTheSignInCard()
    {
        QFETCH(bool, closedPort);
        QFETCH(QString, engineError);
        quint16 port = m_sim->port();
        if (closedPort) {
            QTcpServer given; // closed again at the end of this block
            QVERIFY(given.listen(QHostAddress::LocalHost, 0));
            port = given.serverPort();
        }
        // No extra certificate: the simulator's own is not trusted.
        VantorelConfig::overrideForTesting(QStringLiteral("127.0.0.1:%1").arg(port), QList<QSslCertificate>{});
        const auto trustTheSimulatorAgain = qScopeGuard([this] {
            if (m_run.state)
                stopApp();
            m_sim->useAsAppPlatform();
            m_signInWindows = 0;
        });

        startApp();
        BootScreenState& boot = *m_run.state;
        QTRY_VERIFY_WITH_TIMEOUT(boot.view() == BootView::welcome, 20000);
        boot.activateCard();
        QTRY_VERIFY_WITH_TIMEOUT(boot.view() == BootView::signInFailed, 30000);
        QCOMPARE(m_signInWindows, 1);
        QTRY_VERIFY(m_host.wiring->signInFlow().window() == nullptr);
        QCOMPARE(boot.cardTitle(), QStringLiteral("Sign in to ") + VantorelConfig::appName());
        QCOMPARE(boot.cardMessage(),
                 QStringLiteral("Couldn't reach %1. Check your internet connection and try again.")
                     .arg(VantorelConfig::appName()));
        QVERIFY2(boot.cardDetail().contains(engineError), qPrintable(boot.cardDetail()));
        if (closedPort)
            saveScreenshot(QStringLiteral("sign-in-failure"));
        QVERIFY(!m_host.store.values().contains(AuthGate::hasLoggedInKey));
    }

    void aFirstStartShowsTheWelcome()
    {
        startApp();
        QTRY_VERIFY_WITH_TIMEOUT(m_run.state->view() == BootView::welcome, 20000);
        QCOMPARE(m_signInWindows, 0);
        QVERIFY(!m_host.store.values().contains(AuthGate::hasLoggedInKey));
    }

    void signingInThroughThePlatformsPageLandsOnTheHome()
    {
        LogCapture log;
        BootScreenState& boot = *m_run.state;
        boot.activateCard(); // the welcome's "Sign In"
        QTRY_VERIFY_WITH_TIMEOUT(m_signInWindows == 1, 20000);
        // The sign-in page is filled in; its callback token is exchanged by the web workspace,
        // which then hands the native home back.
        QTRY_VERIFY_WITH_TIMEOUT(boot.signedIn() && boot.workspace() != nullptr, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(boot.homeShowing(), 60000);
        QVERIFY(boot.webSessionReady());
        QCOMPARE(m_host.store.values().value(AuthGate::hasLoggedInKey), QStringLiteral("1"));
        const std::optional<QString> session = finish(m_host.wiring->gate().readSessionCookie());
        QVERIFY(session);
        QVERIFY(
            m_sim->control().sessionIdsOf(m_sim->account(QStringLiteral("dispatch")).websiteUserId).contains(*session));
        // The page backed the session up after its load.
        QTRY_COMPARE_WITH_TIMEOUT(m_host.store.values().value(AuthGate::sessionCookieKey), *session, 20000);
        // The account check of the gated workspaces goes through with that session.
        QVERIFY(finish(boot.refreshNativeWorkspaceAccess()));
        QCOMPARE(boot.verifiedWorkspaceAccount()->websiteUserId,
                 qint64(m_sim->account(QStringLiteral("dispatch")).websiteUserId));
        // The engine asks about the simulator's certificate for each profile and connection.
        const QString trusted =
            QStringLiteral("[VN-WEB] certificate of 127.0.0.1:%1 trusted (the extra certificate)").arg(m_sim->port());
        QCOMPARE(log.lines().count(trusted), 1);
    }

    // The running app's current pre-start finds the pre-start the platform holds for the
    // signed-in person once the device is set up for pre-starts, and follows its live status.
    void theCurrentPrestartFindsThePrestartThePlatformHolds()
    {
        BootScreenState& boot = *m_run.state;
        const int person = m_sim->account(QStringLiteral("dispatch")).websiteUserId;
        const QString uuid = QStringLiteral("3b8d6f2a-1c4e-4a7b-9d0e-5f6a7b8c9d0e");
        int assetId = 0;
        int historyId = 0;
        m_sim->control().run([&](sim::PlatformSimulator& platform) {
            sim::SimHandset personsHandset;
            personsHandset.websiteUserId = person;
            assetId = int(sim::prestartAssetsOf(platform, personsHandset).value(0)->id);
            sim::SimOnlinePrestart prestart;
            prestart.clientUuid = uuid;
            prestart.assetId = assetId;
            prestart.websiteUserId = person;
            prestart.startMs = platform.clock().nowMs();
            historyId = platform.onlinePrestarts().add(prestart).id;
            nlohmann::json state = sim::OnlinePrestartBoard::idleState(assetId);
            state.update({{"status", "READY_TO_USE"},
                          {"history_id", historyId},
                          {"client_uuid", uuid.toStdString()},
                          {"pre_start_status", "2"},
                          {"signed_out", false},
                          {"can_sign_out", true},
                          {"supports_guarded_signout", true}});
            platform.onlinePrestartBoard().setState(assetId, state);
        });
        // As the home's pre-start card does: the device enrols and syncs, which configures the
        // current pre-start.
        finish(boot.refreshOfflineData());
        CurrentPrestartSession& current = m_host.wiring->currentPrestart();
        QTRY_VERIFY_WITH_TIMEOUT(current.isLive(), 20000);
        QCOMPARE(current.current()->assetId, qint64(assetId));
        QCOMPARE(current.current()->historyId, qint64(historyId));
        QCOMPARE(current.current()->clientUuid, std::optional<QString>(uuid));
        QCOMPARE(current.statusWord(), QStringLiteral("READY_TO_USE"));
        QVERIFY(current.canSignOut());
        // The platform's pre-start ends; the session lets it go.
        m_sim->control().run([&](sim::PlatformSimulator& platform) {
            platform.onlinePrestarts().byId(historyId)->signedOut = true;
            platform.onlinePrestartBoard().update(assetId, {{"signed_out", true}, {"pre_start_status", "3"},
                                                            {"status", "IMMOBILISED_PRE_START_DONE"}});
        });
        QTRY_VERIFY_WITH_TIMEOUT(!current.hasCurrent(), 20000);
    }

    void theTitleBarTakesAWebTabHomeAndOpensTheMap()
    {
        BootScreenState& boot = *m_run.state;
        QVERIFY(boot.homeShowing());
        boot.openWebWorkspace(QUrl(VantorelConfig::appsUrl()));
        QTRY_VERIFY_WITH_TIMEOUT(!boot.homeShowing() && boot.workspaceView(), 20000);
        auto* workspace = qobject_cast<WebviewWorkspace*>(boot.workspace());
        QVERIFY(workspace);
        const auto selected = [workspace] { return workspace->state().selected(); };
        QTRY_VERIFY_WITH_TIMEOUT(selected() && selected()->isWebTab() && !selected()->status.loading, 30000);

        clickInWorkspace(QStringLiteral("workspace-app-home"));
        QTRY_VERIFY_WITH_TIMEOUT(boot.homeShowing(), 10000);

        boot.resumeWebWorkspace();
        QTRY_VERIFY_WITH_TIMEOUT(!boot.homeShowing(), 10000);
        clickInWorkspace(QStringLiteral("workspace-open-map"));
        QTRY_VERIFY_WITH_TIMEOUT(selected() && selected()->isNativeMap, 10000);
        QVERIFY(!boot.homeShowing());
    }

    void theHomesLiveMapShowsTheFleetMovingWithTheStream()
    {
        BootScreenState& boot = *m_run.state;
        clickInWorkspace(QStringLiteral("workspace-app-home"));
        QTRY_VERIFY_WITH_TIMEOUT(boot.homeShowing(), 10000);
        m_sim->control().pauseStream();
        auto resume = qScopeGuard([this] { m_sim->control().resumeStream(); });

        clickInHome(QStringLiteral("launcher-option-live-map"));
        LiveMapTabItem* tab = shownMapTab();
        QVERIFY(tab);
        LiveMapScreenState& screen = *tab->workspace()->screen();
        const QList<int> fleet = m_sim->control().assetIdsOfClient(1);
        QVERIFY(!fleet.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(screen.data().connected() && screen.data().assets().size() == fleet.size(), 30000);
        for (int id : fleet)
            QVERIFY2(screen.data().assetById(QString::number(id)), qPrintable(QString::number(id)));
        MapView* map = mapIn(tab);
        QVERIFY(map);
        QTRY_VERIFY_WITH_TIMEOUT(map->markerCount() > 0, 10000);

        const auto positions = [&] {
            QHash<QString, QPair<std::optional<double>, std::optional<double>>> out;
            for (const LiveMapAsset& asset : screen.data().assets())
                out.insert(asset.assetId(), {asset.latitude(), asset.longitude()});
            return out;
        };
        const auto before = positions();
        m_sim->control().stepStream(3);
        QTRY_VERIFY_WITH_TIMEOUT(positions() != before, 20000);
        QCOMPARE(screen.data().assets().size(), fleet.size());
        saveScreenshot(QStringLiteral("live-map-e2e-fleet"));

        // The basemap chosen and a zoom by the wheel are the user's view; it is remembered for
        // the account half a second after the last change.
        screen.setBasemap(MapProvider::mapbox, true, std::nullopt, false);
        const double zoom = map->zoom();
        const QPointF centre(map->width() / 2, map->height() / 2);
        QWheelEvent wheel(centre, map->mapToScene(centre), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(map, &wheel);
        QVERIFY(map->zoom() > zoom);
        const MapViewScope scope = finish(boot.verifyMapAccount());
        const auto remembered = [&]() -> std::optional<MapViewPreferencesFields> {
            const MapViewDocument document = finish(boot.mapPreferences().loadCached(scope));
            if (!document.remembered())
                return std::nullopt;
            return document.remembered()->fields();
        };
        QTRY_VERIFY_WITH_TIMEOUT(remembered() && remembered()->zoom == map->zoom(), 10000);
        QVERIFY(remembered()->satellite);
        m_rememberedZoom = map->zoom();
    }

    // An asset with an immobiliser, selected on the map tab: its details show each inspector page.
    void theSelectedAssetsDetailsShowEachInspectorPage()
    {
        LiveMapTabItem* tab = shownMapTab();
        QVERIFY(tab);
        LiveMapScreenState& screen = *tab->workspace()->screen();
        for (int id : m_sim->control().assetIdsOfClient(1)) {
            const Json record = Json::parse(m_sim->control().assetJson(id).toStdString());
            if (record.value("immobiliser_fitted", false) && screen.data().assetById(QString::number(id))) {
                m_detailsAsset = QString::number(id);
                break;
            }
        }
        QVERIFY(!m_detailsAsset.isEmpty());
        AssetDetailsController* details = shownDetails();
        QVERIFY(details);
        QQuickItem* panel = drawnItem(tab, QStringLiteral("asset-details-panel"));
        const QList<NativeAssetInspectorTab> tabs = details->inspector()->tabs();
        QVERIFY(tabs.contains(NativeAssetInspectorTab::overview));
        for (NativeAssetInspectorTab inspectorTab : tabs) {
            const QString name = inspectorTabName(inspectorTab);
            QQuickItem* button = nullptr;
            QTRY_VERIFY2_WITH_TIMEOUT((button = drawnItem(panel, QStringLiteral("asset-inspector-") + name))
                                          && button->isVisible(),
                                      qPrintable(name), 10000);
            QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
            QCOMPARE(details->inspector()->selectedName(), name);
            QQuickItem* page = nullptr;
            QTRY_VERIFY2_WITH_TIMEOUT(
                (page = drawnItem(panel, QStringLiteral("asset-inspector-content-") + name)) && page->isVisible(),
                qPrintable(name), 10000);
        }
        details->inspector()->select(QStringLiteral("overview"));
        saveScreenshot(QStringLiteral("asset-details-e2e"));
    }

    // One immobiliser command per confirmation reaches the platform, and a refresh of the status
    // sends none.
    void theDetailsSendOneImmobiliserCommand()
    {
        AssetDetailsController* details = shownDetails();
        QVERIFY(details);
        QTRY_VERIFY_WITH_TIMEOUT(details->immobilisationOffered(), 20000);
        const int commands = m_sim->control().immobilisationCommandCount();
        clickInWindow(QStringLiteral("asset-immobiliser"));
        QTRY_VERIFY_WITH_TIMEOUT(details->sheetOpen() && details->sheet() && !details->sheet()->loading(), 20000);
        ImmobilisationController* sheet = details->sheet();
        QVERIFY(sheet->canImmobilise() || sheet->canMobilise());
        const QString action = sheet->canImmobilise() ? QStringLiteral("immobilise") : QStringLiteral("mobilise");
        clickInWindow(QStringLiteral("immobilisation-") + action);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->confirming(), 10000);
        clickInWindow(QStringLiteral("immobilisation-confirm-yes"));
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->confirming() && !sheet->loading(), 20000);
        QCOMPARE(sheet->error(), std::nullopt);
        QCOMPARE(m_sim->control().immobilisationCommandCount(), commands + 1);
        // The platform confirmed it: the sheet shows the state it answered, which offers the
        // opposite command, and nothing was sent again.
        QVERIFY(!sheet->needsRefresh());
        QVERIFY(action == u"immobilise" ? sheet->canMobilise() : sheet->canImmobilise());
        QCOMPARE(m_sim->control().immobilisationCommands().last().action, action);
        QCOMPARE(m_sim->control().immobilisationCommands().last().assetId, m_detailsAsset.toInt());
        clickInWindow(QStringLiteral("immobilisation-refresh"));
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->loading() && !sheet->needsRefresh(), 20000);
        QCOMPARE(sheet->error(), std::nullopt);
        QCOMPARE(m_sim->control().immobilisationCommandCount(), commands + 1);
        saveScreenshot(QStringLiteral("immobilisation-e2e"));
        clickInWindow(QStringLiteral("immobilisation-close"));
        QTRY_VERIFY_WITH_TIMEOUT(!details->sheetOpen(), 10000);
    }

    // Thirty minutes of recent movement: the trail is read under the asset's client and drawn.
    void recentMovementDrawsThirtyMinutesOfTrail()
    {
        AssetDetailsController* details = shownDetails();
        QVERIFY(details);
        LiveMapTabItem* tab = shownMapTab();
        LiveMapScreenState& screen = *tab->workspace()->screen();
        MapView* map = mapIn(tab);
        QVERIFY(map);
        const quint64 painted = map->overlayRevision();
        const int reads = m_sim->control().requestCount(QStringLiteral("/map-view/trips/"));
        RecentMovementMenuState* movement = details->movement();
        QTRY_VERIFY_WITH_TIMEOUT(movement->enabled(), 10000);
        const QVariantList entries = movement->openMenu();
        QVERIFY(!entries.isEmpty());
        movement->choose(movement->generation(), 30);
        QCOMPARE(screen.view().trailMinutes, 30);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.fleet().trailLoading && !screen.fleet().trail.isEmpty(), 20000);
        QCOMPARE(screen.fleet().trailError, std::nullopt);
        QCOMPARE(m_sim->control().requestCount(QStringLiteral("/map-view/trips/")), reads + 1);
        const sim::SimRequest trips = m_sim->control().lastRequest(QStringLiteral("/map-view/trips/"));
        QCOMPARE(trips.query.queryItemValue(QStringLiteral("asset_id")), m_detailsAsset);
        // The map paints its overlays again with the trail.
        QTRY_VERIFY_WITH_TIMEOUT(map->overlayRevision() > painted, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(movement->badgeText(), QStringLiteral("30m"), 5000);
        saveScreenshot(QStringLiteral("asset-details-e2e-trail"));
    }

    // The header's history opens the asset's history as a tab of the workspace.
    void theDetailsOpenTheAssetsHistoryInATab()
    {
        AssetDetailsController* details = shownDetails();
        QVERIFY(details);
        auto* workspace = qobject_cast<WebviewWorkspace*>(m_run.state->workspace());
        QVERIFY(workspace);
        clickInWindow(QStringLiteral("asset-history"));
        HistoryTabItem* history = nullptr;
        const auto shown = [&] {
            const auto selected = workspace->state().selected();
            history = selected && selected->nativeContent ? qobject_cast<HistoryTabItem*>(selected->nativeContent->item())
                                                          : nullptr;
            return history && history->isVisible();
        };
        QTRY_VERIFY_WITH_TIMEOUT(shown(), 20000);
        QCOMPARE(history->workspace()->request().assetId(), m_detailsAsset);
        AssetHistoryScreenState& screen = *history->workspace()->screen();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 30000);
        QVERIFY(screen.loaded());
    }

    void aHistoryTabOpensItsHostOverTheSameAccount()
    {
        BootScreenState& boot = *m_run.state;
        auto* workspace = qobject_cast<WebviewWorkspace*>(boot.workspace());
        QVERIFY(workspace);
        const QList<int> fleet = m_sim->control().assetIdsOfClient(1);
        QVERIFY(!fleet.isEmpty());
        const NativeHistoryTabRequest request(QString::number(fleet.first()), QStringLiteral("Truck <b>7</b>"),
                                              QStringLiteral("1"), QDate::currentDate().addDays(-1));
        workspace->openNativeHistoryTab(request);
        HistoryTabItem* tab = nullptr;
        const auto shown = [&] {
            const auto selected = workspace->state().selected();
            tab = selected && selected->nativeContent ? qobject_cast<HistoryTabItem*>(selected->nativeContent->item())
                                                      : nullptr;
            return tab && tab->isVisible() && tab->view();
        };
        QTRY_VERIFY_WITH_TIMEOUT(shown(), 20000);
        QCOMPARE(tab->workspace()->request().assetId(), request.assetId());
        AssetHistoryScreenState& screen = *tab->workspace()->screen();
        QTRY_VERIFY_WITH_TIMEOUT(screen.loaded() || !screen.loading(), 30000);
        QVERIFY(screen.loaded());
        QCOMPARE(tab->workspace()->title(), request.title());
        saveScreenshot(QStringLiteral("live-map-history-host"));
    }

    // The data list's columns are saved under the signed-in account of the tab's host.
    void theHistoryTabsDataListSavesItsColumnsForTheAccount()
    {
        HistoryTabItem* tab = shownHistoryTab();
        QVERIFY(tab);
        AssetHistoryScreenState& screen = *tab->workspace()->screen();
        QVERIFY(screen.screen().documentAccount);
        const std::optional<QString> account = finish(screen.screen().documentAccount());
        QVERIFY(account && !account->isEmpty());
        HistoryDataListState* list = dataListOf(tab);
        QVERIFY(list);
        QCOMPARE(list->preferences(), HistoryDataPreferences());
        QSignalSpy ended(list, &HistoryDataListState::saveEnded);
        list->changePreferences(m_historyColumns);
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 10000);
        const HistoryDataPreferencesStore store([] { return StandardDirectories::applicationSupport(); });
        QVERIFY(QFile::exists(store.filePath(*account)));
        QCOMPARE(finish(store.load(*account)), std::optional<HistoryDataPreferences>(m_historyColumns));
    }

    void aRestartResumesFromTheSecureStore()
    {
        const QString saved = m_host.store.values().value(AuthGate::sessionCookieKey);
        stopApp();
        // A new process starts without the web view's cookies; only the secure store remains.
        finish(BrowserEnvironment::cookies().remove(QString(), QStringLiteral("sessionid"), QStringLiteral("/"),
                                                    QUrl(VantorelConfig::platformOrigin() + QLatin1Char('/'))));
        QVERIFY(!finish(m_host.wiring->gate().readSessionCookie()));

        startApp();
        BootScreenState& boot = *m_run.state;
        // Where the resumed session lands is read as it signs in: the saved workspace comes back
        // on its own a moment later and takes the window from the home.
        std::optional<bool> landedHome;
        const auto landed = [&] {
            if (boot.signedIn() && !landedHome)
                landedHome = boot.homeShowing();
        };
        landed();
        // The app outlives this test, the watcher's locals do not.
        const QMetaObject::Connection watching =
            QObject::connect(&boot, &BootScreenState::signedInChanged, &boot, landed);
        const auto unwatch = qScopeGuard([&] { QObject::disconnect(watching); });
        QTRY_VERIFY_WITH_TIMEOUT(boot.signedIn(), 20000);
        QCOMPARE(landedHome, std::optional<bool>(true));
        QCOMPARE(m_signInWindows, 1); // no second sign-in
        QCOMPARE(finish(m_host.wiring->gate().readSessionCookie()), std::optional<QString>(saved));
        QVERIFY(finish(boot.refreshNativeWorkspaceAccess()));
    }

    void aHistoryTabAfterTheRestartBringsBackTheDataListsColumns()
    {
        waitForTheSignIn();
        if (QTest::currentTestFailed())
            return;
        const QList<int> fleet = m_sim->control().assetIdsOfClient(1);
        QVERIFY(!fleet.isEmpty());
        // As a platform page's history link opens it: the workspace comes in front of the home.
        finish(m_run.state->openNativeHistoryRequest(NativeHistoryTabRequest(
            QString::number(fleet.first()), QStringLiteral("Truck 7"), QStringLiteral("1"), QDate::currentDate().addDays(-1))));
        HistoryTabItem* tab = shownHistoryTab();
        QVERIFY(tab);
        HistoryDataListState* list = dataListOf(tab);
        QVERIFY(list);
        QTRY_COMPARE_WITH_TIMEOUT(list->preferences(), m_historyColumns, 10000);
        QCOMPARE(list->visibleColumns().first().id, QStringLiteral("speed"));
        QCOMPARE(list->columnWidth(list->visibleColumns().first()), 222.0);
    }

    void aRestartBringsBackTheMapsRememberedView()
    {
        QVERIFY(m_rememberedZoom > 0);
        BootScreenState& boot = *m_run.state;
        // The saved workspace comes back on its own a moment after the home shows, and takes the
        // window from the home: the presses below come once it has.
        waitForTheSignIn();
        if (QTest::currentTestFailed())
            return;
        if (!boot.homeShowing()) {
            clickInWorkspace(QStringLiteral("workspace-app-home"));
            QTRY_VERIFY_WITH_TIMEOUT(boot.homeShowing(), 10000);
        }
        // The workspace's account menu lives over the whole window: left open, it would take the
        // press meant for the home.
        for (QObject* menu :
             boot.workspaceView()->findChildren<QObject*>(QStringLiteral("workspace-native-account-menu")))
            QVERIFY(!menu->property("opened").toBool());
        clickInHome(QStringLiteral("launcher-option-live-map"));
        LiveMapTabItem* tab = shownMapTab();
        QVERIFY(tab);
        LiveMapScreenState& screen = *tab->workspace()->screen();
        MapView* map = mapIn(tab);
        QVERIFY(map);
        // The remembered look comes back (from the account's view, or from the reopened tab's
        // request when the workspace brought the map tab back), and the camera is placed.
        QTRY_VERIFY_WITH_TIMEOUT(screen.view().viewReady && !screen.data().assets().isEmpty(), 30000);
        QVERIFY(screen.view().satellite);
        QTRY_VERIFY_WITH_TIMEOUT(screen.view().cameraPlaced && map->markerCount() > 0, 10000);
    }

    void aPlatformMapLinkOpensAMapTabWithItsRequest()
    {
        BootScreenState& boot = *m_run.state;
        auto* workspace = qobject_cast<WebviewWorkspace*>(boot.workspace());
        QVERIFY(workspace);
        const QList<int> fleet = m_sim->control().assetIdsOfClient(1);
        QVERIFY(fleet.size() > 1);
        const QString assetId = QString::number(fleet.last());
        boot.openWebWorkspace(QUrl(VantorelConfig::appsUrl()));
        WebPageHost* page = nullptr;
        const auto webPageShown = [&] {
            const auto selected = workspace->state().selected();
            page = selected && selected->isWebTab() && !selected->status.loading ? selected->page.get() : nullptr;
            return page && page->currentUrl();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!boot.homeShowing() && webPageShown(), 30000);
        // A link of the page, followed as the platform's pages link to one asset on the map.
        const QString link = QStringLiteral("/map/?asset_id=%1&client_id=1").arg(assetId);
        const Json clicked =
            finish(page->evaluate(QStringLiteral("(function () { var a = document.createElement('a'); a.href = '%1';"
                                                 " document.body.appendChild(a); a.click(); return true; })()")
                                      .arg(link)));
        QCOMPARE(clicked, Json(true));

        LiveMapTabItem* tab = shownMapTab();
        QVERIFY(tab);
        const auto selected = workspace->state().selected();
        QVERIFY(selected->nativeMapRequest);
        QCOMPARE(selected->nativeMapRequest->assetId, std::optional<QString>(assetId));
        QCOMPARE(selected->nativeMapRequest->clientId, std::optional<QString>(QStringLiteral("1")));
        LiveMapScreenState& screen = *tab->workspace()->screen();
        QVERIFY(screen.data().focusedAsset());
        QCOMPARE(screen.data().focusedAsset()->assetId(), assetId);
        QTRY_VERIFY_WITH_TIMEOUT(screen.data().assetById(assetId).has_value(), 30000);
        MapView* map = mapIn(tab);
        QVERIFY(map);
        QTRY_VERIFY_WITH_TIMEOUT(map->markerCount() > 0, 10000);
        // The page that held the link is left as it was.
        QCOMPARE(page->currentUrl()->path(), QUrl(VantorelConfig::appsUrl()).path());
    }

    void signingOutClearsTheFlagTheBackupAndTheCookie()
    {
        signOut();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_host.store.values().value(AuthGate::hasLoggedInKey), QStringLiteral("0"));
        QVERIFY(!m_host.store.values().contains(AuthGate::sessionCookieKey));
        QVERIFY(!m_host.store.values().contains(AuthGate::sessionCookieDomainKey));
        QVERIFY(!m_host.store.values().contains(AuthGate::sessionCookieExpiresKey));
        QVERIFY(!finish(m_host.wiring->gate().readSessionCookie()));
    }

    void anExpiredSessionBringsBackTheSignIn()
    {
        BootScreenState& boot = *m_run.state;
        boot.activateCard();
        QTRY_VERIFY_WITH_TIMEOUT(m_signInWindows == 2, 20000);
        // The account's workspace, saved by the earlier tests, may come back over the home at
        // this sign-in; the page below is opened once it has, or has not.
        waitForTheSignIn();
        if (QTest::currentTestFailed())
            return;
        const std::optional<QString> session = finish(m_host.wiring->gate().readSessionCookie());
        QVERIFY(session);

        QVERIFY(m_sim->control().expireSession(*session));
        // The next platform page finds the session gone; the workspace reports it and the
        // boot screen goes straight back to the platform's sign-in.
        LogCapture log;
        boot.openWebWorkspace(QUrl(VantorelConfig::profileUrl()));
        // The sign-in window comes back by itself (no card, no welcome in between).
        QTRY_VERIFY_WITH_TIMEOUT(m_signInWindows == 3, 60000);
        QVERIFY(log.contains(QStringLiteral("[VN-BOOT] hasLoggedInBefore = false")));
        QVERIFY(log.contains(QStringLiteral("[VN-BOOT] calling startLogin()")));
        // The page the user was opening waits for the new session: the workspace exchanges the
        // token and then opens it.
        QTRY_VERIFY_WITH_TIMEOUT(boot.signedIn() && boot.webSessionReady(), 60000);
        QVERIFY(!boot.homeShowing());
        QCOMPARE(m_host.store.values().value(AuthGate::hasLoggedInKey), QStringLiteral("1"));
        const std::optional<QString> fresh = finish(m_host.wiring->gate().readSessionCookie());
        QVERIFY(fresh && *fresh != *session);
    }

    void aSuperuserChoosesAClientOnTheMap()
    {
        signOut();
        if (QTest::currentTestFailed())
            return;
        BootScreenState& boot = *m_run.state;
        m_signInScript = signInScriptOf(QStringLiteral("admin"));
        const int windows = m_signInWindows;
        boot.activateCard();
        QTRY_VERIFY_WITH_TIMEOUT(m_signInWindows == windows + 1, 20000);
        waitForTheSignIn();
        if (QTest::currentTestFailed())
            return;
        // A first sign-in of this account: nothing saved comes back over the home.
        QVERIFY(boot.homeShowing());
        QVERIFY(finish(boot.refreshNativeWorkspaceAccess()));
        QVERIFY(boot.verifiedWorkspaceAccount()->isSuperuser);

        clickInHome(QStringLiteral("launcher-option-live-map"));
        LiveMapTabItem* tab = shownMapTab();
        QVERIFY(tab);
        LiveMapScreenState& screen = *tab->workspace()->screen();
        QTRY_VERIFY_WITH_TIMEOUT(screen.canChooseClient(), 30000);
        const QList<int> fleet = m_sim->control().assetIdsOfClient(2);
        QVERIFY(!fleet.isEmpty());
        finish(screen.chooseClient(QStringLiteral("2")));
        QTRY_VERIFY_WITH_TIMEOUT(screen.data().connected() && screen.data().assets().size() == fleet.size(), 30000);
        for (int id : fleet)
            QVERIFY2(screen.data().assetById(QString::number(id)), qPrintable(QString::number(id)));
        QCOMPARE(screen.mapScopeLabel(), QStringLiteral("Redgum Earthmoving"));
        // The title bar names the chosen client, not the tab.
        auto* title = m_run.state->workspaceView()->findChild<QQuickItem*>(QStringLiteral("workspaceTitle"));
        QVERIFY(title);
        QTRY_COMPARE_WITH_TIMEOUT(title->property("text").toString(), QStringLiteral("Redgum Earthmoving"), 10000);
        MapView* map = mapIn(tab);
        QVERIFY(map);
        QTRY_VERIFY_WITH_TIMEOUT(screen.view().cameraPlaced && map->markerCount() > 0, 10000);
        QVERIFY(QQuickTest::qWaitForPolish(m_host.window.get(), 10000));
        saveScreenshot(QStringLiteral("live-map-client-choice"));
    }

private:
    /// The selected tab's history, once it has loaded.
    HistoryTabItem* shownHistoryTab()
    {
        auto* workspace = qobject_cast<WebviewWorkspace*>(m_run.state->workspace());
        if (!workspace)
            return nullptr;
        HistoryTabItem* tab = nullptr;
        const auto shown = [&] {
            const auto selected = workspace->state().selected();
            tab = selected && selected->nativeContent ? qobject_cast<HistoryTabItem*>(selected->nativeContent->item())
                                                      : nullptr;
            return tab && tab->isVisible() && tab->view() && tab->workspace()->screen()->loaded();
        };
        if (!QTest::qWaitFor(shown, 30000))
            return nullptr;
        return tab;
    }

    /// The data list of a history tab's panel area, made once its history is in.
    static HistoryDataListState* dataListOf(HistoryTabItem* tab)
    {
        HistoryDataListState* list = nullptr;
        const bool made = QTest::qWaitFor(
            [&] {
                const auto panels = tab->view()->findChildren<HistoryGraphPanels*>();
                list = panels.size() == 1 ? panels.first()->dataList() : nullptr;
                return list != nullptr;
            },
            10000);
        return made ? list : nullptr;
    }

    void startApp()
    {
        const QString failure = m_run.start(m_host);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void stopApp()
    {
        m_run.stop([] { settle(); });
    }

    /// Signs out through the prompt, answered yes, and waits for the welcome.
    void signOut()
    {
        BootScreenState& boot = *m_run.state;
        auto logout = boot.confirmLogout();
        QTRY_VERIFY_WITH_TIMEOUT(boot.logoutPromptOpen(), 5000);
        boot.answerLogoutPrompt(true);
        finish(std::move(logout));
        QTRY_VERIFY_WITH_TIMEOUT(boot.view() == BootView::welcome, 20000);
    }

    /// Waits until the sign-in is complete: the web session is ready and the account's saved
    /// workspace has come back or was left, so nothing takes the window afterwards on its own.
    void waitForTheSignIn()
    {
        BootScreenState& boot = *m_run.state;
        QTRY_VERIFY_WITH_TIMEOUT(boot.signedIn() && boot.webSessionReady() && boot.startupTabsSettled(), 60000);
    }

    /// A press on the home's item `name` where it is drawn in the window.
    void clickInHome(const QString& name)
    {
        QQuickItem* item = nullptr;
        QTRY_VERIFY2_WITH_TIMEOUT((item = drawnItem(m_host.window->contentItem(), name)) && item->isVisible(),
                                  qPrintable(name), 10000);
        // A person presses where the window drew the item: the layouts placed first.
        QVERIFY(QQuickTest::qWaitForPolish(m_host.window.get(), 10000));
        item = drawnItem(m_host.window->contentItem(), name);
        QVERIFY2(item && item->isVisible(), qPrintable(name));
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_host.window.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    /// The live map of the workspace's selected tab once it is shown; none when it does not come.
    LiveMapTabItem* shownMapTab()
    {
        BootScreenState& boot = *m_run.state;
        const auto tab = [&]() -> LiveMapTabItem* {
            auto* workspace = qobject_cast<WebviewWorkspace*>(boot.workspace());
            if (boot.homeShowing() || !workspace)
                return nullptr;
            const auto selected = workspace->state().selected();
            if (!selected || !selected->isNativeMap || !selected->nativeContent)
                return nullptr;
            return qobject_cast<LiveMapTabItem*>(selected->nativeContent->item());
        };
        if (!QTest::qWaitFor([&] { return tab() && tab()->isVisible(); }, 20000))
            return nullptr;
        return tab();
    }

    /// The details of the map tab's selected asset `m_detailsAsset`, selected when it is not;
    /// none when the panel does not show them.
    AssetDetailsController* shownDetails()
    {
        LiveMapTabItem* tab = shownMapTab();
        if (!tab || m_detailsAsset.isEmpty())
            return nullptr;
        LiveMapScreenState& screen = *tab->workspace()->screen();
        if (screen.selection().selectedId != m_detailsAsset)
            screen.select(m_detailsAsset);
        AssetDetailsController* details = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                QQuickItem* panel = drawnItem(tab, QStringLiteral("asset-details-panel"));
                details = panel && panel->isVisible() ? panel->property("details").value<AssetDetailsController*>()
                                                      : nullptr;
                return details && details->assetId() == m_detailsAsset;
            },
            20000);
        return shown ? details : nullptr;
    }

    /// A press on the visible item `name` anywhere in the window, as its own click handler.
    void clickInWindow(const QString& name)
    {
        QQuickItem* item = nullptr;
        QTRY_VERIFY2_WITH_TIMEOUT((item = drawnItem(m_host.window->contentItem(), name)) && item->isVisible()
                                      && item->isEnabled(),
                                  qPrintable(name), 10000);
        QVERIFY2(QMetaObject::invokeMethod(item, "clicked"), qPrintable(name));
    }

    static MapView* mapIn(QQuickItem* item)
    {
        if (auto* map = qobject_cast<MapView*>(item))
            return map;
        for (QQuickItem* child : item->childItems())
            if (MapView* map = mapIn(child))
                return map;
        return nullptr;
    }

    /// A press on the workspace's item `name` where it is drawn in the window.
    void clickInWorkspace(const QString& name)
    {
        QQuickItem* view = nullptr;
        QQuickItem* item = nullptr;
        // The workspace may have been shown just now: pressed once it is drawn.
        QTRY_VERIFY2_WITH_TIMEOUT((view = m_run.state->workspaceView())
                                      && (item = view->findChild<QQuickItem*>(name)) && item->isVisible(),
                                  qPrintable(name), 10000);
        // Until the title bar's rows are laid out again, a control shown just now lies over its
        // neighbours, and one press would tap both.
        QVERIFY(QQuickTest::qWaitForPolish(m_host.window.get(), 10000));
        item = view->findChild<QQuickItem*>(name);
        QVERIFY2(item && item->isVisible(), qPrintable(name));
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_host.window.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    void saveScreenshot(const QString& name)
    {
        const QString dir = qEnvironmentVariable("VANTOREL_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        const QImage frame = m_host.window->grabWindow();
        QVERIFY(!frame.isNull());
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(frame.save(QDir(dir).filePath(name + QStringLiteral(".png"))));
    }

    void fillSignIn()
    {
        fillSignInWindow(m_signInWindow, m_signInScript);
    }

    std::unique_ptr<SimulatorFixture> m_sim;
    BootAppHost m_host;
    AppRun m_run;
    // The asset whose details the details tests share.
    QString m_detailsAsset;
    int m_signInWindows = 0;
    QPointer<QQuickWindow> m_signInWindow;
    QString m_signInScript = signInScriptOf(QStringLiteral("dispatch"));
    double m_rememberedZoom = 0;
    // What the history tab's data list saves before the restart and shows after it.
    const HistoryDataPreferences m_historyColumns{
        {QStringLiteral("speed"), QStringLiteral("time"), QStringLiteral("event")}, {{QStringLiteral("speed"), 222}}};
    QTimer m_signInTimer;
};

int main(int argc, char** argv)
{
    return runBootAppTest<TestBootEndToEnd>(argc, argv, QStringLiteral("tst_e2e_boot"));
}

#include "tst_e2e_boot.moc"
