/*
 * Turns history records, speeding stretches and refuels into the marker list drawn over the route,
 * and the selected refuel into its card. Each function is free of state: the view's sync() passes
 * in the current selection and appends the lists in drawing order. Route and refuel markers are
 * withheld while only the speeding is drawn, whereas the report and peak markers have no such
 * switch. Marker keys matter beyond this code, because the model matches rows by them and a tap is
 * traced back through them.
 */
#include "live_map/history/history_map_marks.h"

#include "core/en_au_format.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

QString litres(double value)
{
    return enau::fixed(value, 2, false);
}

// Division of integers rounds toward zero, so a negative time with a remainder needs one less to
// round down: -1500 gives -1 and remainder -500, hence -2, while 1500 gives 1.
qint64 wholeMs(HistoryTimeUs time)
{
    return time / 1000 - (time % 1000 < 0 ? 1 : 0);
}

// Reads both optionals without a test, so a caller must have checked hasPosition() on the record
// first.
GeoPoint pointOf(const AssetHistoryRecord& record)
{
    return {*record.latitude, *record.longitude};
}

} // namespace

QList<HistoryMapMark> historyRouteMarks(const QList<AssetHistoryRecord>& records, const QList<qsizetype>& shown,
                                        std::optional<qsizetype> selected, std::optional<qsizetype> replayPosition,
                                        bool speedingOnly)
{
    QList<HistoryMapMark> marks;
    if (speedingOnly)
        return marks;
    // The range test comes first, so an index outside `records` counts as not located and is never
    // used for a lookup.
    const auto located = [&](qsizetype index) {
        return index >= 0 && index < records.size() && records.at(index).hasPosition();
    };
    const auto first = std::find_if(shown.cbegin(), shown.cend(), located);
    if (first != shown.cend()) {
        marks.append({HistoryMapMark::Kind::First, QStringLiteral("history-first-location"),
                      pointOf(records.at(*first)), QStringLiteral("First location"), QStringLiteral("First location")});
        // The forward search has found a located record, so this backward one finds at least the
        // same and needs no end test.
        const auto last = std::find_if(shown.crbegin(), shown.crend(), located);
        // With a single located record both searches give the same index, and only the first
        // location is marked.
        if (*last != *first)
            marks.append({HistoryMapMark::Kind::Last, QStringLiteral("history-last-location"),
                          pointOf(records.at(*last)), QStringLiteral("Last location"), QStringLiteral("Last location")});
    }
    // Without a selected record there is no pin at all, even when a replay position is given.
    if (selected) {
        // With shown 2, 5, 9 and record 5 selected but not located, a replay position of 2 puts
        // the pin on 2. A selected record that is located but filtered out of `shown` gives no
        // pin, as the replay position is not tried then. The binary search relies on `shown` being
        // ascending.
        const std::optional<qsizetype> pinned = located(*selected) ? selected : replayPosition;
        if (pinned && located(*pinned) && std::binary_search(shown.cbegin(), shown.cend(), *pinned))
            marks.append({HistoryMapMark::Kind::Selected, QStringLiteral("history-selected-position"),
                          pointOf(records.at(*pinned)), QString(), QStringLiteral("Selected position")});
    }
    return marks;
}

std::optional<HistoryMapMark> historyReportMark(const std::optional<GeoPoint>& place, const QString& label)
{
    if (!place)
        return std::nullopt;
    // An empty label leaves the tooltip empty but still gives the marker a name for screen
    // readers.
    return HistoryMapMark{HistoryMapMark::Kind::Report, QStringLiteral("history-report-position"), *place, label,
                          label.isEmpty() ? QStringLiteral("Report location") : label};
}

QList<HistoryMapMark> historySpeedingPeakMarks(const QList<HistorySpeedingStretch>& stretches)
{
    QList<HistoryMapMark> marks;
    for (const HistorySpeedingStretch& stretch : stretches) {
        if (!stretch.peak)
            continue;
        // The peak as its plain decimal, 87 as 87.0.
        QString peak = QStringLiteral("—");
        // The 1e15 bound keeps the cast within the range of qint64; larger and fractional speeds
        // take the shortest form, 87.5 as 87.5. A peak with a place but no speed keeps the dash in
        // its tooltip and is named "unknown".
        if (stretch.peakSpeed)
            peak = *stretch.peakSpeed == std::trunc(*stretch.peakSpeed) && std::abs(*stretch.peakSpeed) < 1e15
                ? QString::number(qint64(*stretch.peakSpeed)) + QStringLiteral(".0")
                : QString::number(*stretch.peakSpeed, 'g', QLocale::FloatingPointShortest);
        marks.append({HistoryMapMark::Kind::Peak, QStringLiteral("history-speeding-peak-") + stretch.key, *stretch.peak,
                      QStringLiteral("Peak ") + peak + QStringLiteral(" km/h")
                          + (stretch.band ? QStringLiteral(" · ") + *stretch.band : QString()),
                      QStringLiteral("Show speeding event, peak ") + (stretch.peakSpeed ? peak : QStringLiteral("unknown"))
                          + QStringLiteral(" kilometres per hour"),
                      stretch.colour});
    }
    return marks;
}

QString historyRefuelId(const HistoryRefuelEvent& refuel)
{
    return QString::number(refuel.startIndex) + u'-' + QString::number(wholeMs(refuel.start)) + u'-'
           + QString::number(wholeMs(refuel.end));
}

QList<HistoryMapMark> historyRefuelMarks(const QList<HistoryRefuelEvent>& visible, bool speedingOnly,
                                         const std::function<QString(HistoryTimeUs)>& dateTime)
{
    QList<HistoryMapMark> marks;
    if (speedingOnly)
        return marks;
    for (const HistoryRefuelEvent& refuel : visible) {
        if (!refuel.record || !refuel.record->hasPosition())
            continue;
        marks.append({HistoryMapMark::Kind::Refuel, QStringLiteral("history-refuel-") + historyRefuelId(refuel),
                      pointOf(*refuel.record),
                      QStringLiteral("Refuel: +") + litres(refuel.litresAdded) + QStringLiteral(" L at ")
                          + dateTime(refuel.end),
                      QStringLiteral("Show refuel, ") + litres(refuel.litresAdded) + QStringLiteral(" litres added")});
    }
    return marks;
}

std::optional<HistoryRefuelCard> historyRefuelCard(const std::optional<HistoryRefuelEvent>& selected,
                                                   const QList<HistoryRefuelEvent>& visible, bool speedingOnly,
                                                   const std::function<QString(HistoryTimeUs)>& dateTime)
{
    if (!selected || speedingOnly)
        return std::nullopt;
    const QString id = historyRefuelId(*selected);
    // Matched by id and not by whole value, so a selected refuel still counts when its other
    // fields differ from the visible copy. The card's figures come from the selected one.
    const bool inWindow = std::any_of(visible.cbegin(), visible.cend(),
                                      [&](const HistoryRefuelEvent& r) { return historyRefuelId(r) == id; });
    if (!inWindow)
        return std::nullopt;
    return HistoryRefuelCard{dateTime(selected->end),
                             litres(selected->litresBefore) + QStringLiteral(" L → ") + litres(selected->litresAfter)
                                 + QStringLiteral(" L"),
                             u'+' + litres(selected->litresAdded) + QStringLiteral(" L added")};
}

} // namespace vantorel
