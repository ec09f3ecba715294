#pragma once

#include "live_map/client/live_map_asset.h"
#include "live_map/devices/beacon_observations.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vantorel {

/// One marker of assets placed by their tags: the assets whose newest located tag is at the
/// same point share it, in the order they come.
struct BluetoothTagMarker
{
    GeoPoint point;
    QStringList assetIds;
    QString label; // the first asset's reference, else its name
    bool selected = false;
};

/// The tag markers of the assets with a located tag, at the tag's point.
QList<BluetoothTagMarker> bluetoothTagMarkers(const QList<LiveMapAsset>& assets,
                                              const std::optional<QString>& selectedId);

/// The sightings drawn: all of them when all are shown, else only the chosen one.
QList<BeaconMapSighting> shownBeaconSightings(const QList<BeaconMapSighting>& sightings,
                                              const std::optional<QString>& chosenId, bool showAll);

/// The tag markers as the canvas draws them. Input `assets`: {assetId, latitude, longitude,
/// label} of each tag-placed asset; `markers`: {latitude, longitude, assetIds, label, selected}.
class BluetoothAssetMarkers : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList assets MEMBER m_assets NOTIFY inputsChanged)
    Q_PROPERTY(QString selectedId MEMBER m_selectedId NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList markers READ markers NOTIFY inputsChanged)

public:
    using QObject::QObject;

    QVariantList markers() const;
    /// A tap on marker `index`: tapped() with the ids of its assets and its point.
    Q_INVOKABLE void tap(int index);

signals:
    void inputsChanged();
    void tapped(const QStringList& assetIds, double latitude, double longitude);

private:
    QList<BluetoothTagMarker> tagMarkers() const;

    QVariantList m_assets;
    QString m_selectedId;
};

/// The selected asset's sightings as the canvas draws them. Input `sightings`: {id, latitude,
/// longitude}; `shown`: the same with `chosen`, for the sightings drawn.
class BluetoothSightingsMapLayer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList sightings MEMBER m_sightings NOTIFY inputsChanged)
    Q_PROPERTY(QString chosenId MEMBER m_chosenId NOTIFY inputsChanged)
    Q_PROPERTY(bool showAll MEMBER m_showAll NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList shown READ shown NOTIFY inputsChanged)

public:
    using QObject::QObject;

    QVariantList shown() const;
    /// The person chose sighting `id`: selected() tells it with its point.
    Q_INVOKABLE void choose(const QString& id);

signals:
    void inputsChanged();
    void selected(const QString& id, double latitude, double longitude);

private:
    QList<BeaconMapSighting> sightingList() const;

    QVariantList m_sightings;
    QString m_chosenId;
    bool m_showAll = false;
};

} // namespace vantorel
