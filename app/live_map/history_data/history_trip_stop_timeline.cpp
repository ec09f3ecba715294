/*
 * Builds a time-ordered list of trips and stops and, on request, a second list in which stops are
 * split around the trips they overlap. The constructor fills, sorts and numbers the entries, and
 * groupedEntries() relies on that numbering. The grouped list is built on the first call and kept
 * for later ones.
 */
#include "live_map/history_data/history_trip_stop_timeline.h"

#include "live_map/history_data/history_panels.h"

#include <algorithm>

namespace vantorel {

namespace {

// Entries with a time come before those without, and a trip comes before a stop at the same
// instant. The index is compared last because it counts within one source list, so it only has
// meaning between entries of the same kind.
bool entryBefore(const HistoryTripStopTimelineEntry& a, const HistoryTripStopTimelineEntry& b)
{
    if (a.time.has_value() != b.time.has_value())
        return a.time.has_value();
    if (a.time && *a.time != *b.time)
        return *a.time < *b.time;
    const bool aStop = a.stop() != nullptr;
    const bool bStop = b.stop() != nullptr;
    if (aStop != bStop)
        return bStop;
    return a.index < b.index;
}

struct TripSpan
{
    // Position in the grouped list, not in m_entries.
    qsizetype entry = 0;
    int tripNumber = 0;
    HistoryTimeUs start = 0;
    HistoryTimeUs end = 0;
};

// A summary needs both times readable to have a span; a stop never has one.
std::optional<std::pair<HistoryTimeUs, HistoryTimeUs>> spanOf(const HistoryTripStopTimelineEntry& entry)
{
    if (const AssetHistoryTrip* trip = entry.calculatedTrip())
        return std::pair{trip->startTime(), trip->endTime()};
    if (const Json* summary = entry.summary()) {
        const std::optional<HistoryTimeUs> start = history_panels::parseTime(jsonMember(*summary, "start"));
        const std::optional<HistoryTimeUs> end = history_panels::parseTime(jsonMember(*summary, "end"));
        if (start && end)
            return std::pair{*start, *end};
    }
    return std::nullopt;
}

} // namespace

const AssetHistoryRecord* HistoryTripStopSegment::selectionRecord() const
{
    // Both ends are inclusive, so a record exactly on a segment boundary qualifies.
    for (const AssetHistoryRecord& record : stop.records())
        if (record.hasPosition() && record.time >= start && record.time <= end)
            return &record;
    return nullptr;
}

const QList<HistoryTripStopTimelineEntry>& HistoryTripStopTimeline::groupedEntries() const
{
    if (m_grouped)
        return *m_grouped;
    QList<HistoryTripStopTimelineEntry> grouped;
    QList<TripSpan> spans;
    for (const HistoryTripStopTimelineEntry& entry : m_entries) {
        if (entry.stop())
            continue;
        grouped.append(entry);
        // A trip with no span, or an empty or reversed one, is still listed but takes no part in
        // splitting stops.
        if (const auto span = spanOf(entry); span && span->first < span->second)
            spans.append({grouped.size() - 1, entry.tripNumber, span->first, span->second});
    }
    // The merge below and the early breaks further down depend on ascending start times.
    std::stable_sort(spans.begin(), spans.end(), [](const TripSpan& a, const TripSpan& b) {
        return a.start != b.start ? a.start < b.start : a.tripNumber < b.tripNumber;
    });
    QList<std::pair<HistoryTimeUs, HistoryTimeUs>> busy;
    for (const TripSpan& span : spans) {
        // Overlapping or touching spans merge: 10–20 and 20–30 become 10–30, so no empty gap is
        // left between them.
        if (!busy.isEmpty() && span.start <= busy.last().second)
            busy.last().second = std::max(busy.last().second, span.end);
        else
            busy.append({span.start, span.end});
    }
    for (const HistoryTripStopTimelineEntry& entry : m_entries) {
        const AssetHistoryStop* stop = entry.stop();
        if (!stop)
            continue;
        const HistoryTimeUs start = stop->records().first().time;
        const HistoryTimeUs end = stop->records().last().time;
        // A stop with no length, such as one with a single record, is left out of the grouped
        // list.
        if (start >= end)
            continue;
        for (const TripSpan& span : spans) {
            if (span.start >= end)
                break;
            // The stop's share is clipped to the trip, and the two flags tell whether the stop
            // reaches beyond it. A stop of 100–200 and a trip of 150–180 give 150–180 with both
            // flags true. Overlapping trips each get their own share.
            if (span.end > start)
                grouped[span.entry].segments.append({*stop, entry.index, 0, std::max(start, span.start),
                                                     std::min(end, span.end), start < span.start, end > span.end});
        }
        int part = 0;
        const auto addPart = [&](HistoryTimeUs from, HistoryTimeUs to) {
            if (to <= from)
                return;
            HistoryTripStopSegment segment{*stop, entry.index, part++, from, to};
            grouped.append({from, entry.index, 0, *stop, {}, std::move(segment)});
        };
        // The cursor marks how far the stop is accounted for. For a stop of 0–100 with busy spans
        // 20–30 and 50–120, the parts are 0–20 and 30–50; the cursor then reaches 100 and the
        // final addPart() adds nothing.
        HistoryTimeUs cursor = start;
        for (const auto& [busyStart, busyEnd] : busy) {
            if (busyStart >= end)
                break;
            if (busyEnd <= cursor)
                continue;
            if (cursor < busyStart)
                addPart(cursor, busyStart);
            cursor = std::min(busyEnd, end);
            if (cursor >= end)
                break;
        }
        addPart(cursor, end);
    }
    // Sorting has to wait until here, because the spans refer to trips by their position in this
    // list.
    std::stable_sort(grouped.begin(), grouped.end(), entryBefore);
    m_grouped = std::move(grouped);
    return *m_grouped;
}

HistoryTripStopTimeline::HistoryTripStopTimeline(const std::optional<AssetHistory>& history, const Json* trips)
{
    const Json* state = trips ? jsonMember(*trips, "state") : nullptr;
    const bool ready = state && state->is_string() && state->get_ref<const std::string&>() == "ready";
    // Once the state is "ready" the items are used even if there are none; calculated trips serve
    // only in the other states.
    if (ready) {
        const QList<Json> items = history_panels::maps(jsonMember(*trips, "items"));
        for (qsizetype i = 0; i < items.size(); ++i)
            m_entries.append({history_panels::parseTime(jsonMember(items[i], "start")), i, 0, items[i]});
    } else if (history) {
        const QList<AssetHistoryTrip>& calculated = history->summaryTrips();
        for (qsizetype i = 0; i < calculated.size(); ++i) {
            const AssetHistoryTrip& trip = calculated[i];
            // The sort time is counted back from the end by the measured duration, whereas
            // spanOf() takes startTime().
            m_entries.append({trip.endTime() - trip.metrics().durationUs, i, 0, trip});
        }
    }
    if (history) {
        const QList<AssetHistoryStop>& stops = history->stops();
        for (qsizetype i = 0; i < stops.size(); ++i)
            if (!stops[i].records().isEmpty())
                m_entries.append({stops[i].records().first().time, i, 0, stops[i]});
    }
    std::stable_sort(m_entries.begin(), m_entries.end(), entryBefore);
    // Trips are numbered from 1 in sorted order, so those without a time get the highest numbers;
    // stops keep 0.
    int number = 0;
    for (HistoryTripStopTimelineEntry& entry : m_entries)
        if (!entry.stop())
            entry.tripNumber = ++number;
}

} // namespace vantorel
