/*
 * Turns pointer and key input on a laid-out window into drop targets and split ratios, and
 * supplies the preview and accessibility texts that go with them. The functions keep no state and
 * work on the rectangles and dividers that WorkspaceLayoutController::layout() produces. Ratios
 * from dragging or keys come back unclamped; resizeSplit() limits them when they are applied.
 */
#include "desktop/workspace_pane_geometry.h"

#include <algorithm>
#include <cmath>

namespace vantorel::workspace_pane_geometry {

namespace {

bool holds(const QRectF& rect, QPointF point)
{
    // Right and bottom are exclusive, so a point on a shared border belongs to one pane only.
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() && point.y() < rect.bottom();
}

} // namespace

// Cuts the header off the top of a pane. A header taller than the pane leaves an empty rectangle
// at its bottom; the pane height must not be negative, as std::clamp needs ordered bounds.
QRectF contentRect(const QRectF& paneRect, double headerHeight)
{
    const double header = std::clamp(headerHeight, 0.0, paneRect.height());
    return QRectF(paneRect.left(), paneRect.top() + header, paneRect.width(), paneRect.height() - header);
}

std::optional<WorkspaceDropTarget> dropTargetAt(const WorkspaceLayoutController& layout,
                                                const WorkspaceGeometry& geometry, QPointF point, double headerHeight)
{
    if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
        return std::nullopt;
    for (const auto& [paneId, paneRect] : geometry.paneRects) {
        const QRectF content = contentRect(paneRect, headerHeight);
        if (content.width() <= 0 || content.height() <= 0 || !holds(content, point))
            continue;
        // The geometry may be older than the layout, so a pane that is gone is not offered as a
        // target.
        if (!layout.paneById(paneId))
            continue;
        const QPointF centre = content.center();
        // Offsets run from -1 to 1 across the content with 0 at the centre. In content 400 by 200
        // at the origin, the point 310, 100 gives nx = 110 / 200 = 0.55 and ny = 0, so the right
        // edge. Below 0.5 on both axes there is no edge, which means a drop into the pane itself.
        const double nx = (point.x() - centre.x()) / (content.width() / 2);
        const double ny = (point.y() - centre.y()) / (content.height() / 2);
        std::optional<WorkspaceSplitEdge> edge;
        if (std::max(std::abs(nx), std::abs(ny)) >= 0.5) {
            // On a diagonal the left or right edge wins.
            if (std::abs(nx) >= std::abs(ny))
                edge = nx >= 0 ? WorkspaceSplitEdge::Right : WorkspaceSplitEdge::Left;
            else
                edge = ny >= 0 ? WorkspaceSplitEdge::Bottom : WorkspaceSplitEdge::Top;
        }
        return WorkspaceDropTarget{paneId, edge};
    }
    return std::nullopt;
}

// Half of the content on the edge's side, or all of it for a drop without an edge.
QRectF dropPreviewRect(const QRectF& content, std::optional<WorkspaceSplitEdge> edge)
{
    if (!edge)
        return content;
    const double halfWidth = content.width() / 2;
    const double halfHeight = content.height() / 2;
    switch (*edge) {
    case WorkspaceSplitEdge::Left:
        return QRectF(content.left(), content.top(), halfWidth, content.height());
    case WorkspaceSplitEdge::Right:
        return QRectF(content.left() + halfWidth, content.top(), halfWidth, content.height());
    case WorkspaceSplitEdge::Top:
        return QRectF(content.left(), content.top(), content.width(), halfHeight);
    case WorkspaceSplitEdge::Bottom:
        return QRectF(content.left(), content.top() + halfHeight, content.width(), halfHeight);
    }
    return content;
}

QString dropPreviewLabel(std::optional<WorkspaceSplitEdge> edge)
{
    if (!edge)
        return QStringLiteral("Move to pane");
    switch (*edge) {
    case WorkspaceSplitEdge::Left:
        return QStringLiteral("Split left");
    case WorkspaceSplitEdge::Right:
        return QStringLiteral("Split right");
    case WorkspaceSplitEdge::Top:
        return QStringLiteral("Split above");
    case WorkspaceSplitEdge::Bottom:
        return QStringLiteral("Split below");
    }
    return QStringLiteral("Move to pane");
}

// Gives the ratio that centres the divider on the pointer. For a split 1010 wide from 0 with a
// divider of 10, x = 505 gives (505 - 5) / 1000 = 0.5. A pointer outside the split gives values
// below 0 or above 1.
std::optional<double> dragRatio(const WorkspaceDivider& divider, QPointF point)
{
    if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
        return std::nullopt;
    const bool horizontal = divider.axis == WorkspaceAxis::Horizontal;
    const double splitExtent = horizontal ? divider.splitRect.width() : divider.splitRect.height();
    const double dividerExtent = horizontal ? divider.rect.width() : divider.rect.height();
    const double space = splitExtent - dividerExtent;
    // The divider fills the split, so there is nothing to share out and no ratio to divide by.
    if (space <= 0)
        return std::nullopt;
    const double coordinate = horizontal ? point.x() : point.y();
    const double start = horizontal ? divider.splitRect.left() : divider.splitRect.top();
    return (coordinate - start - dividerExtent / 2) / space;
}

// Only the arrow keys along the split's axis count. The step starts from the ratio as laid out,
// not the stored one.
std::optional<double> keyRatio(const WorkspaceDivider& divider, int key)
{
    const bool horizontal = divider.axis == WorkspaceAxis::Horizontal;
    const int less = horizontal ? Qt::Key_Left : Qt::Key_Up;
    const int more = horizontal ? Qt::Key_Right : Qt::Key_Down;
    if (key == more)
        return divider.ratio + keyStep;
    if (key == less)
        return divider.ratio - keyStep;
    return std::nullopt;
}

QString dividerAccessibleLabel(WorkspaceAxis axis)
{
    return axis == WorkspaceAxis::Horizontal ? QStringLiteral("Resize panes horizontally")
                                             : QStringLiteral("Resize panes vertically");
}

QString dividerAccessibleHint()
{
    return QStringLiteral("Drag to resize. Double-click to make equal sizes.");
}

QString dividerAccessibleValue(double ratio)
{
    return QStringLiteral("%1 percent").arg(std::lround(ratio * 100));
}

QString dividerAccessibleSteppedValue(double ratio, int direction)
{
    // Clamped to the limits of resizeSplit(), so at 0.85 a further increase still reads 85
    // percent.
    return dividerAccessibleValue(std::clamp(dividerAccessibleActionRatio(ratio, direction),
                                             WorkspaceLayoutController::minimumRatio,
                                             WorkspaceLayoutController::maximumRatio));
}

double dividerAccessibleActionRatio(double ratio, int direction)
{
    // A direction of zero counts as an increase.
    return ratio + (direction >= 0 ? accessibilityStep : -accessibilityStep);
}

} // namespace vantorel::workspace_pane_geometry
