/*
 * Drives one asset-control workspace per test against a simulator and records what it reports
 * through its callbacks. A test class calls setUpRig() first, then setUpTest() before and
 * tearDownTest() after each test; open() builds the workspace from inputs() and waits until it is
 * idle. The rig can serve many tests, while the folder, stores, clock and records are renewed for
 * each. State on the simulator is reached only through its control().
 */
#pragma once

// A workspace over real TLS against the simulator, its timers on a fake clock, with its view
// settings and the map's favourites in a temporary folder, and the helpers its tests share.

#include "asset_control_client_rig.h"

#include "asset_control/asset_control_live_updates.h"
#include "asset_control/asset_control_workspace.h"
#include "live_map/client/live_map_socket.h"
#include "live_map/sync/asset_control_map_favourites.h"
#include "live_map/sync/map_view_preferences_store.h"
#include "sim/platform_simulator.h"
#include "sim/streams.h"
#include "support/core/fake_clock.h"
#include "support/settle_posted_work.h"
#include "support/wait_until.h"

#include <QTemporaryDir>
#include <QTest>

#include <chrono>

namespace vantorel::testing {

inline const QString feedPath = QStringLiteral("/ws/asset-control-2/nav/");

class AssetControlWorkspaceFixture : public QObject
{
protected:

    std::unique_ptr<AssetControlClientRig> m_rig;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AssetControlPreferencesStore> m_store;
    std::unique_ptr<FakeClock> m_clock;
    // Gets bare pointers to m_store, m_mapViews and m_clock through inputs(), so it must be gone
    // before setUpTest() replaces those; tearDownTest() sees to that.
    std::unique_ptr<AssetControlWorkspace> m_ws;
    // Counts calls of the repository factory, which shows a test whether the workspace asked for a
    // new client.
    int m_factoryCalls = 0;
    int m_expired = 0;
    // The scope key and asset id of each reported destination, in the order they came.
    QList<std::pair<QString, std::optional<QString>>> m_destinations;
    std::unique_ptr<MapViewPreferencesStore> m_mapViews;
    /// Each hand-off to the live map: the asset ids and the label.
    QList<std::pair<QStringList, QString>> m_mapHandOffs;
    /// The map account handed to the workspace; none leaves it without favourites.
    std::optional<MapViewScope> m_mapAccount;

    AssetControlClientRig& rig() { return *m_rig; }
    AssetControlWorkspace& ws() { return *m_ws; }

    // Differs from the rig's client() in two ways: it runs on this fixture's clock, and it has a
    // socket connector with the simulator's TLS configuration for the change feed.
    std::unique_ptr<NativeAssetControlApi> makeClient()
    {
        LiveMapApiOptions options;
        options.clock = m_clock.get();
        options.socketConnector = nativeSocketConnector(rig().sim().sslConfiguration());
        auto platform = std::make_unique<LiveMapApi>(QUrl(rig().sim().origin()), rig().session().reader(), options);
        return std::make_unique<NativeAssetControlApi>(std::move(platform), rig().websiteUserId());
    }

    // The client is taken by value, so it lives in the coroutine's frame until it is returned.
    static QCoro::Task<std::unique_ptr<NativeAssetControlApi>> made(std::unique_ptr<NativeAssetControlApi> client)
    {
        co_return client;
    }

    AssetControlWorkspaceInputs inputs(const AssetControlScope& scope, const std::optional<QString>& asset)
    {
        AssetControlWorkspaceInputs in;
        in.repositoryFactory = [this] {
            ++m_factoryCalls;
            return made(makeClient());
        };
        in.initialScope = scope;
        in.initialAssetId = asset;
        in.signInExpired = [this] { ++m_expired; };
        in.destinationChanged = [this](const AssetControlScope& at, const std::optional<QString>& id) {
            m_destinations.append({at.key(), id});
        };
        in.openMapAssets = [this](const QStringList& ids, const QString& label) { m_mapHandOffs.append({ids, label}); };
        in.viewSettings = m_store.get();
        in.mapViews = m_mapViews.get();
        // Read when the workspace is opened: a test that wants no favourites clears m_mapAccount
        // between setUpTest() and open(). The account is captured as a copy, so later changes to
        // the member don't reach a workspace already built.
        if (m_mapAccount)
            in.mapAccount = [this, account = *m_mapAccount]() -> QCoro::Task<AssetControlMapAccount> {
                // The captures belong to the lambda, not to the coroutine's frame. They are read
                // before any suspension, since a QCoro task starts at once; a co_await placed
                // ahead of them would need the lambda to outlive it.
                co_return AssetControlMapAccount{account.origin(), QString::number(account.websiteUserId()),
                                                 assetControlFavouriteStore(*m_mapViews, account)};
            };
        in.clock = m_clock.get();
        return in;
    }

    /// Nothing of the workspace is on its way.
    bool settled()
    {
        // A first load that failed counts as settled even while loading() still holds, as long as
        // loadError() has a text; otherwise a test of a failing load would wait until the timeout.
        return !ws().loadingMore() && !ws().listLoading() && !ws().detailLoading() && !ws().countsLoading()
            && !ws().favouriteCountsLoading() && !ws().metadataLoading() && !ws().quietRefreshRunning() && !ws().held()
            && (!ws().loading() || !ws().loadError().isEmpty()) && feedSettled();
    }

