/*
 * Keeps the asset details panel in step with the map host's selected asset and runs what its
 * buttons ask for. configure() takes the services and connects the host; each host change then
 * runs followHost(), which compares the selection with the held asset, resets or refreshes the
 * child states and ends in rebuild(). That derives the buttons, tabs and movement menu, and
 * publish() signals each group of values only when it differs. Late answers and callbacks are
 * checked against generation tokens or the asset and client ids they were made for, because the
 * selection can move while they are under way.
 */
#include "live_map/details/asset_details_controller.h"

#include "core/json.h"
#include "live_map/gauges/live_gauges_panel_state.h"

#include "core/clock.h"
#include "core/isolated_text.h"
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
#include "live_map/details/asset_panels_host.h"
#include "live_map/details/live_map_asset_panels_host.h"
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

#include <utility>

namespace vantorel {

namespace {

// Used by directionsAt() when the services name no launcher. The static is made on first use and
// shared by all controllers.
UrlLauncher& desktopLauncher()
{
    static DesktopUrlLauncher launcher;
    return launcher;
}

// Gives none when the asset has no location, or when record_time is missing or not a string.
// historyRequest() passes the result on for choosing the history day.
std::optional<QString> recordTimeText(const LiveMapAsset& asset)
{
    if (const Json* location = asset.location())
        if (const Json* time = jsonMember(*location, "record_time"); time && time->is_string())
            return jsonQString(time->get<std::string>());
    return std::nullopt;
}

} // namespace

AssetDetailsController::AssetDetailsController(QObject* parent)
    : QObject(parent)
    , m_movement(new RecentMovementMenuState(this))
    , m_inspector(new NativeAssetInspectorState(this))
{
    // Has to run for each new inspector, here and in followHost(), because the connection belongs
    // to the one object.
    watchInspector();
    // The first snapshot is the baseline for publish(), so the first real change is compared with
    // the empty panel.
    m_published = publishedNow();
}

AssetDetailsController::~AssetDetailsController()
{
    // Child objects are deleted by the QObject destructor, after this class's members are gone.
    // The running check and both sheets are therefore ended here, while the controller is still
    // whole.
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
    // Kept until after configure(), which still disconnects from the old host through
    // m_services.host. With no earlier host this is null, and deleting null does nothing.
    const QPointer<AssetPanelsHost> previous = m_ownHost;
    // A workspace that yields no services leads to default ones, so followHost() finds no
    // selection and the panel empties.
    std::optional<AssetDetailsServices> services = LiveMapAssetPanelsHost::servicesOf(workspace, this);
    m_ownHost = services ? services->host : nullptr;
    configure(services ? std::move(*services) : AssetDetailsServices{});
    // Let go of once nothing listens to it any more.
    delete previous.data();
    emit workspaceChanged();
}

// Replaces the services as a whole. The timer, gauges, camera probe and tracker are made again
// from the new clock and api, each only if what it needs is there. The final followHost() fills
// the panel at once instead of waiting for the host's next change.
void AssetDetailsController::configure(AssetDetailsServices services)
{
    // Also removes the lambda connections, since they were made with this object as context.
    // Without it, configuring twice with the same host would run every handler twice.
    if (m_services.host)
        disconnect(m_services.host, nullptr, this, nullptr);
    m_services = std::move(services);
    // With no held asset, followHost() cannot take the next selection for the same one, even if
    // its ids match, so it goes through the full reset.
    m_asset.reset();
    m_immobilisation.reset();
    // Ends a check begun with the old services, so its answer cannot fill the state just cleared.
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
    // The gauges need both the api and the clock; the camera probe and the tracker below need only
    // the api.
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
    if (AssetPanelsHost* host = m_services.host) {
        connect(host, &AssetPanelsHost::changed, this, &AssetDetailsController::followHost);
        connect(host, &AssetPanelsHost::historyRequested, this,
                [this](const QString& assetId, HistoryPanelType panel) {
                    // The id is looked up when the request arrives, so one the host no longer
                    // holds opens nothing. This need not be the asset shown in the panel.
                    if (const std::optional<LiveMapAsset> asset = m_services.host->assetById(assetId))
                        openHistoryOf(*asset, false, panel);
                });
        connect(host, &AssetPanelsHost::immobilisationReset, this, [this] {
            // The generation moves on as well as the state being cleared; otherwise an answer
            // already on its way would bring the old state back.
            m_immobilisationGeneration.next();
            m_immobilisation.reset();
            rebuild();
        });
        connect(host, &AssetPanelsHost::immobilisationCheckRequested, this, [this] {
            // The host may have moved its selection before followHost() has caught up, so the held
            // asset is checked only while it is still the selected one.
            if (m_asset && m_services.immobilisation && !m_asset->bluetoothOnly()
                && m_services.host->selectedAssetId() == m_asset->assetId())
                checkImmobilisation(*m_asset);
        });
    }
    followHost();
}

QObject* AssetDetailsController::gaugesObject() const
{
    return m_gauges;
}

void AssetDetailsController::setHost(QQuickItem* host)
{
    if (host == m_host)
        return;
    // The scopes are held as QPointers because an item may be destroyed before the host changes;
    // those entries are null and skipped.
    for (const QPointer<NativeTabScopeItem>& scope : std::as_const(m_scopeItems))
        if (scope)
            disconnect(scope, nullptr, this, nullptr);
    m_scopeItems.clear();
    m_host = host;
    // The history tooltip and what history opens follow the tab's scopes around the host.
    for (QQuickItem* item = host; item; item = item->parentItem())
        if (auto* scope = qobject_cast<NativeTabScopeItem*>(item)) {
            // Each scope up the parent chain is watched, not just the nearest, and remembered so
            // that the next host change can disconnect it.
            m_scopeItems.append(scope);
            connect(scope, &NativeTabScopeItem::historyScopeChanged, this, &AssetDetailsController::rebuild);
        }
    emit hostChanged();
    rebuild();
}

// Runs on each host change, so it separates three cases: another asset (children are replaced), a
// new record of the same asset (inputs are handed in again) and no change of record (only
// activity, visibility and the like are refreshed). The comparisons come first, then the child
// states, then the signals, and rebuild() last because it reads what the steps before it set.
void AssetDetailsController::followHost()
{
    AssetPanelsHost* host = m_services.host;
    const std::optional<LiveMapAsset> selected = host ? host->selectedAsset() : std::nullopt;
    // Asset id and client id must both match: the same asset seen under client 2 instead of client
    // 1 is another asset here. No selection also counts as not the same, so the reset below runs
    // then too.
    const bool sameAsset =
        selected && m_asset && selected->assetId() == m_asset->assetId() && selected->clientId() == m_asset->clientId();
    // The open share sheet is not closed here; syncShareContext() below only turns it inactive
    // when its asset is no longer current.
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
    // The host changes far more often than the record; the gauges redraw on every hand-in.
    const bool sameRecord = sameAsset && selected->isSameRecord(*m_asset);
    // Replaced only after both comparisons, which need the old record. Everything below reads the
    // new one.
    m_asset = selected;
    if (m_gauges) {
        // A hidden tab or app pauses the gauges like the map.
        m_gauges->setAppResumed(host && host->active());
        if (m_asset && (!sameRecord || m_gauges->key().isEmpty()))
            m_gauges->setAsset(m_services.api, *m_asset);
    }
    updateCameras();
    updateTracker();
    updateAddressLine();
    syncShareContext();
    updateBeaconDetails(sameAsset, sameRecord);
    // Sets m_bluetoothCapable, which rebuild() turns into the Bluetooth tab, so it has to come
    // before that call.
    updateReceiver(sameAsset);
    // The new asset's panels must exist before updatePanels() hands them their inputs;
    // makePanels() gives them none.
    if (!sameAsset)
        makePanels();
    updatePanels();
    if (!sameAsset)
        emit assetChanged();
    if (!sameAsset && m_asset) {
        const QString id = m_asset->assetId();
        const std::optional<QString> client = m_asset->clientId();
        // The ids are captured because the menu's callback may run after the selection has moved;
        // currentAsset() then refuses it, and the trail of another asset is left alone.
        m_movement->setOnSelected([this, id, client](int minutes) {
            if (currentAsset(id, client))
                m_services.host->setTrailMinutes(minutes);
        });
        m_movement->setOnRetry([this, id, client] {
            if (!currentAsset(id, client))
                return;
            // Zero minutes means that no trail is chosen, so there is nothing to load again; a
            // load already running is not started twice.
            const AssetPanelsTrail trail = m_services.host->trail();
            if (trail.minutes != 0 && !trail.loading)
                m_services.host->reloadTrail();
        });
        // A held asset came from the host, so host cannot be null in this branch.
        if (m_services.immobilisation && !host->signInNeeded() && !m_asset->bluetoothOnly())
            checkImmobilisation(*m_asset);
    }
    rebuild();
}

void AssetDetailsController::updateCameras()
{
    AssetPanelsHost* host = m_services.host;
    // Without a host nothing is updated, so the probe keeps whatever it had.
    if (!m_cameras || !host)
        return;
    // The probe asks under the client the fleet panel names for the asset.
    if (m_asset)
        m_cameras->setInputs(m_services.api, mergedAsset(), host->websiteUserId());
    m_cameras->setForeground(host->foreground());
    // With no asset the last inputs stay in place and only the visibility goes off.
    m_cameras->setVisible(m_asset.has_value() && host->active());
}

// Needs a held asset: m_asset is dereferenced unchecked, so each caller tests it first. For an
// asset without a client id where the host resolves "42", the result is a copy with client_id
// "42"; m_asset itself stays as the host sent it.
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
    AssetPanelsHost* host = m_services.host;
    if (!m_tracker || !host)
        return;
    if (m_asset) {
        // Until the bootstrap is there the user counts as an ordinary one, and the SIM stays
        // hidden.
        const LiveMapBootstrap* bootstrap = host->bootstrap();
        // Only a superuser is shown the SIM.
        m_tracker->setInputs(m_services.api, mergedAsset(), bootstrap && bootstrap->isSuperuser,
                             host->websiteUserId());
    }
    m_tracker->setForeground(host->foreground());
    m_tracker->setVisible(m_asset.has_value() && host->active());
}

