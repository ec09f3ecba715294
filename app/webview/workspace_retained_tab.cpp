#include "webview/workspace_retained_tab.h"

#include "desktop/native_tab_scopes.h"
#include "webview/native_tab_content.h"

#include <QMouseEvent>

namespace vantorel {

WorkspaceRetainedTab::WorkspaceRetainedTab(QQuickItem* parent)
    : QQuickItem(parent)
{
    setFiltersChildMouseEvents(true);
    setAcceptedMouseButtons(Qt::AllButtons);
}

WorkspaceRetainedTab::~WorkspaceRetainedTab()
{
    // The content belongs to its tab, not to the slot: it outlives the slot.
    releaseItem();
}

void WorkspaceRetainedTab::setContent(QObject* content)
{
    if (content == m_content)
        return;
    releaseItem();
    m_content = content;
    m_native = qobject_cast<NativeTabContent*>(content);
    attachItem();
    emit contentChanged();
}

void WorkspaceRetainedTab::attachItem()
{
    // A native tab's screen is shown inside the item that carries its scopes.
    m_item = m_native ? static_cast<QQuickItem*>(m_native->scopeItem()) : qobject_cast<QQuickItem*>(m_content.data());
    if (!m_item)
        return;
    m_item->setParentItem(this);
    m_item->setPosition(QPointF(0, 0));
    m_item->setSize(size());
}

void WorkspaceRetainedTab::releaseItem()
{
    if (m_item && m_item->parentItem() == this)
        m_item->setParentItem(nullptr);
    m_item = nullptr;
}

void WorkspaceRetainedTab::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (m_item && m_item->parentItem() == this)
        m_item->setSize(newGeometry.size());
}

bool WorkspaceRetainedTab::childMouseEventFilter(QQuickItem* item, QEvent* event)
{
    Q_UNUSED(item)
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::TouchBegin)
        emit pressed();
    return false;
}

void WorkspaceRetainedTab::mousePressEvent(QMouseEvent* event)
{
    // A press on a slot without content: it focuses the pane and goes no further.
    emit pressed();
    event->accept();
}

} // namespace vantorel
