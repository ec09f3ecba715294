#pragma once

#include "live_map/canvas/map_camera.h"

#include <QColor>
#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QSGGeometry>
#include <QTransform>

#include <memory>
#include <vector>

class QQuickWindow;
class QSGNode;
class QSGTransformNode;

namespace vantorel {

/// A circle on the ground: centre, radius in metres, fill and outline.
struct MapCircle
{
    GeoPoint centre;
    double radiusMetres = 0;
    QColor fill;
    QColor stroke;
    double strokeWidth = 0;
    bool operator==(const MapCircle&) const = default;
};

/// How many straight sides a circle of `radius` pixels is drawn with, so that no side strays
/// more than `tolerance` pixels inside the true circle; at least 8, at most `maxCircleSegments`.
int circleSegments(double radius, double tolerance = 0.25);
inline constexpr int maxCircleSegments = 1024;

/// The circles' shapes cut for one zoom level, in that level's pixels from `anchor` (a point of
/// the Mercator square): triangles with a colour per corner for a scene graph that draws
/// geometry, or polygons for the software one.
struct MapCircleShapes
{
    struct Painted
    {
        QRectF bounds;
        QPolygonF fill; // empty without a fill
        // The fill's edge lies under an opaque outline, so it is drawn without smoothing.
        bool fillUnderOutline = false;
        QPolygonF outline; // the stroke as a ring (outer way round, then inner), odd-even filled
        QColor fillColour;
        QColor strokeColour;
    };

    int quarterLevel = 0; // the level, in quarter zooms
    QPointF anchor;
    std::vector<QSGGeometry::ColoredPoint2D> vertices;
    std::vector<quint32> indices;
    std::vector<Painted> painted;
};

/// Cuts `circles` at the zoom `quarterLevel / 4` about `anchor`: polygons when `software`,
/// else triangles, with a pixel-wide soft edge so the outlines need no multisampling.
std::shared_ptr<const MapCircleShapes> cutCircles(const QList<MapCircle>& circles, int quarterLevel, QPointF anchor,
                                                  bool software);

/// The geofence circles as one scene-graph batch. Their shapes are cut once per quarter zoom
/// level and kept for the last few levels; a pan, or a zoom inside the level, only moves and
/// scales them through the layer's transform node.
class MapCircleLayer
{
public:
    /// Levels kept; beyond them the least recently drawn goes.
    static constexpr std::size_t keptLevels = 12;
    /// The shapes are cut again about the camera when it moves this many of the level's pixels
    /// away from their anchor, so the visible ones keep sub-pixel precision in floats.
    static constexpr double reanchorPixels = 1 << 20;

    void setCircles(QList<MapCircle> circles);
    bool isEmpty() const { return m_circles.isEmpty(); }
    /// How many times the shapes have been cut, for any level.
    quint64 cuts() const { return m_cuts; }

    /// The level whose shapes draw `camera`, in quarter zooms.
    static int quarterLevelFor(const MapCamera& camera);
    /// The transform from the level's pixels about `anchor` to the camera's screen.
    static QTransform toScreen(const MapCamera& camera, int quarterLevel, QPointF anchor);

    /// The shapes for `camera`, cut now if no kept level serves it.
    std::shared_ptr<const MapCircleShapes> shapesFor(const MapCamera& camera, bool software);

    /// Brings the layer's node (a transform node, kept even when empty) up to date for `camera`.
    /// In software, `smooth` edges cost several times more; the map asks for them once the
    /// camera has settled.
    void updateNode(QSGTransformNode* layer, const MapCamera& camera, QQuickWindow* window, bool software,
                    bool smooth);

private:
    QList<MapCircle> m_circles;
    quint64 m_cuts = 0;
    quint64 m_uses = 0;
    struct Kept
    {
        std::shared_ptr<const MapCircleShapes> shapes;
        bool software = false;
        quint64 lastUse = 0;
    };
    std::vector<Kept> m_kept;
};

} // namespace vantorel
