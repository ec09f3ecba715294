#include "prestart/ui/vn_box_shadow.h"

#include "prestart/ui/vn_backdrop_blur.h"
#include "prestart/ui/vn_painted_item.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vantorel {

VNBoxShadow::VNBoxShadow(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{ }

void VNBoxShadow::changed()
{
    m_cache = QImage();
    m_corners = {};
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

namespace {

// The box of `size` inset by `margin` and moved down by `offsetY`, filled and blurred.
QImage blurredBox(QSize image, QSizeF box, const QColor& color, qreal margin, qreal radius, qreal offsetY, double sigma)
{
    QImage mask(image, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(margin, margin + offsetY, box.width() - 2 * margin, box.height() - 2 * margin), radius,
                      radius);
    p.end();
    return vnBlurImage(mask, sigma);
}

} // namespace

QImage VNBoxShadow::shadowImage(QSizeF size, const QColor& color, qreal radius, qreal blurRadius, qreal offsetY,
                                Corners* corners)
{
    const QSize image(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())));
    const double sigma = sigmaForBlurRadius(blurRadius);
    const qreal margin = std::ceil(3 * sigma);
    // Beyond `k` pixels from every side, a row or column of the blurred box no longer changes
    // along the edge it crosses: the corners, the offset and the blur's reach all lie within.
    const int k = static_cast<int>(std::ceil(margin + std::abs(offsetY) + radius)) + vnBlurReach(sigma) + 1;
    const int tile = 2 * k + 1;
    // Stretched along each side long enough for it; a short side is blurred whole.
    const bool stretchX = image.width() >= tile;
    const bool stretchY = image.height() >= tile;
    if (!stretchX && !stretchY)
        return blurredBox(image, size, color, margin, radius, offsetY, sigma);
    const QSize tileSize(stretchX ? tile : image.width(), stretchY ? tile : image.height());

    // The same box, shrunk to the tile with its fractional edges kept where they were.
    const QSizeF tileBox(tileSize.width() - (image.width() - size.width()),
                         tileSize.height() - (image.height() - size.height()));
    Corners made;
    if (!corners)
        corners = &made;
    if (corners->image.size() != tileSize || corners->box != tileBox)
        *corners = {blurredBox(tileSize, tileBox, color, margin, radius, offsetY, sigma), tileBox};
    QImage out(image, QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    for (int y = 0; y < h; ++y) {
        const int from = !stretchY ? y : y < k ? y : y >= h - k ? y - (h - tile) : k;
        const auto* src = reinterpret_cast<const QRgb*>(corners->image.constScanLine(from));
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        if (!stretchX) {
            std::copy(src, src + w, dst);
            continue;
        }
        std::copy(src, src + k, dst);
        std::fill(dst + k, dst + w - k, src[k]);
        std::copy(src + tile - k, src + tile, dst + w - k);
    }
    return out;
}

void VNBoxShadow::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickPaintedItem::itemChange(change, value);
    // The corners stay: they are small, and the blur is the slow part of showing again.
    if (change == ItemVisibleHasChanged && showPaintedContents(*this, value.boolValue))
        m_cache = QImage();
}

void VNBoxShadow::paint(QPainter* painter)
{
    if (m_color.alpha() == 0 || width() < 1 || height() < 1)
        return;
    const QSize size(static_cast<int>(std::ceil(width())), static_cast<int>(std::ceil(height())));
    if (m_cache.isNull() || m_cacheSize != size) {
        m_cache = shadowImage(QSizeF(width(), height()), m_color, m_radius, m_blurRadius, m_offsetY, &m_corners);
        m_cacheSize = size;
    }
    painter->drawImage(QPointF(0, 0), m_cache);
}

} // namespace vantorel
