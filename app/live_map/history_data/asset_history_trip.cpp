/*
 * Cuts a loaded record history into trips and stops and works out each trip's distance and run
 * time. The cutters walk a time-ordered span once or by anchors and hand sub-spans to the trip and
 * stop constructors, so the cuts share one record array and hold places in it rather than copies.
 * A trip keeps its inputs in a heap block and fills its metrics there on the first request, under
 * a once flag. Distances need both coordinates on both records, so the combined-trip and stop
 * cutters take spans that are already positioned.
 */
#include "live_map/history_data/asset_history_trip.h"

#include <QtMath>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vantorel {

namespace {

// Measured from the first record of a burst, not from the previous record, so a steady stream is
// still split every five seconds.
constexpr HistoryTimeUs burstLengthUs = 5'000'000;

/// The tracker counter's rise from the first record to the closing (else last) record.
std::optional<double> counterDifference(std::optional<double> first, std::optional<double> last)
{
    // A missing reading, a negative start or a counter that went backwards (a reset, say) gives no
    // figure, and the caller keeps its own. Equal readings pass and give 0.
    if (!first || !last || *first < 0 || *last < *first)
        return std::nullopt;
    const double difference = *last - *first;
    if (!std::isfinite(difference))
        return std::nullopt;
    return difference;
}

bool stateOf(const AssetHistoryRecord& record, AssetHistoryTripType type)
{
    return type == AssetHistoryTripType::ignition ? record.ignition : record.movement;
}

// Codes are compared as text, and each trip type has its own pair; a record without a code never
// matches.
bool carriesTransition(const AssetHistoryRecord& record, AssetHistoryTripType type)
{
    if (!record.eventReason)
        return false;
    const QString& code = *record.eventReason;
    if (type == AssetHistoryTripType::ignition)
        return code == u"1" || code == u"3";
    return code == u"16" || code == u"20";
}

// Groups consecutive records of equal state into bursts of at most five seconds and lets one
// record stand for each burst. Bursts in the on state build up a trip, and the first off burst
// closes it. With on records at 0, 2, 5 and 6 s, the first three form one burst, as 5 s is still
// inside the limit, and the one at 6 s starts the next.
QList<AssetHistoryTrip> tripsOfState(const AssetHistoryRecordSpan& records, AssetHistoryTripType type)
{
    QList<AssetHistoryTrip> trips;
    // Each trip reads its chosen records where they lie.
    std::vector<qsizetype> current;
    const qsizetype n = records.size();
    qsizetype i = 0;
    while (i < n) {
        const AssetHistoryRecord& first = records.at(i);
        const bool state = stateOf(first, type);
        qsizetype end = i + 1;
        while (end < n && stateOf(records.at(end), type) == state && records.at(end).time - first.time <= burstLengthUs)
            ++end;
        qsizetype representative = i;
        // The burst's first record stands for it unless a later one carries the transition code;
        // then the earliest such record does, so the trip starts or closes on the reported event.
        if (!carriesTransition(first, type)) {
            for (qsizetype k = i + 1; k < end; ++k) {
                if (carriesTransition(records.at(k), type)) {
                    representative = k;
                    break;
                }
            }
        }
        if (state) {
            current.push_back(representative);
        } else if (!current.empty()) {
            // The exchange leaves the list empty for the next trip. Further off bursts find it
            // empty and are dropped, so a trip has one closing record.
            trips.append(AssetHistoryTrip(records.chosen(std::exchange(current, {})), records.at(representative), type));
        }
        i = end;
    }
    // Still on when the records run out: the trip is kept without a closing record and ends at its
    // last chosen one.
    if (!current.empty())
        trips.append(AssetHistoryTrip(records.chosen(std::move(current)), std::nullopt, type));
    return trips;
}

/// The places a span of chosen records reads, kept with what keeps their array.
struct ChosenRecords
{
    std::shared_ptr<const void> owner;
    std::vector<qsizetype> indices;
};

} // namespace

AssetHistoryRecordSpan::AssetHistoryRecordSpan(QList<AssetHistoryRecord> records)
{
    // The list is const once shared, so it can't detach or grow and the raw pointer taken from it
    // stays valid as long as the owner lives.
    auto own = std::make_shared<const QList<AssetHistoryRecord>>(std::move(records));
    m_records = own->constData();
    m_size = own->size();
    m_owner = std::move(own);
}

