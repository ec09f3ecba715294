#include "live_map/devices/bluetooth_map_layers.h"

#include "live_map/client/tagged_tool.h"

#include <QColor>
#include <QHash>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantorel {

namespace {

std::optional<GeoPoint> pointOf(const QVariantMap& map)
{
    bool latOk = false;
    bool lngOk = false;
    const double latitude = map.value(QStringLiteral("latitude")).toDouble(&latOk);
    const double longitude = map.value(QStringLiteral("longitude")).toDouble(&lngOk);
    if (!latOk || !lngOk || !std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90
        || std::abs(longitude) > 180)
        return std::nullopt;
    return GeoPoint{latitude, longitude};
}

// One tag of an asset placed somewhere, with the reader that tells of it and what of the
// reading decides the lead.
struct TagEntry
{
    const LiveMapAsset* asset = nullptr;
    bool current = false;
    const ToolReader* reader = nullptr;
    std::optional<qint64> timeUs;
    int rssi = -1000;
};

TagEntry entryOf(const LiveMapAsset& asset, bool current, const ToolReader* reader)
{
    TagEntry entry{&asset, current, reader};
    if (reader) {
        entry.timeUs = reader->observedAtUs();
        entry.rssi = reader->rssiDbm().value_or(-1000);
    }
    return entry;
}

// Whether `next` leads a card over `kept`: in range now, then the later reading, then the
// stronger one; on a tie the kept entry stays.
bool leadsOver(const TagEntry& next, const TagEntry& kept)
{
    if (next.current != kept.current)
        return next.current;
    if (!next.timeUs || !kept.timeUs)
        return next.timeUs.has_value() && !kept.timeUs;
    if (*next.timeUs != *kept.timeUs)
        return *next.timeUs > *kept.timeUs;
    return next.rssi > kept.rssi;
}

struct Card
{
    GeoPoint point;
    QStringList assetIds;
    TagEntry lead;
    bool selected = false;
    const LiveMapAsset* last = nullptr;
};

class CardCollector
{
public:
    explicit CardCollector(qsizetype places)
    {
        m_cards.reserve(places);
        m_index.reserve(places);
    }

    void add(GeoPoint point, const QString& assetId, const TagEntry& entry, bool selected)
    {
        const tag_cards::PlaceKey key{point.latitude, point.longitude};
        const auto at = m_index.constFind(key);
        if (at == m_index.cend()) {
            m_index.insert(key, m_cards.size());
            m_cards.append({point, {assetId}, entry, selected, entry.asset});
            return;
        }
        Card& card = m_cards[*at];
        // An asset's entries come together, so a repeat is always the last one added.
        if (card.last != entry.asset) {
            card.assetIds.append(assetId);
            card.last = entry.asset;
        }
        card.selected = card.selected || selected;
        if (leadsOver(entry, card.lead))
            card.lead = entry;
    }

