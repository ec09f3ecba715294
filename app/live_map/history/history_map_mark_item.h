#pragma once

#include "live_map/canvas/map_view.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// One marker's item over the history map: it keeps its anchor point on its place as the camera
/// moves, so a camera move or a moved marker sets only its position (no script runs per frame).
class HistoryMapMarkItem : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantorel::MapView* map READ map WRITE setMap NOTIFY mapChanged FINAL)
    /// The place; as a delegate of the marks model, its roles of the same names.
    Q_PROPERTY(double latitude READ latitude WRITE setLatitude NOTIFY placeChanged REQUIRED FINAL)
    Q_PROPERTY(double longitude READ longitude WRITE setLongitude NOTIFY placeChanged REQUIRED FINAL)
    /// The point of the item, in its own coordinates, that lies on the place.
    Q_PROPERTY(double anchorX READ anchorX WRITE setAnchorX NOTIFY placeChanged FINAL)
    Q_PROPERTY(double anchorY READ anchorY WRITE setAnchorY NOTIFY placeChanged FINAL)

public:
    explicit HistoryMapMarkItem(QQuickItem* parent = nullptr);

    MapView* map() const { return m_map; }
    void setMap(MapView* map);
    double latitude() const { return m_latitude; }
    void setLatitude(double latitude);
    double longitude() const { return m_longitude; }
    void setLongitude(double longitude);
    double anchorX() const { return m_anchorX; }
    void setAnchorX(double x);
    double anchorY() const { return m_anchorY; }
    void setAnchorY(double y);

signals:
    void mapChanged();
    void placeChanged();

private:
    void setPlaceValue(double& member, double value);
    void place();

    QPointer<MapView> m_map;
    QMetaObject::Connection m_camera;
    double m_latitude = 0;
    double m_longitude = 0;
    double m_anchorX = 0;
    double m_anchorY = 0;
};

} // namespace vantorel
