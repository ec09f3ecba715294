#pragma once

#include "live_map/canvas/map_view.h"
#include "live_map/tools/map_circle_selection_controller.h"
#include "live_map/tools/map_measurement_controller.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QVariantList>

#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vantorel {

/// The drawing tools over the map, above the asset markers: the measurement's line or polygon,
/// then the selection circle with its centre dot. It paints only and takes no pointer input; the
/// handles and the hover preview reach the controllers through it in map coordinates.
class MapDrawingLayer : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantorel::MapView* map READ map WRITE setMap NOTIFY mapChanged)
    Q_PROPERTY(
        vantorel::MapMeasurementController* measurement READ measurement WRITE setMeasurement NOTIFY measurementChanged)
    Q_PROPERTY(vantorel::MapCircleSelectionController* circleSelection READ circleSelection WRITE setCircleSelection
                   NOTIFY circleSelectionChanged)
    /// The measurement's points on the screen, for the handles: {index, x, y, number}.
    Q_PROPERTY(QVariantList handles READ handles NOTIFY handlesChanged)

public:
    static constexpr QRgb measurementColour = 0xFFFFC247;
    static constexpr QRgb selectionColour = 0xFF00C9E8;
    static constexpr double measurementWidth = 3;
    static constexpr double selectionBorder = 2;
    static constexpr double centreDotRadius = 5;

    explicit MapDrawingLayer(QQuickItem* parent = nullptr);

    MapView* map() const { return m_map; }
    void setMap(MapView* map);
    MapMeasurementController* measurement() const { return m_measurement; }
    void setMeasurement(MapMeasurementController* measurement);
    MapCircleSelectionController* circleSelection() const { return m_circle; }
    void setCircleSelection(MapCircleSelectionController* circle);
    QVariantList handles() const { return m_handles; }

    /// A handle pressed with the pointer at `pointer` (this item's coordinates): the pointer's
    /// distance from the handle's centre is kept through the drag.
    Q_INVOKABLE void beginHandleDrag(int index, QPointF pointer);
    /// The pointer of the drag moved: the point goes where the handle's centre now is.
    Q_INVOKABLE void dragHandle(QPointF pointer);
    Q_INVOKABLE void endHandleDrag();
    /// The pointer hovering at `pointer` previews the circle's radius (mouse only).
    Q_INVOKABLE void hover(QPointF pointer);

    void paint(QPainter* painter) override;

signals:
    void mapChanged();
    void measurementChanged();
    void circleSelectionChanged();
    void handlesChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void rebind();
    bool drawsAnything() const;
    void refresh();
    std::optional<GeoPoint> pointAt(QPointF pointer) const;

    QPointer<MapView> m_map;
    QPointer<MapMeasurementController> m_measurement;
    QPointer<MapCircleSelectionController> m_circle;
    QList<QMetaObject::Connection> m_connections;
    QVariantList m_handles;
    std::optional<int> m_dragIndex;
    QPointF m_grabOffset;
};

} // namespace vantorel