    /// The change feed is open, or not trying to open: no handshake is half done.
    bool feedSettled()
    {
        const AssetControlLiveUpdates* live = ws().liveUpdates();
        // A pending reconnect counts as settled because it waits for its timer, not for the
        // network.
        return !live || !live->isRunning() || live->isDisposed() || live->connected() || live->reconnectPending();
    }

    // A failed QVERIFY returns from this function only; the caller carries on with the test marked
    // as failed.
    void settle()
    {
        // One step's results start the next (a page brings its counts): settled twice, with
        // what was posted meanwhile delivered.
        QVERIFY(waitUntil([&] { return settled(); }, waitMs));
        settlePostedWork();
        QVERIFY(waitUntil([&] { return settled(); }, waitMs));
    }

    void open(const AssetControlScope& scope = AssetControlScope::all(),
              const std::optional<QString>& asset = std::nullopt)
    {
        // On a second open() within a test the new workspace is built before the old one is
        // destroyed, so both exist for a moment on the same stores and clock.
        m_ws = std::make_unique<AssetControlWorkspace>(inputs(scope, asset));
        m_ws->setApplicationState(AppLifecycle::State::resumed);
        m_ws->setTabVisible(true);
        settle();
    }

    void refresh(AssetControlLiveRefreshReason reason)
    {
        // Waits for the refresh task itself, then settles whatever loads are still running after
        // it.
        Pending<void> running(ws().refreshQuietly(reason));
        running.get(waitMs);
        settle();
    }

    /// Moves an asset to another site of its client, as a change made elsewhere would.
    void moveAsset(const QString& assetId, const QString& siteId)
    {
        rig().set([&](sim::AssetControlLedger& ledger) {
            sim::FleetAsset* asset = ledger.fleet().asset(assetId.toInt());
            // The site is held both by the fleet's asset and by the ledger's record, so both are
            // written before touch() and changed() run. The asset must exist, as the pointer is
            // used directly.
            asset->siteId = siteId.toInt();
            ledger.record(*asset).siteId = siteId.toInt();
            ledger.touch(*asset);
            ledger.changed();
        });
    }

    QStringList sitesOf(int clientId)
    {
        QStringList ids;
        rig().sim().control().run([&](sim::PlatformSimulator& s) {
            for (const sim::FleetSite& site : s.fleet().sites())
                if (site.clientId == clientId)
                    ids.append(QString::number(site.id));
        });
        return ids;
    }

    QStringList assetsOfSite(const QString& siteId)
    {
        QStringList ids;
        rig().sim().control().run([&](sim::PlatformSimulator& s) {
            // Assets that are not active are left out, and the ids come in fleet order, which need
            // not be the order of a page.
            for (const sim::FleetAsset& asset : s.fleet().assets())
                if (asset.siteId == siteId.toInt() && s.assetControl().lifecycleOf(asset) == sim::AssetLifecycle::Active)
                    ids.append(QString::number(asset.id));
        });
        return ids;
    }

    // Ids in page order; empty both when there is no page and when the page has no items.
    QStringList pageIds()
    {
        QStringList ids;
        if (ws().page())
            for (const AssetControlAsset& item : ws().page()->items)
                ids.append(item.id);
        return ids;
    }

    // Counts the feeds on the simulator's side, which may still hold one just after the client has
    // let it go.
    int openFeeds()
    {
        int open = 0;
        rig().sim().control().run([&](sim::PlatformSimulator& s) { open = s.streams().assetControlFeed().count(); });
        return open;
    }

    void setUpRig() { m_rig = std::make_unique<AssetControlClientRig>(); }
    void setUpRig(const sim::SimOptions& options)
    {
        m_rig = std::make_unique<AssetControlClientRig>(QStringLiteral("admin"), options);
    }

    /// The signed-in account as the map knows it.
    MapViewScope mapScope() { return MapViewScope(QUrl(rig().sim().origin()), rig().websiteUserId().toLongLong()); }

    void setUpTest()
    {
        // Needs the rig to exist already, as does mapScope() below.
        rig().reset();
        // Replacing the old QTemporaryDir deletes its folder, so settings saved by an earlier test
        // are not found again. Both stores share the new folder and keep a copy of its path.
        m_dir = std::make_unique<QTemporaryDir>();
        m_store = std::make_unique<AssetControlPreferencesStore>([path = m_dir->path()] { return path; });
        m_mapViews = std::make_unique<MapViewPreferencesStore>([path = m_dir->path()] { return path; });
        m_mapAccount = mapScope();
        m_clock = std::make_unique<FakeClock>();
        m_factoryCalls = 0;
        m_expired = 0;
        m_destinations.clear();
        m_mapHandOffs.clear();
    }

    void tearDownTest()
    {
        // A test that never called open() has no workspace to close.
        if (m_ws) {
            // A feed let go mid-handshake would be accepted after the count below reads none.
            QVERIFY(waitUntil([&] { return feedSettled(); }, waitMs));
            m_ws.reset();
        }
        // Waits for the simulator to drop the feed, so the next test's count starts from zero.
        QVERIFY(waitUntil([&] { return openFeeds() == 0; }, waitMs));
        settlePostedWork();
        rig().reset();
        // Client statuses are cleared separately after reset(), so those set by one test don't
        // carry over on a shared rig.
        rig().sim().control().run([](sim::PlatformSimulator& s) { s.assetControl().clientStatuses.clear(); });
    }
};

} // namespace vantorel::testing
