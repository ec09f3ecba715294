#include "live_map/canvas/map_circle_layer.h"

#include "core/pool_task.h"
#include "live_map/canvas/software_painter_node.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QSGVertexColorMaterial>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace vantorel {

int circleSegments(double radius, double tolerance)
{
    if (!(radius > tolerance))
        return 8;
    // A side of angle 2a lies r(1 - cos a) inside the circle at its middle.
    const double half = std::acos(1 - tolerance / radius);
    const double sides = std::ceil(std::numbers::pi / half);
    return int(std::clamp(sides, 8.0, double(maxCircleSegments)));
}

namespace {

// The soft edge: coverage runs from none to full over this many pixels each side of an edge.
constexpr double feather = 0.5;

QSGGeometry::ColoredPoint2D corner(QPointF at, QColor colour)
{
    // The vertex colour material takes premultiplied colours.
    const QRgb premultiplied = qPremultiply(colour.rgba());
    QSGGeometry::ColoredPoint2D point;
    point.set(float(at.x()), float(at.y()), uchar(qRed(premultiplied)), uchar(qGreen(premultiplied)),
              uchar(qBlue(premultiplied)), uchar(qAlpha(premultiplied)));
    return point;
}

struct Cutter
{
    MapCircleShapes& shapes;
    std::vector<QPointF> unit; // the circle's corners at radius 1

    // A band between two rings of corners, each ring's colour its own.
    void band(QPointF centre, double inner, QColor innerColour, double outer, QColor outerColour)
    {
        const auto first = quint32(shapes.vertices.size());
        const auto sides = quint32(unit.size());
        for (const QPointF& u : unit)
            shapes.vertices.push_back(corner(centre + u * std::max(0.0, inner), innerColour));
        for (const QPointF& u : unit)
            shapes.vertices.push_back(corner(centre + u * std::max(0.0, outer), outerColour));
        for (quint32 n = 0; n < sides; ++n) {
            const quint32 next = (n + 1) % sides;
            shapes.indices.insert(shapes.indices.end(), {first + n, first + sides + n, first + next, first + next,
                                                         first + sides + n, first + sides + next});
        }
    }

    void disc(QPointF centre, double radius, QColor colour)
    {
        const auto middle = quint32(shapes.vertices.size());
        const auto sides = quint32(unit.size());
        shapes.vertices.push_back(corner(centre, colour));
        for (const QPointF& u : unit)
            shapes.vertices.push_back(corner(centre + u * radius, colour));
        for (quint32 n = 0; n < sides; ++n)
            shapes.indices.insert(shapes.indices.end(), {middle, middle + 1 + n, middle + 1 + (n + 1) % sides});
    }
};

} // namespace