    QList<Card> take() { return std::move(m_cards); }

private:
    QList<Card> m_cards;
    QHash<tag_cards::PlaceKey, qsizetype> m_index;
};

std::optional<GeoPoint> ownPoint(const LiveMapAsset& asset)
{
    if (asset.hasPosition() && asset.latitude() && asset.longitude())
        return GeoPoint{*asset.latitude(), *asset.longitude()};
    return std::nullopt;
}

// The tag at its last position unless that is the asset's own place. The pointers are into
// the record, which the caller keeps.
tag_cards::Placement placementOf(const LiveMapAsset& asset, const TaggedTool& tag, const std::optional<GeoPoint>& own)
{
    tag_cards::Placement placed;
    const std::optional<GeoPoint> point = tag.position();
    if (!point || point == own)
        return placed;
    placed.point = point;
    placed.assetId = asset.assetId();
    const ToolReader* found = nullptr;
    for (const ToolReader& reader : tag.readers())
        if (tag.readerAssetId() && reader.assetId() == *tag.readerAssetId()) {
            found = &reader;
            break;
        }
    // Current while the reader that reported the position still sees the tag from then.
    if (found && found->observedAtMs() && found->observedAtMs() == tag.positionObservedAtMs())
        placed.foundFreshUntilUs = found->freshUntilUs();
    placed.reader = tag.positionReader() ? &*tag.positionReader() : found;
    if (placed.reader) {
        placed.timeUs = placed.reader->observedAtUs();
        placed.rssi = placed.reader->rssiDbm().value_or(-1000);
    }
    return placed;
}

tag_cards::Placement placementOf(const LiveMapAsset& asset)
{
    const TaggedTool* tag = asset.locatedBeacon();
    return tag ? placementOf(asset, *tag, ownPoint(asset)) : tag_cards::Placement{};
}

void addPlacement(CardCollector& cards, const LiveMapAsset& asset, const tag_cards::Placement& placed, qint64 nowMs,
                  bool selected)
{
    if (!placed.point)
        return;
    // As ToolReader::recent(): fresh while its time is still ahead.
    const bool current = placed.foundFreshUntilUs && *placed.foundFreshUntilUs > nowMs * 1000;
    cards.add(*placed.point, placed.assetId, {&asset, current, placed.reader, placed.timeUs, placed.rssi}, selected);
}

void collectSelected(CardCollector& cards, const LiveMapAsset& asset, qint64 nowMs)
{
    const std::optional<GeoPoint> own = ownPoint(asset);
    for (const TaggedTool& tag : asset.bluetoothBeacons()) {
        bool seenNow = false;
        for (const ToolReader& reader : tag.readers())
            if (reader.recent(nowMs) && reader.position()) {
                seenNow = true;
                if (reader.position() != own)
                    cards.add(*reader.position(), asset.assetId(), entryOf(asset, true, &reader), true);
            }
        if (!seenNow)
            addPlacement(cards, asset, placementOf(asset, tag, own), nowMs, true);
    }
}

// The age a card shows changes only when this does.
qint64 ageMinutes(const ToolReader* reader, qint64 nowMs)
{
    const std::optional<qint64> time = reader ? reader->observedAtMs() : std::nullopt;
    return time ? (nowMs - *time) / 60000 : std::numeric_limits<qint64>::min();
}

QString ageOf(const ToolReader& reader, qint64 nowMs)
{
    return reader.observedAtMs() ? beaconAge(reader.observedAtMs(), nowMs) : QString();
}

BluetoothTagMarker cardOf(Card card, qint64 nowMs)
{
    BluetoothTagMarker marker;
    marker.point = card.point;
    marker.current = card.lead.current;
    marker.selected = card.selected;
    if (card.assetIds.size() == 1) {
        const QString name = card.lead.asset->name();
        marker.title = name.isEmpty() ? card.lead.asset->reference() : name;
    } else {
        marker.title = QStringLiteral("%1 Bluetooth assets").arg(card.assetIds.size());
    }
    marker.assetIds = std::move(card.assetIds);
    QStringList tip{marker.title};
    if (const ToolReader* reader = card.lead.reader) {
        marker.reader = *reader;
        const QString age = ageOf(*reader, nowMs);
        if (marker.current)
            marker.secondLine = reader->name();
        else if (age.isEmpty())
            marker.secondLine = QStringLiteral("Last seen · ") + reader->name();
        else
            marker.secondLine = QStringLiteral("Last seen ") + age + QStringLiteral(" · ") + reader->name();
        tip.append(marker.current ? QStringLiteral("In range of ") + reader->name()
                                  : (QStringLiteral("Last seen ") + age + QStringLiteral(" by ") + reader->name())
                                        .trimmed());
        if (const std::optional<int> rssi = reader->rssiDbm())
            tip.append(QStringLiteral("%1 dBm (%2)").arg(*rssi).arg(beaconSignalQuality(*rssi)));
    }
    marker.tooltip = tip.join(QLatin1Char('\n'));
    return marker;
}

} // namespace

size_t tag_cards::qHash(const PlaceKey& key, size_t seed)
{
    return qHashMulti(seed, key.latitude + 0.0, key.longitude + 0.0);
}

QList<BluetoothTagMarker> bluetoothTagMarkers(const QList<LiveMapAsset>& assets,
                                              const std::optional<QString>& selectedId, qint64 nowMs)
{
    BluetoothTagMarkersMemo fresh;
    return fresh.markers(assets, selectedId, nowMs);
}

