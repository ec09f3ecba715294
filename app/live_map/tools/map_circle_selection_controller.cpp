/*
 * Builds a circle from two points and tells whether a point lies inside it. start() begins placing
 * from whatever state it finds, add() takes the centre and then the edge, and close() returns to
 * the hidden state. Between the two points preview() may change the radius repeatedly, and add()
 * then replaces it with the final one.
 */
#include "live_map/tools/map_circle_selection_controller.h"

#include "live_map/tools/map_geometry.h"

namespace vantorel {

void MapCircleSelectionController::start()
{
    m_placing = true;
    m_done = false;
    m_centre.reset();
    m_radius = 0;
    emit changed();
}

bool MapCircleSelectionController::add(const GeoPoint& point)
{
    if (!m_placing || !map_geometry::validPoint(point))
        return false;
    if (!m_centre) {
        m_centre = point;
        emit changed();
        return false;
    }
    const double d = map_geometry::distance(*m_centre, point);
    // A second point on the centre would give a circle of no size, so it is ignored and placing
    // goes on.
    if (d == 0)
        return false;
    m_radius = d;
    m_placing = false;
    m_done = true;
    emit changed();
    return true;
}

void MapCircleSelectionController::preview(const GeoPoint& point)
{
    if (!m_placing || !m_centre || !map_geometry::validPoint(point))
        return;
    const double d = map_geometry::distance(*m_centre, point);
    if (d == m_radius)
        return;
    m_radius = d;
    emit changed();
}

bool MapCircleSelectionController::contains(const GeoPoint& point) const
{
    if (!m_done || !m_centre || !map_geometry::validPoint(point))
        return false;
    // A point read back from the edge that fixed the radius must count as inside.
    return map_geometry::distance(*m_centre, point) <= m_radius + 1e-6;
}

void MapCircleSelectionController::close()
{
    // Closing a hidden selection changes nothing and so does not notify.
    if (!visible())
        return;
    m_placing = false;
    m_done = false;
    m_centre.reset();
    m_radius = 0;
    emit changed();
}

} // namespace vantorel
