#pragma once

#include "live_map/client/live_map_asset.h"
#include "live_map/client/live_map_status.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <array>

namespace vantorel {

/// The Status tab's count table: for every status, the ids of the assets that count under it.
class MapFleetSummary
{
public:
    /// The table at `nowMs`.
    MapFleetSummary(const QList<LiveMapAsset>& assets, qint64 nowMs);

    /// The ids under `status` (empty for a status without assets).
    QSet<QString> assetsWith(LiveMapStatus status) const;
    qsizetype count(LiveMapStatus status) const;
    /// The statuses that have assets, in legend order.
    QList<LiveMapStatus> statuses() const;

private:
    QList<LiveMapAsset> m_assets;
    std::array<QList<qsizetype>, 16> m_positions; // by status, into m_assets
};

/// One bucket of a statistics tile: a caption and the assets behind one count.
class MapFleetBucket
{
public:
    /// Reads a bucket map, limited to the asset ids in scope; malformed members read as empty
    /// texts, a count of 0 and no ids.
    static MapFleetBucket fromJson(const Json& json, const QSet<QString>& visibleIds);

    const QString& label() const { return m_label; }
    const QString& tile() const { return m_tile; }
    const QString& metric() const { return m_metric; }
    bool isResolved() const { return m_resolved; }
    qsizetype reportedCount() const { return m_reportedCount; }
    /// The ids in the platform's order.
    const QStringList& ids() const { return m_ids; }
    /// The number of ids when resolved, else the reported count.
    qsizetype count() const;
    /// A copy limited to `ids`, read again through fromJson().
    MapFleetBucket intersect(const QSet<QString>& ids) const;

private:
    QString m_label;
    QString m_tile;
    QString m_metric;
    bool m_resolved = true;
    qsizetype m_reportedCount = 0;
    QStringList m_ids;
};

} // namespace vantorel
