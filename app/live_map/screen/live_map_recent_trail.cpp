/*
 * Reads one asset's history for a time window in a coroutine, reduces each record to its time,
 * place and fix status, and has recentTrailSegments() cut these into lines.
 */
#include "live_map/screen/live_map_recent_trail.h"

#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/tagged_tool.h"
#include "live_map/history_data/asset_history.h"
#include "live_map/tools/map_recent_trail.h"

#include <QTimeZone>

namespace vantorel {

// `asset` is taken by value so that the coroutine holds its own copy across the co_await; `api` is
// only a reference and must outlive the task.
QCoro::Task<QList<QList<GeoPoint>>> fetchRecentTrail(LiveMapApi& api, LiveMapAsset asset, qint64 fromMs, qint64 toMs)
{
    // The asset's own client, so an account-wide map reads the right fleet.
    const RequestContext context = api.withMapClient(RequestContext{}, asset.clientId());
    const AssetHistoryWindow window(QDateTime::fromMSecsSinceEpoch(fromMs, QTimeZone::utc()),
                                    QDateTime::fromMSecsSinceEpoch(toMs, QTimeZone::utc()));
    auto fetching = api.fetchHistoryRange<AssetHistory>(context, asset.assetId(), window);
    const AssetHistory history = co_await fetching;
    QList<MapTrailRecord> records;
    records.reserve(history.records().size());
    for (const AssetHistoryRecord& record : history.records()) {
        const Json properties = record.properties();
        // A record without this property is kept and passes on a default Json.
        const auto fix = properties.is_object() ? properties.find("fix_status") : properties.end();
        records.append({record.time, record.latitude, record.longitude, fix != properties.end() ? *fix : Json()});
    }
    // The bounds go on multiplied by 1000, from milliseconds to microseconds: 1500 becomes
    // 1500000.
    co_return recentTrailSegments(records, fromMs * 1000, toMs * 1000);
}

} // namespace vantorel
