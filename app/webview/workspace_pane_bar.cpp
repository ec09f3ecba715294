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

WorkspacePaneBar::WorkspacePaneBar(QObject* parent)
    : QObject(parent)
    , m_bar(noPane())
    , m_tabs(new WorkspaceTabListModel(this))
{ }

void WorkspacePaneBar::setShell(QObject* shell)
{
    WebviewShellState* state = qobject_cast<WebviewShellState*>(shell);
    if (state == m_shell)
        return;
    disconnect(m_connection);
    m_shell = state;
    if (state)
        m_connection = connect(state, &WebviewShellState::workspaceChanged, this, &WorkspacePaneBar::refresh);
    emit inputsChanged();
    refresh();
}

template <typename T>
void WorkspacePaneBar::setInput(T& member, const T& value)
{
    if (member == value)
        return;
    member = value;
    emit inputsChanged();
    refresh();
}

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
    if (m_shell && !m_paneId.isEmpty())
        described = m_shell->describePaneBar(m_windowId, m_paneId, m_controlsOnly, m_integrated, m_paneHeader);
    PaneBarDescription bar = described ? std::move(*described) : noPane();
    m_tabs->setRows(bar.tabs);
    bar.tabs.clear();
    if (bar == m_bar)
        return;
    m_bar = std::move(bar);
    emit barChanged();
}

} // namespace vantorel
