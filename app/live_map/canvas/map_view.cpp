#include "live_map/canvas/map_view.h"

#include "live_map/canvas/map_view_accessible.h"
#include "live_map/canvas/polyline_pieces.h"
#include "live_map/canvas/software_painter_node.h"

#include "core/pool_task.h"

#include <QFont>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGOpacityNode>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QSGSimpleRectNode>
#include <QSGSimpleTextureNode>
#include <QTouchEvent>
#include <QWheelEvent>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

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
    drawPolylineInPieces(painter, points.constData(), points.size());
}

// A painted image of lines, in a container of its own: its node exists only while there is
// an image.
struct PaintedLines
{
    QSGTransformNode* layer = nullptr;
    QSGSimpleTextureNode* node = nullptr;
    QSGTexture* texture = nullptr;
    qint64 key = 0; // the cache key of the image shown
};

// Shows `image`, painted for `paintedFor` at `ratio`, where `camera` now puts it; at the painted
// zoom it is kept on whole device pixels so it stays sharp. The texture is made again only when
// the image changed.
void showPainted(PaintedLines& painted, const QImage& image, QQuickWindow* window, const MapCamera& camera,
                 const MapCamera& paintedFor, qreal ratio)
{
    if (painted.key != image.cacheKey()) {
        delete painted.node;
        painted.node = nullptr;
        delete painted.texture;
        painted.texture = nullptr;
        painted.key = image.cacheKey();
        if (!image.isNull()) {
            painted.texture = window->createTextureFromImage(image);
            painted.node = new QSGSimpleTextureNode;
            painted.node->setFiltering(QSGTexture::Linear);
            painted.node->setTexture(painted.texture);
            painted.layer->appendChildNode(painted.node);
        }
    }
    if (!painted.node)
        return;
    const QRectF square = paintedFor.visibleSquare();
    QRectF rect(camera.projectMercator(square.topLeft()), camera.projectMercator(square.bottomRight()));
    if (camera.zoom() == paintedFor.zoom()) {
        const qreal r = ratio > 0 ? ratio : 1;
        rect = QRectF(QPointF(std::round(rect.x() * r) / r, std::round(rect.y() * r) / r), paintedFor.viewport());
    }
    painted.node->setRect(rect);
}

// The raised lines' node: the painted image in a container, freed with it.
class MapRaisedNode final : public QSGNode
{
public:
    MapRaisedNode()
    {
        lines.layer = new QSGTransformNode;
        appendChildNode(lines.layer);
    }
    ~MapRaisedNode() override { delete lines.texture; }

    PaintedLines lines;
};

} // namespace

// The scene graph's side: the nodes of each layer and the textures they draw, freed with it.
class MapRootNode final : public QSGTransformNode
{
public:
    ~MapRootNode() override
    {
        qDeleteAll(textures);
        delete trail.texture;
        delete lines.texture;
    }

    using Painted = PaintedLines;

    QSGSimpleRectNode* background = nullptr;
    QSGNode* tiles = nullptr;
    Painted trail;                       // under the circles
    QSGTransformNode* circles = nullptr; // kept even without circles
    Painted lines;                       // over the circles
    QHash<QString, QSGTexture*> textures;
};

// Where the scene graph draws in software, the sprites are painted straight onto the window
// in one pass: a node per sprite would each be tracked for its own repaint, and one composed
// image would be cleared, filled, converted and blended again on every frame.
class MapMarkerPainterNode final : public SoftwarePainterNode
{
public:
    using SoftwarePainterNode::SoftwarePainterNode;

    struct Draw
    {
        int sprite = 0;
        QPointF topLeft;
    };

    std::vector<QImage> sprites; // shared with the item's sprites, not copied
    std::vector<Draw> draws;

    void render(const RenderState* state) override
    {
        paintPlaced(state, [&](QPainter& painter) {
            for (const Draw& draw : draws)
                painter.drawImage(draw.topLeft, sprites[std::size_t(draw.sprite)]);
        });
    }
};

// The marker layer's nodes: one image node per sprite drawn, reused from frame to frame; the
// sprites' textures go into the shared atlas where the scene graph has one, so the layer draws
// as one batch.
class MapMarkerNode final : public QSGTransformNode
{
public:
    ~MapMarkerNode() override { qDeleteAll(spriteTextures); }

    std::vector<QSGImageNode*> markerNodes;
    MapMarkerPainterNode* painted = nullptr; // on the software scene graph
    std::vector<QSGTexture*> spriteTextures; // by sprite id
    quint64 spriteGeneration = 0;
    quint64 markerRevision = 0;
};

// Draws the map's markers above the items placed in the map; takes no input (the map finds
// the marker under a pointer itself).
class MapMarkerLayer final : public QQuickItem
{
public:
    explicit MapMarkerLayer(MapView& map)
        : QQuickItem(&map)
        , m_map(map)
    {
        setFlag(ItemHasContents);
        setZ(1);
    }

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override { return m_map.updateMarkerNode(old); }

private:
    MapView& m_map;
};

MapView::MapView(QQuickItem* parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    setFlag(ItemIsFocusScope);
    setActiveFocusOnTab(true);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    setClip(true);
    m_markerLayer = new MapMarkerLayer(*this);
    m_labelModel = new MapLabelModel(this);
    installMapViewAccessibility();
    m_camera = MapCamera({-25, 134}, 4, QSizeF());
    m_clock.start();
    m_longPress.setSingleShot(true);
    m_longPress.setInterval(longPressMs);
    setAcceptTouchEvents(true);
    setAcceptHoverEvents(true);
    m_circleLayer.setRepaint(this, [this] { update(); });
    m_coveredTileDrop.setSingleShot(true);
    connect(&m_coveredTileDrop, &QTimer::timeout, this, &MapView::dropCoveredTiles);
    m_circleSettle.setSingleShot(true);
    m_circleSettle.setInterval(overlaySettleMs);
    connect(&m_circleSettle, &QTimer::timeout, this, [this] { update(); });
    m_overlaySettle.setSingleShot(true);
    m_overlaySettle.setInterval(overlaySettleMs);
    connect(&m_overlaySettle, &QTimer::timeout, this, [this] {
        if (m_overlayCamera.zoom() != m_camera.zoom()) {
            m_overlaysDirty = true;
            polish();
        }
    });
    m_fling.setInterval(16);
    connect(&m_fling, &QTimer::timeout, this, &MapView::flingStep);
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
    // Only the flashing markers' colours change with the phase: the markers laid out stay
    // where they are and only their sprites are drawn again, in one batch.
    if (width() > 0 && height() > 0
        && std::any_of(m_markers.cbegin(), m_markers.cend(), [](const MapMarker& m) { return m.flashing; })) {
        layoutSprites();
        update();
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
    if (!byGesture)
        stopFling();
    const MapCamera next = camera.withViewport(size());
    if (next == m_camera)
        return;
    m_camera = next;
    cameraMoved();
    emit positionChanged(byGesture);
}

void MapView::stopFling()
{
    if (!m_fling.isActive())
        return;
    m_fling.stop();
    emit flingingChanged();
}

void MapView::flingStep()
{
    const qint64 now = m_clock.elapsed();
    const double seconds = double(now - m_flingAt) / 1000;
    m_flingAt = now;
    const QPointF step = m_flingVelocity * seconds;
    m_flingVelocity *= std::exp(-seconds * 1000 / flingDecayMs);
    const double speed = std::hypot(m_flingVelocity.x(), m_flingVelocity.y());
    // At the edge of the world nothing moves any more.
    const MapCamera before = m_camera;
    moveCamera(m_camera.panned(step), true);
    if (speed < 20 || (m_camera == before && !step.isNull()))
        stopFling();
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
    // Overlays scaled for a new zoom are painted sharp once the camera stops.
    if ((!m_overlayImage.isNull() || !m_trailImage.isNull() || !m_raisedImage.isNull())
        && m_overlayCamera.zoom() != m_camera.zoom())
        m_overlaySettle.start();
    if (m_raisedLayer && !m_raisedImage.isNull())
        m_raisedLayer->update();
    // Circles drawn in software are painted again at the new zoom once the camera settles.
    if (!m_circleLayer.isEmpty())
        m_circleSettle.start();
    relayoutMarkers();
    requestTiles();
    emit cameraChanged();
}

void MapView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() == oldGeometry.size())
        return;
    m_markerLayer->setSize(newGeometry.size());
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

