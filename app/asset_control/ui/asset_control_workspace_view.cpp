#include "asset_control/ui/asset_control_workspace_view.h"

#include "asset_control/asset_control_workspace.h"

namespace vantorel {

AssetControlWorkspaceView::AssetControlWorkspaceView(std::initializer_list<Change> changes, QObject* parent)
    : QObject(parent)
    , m_changes(changes)
{ }

QObject* AssetControlWorkspaceView::workspaceObject() const
{
    return m_workspace.data();
}

AssetControlWorkspace* AssetControlWorkspaceView::workspace() const
{
    return m_workspace.data();
}

void AssetControlWorkspaceView::setWorkspace(QObject* workspace)
{
    auto* next = qobject_cast<AssetControlWorkspace*>(workspace);
    if (next == m_workspace)
        return;
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    forgetWorkspace();
    m_workspace = next;
    if (next)
        for (const Change change : std::as_const(m_changes))
            m_connections.append(connect(next, change, this, [this] { refresh(); }));
    refresh();
    emit workspaceChanged();
}

} // namespace vantorel
