#include "live_map/canvas/map_circle_layer.h"

#include "core/pool_chunks.h"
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

// Paints `circle`'s fill, then its outline, with `painter`'s brush and transform.
void paintCircle(QPainter& painter, const MapCircleShapes::Painted& circle, bool smooth)
{
    if (!circle.fill.isEmpty()) {
        painter.setRenderHint(QPainter::Antialiasing, smooth && !circle.fillUnderOutline);
        painter.setBrush(circle.fillColour);
        painter.drawPolygon(circle.fill);
    }
    if (!circle.outline.isEmpty()) {
        painter.setRenderHint(QPainter::Antialiasing, smooth);
        painter.setBrush(circle.strokeColour);
        painter.drawPolygon(circle.outline, Qt::OddEvenFill);
    }
}

// Rows a band of the image's copy holds: small enough that a helper held up by a busy
// machine keeps the frame waiting for little.
constexpr int imageBandRows = 32;
// Pool threads that help copy the image, beside the UI thread.
constexpr int imageHelpers = 3;

void drawParts(QPainter& painter, const MapCircleImage& image, bool plain, const std::vector<std::size_t>* only)
{
    if (plain) {
        // At the image's zoom: a plain copy onto whole pixels, which skips clear ones.
        painter.drawImage(QPointF(), image.image);
        return;
    }
    // Scaled, every pixel costs alike, clear or not: only the parts with circles.
    if (!only) {
        for (const QRect& part : image.parts)
            painter.drawImage(QRectF(part), image.image, QRectF(part));
        return;
    }
    for (const std::size_t n : *only)
        painter.drawImage(QRectF(image.parts[n]), image.image, QRectF(image.parts[n]));
}

} // namespace

void drawCircleImage(QPainter& painter, const MapCircleImage& image, const QRegion& clip, int helpers)
{
    const QTransform toDevice = painter.deviceTransform();
    const bool plain = toDevice.type() <= QTransform::TxTranslate;
    auto* target = painter.device() && painter.device()->devType() == QInternal::Image
        ? static_cast<QImage*>(painter.device())
        : nullptr;
    // Bands write straight into the device's pixels, which the painter shares only when the
    // image is its own.
    if (!target || !target->isDetached() || painter.compositionMode() != QPainter::CompositionMode_SourceOver
        || painter.renderHints().testFlag(QPainter::SmoothPixmapTransform)) {
        drawParts(painter, image, plain, nullptr);
        return;
    }
    const qreal ratio = target->devicePixelRatio();
    const QRegion deviceClip = clip.isEmpty() ? QRegion(target->rect())
                                        : QTransform::fromScale(ratio, ratio).map(clip) & target->rect();
    const QRect shown = toDevice.mapRect(QRectF(image.image.rect())).toAlignedRect() & deviceClip.boundingRect();
    if (shown.isEmpty())
        return;
    // Each part's rows on the device, to give each band only the parts that reach it.
    std::vector<QRect> partsOnDevice;
    if (!plain) {
        partsOnDevice.reserve(image.parts.size());
        for (const QRect& part : image.parts)
            partsOnDevice.push_back(toDevice.mapRect(QRectF(part)).toAlignedRect());
    }
    uchar* const bits = target->bits();
    const qsizetype stride = target->bytesPerLine();
    const int width = target->width();
    const QImage::Format format = target->format();
    const qreal opacity = painter.opacity();
    const auto bands = std::size_t((shown.height() + imageBandRows - 1) / imageBandRows);
    forEachChunk(bands, 1, helpers, [&](std::size_t first, std::size_t end) {
        for (std::size_t n = first; n < end; ++n) {
            const int top = shown.top() + int(n) * imageBandRows;
            const int rows = std::min(imageBandRows, shown.bottom() + 1 - top);
            const QRect band(shown.left(), top, shown.width(), rows);
            std::vector<std::size_t> reaching;
            if (!plain) {
                for (std::size_t p = 0; p < partsOnDevice.size(); ++p)
                    if (partsOnDevice[p].intersects(band))
                        reaching.push_back(p);
                if (reaching.empty())
                    continue;
            }
            QImage rowsOfTarget(bits + qsizetype(top) * stride, width, rows, stride, format);
            QPainter bandPainter(&rowsOfTarget);
            const QTransform up = QTransform::fromTranslate(0, -top);
            bandPainter.setClipRegion(deviceClip.translated(0, -top) & band.translated(0, -top));
            bandPainter.setTransform(toDevice * up);
            bandPainter.setOpacity(opacity);
            drawParts(bandPainter, image, plain, &reaching);
        }
    });
}