AssetHistoryRecordSpan AssetHistoryRecordSpan::mid(qsizetype position, qsizetype length) const
{
    // Out-of-range requests shrink instead of failing: from 10 records, position 8 with length 5
    // gives 2, and position 12 gives an empty span.
    position = std::clamp<qsizetype>(position, 0, m_size);
    length = length < 0 ? m_size - position : std::min(length, m_size - position);
    return AssetHistoryRecordSpan(m_owner, m_records, m_indices, m_offset + position, length);
}

AssetHistoryRecordSpan AssetHistoryRecordSpan::chosen(std::vector<qsizetype> positions) const
{
    // Positions count within this span, which may itself read through indices. Translating them to
    // array places first keeps every span one step from the array, however often it is cut.
    for (qsizetype& position : positions)
        position = arrayIndex(position);
    // The new owner holds the old one, so the array outlives this span even if the source span is
    // gone. The index pointer must be read after the vector has moved in and before the owner is
    // handed on.
    auto kept = std::make_shared<const ChosenRecords>(ChosenRecords{m_owner, std::move(positions)});
    const qsizetype* indices = kept->indices.data();
    const qsizetype size = qsizetype(kept->indices.size());
    return AssetHistoryRecordSpan(std::move(kept), m_records, indices, 0, size);
}

QList<AssetHistoryRecord> AssetHistoryRecordSpan::toList() const
{
    return QList<AssetHistoryRecord>(begin(), end());
}

QString assetHistoryTripTypeText(AssetHistoryTripType type)
{
    switch (type) {
    case AssetHistoryTripType::ignition:
        return QStringLiteral("AssetHistoryTripType.ignition");
    case AssetHistoryTripType::movement:
        return QStringLiteral("AssetHistoryTripType.movement");
    case AssetHistoryTripType::combined:
        break;
    }
    // Also reached by a value outside the enumeration, so each path returns a text.
    return QStringLiteral("AssetHistoryTripType.combined");
}

struct AssetHistoryTrip::Data
{
    AssetHistoryRecordSpan records;
    std::optional<AssetHistoryRecord> closingRecord;
    AssetHistoryTripType type = AssetHistoryTripType::combined;
    std::optional<AssetHistoryWindow> window;

    // Guards the metrics below: they are written inside the once call and read after it.
    std::once_flag once;
    // Set after the metrics are stored, so a caller can ask whether they are ready without
    // starting or awaiting the calculation.
    std::atomic<bool> computed = false;
    AssetHistoryTripMetrics metrics;
};

AssetHistoryTrip::AssetHistoryTrip(AssetHistoryRecordSpan records, std::optional<AssetHistoryRecord> closingRecord,
                                   AssetHistoryTripType type, std::optional<AssetHistoryWindow> window)
    : m_data(std::make_shared<Data>())
{
    // The start and end times and the metrics read the first and last record unchecked, and rely
    // on this.
    if (records.isEmpty())
        throw std::invalid_argument("A trip needs at least one record.");
    m_data->records = std::move(records);
    m_data->closingRecord = std::move(closingRecord);
    m_data->type = type;
    m_data->window = std::move(window);
}

const AssetHistoryRecordSpan& AssetHistoryTrip::records() const
{
    return m_data->records;
}

const std::optional<AssetHistoryRecord>& AssetHistoryTrip::closingRecord() const
{
    return m_data->closingRecord;
}

AssetHistoryTripType AssetHistoryTrip::type() const
{
    return m_data->type;
}

const std::optional<AssetHistoryWindow>& AssetHistoryTrip::window() const
{
    return m_data->window;
}

// A window, when given, overrides the record times at both ends.
HistoryTimeUs AssetHistoryTrip::startTime() const
{
    if (m_data->window)
        return historyTime(m_data->window->start());
    return m_data->records.first().time;
}

HistoryTimeUs AssetHistoryTrip::endTime() const
{
    if (m_data->window)
        return historyTime(m_data->window->end());
    if (m_data->closingRecord)
        return m_data->closingRecord->time;
    return m_data->records.last().time;
}

