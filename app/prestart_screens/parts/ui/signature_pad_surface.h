#pragma once

#include "prestart_screens/signature/signature_controller.h"

#include <QPainterPath>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// The drawing surface of the signature pad: a white box with rounded corners and a thin
/// border, the strokes clipped to it, repainted on every change of the controller. A pointer
/// going down starts a stroke and keeps the pointer, so a scrolling view around the pad never
/// takes the drag. Each layout hands the controller the pad's size.
class SignaturePadSurface : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantorel::SignatureController* controller READ controller WRITE setController NOTIFY controllerChanged)

public:
    static constexpr qreal cornerRadius = 10;
    static constexpr qreal borderWidth = 1.5;

    explicit SignaturePadSurface(QQuickItem* parent = nullptr);

    SignatureController* controller() const { return m_controller; }
    void setController(SignatureController* controller);

    void paint(QPainter* painter) override;

signals:
    void controllerChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;

private:
    void storeCanvasSize();

    QPointer<SignatureController> m_controller;
    QMetaObject::Connection m_changes;
    bool m_drawing = false;
    QPainterPath m_shape;
    QPainterPath m_corners;
    QSizeF m_shapeSize;
};

} // namespace vantorel
