#pragma once

#include "live_map/client/live_map_asset.h"
#include "live_map/client/live_map_status.h"
#include "live_map/screen/live_map_screen_parts.h"

#include <QList>
#include <QString>

namespace vantorel {

enum class MapLegendRowKind {
    status,
    /// The line that says flashing follows the asset's status.
    flashingNote,
    overlay,
    /// No positioned asset in view.
    empty
};

/// One row of the colour legend under its title.
struct MapLegendRow
{
    MapLegendRowKind kind = MapLegendRowKind::status;
    QString text;
    /// The status's colour key, or the overlay's icon name.
    QString icon;
    /// The overlay's name ("arrows", "geofences", "sites", "deliveries", "clustering").
    QString overlay;
};

/// The legend's rows for the statuses present (in any order, repeats allowed): statuses in the
/// order they are declared, the flashing note, the switched-on overlays, or the empty line.
/// The client-layer rows are left out in the favourites-only scope with account-wide favourites.
QList<MapLegendRow> mapLegendRows(const QList<LiveMapStatus>& present, const MapLayerSettings& layers,
                                  bool favouritesScope);
/// The effective statuses of the assets that have a map position.
QList<LiveMapStatus> mapLegendStatuses(const QList<LiveMapAsset>& assets, qint64 nowMs);

} // namespace vantorel