namespace {

// On the software scene graph: the kept image of the circles, then those it does not hold,
// painted onto the window in one pass. Smoothed edges take the rasteriser several times
// longer than the shapes' whole area, so the directly painted ones are hard while the camera
// moves.
class CirclePainterNode final : public SoftwarePainterNode
{
public:
    using SoftwarePainterNode::SoftwarePainterNode;

    std::shared_ptr<const MapCircleShapes> shapes;
    QTransform toMap; // from the level's pixels; `area` is the map
    std::shared_ptr<const MapCircleImage> image;
    QTransform imageToMap;
    std::vector<std::size_t> direct; // into the shapes' `painted`
    bool smooth = true;

    void render(const RenderState* state) override
    {
        QPainter* painter = windowPainter();
        if (!painter || !shapes)
            return;
        painter->save();
        if (image) {
            place(painter, state, imageToMap);
            const QRegion* clip = state->clipRegion();
            drawCircleImage(*painter, *image, clip ? *clip : QRegion(), imageHelpers);
        }
        place(painter, state, toMap);
        painter->setPen(Qt::NoPen);
        for (const std::size_t n : direct)
            paintCircle(*painter, shapes->painted[n], smooth);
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
    m_image.reset();
    ++m_generation;
}

void MapCircleLayer::setRepaint(QObject* context, std::function<void()> repaint)
{
    m_context = context;
    m_repaint = std::move(repaint);
}

std::vector<QRect> paintedParts(const QImage& image)
{
    constexpr int block = MapCircleImage::partBlock;
    std::vector<QRect> parts;
    const auto painted = [&](int left, int top) {
        const int right = std::min(left + block, image.width());
        const int bottom = std::min(top + block, image.height());
        for (int y = top; y < bottom; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = left; x < right; ++x)
                if (line[x] != 0)
                    return true;
        }
        return false;
    };
    for (int top = 0; top < image.height(); top += block) {
        const int height = std::min(block, image.height() - top);
        int start = -1;
        for (int left = 0; left < image.width(); left += block) {
            if (painted(left, top)) {
                if (start < 0)
                    start = left;
            } else if (start >= 0) {
                parts.emplace_back(start, top, left - start, height);
                start = -1;
            }
        }
        if (start >= 0)
            parts.emplace_back(start, top, image.width() - start, height);
    }
    return parts;
}

std::shared_ptr<const MapCircleImage> paintCircleImage(const MapCircleShapes& shapes, QRectF covered, double zoom,
                                                       qreal ratio)
{
    auto image = std::make_shared<MapCircleImage>();
    image->quarterLevel = shapes.quarterLevel;
    image->anchor = shapes.anchor;
    image->zoom = zoom;
    image->ratio = ratio;
    // Image pixels a level pixel. The covered part is made a whole number of image pixels, so
    // that at the camera's zoom the image lands on the window without scaling.
    const double density = ratio * std::exp2(zoom - shapes.quarterLevel / 4.0);
    const QSize size(int(std::ceil(covered.width() * density)), int(std::ceil(covered.height() * density)));
    image->covered = QRectF(covered.topLeft(), QSizeF(size.width() / density, size.height() / density));
    image->toLevel = QTransform::fromScale(1 / density, 1 / density) * QTransform::fromTranslate(covered.x(), covered.y());
    image->image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    image->image.fill(Qt::transparent);
    image->held.assign(shapes.painted.size(), false);
    QPainter painter(&image->image);
    painter.setPen(Qt::NoPen);
    painter.scale(density, density);
    painter.translate(-covered.topLeft());
    for (std::size_t n = 0; n < shapes.painted.size(); ++n) {
        const MapCircleShapes::Painted& circle = shapes.painted[n];
        if (!image->covered.contains(circle.bounds))
            continue;
        image->held[n] = true;
        paintCircle(painter, circle, true);
    }
    painter.end();
    image->parts = paintedParts(image->image);
    return image;
}

void MapCircleLayer::paintImage(const MapCamera& camera, const std::shared_ptr<const MapCircleShapes>& shapes,
                                qreal ratio)
{
    if (m_painting || !m_context)
        return;
    m_painting = true;
    const QRectF shown =
        toScreen(camera, shapes->quarterLevel, shapes->anchor).inverted().mapRect(QRectF(QPointF(), camera.viewport()));
    const QRectF covered = shown.adjusted(-shown.width() * imageMargin, -shown.height() * imageMargin,
                                          shown.width() * imageMargin, shown.height() * imageMargin);
    const double zoom = camera.zoom();
    const quint64 generation = m_generation;
    // Told through a watcher the layer owns: the map may be gone before the painting ends.
    m_imageWatcher = std::make_unique<QFutureWatcher<std::shared_ptr<const MapCircleImage>>>();
    QFutureWatcher<std::shared_ptr<const MapCircleImage>>* watcher = m_imageWatcher.get();
    QObject::connect(watcher, &QFutureWatcherBase::finished, m_context, [this, watcher, generation] {
        m_painting = false;
        if (generation == m_generation) {
            m_image = watcher->result();
            ++m_images;
        }
        if (m_repaint)
            m_repaint();
    });
    watcher->setFuture(onPool<std::shared_ptr<const MapCircleImage>>(
        [shapes, covered, zoom, ratio] { return paintCircleImage(*shapes, covered, zoom, ratio); }));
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

bool MapCircleLayer::updateNode(QSGTransformNode* layer, const MapCamera& camera, QQuickWindow* window, bool software,
                                bool settled)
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
        return true;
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
        painter->toMap = transform;
        painter->area = QRectF(QPointF(), camera.viewport());
        painter->image.reset();
        painter->direct.clear();
        if (added)
            layer->appendChildNode(painter);
        // Redrawn every frame the camera moved: the software scene graph repaints what is dirty.
        painter->markDirty(QSGNode::DirtyMaterial);
        if (painter->area.isEmpty())
            return true;
        // The kept image serves while it shows part of the map and its zoom is near this one;
        // it is exact at its own zoom when it covers the whole map.
        const qreal ratio = window ? window->effectiveDevicePixelRatio() : 1;
        bool exact = false;
        if (m_image && m_image->held.size() == shapes->painted.size() && m_image->ratio == ratio
            && std::abs(m_image->zoom - camera.zoom()) <= imageZoomReach) {
            const QTransform imageToMap =
                m_image->toLevel * toScreen(camera, m_image->quarterLevel, m_image->anchor);
            const QRectF onMap = imageToMap.mapRect(QRectF(m_image->image.rect()));
            if (onMap.intersects(painter->area)) {
                painter->image = m_image;
                painter->imageToMap = imageToMap;
                exact = m_image->zoom == camera.zoom() && onMap.contains(painter->area);
            }
        }
        if (!exact && (settled || !painter->image || std::abs(m_image->zoom - camera.zoom()) >= imageZoomStep))
            paintImage(camera, shapes, ratio);
        // The others on the map are painted directly: the held ones are the same circles, in
        // the same order, whatever the level they were cut for.
        const QRectF shown = transform.inverted().mapRect(painter->area);
        for (std::size_t n = 0; n < shapes->painted.size(); ++n)
            if ((!painter->image || !painter->image->held[n]) && shapes->painted[n].bounds.intersects(shown))
                painter->direct.push_back(n);
        painter->smooth = settled;
        return exact && (settled || painter->direct.empty());
    }
    layer->setMatrix(QMatrix4x4(transform));
    auto* geometry = static_cast<CircleGeometryNode*>(child);
    if (!geometry) {
        geometry = new CircleGeometryNode;
        layer->appendChildNode(geometry);
    }
    geometry->show(shapes);
    return true;
}

} // namespace vantorel
