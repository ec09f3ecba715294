#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

class NativeTabContent;

/// The slot that holds one tab's content. The content is parented here and fills the slot;
/// the slot is made once per tab and only moves and resizes, so the content keeps its state
/// when the tab changes pane, and a hidden slot keeps its content alive.
class WorkspaceRetainedTab : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    /// A Qt Quick item (a web tab's view) or a native tab's content object, whose scopes with
    /// the screen inside are shown.
    Q_PROPERTY(QObject* content READ content WRITE setContent NOTIFY contentChanged)
    Q_PROPERTY(QQuickItem* contentItem READ contentItem NOTIFY contentChanged)

public:
    explicit WorkspaceRetainedTab(QQuickItem* parent = nullptr);
    ~WorkspaceRetainedTab() override;

    QObject* content() const { return m_content; }
    void setContent(QObject* content);
    QQuickItem* contentItem() const { return m_item; }

signals:
    void contentChanged();
    /// A press somewhere in the slot, seen on its way to the content (which still gets it).
    void pressed();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    bool childMouseEventFilter(QQuickItem* item, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void attachItem();
    void releaseItem();

    QPointer<QObject> m_content;
    QPointer<NativeTabContent> m_native;
    QPointer<QQuickItem> m_item;
};

} // namespace vantorel
