#pragma once

#include "desktop/workspace_layout_controller.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

namespace vantorel {

/// Where a dragged tab would land: a pane, and the edge at which it splits that pane, or no
/// edge for a move into it.
struct WorkspaceDropTarget
{
    QString paneId;
    std::optional<WorkspaceSplitEdge> edge;

    friend bool operator==(const WorkspaceDropTarget&, const WorkspaceDropTarget&) = default;
};

/// The geometry the pane surface draws and hit-tests from a layout pass: content rects under
/// the pane headers, drop targets and their preview, and divider resizing by pointer, keys and
/// accessibility actions. Pure functions over the controller's geometry.
namespace workspace_pane_geometry {

/// The step of an arrow key on a focused divider.
inline constexpr double keyStep = 0.02;
/// The step of the divider's accessibility increase and decrease actions.
inline constexpr double accessibilityStep = 0.05;

/// The pane's rect less its header strip at the top; the header is capped at the pane's height.
QRectF contentRect(const QRectF& paneRect, double headerHeight);

/// The drop target under `point` (surface coordinates) in `geometry`, the last layout pass:
/// the first pane whose content rect holds the point (right and bottom edges excluded) and
/// that `layout` still has. Points over a header, in a divider's gap or not finite give none.
std::optional<WorkspaceDropTarget> dropTargetAt(const WorkspaceLayoutController& layout,
                                                const WorkspaceGeometry& geometry, QPointF point, double headerHeight);

/// The part of a content rect that the preview of a drop at `edge` covers.
QRectF dropPreviewRect(const QRectF& contentRect, std::optional<WorkspaceSplitEdge> edge);
/// "Split left", "Split right", "Split above", "Split below" or "Move to pane".
QString dropPreviewLabel(std::optional<WorkspaceSplitEdge> edge);

/// The ratio a divider drag asks for with the pointer at `point` (surface coordinates); none
/// when the split leaves no space to share or the point is not finite. Not clamped.
std::optional<double> dragRatio(const WorkspaceDivider& divider, QPointF point);
/// The ratio an arrow key asks for on a focused divider, from the ratio the layout applied;
/// none for keys across the split's axis, which the divider leaves to others.
std::optional<double> keyRatio(const WorkspaceDivider& divider, int key);

/// "Resize panes horizontally" or "Resize panes vertically".
QString dividerAccessibleLabel(WorkspaceAxis axis);
/// "Drag to resize. Double-click to make equal sizes."
QString dividerAccessibleHint();
/// The ratio as a whole percentage: "50 percent".
QString dividerAccessibleValue(double ratio);
/// The value after an increase (`direction` 1) or a decrease (-1), kept within the ratio limits.
QString dividerAccessibleSteppedValue(double ratio, int direction);
/// The ratio that an increase or a decrease action asks for (the controller clamps it).
double dividerAccessibleActionRatio(double ratio, int direction);

} // namespace workspace_pane_geometry

} // namespace vantorel
