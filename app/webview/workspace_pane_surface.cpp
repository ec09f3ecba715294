/*
 * Lays out the panes, dividers and tab slots of one window and handles drags and drops over them.
 * Changed inputs, a new size and the change signals of the shell and the layout controller all
 * lead to rebuild(), which caches the geometry and fills the three models. Hit tests, previews and
 * divider moves work from that cache, and their results go to the shell or the controller. While a
 * shell is set, its layout, tabs and drop handling take the place of those set on the surface
 * itself.
 */
#include "webview/workspace_pane_surface.h"

#include "navigation/visible_scene_rect.h"
#include "webview/native_tab_content.h"
#include "webview/webview_shell_state.h"

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace geometry = workspace_pane_geometry;

namespace {

// The left and top edges count as inside, the right and bottom ones do not: in a rect from 0 to
// 100, x = 0 is in and x = 100 is out. QRectF::contains() would accept both.
bool holds(const QRectF& rect, QPointF point)
{
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() && point.y() < rect.bottom();
}

} // namespace

WorkspacePaneSurface::WorkspacePaneSurface(QQuickItem* parent)
    : QQuickItem(parent)
    , m_panes(new WorkspaceSurfacePaneModel(this))
    , m_dividers(new WorkspaceSurfaceDividerModel(this))
    , m_slots(new WorkspaceSurfaceSlotModel(this))
{ }

WorkspacePaneSurface::~WorkspacePaneSurface() = default;

// --- configuration --------------------------------------------------------------------------

QObject* WorkspacePaneSurface::shell() const
{
    return m_shell;
}

void WorkspacePaneSurface::setShell(QObject* shell)
{
    // An object of another type casts to null and is treated as no shell.
    auto* workspace = qobject_cast<WebviewShellState*>(shell);
    if (workspace == m_shell)
        return;
    // Otherwise the previous shell would go on triggering rebuilds here.
    disconnect(m_shellConnection);
    m_shell = workspace;
    if (m_shell)
        m_shellConnection =
            connect(m_shell, &WebviewShellState::workspaceChanged, this, &WorkspacePaneSurface::rebuild);
    emit inputsChanged();
    rebuild();
}

void WorkspacePaneSurface::setWindowId(int windowId)
{
    if (windowId == m_windowId)
        return;
    m_windowId = windowId;
    emit inputsChanged();
    rebuild();
}

void WorkspacePaneSurface::setHeaderHeight(double height)
{
    if (height == m_headerHeight)
        return;
    m_headerHeight = height;
    emit inputsChanged();
    rebuild();
}

void WorkspacePaneSurface::setShowPaneHeaders(bool show)
{
    if (show == m_showPaneHeaders)
        return;
    m_showPaneHeaders = show;
    emit inputsChanged();
    rebuild();
}

void WorkspacePaneSurface::setDividerThickness(double thickness)
{
    if (thickness == m_dividerThickness)
        return;
    m_dividerThickness = thickness;
    emit inputsChanged();
    rebuild();
}

void WorkspacePaneSurface::setController(WorkspaceLayoutController* controller)
{
    // Held through a QPointer, so the caller keeps ownership. It has no effect on the layout while
    // a shell is set.
    m_ownController = controller;
    rebuild();
}

void WorkspacePaneSurface::setTabIds(const QStringList& tabIds)
{
    m_ownTabIds = tabIds;
    rebuild();
}

WorkspaceLayoutController* WorkspacePaneSurface::controller() const
{
    // With a shell there is no fallback to the own controller, even when the window has no layout.
    // hasLayout() is asked first because layout() is used as a reference and cannot say "none".
    if (m_shell)
        return m_shell->hasLayout(m_windowId) ? &m_shell->layout(m_windowId) : nullptr;
    return m_ownController;
}

void WorkspacePaneSurface::follow(WorkspaceLayoutController* controller)
{
    // rebuild() calls this on every pass; without the early return each layout change would wipe
    // the preview of a running drag.
    if (controller == m_followed)
        return;
    disconnect(m_controllerConnection);
    // Another layout: a preview of the old one means nothing there.
    setPreview(std::nullopt);
    m_followed = controller;
    if (controller)
        m_controllerConnection =
            connect(controller, &WorkspaceLayoutController::changed, this, &WorkspacePaneSurface::rebuild);
}

void WorkspacePaneSurface::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Rects are in the surface's own coordinates, so a move from (0, 0) to (10, 0) at the same
    // size needs no new layout.
    if (newGeometry.size() != oldGeometry.size())
        rebuild();
}

// --- layout pass ----------------------------------------------------------------------------

