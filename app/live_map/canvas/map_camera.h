#pragma once

#include "live_map/client/tagged_tool.h"

#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace vantorel {

/// The transform between the map and the screen: spherical Mercator (EPSG:3857), a centre and a
/// fractional zoom within limits, never rotated. Screen points are logical pixels from the top
/// left of the map's viewport. A value type: every move gives a new camera.
class MapCamera
{
public:
    /// The world is this many pixels wide at zoom 0.
    static constexpr double worldSizeAtZoomZero = 256;
    /// The latitude at which the Mercator square ends.
    static constexpr double maxLatitude = mercatorMaxLatitude;
    static constexpr double defaultMinZoom = 1;
    static constexpr double defaultMaxZoom = 19;

    MapCamera() = default;
    /// `zoom` is clamped into [minZoom, maxZoom] and the centre's latitude into the square.
    MapCamera(GeoPoint centre, double zoom, QSizeF viewport, double minZoom = defaultMinZoom,
              double maxZoom = defaultMaxZoom);

    GeoPoint centre() const { return m_centre; }
    double zoom() const { return m_zoom; }
    QSizeF viewport() const { return m_viewport; }
    double minZoom() const { return m_minZoom; }
    double maxZoom() const { return m_maxZoom; }
    /// The width of the world in pixels at this zoom.
    double worldSize() const;

    MapCamera withCentre(GeoPoint centre) const;
    MapCamera withZoom(double zoom) const;
    MapCamera withViewport(QSizeF viewport) const;
    /// The camera at `zoom` that keeps the place under `screenPoint` where it is.
    MapCamera zoomedAround(QPointF screenPoint, double zoom) const;
    /// The camera after the map was dragged by `delta` pixels.
    MapCamera panned(QPointF delta) const;

    /// The position of `point` in the Mercator square, both axes 0..1 (latitude clamped).
    static QPointF mercator(GeoPoint point);
    /// The place at `square` in the Mercator square; x outside 0..1 gives longitudes past ±180.
    static GeoPoint fromMercator(QPointF square);

    QPointF project(GeoPoint point) const;
    /// project() of a point already in the Mercator square, for callers that keep it.
    QPointF projectMercator(QPointF square) const
    {
        return square * m_worldSize - m_centreInWorld + QPointF(m_viewport.width() / 2, m_viewport.height() / 2);
    }
    GeoPoint unproject(QPointF screenPoint) const;
    /// The part of the Mercator square that the viewport shows.
    QRectF visibleSquare() const;
    /// Metres on the ground per screen pixel at `latitude`.
    double metresPerPixel(double latitude) const;

    /// The camera that shows all `points` inside the viewport less `padding`, at most at
    /// `maxZoom` (and never beyond this camera's limits); `roundZoom` rounds the zoom down to
    /// a whole level. None without points or when the padding leaves no room.
    std::optional<MapCamera> fitted(const QList<GeoPoint>& points, QMarginsF padding, double maxZoom,
                                    bool roundZoom) const;

    bool operator==(const MapCamera&) const = default;

private:
    QPointF centreInWorld() const;

    GeoPoint m_centre;
    double m_zoom = defaultMinZoom;
    QSizeF m_viewport;
    double m_minZoom = defaultMinZoom;
    double m_maxZoom = defaultMaxZoom;
    // Worked out once per camera: projecting a fleet asks for them per asset.
    double m_worldSize = worldSizeAtZoomZero * 2; // at the default zoom
    QPointF m_centreInWorld = QPointF(0.5, 0.5) * m_worldSize;
};

} // namespace vantorel
