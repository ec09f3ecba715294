#pragma once

#include "live_map/controls/map_basemap_choice.h"

#include <QList>
#include <QString>

namespace vantorel {

/// What an options menu entry does when it is activated.
enum class MapMenuAction {
    none,
    provider,
    imagery,
    mapboxStyle,
    circleSelection,
    layersPanel,
    measurement,
    savedViews,
    findMe,
    goToPlace,
    watchlist,
    density,
    arrangement,
    edgeSnapping,
    focusMap,
    resetPanels,
    streetView,
    fullScreen,
    keepAwake,
    zones,
    drawGeofence,
    alerts,
    deliveries,
    sites,
    shortcuts,
    attribution
};

enum class MapMenuEntryKind {
    heading,
    separator,
    /// A choice with a check mark at its end (providers, views, styles).
    choice,
    item
};

/// One entry of the options menu.
struct MapMenuEntry
{
    MapMenuEntryKind kind = MapMenuEntryKind::item;
    QString label;
    QString key;
    QString icon;
    bool enabled = true;
    bool checked = false;
    MapMenuAction action = MapMenuAction::none;
    /// The action's argument: a provider, style, density or arrangement name, or "true"/"false".
    QString value;
};

/// What the menu reads of the screen when it is built.
struct MapOptionsInputs
{
    MapBasemapChoice basemap;
    bool googleConfigured = false;
    /// A prepared bootstrap, no client switch and no preferences load.
    bool savedViewsEnabled = false;
    bool locating = false;
    bool usesSidebar = true;
    QString density = QStringLiteral("compact");
    bool mapFocused = false;
    bool edgeSnapping = false;
    bool keepAwake = false;
    bool keepAwakeBusy = false;
    bool supportsClientLayers = false;
    bool allClients = false;
    bool canManageGeofences = false;
    bool deliveriesCapable = false;
    bool sitesCapable = false;
};

/// The menu's entries, in order, with the ones not shown now left out.
QList<MapMenuEntry> mapOptionsEntries(const MapOptionsInputs& inputs);

/// The menu's size limits for a screen: its width, and the height past which it scrolls.
struct MapOptionsMenuSize
{
    double width = 0;
    double maxHeight = 0;
};
MapOptionsMenuSize mapOptionsMenuSize(double screenWidth, double screenHeight, double verticalSafeArea,
                                      double headerBottom);
/// The least height of an entry at a density.
double mapMenuEntryMinHeight(const QString& density);

} // namespace vantorel

namespace vantorel {

/// One row of the keyboard shortcuts dialog.
struct MapKeyboardShortcut
{
    QString keys;
    QString description;
};

const QList<MapKeyboardShortcut>& mapKeyboardShortcuts();

} // namespace vantorel

namespace vantorel {

/// The action's name as views and the screen pass it around ("provider", "layersPanel"…).
QString mapMenuActionName(MapMenuAction action);

} // namespace vantorel