void WorkspacePaneSurface::rebuild()
{
    WorkspaceLayoutController* layout = controller();
    // The controller can differ from the last pass, for example when the shell has gained a layout
    // for this window, so the connection is brought up to date first.
    follow(layout);
    // Anchors can pass through a negative extent while the view is being put together.
    const auto extent = [](double v) { return std::isfinite(v) ? std::max(0.0, v) : 0.0; };
    const QSizeF size(extent(width()), extent(height()));
    const double thickness = extent(m_dividerThickness);
    // Without a layout the geometry and pane list are empty, and the same path below then clears
    // the pane and divider models.
    m_geometry = layout ? layout->layout(size, thickness) : WorkspaceGeometry{};
    const QList<WorkspacePane> panes = layout ? layout->panes() : QList<WorkspacePane>{};
    const QString focused = layout ? layout->focusedPaneId() : QString();
    const double header = m_showPaneHeaders ? m_headerHeight : 0;

    QHash<QString, QRectF> paneRects;
    for (const auto& [id, rect] : m_geometry.paneRects)
        paneRects.insert(id, rect);
    QList<WorkspaceSurfacePaneRow> paneRows;
    // Turns the panes' selection round, from tab id to the pane that shows it.
    QHash<QString, QString> shownIn;
    for (const WorkspacePane& pane : panes) {
        const QRectF rect = paneRects.value(pane.id);
        // The header never exceeds its pane: 44 in a pane 30 high becomes 30, and a pane without a
        // rect gets 0.
        paneRows.append(WorkspaceSurfacePaneRow{pane.id, pane.id == focused, !pane.selected, rect,
                                                std::clamp(header, 0.0, std::max(0.0, rect.height()))});
        if (pane.selected)
            shownIn.insert(*pane.selected, pane.id);
    }

    QList<WorkspaceSurfaceDividerRow> dividerRows;
    for (const WorkspaceDivider& d : m_geometry.dividers) {
        const bool horizontal = d.axis == WorkspaceAxis::Horizontal;
        dividerRows.append(WorkspaceSurfaceDividerRow{d.splitId, horizontal, d.rect, d.ratio,
                                                      geometry::dividerAccessibleLabel(d.axis),
                                                      geometry::dividerAccessibleValue(d.ratio)});
    }

    QStringList tabIds;
    QHash<QString, QObject*> contents;
    if (m_shell) {
        for (const auto& t : m_shell->visibleTabs()) {
            // Tabs of other windows are left to their own surfaces.
            if (t->viewId != m_windowId)
                continue;
            tabIds.append(t->id);
            // A page's view comes before native content. With tab ids set by hand the hash stays
            // empty, and the slots get a null content.
            contents.insert(t->id, t->page ? t->page->view() : static_cast<QObject*>(t->nativeContent.get()));
        }
    } else {
        tabIds = m_ownTabIds;
    }
    // Drops the remembered rects of tabs that are gone. erase() already returns the next entry, so
    // the iterator is advanced only for those kept.
    for (auto it = m_lastSlotRects.begin(); it != m_lastSlotRects.end();)
        it = tabIds.contains(it.key()) ? std::next(it) : m_lastSlotRects.erase(it);
    QList<WorkspaceSurfaceSlotRow> slotRows;
    for (const QString& id : tabIds) {
        const auto pane = shownIn.constFind(id);
        const bool shown = pane != shownIn.constEnd();
        QRectF rect;
        if (shown) {
            rect = geometry::contentRect(paneRects.value(*pane), header);
            // Remembered so that a tab which becomes hidden keeps its last size and place instead
            // of being laid out anew.
            m_lastSlotRects.insert(id, rect);
        } else {
            // Never shown: laid out over the whole surface until it is.
            rect = m_lastSlotRects.value(id, QRectF(QPointF(0, 0), size));
        }
        slotRows.append(WorkspaceSurfaceSlotRow{id, shown ? *pane : QString(), shown, shown && *pane == focused, rect,
                                                contents.value(id)});
    }

    // Has to be read before setRows(), since paneCount() counts the model's rows.
    const int panesBefore = paneCount();
    m_panes->setRows(paneRows);
    m_dividers->setRows(dividerRows);
    m_slots->setRows(slotRows);
    if (m_preview) {
        const auto rect = paneRects.constFind(m_preview->paneId);
        // The preview keeps its target but follows the pane's new rect. If the pane is gone the
        // rect is empty and previewShown() turns false.
        m_previewContent =
            rect == paneRects.constEnd() ? std::nullopt : std::optional<QRectF>(geometry::contentRect(*rect, header));
        emit previewChanged();
    }
    // Emitted after the models are filled, so a listener reads rows and geometry of the same pass.
    emit layoutChanged();
    if (paneCount() != panesBefore)
        emit paneCountChanged();
}

// --- preview and drops ----------------------------------------------------------------------

QRectF WorkspacePaneSurface::previewRect() const
{
    if (!m_preview || !m_previewContent)
        return {};
    // Drawn slightly inside the target area: 200 by 100 at (0, 0) becomes 188 by 88 at (6, 6).
    return geometry::dropPreviewRect(*m_previewContent, m_preview->edge)
        .adjusted(previewInset, previewInset, -previewInset, -previewInset);
}

QString WorkspacePaneSurface::previewLabel() const
{
    return m_preview ? geometry::dropPreviewLabel(m_preview->edge) : QString();
}

