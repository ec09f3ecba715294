#pragma once

#include "live_map/gauges/gauge_definitions.h"
#include "live_map/gauges/gauge_layout.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vantorel {

/// The texts and arrangement the compact cells, the equal tiles and the live details share.
namespace gauge_presentation {

/// "No reading", "Held reading", "Outdated reading", then "Tracker fault" or "Warning
/// reading", in that order, as they apply at `nowMs`.
QStringList readingStates(const GaugeValue& value, qint64 nowMs);
/// The compact cell's label: fixed short words for five tracker readings, "Ign." and "odo"
/// in meter labels.
QString shortLabel(const GaugeValue& value);
/// The display value, then the unit when the reading has a value and a unit.
QString readingWithUnit(const GaugeValue& value);
/// Local time as "16 Dec 2026, 08:00:00 AEST".
QString localTimestamp(qint64 timeMs);
/// "CAN bus", "Counter", "Tracker" or "Meter".
QString sourceLabel(GaugeSource source);
/// Muted when stale, held or without a usable value.
bool isMuted(const GaugeValue& value, qint64 nowMs);
/// The clock icon's tooltip of a held or stale reading, or empty.
QString clockTooltip(const GaugeValue& value, qint64 nowMs);
/// What assistive technology reads for a compact cell.
QString cellDescription(const GaugeValue& value, qint64 nowMs);

/// One line of the compact panel: one or two readings; `full` when the line's only reading
/// spans the whole width.
struct CompactRow
{
    QList<qsizetype> cells;
    bool full = false;
};
/// Two columns from 296 pixels per unit of text scale; a reading larger than small takes a
/// line of its own, small ones pair up in order.
QList<CompactRow> compactRows(const QList<GaugeValue>& readings, const GaugeLayout& layout, double width,
                              double textScale);

/// The details of a reading as the live details view lists them: {label, value} pairs.
struct DetailField
{
    QString label;
    QString value;
};
/// `live` false adds "Updates paused" and " at last update".
QList<DetailField> detailFields(const GaugeValue& value, qint64 nowMs, bool live);

} // namespace gauge_presentation
} // namespace vantorel
