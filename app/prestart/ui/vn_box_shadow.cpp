#include "prestart/ui/vn_box_shadow.h"

#include "prestart/ui/vn_backdrop_blur.h"

#include <QPainter>

#include <cmath>

namespace vantorel {

VNBoxShadow::VNBoxShadow(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{ }

void VNBoxShadow::changed()
{
    m_cache = QImage();
    emit shadowChanged();
    update();
}

void VNBoxShadow::setColor(const QColor& color)
{
    if (m_color == color)
        return;
    m_color = color;
    changed();
}

void VNBoxShadow::setRadius(qreal radius)
{
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    changed();
}

void VNBoxShadow::setBlurRadius(qreal radius)
{
    if (qFuzzyCompare(m_blurRadius, radius))
        return;
    m_blurRadius = radius;
    changed();
}

void VNBoxShadow::setOffsetY(qreal offset)
{
    if (qFuzzyCompare(m_offsetY, offset))
        return;
    m_offsetY = offset;
    changed();
}

qreal VNBoxShadow::spread() const
{
    return std::ceil(3 * sigmaForBlurRadius(m_blurRadius));
}

void VNBoxShadow::paint(QPainter* painter)
{
    if (m_color.alpha() == 0 || width() < 1 || height() < 1)
        return;
    const qreal margin = spread();
    const QSize size(static_cast<int>(std::ceil(width())), static_cast<int>(std::ceil(height())));
    if (m_cache.isNull() || m_cacheSize != size) {
        QImage mask(size, QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawRoundedRect(QRectF(margin, margin + m_offsetY, width() - 2 * margin, height() - 2 * margin), m_radius,
                          m_radius);
        p.end();
        m_cache = vnBlurImage(mask, sigmaForBlurRadius(m_blurRadius));
        m_cacheSize = size;
    }
    painter->drawImage(QPointF(0, 0), m_cache);
}

} // namespace vantorel
