#include "live_map/devices/bluetooth_map_layers.h"

#include "live_map/client/tagged_tool.h"

#include <QColor>
#include <QHash>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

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

// One tag of an asset placed somewhere, with the reader that tells of it.
struct TagEntry
{
    const LiveMapAsset* asset = nullptr;
    bool current = false;
    const ToolReader* reader = nullptr;
};

// Whether `next` leads a card over `kept`: in range now, then the later reading, then the
// stronger one; on a tie the kept entry stays.
bool leadsOver(const TagEntry& next, const TagEntry& kept)
{
    if (next.current != kept.current)
        return next.current;
    const std::optional<qint64> nextTime = next.reader ? next.reader->observedAtUs() : std::nullopt;
    const std::optional<qint64> keptTime = kept.reader ? kept.reader->observedAtUs() : std::nullopt;
    if (!nextTime || !keptTime)
        return nextTime.has_value() && !keptTime;
    if (*nextTime != *keptTime)
        return *nextTime > *keptTime;
    const int nextRssi = next.reader->rssiDbm().value_or(-1000);
    const int keptRssi = kept.reader->rssiDbm().value_or(-1000);
    return nextRssi > keptRssi;
}

struct Card
{
    GeoPoint point;
    QStringList assetIds;
    TagEntry lead;
};

// Places are equal only when both numbers are; 0 and -0 are one place.
struct PlaceKey
{
    double latitude;
    double longitude;
    bool operator==(const PlaceKey&) const = default;
};

size_t qHash(const PlaceKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.latitude + 0.0, key.longitude + 0.0);
}

class CardCollector
{
public:
    explicit CardCollector(qsizetype places)
    {
        m_cards.reserve(places);
        m_index.reserve(places);
    }

    void add(GeoPoint point, const TagEntry& entry)
    {
        const PlaceKey key{point.latitude, point.longitude};
        const auto at = m_index.constFind(key);
        if (at == m_index.cend()) {
            m_index.insert(key, m_cards.size());
            m_cards.append({point, {entry.asset->assetId()}, entry});
            return;
        }
        Card& card = m_cards[*at];
        // An asset's entries come together, so a repeat is always the last id.
        if (card.assetIds.constLast() != entry.asset->assetId())
            card.assetIds.append(entry.asset->assetId());
        if (leadsOver(entry, card.lead))
            card.lead = entry;
    }

    QList<Card> take() { return std::move(m_cards); }

private:
    QList<Card> m_cards;
    QHash<PlaceKey, qsizetype> m_index;
};

// A tag at its last position: current when the reader that reported it still sees it from then.
void collectLastPosition(CardCollector& cards, const LiveMapAsset& asset, const TaggedTool& tag,
                         const std::optional<GeoPoint>& own, qint64 nowMs)
{
    const std::optional<GeoPoint> point = tag.position();
    if (!point || point == own)
        return;
    const ToolReader* found = nullptr;
    for (const ToolReader& reader : tag.readers())
        if (tag.readerAssetId() && reader.assetId() == *tag.readerAssetId()) {
            found = &reader;
            break;
        }
    TagEntry entry{&asset, false, found};
    entry.current = found && found->recent(nowMs) && found->observedAtMs()
                    && found->observedAtMs() == tag.positionObservedAtMs();
    if (tag.positionReader())
        entry.reader = &*tag.positionReader();
    cards.add(*point, entry);
}

void collectSelected(CardCollector& cards, const LiveMapAsset& asset, const std::optional<GeoPoint>& own,
                     qint64 nowMs)
{
    for (const TaggedTool& tag : asset.bluetoothBeacons()) {
        bool seenNow = false;
        for (const ToolReader& reader : tag.readers())
            if (reader.recent(nowMs) && reader.position()) {
                seenNow = true;
                if (reader.position() != own)
                    cards.add(*reader.position(), {&asset, true, &reader});
            }
        if (!seenNow)
            collectLastPosition(cards, asset, tag, own, nowMs);
    }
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

QList<BluetoothTagMarker> bluetoothTagMarkers(const QList<LiveMapAsset>& assets,
                                              const std::optional<QString>& selectedId, qint64 nowMs)
{
    CardCollector cards(assets.size());
    for (const LiveMapAsset& asset : assets) {
        std::optional<GeoPoint> own;
        if (asset.hasPosition() && asset.latitude() && asset.longitude())
            own = GeoPoint{*asset.latitude(), *asset.longitude()};
        if (selectedId == asset.assetId()) {
            collectSelected(cards, asset, own, nowMs);
        } else if (const TaggedTool* tag = asset.locatedBeacon()) {
            collectLastPosition(cards, asset, *tag, own, nowMs);
        }
    }
    QList<BluetoothTagMarker> markers;
    QList<Card> collected = cards.take();
    markers.reserve(collected.size());
    for (Card& card : collected) {
        BluetoothTagMarker marker = cardOf(std::move(card), nowMs);
        marker.selected = selectedId && marker.assetIds.contains(*selectedId);
        markers.append(std::move(marker));
    }
    return markers;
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
    m_markers = bluetoothTagMarkers(assets, selectedId, nowMs);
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
