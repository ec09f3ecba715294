#pragma once

#include "core/json.h"
#include "desktop/native_tab_requests.h"
#include "live_map/history_data/asset_history.h"

#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace vantorel {

/// The value helpers the history panels, reports and the usage graph share. Every analysis time
/// is read through parseTime(), so a time without a zone means UTC everywhere.
namespace history_panels {

/// Empty for a missing value, else its text form trimmed.
QString text(const Json* value);
/// "—" when not a number; a whole number without decimals; anything else with one decimal.
QString number(const Json* value);
QString number(std::optional<double> value);
/// "HH:mm:ss" in `zone`.
QString clock(HistoryTimeUs time, const QTimeZone& zone);
/// A non-empty ISO 8601 text ("T" or a space between date and time) as a UTC time; without a
/// zone designator it is read as UTC. Anything else gives none.
std::optional<HistoryTimeUs> parseTime(const Json* value);
std::optional<HistoryTimeUs> parseTime(const QString& text);
/// The elements of a list that are objects, in order; anything else gives none.
QList<Json> maps(const Json* value);
/// The record of time-sorted `records` nearest `time`; the earlier of two equally near.
const AssetHistoryRecord* nearest(const QList<AssetHistoryRecord>& records, std::optional<HistoryTimeUs> time);
/// The position of a record among the history's records: the same time and id; none when absent.
std::optional<qsizetype> recordIndex(const AssetHistory& history, const AssetHistoryRecord& record);
/// Underscores to spaces, trimmed, the first character upper-cased.
QString humanize(const QString& text);
/// The time the gauges and the usage graph show: the replay's, the selected record's, the last
/// record's, the last CAN record's, or none.
std::optional<HistoryTimeUs> panelTime(const AssetHistory& history, std::optional<HistoryTimeUs> replayTime,
                                       const AssetHistoryRecord* selected);

/// The view a screen showed when last looked at. A view's own state lasts while it stays
/// chosen, so whoever keeps that state asks here which view, if any, was just left.
class ShownPanel
{
public:
    /// The view left for `panel`; none when `panel` is the one already shown or the first seen.
    std::optional<HistoryPanelType> follow(HistoryPanelType panel)
    {
        const std::optional<HistoryPanelType> left = m_panel != panel ? m_panel : std::nullopt;
        m_panel = panel;
        return left;
    }

private:
    std::optional<HistoryPanelType> m_panel;
};

} // namespace history_panels
} // namespace vantorel
