// The tabs of the app's native areas, each made here from what the boot screen hands over.
#include "boot/host/native_area_tab_registration.h"

#include "asset_control/asset_control_access.h"
#include "asset_control/asset_control_tab_request.h"
#include "asset_control/asset_control_view_preferences.h"
#include "asset_control/asset_control_workspace.h"
#include "asset_control/native_asset_control_api.h"
#include "asset_control/ui/asset_control_tab_item.h"
#include "asset_control/ui/asset_page_state.h"
#include "asset_control/ui/asset_stats_summary.h"
#include "config.h"
#include "core/clock.h"
#include "desktop/native_tab_requests.h"
#include "desktop/native_tab_scopes.h"
#include "live_map/fleet/map_fleet_columns.h"
#include "live_map/fleet/map_fleet_telemetry.h"
#include "live_map/gauges/live_gauges_panel_state.h"
#include "live_map/history/history_tab_item.h"
#include "live_map/history/native_history_workspace.h"
#include "live_map/sync/asset_control_map_favourites.h"
#include "live_map/sync/map_view_preferences.h"
#include "maintenance/maintenance_tab_request.h"
#include "native_hub/native_hub_models.h"

namespace vantorel {

namespace {

bool bluetoothOnly(const AssetControlAsset& asset)
{
    // An asset without a record counts as not Bluetooth-only.
    return asset.record && asset.record->bluetoothOnly();
}

// A finished task, for callbacks that must return one although their work is over by the time they
// return.
QCoro::Task<> done()
{
    co_return;
}

// A free coroutine: a lambda's captures may go while it waits.
QCoro::Task<AssetControlMapAccount> mapAccountOf(NativeAreaHost* host)
{
    auto verify = host->verifyMapAccount();
    const MapViewScope account = co_await verify;
    // The favourites store is opened for the account that was just verified, not for one
    // remembered earlier. A check that throws passes its exception on to whoever awaits this task,
    // and no store is opened.
    co_return AssetControlMapAccount{account.origin(), QString::number(account.websiteUserId()),
                                     assetControlFavouriteStore(host->mapPreferences(), account)};
}

// Today's history of the asset, embedded in its page; its sign-in expiry signs out at once.
QObject* embeddedHistory(NativeAreaHost& host, QQmlEngine& engine, const AssetControlAsset& asset)
{
    // The callbacks below run after this call has returned, so they copy this pointer. The host
    // has to outlive the history item.
    NativeAreaHost* at = &host;
    std::optional<NativeHistoryTabRequest> request;
    try {
        NativeHistoryTabRequest::Options options;
        options.bluetoothHistory = bluetoothOnly(asset);
        // The day is the local calendar day, not the UTC one: at ten hours ahead of UTC, 20:30 UTC
        // on the 4th asks for the history of the 5th.
        request.emplace(asset.id, asset.label(), asset.clientId, host.clock().now().toLocalTime().date(), options);
    } catch (const std::invalid_argument&) {
        // The request's constructor throws for an asset it cannot take. The page then gets no
        // history item instead of an exception.
        return nullptr;
    }
    // The callbacks for a changed request and for closing stay empty, so the embedded history
    // reports neither to the tab that surrounds it.
    NativeHistoryWorkspaceConfig config{
        .createApi = [at](std::optional<QString> expected) { return at->createClient(std::move(expected)); },
        .request = *request,
        .onRequestChanged = {},
        .onSessionExpired = [at] { at->signOutExpired(); },
        .onClose = {},
        .services = {},
        .bookmarkStore = &host.historyBookmarks(),
        .bookmarkAccount = historyBookmarkAccount([at] { return at->verifyMapAccount(); }),
        .prestartPage = {}};
    config.services.clock = &host.clock();
    config.services.lifecycle = host.lifecycle();
    HistoryTabItem* item = HistoryTabItem::create(std::move(config), engine);
    // Creation may give no item, so the name is set only on a real one. It ends in the asset's id,
    // which tells the histories of different assets apart.
    if (item)
        item->setObjectName(QStringLiteral("asset-control-history-") + asset.id);
    return item;
}

// The asset page shows the fleet list's column texts and live readings, which live above asset
// control: handed in once, before the first tab.
void installAssetPageReaders()
{
    // The initialiser of a local static runs once per process, however many boot screens make
    // their tabs. The readers installed here are shared by all of them, so they capture no host,
    // and the column texts take the system clock rather than a host's clock.
    static const bool installed = [] {
        AssetPageState::setDefaultColumnTexts([](const LiveMapAsset& asset) {
            acpage::ColumnTexts texts;
            // Read once before the loop, so the four column texts of an asset are worked out for
            // the same instant.
            const qint64 nowMs = Clock::system().now().toMSecsSinceEpoch();
            for (const char* id : {"ignition", "movement", "speed", "voltage"}) {
                const QString column = QString::fromLatin1(id);
                texts.insert(column, mapFleetColumnText(asset, column, MapFleetLookups{}, {}, nowMs));
            }
            return texts;
        });
        setAssetStatsReadingsSource([](const LiveMapAsset& asset) {
            AssetStatsReadings readings;
            // Readings are filed under their own key, and the one keyed fuel is left out of the
            // result.
            for (const FleetTelemetryReading& reading : mapFleetAssetTelemetry(asset).readings())
                if (reading.key != u"fuel")
                    readings.insert(reading.key, AssetStatsReading{reading.text, reading.description});
            return readings;
        });
        return true;
    }();
    Q_UNUSED(installed)
}

// Asset control's tabs of one boot screen share its view settings store and the holder of the
// verified account's sync engine.
class AssetControlTabs final : public NativeAreaTabs
{
public:
    // The view settings get a function for the support directory instead of a path, so the host is
    // asked when the store calls it. The sync holder is filled here for the first time and
    // afterwards through accountSyncChanged.
    explicit AssetControlTabs(NativeAreaHost& host)
        : m_host(host)
        , m_viewSettings([&host] { return host.supportDirectory(); })
    {
        installAssetPageReaders();
        m_sync.set(host.accountSync());
    }

