/*
 * Runs a measurement through its three states, closed, drawing and finished, and computes its
 * length and area. Methods that alter points build a new list and hand it to one place, which
 * stores it, recomputes both values and notifies. Mode and state flags are set before that call,
 * because the sums depend on the mode and listeners read the flags when notified. Calls that don't
 * fit the current state, or would change nothing, return without a signal.
 */
#include "live_map/tools/map_measurement_controller.h"

#include "live_map/tools/map_geometry.h"

#include <QSet>

namespace vantorel {

namespace {

// Compares exact coordinates, so a ring A, B, A, B counts as two points and cannot be finished as
// an area.
qsizetype distinctPoints(const QList<GeoPoint>& points)
{
    QSet<QPair<double, double>> seen;
    for (const GeoPoint& point : points)
        seen.insert({point.latitude, point.longitude});
    return seen.size();
}

} // namespace

bool MapMeasurementController::canFinish() const
{
    if (!m_drawing)
        return false;
    // A distance may return to an earlier point (A, B, A is a valid path), so it counts entries;
    // an area needs three different corners.
    return m_mode == MapMeasurementMode::distance ? m_points.size() >= 2 : distinctPoints(m_points) >= 3;
}

QString MapMeasurementController::valueText() const
{
    return areaMode() ? map_geometry::formatArea(m_area) : map_geometry::formatDistance(m_length);
}

QString MapMeasurementController::perimeterText() const
{
    return QStringLiteral("Perimeter ") + map_geometry::formatDistance(m_length);
}

QString MapMeasurementController::pointCountText() const
{
    return QString::number(m_points.size())
        + (m_points.size() == 1 ? QStringLiteral(" point") : QStringLiteral(" points"));
}

QString MapMeasurementController::hint() const
{
    if (!m_drawing)
        return QStringLiteral(
            "Measurement complete. Drag points to adjust, or choose Distance or Area to start another.");
    if (m_points.isEmpty())
        return QStringLiteral("Click or tap the map to add the first point.");
    // Asked before the mode's own hints, which therefore only appear while points are still
    // lacking.
    if (canFinish())
        return QStringLiteral("Add or drag points, or choose Done to keep this measurement.");
    if (areaMode())
        return QStringLiteral("Add at least three different points to measure an area.");
    return QStringLiteral("Add another point to measure distance.");
}

void MapMeasurementController::start(MapMeasurementMode mode)
{
    m_mode = mode;
    m_drawing = true;
    m_finished = false;
    replacePoints({});
}

void MapMeasurementController::choose(bool area)
{
    const MapMeasurementMode mode = area ? MapMeasurementMode::area : MapMeasurementMode::distance;
    // Choosing the mode being drawn keeps its points; after Done the same choice starts a new
    // measurement.
    if (m_drawing && m_mode == mode)
        return;
    start(mode);
}

void MapMeasurementController::add(const GeoPoint& point)
{
    // A second click on the same spot adds nothing. Only the last point is compared, so a path may
    // come back to earlier ones.
    if (!m_drawing || !map_geometry::validPoint(point) || (!m_points.isEmpty() && m_points.last() == point))
        return;
    QList<GeoPoint> points = m_points;
    points.append(point);
    replacePoints(std::move(points));
}

void MapMeasurementController::move(int index, const GeoPoint& point)
{
    // Unlike adding and undoing, moving also works on a finished measurement, which stays
    // finished.
    if (!visible() || index < 0 || index >= m_points.size() || !map_geometry::validPoint(point)
        || m_points[index] == point)
        return;
    QList<GeoPoint> points = m_points;
    points[index] = point;
    replacePoints(std::move(points));
}

void MapMeasurementController::undo()
{
    if (!m_drawing || m_points.isEmpty())
        return;
    QList<GeoPoint> points = m_points;
    points.removeLast();
    replacePoints(std::move(points));
}

void MapMeasurementController::clear()
{
    if (!visible())
        return;
    // Clearing a finished measurement reopens it for drawing in the same mode.
    m_drawing = true;
    m_finished = false;
    replacePoints({});
}

void MapMeasurementController::finish()
{
    if (!canFinish())
        return;
    // The points stay as they are, so the sums still hold and a plain signal is enough.
    m_drawing = false;
    m_finished = true;
    emit changed();
}

void MapMeasurementController::close()
{
    if (!visible() && m_points.isEmpty())
        return;
    m_drawing = false;
    m_finished = false;
    replacePoints({});
}

// Recomputes everything from the list, so no rounding error builds up over many drags.
void MapMeasurementController::replacePoints(QList<GeoPoint> points)
{
    m_points = std::move(points);
    const qsizetype n = m_points.size();
    double length = 0;
    for (qsizetype i = 1; i < n; ++i)
        length += map_geometry::distance(m_points[i - 1], m_points[i]);
    // Closes the ring for the perimeter. With two points 100 m apart this counts the way there and
    // back, 200 m, while the area stays 0 until a third point.
    if (areaMode() && n >= 2)
        length += map_geometry::distance(m_points[n - 1], m_points[0]);
    m_length = length;
    m_area = areaMode() && n >= 3 ? map_geometry::ringArea(m_points) : 0;
    emit changed();
}

} // namespace vantorel
