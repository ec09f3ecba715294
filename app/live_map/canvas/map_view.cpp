#include "live_map/canvas/map_view.h"

#include "core/pool_task.h"

#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QQuickWindow>
#include <QSGOpacityNode>
#include <QSGSimpleRectNode>
#include <QSGSimpleTextureNode>
#include <QWheelEvent>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

namespace vantorel {

struct MapView::Tile
{
    TileCoordinates coordinates; // as drawn: x not wrapped
    QImage image;
    qint64 loadedAtMs = 0;
};

bool MapView::tilesFadedIn() const
{
    const qint64 now = m_clock.elapsed();
    return std::all_of(m_tiles.cbegin(), m_tiles.cend(), [&](const std::shared_ptr<Tile>& tile) {
        return now - tile->loadedAtMs >= m_tileSettings.fadeInMs;
    });
}

namespace {

QPointF around(QPointF centre, double radius, double angle)
{
    return centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
}

// A soft round shadow: rings fading outwards, in place of a blur.
void paintShadow(QPainter& painter, QPointF centre, double radius, double blur, double opacity)
{
    painter.setPen(Qt::NoPen);
    const int steps = std::max(2, int(blur));
    for (int n = steps; n >= 1; --n) {
        painter.setBrush(QColor(0, 0, 0, int(255 * opacity / steps)));
        const double r = radius + blur * n / steps;
        painter.drawEllipse(centre, r, r);
    }
}

void paintLine(QPainter& painter, const QList<QPointF>& points, double width, const QColor& colour, double dashOn,
               double dashOff)
{
    if (points.size() < 2)
        return;
    QPen pen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (dashOn > 0 && dashOff > 0 && width > 0)
        pen.setDashPattern({dashOn / width, dashOff / width});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(points.constData(), int(points.size()));
}

} // namespace

// The scene graph's side: the nodes of each layer and the textures they draw, freed with it.
class MapRootNode final : public QSGNode
{
public:
    ~MapRootNode() override
    {
        qDeleteAll(textures);
        delete overlayTexture;
        delete markerTexture;
    }