    // Turns the stored JSON into a typed request, gathers the inputs for it and makes the item.
    // The inputs carry the addresses of the view settings and the sync holder, so this object must
    // outlive the tabs it builds.
    QQuickItem* build(const Json& json, const NativeAreaTabContext& context) override
    {
        const NativeAssetControlTabRequest request = NativeAssetControlTabRequest::fromJson(json);
        AssetControlWorkspaceInputs in = assetControlTabInputs(m_host, request, context, m_viewSettings, m_sync);
        return AssetControlTabItem::create(std::move(in), context.engine);
    }

    // Tabs already open point at the holder and not at the engine inside it, so replacing the
    // engine here reaches them without a rebuild.
    void accountSyncChanged() override { m_sync.set(m_host.accountSync()); }

private:
    NativeAreaHost& m_host;
    AssetControlPreferencesStore m_viewSettings;
    NativePreferencesSyncHolder m_sync;
};

} // namespace

AssetControlWorkspaceInputs assetControlTabInputs(NativeAreaHost& areaHost, const NativeAssetControlTabRequest& request,
                                                  const NativeAreaTabContext& context,
                                                  const AssetControlPreferencesStore& viewSettings,
                                                  AssetControlSyncHolder& accountSync)
{
    // Copied because the callbacks look the scope up long after the context reference has ended.
    // For the same reason the engine and the host are kept as pointers, and both must outlive the
    // workspace.
    const auto scope = context.scope;
    QQmlEngine* engine = &context.engine;
    NativeAreaHost* host = &areaHost;
    // Remembers the sign-in session this tab was made in. If the tab is made in generation 4 and
    // its expiry report arrives in generation 5, stillCurrent turns it down and the newer session
    // is not signed out.
    const quint64 generation = host->sessionGeneration();
    AssetControlWorkspaceInputs in;
    in.repositoryFactory = [host] { return openNativeAssetControlApi(host->clientSession()); };
    AssetControlScope::Fields initial;
    initial.type = request.scopeType;
    initial.id = request.scopeId;
    in.initialScope = AssetControlScope(std::move(initial));
    in.initialAssetId = request.assetId;
    // The scope is looked up at the moment of the call, since the item gets one only after it has
    // been placed in a tab. Without a scope the step does nothing.
    in.back = [scope] {
        if (const auto tab = scope())
            tab->back();
    };
    in.signInExpired = [host, generation] {
        if (host->stillCurrent(generation))
            host->signOutExpired();
    };
    // Writes what the workspace now shows back into the tab's request, so the request follows the
    // user's moves. The asset id is copied even when it is empty: going from an asset back to its
    // list clears the asset from the request.
    in.destinationChanged = [scope](const AssetControlScope& shown, const std::optional<QString>& assetId) {
        const auto tab = scope();
        if (!tab)
            return;
        NativeAssetControlTabRequest next;
        next.scopeType = shown.type();
        next.scopeId = shown.id();
        next.assetId = assetId;
        tab->updateAssetControlRequest(next);
    };
    in.openMapAsset = [host](const AssetControlAsset& asset) {
        NativeMapTabRequest map;
        map.assetId = asset.id;
        map.clientId = asset.clientId;
        map.assetLabel = asset.label();
        host->openMap(map);
    };
    in.openPrestart = [host](const AssetControlAsset& asset) {
        host->openHubAction(NativeHubAction(QStringLiteral("prestart"), asset.id, asset.clientId), asset.label());
    };
    // The version for several assets passes a list of ids and one label for the whole group, and
    // sets no client id or single asset id.
    in.openMapAssets = [host](const QStringList& assetIds, const QString& label) {
        NativeMapTabRequest map;
        map.assetIds = assetIds;
        map.assetLabel = label;
        host->openMap(map);
    };
    // Shared by the two history openers below, so the refusal of an asset is handled in one place.
    const auto openHistory = [host](const AssetControlAsset& asset, QDate day, bool bluetooth) {
        NativeHistoryTabRequest::Options options;
        options.bluetoothHistory = bluetooth;
        try {
            host->openHistory(NativeHistoryTabRequest(asset.id, asset.label(), asset.clientId, day, options));
        } catch (const std::invalid_argument&) {
            // An asset the history cannot name opens nothing.
        }
    };
    in.openHistory = [host, openHistory](const AssetControlAsset& asset, std::optional<QDateTime> time) {
        // A given time picks its local calendar day, and no time means today. A reading from 23:50
        // local time yesterday therefore opens yesterday's history. Whether it is the Bluetooth
        // history follows from the asset's record.
        openHistory(asset, (time ? *time : host->clock().now()).toLocalTime().date(), bluetoothOnly(asset));
    };
    in.openBluetoothHistory = [host, openHistory](const AssetControlAsset& asset) {
        // Asks for the Bluetooth history whatever the asset's record says, and always for today.
        openHistory(asset, host->clock().now().toLocalTime().date(), true);
    };
    in.openPlatformPage = [host](QString relativeAddress) {
        // Resolving against the platform's origin turns a relative path such as assets/7 into a
        // full page address. The page is opened before the finished task is returned, so awaiting
        // that task does not wait for the page to load.
        host->openWeb(QUrl(VantorelConfig::platformOrigin()).resolved(QUrl(relativeAddress)));
        return done();
    };
    in.openAssetSettings = [host, generation](QString address) {
        // The generation goes along so that the host can tell which sign-in session the request
        // came from.
        return host->openAssetSettings(QUrl(address), generation);
    };
    // The asset page's gauges: eight tiles a line, every switch on.
    in.gaugesBuilder = [host](LiveMapApi& client, const LiveMapAsset& asset) -> QObject* {
        LiveGaugesPanelOptions options;
        options.maxColumns = 8;
        options.allTiles = true;
        options.tinted = true;
        options.compactTiles = true;
        options.labelledCustomise = true;
        options.editorDialog = true;
        options.keyPrefix = QStringLiteral("asset-control-gauges-");
        auto* panel = new LiveGaugesPanelState(host->clock(), options);
        // The panel is handed the address of the caller's client and does not receive ownership of
        // it.
        panel->setAsset(&client, asset);
        return panel;
    };
    in.historyBuilder = [host, engine](const AssetControlAsset& asset) -> QObject* {
        return embeddedHistory(*host, *engine, asset);
    };
    in.latestPrestart = [host](QString assetId) { return host->latestPrestart(std::move(assetId)); };
    // Asked once, while the tab is being made. Where maintenance is not available the opener stays
    // unset, and a later change shows only in tabs made after it.
    if (host->areaAvailable(QStringLiteral("maintenance")))
        in.openMaintenance = [host](const AssetControlAsset& asset) {
            NativeMaintenanceTabRequest maintenance;
            maintenance.section = QStringLiteral("service");
            maintenance.clientId = asset.clientId;
            host->openArea(QStringLiteral("maintenance"), maintenance.toJson());
        };
    // The stores, clock and lifecycle from here on are passed as addresses, so what one tab
    // changes in them is seen by the others, and they must outlive the workspace.
    in.viewSettings = &viewSettings;
    in.mapViews = &host->mapPreferences();
    in.verifyMapAccount = [host] { return host->verifyMapAccount(); };
    in.mapAccount = [host] { return mapAccountOf(host); };
    in.accountSync = &accountSync;
    in.clock = &host->clock();
    in.lifecycle = host->lifecycle();
    return in;
}

namespace {

NativeAreaTabFactories registered()
{
    NativeAreaTabFactories tabs;
    // The key is the area's kind. The factory makes one AssetControlTabs per call, and the tabs
    // built by that object share its settings and sync holder.
    tabs.emplace(QStringLiteral("assetControl"), [](NativeAreaHost& host) -> std::unique_ptr<NativeAreaTabs> {
        return std::make_unique<AssetControlTabs>(host);
    });
    return tabs;
}

} // namespace

const NativeAreaTabFactories& standardNativeAreaTabs()
{
    // Built on the first call and kept until the process ends, so callers may hold on to the
    // returned reference.
    static const NativeAreaTabFactories tabs = registered();
    return tabs;
}

} // namespace vantorel