int MapView::loadedTileCount(int z) const
{
    return int(std::count_if(m_tiles.cbegin(), m_tiles.cend(),
                             [z](const std::shared_ptr<Tile>& tile) { return tile->coordinates.z == z; }));
}

void MapView::dropCoveredTiles()
{
    // Once every tile over the view at the camera's zoom is in and faded in, the tiles of other
    // zooms lie under them unseen, each a quarter of a megabyte: they go. A zoom back loads
    // them again from the tile cache.
    if (width() <= 0 || height() <= 0)
        return;
    if (!tilesFadedIn()) {
        m_coveredTileDrop.start(m_tileSettings.fadeInMs + 50);
        return;
    }
    const int z = tileZoom();
    const double tiles = std::exp2(z);
    const QRectF visible = m_camera.visibleSquare();
    const int left = int(std::floor(visible.left() * tiles));
    const int right = int(std::floor(visible.right() * tiles));
    const int top = std::max(0, int(std::floor(visible.top() * tiles)));
    const int bottom = std::min(int(tiles) - 1, int(std::floor(visible.bottom() * tiles)));
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (!m_tiles.contains(QStringLiteral("%1/%2/%3").arg(z).arg(x).arg(y)))
                return;
    bool dropped = false;
    for (auto it = m_tiles.begin(); it != m_tiles.end();) {
        if (it.value()->coordinates.z != z) {
            it = m_tiles.erase(it);
            dropped = true;
        } else {
            ++it;
        }
    }
    if (dropped)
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
    if (!self->m_coveredTileDrop.isActive())
        self->m_coveredTileDrop.start(self->m_tileSettings.fadeInMs + 50);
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
    shareMarkerAssets(std::make_shared<const MarkerAssets>(std::move(assets)), std::move(pinnedIds));
    m_assetsShared = false;
}

MarkerAssets& MapView::ownAssets()
{
    if (m_assetsShared) {
        m_assets = std::make_shared<const MarkerAssets>(*m_assets);
        m_assetsShared = false;
    }
    // Made here, by make_shared of a MarkerAssets: writing through it is sound.
    return const_cast<MarkerAssets&>(*m_assets);
}

void MapView::shareMarkerAssets(std::shared_ptr<const MarkerAssets> assets, QSet<QString> pinnedIds)
{
    // The old set stays until its keys are compared.
    const std::shared_ptr<const MarkerAssets> old = std::exchange(m_assets, std::move(assets));
    m_assetsShared = true;
    // The same set again may have been written in place since: its keys tell nothing.
    static const std::vector<QString> noKeys;
    const std::vector<QString>& oldKeys = old == m_assets ? noKeys : old->colourKeys;
    // Colours in both blink phases and alerts, worked out once per set of assets and once per
    // key: a fleet has a handful of status colours among its many markers. A marker whose key
    // is still the very string of the last set keeps what was worked out for it.
    struct KeyLook
    {
        QRgb off;
        QRgb on;
        char alert;
    };
    QHash<QString, KeyLook> looks;
    const std::size_t count = m_assets->colourKeys.size();
    const std::array<std::vector<QRgb>, 2> oldColours = std::exchange(m_assetColours, {});
    const std::vector<char> oldAlerts = std::exchange(m_assetAlerts, {});
    for (std::vector<QRgb>& phase : m_assetColours)
        phase.reserve(count);
    m_assetAlerts.reserve(count);
    for (std::size_t n = 0; n < count; ++n) {
        const QString& key = m_assets->colourKeys[n];
        if (n < oldKeys.size() && n < oldAlerts.size() && key.isSharedWith(oldKeys[n])
            && key.constData() == oldKeys[n].constData() && key.size() == oldKeys[n].size()) {
            m_assetColours[0].push_back(oldColours[0][n]);
            m_assetColours[1].push_back(oldColours[1][n]);
            m_assetAlerts.push_back(oldAlerts[n]);
            continue;
        }
        auto found = looks.constFind(key);
        if (found == looks.cend())
            found = looks.insert(key, {markerColour(key, false).rgba(), markerColour(key, true).rgba(), isAlertKey(key)});
        m_assetColours[0].push_back(found->off);
        m_assetColours[1].push_back(found->on);
        m_assetAlerts.push_back(found->alert);
    }
    m_pinnedIds = std::move(pinnedIds);
    // The markers laid out for the old assets point into them: until the next layout there are
    // none to tap or hover.
    m_markers.clear();
    m_pinned.clear();
    if (!m_pinnedIds.isEmpty())
        for (std::size_t n = 0; n < m_assets->ids.size(); ++n)
            if (m_pinnedIds.contains(m_assets->ids[n]))
                m_pinned.insert(qsizetype(n));
    relayoutMarkers();
}

namespace {

// A text that is still the very one held is not assigned: that would touch its count.
void takeText(QString& held, const QString& given)
{
    if (!held.isSharedWith(given) || held.constData() != given.constData() || held.size() != given.size())
        held = given;
}

} // namespace

