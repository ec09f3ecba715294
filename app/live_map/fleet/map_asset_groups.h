#pragma once

#include "core/json.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/tagged_tool.h"
#include "live_map/fleet/map_asset_grouping.h"

#include <QList>
#include <QString>

#include <optional>

namespace vantorel {

/// One group of the fleet list: its key ("assets", "category:" and an id,
/// "category:uncategorised", "distance:" and a band, "distance:no-position"), title and assets.
struct MapAssetGroup
{
    QString key;
    QString title;
    QList<LiveMapAsset> assets;
};

/// The groups of `assets` under `grouping`: category groups by title ignoring case (ties by id)
/// with the uncategorised group last; distance bands from `position`, nearest first, assets by
/// distance (ties in list order) and "distance:no-position" last; otherwise one group "assets".
/// No assets give no group. `metadata` is the fleet metadata whose "categories" name the groups.
QList<MapAssetGroup> groupMapAssets(const QList<LiveMapAsset>& assets, MapAssetGrouping grouping, const Json* metadata,
                                    const std::optional<GeoPoint>& position);

/// The title of distance band `band` (0 to 15).
QString mapAssetDistanceBandTitle(int band);

} // namespace vantorel
