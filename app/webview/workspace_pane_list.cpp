/*
 * Fills the pane model with the chosen window's panes on each refresh, and empties it when there
 * is no workspace.
 */
#include "webview/workspace_pane_list.h"

namespace vantorel {

WorkspacePaneList::WorkspacePaneList(QObject* parent)
    : WorkspaceViewState(parent)
    , m_panes(new WorkspacePaneListModel(this))
{ }

void WorkspacePaneList::setWindowId(int windowId)
{
    setInput(m_windowId, windowId);
}

void WorkspacePaneList::refresh()
{
    m_panes->setRows(workspace() ? workspace()->describePanes(m_windowId) : QList<WorkspacePaneRow>{});
}

} // namespace vantorel
