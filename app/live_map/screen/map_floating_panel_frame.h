#pragma once

#include "live_map/screen/map_floating_panel_controller.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace vantorel::map_floating_panel_frame {

/// The size of the panels' icon buttons: 48 with large controls, else 36 compact, 44 comfortable.
double buttonExtent(bool largeControls, bool compactDensity);
/// The header is never lower than a button.
double effectiveHeaderHeight(double headerHeight, double buttonExtent);

/// Which header buttons fit a panel `width` wide, and how wide the title area and the
/// accessory are. Options and close always show.
struct HeaderFit
{
    bool lockShown = true;
    bool collapseShown = true;
    double titleWidth = 0;
    double accessoryWidth = 0;

    int buttonCount() const { return 2 + (lockShown ? 1 : 0) + (collapseShown ? 1 : 0); }
    friend bool operator==(const HeaderFit&, const HeaderFit&) = default;
};
/// Without an accessory the title needs max(64, 50 × text scale); with one (`accessoryWidth`),
/// the title text's width plus 28, at least 64.
HeaderFit fitHeader(double width, double buttonExtent, double textScale, std::optional<double> accessoryWidth,
                    double titleTextWidth);

QString collapseTooltip(const QString& title, bool collapsed);
QString lockTooltip(const QString& title, bool locked);

/// One entry of a panel's options menu; a divider has no text.
struct MenuEntry
{
    QString text;
    QString value;
    bool divider() const { return text.isEmpty(); }
    friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
};
/// The options menu: the header actions that did not fit, docking, reset and, for the fleet
/// panel, hiding the sidebar.
QList<MenuEntry> optionsMenu(const QString& title, const HeaderFit& fit, bool collapsed, bool locked, bool canHide);

/// One resize grip, in the panel's coordinates.
struct Grip
{
    MapFloatingPanelResizeEdge edge;
    QRectF rect;
    friend bool operator==(const Grip&, const Grip&) = default;
};
/// The eight grips; none while locked or collapsed, or when the header fills the panel.
QList<Grip> resizeGrips(QSizeF panel, double headerHeight, bool largeControls, bool locked, bool collapsed);

/// The floating controls bar's size from its measured content (none before the first
/// measurement); empty when the bounds are not usable.
QSizeF controlsBarSize(const QRectF& bounds, const QRectF& defaultRect, std::optional<QSizeF> measured,
                       double buttonExtent);
/// Whether a new measurement replaces the stored one (and the bar is laid out again).
bool remeasures(std::optional<QSizeF> stored, QSizeF measured);

} // namespace vantorel::map_floating_panel_frame
