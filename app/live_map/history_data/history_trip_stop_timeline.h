#pragma once

#include "core/json.h"
#include "live_map/history_data/asset_history.h"

#include <QList>

#include <optional>
#include <variant>

namespace vantorel {

/// One part of a stop: inside a trip (part 0, with how it overhangs the trip) or one of the
/// successive parts of the stop outside every trip.
struct HistoryTripStopSegment
{
    AssetHistoryStop stop;
    qsizetype stopIndex = 0;
    int partIndex = 0;
    HistoryTimeUs start = 0;
    HistoryTimeUs end = 0;
    bool startedBeforeTrip = false;
    bool continuesAfterTrip = false;

    HistoryTimeUs originalStartTime() const { return stop.records().first().time; }
    HistoryTimeUs originalEndTime() const { return stop.records().last().time; }
    bool continuesFromEarlier() const { return originalStartTime() < start; }
    bool continuesLater() const { return originalEndTime() > end; }
    bool isClipped() const { return continuesFromEarlier() || continuesLater(); }
    HistoryTimeUs duration() const { return end - start; }
    /// The stop's first positioned record within the part, ends included; null when none.
    const AssetHistoryRecord* selectionRecord() const;
};

/// One entry of a history's trips and stops: a server trip summary, a calculated trip or a stop,
/// with its index in its own source list and its trip number (0 for stops). In the grouped
/// entries a trip carries the stop parts inside it and a stop entry is one part outside trips.
struct HistoryTripStopTimelineEntry
{
    std::optional<HistoryTimeUs> time;
    qsizetype index = 0;
    int tripNumber = 0;
    std::variant<Json, AssetHistoryTrip, AssetHistoryStop> content;
    QList<HistoryTripStopSegment> segments = {};
    std::optional<HistoryTripStopSegment> segment = std::nullopt;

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
    /// The trips with the stop parts inside them, and the stop parts outside every trip, in the
    /// entries' order; stops whose records share one time are left out. Made on first use.
    const QList<HistoryTripStopTimelineEntry>& groupedEntries() const;

private:
    QList<HistoryTripStopTimelineEntry> m_entries;
    mutable std::optional<QList<HistoryTripStopTimelineEntry>> m_grouped;
};

} // namespace vantorel
