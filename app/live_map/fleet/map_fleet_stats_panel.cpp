/*
 * Sorts the fleet's records by status and reads count buckets from JSON. MapFleetStatusIndex
 * caches what each record says apart from the current time, so a repeated summary() rereads only
 * changed records and then judges them all against the given time. The resulting MapFleetSummary
 * holds the asset list and, per status, positions into it. MapFleetBucket separately keeps ids or
 * a reported count, limited to the visible assets.
 */
#include "live_map/fleet/map_fleet_stats_panel.h"

#include "live_map/client/asset_values.h"
#include "live_map/fleet/map_asset_ids.h"
#include "live_map/fleet/map_status_filter.h"
#include "live_map/gauges/gauge_keys.h"

#include <cmath>

namespace vantorel {

// Uses a temporary index with an empty cache, so every record is read. Keeping a
// MapFleetStatusIndex between calls avoids that.
MapFleetSummary::MapFleetSummary(const QList<LiveMapAsset>& assets, qint64 nowMs)
    : MapFleetSummary(MapFleetStatusIndex().summary(assets, nowMs))
{ }

// The positions must have been built from this same list, as they are used as indexes into it
// unchecked.
MapFleetSummary::MapFleetSummary(QList<LiveMapAsset> assets, Positions positions)
    : m_assets(std::move(assets))
    , m_positions(std::move(positions))
{ }

QSet<QString> MapFleetSummary::assetsWith(LiveMapStatus status) const
{
    QSet<QString> ids;
    for (const qsizetype position : m_positions[std::size_t(status.value())])
        ids.insert(m_assets[position].assetId());
    return ids;
}

// One asset may be listed under several statuses, so the counts can add up to more than the number
// of assets.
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

// What a record counts under apart from the status judged at a time.
struct MapFleetStatusIndex::Entry
{
    LiveMapStatus status;
    LiveMapStatus demoted; // once the last update is too old
    std::optional<qint64> updatedMs;
    MapAssetStatusFacts facts;
};

MapFleetStatusIndex::MapFleetStatusIndex() = default;
MapFleetStatusIndex::~MapFleetStatusIndex() = default;

MapFleetSummary MapFleetStatusIndex::summary(const QList<LiveMapAsset>& assets, qint64 nowMs)
{
    m_entries.resize(std::size_t(assets.size()));
    m_lastRead = 0;
    for (qsizetype i = 0; i < assets.size(); ++i) {
        // Records are compared place by place with the previous list, so one inserted at the front
        // makes the shifted ones after it be read again. as_const avoids detaching the shared
        // list.
        if (i < m_assets.size() && assets[i].isSameRecord(std::as_const(m_assets)[i]))
            continue;
        const LiveMapAsset& asset = assets[i];
        const std::optional<qint64> updated = asset.lastUpdatedMs();
        const LiveMapStatus status = asset.status();
        // The demoted status is judged at the exact moment the record becomes stale, matching the
        // >= test below. Without an update time a record never turns stale.
        m_entries[std::size_t(i)] =
            Entry{status, updated ? asset.effectiveStatus(*updated + LiveMapAsset::staleAfterMs) : status, updated,
                  mapAssetStatusFacts(asset)};
        ++m_lastRead;
    }
    // Only now, since the loop compares against the old list. From here m_entries and m_assets
    // match index for index.
    m_assets = assets;

    const MapLocalDay day(nowMs);
    MapFleetSummary::Positions positions;
    MapAssetFirstIds firstIds(assets);
    for (qsizetype i = 0; i < assets.size(); ++i) {
        const Entry& entry = m_entries[std::size_t(i)];
        if (!firstIds.isFirst(i, entry.facts.idHash))
            continue;
        const bool stale = entry.updatedMs && nowMs - *entry.updatedMs >= LiveMapAsset::staleAfterMs;
        const MapStatusSet statuses = mapAssetStatuses(stale ? entry.demoted : entry.status, entry.facts, day);
        // Relies on `unknown` being the highest status value; one added above it would not be
        // counted.
        for (int status = 0; status <= LiveMapStatus::unknown; ++status) {
            if (statuses.contains(LiveMapStatus::Value(status)))
                positions[std::size_t(status)].append(i);
        }
    }
    return MapFleetSummary(assets, std::move(positions));
}

MapFleetBucket MapFleetBucket::fromJson(const Json& json, const QSet<QString>& visibleIds)
{
    MapFleetBucket bucket;
    const Json* label = jsonMember(json, "label");
    // A missing or null label falls back to the metric.
    bucket.m_label = asset_values::text(label && !label->is_null() ? label : jsonMember(json, "metric"));
    bucket.m_tile = asset_values::text(jsonMember(json, "tile"));
    bucket.m_metric = asset_values::text(jsonMember(json, "metric"));
    const Json* resolved = jsonMember(json, "resolved");
    // Only an explicit false makes a bucket unresolved; a missing or non-boolean value counts as
    // resolved.
    bucket.m_resolved = !(resolved && resolved->is_boolean() && !resolved->get<bool>());
    const double count = std::trunc(gaugeNumber(jsonMember(json, "count")).value_or(0));
    // With 5 visible assets, a count of 7.9 is cut to 7 and limited to 5, and -2 becomes 0.
    bucket.m_reportedCount = qsizetype(std::clamp(count, 0.0, double(visibleIds.size())));
    if (const Json* ids = jsonMember(json, "ids"); ids && ids->is_array()) {
        QSet<QString> seen;
        for (const Json& item : *ids) {
            const QString id = asset_values::text(&item);
            // Keeps the first occurrence in the given order: with a and b visible, [b, x, b, a]
            // becomes [b, a].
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

// Going back through fromJson() applies the same filtering and limits. An unresolved bucket
// reporting 8 becomes 3 when given three ids, an upper bound and not a true overlap.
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
