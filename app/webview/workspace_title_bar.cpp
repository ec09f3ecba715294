/*
 * Rebuilds the bar from the workspace's description on each refresh, sending the button rows to
 * the two models and the rest to m_bar.
 */
#include "webview/workspace_title_bar.h"

namespace vantorel {

WorkspaceTitleBar::WorkspaceTitleBar(QObject* parent)
    : WorkspaceViewState(parent)
    , m_areaButtons(new WorkspaceBarButtonListModel(this))
    , m_webButtons(new WorkspaceBarButtonListModel(this))
{ }

void WorkspaceTitleBar::setWindowId(int windowId)
{
    setInput(m_windowId, windowId);
}

void WorkspaceTitleBar::refresh()
{
    // Without a workspace, or without a description for this window, the bar falls back to a
    // default one and both models get its rows.
    std::optional<TitleBarDescription> described =
        workspace() ? workspace()->describeTitleBar(m_windowId) : std::nullopt;
    TitleBarDescription bar = described ? std::move(*described) : TitleBarDescription{};
    m_areaButtons->setRows(bar.areaButtons);
    m_webButtons->setRows(bar.webButtons);
    // The rows are emptied before the comparison, so a change in the buttons alone updates a model
    // without emitting barChanged.
    bar.areaButtons.clear();
    bar.webButtons.clear();
    if (bar == m_bar)
        return;
    m_bar = std::move(bar);
    emit barChanged();
}

} // namespace vantorel
