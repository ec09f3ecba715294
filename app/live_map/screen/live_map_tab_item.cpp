#include "live_map/screen/live_map_tab_item.h"

#include "desktop/native_tab_scopes.h"
#include "live_map/screen/live_map_workspace.h"

#include <QQmlEngine>

namespace vantorel {

LiveMapTabItem::LiveMapTabItem(std::unique_ptr<LiveMapWorkspace> workspace, QQuickItem* view)
    : m_workspace(std::move(workspace))
    , m_view(view)
{
    if (m_view) {
        m_view->setParentItem(this);
        m_view->setSize(size());
    }
}

LiveMapTabItem::~LiveMapTabItem()
{
    QObject::disconnect(m_scopeConnection);
    delete m_view.data();
    m_workspace.reset();
}

LiveMapTabItem* LiveMapTabItem::create(LiveMapWorkspaceConfig config, QQmlEngine& engine)
{
    std::unique_ptr<LiveMapWorkspace> workspace;
    try {
        workspace = std::make_unique<LiveMapWorkspace>(std::move(config));
    } catch (const std::invalid_argument&) {
        return nullptr;
    }
    QQuickItem* view = workspace->createView(engine);
    if (!view)
        return nullptr;
    auto* item = new LiveMapTabItem(std::move(workspace), view);
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    return item;
}

void LiveMapTabItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (m_view)
        m_view->setSize(newGeometry.size());
}

void LiveMapTabItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemParentHasChanged)
        followTabScope();
}

void LiveMapTabItem::followTabScope()
{
    QObject::disconnect(m_scopeConnection);
    // The tab's scopes may be set after the item is placed in them: the nearest holder counts.
    NativeTabScopeItem* scopes = nullptr;
    for (QQuickItem* up = parentItem(); up && !scopes; up = up->parentItem())
        scopes = qobject_cast<NativeTabScopeItem*>(up);
    LiveMapScreenState* screen = m_workspace ? m_workspace->screen() : nullptr;
    if (!screen)
        return;
    if (!scopes) {
        screen->setTabScope(nullptr);
        return;
    }
    m_scopeConnection = connect(scopes, &NativeTabScopeItem::workspaceScopeChanged, this, [this, scopes] {
        if (m_workspace)
            m_workspace->screen()->setTabScope(scopes->workspaceScope());
    });
    screen->setTabScope(scopes->workspaceScope());
}

} // namespace vantorel
