#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>

#include <memory>

class QQmlEngine;

namespace vantorel {

class NativeHistoryWorkspace;
class NativeTabScopeItem;
struct NativeHistoryWorkspaceConfig;

/// What a workspace tab holds of an asset's history: the tab's host and the screen's view
/// filling the item. Every request the screen reports goes to the history scope of the tab the
/// item is in (which retitles the tab and keeps it), and its close to the tab's workspace scope.
/// The view goes before the host, so nothing in it reads a screen that is being released.
class HistoryTabItem : public QQuickItem
{
    Q_OBJECT

public:
    ~HistoryTabItem() override;

    /// A tab's item with a new host and its view; none when the host or its view cannot be made.
    /// The config's request, close and expiry callbacks are kept and called after the tab's.
    static HistoryTabItem* create(NativeHistoryWorkspaceConfig config, QQmlEngine& engine);

    NativeHistoryWorkspace* workspace() const { return m_workspace.get(); }
    QQuickItem* view() const { return m_view; }

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    HistoryTabItem() = default;
    NativeTabScopeItem* scopes() const;
    void reportRequest();

    std::unique_ptr<NativeHistoryWorkspace> m_workspace;
    QPointer<QQuickItem> m_view;
};

} // namespace vantorel
