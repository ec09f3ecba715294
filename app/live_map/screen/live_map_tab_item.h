#pragma once

#include <QPointer>
#include <QQuickItem>

#include <memory>

class QQmlEngine;

namespace vantorel {

class LiveMapWorkspace;
struct LiveMapWorkspaceConfig;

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

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    // Hands the screen the workspace scope of the tab the item is in, now and on every change.
    void followTabScope();

    QMetaObject::Connection m_scopeConnection;
    std::unique_ptr<LiveMapWorkspace> m_workspace;
    QPointer<QQuickItem> m_view;
};

} // namespace vantorel
