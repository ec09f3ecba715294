#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>

namespace vantorel {

class NativeTabScopeItem;

/// The content of one native tab, made with the tab and kept until it closes, so the screen
/// keeps its state while the tab moves between slots and panes. The tab's builder fills it; the
/// screen sits inside the item that carries the tab's scopes, which is what a slot shows.
class NativeTabContent : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QQuickItem* item READ item NOTIFY itemChanged)

public:
    explicit NativeTabContent(QObject* parent = nullptr);
    ~NativeTabContent() override;

    QQuickItem* item() const { return m_item; }
    /// Takes `item` over and places it inside the scopes; the previous item goes.
    void setItem(QQuickItem* item);
    /// The tab's scopes around its screen; lives as long as the content.
    NativeTabScopeItem* scopeItem() const { return m_scopes; }

signals:
    void itemChanged();

private:
    QPointer<QQuickItem> m_item;
    NativeTabScopeItem* m_scopes;
};

} // namespace vantorel
