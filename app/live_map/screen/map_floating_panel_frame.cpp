/*
 * Computes the numbers behind a panel's frame from plain sizes and flags: which header buttons
 * fit, what the options menu lists, where the resize grips lie and how big the controls bar is.
 * The functions keep no state, so equal arguments give equal results. The fit from fitHeader goes
 * into optionsMenu, which lists the actions whose buttons were dropped.
 */
#include "live_map/screen/map_floating_panel_frame.h"

#include <algorithm>
#include <cmath>

namespace vantorel::map_floating_panel_frame {

double buttonExtent(bool largeControls, bool compactDensity)
{
    if (largeControls)
        return 48;
    return compactDensity ? 36 : 44;
}

double effectiveHeaderHeight(double headerHeight, double buttonExtent)
{
    return std::max(headerHeight, buttonExtent);
}

HeaderFit fitHeader(double width, double f, double textScale, std::optional<double> accessoryWidth,
                    double titleTextWidth)
{
    HeaderFit fit;
    const double w = width;
    if (!accessoryWidth) {
        const double title = std::max(64.0, 50 * textScale);
        // Lock gives way before collapse. With f 44 and text scale 1 the title is 64, so lock
        // needs a width of 240 and collapse, once lock is gone, 196; at 220 three buttons stay and
        // the title gets 88.
        fit.lockShown = !(4 * f + title > w);
        fit.collapseShown = !(w < title + (fit.lockShown ? 4 : 3) * f);
        fit.titleWidth = std::max(0.0, w - f * fit.buttonCount());
        return fit;
    }
    const double title = std::min(std::max(64.0, titleTextWidth + 28), std::max(0.0, w - 4 * f - 8));
    const double wanted = std::max(2 * f, *accessoryWidth);
    fit.lockShown = !(w < 4 * f + title + wanted + 8);
    fit.collapseShown = !(w < title + wanted + 8 + (fit.lockShown ? 4 : 3) * f);
    const double buttons = f * fit.buttonCount();
    fit.accessoryWidth = std::min(wanted, std::max(0.0, w - title - buttons - 8));
    // The title aims for half of what the accessory leaves, cut so that the buttons still fit. For
    // width 400, f 44, title text 72 and accessory 60: title 100, wanted 88, four buttons 176, so
    // 156 is cut to 128. The inner max keeps the upper limit from falling below the lower one,
    // which std::clamp requires.
    fit.titleWidth =
        std::clamp((w - fit.accessoryWidth) / 2, title, std::max(title, w - buttons - 8 - fit.accessoryWidth));
    return fit;
}

QString collapseTooltip(const QString& title, bool collapsed)
{
    return (collapsed ? QStringLiteral("Expand ") : QStringLiteral("Collapse ")) + title + QStringLiteral(" panel");
}

QString lockTooltip(const QString& title, bool locked)
{
    return (locked ? QStringLiteral("Unlock ") : QStringLiteral("Lock ")) + title + QStringLiteral(" panel");
}

QList<MenuEntry> optionsMenu(const QString& title, const HeaderFit& fit, bool collapsed, bool locked, bool canHide)
{
    QList<MenuEntry> entries;
    if (!fit.collapseShown)
        entries.append({collapseTooltip(title, collapsed), QStringLiteral("collapse")});
    if (!fit.lockShown)
        entries.append({lockTooltip(title, locked), QStringLiteral("lock")});
    // The first divider appears only when a dropped action stands above it.
    if (!entries.isEmpty())
        entries.append(MenuEntry{});
    entries.append({QStringLiteral("Dock left"), QStringLiteral("left")});
    entries.append({QStringLiteral("Dock right"), QStringLiteral("right")});
    entries.append(MenuEntry{});
    entries.append({QStringLiteral("Reset panel"), QStringLiteral("reset")});
    if (canHide) {
        entries.append(MenuEntry{});
        entries.append({QStringLiteral("Hide asset sidebar"), QStringLiteral("hide")});
    }
    return entries;
}

QList<Grip> resizeGrips(QSizeF panel, double headerHeight, bool largeControls, bool locked, bool collapsed)
{
    if (locked || collapsed || !(headerHeight < panel.height()))
        return {};
    const double w = panel.width();
    const double h = panel.height();
    // Half the shorter side caps the corner grips, so that opposite corners cannot overlap.
    const double s = std::min(w, h) / 2;
    const double a = largeControls ? std::min({24.0, headerHeight / 2, s}) : std::min(16.0, s);
    const double b = largeControls ? std::min(48.0, s) : std::min(16.0, s);
    const double t = largeControls ? 10 : 6;
    using Edge = MapFloatingPanelResizeEdge;
    // Each side strip runs between its two corner grips. A 300 by 200 panel with large controls
    // and a 44 header has a 22, b 48 and t 10, so the left strip covers y from 22 to 152.
    return {
        {Edge::left, QRectF(0, a, t, h - a - b)},   {Edge::right, QRectF(w - t, a, t, h - a - b)},
        {Edge::top, QRectF(a, 0, w - 2 * a, t)},    {Edge::bottom, QRectF(b, h - t, w - 2 * b, t)},
        {Edge::topLeft, QRectF(0, 0, a, a)},        {Edge::topRight, QRectF(w - a, 0, a, a)},
        {Edge::bottomLeft, QRectF(0, h - b, b, b)}, {Edge::corner, QRectF(w - b, h - b, b, b)},
    };
}

QSizeF controlsBarSize(const QRectF& bounds, const QRectF& defaultRect, std::optional<QSizeF> measured,
                       double buttonExtent)
{
    const auto finite = [](double v) { return std::isfinite(v); };
    if (!finite(bounds.x()) || !finite(bounds.y()) || !finite(bounds.width()) || !finite(bounds.height())
        || bounds.width() <= 0 || bounds.height() <= 0)
        return {};
    // Bounds narrower than 240 lower the floor with them, which keeps the clamp's limits in order.
    const double floor = std::min(240.0, bounds.width());
    const double limit = std::clamp(defaultRect.width(), floor, bounds.width());
    const double width = std::max(std::min(measured ? measured->width() : limit, limit), std::min(240.0, limit));
    const double height = std::min(measured ? measured->height() : buttonExtent, bounds.height());
    return {width, height};
}

bool remeasures(std::optional<QSizeF> stored, QSizeF measured)
{
    const double w = std::ceil(measured.width());
    const double h = measured.height();
    if (!std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0)
        return false;
    // The width is compared exactly with the rounded-up one, so the stored size must hold a
    // rounded-up width too. Stored 320 by 44 against measured 319.4 by 44.3 counts as unchanged.
    return !stored || std::abs(stored->height() - h) > 0.5 || stored->width() != w;
}

} // namespace vantorel::map_floating_panel_frame
