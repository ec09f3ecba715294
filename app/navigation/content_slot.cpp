/*
 * Stretches every child over the whole slot and reports the largest implicit width and height
 * among them, each taken on its own: 100x20 and 40x60 give 100x60.
 */
#include "navigation/content_slot.h"

#include <algorithm>

namespace vantorel {

ContentSlot::ContentSlot(QQuickItem* parent)
    : QQuickItem(parent)
{ }

void ContentSlot::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemChildAddedChange && value.item) {
        connect(value.item, &QQuickItem::implicitWidthChanged, this, &ContentSlot::updateImplicitSize);
        connect(value.item, &QQuickItem::implicitHeightChanged, this, &ContentSlot::updateImplicitSize);
        // A new child does not change the slot's geometry, so it must be sized here.
        layoutChildren();
        updateImplicitSize();
    } else if (change == ItemChildRemovedChange && value.item) {
        // Cuts both size links, so the child no longer affects this slot and is not connected
        // twice if it returns.
        disconnect(value.item, nullptr, this, nullptr);
        updateImplicitSize();
    }
}

void ContentSlot::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    layoutChildren();
}

void ContentSlot::layoutChildren()
{
    for (QQuickItem* child : childItems()) {
        child->setPosition(QPointF(0, 0));
        child->setSize(size());
    }
}

void ContentSlot::updateImplicitSize()
{
    qreal w = 0;
    qreal h = 0;
    for (QQuickItem* child : childItems()) {
        w = std::max(w, child->implicitWidth());
        h = std::max(h, child->implicitHeight());
    }
    setImplicitSize(w, h);
}

} // namespace vantorel
