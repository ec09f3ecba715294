#pragma once

#include "live_map/fleet/map_fleet_columns.h"

#include <QList>

namespace vantorel {

/// The fleet table's order of two assets by `sortColumn` (the reference column when it is not
/// a column id): assets without a value come last in both directions, and equal values are
/// ordered by asset id so the order is the same on every refresh. `nowMs` judges the status.
int compareFleetAssets(const LiveMapAsset& a, const LiveMapAsset& b, const QString& sortColumn, bool ascending,
                       const MapFleetLookups& lookups, qint64 nowMs);

/// `assets` in the order of compareFleetAssets(), reading each asset's value once.
QList<LiveMapAsset> sortFleetAssets(const QList<LiveMapAsset>& assets, const QString& sortColumn, bool ascending,
                                    const MapFleetLookups& lookups, qint64 nowMs);

} // namespace vantorel