    QSGSimpleRectNode* background = nullptr;
    QSGNode* tiles = nullptr;
    QSGSimpleTextureNode* overlays = nullptr;
    QSGSimpleTextureNode* markers = nullptr;
    QHash<QString, QSGTexture*> textures;
    QSGTexture* overlayTexture = nullptr;
    QSGTexture* markerTexture = nullptr;
};

MapView::MapView(QQuickItem* parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    setFlag(ItemIsFocusScope);
    setActiveFocusOnTab(true);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    setClip(true);
    m_camera = MapCamera({-25, 134}, 4, QSizeF());
    m_clock.start();
    m_longPress.setSingleShot(true);
    m_longPress.setInterval(longPressMs);
    connect(&m_longPress, &QTimer::timeout, this, [this] {
        if (!m_pressAt || m_dragging)
            return;
        m_longPressed = true;
        const GeoPoint point = m_camera.unproject(*m_pressAt);
        emit longPressed(point.latitude, point.longitude, mapToGlobal(*m_pressAt));
    });
}

MapView::~MapView()
{
    if (m_provider)
        m_provider->dispose();
}

void MapView::setBackgroundColor(const QColor& colour)
{
    if (colour == m_background)
        return;
    m_background = colour;
    update();
    emit backgroundColorChanged();
}

void MapView::setInteractionFlags(int flags)
{
    flags &= allButRotation;
    if (flags == m_flags)
        return;
    m_flags = flags;
    emit interactionFlagsChanged();
}

void MapView::setBlinkOn(bool on)
{
    if (on == m_blinkOn)
        return;
    m_blinkOn = on;
    // Only flashing markers change with the phase; the layer redraws in one batch.
    if (std::any_of(m_markers.cbegin(), m_markers.cend(), [](const MapMarker& m) { return m.flashing; })) {
        m_markersDirty = true;
        polish();
    }
    emit blinkOnChanged();
}

void MapView::setShowLabels(bool on)
{
    if (on == m_showLabels)
        return;
    m_showLabels = on;
    relayoutMarkers();
    emit layerSwitchesChanged();
}

void MapView::setShowArrows(bool on)
{
    if (on == m_showArrows)
        return;
    m_showArrows = on;
    m_markersDirty = true;
    polish();
    emit layerSwitchesChanged();
}

void MapView::setGrouping(bool on)
{
    if (on == m_grouping)
        return;
    m_grouping = on;
    relayoutMarkers();
    emit layerSwitchesChanged();
}

void MapView::moveCamera(const MapCamera& camera, bool byGesture)
{
    const MapCamera next = camera.withViewport(size());
    if (next == m_camera)
        return;
    m_camera = next;
    cameraMoved();
    emit positionChanged(byGesture);
}

void MapView::moveTo(double latitude, double longitude, double zoom)
{
    moveCamera(MapCamera({latitude, longitude}, zoom, size(), m_camera.minZoom(), m_camera.maxZoom()), false);
}

void MapView::zoomBy(int delta)
{
    if (!m_mapReady)
        return;
    moveCamera(m_camera.withZoom(std::clamp(m_camera.zoom() + delta, m_camera.minZoom(), m_camera.maxZoom())), true);
}

QPointF MapView::project(double latitude, double longitude) const
{
    return m_camera.project({latitude, longitude});
}

QVariantMap MapView::unproject(QPointF screenPoint) const
{
    const GeoPoint point = m_camera.unproject(screenPoint);
    return {{"latitude", point.latitude}, {"longitude", point.longitude}};
}

bool MapView::fitPoints(const QList<GeoPoint>& points, QMarginsF padding, double maxZoom, bool roundZoom)
{
    const std::optional<MapCamera> fit = m_camera.fitted(points, padding, maxZoom, roundZoom);
    if (!fit)
        return false;
    moveCamera(*fit, false);
    return true;
}

void MapView::cameraMoved()
{
    ++m_cameraRevision;
    relayoutMarkers();
    requestTiles();
    emit cameraChanged();
}

void MapView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() == oldGeometry.size())
        return;
    m_camera = m_camera.withViewport(newGeometry.size());
    cameraMoved();
    if (!m_mapReady && newGeometry.width() > 0 && newGeometry.height() > 0) {
        m_mapReady = true;
        emit mapReadyChanged();
    }
}

void MapView::setTileLayer(std::unique_ptr<TileProvider> provider, RasterTileSettings settings)
{
    if (m_provider)
        m_provider->dispose();
    m_provider = std::move(provider);
    m_tileSettings = std::move(settings);
    resetTiles();
}

void MapView::resetTiles()
{
    ++m_tileGeneration;
    m_tiles.clear();
    m_loading.clear();
    requestTiles();
    update();
}

int MapView::tileZoom() const
{
    const int zoom = int(std::lround(m_camera.zoom())) + m_tileSettings.zoomOffset;
    return std::clamp(zoom, 0, m_tileSettings.maxNativeZoom);
}

void MapView::requestTiles()
{
    update();
    if (!m_provider || width() <= 0 || height() <= 0)
        return;
    const int z = tileZoom();
    const double tiles = std::exp2(z);
    const QRectF visible = m_camera.visibleSquare();
    const int left = int(std::floor(visible.left() * tiles));
    const int right = int(std::floor(visible.right() * tiles));
    const int top = std::max(0, int(std::floor(visible.top() * tiles)));
    const int bottom = std::min(int(tiles) - 1, int(std::floor(visible.bottom() * tiles)));
    const int count = int(tiles);
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const QString key = QStringLiteral("%1/%2/%3").arg(z).arg(x).arg(y);
            if (m_tiles.contains(key) || m_loading.contains(key))
                continue;
            // The world repeats sideways; the provider is asked for the tile inside it.
            const TileCoordinates wrapped{((x % count) + count) % count, y, z};
            m_loading.insert(key);
            loadTile({x, y, z}, key, m_provider->image(wrapped, m_tileSettings.options), m_tileGeneration);
        }
    }
}

