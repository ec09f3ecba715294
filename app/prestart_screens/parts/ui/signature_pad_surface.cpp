/*
 * Paints a signature pad and turns mouse input into strokes. Press and move events go to the
 * SignatureController, whose changed signal schedules a repaint, and paint() draws the strokes it
 * then holds. The surface keeps no ink itself, only the box shapes and whether a drag is under
 * way.
 */
#include "prestart_screens/parts/ui/signature_pad_surface.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace vantorel {

SignaturePadSurface::SignaturePadSurface(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setAntialiasing(true);
    setImplicitHeight(SignatureController::padHeight);
}

void SignaturePadSurface::setController(SignatureController* controller)
{
    if (controller == m_controller)
        return;
    disconnect(m_changes);
    m_controller = controller;
    if (controller)
        m_changes = connect(controller, &SignatureController::changed, this, [this] { update(); });
    // A controller may be set after the layout, when no further geometry change would bring it the
    // size.
    storeCanvasSize();
    update();
    emit controllerChanged();
}

void SignaturePadSurface::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    storeCanvasSize();
}

void SignaturePadSurface::storeCanvasSize()
{
    // A width of zero is not passed on, so the controller keeps its last usable size. The height
    // is the fixed pad height, whatever the item's own height.
    if (m_controller && width() > 0)
        m_controller->setCanvasSize(QSizeF(width(), SignatureController::padHeight));
}

void SignaturePadSurface::paint(QPainter* painter)
{
    const QRectF box(0, 0, width(), height());
    if (box.size() != m_shapeSize) {
        // The box and what lies outside its rounded corners, made again only on a resize.
        const qreal inset = borderWidth / 2;
        // The outline is drawn centred on the path, so the path sits half a border inside: 1.5 / 2
        // = 0.75 on each side keeps the whole line within the item.
        m_shape = QPainterPath();
        m_shape.addRoundedRect(box.adjusted(inset, inset, -inset, -inset), cornerRadius, cornerRadius);
        QPainterPath whole;
        whole.addRect(box);
        m_corners = whole.subtracted(m_shape);
        m_shapeSize = box.size();
    }
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->fillPath(m_shape, Qt::white);
    if (m_controller && !m_controller->strokes().isEmpty()) {
        // Clipped to the rectangle, which costs the ink nothing, and then cleared past the
        // rounded corners, which touches the corners only.
        painter->save();
        painter->setClipRect(box);
        SignatureController::paintStrokes(*painter, m_controller->strokes());
        painter->setCompositionMode(QPainter::CompositionMode_Clear);
        painter->fillPath(m_corners, Qt::transparent);
        painter->restore();
    }
    // The border goes last, so ink that reaches the edge lies beneath it.
    painter->setPen(QPen(QColor(0xD5, 0xDC, 0xE2), borderWidth));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(m_shape);
}

void SignaturePadSurface::mousePressEvent(QMouseEvent* event)
{
    if (!m_controller) {
        event->ignore();
        return;
    }
    // Keeping the grab at once is what stops a Flickable around the pad from scrolling.
    setKeepMouseGrab(true);
    m_drawing = true;
    m_controller->startStroke(event->position());
    event->accept();
}

void SignaturePadSurface::mouseMoveEvent(QMouseEvent* event)
{
    // Moves count only between a press and its release or lost grab.
    if (m_drawing && m_controller)
        m_controller->extendStroke(event->position());
    event->accept();
}

void SignaturePadSurface::mouseReleaseEvent(QMouseEvent* event)
{
    m_drawing = false;
    setKeepMouseGrab(false);
    event->accept();
}

// A grab taken away brings no release event, so the drag ends here as well.
void SignaturePadSurface::mouseUngrabEvent()
{
    m_drawing = false;
    setKeepMouseGrab(false);
}

} // namespace vantorel
