#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>

namespace vantorel {

/// The content of one native tab, made with the tab and kept until it closes, so the screen
/// keeps its state while the tab moves between slots and panes. The tab's builder fills it.
class NativeTabContent : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QQuickItem* item READ item NOTIFY itemChanged)

public:
    using QObject::QObject;
    ~NativeTabContent() override;

    QQuickItem* item() const { return m_item; }
    /// Takes `item` over; the previous item goes.
    void setItem(QQuickItem* item);

signals:
    void itemChanged();

private:
    QPointer<QQuickItem> m_item;
};

} // namespace vantorel
