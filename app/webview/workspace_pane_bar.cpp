/*
 * Keeps the state of one pane's tab bar by asking the workspace to describe it, or by using a
 * fixed look when there is no pane. The tabs go to the list model and the rest to m_bar.
 */
#include "webview/workspace_pane_bar.h"

namespace vantorel {

namespace {

// What a bar without a pane shows: nothing to drop on, no controls.
PaneBarDescription noPane()
{
    PaneBarDescription bar;
    bar.key = QStringLiteral("workspace-strip");
    bar.backgroundColour = QStringLiteral("black");
    bar.foregroundColour = QStringLiteral("white");
    bar.showWorkspaceControls = false;
    bar.acceptsDrops = false;
    return bar;
}

} // namespace

// Starting from noPane() gives the getters a complete look before the first refresh.
WorkspacePaneBar::WorkspacePaneBar(QObject* parent)
    : WorkspaceViewState(parent)
    , m_bar(noPane())
    , m_tabs(new WorkspaceTabListModel(this))
{ }

void WorkspacePaneBar::setWindowId(int windowId)
{
    setInput(m_windowId, windowId);
}

void WorkspacePaneBar::setPaneId(const QString& paneId)
{
    setInput(m_paneId, paneId);
}

void WorkspacePaneBar::setControlsOnly(bool on)
{
    setInput(m_controlsOnly, on);
}

void WorkspacePaneBar::setIntegrated(bool on)
{
    setInput(m_integrated, on);
}

void WorkspacePaneBar::setPaneHeader(bool on)
{
    setInput(m_paneHeader, on);
}

void WorkspacePaneBar::refresh()
{
    std::optional<PaneBarDescription> described;
    if (workspace() && !m_paneId.isEmpty())
        described = workspace()->describePaneBar(m_windowId, m_paneId, m_controlsOnly, m_integrated, m_paneHeader);
    PaneBarDescription bar = described ? std::move(*described) : noPane();
    m_tabs->setRows(bar.tabs);
    // The rows are already in the model. Emptying the list keeps a change of tabs alone, such as a
    // new title, from emitting barChanged().
    bar.tabs.clear();
    if (bar == m_bar)
        return;
    m_bar = std::move(bar);
    emit barChanged();
}

} // namespace vantorel