void MapView::updateMarkerAssets(const MarkerAssets& assets, const std::vector<std::size_t>& changed,
                                 QSet<QString> pinnedIds)
{
    const std::size_t count = m_assets->ids.size();
    const bool inPlace = &assets == m_assets.get();
    const bool sameShape = assets.ids.size() == count && m_assetAlerts.size() == count
        && assets.squares.size() == count && assets.colourKeys.size() == count && assets.labels.size() == count
        && assets.headings.size() == count && assets.statusLabels.size() == m_assets->statusLabels.size()
        && std::all_of(changed.cbegin(), changed.cend(), [&](std::size_t slot) {
               const QString& id = assets.ids[slot];
               return slot < count && (id.constData() == m_assets->ids[slot].constData() || id == m_assets->ids[slot]);
           });
    if (!sameShape) {
        if (inPlace)
            shareMarkerAssets(m_assets, std::move(pinnedIds));
        else
            setMarkerAssets(assets, std::move(pinnedIds));
        return;
    }
    QHash<QString, std::pair<QRgb, QRgb>> looks;
    for (const std::size_t slot : changed) {
        if (!inPlace) {
            MarkerAssets& own = ownAssets();
            own.squares[slot] = assets.squares[slot];
            takeText(own.labels[slot], assets.labels[slot]);
            own.headings[slot] = assets.headings[slot];
        }
        restyleMarker(assets, slot, looks);
    }
    markersChangedInPlace(std::move(pinnedIds));
}

void MapView::moveMarkerAssets(const MarkerAssets& assets, const std::vector<std::size_t>& moved,
                               const std::vector<std::size_t>& restyled, QSet<QString> pinnedIds)
{
    const std::size_t count = m_assets->ids.size();
    const bool inPlace = &assets == m_assets.get();
    const auto inRange = [count](std::size_t slot) { return slot < count; };
    if (assets.ids.size() != count || assets.squares.size() != count || assets.headings.size() != count
        || assets.colourKeys.size() != count || m_assetAlerts.size() != count
        || assets.statusLabels.size() != m_assets->statusLabels.size()
        || !std::all_of(moved.cbegin(), moved.cend(), inRange)
        || !std::all_of(restyled.cbegin(), restyled.cend(), inRange)) {
        if (inPlace)
            shareMarkerAssets(m_assets, std::move(pinnedIds));
        else
            setMarkerAssets(assets, std::move(pinnedIds));
        return;
    }
    if (!inPlace) {
        MarkerAssets& own = ownAssets();
        for (const std::size_t slot : moved) {
            own.squares[slot] = assets.squares[slot];
            own.headings[slot] = assets.headings[slot];
        }
    }
    QHash<QString, std::pair<QRgb, QRgb>> looks;
    for (const std::size_t slot : restyled)
        restyleMarker(assets, slot, looks);
    markersChangedInPlace(std::move(pinnedIds));
}

void MapView::restyleMarker(const MarkerAssets& assets, std::size_t slot, QHash<QString, std::pair<QRgb, QRgb>>& looks)
{
    const QString& key = assets.colourKeys[slot];
    // Assets written in place by their maker hold the new key already: its colours are worked
    // out again whatever they were.
    if (&assets != m_assets.get()) {
        MarkerAssets& own = ownAssets();
        if (slot < own.statusLabels.size())
            takeText(own.statusLabels[slot], assets.statusLabels[slot]);
        if (key == own.colourKeys[slot])
            return;
        own.colourKeys[slot] = key;
    }
    auto found = looks.constFind(key);
    if (found == looks.cend())
        found = looks.insert(key, {markerColour(key, false).rgba(), markerColour(key, true).rgba()});
    m_assetColours[0][slot] = found->first;
    m_assetColours[1][slot] = found->second;
    m_assetAlerts[slot] = isAlertKey(key);
}

void MapView::markersChangedInPlace(QSet<QString> pinnedIds)
{
    const std::size_t count = m_assets->ids.size();
    if (pinnedIds != m_pinnedIds) {
        m_pinnedIds = std::move(pinnedIds);
        m_pinned.clear();
        for (std::size_t n = 0; n < count; ++n)
            if (m_pinnedIds.contains(m_assets->ids[n]))
                m_pinned.insert(qsizetype(n));
    }
    // The markers laid out point into the assets: until the next layout there are none to tap.
    m_markers.clear();
    relayoutMarkers();
}

void MapView::setCircles(QList<MapCircle> circles)
{
    m_circleLayer.setCircles(std::move(circles));
    update();
}

QList<QPointF> neededLinePoints(const QList<QPointF>& square, const QList<double>& needed, double tolerance)
{
    QList<QPointF> out;
    for (qsizetype i = 0; i < square.size(); ++i)
        if (i >= needed.size() || needed.at(i) > tolerance)
            out.append(square.at(i));
    return out;
}

void MapView::setPolylines(QList<MapPolyline> polylines, qsizetype raisedFrom)
{
    ++m_lineRevision;
    m_polylines = std::move(polylines);
    m_raisedFrom = raisedFrom;
    measureLines();
    m_overlaysDirty = true;
    polish();
}

void MapView::setTrail(QList<MapPolyline> trail)
{
    ++m_lineRevision;
    m_trail = std::move(trail);
    measureLines();
    m_overlaysDirty = true;
    polish();
}

void MapView::relayoutMarkers()
{
    m_markersDirty = true;
    polish();
    update();
}

void MapView::updatePolish()
{
    MarkerLayerInput input{m_assets->ids, m_assets->squares, m_assets->colourKeys, m_pinned, m_grouping, m_showLabels};
    m_markers = layoutMarkers(input, m_camera);
    ++m_markersRevision;
    emit markersChanged();
    QVariantList labels;
    std::vector<MapLabelModel::Label> rows;
    for (const MapMarker& marker : m_markers) {
        if (!marker.showLabel)
            continue;
        const QString& text = m_assets->labels[std::size_t(marker.members.first())];
        labels.append(
            QVariantMap{{"x", marker.point.x()}, {"y", marker.point.y()}, {"text", text}, {"key", marker.key}});
        rows.push_back({marker.key, text, marker.point});
    }
    if (labels != m_labelList) {
        m_labelList = labels;
        m_labelModel->update(std::move(rows));
        emit labelsChanged();
    }
    // The markers moved under a still pointer.
    if (m_hoverAt)
        setHovered(m_hoverAt);
    paintLayers();
}

void MapView::paintLayers()
{
    if (width() <= 0 || height() <= 0)
        return;
    if (m_overlaysDirty || !overlaysCoverCamera())
        paintOverlays();
    if (m_markersDirty) {
        layoutSprites();
        m_markersDirty = false;
    }
}

QRectF MapView::lineReach(const MapCamera& camera) const
{
    const double pad = m_lineReachPixels / camera.worldSize();
    return m_lineSquare.adjusted(-pad, -pad, pad, pad);
}