void WorkspacePaneSurface::setPreview(std::optional<WorkspaceDropTarget> preview)
{
    // A drag that moves within the same target causes no signal.
    if (preview == m_preview)
        return;
    m_preview = preview;
    m_previewContent.reset();
    if (m_preview)
        for (const auto& [id, rect] : m_geometry.paneRects)
            if (id == m_preview->paneId)
                m_previewContent = geometry::contentRect(rect, m_showPaneHeaders ? m_headerHeight : 0);
    emit previewChanged();
}

std::optional<QPointF> WorkspacePaneSurface::localPosition(QPointF scenePosition, bool restrictToVisible) const
{
    if (!std::isfinite(scenePosition.x()) || !std::isfinite(scenePosition.y()))
        return std::nullopt;
    const std::optional<VisibleSceneRect> shown = visibleSceneRect(this);
    if (!shown)
        return std::nullopt;
    if (restrictToVisible && !holds(shown->visible, scenePosition))
        return std::nullopt;
    return mapFromScene(scenePosition);
}

std::optional<WorkspaceDropTarget> WorkspacePaneSurface::targetAt(const QString& tabId, QPointF scenePosition) const
{
    // Only an empty id is refused here; whether the tab exists is not checked.
    if (tabId.isEmpty())
        return std::nullopt;
    const std::optional<QPointF> local = localPosition(scenePosition);
    WorkspaceLayoutController* layout = controller();
    if (!local || !layout)
        return std::nullopt;
    return geometry::dropTargetAt(*layout, m_geometry, *local, m_showPaneHeaders ? m_headerHeight : 0);
}

bool WorkspacePaneSurface::previewAt(const QString& tabId, QPointF scenePosition)
{
    const std::optional<WorkspaceDropTarget> target = targetAt(tabId, scenePosition);
    // Moving off every target also passes through here and removes the preview.
    setPreview(target);
    return target.has_value();
}

void WorkspacePaneSurface::clearPreview()
{
    setPreview(std::nullopt);
}

bool WorkspacePaneSurface::dropAt(const QString& tabId, QPointF scenePosition)
{
    // Worked out again from the drop position, so a drop does not depend on an earlier
    // previewAt().
    const std::optional<WorkspaceDropTarget> target = targetAt(tabId, scenePosition);
    // Cleared before the drop is carried out, so the preview goes away whether or not the drop
    // succeeds.
    clearPreview();
    if (!target)
        return false;
    if (m_shell)
        return m_shell->dropTab(tabId, m_windowId, target->paneId, target->edge, std::nullopt);
    // Without a callback the drop counts as refused.
    return m_onDropTab && m_onDropTab(tabId, target->paneId, target->edge);
}

void WorkspacePaneSurface::focusPane(const QString& paneId)
{
    if (m_shell)
        m_shell->focusPane(m_windowId, paneId);
    else if (m_onFocusPane)
        m_onFocusPane(paneId);
}

// --- dividers -------------------------------------------------------------------------------

std::optional<WorkspaceDivider> WorkspacePaneSurface::dividerById(const QString& splitId) const
{
    // Returned as a copy, which stays valid when a resize rebuilds m_geometry.
    for (const WorkspaceDivider& d : m_geometry.dividers)
        if (d.splitId == splitId)
            return d;
    return std::nullopt;
}

void WorkspacePaneSurface::dragDivider(const QString& splitId, QPointF scenePosition)
{
    const std::optional<WorkspaceDivider> divider = dividerById(splitId);
    // The visibility check is off, so a drag goes on when the pointer leaves the visible part of
    // the surface.
    const std::optional<QPointF> local = localPosition(scenePosition, false);
    WorkspaceLayoutController* layout = controller();
    if (!divider || !local || !layout)
        return;
    // Without a ratio the split stays as it is.
    if (const std::optional<double> ratio = geometry::dragRatio(*divider, *local))
        layout->resizeSplit(splitId, *ratio);
}

void WorkspacePaneSurface::setDividerRatio(const QString& splitId, double ratio)
{
    if (WorkspaceLayoutController* layout = controller())
        layout->resizeSplit(splitId, ratio);
}

bool WorkspacePaneSurface::dividerKey(const QString& splitId, int key)
{
    const std::optional<WorkspaceDivider> divider = dividerById(splitId);
    if (!divider)
        return false;
    const std::optional<double> ratio = geometry::keyRatio(*divider, key);
    if (!ratio)
        return false;
    // From here the key counts as handled, whatever resizeSplit() makes of the ratio.
    setDividerRatio(splitId, *ratio);
    return true;
}

void WorkspacePaneSurface::stepDivider(const QString& splitId, int direction)
{
    // Steps from the ratio of the last layout pass; an unknown split id does nothing.
    if (const std::optional<WorkspaceDivider> divider = dividerById(splitId))
        setDividerRatio(splitId, geometry::dividerAccessibleActionRatio(divider->ratio, direction));
}

} // namespace vantorel
