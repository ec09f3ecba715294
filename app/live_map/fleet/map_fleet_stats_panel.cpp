#include "live_map/fleet/map_fleet_stats_panel.h"

#include "live_map/client/asset_values.h"
#include "live_map/fleet/map_asset_ids.h"
#include "live_map/fleet/map_status_filter.h"
#include "live_map/gauges/gauge_keys.h"

#include <cmath>

namespace vantorel {

MapFleetSummary::MapFleetSummary(const QList<LiveMapAsset>& assets, qint64 nowMs)
    : m_assets(assets)
{
    static_assert(std::tuple_size_v<decltype(m_positions)> == LiveMapStatus::unknown + 1);
    const MapLocalDay day(nowMs);
    MapAssetFirstIds firstIds(assets); // an id listed twice counts once
    for (qsizetype i = 0; i < assets.size(); ++i) {
        const LiveMapAsset& asset = assets[i];
        if (!firstIds.isFirst(i, mapAssetIdHash(asset)))
            continue;
        const MapStatusSet statuses = mapAssetStatuses(asset, day);
        for (int status = 0; status <= LiveMapStatus::unknown; ++status) {
            if (statuses.contains(LiveMapStatus::Value(status)))
                m_positions[std::size_t(status)].append(i);
        }
    }
}

QSet<QString> MapFleetSummary::assetsWith(LiveMapStatus status) const
{
    QSet<QString> ids;
    for (const qsizetype position : m_positions[std::size_t(status.value())])
        ids.insert(m_assets[position].assetId());
    return ids;
}

qsizetype MapFleetSummary::count(LiveMapStatus status) const
{
    return m_positions[std::size_t(status.value())].size();
}

QList<LiveMapStatus> MapFleetSummary::statuses() const
{
    QList<LiveMapStatus> list;
    for (const LiveMapStatus status : LiveMapStatus::all()) {
        if (count(status) > 0)
            list.append(status);
    }
    return list;
}

MapFleetBucket MapFleetBucket::fromJson(const Json& json, const QSet<QString>& visibleIds)
{
    MapFleetBucket bucket;
    const Json* label = jsonMember(json, "label");
    bucket.m_label = asset_values::text(label && !label->is_null() ? label : jsonMember(json, "metric"));
    bucket.m_tile = asset_values::text(jsonMember(json, "tile"));
    bucket.m_metric = asset_values::text(jsonMember(json, "metric"));
    const Json* resolved = jsonMember(json, "resolved");
    bucket.m_resolved = !(resolved && resolved->is_boolean() && !resolved->get<bool>());
    const double count = std::trunc(gaugeNumber(jsonMember(json, "count")).value_or(0));
    bucket.m_reportedCount = qsizetype(std::clamp(count, 0.0, double(visibleIds.size())));
    if (const Json* ids = jsonMember(json, "ids"); ids && ids->is_array()) {
        QSet<QString> seen;
        for (const Json& item : *ids) {
            const QString id = asset_values::text(&item);
            if (visibleIds.contains(id) && !seen.contains(id)) {
                seen.insert(id);
                bucket.m_ids.append(id);
            }
        }
    }
    return bucket;
}

qsizetype MapFleetBucket::count() const
{
    return m_resolved ? m_ids.size() : m_reportedCount;
}

MapFleetBucket MapFleetBucket::intersect(const QSet<QString>& ids) const
{
    Json ownIds = Json::array();
    for (const QString& id : m_ids)
        ownIds.push_back(id.toStdString());
    const Json json{{"label", m_label.toStdString()},   {"tile", m_tile.toStdString()},
                    {"metric", m_metric.toStdString()}, {"ids", std::move(ownIds)},
                    {"count", qint64(m_reportedCount)}, {"resolved", m_resolved}};
    return fromJson(json, ids);
}

} // namespace vantorel
