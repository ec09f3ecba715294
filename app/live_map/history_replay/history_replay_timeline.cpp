/*
 * Turns an asset's records and trips into contiguous activity bands covering the time from the
 * first record to the last. Trips come from the analysis reply when reportTrips accepts it whole,
 * else from the history's own summaries; they are clipped to the span and sorted by start. Gaps
 * between trips and halts found inside them are then added as further intervals. All of these may
 * overlap, and sweep settles that by priority into bands where no two neighbours share a type.
 * activityAt later looks an instant up in those bands by binary search, which relies on their
 * being sorted and gapless.
 */
#include "live_map/history_replay/history_replay_timeline.h"

#include "live_map/client/asset_values.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace vantorel {

namespace {

using history_replay_timeline::Interval;
using Type = HistoryReplayActivityType;

/// An ISO 8601 date-time in microseconds; one without a zone is a wall time in `zone`.
std::optional<HistoryTimeUs> isoInstant(const std::string& text, const QTimeZone& zone)
{
    // Only a text that names no zone of its own reads with a "Z" put after it.
    const std::optional<qint64> asUtc = asset_values::textDateUs(text + "Z");
    // Text with its own zone fails to read once the extra letter is on it, so it is read again as
    // it stands. Text that is no date at all fails here too and yields no value.
    if (!asUtc)
        return asset_values::textDateUs(text);
    // Division truncates towards zero, so a negative value with a remainder is taken down by one
    // to get the floor. For -1500 us this gives -2 ms and leaves 500 us in subMs, which therefore
    // stays within 0 to 999 and can simply be added back at the end.
    const qint64 wallMs = *asUtc / 1000 - (*asUtc % 1000 < 0 ? 1 : 0);
    const HistoryTimeUs subMs = *asUtc - wallMs * 1000;
    // UTC serves only to split the number into a date and a time of day. The next step reads those
    // same digits as wall time in the zone, which gives the real instant.
    const QDateTime wall = QDateTime::fromMSecsSinceEpoch(wallMs, Qt::UTC);
    const QDateTime local(wall.date(), wall.time(), zone);
    if (!local.isValid())
        return std::nullopt;
    return local.toMSecsSinceEpoch() * 1000 + subMs;
}

// Order matters: sweep takes the first of these that is active. A halt therefore shows through the
// trip around it, and movement hides an ignition trip it overlaps. The unknown type is left out
// because it is what remains when none of these is active.
constexpr std::array<Type, 4> priority{Type::stop, Type::stopped, Type::movement, Type::ignition};

} // namespace

QString historyReplayActivityTypeText(HistoryReplayActivityType type)
{
    // With no default case, a compiler that checks enum switches can point out a newly added value
    // that has no text here. The unknown value leaves the switch and shares the return below it.
    switch (type) {
    case Type::ignition:
        return QStringLiteral("HistoryReplayActivityType.ignition");
    case Type::movement:
        return QStringLiteral("HistoryReplayActivityType.movement");
    case Type::stopped:
        return QStringLiteral("HistoryReplayActivityType.stopped");
    case Type::stop:
        return QStringLiteral("HistoryReplayActivityType.stop");
    case Type::unknown:
        break;
    }
    return QStringLiteral("HistoryReplayActivityType.unknown");
}

QString historyReplayActivityLabel(HistoryReplayActivityType type)
{
    switch (type) {
    case Type::ignition:
        return QStringLiteral("Ignition on");
    case Type::movement:
        return QStringLiteral("Moving");
    case Type::stopped:
        return QStringLiteral("Between trips");
    case Type::stop:
        return QStringLiteral("Halted");
    case Type::unknown:
        break;
    }
    return QStringLiteral("No data");
}

QColor historyReplayActivityColour(HistoryReplayActivityType type)
{
    switch (type) {
    case Type::ignition:
        return QColor(0x22, 0xC5, 0x5E);
    case Type::movement:
        return QColor(0x3B, 0x82, 0xF6);
    case Type::stopped:
        return QColor(0xFC, 0xA5, 0xA5);
    case Type::stop:
        return QColor(0xB9, 0x1C, 0x1C);
    case Type::unknown:
        break;
    }
    return QColor(0x37, 0x41, 0x51);
}

QList<HistoryReplayActivityType> historyReplayActivityTypes()
{
    return {Type::ignition, Type::movement, Type::stopped, Type::stop, Type::unknown};
}

