/*
 * Turns a history and its optional trips section into one flat list of rows. The constructor does
 * the work once: it sorts the timeline's trips, merges those that overlap into groups, adds the
 * drives and engine-on stops inside each trip, and puts a parked row between groups. Totals,
 * summary, filtering and export then just read that list. A row's trip may be cut from the history
 * later, on first use. The free functions at the end give the duration text, the location key and
 * the address text that the rows are shown or exported with.
 */
#include "live_map/history/history_trips_stops_report.h"

#include "live_map/history/history_trip_locations.h"
#include "live_map/history_data/history_panels.h"
#include "live_map/history_data/history_trip_metrics.h"
#include "live_map/history_data/history_trip_stop_timeline.h"

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

constexpr double milesPerKm = 0.621371;

// A timeline entry with its bounds, where start is before end because bounds() rejects the rest.
struct ReportTrip
{
    const HistoryTripStopTimelineEntry* entry;
    HistoryTimeUs start;
    HistoryTimeUs end;
};

// A run of trips that overlap or touch. `last` is the trip that reaches the group's end, and its
// finish is where the asset is taken to be parked.
struct MergedTrip
{
    HistoryTimeUs start;
    HistoryTimeUs end;
    const ReportTrip* last;
};

// Gives the entry's time range, from the server's summary if there is one and else from the
// calculated trip. An entry whose times cannot be read, or whose end is not after its start, gives
// nothing and gets no row.
std::optional<std::pair<HistoryTimeUs, HistoryTimeUs>> bounds(const HistoryTripStopTimelineEntry& entry)
{
    std::optional<HistoryTimeUs> start;
    std::optional<HistoryTimeUs> end;
    if (const Json* summary = entry.summary()) {
        start = history_panels::parseTime(jsonMember(*summary, "start"));
        end = history_panels::parseTime(jsonMember(*summary, "end"));
    } else if (const AssetHistoryTrip* trip = entry.calculatedTrip()) {
        if (trip->window()) {
            start = historyTime(trip->window()->start());
            end = historyTime(trip->window()->end());
        } else {
            // A trip without a window must have at least one record here. The closing record, if
            // there is one, sets the end in place of the trip's last record.
            start = trip->records().first().time;
            end = trip->closingRecord() ? trip->closingRecord()->time : trip->records().last().time;
        }
    }
    if (!start || !end || *start >= *end)
        return std::nullopt;
    return std::pair{*start, *end};
}

// Accepts a number or a string holding one. Negative, infinite and NaN values count as no
// distance, so they cannot reach the rows.
std::optional<double> distanceOf(const Json& value)
{
    std::optional<double> read;
    if (value.is_number())
        read = value.get<double>();
    else if (value.is_string())
        read = asset_history_detail::number(&value);
    if (!read || !std::isfinite(*read) || *read < 0)
        return std::nullopt;
    return read;
}

