#pragma once

#include "live_map/client/tagged_tool.h"
#include "live_map/history_data/asset_history.h"
#include "live_map/history_data/history_refuel_index.h"
#include "live_map/history_data/history_speeding.h"

#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace vantorel {

/// A marker the history map places over its route.
struct HistoryMapMark
{
    enum class Kind { Report, First, Last, Selected, Peak, Refuel };

    Kind kind = Kind::First;
    /// The element's name: "history-first-location", "history-selected-position", "history-refuel-" + id.
    QString key;
    GeoPoint at;
    /// Empty for the selected position, which has none.
    QString toolTip;
    QString accessibleName;
    /// A speeding peak's disc takes its stretch's colour.
    QColor colour;

    bool operator==(const HistoryMapMark&) const = default;
};

/// The first and last location and the selected position. `shown` are the records in the selected
/// trip that match the filters (indices into `records`, ascending); the located ones among them
/// are the map's records. The first location is the first of them, the last the last of two or
/// more. The selected position is the selected record when it is located, else `replayPosition`
/// (the replay's last located record at or before its time), and only when that is one of the
/// map's records. Nothing while only the speeding is drawn.
QList<HistoryMapMark> historyRouteMarks(const QList<AssetHistoryRecord>& records, const QList<qsizetype>& shown,
                                        std::optional<qsizetype> selected, std::optional<qsizetype> replayPosition,
                                        bool speedingOnly);

/// The place picked in the trips-and-stops report, under the route's markers, with its label
/// as the tooltip; drawn in speeding only too.
std::optional<HistoryMapMark> historyReportMark(const std::optional<GeoPoint>& place, const QString& label);

/// One marker per drawn speeding stretch that has a peak, keyed "history-speeding-peak-" and the
/// stretch's key; drawn in speeding only too.
QList<HistoryMapMark> historySpeedingPeakMarks(const QList<HistorySpeedingStretch>& stretches);

/// A refuel's id: its start index, "-", start and end in whole milliseconds since the epoch
/// (rounded down).
QString historyRefuelId(const HistoryRefuelEvent& refuel);

/// One marker per visible refuel placed by a record; none while only the speeding is drawn.
/// `dateTime` writes a time as the screen does.
QList<HistoryMapMark> historyRefuelMarks(const QList<HistoryRefuelEvent>& visible, bool speedingOnly,
                                         const std::function<QString(HistoryTimeUs)>& dateTime);

/// The refuel card's lines under its title.
struct HistoryRefuelCard
{
    QString time;
    /// "12.50 L → 52.50 L"
    QString levels;
    /// "+40.00 L added"
    QString added;

    bool operator==(const HistoryRefuelCard&) const = default;
};

/// The card of the selected refuel: only while it is among the visible ones (a refuel outside
/// the window shows none) and not only the speeding is drawn.
std::optional<HistoryRefuelCard> historyRefuelCard(const std::optional<HistoryRefuelEvent>& selected,
                                                   const QList<HistoryRefuelEvent>& visible, bool speedingOnly,
                                                   const std::function<QString(HistoryTimeUs)>& dateTime);

} // namespace vantorel
