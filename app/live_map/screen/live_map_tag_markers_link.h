#pragma once

#include "live_map/devices/bluetooth_map_layers.h"
#include "live_map/screen/live_map_screen_state.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <tuple>

namespace vantorel {

/// Ties a live map screen to the canvas's tag cards: the screen's assets that have a map
/// position and a located tag (the followed one too when the filters hide it) reach the cards
/// with the selection, again whenever the fleet, its filters, the selection or the age tick
/// moves; a tapped card goes back to the screen.
class LiveMapTagMarkersLink : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantorel::LiveMapScreenState* screen READ screen WRITE setScreen NOTIFY screenChanged)
    Q_PROPERTY(vantorel::BluetoothAssetMarkers* markers READ markers WRITE setMarkers NOTIFY markersChanged)

public:
    using QObject::QObject;

    LiveMapScreenState* screen() const { return m_screen; }
    void setScreen(LiveMapScreenState* screen);
    BluetoothAssetMarkers* markers() const { return m_markers; }
    void setMarkers(BluetoothAssetMarkers* markers);

signals:
    void screenChanged();
    void markersChanged();

private:
    void connectBoth();
    void sync(bool force);

    // What the cards were last built from: the fleet's revision, the filters, the selected
    // and followed assets and the age tick.
    using Inputs = std::tuple<qint64, quint64, std::optional<QString>, std::optional<QString>, qint64>;

    QPointer<LiveMapScreenState> m_screen;
    QPointer<BluetoothAssetMarkers> m_markers;
    QList<QMetaObject::Connection> m_connections;
    std::optional<Inputs> m_built;
};

} // namespace vantorel
