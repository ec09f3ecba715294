/*
 * Paints the measurement and the selection circle in screen space and turns pointer positions back
 * into map points. rebind() ties the camera and both controllers to refresh(), which recomputes
 * the handle positions and decides whether there is anything to paint. A drag or hover only writes
 * to a controller; the layer repaints when that controller signals a change.
 */
#include "live_map/tools/map_drawing_layer.h"

#include "live_map/tools/map_geometry.h"
#include "prestart/ui/vn_painted_item.h"

#include <QPainter>
#include <QPainterPath>

namespace vantorel {

MapDrawingLayer::MapDrawingLayer(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
}

void MapDrawingLayer::setMap(MapView* map)
{
    if (map == m_map)
        return;
    m_map = map;
    rebind();
    emit mapChanged();
}

void MapDrawingLayer::setMeasurement(MapMeasurementController* measurement)
{
    if (measurement == m_measurement)
        return;
    m_measurement = measurement;
    rebind();
    emit measurementChanged();
}

void MapDrawingLayer::setCircleSelection(MapCircleSelectionController* circle)
{
    if (circle == m_circle)
        return;
    m_circle = circle;
    rebind();
    emit circleSelectionChanged();
}

void MapDrawingLayer::rebind()
{
    // All connections are dropped and made again whichever input was replaced, so none is doubled
    // and a replaced object no longer triggers refresh().
    for (const QMetaObject::Connection& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    if (m_map)
        m_connections << connect(m_map, &MapView::cameraChanged, this, &MapDrawingLayer::refresh);
    if (m_measurement)
        m_connections << connect(m_measurement, &MapMeasurementController::changed, this, &MapDrawingLayer::refresh);
    if (m_circle)
        m_connections << connect(m_circle, &MapCircleSelectionController::changed, this, &MapDrawingLayer::refresh);
    // Replacing an input may send no signal of its own, so the handles and the picture are brought
    // up to date here.
    refresh();
}

void MapDrawingLayer::refresh()
{
    QVariantList handles;
    // Handles appear from the first point on, although a line needs two.
    if (m_map && m_measurement && m_measurement->visible()) {
        const MapCamera& camera = m_map->camera();
        const QList<GeoPoint>& points = m_measurement->points();
        for (qsizetype n = 0; n < points.size(); ++n) {
            const QPointF at = camera.project(points[n]);
            handles.append(QVariantMap{{"index", int(n)}, {"x", at.x()}, {"y", at.y()}, {"number", int(n + 1)}});
        }
    }
    if (handles != m_handles) {
        m_handles = std::move(handles);
        emit handlesChanged();
    }
    // With nothing drawn the layer holds no map-sized image, nor paints one on every pan.
    if (!showPaintedContents(*this, isVisible() && drawsAnything()) && flags().testFlag(ItemHasContents))
        update();
}

// These conditions repeat the ones in paint() and must change along with them. One measured point
// draws no line, but a circle counts as soon as it has a centre, because its dot is painted.
bool MapDrawingLayer::drawsAnything() const
{
    const bool measuring = m_measurement && m_measurement->visible() && m_measurement->pointCount() >= 2;
    const bool selecting = m_circle && m_circle->visible() && m_circle->centre();
    return m_map && (measuring || selecting);
}

void MapDrawingLayer::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickPaintedItem::itemChange(change, value);
    // Showing or hiding the layer does not pass through refresh(), so the painted contents are
    // switched here as well.
    if (change == ItemVisibleHasChanged)
        showPaintedContents(*this, value.boolValue && drawsAnything());
}

// Gives no point while the map has no size; dragHandle() and hover() then leave their controller
// as it was.
std::optional<GeoPoint> MapDrawingLayer::pointAt(QPointF pointer) const
{
    if (!m_map || m_map->width() <= 0 || m_map->height() <= 0)
        return std::nullopt;
    const GeoPoint point = m_map->camera().unproject(mapToItem(m_map, pointer));
    return GeoPoint{point.latitude, map_geometry::normalisedLongitude(point.longitude)};
}

void MapDrawingLayer::beginHandleDrag(int index, QPointF pointer)
{
    // An earlier drag is forgotten first, so after a refused press dragHandle() does nothing.
    m_dragIndex.reset();
    if (!m_map || !m_measurement || index < 0 || index >= m_measurement->pointCount() || width() <= 0)
        return;
    const QPointF centre = m_map->mapToItem(this, m_map->camera().project(m_measurement->points()[index]));
    m_dragIndex = index;
    // Pressing at (103, 98) on a handle centred at (100, 100) keeps the offset (3, -2). When the
    // pointer reaches (153, 148), dragHandle() subtracts it and places the point at (150, 150), so
    // the handle does not jump to the pointer.
    m_grabOffset = pointer - centre;
}

void MapDrawingLayer::dragHandle(QPointF pointer)
{
    if (!m_dragIndex || !m_measurement)
        return;
    if (const std::optional<GeoPoint> point = pointAt(pointer - m_grabOffset))
        m_measurement->move(*m_dragIndex, *point);
}

void MapDrawingLayer::endHandleDrag()
{
    m_dragIndex.reset();
}

void MapDrawingLayer::hover(QPointF pointer)
{
    // There is a radius to preview only between the first and the second point of the circle.
    if (!m_circle || !m_circle->placing() || !m_circle->hasCentre())
        return;
    if (const std::optional<GeoPoint> point = pointAt(pointer))
        m_circle->preview(*point);
}

void MapDrawingLayer::paint(QPainter* painter)
{
    if (!m_map)
        return;
    const MapCamera& camera = m_map->camera();
    // The camera projects into the map's coordinates; the second step allows for a layer that does
    // not lie exactly over the map.
    const auto toHere = [this, &camera](const GeoPoint& point) {
        return m_map->mapToItem(this, camera.project(point));
    };
    painter->setRenderHint(QPainter::Antialiasing);

    if (m_measurement && m_measurement->visible() && m_measurement->pointCount() >= 2) {
        const QColor colour = QColor::fromRgba(measurementColour);
        QPolygonF line;
        for (const GeoPoint& point : m_measurement->points())
            line << toHere(point);
        QPen pen(colour, measurementWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter->setPen(pen);
        // Area mode with only two points still draws a line.
        if (m_measurement->areaMode() && m_measurement->pointCount() >= 3) {
            QColor fill = colour;
            fill.setAlphaF(0.18f);
            painter->setBrush(fill);
            painter->drawPolygon(line);
        } else {
            painter->setBrush(Qt::NoBrush);
            painter->drawPolyline(line);
        }
    }

    if (m_circle && m_circle->visible() && m_circle->centre()) {
        const QColor colour = QColor::fromRgba(selectionColour);
        const GeoPoint centre = *m_circle->centre();
        const QPointF at = toHere(centre);
        // Until the pointer has previewed a radius it is 0, and only the centre dot is drawn.
        if (m_circle->radius() > 0) {
            // The radius goes from metres to pixels at the centre's latitude: 500 m at 2 m per
            // pixel is drawn 250 pixels wide from the centre. That one scale serves the whole
            // circle.
            const double radius = m_circle->radius() / camera.metresPerPixel(centre.latitude);
            QColor fill = colour;
            fill.setAlphaF(0.14f);
            painter->setPen(QPen(colour, selectionBorder));
            painter->setBrush(fill);
            painter->drawEllipse(at, radius, radius);
        }
        // The dot comes last so that the circle's fill does not cover it.
        painter->setPen(QPen(Qt::white, selectionBorder));
        painter->setBrush(colour);
        painter->drawEllipse(at, centreDotRadius, centreDotRadius);
    }
}

} // namespace vantorel
