#pragma once

#include "live_map/client/live_map_asset.h"
#include "live_map/devices/beacon_observations.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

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

namespace tag_cards {

// Places are equal only when both numbers are; 0 and -0 are one place.
struct PlaceKey
{
    double latitude;
    double longitude;
    bool operator==(const PlaceKey&) const = default;
};

// The places seen so far, each numbered in the order it first came: a flat table twice the
// size of what it holds, so that most lookups are a hash and one probe (every record of a
// fleet is looked up on a full grouping).
class PlaceIndex
{
public:
    struct Found
    {
        qsizetype index;
        bool added;
    };

    /// The number of `key`, given the next number when it is new.
    Found insert(const PlaceKey& key);
    void clear();

private:
    struct Slot
    {
        PlaceKey key{0, 0};
        qsizetype index = -1; // none: empty
    };

    std::size_t slotOf(const PlaceKey& key) const;
    void grow();

    std::vector<Slot> m_slots;
    qsizetype m_count = 0;
    std::size_t m_seed = 0;
};

// What an unselected asset's card needs of its record.
struct Placement
{
    std::optional<GeoPoint> point; // none: no card
    const ToolReader* reader = nullptr;       // the one the card names
    std::optional<qint64> timeUs;             // its reading, for the lead
    int rssi = -1000;
    std::optional<qint64> foundFreshUntilUs;  // the reporting reader's, while it saw the fix
    QString assetId;                          // the record's, beside what is read with it
    size_t idHash = 0;                        // of the record's asset id, to pass others by
};

// The records placed at one place, kept between revisions with where their card was shown.
struct Group
{
    std::vector<qsizetype> members; // list positions of unselected records placed here, ascending
    bool dirty = true;
    bool withSelected = false;      // the selected asset's entries took part in the last build
    std::optional<qint64> nextFlipUs; // when the earliest current member stops being current
    const ToolReader* leadReader = nullptr;
    qint64 ageMinutes = 0;
    qsizetype shownAt = -1; // its card's place in the list last handed out
};

} // namespace tag_cards

/// bluetoothTagMarkers() over the lists of successive live revisions: the records are kept
/// grouped by place, so a revision that replaces a few records regroups only those, and only
/// the cards whose records, readers' freshness, selection or shown age moved are built again.
/// A list of another length, or a clock that went back, is grouped afresh.
class BluetoothTagMarkersMemo
{
public:
    const QList<BluetoothTagMarker>& markers(const QList<LiveMapAsset>& assets, const std::optional<QString>& selectedId,
                                             qint64 nowMs);

private:
    void reset(qsizetype size);
    /// Groups every record of `assets` afresh, the selected asset's aside.
    void groupAll(const QList<LiveMapAsset>& assets, const std::optional<QString>& selectedId);
    /// Regroups only the records replaced since the last list, and those that entered or left
    /// the selection.
    void regroup(const QList<LiveMapAsset>& assets, const std::optional<QString>& selectedId);
    void join(qsizetype position);
    void leave(qsizetype position);
    qsizetype groupAt(const GeoPoint& point);

    QList<LiveMapAsset> m_assets; // the list last read, shared with its owner
    std::vector<const tag_cards::Placement*> m_placements; // kept with the records of m_assets
    std::optional<QString> m_selectedId;
    std::vector<qsizetype> m_selected; // positions of the selected asset's records, ascending
    qint64 m_nowMs = 0;
    std::vector<tag_cards::Group> m_groups;
    tag_cards::PlaceIndex m_groupAt;
    std::vector<qsizetype> m_order; // groups with members, by their first member
    bool m_orderDirty = true;
    std::vector<qsizetype> m_shownGroups; // the group of each card of m_markers
    QList<BluetoothTagMarker> m_markers;
};

/// The sightings drawn: all of them when all are shown, else only the chosen one; in drawing
/// order, the chosen one last and the others by falling number, so pin 1 lies on top.
QList<BeaconMapSighting> shownBeaconSightings(const QList<BeaconMapSighting>& sightings,
                                              const std::optional<QString>& chosenId, bool showAll);

/// A pin's tooltip: "#" number " · " reader, its time, the signal and the scan count.
QString beaconSightingTooltip(const BeaconMapSighting& sighting, qint64 nowMs);

/// One tag card as the canvas draws it. A fleet can hand over many thousand: a card is one
/// small value, not a map of named values.
struct BluetoothTagCard
{
    Q_GADGET
    Q_PROPERTY(double latitude MEMBER latitude)
    Q_PROPERTY(double longitude MEMBER longitude)
    Q_PROPERTY(QStringList assetIds MEMBER assetIds)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString secondLine MEMBER secondLine)
    Q_PROPERTY(QString tooltip MEMBER tooltip)
    Q_PROPERTY(bool current MEMBER current)
    Q_PROPERTY(bool selected MEMBER selected)
    Q_PROPERTY(bool hasReader MEMBER hasReader)
    Q_PROPERTY(int signalBars MEMBER signalBars)
    Q_PROPERTY(QColor signalColour MEMBER signalColour)
    Q_PROPERTY(QString signalLabel MEMBER signalLabel)
    /// Its place in the list it was handed in, set by whoever picks cards out of it.
    Q_PROPERTY(int index MEMBER index)

public:
    double latitude = 0;
    double longitude = 0;
    QStringList assetIds;
    QString title;
    QString secondLine;
    QString tooltip;
    bool current = false;
    bool selected = false;
    bool hasReader = false;
    int signalBars = 0;
    QColor signalColour{0xCB, 0xD5, 0xE1};
    QString signalLabel;
    int index = -1;

    bool operator==(const BluetoothTagCard&) const = default;
};

/// The tag cards as the canvas draws them, from the assets the screen hands over: `cards` holds
/// a BluetoothTagCard per card; `markers` the same cards as maps {latitude, longitude, assetIds,
/// title, secondLine, tooltip, current, selected, hasReader, and signalBars, signalColour and
/// signalLabel when it has a reader}, made when read.
class BluetoothAssetMarkers : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList cards READ cards NOTIFY markersChanged)
    Q_PROPERTY(QVariantList markers READ markers NOTIFY markersChanged)

public:
    using QObject::QObject;

    /// Builds the cards again, reading only the records and cards the change touched.
    void setAssets(const QList<LiveMapAsset>& assets, const std::optional<QString>& selectedId, qint64 nowMs);
    const QList<BluetoothTagMarker>& tagMarkers() const { return m_markers; }
    QVariantList cards() const { return m_cards; }
    QVariantList markers() const;
    /// A tap on card `index`: tapped() with the ids of its assets and its place.
    Q_INVOKABLE void tap(int index);

signals:
    void markersChanged();
    void tapped(const QStringList& assetIds, double latitude, double longitude);

private:
    BluetoothTagMarkersMemo m_memo;
    QList<BluetoothTagMarker> m_markers;
    QVariantList m_cards;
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
