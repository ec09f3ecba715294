#pragma once

#include "live_map/controls/map_basemap_choice.h"
#include "live_map/controls/map_options_menu.h"

#include <QList>
#include <QString>

namespace vantorel {

enum class MapControlAction {
    focusMap,
    myLocation,
    goToPlace,
    removePin,
    layers,
    measure,
    fitAll,
    zoomIn,
    zoomOut
};

/// What the map controls read of the screen.
struct MapControlsInputs
{
    bool usesSidebar = true;
    bool mapFocused = false;
    bool locating = false;
    /// A temporary pin from the place search is shown.
    bool placeShown = false;
    bool layersPanelOpen = false;
    /// A measurement is active or finished.
    bool measurementShown = false;
};

/// One control of the map controls bar.
struct MapControlButton
{
    MapControlAction action = MapControlAction::fitAll;
    QString key;
    QString icon;
    /// A text button shows this instead of an icon.
    QString text;
    QString tooltip;
    bool enabled = true;
    bool selected = false;
    /// A spinner in place of the icon.
    bool busy = false;
};

QList<MapControlButton> mapControlButtons(const MapControlsInputs& inputs);

inline constexpr double mapMinZoom = 1;
inline constexpr double mapMaxZoom = 19;
double mapZoomedIn(double zoom);
double mapZoomedOut(double zoom);

/// One choice chip of the basemap picker.
struct MapBasemapChip
{
    QString key;
    QString label;
    bool selected = false;
    MapMenuAction action = MapMenuAction::provider;
    QString value;
};

/// The picker's provider row (Apple is never offered) and view row.
QList<MapBasemapChip> mapBasemapProviderChips(const MapBasemapChoice& basemap, bool googleConfigured);
QList<MapBasemapChip> mapBasemapViewChips(const MapBasemapChoice& basemap);

} // namespace vantorel