// The drives and engine-on stops inside one trip, by the history's own stop rule, clipped to
// the end of the trips before it so overlapping trips do not count the same time twice.
void appendActivities(QList<HistoryTripsStopsRow>& rows, const AssetHistory& history, HistoryTimeUs start,
                      HistoryTimeUs end, std::optional<HistoryTimeUs> clip)
{
    const AssetHistoryRecordSpan& all = history.positionedRecords();
    // Both searches need the records in time order. The range includes records exactly at start
    // and at end.
    const auto from = std::lower_bound(all.cbegin(), all.cend(), start,
                                       [](const AssetHistoryRecord& r, HistoryTimeUs t) { return r.time < t; });
    const auto to = std::upper_bound(from, all.cend(), end,
                                     [](HistoryTimeUs t, const AssetHistoryRecord& r) { return t < r.time; });
    const qsizetype first = from - all.cbegin();
    const qsizetype count = to - from;
    if (count < 2)
        return;
    // From here on indexes count from the trip's first record, not from the start of the history.
    const auto at = [&](qsizetype i) -> const AssetHistoryRecord& { return all.at(first + i); };

    const AssetHistoryIdleSettings& idle = history.idleSettings();
    // Minutes to microseconds: 5 minutes become 300,000,000.
    const HistoryTimeUs minimum = std::llround(idle.minMinutes * 60'000'000.0);
    QList<std::pair<qsizetype, qsizetype>> stops;
    qsizetype i = 0;
    while (i < count - 1) {
        qsizetype j = i + 1;
        // Distance is measured from record i, not from the record before, so a slow drift out of
        // the radius ends the stop.
        while (j < count && asset_history_cuts::distanceKm(at(i), at(j)) * 1000 <= idle.radiusMetres)
            ++j;
        // A stop needs two records or more and the minimum time. If it falls short, the start
        // moves on by one record, since a later one may begin a longer stop. With a 5-minute
        // minimum and records at minutes 0, 1, 4 and 7, where the third is too far from the first,
        // minute 0 to 1 is too short, but minutes 1 to 7 can still be a stop.
        if (j - 1 > i && at(j - 1).time - at(i).time >= minimum) {
            stops.append({i, j - 1});
            i = j;
        } else {
            ++i;
        }
    }
    // Without a stop the single drive would repeat the trip's own row, so nothing is added.
    if (stops.isEmpty())
        return;

    const auto add = [&](HistoryTripsStopsKind kind, qsizetype a, qsizetype b) {
        if (a >= b)
            return;
        // With a clip at 10:12, a stop from 10:00 to 10:20 becomes 10:12 to 10:20, and one that
        // ended at 10:10 is dropped below.
        HistoryTimeUs rowStart = at(a).time;
        if (clip && *clip > rowStart)
            rowStart = *clip;
        const HistoryTimeUs rowEnd = at(b).time;
        if (rowEnd <= rowStart)
            return;
        HistoryTripsStopsRow row;
        row.kind = kind;
        row.start = rowStart;
        row.end = rowEnd;
        // Finds the first record at or after the clipped start. The row's record and the drive's
        // distance both begin there, so the part before the clip is left out of them.
        qsizetype kept = a;
        while (kept <= b && at(kept).time < rowStart)
            ++kept;
        if (kept <= b)
            row.record = at(kept);
        if (kind == HistoryTripsStopsKind::drive) {
            double km = 0;
            for (qsizetype k = kept + 1; k <= b; ++k)
                km += asset_history_cuts::distanceKm(at(k - 1), at(k));
            row.distanceKm = km;
            // Stores just the window; the trip itself is cut when somebody asks for it.
            row.setTripWindow(history, rowStart, rowEnd, AssetHistoryTripType::combined);
        } else {
            AssetActivityLocation place;
            place.label = QStringLiteral("Stop");
            double lat = 0;
            double lon = 0;
            // The place is the mean position of all the stop's records, with the first recorded
            // address found among them. The dereferences rely on these being positioned records.
            for (qsizetype k = a; k <= b; ++k) {
                if (!place.address)
                    place.address = history_trip_locations::recordedAddress(at(k).address());
                lat += *at(k).latitude;
                lon += *at(k).longitude;
            }
            place.latitude = lat / double(b - a + 1);
            place.longitude = lon / double(b - a + 1);
            row.locations = {place};
        }
        rows.append(row);
    };

    qsizetype cursor = 0;
    // With 8 records and a stop at 2 to 4, this gives a drive 0 to 1, the stop, and then a drive 5
    // to 7 after the loop. A stop at record 0 asks for a drive from 0 to 0, which add() drops.
    for (const auto& [s, e] : stops) {
        add(HistoryTripsStopsKind::drive, cursor, s == 0 ? s : s - 1);
        add(HistoryTripsStopsKind::stop, s, e);
        cursor = e + 1;
    }
    // If the last stop reaches the final record, the cursor equals count and no drive follows.
    if (cursor <= count - 1)
        add(HistoryTripsStopsKind::drive, cursor, count - 1);
}

// exportRows cuts this text by position, so its layout must stay date, one separator, then time.
QString localIso(HistoryTimeUs time, const QTimeZone& zone)
{
    return historyDateTime(time).toTimeZone(zone).toString(Qt::ISODate);
}

} // namespace

// These names go into the exported "kind" and the panel's row keys, so changing one changes both.
QString historyTripsStopsKindName(HistoryTripsStopsKind kind)
{
    switch (kind) {
    case HistoryTripsStopsKind::trip:
        return QStringLiteral("trip");
    case HistoryTripsStopsKind::drive:
        return QStringLiteral("drive");
    case HistoryTripsStopsKind::stop:
        return QStringLiteral("stop");
    case HistoryTripsStopsKind::parked:
        return QStringLiteral("parked");
    }
    return {};
}

QString historyTripsStopsKindText(HistoryTripsStopsKind kind)
{
    return QStringLiteral("HistoryTripsStopsKind.") + historyTripsStopsKindName(kind);
}

