/*
 * Keeps a Qt Quick item's anchor point on a geographic position while the map's camera moves.
 * Camera moves and changed coordinates or anchors all lead to `place`.
 */
#include "live_map/history/history_map_mark_item.h"

namespace vantorel {

HistoryMapMarkItem::HistoryMapMarkItem(QQuickItem* parent)
    : QQuickItem(parent)
{ }

void HistoryMapMarkItem::setMap(MapView* map)
{
    if (m_map == map)
        return;
    // The old map's camera must no longer move this item once another map is set.
    disconnect(m_camera);
    m_map = map;
    if (map)
        m_camera = connect(map, &MapView::cameraChanged, this, &HistoryMapMarkItem::place);
    place();
    emit mapChanged();
}

void HistoryMapMarkItem::setLatitude(double latitude)
{
    setPlaceValue(m_latitude, latitude);
}

void HistoryMapMarkItem::setLongitude(double longitude)
{
    setPlaceValue(m_longitude, longitude);
}

void HistoryMapMarkItem::setAnchorX(double x)
{
    setPlaceValue(m_anchorX, x);
}

void HistoryMapMarkItem::setAnchorY(double y)
{
    setPlaceValue(m_anchorY, y);
}

void HistoryMapMarkItem::setPlaceValue(double& member, double value)
{
    if (member == value)
        return;
    member = value;
    place();
    emit placeChanged();
}

void HistoryMapMarkItem::place()
{
    // Without a map the item stays where it is; the stored values take effect when `setMap` places
    // it.
    if (!m_map)
        return;
    // A point projected to (200, 150) with anchor (12, 30) puts the item's top-left corner at
    // (188, 120).
    setPosition(m_map->project(m_latitude, m_longitude) - QPointF(m_anchorX, m_anchorY));
}

} // namespace vantorel