QCoro::Task<> MapView::loadTile(TileCoordinates tile, QString key, TileImageSource source, quint64 generation)
{
    QPointer<MapView> self(this);
    QString failure;
    QImage image;
    try {
        auto loading = source.load();
        const QByteArray bytes = co_await loading;
        // Decoded at the tile's own size, off the UI thread.
        QFuture<QImage> decoding = onPool<QImage>([bytes] {
            QImage decoded;
            decoded.loadFromData(bytes);
            return decoded.isNull() ? decoded : decoded.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        });
        image = co_await decoding;
        if (image.isNull())
            failure = QStringLiteral("Tile image could not be decoded");
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self || generation != self->m_tileGeneration)
        co_return;
    self->m_loading.remove(key);
    if (!failure.isEmpty()) {
        emit self->tileFailed(tile.x, tile.y, tile.z, failure);
        co_return;
    }
    auto loaded = std::make_shared<Tile>();
    loaded->coordinates = tile;
    loaded->image = image;
    loaded->loadedAtMs = self->m_clock.elapsed();
    self->m_tiles.insert(key, loaded);
    // Tiles far from the view go once there are many.
    if (self->m_tiles.size() > 400) {
        const QRectF visible = self->m_camera.visibleSquare();
        for (auto it = self->m_tiles.begin(); it != self->m_tiles.end();) {
            const double tiles = std::exp2(it.value()->coordinates.z);
            const QRectF area(it.value()->coordinates.x / tiles, it.value()->coordinates.y / tiles, 1 / tiles,
                              1 / tiles);
            it = area.intersects(visible) ? std::next(it) : self->m_tiles.erase(it);
        }
    }
    self->update();
}

void MapView::setMarkerAssets(MarkerAssets assets, QSet<QString> pinnedIds)
{
    m_assets = std::move(assets);
    m_pinnedIds = std::move(pinnedIds);
    m_pinned.clear();
    if (!m_pinnedIds.isEmpty())
        for (std::size_t n = 0; n < m_assets.ids.size(); ++n)
            if (m_pinnedIds.contains(m_assets.ids[n]))
                m_pinned.insert(qsizetype(n));
    relayoutMarkers();
}

void MapView::setCircles(QList<MapCircle> circles)
{
    m_circles = std::move(circles);
    m_overlaysDirty = true;
    polish();
}

void MapView::setPolylines(QList<MapPolyline> polylines)
{
    m_polylines = std::move(polylines);
    m_overlaysDirty = true;
    polish();
}

void MapView::relayoutMarkers()
{
    m_markersDirty = true;
    m_overlaysDirty = true;
    polish();
    update();
}

void MapView::updatePolish()
{
    MarkerLayerInput input{m_assets.ids, m_assets.squares, m_assets.colourKeys, m_pinned, m_grouping, m_showLabels};
    m_markers = layoutMarkers(input, m_camera);
    QVariantList labels;
    for (const MapMarker& marker : m_markers) {
        if (!marker.showLabel)
            continue;
        labels.append(QVariantMap{{"x", marker.point.x()},
                                  {"y", marker.point.y()},
                                  {"text", m_assets.labels[std::size_t(marker.members.first())]},
                                  {"key", marker.key}});
    }
    if (labels != m_labelList) {
        m_labelList = labels;
        emit labelsChanged();
    }
    paintLayers();
}

