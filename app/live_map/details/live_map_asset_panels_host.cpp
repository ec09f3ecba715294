/*
 * Answers the asset panels' questions from a live map screen and passes their actions back to it.
 * Reads go through to the screen at call time without a cache, and the screen's signals are
 * relayed so that panels know when to read again. The screen is held weakly: once it is destroyed,
 * reads give a default value and actions do nothing. servicesOf builds the host for a workspace
 * and wires in the history factory, which openHistoryPage later uses to push a page onto the route
 * stack of the item it is given.
 */
#include "live_map/details/live_map_asset_panels_host.h"

#include "live_map/canvas/apple_map_layer.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_controller.h"
#include "live_map/details/asset_details_controller.h"
#include "live_map/fleet/fleet_asset_lookups.h"
#include "live_map/history/history_tab_item.h"
#include "live_map/history/native_history_workspace.h"
#include "live_map/screen/live_map_screen_state.h"
#include "live_map/screen/live_map_workspace.h"
#include "navigation/route.h"
#include "navigation/route_frame.h"
#include "navigation/route_stack.h"
#include "prestart_screens/answers/native_prestart_workspace.h"

#include <QQmlEngine>
#include <QQuickItem>

namespace vantorel {

LiveMapAssetPanelsHost::LiveMapAssetPanelsHost(LiveMapScreenState& screen, HistoryPageFactory historyPage,
                                               QObject* parent)
    : AssetPanelsHost(parent)
    , m_screen(&screen)
    , m_historyPage(std::move(historyPage))
{
    // The selected asset's record is live data, which no part holds: the screen's changed() tells it.
    connect(&screen, &LiveMapScreenState::changed, this, &AssetPanelsHost::changed);
    // These are joined signal to signal, so a panel needs a connection to the host alone; Qt drops
    // the links when either object dies.
    connect(&screen, &LiveMapScreenState::historyRequested, this, &AssetPanelsHost::historyRequested);
    connect(&screen, &LiveMapScreenState::immobilisationReset, this, &AssetPanelsHost::immobilisationReset);
    connect(&screen, &LiveMapScreenState::immobilisationCheckRequested, this,
            &AssetPanelsHost::immobilisationCheckRequested);
}

std::optional<AssetDetailsServices> LiveMapAssetPanelsHost::servicesOf(QObject* workspace, QObject* owner)
{
    auto* map = qobject_cast<LiveMapWorkspace*>(workspace);
    if (!map)
        return std::nullopt;
    // The lambdas below can run after the tab is closed, so they hold it weakly and test it before
    // use.
    QPointer<LiveMapWorkspace> tab(map);
    HistoryPageFactory historyPage;
    // The host's constructor needs the factory, while the factory's session callback needs the
    // host. Both share this cell, which stays null until the host exists. It holds a QPointer, so
    // the factory stored in the host does not keep the host alive.
    auto signIn = std::make_shared<QPointer<LiveMapAssetPanelsHost>>();
    // Without an API factory the history factory stays empty, and openHistoryPage then returns
    // null before it touches the route stack.
    if (map->config().createApi) {
        historyPage = [tab, signIn](const NativeHistoryTabRequest& request, std::function<void()> close,
                                    QQmlEngine& engine) -> QQuickItem* {
            if (!tab)
                return nullptr;
            const LiveMapScreenServices& screen = tab->screen()->services();
            NativeHistoryWorkspaceConfig config{.createApi = tab->config().createApi,
                                                .request = request,
                                                .onRequestChanged = {},
                                                .onSessionExpired =
                                                    [host = *signIn] {
                                                        if (host)
                                                            host->reportSignInNeeded();
                                                    },
                                                .onClose = std::move(close),
                                                .services = {}};
            config.services.clock = screen.clock;
            config.services.lifecycle = screen.lifecycle;
            config.services.frames = screen.frames;
            config.bookmarkStore = tab->config().bookmarkStore;
            config.bookmarkAccount = historyBookmarkAccount(tab->config().resolveAccount);
            config.prestartPage = tab->config().prestartPage;
            return HistoryTabItem::create(std::move(config), engine);
        };
    }
    // The host is a child of `owner` and goes with it; the returned services only point to it.
    auto* host = new LiveMapAssetPanelsHost(*map->screen(), std::move(historyPage), owner);
    *signIn = host;
    host->setPrestartPage(map->config().prestartPage);
    AssetDetailsServices services;
    services.host = host;
    services.clock = map->screen()->services().clock;
    services.launcher = map->screen()->services().launcher;
    // This is a plain address, unlike the guarded pointers in the lambdas, so the services must
    // not be used for longer than the API object lives.
    services.api = &map->api();
    // Each call makes a new backend for the client it is given, so two panels do not share one. A
    // closed tab yields null, which the caller has to expect.
    services.immobilisation = [tab](std::optional<QString> clientId) -> std::shared_ptr<ImmobilisationBackend> {
        if (!tab)
            return nullptr;
        return std::make_shared<LiveMapApiImmobilisation>(tab->api(), std::move(clientId));
    };
    // Where the workspace does not open maps the function stays empty, so it has to be tested
    // before it is called.
    if (map->opensMaps()) {
        services.openOnMap = [tab](const QString& assetId, const QString& clientId, const QString& label) {
            if (tab)
                tab->openAssetOnMap(assetId, clientId, label);
        };
    }
    return services;
}

std::optional<LiveMapAsset> LiveMapAssetPanelsHost::selectedAsset() const
{
    return m_screen ? m_screen->selected() : std::nullopt;
}

std::optional<QString> LiveMapAssetPanelsHost::selectedAssetId() const
{
    return m_screen ? m_screen->selection().selectedId : std::nullopt;
}

std::optional<QString> LiveMapAssetPanelsHost::followedAssetId() const
{
    return m_screen ? m_screen->selection().followedId : std::nullopt;
}

std::optional<LiveMapAsset> LiveMapAssetPanelsHost::assetById(const QString& assetId) const
{
    return m_screen ? m_screen->assetById(assetId) : std::nullopt;
}

QList<LiveMapAsset> LiveMapAssetPanelsHost::assets() const
{
    return m_screen ? m_screen->assets() : QList<LiveMapAsset>();
}

qint64 LiveMapAssetPanelsHost::fleetRevision() const
{
    return m_screen ? m_screen->data().revision() : 0;
}

// An empty result has two causes: the screen is gone, or the lookups know no client for this
// asset.
std::optional<QString> LiveMapAssetPanelsHost::resolvedClientId(const LiveMapAsset& asset) const
{
    return m_screen ? m_screen->fleetAssetLookups().resolvedClientId(asset) : std::nullopt;
}

QString LiveMapAssetPanelsHost::clientName(const LiveMapAsset& asset) const
{
    return m_screen ? m_screen->fleetAssetLookups().clientName(asset) : QString();
}

bool LiveMapAssetPanelsHost::acrossClients() const
{
    if (!m_screen)
        return false;
    // The favourites filter counts only while account favourites are available, so a filter left
    // on without them does not widen the scope. openHistoryPage relies on this result to decide
    // whether it needs a bootstrap.
    const bool favouritesScope = m_screen->accountFavouritesAvailable() && m_screen->favourites().favouritesOnly;
    return favouritesScope || m_screen->data().showingAllClients();
}

bool LiveMapAssetPanelsHost::partialFleet() const
{
    // Any one of the three conditions is enough, and assets() can then not be taken for the whole
    // fleet.
    return m_screen
        && (m_screen->assetSelectionActive() || m_screen->data().focusedAsset() || m_screen->allClientFavourites());
}

bool LiveMapAssetPanelsHost::active() const
{
    return m_screen && m_screen->active();
}

bool LiveMapAssetPanelsHost::foreground() const
{
    return m_screen && m_screen->scope().appResumed;
}

bool LiveMapAssetPanelsHost::signInNeeded() const
{
    return m_screen && m_screen->data().needsSignIn();
}

bool LiveMapAssetPanelsHost::switchingClient() const
{
    return m_screen && m_screen->data().selectingClient();
}

bool LiveMapAssetPanelsHost::loading() const
{
    return m_screen && m_screen->data().loading();
}

std::optional<QString> LiveMapAssetPanelsHost::websiteUserId() const
{
    // Both the screen and its view scope can be missing: the pointer covers the first, the
    // optional behind it the second. With both present, an id of 42 becomes the text "42".
    const std::optional<MapViewScope>* scope = m_screen ? &m_screen->scope().viewScope : nullptr;
    return scope && *scope ? std::optional<QString>(QString::number((*scope)->websiteUserId())) : std::nullopt;
}

QUrl LiveMapAssetPanelsHost::platformOrigin() const
{
    return m_screen && m_screen->scope().viewScope ? m_screen->scope().viewScope->origin() : QUrl();
}

const LiveMapBootstrap* LiveMapAssetPanelsHost::bootstrap() const
{
    // This is the address of the prepared bootstrap, not a copy, so fetch it again after a change
    // instead of keeping it. Null means that none is prepared or that the screen is gone.
    return m_screen && m_screen->data().preparedBootstrap() ? &*m_screen->data().preparedBootstrap() : nullptr;
}

bool LiveMapAssetPanelsHost::compact() const
{
    // Without a screen this and usesSidebar() fall back to true, while the other flags of the host
    // fall back to false. Only the exact text "compact" counts; any other density is treated as
    // not compact.
    return !m_screen || m_screen->view().density == QLatin1String("compact");
}

bool LiveMapAssetPanelsHost::usesSidebar() const
{
    return !m_screen || m_screen->usesSidebar();
}

AssetPanelsTrail LiveMapAssetPanelsHost::trail() const
{
    if (!m_screen)
        return {};
    const LiveMapScreenFleet& fleet = m_screen->fleet();
    // A trail is a list of parts, and a list of empty parts still has nothing to draw: two empty
    // parts give false, one empty part and one with a single point give true.
    const bool points = std::any_of(fleet.trail.begin(), fleet.trail.end(),
                                    [](const QList<GeoPoint>& part) { return !part.isEmpty(); });
    // The fields are filled by position, so their order must match AssetPanelsTrail. A missing
    // error becomes an empty string.
    return {m_screen->view().trailMinutes, fleet.trailLoading, fleet.trailError.value_or(QString()), points};
}

// Carries the map's provider, satellite choice and style over to a history request; without a
// screen the options keep their defaults.
NativeHistoryTabRequest::Options LiveMapAssetPanelsHost::historyOptions() const
{
    NativeHistoryTabRequest::Options options;
    if (m_screen) {
        options.provider = mapProviderName(m_screen->view().provider);
        options.satellite = m_screen->view().satellite;
        options.mapboxStyle = m_screen->view().mapboxStyle;
    }
    return options;
}

bool LiveMapAssetPanelsHost::isFavourite(const LiveMapAsset& asset) const
{
    return m_screen && m_screen->isFavourite(asset);
}

bool LiveMapAssetPanelsHost::canEditFavourites() const
{
    return m_screen && m_screen->canEditFavourites();
}

bool LiveMapAssetPanelsHost::favouriteSaving(const QString& assetId) const
{
    return m_screen && m_screen->favouriteSaving(assetId);
}

void LiveMapAssetPanelsHost::toggleFavourite(const LiveMapAsset& asset)
{
    if (m_screen)
        m_screen->toggleFavourite(asset);
}

void LiveMapAssetPanelsHost::toggleFollow(const QString& assetId)
{
    if (m_screen)
        m_screen->toggleFollow(assetId);
}

void LiveMapAssetPanelsHost::stopFollowing()
{
    if (m_screen)
        m_screen->stopFollowing();
}

void LiveMapAssetPanelsHost::openAssetPage(const QString& assetId)
{
    if (m_screen)
        m_screen->openAssetPage(assetId);
}

void LiveMapAssetPanelsHost::closeDetails()
{
    if (m_screen)
        m_screen->closeDetails();
}

void LiveMapAssetPanelsHost::setTrailMinutes(int minutes)
{
    if (m_screen)
        m_screen->setTrailMinutes(minutes);
}

void LiveMapAssetPanelsHost::reloadTrail()
{
    if (m_screen)
        m_screen->reloadTrail();
}

void LiveMapAssetPanelsHost::fit(const QList<GeoPoint>& points, double maxZoom)
{
    // The host emits the screen's own signal, so whoever listens to the screen moves the view;
    // with no listener nothing happens.
    if (m_screen)
        emit m_screen->fitRequested(points, maxZoom);
}

void LiveMapAssetPanelsHost::select(const QString& assetId, std::optional<GeoPoint> at)
{
    if (!m_screen)
        return;
    // A position goes to the screen together with the id through selectAt; without one the screen
    // gets the id alone.
    if (at)
        m_screen->selectAt(assetId, *at);
    else
        m_screen->select(assetId);
}

// Besides the panels, the history page's session callback made in servicesOf ends up here.
void LiveMapAssetPanelsHost::reportSignInNeeded()
{
    if (m_screen)
        m_screen->reportSignInNeeded();
}

// Makes the history item first and then wraps it in a route on the stack that already holds
// `over`. Each missing prerequisite returns null before anything is pushed.
Route* LiveMapAssetPanelsHost::openHistoryPage(const NativeHistoryTabRequest& request, QQuickItem* over)
{
    if (!m_screen || !over || !m_historyPage)
        return nullptr;
    // The map's own fleet needs its prepared bootstrap; the favourites and all-clients scopes
    // open the request as it is.
    if (!acrossClients() && !m_screen->data().preparedBootstrap())
        return nullptr;
    // Engine and stack are both found through `over`, so it has to belong to a QML engine and sit
    // inside a route that is on a stack.
    QQmlEngine* engine = qmlEngine(over);
    Route* below = Navigation::routeOf(over);
    RouteStack* stack = below ? below->stack() : nullptr;
    if (!engine || !stack)
        return nullptr;
    // The close callback is handed out before the route exists, so it finds the route through this
    // shared cell. A close that comes too early, or after the route was deleted, reads null and
    // does nothing.
    auto shown = std::make_shared<QPointer<Route>>();
    QQuickItem* history = m_historyPage(
        request,
        [shown] {
            // The route is removed by name instead of popping the top, because another page may
            // lie above it by then. One that is finished or off its stack is left alone.
            if (*shown && !(*shown)->isFinished() && (*shown)->stack())
                (*shown)->stack()->remove(*shown);
        },
        *engine);
    // This test comes before the screen is touched, so a factory that makes no item leaves the
    // search focus and the map menu as they were.
    if (!history)
        return nullptr;
    m_screen->setSearchFocus(false);
    m_screen->setMapMenuOpen(false);
    Route* route = stack->push(new Route(Route::Kind::Page, QStringLiteral("asset-history"),
                                         QUrl(QStringLiteral("qrc:/Vantorel/LiveMapDetails/AssetHistoryRoute.qml")),
                                         {{QStringLiteral("history"), QVariant::fromValue<QObject*>(history)}}));
    // The page's item goes with its route.
    history->setParent(route);
    *shown = route;
    return route;
}

bool LiveMapAssetPanelsHost::openPrestartPage(const NativePrestartTabRequest& request, QQuickItem* over)
{
    if (!m_screen)
        return false;
    // The callback guards the screen and not the host, so an open pre-start page can still report
    // a needed sign-in after the host is gone.
    return pushNativePrestartPageOver(over, request, m_prestartPage, [screen = m_screen] {
        if (screen)
            screen->reportSignInNeeded();
    });
}

Generation::Token LiveMapAssetPanelsHost::beginImmobilisationCheck()
{
    // Without a screen the caller gets a default token, so it needs no separate null test.
    return m_screen ? m_screen->beginImmobilisationCheck() : Generation::Token();
}

} // namespace vantorel
