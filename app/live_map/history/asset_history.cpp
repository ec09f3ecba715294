/*
 * Turns a history reply for one asset into an AssetHistory whose data no longer changes, and
 * answers questions about a moment or a window of it. fromJson() and fromBytes() both find the
 * reply's "data" object, read its device records and hand them to build(), which reads the other
 * parts and cuts the trips and stops. Records, CAN records and operator events are sorted by time
 * as they are read, and tripForWindow(), operatorAt() and gaugeStateAt() need that order for their
 * searches and early exits. Malformed device records fail the whole reply, while unusable CAN
 * records, operator events and logbook trips are left out. Times are counted in microseconds.
 */
#include "live_map/history/asset_history.h"

#include "core/html/html_document.h"
#include "core/iso_date_time.h"
#include "core/validation.h"
#include "live_map/client/asset_values.h"
#include "live_map/client/live_map_exception.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace vantorel {

namespace {

using asset_history_detail::number;
using asset_history_detail::timestamp;

constexpr HistoryTimeUs operatorReachUs = 43'200'000'000; // 12 hours
// 90 seconds: how far a logbook trip may lie outside a trip's bounds and still be considered by
// forTrip().
constexpr HistoryTimeUs logbookMarginUs = 90'000'000;

// Marked noreturn because readRecords() dereferences its optionals straight after the checks that
// call this.
[[noreturn]] void unexpectedData()
{
    throw LiveMapFormatError(QStringLiteral("Unexpected asset history data."));
}

// A JSON null counts as a missing member here, so callers can use value_or() for both cases.
std::optional<QString> textOf(const Json* value)
{
    if (!value || value->is_null())
        return std::nullopt;
    return asset_values::text(value);
}

std::optional<QString> stringOf(const Json* value)
{
    return asset_values::string(value);
}

// Strict on purpose of the type: the number 1 and the text "true" both count as false, as does a
// missing member.
bool isTrue(const Json* value)
{
    return value && value->is_boolean() && value->get<bool>();
}

/// An integer or a text that is a platform id ("^[1-9][0-9]{0,9}$").
std::optional<QString> operatorIdentifier(const Json* value)
{
    if (!value)
        return std::nullopt;
    QString text;
    if (value->is_number_integer())
        text = QString::number(value->get<qint64>());
    else if (value->is_number_unsigned())
        text = QString::number(value->get<quint64>());
    else if (value->is_string())
        text = jsonQString(value->get_ref<const std::string&>());
    else
        return std::nullopt;
    // Compiled once and matched against the whole text. The number 12 and the text "12" both give
    // "12", while "0", "007", "-5" and an id of eleven digits give nothing.
    static const QRegularExpression pattern = validation::wholeStringPattern(QStringLiteral("[1-9][0-9]{0,9}"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    return text;
}

// The added letter is cut off again by mid(1). Markup the parser refuses gives an empty text,
// which fromMap() then replaces with its placeholder name.
QString htmlText(const QString& html)
{
    try {
        // A leading letter keeps the parser in the body, so leading blanks stay text.
        return HtmlDocument(u'x' + html).documentElement().textContent().mid(1);
    } catch (const HtmlRefused&) {
        return QString();
    }
}

// Items with equal times keep the order of the reply. operatorAt() and gaugeStateAt() settle ties
// by that order, so an unstable sort could change their answers.
template <typename T, typename TimeOf>
void stableSortByTime(QList<T>& items, TimeOf timeOf)
{
    const auto earlier = [&](const T& a, const T& b) { return timeOf(a) < timeOf(b); };
    // Replies come in time order: a merge sort over them would still move every item many times.
    if (!std::is_sorted(items.cbegin(), items.cend(), earlier))
        std::stable_sort(items.begin(), items.end(), earlier);
}

QList<AssetHistoryRecord> readRecords(const WireValue& data)
{
    QList<AssetHistoryRecord> records;
    const std::optional<WireValue> geojson = data.member("device_records_geojson");
    if (!geojson)
        unexpectedData();
    // An empty array is accepted as a history without records. An array with anything in it is
    // refused, because records are read only from a FeatureCollection object.
    if (geojson->kind() == WireValue::Kind::array) {
        bool empty = true;
        geojson->forEachItem([&empty](WireValue) { empty = false; });
        if (!empty)
            unexpectedData();
        return records;
    }
    if (geojson->kind() != WireValue::Kind::object)
        unexpectedData();
    const std::optional<WireValue> type = geojson->member("type");
    const std::optional<WireValue> features = geojson->member("features");
    if (!type || type->kind() != WireValue::Kind::text || type->text() != "FeatureCollection" || !features
        || features->kind() != WireValue::Kind::array)
        unexpectedData();
    // Counted first: long histories hold hundreds of thousands of records, and growing the list
    // step by step copies every record many times over.
    qsizetype count = 0;
    features->forEachItem([&count](WireValue) { ++count; });
    records.reserve(count);
    features->forEachItem([&records](WireValue feature) {
        const std::optional<WireValue> featureType =
            feature.kind() == WireValue::Kind::object ? feature.member("type") : std::nullopt;
        // One feature of the wrong type throws away the whole reply; it is not skipped, since a
        // silent gap in the records would change the trips and stops cut from them.
        if (!featureType || featureType->kind() != WireValue::Kind::text || featureType->text() != "Feature")
            throw LiveMapFormatError(QStringLiteral("Unexpected asset history record."));
        records.append(AssetHistoryRecord::fromFeature(feature));
    });
    stableSortByTime(records, [](const AssetHistoryRecord& r) { return r.time; });
    return records;
}

// Accepts an object keyed by id or a plain array; a missing member or any other kind gives an
// empty list. Entries that are not objects or have no readable time are dropped.
QList<AssetHistoryCanRecord> readCanRecords(const WireValue& data)
{
    QList<AssetHistoryCanRecord> out;
    const std::optional<WireValue> value = data.member("canbus_records");
    auto take = [&out](const QString& key, const WireValue& item) {
        if (item.kind() != WireValue::Kind::object)
            return;
        if (std::optional<AssetHistoryCanRecord> record = AssetHistoryCanRecord::fromJson(item.toJson(), key))
            out.append(std::move(*record));
    };
    if (value && value->kind() == WireValue::Kind::object) {
        value->forEachMember([&](std::string_view name, WireValue item) { take(jsonQString(name), item); });
    } else if (value && value->kind() == WireValue::Kind::array) {
        int index = 0;
        // The index goes up for dropped entries too, so a fallback id is the entry's place in the
        // reply: in [null, {...}] the second entry gets "1".
        value->forEachItem([&](WireValue item) { take(QString::number(index++), item); });
    }
    stableSortByTime(out, [](const AssetHistoryCanRecord& r) { return r.time; });
    return out;
}

QList<AssetHistoryOperatorEvent> readOperatorEvents(const WireValue& data)
{
    QList<AssetHistoryOperatorEvent> out;
    const std::optional<WireValue> value = data.member("operator_events");
    if (!value || value->kind() != WireValue::Kind::array)
        return out;
    value->forEachItem([&out](WireValue item) {
        if (item.kind() != WireValue::Kind::object)
            return;
        const Json event = item.toJson();
        // Events without a readable time are left out here, which is what lets the sort below
        // dereference the time unchecked.
        if (const std::optional<HistoryTimeUs> time = timestamp(jsonMember(event, "time")))
            out.append(AssetHistoryOperatorEvent::fromMap(event, true, time));
    });
    stableSortByTime(out, [](const AssetHistoryOperatorEvent& e) { return *e.time; });
    return out;
}

// Hands back its own copy, so the caller must keep the result alive while it passes a pointer to
// it on, as build() does with its locals.
std::optional<Json> memberJson(const WireValue& data, std::string_view name)
{
    const std::optional<WireValue> value = data.member(name);
    if (!value)
        return std::nullopt;
    return value->toJson();
}

} // namespace

// ---- CAN records, operators, the logbook and idle settings ----------------------------------

Json AssetHistoryCanRecord::asGaugePayload() const
{
    // The payload is the untouched wire object under the record's id, not the decoded fields, so
    // the gauge state does its own reading of it.
    Json payload = Json::object();
    payload[id.toStdString()] = raw;
    return payload;
}

// Only the time is essential. Without an "id" the record takes the fallback, which
// readCanRecords() sets to its member name or array index.
std::optional<AssetHistoryCanRecord> AssetHistoryCanRecord::fromJson(const Json& object, const QString& fallbackId)
{
    if (!object.is_object())
        return std::nullopt;
    const std::optional<HistoryTimeUs> time = timestamp(jsonMember(object, "record_time"));
    if (!time)
        return std::nullopt;
    AssetHistoryCanRecord record;
    record.id = textOf(jsonMember(object, "id")).value_or(fallbackId);
    record.time = *time;
    record.raw = object;
    std::optional<Json> decoded;
    if (const Json* value = jsonMember(object, "can_data_decoded")) {
        // The decoded data may come as JSON text inside the JSON or as a plain value. Text that
        // does not parse leaves `decoded` unset, and the record is kept with its raw data and its
        // fields untouched.
        if (value->is_string()) {
            try {
                decoded = decodeJson(QByteArray::fromStdString(value->get_ref<const std::string&>()));
            } catch (const JsonDecodeError&) {
            }
        } else {
            decoded = *value;
        }
    }
    if (decoded && decoded->is_object())
        if (const Json* fields = jsonMember(*decoded, "fields"); fields && fields->is_object())
            record.fields = *fields;
    return record;
}

// A stable key for an event: its id when it has one, otherwise its distinguishing values as a JSON
// array. The encoding keeps the values apart, so a name holding quotes or commas cannot run into
// its neighbour.
QString AssetHistoryOperatorEvent::identity() const
{
    if (id)
        return *id;
    Json key = Json::array();
    key.push_back(source.toStdString());
    // The date-time holds milliseconds, so the microseconds left over are passed separately. The
    // double remainder keeps them in 0 to 999 before the epoch too: 1,234,567 gives 567, and -1
    // gives 999 instead of -1.
    key.push_back(time ? Json(isoUtcText(historyDateTime(*time), int(((*time % 1000) + 1000) % 1000)).toStdString())
                       : Json(nullptr));
    key.push_back(name.toStdString());
    key.push_back(registered);
    key.push_back(websiteUserId ? Json(websiteUserId->toStdString()) : Json(nullptr));
    return QString::fromUtf8(encodeJson(key));
}

// Two ids settle the question alone. If either is missing, both times must be known and source,
// time, name and registration must agree exactly; user ids speak against a match only when both
// are present and differ. An event with an id can therefore match one without, though identity()
// gives them different texts.
bool AssetHistoryOperatorEvent::matches(const AssetHistoryOperatorEvent& other) const
{
    if (id && other.id)
        return *id == *other.id;
    if (!time || !other.time)
        return false;
    if (websiteUserId && other.websiteUserId && *websiteUserId != *other.websiteUserId)
        return false;
    return source == other.source && *time == *other.time && name == other.name && registered == other.registered;
}

// The time is handed in already parsed because the callers differ: readOperatorEvents() insists on
// one, while a snapshot may go without.
AssetHistoryOperatorEvent AssetHistoryOperatorEvent::fromMap(const Json& object, bool decodeHtml,
                                                             std::optional<HistoryTimeUs> time)
{
    AssetHistoryOperatorEvent event;
    const std::optional<QString> name = stringOf(jsonMember(object, "name"));
    event.name = name.value_or(QStringLiteral("Unknown operator"));
    if (name && decodeHtml)
        event.name = htmlText(*name);
    // Catches blank names and names whose markup was refused. The trimming is only for the test; a
    // name that passes keeps its outer blanks.
    if (event.name.trimmed().isEmpty())
        event.name = QStringLiteral("Unknown operator");

    // The spellings are unified before the id is checked, because the id's prefix is compared with
    // the unified source. An unknown source is kept as it came.
    const QString source = stringOf(jsonMember(object, "source")).value_or(QString());
    if (source == u"prestart" || source == u"pre_start")
        event.source = QStringLiteral("prestart");
    else if (source == u"driverid" || source == u"driver_id")
        event.source = QStringLiteral("driverid");
    else
        event.source = source;

    static const QRegularExpression idPattern =
        validation::wholeStringPattern(QStringLiteral("(prestart|driverid):([1-9][0-9]{0,9})"));
    if (const std::optional<QString> id = stringOf(jsonMember(object, "id"))) {
        const QRegularExpressionMatch match = idPattern.match(*id);
        // The prefix must agree with the source: "prestart:12" is kept for a source of "pre_start"
        // but dropped for "driver_id". A dropped id leaves the event valid, and identity() then
        // falls back to its values.
        if (match.hasMatch() && match.captured(1) == event.source) {
            const Json number(match.captured(2).toStdString());
            if (operatorIdentifier(&number))
                event.id = *id;
        }
    }

    const bool prestart = event.source == u"prestart";
    if (prestart)
        event.preStartStatus = textOf(jsonMember(object, "pre_start_status"));
    // Answers count as unavailable only on an explicit false or a status of "0"; a missing
    // "answers_available" does not block them. The status has to be read first for this test.
    const Json* answers = jsonMember(object, "answers_available");
    const bool unavailable =
        (answers && answers->is_boolean() && !answers->get<bool>()) || event.preStartStatus == u"0";
    // A prestart id is set only for prestart events whose answers can be had, so its presence
    // means there is something to open.
    if (prestart && !unavailable)
        event.prestartId = operatorIdentifier(jsonMember(object, "prestart_id"));
    if (const std::optional<QString> label = stringOf(jsonMember(object, "source_label"));
        label && !label->trimmed().isEmpty())
        event.sourceLabel = label->trimmed();
    event.time = time;
    event.registered = isTrue(jsonMember(object, "registered"));
    event.websiteUserId = operatorIdentifier(jsonMember(object, "website_user_id"));
    return event;
}

// Unlike fromMap(), gives nothing for an empty object or a blank name, so no placeholder operator
// comes out of a snapshot. The name is taken as plain text, without HTML decoding.
std::optional<AssetHistoryOperatorEvent> AssetHistoryOperatorEvent::fromSnapshot(const Json& object)
{
    if (!object.is_object() || object.empty())
        return std::nullopt;
    const std::optional<QString> name = stringOf(jsonMember(object, "name"));
    if (!name || name->trimmed().isEmpty())
        return std::nullopt;
    return fromMap(object, false, timestamp(jsonMember(object, "time")));
}

// Each setting is checked alone: a missing, zero or negative value keeps that member's default and
// leaves the other as read.
AssetHistoryIdleSettings AssetHistoryIdleSettings::fromJson(const Json* value)
{
    AssetHistoryIdleSettings settings;
    if (!value || !value->is_object())
        return settings;
    if (const std::optional<double> radius = number(jsonMember(*value, "radius_m")); radius && *radius > 0)
        settings.radiusMetres = *radius;
    if (const std::optional<double> minutes = number(jsonMember(*value, "min_minutes")); minutes && *minutes > 0)
        settings.minMinutes = *minutes;
    return settings;
}

std::optional<QString> AssetHistoryLogbookTrip::id() const
{
    return textOf(jsonMember(raw, "id"));
}

bool AssetHistoryLogbookTrip::needsAttention() const
{
    return isTrue(jsonMember(raw, "needs_attention"));
}

std::optional<QString> AssetHistoryLogbookTrip::purpose() const
{
    return textOf(jsonMember(raw, "purpose"));
}

std::optional<QString> AssetHistoryLogbookTrip::classification() const
{
    return textOf(jsonMember(raw, "classification"));
}

// Both times are required and the end may not precede the start; a trip of zero length is
// accepted. The whole object is kept, and the accessors above read from it on each call.
std::optional<AssetHistoryLogbookTrip> AssetHistoryLogbookTrip::fromJson(const Json& object)
{
    if (!object.is_object())
        return std::nullopt;
    const std::optional<HistoryTimeUs> start = timestamp(jsonMember(object, "start"));
    const std::optional<HistoryTimeUs> end = timestamp(jsonMember(object, "end"));
    if (!start || !end || *end < *start)
        return std::nullopt;
    return AssetHistoryLogbookTrip{object, *start, *end};
}

// Trips are read whether or not the asset is enrolled; forTrip() is where enrolment is enforced.
// An entry that cannot be read is left out without affecting the others.
AssetHistoryLogbook AssetHistoryLogbook::fromJson(const Json* value)
{
    AssetHistoryLogbook logbook;
    if (!value || !value->is_object())
        return logbook;
    logbook.enrolled = isTrue(jsonMember(*value, "enrolled"));
    if (const Json* trips = jsonMember(*value, "trips"); trips && trips->is_array())
        for (const Json& trip : *trips)
            if (std::optional<AssetHistoryLogbookTrip> read = AssetHistoryLogbookTrip::fromJson(trip))
                logbook.trips.append(std::move(*read));
    return logbook;
}

// Picks the entry that overlaps the trip longest, or null. The pointer refers into this logbook's
// list and is valid only while that list lives unchanged.
const AssetHistoryLogbookTrip* AssetHistoryLogbook::forTrip(const AssetHistoryTrip& trip) const
{
    if (!enrolled)
        return nullptr;
    const HistoryTimeUs start = trip.startTime();
    const HistoryTimeUs end = trip.endTime();
    const AssetHistoryLogbookTrip* best = nullptr;
    HistoryTimeUs bestOverlap = std::numeric_limits<HistoryTimeUs>::min();
    for (const AssetHistoryLogbookTrip& entry : trips) {
        // For a trip starting at 10:00:00, an entry that ended at 09:58:30 is exactly at the
        // margin and is skipped; one that ended at 09:59:00 stays in.
        if (entry.end <= start - logbookMarginUs || entry.start >= end + logbookMarginUs)
            continue;
        // Negative for an entry that only falls within the margin: ending 60 seconds before the
        // trip gives -60,000,000. Such an entry can still win, but loses to any real overlap.
        const HistoryTimeUs overlap = std::min(entry.end, end) - std::max(entry.start, start);
        // The strict comparison lets the earlier entry in the list win when two overlap equally.
        if (!best || overlap > bestOverlap) {
            best = &entry;
            bestOverlap = overlap;
        }
    }
    return best;
}

// ---- the history -----------------------------------------------------------------------------

struct AssetHistory::Data
{
    QList<AssetHistoryRecord> records;
    QList<AssetHistoryRecord> positionedRecords;
    QList<AssetHistoryTrip> trips;
    QList<AssetHistoryTrip> summaryTrips;
    QList<AssetHistoryStop> stops;
    QList<AssetHistoryCanRecord> canRecords;
    QList<AssetHistoryOperatorEvent> operatorEvents;
    AssetHistoryIdleSettings idleSettings;
    AssetHistoryLogbook logbook;
};

// Points at an empty Data instead of null, since the accessors dereference it without a check.
AssetHistory::AssetHistory()
    : m_data(std::make_shared<const Data>())
{ }

AssetHistory::AssetHistory(std::shared_ptr<const Data> data)
    : m_data(std::move(data))
{ }

// The order matters: the positioned records are filtered from the sorted records and so keep their
// order, and the stops need the idle settings to be read already.
AssetHistory AssetHistory::build(QList<AssetHistoryRecord> records, const WireValue& data)
{
    auto d = std::make_shared<Data>();
    d->records = std::move(records);
    d->canRecords = readCanRecords(data);
    d->operatorEvents = readOperatorEvents(data);
    const std::optional<Json> idle = memberJson(data, "idle_settings");
    d->idleSettings = AssetHistoryIdleSettings::fromJson(idle ? &*idle : nullptr);
    const std::optional<Json> logbook = memberJson(data, "logbook");
    d->logbook = AssetHistoryLogbook::fromJson(logbook ? &*logbook : nullptr);

    d->positionedRecords.reserve(d->records.size());
    for (const AssetHistoryRecord& record : std::as_const(d->records))
        if (record.hasPosition())
            d->positionedRecords.append(record);
    // These trips are cut from positioned records only, the summary trips from all records, so the
    // two lists need not correspond one to one.
    d->trips = asset_history_cuts::combinedTrips(d->positionedRecords);
    d->summaryTrips = asset_history_cuts::summaryTrips(d->records);
    d->stops =
        asset_history_cuts::stops(d->positionedRecords, d->idleSettings.radiusMetres, d->idleSettings.minMinutes);
    return AssetHistory(std::move(d));
}

// A missing or unusable "data" is read as an empty object, which readRecords() refuses for lack of
// its records. The caller gets a LiveMapFormatError, not an empty history.
AssetHistory AssetHistory::fromJson(const Json& reply)
{
    static const Json emptyObject = Json::object();
    const Json* data = reply.is_object() ? jsonMember(reply, "data") : nullptr;
    const WireValue dataValue = WireValue::of(data && data->is_object() ? *data : emptyObject);
    return build(readRecords(dataValue), dataValue);
}

// Bytes that hold no JSON object throw JsonDecodeError; an object without a "data" object throws
// LiveMapFormatError through readRecords(), as in fromJson().
AssetHistory AssetHistory::fromBytes(QByteArrayView bytes)
{
    static const Json emptyObject = Json::object();
    std::optional<AssetHistory> history;
    const bool object = readWireMembers(bytes, [&history](std::string_view name, WireValue value) {
        if (name == "data" && value.kind() == WireValue::Kind::object)
            history = build(readRecords(value), value);
    });
    if (!object)
        throw JsonDecodeError("The history reply is not a JSON object.");
    if (!history) {
        const WireValue empty = WireValue::of(emptyObject);
        history = build(readRecords(empty), empty);
    }
    return *history;
}

// Sorted by time. The reference points into the shared data and holds only while a history sharing
// that data lives; the same goes for the lists below.
const QList<AssetHistoryRecord>& AssetHistory::records() const
{
    return m_data->records;
}

const QList<AssetHistoryRecord>& AssetHistory::positionedRecords() const
{
    return m_data->positionedRecords;
}

const QList<AssetHistoryTrip>& AssetHistory::trips() const
{
    return m_data->trips;
}

const QList<AssetHistoryTrip>& AssetHistory::summaryTrips() const
{
    return m_data->summaryTrips;
}

const QList<AssetHistoryStop>& AssetHistory::stops() const
{
    return m_data->stops;
}

const QList<AssetHistoryCanRecord>& AssetHistory::canRecords() const
{
    return m_data->canRecords;
}

const QList<AssetHistoryOperatorEvent>& AssetHistory::operatorEvents() const
{
    return m_data->operatorEvents;
}

const AssetHistoryIdleSettings& AssetHistory::idleSettings() const
{
    return m_data->idleSettings;
}

const AssetHistoryLogbook& AssetHistory::logbook() const
{
    return m_data->logbook;
}

// Finds the latest event at or before `time` that is at most 12 hours old.
std::optional<AssetHistoryOperatorEvent> AssetHistory::operatorAt(HistoryTimeUs time) const
{
    const AssetHistoryOperatorEvent* answer = nullptr;
    for (const AssetHistoryOperatorEvent& event : m_data->operatorEvents) {
        if (!event.time)
            continue;
        // Later events can only be later still, so the search ends here; this depends on the
        // sorted list.
        if (*event.time > time)
            break;
        // Moves on instead of stopping, as a later event may be near enough. At 21:00 an event
        // from 06:00 is 15 hours back and passed over, but one from 20:00 still answers. Exactly
        // 12 hours counts as in reach.
        if (time - *event.time > operatorReachUs)
            continue;
        // Of several events at the same time the first in the list is kept.
        if (!answer || *answer->time < *event.time)
            answer = &event;
    }
    if (!answer)
        return std::nullopt;
    return *answer;
}

// The operator named in the summary takes precedence over the event list. If that object is
// unusable the answer is none, without a fallback to the time; only a summary without the member
// is looked up by its start.
std::optional<AssetHistoryOperatorEvent> AssetHistory::operatorForSummary(const Json& summary) const
{
    if (const Json* snapshot = summary.is_object() ? jsonMember(summary, "operator") : nullptr) {
        if (!snapshot->is_object())
            return std::nullopt;
        return AssetHistoryOperatorEvent::fromSnapshot(*snapshot);
    }
    const std::optional<HistoryTimeUs> start =
        summary.is_object() ? timestamp(jsonMember(summary, "start")) : std::nullopt;
    if (!start)
        return std::nullopt;
    return operatorAt(*start);
}

std::optional<AssetHistoryTrip> AssetHistory::tripForWindow(const QDateTime& start, const QDateTime& end,
                                                            AssetHistoryTripType type) const
{
    if (end < start)
        return std::nullopt;
    return tripForWindow(historyTime(start), historyTime(end), type);
}

// Both ends are inclusive: a record exactly at `from` or `to` belongs to the trip. A reversed
// window or one without records gives nothing.
std::optional<AssetHistoryTrip> AssetHistory::tripForWindow(HistoryTimeUs from, HistoryTimeUs to,
                                                            AssetHistoryTripType type) const
{
    if (to < from)
        return std::nullopt;
    const QList<AssetHistoryRecord>& records = m_data->records;
    const auto first = std::lower_bound(records.cbegin(), records.cend(), from,
                                        [](const AssetHistoryRecord& r, HistoryTimeUs t) { return r.time < t; });
    const auto last = std::upper_bound(first, records.cend(), to,
                                       [](HistoryTimeUs t, const AssetHistoryRecord& r) { return t < r.time; });
    if (first == last)
        return std::nullopt;
    // Date-times hold milliseconds: floor the start and ceil the end, so the trip's bounds
    // never cut off a record with microseconds.
    const auto floorMs = [](HistoryTimeUs t) { return t - (((t % 1000) + 1000) % 1000); };
    // A window from 1,234,567 to 1,234,567 gets the bounds 1,234,000 and 1,235,000, while an end
    // already on a whole millisecond stays put. The remainder in floorMs is made positive so that
    // times before the epoch also round down: -1 becomes -1,000.
    const HistoryTimeUs endMs = floorMs(to) == to ? to : floorMs(to) + 1000;
    return AssetHistoryTrip(QList<AssetHistoryRecord>(first, last), std::nullopt, type,
                            AssetHistoryWindow::range(historyDateTime(floorMs(from)), historyDateTime(endMs)));
}

// Rebuilds the gauges as of `time` by merging everything known by then into a fresh state, oldest
// first.
LiveGaugeState AssetHistory::gaugeStateAt(HistoryTimeUs time, const Json& assetData) const
{
    struct Candidate
    {
        HistoryTimeUs effective;
        // An index over both lists laid end to end: with 3 device records, position 4 is the CAN
        // record at index 1.
        qsizetype position;
    };
    const QList<AssetHistoryRecord>& records = m_data->records;
    const QList<AssetHistoryCanRecord>& can = m_data->canRecords;
    QList<Candidate> candidates;
    // The list is sorted by record time, so the loop may stop on that; the device time can differ
    // and is tested separately, and it alone decides the merge order.
    for (qsizetype i = 0; i < records.size() && records.at(i).time <= time; ++i)
        if (records.at(i).deviceTime() <= time)
            candidates.append({records.at(i).deviceTime(), i});
    for (qsizetype i = 0; i < can.size() && can.at(i).time <= time; ++i)
        candidates.append({can.at(i).time, records.size() + i});
    // Positions are unique, so equal times still have a fixed order: device records merge before
    // CAN records, and each list keeps its own order.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.effective != b.effective ? a.effective < b.effective : a.position < b.position;
    });

    const Json* inputs = assetData.is_object() ? jsonMember(assetData, "analogue_inputs") : nullptr;
    LiveGaugeState state;
    for (const Candidate& candidate : std::as_const(candidates)) {
        if (candidate.position >= records.size()) {
            state.mergeCanPayload(can.at(candidate.position - records.size()).asGaugePayload());
            continue;
        }
        Json update = Json::object();
        // The asset's input configuration goes along with each location, or null when there is
        // none, so every update has the same shape.
        update["analogue_inputs"] = inputs ? *inputs : Json(nullptr);
        update["location"] = records.at(candidate.position).properties();
        state.mergeAssetMap(update);
    }
    return state;
}

} // namespace vantorel
