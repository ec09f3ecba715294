/*
 * Works out the colour legend from the assets on the map and the layer settings. mapLegendStatuses
 * collects one status for each positioned asset, and mapLegendRows reduces such a list to distinct
 * rows, then adds the flashing note, overlay rows and empty line.
 */
#include "live_map/controls/map_legend.h"

#include <QSet>

namespace vantorel {

QList<MapLegendRow> mapLegendRows(const QList<LiveMapStatus>& present, const MapLayerSettings& layers,
                                  bool favouritesScope)
{
    // A set drops repeats: forty assets sharing one status still give one row.
    QSet<int> values;
    for (const LiveMapStatus& status : present)
        values.insert(status.value());

    QList<MapLegendRow> rows;
    bool flashing = false;
    // Walking the full list instead of the present one keeps the row order steady, whatever order
    // the assets come in.
    for (const LiveMapStatus& status : LiveMapStatus::all()) {
        if (!values.contains(status.value()))
            continue;
        rows.append({.kind = MapLegendRowKind::status, .text = status.label(), .icon = status.colourKey()});
        // Flashing is recognised by the colour key's ending, so a flashing status needs a key that
        // ends in "_flashing". One such status is enough for the single note.
        flashing = flashing || status.colourKey().endsWith(QLatin1String("_flashing"));
    }
    if (flashing)
        rows.append({.kind = MapLegendRowKind::flashingNote,
                     .text = QStringLiteral("Flashing follows the asset’s reported status.")});

    const auto overlay = [&rows](const char* name, const char* icon, const QString& text) {
        rows.append({.kind = MapLegendRowKind::overlay,
                     .text = text,
                     .icon = QString::fromLatin1(icon),
                     .overlay = QString::fromLatin1(name)});
    };
    if (layers.directionArrows)
        overlay("arrows", "navigation", QStringLiteral("Last reported direction"));
    // Arrows and clustering stay outside this check because they belong to the assets themselves.
    if (!favouritesScope) {
        if (layers.showGeofences)
            overlay("geofences", "radio_button_unchecked", QStringLiteral("Geofence boundary"));
        if (layers.showSites)
            overlay("sites", "business", QStringLiteral("Customer site"));
        if (layers.showDeliveries)
            overlay("deliveries", "route", QStringLiteral("Delivery routes use their assigned colours"));
    }
    if (layers.clustering)
        overlay("clustering", "filter_9_plus", QStringLiteral("Grouped assets · ring shows status colours"));

    // Tests the statuses, not the rows, so the empty line can follow overlay rows: with no assets
    // and clustering on, the legend has two rows.
    if (values.isEmpty())
        rows.append({.kind = MapLegendRowKind::empty, .text = QStringLiteral("No positioned assets in this view.")});
    return rows;
}

QList<LiveMapStatus> mapLegendStatuses(const QList<LiveMapAsset>& assets, qint64 nowMs)
{
    QList<LiveMapStatus> statuses;
    for (const LiveMapAsset& asset : assets)
        if (asset.hasMapPosition())
            statuses.append(asset.effectiveStatus(nowMs));
    return statuses;
}

} // namespace vantorel