bool MapView::overlaysCoverCamera() const
{
    if (m_overlayImage.isNull() && m_trailImage.isNull() && m_raisedImage.isNull())
        return true; // nothing to draw anywhere
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1;
    if (ratio != m_overlayRatio || std::abs(m_camera.zoom() - m_overlayCamera.zoom()) > overlayZoomTolerance)
        return false;
    // Only where lines can be does the image need to reach.
    const QRectF needed = m_camera.visibleSquare().intersected(lineReach(m_camera));
    return needed.isEmpty() || m_overlayCamera.visibleSquare().contains(needed);
}

void MapView::measureLines()
{
    m_lineSquare = QRectF();
    m_lineReachPixels = 0;
    for (const QList<MapPolyline>* lines : {&m_polylines, &m_trail})
        for (const MapPolyline& line : *lines) {
            QPolygonF points = line.square.isEmpty() ? QPolygonF() : QPolygonF(line.square);
            for (const GeoPoint& point : line.points)
                points << MapCamera::mercator(point);
            if (points.size() < 2)
                continue;
            m_lineSquare = m_lineSquare.united(points.boundingRect());
            m_lineReachPixels = std::max(m_lineReachPixels, line.width / 2 + line.borderWidth + 1);
        }
}

/// The three images of one painting of the lines, and how many points of the polylines (not
/// the trail) they drew.
struct MapPaintedLines
{
    QImage trail;
    QImage lines;
    QImage raised;
    qsizetype points = 0;
};