// Looks at every record, positioned or not, plus the closing one; empty when none has a speed. The
// top speed inside the metrics differs: it takes positioned records and starts at 0.
std::optional<double> AssetHistoryTrip::maxSpeed() const
{
    std::optional<double> best;
    auto consider = [&best](const AssetHistoryRecord& record) {
        if (record.speed && (!best || *record.speed > *best))
            best = record.speed;
    };
    for (const AssetHistoryRecord& record : m_data->records)
        consider(record);
    if (m_data->closingRecord)
        consider(*m_data->closingRecord);
    return best;
}

bool AssetHistoryTrip::metricsComputed() const
{
    return m_data->computed.load();
}

// The first caller computes while concurrent callers wait; later calls return the stored result.
// Should the calculation throw, the flag stays unset and the next call tries again.
const AssetHistoryTripMetrics& AssetHistoryTrip::metrics() const
{
    Data& d = *m_data;
    std::call_once(d.once, [this, &d] {
        // 1. GPS distance over the positioned records and the closing record.
        QList<const AssetHistoryRecord*> positioned;
        for (const AssetHistoryRecord& record : d.records)
            if (record.hasPosition())
                positioned.append(&record);
        if (d.closingRecord && d.closingRecord->hasPosition())
            positioned.append(&*d.closingRecord);
        double distance = 0;
        for (qsizetype i = 1; i < positioned.size(); ++i)
            distance += asset_history_cuts::distanceKm(*positioned.at(i - 1), *positioned.at(i));
        HistoryTimeUs duration = wallDuration();
        if (d.type != AssetHistoryTripType::ignition) {
            d.metrics = {distance, duration};
            d.computed = true;
            return;
        }

        // Ignition trips: the tracker's own counters replace the GPS figures when plausible.
        double topSpeed = 0;
        for (const AssetHistoryRecord* record : positioned)
            if (record->speed && *record->speed > topSpeed)
                topSpeed = *record->speed;
        const AssetHistoryRecord& first = d.records.first();
        const AssetHistoryRecord& last = d.closingRecord ? *d.closingRecord : d.records.last();
        // The device clock replaces the wall duration when both ends name their zone and time
        // moves forward.
        if (first.zonedDeviceTime() && last.zonedDeviceTime() && *last.zonedDeviceTime() > *first.zonedDeviceTime())
            duration = *last.zonedDeviceTime() - *first.zonedDeviceTime();
        const double seconds = double(duration) / 1e6;
        const bool moving = topSpeed > 0 && seconds > 0;
        // Kilometres at twice the top speed for the whole duration.
        const double bound = topSpeed * 2 * seconds / 3600;

        std::optional<double> odometer = counterDifference(first.odometer(), last.odometer());
        // Hundredths of a kilometre: a rise of 1250 is 12.5 km.
        if (odometer)
            *odometer /= 100;
        // A counter that stood still while the positions and speeds show driving is not believed.
        if (odometer && *odometer == 0 && distance > 0 && topSpeed > 0)
            odometer.reset();
        // With a top speed of 60 over 1800 s the bound is 60 km. An odometer of 61.5 is dropped
        // outright; 60.5 is dropped if the GPS distance is above zero and fits the bound, but kept
        // if there is no GPS distance to fall back on. Without movement no bound applies.
        if (odometer && moving
            && (*odometer > bound + 1 || (*odometer > bound + 0.02 && distance > 0 && distance <= bound + 0.02)))
            odometer.reset();
        if (odometer)
            distance = *odometer;

        double runTime = seconds;
        // The counter may exceed the elapsed time by one second at most, which leaves room for
        // rounding; zero counts as no reading.
        if (const std::optional<double> counted = counterDifference(first.runTime(), last.runTime());
            counted && *counted > 0 && *counted <= seconds + 1)
            runTime = *counted;
        // Drops a run time too short for the distance. At a top speed of 60, a counted 300 s
        // allows 10 km, so 12.5 km over 1800 s goes back to the full 1800 s.
        if (moving && distance > topSpeed * 2 * runTime / 3600 + 0.02 && distance <= bound + 0.02)
            runTime = seconds;

        d.metrics = {distance, HistoryTimeUs(std::llround(runTime * 1e6))};
        d.computed = true;
    });
    return d.metrics;
}