// Holds either a finished trip or the window to cut it from. `cut` means that `trip` is the
// answer, even if it is empty. Copies of a row point to the same source.
struct HistoryTripsStopsRow::TripSource
{
    std::optional<AssetHistory> history;
    HistoryTimeUs from = 0;
    HistoryTimeUs to = 0;
    AssetHistoryTripType type = AssetHistoryTripType::combined;
    bool cut = false;
    std::optional<AssetHistoryTrip> trip;
};

std::optional<AssetHistoryTrip> HistoryTripsStopsRow::trip() const
{
    if (!m_trip)
        return std::nullopt;
    TripSource& source = *m_trip;
    if (!source.cut) {
        // Set whatever the result, so a window that yields no trip is not tried again. The history
        // is present here, because setTrip, which leaves it unset, marks the source as cut.
        source.cut = true;
        source.trip = source.history->tripForWindow(source.from, source.to, source.type);
    }
    return source.trip;
}

// Answers without cutting the trip. Until trip() has run, a record inside the window is taken as a
// sign that there is one; afterwards the real result is used.
bool HistoryTripsStopsRow::hasTrip() const
{
    if (!m_trip)
        return false;
    if (m_trip->cut)
        return m_trip->trip.has_value();
    const HistoryTimeUs from = m_trip->from;
    const HistoryTimeUs to = m_trip->to;
    const QList<AssetHistoryRecord>& records = m_trip->history->records();
    const auto first = std::lower_bound(records.cbegin(), records.cend(), from,
                                        [](const AssetHistoryRecord& r, HistoryTimeUs t) { return r.time < t; });
    // The first record at or after `from` decides: if it lies past `to`, the window is empty.
    return first != records.cend() && first->time <= to;
}

void HistoryTripsStopsRow::setTrip(AssetHistoryTrip trip)
{
    m_trip = std::make_shared<TripSource>();
    m_trip->cut = true;
    m_trip->trip = std::move(trip);
}

void HistoryTripsStopsRow::setTripWindow(const AssetHistory& history, HistoryTimeUs from, HistoryTimeUs to,
                                         AssetHistoryTripType type)
{
    m_trip = std::make_shared<TripSource>();
    // Keeps its own history object, so the row does not depend on the caller's reference.
    m_trip->history = history;
    m_trip->from = from;
    m_trip->to = to;
    m_trip->type = type;
}

QString HistoryTripsStopsRow::label() const
{
    switch (kind) {
    case HistoryTripsStopsKind::trip:
        return movementTrip ? QStringLiteral("Movement trip") : QStringLiteral("Ignition trip");
    case HistoryTripsStopsKind::drive:
        return QStringLiteral("Driving");
    case HistoryTripsStopsKind::stop:
        return QStringLiteral("Stop (engine on)");
    case HistoryTripsStopsKind::parked:
        return QStringLiteral("Parked (engine off)");
    }
    return {};
}