namespace {

/// The trail, the lines up to `raisedFrom` and those from it painted for `camera`, whose viewport
/// is the `painted` size, at `ratio`. Pure: the pool paints long lines with it.
MapPaintedLines paintLineImages(const QList<MapPolyline>& trail, const QList<MapPolyline>& lines, qsizetype raisedFrom,
                                const MapCamera& camera, QSizeF painted, qreal ratio)
{
    const QRectF area(QPointF(), painted);
    // Half a device pixel at the zoom painted at, in the Mercator square.
    const double tolerance = 0.5 / (camera.worldSize() * ratio);
    qsizetype paintedPoints = 0;
    const auto paintLines = [&](QList<MapPolyline>::const_iterator from, QList<MapPolyline>::const_iterator to) {
        paintedPoints = 0;
        if (from == to)
            return QImage();
        QImage image(QSize(int(std::ceil(painted.width() * ratio)), int(std::ceil(painted.height() * ratio))),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        for (; from != to; ++from) {
            const MapPolyline& line = *from;
            QList<QPointF> points;
            if (!line.square.isEmpty()) {
                points = neededLinePoints(line.square, line.needed, tolerance);
                for (QPointF& point : points)
                    point = camera.projectMercator(point);
            } else {
                points.reserve(line.points.size());
                for (const GeoPoint& point : line.points)
                    points << camera.project(point);
            }
            if (points.size() < 2)
                continue;
            paintedPoints += points.size();
            const double reach = line.width / 2 + line.borderWidth + 1;
            if (!QPolygonF(points).boundingRect().adjusted(-reach, -reach, reach, reach).intersects(area))
                continue;
            if (line.borderWidth > 0)
                paintLine(painter, points, line.width + 2 * line.borderWidth, line.borderColour, line.dashOn,
                          line.dashOff);
            paintLine(painter, points, line.width, line.colour, line.dashOn, line.dashOff);
        }
        return image;
    };
    MapPaintedLines out;
    out.trail = paintLines(trail.cbegin(), trail.cend());
    const auto raised = lines.cbegin() + (raisedFrom < 0 ? lines.size() : std::min(raisedFrom, lines.size()));
    out.lines = paintLines(lines.cbegin(), raised);
    out.points = paintedPoints;
    out.raised = paintLines(raised, lines.cend());
    out.points += paintedPoints;
    return out;
}

} // namespace

void MapView::paintOverlays()
{
    m_overlaysDirty = false;
    m_overlaySettle.stop();
    if (m_polylines.isEmpty() && m_trail.isEmpty()) {
        if (!m_overlayImage.isNull() || !m_trailImage.isNull() || !m_raisedImage.isNull()) {
            m_overlayImage = QImage();
            m_trailImage = QImage();
            m_raisedImage = QImage();
            ++m_overlayRevision;
            if (m_raisedLayer)
                m_raisedLayer->update();
            // Nothing else may ask for a frame: the lines drawn before would stay on screen.
            update();
        }
        return;
    }
    // One painting on the pool at a time; the polish after it paints what changed meanwhile.
    if (m_linesOnPool) {
        m_overlaysDirty = true;
        return;
    }
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1;
    QSizeF painted = size() * (1 + 2 * overlayMargin);
    MapCamera camera = m_camera.withViewport(painted);
    // Lines that lie within a little more than that are painted whole, so that panning over them
    // (as the camera follows a replay) paints nothing again.
    const QRectF whole = camera.visibleSquare().united(lineReach(m_camera));
    const QSizeF wholePixels = whole.size() * m_camera.worldSize();
    if (wholePixels.width() * wholePixels.height() <= 2 * painted.width() * painted.height()
        && std::max(wholePixels.width(), wholePixels.height()) * ratio <= 4096) {
        painted = wholePixels;
        camera = m_camera.withViewport(painted).withCentre(MapCamera::fromMercator(whole.center()));
    }
    qsizetype points = 0;
    for (const QList<MapPolyline>* lines : {&m_polylines, &m_trail})
        for (const MapPolyline& line : *lines)
            points += line.square.size() + line.points.size();
    // The trail under the circles, the other lines over them.
    std::function<MapPaintedLines()> paint = [trail = m_trail, lines = m_polylines, raisedFrom = m_raisedFrom, camera,
                                              painted, ratio] {
        return paintLineImages(trail, lines, raisedFrom, camera, painted, ratio);
    };
    if (points <= pooledLinePoints)
        showLines(camera, ratio, paint());
    else
        paintLinesOnPool(std::move(paint), camera, ratio);
}

QCoro::Task<> MapView::paintLinesOnPool(std::function<MapPaintedLines()> paint, MapCamera camera, qreal ratio)
{
    QPointer<MapView> self(this);
    const quint64 lines = m_lineRevision;
    m_linesOnPool = true;
    QFuture<MapPaintedLines> painting = onPool<MapPaintedLines>(std::move(paint));
    MapPaintedLines painted = co_await painting;
    if (!self)
        co_return;
    m_linesOnPool = false;
    // Lines set meanwhile make these stale: the polish paints the new ones instead.
    if (lines == m_lineRevision)
        showLines(camera, ratio, std::move(painted));
    else
        m_overlaysDirty = true;
    polish();
}

void MapView::showLines(const MapCamera& camera, qreal ratio, MapPaintedLines painted)
{
    m_overlayCamera = camera;
    m_overlayRatio = ratio;
    ++m_overlayRevision;
    m_trailImage = std::move(painted.trail);
    m_overlayImage = std::move(painted.lines);
    m_raisedImage = std::move(painted.raised);
    m_paintedLinePoints = painted.points;
    if (m_raisedLayer)
        m_raisedLayer->update();
    update();
}

namespace {

// A marker sprite's image, its centre at `half` in logical pixels.
QImage spriteImage(double half, qreal ratio)
{
    const int side = int(std::ceil(2 * half * ratio));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

int MapView::sprite(quint64 key, double half, const std::function<void(QPainter&, QPointF)>& paint)
{
    if (const auto found = m_spriteIds.constFind(key); found != m_spriteIds.cend())
        return *found;
    QImage image = spriteImage(half, m_spriteRatio);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        paint(painter, QPointF(half, half));
    }
    const int id = int(m_sprites.size());
    m_sprites.push_back({std::move(image), half});
    m_spriteIds.insert(key, id);
    return id;
}

void MapView::layoutSprites()
{
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1;
    // Sprites are kept while they are few; past the bound (zooming through many cluster
    // compositions) or at a new pixel ratio they are painted again as they are needed.
    if (ratio != m_spriteRatio) {
        m_sprites.clear();
        m_spriteIds.clear();
        m_ringMasks.clear();
        m_spriteRatio = ratio;
        ++m_spriteGeneration;
    } else if (m_sprites.size() > maxSprites) {
        // Cluster rings come and go as the map moves; the few other looks (dots, arrows,
        // counts, whose text is slow to paint) stay.
        std::vector<MarkerSprite> kept;
        QHash<quint64, int> ids;
        for (auto it = m_spriteIds.cbegin(); it != m_spriteIds.cend(); ++it) {
            if ((it.key() >> 56) == quint64(SpriteKind::ring))
                continue;
            ids.insert(it.key(), int(kept.size()));
            kept.push_back(std::move(m_sprites[std::size_t(it.value())]));
        }
        m_sprites = std::move(kept);
        m_spriteIds = std::move(ids);
        ++m_spriteGeneration;
    }
    // The software scene graph redraws what each node covers, so there the sprites are
    // composed into one image; elsewhere each is a node over the shared atlas.
    const QSGRendererInterface* renderer = window() ? window()->rendererInterface() : nullptr;
    m_composeMarkers = !renderer || renderer->graphicsApi() == QSGRendererInterface::Software;
    m_markerDraws.clear();
    m_markerDraws.reserve(std::size_t(m_markers.size()));
    const QColor white(Qt::white);
    // Snapped to device pixels so the sprites stay sharp.
    const auto place = [&](int id, QPointF centre) {
        const double half = m_sprites[std::size_t(id)].half;
        const QPointF topLeft = centre - QPointF(half, half);
        m_markerDraws.push_back(
            {id, QPointF(std::round(topLeft.x() * ratio) / ratio, std::round(topLeft.y() * ratio) / ratio)});
    };
    std::vector<QRgb> memberColours;
    for (const MapMarker& marker : std::as_const(m_markers)) {
        const QPointF at = marker.point;
        if (marker.cluster) {
            const double diameter = marker.diameter;
            const std::vector<QRgb>& phase = m_assetColours[m_blinkOn ? 1 : 0];
            memberColours.clear();
            bool alert = false;
            for (const qsizetype member : marker.members) {
                memberColours.push_back(phase[std::size_t(member)]);
                alert = alert || m_assetAlerts[std::size_t(member)];
            }
            const qsizetype count = marker.members.size();
            // The ring is keyed by its slices' boundaries in whole degrees and the count is a
            // sprite of its own, so clusters that differ by a member or two share their sprites.
            RingSlices boundaries;
            for (const QRgb colour : memberColours) {
                const auto same = std::find_if(boundaries.begin(), boundaries.end(),
                                               [&](const RingSlice& slice) { return slice.colour == colour; });
                if (same != boundaries.end())
                    ++same->end;
                else
                    boundaries.append({colour, 1});
            }
            int members = 0;
            for (RingSlice& slice : boundaries) {
                members += slice.end;
                slice.end = int(std::lround(360.0 * double(members) / double(count)));
            }
            const double radius = diameter / 2;
            // The disc is the ring sprite's ground: one image drawn per cluster, not two.
            const int body = sprite(spriteKey(SpriteKind::body, quint32(diameter)), radius + 5,
                                    [&](QPainter& painter, QPointF centre) {
                                        paintShadow(painter, centre + QPointF(0, 1), radius, 3, 0.26);
                                        painter.setPen(Qt::NoPen);
                                        painter.setBrush(white);
                                        painter.drawEllipse(centre, radius, radius);
                                    });
            place(clusterSprite(body, (diameter - 8) / 2, boundaries), at);
            const int fontSize = clusterCountFontSize(diameter);
            place(sprite(spriteKey(SpriteKind::count, quint32(count), quint32(fontSize)), radius,
                         [&](QPainter& painter, QPointF centre) {
                             QFont countFont;
                             countFont.setWeight(QFont::Bold);
                             countFont.setPixelSize(fontSize);
                             painter.setFont(countFont);
                             painter.setPen(Qt::black);
                             painter.drawText(QRectF(centre - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius)),
                                              Qt::AlignCenter, QString::number(count));
                         }),
                  at);
            if (alert)
                place(sprite(spriteKey(SpriteKind::alert, 0), 9,
                             [&](QPainter& painter, QPointF centre) {
                                 paintShadow(painter, centre, 6, 2, 0.38);
                                 painter.setPen(QPen(white, 1.5));
                                 painter.setBrush(QColor(0xE5, 0x39, 0x35));
                                 painter.drawEllipse(centre, 6, 6);
                             }),
                      at + QPointF(radius - 6, -radius + 6));
            continue;
        }
        const std::size_t asset = std::size_t(marker.members.first());
        const double heading = asset < m_assets->headings.size() ? m_assets->headings[asset] : qQNaN();
        if (m_showArrows && showsHeadingArrow(std::isnan(heading) ? std::nullopt : std::optional(heading))) {
            // A sprite per whole degree: finer turns do not show at this size.
            const int degrees = int(std::lround(heading)) % 360;
            place(sprite(spriteKey(SpriteKind::arrow, quint32(degrees)), 24,
                         [&](QPainter& painter, QPointF centre) {
                             const double angle = degrees * std::numbers::pi / 180 - std::numbers::pi / 2;
                             const QPointF arrow[3] = {around(centre, 22, angle), around(centre, 10, angle - 0.45),
                                                       around(centre, 10, angle + 0.45)};
                             painter.setPen(Qt::NoPen);
                             painter.setBrush(QColor(0, 0, 0, 90));
                             painter.drawPolygon(std::array{arrow[0] + QPointF(0, 1), arrow[1] + QPointF(0, 1),
                                                            arrow[2] + QPointF(0, 1)}
                                                     .data(),
                                                 3);
                             painter.setBrush(white);
                             painter.drawPolygon(arrow, 3);
                         }),
                  at);
        }
        const QColor colour = QColor::fromRgba(m_assetColours[m_blinkOn ? 1 : 0][asset]);
        const double dot = marker.pinned ? 13 : 9;
        const double border = marker.pinned ? 3 : 2;
        place(sprite(spriteKey(SpriteKind::dot, colour.rgba(), marker.pinned ? 1 : 0), dot + border + 4,
                     [&](QPainter& painter, QPointF centre) {
                         paintShadow(painter, centre, dot + border, 3, 0.38);
                         painter.setPen(Qt::NoPen);
                         painter.setBrush(white);
                         painter.drawEllipse(centre, dot + border, dot + border);
                         painter.setBrush(colour);
                         painter.drawEllipse(centre, dot, dot);
                     }),
              at);
    }
    // A map without markers keeps its empty layer: nothing to upload as it moves.
    if (m_markerDraws.empty() && m_markerLayerEmpty)
        return;
    m_markerLayerEmpty = m_markerDraws.empty();
    ++m_markerRevision;
    m_markerLayer->update();
}

int MapView::clusterSprite(int body, double ring, const RingSlices& boundaries)
{
    // Keyed by a hash of the ring's size and slices; these, kept with the sprite, settle a
    // collision, whose sprite is then made without being kept.
    QVarLengthArray<quint32, 34> signature;
    signature.append(quint32(std::lround(ring * 16)));
    for (const RingSlice& slice : boundaries) {
        signature.append(slice.colour);
        signature.append(quint32(slice.end));
    }
    const quint64 key = spriteKey(SpriteKind::ring, 0)
        | (quint64(qHashBits(signature.constData(), std::size_t(signature.size()) * sizeof(quint32), 0x5eed))
           & 0x00FF'FFFF'FFFF'FFFFull);
    bool keep = true;
    if (const auto found = m_spriteIds.constFind(key); found != m_spriteIds.cend()) {
        const std::vector<quint32>& kept = m_sprites[std::size_t(*found)].signature;
        if (std::equal(kept.begin(), kept.end(), signature.cbegin(), signature.cend()))
            return *found;
        keep = false;
    }
    // The disc and the ring, so a cluster draws two images, not three. The ring is written
    // pixel by pixel over a copy of the disc: 7 pixels wide, its slices running
    // clockwise from 12 o'clock, smoothed across its inner and outer edges. Clusters change
    // their mix as the map moves, so these are made often, and a painter would hand every ring
    // to its fill threads.
    const MarkerSprite& ground = m_sprites[std::size_t(body)];
    const double half = ground.half;
    QImage image = ground.image.copy();
    // The ring's pixels, their coverage and angle, are the same for every ring of this size;
    // kept in angle order, so each slice is one run of them.
    std::vector<RingPixel>& mask = m_ringMasks[ring];
    if (mask.empty()) {
        const double ratio = m_spriteRatio;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const double dx = (x + 0.5) / ratio - half;
                const double dy = (y + 0.5) / ratio - half;
                const double distance = std::hypot(dx, dy);
                const double coverage =
                    std::clamp(std::min(distance - (ring - 3.5), ring + 3.5 - distance) * ratio + 0.5, 0.0, 1.0);
                if (coverage <= 0)
                    continue;
                double degrees = std::atan2(dx, -dy) * 180 / std::numbers::pi;
                if (degrees < 0)
                    degrees += 360;
                mask.push_back({y * image.width() + x, int(std::lround(coverage * 255)), float(degrees)});
            }
        }
        std::stable_sort(mask.begin(), mask.end(),
                         [](const RingPixel& a, const RingPixel& b) { return a.degrees < b.degrees; });
    }
    auto* pixels = reinterpret_cast<QRgb*>(image.bits());
    auto from = mask.cbegin();
    for (qsizetype n = 0; n < boundaries.size(); ++n) {
        // A pixel belongs to the first slice that ends past its angle; the last takes the rest.
        const auto to = n + 1 == boundaries.size()
            ? mask.cend()
            : std::lower_bound(from, mask.cend(), float(boundaries[n].end),
                               [](const RingPixel& pixel, float end) { return pixel.degrees < end; });
        const QRgb colour = qPremultiply(boundaries[n].colour);
        for (auto pixel = from; pixel != to; ++pixel) {
            // The slice's colour at the pixel's coverage, over the disc.
            const int coverage = pixel->coverage;
            const auto scaled = [&](int channel) { return (channel * coverage + 127) / 255; };
            const QRgb over =
                qRgba(scaled(qRed(colour)), scaled(qGreen(colour)), scaled(qBlue(colour)), scaled(qAlpha(colour)));
            QRgb& under = pixels[pixel->offset];
            const int rest = 255 - qAlpha(over);
            const auto blend = [&](int top, int bottom) { return top + (bottom * rest + 127) / 255; };
            under = qRgba(blend(qRed(over), qRed(under)), blend(qGreen(over), qGreen(under)),
                          blend(qBlue(over), qBlue(under)), blend(qAlpha(over), qAlpha(under)));
        }
        from = to;
    }
    const int id = int(m_sprites.size());
    m_sprites.push_back({std::move(image), half, std::vector<quint32>(signature.cbegin(), signature.cend())});
    if (keep)
        m_spriteIds.insert(key, id);
    return id;
}