std::shared_ptr<const MapCircleShapes> cutCircles(const QList<MapCircle>& circles, int quarterLevel, QPointF anchor,
                                                  bool software)
{
    auto shapes = std::make_shared<MapCircleShapes>();
    shapes->quarterLevel = quarterLevel;
    shapes->anchor = anchor;
    const MapCamera level({0, 0}, quarterLevel / 4.0, QSizeF(), quarterLevel / 4.0, quarterLevel / 4.0);
    const double world = level.worldSize();
    Cutter cutter{*shapes, {}};
    for (const MapCircle& circle : circles) {
        const QPointF centre = (MapCamera::mercator(circle.centre) - anchor) * world;
        const double radius = circle.radiusMetres / level.metresPerPixel(circle.centre.latitude);
        const bool filled = circle.fill.alpha() > 0;
        const bool stroked = circle.strokeWidth > 0 && circle.stroke.alpha() > 0;
        if (!(radius > 0) || (!filled && !stroked))
            continue;
        const double halfWidth = stroked ? circle.strokeWidth / 2 : 0;
        const int sides = circleSegments(radius + halfWidth);
        cutter.unit.resize(std::size_t(sides));
        for (int n = 0; n < sides; ++n) {
            const double angle = 2 * std::numbers::pi * n / sides;
            cutter.unit[std::size_t(n)] = QPointF(std::cos(angle), std::sin(angle));
        }
        if (software) {
            MapCircleShapes::Painted painted;
            const double reach = radius + halfWidth + 1;
            painted.bounds = QRectF(centre - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach));
            painted.fillColour = circle.fill;
            painted.strokeColour = circle.stroke;
            painted.fillUnderOutline = stroked && circle.stroke.alpha() == 255 && circle.strokeWidth >= 1;
            if (filled)
                for (const QPointF& u : cutter.unit)
                    painted.fill << centre + u * radius;
            if (stroked) {
                // Outer way round, back to its start, then the inner way round: the two joins
                // cancel under the odd-even rule.
                for (const QPointF& u : cutter.unit)
                    painted.outline << centre + u * (radius + halfWidth);
                painted.outline << painted.outline.first();
                const double inner = std::max(0.0, radius - halfWidth);
                for (const QPointF& u : cutter.unit)
                    painted.outline << centre + u * inner;
                painted.outline << centre + cutter.unit.front() * inner;
            }
            shapes->painted.push_back(std::move(painted));
            continue;
        }
        const QColor none(0, 0, 0, 0);
        if (filled) {
            if (stroked) {
                // The stroke covers the fill's edge.
                cutter.disc(centre, radius, circle.fill);
            } else {
                cutter.disc(centre, radius - feather, circle.fill);
                cutter.band(centre, radius - feather, circle.fill, radius + feather, none);
            }
        }
        if (stroked) {
            double inner = radius - halfWidth + feather;
            double outer = radius + halfWidth - feather;
            QColor stroke = circle.stroke;
            if (inner > outer) {
                // Thinner than the soft edge: its coverage is its width.
                inner = outer = radius;
                stroke.setAlphaF(stroke.alphaF() * float(circle.strokeWidth / (2 * feather)));
            }
            cutter.band(centre, radius - halfWidth - feather, none, inner, stroke);
            if (outer > inner)
                cutter.band(centre, inner, stroke, outer, stroke);
            cutter.band(centre, outer, stroke, radius + halfWidth + feather, none);
        }
    }
    return shapes;
}

namespace {

// On a scene graph that draws geometry: every circle's triangles in one node, one draw call.
class CircleGeometryNode final : public QSGGeometryNode
{
public:
    CircleGeometryNode()
        : m_geometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0, QSGGeometry::UnsignedIntType)
    {
        m_geometry.setDrawingMode(QSGGeometry::DrawTriangles);
        m_geometry.setVertexDataPattern(QSGGeometry::StaticPattern);
        m_geometry.setIndexDataPattern(QSGGeometry::StaticPattern);
        setGeometry(&m_geometry);
        setMaterial(&m_material);
    }

    void show(const std::shared_ptr<const MapCircleShapes>& shapes)
    {
        if (shapes == m_shapes)
            return;
        m_shapes = shapes;
        m_geometry.allocate(int(shapes->vertices.size()), int(shapes->indices.size()));
        std::memcpy(m_geometry.vertexData(), shapes->vertices.data(),
                    shapes->vertices.size() * sizeof(QSGGeometry::ColoredPoint2D));
        std::memcpy(m_geometry.indexData(), shapes->indices.data(), shapes->indices.size() * sizeof(quint32));
        markDirty(DirtyGeometry);
    }

private:
    QSGGeometry m_geometry;
    QSGVertexColorMaterial m_material;
    std::shared_ptr<const MapCircleShapes> m_shapes;
};

// On the software scene graph: the kept polygons painted onto the window in one pass, only
// those inside the map. Smoothed edges take the rasteriser several times longer than the
// shapes' whole area, so they are left out while the camera moves.
class CirclePainterNode final : public SoftwarePainterNode
{
public:
    using SoftwarePainterNode::SoftwarePainterNode;

    std::shared_ptr<const MapCircleShapes> shapes;
    QTransform toMap; // from the level's pixels; `area` is the map
    bool smooth = true;
    std::shared_ptr<const MapCircleFills> fills; // when set, it covers the map
    QTransform fillsToMap;

