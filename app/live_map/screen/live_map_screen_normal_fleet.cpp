// Live map screen: leaving a single-asset or asset-selection map for the live fleet.

#include "live_map/screen/live_map_screen_state.h"

#include "core/clock.h"
#include "live_map/client/live_map_controller.h"
#include "live_map/sync/map_favourites_controller.h"
#include "live_map/tools/native_map_tools.h"

#include <QPointer>

namespace vantorel {

// Takes the map out of a focused asset or an asset selection and back to the live fleet.
// releaseFocusedAsset() is the gate: it joins a release that is still running, or starts
// showNormalFleet() as the shared run if an asset is focused. showNormalFleet() resets the
// screen's own state and announces it, then has the live data drop its focus or selection, and
// last refreshes the stats and the view. After each wait it goes on only while the screen exists,
// is active and has not been released.
QCoro::Task<> LiveMapScreenState::releaseFocusedAsset()
{
    if (m_released)
        co_return;
    if (m_releasingFocusedAsset && !m_releasingFocusedAsset->isSettled()) {
        const OneShot<> running = *m_releasingFocusedAsset;
        co_await running;
        co_return;
    }
    if (!m_data->focusedAsset())
        co_return;
    // Every caller shares the one release that runs.
    const OneShot<> running = sharedRun<void>(m_releasingFocusedAsset, [this] { return showNormalFleet(); });
    co_await running;
}

QCoro::Task<> LiveMapScreenState::showNormalFleet()
{
    if (m_released)
        co_return;
    QPointer<LiveMapScreenState> self(this);
    // The screen may be destroyed during a co_await, so self is tested first: the members after it
    // are read through this, which must not be touched once self is null.
    const auto current = [&] { return self && !m_released && m_scope.active; };

    // The live fleet's view is remembered again; a pending one of the special map is not restored.
    if (m_saveTimer)
        m_saveTimer->stop();
    m_view.pendingView.reset();
    m_scope.launchedFocused = false;
    m_filters.fleetFilterGeneration.next();
    m_selection.fleetOrigin = {};
    m_selection.focusedAssetSelected = true;
    m_selection.immobilisationGeneration.next();
    m_selection.followGeneration.next();
    m_fleet.trailGeneration.next();
    m_scope.toolsScope.reset();
    m_mapTools->clearScope();
    m_measurement->close();
    m_circle->close();

    resetSelection();
    m_tools.placing = false;
    m_tools.placementPoint.reset();
    m_tools.layersPanelOpen = false;
    m_filters.siteFilterId.reset();
    m_filters.searchFilter.reset();
    m_filters.siteFilterClientId.reset();
    m_filters.treeNodeKey.reset();
    m_filters.treeNodeLabel.reset();
    m_filters.treeNodeContext.reset();
    const std::optional<LiveMapBootstrap>& bootstrap = m_data->preparedBootstrap();
    // A superuser, or an account with 2 or more clients, starts on the favourites; with one
    // client, or no bootstrap yet, the whole fleet shows.
    m_favourites.favouritesOnly = bootstrap && (bootstrap->isSuperuser || bootstrap->clients.size() >= 2);
    m_favourites.favouritesReturnView.reset();
    m_filters.search.clear();
    m_filters.statusFilter.clear();
    m_filters.powerFilter = QStringLiteral("all");
    m_filters.watchlistRules.clear();
    invalidateWatchlist();
    m_fleet.trailKey.reset();
    m_fleet.trailError.reset();
    m_fleet.trail.clear();
    m_fleet.trailLoading = false;
    m_view.cameraPlaced = false;
    m_fleet.candidatesRevision.reset();
    emitChanged();

    if (m_data->focusedAsset()) {
        // Started before the workspace view is published and awaited after it, so the publication
        // does not wait for the clearing to end.
        auto clearing = m_data->clearFocusedAsset();
        publishWorkspaceView();
        co_await clearing;
    } else if (m_data->assetIds()) {
        auto clearing = m_data->clearAssetSelection();
        publishWorkspaceView();
        co_await clearing;
    }
    if (!current())
        co_return;
    if (allClientFavourites() && !m_data->needsSignIn()) {
        m_data->pause();
        // Forced: references already loaded are read again, and a read already running is joined
        // and repeated once.
        auto reloading = loadAllFavouriteRefs(true);
        co_await reloading;
        if (!current())
            co_return;
        syncFavouritesController();
    }
    refreshStats();
    viewChanged();
    emitChanged();
}

} // namespace vantorel