int MapView::markerAt(QPointF point) const
{
    for (qsizetype n = m_markers.size() - 1; n >= 0; --n)
        if (markerBox(int(n)).contains(point))
            return int(n);
    return -1;
}

double MapView::markerTopAbove(QPointF point) const
{
    double above = 0;
    for (const MapMarker& marker : m_markers) {
        // The dot with its white border, or the cluster's disc, as markerCovers() has them.
        const double radius = marker.cluster ? marker.diameter / 2 : (marker.pinned ? 16 : 11);
        const QPointF offset = point - marker.point;
        if (QPointF::dotProduct(offset, offset) > radius * radius)
            continue;
        above = std::max(above, offset.y() + std::sqrt(radius * radius - offset.x() * offset.x()));
    }
    return above;
}

bool MapView::markerCovers(QPointF point) const
{
    for (const MapMarker& marker : m_markers) {
        // The dot with its white border, or the cluster's disc.
        const double radius = marker.cluster ? marker.diameter / 2 : (marker.pinned ? 16 : 11);
        const QPointF offset = point - marker.point;
        if (QPointF::dotProduct(offset, offset) <= radius * radius)
            return true;
    }
    return false;
}

QRectF MapView::markerBox(int n) const
{
    if (n < 0 || n >= m_markers.size())
        return {};
    const MapMarker& marker = m_markers[n];
    const QSizeF box = marker.cluster ? QSizeF(marker.diameter, marker.diameter) : QSizeF(124, m_showArrows ? 80 : 58);
    return QRectF(marker.point - QPointF(box.width() / 2, box.height() / 2), box);
}

