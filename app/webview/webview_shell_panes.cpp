// Web workspace: splitting, merging and focusing panes, and moving or dropping tabs into them.
// Only the primary window exists on this host, so tabs never move between windows.

#include "webview/webview_shell_state.h"

#include "config.h"

namespace vantorel {

// Turns a tab menu choice into a call on the tab's own window. The four splits pass no target
// pane, so splitTab works on the pane that already holds the tab. An id that names no tab changes
// nothing.
void WebviewShellState::tabAction(const QString& id, WorkspaceTabAction action)
{
    const TabPtr t = tab(id);
    if (!t)
        return;
    switch (action) {
    case WorkspaceTabAction::SplitLeft:
        splitTab(id, WorkspaceSplitEdge::Left);
        return;
    case WorkspaceTabAction::SplitRight:
        splitTab(id, WorkspaceSplitEdge::Right);
        return;
    case WorkspaceTabAction::SplitAbove:
        splitTab(id, WorkspaceSplitEdge::Top);
        return;
    case WorkspaceTabAction::SplitBelow:
        splitTab(id, WorkspaceSplitEdge::Bottom);
        return;
    case WorkspaceTabAction::MoveToNewWindow:
        detachTab(id);
        return;
    case WorkspaceTabAction::MoveToOtherPane: {
        if (!hasLayout(t->viewId))
            return;
        const WorkspaceLayoutController& controller = layout(t->viewId);
        // The first pane in controller order that is not the tab's own is the destination: with
        // panes A, B and C and the tab in B, it goes to A.
        const std::optional<WorkspacePane> own = controller.paneForTab(id);
        for (const WorkspacePane& pane : controller.panes())
            if (!own || pane.id != own->id) {
                // Leave the loop straight after the move, because it changes the controller whose
                // panes are being walked.
                moveTabToPane(id, pane.id);
                return;
            }
        // One pane in the primary window: there is nowhere else to go.
        return;
    }
    case WorkspaceTabAction::MergePanes:
        // mergePanes works on the focused window, so the tab's window has to get the focus first.
        focusWindow(t->viewId);
        mergePanes();
        return;
    }
}

void WebviewShellState::tabAction(const QString& id, const QString& action)
{
    static const QHash<QString, WorkspaceTabAction> actions{
        {QStringLiteral("splitLeft"), WorkspaceTabAction::SplitLeft},
        {QStringLiteral("splitRight"), WorkspaceTabAction::SplitRight},
        {QStringLiteral("splitAbove"), WorkspaceTabAction::SplitAbove},
        {QStringLiteral("splitBelow"), WorkspaceTabAction::SplitBelow},
        {QStringLiteral("moveToNewWindow"), WorkspaceTabAction::MoveToNewWindow},
        {QStringLiteral("moveToOtherPane"), WorkspaceTabAction::MoveToOtherPane},
        {QStringLiteral("mergePanes"), WorkspaceTabAction::MergePanes},
    };
    // Names must match exactly, including case; an unknown name is ignored.
    if (const auto it = actions.constFind(action); it != actions.constEnd())
        tabAction(id, *it);
}

// Returns true only if the layout controller answers the split with a value. Without targetPaneId
// the tab splits the pane it is in.
bool WebviewShellState::splitTab(const QString& id, WorkspaceSplitEdge edge, std::optional<QString> targetPaneId)
{
    const TabPtr t = tab(id);
    if (!t)
        return false;
    std::optional<QString> made;
    setState([&] {
        m_focusedWindowId = t->viewId;
        WorkspaceLayoutController& controller = layout(t->viewId);
        const std::optional<WorkspacePane> own = controller.paneForTab(id);
        if (!own)
            return;
        const QString target = targetPaneId.value_or(own->id);
        // The pane left behind keeps a tab: a new page of the same session.
        if (target == own->id && own->tabs.size() == 1) {
            // Example: pane P holds just tab T, and T is split off P itself. Taking T out would
            // empty P, so a blank tab goes into m_tabs and into P before the split below. When the
            // target is another pane, no blank is made.
            MakeTabOptions options;
            options.targetUrl = QUrl(VantorelConfig::platformOrigin());
            options.profile = t->profile;
            options.offerNative = t->profile.isPrimary();
            const TabPtr blank = makeTab(options);
            blank->viewId = t->viewId;
            m_tabs.push_back(blank);
            controller.addTab(blank->id, std::nullopt, own->id, false);
        }
        made = controller.splitTab(id, edge, target);
        m_selectedId = id;
    });
    return made.has_value();
}

void WebviewShellState::mergePanes()
{
    if (!hasLayout(m_focusedWindowId) || layout(m_focusedWindowId).paneCount() < 2)
        return;
    setState([&] { layout(m_focusedWindowId).mergeAll(); });
}

void WebviewShellState::moveTabToPane(const QString& id, const QString& paneId)
{
    const TabPtr t = tab(id);
    if (!t || !hasLayout(t->viewId))
        return;
    setState([&] {
        layout(t->viewId).moveTab(id, paneId);
        m_selectedId = id;
        m_focusedWindowId = t->viewId;
    });
}

// Completes at once with false and changes no state, so the tab stays where it was.
QCoro::Task<bool> WebviewShellState::detachTab(QString id, std::optional<QPointF> screenPosition)
{
    Q_UNUSED(id)
    Q_UNUSED(screenPosition)
    co_return false;
}

void WebviewShellState::focusPane(int windowId, const QString& paneId)
{
    if (!m_mounted || !hasLayout(windowId))
        return;
    WorkspaceLayoutController& controller = layout(windowId);
    const std::optional<WorkspacePane> pane = controller.paneById(paneId);
    // An unknown pane changes nothing (it would leave the workspace without a selection).
    if (!pane)
        return;
    // Nothing to do when window, pane and selection all match already. The selection is compared
    // too, so a focused pane whose tab is not the selected one still gets through.
    if (windowId == m_focusedWindowId && controller.focusedPaneId() == paneId && pane && pane->selected == m_selectedId)
        return;
    setState([&] {
        m_focusedWindowId = windowId;
        controller.focusPane(paneId);
        // Read the pane again, since the copy above was taken before focusPane and may be out of
        // date.
        const std::optional<WorkspacePane> now = controller.paneById(paneId);
        m_selectedId = now ? now->selected : std::nullopt;
    });
}

bool WebviewShellState::dropTab(const QString& id, int windowId, const QString& paneId,
                                std::optional<WorkspaceSplitEdge> edge, std::optional<int> index)
{
    const TabPtr t = tab(id);
    if (!t || !hasLayout(windowId) || !layout(windowId).paneById(paneId))
        return false;
    // A tab of another window would have to be transferred, which this host never does.
    if (t->viewId != windowId)
        return false;
    // A drop on an edge becomes a split of that pane, and index plays no part. Any other drop
    // moves the tab to index, or leaves the position to moveTab when there is none.
    if (edge)
        return splitTab(id, *edge, paneId);
    setState([&] {
        m_focusedWindowId = windowId;
        m_selectedId = id;
        layout(windowId).moveTab(id, paneId, index);
    });
    return true;
}

} // namespace vantorel
