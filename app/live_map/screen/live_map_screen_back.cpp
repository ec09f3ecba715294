// Live map screen: local back steps, leaving the map, what the tab shows of it.

#include "live_map/screen/live_map_screen_state.h"

#include "live_map/client/live_map_controller.h"

#include <QPointer>

#include <cmath>

namespace vantorel {

namespace {
// Three different back steps show this text, so handleLocalBack never matches on it and tells
// those steps apart by the selection and fleetOpen instead.
const QString backToMap = QStringLiteral("Back to map");
} // namespace

// The first size always counts as a change, because mapSize starts without a value. After that an
// equal size returns early, so repeated layout passes do not emit again.
void LiveMapScreenState::setMapSize(const QSizeF& size)
{
    if (m_released || (m_scope.mapSize && *m_scope.mapSize == size))
        return;
    m_scope.mapSize = size;
    emitChanged();
}

// NaN, infinite and negative values are dropped and the last good value stays. NaN needs its own
// test: it compares unequal to everything, so it would otherwise be stored and emitted on each
// call.
void LiveMapScreenState::setHeaderBottom(double bottom)
{
    if (m_released || !std::isfinite(bottom) || bottom < 0 || bottom == m_scope.headerBottom)
        return;
    m_scope.headerBottom = bottom;
    emitChanged();
}

// Before the first layout the map counts as wide.
LiveMapLayoutInputs LiveMapScreenState::layoutInputs() const
{
    LiveMapLayoutInputs in;
    // The default width is exactly the breakpoint. showAssetSidebar tests for a width below it, so
    // an unmeasured map passes as side by side there too.
    in.screen = m_scope.mapSize.value_or(QSizeF(live_map_layout::sideBySideBreakpoint, 800));
    in.selectedExists = selected().has_value();
    in.followed = followed().has_value();
    in.fleetOpen = m_selection.fleetOpen;
    in.sidebarCollapsed = m_view.sidebarCollapsed;
    in.mapFocused = m_view.mapFocused;
    in.chosenSidebarWidth = m_view.chosenSidebarWidth;
    in.chosenDetailsWidth = m_view.chosenDetailsWidth;
    in.headerBottom = m_scope.headerBottom;
    in.sheetExtent = m_selection.sheetExtent;
    return in;
}

// Nothing is cached here or in the layout queries below: each call gathers the inputs again, so
// the answer follows the state at that moment and there is no stored geometry to invalidate.
bool LiveMapScreenState::usesSidebar() const
{
    return live_map_layout::usesSidebar(layoutInputs());
}

bool LiveMapScreenState::sidebarVisible() const
{
    // Map focus hides every panel.
    return !m_view.mapFocused && live_map_layout::sidebarVisible(layoutInputs());
}

bool LiveMapScreenState::fleetPanelShown() const
{
    return fleetSheetMode() || sidebarVisible();
}

bool LiveMapScreenState::fleetSheetMode() const
{
    return live_map_layout::fleetSheetMode(layoutInputs());
}

bool LiveMapScreenState::showSidebarButtonShown() const
{
    return live_map_layout::showSidebarButtonShown(layoutInputs());
}

QRectF LiveMapScreenState::showSidebarButtonRect() const
{
    return live_map_layout::showSidebarButtonRect(layoutInputs());
}

// The open flag survives loading. A panel opened before the assets are loading again is hidden
// meanwhile and comes back without another tap.
bool LiveMapScreenState::layersPanelShown() const
{
    return m_tools.layersPanelOpen && !assetsLoading();
}

// The legend gives way to the layers panel and to a measurement, running or finished. With the
// fleet list open it stays only where the layout uses a sidebar.
bool LiveMapScreenState::legendPanelShown() const
{
    return m_view.layers.showLegend && !m_tools.layersPanelOpen && !m_tools.measurementActive
        && !m_tools.measurementFinished && !assetsLoading() && (!m_selection.fleetOpen || usesSidebar());
}

QRectF LiveMapScreenState::measurementPanelRect() const
{
    return live_map_layout::measurementPanelRect(layoutInputs());
}

QRectF LiveMapScreenState::layersPanelRect() const
{
    return live_map_layout::layersPanelRect(layoutInputs());
}

QRectF LiveMapScreenState::legendPanelRect() const
{
    return live_map_layout::legendPanelRect(layoutInputs());
}

// Works on a copy and hands it to setLayers, so the flag is not written into m_view behind that
// method's back.
void LiveMapScreenState::hideLegend()
{
    MapLayerSettings layers = m_view.layers;
    layers.showLegend = false;
    setLayers(layers);
}

bool LiveMapScreenState::detailsShown() const
{
    return !m_view.mapFocused && live_map_layout::detailsShown(layoutInputs());
}

// The wide layout's panels float where the person put them: the default rectangle is where
// they start.
QRectF LiveMapScreenState::floatingPanelRect(MapFloatingPanelKind kind, QRectF place) const
{
    const LiveMapLayoutInputs in = layoutInputs();
    // Outside the sidebar layout the panel keeps the rectangle the layout gave it, and positions
    // the person chose are not looked up.
    if (!live_map_layout::usesSidebar(in))
        return place;
    return m_panels->rectFor(kind, live_map_layout::panelBounds(in), place, QSizeF(280, 200), panelHeaderHeight());
}

QRectF LiveMapScreenState::fleetPanelRect() const
{
    return floatingPanelRect(MapFloatingPanelKind::Fleet, live_map_layout::fleetPanelRect(layoutInputs()));
}

QRectF LiveMapScreenState::detailsPanelRect() const
{
    return floatingPanelRect(MapFloatingPanelKind::Details, live_map_layout::detailsPanelRect(layoutInputs()));
}

// Any density other than "comfortable", an unknown one included, gets the smaller height.
double LiveMapScreenState::panelHeaderHeight() const
{
    return m_view.density == QLatin1String("comfortable") ? 44 : 36;
}

// Gathers the rectangles that hide part of the map and lets the layout turn them into padding.
// Without a sidebar layout the list stays empty and the padding comes from the layout inputs
// alone.
QMarginsF LiveMapScreenState::cameraPadding() const
{
    const LiveMapLayoutInputs in = layoutInputs();
    QList<QRectF> covered;
    if (usesSidebar()) {
        if (sidebarVisible())
            covered.append(fleetPanelRect());
        if (detailsShown())
            covered.append(detailsPanelRect());
        if (showSidebarButtonShown())
            covered.append(showSidebarButtonRect());
        // The tool panels and the floating controls bar where they are now: a marker fitted
        // under the bar is hidden by it.
        const auto coveredBy = [&](MapFloatingPanelKind kind, bool shown) {
            // A panel without a current rectangle adds nothing, even when its flag says it is
            // shown.
            if (const std::optional<QRectF> rect = m_panels->currentRect(kind); rect && shown)
                covered.append(*rect);
        };
        coveredBy(MapFloatingPanelKind::Layers, !m_view.mapFocused && layersPanelShown());
        coveredBy(MapFloatingPanelKind::Measurement, !m_view.mapFocused && m_measurement->visible());
        coveredBy(MapFloatingPanelKind::Legend, !m_view.mapFocused && legendPanelShown());
        // The controls bar counts once a bootstrap is prepared, also under map focus, which rules
        // out the three tool panels above.
        coveredBy(MapFloatingPanelKind::Controls, m_data->preparedBootstrap().has_value());
    }
    return live_map_layout::cameraPadding(in, covered);
}

// The order of these tests is the order in which back undoes things: the first match wins and each
// press undoes one step. With the search expanded in an open list over a selected asset, the first
// press closes the search, the next the list and a later one the details. handleLocalBack compares
// these texts, so a label changed here must be changed there as well.
std::optional<QString> LiveMapScreenState::persistentLocalBackLabel() const
{
    // Focus alone earns no step. Only a keyboard that takes up room on the screen, an inset above
    // 0, has something to hide.
    if (m_tools.searchFocused && m_tools.keyboardInset > 0)
        return QStringLiteral("Hide keyboard");
    if (m_selection.fleetSearchExpanded && (m_selection.fleetOpen || sidebarVisible()))
        return QStringLiteral("Close search");
    if (m_tools.placing)
        return QStringLiteral("Cancel placement");
    if (m_tools.circlePlacing || m_tools.circleDone)
        return QStringLiteral("Close circle selection");
    if (m_tools.measurementActive || m_tools.measurementFinished)
        return QStringLiteral("Close measurement");
    if (m_tools.layersPanelOpen)
        return QStringLiteral("Close map layers");
    if (m_selection.fleetOpen)
        return backToMap;
    // fleetOrigin holds the way back to where the asset was opened from. Without one the step just
    // closes the details.
    if (selected())
        return m_selection.fleetOrigin ? QStringLiteral("Back to assets") : backToMap;
    if (sidebarVisible() && !m_view.mapFocused)
        return backToMap;
    return std::nullopt;
}

// The options menu is tested here and not in the persistent label. publishBackAction passes the
// difference on: with nothing but the menu open the tab gets a label, but its local flag is false.
std::optional<QString> LiveMapScreenState::localBackLabel() const
{
    if (m_tools.mapMenuOpen)
        return QStringLiteral("Close map options");
    return persistentLocalBackLabel();
}

// Undoes the one step that localBackLabel names and returns true when the press was used up. False
// tells back() that it may leave the map.
QCoro::Task<bool> LiveMapScreenState::handleLocalBack()
{
    if (m_released || !m_scope.active || !m_scope.routeCurrent)
        co_return false;
    // A step may still be waiting on its origin. The second press is swallowed, since false here
    // would make back() leave the map in the middle of the step.
    if (m_scope.handlingBack)
        co_return true;
    const std::optional<QString> label = localBackLabel();
    if (!label)
        co_return false;
    QPointer<LiveMapScreenState> self(this);
    m_scope.handlingBack = true;
    try {
        if (*label == u"Close map options") {
            m_tools.mapMenuOpen = false;
        } else if (*label == u"Hide keyboard") {
            // Both values go, so the label cannot ask for the keyboard to be hidden again on the
            // next press.
            m_tools.searchFocused = false;
            m_tools.keyboardInset = 0;
        } else if (*label == u"Close search") {
            collapseFleetSearch();
        } else if (*label == u"Cancel placement") {
            m_tools.placing = false;
            m_tools.placementPoint.reset();
        } else if (*label == u"Close measurement") {
            // The tool and its flags are closed together. The label is made from the flags, so one
            // left set would offer the same step again and back would never get past it.
            m_measurement->close();
            m_tools.measurementActive = false;
            m_tools.measurementFinished = false;
        } else if (*label == u"Close circle selection") {
            m_circle->close();
            m_tools.circlePlacing = false;
            m_tools.circleDone = false;
        } else if (*label == u"Close map layers") {
            m_tools.layersPanelOpen = false;
        } else if (*label == u"Back to assets") {
            // The origin is moved out before it runs. The step is then not offered twice, and the
            // callable lives in this coroutine's frame for as long as the await lasts, even if the
            // screen state is destroyed.
            std::function<QCoro::Task<>()> origin = std::exchange(m_selection.fleetOrigin, {});
            co_await origin();
        } else if (selected() && !m_selection.fleetOpen) {
            // Reached for "Back to map" with an asset selected and the list closed. An open list
            // comes first and takes the branch below.
            closeDetails();
        } else {
            // closeSearch leaves sidebarCollapsed alone, so a layout with a sidebar has it
            // collapsed here as well.
            closeSearch();
            if (usesSidebar())
                hideFleetSidebar();
        }
    } catch (...) {
        // The state may have been destroyed during the await, so the flag is only touched while
        // self still points to it. Left set on a living state, it would swallow each later press.
        if (self)
            m_scope.handlingBack = false;
        throw;
    }
    // The press was used up even though the state is gone, so the answer is still true, and no
    // member may be touched from here on.
    if (!self)
        co_return true;
    m_scope.handlingBack = false;
    emitChanged();
    co_return true;
}

// Tries a local step first and leaves the map when there was none. An inactive screen that is
// still the current route has no local steps, so it leaves at once.
QCoro::Task<> LiveMapScreenState::back()
{
    if (m_released || !m_scope.routeCurrent)
        co_return;
    QPointer<LiveMapScreenState> self(this);
    const bool handled = co_await handleLocalBack();
    // Everything is tested again after the await: the step may have destroyed or released the
    // state, or the route may have changed, and then there is no map left to leave.
    if (!handled && self && !m_released && m_scope.routeCurrent)
        leaveMap();
}

// The tab's own back comes first and onExit is the fallback. With neither set nothing happens.
void LiveMapScreenState::leaveMap()
{
    if (m_tabScope)
        m_tabScope->back();
    else if (m_inputs.onExit)
        m_inputs.onExit();
}

// Closes the list and its search but keeps the selected asset, so its details can still be the
// next back step.
void LiveMapScreenState::closeSearch()
{
    m_tools.searchFocused = false;
    m_selection.fleetOpen = false;
    m_selection.fleetSearchExpanded = false;
    // The candidates are kept per filter generation: the listed set is one of the filters.
    if (std::exchange(m_selection.listedAssetIds, std::nullopt))
        m_filters.fleetFilterGeneration.next();
    if (m_selection.selectedId)
        m_selection.sheetExtent = 0.54;
    recentreFollowed();
    emitChanged();
}

void LiveMapScreenState::closeDetails()
{
    // A map opened for one asset goes back to the live fleet; the release runs on by itself.
    releaseFocusedAsset();
    // An origin belongs to the asset it was set for. Kept, it would label the back step of the
    // next selected asset "Back to assets".
    m_selection.fleetOrigin = {};
    // Tokens taken from this generation for the closed asset stop being current.
    m_selection.immobilisationGeneration.next();
    m_selection.selectedId.reset();
    recentreFollowed();
    loadTrail();
    emitChanged();
}

// Only the search field folds up. fleetOpen is kept, so the list stays and closing it is a step of
// its own.
void LiveMapScreenState::collapseFleetSearch()
{
    m_tools.searchFocused = false;
    m_selection.fleetSearchExpanded = false;
    emitChanged();
}

void LiveMapScreenState::hideFleetSidebar()
{
    m_tools.searchFocused = false;
    m_selection.fleetSearchExpanded = false;
    m_view.sidebarCollapsed = true;
    m_selection.fleetOpen = false;
    // sidebarCollapsed is part of m_view, so viewChanged is called besides emitChanged.
    // collapseFleetSearch changes no view setting and only emits.
    viewChanged();
    emitChanged();
}

void LiveMapScreenState::showAssetSidebar()
{
    if (m_released || !showSidebarButtonShown())
        return;
    // A map opened for one asset goes back to the live fleet; the release runs on by itself.
    releaseFocusedAsset();
    m_view.sidebarCollapsed = false;
    // Below side by side a selected asset's details take the sidebar's place.
    if (m_selection.selectedId && layoutInputs().screen.width() < live_map_layout::sideBySideBreakpoint)
        closeDetails();
    viewChanged();
    emitChanged();
}

void LiveMapScreenState::setTabScope(std::shared_ptr<const NativeWorkspaceTabScope> scope)
{
    if (scope == m_tabScope)
        return;
    m_tabScope = std::move(scope);
    // What was published describes the old tab and the new one has been told nothing. With the
    // record cleared, the next publishBackAction sends any label there is, even the same one as
    // before.
    m_scope.publishedBackLabel.reset();
    m_scope.publishedBackLocal = false;
    emitChanged();
}

void LiveMapScreenState::setRouteCurrent(bool current)
{
    if (m_scope.routeCurrent == current)
        return;
    m_scope.routeCurrent = current;
    emitChanged();
}

// Tells the tab which back step the map offers. The call to the tab waits until after the frame,
// and several changes within one frame lead to at most one call.
void LiveMapScreenState::publishBackAction()
{
    if (!m_tabScope || m_scope.backPublishScheduled)
        return;
    // Evaluated now and again after the frame, so the tab gets the state of that later moment. A
    // screen that is inactive or not the current route offers no label.
    const auto wanted = [this] {
        const bool shown = m_scope.active && m_scope.routeCurrent;
        return std::pair(shown ? localBackLabel() : std::nullopt, shown && persistentLocalBackLabel().has_value());
    };
    const auto [label, local] = wanted();
    if (label == m_scope.publishedBackLabel && local == m_scope.publishedBackLocal)
        return;
    m_scope.backPublishScheduled = true;
    afterFrame([this, wanted] {
        // Cleared before the early returns below. Otherwise one skipped publication would block
        // all later ones.
        m_scope.backPublishScheduled = false;
        if (m_released)
            return;
        const auto [nowLabel, nowLocal] = wanted();
        // Opened and closed again within the frame: the tab already shows this.
        if (nowLabel == m_scope.publishedBackLabel && nowLocal == m_scope.publishedBackLocal)
            return;
        m_scope.publishedBackLabel = nowLabel;
        m_scope.publishedBackLocal = nowLocal;
        if (!m_tabScope)
            return;
        // Without a label the registered action is taken back, so the tab does not keep a button
        // for a step that is already done.
        if (nowLabel)
            m_tabScope->registerBackAction(NativeWorkspaceBackAction{*nowLabel, m_localBackCallback, nowLocal});
        else
            m_tabScope->registerBackAction(std::nullopt);
    });
}

// The narrowest scope is named first: a chosen set of assets, then favourites, all clients, one
// client. A set of 12 assets without a label of its own reads "Asset Control · 12 assets".
QString LiveMapScreenState::mapScopeLabel() const
{
    if (assetSelectionActive())
        return m_inputs.assetSetLabel.value_or(QStringLiteral("Asset Control")) + QStringLiteral(" · ")
            + QString::number(m_data->assetIds()->size()) + QStringLiteral(" assets");
    if (allClientFavourites())
        return QStringLiteral("Favourites · All clients");
    if (m_data->showingAllClients())
        return QStringLiteral("All assets · All clients");
    if (const std::optional<LiveMapClient> client = m_data->selectedClient())
        return client->name;
    const std::optional<LiveMapBootstrap>& bootstrap = m_data->preparedBootstrap();
    // When there is no choice of client and the account has just one, its name is shown although
    // none was selected.
    if (!canChooseClient() && bootstrap && bootstrap->clients.size() == 1)
        return bootstrap->clients.first().name;
    return QStringLiteral("Live Map");
}

// ---- transient states ------------------------------------------------------------------------

void LiveMapScreenState::setMapMenuOpen(bool open)
{
    if (m_tools.mapMenuOpen != open) {
        m_tools.mapMenuOpen = open;
        emitChanged();
    }
}

void LiveMapScreenState::setSearchFocus(bool focused, double keyboardInset)
{
    m_tools.searchFocused = focused;
    // Losing focus always sets the inset to 0, whatever the caller passed, so no "Hide keyboard"
    // step is left behind.
    m_tools.keyboardInset = focused ? keyboardInset : 0;
    emitChanged();
}

void LiveMapScreenState::setFleetSearchExpanded(bool expanded)
{
    if (m_selection.fleetSearchExpanded != expanded) {
        m_selection.fleetSearchExpanded = expanded;
        emitChanged();
    }
}

void LiveMapScreenState::setFleetOpen(bool open)
{
    if (m_selection.fleetOpen != open) {
        m_selection.fleetOpen = open;
        emitChanged();
    }
}

// Ending placement drops the first tap, so the next placement begins with a new centre.
void LiveMapScreenState::setPlacing(bool placing)
{
    m_tools.placing = placing;
    if (!placing)
        m_tools.placementPoint.reset();
    emitChanged();
}

// Sets the flags only and does not touch m_circle. The back step closes the tool and clears the
// flags together. setMeasurement below works the same way for m_measurement.
void LiveMapScreenState::setCircleSelection(bool placing, bool done)
{
    m_tools.circlePlacing = placing;
    m_tools.circleDone = done;
    emitChanged();
}

void LiveMapScreenState::setMeasurement(bool active, bool finished)
{
    m_tools.measurementActive = active;
    m_tools.measurementFinished = finished;
    emitChanged();
}

void LiveMapScreenState::setLayersPanelOpen(bool open)
{
    if (m_tools.layersPanelOpen != open) {
        m_tools.layersPanelOpen = open;
        emitChanged();
    }
}

} // namespace vantorel