AssetHistoryStop::AssetHistoryStop(AssetHistoryRecordSpan records)
    : m_records(std::move(records))
{
    if (m_records.size() < 2)
        throw std::invalid_argument("A stop needs at least two records.");
    double latitude = 0;
    double longitude = 0;
    for (const AssetHistoryRecord& record : m_records) {
        latitude += record.latitude.value_or(0);
        longitude += record.longitude.value_or(0);
        // The first record that has an address names the stop.
        if (!m_address)
            m_address = record.address();
    }
    m_latitude = latitude / double(m_records.size());
    m_longitude = longitude / double(m_records.size());
}

namespace asset_history_cuts {

// Haversine great-circle distance on a sphere, 12742 km being the Earth's mean diameter; one
// degree of latitude gives about 111.2 km. Both records must have both coordinates, as they are
// read unchecked.
double distanceKm(const AssetHistoryRecord& a, const AssetHistoryRecord& b)
{
    constexpr double radians = 0.017453292519943295;
    const double lat1 = *a.latitude * radians;
    const double lat2 = *b.latitude * radians;
    const double dLat = lat2 - lat1;
    const double dLon = (*b.longitude - *a.longitude) * radians;
    const double sinLat = std::sin(dLat / 2);
    const double sinLon = std::sin(dLon / 2);
    // Rounding can push the value just past 1 for opposite points, where the arcsine would give
    // NaN.
    const double h = std::clamp(sinLat * sinLat + std::cos(lat1) * std::cos(lat2) * sinLon * sinLon, 0.0, 1.0);
    return 12742 * std::asin(std::sqrt(h));
}

QList<AssetHistoryTrip> combinedTrips(const AssetHistoryRecordSpan& positioned)
{
    QList<AssetHistoryTrip> trips;
    const qsizetype n = positioned.size();
    qsizetype i = 0;
    while (i < n) {
        qsizetype end = i;
        while (end < n && (positioned.at(end).ignition || positioned.at(end).movement))
            ++end;
        // A lone active record covers no distance or time and makes no trip.
        if (end - i > 1)
            trips.append(AssetHistoryTrip(positioned.mid(i, end - i)));
        // The record at the end index is idle or past the last one, so the scan steps over it.
        i = end + 1;
    }
    return trips;
}

QList<AssetHistoryTrip> summaryTrips(const AssetHistoryRecordSpan& records)
{
    QList<AssetHistoryTrip> trips = tripsOfState(records, AssetHistoryTripType::ignition);
    trips.append(tripsOfState(records, AssetHistoryTripType::movement));
    // Stable, so an ignition trip stays ahead of a movement trip with the same start. The two
    // kinds are cut independently and may cover the same records.
    std::stable_sort(trips.begin(), trips.end(), [](const AssetHistoryTrip& a, const AssetHistoryTrip& b) {
        return a.startTime() < b.startTime();
    });
    return trips;
}

// Grows a run from an anchor while records stay within the radius of that anchor, not of a moving
// centre. The first record outside ends the run, even if later ones return.
QList<AssetHistoryStop> stops(const AssetHistoryRecordSpan& positioned, double radiusMetres, double minMinutes)
{
    QList<AssetHistoryStop> found;
    const qsizetype n = positioned.size();
    const HistoryTimeUs minimum = std::llround(minMinutes * 60'000'000.0);
    qsizetype i = 0;
    while (i < n - 1) {
        const AssetHistoryRecord& anchor = positioned.at(i);
        qsizetype j = i + 1;
        while (j < n && distanceKm(anchor, positioned.at(j)) * 1000 <= radiusMetres)
            ++j;
        // The record count is checked apart from the time, since a minimum of 0 would let a single
        // record through and the stop's constructor throws on it. After a failed run the anchor
        // moves by one record, because a stop may begin inside that run.
        if (j - 1 == i || positioned.at(j - 1).time - anchor.time < minimum) {
            ++i;
            continue;
        }
        found.append(AssetHistoryStop(positioned.mid(i, j - i)));
        // Resuming behind the stop keeps stops from sharing records.
        i = j;
    }
    return found;
}

} // namespace asset_history_cuts

} // namespace vantorel
