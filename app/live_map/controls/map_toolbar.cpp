/*
 * Turns one snapshot of screen and connection flags into what the toolbar draws: its controls in
 * order, the connection text and the colours. Nothing is kept between calls, so a caller asks
 * again when an input changes. The connection entry takes its tooltip from mapConnectionText with
 * the same snapshot.
 */
#include "live_map/controls/map_toolbar.h"

namespace vantorel {

MapToolbarMetrics mapToolbarMetrics(bool docked)
{
    if (docked)
        return {.buttonSize = 32, .iconSize = 20, .dotBoxWidth = 20, .dotBoxHeight = 32};
    // The defaults of MapToolbarMetrics are the header sizes, so changing them there changes the
    // undocked toolbar.
    return {};
}

QList<MapToolbarButton> mapToolbarButtons(const MapToolbarInputs& in)
{
    QList<MapToolbarButton> buttons;
    // With a sidebar the button appears only when the sidebar is hidden, the map is focused or the
    // fleet is collapsed, whatever fleetOpen says. Without one, fleetOpen alone decides.
    const bool fleetStatusShown =
        in.usesSidebar ? (in.sidebarHidden || in.mapFocused || in.fleetCollapsed) : !in.fleetOpen;
    if (fleetStatusShown)
        buttons.append({.control = MapToolbarControl::fleetStatus,
                        .key = QStringLiteral("map-status-filter"),
                        .icon = QStringLiteral("filter_list"),
                        .tooltip = QStringLiteral("Fleet status"),
                        .enabled = !in.switchingClient,
                        .badge = in.statusFilterCount});
    // An open fleet panel disables this button only without a sidebar.
    buttons.append({.control = MapToolbarControl::mapOptions,
                    .key = QStringLiteral("map-type-toggle"),
                    .icon = in.satellite ? QStringLiteral("satellite") : QStringLiteral("map"),
                    .tooltip = QStringLiteral("Map options"),
                    .enabled = !(in.fleetOpen && !in.usesSidebar) && !in.switchingClient});
    buttons.append({.control = MapToolbarControl::searchFleet,
                    .key = QStringLiteral("map-search-toggle"),
                    .icon = QStringLiteral("search"),
                    .tooltip = QStringLiteral("Search fleet"),
                    .enabled = !in.switchingClient});
    // A preferences error changes the icon but leaves the button enabled.
    buttons.append({.control = MapToolbarControl::savedViews,
                    .key = QStringLiteral("map-saved-views"),
                    .icon = in.preferencesError ? QStringLiteral("bookmark_remove") : QStringLiteral("bookmarks"),
                    .tooltip = QStringLiteral("Saved map views"),
                    .enabled = in.preparedBootstrap && !in.switchingClient && !in.loadingPreferences});
    // Never enabled, because this entry only reports: its tooltip carries the status text.
    buttons.append({.control = MapToolbarControl::connection,
                    .key = QStringLiteral("map-sync-status"),
                    .tooltip = mapConnectionText(in),
                    .enabled = false});
    buttons.append({.control = MapToolbarControl::refresh,
                    .key = QStringLiteral("map-refresh-assets"),
                    .icon = QStringLiteral("refresh"),
                    .tooltip = QStringLiteral("Refresh assets"),
                    .enabled = !in.loading});
    if (!in.syncIndicatorPresent)
        buttons.append({.control = MapToolbarControl::syncIndicator});
    return buttons;
}

QString mapConnectionText(const MapToolbarInputs& in)
{
    // The order of the tests matters. Favourites win even while disconnected, and a connected map
    // with a search client that is still loading falls past the "Filtered fleet" rule to "Live".
    if (in.favouritesScope)
        return in.assetsLoading ? QStringLiteral("Refreshing favourites")
                                : QStringLiteral("Favourites · refreshes every 15 seconds");
    if (in.assetSelection && in.connected)
        return QStringLiteral("Asset Control view · refreshes every 15 seconds");
    if (in.focusedAsset && in.connected)
        return QStringLiteral("Asset location · refreshes every 15 seconds");
    // Unlike the two rules above, this one does not ask for a connection.
    if (in.searchClient && !in.loading && !in.hasError)
        return QStringLiteral("Filtered fleet · refreshes every 15 seconds");
    if (in.connected)
        return QStringLiteral("Live");
    if (in.needsClientSelection)
        return QStringLiteral("Search fleet");
    if (in.switchingClient)
        return QStringLiteral("Loading client");
    return in.loading ? QStringLiteral("Connecting") : QStringLiteral("Reconnecting");
}

QColor mapConnectionDotColour(bool connected)
{
    return connected ? QColor::fromRgba(0xFF1E8449) : QColor::fromRgba(0xFFB9770E);
}

QString mapConnectionAccessibleName(const QString& statusText)
{
    return QStringLiteral("Live Map connection: ") + statusText;
}

QColor mapToolbarForeground(bool docked, bool dark, const QColor& themeInk)
{
    // Only docked over light content is the theme's ink replaced.
    return docked && !dark ? QColor::fromRgba(0xFF1C2733) : themeInk;
}

QColor mapToolbarBadgeInk(bool docked, bool dark, bool lightTheme)
{
    // Docked, the content's own look decides; in the header the app theme does, and dark is
    // ignored.
    const bool light = docked ? !dark : lightTheme;
    return light ? QColor(Qt::white) : QColor(Qt::black);
}

} // namespace vantorel