// Tells whether the sheet's asset may still be shared, asking the host afresh rather than trusting
// m_asset. The share api calls it through a predicate, so a selection, client or session change
// also stops a sheet that is already open. Two unknown clients compare as equal.
bool AssetDetailsController::shareContextCurrent() const
{
    AssetPanelsHost* host = m_services.host;
    if (!host || !m_shareContext || !host->active() || host->switchingClient() || host->signInNeeded())
        return false;
    if (host->selectedAssetId() != m_shareContext->assetId)
        return false;
    const std::optional<LiveMapAsset> asset = host->assetById(m_shareContext->assetId);
    if (!asset)
        return false;
    std::optional<QString> client = asset->clientId();
    if (!client)
        client = host->resolvedClientId(*asset);
    return client == m_shareContext->clientId;
}

void AssetDetailsController::syncShareContext()
{
    if (!m_shareSheet || !m_shareContext || !m_services.host)
        return;
    m_shareSheet->setForeground(m_services.host->foreground());
    m_shareSheet->setVisible(m_services.host->active());
    // A sheet whose asset is no longer current is made inactive but not closed, so it can become
    // active again if the selection returns.
    m_shareSheet->setActive(shareContextCurrent());
}

void AssetDetailsController::endSharing()
{
    // Cleared before close(): the route's finished handler calls this method only while a context
    // is held, so closing the sheet cannot lead back into it.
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

// Opens one sheet at a time, as a held context refuses the next. Returns true once the sheet's
// route is shown, and false when a precondition fails or making the api, the state or the route
// throws.
bool AssetDetailsController::showShare(QQmlComponent* content)
{
    AssetPanelsHost* host = m_services.host;
    if (m_shareContext || !host || !m_asset || !m_host || !m_services.api || !host->active()
        || host->signInNeeded())
        return false;
    const std::optional<QString> client = assetClient();
    const LiveMapAsset asset = mergedAsset();
    // Set before the api is made, because the api's predicate answers false as long as there is no
    // context.
    m_shareContext = ShareContext{asset.assetId(), client};
    QPointer<AssetDetailsController> self(this);
    // The last sheet's views are gone by now; its state can go too.
    if (m_shareSheet)
        m_shareSheet->deleteLater();
    // deleteLater() leaves the old object alive for now. Clearing the pointer keeps a throw below
    // from making endSharing() act on the old sheet.
    m_shareSheet.clear();
    try {
        NativeAssetShareApi api(*m_services.api, asset, host->websiteUserId(),
                                [self] { return self && self->shareContextCurrent(); });
        m_shareSheet = new AssetShareSheetState(std::move(api), assetDetailsTitle(asset.reference(), asset.name()),
                                                m_services.clock ? *m_services.clock : Clock::system(), this);
        emit shareSheetChanged();
        syncShareContext();
        Route* route = showAssetShareSheet(m_host, m_shareSheet, content, signInNeeded());
        // Remembers which sheet this route showed, so a route that finishes late cannot end the
        // sharing of a newer one.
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

// The asset's own client comes first, then the one the host resolves. None can mean no asset, no
// host or a client that could not be found.
std::optional<QString> AssetDetailsController::assetClient() const
{
    if (!m_asset)
        return std::nullopt;
    if (std::optional<QString> own = m_asset->clientId())
        return own;
    // The lookups are made only for an asset without a client of its own.
    return m_services.host ? m_services.host->resolvedClientId(*m_asset) : std::nullopt;
}

// Drops the beacon details when the asset changes or has no tags left, makes them when they are
// first wanted, and otherwise hands in the record only if it is a new one.
void AssetDetailsController::updateBeaconDetails(bool sameAsset, bool sameRecord)
{
    const bool wanted = m_asset && m_services.clock && !m_asset->bluetoothBeacons().isEmpty();
    if (m_beaconDetails && (!sameAsset || !wanted)) {
        m_beaconDetails->deleteLater();
        m_beaconDetails = nullptr;
        emit beaconDetailsChanged();
    }
    // The sightings' places are looked up with the map's token once its bootstrap is ready.
    const LiveMapBootstrap* bootstrap = m_services.host ? m_services.host->bootstrap() : nullptr;
    // Empty until the bootstrap is ready.
    const QString token = bootstrap ? bootstrap->mapboxToken : QString();
    const QUrl service = m_services.mapService.value_or(mapServiceOrigin());
    // Done before the same-record return below, because the token can arrive while the record
    // stays as it was.
    if (m_beaconDetails)
        m_beaconDetails->setMapAddress(service, token);
    // An unchanged record still goes on when no details exist yet, for example when they could not
    // be made earlier for want of a clock.
    if (!wanted || (m_beaconDetails && sameRecord))
        return;
    if (!m_beaconDetails) {
        QPointer<AssetDetailsController> self(this);
        BeaconHistoryHost host;
        host.locate = [self](GeoPoint at) {
            if (!self || !self->m_services.host)
                return;
            // Following is ended before the camera is fitted, as in the other sighting actions, so
            // the map is not left following an asset while it shows a sighting.
            self->m_services.host->stopFollowing();
            self->m_services.host->fit({at}, 17);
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
            // The sighting's time in milliseconds is read as UTC; without one the history opens
            // with no initial cursor.
            if (self)
                self->openHistory(true, HistoryPanelType::Gauges,
                                  timeMs ? std::optional(QDateTime::fromMSecsSinceEpoch(*timeMs, Qt::UTC)) : std::nullopt);
        };
        m_beaconDetails = new AssetBeaconDetailsState(*m_services.clock, AssetBeaconDetailsState::overApi(m_services.api),
                                                      std::move(host), this);
        m_beaconDetails->setMapAddress(service, token);
        m_beaconDetails->setAsset(*m_asset, assetClient());
        // When the same asset's tags vanish and come back, the details are made anew while the
        // map's sightings are still held, so the choice has to be handed in again.
        m_beaconDetails->setHostState(m_chosenSightingId, m_showAllSightings);
        emit beaconDetailsChanged();
        return;
    }
    m_beaconDetails->setAsset(*m_asset, assetClient());
}

// Works out whether the asset can hear Bluetooth tags, then keeps the receiver page and the
// discoveries panel in line with that. The page outlives host changes for the same asset and goes
// with the asset, the capability or the clock.
void AssetDetailsController::updateReceiver(bool sameAsset)
{
    AssetPanelsHost* host = m_services.host;
    const auto drop = [this] {
        if (m_receiver) {
            m_receiver->deleteLater();
            m_receiver = nullptr;
            emit receiverChanged();
        }
    };
    if (!sameAsset)
        drop();
    // Cleared first, so the early return for no asset does not leave the last asset's answer for
    // rebuild().
    m_bluetoothCapable = false;
    if (!host || !m_asset) {
        drop();
        updateDiscoveries(std::nullopt, false);
        return;
    }
    LiveMapAsset merged = *m_asset;
    const std::optional<QString> client = assetClient();
    if (client && client != merged.clientId())
        merged = merged.merge(Json{{"client_id", client->toStdString()}});
    const QList<BeaconDetection>& detections =
        m_detected.detections(merged, host->assets(), quint64(host->fleetRevision()));
    // Any one of the three is enough: an asset with neither reader capability nor history still
    // counts when a single tag is detected at it.
    m_bluetoothCapable =
        merged.bluetoothReaderCapable() || merged.bluetoothReaderHasHistory() || !detections.isEmpty();
    const bool live = host->active() && !host->signInNeeded();
    // The discoveries need a live host, whereas the receiver page stays while the host is inactive
    // and is only paused.
    updateDiscoveries(merged.clientId(), m_bluetoothCapable && live);
    if (!m_bluetoothCapable || !m_services.clock) {
        drop();
        return;
    }
    const bool made = !m_receiver;
    if (made) {
        // Forgotten with the old receiver; otherwise inputs equal to the last ones would never
        // reach the new object and its page would stay empty.
        m_receiverInputs.reset();
        m_receiver = new ReceiverBluetoothAssetsState(*m_services.clock, this);
        connect(m_receiver, &ReceiverBluetoothAssetsState::opened, this,
                [this](const QString& assetId, const QString& name, const QVariant& latitude, const QVariant& longitude) {
                    // Stays empty unless both coordinates are there, so half a position is never
                    // used.
                    std::optional<GeoPoint> at;
                    if (latitude.isValid() && longitude.isValid())
                        at = GeoPoint{latitude.toDouble(), longitude.toDouble()};
                    openTaggedAsset(assetId, name, at);
                });
    }
    // The platform is asked only where this map's own fleet cannot hold every tagged asset.
    LiveMapApi* api = live && merged.clientId() && host->partialFleet() ? m_services.api : nullptr;
    const qint64 revision = host->fleetRevision();
    // The host changes far more often than these; each hand-in redraws the page.
    if (!m_receiverInputs || !m_receiverInputs->asset.isSameRecord(*m_asset) || m_receiverInputs->revision != revision
        || m_receiverInputs->api != api) {
        // The api is part of the key because it turns null when the host goes inactive or holds
        // the whole fleet, which has to reach the page even though record and revision are the
        // same.
        m_receiverInputs = ReceiverInputs{*m_asset, revision, api};
        m_receiver->setInputs(merged, detections, api);
    }
    m_receiver->setActive(receiverActive());
    // Signalled only after the inputs and activity are set, so a binding that reads the new
    // receiver finds it filled.
    if (made)
        emit receiverChanged();
}

// Says whether the Bluetooth tab is in front on a live host. It does not test that a receiver
// exists, since startDiscoveries() uses the same rule for the discoveries panel.
bool AssetDetailsController::receiverActive() const
{
    AssetPanelsHost* host = m_services.host;
    return host && host->active() && !host->signInNeeded()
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

// Keeps one discoveries panel per api, client and asset. A change in any of them, or the host no
// longer being live, replaces or removes it, and with it the pages it had read.
void AssetDetailsController::updateDiscoveries(const std::optional<QString>& clientId, bool live)
{
    std::optional<DiscoveriesKey> key;
    if (live && m_asset && m_services.api)
        key = DiscoveriesKey{m_services.api, clientId, m_asset->assetId()};
    // The key alone is not enough: the second test also makes the panel again if the key is
    // unchanged but the object is missing, or the reverse.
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
        // Registered tags change what the map should show, so the request to refresh is passed on
        // to whoever listens.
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
    // Set before load(), so a tab change that comes in meanwhile finds the first read already
    // begun. updateDiscoveries() clears it for each new panel.
    m_discoveriesStarted = true;
    m_discoveries->load();
}

void AssetDetailsController::registerDiscoveredTags()
{
    if (!m_discoveries || !m_discoveries->canRegister() || !m_host)
        return;
    Route* below = Navigation::routeOf(m_host);
    RouteStack* stack = below ? below->stack() : nullptr;
    // The enrolment opens as a page, so without a route stack around the host item nothing is
    // made.
    if (!stack)
        return;
    std::unique_ptr<BeaconEnrollmentState> made = m_discoveries->makeEnrollment();
    BeaconEnrollmentState* enrolment = made.get();
    Route* route = stack->push(new Route(Route::Kind::Page, QStringLiteral("beacon-enrolment"),
                                         QUrl(QStringLiteral("qrc:/Vantorel/LiveMapDetails/BeaconEnrollmentRoute.qml")),
                                         {{QStringLiteral("enrolment"), QVariant::fromValue<QObject*>(enrolment)}}));
    // The unique pointer owns the enrolment until the route exists; from here the route does, so
    // it is deleted together with its page.
    made.release()->setParent(route);
    enrolment->loadSites();
    QPointer<BeaconDiscoveriesState> discoveries(m_discoveries);
    QPointer<Route> shown(route);
    connect(enrolment, &BeaconEnrollmentState::completed, this, [discoveries, shown] {
        // The page may already be closed or off its stack when the enrolment completes, so both
        // are tested before it is removed.
        if (shown && shown->stack())
            shown->stack()->remove(shown);
        // Only the panel that asked starts over; a panel made since for another asset does not.
        if (discoveries)
            discoveries->registered();
    });
}

// Opens an asset whose tag the receiver heard: selected on this map when the host knows it,
// otherwise on a map of its own. The page may be behind the host, so the selection and its client
// are compared with the held asset first, and a stale press does nothing.
void AssetDetailsController::openTaggedAsset(const QString& assetId, const QString& label,
                                             std::optional<GeoPoint> receiverPosition)
{
    AssetPanelsHost* host = m_services.host;
    if (!host || !m_asset || !host->active() || host->signInNeeded())
        return;
    const std::optional<LiveMapAsset> selected = host->selectedAsset();
    if (!selected || selected->assetId() != m_asset->assetId())
        return;
    // The receiver's client as the page was given it; a selection under another client is stale.
    std::optional<QString> client = selected->clientId();
    if (!client)
        client = host->resolvedClientId(*selected);
    if (client != mergedAsset().clientId())
        return;
    const std::optional<LiveMapAsset> tagged = host->assetById(assetId);
    if (!tagged) {
        // Not on this map: a map of its own under the receiver's client.
        if (client && m_services.openOnMap)
            m_services.openOnMap(assetId, *client, label);
        return;
    }
    std::optional<QString> taggedClient = tagged->clientId();
    if (!taggedClient)
        taggedClient = host->resolvedClientId(*tagged);
    // Only two known and different clients refuse. With the receiver under "7", a tagged asset
    // under "9" is not opened, but one whose client cannot be resolved is.
    if (client && taggedClient && client != taggedClient)
        return;
    // The followed asset would otherwise stay followed while another one is selected.
    if (host->followedAssetId())
        host->stopFollowing();
    // The tag was last heard where the receiver is, which may be far from the tagged asset's
    // own last fix.
    host->select(assetId, receiverPosition);
}

// Replaces the activity, cameras and insights panels for a new asset, and leaves all three null
// without an asset, api or clock. followHost() calls updatePanels() straight after to give them
// inputs.
void AssetDetailsController::makePanels()
{
    // The old asset's pages go once the views let go of them.
    if (m_activity) {
        // deleteLater() keeps the object until control returns to the event loop, so it is
        // switched off now rather than left working for the old asset.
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
    // The ids are fixed when the panel is made, so capturePoint() can tell a press from the old
    // asset's panel from one for the current selection.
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

// Keeps an address looked up from the position, only for assets that carry none of their own. It
// is dropped again as soon as a record brings an address, or when the bootstrap is gone.
void AssetDetailsController::updateAddressLine()
{
    const LiveMapBootstrap* bootstrap = m_services.host ? m_services.host->bootstrap() : nullptr;
    // An address of spaces only counts as none: "  " trims to an empty text, so the lookup is
    // made.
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
    // Latitude and longitude are dereferenced only after hasPosition(); without a position the
    // line is configured with none.
    if (m_asset->hasPosition())
        position = QPointF(*m_asset->latitude(), *m_asset->longitude());
    m_addressLine->configure(m_asset->assetId(), position, bootstrap->mapboxToken);
    // Later updates of the same line are not signalled here. publishedNow() compares the pointer,
    // so bindings read it again when the line is made or dropped.
    if (made)
        emit changed();
}

// All three panels get the current inputs, but only the one whose tab is in front is active, and
// none while the host is inactive, in the background or waiting for sign-in. Runs on host changes
// and on inspector changes.
void AssetDetailsController::updatePanels()
{
    AssetPanelsHost* host = m_services.host;
    if (!host || !m_asset)
        return;
    const std::optional<QString> user = host->websiteUserId();
    const bool live = host->active() && host->foreground() && !host->signInNeeded();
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

// Pins a camera's capture point and moves the map to it, provided that the asset and client the
// panel was made for are still the selected ones.
void AssetDetailsController::capturePoint(const QString& assetId, const std::optional<QString>& clientId,
                                          double latitude, double longitude)
{
    AssetPanelsHost* host = m_services.host;
    if (!host || !host->active() || host->selectedAssetId() != assetId)
        return;
    const std::optional<LiveMapAsset> asset = host->assetById(assetId);
    if (!asset)
        return;
    std::optional<QString> client = asset->clientId();
    if (!client)
        client = host->resolvedClientId(*asset);
    if (client != clientId)
        return;
    // The reference names the pin; the asset's name stands in when the reference is empty.
    const QString name = asset->reference().isEmpty() ? asset->name() : asset->reference();
    emit placePinned(QStringLiteral("Camera capture point · ") + name, latitude, longitude);
    host->fit({GeoPoint{latitude, longitude}}, 16);
}

void AssetDetailsController::clearSightings()
{
    // Returns without a signal when there is nothing to clear, as followHost() calls this on each
    // change while no asset is selected.
    if (m_sightings.isEmpty() && !m_chosenSightingId && !m_showAllSightings)
        return;
    m_sightings.clear();
    m_chosenSightingId.reset();
    m_showAllSightings = false;
    emit sightingsChanged();
}

QVariantList AssetDetailsController::sightingsForMap() const
{
    // Read once for the whole list, so all tooltips measure from the same moment.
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

// Shows all the given sightings on the map or takes them off again, then reports the outcome back
// to the beacon details so that both agree.
void AssetDetailsController::toggleAllBeaconSightings(const QList<BeaconMapSighting>& sightings, bool showAll)
{
    AssetPanelsHost* host = m_services.host;
    if (host)
        host->stopFollowing();
    // An empty list cannot be "all shown", even when asked for.
    m_showAllSightings = showAll && !sightings.isEmpty();
    m_sightings = showAll ? sightings : QList<BeaconMapSighting>();
    // The highlight survives only if its sighting is among those now shown: with "b" chosen, the
    // list a, b, c keeps it, while a, c drops it, and so does turning the display off.
    const bool named = m_chosenSightingId && std::any_of(sightings.begin(), sightings.end(), [this](const auto& s) {
                           return s.id == *m_chosenSightingId;
                       });
    if (!showAll || !named)
        m_chosenSightingId.reset();
    if (m_beaconDetails)
        m_beaconDetails->setHostState(m_chosenSightingId, m_showAllSightings);
    emit sightingsChanged();
    if (host && showAll && !sightings.isEmpty()) {
        QList<GeoPoint> points;
        for (const BeaconMapSighting& sighting : sightings)
            points.append(sighting.position);
        host->fit(points, 16);
    }
}

void AssetDetailsController::selectBeaconSighting(const BeaconMapSighting& sighting)
{
    AssetPanelsHost* host = m_services.host;
    if (host)
        host->stopFollowing();
    m_chosenSightingId = sighting.id;
    // Without all shown the map draws only the highlighted one, so it must be among them.
    const bool held = std::any_of(m_sightings.begin(), m_sightings.end(),
                                  [&](const BeaconMapSighting& s) { return s.id == sighting.id; });
    // With all shown and a, b on the map, choosing b leaves the list as it is and choosing c makes
    // it a, b, c. With all not shown, choosing c leaves c alone.
    if (!m_showAllSightings || !held)
        m_sightings = m_showAllSightings ? m_sightings + QList<BeaconMapSighting>{sighting}
                                         : QList<BeaconMapSighting>{sighting};
    if (m_beaconDetails)
        m_beaconDetails->setHostState(m_chosenSightingId, m_showAllSightings);
    emit sightingsChanged();
    if (host)
        host->fit({sighting.position}, 17);
}

void AssetDetailsController::chooseSighting(const QString& id)
{
    for (const BeaconMapSighting& sighting : std::as_const(m_sightings))
        if (sighting.id == id) {
            // A copy, because selectBeaconSighting() may assign m_sightings anew, which would
            // leave a reference into the old list dangling. The loop has to end after the call for
            // the same reason.
            const BeaconMapSighting chosen = sighting;
            selectBeaconSighting(chosen);
            return;
        }
}

// Derives the buttons, the movement menu and the inspector's tabs from the held asset and the
// host, then publishes. It keeps no state of its own, so any signal that may affect the header can
// be connected straight to it.
void AssetDetailsController::rebuild()
{
    AssetPanelsHost* host = m_services.host;
    if (!host || !m_asset) {
        // Signalled only when there were buttons to remove, so repeated calls without an asset do
        // not make the view rebuild an empty row.
        if (!m_actions.isEmpty()) {
            m_actions.clear();
            emit actionsChanged();
        }
        publish();
        emit changed();
        return;
    }
    const LiveMapAsset& asset = *m_asset;
    const bool movementEnabled = !host->switchingClient() && !host->loading() && !host->signInNeeded();

    AssetDetailsHeaderInputs in;
    in.assetId = asset.assetId();
    in.clientId = asset.clientId();
    in.bluetoothOnly = asset.bluetoothOnly();
    in.hasMapPosition = asset.hasMapPosition();
    // The same star as the fleet panel's tile, in whichever favourites mode the host is in.
    in.favourite = host->isFavourite(asset);
    in.canEditFavourites = host->canEditFavourites();
    in.savingFavourite = host->favouriteSaving(asset.assetId());
    in.followed = host->followedAssetId() == asset.assetId();
    in.historyTabs = m_host && NativeHistoryTabsScope::maybeOf(m_host) != nullptr;
    in.immobilisationOffered = immobilisationOffered();
    // The tracker support decides this and may do so later; its changed signal runs this method
    // again.
    in.shareAvailable = m_tracker && m_tracker->shareAvailable();
    in.usesSidebar = host->usesSidebar();
    in.movementEnabled = movementEnabled;
    // A live update that leaves the buttons as they are must not make them anew under a press.
    if (QList<AssetDetailsAction> actions = assetDetailsActions(in); actions != m_actions) {
        m_actions = std::move(actions);
        emit actionsChanged();
    }

    const AssetPanelsTrail trail = host->trail();
    m_movement->setMinutes(trail.minutes);
    m_movement->setLoading(trail.loading);
    m_movement->setError(trail.error);
    m_movement->setHasPoints(trail.hasPoints);
    m_movement->setEnabled(movementEnabled);

    LiveMapInspectorTabInputs tabs;
    tabs.hasBeacons = !asset.bluetoothBeacons().isEmpty();
    tabs.bluetoothCapable = m_bluetoothCapable;
    tabs.hasCameras = m_cameras && m_cameras->camerasAvailable();
    const QList<NativeAssetInspectorTab> wanted = liveMapInspectorTabs(tabs);
    // Tabs that stay as they are are not set again, so an ordinary refresh does not disturb the
    // inspector.
    if (wanted != m_inspector->tabs())
        m_inspector->setTabs(wanted);
    publish();
    emit changed();
}

// Collects the values that bindings read, in the groups that publish() compares. A value that is
// in no group here gets no signal of its own when it changes.
AssetDetailsController::Published AssetDetailsController::publishedNow() const
{
    Published now;
    now.identity = {assetId(), title(), clientLine(), assetName(), bluetoothOnly()};
    now.status = {statusLabel(), statusColour()};
    now.layout = {shown(), extent(), usesSidebar()};
    now.location = {locationLine(), m_addressLine};
    now.photo = {photoAddress(), photoBase()};
    now.beacons = beacons();
    now.immobilisationOffered = immobilisationOffered();
    return now;
}

void AssetDetailsController::publish()
{
    // A refresh that leaves a group as it was must not make its bindings read it again.
    const Published was = std::exchange(m_published, publishedNow());
    // The new snapshot is already stored when the first signal goes out, so a handler that leads
    // back to publish() compares against the new values and does not repeat these signals.
    if (was.identity != m_published.identity)
        emit identityChanged();
    if (was.status != m_published.status)
        emit statusChanged();
    if (was.layout != m_published.layout)
        emit layoutChanged();
    if (was.location != m_published.location)
        emit locationChanged();
    if (was.photo != m_published.photo)
        emit photoChanged();
    if (was.beacons != m_published.beacons)
        emit beaconsChanged();
    if (was.immobilisationOffered != m_published.immobilisationOffered)
        emit immobilisationOfferedChanged();
}

// Compares the asset's own client id, not a resolved one, because followHost() captures it that
// way. An asset without a client therefore matches a captured none.
bool AssetDetailsController::currentAsset(const QString& assetId, const std::optional<QString>& clientId) const
{
    AssetPanelsHost* host = m_services.host;
    if (!host || !host->active() || host->switchingClient() || host->signInNeeded())
        return false;
    if (host->selectedAssetId() != assetId)
        return false;
    const std::optional<LiveMapAsset> asset = host->assetById(assetId);
    return asset && asset->clientId() == clientId;
}

// Asks whether the asset can be immobilised and stores the answer only if nothing has moved on
// meanwhile. The asset is taken by value because the coroutine may resume after the caller's copy
// is gone.
QCoro::Task<> AssetDetailsController::checkImmobilisation(LiveMapAsset asset)
{
    QPointer<AssetDetailsController> self(this);
    // Taking a new token also ends any earlier check, so of two overlapping checks only the later
    // one can store its answer.
    const Generation::Token token = m_immobilisationGeneration.next();
    // The host's own count also ends the check: a scope, favourites or session change that
    // keeps the selection drops the answer as well.
    const Generation::Token hostToken =
        m_services.host ? m_services.host->beginImmobilisationCheck() : Generation::Token();
    const QString assetId = asset.assetId();
    try {
        // Held in the coroutine so that the backend lives until the fetch is done, whatever
        // happens to the services.
        const std::shared_ptr<ImmobilisationBackend> backend = m_services.immobilisation(asset.clientId());
        if (!backend)
            co_return;
        std::optional<LiveMapImmobilisation> result = co_await backend->fetch(assetId);
        // The controller may have been deleted during the wait, so self is tested before any
        // member is touched.
        if (!self || !token.isCurrent() || !hostToken.isCurrent() || !m_services.host
            || m_services.host->selectedAssetId() != assetId)
            co_return;
        // An empty result is stored too and takes the button away.
        m_immobilisation = std::move(result);
        rebuild();
    } catch (const LiveMapException& failure) {
        // A failure of an outdated check must not ask for sign-in on behalf of an asset or session
        // that is no longer shown.
        if (self && token.isCurrent() && hostToken.isCurrent() && failure.needsSignIn() && m_services.host)
            m_services.host->reportSignInNeeded();
    } catch (const std::exception&) {
        // A check that fails shows no button; nothing to tell.
    }
}

// The id is compared because the state may be that of another asset; besides that, at least one of
// the two actions must be allowed.
bool AssetDetailsController::immobilisationOffered() const
{
    return m_asset && m_immobilisation && m_immobilisation->assetId == m_asset->assetId()
        && (m_immobilisation->canImmobilise || m_immobilisation->canMobilise);
}

QString AssetDetailsController::title() const
{
    return m_asset ? assetDetailsTitle(m_asset->reference(), m_asset->name()) : QString();
}

// Empty unless the host shows several clients together, where the line is needed to tell assets
// apart.
QString AssetDetailsController::clientLine() const
{
    AssetPanelsHost* host = m_services.host;
    if (!m_asset || !host || !host->acrossClients())
        return QString();
    // Named as the fleet panel names it (favourite entries, client choices, the metadata).
    return QStringLiteral("Client: ") + isolatedText(host->clientName(*m_asset));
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
    // Without a host the compact size is used.
    return assetDetailsButtonExtent(!m_services.host || m_services.host->compact());
}

bool AssetDetailsController::usesSidebar() const
{
    // Without a host the sidebar layout is assumed, the same default as the toolbar's inputs have.
    return !m_services.host || m_services.host->usesSidebar();
}

QString AssetDetailsController::locationLine() const
{
    if (!m_asset)
        return QString();
    // A Bluetooth-only asset has no address of its own, so the line names the receiver that
    // reported it. A receiver without a name is shown as "receiving asset", and a tag without a
    // located receiver gets the fallback text.
    if (m_asset->bluetoothOnly()) {
        const TaggedTool* located = m_asset->locatedBeacon();
        if (!located)
            return QStringLiteral("No receiver position available");
        const ToolReader* reader = m_asset->latestBeaconReader();
        const QString name = reader ? reader->name() : QString();
        return QStringLiteral("Location reported by ")
            + (name.isEmpty() ? QStringLiteral("receiving asset") : isolatedText(name));
    }
    return m_asset->address().value_or(QString());
}

QUrl AssetDetailsController::photoBase() const
{
    // The api's origin is preferred; the host's serves while there is no api, and without either
    // the base is empty.
    if (m_services.api)
        return m_services.api->origin();
    return m_services.host ? m_services.host->platformOrigin() : QUrl();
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
    // A width of 0 or less, as before the view is laid out, is passed on as unknown rather than as
    // a real width.
    return assetDetailsHeaderOneRow(availableWidth > 0 ? std::optional<double>(availableWidth) : std::nullopt,
                                    actionCount, extent(), textScale);
}

std::function<void()> AssetDetailsController::signInNeeded()
{
    // The sheets and probes may outlive the controller.
    QPointer<AssetDetailsController> self(this);
    return [self] {
        if (self && self->m_services.host)
            self->m_services.host->reportSignInNeeded();
    };
}

// Turns a child's failure into a sign-in request when that is what it needs. Other failures are
// dropped here, so a child that wants to show them must do so itself.
std::function<void(const LiveMapException&)> AssetDetailsController::failureReporter()
{
    return [report = signInNeeded()](const LiveMapException& failure) {
        if (failure.needsSignIn())
            report();
    };
}

void AssetDetailsController::trigger(const QString& actionId)
{
    AssetPanelsHost* host = m_services.host;
    if (!host || !m_asset)
        return;
    const auto action = std::find_if(m_actions.cbegin(), m_actions.cend(),
                                     [&](const AssetDetailsAction& a) { return a.id == actionId; });
    // The id is matched against the buttons now offered, so a press that arrives after a button
    // was removed or disabled does nothing.
    if (action == m_actions.cend() || !action->enabled)
        return;
    // A copy, since a host call below can change the selection and make followHost() replace
    // m_asset during the call.
    const LiveMapAsset asset = *m_asset;
    if (actionId == QLatin1String("favourite")) {
        host->toggleFavourite(asset);
    } else if (actionId == QLatin1String("follow")) {
        host->toggleFollow(asset.assetId());
    } else if (actionId == QLatin1String("details")) {
        host->openAssetPage(asset.assetId());
    } else if (actionId == QLatin1String("history")) {
        openHistory(asset.bluetoothOnly(), HistoryPanelType::Gauges);
    } else if (actionId == QLatin1String("directions")) {
        if (const std::optional<GeoPoint> at = asset.mapPosition())
            directionsAt(at->latitude, at->longitude);
    } else if (actionId == QLatin1String("immobilisation")) {
        // Only a signal goes out here and for sharing; the sheets open through
        // showImmobilisation() and showShare(), which need QML components passed in.
        emit immobilisationRequested();
    } else if (actionId == QLatin1String("share")) {
        emit shareRequested();
    } else if (actionId == QLatin1String("close")) {
        host->closeDetails();
    }
}

void AssetDetailsController::openHistoryBelowHeader()
{
    if (!m_asset)
        return;
    const bool bluetooth = m_asset->bluetoothOnly();
    // A Bluetooth-only asset opens on the gauges panel; others open on trips and stops.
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
    // A scope that declines the request is not the end: the history then opens as a page over the
    // map.
    if (scope && scope->open(*request))
        return true;
    return pushHistoryPage(*request);
}

bool AssetDetailsController::pushHistoryPage(const NativeHistoryTabRequest& request)
{
    // One history page at a time; a second request is refused until the first page's route has
    // finished.
    if (!m_services.host || !m_host || m_historyPage)
        return false;
    Route* route = m_services.host->openHistoryPage(request, m_host);
    if (!route)
        return false;
    m_historyPage = route;
    connect(route, &Route::finished, this, [this, route] {
        // Cleared only if it is still this route, so a late signal cannot forget a newer page.
        if (m_historyPage == route)
            m_historyPage.clear();
    });
    return true;
}

bool AssetDetailsController::openPrestartAnswers(const QString& prestartId)
{
    if (!m_services.host || !m_asset || !m_services.host->active())
        return false;
    // An exception from making the request is not caught here; the callback set in makePanels()
    // catches it.
    const NativePrestartTabRequest request(
        prestartId, m_asset->assetId(),
        prestartAnswersLabel(m_asset->reference(), m_asset->name(), m_asset->assetId()), assetClient());
    // A pre-start tab of the enclosing workspace, else a page over the map.
    const std::shared_ptr<const NativePrestartTabsScope> scope =
        m_host ? NativePrestartTabsScope::maybeOf(m_host) : nullptr;
    // Unlike with history, the scope's answer is final: if it declines, no page is tried.
    if (scope)
        return scope->open(request);
    return m_host && m_services.host->openPrestartPage(request, m_host);
}

std::optional<NativeHistoryTabRequest> AssetDetailsController::historyRequest(const LiveMapAsset& asset,
                                                                              bool bluetoothHistory,
                                                                              HistoryPanelType panel,
                                                                              std::optional<QDateTime> time) const
{
    if (!m_services.host || !m_services.clock)
        return std::nullopt;
    // Taken from the services' clock, so the day chosen below follows the same time as the rest of
    // the panel.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(m_services.clock->nowMs());
    NativeHistoryTabRequest::Options options = m_services.host->historyOptions();
    // A Bluetooth-only asset gets Bluetooth history even when the caller did not ask for it.
    options.bluetoothHistory = bluetoothHistory || asset.bluetoothOnly();
    options.initialCursor = time;
    options.initialPanel = panel;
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
        // Coordinates that the link builder refuses count as a failed launch, so the user sees the
        // same message in both cases.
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
    // Without a clock there is no timer, and the text stays until something replaces it.
    if (m_messageTimer)
        m_messageTimer->start(std::chrono::duration_cast<std::chrono::milliseconds>(messageDuration));
}

// Opens the sheet for the held asset with a controller of its own, unless one is open. What the
// user does there comes back through a callback, so the header's button follows without another
// check.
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
    // The dereference of m_immobilisation rests on immobilisationOffered() having been true above.
    auto* controller = new ImmobilisationController(
        std::move(backend), *m_immobilisation, assetDetailsTitle(asset.reference(), asset.name()), asset.name(),
        [self, assetId](const LiveMapImmobilisation& state) {
            // The sheet may still report after another asset was selected; its state is then not
            // stored for the new one.
            if (self && self->m_services.host && self->m_services.host->selectedAssetId() == assetId) {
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
        // m_sheet still points at the disposed controller, so bindings told of it before the
        // failure have to read again.
        emit sheetChanged();
        return;
    }
    // The closed sheet's controller stays (disposed) while its views are taken down.
    connect(route, &Route::finished, this, [self, controller] {
        // A route that finishes after a newer sheet was opened signals nothing. The controller
        // itself is deleted when the next sheet opens or with this object.
        if (self && self->m_sheet == controller)
            emit self->sheetChanged();
    });
}

} // namespace vantorel
