#pragma once

#include "live_map/canvas/map_camera.h"
#include "live_map/canvas/map_circle_layer.h"
#include "live_map/canvas/map_label_model.h"
#include "live_map/canvas/map_markers.h"
#include "live_map/canvas/tile_provider.h"

#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QTimer>
#include <QVarLengthArray>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <QtQml/qqmlregistration.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace vantorel {

/// The assets the marker layer draws, in drawing order (sorted by id), as parallel arrays.
struct MarkerAssets
{
    std::vector<QString> ids;
    std::vector<QPointF> squares; // MapCamera::mercator of the GPS position
    std::vector<QString> colourKeys;
    std::vector<QString> labels;  // the reference, else the name
    std::vector<double> headings; // NaN when unknown
    /// The status labels, for the markers' accessible names; may be left empty.
    std::vector<QString> statusLabels;
};

/// A line through points with its width, colour, border and dash (on and off lengths; none: solid).
struct MapPolyline
{
    QList<GeoPoint> points;
    double width = 1;
    QColor colour;
    double borderWidth = 0;
    QColor borderColour;
    double dashOn = 0;
    double dashOff = 0;
    /// Instead of `points`, a long line already in the Mercator square (0 to 1 on both axes)
    /// with each point's simplification tolerance there, as neededLinePoints() reads them: only
    /// the points that still move the line by half a pixel at the zoom it is painted at are drawn.
    /// Both lists are shared with whoever keeps the line, never copied.
    QList<QPointF> square;
    QList<double> needed;
};

/// The points of a line in the Mercator square that move it by more than `tolerance` there:
/// those whose `needed` is above it (a point without one is always kept).
QList<QPointF> neededLinePoints(const QList<QPointF>& square, const QList<double>& needed, double tolerance);

/// The raster tile layer's settings.
struct RasterTileSettings
{
    TileLayerOptions options;
    int zoomOffset = 0;
    int maxNativeZoom = 19;
    int fadeInMs = 100;
};

class MapMarkerLayer;
class MapMarkerPainterNode;
class MapRaisedLines;

/// One painting of a map's lines (map_view.cpp).
struct MapPaintedLines;

/// The map: a camera moved by drag, wheel, double click and the arrow keys; a raster tile
/// layer whose tiles are decoded off the UI thread; the circles, one batch whose shapes are cut
/// once per quarter zoom level and only moved and scaled by a pan (in software their fills come
/// from one image painted off the UI thread); the lines (the trail under
/// the circles, the routes over them), painted into images when they changed (long ones on the
/// thread pool, the images before shown until the new ones are in); and the marker
/// layer, one subtree of image nodes over sprites uploaded once (one batch where the scene graph has an atlas; on the software scene
/// graph one node that paints the sprites onto the window). Only the labels shown are items (from QML, through `labels`).
///
/// The marker layer is drawn by a child item above the map's other children, so items of the
/// overlays placed in the map (point markers, pins) lie under the asset markers.
class MapView : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double latitude READ latitude NOTIFY cameraChanged)
    Q_PROPERTY(double longitude READ longitude NOTIFY cameraChanged)
    Q_PROPERTY(double zoom READ zoom NOTIFY cameraChanged)
    Q_PROPERTY(int cameraRevision READ cameraRevision NOTIFY cameraChanged)
    /// Counts the markers' layouts, for what sits on them to follow.
    Q_PROPERTY(int markersRevision READ markersRevision NOTIFY markersChanged)
    Q_PROPERTY(bool mapReady READ mapReady NOTIFY mapReadyChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor NOTIFY backgroundColorChanged)
    Q_PROPERTY(int interactionFlags READ interactionFlags WRITE setInteractionFlags NOTIFY interactionFlagsChanged)
    Q_PROPERTY(bool blinkOn READ blinkOn WRITE setBlinkOn NOTIFY blinkOnChanged)
    Q_PROPERTY(bool showLabels READ showLabels WRITE setShowLabels NOTIFY layerSwitchesChanged)
    Q_PROPERTY(bool showArrows READ showArrows WRITE setShowArrows NOTIFY layerSwitchesChanged)
    Q_PROPERTY(bool grouping READ grouping WRITE setGrouping NOTIFY layerSwitchesChanged)
    Q_PROPERTY(QVariantList labels READ labels NOTIFY labelsChanged)
    /// The same labels as rows that stay while their markers move, for the view's repeater.
    Q_PROPERTY(QAbstractItemModel* labelModel READ labelModel CONSTANT)
    Q_PROPERTY(int markerCount READ markerCount NOTIFY labelsChanged)
    Q_PROPERTY(bool flinging READ flinging NOTIFY flingingChanged)
    /// The marker under a hovering pointer, for its tooltip: key, assetIds, cluster, x and y
    /// (its screen centre); empty when there is none.
    Q_PROPERTY(QVariantMap hoveredMarker READ hoveredMarker NOTIFY hoveredMarkerChanged)

