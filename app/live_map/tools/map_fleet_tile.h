#pragma once

#include "core/json.h"
#include "live_map/fleet/map_fleet_stats_panel.h"

#include <QList>
#include <QSet>
#include <QString>

namespace vantorel {

/// One loaded statistics tile: its heading, its buckets limited to the assets it was loaded
/// for, its context values, and the reply it was read from.
class MapFleetTile
{
public:
    /// Reads a tile reply; every bucket takes the reply's "tile" and keeps only `visibleIds`.
    static MapFleetTile fromJson(const Json& reply, const QSet<QString>& visibleIds);

    const QString& title() const { return m_title; }
    const QList<MapFleetBucket>& buckets() const { return m_buckets; }
    /// The reply's "context" object, empty when it has none.
    const Json& context() const { return m_context; }
    const Json& json() const { return m_json; }

private:
    QString m_title;
    QList<MapFleetBucket> m_buckets;
    Json m_context = Json::object();
    Json m_json;
};

} // namespace vantorel
