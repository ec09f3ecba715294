#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// A default content slot: every child item fills the slot, and the slot's implicit size is
/// the largest implicit size of its children. Wrapping layers put their content in one, so the
/// content needs no anchors of its own and passes through unchanged.
class ContentSlot : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ContentSlot(QQuickItem* parent = nullptr);

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void layoutChildren();
    void updateImplicitSize();
};

} // namespace vantorel