namespace history_replay_timeline {

// Haversine formula on a sphere of radius 6,371,000 m; the constant in the last line is twice
// that. A missing coordinate counts as 0 degrees, so callers should pass records that have a
// position.
double distanceMetres(const AssetHistoryRecord& a, const AssetHistoryRecord& b)
{
    constexpr double radians = M_PI / 180.0;
    const double lat1 = a.latitude.value_or(0) * radians;
    const double lat2 = b.latitude.value_or(0) * radians;
    const double dLat = lat2 - lat1;
    const double dLon = (b.longitude.value_or(0) - a.longitude.value_or(0)) * radians;
    const double sinLat = std::sin(dLat / 2);
    const double sinLon = std::sin(dLon / 2);
    // Rounding can push the term slightly above 1 for points on opposite sides of the globe, and
    // asin would then return NaN.
    const double h = std::clamp(sinLat * sinLat + std::cos(lat1) * std::cos(lat2) * sinLon * sinLon, 0.0, 1.0);
    return 12'742'000.0 * std::asin(std::sqrt(h));
}

// Reading is all or nothing: one bad item discards the whole list, so a partial report never
// replaces the trips of the history. No value and an empty list differ: a ready section with zero
// items returns an empty list, and fromHistory then works with no trips instead of falling back to
// the summaries.
std::optional<QList<Interval>> reportTrips(const Json* analysis, const QTimeZone& zone)
{
    if (!analysis || !analysis->is_object())
        return std::nullopt;
    const Json* trips = jsonMember(*analysis, "trips");
    if (!trips || !trips->is_object())
        return std::nullopt;
    const Json* state = jsonMember(*trips, "state");
    const Json* truncated = jsonMember(*trips, "truncated");
    const Json* items = jsonMember(*trips, "items");
    if (!state || *state != "ready" || (truncated && *truncated == true) || !items || !items->is_array())
        return std::nullopt;
    const Json* total = jsonMember(*trips, "total_items");
    // The count is checked only when it is present and numeric. A total of 12 beside 10 items
    // means that the list is incomplete, so it is refused.
    if (total && total->is_number() && total->get<double>() != double(items->size()))
        return std::nullopt;
    QList<Interval> out;
    out.reserve(qsizetype(items->size()));
    for (const Json& item : *items) {
        if (!item.is_object())
            return std::nullopt;
        const Json* start = jsonMember(item, "start");
        const Json* end = jsonMember(item, "end");
        const Json* type = jsonMember(item, "type");
        if (!start || !end || !start->is_string() || !end->is_string() || !type)
            return std::nullopt;
        const auto s = isoInstant(start->get_ref<const std::string&>(), zone);
        const auto e = isoInstant(end->get_ref<const std::string&>(), zone);
        // Each accepted trip has a positive length.
        if (!s || !e || *e <= *s)
            return std::nullopt;
        if (*type == "ignition")
            out.append({*s, *e, Type::ignition});
        else if (*type == "movement")
            out.append({*s, *e, Type::movement});
        else
            return std::nullopt;
    }
    return out;
}

// Works as a line sweep: each interval adds one at its start and takes one off at its end, and the
// active counts between two neighbouring instants decide the type there. Over 0 to 100, with
// movement 10–60 and stop 20–40, the result is unknown 0–10, movement 10–20, stop 20–40, movement
// 40–60, unknown 60–100. Intervals must already lie within start and end, because a change outside
// them would stretch the bands beyond the span.
QList<HistoryReplayBand> sweep(const QList<Interval>& intervals, HistoryTimeUs start, HistoryTimeUs end)
{
    struct Change
    {
        HistoryTimeUs at;
        Type type;
        int delta;
    };
    std::vector<Change> changes;
    changes.reserve(std::size_t(intervals.size()) * 2 + 2);
    // The span's ends are points of their own, with no change.
    changes.push_back({start, Type::unknown, 0});
    // These two points make the bands reach both ends of the span even when no interval touches
    // them.
    changes.push_back({end, Type::unknown, 0});
    for (const Interval& interval : intervals) {
        changes.push_back({interval.start, interval.type, +1});
        changes.push_back({interval.end, interval.type, -1});
    }
    std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.at < b.at; });

    // One counter for each activity type, indexed by the enum's value, so a new type needs a
    // larger array. Counts are used instead of flags because intervals of one type may overlap,
    // and the first to end must not switch off the other.
    std::array<int, 5> active{};
    QList<HistoryReplayBand> bands;
    HistoryTimeUs previous = start;
    for (std::size_t i = 0; i < changes.size();) {
        const HistoryTimeUs at = changes[i].at;
        if (previous < at) {
            Type type = Type::unknown;
            for (Type candidate : priority) {
                if (active[std::size_t(candidate)] > 0) {
                    type = candidate;
                    break;
                }
            }
            // Extending the last band joins pieces that a change in some hidden, lower-priority
            // type had split.
            if (!bands.isEmpty() && bands.last().type == type)
                bands.last().end = at;
            else
                bands.append({previous, at, type});
        }
        // All changes at one instant are applied before the next band is judged, so an interval
        // that ends where another begins leaves no empty band between them.
        for (; i < changes.size() && changes[i].at == at; ++i)
            active[std::size_t(changes[i].type)] += changes[i].delta;
        previous = at;
    }
    return bands;
}

} // namespace history_replay_timeline