    void render(const RenderState* state) override
    {
        QPainter* painter = windowPainter();
        if (!painter || !shapes)
            return;
        painter->save();
        place(painter, state, toMap);
        const QRectF shown = toMap.inverted().mapRect(area);
        painter->setPen(Qt::NoPen);
        if (fills) {
            painter->setTransform(fillsToMap * matrix()->toTransform());
            painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
            painter->drawImage(fills->covered, fills->image);
            painter->setTransform(toMap * matrix()->toTransform());
        }
        for (const MapCircleShapes::Painted& circle : shapes->painted) {
            if (!circle.bounds.intersects(shown))
                continue;
            if (!circle.fill.isEmpty() && !fills) {
                painter->setRenderHint(QPainter::Antialiasing, smooth && !circle.fillUnderOutline);
                painter->setBrush(circle.fillColour);
                painter->drawPolygon(circle.fill);
            }
            if (!circle.outline.isEmpty()) {
                painter->setRenderHint(QPainter::Antialiasing, smooth);
                painter->setBrush(circle.strokeColour);
                painter->drawPolygon(circle.outline, Qt::OddEvenFill);
            }
        }
        painter->restore();
    }
};

} // namespace

void MapCircleLayer::setCircles(QList<MapCircle> circles)
{
    // The overlays hand the same circles over again whenever another layer changes.
    if (circles == m_circles)
        return;
    m_circles = std::move(circles);
    m_kept.clear();
    m_fills.reset();
    ++m_generation;
}

void MapCircleLayer::setRepaint(QObject* context, std::function<void()> repaint)
{
    m_context = context;
    m_repaint = std::move(repaint);
}

