#include "live_map/devices/bluetooth_map_layers.h"

#include "live_map/client/tagged_tool.h"

#include <QVariantMap>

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

// Adds an asset at `point` to the marker already there, or starts one.
void place(QList<BluetoothTagMarker>& markers, GeoPoint point, const QString& assetId, const QString& label,
           const std::optional<QString>& selectedId)
{
    const bool selected = selectedId == assetId;
    for (BluetoothTagMarker& marker : markers)
        if (marker.point == point) {
            marker.assetIds.append(assetId);
            marker.selected = marker.selected || selected;
            return;
        }
    markers.append({point, {assetId}, label, selected});
}

// A marker of several assets is titled by their count.
QList<BluetoothTagMarker> titled(QList<BluetoothTagMarker> markers)
{
    for (BluetoothTagMarker& marker : markers)
        if (marker.assetIds.size() > 1)
            marker.label = QStringLiteral("%1 Bluetooth assets").arg(marker.assetIds.size());
    return markers;
}

} // namespace

QList<BluetoothTagMarker> bluetoothTagMarkers(const QList<LiveMapAsset>& assets,
                                              const std::optional<QString>& selectedId)
{
    QList<BluetoothTagMarker> markers;
    for (const LiveMapAsset& asset : assets) {
        const TaggedTool* tag = asset.locatedBeacon();
        if (!tag || !tag->position())
            continue;
        const QString label = asset.name().isEmpty() ? asset.reference() : asset.name();
        place(markers, *tag->position(), asset.assetId(), label, selectedId);
    }
    return titled(std::move(markers));
}

QList<BeaconMapSighting> shownBeaconSightings(const QList<BeaconMapSighting>& sightings,
                                              const std::optional<QString>& chosenId, bool showAll)
{
    if (showAll)
        return sightings;
    QList<BeaconMapSighting> shown;
    for (const BeaconMapSighting& sighting : sightings)
        if (chosenId == sighting.id)
            shown.append(sighting);
    return shown;
}

// ---- the QML elements ---------------------------------------------------------------------

QList<BluetoothTagMarker> BluetoothAssetMarkers::tagMarkers() const
{
    QList<BluetoothTagMarker> markers;
    const std::optional<QString> selected = m_selectedId.isEmpty() ? std::nullopt : std::optional(m_selectedId);
    for (const QVariant& entry : m_assets) {
        const QVariantMap asset = entry.toMap();
        const QString assetId = asset.value(QStringLiteral("assetId")).toString();
        if (const std::optional<GeoPoint> point = pointOf(asset); point && !assetId.isEmpty())
            place(markers, *point, assetId, asset.value(QStringLiteral("label")).toString(), selected);
    }
    return titled(std::move(markers));
}

QVariantList BluetoothAssetMarkers::markers() const
{
    QVariantList list;
    for (const BluetoothTagMarker& marker : tagMarkers())
        list.append(QVariantMap{{"latitude", marker.point.latitude},
                                {"longitude", marker.point.longitude},
                                {"assetIds", marker.assetIds},
                                {"label", marker.label},
                                {"selected", marker.selected}});
    return list;
}

void BluetoothAssetMarkers::tap(int index)
{
    const QList<BluetoothTagMarker> markers = tagMarkers();
    if (index < 0 || index >= markers.size())
        return;
    const BluetoothTagMarker& marker = markers[index];
    emit tapped(marker.assetIds, marker.point.latitude, marker.point.longitude);
}

QList<BeaconMapSighting> BluetoothSightingsMapLayer::sightingList() const
{
    QList<BeaconMapSighting> sightings;
    for (const QVariant& entry : m_sightings) {
        const QVariantMap sighting = entry.toMap();
        const QString id = sighting.value(QStringLiteral("id")).toString();
        if (const std::optional<GeoPoint> point = pointOf(sighting); point && !id.isEmpty())
            sightings.append({id, *point});
    }
    return sightings;
}

QVariantList BluetoothSightingsMapLayer::shown() const
{
    const std::optional<QString> chosen = m_chosenId.isEmpty() ? std::nullopt : std::optional(m_chosenId);
    QVariantList list;
    for (const BeaconMapSighting& sighting : shownBeaconSightings(sightingList(), chosen, m_showAll))
        list.append(QVariantMap{{"id", sighting.id},
                                {"latitude", sighting.position.latitude},
                                {"longitude", sighting.position.longitude},
                                {"chosen", chosen == sighting.id}});
    return list;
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
