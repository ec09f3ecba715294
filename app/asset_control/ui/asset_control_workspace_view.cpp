/*
 * Binds a view to one workspace at a time: setWorkspace moves the subscriptions over, and every
 * later change of the workspace ends in the subclass's refresh(). The subclass reads through
 * workspace(), which turns null by itself when the workspace is destroyed.
 */
#include "asset_control/ui/asset_control_workspace_view.h"

#include "asset_control/asset_control_workspace.h"

namespace vantorel {

AssetControlWorkspaceView::AssetControlWorkspaceView(std::initializer_list<Change> changes, QObject* parent)
    : QObject(parent)
    , m_changes(changes)
    , m_links(std::make_unique<QObject>())
{ }

AssetControlWorkspaceView::~AssetControlWorkspaceView() = default;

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
    // The old links go first, so the former workspace can't call refresh() while the subclass is
    // forgetting it.
    m_links = std::make_unique<QObject>();
    forgetWorkspace();
    m_workspace = next;
    if (next)
        next->onChanges(m_links.get(), m_changes, [this](quint32) { refresh(); });
    refresh();
    emit workspaceChanged();
}

} // namespace vantorel
