#pragma once

#include <QPointer>
#include <QQuickItem>

#include <memory>

class QQmlEngine;

namespace vantorel {

class LiveMapWorkspace;
struct LiveMapWorkspaceConfig;
class NativeMapTabToolbarController;
class NativeMapTabToolbarDock;

/// What a workspace tab holds of a live map: the tab's host and the screen's view filling the
/// item, told the tab's workspace scope. The view goes before the host, so nothing in it reads a screen that is being released.
class LiveMapTabItem : public QQuickItem
{
    Q_OBJECT

public:
    LiveMapTabItem(std::unique_ptr<LiveMapWorkspace> workspace, QQuickItem* view);
    ~LiveMapTabItem() override;

    /// A tab's item with a new host and its view; none when the host or its view cannot be made.
    static LiveMapTabItem* create(LiveMapWorkspaceConfig config, QQmlEngine& engine);

    LiveMapWorkspace* workspace() const { return m_workspace.get(); }
    QQuickItem* view() const { return m_view; }
    /// Whether the map's toolbar and scope label are docked in the workspace's tab strip.
    bool toolbarDocked() const;

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    // Hands the screen the workspace scope of the tab the item is in, now and on every change.
    void followTabScope();
    // Docks the toolbar while the workspace offers a dock and the map is not narrow, and tells
    // the dock whether the map is shown and what it shows.
    void updateDock();

    QMetaObject::Connection m_scopeConnection;
    QMetaObject::Connection m_toolbarConnection;
    std::unique_ptr<LiveMapWorkspace> m_workspace;
    QPointer<QQuickItem> m_view;
    QPointer<NativeMapTabToolbarController> m_toolbar;
    NativeMapTabToolbarDock* m_dock = nullptr;
};

} // namespace vantorel
