#pragma once

#include "core/json.h"
#include "live_map/history/asset_history.h"

#include <QList>

#include <optional>
#include <variant>

namespace vantorel {

/// One entry of a history's trips and stops: a server trip summary, a calculated trip or a stop,
/// with its index in its own source list and its trip number (0 for stops).
struct HistoryTripStopTimelineEntry
{
    std::optional<HistoryTimeUs> time;
    qsizetype index = 0;
    int tripNumber = 0;
    std::variant<Json, AssetHistoryTrip, AssetHistoryStop> content;

    const Json* summary() const { return std::get_if<Json>(&content); }
    const AssetHistoryTrip* calculatedTrip() const { return std::get_if<AssetHistoryTrip>(&content); }
    const AssetHistoryStop* stop() const { return std::get_if<AssetHistoryStop>(&content); }
};

/// The trips and stops of a history in time order (entries without a time last, trips before
/// stops at one time, then by index). The trips are the summaries of a "ready" trips section,
/// else the history's own trips; stops always come from the history.
class HistoryTripStopTimeline
{
public:
    HistoryTripStopTimeline(const std::optional<AssetHistory>& history, const Json* trips);

    const QList<HistoryTripStopTimelineEntry>& entries() const { return m_entries; }

private:
    QList<HistoryTripStopTimelineEntry> m_entries;
};

} // namespace vantorel
