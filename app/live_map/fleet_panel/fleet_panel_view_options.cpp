// The narrow layout's fleet header and its "View options" sheet, with what each choice asks of
// the screen.

#include "live_map/client/live_map_controller.h"
#include "live_map/fleet_panel/fleet_panel_state.h"

#include <QVariantMap>

namespace vantorel {

// True as soon as one view choice differs from the plain list: favourites, the tree, a running
// selection, a grouping other than category or a sort other than reference. A sort name that
// fromName() doesn't know counts as reference, so it doesn't light the badge.
bool FleetPanelState::viewOptionsBadge() const
{
    if (!m_screen)
        return false;
    const LiveMapScreenFilters& filters = m_screen->filters();
    return m_screen->favourites().favouritesOnly || filters.fleetTree || m_screen->selection().selecting
        || MapAssetGrouping::fromWire(filters.grouping) != MapAssetGrouping::category
        || MapAssetSort::fromName(filters.assetSort).value_or(MapAssetSort::reference) != MapAssetSort::reference;
}

bool FleetPanelState::fleetSearchOpen() const
{
    return m_screen && m_screen->selection().fleetSearchExpanded;
}

// The view passes the label widths it has measured, because the layout depends on them as well as
// on the screen's width. The result goes back as a map with fixed keys that the view reads by
// name.
QVariantMap FleetPanelState::mobileHeaderLayout(double width, double assetsLabelWidth, double statusLabelWidth) const
{
    const MapMobileFleetHeaderLayout layout =
        MapMobileFleetHeaderLayout::forWidth(width, assetsLabelWidth, statusLabelWidth);
    return {{QStringLiteral("padding"), layout.padding},
            {QStringLiteral("tabLabels"), layout.tabLabels},
            {QStringLiteral("assetsTabWidth"), layout.assetsTabWidth},
            {QStringLiteral("statusTabWidth"), layout.statusTabWidth}};
}

bool FleetPanelState::scopePillsWrap(double width, double allAssetsLabelWidth, double favouritesLabelWidth) const
{
    return mapFleetScopePillsWrap(width, allAssetsLabelWidth, favouritesLabelWidth);
}

void FleetPanelState::openFleetSearch()
{
    if (m_screen)
        m_screen->openSearch(false);
}

void FleetPanelState::closeFleetPanel()
{
    if (m_screen)
        m_screen->closeSearch();
}

void FleetPanelState::closeViewOptions()
{
    // The closed sheet's state stays until the next opens, so its view never sees it go.
    if (!m_viewOptionsOpen)
        return;
    m_viewOptionsOpen = false;
    emit viewOptionsChanged();
}

// Builds a fresh sheet state each time. The values in the config are a snapshot taken now, while
// the callbacks read the live panel when they run.
void FleetPanelState::openViewOptions()
{
    if (!m_screen)
        return;
    LiveMapScreenState& screen = *m_screen;
    screen.setSearchFocus(false);
    // The callbacks outlive this call, so they hold a guarded pointer that turns null when the
    // panel is destroyed.
    QPointer<FleetPanelState> self(this);
    // The entries that act on the fleet close the sheet first.
    const auto closing = [self](std::function<void()> run) {
        return [self, action = std::move(run)] {
            if (!self)
                return;
            self->closeViewOptions();
            action();
        };
    };
    MapFleetViewOptionsConfig config;
    config.favouritesOnly = favouritesOnly();
    config.favouritesAcrossClients = screen.allClientFavourites();
    // The captured `self` is used only before the co_await; nothing of the panel is touched once
    // the task resumes.
    config.onFavourites = [self](bool on) -> QCoro::Task<> {
        if (!self || !self->m_screen)
            co_return;
        QPointer<LiveMapScreenState> owner(self->m_screen);
        self->closeViewOptions();
        auto applying = owner->setFavouritesOnly(on);
        co_await applying;
    };
    config.allAssetsSelected = allAssetsSelected();
    config.onAllAssets = [self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        self->closeViewOptions();
        auto showing = self->showAllAssetsTask();
        co_await showing;
    };
    config.fleetTree = showTree();
    // Unlike the closing entries, this one leaves the sheet open, as do grouping and sort below.
    config.onView = [self](bool tree) {
        if (!self)
            return;
        self->setStatsMode(false);
        self->setFleetTree(tree);
    };
    config.selecting = selecting();
    config.onSelection = closing([self] {
        if (!self)
            return;
        // Flips the state found at the tap, not the `selecting` value stored when the sheet
        // opened.
        self->setSelecting(!self->selecting());
        self->setStatsMode(false);
    });
    config.grouping = MapAssetGrouping::fromWire(screen.filters().grouping);
    config.onGrouping = [self](MapAssetGrouping grouping) {
        if (!self)
            return;
        self->setGrouping(grouping.wireName());
    };
    // Uses the same fallback as the badge, so an unknown name shows as reference here and leaves
    // the badge unlit there.
    config.sort = MapAssetSort::fromName(screen.filters().assetSort).value_or(MapAssetSort::reference);
    config.onSort = [self](MapAssetSort sort) {
        if (self)
            self->setAssetSort(sort.wireName());
    };
    config.onBackToMap = closing([self] {
        if (self && self->m_screen)
            self->m_screen->closeSearch();
    });
    config.onRefreshFleet = closing([self] {
        if (self)
            emit self->fleetRefreshRequested();
    });
    config.onMapOptions = closing([self] {
        if (!self || !self->m_screen)
            return;
        self->m_screen->closeSearch();
        emit self->mapOptionsRequested();
    });
    config.onSavedViews = closing([self] {
        if (self)
            emit self->savedViewsRequested();
    });
    const LiveMapController& data = screen.data();
    // The first match wins: all clients hides the connection state, and a live connection reads
    // "Live" even if an error is still set.
    config.fleetStatusLine = data.showingAllClients() ? QStringLiteral("All clients · refreshes every 15 seconds")
        : data.connected()                            ? QStringLiteral("Live")
        : data.error()                                ? QStringLiteral("Reconnect to update your fleet")
                                                      : QStringLiteral("Connecting…");
    // While a location request is running the callback stays empty, so the sheet gets no refresh
    // action.
    if (!screen.tools().locating)
        config.onRefreshLocation = [self] {
            if (self && self->m_screen)
                self->m_screen->requestMyLocation();
        };
    config.locationLine = distanceLocationLines(false).join(u'\n');
    // The previous sheet state is deleted from the event loop, not here, since a view may still be
    // using it.
    if (m_viewOptions)
        m_viewOptions->deleteLater();
    m_viewOptions = new MapFleetViewOptionsState(std::move(config), this);
    // Both members are set before the signal, so handlers find the new sheet already in place.
    m_viewOptionsOpen = true;
    emit viewOptionsChanged();
}

} // namespace vantorel
