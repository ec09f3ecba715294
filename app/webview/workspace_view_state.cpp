/*
 * Switches the state object to another shell and keeps exactly one workspaceChanged connection,
 * the one to the current shell.
 */
#include "webview/workspace_view_state.h"

namespace vantorel {

WorkspaceViewState::WorkspaceViewState(QObject* parent)
    : QObject(parent)
{ }

void WorkspaceViewState::setShell(QObject* shell)
{
    WebviewShellState* state = qobject_cast<WebviewShellState*>(shell);
    if (state == m_shell)
        return;
    // Without this, the previous shell would go on triggering refreshes after the switch.
    disconnect(m_connection);
    m_shell = state;
    if (state)
        m_connection = connect(state, &WebviewShellState::workspaceChanged, this, [this] { refresh(); });
    emit inputsChanged();
    refresh();
}

} // namespace vantorel