HistoryTripsStopsReport::HistoryTripsStopsReport(const AssetHistory& history, const Json* tripsSection)
{
    const Json* state = tripsSection ? jsonMember(*tripsSection, "state") : nullptr;
    const Json* truncated = tripsSection ? jsonMember(*tripsSection, "truncated") : nullptr;
    // The flag counts only with state "ready". The is_string check must come before get_ref, which
    // throws on another type.
    m_truncated = state && state->is_string() && state->get_ref<const std::string&>() == "ready" && truncated &&
                  truncated->is_boolean() && truncated->get<bool>();

    const HistoryTripStopTimeline timeline(history, tripsSection);
    QList<ReportTrip> trips;
    for (const HistoryTripStopTimelineEntry& entry : timeline.entries()) {
        // The timeline's own stops are skipped, as parked rows are worked out below from the gaps
        // between groups.
        if (entry.stop())
            continue;
        if (const auto b = bounds(entry))
            trips.append({&entry, b->first, b->second});
    }
    // Grouping and clipping below need the trips by start time; equal starts keep the timeline's
    // order.
    std::stable_sort(trips.begin(), trips.end(), [](const ReportTrip& a, const ReportTrip& b) {
        return a.start != b.start ? a.start < b.start : a.entry->index < b.entry->index;
    });

    // Trips at 8:00–9:00, 8:30–10:00 and 11:00–12:00 give the groups 8:00–10:00 and 11:00–12:00,
    // and groupOf holds 0, 0, 1. A trip that starts exactly at the group's end joins it.
    QList<MergedTrip> groups;
    QList<qsizetype> groupOf;
    groupOf.reserve(trips.size());
    for (const ReportTrip& trip : trips) {
        if (!groups.isEmpty() && trip.start <= groups.last().end) {
            if (trip.end > groups.last().end) {
                groups.last().end = trip.end;
                // Points into `trips`, which must therefore not grow or be sorted again after this
                // loop.
                groups.last().last = &trip;
            }
        } else {
            groups.append({trip.start, trip.end, &trip});
        }
        groupOf.append(groups.size() - 1);
    }

    // The latest end among the trips handled so far, used to clip the activities of the next.
    std::optional<HistoryTimeUs> latestEnd;
    for (qsizetype t = 0; t < trips.size(); ++t) {
        const ReportTrip& trip = trips[t];
        const HistoryTripStopTimelineEntry& entry = *trip.entry;
        const Json* summary = entry.summary();
        const AssetHistoryTrip* calculated = entry.calculatedTrip();

        bool movement = false;
        if (summary) {
            const Json* type = jsonMember(*summary, "type");
            movement = type && type->is_string() && type->get_ref<const std::string&>() == "movement";
        } else if (calculated) {
            movement = calculated->type() == AssetHistoryTripType::movement;
        }

        HistoryTripsStopsRow row;
        row.kind = HistoryTripsStopsKind::trip;
        row.start = trip.start;
        row.end = trip.end;
        row.movementTrip = movement;
        // A calculated trip is stored as it is; without one, the row keeps the window for a later
        // cut.
        if (calculated)
            row.setTrip(*calculated);
        else
            row.setTripWindow(history, trip.start, trip.end,
                              movement ? AssetHistoryTripType::movement : AssetHistoryTripType::ignition);
        // Without a summary the calculated trip is present, since bounds() returned a range for
        // this entry.
        const HistoryTripMetrics metrics =
            summary ? HistoryTripMetrics::fromServer(*summary) : HistoryTripMetrics::fromCalculated(*calculated);
        row.distanceKm = distanceOf(metrics.distance());
        // Start first, finish last: the export reads its "from" and "to" by these positions.
        row.locations = {historyTripStartLocation(entry, history), historyTripFinishLocation(entry, history)};
        row.record = historyTripStartRecord(entry, history);
        m_rows.append(row);

        // A trip that ends no later than the ones before it is covered already, so it adds no
        // drives or stops.
        if (!latestEnd || *latestEnd < trip.end)
            appendActivities(m_rows, history, trip.start, trip.end, latestEnd);
        // The maximum keeps a short trip nested in a long one from moving the clip back.
        latestEnd = latestEnd ? std::max(*latestEnd, trip.end) : trip.end;

        const qsizetype g = groupOf[t];
        const bool lastOfGroup = t + 1 == trips.size() || trips[t + 1].start > groups[g].end;
        // The parked row follows the group's last trip in the list. In the example above it runs
        // from 10:00 to 11:00 at the finish of the 8:30 trip. The last group gets none, as no
        // later trip closes the gap.
        if (g + 1 < groups.size() && lastOfGroup) {
            const HistoryTripStopTimelineEntry& closing = *groups[g].last->entry;
            HistoryTripsStopsRow parked;
            parked.kind = HistoryTripsStopsKind::parked;
            parked.start = groups[g].end;
            parked.end = groups[g + 1].start;
            parked.locations = {historyTripFinishLocation(closing, history)};
            parked.record = historyTripFinishRecord(closing, history);
            m_rows.append(parked);
        }
    }
}

QList<HistoryTripsStopsRow> HistoryTripsStopsReport::rowsFor(bool stopsOnly) const
{
    if (!stopsOnly)
        return m_rows;
    QList<HistoryTripsStopsRow> out;
    for (const HistoryTripsStopsRow& row : m_rows)
        if (row.kind == HistoryTripsStopsKind::stop || row.kind == HistoryTripsStopsKind::parked)
            out.append(row);
    return out;
}

qsizetype HistoryTripsStopsReport::stopCount() const
{
    return std::count_if(m_rows.cbegin(), m_rows.cend(), [](const HistoryTripsStopsRow& row) {
        return row.kind == HistoryTripsStopsKind::stop || row.kind == HistoryTripsStopsKind::parked;
    });
}