QImage MapView::layerImage() const
{
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1;
    QImage image(QSize(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

void MapView::paintLayers()
{
    if (width() <= 0 || height() <= 0)
        return;
    if (m_overlaysDirty) {
        m_overlayImage = layerImage();
        QPainter painter(&m_overlayImage);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const MapCircle& circle : std::as_const(m_circles)) {
            const QPointF centre = m_camera.project(circle.centre);
            const double radius = circle.radiusMetres / m_camera.metresPerPixel(circle.centre.latitude);
            painter.setBrush(circle.fill);
            painter.setPen(circle.strokeWidth > 0 ? QPen(circle.stroke, circle.strokeWidth) : QPen(Qt::NoPen));
            painter.drawEllipse(centre, radius, radius);
        }
        for (const MapPolyline& line : std::as_const(m_polylines)) {
            QList<QPointF> points;
            for (const GeoPoint& point : line.points)
                points << m_camera.project(point);
            if (line.borderWidth > 0)
                paintLine(painter, points, line.width + 2 * line.borderWidth, line.borderColour, line.dashOn,
                          line.dashOff);
            paintLine(painter, points, line.width, line.colour, line.dashOn, line.dashOff);
        }
        m_overlaysDirty = false;
    }
    if (!m_markersDirty)
        return;
    m_markerImage = layerImage();
    QPainter painter(&m_markerImage);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor white(Qt::white);
    QFont countFont;
    countFont.setWeight(QFont::Bold);
    for (const MapMarker& marker : std::as_const(m_markers)) {
        const QPointF at = marker.point;
        if (marker.cluster) {
            const double radius = marker.diameter / 2;
            QStringList keys;
            for (const qsizetype member : marker.members)
                keys << m_assets.colourKeys[std::size_t(member)];
            paintShadow(painter, at + QPointF(0, 1), radius, 3, 0.26);
            painter.setPen(Qt::NoPen);
            painter.setBrush(white);
            painter.drawEllipse(at, radius, radius);
            const double ring = (marker.diameter - 8) / 2;
            const QRectF arc(at - QPointF(ring, ring), QSizeF(2 * ring, 2 * ring));
            // From 12 o'clock, clockwise; Qt counts sixteenths of a degree anticlockwise.
            double start = 90;
            for (const ClusterSlice& slice : clusterSlices(keys, m_blinkOn)) {
                const double sweep = 360.0 * slice.count / double(keys.size());
                painter.setPen(QPen(slice.colour, 7, Qt::SolidLine, Qt::FlatCap));
                painter.setBrush(Qt::NoBrush);
                painter.drawArc(arc, int(std::round(start * 16)), -int(std::round(sweep * 16)));
                start -= sweep;
            }
            countFont.setPixelSize(clusterCountFontSize(marker.diameter));
            painter.setFont(countFont);
            painter.setPen(Qt::black);
            painter.drawText(QRectF(at - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius)), Qt::AlignCenter,
                             QString::number(marker.members.size()));
            if (clusterAlertCount(keys) > 0) {
                const QPointF badge = at + QPointF(radius - 6, -radius + 6);
                paintShadow(painter, badge, 6, 2, 0.38);
                painter.setPen(QPen(white, 1.5));
                painter.setBrush(QColor(0xE5, 0x39, 0x35));
                painter.drawEllipse(badge, 6, 6);
            }
            continue;
        }
        const std::size_t asset = std::size_t(marker.members.first());
        const double dot = marker.pinned ? 13 : 9;
        const double border = marker.pinned ? 3 : 2;
        const double heading = asset < m_assets.headings.size() ? m_assets.headings[asset] : qQNaN();
        if (m_showArrows && showsHeadingArrow(std::isnan(heading) ? std::nullopt : std::optional(heading))) {
            const double angle = heading * std::numbers::pi / 180 - std::numbers::pi / 2;
            const QPointF arrow[3] = {around(at, 22, angle), around(at, 10, angle - 0.45),
                                      around(at, 10, angle + 0.45)};
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 90));
            painter.drawPolygon(
                std::array{arrow[0] + QPointF(0, 1), arrow[1] + QPointF(0, 1), arrow[2] + QPointF(0, 1)}.data(), 3);
            painter.setBrush(white);
            painter.drawPolygon(arrow, 3);
        }
        paintShadow(painter, at, dot + border, 3, 0.38);
        painter.setPen(Qt::NoPen);
        painter.setBrush(white);
        painter.drawEllipse(at, dot + border, dot + border);
        painter.setBrush(markerColour(m_assets.colourKeys[asset], m_blinkOn));
        painter.drawEllipse(at, dot, dot);
    }
    m_markersDirty = false;
}