public:
    /// The interaction flags: drag, fling, pinch move, pinch zoom, double-tap zoom, double-tap-drag
    /// zoom and wheel zoom (127); rotation (128) is never honoured.
    enum Interaction {
        drag = 1,
        flingAnimation = 2,
        pinchMove = 4,
        pinchZoom = 8,
        doubleTapZoom = 16,
        doubleTapDragZoom = 32,
        scrollWheelZoom = 64,
        rotate = 128,
    };
    static constexpr int allButRotation = 127;
    static constexpr int longPressMs = 500;
    static constexpr double arrowPanPixels = 80;
    /// A drag released faster than this, in pixels a second, flings the map on.
    static constexpr double flingMinSpeed = 300;
    static constexpr double flingMaxSpeed = 8000;
    /// How a fling slows: its speed falls by e in this time.
    static constexpr double flingDecayMs = 325;
    /// Dragging after a double tap zooms a level per this many pixels (down zooms in).
    static constexpr double zoomDragPixelsPerLevel = 100;

    explicit MapView(QQuickItem* parent = nullptr);
    ~MapView() override;

    const MapCamera& camera() const { return m_camera; }
    double latitude() const { return m_camera.centre().latitude; }
    double longitude() const { return m_camera.centre().longitude; }
    double zoom() const { return m_camera.zoom(); }
    int cameraRevision() const { return m_cameraRevision; }
    int markersRevision() const { return m_markersRevision; }
    /// How far above `point` the top edge of the markers drawn over it lies, else 0.
    Q_INVOKABLE double markerTopAbove(QPointF point) const;
    bool mapReady() const { return m_mapReady; }
    bool flinging() const { return m_fling.isActive(); }
    QVariantMap hoveredMarker() const { return m_hovered; }
    /// Stops a fling under way.
    Q_INVOKABLE void stopFling();
    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor& colour);
    int interactionFlags() const { return m_flags; }
    void setInteractionFlags(int flags);
    bool blinkOn() const { return m_blinkOn; }
    void setBlinkOn(bool on);
    bool showLabels() const { return m_showLabels; }
    void setShowLabels(bool on);
    bool showArrows() const { return m_showArrows; }
    void setShowArrows(bool on);
    bool grouping() const { return m_grouping; }
    void setGrouping(bool on);
    QVariantList labels() const { return m_labelList; }
    QAbstractItemModel* labelModel() const { return m_labelModel; }
    int markerCount() const { return int(m_markers.size()); }

    /// Moves the camera; `byGesture` is told with positionChanged().
    void moveCamera(const MapCamera& camera, bool byGesture);
    Q_INVOKABLE void moveTo(double latitude, double longitude, double zoom);
    /// Zooms by whole levels about the centre, within the limits.
    Q_INVOKABLE void zoomBy(int delta);
    Q_INVOKABLE QPointF project(double latitude, double longitude) const;
    Q_INVOKABLE QVariantMap unproject(QPointF screenPoint) const;
    /// Fits the camera to `points` with `padding`; false when there is nothing to fit.
    bool fitPoints(const QList<GeoPoint>& points, QMarginsF padding, double maxZoom, bool roundZoom);

    /// The tile layer: none removes it (the provider is disposed when replaced or removed).
    void setTileLayer(std::unique_ptr<TileProvider> provider, RasterTileSettings settings);
    /// Drops every tile and loads them again.
    Q_INVOKABLE void resetTiles();
    int loadedTileCount() const { return int(m_tiles.size()); }
    /// The loaded tiles of zoom `z`.
    int loadedTileCount(int z) const;
    int pendingTileCount() const { return int(m_loading.size()); }
    /// Every loaded tile has finished its fade-in.
    bool tilesFadedIn() const;

    void setMarkerAssets(MarkerAssets assets, QSet<QString> pinnedIds);
    /// As setMarkerAssets(), of assets shared with whoever made them, not copied: a fleet's are
    /// large. The maker may write them in place afterwards (never their count), and then hands
    /// the same assets to updateMarkerAssets() or moveMarkerAssets() with the slots it wrote.
    void shareMarkerAssets(std::shared_ptr<const MarkerAssets> assets, QSet<QString> pinnedIds);
    /// The same markers as the last set, in the same order, with only the markers at `changed`
    /// changed: only those are copied and their colours worked out again. Anything else (another
    /// count, a slot out of range, another id) takes the whole set as setMarkerAssets() does.
    void updateMarkerAssets(const MarkerAssets& assets, const std::vector<std::size_t>& changed,
                            QSet<QString> pinnedIds);
    /// The same markers as the last set, with only the places and headings at `moved` changed,
    /// and the status (colour and label) too at `restyled`, a part of `moved`: as a live update
    /// of what the assets draw brings. Another count or a slot out of range takes the whole set.
    void moveMarkerAssets(const MarkerAssets& assets, const std::vector<std::size_t>& moved,
                          const std::vector<std::size_t>& restyled, QSet<QString> pinnedIds);
    void setCircles(QList<MapCircle> circles);
    /// The lines from `raisedFrom` on (none when it is negative) are drawn by the map's
    /// `MapRaisedLines` item instead, so that items placed between it and the map lie over the
    /// lines before them and under these; without such an item they are not drawn.
    void setPolylines(QList<MapPolyline> polylines, qsizetype raisedFrom = -1);
    /// Lines drawn under the circles and the other polylines (the recent trail).
    void setTrail(QList<MapPolyline> trail);
    const QList<MapMarker>& markers() const { return m_markers; }
    const MarkerAssets& markerAssets() const { return *m_assets; }
    /// The colour marker asset `n` is drawn in, in the blink phase shown.
    QRgb markerAssetColour(std::size_t n) const { return m_assetColours[m_blinkOn ? 1 : 0].at(n); }

    /// How many distinct marker looks have been painted (each is uploaded once and reused).
    int spriteCount() const { return int(m_sprites.size()); }
    /// Goes up each time the lines are painted again; a pan inside the painted margin, or a
    /// zoom within `overlayZoomTolerance`, moves the painted images instead.
    quint64 overlayRevision() const { return m_overlayRevision; }
    const QList<MapPolyline>& polylines() const { return m_polylines; }
    /// The points of the polylines (not the trail) that the last overlay painting drew.
    qsizetype paintedLinePoints() const { return m_paintedLinePoints; }
    /// Goes up each time the circles' shapes are cut for a zoom level; pans never cut them.
    quint64 circleCuts() const { return m_circleLayer.cuts(); }
    /// How many images of the circles have been painted (in software, off the UI thread).
    quint64 circleImages() const { return m_circleLayer.images(); }
    /// The last frame drew the circles with smoothed edges at the camera's zoom (in software,
    /// from an image painted for it, once the camera settled after a zoom).
    bool circlesSmooth() const { return m_circlesSmooth; }
    /// The overlays are painted this much larger than the view on each side (as a share of its size).
    static constexpr double overlayMargin = 0.25;
    /// A zoom this far from the painted one scales the image until the camera settles.
    static constexpr double overlayZoomTolerance = 0.25;
    /// How long the camera stays still before scaled overlays are painted sharp again.
    static constexpr int overlaySettleMs = 120;
    /// Lines of more points than this (a long history's route) are painted on the thread pool,
    /// the images shown before staying until the new ones are in; fewer are painted at once.
    static constexpr qsizetype pooledLinePoints = 20000;

    /// The marker whose box holds `point` (the last drawn wins), or -1.
    int markerAt(QPointF point) const;
    /// A marker's drawn dot or ring covers `point` (in the item's coordinates).
    bool markerCovers(QPointF point) const;
    /// The box of marker `n`, in the item's coordinates.
    QRectF markerBox(int n) const;
    /// What assistive technology calls marker `n`: "R12, Moving", or "3 grouped assets, 1 alert".
    QString markerAccessibleName(int n) const;
    /// Marker `n` tapped: markerTapped() with its assets and point.
    void tapMarker(int n);

