#pragma once

#include "live_map/sync/map_floating_panel_layout.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <map>
#include <optional>

namespace vantorel {

/// The grip a resize comes from; `corner` is the bottom-right one.
enum class MapFloatingPanelResizeEdge {
    left,
    right,
    top,
    bottom,
    topLeft,
    topRight,
    bottomLeft,
    corner
};

/// The ready-made arrangements of the map options menu.
enum class MapPanelArrangement {
    fleetDesk,
    mapFirst,
    assetInspection
};

/// The layouts of `arrangement` laid over `base`, for panels in `bounds`; throws
/// std::invalid_argument ("Use finite positive bounds.") when the bounds are not usable.
QMap<QString, MapFloatingPanelLayout> mapPanelArrangementLayouts(MapPanelArrangement arrangement, const QRectF& bounds,
                                                                 const QMap<QString, MapFloatingPanelLayout>& base);

/// The one owner of where the wide live map's floating panels are: the remembered layout of
/// each panel the person changed, where each panel may lie as the screen last said, the gestures
/// (drag, resize, collapse, lock, dock, raise, reset), the arrangements, edge snapping and map
/// focus. Notifies with changed() only when what it holds changed; registering a geometry never
/// notifies.
class MapFloatingPanelsController : public QObject
{
    Q_OBJECT

public:
    using Layouts = QMap<QString, MapFloatingPanelLayout>;

    explicit MapFloatingPanelsController(QObject* parent = nullptr);

    /// What the screen saves under the view's panel layouts.
    Layouts layouts() const { return m_layouts; }
    /// Throws LiveMapFormatError "Invalid saved map panel layout." for a key that names no panel.
    void replaceLayouts(const Layouts& layouts);

    /// Registers where the panel may lie and returns its rectangle now.
    QRectF rectFor(MapFloatingPanelKind kind, const QRectF& bounds, const QRectF& defaultRect, QSizeF minimumSize,
                   double collapsedHeight, std::optional<QSizeF> maximumSize = std::nullopt);
    /// None for a panel never registered.
    std::optional<QRectF> currentRect(MapFloatingPanelKind kind) const;

    void move(MapFloatingPanelKind kind, QPointF offset);
    void finishMove(MapFloatingPanelKind kind);
    void resize(MapFloatingPanelKind kind, QPointF offset, MapFloatingPanelResizeEdge edge);
    void dock(MapFloatingPanelKind kind, bool right = false);
    void setCollapsed(MapFloatingPanelKind kind, bool collapsed);
    bool isCollapsed(MapFloatingPanelKind kind) const;
    void setLocked(MapFloatingPanelKind kind, bool locked);
    bool isLocked(MapFloatingPanelKind kind) const;
    void bringToFront(MapFloatingPanelKind kind);
    /// The kinds from bottom to top.
    QList<MapFloatingPanelKind> ordered(QList<MapFloatingPanelKind> kinds) const;
    void reset(MapFloatingPanelKind kind);
    void resetAll();
    /// Throws std::invalid_argument for unusable bounds; clears map focus.
    void applyArrangement(MapPanelArrangement arrangement, const QRectF& bounds);

    bool edgeSnapping() const { return m_edgeSnapping; }
    void setEdgeSnapping(bool on);
    bool mapFocused() const { return m_mapFocused; }
    void setMapFocused(bool focused);

    /// How near an edge a dropped panel snaps to it.
    static constexpr double snapDistance = 16;

signals:
    void changed();

private:
    struct Geometry
    {
        QRectF bounds;
        QRectF defaultRect;
        QSizeF minimum;
        std::optional<QSizeF> maximum;
        double collapsedHeight = MapFloatingPanelLayout::defaultCollapsedHeight;

        QRectF resolve(const MapFloatingPanelLayout& layout) const;
        MapFloatingPanelLayout initial(int order) const;
        MapFloatingPanelLayout capture(const QRectF& rect, const MapFloatingPanelLayout& from) const;
    };

    const Geometry* geometry(MapFloatingPanelKind kind) const;
    std::optional<MapFloatingPanelLayout> remembered(MapFloatingPanelKind kind) const;
    MapFloatingPanelLayout current(MapFloatingPanelKind kind) const;
    /// A geometry with usable bounds and an unlocked layout: what a drag needs.
    const Geometry* movable(MapFloatingPanelKind kind) const;
    void set(MapFloatingPanelKind kind, const MapFloatingPanelLayout& layout);

    Layouts m_layouts;
    std::map<MapFloatingPanelKind, Geometry> m_geometries;
    // The order kinds were first registered in, for the arrangements' base.
    QList<MapFloatingPanelKind> m_registered;
    bool m_edgeSnapping = false;
    bool m_mapFocused = false;
};

} // namespace vantorel
