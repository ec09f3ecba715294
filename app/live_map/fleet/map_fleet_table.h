#pragma once

#include "live_map/fleet/map_fleet_columns.h"

#include <QList>

#include <memory>

namespace vantorel {

/// The fleet table's order of two assets by `sortColumn` (the reference column when it is not
/// a column id): assets without a value come last in both directions, and equal values are
/// ordered by asset id so the order is the same on every refresh. `nowMs` judges the status.
int compareFleetAssets(const LiveMapAsset& a, const LiveMapAsset& b, const QString& sortColumn, bool ascending,
                       const MapFleetLookups& lookups, qint64 nowMs);

/// `assets` in the order of compareFleetAssets(), reading each asset's value once.
QList<LiveMapAsset> sortFleetAssets(const QList<LiveMapAsset>& assets, const QString& sortColumn, bool ascending,
                                    const MapFleetLookups& lookups, qint64 nowMs);

/// The table order of a list of assets, kept from one sort to the next: a record that is still
/// at the same place in the list keeps its key without being read again, so a re-sort after a
/// live update reads only the records that changed.
class MapFleetSortIndex
{
public:
    MapFleetSortIndex();
    ~MapFleetSortIndex();

    /// The positions in `assets` in the order of compareFleetAssets().
    QList<qsizetype> order(const QList<LiveMapAsset>& assets, const QString& sortColumn, bool ascending,
                           const MapFleetLookups& lookups, qint64 nowMs);
    /// How many records the last order() read its keys from.
    qsizetype lastRead() const { return m_lastRead; }

private:
    struct Keys;
    std::unique_ptr<Keys> m_keys;
    qsizetype m_lastRead = 0;
};

} // namespace vantorel
