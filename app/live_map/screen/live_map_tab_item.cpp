/*
 * Hosts a live map's view inside a workspace tab and connects it to the tab around it. create
 * builds the workspace, its view and then the item; each new parent makes followTabScope look for
 * the enclosing scope holder and subscribe to it. updateDock passes the toolbar, label and active
 * state to the dock, and runs after a resize, a screen change, a toolbar change or a new parent.
 */
#include "live_map/screen/live_map_tab_item.h"

#include "desktop/native_tab_scopes.h"
#include "live_map/screen/live_map_layout.h"
#include "live_map/screen/live_map_workspace.h"
#include "webview/native_map_tab_toolbar.h"

#include <QQmlEngine>

#include <utility>

namespace vantorel {

LiveMapTabItem::LiveMapTabItem(std::unique_ptr<LiveMapWorkspace> workspace, QQuickItem* view)
    : m_workspace(std::move(workspace))
    , m_view(view)
{
    if (m_view) {
        // This sets only the visual parent; the destructor deletes the view itself.
        m_view->setParentItem(this);
        m_view->setSize(size());
    }
    m_dock = new NativeMapTabToolbarDock(this);
    // A view without such a property, or with another type in it, yields a null toolbar.
    if (m_view)
        m_dock->setToolbar(m_view->property("dockedToolbar").value<QQuickItem*>());
    if (LiveMapScreenState* screen = m_workspace ? m_workspace->screen() : nullptr) {
        // Both connections name a receiver object, so Qt drops them when it is destroyed and the
        // lambda below never runs on a deleted screen.
        connect(screen, &LiveMapScreenState::changed, this, &LiveMapTabItem::updateDock);
        // Leaving the tab strip closes the toolbar's menu.
        connect(m_dock, &NativeMapTabToolbarDock::hidden, screen, [screen] { screen->setMapMenuOpen(false); });
    }
}

LiveMapTabItem::~LiveMapTabItem()
{
    // Disconnected first so that no scope or toolbar change reaches the item while it is being
    // taken apart.
    QObject::disconnect(m_scopeConnection);
    QObject::disconnect(m_toolbarConnection);
    // The dock withdraws its publication while the toolbar it moved still exists.
    delete std::exchange(m_dock, nullptr);
    // The QPointer is null if the view has already been destroyed, and deleting null does nothing.
    delete m_view.data();
    m_workspace.reset();
}

LiveMapTabItem* LiveMapTabItem::create(LiveMapWorkspaceConfig config, QQmlEngine& engine)
{
    std::unique_ptr<LiveMapWorkspace> workspace;
    // Only invalid_argument becomes a null result; other exceptions pass to the caller.
    try {
        workspace = std::make_unique<LiveMapWorkspace>(std::move(config));
    } catch (const std::invalid_argument&) {
        return nullptr;
    }
    QQuickItem* view = workspace->createView(engine);
    if (!view)
        return nullptr;
    auto* item = new LiveMapTabItem(std::move(workspace), view);
    // Keeps the QML engine from garbage-collecting the item, so its C++ holder must delete it.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    return item;
}

void LiveMapTabItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (m_view)
        m_view->setSize(newGeometry.size());
    updateDock();
}

bool LiveMapTabItem::toolbarDocked() const
{
    // A width exactly at the breakpoint still docks.
    return m_toolbar && m_view && width() >= live_map_layout::sidebarBreakpoint;
}

void LiveMapTabItem::updateDock()
{
    // The destructor clears m_dock before deleting the dock, so a call arriving during that
    // deletion stops here.
    if (!m_dock)
        return;
    const bool docked = toolbarDocked();
    LiveMapScreenState* screen = m_workspace ? m_workspace->screen() : nullptr;
    if (m_view && m_view->property("toolbarDocked").toBool() != docked)
        m_view->setProperty("toolbarDocked", docked);
    // When undocked, only the controller is withheld; the label and active state are still passed
    // on.
    m_dock->setController(docked ? m_toolbar.data() : nullptr);
    m_dock->setLabel(screen ? screen->mapScopeLabel() : QString());
    m_dock->setActive(screen && screen->active());
}

void LiveMapTabItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemParentHasChanged)
        followTabScope();
}

void LiveMapTabItem::followTabScope()
{
    // The old holder must be let go first, or the tab just left could still change this screen's
    // scope.
    QObject::disconnect(m_scopeConnection);
    // The tab's scopes may be set after the item is placed in them: the nearest holder counts.
    NativeTabScopeItem* scopes = nullptr;
    for (QQuickItem* up = parentItem(); up && !scopes; up = up->parentItem())
        scopes = qobject_cast<NativeTabScopeItem*>(up);
    QObject::disconnect(m_toolbarConnection);
    m_toolbar = scopes ? qobject_cast<NativeMapTabToolbarController*>(scopes->mapToolbar()) : nullptr;
    if (scopes)
        m_toolbarConnection = connect(scopes, &NativeTabScopeItem::mapToolbarChanged, this, [this, scopes] {
            m_toolbar = qobject_cast<NativeMapTabToolbarController*>(scopes->mapToolbar());
            updateDock();
        });
    updateDock();
    LiveMapScreenState* screen = m_workspace ? m_workspace->screen() : nullptr;
    if (!screen)
        return;
    // Outside any tab the screen's scope is cleared, so it does not keep the last tab's.
    if (!scopes) {
        screen->setTabScope(nullptr);
        return;
    }
    m_scopeConnection = connect(scopes, &NativeTabScopeItem::workspaceScopeChanged, this, [this, scopes] {
        if (m_workspace)
            m_workspace->screen()->setTabScope(scopes->workspaceScope());
    });
    // The signal reports only later changes, so the present scope is handed over here.
    screen->setTabScope(scopes->workspaceScope());
}

} // namespace vantorel