std::shared_ptr<const MapCircleFills> paintCircleFills(const MapCircleShapes& shapes, QRectF covered, qreal ratio)
{
    auto fills = std::make_shared<MapCircleFills>();
    fills->quarterLevel = shapes.quarterLevel;
    fills->anchor = shapes.anchor;
    fills->covered = covered;
    fills->image = QImage(QSize(int(std::ceil(covered.width() * ratio)), int(std::ceil(covered.height() * ratio))),
                          QImage::Format_ARGB32_Premultiplied);
    fills->image.fill(Qt::transparent);
    QPainter painter(&fills->image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.scale(ratio, ratio);
    painter.translate(-covered.topLeft());
    for (const MapCircleShapes::Painted& circle : shapes.painted) {
        if (circle.fill.isEmpty() || !circle.bounds.intersects(covered))
            continue;
        painter.setBrush(circle.fillColour);
        painter.drawPolygon(circle.fill);
    }
    return fills;
}

void MapCircleLayer::paintFills(const MapCamera& camera, const std::shared_ptr<const MapCircleShapes>& shapes,
                                qreal ratio)
{
    if (m_painting || !m_context)
        return;
    m_painting = true;
    const QRectF shown =
        toScreen(camera, shapes->quarterLevel, shapes->anchor).inverted().mapRect(QRectF(QPointF(), camera.viewport()));
    const QRectF covered = shown.adjusted(-shown.width() * fillMargin, -shown.height() * fillMargin,
                                          shown.width() * fillMargin, shown.height() * fillMargin);
    const quint64 generation = m_generation;
    // Told through a watcher the layer owns: the map may be gone before the painting ends.
    m_fillsWatcher = std::make_unique<QFutureWatcher<std::shared_ptr<const MapCircleFills>>>();
    QFutureWatcher<std::shared_ptr<const MapCircleFills>>* watcher = m_fillsWatcher.get();
    QObject::connect(watcher, &QFutureWatcherBase::finished, m_context, [this, watcher, generation] {
        m_painting = false;
        if (generation == m_generation) {
            m_fills = watcher->result();
            ++m_fillImages;
        }
        if (m_repaint)
            m_repaint();
    });
    watcher->setFuture(onPool<std::shared_ptr<const MapCircleFills>>(
        [shapes, covered, ratio] { return paintCircleFills(*shapes, covered, ratio); }));
}

int MapCircleLayer::quarterLevelFor(const MapCamera& camera)
{
    return int(std::lround(camera.zoom() * 4));
}

QTransform MapCircleLayer::toScreen(const MapCamera& camera, int quarterLevel, QPointF anchor)
{
    const double scale = std::exp2(camera.zoom() - quarterLevel / 4.0);
    const QPointF origin = camera.projectMercator(anchor);
    return QTransform(scale, 0, 0, scale, origin.x(), origin.y());
}

std::shared_ptr<const MapCircleShapes> MapCircleLayer::shapesFor(const MapCamera& camera, bool software)
{
    const int quarter = quarterLevelFor(camera);
    const double world = MapCamera::worldSizeAtZoomZero * std::exp2(quarter / 4.0);
    const QPointF centre = MapCamera::mercator(camera.centre());
    ++m_uses;
    for (Kept& kept : m_kept) {
        if (kept.shapes->quarterLevel != quarter || kept.software != software)
            continue;
        const QPointF away = (centre - kept.shapes->anchor) * world;
        if (std::max(std::abs(away.x()), std::abs(away.y())) > reanchorPixels)
            continue;
        kept.lastUse = m_uses;
        return kept.shapes;
    }
    std::erase_if(m_kept, [&](const Kept& kept) {
        return kept.shapes->quarterLevel == quarter && kept.software == software;
    });
    if (m_kept.size() >= keptLevels)
        m_kept.erase(std::min_element(m_kept.begin(), m_kept.end(),
                                      [](const Kept& a, const Kept& b) { return a.lastUse < b.lastUse; }));
    ++m_cuts;
    m_kept.push_back({cutCircles(m_circles, quarter, centre, software), software, m_uses});
    return m_kept.back().shapes;
}

void MapCircleLayer::updateNode(QSGTransformNode* layer, const MapCamera& camera, QQuickWindow* window, bool software,
                                bool smooth)
{
    QSGNode* child = layer->firstChild();
    const bool fits = child
        && (software ? child->type() == QSGNode::RenderNodeType : child->type() == QSGNode::GeometryNodeType);
    if (m_circles.isEmpty() || !fits) {
        if (child) {
            layer->removeChildNode(child);
            delete child;
            child = nullptr;
        }
    }
    if (m_circles.isEmpty())
        return;
    const std::shared_ptr<const MapCircleShapes> shapes = shapesFor(camera, software);
    const QTransform transform = toScreen(camera, shapes->quarterLevel, shapes->anchor);
    if (software) {
        // The camera is applied in the painting: the software scene graph works out what a node
        // covers from its rectangle, and the map's own rectangle never moves.
        layer->setMatrix(QMatrix4x4());
        auto* painter = static_cast<CirclePainterNode*>(child);
        const bool added = !painter;
        if (added)
            painter = new CirclePainterNode(window);
        painter->shapes = shapes;
        painter->smooth = smooth;
        painter->toMap = transform;
        painter->area = QRectF(QPointF(), camera.viewport());
        // The kept fill image serves while it covers the map and is of a level near this one.
        painter->fills.reset();
        const bool fillsServe = m_fills && std::abs(m_fills->quarterLevel - shapes->quarterLevel) < fillImageQuarterLevels
            && toScreen(camera, m_fills->quarterLevel, m_fills->anchor).mapRect(m_fills->covered).contains(painter->area);
        if (fillsServe) {
            painter->fills = m_fills;
            painter->fillsToMap = toScreen(camera, m_fills->quarterLevel, m_fills->anchor);
        }
        if (!fillsServe || m_fills->quarterLevel != shapes->quarterLevel || m_fills->anchor != shapes->anchor)
            paintFills(camera, shapes, window ? window->effectiveDevicePixelRatio() : 1);
        if (added)
            layer->appendChildNode(painter);
        // Redrawn every frame the camera moved: the software scene graph repaints what is dirty.
        painter->markDirty(QSGNode::DirtyMaterial);
        return;
    }
    layer->setMatrix(QMatrix4x4(transform));
    auto* geometry = static_cast<CircleGeometryNode*>(child);
    if (!geometry) {
        geometry = new CircleGeometryNode;
        layer->appendChildNode(geometry);
    }
    geometry->show(shapes);
}

} // namespace vantorel
