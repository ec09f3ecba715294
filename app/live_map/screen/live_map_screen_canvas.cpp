/*
 * Turns taps on the map, its context menu and the asset keys into changes of the screen state or
 * signals for the widgets around it. A tap goes to at most one tool, and the menu carries the
 * place and client it was opened for, so that its answer can be checked against the client
 * selected when it closes. Selections by circle, marker or key all end in the shared selection and
 * filter state. Where a filter's input changes, the fleet filter generation is advanced as well.
 * The marker update at the end takes a short path when only drawn values have changed.
 */
#include "live_map/canvas/map_context_menu.h"
#include "live_map/canvas/map_geodesy.h"
#include "live_map/client/live_map_controller.h"
#include "live_map/screen/live_map_screen_state.h"
#include "live_map/screen/live_map_marker_inputs.h"
#include "live_map/tools/native_map_tools.h"

#include <QClipboard>
#include <QGuiApplication>

// What the canvas's taps, context menu and asset keys do on the screen.

namespace vantorel {

namespace {

// Client layers (geofences, sites, deliveries) belong to one client's normal fleet.
bool clientLayersSupported(const LiveMapScreenState& screen)
{
    const LiveMapController& data = screen.data();
    return !screen.assetSelectionActive() && !data.focusedAsset() && !screen.accountWideFavourites()
        && !data.needsClientSelection() && !data.searchClientId();
}

} // namespace

// Showing all clients is ruled out on top of the shared test, because a new geofence needs one
// client to belong to.
bool LiveMapScreenState::canManageGeofences() const
{
    return clientLayersSupported(*this) && !m_data->showingAllClients()
        && m_mapTools->capable(QStringLiteral("geofence_manage"));
}

// Builds the menu for a point, or an empty map while none may open; mapContextMenuClosed ignores
// an empty one. The selected client is stored with it so that a later change of client can be
// noticed.
QVariantMap LiveMapScreenState::mapContextMenu(double latitude, double longitude) const
{
    if (m_released || !m_scope.active || clientBusy())
        return {};
    // The items and the stored place use the same normalised longitude, so the copied text and the
    // later actions mean the same point.
    const double normal = normalLongitude(longitude);
    const QList<MapContextMenuItem> items = mapContextMenuItems(latitude, normal, canManageGeofences());
    return {{"text", items.first().text},
            {"latitude", latitude},
            {"longitude", normal},
            {"clientId", m_data->selectedClientIdText()},
            {"items", mapContextMenuList(items)}};
}

void LiveMapScreenState::mapContextMenuClosed(const QVariantMap& menu, const QString& value)
{
    // The menu acts on nothing once the client changed under it or the session was lost.
    if (m_released || !m_scope.active || value.isEmpty() || menu.isEmpty()
        || menu.value("clientId").toString() != m_data->selectedClientIdText() || m_data->needsSignIn())
        return;
    const double latitude = menu.value("latitude").toDouble();
    const double longitude = menu.value("longitude").toDouble();
    if (value == QLatin1String("copy")) {
        // A headless run (the tests of this state) has no clipboard.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::clipboard()->setText(menu.value("text").toString());
        emit mapMessage(QStringLiteral("Coordinates copied."));
    } else if (value == QLatin1String("directions")) {
        emit directionsRequested(latitude, longitude);
    } else if (value == QLatin1String("street")) {
        emit streetViewRequested(latitude, longitude);
    } else if (value == QLatin1String("geofence")) {
        // Asked again on closing, since the scope or the permission may have changed while the
        // menu was open.
        if (!canManageGeofences())
            return;
        // The other map tools end before the editor opens, with controllers and flags cleared
        // together. Otherwise a running tool would go on taking the taps meant for the editor.
        m_measurement->close();
        m_circle->close();
        m_tools.measurementActive = false;
        m_tools.measurementFinished = false;
        m_tools.circlePlacing = false;
        m_tools.circleDone = false;
        m_tools.placing = false;
        m_tools.placementPoint.reset();
        emitChanged();
        emit geofenceEditorRequested(latitude, longitude, menu.value("clientId").toString(), 100, QString());
    }
}

// The first active tool in this order takes the tap: circle, measurement, placement. A circle tap
// that arrives while the client or data is loading is dropped, not passed on to the next tool.
void LiveMapScreenState::mapTapped(double latitude, double longitude)
{
    if (m_released)
        return;
    if (m_tools.circlePlacing) {
        if (m_scope.active && !clientBusy() && !m_data->loading())
            emit circleSelectionPoint(latitude, normalLongitude(longitude));
    } else if (m_tools.measurementActive) {
        emit measurementPoint(latitude, normalLongitude(longitude));
    } else if (m_tools.placing) {
        drawTap({latitude, longitude});
    }
}

void LiveMapScreenState::drawTap(GeoPoint point)
{
    if (m_released || !m_tools.placing || !clientLayersSupported(*this))
        return;
    // The first tap is kept as the centre, with latitude in x and longitude in y. The second sets
    // the radius by its distance from there and opens the editor.
    if (!m_tools.placementPoint) {
        m_tools.placementPoint = QPointF(point.latitude, point.longitude);
        emitChanged();
        return;
    }
    const GeoPoint centre{m_tools.placementPoint->x(), m_tools.placementPoint->y()};
    const int radius = geofencePlacementRadius(centre, point);
    // Placement ends before the editor is requested, so a third tap cannot start another geofence.
    m_tools.placing = false;
    m_tools.placementPoint.reset();
    emitChanged();
    emit geofenceEditorRequested(centre.latitude, centre.longitude, m_data->selectedClientIdText(), radius, QString());
}

void LiveMapScreenState::circleSelectionFinished(const std::function<bool(GeoPoint)>& contains)
{
    if (m_released || !m_scope.active || clientBusy() || m_data->loading())
        return;
    // Counts only assets that were not selected yet. A circle around 5 assets of which 2 were
    // already selected gives 3.
    int added = 0;
    for (const LiveMapAsset& asset : fleetListOrder()) {
        const std::optional<GeoPoint> point = asset.mapPosition();
        // An asset without a map position cannot lie in the circle.
        if (!point || !contains(*point))
            continue;
        if (!m_selection.selection.contains(asset.assetId())) {
            m_selection.selection.insert(asset.assetId());
            ++added;
        }
    }
    m_tools.circleHits = added;
    // The selection is a filter only while selectionOnly is on, so otherwise the filtered list
    // stays valid.
    if (m_selection.selectionOnly)
        m_filters.fleetFilterGeneration.next();
    emitChanged();
    emit statsRefreshRequested(false);
}

void LiveMapScreenState::tagMarkerTapped(const QStringList& assetIds, GeoPoint place)
{
    if (m_released)
        return;
    // Collecting into a set drops repeated ids, and ids that are unknown or have no located beacon
    // are left out. One remaining asset is selected at the tapped place, several are listed in the
    // fleet panel, and none leaves everything as it was.
    QSet<QString> placed;
    for (const QString& assetId : assetIds)
        if (const std::optional<LiveMapAsset> asset = assetById(assetId); asset && asset->locatedBeacon())
            placed.insert(assetId);
    if (placed.size() == 1) {
        selectAt(*placed.cbegin(), place);
    } else if (placed.size() > 1) {
        m_selection.listedAssetIds = placed;
        m_filters.fleetFilterGeneration.next();
        m_selection.fleetOpen = true;
        emitChanged();
    }
}

void LiveMapScreenState::adjacentAsset(int offset)
{
    if (m_released)
        return;
    const QList<LiveMapAsset> order = fleetListOrder();
    // Stays -1 when nothing is selected or the selected asset is not in the filtered list.
    qsizetype at = -1;
    if (m_selection.selectedId)
        for (qsizetype n = 0; n < order.size(); ++n)
            if (order[n].assetId() == *m_selection.selectedId) {
                at = n;
                break;
            }
    // With 5 assets listed and none found, an offset of 1 gives 0, the first, and -1 gives 4, the
    // last. With the asset at 4 selected, 1 gives 5, which the range test below refuses. An empty
    // list fails that test either way.
    const qsizetype target = at >= 0 ? at + offset : (offset < 1 ? order.size() - 1 : 0);
    // Past either end nothing happens: the list does not wrap around.
    if (target < 0 || target >= order.size())
        return;
    const QString assetId = order[target].assetId();
    stopFollowing();
    select(assetId);
}

void LiveMapScreenState::openSearch(bool showAssets)
{
    if (m_released)
        return;
    // A map opened for one asset searches the normal fleet; the release runs on by itself.
    if (m_data->focusedAsset())
        m_data->clearFocusedAsset();
    m_view.mapFocused = false;
    m_selection.fleetOpen = true;
    m_selection.fleetSearchExpanded = true;
    m_view.sidebarCollapsed = false;
    // A list opened from a marker tap would limit the search to its few assets, so it is dropped
    // and the filter generation moves on with it.
    if (m_selection.listedAssetIds) {
        m_selection.listedAssetIds.reset();
        m_filters.fleetFilterGeneration.next();
    }
    if (showAssets)
        m_filters.statsMode = false;
    emitChanged();
    // The request waits until the list opened above has had a frame. If it was closed again in
    // that time, no focus is asked for.
    afterFrame([this] {
        if (!m_released && m_selection.fleetOpen)
            emit searchFocusRequested();
    });
}

bool LiveMapScreenState::updateMarkerInputs(LiveMapMarkerInputs& markers, bool whole)
{
    // A stream message that moved only what the assets draw is taken from those values, with
    // no record merged or read.
    if (!whole && followDrawnCandidates()) {
        const std::optional<bool> drawn = markers.updateDrawn(
            m_fleet.candidates, filteredCandidatesBuild(), drawnCandidatesChangedSince(markers.lastBuild()),
            [this](qsizetype row) -> const AssetHotValues& { return drawnValuesOfRow(row); });
        // Without a result the short path could not be used, and the full update below runs.
        if (drawn)
            return *drawn;
    }
    const QList<LiveMapAsset>& shown = filteredCandidates();
    return markers.update(shown, filteredCandidatesBuild(),
                          filteredCandidatesChangedSince(markers.lastBuild()));
}

} // namespace vantorel
