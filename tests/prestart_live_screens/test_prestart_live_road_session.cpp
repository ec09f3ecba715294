// The running app against the platform simulator over real TLS and WSS, with the real web views
// offscreen: a current pre-start the person holds on the platform, found when the pre-start home
// opens and taken up again by the banner over the app on "/prestart/current"; and a pre-start
// opened as a workspace tab whose photos go missing and whose access then ends.
#include "prestart_live_screens_tests.h"

#include "live_road_app.h"

#include "auth/test_support.h"
#include "boot/boot_screen_state.h"
#include "boot/host/webview_workspace.h"
#include "config.h"
#include "core/isolated_text.h"
#include "desktop/native_tab_requests.h"
#include "desktop/native_tab_scopes.h"
#include "e2e/boot_app_run.h"
#include "e2e/prestart_road_pages.h"
#include "e2e/sign_in_page_script.h"
#include "navigation/current_prestart_route_observer.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "platform/web_engine_auth_flow.h"
#include "prestart/api/current_prestart_session.h"
#include "prestart/cache/asset_cache.h"
#include "prestart_screens/answers/native_prestart_workspace.h"
#include "prestart_screens/answers/prestart_protected_image.h"
#include "prestart_screens/current/current_prestart_actions.h"
#include "prestart_screens/current/current_prestart_app_shell.h"
#include "prestart_screens/current/current_prestart_banner.h"
#include "sim/online_prestart_board.h"
#include "sim/platform_simulator.h"
#include "support/sim/simulator_fixture.h"
#include "webview/native_tab_content.h"
#include "webview/webview_shell_state.h"
#include "webview/webview_tab.h"

#include <QQuickItem>
#include <QScopeGuard>
#include <QTest>

using namespace vantorel;
using namespace vantorel::testing;

namespace {

// Each pre-start tab reads a record of its own: the simulator keeps an ended access for good.
int sessionRoadPrestartId = 700;

const QString sessionRoadRecordPath = QStringLiteral("/map-view/native-prestart/");

/// The photos and the signature a pre-start page shows, in the page's order.
QList<PrestartProtectedImageState*> shownImages(QQuickItem* item)
{
    QList<PrestartProtectedImageState*> images;
    if (!item || !item->isVisible())
        return images;
    if (item->objectName() == QLatin1String("protected-image"))
        if (auto* image = qobject_cast<PrestartProtectedImageState*>(item->property("imageState").value<QObject*>()))
            images.append(image);
    for (QQuickItem* child : item->childItems())
        images.append(shownImages(child));
    return images;
}

int visibleItemsNamed(QQuickItem* item, const QString& prefix)
{
    if (!item || !item->isVisible())
        return 0;
    int count = item->objectName().startsWith(prefix) ? 1 : 0;
    for (QQuickItem* child : item->childItems())
        count += visibleItemsNamed(child, prefix);
    return count;
}

QQuickItem* visibleItemNamed(QQuickItem* item, const QString& name)
{
    if (!item || !item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = visibleItemNamed(child, name))
            return found;
    return nullptr;
}

} // namespace

class TestPrestartLiveRoadSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The strip over the app, as the root makes it: the session's facts, the route observer
        // and the boot screen's View and Sign out.
        const QString failure = m_app.start({.overApp = [this] {
            m_feed = std::make_unique<CurrentPrestartSessionFeed>(m_app.host.wiring->currentPrestart());
            m_actions = std::make_unique<CurrentPrestartActions>();
            BootScreenState* boot = m_app.run.state.get();
            m_actions->setViewCurrentPrestart([boot] { return boot->viewCurrentPrestart(); });
            m_actions->setSignOutCurrentPrestart([boot] { return boot->signOutCurrentPrestart(); });
            m_shell = std::make_unique<CurrentPrestartAppShellState>();
            m_shell->setFeed(m_feed.get());
            m_shell->setRouteObserver(m_app.routeObserver.get());
            m_shell->setActions(m_actions.get());
            return QString();
        }});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY2(m_app.offline, "the simulator lists an asset a device may pre-start offline");
    }

    void cleanupTestCase()
    {
        m_app.stop({.beforeStop =
                        [this] {
                            m_shell.reset();
                            m_actions.reset();
                        },
                    .beforeClose =
                        [this] {
                            m_shell.reset();
                            m_feed.reset();
                        }});
    }

    // A pre-start the person started on another device is the current one the platform holds:
    // the home finds it as it opens, the banner over the app names it, View takes it up again
    // on "/prestart/current" (the banner standing aside while that page shows its status), and
    // Sign out ends it.
    void theHomeFindsTheCurrentPrestartAndTheBannerTakesItUp()
    {
        CurrentPrestartSession& session = m_app.host.wiring->currentPrestart();
        QTRY_VERIFY_WITH_TIMEOUT(session.isConfigured() && !session.isRefreshing(), 30000);
        QVERIFY(!session.current());
        QVERIFY(!m_shell->bannerShown());

        const CachedAsset asset = *m_app.asset;
        const QString uuid = QStringLiteral("6e1f2a3b-4c5d-4e6f-8a7b-9c0d1e2f3a4b");
        const int historyId = startOnAnotherDevice(asset.id, uuid);
        const QString discovery = QStringLiteral("/api/v1/prestart/online/current-session/");
        const int asked = m_app.sim->control().requestCount(discovery);
        QObject* home = openHome();
        QVERIFY(home);
        QTRY_VERIFY_WITH_TIMEOUT(!home->property("syncing").toBool(), 60000);
        // The home's refresh asks the platform at once, without waiting for the next poll.
        QTRY_VERIFY_WITH_TIMEOUT(m_app.sim->control().requestCount(discovery) > asked, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(session.current() && session.isLive(), 20000);
        QCOMPARE(session.current()->assetId, asset.id);
        QCOMPARE(session.current()->historyId, qint64(historyId));
        QCOMPARE(session.current()->clientUuid, std::optional<QString>(uuid));

        CurrentPrestartBannerState& banner = *m_shell->banner();
        QTRY_VERIFY_WITH_TIMEOUT(m_shell->bannerShown() && banner.signOutEnabled(), 20000);
        const OnlinePrestartCurrentSession current = *session.current();
        const QString reference = currentPrestartReference(current);
        QVERIFY(!reference.isEmpty());
        QCOMPARE(banner.titleLine(), QStringLiteral("Signed in: ") + isolatedText(reference));
        const QString name = current.assetName.trimmed();
        QCOMPARE(banner.statusLine(), name.isEmpty() || name == reference
                                          ? QStringLiteral("Ready to use")
                                          : isolatedText(name) + QStringLiteral(" · Ready to use"));
        QVERIFY(banner.actionsEnabled());
        QVERIFY(banner.viewEnabled());

        // View: the entry of the current asset in review, showing its live status.
        banner.view();
        QObject* entry = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (entry = prestartTopRouteName(m_app.run.routes.get()) == QLatin1String("/prestart/current")
                 ? prestartRouteState(m_app.run.routes->top(), "vantorel::OnlinePrestartEntryScreen", true)
                 : nullptr)
                && !entry->property("loading").toBool() && entry->property("statusIsBody").toBool(),
            30000);
        QVERIFY(entry->property("reviewing").toBool());
        QCOMPARE(entry->property("assetId").toLongLong(), asset.id);
        QCOMPARE(entry->property("error").toString(), QString());
        QObject* status = entry->property("status").value<QObject*>();
        QVERIFY(status);
        QTRY_COMPARE_WITH_TIMEOUT(status->property("statusTitle").toString(), QStringLiteral("Ready to use"), 20000);
        // The page shows the asset's status itself, and no pre-start page lets the banner act.
        QTRY_VERIFY_WITH_TIMEOUT(!m_shell->bannerShown(), 10000);
        QVERIFY(!banner.actionsEnabled());
        const int depth = m_app.run.routes->depth();
        banner.view();
        settle();
        QCOMPARE(m_app.run.routes->depth(), depth);

        // Back on the home the banner is there again, its buttons live.
        QVERIFY(m_app.run.routes->top()->pop());
        QTRY_VERIFY_WITH_TIMEOUT(m_shell->bannerShown() && banner.actionsEnabled() && banner.signOutEnabled(), 20000);
        QCOMPARE(prestartTopRouteName(m_app.run.routes.get()), QStringLiteral("prestart-home"));

        // Sign out: the platform immobilises the asset and the pre-start ends for good.
        banner.signOut();
        QTRY_VERIFY_WITH_TIMEOUT(!session.current(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_shell->bannerShown(), 10000);
        bool signedOut = false;
        m_app.sim->control().run([&](sim::PlatformSimulator& platform) {
            const sim::SimOnlinePrestart* prestart = platform.onlinePrestarts().byId(historyId);
            signedOut = prestart && prestart->signedOut;
        });
        QVERIFY(signedOut);
        QVERIFY(closeEverything());
    }

    // Held on another asset, the current pre-start blocks the online entry of this one, whose
    // "Open current asset" takes the held one up on "/prestart/current"; back from it, the entry
    // asks the platform again and still sends the person to the held asset.
    void theEntryOfAnotherAssetOpensTheCurrentOne()
    {
        CurrentPrestartSession& session = m_app.host.wiring->currentPrestart();
        QTRY_VERIFY_WITH_TIMEOUT(!session.current() && !session.isRefreshing(), 30000);
        const CachedAsset held = *m_app.offline;
        const QString uuid = QStringLiteral("0c9d8e7f-6a5b-4c3d-9e2f-1a0b9c8d7e6f");
        const int historyId = startOnAnotherDevice(held.id, uuid);
        const int blocked = int(m_app.asset->id);
        // The live status of this asset tells the person where they are still signed in.
        m_app.sim->control().updateOnlinePrestartState(
            blocked, {{"block_code", "active_other_asset"},
                      {"block_reason", "Sign out of your other asset before starting another pre-start."},
                      {"current_session",
                       {{"asset_id", held.id},
                        {"asset_reference", held.reference.toStdString()},
                        {"asset_name", held.name.toStdString()},
                        {"history_id", historyId},
                        {"client_uuid", uuid.toStdString()},
                        {"can_open", true},
                        {"requires_live_confirmation", true}}}});
        // Whatever happens here, the other device ends the held pre-start and the asset is free.
        const auto release = qScopeGuard([&] {
            m_app.sim->control().run([&](sim::PlatformSimulator& platform) {
                platform.onlinePrestarts().byId(historyId)->signedOut = true;
                platform.onlinePrestartBoard().update(int(held.id), {{"signed_out", true},
                                                                      {"pre_start_status", "3"},
                                                                      {"status", "IMMOBILISED_PRE_START_DONE"}});
                platform.onlinePrestartBoard().setState(blocked, sim::OnlinePrestartBoard::idleState(blocked));
            });
            closeEverything();
        });
        QObject* home = openHome();
        QVERIFY(home);
        QTRY_VERIFY_WITH_TIMEOUT(!home->property("syncing").toBool() && !home->property("busy").toBool(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(session.current() && session.current()->assetId == held.id, 20000);

        const QString prepare = QStringLiteral("/api/v1/prestart/online/assets/%1/prepare/").arg(m_app.asset->id);
        QMetaObject::invokeMethod(home, "openTile", Q_ARG(qint64, m_app.asset->id));
        QObject* entry = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (entry = prestartTopRouteName(m_app.run.routes.get()) == QLatin1String("/prestart/online")
                 ? prestartRouteState(m_app.run.routes->top(), "vantorel::OnlinePrestartEntryScreen", true)
                 : nullptr)
                && !entry->property("loading").toBool() && entry->property("statusIsBody").toBool(),
            30000);
        QObject* status = entry->property("status").value<QObject*>();
        QVERIFY(status);
        QCOMPARE(status->property("statusTitle").toString(), QStringLiteral("Still signed in to another asset"));
        QCOMPARE(status->property("statusMessage").toString(),
                 QStringLiteral("Open your current asset to check its live status and finish using it before "
                                "starting this pre-start."));
        const QVariantMap open = status->property("openCurrentAction").toMap();
        QVERIFY(open.value(QStringLiteral("shown")).toBool() && open.value(QStringLiteral("enabled")).toBool());
        QCOMPARE(open.value(QStringLiteral("label")).toString(), QStringLiteral("Open current asset"));
        Route* entryRoute = m_app.run.routes->top();

        QMetaObject::invokeMethod(status, "openCurrentAsset");
        QObject* review = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (review = prestartTopRouteName(m_app.run.routes.get()) == QLatin1String("/prestart/current")
                 ? prestartRouteState(m_app.run.routes->top(), "vantorel::OnlinePrestartEntryScreen", true)
                 : nullptr)
                && !review->property("loading").toBool() && review->property("statusIsBody").toBool(),
            30000);
        QVERIFY(review->property("reviewing").toBool());
        QCOMPARE(review->property("assetId").toLongLong(), held.id);
        QObject* heldStatus = review->property("status").value<QObject*>();
        QVERIFY(heldStatus);
        QTRY_COMPARE_WITH_TIMEOUT(heldStatus->property("statusTitle").toString(), QStringLiteral("Ready to use"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_shell->bannerShown(), 10000);

        const int asked = m_app.sim->control().requestCount(prepare);
        QVERIFY(m_app.run.routes->top()->pop());
        QTRY_COMPARE_WITH_TIMEOUT(m_app.run.routes->top(), entryRoute, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_app.sim->control().requestCount(prepare) > asked
                                     && !entry->property("loading").toBool()
                                     && entry->property("statusIsBody").toBool(),
                                 30000);
        QCOMPARE(status->property("statusTitle").toString(), QStringLiteral("Still signed in to another asset"));
        // The entry shows another asset's status: the banner names the held one again.
        QTRY_VERIFY_WITH_TIMEOUT(m_shell->bannerShown(), 10000);

        // The other device signs the held pre-start out; the session lets it go.
        m_app.sim->control().run([&](sim::PlatformSimulator& platform) {
            platform.onlinePrestarts().byId(historyId)->signedOut = true;
            platform.onlinePrestartBoard().update(int(held.id), {{"signed_out", true},
                                                                  {"pre_start_status", "3"},
                                                                  {"status", "IMMOBILISED_PRE_START_DONE"}});
        });
        QTRY_VERIFY_WITH_TIMEOUT(!session.current(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_shell->bannerShown(), 10000);
    }

    // The tab shows the record and reads every photo and the signature through the session.
    void aPrestartTabShowsTheRecordWithItsPhotos()
    {
        NativePrestartWorkspaceState* tab = openPrestartTab(++sessionRoadPrestartId);
        QVERIFY(tab);
        QCOMPARE(tab->failure(), QString());
        QVERIFY(tab->record());
        QCOMPARE((*tab->record())["id"].get<int>(), sessionRoadPrestartId);
        QVERIFY(imagesSettled());
        const QList<PrestartProtectedImageState*> images = shownImages(tabItem());
        QCOMPARE(images.size(), 4);
        for (PrestartProtectedImageState* image : images)
            QVERIFY2(image->status() == PrestartProtectedImageState::Status::Shown, qPrintable(image->url()));
        QCOMPARE(visibleItemsNamed(tabItem(), QStringLiteral("prestart-answers-answer-")), 3);
    }

    // On a refresh one photo answers what the platform says of it: only that photo fails, and
    // a missing one has the record read again to learn whether the access still holds.
    void aPhotoTheRefreshCannotReadFailsAlone_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("reReads");
        QTest::newRow("missing") << 404 << 1;
        QTest::newRow("not allowed") << 405 << 0;
        QTest::newRow("not implemented") << 501 << 0;
        QTest::newRow("server error") << 500 << 0;
    }
    void aPhotoTheRefreshCannotReadFailsAlone()
    {
        QFETCH(int, status);
        QFETCH(int, reReads);
        NativePrestartWorkspaceState* tab = openPrestartTab(++sessionRoadPrestartId);
        QVERIFY(tab);
        QVERIFY(imagesSettled());

        m_app.sim->control().failEndpoint(photoRoute(9), status);
        const int reads = m_app.sim->control().requestCount(sessionRoadRecordPath);
        const int generation = tab->generation();
        QVERIFY(tab->answers());
        tab->answers()->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(tab->generation() == generation + 1 && tab->answers() && imagesSettled(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(m_app.sim->control().requestCount(sessionRoadRecordPath), reads + 1 + reReads, 20000);
        // Once the tab has nothing in flight, no further read can come.
        QTRY_VERIFY_WITH_TIMEOUT(!tab->loading() && imagesSettled(), 20000);
        QCOMPARE(m_app.sim->control().requestCount(sessionRoadRecordPath), reads + 1 + reReads);
        QCOMPARE(tab->failure(), QString());

        const QList<PrestartProtectedImageState*> images = shownImages(tabItem());
        QCOMPARE(images.size(), 4);
        PrestartProtectedImageState* missing = nullptr;
        for (PrestartProtectedImageState* image : images) {
            if (image->url() == photoPath(9)) {
                missing = image;
                QCOMPARE(image->status(), PrestartProtectedImageState::Status::Failed);
            } else {
                QVERIFY2(image->status() == PrestartProtectedImageState::Status::Shown, qPrintable(image->url()));
            }
        }
        QVERIFY(missing);
        QCOMPARE(missing->unavailableText(), QStringLiteral("Photo for ") + isolatedText(u"Tyres and tracks undamaged")
                                                 + QStringLiteral(" unavailable · Retry"));
        QQuickItem* retry = visibleItemNamed(tabItem(), QStringLiteral("protected-image-retry"));
        QVERIFY(retry);
        QCOMPARE(retry->property("text").toString(), missing->unavailableText());
        QCOMPARE(visibleItemsNamed(tabItem(), QStringLiteral("prestart-answers-answer-")), 3);

        // The photo's own retry reads it again, and it shows.
        missing->retry();
        QTRY_COMPARE_WITH_TIMEOUT(missing->status(), PrestartProtectedImageState::Status::Shown, 20000);
        QCOMPARE(tab->failure(), QString());
    }

    // A photo that answers 403 ends the page: the person reads that access ended, and Retry
    // reads the pre-start again once the platform lets them.
    void aRefusedPhotoEndsThePage()
    {
        NativePrestartWorkspaceState* tab = openPrestartTab(++sessionRoadPrestartId);
        QVERIFY(tab);
        QVERIFY(imagesSettled());
        m_app.sim->control().failEndpoint(photoRoute(10), 403);
        tab->answers()->refresh();
        QTRY_COMPARE_WITH_TIMEOUT(tab->failure(), native_prestart_workspace_text::noAccess.toString(), 30000);
        QVERIFY(!tab->answers());
        QVERIFY(!tab->record());
        QVERIFY(failureShown(native_prestart_workspace_text::noAccess.toString()));

        tab->load();
        QTRY_VERIFY_WITH_TIMEOUT(tab->answers() && imagesSettled(), 30000);
        QCOMPARE(tab->failure(), QString());
        for (PrestartProtectedImageState* image : shownImages(tabItem()))
            QVERIFY2(image->status() == PrestartProtectedImageState::Status::Shown, qPrintable(image->url()));
    }

    // A photo goes missing as the access ends: the re-read of the record answers 403 and the
    // whole page says so; refreshing, and closing and opening the tab again, say it again, and
    // the workspace and its other tabs stay as they were.
    void aMissingPhotoThenAnEndedAccess()
    {
        const int prestartId = ++sessionRoadPrestartId;
        NativePrestartWorkspaceState* tab = openPrestartTab(prestartId);
        QVERIFY(tab);
        QVERIFY(imagesSettled());
        const QString noAccess = native_prestart_workspace_text::noAccess.toString();

        m_app.sim->control().endNativePrestartAccess(prestartId);
        tab->answers()->refresh();
        QTRY_COMPARE_WITH_TIMEOUT(tab->failure(), noAccess, 30000);
        QVERIFY(!tab->answers());
        QVERIFY(failureShown(noAccess));
        tab->load();
        QTRY_VERIFY_WITH_TIMEOUT(!tab->loading(), 30000);
        QCOMPARE(tab->failure(), noAccess);

        WebviewShellState& shell = workspace()->state();
        const int tabs = shell.visibleTabs().size();
        shell.requestCloseTab(shell.selected()->id);
        QTRY_COMPARE_WITH_TIMEOUT(shell.visibleTabs().size(), tabs - 1, 10000);
        NativePrestartWorkspaceState* reopened = openPrestartTab(prestartId);
        QVERIFY(reopened);
        QCOMPARE(reopened->failure(), noAccess);
        QVERIFY(failureShown(noAccess));
        QCOMPARE(shell.visibleTabs().size(), tabs);
        QVERIFY(mapTab());
    }

    // A record the platform refuses when the tab opens again says why, and Retry reads it.
    void aRefusedRecordOnReopenSaysWhy_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("sentence");
        const QString update = native_prestart_workspace_text::needsUpdate.toString();
        QTest::newRow("403") << 403 << native_prestart_workspace_text::noAccess.toString();
        QTest::newRow("404") << 404 << update;
        QTest::newRow("405") << 405 << update;
        QTest::newRow("501") << 501 << update;
    }
    void aRefusedRecordOnReopenSaysWhy()
    {
        QFETCH(int, status);
        QFETCH(QString, sentence);
        const int prestartId = ++sessionRoadPrestartId;
        QVERIFY(openPrestartTab(prestartId));
        QVERIFY(closePrestartTabs());

        m_app.sim->control().failEndpoint(sessionRoadRecordPath, status);
        NativePrestartWorkspaceState* tab = openPrestartTab(prestartId);
        QVERIFY(tab);
        QCOMPARE(tab->failure(), sentence);
        QVERIFY(failureShown(sentence));
        tab->load();
        QTRY_VERIFY_WITH_TIMEOUT(tab->answers() && imagesSettled(), 30000);
        QCOMPARE(tab->failure(), QString());
    }

    void cleanup() { QVERIFY(closePrestartTabs()); }

    void noPrestartPageWarned()
    {
        const QStringList warnings = PrestartPageWarnings::lines();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

private:
    QObject* openHome() { return m_app.openHome(); }
    bool closeEverything() { return m_app.closeEverything(); }

    /// Puts a pre-start of the person on the asset, made on another device, that the platform
    /// holds as in use and ready; its history id.
    int startOnAnotherDevice(qint64 assetId, const QString& uuid)
    {
        int historyId = 0;
        const int person = int(m_app.person);
        m_app.sim->control().run([&](sim::PlatformSimulator& platform) {
            sim::SimOnlinePrestart prestart;
            prestart.clientUuid = uuid;
            prestart.assetId = int(assetId);
            prestart.websiteUserId = person;
            prestart.handsetId = QStringLiteral("another-device");
            prestart.startMs = platform.clock().nowMs();
            historyId = platform.onlinePrestarts().add(prestart).id;
            nlohmann::json state = sim::OnlinePrestartBoard::idleState(int(assetId));
            state.update({{"status", "READY_TO_USE"},
                          {"history_id", historyId},
                          {"client_uuid", uuid.toStdString()},
                          {"pre_start_status", "2"},
                          {"signed_out", false},
                          {"ignition_on", true},
                          {"can_sign_out", true},
                          {"can_abandon", false},
                          {"supports_guarded_signout", true}});
            platform.onlinePrestartBoard().setState(int(assetId), state);
        });
        return historyId;
    }

    WebviewWorkspace* workspace() const { return qobject_cast<WebviewWorkspace*>(m_app.run.state->workspace()); }

    /// The workspace's live map tab, opened when there is none.
    WebviewTab* mapTab()
    {
        WebviewWorkspace* shown = workspace();
        if (!shown)
            return nullptr;
        for (const auto& t : shown->state().visibleTabs())
            if (t->isNativeMap && t->nativeContent && t->nativeContent->item())
                return t.get();
        shown->openLiveMapTab();
        WebviewTab* made = nullptr;
        const bool opened = QTest::qWaitFor(
            [&] {
                const auto selected = shown->state().selected();
                made = selected && selected->isNativeMap && selected->nativeContent && selected->nativeContent->item()
                    ? selected.get()
                    : nullptr;
                return made != nullptr;
            },
            20000);
        return opened ? made : nullptr;
    }

    /// The selected tab's pre-start page, opened as the map's panels open one: through the
    /// pre-start scope of the map tab, in the web workspace shown in front of the home. Null
    /// when it did not open or did not settle.
    NativePrestartWorkspaceState* openPrestartTab(int prestartId)
    {
        // Nothing the pre-start pages left may cover the boot screen and its workspace.
        if (!closeEverything())
            return nullptr;
        BootScreenState& boot = *m_app.run.state;
        if (boot.homeShowing() || !workspace()) {
            boot.openWebWorkspace(QUrl(VantorelConfig::appsUrl()));
            if (!QTest::qWaitFor([&] { return !boot.homeShowing() && boot.workspaceView() && workspace(); }, 30000))
                return nullptr;
        }
        WebviewTab* map = mapTab();
        const auto scope = map ? NativePrestartTabsScope::maybeOf(map->nativeContent->item()) : nullptr;
        if (!scope)
            return nullptr;
        m_assetId = QString::number(m_app.sim->control().assetIdsOfClient(1).at(0));
        const NativePrestartTabRequest request(QString::number(prestartId), m_assetId, QStringLiteral("Excavator"),
                                               QStringLiteral("1"));
        if (!scope->open(request))
            return nullptr;
        NativePrestartWorkspaceState* state = nullptr;
        const bool settled = QTest::qWaitFor(
            [&] {
                const auto selected = workspace()->state().selected();
                QQuickItem* item = selected && selected->nativePrestart
                        && selected->nativePrestart->prestartId() == request.prestartId() && selected->nativeContent
                    ? selected->nativeContent->item()
                    : nullptr;
                state = item ? qobject_cast<NativePrestartWorkspaceState*>(item->property("state").value<QObject*>())
                             : nullptr;
                return state && !state->loading();
            },
            30000);
        return settled ? state : nullptr;
    }

    /// Closes every pre-start tab of the workspace; false when one stayed.
    bool closePrestartTabs()
    {
        WebviewWorkspace* shown = workspace();
        if (!shown)
            return true;
        WebviewShellState& shell = shown->state();
        const auto prestartTabs = [&shell] {
            QStringList ids;
            for (const auto& t : shell.visibleTabs())
                if (t->nativePrestart)
                    ids.append(t->id);
            return ids;
        };
        for (const QString& id : prestartTabs())
            shell.requestCloseTab(id);
        return QTest::qWaitFor([&] { return prestartTabs().isEmpty(); }, 10000);
    }

    QQuickItem* tabItem() const
    {
        const auto selected = workspace() ? workspace()->state().selected() : nullptr;
        return selected && selected->nativeContent ? selected->nativeContent->item() : nullptr;
    }

    /// Every image of the shown page has ended its read.
    bool imagesSettled() const
    {
        return QTest::qWaitFor(
            [this] {
                const QList<PrestartProtectedImageState*> images = shownImages(tabItem());
                return images.size() == 4
                    && std::all_of(images.begin(), images.end(), [](PrestartProtectedImageState* image) {
                           return image->status() != PrestartProtectedImageState::Status::Loading;
                       });
            },
            30000);
    }

    /// The failure page shows exactly `sentence`, as plain text, with its Retry.
    bool failureShown(const QString& sentence) const
    {
        return QTest::qWaitFor(
            [&] {
                QQuickItem* text = visibleItemNamed(tabItem(), QStringLiteral("native-prestart-failure-text"));
                return text && text->property("text").toString() == sentence
                    && text->property("textFormat").toInt() == Qt::PlainText
                    && visibleItemNamed(tabItem(), QStringLiteral("native-prestart-retry"));
            },
            10000);
    }

    QString photoRoute(int photo) const
    {
        return QStringLiteral("/map-view/native-prestart/%1/photos/%2/").arg(sessionRoadPrestartId).arg(photo);
    }
    QString photoPath(int photo) const
    {
        return photoRoute(photo) + QStringLiteral("?asset_id=") + m_assetId;
    }

    /// Its asset that needs release is the one the current pre-start is for; on its offline one
    /// the person holds a pre-start elsewhere.
    LiveRoadApp m_app;
    std::unique_ptr<CurrentPrestartSessionFeed> m_feed;
    std::unique_ptr<CurrentPrestartActions> m_actions;
    std::unique_ptr<CurrentPrestartAppShellState> m_shell;
    QString m_assetId;
};

namespace vantorel {

std::unique_ptr<QObject> makePrestartLiveRoadSessionTest()
{
    return std::make_unique<TestPrestartLiveRoadSession>();
}

} // namespace vantorel

#include "test_prestart_live_road_session.moc"
