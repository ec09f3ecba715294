// The drawing tools of the live map screen: the launchers that start them and close each other,
// and the map and marker taps, hovers and drags that feed them.

#include "core/clock.h"
#include "live_map/client/live_map_controller.h"
#include "live_map/screen/live_map_screen_state.h"

#include "live_map/sync/map_favourites_controller.h"

#include <algorithm>

namespace vantorel {

// State flows two ways here: the controllers report through changed and the handlers copy their
// state into m_tools, which markerTapped reads to route a tap, while the two point signals carry
// map taps back to the controllers.
void LiveMapScreenState::connectDrawingTools()
{
    // The screen's tool flags follow the controllers, whichever control changed them.
    connect(m_measurement.get(), &MapMeasurementController::changed, this, [this] {
        // A report that moves neither flag stops here, so the screen does not announce a change
        // for it.
        if (m_released
            || (m_tools.measurementActive == m_measurement->drawing()
                && m_tools.measurementFinished == m_measurement->finished()))
            return;
        m_tools.measurementActive = m_measurement->drawing();
        m_tools.measurementFinished = m_measurement->finished();
        emitChanged();
    });
    connect(m_circle.get(), &MapCircleSelectionController::changed, this, [this] {
        if (m_released)
            return;
        // The hint follows the centre too.
        m_tools.circlePlacing = m_circle->placing();
        m_tools.circleDone = m_circle->done();
        emitChanged();
    });
    connect(this, &LiveMapScreenState::measurementPoint, this, [this](double latitude, double longitude) {
        m_measurement->add({latitude, longitude});
    });
    connect(this, &LiveMapScreenState::circleSelectionPoint, this, [this](double latitude, double longitude) {
        circleSelectionTap({latitude, longitude});
    });
}

// Both a map tap and a marker tap end up here. When add returns true the circle is complete, and
// the test handed to circleSelectionFinished asks m_circle at the time it is called, so the circle
// must keep its shape until then.
void LiveMapScreenState::circleSelectionTap(GeoPoint point)
{
    if (m_released || !m_scope.active || clientBusy() || m_data->loading())
        return;
    if (m_circle->add(point))
        circleSelectionFinished([this](GeoPoint at) { return m_circle->contains(at); });
}

// Shared clearing for the tools that take over the map. It neither emits nor reloads the trail, so
// the caller has to do both afterwards. The marked assets in m_selection.selection are left alone.
void LiveMapScreenState::leaveForDrawingTool()
{
    m_tools.mapMenuOpen = false;
    m_tools.searchFocused = false;
    m_tools.keyboardInset = 0;
    m_tools.placing = false;
    m_tools.placementPoint.reset();
    m_selection.fleetOpen = false;
    // Moving the generation on makes tokens taken for the earlier follow stale. The check comes
    // before the reset because followedId is empty after it.
    if (m_selection.followedId)
        m_selection.followGeneration.next();
    m_selection.followedId.reset();
    m_selection.selectedId.reset();
    m_selection.immobilisationGeneration.next();
    m_tools.layersPanelOpen = false;
}

void LiveMapScreenState::startCircleSelection()
{
    if (m_released || !m_scope.active || m_data->selectingClient() || m_data->loading())
        return;
    // The other tool is closed before this one starts, so that two tools do not wait for the same
    // taps.
    m_measurement->close();
    leaveForDrawingTool();
    m_selection.selecting = true;
    // The count starts again although the earlier selection stays, so the hint can read "2 assets
    // added · 5 selected".
    m_tools.circleHits = 0;
    m_circle->start();
    loadTrail();
    emitChanged();
}

void LiveMapScreenState::startMeasurement()
{
    if (m_released)
        return;
    m_circle->close();
    leaveForDrawingTool();
    m_measurement->start(MapMeasurementMode::distance);
    loadTrail();
    emitChanged();
}

void LiveMapScreenState::toggleMeasurement()
{
    if (m_released)
        return;
    // Either flag or a visible measurement counts as open, so pressing the button on a finished
    // measurement closes it and does not start a new one.
    if (m_measurement->visible() || m_tools.measurementActive || m_tools.measurementFinished) {
        closeMeasurement();
        return;
    }
    startMeasurement();
}

void LiveMapScreenState::closeMeasurement()
{
    if (m_released)
        return;
    m_measurement->close();
    // The flags are lowered here as well, so both read false on return whether or not close
    // reports a change.
    m_tools.measurementActive = false;
    m_tools.measurementFinished = false;
    emitChanged();
}

void LiveMapScreenState::toggleLayersPanel()
{
    if (m_released)
        return;
    // The press closes the panel just when it is open, not collapsed and not hidden by a focused
    // map. An open but collapsed panel gives true here, so the press unfolds it.
    const bool open =
        !(m_tools.layersPanelOpen && !m_panels->mapFocused() && !m_panels->isCollapsed(MapFloatingPanelKind::Layers));
    m_tools.mapMenuOpen = false;
    m_tools.searchFocused = false;
    m_tools.keyboardInset = 0;
    m_measurement->close();
    m_circle->close();
    if (open)
        m_panels->setMapFocused(false);
    m_tools.layersPanelOpen = open;
    m_tools.placing = false;
    m_tools.placementPoint.reset();
    // Without a sidebar the panel takes the place of the fleet list and the selected asset, so
    // both give way, and a follow ends with them.
    if (open && !usesSidebar()) {
        if (m_selection.followedId)
            m_selection.followGeneration.next();
        m_selection.followedId.reset();
        m_selection.selectedId.reset();
        m_selection.immobilisationGeneration.next();
        m_selection.fleetOpen = false;
    }
    emitChanged();
    // The panel is unfolded and raised a frame later. It may have been closed in between, so the
    // flag is read again.
    if (open)
        afterFrame([this] {
            if (m_released || !m_tools.layersPanelOpen)
                return;
            m_panels->setCollapsed(MapFloatingPanelKind::Layers, false);
            m_panels->bringToFront(MapFloatingPanelKind::Layers);
        });
    loadTrail();
}

void LiveMapScreenState::startDrawing()
{
    if (m_released)
        return;
    m_tools.mapMenuOpen = false;
    // Without the right to manage geofences the menu still closes and that is announced, but the
    // running tools are not touched.
    if (!canManageGeofences()) {
        emitChanged();
        return;
    }
    m_measurement->close();
    m_circle->close();
    m_tools.placing = true;
    m_tools.placementPoint.reset();
    emitChanged();
}

// True means that the name was known, not that the tool started: each launcher can still refuse on
// its own conditions.
bool LiveMapScreenState::runToolAction(const QString& action)
{
    if (action == QLatin1String("measurement"))
        startMeasurement();
    else if (action == QLatin1String("circleSelection"))
        startCircleSelection();
    else if (action == QLatin1String("layersPanel"))
        toggleLayersPanel();
    else if (action == QLatin1String("drawGeofence"))
        startDrawing();
    else
        return false;
    return true;
}

// The order of the checks decides who gets the tap: circle, measurement, selection mode, then a
// single marker, and a cluster last.
void LiveMapScreenState::markerTapped(const QStringList& assetIds, bool cluster, double latitude, double longitude)
{
    if (m_released || assetIds.isEmpty())
        return;
    // Wraps a longitude from a repeated world, so 190 becomes -170.
    const GeoPoint point{latitude, normalLongitude(longitude)};
    if (m_tools.circlePlacing) {
        circleSelectionTap(point);
        return;
    }
    if (m_tools.measurementActive) {
        m_measurement->add(point);
        return;
    }
    if (m_selection.selecting) {
        // A cluster toggles as one. With A marked and B not, the first tap adds B and the next
        // removes both.
        const bool all = std::all_of(assetIds.begin(), assetIds.end(),
                                     [this](const QString& id) { return m_selection.selection.contains(id); });
        for (const QString& id : assetIds)
            if (all)
                m_selection.selection.remove(id);
            else
                m_selection.selection.insert(id);
        // Showing the selection alone makes no sense once it is empty, so that filter goes off and
        // the fleet filter is made to run again.
        if (m_selection.selection.isEmpty() && m_selection.selectionOnly) {
            m_selection.selectionOnly = false;
            m_filters.fleetFilterGeneration.next();
        }
        emitChanged();
        emit statsRefreshRequested(false);
        return;
    }
    if (!cluster) {
        select(assetIds.first());
        return;
    }
    QList<GeoPoint> members;
    for (const QString& id : assetIds)
        if (const std::optional<LiveMapAsset> asset = assetById(id))
            if (const std::optional<GeoPoint> at = asset->mapPosition())
                members.append(*at);
    // Zooming cannot part markers that share one position. For an empty list all_of is true
    // without calling the test, so first is not reached.
    const bool oneSpot = std::all_of(members.begin(), members.end(), [&members](const GeoPoint& p) {
        return p.latitude == members.first().latitude && p.longitude == members.first().longitude;
    });
    // With no camera yet the zoom counts as 0, which leads to fitting. From 14 upwards, or when
    // the members share a spot, the cluster opens as a list.
    const double zoom = m_view.camera ? m_view.camera->zoom : 0;
    if (zoom < 14 && !members.isEmpty() && !oneSpot) {
        emit fitRequested(members, 15);
        return;
    }
    // The list takes all tapped ids, including assets without a position.
    m_selection.listedAssetIds = QSet<QString>(assetIds.begin(), assetIds.end());
    m_filters.fleetFilterGeneration.next();
    m_selection.fleetOpen = true;
    emitChanged();
}

bool LiveMapScreenState::assetsLoading() const
{
    if (allClientFavourites())
        return m_view.loadingPreferences || m_favourites.allFavouriteRefsLoading || m_favouritesController->loading();
    return m_data->loading();
}

std::optional<QString> LiveMapScreenState::assetsError() const
{
    return allClientFavourites() ? m_favouritesController->error() : m_data->error();
}

bool LiveMapScreenState::clientSwitching() const
{
    return m_data->selectingClient();
}

QString LiveMapScreenState::circleSelectionHint() const
{
    if (m_circle->placing())
        return m_circle->hasCentre() ? QStringLiteral("Click or tap the circle edge to select assets inside.")
                                     : QStringLiteral("Click or tap the map to set the selection centre.");
    if (!m_circle->done())
        return {};
    return QString::number(m_tools.circleHits)
        + (m_tools.circleHits == 1 ? QStringLiteral(" asset") : QStringLiteral(" assets")) + QStringLiteral(" added · ")
        + QString::number(m_selection.selection.size()) + QStringLiteral(" selected");
}

// ---- the device position ---------------------------------------------------------------------

void LiveMapScreenState::requestMyLocation()
{
    if (!m_released && !m_tools.locating && m_scope.active)
        emit myLocationRequested();
}

void LiveMapScreenState::requestWatchlistEditor()
{
    if (!m_released && m_scope.active)
        emit watchlistEditorRequested();
}

// A true result obliges the caller to call endLocating, which lowers locating again; until then
// further requests are refused.
bool LiveMapScreenState::beginLocating()
{
    if (m_released || m_tools.locating || !m_scope.active)
        return false;
    // Locating counts as a change by the user, so a remembered view still waiting is dropped and
    // does not move the map afterwards.
    viewChanged();
    m_tools.locating = true;
    m_tools.myLocationError.reset();
    emitChanged();
    return true;
}

void LiveMapScreenState::endLocating(std::optional<GeoPoint> point, std::optional<double> accuracy,
                                     std::optional<QString> error)
{
    if (m_released)
        return;
    m_tools.locating = false;
    // The error is replaced even by nothing, so a success clears the earlier message.
    m_tools.myLocationError = std::move(error);
    // Without a point the last position keeps its accuracy and time, so the three stay together.
    if (point) {
        m_tools.myLocation = point;
        m_tools.myLocationAccuracy = accuracy;
        m_tools.myLocationAtMs = m_services.clock->nowMs();
    }
    emitChanged();
}

} // namespace vantorel
