#pragma once

#include "live_map/canvas/map_camera.h"

#include <QColor>
#include <QFutureWatcher>
#include <QImage>
#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QRegion>
#include <QSGGeometry>
#include <QTransform>

#include <functional>
#include <memory>
#include <vector>

class QObject;
class QPainter;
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

/// The circles painted into one image for the software scene graph, at the camera's zoom: `toLevel`
/// takes its pixels to the level's pixels about `anchor`, of which it shows `covered`. Only the
/// circles wholly inside `covered` are in it (`held`, by their place in the shapes' `painted`).
struct MapCircleImage
{
    QImage image;
    int quarterLevel = 0;
    QPointF anchor;
    double zoom = 0;
    qreal ratio = 1; // device pixels a pixel
    QRectF covered;
    QTransform toLevel;
    std::vector<bool> held;
    /// The runs of blocks of this many pixels square, along each row of them, with anything painted.
    static constexpr int partBlock = 32;
    std::vector<QRect> parts;
};

/// The runs of `MapCircleImage::partBlock` blocks of `image` that are not wholly clear.
std::vector<QRect> paintedParts(const QImage& image);

/// Draws `image` with `painter` where the painter's transform (from the image's pixels) puts it:
/// whole when that is a plain shift, else only its painted parts, scaled. On an image device the
/// rows are split into bands, drawn side by side on up to `helpers` pool threads that are free,
/// so the copy, a blend of most of the window's pixels, is not left to one thread. `clip`, in
/// the painter's pixels without its transform (a scene-graph node's clip; empty for none),
/// limits it as the same clip set on the painter does.
void drawCircleImage(QPainter& painter, const MapCircleImage& image, const QRegion& clip, int helpers);

/// Paints the circles of `shapes` (cut for software) that lie inside `covered`, smoothed, at
/// `zoom` and `ratio` device pixels a pixel.
std::shared_ptr<const MapCircleImage> paintCircleImage(const MapCircleShapes& shapes, QRectF covered, double zoom,
                                                       qreal ratio);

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

    /// In software, painting the circles costs more than a frame has: the fills their whole
    /// area, overlapping ones more than the window, and each outline the rasteriser's set-up.
    /// So they are painted, smoothed, into one image off the UI thread at the camera's zoom,
    /// with this share of the view round it. A pan only moves the image, which costs a copy of
    /// the window (drawn in bands beside the pool's threads); a zoom scales it (several times
    /// dearer, and the outlines thicken or thin), and it is painted again once the zoom has
    /// gone `imageZoomStep` from it or the camera has settled. Circles it does not hold, and all of them before an image is ready, are
    /// painted directly, hard-edged unless the camera has settled.
    static constexpr double imageMargin = 0.25;
    static constexpr double imageZoomStep = 0.125;
    /// Further than this from the image's zoom, the circles are painted directly.
    static constexpr double imageZoomReach = 0.5;

    /// `repaint` runs on `context`'s thread when an image is ready.
    void setRepaint(QObject* context, std::function<void()> repaint);
    void setCircles(QList<MapCircle> circles);
    /// How many images of the circles have been painted and kept.
    quint64 images() const { return m_images; }
    bool isEmpty() const { return m_circles.isEmpty(); }
    /// How many times the shapes have been cut, for any level.
    quint64 cuts() const { return m_cuts; }

    /// The level whose shapes draw `camera`, in quarter zooms.
    static int quarterLevelFor(const MapCamera& camera);
    /// The transform from the level's pixels about `anchor` to the camera's screen.
    static QTransform toScreen(const MapCamera& camera, int quarterLevel, QPointF anchor);

    /// The shapes for `camera`, cut now if no kept level serves it.
    std::shared_ptr<const MapCircleShapes> shapesFor(const MapCamera& camera, bool software);

    /// Brings the layer's node (a transform node, kept even when empty) up to date for `camera`;
    /// `settled` once the camera has stayed still a while. True when every circle on the
    /// screen is drawn with smoothed edges at the camera's zoom.
    bool updateNode(QSGTransformNode* layer, const MapCamera& camera, QQuickWindow* window, bool software,
                    bool settled);

private:
    /// Starts painting an image for `camera` unless one is under way.
    void paintImage(const MapCamera& camera, const std::shared_ptr<const MapCircleShapes>& shapes, qreal ratio);

    QList<MapCircle> m_circles;
    quint64 m_generation = 0; // of the circles, so a late image of old ones is dropped
    QObject* m_context = nullptr;
    std::function<void()> m_repaint;
    std::shared_ptr<const MapCircleImage> m_image;
    std::unique_ptr<QFutureWatcher<std::shared_ptr<const MapCircleImage>>> m_imageWatcher;
    bool m_painting = false;
    quint64 m_images = 0;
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
