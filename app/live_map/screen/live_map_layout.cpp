/*
 * Works out which live map panels show, how wide they are and where they lie, purely from one
 * LiveMapLayoutInputs. The visibility tests feed the insets, and the insets and clamped widths
 * feed the tool panel rectangles, so a changed test moves several panels at once. Breakpoints are
 * compared with the screen's width, whereas panel rectangles are measured in mapArea().
 * cameraPadding() turns the result into the margins that a camera fit keeps free.
 */
#include "live_map/screen/live_map_layout.h"

#include "live_map/screen/map_visible_area.h"

#include <algorithm>

namespace vantorel::live_map_layout {

QSizeF mapArea(const LiveMapLayoutInputs& in)
{
    return in.mapArea.isEmpty() ? in.screen : in.mapArea;
}

bool usesSidebar(const LiveMapLayoutInputs& in)
{
    return in.screen.width() >= sidebarBreakpoint;
}

bool sidebarVisible(const LiveMapLayoutInputs& in)
{
    if (!usesSidebar(in) || in.sidebarCollapsed)
        return false;
    // Below side by side the details take the fleet list's place until the list is opened.
    if (in.selectedExists && in.screen.width() < sideBySideBreakpoint)
        return in.fleetOpen;
    return true;
}

bool fleetSheetMode(const LiveMapLayoutInputs& in)
{
    return !usesSidebar(in) && in.fleetOpen;
}

bool detailsShown(const LiveMapLayoutInputs& in)
{
    if (!in.selectedExists)
        return false;
    // Below 1100 the list and the details exclude each other: at 900 wide with the list open this
    // is false, while at 1200 both can show.
    return !in.fleetOpen || (usesSidebar(in) && in.screen.width() >= sideBySideBreakpoint);
}

bool detailsSheetShown(const LiveMapLayoutInputs& in)
{
    return !usesSidebar(in) && !in.fleetOpen && in.selectedExists;
}

bool showSidebarButtonShown(const LiveMapLayoutInputs& in)
{
    return usesSidebar(in) && !in.mapFocused && !sidebarVisible(in);
}

QRectF showSidebarButtonRect(const LiveMapLayoutInputs& in)
{
    if (!showSidebarButtonShown(in))
        return {};
    // A 40 px icon button in a panel with 4 px of room round it.
    return QRectF(in.safeArea.left() + 12, in.headerBottom + 8, 48, 48);
}

double maxPanelWidth(const LiveMapLayoutInputs& in)
{
    // Side by side, 328 px are held back before the rest is halved: a 1100 wide screen allows 386
    // a panel, and at 1600 the 636 is cut to 600. The result never falls below 280, which keeps
    // the bounds of the callers' std::clamp in order.
    const double width = in.screen.width();
    if (in.selectedExists && width >= sideBySideBreakpoint)
        return std::clamp((width - 328) / 2, 280.0, 600.0);
    return std::clamp(width - 160, 280.0, 600.0);
}

double sidebarWidth(const LiveMapLayoutInputs& in)
{
    // The default is 30% of the screen within 320 to 420, so 360 at 1200 wide. A chosen width
    // skips that range but not the second clamp: with an asset selected at 1200, a chosen 500
    // becomes 436.
    const double wanted = in.chosenSidebarWidth.value_or(std::clamp(0.3 * in.screen.width(), 320.0, 420.0));
    return std::clamp(wanted, 280.0, maxPanelWidth(in));
}

double detailsWidth(const LiveMapLayoutInputs& in)
{
    return std::clamp(in.chosenDetailsWidth.value_or(360.0), 280.0, maxPanelWidth(in));
}

double sidebarInset(const LiveMapLayoutInputs& in)
{
    if (in.mapFocused || !sidebarVisible(in))
        return 0;
    // fleetPanelRect() starts 12 px in from the safe area, so the 24 leaves another 12 px free
    // beyond the panel: a 360 wide sidebar ends at 372 and the inset is 384.
    return sidebarWidth(in) + 24 + in.safeArea.left();
}

double inspectorInset(const LiveMapLayoutInputs& in)
{
    // The narrow layout gives 0 even with details showing, since its sheet takes height and no
    // width.
    if (in.mapFocused || !usesSidebar(in) || !in.selectedExists
        || (in.fleetOpen && in.screen.width() < sideBySideBreakpoint))
        return 0;
    return detailsWidth(in) + 24 + in.safeArea.right();
}

QRectF panelBounds(const LiveMapLayoutInputs& in)
{
    const QSizeF s = mapArea(in);
    const QMarginsF& p = in.safeArea;
    // The limits keep the rectangle at least a pixel each way on a tiny map: at 100 high with the
    // toolbar ending at 180, top is 40 and not 188, and bottom is 52.
    const double top = std::min(in.headerBottom + 8, s.height() - 60);
    const double left = p.left() + 12;
    const double right = std::max(p.left() + 13, s.width() - 12 - p.right());
    const double bottom = std::max(top + 1, s.height() - 48 - p.bottom());
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QRectF fleetPanelRect(const LiveMapLayoutInputs& in)
{
    const QSizeF s = mapArea(in);
    const QMarginsF& p = in.safeArea;
    if (!usesSidebar(in)) {
        // The open list covers the toolbar and starts just under the safe area.
        const double top = fleetSheetMode(in) ? p.top() + 8 : in.headerBottom + 8;
        return QRectF(QPointF(p.left() + 12, top), QPointF(s.width() - p.right() - 12, s.height() - 12));
    }
    const QRectF bounds = panelBounds(in);
    return QRectF(p.left() + 12, bounds.top(), sidebarWidth(in), bounds.height());
}

QRectF detailsPanelRect(const LiveMapLayoutInputs& in)
{
    const QSizeF s = mapArea(in);
    const QMarginsF& p = in.safeArea;
    if (!usesSidebar(in)) {
        // On an 800 high map an extent of 0.54 gives a 432 high sheet whose top is at 368.
        const double height = s.height() * in.sheetExtent;
        return QRectF(0, s.height() - height, s.width(), height);
    }
    const QRectF bounds = panelBounds(in);
    const double top = in.headerBottom + (in.followed ? 88 : 8);
    const double width = detailsWidth(in);
    // The top stops a pixel above the bottom, so a low toolbar cannot turn the rectangle upside
    // down.
    return QRectF(QPointF(s.width() - p.right() - 12 - width, std::min(top, bounds.bottom() - 1)),
                  QPointF(s.width() - p.right() - 12, bounds.bottom()));
}

namespace {

/// The narrow layout's details sheet.
double sheetHeight(const LiveMapLayoutInputs& in)
{
    return detailsSheetShown(in) ? mapArea(in).height() * in.sheetExtent : 0;
}

double toolPanelLeft(const LiveMapLayoutInputs& in)
{
    // The inset is 0 while the sidebar is hidden or the map focused, so the tool panels then move
    // out to 16 px from the edge.
    return usesSidebar(in) ? sidebarInset(in) + 16 : 12;
}

double toolPanelRight(const LiveMapLayoutInputs& in)
{
    return mapArea(in).width() - (usesSidebar(in) ? inspectorInset(in) + 16 : 12);
}

/// A panel of at most `size` at the top left of the room from `top` down to `bottomGap` above
/// the foot; at least a pixel each way.
QRectF topLeftPanel(const LiveMapLayoutInputs& in, double top, double bottomGap, QSizeF size)
{
    const double left = toolPanelLeft(in);
    const double width = std::max(1.0, std::min(size.width(), toolPanelRight(in) - left));
    const double height = std::max(1.0, std::min(size.height(), mapArea(in).height() - bottomGap - top));
    return QRectF(left, top, width, height);
}

} // namespace

QRectF measurementPanelRect(const LiveMapLayoutInputs& in)
{
    return topLeftPanel(in, in.headerBottom + 76, 12, QSizeF(320, 300));
}

QRectF layersPanelRect(const LiveMapLayoutInputs& in)
{
    // With the toolbar ending at 180 on an 800 high map, the panel starts at 252 and gets 500 of
    // its 560; a 432 high details sheet leaves it 68.
    return topLeftPanel(in, in.headerBottom + 72, sheetHeight(in) + 48 + in.safeArea.bottom(), QSizeF(340, 560));
}

QRectF legendPanelRect(const LiveMapLayoutInputs& in)
{
    const QSizeF s = mapArea(in);
    const QMarginsF& p = in.safeArea;
    const double sheet = sheetHeight(in);
    // In the narrow layout 80 px stay free on whichever side holds the controls and 12 on the
    // other, so a 390 wide map leaves the legend 298.
    const double left = usesSidebar(in) ? sidebarInset(in) + 16 : in.controlsOnLeft ? p.left() + 80 : 12;
    const double right = usesSidebar(in) ? inspectorInset(in) + 16 : (in.controlsOnLeft ? 12 : 80) + p.right();
    const double width = std::max(1.0, std::min(300.0, s.width() - right - left));
    const double height = std::clamp(s.height() - sheet - in.headerBottom - 120 - p.bottom(), 48.0, 230.0);
    // The foot is fixed and the height taken off it, so the legend grows and shrinks at its top.
    const double bottom = s.height() - (sheet + 48 + p.bottom());
    return QRectF(left, bottom - height, width, height);
}

QMarginsF cameraPadding(const LiveMapLayoutInputs& in, const QList<QRectF>& covered)
{
    const QSizeF s = mapArea(in);
    const QMarginsF& p = in.safeArea;
    if (usesSidebar(in)) {
        const double left = std::min(p.left() + 16, std::max(0.0, s.width() - 2));
        const double top = std::min(in.headerBottom + (in.followed ? 88 : 12), 0.4 * s.height());
        const double right = std::max(left + 1, s.width() - 16 - p.right());
        const double bottom = std::max(top + 1, s.height() - 48 - p.bottom());
        // The safe area, toolbar and foot are taken off first; the camera then uses the largest
        // part of the rest that no covering panel touches.
        const QRectF v = largestUnobscuredMapRect(QRectF(QPointF(left, top), QPointF(right, bottom)), covered);
        // Edges become distances from the map's sides plus 12: a free part ending at 1000 on a
        // 1200 wide map gives a right margin of 212.
        return QMarginsF(v.left() + 12, v.top() + 12, s.width() - v.right() + 12, s.height() - v.bottom() + 12);
    }
    const double h = in.screen.height();
    const double extra = in.followed ? 96 : (in.controlsOnLeft && in.landscape ? 72 : 24);
    // The caps stop top and bottom from using up the height: together they take at most 95% of it.
    // At 800 high a selected asset asks for 432 + 32 = 464 at the bottom and gets 360.
    const double top = std::min(in.headerBottom + extra, (in.followed ? 0.5 : 0.42) * h);
    const double bottom = std::min((in.selectedExists ? in.sheetExtent * h : 74) + 32 + p.bottom(), 0.45 * h);
    const double left = (in.controlsOnLeft ? 128 : 68) + p.left();
    const double right = (in.controlsOnLeft ? 68 : 128) + p.right();
    return QMarginsF(left, top, right, bottom);
}

} // namespace vantorel::live_map_layout

namespace vantorel {

QRectF mapFloatingControlsRect(const QRectF& bounds, const QRectF& freeArea, bool pinShown)
{
    const double wanted = pinShown ? 608 : 560;
    // The inner min keeps the clamp's bounds in order when the area is narrower than 240.
    const double width = std::clamp(wanted, std::min(240.0, bounds.width()), bounds.width());
    // The controls end at the free part's right edge but stay within `bounds`, even if they then
    // reach out of a free part narrower than they are.
    const double left = std::clamp(freeArea.right() - width, bounds.left(), bounds.right() - width);
    return {left, freeArea.top(), width, 48};
}

} // namespace vantorel