signals:
    void cameraChanged();
    void markersChanged();
    void positionChanged(bool hasGesture);
    void mapReadyChanged();
    void flingingChanged();
    void hoveredMarkerChanged();
    void backgroundColorChanged();
    void interactionFlagsChanged();
    void blinkOnChanged();
    void layerSwitchesChanged();
    void labelsChanged();
    void tapped(double latitude, double longitude);
    void secondaryTapped(double latitude, double longitude, QPointF globalPosition);
    void longPressed(double latitude, double longitude, QPointF globalPosition);
    /// A tap on a marker: the ids of its assets (one for a single asset).
    void markerTapped(const QStringList& assetIds, bool cluster, double latitude, double longitude);
    void markerSecondaryTapped(const QString& assetId, QPointF globalPosition);
    void tileFailed(int x, int y, int z, const QString& message);

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void updatePolish() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void touchEvent(QTouchEvent* event) override;
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    /// Gives the slot its status's colours, alert and label from `assets`.
    void restyleMarker(const MarkerAssets& assets, std::size_t slot, QHash<QString, std::pair<QRgb, QRgb>>& looks);
    /// After markers changed in place: the pinned markers found again and the layout redone.
    void markersChangedInPlace(QSet<QString> pinnedIds);
    friend class MapMarkerLayer;
    friend class MapRaisedLines;
    struct Tile;

    QSGNode* updateRaisedNode(QSGNode* old, QQuickWindow* window);
    QSGNode* updateMarkerNode(QSGNode* old);

    void cameraMoved();
    void flingStep();
    void setHovered(std::optional<QPointF> pointer);
    QStringList memberIds(const MapMarker& marker) const;
    void relayoutMarkers();
    void requestTiles();
    QCoro::Task<> loadTile(TileCoordinates tile, QString key, TileImageSource source, quint64 generation);
    int tileZoom() const;
    void paintLayers();
    /// Whether the painted overlays can still be shown, moved and scaled, for the camera.
    bool overlaysCoverCamera() const;
    void measureLines();
    /// The lines' place in the square, widened by their reach at `camera`'s zoom.
    QRectF lineReach(const MapCamera& camera) const;
    void paintOverlays();
    QCoro::Task<> paintLinesOnPool(std::function<MapPaintedLines()> paint, MapCamera camera, qreal ratio);
    void showLines(const MapCamera& camera, qreal ratio, MapPaintedLines painted);
    /// The id of the sprite `key`, painted by `paint` (given the centre) the first time it is asked for.
    int sprite(quint64 key, double half, const std::function<void(QPainter&, QPointF)>& paint);
    struct RingSlice
    {
        QRgb colour = 0;
        int end = 0; // whole degrees clockwise from 12 o'clock where the slice ends
    };
    using RingSlices = QVarLengthArray<RingSlice, 16>;
    /// The id of a cluster's sprite: the disc `body` with a ring of radius `ring` over it
    /// whose slices end at `boundaries`.
    int clusterSprite(int body, double ring, const RingSlices& boundaries);
    /// The kinds of sprite, in a key's top byte; the rest tells the look.
    enum class SpriteKind : quint64 {
        body = 1,
        count,
        alert,
        arrow,
        dot,
        ring
    };
    static constexpr quint64 spriteKey(SpriteKind kind, quint32 look, quint32 more = 0)
    {
        return (quint64(kind) << 56) | (quint64(more & 0xFFFFFF) << 32) | look;
    }
    void layoutSprites();

    MapCamera m_camera;
    int m_cameraRevision = 0;
    int m_markersRevision = 0;
    bool m_mapReady = false;
    QColor m_background = QColor(0xE8, 0xED, 0xF0);
    int m_flags = allButRotation;
    bool m_blinkOn = true;
    bool m_showLabels = false;
    bool m_showArrows = false;
    bool m_grouping = true;

    std::unique_ptr<TileProvider> m_provider;
    RasterTileSettings m_tileSettings;
    quint64 m_tileGeneration = 0;
    QHash<QString, std::shared_ptr<Tile>> m_tiles;
    QSet<QString> m_loading;
    QElapsedTimer m_clock;
    bool m_fading = false;

    std::shared_ptr<const MarkerAssets> m_assets = std::make_shared<const MarkerAssets>();
    bool m_assetsShared = false; // written by their maker, never here
    /// The assets to write in, made the map's own first when they are shared.
    MarkerAssets& ownAssets();
    std::array<std::vector<QRgb>, 2> m_assetColours; // by blink phase: off, on
    std::vector<char> m_assetAlerts;
    QSet<QString> m_pinnedIds;
    QSet<qsizetype> m_pinned;
    QList<MapMarker> m_markers;
    QVariantList m_labelList;
    MapLabelModel* m_labelModel = nullptr; // a child object
    MapCircleLayer m_circleLayer;
    QTimer m_circleSettle; // runs while the camera has moved lately
    QTimer m_coveredTileDrop; // after a tile comes in, once it has faded in
    void dropCoveredTiles();
    bool m_circlesSmooth = true;
    QList<MapPolyline> m_polylines;
    QList<MapPolyline> m_trail;
    bool m_markersDirty = true;
    bool m_overlaysDirty = true;
    // The lines are painted as two images (the trail under the circles, the rest over them),
    // with a margin round the view, when they changed or the camera left what was painted; in
    // between the images are moved and scaled with the camera.
    QImage m_trailImage;
    QImage m_overlayImage;
    qsizetype m_raisedFrom = -1;
    QImage m_raisedImage; // the lines from m_raisedFrom on
    MapRaisedLines* m_raisedLayer = nullptr; // not owned; it clears this when it goes
    MapCamera m_overlayCamera; // the camera the images were painted for, its viewport theirs
    qreal m_overlayRatio = 0;
    quint64 m_overlayRevision = 0;
    qsizetype m_paintedLinePoints = 0;
    quint64 m_lineRevision = 0; // goes up with every new set of lines or trail
    bool m_linesOnPool = false; // a painting runs on the pool
    // Where the polylines and the trail lie in the Mercator square, and how far their widest
    // line reaches past its points in pixels.
    QRectF m_lineSquare;
    double m_lineReachPixels = 0;
    QTimer m_overlaySettle;
    // The marker layer: each distinct look (a dot's colour and size, an arrow's heading, a
    // cluster's ring and count) is painted once as a sprite; a frame is the list of sprites
    // placed, and only sprites not seen before are uploaded.
    struct MarkerSprite
    {
        QImage image;
        double half = 0;                // half the side, logical pixels
        std::vector<quint32> signature; // a ring's size and slices
    };
    struct SpriteDraw
    {
        int sprite = 0;
        QPointF topLeft;
    };
    struct RingPixel
    {
        int offset = 0;    // in the sprite's pixels
        int coverage = 0;  // 0 to 255
        float degrees = 0; // clockwise from 12 o'clock
    };
    static constexpr std::size_t maxSprites = 1024;
    std::map<double, std::vector<RingPixel>> m_ringMasks; // by ring radius
    std::vector<MarkerSprite> m_sprites;
    QHash<quint64, int> m_spriteIds;
    qreal m_spriteRatio = 0;
    quint64 m_spriteGeneration = 0;
    std::vector<SpriteDraw> m_markerDraws;
    bool m_composeMarkers = true; // the scene graph draws in software: one painted pass
    quint64 m_markerRevision = 0;
    bool m_markerLayerEmpty = false;         // the last layout drew no marker
    MapMarkerLayer* m_markerLayer = nullptr; // a child item, owned by the item tree

    // Pointer state.
    std::optional<QPointF> m_pressAt;
    QPointF m_lastPointer;
    bool m_dragging = false;
    bool m_longPressed = false;
    QTimer m_longPress;
    // The last pointer moves of a drag, for the speed it is released at.
    struct PointerSample
    {
        QPointF position;
        quint64 timestamp = 0;
    };
    std::vector<PointerSample> m_samples;
    QTimer m_fling;
    std::optional<QPointF> m_hoverAt;
    QVariantMap m_hovered;
    QPointF m_flingVelocity; // pixels a second
    qint64 m_flingAt = 0;
    // A double tap held down: dragging zooms about where it happened.
    std::optional<QPointF> m_doubleTapAt;
    double m_doubleTapZoom = 0;
    bool m_zoomDragged = false;
    // Two fingers down: where they were and the camera then.
    std::optional<std::pair<QPointF, double>> m_pinchStart; // centre, distance
    MapCamera m_pinchCamera;
};

/// Draws the map's raised lines (see MapView::setPolylines). It lies over the map, with the same
/// size and place, and takes no input.
class MapRaisedLines : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantorel::MapView* map READ map WRITE setMap NOTIFY mapChanged)

public:
    explicit MapRaisedLines(QQuickItem* parent = nullptr);
    ~MapRaisedLines() override;

    MapView* map() const { return m_map; }
    void setMap(MapView* map);

signals:
    void mapChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    QPointer<MapView> m_map;
};

} // namespace vantorel