int MapView::markerAt(QPointF point) const
{
    for (qsizetype n = m_markers.size() - 1; n >= 0; --n) {
        const MapMarker& marker = m_markers[n];
        const QSizeF box =
            marker.cluster ? QSizeF(marker.diameter, marker.diameter) : QSizeF(124, m_showArrows ? 80 : 58);
        const QRectF area(marker.point - QPointF(box.width() / 2, box.height() / 2), box);
        if (area.contains(point))
            return int(n);
    }
    return -1;
}

void MapView::mousePressEvent(QMouseEvent* event)
{
    forceActiveFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::RightButton) {
        const QPointF at = event->position();
        if (const int marker = markerAt(at); marker >= 0 && !m_markers[marker].cluster) {
            emit markerSecondaryTapped(m_assets.ids[std::size_t(m_markers[marker].members.first())],
                                       event->globalPosition());
        } else {
            const GeoPoint point = m_camera.unproject(at);
            emit secondaryTapped(point.latitude, point.longitude, event->globalPosition());
        }
        event->accept();
        return;
    }
    m_pressAt = event->position();
    m_lastPointer = event->position();
    m_dragging = false;
    m_longPressed = false;
    m_longPress.start();
    event->accept();
}

void MapView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressAt)
        return;
    const QPointF delta = event->position() - m_lastPointer;
    if (!m_dragging && (event->position() - *m_pressAt).manhattanLength() < 6)
        return;
    m_dragging = true;
    m_longPress.stop();
    m_lastPointer = event->position();
    if (m_flags & drag)
        moveCamera(m_camera.panned(delta), true);
}

void MapView::mouseReleaseEvent(QMouseEvent* event)
{
    m_longPress.stop();
    const std::optional<QPointF> pressed = m_pressAt;
    m_pressAt.reset();
    if (!pressed || m_dragging || m_longPressed || event->button() != Qt::LeftButton)
        return;
    if (const int n = markerAt(event->position()); n >= 0) {
        const MapMarker& marker = m_markers[n];
        QStringList ids;
        for (const qsizetype member : marker.members)
            ids << m_assets.ids[std::size_t(member)];
        // A cluster's point is its centre, a single asset's its own position.
        const GeoPoint point = marker.cluster
            ? m_camera.unproject(marker.point)
            : MapCamera::fromMercator(m_assets.squares[std::size_t(marker.members.first())]);
        emit markerTapped(ids, marker.cluster, point.latitude, point.longitude);
        return;
    }
    const GeoPoint point = m_camera.unproject(event->position());
    emit tapped(point.latitude, point.longitude);
}

void MapView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!(m_flags & doubleTapZoom) || event->button() != Qt::LeftButton)
        return;
    moveCamera(m_camera.zoomedAround(event->position(), std::round(m_camera.zoom()) + 1), true);
    event->accept();
}

void MapView::wheelEvent(QWheelEvent* event)
{
    if (!(m_flags & scrollWheelZoom))
        return;
    const double steps = event->angleDelta().y() / 120.0;
    moveCamera(m_camera.zoomedAround(event->position(), m_camera.zoom() + steps * 0.5), true);
    event->accept();
}

void MapView::keyPressEvent(QKeyEvent* event)
{
    QPointF delta;
    switch (event->key()) {
    case Qt::Key_Left:
        delta = {arrowPanPixels, 0};
        break;
    case Qt::Key_Right:
        delta = {-arrowPanPixels, 0};
        break;
    case Qt::Key_Up:
        delta = {0, arrowPanPixels};
        break;
    case Qt::Key_Down:
        delta = {0, -arrowPanPixels};
        break;
    default:
        event->ignore();
        return;
    }
    moveCamera(m_camera.panned(delta), true);
    event->accept();
}