void MapView::tapMarker(int n)
{
    if (n < 0 || n >= m_markers.size())
        return;
    const MapMarker& marker = m_markers[n];
    const QStringList ids = memberIds(marker);
    // A cluster's point is its centre, a single asset's its own position.
    const GeoPoint point = marker.cluster
        ? m_camera.unproject(marker.point)
        : MapCamera::fromMercator(m_assets->squares[std::size_t(marker.members.first())]);
    emit markerTapped(ids, marker.cluster, point.latitude, point.longitude);
}

void MapView::mousePressEvent(QMouseEvent* event)
{
    forceActiveFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::RightButton) {
        const QPointF at = event->position();
        if (const int marker = markerAt(at); marker >= 0 && !m_markers[marker].cluster) {
            emit markerSecondaryTapped(m_assets->ids[std::size_t(m_markers[marker].members.first())],
                                       event->globalPosition());
        } else {
            const GeoPoint point = m_camera.unproject(at);
            emit secondaryTapped(point.latitude, point.longitude, event->globalPosition());
        }
        event->accept();
        return;
    }
    stopFling();
    m_pressAt = event->position();
    m_lastPointer = event->position();
    m_dragging = false;
    m_longPressed = false;
    m_samples = {{event->position(), event->timestamp()}};
    m_longPress.start();
    event->accept();
}

void MapView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressAt)
        return;
    if (m_doubleTapAt) {
        if (!m_zoomDragged && (event->position() - *m_pressAt).manhattanLength() < 6)
            return;
        m_zoomDragged = true;
        m_longPress.stop();
        const double levels = (event->position().y() - m_pressAt->y()) / zoomDragPixelsPerLevel;
        const double zoom = std::clamp(m_doubleTapZoom + levels, m_camera.minZoom(), m_camera.maxZoom());
        moveCamera(m_camera.zoomedAround(*m_doubleTapAt, zoom), true);
        return;
    }
    const QPointF delta = event->position() - m_lastPointer;
    if (!m_dragging && (event->position() - *m_pressAt).manhattanLength() < 6)
        return;
    m_dragging = true;
    m_longPress.stop();
    m_lastPointer = event->position();
    m_samples.push_back({event->position(), event->timestamp()});
    if (m_samples.size() > 4)
        m_samples.erase(m_samples.begin());
    if (m_flags & drag)
        moveCamera(m_camera.panned(delta), true);
}

void MapView::mouseReleaseEvent(QMouseEvent* event)
{
    m_longPress.stop();
    const std::optional<QPointF> pressed = m_pressAt;
    m_pressAt.reset();
    if (const std::optional<QPointF> doubleTap = std::exchange(m_doubleTapAt, std::nullopt)) {
        // A double tap that did not drag zooms in a level about where it happened.
        if (!m_zoomDragged && (m_flags & doubleTapZoom))
            moveCamera(m_camera.zoomedAround(*doubleTap, std::min(std::round(m_camera.zoom()) + 1, m_camera.maxZoom())),
                       true);
        return;
    }
    if (pressed && m_dragging && (m_flags & drag) && (m_flags & flingAnimation) && m_samples.size() >= 2) {
        // The speed over the last moves; a pause before letting go leaves the map where it is.
        const PointerSample& first = m_samples.front();
        const quint64 last = m_samples.back().timestamp;
        const bool paused = event->timestamp() > last && event->timestamp() - last > 50;
        const double seconds = std::max(0.001, double(last - first.timestamp) / 1000);
        QPointF velocity = (m_samples.back().position - first.position) / seconds;
        const double speed = std::hypot(velocity.x(), velocity.y());
        if (!paused && speed >= flingMinSpeed) {
            if (speed > flingMaxSpeed)
                velocity *= flingMaxSpeed / speed;
            m_flingVelocity = velocity;
            m_flingAt = m_clock.elapsed();
            m_fling.start();
            emit flingingChanged();
        }
    }
    if (!pressed || m_dragging || m_longPressed || event->button() != Qt::LeftButton)
        return;
    if (const int n = markerAt(event->position()); n >= 0) {
        tapMarker(n);
        return;
    }
    const GeoPoint point = m_camera.unproject(event->position());
    emit tapped(point.latitude, point.longitude);
}

void MapView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !(m_flags & (doubleTapZoom | doubleTapDragZoom)))
        return;
    // The zoom waits for the release: held and dragged, the double tap zooms with the drag.
    m_longPress.stop();
    m_pressAt = event->position();
    m_doubleTapAt = event->position();
    m_doubleTapZoom = m_camera.zoom();
    m_zoomDragged = false;
    if (!(m_flags & doubleTapDragZoom)) {
        m_pressAt.reset();
        m_doubleTapAt.reset();
        moveCamera(
            m_camera.zoomedAround(event->position(), std::min(std::round(m_camera.zoom()) + 1, m_camera.maxZoom())),
            true);
    }
    event->accept();
}

// A pointer that comes into the map is over a marker from its first position on, before it moves.
void MapView::hoverEnterEvent(QHoverEvent* event)
{
    setHovered(event->position());
    event->ignore();
}

void MapView::hoverMoveEvent(QHoverEvent* event)
{
    setHovered(event->position());
    event->ignore();
}

void MapView::hoverLeaveEvent(QHoverEvent* event)
{
    setHovered(std::nullopt);
    event->ignore();
}

QStringList MapView::memberIds(const MapMarker& marker) const
{
    QStringList ids;
    for (const qsizetype member : marker.members)
        ids << m_assets->ids[std::size_t(member)];
    return ids;
}

void MapView::setHovered(std::optional<QPointF> pointer)
{
    m_hoverAt = pointer;
    QVariantMap hovered;
    if (const int n = pointer ? markerAt(*pointer) : -1; n >= 0) {
        const MapMarker& marker = m_markers[n];
        hovered = {{"key", marker.key},
                   {"assetIds", memberIds(marker)},
                   {"cluster", marker.cluster},
                   {"x", marker.point.x()},
                   {"y", marker.point.y()}};
    }
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    emit hoveredMarkerChanged();
}