// Sums one kind at a time, because a trip row spans the same time as the drives and stops inside
// it.
HistoryTimeUs HistoryTripsStopsReport::total(HistoryTripsStopsKind kind) const
{
    HistoryTimeUs sum = 0;
    for (const HistoryTripsStopsRow& row : m_rows)
        if (row.kind == kind)
            sum += row.duration();
    return sum;
}

Json HistoryTripsStopsReport::summary() const
{
    return Json{{"stop_count", stopCount()},
                {"stopped_engine_on", historyTripsStopsDuration(stoppedEngineOn()).toStdString()},
                {"stopped_engine_off", historyTripsStopsDuration(stoppedEngineOff()).toStdString()},
                {"total_stopped", historyTripsStopsDuration(totalStopped()).toStdString()}};
}

QList<Json> HistoryTripsStopsReport::exportRows(const QHash<QString, QString>& addresses, bool useKilometres,
                                                bool stopsOnly, const QTimeZone& zone) const
{
    QList<Json> out;
    QString day;
    for (const HistoryTripsStopsRow& row : rowsFor(stopsOnly)) {
        const QString startIso = localIso(row.start, zone);
        // The first ten characters are the local date; `day` starts empty, so the first row opens
        // a heading.
        if (startIso.left(10) != day) {
            day = startIso.left(10);
            out.append(Json{{"type", "day"}, {"label", day.toStdString()}});
        }
        const bool trip = row.kind == HistoryTripsStopsKind::trip;
        const auto text = [&](qsizetype i) {
            return historyTripsStopsAddressText(row.locations.at(i), addresses).toStdString();
        };
        // Each item has all three location keys. A trip fills "location_from" and "location_to", a
        // stop or parked row fills "location", and the rest are empty strings; a drive leaves all
        // three empty.
        Json item{{"type", "activity"},
                  {"kind", historyTripsStopsKindName(row.kind).toStdString()},
                  {"activity", row.label().toStdString()},
                  {"location", !trip && !row.locations.isEmpty() ? text(0) : std::string()},
                  {"location_from", trip && !row.locations.isEmpty() ? text(0) : std::string()},
                  {"location_to", trip && row.locations.size() >= 2 ? text(row.locations.size() - 1) : std::string()},
                  {"start", startIso.mid(11, 8).toStdString()},
                  {"end", localIso(row.end, zone).mid(11, 8).toStdString()},
                  {"duration", historyTripsStopsDuration(row.duration()).toStdString()}};
        if (row.distanceKm) {
            const double distance = useKilometres ? *row.distanceKm : *row.distanceKm * milesPerKm;
            // The text is rounded to two decimals while "distance_value" keeps the full number in
            // the same unit. Without a distance it is null, which differs from a real 0.
            item["distance"] = QString::number(distance, 'f', 2).toStdString();
            item["distance_value"] = distance;
        } else {
            item["distance"] = "";
            item["distance_value"] = nullptr;
        }
        out.append(item);
    }
    return out;
}

QString historyTripsStopsDuration(HistoryTimeUs duration)
{
    // 3725 seconds give "01:02:05". Negative lengths give "00:00:00", and hours grow past two
    // digits when needed.
    const qint64 seconds = std::max<qint64>(duration / 1'000'000, 0);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The address table is read by this key, so whoever fills it must use the same form. Five decimals
// turn 52.123456 into "52.12346", so places that round alike share an address. The "address:"
// prefix keeps places without a position apart from coordinates.
QString historyTripsStopsLocationKey(const AssetActivityLocation& location)
{
    if (location.hasPosition())
        return QString::number(*location.latitude, 'f', 5) + QLatin1Char(',') +
               QString::number(*location.longitude, 'f', 5);
    return QStringLiteral("address:") + location.address.value_or(QString()).trimmed();
}

// The place's own address wins, then a looked-up one, then its coordinates. Blank text counts as
// none at each step, and an empty result means that nothing is known about the place.
QString historyTripsStopsAddressText(const AssetActivityLocation& location, const QHash<QString, QString>& addresses)
{
    const QString own = location.address.value_or(QString()).trimmed();
    if (!own.isEmpty())
        return own;
    const QString looked = addresses.value(historyTripsStopsLocationKey(location)).trimmed();
    if (!looked.isEmpty())
        return looked;
    if (location.hasPosition())
        return QString::number(*location.latitude, 'f', 5) + QStringLiteral(", ") +
               QString::number(*location.longitude, 'f', 5);
    return {};
}

} // namespace vantorel