QSGNode* MapView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* root = static_cast<MapRootNode*>(old);
    if (!root) {
        root = new MapRootNode;
        root->background = new QSGSimpleRectNode;
        root->appendChildNode(root->background);
        root->tiles = new QSGNode;
        root->appendChildNode(root->tiles);
    }
    root->background->setRect(boundingRect());
    root->background->setColor(m_background);

    // Tiles: those of other zooms first, the current zoom's on top.
    while (QSGNode* child = root->tiles->firstChild()) {
        root->tiles->removeChildNode(child);
        delete child;
    }
    const int currentZoom = tileZoom();
    QList<std::shared_ptr<Tile>> drawn;
    for (const auto& tile : std::as_const(m_tiles))
        drawn.append(tile);
    std::stable_sort(drawn.begin(), drawn.end(), [&](const auto& a, const auto& b) {
        return std::abs(a->coordinates.z - currentZoom) > std::abs(b->coordinates.z - currentZoom);
    });
    const qint64 now = m_clock.elapsed();
    bool fading = false;
    QSet<QString> used;
    const double world = m_camera.worldSize();
    const QPointF origin = m_camera.projectMercator({0, 0});
    for (const auto& tile : drawn) {
        const double side = world / std::exp2(tile->coordinates.z);
        const QRectF area(origin.x() + tile->coordinates.x * side, origin.y() + tile->coordinates.y * side, side, side);
        if (!area.intersects(boundingRect()))
            continue;
        const QString key =
            QStringLiteral("%1/%2/%3").arg(tile->coordinates.z).arg(tile->coordinates.x).arg(tile->coordinates.y);
        used.insert(key);
        QSGTexture*& texture = root->textures[key];
        if (!texture)
            texture = window()->createTextureFromImage(tile->image);
        auto* node = new QSGSimpleTextureNode;
        node->setTexture(texture);
        node->setFiltering(QSGTexture::Linear);
        node->setRect(area);
        const double age = double(now - tile->loadedAtMs);
        const double opacity = m_tileSettings.fadeInMs > 0 ? std::min(1.0, age / m_tileSettings.fadeInMs) : 1.0;
        if (opacity < 1) {
            fading = true;
            auto* fade = new QSGOpacityNode;
            fade->setOpacity(opacity);
            fade->appendChildNode(node);
            root->tiles->appendChildNode(fade);
        } else {
            root->tiles->appendChildNode(node);
        }
    }
    for (auto it = root->textures.begin(); it != root->textures.end();) {
        if (used.contains(it.key()) || m_tiles.contains(it.key())) {
            ++it;
        } else {
            delete it.value();
            it = root->textures.erase(it);
        }
    }

    // Each layer is one texture, painted again only when it changed.
    auto present = [&](QSGSimpleTextureNode*& node, QSGTexture*& texture, const QImage& image, bool changed) {
        if (!node) {
            node = new QSGSimpleTextureNode;
            node->setFiltering(QSGTexture::Linear);
            root->appendChildNode(node);
        }
        if (changed || !texture) {
            delete texture;
            texture = image.isNull() ? nullptr : window()->createTextureFromImage(image);
            node->setTexture(texture);
        }
        node->setRect(texture ? boundingRect() : QRectF());
    };
    const bool overlaysChanged = m_overlaysPainted != m_overlayImage.cacheKey();
    const bool markersChanged = m_markersPainted != m_markerImage.cacheKey();
    present(root->overlays, root->overlayTexture, m_overlayImage, overlaysChanged);
    present(root->markers, root->markerTexture, m_markerImage, markersChanged);
    m_overlaysPainted = m_overlayImage.cacheKey();
    m_markersPainted = m_markerImage.cacheKey();

    if (fading)
        update();
    return root;
}

} // namespace vantorel