const QList<BluetoothTagMarker>& BluetoothTagMarkersMemo::markers(const QList<LiveMapAsset>& assets,
                                                                  const std::optional<QString>& selectedId,
                                                                  qint64 nowMs)
{
    // A revision replaces few records: the others keep what was read of them, found by
    // identity in the same place of the list without reading the record.
    m_placements.resize(std::size_t(assets.size()));
    CardCollector cards(assets.size());
    for (qsizetype i = 0; i < assets.size(); ++i) {
        const LiveMapAsset& asset = assets.at(i);
        tag_cards::Placement& placed = m_placements[std::size_t(i)];
        if (i >= m_assets.size() || !asset.isSameRecord(m_assets.at(i)))
            placed = placementOf(asset);
        if (selectedId && selectedId->size() == asset.assetId().size() && *selectedId == asset.assetId())
            collectSelected(cards, asset, nowMs);
        else
            addPlacement(cards, asset, placed, nowMs, false);
    }

    // A card whose lead, ids, state and shown age are those of the last build is kept as built.
    QList<BluetoothTagMarker> markers;
    std::vector<tag_cards::Built> built;
    QHash<tag_cards::PlaceKey, qsizetype> builtAt;
    QList<Card> collected = cards.take();
    markers.reserve(collected.size());
    built.reserve(collected.size());
    builtAt.reserve(collected.size());
    for (Card& card : collected) {
        const tag_cards::PlaceKey key{card.point.latitude, card.point.longitude};
        tag_cards::Built made{*card.lead.asset, card.lead.reader, card.lead.current, card.selected,
                              ageMinutes(card.lead.reader, nowMs)};
        const auto before = m_builtAt.constFind(key);
        if (before != m_builtAt.cend()) {
            const tag_cards::Built& old = m_built[std::size_t(*before)];
            const BluetoothTagMarker& oldMarker = m_markers.at(*before);
            if (old.reader == made.reader && old.current == made.current && old.selected == made.selected
                && old.ageMinutes == made.ageMinutes && old.lead.isSameRecord(made.lead)
                && oldMarker.assetIds == card.assetIds) {
                builtAt.insert(key, markers.size());
                markers.append(oldMarker);
                built.push_back(std::move(made));
                continue;
            }
        }
        builtAt.insert(key, markers.size());
        markers.append(cardOf(std::move(card), nowMs));
        built.push_back(std::move(made));
    }
    m_markers = std::move(markers);
    m_built = std::move(built);
    m_builtAt = std::move(builtAt);
    m_assets = assets;
    return m_markers;
}

QList<BeaconMapSighting> shownBeaconSightings(const QList<BeaconMapSighting>& sightings,
                                              const std::optional<QString>& chosenId, bool showAll)
{
    QList<BeaconMapSighting> shown;
    for (const BeaconMapSighting& sighting : sightings)
        if (showAll || chosenId == sighting.id)
            shown.append(sighting);
    std::stable_sort(shown.begin(), shown.end(), [&](const BeaconMapSighting& a, const BeaconMapSighting& b) {
        const bool aChosen = chosenId == a.id;
        const bool bChosen = chosenId == b.id;
        if (aChosen != bChosen)
            return bChosen;
        return a.number > b.number;
    });
    return shown;
}

QString beaconSightingTooltip(const BeaconMapSighting& sighting, qint64 nowMs)
{
    QStringList lines{QStringLiteral("#%1 · %2").arg(sighting.number).arg(sighting.readerName),
                      beaconSightingTime(sighting.timeMs, sighting.earliestMs, nowMs)};
    if (sighting.rssiDbm)
        lines.append(QStringLiteral("%1 dBm (%2)").arg(*sighting.rssiDbm).arg(beaconSignalQuality(*sighting.rssiDbm)));
    if (sighting.scans > 1)
        lines.append(QStringLiteral("%1 scans").arg(sighting.scans));
    return lines.join(QLatin1Char('\n'));
}

// ---- the QML elements ---------------------------------------------------------------------

