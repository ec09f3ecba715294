/*
 * Tests a point against the item's box first, then against the markers in the map's coordinates;
 * without a map the whole box counts.
 */
#include "live_map/canvas/map_uncovered_mask.h"

#include "live_map/canvas/map_view.h"

namespace vantorel {

MapUncoveredMask::MapUncoveredMask(QObject* parent)
    : QObject(parent)
{
}

bool MapUncoveredMask::contains(const QPointF& point) const
{
    if (!m_item || !QRectF(QPointF(), m_item->size()).contains(point))
        return false;
    return !m_map || !m_map->markerCovers(m_item->mapToItem(m_map, point));
}

} // namespace vantorel
