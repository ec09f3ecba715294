#pragma once

#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace vantorel {

/// What the live map's arrangement depends on: sizes, safe area and the screen's state.
struct LiveMapLayoutInputs
{
    /// The screen's size.
    QSizeF screen;
    /// The map area's size as last laid out; empty: the screen's.
    QSizeF mapArea;
    QMarginsF safeArea;
    /// A selected asset that the map has.
    bool selectedExists = false;
    bool followed = false;
    bool fleetOpen = false;
    bool sidebarCollapsed = false;
    bool mapFocused = false;
    std::optional<double> chosenSidebarWidth;
    std::optional<double> chosenDetailsWidth;
    /// The toolbar's bottom edge as last measured.
    double headerBottom = 180;
    /// How much of the height the narrow layout's details sheet takes.
    double sheetExtent = 0.54;
    bool controlsOnLeft = false;
    bool landscape = false;
};

/// The live map's arrangement by width: below 720 the narrow layout (the fleet list over the
/// whole map, details in a bottom sheet), from 720 floating panels beside the map, from 1100 the
/// fleet list and the details side by side. Pure functions of the inputs, so a table shows each
/// breakpoint.
namespace live_map_layout {

inline constexpr double sidebarBreakpoint = 720;
inline constexpr double sideBySideBreakpoint = 1100;

QSizeF mapArea(const LiveMapLayoutInputs& in);
bool usesSidebar(const LiveMapLayoutInputs& in);
bool sidebarVisible(const LiveMapLayoutInputs& in);
/// The narrow layout with the fleet list open.
bool fleetSheetMode(const LiveMapLayoutInputs& in);
/// The details show: as a panel or, in the narrow layout, as a sheet.
bool detailsShown(const LiveMapLayoutInputs& in);
bool detailsSheetShown(const LiveMapLayoutInputs& in);
/// The "Show asset sidebar" button: the wide layouts while the sidebar is hidden, unless the map
/// is focused (every panel hidden).
bool showSidebarButtonShown(const LiveMapLayoutInputs& in);
/// The button's panel, below the toolbar on the left.
QRectF showSidebarButtonRect(const LiveMapLayoutInputs& in);
double maxPanelWidth(const LiveMapLayoutInputs& in);
double sidebarWidth(const LiveMapLayoutInputs& in);
double detailsWidth(const LiveMapLayoutInputs& in);
/// The room the fleet panel takes on the left, and the details panel on the right.
double sidebarInset(const LiveMapLayoutInputs& in);
double inspectorInset(const LiveMapLayoutInputs& in);
/// Where the side panels may lie (and where their default rectangles are built).
QRectF panelBounds(const LiveMapLayoutInputs& in);
/// The fleet panel's and the details panel's place before the person moves them.
QRectF fleetPanelRect(const LiveMapLayoutInputs& in);
QRectF detailsPanelRect(const LiveMapLayoutInputs& in);
/// Where the measurement, map layers and legend panels start: the measurement's and the layers'
/// below the toolbar on the left, the legend at the bottom left, each beside the side panels in
/// the wide layouts and no larger than the room left.
QRectF measurementPanelRect(const LiveMapLayoutInputs& in);
QRectF layersPanelRect(const LiveMapLayoutInputs& in);
QRectF legendPanelRect(const LiveMapLayoutInputs& in);
/// What the camera keeps free when it fits or centres; `covered` are the rectangles of the
/// panels, banners and controls over the map (used by the wide layouts).
QMarginsF cameraPadding(const LiveMapLayoutInputs& in, const QList<QRectF>& covered);

} // namespace live_map_layout

/// The floating controls' first place: at the top right of the largest free part of the map.
QRectF mapFloatingControlsRect(const QRectF& bounds, const QRectF& freeArea, bool pinShown);

} // namespace vantorel
