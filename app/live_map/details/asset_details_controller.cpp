#include "live_map/details/asset_details_controller.h"

#include "live_map/gauges/live_gauges_panel_state.h"
#include "live_map/history/history_tab_item.h"
#include "live_map/history/native_history_workspace.h"

#include "core/clock.h"
#include "live_map/devices/bluetooth_map_layers.h"
#include "desktop/native_tab_scopes.h"
#include "live_map/canvas/map_basemap.h"
#include "live_map/canvas/map_markers.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/live_map_immobilisation.h"
#include "live_map/client/tagged_tool.h"
#include "live_map/client/live_map_controller.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/devices/dashcam_player.h"
#include "live_map/devices/dashcam_support.h"
#include "live_map/screen/live_map_screen_state.h"
#include "live_map/screen/live_map_workspace.h"
#include "live_map/share/asset_share_sheet.h"
#include "navigation/route.h"
#include "navigation/route_frame.h"
#include "navigation/route_stack.h"
#include "platform/url_launcher.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTimeZone>
#include <QVariantMap>

namespace vantorel {

namespace {

UrlLauncher& desktopLauncher()
{
    static DesktopUrlLauncher launcher;
    return launcher;
}

std::optional<QString> recordTimeText(const LiveMapAsset& asset)
{
    if (const Json* location = asset.location())
        if (const Json* time = jsonMember(*location, "record_time"); time && time->is_string())
            return QString::fromStdString(time->get<std::string>());
    return std::nullopt;
}

bool hasTrailPoints(const QList<QList<GeoPoint>>& trail)
{
    return std::any_of(trail.begin(), trail.end(), [](const QList<GeoPoint>& part) { return !part.isEmpty(); });
}

} // namespace

AssetDetailsController::AssetDetailsController(QObject* parent)
    : QObject(parent)
    , m_movement(new RecentMovementMenuState(this))
    , m_inspector(new NativeAssetInspectorState(this))
{
    watchInspector();
}

AssetDetailsController::~AssetDetailsController()
{
    m_immobilisationGeneration.close();
    if (m_sheet)
        m_sheet->dispose();
    if (m_shareSheet)
        m_shareSheet->close();
}

void AssetDetailsController::setWorkspace(QObject* workspace)
{
    if (workspace == m_workspace)
        return;
    m_workspace = workspace;
    auto* map = qobject_cast<LiveMapWorkspace*>(workspace);
    AssetDetailsServices services;
    if (map) {
        services.screen = map->screen();
        services.clock = map->screen()->services().clock;
        services.launcher = map->screen()->services().launcher;
        services.api = &map->api();
        QPointer<LiveMapWorkspace> owner(map);
        services.immobilisation = [owner](std::optional<QString> clientId) -> std::shared_ptr<ImmobilisationBackend> {
            if (!owner)
                return nullptr;
            return std::make_shared<LiveMapApiImmobilisation>(owner->api(), std::move(clientId));
        };
        if (map->config().createApi) {
            services.historyPage = [owner, signIn = signInNeeded()](const NativeHistoryTabRequest& request,
                                                                    std::function<void()> close,
                                                                    QQmlEngine& engine) -> QQuickItem* {
                if (!owner)
                    return nullptr;
                const LiveMapScreenServices& screen = owner->screen()->services();
                NativeHistoryWorkspaceConfig config{.createApi = owner->config().createApi,
                                                    .request = request,
                                                    .onRequestChanged = {},
                                                    .onSessionExpired = signIn,
                                                    .onClose = std::move(close),
                                                    .services = {}};
                config.services.clock = screen.clock;
                config.services.lifecycle = screen.lifecycle;
                config.services.frames = screen.frames;
                config.bookmarkStore = owner->config().bookmarkStore;
                config.bookmarkAccount = historyBookmarkAccount(owner->config().resolveAccount);
                return HistoryTabItem::create(std::move(config), engine);
            };
        }
        if (map->opensMaps()) {
            services.openOnMap = [owner](const QString& assetId, const QString& clientId, const QString& label) {
                if (owner)
                    owner->openAssetOnMap(assetId, clientId, label);
            };
        }
    }
    configure(std::move(services));
    emit workspaceChanged();
}

void AssetDetailsController::configure(AssetDetailsServices services)
{
    if (m_services.screen)
        disconnect(m_services.screen, nullptr, this, nullptr);
    m_services = std::move(services);
    m_asset.reset();
    m_immobilisation.reset();
    m_immobilisationGeneration.next();
    if (m_messageTimer) {
        m_messageTimer->deleteLater();
        m_messageTimer = nullptr;
    }
    if (m_services.clock) {
        m_messageTimer = m_services.clock->createTimer(this);
        m_messageTimer->setSingleShot(true);
        connect(m_messageTimer, &Timer::timeout, this, [this] {
            m_message.clear();
            emit messageChanged();
        });
    }
    if (m_gauges) {
        m_gauges->remove();
        m_gauges->deleteLater();
        m_gauges = nullptr;
    }
    if (m_services.api && m_services.clock) {
        LiveGaugesPanelOptions options;
        options.maxColumns = 3;
        m_gauges = new LiveGaugesPanelState(*m_services.clock, options, this);
    }
    emit gaugesChanged();
    if (m_cameras) {
        m_cameras->deleteLater();
        m_cameras = nullptr;
    }
    if (m_services.api) {
        m_cameras = new NativeCameraSupport(failureReporter(), this);
        connect(m_cameras, &NativeCameraSupport::camerasAvailableChanged, this, &AssetDetailsController::rebuild);
    }
    if (m_tracker) {
        m_tracker->deleteLater();
        m_tracker = nullptr;
    }
    if (m_services.api) {
        m_tracker = new AssetTrackerSupport(failureReporter(), this);
        // The header's share button follows what the tracker details offer.
        connect(m_tracker, &AssetTrackerSupport::changed, this, &AssetDetailsController::rebuild);
    }
    emit trackerChanged();
    if (m_services.screen) {
        connect(m_services.screen, &LiveMapScreenState::changed, this, &AssetDetailsController::screenChanged);
        connect(m_services.screen, &LiveMapScreenState::historyRequested, this,
                [this](const QString& assetId, HistoryPanelType panel) {
                    if (const std::optional<LiveMapAsset> asset = m_services.screen->assetById(assetId))
                        openHistoryOf(*asset, false, panel);
                });
        connect(m_services.screen, &LiveMapScreenState::immobilisationReset, this, [this] {
            m_immobilisationGeneration.next();
            m_immobilisation.reset();
            rebuild();
        });
        connect(m_services.screen, &LiveMapScreenState::immobilisationCheckRequested, this, [this] {
            if (m_asset && m_services.immobilisation && !m_asset->bluetoothOnly()
                && m_services.screen->selection().selectedId == m_asset->assetId())
                checkImmobilisation(*m_asset);
        });
    }
    screenChanged();
}

QObject* AssetDetailsController::gaugesObject() const
{
    return m_gauges;
}

void AssetDetailsController::setHost(QQuickItem* host)
{
    if (host == m_host)
        return;
    for (const QPointer<NativeTabScopeItem>& scope : std::as_const(m_scopeItems))
        if (scope)
            disconnect(scope, nullptr, this, nullptr);
    m_scopeItems.clear();
    m_host = host;
    // The history tooltip and what history opens follow the tab's scopes around the host.
    for (QQuickItem* item = host; item; item = item->parentItem())
        if (auto* scope = qobject_cast<NativeTabScopeItem*>(item)) {
            m_scopeItems.append(scope);
            connect(scope, &NativeTabScopeItem::historyScopeChanged, this, &AssetDetailsController::rebuild);
        }
    emit hostChanged();
    rebuild();
}

void AssetDetailsController::screenChanged()
{
    LiveMapScreenState* screen = m_services.screen;
    const std::optional<LiveMapAsset> selected = screen ? screen->selected() : std::nullopt;
    const bool sameAsset =
        selected && m_asset && selected->assetId() == m_asset->assetId() && selected->clientId() == m_asset->clientId();
    if (!sameAsset) {
        // Another asset or client: its own immobilisation state, movement menu and inspector.
        m_immobilisationGeneration.next();
        m_immobilisation.reset();
        m_movement->dispose();
        m_movement->deleteLater();
        m_movement = new RecentMovementMenuState(this);
        m_inspector->deleteLater();
        m_inspector = new NativeAssetInspectorState(this);
        watchInspector();
        clearSightings();
    }
    // The screen changes far more often than the record; the gauges redraw on every hand-in.
    const bool sameRecord = sameAsset && selected->isSameRecord(*m_asset);
    m_asset = selected;
    if (m_gauges) {
        // A hidden tab or app pauses the gauges like the map.
        m_gauges->setAppResumed(screen && screen->active());
        if (m_asset && (!sameRecord || m_gauges->key().isEmpty()))
            m_gauges->setAsset(m_services.api, *m_asset);
    }
    updateCameras();
    updateTracker();
    updateAddressLine();
    syncShareContext();
    updateBeaconDetails(sameAsset, sameRecord);
    updateReceiver(sameAsset);
    if (!sameAsset)
        makePanels();
    updatePanels();
    if (!sameAsset)
        emit assetChanged();
    if (!sameAsset && m_asset) {
        const QString id = m_asset->assetId();
        const std::optional<QString> client = m_asset->clientId();
        m_movement->setOnSelected([this, id, client](int minutes) {
            if (currentAsset(id, client))
                m_services.screen->setTrailMinutes(minutes);
        });
        m_movement->setOnRetry([this, id, client] {
            if (currentAsset(id, client) && m_services.screen->view().trailMinutes != 0
                && !m_services.screen->fleet().trailLoading)
                m_services.screen->reloadTrail();
        });
        if (m_services.immobilisation && !screen->data().needsSignIn() && !m_asset->bluetoothOnly())
            checkImmobilisation(*m_asset);
    }
    rebuild();
}

void AssetDetailsController::updateCameras()
{
    LiveMapScreenState* screen = m_services.screen;
    if (!m_cameras || !screen)
        return;
    if (m_asset) {
        // The probe asks under the client the fleet panel names for the asset.
        const std::optional<MapViewScope>& scope = screen->scope().viewScope;
        m_cameras->setInputs(m_services.api, mergedAsset(),
                             scope ? std::optional<QString>(QString::number(scope->websiteUserId())) : std::nullopt);
    }
    m_cameras->setForeground(screen->scope().appResumed);
    m_cameras->setVisible(m_asset.has_value() && screen->active());
}

LiveMapAsset AssetDetailsController::mergedAsset() const
{
    LiveMapAsset merged = *m_asset;
    if (!merged.clientId())
        if (const std::optional<QString> client = assetClient())
            merged = merged.merge(Json{{"client_id", client->toStdString()}});
    return merged;
}

void AssetDetailsController::updateTracker()
{
    LiveMapScreenState* screen = m_services.screen;
    if (!m_tracker || !screen)
        return;
    if (m_asset) {
        const std::optional<LiveMapBootstrap>& bootstrap = screen->data().preparedBootstrap();
        const std::optional<MapViewScope>& scope = screen->scope().viewScope;
        // Only a superuser is shown the SIM.
        m_tracker->setInputs(m_services.api, mergedAsset(), bootstrap && bootstrap->isSuperuser,
                             scope ? std::optional<QString>(QString::number(scope->websiteUserId())) : std::nullopt);
    }
    m_tracker->setForeground(screen->scope().appResumed);
    m_tracker->setVisible(m_asset.has_value() && screen->active());
}

bool AssetDetailsController::shareContextCurrent() const
{
    LiveMapScreenState* screen = m_services.screen;
    if (!screen || !m_shareContext || !screen->active() || screen->data().selectingClient()
        || screen->data().needsSignIn())
        return false;
    if (screen->selection().selectedId != m_shareContext->assetId)
        return false;
    const std::optional<LiveMapAsset> asset = screen->assetById(m_shareContext->assetId);
    if (!asset)
        return false;
    std::optional<QString> client = asset->clientId();
    if (!client)
        client = screen->fleetAssetLookups().resolvedClientId(*asset);
    return client == m_shareContext->clientId;
}

void AssetDetailsController::syncShareContext()
{
    if (!m_shareSheet || !m_shareContext || !m_services.screen)
        return;
    m_shareSheet->setForeground(m_services.screen->scope().appResumed);
    m_shareSheet->setVisible(m_services.screen->active());
    m_shareSheet->setActive(shareContextCurrent());
}

void AssetDetailsController::endSharing()
{
    m_shareContext.reset();
    if (m_shareSheet) {
        m_shareSheet->setActive(false);
        m_shareSheet->close();
    }
    emit shareSheetChanged();
}

AssetShareSheetState* AssetDetailsController::shareSheet() const
{
    return m_shareSheet;
}

QObject* AssetDetailsController::shareSheetObject() const
{
    return m_shareSheet;
}

bool AssetDetailsController::showShare(QQmlComponent* content)
{
    LiveMapScreenState* screen = m_services.screen;
    if (m_shareContext || !screen || !m_asset || !m_host || !m_services.api || !screen->active()
        || screen->data().needsSignIn())
        return false;
    const std::optional<QString> client = assetClient();
    const LiveMapAsset asset = mergedAsset();
    m_shareContext = ShareContext{asset.assetId(), client};
    const std::optional<MapViewScope>& scope = screen->scope().viewScope;
    QPointer<AssetDetailsController> self(this);
    // The last sheet's views are gone by now; its state can go too.
    if (m_shareSheet)
        m_shareSheet->deleteLater();
    m_shareSheet.clear();
    try {
        NativeAssetShareApi api(*m_services.api, asset,
                                scope ? std::optional<QString>(QString::number(scope->websiteUserId())) : std::nullopt,
                                [self] { return self && self->shareContextCurrent(); });
        m_shareSheet = new AssetShareSheetState(std::move(api), assetDetailsTitle(asset.reference(), asset.name()),
                                                m_services.clock ? *m_services.clock : Clock::system(), this);
        emit shareSheetChanged();
        syncShareContext();
        Route* route = showAssetShareSheet(m_host, m_shareSheet, content, signInNeeded());
        QPointer<AssetShareSheetState> shown(m_shareSheet);
        connect(route, &Route::finished, this, [self, shown] {
            if (self && self->m_shareSheet == shown && self->m_shareContext)
                self->endSharing();
        });
    } catch (const std::exception&) {
        // An asset or account that cannot be verified, or no navigator around the host.
        endSharing();
        return false;
    }
    return true;
}

std::optional<QString> AssetDetailsController::assetClient() const
{
    if (!m_asset)
        return std::nullopt;
    if (std::optional<QString> own = m_asset->clientId())
        return own;
    // The lookups are made only for an asset without a client of its own.
    return m_services.screen ? m_services.screen->fleetAssetLookups().resolvedClientId(*m_asset) : std::nullopt;
}

void AssetDetailsController::updateBeaconDetails(bool sameAsset, bool sameRecord)
{
    const bool wanted = m_asset && m_services.clock && !m_asset->bluetoothBeacons().isEmpty();
    if (m_beaconDetails && (!sameAsset || !wanted)) {
        m_beaconDetails->deleteLater();
        m_beaconDetails = nullptr;
        emit beaconDetailsChanged();
    }
    // The sightings' places are looked up with the map's token once its bootstrap is ready.
    LiveMapScreenState* screen = m_services.screen;
    const QString token = screen && screen->data().preparedBootstrap()
                              ? screen->data().preparedBootstrap()->mapboxToken
                              : QString();
    const QUrl service = m_services.mapService.value_or(mapServiceOrigin());
    if (m_beaconDetails)
        m_beaconDetails->setMapAddress(service, token);
    if (!wanted || (m_beaconDetails && sameRecord))
        return;
    if (!m_beaconDetails) {
        QPointer<AssetDetailsController> self(this);
        BeaconHistoryHost host;
        host.locate = [self](GeoPoint at) {
            if (!self || !self->m_services.screen)
                return;
            self->m_services.screen->stopFollowing();
            emit self->m_services.screen->fitRequested({at}, 17);
        };
        host.directions = [self](GeoPoint at) {
            if (self)
                self->directionsAt(at.latitude, at.longitude);
        };
        host.selectSighting = [self](const BeaconMapSighting& sighting) {
            if (self)
                self->selectBeaconSighting(sighting);
        };
        host.toggleAll = [self](const QList<BeaconMapSighting>& sightings, bool showAll) {
            if (self)
                self->toggleAllBeaconSightings(sightings, showAll);
        };
        host.viewHistory = [self](std::optional<qint64> timeMs) {
            if (self)
                self->openHistory(true, HistoryPanelType::Gauges,
                                  timeMs ? std::optional(QDateTime::fromMSecsSinceEpoch(*timeMs, Qt::UTC)) : std::nullopt);
        };
        m_beaconDetails = new AssetBeaconDetailsState(*m_services.clock, AssetBeaconDetailsState::overApi(m_services.api),
                                                      std::move(host), this);
        m_beaconDetails->setMapAddress(service, token);
        m_beaconDetails->setAsset(*m_asset, assetClient());
        m_beaconDetails->setHostState(m_chosenSightingId, m_showAllSightings);
        emit beaconDetailsChanged();
        return;
    }
    m_beaconDetails->setAsset(*m_asset, assetClient());
}

void AssetDetailsController::updateReceiver(bool sameAsset)
{
    LiveMapScreenState* screen = m_services.screen;
    const auto drop = [this] {
        if (m_receiver) {
            m_receiver->deleteLater();
            m_receiver = nullptr;
            emit receiverChanged();
        }
    };
    if (!sameAsset)
        drop();
    m_bluetoothCapable = false;
    if (!screen || !m_asset) {
        drop();
        updateDiscoveries(std::nullopt, false);
        return;
    }
    LiveMapAsset merged = *m_asset;
    const std::optional<QString> client = assetClient();
    if (client && client != merged.clientId())
        merged = merged.merge(Json{{"client_id", client->toStdString()}});
    const QList<BeaconDetection>& detections =
        m_detected.detections(merged, screen->assets(), quint64(screen->data().revision()));
    m_bluetoothCapable =
        merged.bluetoothReaderCapable() || merged.bluetoothReaderHasHistory() || !detections.isEmpty();
    const bool live = screen->active() && !screen->data().needsSignIn();
    updateDiscoveries(merged.clientId(), m_bluetoothCapable && live);
    if (!m_bluetoothCapable || !m_services.clock) {
        drop();
        return;
    }
    const bool made = !m_receiver;
    if (made) {
        m_receiverInputs.reset();
        m_receiver = new ReceiverBluetoothAssetsState(*m_services.clock, this);
        connect(m_receiver, &ReceiverBluetoothAssetsState::opened, this,
                [this](const QString& assetId, const QString& name, const QVariant& latitude, const QVariant& longitude) {
                    std::optional<GeoPoint> at;
                    if (latitude.isValid() && longitude.isValid())
                        at = GeoPoint{latitude.toDouble(), longitude.toDouble()};
                    openTaggedAsset(assetId, name, at);
                });
    }
    // The platform is asked only where this map's own fleet cannot hold every tagged asset.
    const bool independentScope =
        screen->assetSelectionActive() || screen->data().focusedAsset() || screen->allClientFavourites();
    LiveMapApi* api = live && merged.clientId() && independentScope ? m_services.api : nullptr;
    const qint64 revision = screen->data().revision();
    // The screen changes far more often than these; each hand-in redraws the page.
    if (!m_receiverInputs || !m_receiverInputs->asset.isSameRecord(*m_asset) || m_receiverInputs->revision != revision
        || m_receiverInputs->api != api) {
        m_receiverInputs = ReceiverInputs{*m_asset, revision, api};
        m_receiver->setInputs(merged, detections, api);
    }
    m_receiver->setActive(receiverActive());
    if (made)
        emit receiverChanged();
}

bool AssetDetailsController::receiverActive() const
{
    LiveMapScreenState* screen = m_services.screen;
    return screen && screen->active() && !screen->data().needsSignIn()
        && m_inspector->selectedTab() == NativeAssetInspectorTab::bluetooth;
}

void AssetDetailsController::watchInspector()
{
    // The receiver page reads only while its tab is in front.
    connect(m_inspector, &NativeAssetInspectorState::changed, this, [this] {
        if (m_receiver)
            m_receiver->setActive(receiverActive());
        startDiscoveries();
        updatePanels();
    });
}

void AssetDetailsController::updateDiscoveries(const std::optional<QString>& clientId, bool live)
{
    std::optional<DiscoveriesKey> key;
    if (live && m_asset && m_services.api)
        key = DiscoveriesKey{m_services.api, clientId, m_asset->assetId()};
    if (key == m_discoveriesKey && (m_discoveries != nullptr) == key.has_value())
        return;
    m_discoveriesKey = key;
    m_discoveriesStarted = false;
    if (m_discoveries) {
        m_discoveries->deleteLater();
        m_discoveries = nullptr;
    }
    if (key) {
        m_discoveries = new BeaconDiscoveriesState(key->api, key->assetId, key->clientId, std::nullopt, this);
        connect(m_discoveries, &BeaconDiscoveriesState::tagsChanged, this, &AssetDetailsController::refreshRequested);
    }
    emit discoveriesChanged();
    startDiscoveries();
}

void AssetDetailsController::startDiscoveries()
{
    // The panel reads its first page when its page is first shown; paging is the user's.
    if (!m_discoveries || m_discoveriesStarted || !receiverActive())
        return;
    m_discoveriesStarted = true;
    m_discoveries->load();
}

void AssetDetailsController::registerDiscoveredTags()
{
    if (!m_discoveries || !m_discoveries->canRegister() || !m_host)
        return;
    Route* below = Navigation::routeOf(m_host);
    RouteStack* stack = below ? below->stack() : nullptr;
    if (!stack)
        return;
    std::unique_ptr<BeaconEnrollmentState> made = m_discoveries->makeEnrollment();
    BeaconEnrollmentState* enrolment = made.get();
    Route* route = stack->push(new Route(Route::Kind::Page, QStringLiteral("beacon-enrolment"),
                                         QUrl(QStringLiteral("qrc:/Vantorel/LiveMapDetails/BeaconEnrollmentRoute.qml")),
                                         {{QStringLiteral("enrolment"), QVariant::fromValue<QObject*>(enrolment)}}));
    made.release()->setParent(route);
    enrolment->loadSites();
    QPointer<BeaconDiscoveriesState> discoveries(m_discoveries);
    QPointer<Route> shown(route);
    connect(enrolment, &BeaconEnrollmentState::completed, this, [discoveries, shown] {
        if (shown && shown->stack())
            shown->stack()->remove(shown);
        // Only the panel that asked starts over; a panel made since for another asset does not.
        if (discoveries)
            discoveries->registered();
    });
}

void AssetDetailsController::openTaggedAsset(const QString& assetId, const QString& label,
                                             std::optional<GeoPoint> receiverPosition)
{
    LiveMapScreenState* screen = m_services.screen;
    if (!screen || !m_asset || !screen->active() || screen->data().needsSignIn())
        return;
    const std::optional<LiveMapAsset> selected = screen->selected();
    if (!selected || selected->assetId() != m_asset->assetId())
        return;
    // The receiver's client as the page was given it; a selection under another client is stale.
    std::optional<QString> client = selected->clientId();
    if (!client)
        client = screen->fleetAssetLookups().resolvedClientId(*selected);
    if (client != mergedAsset().clientId())
        return;
    const std::optional<LiveMapAsset> tagged = screen->assetById(assetId);
    if (!tagged) {
        // Not on this map: a map of its own under the receiver's client.
        if (client && m_services.openOnMap)
            m_services.openOnMap(assetId, *client, label);
        return;
    }
    std::optional<QString> taggedClient = tagged->clientId();
    if (!taggedClient)
        taggedClient = screen->fleetAssetLookups().resolvedClientId(*tagged);
    if (client && taggedClient && client != taggedClient)
        return;
    if (screen->selection().followedId)
        screen->stopFollowing();
    // The tag was last heard where the receiver is, which may be far from the tagged asset's
    // own last fix.
    if (receiverPosition)
        screen->selectAt(assetId, *receiverPosition);
    else
        screen->select(assetId);
}

void AssetDetailsController::makePanels()
{
    // The old asset's pages go once the views let go of them.
    if (m_activity) {
        m_activity->setActive(false);
        m_activity->deleteLater();
        m_activity = nullptr;
    }
    if (m_camerasPanel) {
        m_camerasPanel->setActive(false);
        m_camerasPanel->deleteLater();
        m_camerasPanel = nullptr;
    }
    if (m_insightsPanel) {
        m_insightsPanel->setActive(false);
        m_insightsPanel->deleteLater();
        m_insightsPanel = nullptr;
    }
    if (!m_asset || !m_services.api || !m_services.clock)
        return;
    QPointer<AssetDetailsController> self(this);
    NativeAssetActivityPanelCallbacks activity;
    activity.onOpenHistory = [self](QDateTime time) {
        if (self)
            self->openHistory(false, HistoryPanelType::TripsAndStops, time);
    };
    activity.onOpenPrestart = [self](QString prestartId) {
        if (!self)
            return;
        try {
            self->openPrestartAnswers(prestartId);
        } catch (const std::exception&) {
            // An id the pre-start request refuses opens nothing.
        }
    };
    m_activity = new NativeAssetActivityPanelState(*m_services.clock, std::move(activity), this);
    if (m_services.mapService)
        m_activity->setMapService(*m_services.mapService);
    NativeCamerasPanelCallbacks cameras;
    cameras.onError = failureReporter();
    const QString id = m_asset->assetId();
    const std::optional<QString> client = assetClient();
    cameras.onCapturePoint = [self, id, client](double latitude, double longitude) {
        if (self)
            self->capturePoint(id, client, latitude, longitude);
    };
    cameras.players = mediaDashcamPlayers();
    m_camerasPanel = new NativeCamerasPanelState(std::move(cameras), this);
    m_insightsPanel = new NativeAssetInsightsPanelState(*m_services.clock, this);
}

void AssetDetailsController::updateAddressLine()
{
    LiveMapScreenState* screen = m_services.screen;
    const LiveMapBootstrap* bootstrap =
        screen && screen->data().preparedBootstrap() ? &*screen->data().preparedBootstrap() : nullptr;
    const bool recorded = m_asset && !m_asset->address().value_or(QString()).trimmed().isEmpty();
    if (!m_asset || m_asset->bluetoothOnly() || recorded || !bootstrap || !m_services.clock) {
        if (m_addressLine) {
            m_addressLine->deleteLater();
            m_addressLine = nullptr;
            emit changed();
        }
        return;
    }
    const bool made = !m_addressLine;
    if (made)
        m_addressLine = new AssetAddressState(
            *m_services.clock, m_services.mapService.value_or(mapServiceOrigin()), nullptr, this);
    std::optional<QPointF> position;
    if (m_asset->hasPosition())
        position = QPointF(*m_asset->latitude(), *m_asset->longitude());
    m_addressLine->configure(m_asset->assetId(), position, bootstrap->mapboxToken);
    if (made)
        emit changed();
}

void AssetDetailsController::updatePanels()
{
    LiveMapScreenState* screen = m_services.screen;
    if (!screen || !m_asset)
        return;
    const std::optional<MapViewScope>& scope = screen->scope().viewScope;
    const std::optional<QString> user =
        scope ? std::optional<QString>(QString::number(scope->websiteUserId())) : std::nullopt;
    const bool live = screen->active() && screen->scope().appResumed && !screen->data().needsSignIn();
    const NativeAssetInspectorTab tab = m_inspector->selectedTab();
    if (m_activity) {
        m_activity->setInputs(m_services.api, mergedAsset(), user);
        m_activity->setActive(live && tab == NativeAssetInspectorTab::activity);
    }
    if (m_camerasPanel) {
        m_camerasPanel->setInputs(m_services.api, mergedAsset(), user);
        m_camerasPanel->setActive(live && tab == NativeAssetInspectorTab::cameras);
    }
    if (m_insightsPanel) {
        m_insightsPanel->setInputs(m_services.api, mergedAsset(), user);
        m_insightsPanel->setActive(live && tab == NativeAssetInspectorTab::insights);
    }
}

void AssetDetailsController::capturePoint(const QString& assetId, const std::optional<QString>& clientId,
                                          double latitude, double longitude)
{
    LiveMapScreenState* screen = m_services.screen;
    if (!screen || !screen->active() || screen->selection().selectedId != assetId)
        return;
    const std::optional<LiveMapAsset> asset = screen->assetById(assetId);
    if (!asset)
        return;
    std::optional<QString> client = asset->clientId();
    if (!client)
        client = screen->fleetAssetLookups().resolvedClientId(*asset);
    if (client != clientId)
        return;
    const QString name = asset->reference().isEmpty() ? asset->name() : asset->reference();
    emit placePinned(QStringLiteral("Camera capture point · ") + name, latitude, longitude);
    emit screen->fitRequested({GeoPoint{latitude, longitude}}, 16);
}

void AssetDetailsController::clearSightings()
{
    if (m_sightings.isEmpty() && !m_chosenSightingId && !m_showAllSightings)
        return;
    m_sightings.clear();
    m_chosenSightingId.reset();
    m_showAllSightings = false;
    emit sightingsChanged();
}

QVariantList AssetDetailsController::sightingsForMap() const
{
    const qint64 nowMs = (m_services.clock ? *m_services.clock : Clock::system()).nowMs();
    QVariantList list;
    for (const BeaconMapSighting& sighting : m_sightings)
        list.append(QVariantMap{{"id", sighting.id},
                                {"latitude", sighting.position.latitude},
                                {"longitude", sighting.position.longitude},
                                {"number", sighting.number},
                                {"readerName", sighting.readerName},
                                {"tooltip", beaconSightingTooltip(sighting, nowMs)}});
    return list;
}

void AssetDetailsController::toggleAllBeaconSightings(const QList<BeaconMapSighting>& sightings, bool showAll)
{
    LiveMapScreenState* screen = m_services.screen;
    if (screen)
        screen->stopFollowing();
    m_showAllSightings = showAll && !sightings.isEmpty();
    m_sightings = showAll ? sightings : QList<BeaconMapSighting>();
    const bool named = m_chosenSightingId && std::any_of(sightings.begin(), sightings.end(), [this](const auto& s) {
                           return s.id == *m_chosenSightingId;
                       });
    if (!showAll || !named)
        m_chosenSightingId.reset();
    if (m_beaconDetails)
        m_beaconDetails->setHostState(m_chosenSightingId, m_showAllSightings);
    emit sightingsChanged();
    if (screen && showAll && !sightings.isEmpty()) {
        QList<GeoPoint> points;
        for (const BeaconMapSighting& sighting : sightings)
            points.append(sighting.position);
        emit screen->fitRequested(points, 16);
    }
}

void AssetDetailsController::selectBeaconSighting(const BeaconMapSighting& sighting)
{
    LiveMapScreenState* screen = m_services.screen;
    if (screen)
        screen->stopFollowing();
    m_chosenSightingId = sighting.id;
    // Without all shown the map draws only the highlighted one, so it must be among them.
    const bool held = std::any_of(m_sightings.begin(), m_sightings.end(),
                                  [&](const BeaconMapSighting& s) { return s.id == sighting.id; });
    if (!m_showAllSightings || !held)
        m_sightings = m_showAllSightings ? m_sightings + QList<BeaconMapSighting>{sighting}
                                         : QList<BeaconMapSighting>{sighting};
    if (m_beaconDetails)
        m_beaconDetails->setHostState(m_chosenSightingId, m_showAllSightings);
    emit sightingsChanged();
    if (screen)
        emit screen->fitRequested({sighting.position}, 17);
}

void AssetDetailsController::chooseSighting(const QString& id)
{
    for (const BeaconMapSighting& sighting : std::as_const(m_sightings))
        if (sighting.id == id) {
            const BeaconMapSighting chosen = sighting;
            selectBeaconSighting(chosen);
            return;
        }
}

void AssetDetailsController::rebuild()
{
    LiveMapScreenState* screen = m_services.screen;
    if (!screen || !m_asset) {
        if (!m_actions.isEmpty()) {
            m_actions.clear();
            emit actionsChanged();
        }
        emit changed();
        return;
    }
    const LiveMapAsset& asset = *m_asset;
    const LiveMapController& data = screen->data();
    const bool movementEnabled = !data.selectingClient() && !data.loading() && !data.needsSignIn();

    AssetDetailsHeaderInputs in;
    in.assetId = asset.assetId();
    in.clientId = asset.clientId();
    in.bluetoothOnly = asset.bluetoothOnly();
    in.hasMapPosition = asset.hasMapPosition();
    // The same star as the fleet panel's tile, in whichever favourites mode the screen is in.
    in.favourite = screen->isFavourite(asset);
    in.canEditFavourites = screen->canEditFavourites();
    in.savingFavourite = screen->favourites().favouriteBusy.contains(asset.assetId());
    in.followed = screen->selection().followedId == asset.assetId();
    in.historyTabs = m_host && NativeHistoryTabsScope::maybeOf(m_host) != nullptr;
    in.immobilisationOffered = immobilisationOffered();
    in.shareAvailable = m_tracker && m_tracker->shareAvailable();
    in.usesSidebar = screen->usesSidebar();
    in.movementEnabled = movementEnabled;
    // A live update that leaves the buttons as they are must not make them anew under a press.
    if (QList<AssetDetailsAction> actions = assetDetailsActions(in); actions != m_actions) {
        m_actions = std::move(actions);
        emit actionsChanged();
    }

    m_movement->setMinutes(screen->view().trailMinutes);
    m_movement->setLoading(screen->fleet().trailLoading);
    m_movement->setError(screen->fleet().trailError.value_or(QString()));
    m_movement->setHasPoints(hasTrailPoints(screen->fleet().trail));
    m_movement->setEnabled(movementEnabled);

    LiveMapInspectorTabInputs tabs;
    tabs.hasBeacons = !asset.bluetoothBeacons().isEmpty();
    tabs.bluetoothCapable = m_bluetoothCapable;
    tabs.hasCameras = m_cameras && m_cameras->camerasAvailable();
    const QList<NativeAssetInspectorTab> wanted = liveMapInspectorTabs(tabs);
    if (wanted != m_inspector->tabs())
        m_inspector->setTabs(wanted);
    emit changed();
}

bool AssetDetailsController::currentAsset(const QString& assetId, const std::optional<QString>& clientId) const
{
    LiveMapScreenState* screen = m_services.screen;
    if (!screen || !screen->active() || screen->data().selectingClient() || screen->data().needsSignIn())
        return false;
    if (screen->selection().selectedId != assetId)
        return false;
    const std::optional<LiveMapAsset> asset = screen->assetById(assetId);
    return asset && asset->clientId() == clientId;
}

QCoro::Task<> AssetDetailsController::checkImmobilisation(LiveMapAsset asset)
{
    QPointer<AssetDetailsController> self(this);
    const Generation::Token token = m_immobilisationGeneration.next();
    // The screen's own count also ends the check: a scope, favourites or session change that
    // keeps the selection drops the answer as well.
    const Generation::Token screenToken =
        m_services.screen ? m_services.screen->beginImmobilisationCheck() : Generation::Token();
    const QString assetId = asset.assetId();
    try {
        const std::shared_ptr<ImmobilisationBackend> backend = m_services.immobilisation(asset.clientId());
        if (!backend)
            co_return;
        std::optional<LiveMapImmobilisation> result = co_await backend->fetch(assetId);
        if (!self || !token.isCurrent() || !screenToken.isCurrent() || !m_services.screen
            || m_services.screen->selection().selectedId != assetId)
            co_return;
        m_immobilisation = std::move(result);
        rebuild();
    } catch (const LiveMapException& failure) {
        if (self && token.isCurrent() && screenToken.isCurrent() && failure.needsSignIn() && m_services.screen)
            m_services.screen->reportSignInNeeded();
    } catch (const std::exception&) {
        // A check that fails shows no button; nothing to tell.
    }
}

bool AssetDetailsController::immobilisationOffered() const
{
    return m_asset && m_immobilisation && m_immobilisation->assetId == m_asset->assetId()
        && (m_immobilisation->canImmobilise || m_immobilisation->canMobilise);
}

QString AssetDetailsController::title() const
{
    return m_asset ? assetDetailsTitle(m_asset->reference(), m_asset->name()) : QString();
}

QString AssetDetailsController::clientLine() const
{
    LiveMapScreenState* screen = m_services.screen;
    if (!m_asset || !screen)
        return QString();
    const bool favouritesScope = screen->accountFavouritesAvailable() && screen->favourites().favouritesOnly;
    if (!favouritesScope && !screen->data().showingAllClients())
        return QString();
    // Named as the fleet panel names it (favourite entries, client choices, the metadata).
    return QStringLiteral("Client: ") + screen->fleetAssetLookups().clientName(*m_asset);
}

QString AssetDetailsController::statusLabel() const
{
    return m_asset ? m_asset->effectiveStatus().label() : QString();
}

QColor AssetDetailsController::statusColour() const
{
    return m_asset ? mapColour(m_asset->effectiveStatus().colourKey()) : QColor();
}

QVariantList AssetDetailsController::actionsForView() const
{
    QVariantList out;
    for (const AssetDetailsAction& a : m_actions)
        out.append(QVariantMap{{QStringLiteral("id"), a.id},
                               {QStringLiteral("key"), a.key},
                               {QStringLiteral("tooltip"), a.tooltip},
                               {QStringLiteral("icon"), a.icon},
                               {QStringLiteral("enabled"), a.enabled},
                               {QStringLiteral("selected"), a.selected}});
    return out;
}

double AssetDetailsController::extent() const
{
    return assetDetailsButtonExtent(!m_services.screen
                                    || m_services.screen->view().density == QLatin1String("compact"));
}

bool AssetDetailsController::usesSidebar() const
{
    return !m_services.screen || m_services.screen->usesSidebar();
}

QString AssetDetailsController::locationLine() const
{
    if (!m_asset)
        return QString();
    if (m_asset->bluetoothOnly()) {
        const TaggedTool* located = m_asset->locatedBeacon();
        if (!located)
            return QStringLiteral("No receiver position available");
        const ToolReader* reader = m_asset->latestBeaconReader();
        const QString name = reader ? reader->name() : QString();
        return QStringLiteral("Location reported by ") + (name.isEmpty() ? QStringLiteral("receiving asset") : name);
    }
    return m_asset->address().value_or(QString());
}

QUrl AssetDetailsController::photoBase() const
{
    if (m_services.api)
        return m_services.api->origin();
    LiveMapScreenState* screen = m_services.screen;
    if (screen && screen->scope().viewScope)
        return screen->scope().viewScope->origin();
    return QUrl();
}

QVariantList AssetDetailsController::beacons() const
{
    QVariantList out;
    if (m_asset)
        for (const TaggedTool& tag : m_asset->bluetoothBeacons())
            out.append(QVariantMap{{QStringLiteral("id"), tag.id()}, {QStringLiteral("name"), tag.name()}});
    return out;
}

bool AssetDetailsController::oneRow(double availableWidth, double textScale, int actionCount) const
{
    return assetDetailsHeaderOneRow(availableWidth > 0 ? std::optional<double>(availableWidth) : std::nullopt,
                                    actionCount, extent(), textScale);
}

std::function<void()> AssetDetailsController::signInNeeded()
{
    // The sheets and probes may outlive the controller.
    QPointer<AssetDetailsController> self(this);
    return [self] {
        if (self && self->m_services.screen)
            self->m_services.screen->reportSignInNeeded();
    };
}

std::function<void(const LiveMapException&)> AssetDetailsController::failureReporter()
{
    return [report = signInNeeded()](const LiveMapException& failure) {
        if (failure.needsSignIn())
            report();
    };
}

void AssetDetailsController::trigger(const QString& actionId)
{
    LiveMapScreenState* screen = m_services.screen;
    if (!screen || !m_asset)
        return;
    const auto action = std::find_if(m_actions.cbegin(), m_actions.cend(),
                                     [&](const AssetDetailsAction& a) { return a.id == actionId; });
    if (action == m_actions.cend() || !action->enabled)
        return;
    const LiveMapAsset asset = *m_asset;
    if (actionId == QLatin1String("favourite")) {
        screen->toggleFavourite(asset);
    } else if (actionId == QLatin1String("follow")) {
        screen->toggleFollow(asset.assetId());
    } else if (actionId == QLatin1String("details")) {
        screen->openAssetPage(asset.assetId());
    } else if (actionId == QLatin1String("history")) {
        openHistory(asset.bluetoothOnly(), HistoryPanelType::Gauges);
    } else if (actionId == QLatin1String("directions")) {
        if (const std::optional<GeoPoint> at = asset.mapPosition())
            directionsAt(at->latitude, at->longitude);
    } else if (actionId == QLatin1String("immobilisation")) {
        emit immobilisationRequested();
    } else if (actionId == QLatin1String("share")) {
        emit shareRequested();
    } else if (actionId == QLatin1String("close")) {
        screen->closeDetails();
    }
}

void AssetDetailsController::openHistoryBelowHeader()
{
    if (!m_asset)
        return;
    const bool bluetooth = m_asset->bluetoothOnly();
    openHistory(bluetooth, bluetooth ? HistoryPanelType::Gauges : HistoryPanelType::TripsAndStops);
}

void AssetDetailsController::openBluetoothHistory()
{
    openHistory(true, HistoryPanelType::Gauges);
}

bool AssetDetailsController::openHistory(bool bluetoothHistory, HistoryPanelType panel, std::optional<QDateTime> time)
{
    return m_asset && openHistoryOf(*m_asset, bluetoothHistory, panel, time);
}

bool AssetDetailsController::openHistoryOf(const LiveMapAsset& asset, bool bluetoothHistory, HistoryPanelType panel,
                                           std::optional<QDateTime> time)
{
    std::optional<NativeHistoryTabRequest> request;
    try {
        request = historyRequest(asset, bluetoothHistory, panel, time);
    } catch (const std::invalid_argument&) {
        // A request the history refuses opens nothing.
        return false;
    }
    if (!request)
        return false;
    // A history tab of the enclosing workspace, else a page over the map.
    const std::shared_ptr<const NativeHistoryTabsScope> scope =
        m_host ? NativeHistoryTabsScope::maybeOf(m_host) : nullptr;
    if (scope && scope->open(*request))
        return true;
    return pushHistoryPage(*request);
}

bool AssetDetailsController::pushHistoryPage(const NativeHistoryTabRequest& request)
{
    LiveMapScreenState* screen = m_services.screen;
    if (!screen || !m_host || !m_services.historyPage || m_historyPage)
        return false;
    // The map's own fleet needs its prepared bootstrap; the favourites and all-clients scopes
    // open the request as it is.
    const bool favouritesScope = screen->accountFavouritesAvailable() && screen->favourites().favouritesOnly;
    if (!favouritesScope && !screen->data().showingAllClients() && !screen->data().preparedBootstrap())
        return false;
    QQmlEngine* engine = qmlEngine(m_host);
    Route* below = Navigation::routeOf(m_host);
    RouteStack* stack = below ? below->stack() : nullptr;
    if (!engine || !stack)
        return false;
    auto shown = std::make_shared<QPointer<Route>>();
    QQuickItem* history = m_services.historyPage(
        request,
        [shown] {
            if (*shown && !(*shown)->isFinished() && (*shown)->stack())
                (*shown)->stack()->remove(*shown);
        },
        *engine);
    if (!history)
        return false;
    screen->setSearchFocus(false);
    screen->setMapMenuOpen(false);
    Route* route = stack->push(new Route(Route::Kind::Page, QStringLiteral("asset-history"),
                                         QUrl(QStringLiteral("qrc:/Vantorel/LiveMapDetails/AssetHistoryRoute.qml")),
                                         {{QStringLiteral("history"), QVariant::fromValue<QObject*>(history)}}));
    // The page's item goes with its route.
    history->setParent(route);
    *shown = route;
    m_historyPage = route;
    connect(route, &Route::finished, this, [this, route] {
        if (m_historyPage == route)
            m_historyPage.clear();
    });
    return true;
}

bool AssetDetailsController::openPrestartAnswers(const QString& prestartId)
{
    LiveMapScreenState* screen = m_services.screen;
    if (!screen || !m_asset || !screen->active())
        return false;
    const NativePrestartTabRequest request(
        prestartId, m_asset->assetId(),
        prestartAnswersLabel(m_asset->reference(), m_asset->name(), m_asset->assetId()), assetClient());
    // Outside a workspace the answers would open as a pushed page, which comes with the
    // pre-start screens.
    const std::shared_ptr<const NativePrestartTabsScope> scope =
        m_host ? NativePrestartTabsScope::maybeOf(m_host) : nullptr;
    return scope && scope->open(request);
}

std::optional<NativeHistoryTabRequest> AssetDetailsController::historyRequest(const LiveMapAsset& asset,
                                                                              bool bluetoothHistory,
                                                                              HistoryPanelType panel,
                                                                              std::optional<QDateTime> time) const
{
    LiveMapScreenState* screen = m_services.screen;
    if (!screen || !m_services.clock)
        return std::nullopt;
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(m_services.clock->nowMs());
    NativeHistoryTabRequest::Options options;
    options.bluetoothHistory = bluetoothHistory || asset.bluetoothOnly();
    options.initialCursor = time;
    options.initialPanel = panel;
    options.provider = mapProviderName(screen->view().provider);
    options.satellite = screen->view().satellite;
    options.mapboxStyle = screen->view().mapboxStyle;
    return NativeHistoryTabRequest(asset.assetId(), assetDetailsTitle(asset.reference(), asset.name()),
                                   asset.clientId(), assetHistoryDay(time, recordTimeText(asset), now), options);
}

bool AssetDetailsController::directionsAt(double latitude, double longitude)
{
    UrlLauncher& launcher = m_services.launcher ? *m_services.launcher : desktopLauncher();
    bool opened = false;
    try {
        opened = launcher.launch(mapDirectionsUrl(webMapsHost(), latitude, longitude));
    } catch (const std::invalid_argument&) {
        opened = false;
    }
    if (!opened)
        showMessage(directionsFailure);
    return opened;
}

void AssetDetailsController::showMessage(const QString& text)
{
    m_message = text;
    emit messageChanged();
    if (m_messageTimer)
        m_messageTimer->start(std::chrono::duration_cast<std::chrono::milliseconds>(messageDuration));
}

void AssetDetailsController::showImmobilisation(QQmlComponent* content, QQmlComponent* actions)
{
    if (!m_asset || !immobilisationOffered() || !m_services.immobilisation || !m_host || sheetOpen())
        return;
    const LiveMapAsset asset = *m_asset;
    std::shared_ptr<ImmobilisationBackend> backend = m_services.immobilisation(asset.clientId());
    if (!backend)
        return;
    const QString assetId = asset.assetId();
    QPointer<AssetDetailsController> self(this);
    // The last sheet's views are gone by now; its controller can go too.
    if (m_sheet)
        m_sheet->deleteLater();
    auto* controller = new ImmobilisationController(
        std::move(backend), *m_immobilisation, assetDetailsTitle(asset.reference(), asset.name()), asset.name(),
        [self, assetId](const LiveMapImmobilisation& state) {
            if (self && self->m_services.screen && self->m_services.screen->selection().selectedId == assetId) {
                self->m_immobilisation = state;
                self->rebuild();
            }
        },
        this);
    m_sheet = controller;
    emit sheetChanged();
    Route* route = nullptr;
    try {
        route = showImmobilisationSheet(m_host, controller, content, actions, signInNeeded());
    } catch (const std::exception&) {
        // No navigator around the host: nothing opens.
        controller->dispose();
        emit sheetChanged();
        return;
    }
    // The closed sheet's controller stays (disposed) while its views are taken down.
    connect(route, &Route::finished, this, [self, controller] {
        if (self && self->m_sheet == controller)
            emit self->sheetChanged();
    });
}

} // namespace vantorel
