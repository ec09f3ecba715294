#pragma once

#include "live_map/canvas/map_camera.h"

#include <QColor>
#include <QFutureWatcher>
#include <QImage>
#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QSGGeometry>
#include <QTransform>

#include <functional>
#include <memory>
#include <vector>

class QObject;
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

/// The circles' fills painted into one image for the software scene graph: `covered` is the
/// part of the level's pixels about `anchor` that it shows.
struct MapCircleFills
{
    QImage image;
    int quarterLevel = 0;
    QPointF anchor;
    QRectF covered;
};

/// Paints the fills of `shapes` (cut for software) over `covered`, at `ratio` device pixels a pixel.
std::shared_ptr<const MapCircleFills> paintCircleFills(const MapCircleShapes& shapes, QRectF covered, qreal ratio);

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

    /// In software the fills cost their whole area on every frame, overlapping ones more than
    /// the window; so they are painted into one image off the UI thread, with this share of the
    /// view round it, and the image is moved and scaled like the outlines until the camera
    /// leaves it or zooms a level away. Until one is ready the fills are painted directly.
    static constexpr double fillMargin = 0.25;
    static constexpr int fillImageQuarterLevels = 4;

    /// `repaint` runs on `context`'s thread when a fill image is ready.
    void setRepaint(QObject* context, std::function<void()> repaint);
    void setCircles(QList<MapCircle> circles);
    /// How many fill images have been painted and kept.
    quint64 fillImages() const { return m_fillImages; }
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
    /// Starts painting a fill image for `camera` unless one is under way.
    void paintFills(const MapCamera& camera, const std::shared_ptr<const MapCircleShapes>& shapes, qreal ratio);

    QList<MapCircle> m_circles;
    quint64 m_generation = 0; // of the circles, so a late fill image of old ones is dropped
    QObject* m_context = nullptr;
    std::function<void()> m_repaint;
    std::shared_ptr<const MapCircleFills> m_fills;
    std::unique_ptr<QFutureWatcher<std::shared_ptr<const MapCircleFills>>> m_fillsWatcher;
    bool m_painting = false;
    quint64 m_fillImages = 0;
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
