#pragma once

#include "live_map/client/live_map_asset.h"
#include "live_map/client/tagged_tool.h"

#include <QList>

#include <QCoro/QCoroTask>

namespace vantorel {

class LiveMapApi;

/// The recent trail of `asset` between the two instants (milliseconds, UTC): its history read
/// through `api` for the asset's client, cut into lines by recentTrailSegments().
QCoro::Task<QList<QList<GeoPoint>>> fetchRecentTrail(LiveMapApi& api, LiveMapAsset asset, qint64 fromMs, qint64 toMs);

} // namespace vantorel