void MapView::touchEvent(QTouchEvent* event)
{
    const QList<QEventPoint>& points = event->points();
    if (points.size() < 2 || !(m_flags & (pinchMove | pinchZoom))) {
        // One finger is a mouse to this map.
        m_pinchStart.reset();
        event->ignore();
        return;
    }
    const QPointF a = points[0].position();
    const QPointF b = points[1].position();
    const QPointF centre = (a + b) / 2;
    const double distance = std::hypot(b.x() - a.x(), b.y() - a.y());
    if (event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel
        || points[0].state() == QEventPoint::Released || points[1].state() == QEventPoint::Released) {
        m_pinchStart.reset();
        event->accept();
        return;
    }
    if (!m_pinchStart) {
        stopFling();
        m_longPress.stop();
        m_pressAt.reset();
        m_pinchStart = {centre, distance};
        m_pinchCamera = m_camera;
        event->accept();
        return;
    }
    const auto [startCentre, startDistance] = *m_pinchStart;
    // The place under the fingers' first centre stays under their centre.
    MapCamera next = m_pinchCamera;
    if ((m_flags & pinchZoom) && startDistance > 0 && distance > 0)
        next = next.zoomedAround(startCentre,
                                 std::clamp(m_pinchCamera.zoom() + std::log2(distance / startDistance),
                                            m_camera.minZoom(), m_camera.maxZoom()));
    if (m_flags & pinchMove)
        next = next.panned(centre - startCentre);
    moveCamera(next, true);
    event->accept();
}

void MapView::wheelEvent(QWheelEvent* event)
{
    // Without wheel zoom the wheel scrolls whatever holds the map.
    if (!(m_flags & scrollWheelZoom)) {
        event->ignore();
        return;
    }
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

QSGNode* MapView::updateMarkerNode(QSGNode* old)
{
    auto* layer = old ? static_cast<MapMarkerNode*>(old) : new MapMarkerNode;
    if (layer->spriteGeneration != m_spriteGeneration) {
        qDeleteAll(layer->spriteTextures);
        layer->spriteTextures.clear();
        if (layer->painted)
            layer->painted->sprites.clear();
        layer->spriteGeneration = m_spriteGeneration;
    }
    if (layer->markerRevision != m_markerRevision && m_composeMarkers) {
        layer->markerRevision = m_markerRevision;
        for (QSGImageNode* node : layer->markerNodes)
            delete node;
        layer->markerNodes.clear();
        if (!layer->painted) {
            layer->painted = new MapMarkerPainterNode(m_markerLayer->window());
            layer->appendChildNode(layer->painted);
        }
        MapMarkerPainterNode& painted = *layer->painted;
        // Only sprites made since the last frame are handed over; the images are shared.
        if (painted.sprites.size() > m_sprites.size())
            painted.sprites.clear();
        for (std::size_t n = painted.sprites.size(); n < m_sprites.size(); ++n)
            painted.sprites.push_back(m_sprites[n].image);
        painted.draws.resize(m_markerDraws.size());
        for (std::size_t n = 0; n < m_markerDraws.size(); ++n)
            painted.draws[n] = {m_markerDraws[n].sprite, m_markerDraws[n].topLeft};
        painted.area = boundingRect();
        painted.markDirty(QSGNode::DirtyMaterial);
    }
    if (layer->markerRevision != m_markerRevision) {
        layer->markerRevision = m_markerRevision;
        // Only sprites not drawn before are uploaded.
        layer->spriteTextures.resize(m_sprites.size(), nullptr);
        while (layer->markerNodes.size() > m_markerDraws.size()) {
            QSGImageNode* node = layer->markerNodes.back();
            layer->markerNodes.pop_back();
            layer->removeChildNode(node);
            delete node;
        }
        for (std::size_t n = 0; n < m_markerDraws.size(); ++n) {
            const SpriteDraw& draw = m_markerDraws[n];
            const MarkerSprite& sprite = m_sprites[std::size_t(draw.sprite)];
            QSGTexture*& texture = layer->spriteTextures[std::size_t(draw.sprite)];
            if (!texture)
                texture =
                    m_markerLayer->window()->createTextureFromImage(sprite.image, QQuickWindow::TextureCanUseAtlas);
            const QRectF rect(draw.topLeft, QSizeF(2 * sprite.half, 2 * sprite.half));
            if (n == layer->markerNodes.size()) {
                // A node joins the tree with its texture already set.
                QSGImageNode* node = m_markerLayer->window()->createImageNode();
                node->setFiltering(QSGTexture::Nearest);
                node->setTexture(texture);
                node->setRect(rect);
                layer->markerNodes.push_back(node);
                layer->appendChildNode(node);
                continue;
            }
            QSGImageNode* node = layer->markerNodes[n];
            if (node->texture() != texture)
                node->setTexture(texture);
            if (node->rect() != rect)
                node->setRect(rect);
        }
    }
    return layer;
}

QSGNode* MapView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* root = static_cast<MapRootNode*>(old);
    if (!root) {
        root = new MapRootNode;
        root->background = new QSGSimpleRectNode;
        root->appendChildNode(root->background);
        // Containers whose children come and go are transform nodes: the software scene graph
        // places a node added later from its parent's recorded state, and plain nodes have none
        // (their children were drawn at the window's corner, unclipped).
        root->tiles = new QSGTransformNode;
        root->appendChildNode(root->tiles);
        root->trail.layer = new QSGTransformNode;
        root->appendChildNode(root->trail.layer);
        root->circles = new QSGTransformNode;
        root->appendChildNode(root->circles);
        root->lines.layer = new QSGTransformNode;
        root->appendChildNode(root->lines.layer);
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

    // The lines are two textures, painted again only when they changed; no node without an image.
    showPainted(root->trail, m_trailImage, window(), m_camera, m_overlayCamera, m_overlayRatio);
    const QSGRendererInterface* renderer = window()->rendererInterface();
    m_circlesSmooth =
        m_circleLayer.updateNode(root->circles, m_camera, window(),
                                 !renderer || renderer->graphicsApi() == QSGRendererInterface::Software,
                                 !m_circleSettle.isActive());
    showPainted(root->lines, m_overlayImage, window(), m_camera, m_overlayCamera, m_overlayRatio);

    if (fading)
        update();
    return root;
}

QSGNode* MapView::updateRaisedNode(QSGNode* old, QQuickWindow* window)
{
    if (m_raisedImage.isNull()) {
        delete old;
        return nullptr;
    }
    auto* node = old ? static_cast<MapRaisedNode*>(old) : new MapRaisedNode;
    showPainted(node->lines, m_raisedImage, window, m_camera, m_overlayCamera, m_overlayRatio);
    return node;
}

MapRaisedLines::MapRaisedLines(QQuickItem* parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

MapRaisedLines::~MapRaisedLines()
{
    if (m_map && m_map->m_raisedLayer == this)
        m_map->m_raisedLayer = nullptr;
}

void MapRaisedLines::setMap(MapView* map)
{
    if (map == m_map)
        return;
    if (m_map && m_map->m_raisedLayer == this)
        m_map->m_raisedLayer = nullptr;
    m_map = map;
    if (m_map)
        m_map->m_raisedLayer = this;
    update();
    emit mapChanged();
}

QSGNode* MapRaisedLines::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    if (!m_map) {
        delete old;
        return nullptr;
    }
    return m_map->updateRaisedNode(old, window());
}

} // namespace vantorel
