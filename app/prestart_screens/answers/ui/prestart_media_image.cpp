/*
 * Paints the picture held by a PrestartProtectedImageState and repaints when that state reports a
 * change. Visibility and a non-null image together decide what showPaintedContents is told, and
 * this is worked out again for a new source, on a change and when visibility flips.
 */
#include "prestart_screens/answers/ui/prestart_media_image.h"

#include "prestart/ui/vn_painted_item.h"

#include <QPainter>

namespace vantorel {

PrestartMediaImage::PrestartMediaImage(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void PrestartMediaImage::setSource(PrestartProtectedImageState* source)
{
    if (m_source == source)
        return;
    // Otherwise the previous source would go on triggering repaints of this item.
    disconnect(m_changed);
    m_source = source;
    if (source)
        m_changed = connect(source, &PrestartProtectedImageState::changed, this, [this] {
            showPaintedContents(*this, isVisible() && m_source && !m_source->image().isNull());
            update();
        });
    showPaintedContents(*this, isVisible() && m_source && !m_source->image().isNull());
    update();
    emit sourceChanged();
}

void PrestartMediaImage::paint(QPainter* painter)
{
    if (!m_source || m_source->image().isNull())
        return;
    const QImage& image = m_source->image();
    // A 400 x 300 image in an 800 x 220 item is drawn about 293 x 220, starting near x = 253.
    const QSizeF shown = QSizeF(image.size()).scaled(size(), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, image);
}

void PrestartMediaImage::itemChange(ItemChange change, const ItemChangeData& value)
{
    if (change == ItemVisibleHasChanged)
        showPaintedContents(*this, value.boolValue && m_source && !m_source->image().isNull());
    QQuickPaintedItem::itemChange(change, value);
}

} // namespace vantorel
