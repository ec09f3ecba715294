#include "live_map/history/history_trip_stop_timeline.h"

#include "live_map/history/history_panels.h"

#include <algorithm>

namespace vantorel {

HistoryTripStopTimeline::HistoryTripStopTimeline(const std::optional<AssetHistory>& history, const Json* trips)
{
    const Json* state = trips ? jsonMember(*trips, "state") : nullptr;
    const bool ready = state && state->is_string() && state->get_ref<const std::string&>() == "ready";
    if (ready) {
        const QList<Json> items = history_panels::maps(jsonMember(*trips, "items"));
        for (qsizetype i = 0; i < items.size(); ++i)
            m_entries.append({history_panels::parseTime(jsonMember(items[i], "start")), i, 0, items[i]});
    } else if (history) {
        const QList<AssetHistoryTrip>& calculated = history->summaryTrips();
        for (qsizetype i = 0; i < calculated.size(); ++i) {
            const AssetHistoryTrip& trip = calculated[i];
            m_entries.append({trip.endTime() - trip.metrics().durationUs, i, 0, trip});
        }
    }
    if (history) {
        const QList<AssetHistoryStop>& stops = history->stops();
        for (qsizetype i = 0; i < stops.size(); ++i)
            if (!stops[i].records().isEmpty())
                m_entries.append({stops[i].records().first().time, i, 0, stops[i]});
    }
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const HistoryTripStopTimelineEntry& a, const HistoryTripStopTimelineEntry& b) {
                         if (a.time.has_value() != b.time.has_value())
                             return a.time.has_value();
                         if (a.time && *a.time != *b.time)
                             return *a.time < *b.time;
                         const bool aStop = a.stop() != nullptr;
                         const bool bStop = b.stop() != nullptr;
                         if (aStop != bStop)
                             return bStop;
                         return a.index < b.index;
                     });
    int number = 0;
    for (HistoryTripStopTimelineEntry& entry : m_entries)
        if (!entry.stop())
            entry.tripNumber = ++number;
}

} // namespace vantorel
