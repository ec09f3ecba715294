#pragma once

#include "live_map/client/live_map_asset.h"
#include "live_map/devices/beacon_observations.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vantorel {

/// One card of tag-placed assets: every entry at exactly the same place, led by the entry that
/// tells the most (in range now, else the latest, else the strongest reading).
struct BluetoothTagMarker
{
    GeoPoint point;
    QStringList assetIds; // each once, in the order first placed here
    QString title;
    QString secondLine;   // empty when the leading entry has no reader
    QString tooltip;      // one line each
    bool current = false; // a reader sees the leading tag now
    bool selected = false;
    std::optional<ToolReader> reader; // the leading entry's
};

/// The tag cards of `assets` at `nowMs`: each asset's located tag where it is not the asset's
/// own position; for the selected asset every tag, at each reader that sees it now, else at
/// its last position.
QList<BluetoothTagMarker> bluetoothTagMarkers(const QList<LiveMapAsset>& assets,
                                              const std::optional<QString>& selectedId, qint64 nowMs);

/// The sightings drawn: all of them when all are shown, else only the chosen one; in drawing
/// order, the chosen one last and the others by falling number, so pin 1 lies on top.
QList<BeaconMapSighting> shownBeaconSightings(const QList<BeaconMapSighting>& sightings,
                                              const std::optional<QString>& chosenId, bool showAll);

/// A pin's tooltip: "#" number " · " reader, its time, the signal and the scan count.
QString beaconSightingTooltip(const BeaconMapSighting& sighting, qint64 nowMs);

/// The tag cards as the canvas draws them, from the assets the screen hands over: `markers` is
/// {latitude, longitude, assetIds, title, secondLine, tooltip, current, selected, hasReader,
/// signalBars, signalColour, signalLabel} per card.
class BluetoothAssetMarkers : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList markers READ markers NOTIFY markersChanged)

public:
    using QObject::QObject;

    /// Builds the cards again; they hold nothing else.
    void setAssets(const QList<LiveMapAsset>& assets, const std::optional<QString>& selectedId, qint64 nowMs);
    const QList<BluetoothTagMarker>& tagMarkers() const { return m_markers; }
    QVariantList markers() const { return m_shown; }
    /// A tap on card `index`: tapped() with the ids of its assets and its place.
    Q_INVOKABLE void tap(int index);

signals:
    void markersChanged();
    void tapped(const QStringList& assetIds, double latitude, double longitude);

private:
    QList<BluetoothTagMarker> m_markers;
    QVariantList m_shown;
};

/// The selected asset's sightings as the canvas draws them. Input `sightings`: {id, latitude,
/// longitude, number, readerName, tooltip} in the history's order; `shown`: the same with
/// `chosen`, `chip` and `colour`, in drawing order; `path`: the points of the dashed line
/// joining all sightings while all are shown, empty otherwise.
class BluetoothSightingsMapLayer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList sightings MEMBER m_sightings NOTIFY inputsChanged)
    Q_PROPERTY(QString chosenId MEMBER m_chosenId NOTIFY inputsChanged)
    Q_PROPERTY(bool showAll MEMBER m_showAll NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList shown READ shown NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList path READ path NOTIFY inputsChanged)

public:
    using QObject::QObject;

    QVariantList shown() const;
    QVariantList path() const;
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
