#pragma once

#include "live_map/screen/live_map_marker_inputs.h"
#include "live_map/screen/live_map_screen_state.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// Ties a live map screen to its canvas: the screen's camera requests move the map (a fit keeps
/// to the part of the map no panel covers), the camera and the map's size are told back to the
/// screen, and the assets the screen shows reach the marker layer once per change of the fleet or
/// its filters; the map blinks in the screen's phase.
class LiveMapCanvasLink : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantorel::LiveMapScreenState* screen READ screen WRITE setScreen NOTIFY screenChanged)
    Q_PROPERTY(vantorel::MapView* map READ map WRITE setMap NOTIFY mapChanged)

public:
    explicit LiveMapCanvasLink(QObject* parent = nullptr);

    LiveMapScreenState* screen() const { return m_screen; }
    void setScreen(LiveMapScreenState* screen);
    MapView* map() const { return m_map; }
    void setMap(MapView* map);
    const LiveMapMarkerInputs& markerInputs() const { return m_markers; }

signals:
    void screenChanged();
    void mapChanged();

private:
    void connectBoth();
    void syncMarkers(bool force);

    QPointer<LiveMapScreenState> m_screen;
    QPointer<MapView> m_map;
    QList<QMetaObject::Connection> m_connections;
    LiveMapMarkerInputs m_markers;
    std::optional<qint64> m_revision;
    std::optional<quint64> m_filterGeneration;
    QSet<QString> m_pinned;
};

} // namespace vantorel