HistoryReplayTimeline HistoryReplayTimeline::fromHistory(const AssetHistory& history, const Json* analysis,
                                                         const QTimeZone& zone)
{
    HistoryReplayTimeline timeline;
    const auto& records = history.records();
    // Without records the start and end stay unset. With records that all share one time, they are
    // set but there are no bands; activityAt answers unknown in both cases.
    if (records.isEmpty())
        return timeline;
    const HistoryTimeUs spanStart = records.constFirst().time;
    const HistoryTimeUs spanEnd = records.constLast().time;
    timeline.m_start = spanStart;
    timeline.m_end = spanEnd;
    if (spanEnd <= spanStart)
        return timeline;

    QList<Interval> trips;
    if (auto reported = history_replay_timeline::reportTrips(analysis, zone)) {
        trips = std::move(*reported);
    } else {
        for (const AssetHistoryTrip& trip : history.summaryTrips()) {
            const HistoryTimeUs tripEnd = trip.endTime();
            // A summary trip is placed by its end and duration, so its start is worked out
            // backwards. One without a positive duration is skipped.
            const HistoryTimeUs tripStart = tripEnd - trip.metrics().durationUs;
            if (tripEnd <= tripStart)
                continue;
            trips.append(
                {tripStart, tripEnd, trip.type() == AssetHistoryTripType::movement ? Type::movement : Type::ignition});
        }
    }

    QList<Interval> clipped;
    clipped.reserve(trips.size());
    for (const Interval& trip : std::as_const(trips)) {
        // A trip that only touches an edge of the span would be clipped to zero length, so it is
        // dropped.
        if (trip.end <= spanStart || trip.start >= spanEnd)
            continue;
        clipped.append({std::max(trip.start, spanStart), std::min(trip.end, spanEnd), trip.type});
    }
    // The gap search below needs the trips in order of start.
    std::stable_sort(clipped.begin(), clipped.end(),
                     [](const Interval& a, const Interval& b) { return a.start < b.start; });

    QList<Interval> output = clipped;
    // The furthest end of any trip so far, not the end of the previous one. With trips 0–50, 10–20
    // and 70–90 the gap is 50–70, where the previous end would give 20–70. Time before the first
    // trip and after the last gets no interval and so stays unknown.
    std::optional<HistoryTimeUs> reach;
    for (const Interval& interval : std::as_const(clipped)) {
        if (reach && *reach < interval.start)
            output.append({*reach, interval.start, Type::stopped});
        if (!reach || interval.end > *reach)
            reach = interval.end;
    }

    // Halts inside trips: a stay within the idle radius of its first record for the idle minimum.
    const AssetHistoryIdleSettings& idle = history.idleSettings();
    // Minutes to microseconds, rounded so that fractional settings work: 2.5 minutes become
    // 150,000,000.
    const HistoryTimeUs minimumHalt = HistoryTimeUs(std::llround(idle.minMinutes * 60'000'000.0));
    const double radius = idle.radiusMetres;
    const auto& positioned = history.positionedRecords();
    // The radius test compares the haversine term with the radius's own, so no arc sine is
    // taken, and each record's angles and cosine are worked out once.
    constexpr double radians = M_PI / 180.0;
    // For a distance d the haversine term is the squared sine of d / 12,742,000, which rises with
    // d up to an angle of a quarter turn. The cap at that angle keeps a huge radius at the maximum
    // of 1, where every record is within, instead of letting the sine fall again.
    const double radiusTerm = std::pow(std::sin(std::min(radius / 12'742'000.0, M_PI / 2)), 2);
    std::vector<double> lat(std::size_t(positioned.size()));
    std::vector<double> lon(lat.size());
    std::vector<double> cosLat(lat.size());
    for (qsizetype k = 0; k < positioned.size(); ++k) {
        lat[std::size_t(k)] = positioned.at(k).latitude.value_or(0) * radians;
        lon[std::size_t(k)] = positioned.at(k).longitude.value_or(0) * radians;
        cosLat[std::size_t(k)] = std::cos(lat[std::size_t(k)]);
    }
    const auto within = [&](qsizetype a, qsizetype b) {
        const double sinLat = std::sin((lat[std::size_t(b)] - lat[std::size_t(a)]) / 2);
        const double sinLon = std::sin((lon[std::size_t(b)] - lon[std::size_t(a)]) / 2);
        const double h =
            std::clamp(sinLat * sinLat + cosLat[std::size_t(a)] * cosLat[std::size_t(b)] * sinLon * sinLon, 0.0, 1.0);
        return h <= radiusTerm;
    };
    std::set<std::pair<HistoryTimeUs, HistoryTimeUs>> scanned;
    for (const Interval& interval : std::as_const(clipped)) {
        // An ignition trip and a movement trip may cover the same span after clipping. Their halts
        // would be identical, so the records are searched once.
        if (!scanned.insert({interval.start, interval.end}).second)
            continue;
        // Both searches need the positioned records in time order. Together they select the
        // half-open index range from–to, which includes records exactly on the trip's start or
        // end.
        const auto first = std::lower_bound(positioned.begin(), positioned.end(), interval.start,
                                            [](const AssetHistoryRecord& r, HistoryTimeUs t) { return r.time < t; });
        const auto last = std::upper_bound(first, positioned.end(), interval.end,
                                           [](HistoryTimeUs t, const AssetHistoryRecord& r) { return t < r.time; });
        const qsizetype from = qsizetype(first - positioned.begin());
        const qsizetype to = qsizetype(last - positioned.begin());
        if (to - from < 2)
            continue;
        const HistoryTimeUs lastTime = positioned.at(to - 1).time;
        qsizetype i = from;
        while (i < to - 1) {
            const HistoryTimeUs anchorTime = positioned.at(i).time;
            // Later anchors leave even less time before the trip's last record, so none of them
            // could reach the minimum either.
            if (lastTime - anchorTime < minimumHalt)
                break;
            // Distance is measured from the anchor and not from the record before, so a slow drift
            // ends the halt once it leaves the radius.
            qsizetype j = i + 1;
            while (j < to && within(i, j))
                ++j;
            // With a minimum of 5 minutes and records at 0, 2, 4 and 6 within the radius but 8
            // outside, the halt is 0–6 and the search resumes at 8. If the record at 4 were
            // already outside, 0–2 would be too short and the anchor would move on to 2. The first
            // test keeps a lone record from becoming a halt of zero length when the minimum is 0.
            if (j - 1 > i && positioned.at(j - 1).time - anchorTime >= minimumHalt) {
                output.append({anchorTime, positioned.at(j - 1).time, Type::stop});
                i = j;
            } else {
                ++i;
            }
        }
    }

    // Halts found in overlapping trips may overlap too; the sweep merges them.
    timeline.m_bands = history_replay_timeline::sweep(output, spanStart, spanEnd);
    return timeline;
}

HistoryReplayActivityType HistoryReplayTimeline::activityAt(HistoryTimeUs time) const
{
    if (!m_start || !m_end || time < *m_start || time > *m_end || m_bands.isEmpty())
        return Type::unknown;
    // Bands exclude their own end, so the search below would find nothing at the very end of the
    // span.
    if (time == *m_end)
        return m_bands.constLast().type;
    // Finds the first band that ends after the time. With bands 0–10 and 10–30, time 10 falls in
    // the second.
    const auto found = std::upper_bound(m_bands.begin(), m_bands.end(), time,
                                        [](HistoryTimeUs t, const HistoryReplayBand& band) { return t < band.end; });
    return found == m_bands.end() ? Type::unknown : found->type;
}

} // namespace vantorel
