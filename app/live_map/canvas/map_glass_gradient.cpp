/*
 * Paints a rounded rectangle shaded along its diagonal as the background of a glass surface. The
 * setters store a value, schedule a repaint and emit one shared signal, all only on a real change;
 * paint() then reads the stored values.
 */
#include "live_map/canvas/map_glass_gradient.h"

#include "prestart/ui/vn_painted_item.h"

#include <QLinearGradient>
#include <QPainter>

namespace vantorel {

MapGlassGradient::MapGlassGradient(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void MapGlassGradient::setRadius(double radius)
{
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    // A painted item keeps its last picture, so without this call the new radius would not show.
    update();
    emit appearanceChanged();
}

void MapGlassGradient::setStartColor(const QColor& colour)
{
    if (m_start == colour)
        return;
    m_start = colour;
    update();
    emit appearanceChanged();
}

void MapGlassGradient::setEndColor(const QColor& colour)
{
    if (m_end == colour)
        return;
    m_end = colour;
    update();
    emit appearanceChanged();
}

void MapGlassGradient::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickPaintedItem::itemChange(change, value);
    // The value is the item's effective visibility, so hiding or showing an ancestor also comes
    // through here.
    if (change == ItemVisibleHasChanged)
        showPaintedContents(*this, value.boolValue);
}

void MapGlassGradient::paint(QPainter* painter)
{
    const QRectF area = boundingRect();
    if (area.isEmpty())
        return;
    QLinearGradient gradient(area.topLeft(), area.bottomRight());
    gradient.setColorAt(0, m_start);
    gradient.setColorAt(1, m_end);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    // Limited to half the shorter side: a radius of 30 on an area of 200 by 40 becomes 20, giving
    // fully round ends.
    const double radius = std::min({m_radius, area.width() / 2, area.height() / 2});
    painter->drawRoundedRect(area, radius, radius);
}

} // namespace vantorel
