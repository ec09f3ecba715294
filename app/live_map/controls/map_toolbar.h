#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace vantorel {

/// What the map toolbar reads of the screen and the live controller when it is built.
struct MapToolbarInputs
{
    /// Account-wide favourites are available and the favourites-only scope is on.
    bool favouritesScope = false;
    bool assetsLoading = false;
    /// The controller's asset-id scope is set.
    bool assetSelection = false;
    bool focusedAsset = false;
    bool searchClient = false;
    bool connected = false;
    bool loading = false;
    bool switchingClient = false;
    bool needsClientSelection = false;
    bool hasError = false;
    bool preparedBootstrap = false;
    bool usesSidebar = true;
    bool fleetOpen = false;
    bool sidebarHidden = false;
    bool mapFocused = false;
    bool fleetCollapsed = false;
    bool satellite = false;
    bool preferencesError = false;
    bool loadingPreferences = false;
    int statusFilterCount = 0;
    /// A scope above the screen already shows the account sync indicator.
    bool syncIndicatorPresent = false;
};

enum class MapToolbarControl {
    fleetStatus,
    mapOptions,
    searchFleet,
    savedViews,
    connection,
    refresh,
    syncIndicator
};

/// One control of the toolbar as it is drawn now.
struct MapToolbarButton
{
    MapToolbarControl control = MapToolbarControl::refresh;
    /// Empty for the sync indicator, which is keyed by itself.
    QString key;
    QString icon;
    QString tooltip;
    bool enabled = true;
    /// The count badge; none drawn at 0.
    int badge = 0;
};

/// The sizes of the two presentations: docked in the tab strip, or in the map header.
struct MapToolbarMetrics
{
    int buttonSize = 48;
    int iconSize = 24;
    int dotBoxWidth = 48;
    int dotBoxHeight = 48;
};

inline constexpr int mapToolbarDotDiameter = 12;
inline constexpr int mapToolbarArrowSize = 14;
inline constexpr int mapToolbarDockedSpacing = 2;

MapToolbarMetrics mapToolbarMetrics(bool docked);
/// The toolbar's controls, in order, with the ones not shown now left out.
QList<MapToolbarButton> mapToolbarButtons(const MapToolbarInputs& inputs);
/// The connection indicator's text: the first rule that applies.
QString mapConnectionText(const MapToolbarInputs& inputs);
QColor mapConnectionDotColour(bool connected);
/// What accessibility services announce for the indicator.
QString mapConnectionAccessibleName(const QString& statusText);
/// The toolbar's foreground: docked over light content it is the dark ink, else the theme's.
QColor mapToolbarForeground(bool docked, bool dark, const QColor& themeInk);
/// The number on the badge: white over the light look, black otherwise.
QColor mapToolbarBadgeInk(bool docked, bool dark, bool lightTheme);

} // namespace vantorel
