/*
 * Builds one map tab from its config: the constructor makes the platform client, wraps it in a
 * controller client, and starts a screen state that works through both. The config's callbacks are
 * copied into the screen's inputs, while the fetch callbacks hold the bare client pointer. The
 * client therefore has to outlive the screen, which the destructor ensures by dropping the screen
 * first. The QML view is made on request and gets this object as its "workspace" property.
 */
#include "live_map/screen/live_map_workspace.h"

#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/map_favourites.h"
#include "live_map/client/live_map_controller_client.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/fleet/map_category_catalog.h"
#include "live_map/fleet/map_watchlist_facts_client.h"
#include "live_map/screen/live_map_recent_trail.h"

#include <QQmlComponent>
#include <QQmlEngine>

namespace vantorel {

// With no request the inputs keep their defaults, so the constructor can go on filling them in
// either case.
LiveMapScreenInputs LiveMapWorkspace::inputsFor(const std::optional<NativeMapTabRequest>& request)
{
    LiveMapScreenInputs inputs;
    if (!request)
        return inputs;
    inputs.initialSiteId = request->siteId;
    inputs.assetIds = request->assetIds;
    inputs.assetSetLabel = request->assetLabel;
    if (request->assetId)
        inputs.focusedAsset = MapFavouriteRef(*request->assetId, request->clientId);
    if (request->view) {
        try {
            inputs.initialView = MapViewPreferences::fromJson(OrderedJson(*request->view));
        } catch (const LiveMapFormatError&) {
            // The request was read with its view checked; a view refused now opens the map plain.
        }
    }
    return inputs;
}

LiveMapWorkspace::LiveMapWorkspace(LiveMapWorkspaceConfig config, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
{
    // An empty factory and a factory that returns null end the same way: m_api stays null and the
    // constructor throws before anything is built on it.
    if (m_config.createApi)
        m_api = m_config.createApi(std::nullopt);
    if (!m_api)
        throw std::invalid_argument("a live map tab needs a platform client");
    m_client = std::make_unique<LiveMapApiControllerClient>(*m_api);
    LiveMapScreenInputs inputs = inputsFor(m_config.request);
    inputs.origin = m_api->origin();
    // A bare pointer is enough here and in the fetch callbacks below, because m_screen, which
    // holds them, is destroyed while m_api still exists.
    inputs.closeApi = [api = m_api.get()] { api->close(); };
    inputs.onOpenAssetPage = m_config.onOpenAssetPage;
    inputs.createAssetControlRepository = m_config.createAssetControlRepository;
    inputs.onOpenAssetSettings = m_config.onOpenAssetSettings;
    inputs.searchApi = m_api.get();
    inputs.onNativeAction = m_config.onNativeAction;
    inputs.onSessionExpired = m_config.onSessionExpired;
    inputs.onExit = m_config.onExit;
    inputs.resolveAccount = m_config.resolveAccount;
    inputs.viewStore = m_config.viewStore;
    inputs.fetchTrail = [api = m_api.get()](LiveMapAsset asset, qint64 fromMs, qint64 toMs) {
        return fetchRecentTrail(*api, std::move(asset), fromMs, toMs);
    };
    inputs.fetchWatchlistFacts = [api = m_api.get()](std::optional<QString> websiteUserId,
                                                     std::function<bool()> isCurrent, QList<LiveMapAsset> assets) {
        return NativeWatchlistFactsApi(*api, std::move(websiteUserId), std::move(isCurrent))
            .fetch(RequestContext(), std::move(assets));
    };
    inputs.makeCategoryCatalog = [api = m_api.get()] { return std::make_unique<MapCategoryCatalog>(*api); };
    LiveMapScreenServices services = m_config.services;
    // The services are a copy, so putting this tab's own client in leaves m_config.services as it
    // was given.
    services.client = m_client.get();
    m_screen = std::make_unique<LiveMapScreenState>(std::move(inputs), services);
    m_screen->start();
}

LiveMapWorkspace::~LiveMapWorkspace()
{
    // The screen goes first: it saves what is pending and closes the client.
    m_screen.reset();
    // The controller client was built on *m_api, so it goes while m_api is still alive; m_api
    // follows as a member once this body ends.
    m_client.reset();
}

void LiveMapWorkspace::openAssetOnMap(const QString& assetId, const QString& clientId, const QString& label) const
{
    if (!m_config.onOpenMap)
        return;
    // Only the asset, its client and the label are set; the site, asset set and view stay at their
    // defaults.
    NativeMapTabRequest request;
    request.assetId = assetId;
    request.clientId = clientId;
    request.assetLabel = label;
    m_config.onOpenMap(request);
}

QUrl LiveMapWorkspace::platformOrigin() const
{
    return m_api->origin();
}

QQuickItem* LiveMapWorkspace::createView(QQmlEngine& engine)
{
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Vantorel/LiveMapScreen/LiveMapScreen.qml")));
    if (!component.isReady()) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    // The workspace is handed over as an initial property so that the view's bindings already find
    // it when they are first evaluated.
    QObject* made =
        component.createWithInitialProperties({{QStringLiteral("workspace"), QVariant::fromValue<QObject*>(this)}});
    auto* item = qobject_cast<QQuickItem*>(made);
    // Covers both a failed creation, where made is null and the delete does nothing, and a root
    // object that is not an item.
    if (!item) {
        delete made;
        return nullptr;
    }
    // Without this the QML engine's garbage collector could delete the item while the caller still
    // holds it.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    return item;
}

} // namespace vantorel
