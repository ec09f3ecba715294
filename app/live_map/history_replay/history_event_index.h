#pragma once

#include "live_map/history_data/asset_history.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>

#include <functional>
#include <vector>

namespace vantorel {

/// The kinds of event a history's records are filtered by, in chip order.
enum class HistoryEventFilter {
    ignition,
    stops,
    speeding,
    noGps
};

/// "HistoryEventFilter." and the value's name.
QString historyEventFilterText(HistoryEventFilter filter);
QString historyEventFilterLabel(HistoryEventFilter filter);
/// The icon font's name of the chip's icon.
QString historyEventFilterIcon(HistoryEventFilter filter);
QColor historyEventFilterColour(HistoryEventFilter filter);
QList<HistoryEventFilter> historyEventFilters();

/// A record has a fix when it has a position and its "fix_status" is none of "0", "1" and "5".
bool historyRecordHasGpsFix(const AssetHistoryRecord& record);

/// The event kinds of every record of one history, with counts per kind. Records are held by
/// identity: the record objects of the indexed history.
class HistoryEventIndex
{
public:
    explicit HistoryEventIndex(const AssetHistory& history);

    /// True for any record when `filters` is empty; else whether the record has one of them.
    bool matches(const AssetHistoryRecord& record, const QList<HistoryEventFilter>& filters) const;
    int count(HistoryEventFilter filter) const;
    /// The kinds of one record of the history; empty for a record it does not hold.
    QList<HistoryEventFilter> filtersOf(const AssetHistoryRecord& record) const;

private:
    qsizetype indexOf(const AssetHistoryRecord& record) const;

    AssetHistory m_history;
    std::vector<quint8> m_masks;
    int m_counts[4] = {};
};

/// The drawn route's record nearest to a tap within 14 logical pixels, or none. `segments` are
/// the drawn lines, each a list of records in time order; the answer points into them.
const AssetHistoryRecord* nearestHistoryRouteRecord(QPointF tap,
                                                    const std::function<QPointF(const AssetHistoryRecord&)>& project,
                                                    const QList<QList<AssetHistoryRecord>>& segments);

} // namespace vantorel