void BluetoothAssetMarkers::setAssets(const QList<LiveMapAsset>& assets, const std::optional<QString>& selectedId,
                                      qint64 nowMs)
{
    m_markers = m_memo.markers(assets, selectedId, nowMs);
    m_shown.clear();
    m_shown.reserve(m_markers.size());
    for (const BluetoothTagMarker& marker : std::as_const(m_markers)) {
        QVariantMap card{{"latitude", marker.point.latitude},
                         {"longitude", marker.point.longitude},
                         {"assetIds", marker.assetIds},
                         {"title", marker.title},
                         {"secondLine", marker.secondLine},
                         {"tooltip", marker.tooltip},
                         {"current", marker.current},
                         {"selected", marker.selected},
                         {"hasReader", marker.reader.has_value()}};
        if (marker.reader) {
            const BeaconSignalLook look = beaconSignalLook(*marker.reader, !marker.current, true, std::nullopt, nowMs);
            card.insert("signalBars", look.bars);
            card.insert("signalColour", look.active);
            card.insert("signalLabel", look.label);
        }
        m_shown.append(card);
    }
    emit markersChanged();
}

void BluetoothAssetMarkers::tap(int index)
{
    if (index < 0 || index >= m_markers.size())
        return;
    const BluetoothTagMarker& marker = m_markers[index];
    emit tapped(marker.assetIds, marker.point.latitude, marker.point.longitude);
}

QList<BeaconMapSighting> BluetoothSightingsMapLayer::sightingList() const
{
    QList<BeaconMapSighting> sightings;
    for (const QVariant& entry : m_sightings) {
        const QVariantMap sighting = entry.toMap();
        const QString id = sighting.value(QStringLiteral("id")).toString();
        if (const std::optional<GeoPoint> point = pointOf(sighting); point && !id.isEmpty()) {
            BeaconMapSighting read{id, *point};
            read.number = sighting.value(QStringLiteral("number"), 1).toInt();
            read.readerName = sighting.value(QStringLiteral("readerName")).toString();
            sightings.append(read);
        }
    }
    return sightings;
}

QVariantList BluetoothSightingsMapLayer::shown() const
{
    const std::optional<QString> chosen = m_chosenId.isEmpty() ? std::nullopt : std::optional(m_chosenId);
    QHash<QString, QString> tooltips;
    for (const QVariant& entry : m_sightings) {
        const QVariantMap sighting = entry.toMap();
        tooltips.insert(sighting.value(QStringLiteral("id")).toString(), sighting.value(QStringLiteral("tooltip")).toString());
    }
    QVariantList list;
    for (const BeaconMapSighting& sighting : shownBeaconSightings(sightingList(), chosen, m_showAll)) {
        // Pin 1 cyan, 2 and 3 blue, the rest slate; the chosen one amber.
        const bool isChosen = chosen == sighting.id;
        const QRgb colour = isChosen ? 0xFFFFCF56 : sighting.number == 1 ? 0xFF06B6D4 : sighting.number <= 3 ? 0xFF0284C7 : 0xFF475569;
        list.append(QVariantMap{{"id", sighting.id},
                                {"latitude", sighting.position.latitude},
                                {"longitude", sighting.position.longitude},
                                {"number", sighting.number},
                                {"chosen", isChosen},
                                {"colour", QColor::fromRgba(colour)},
                                {"chip", QStringLiteral("#%1 · %2").arg(sighting.number).arg(sighting.readerName)},
                                {"tooltip", tooltips.value(sighting.id)}});
    }
    return list;
}

QVariantList BluetoothSightingsMapLayer::path() const
{
    const QList<BeaconMapSighting> sightings = sightingList();
    QVariantList points;
    if (!m_showAll || sightings.size() < 2)
        return points;
    for (const BeaconMapSighting& sighting : sightings)
        points.append(QVariantMap{{"latitude", sighting.position.latitude}, {"longitude", sighting.position.longitude}});
    return points;
}

void BluetoothSightingsMapLayer::choose(const QString& id)
{
    for (const BeaconMapSighting& sighting : sightingList())
        if (sighting.id == id) {
            emit selected(sighting.id, sighting.position.latitude, sighting.position.longitude);
            return;
        }
}

} // namespace vantorel
