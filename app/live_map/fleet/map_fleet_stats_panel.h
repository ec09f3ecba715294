#pragma once

#include "live_map/client/live_map_asset.h"
#include "live_map/client/live_map_status.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <array>
#include <vector>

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
    friend class MapFleetStatusIndex;
    using Positions = std::array<QList<qsizetype>, 16>; // by status, into m_assets
    MapFleetSummary(QList<LiveMapAsset> assets, Positions positions);

    QList<LiveMapAsset> m_assets;
    Positions m_positions;
};

/// The Status tab's counts of a list, kept from one count to the next: what a record still at
/// the same place in the list counts under is known without reading the record again, so only
/// the status judged at the time given is worked out for every asset.
class MapFleetStatusIndex
{
public:
    MapFleetStatusIndex();
    ~MapFleetStatusIndex();

    /// The same table as MapFleetSummary(assets, nowMs).
    MapFleetSummary summary(const QList<LiveMapAsset>& assets, qint64 nowMs);
    /// How many records the last summary() read.
    qsizetype lastRead() const { return m_lastRead; }

private:
    struct Entry;
    QList<LiveMapAsset> m_assets;
    std::vector<Entry> m_entries;
    qsizetype m_lastRead = 0;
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
