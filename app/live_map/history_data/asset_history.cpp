/*
 * Turns one history reply into a shared, time-sorted history and answers questions about moments
 * and windows in it. A Reader collects the reply's members and records, whether they come from a
 * Json tree, from bytes, or from bytes whose first records an AssetHistoryAhead has already made.
 * Its finish() then checks the reply's shape, sorts the records and cuts trips and stops from
 * them. The queries rely on that order to search by time or to stop early. Copies of a history
 * share one Data, and its spans point into the Store's record array, so that array must not move
 * or change after finish().
 */
#include "live_map/history_data/asset_history.h"

#include "core/html/html_document.h"
#include "core/iso_date_time.h"
#include "core/pool_chunks.h"
#include "core/validation.h"
#include "live_map/client/asset_values.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/history_data/history_route_geometry.h"

#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <vector>

namespace vantorel {

namespace {

using asset_history_detail::number;
using asset_history_detail::timestamp;

constexpr HistoryTimeUs operatorReachUs = 43'200'000'000; // 12 hours
// 90 seconds, allowed on either side of a trip when logbook entries are matched to it.
constexpr HistoryTimeUs logbookMarginUs = 90'000'000;

[[noreturn]] void unexpectedData()
{
    throw LiveMapFormatError(QStringLiteral("Unexpected asset history data."));
}

// A JSON null counts as absent here, so callers see one "no value" case for a missing member and
// for a null one.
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

// Strict on purpose of type: the number 1 or the text "true" is not true here, and a missing
// member is false.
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
    // Numbers go through the same pattern as texts, so 0, negative numbers, leading zeros and more
    // than ten digits give none: "42" and 42 both give "42", while "042" gives none.
    static const QRegularExpression pattern = validation::wholeStringPattern(QStringLiteral("[1-9][0-9]{0,9}"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    return text;
}

QString htmlText(const QString& html)
{
    try {
        // A leading letter keeps the parser in the body, so leading blanks stay text.
        return HtmlDocument(u'x' + html).documentElement().textContent().mid(1);
    } catch (const HtmlRefused&) {
        // Markup the parser refuses becomes an empty name, which fromMap() then replaces with its
        // "Unknown operator" fallback.
        return QString();
    }
}

// Stability matters: items with equal times keep the order the reply gave them, and operatorAt()
// and gaugeStateAt() both settle ties by that order.
template <typename T, typename TimeOf>
void stableSortByTime(QList<T>& items, TimeOf timeOf)
{
    const auto earlier = [&](const T& a, const T& b) { return timeOf(a) < timeOf(b); };
    // Replies come in time order: a merge sort over them would still move every item many times.
    if (!std::is_sorted(items.cbegin(), items.cend(), earlier))
        std::stable_sort(items.begin(), items.end(), earlier);
}

/// The members of the reply on the way to its records, and the records' list.
constexpr std::string_view recordsPath[] = {"data", "device_records_geojson", "features"};

/// One item of the records' list.
AssetHistoryRecord recordOf(const WireValue& feature)
{
    // The kind is checked before the member is asked for, so an item that is no object ends in the
    // same format error as one with a wrong type. Reader::item() and the ahead reader both catch
    // that error type.
    const std::optional<WireValue> type =
        feature.kind() == WireValue::Kind::object ? feature.member("type") : std::nullopt;
    if (!type || type->kind() != WireValue::Kind::text || type->text() != "Feature")
        throw LiveMapFormatError(QStringLiteral("Unexpected asset history record."));
    return AssetHistoryRecord::fromFeature(feature);
}

QList<AssetHistoryCanRecord> readCanRecords(const WireValue& value)
{
    // Gathered first and made on a few threads: a long history has hundreds of thousands.
    std::vector<std::pair<QString, WireValue>> items;
    // An object names its records by member name, an array by position ("0", "1" and so on). A
    // value of another kind leaves the list empty, which is no error.
    if (value.kind() == WireValue::Kind::object) {
        value.forEachMember([&](std::string_view name, const WireValue& item) { items.emplace_back(jsonQString(name), item); });
    } else if (value.kind() == WireValue::Kind::array) {
        int index = 0;
        value.forEachItem([&](const WireValue& item) { items.emplace_back(QString::number(index++), item); });
    }
    // One slot for each item lets the threads write without sharing an element, and keeps the
    // reply's order whichever chunk ends first. Items that make no record leave their slot empty
    // and are dropped below.
    std::vector<std::optional<AssetHistoryCanRecord>> made(items.size());
    AssetHistoryCanStoreBuilder store;
    forEachChunk(items.size(), 256, 5, [&](std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i)
            made[i] = AssetHistoryCanRecord::fromWire(items[i].second, items[i].first, store);
    });
    QList<AssetHistoryCanRecord> out;
    for (std::optional<AssetHistoryCanRecord>& record : made)
        if (record)
            out.append(std::move(*record));
    // gaugeStateAt() stops at the first CAN record past its time, so this list must be sorted.
    stableSortByTime(out, [](const AssetHistoryCanRecord& r) { return r.time; });
    return out;
}

QList<AssetHistoryOperatorEvent> readOperatorEvents(const WireValue& value)
{
    QList<AssetHistoryOperatorEvent> out;
    if (value.kind() != WireValue::Kind::array)
        return out;
    // Items that are no objects, or whose time cannot be read, are dropped without an error. Every
    // event that stays has a time, which the sort below dereferences unchecked.
    value.forEachItem([&out](WireValue item) {
        if (item.kind() != WireValue::Kind::object)
            return;
        const Json event = item.toJson();
        if (const std::optional<HistoryTimeUs> time = timestamp(jsonMember(event, "time")))
            out.append(AssetHistoryOperatorEvent::fromMap(event, true, time));
    });
    stableSortByTime(out, [](const AssetHistoryOperatorEvent& e) { return *e.time; });
    return out;
}

} // namespace

// ---- operators, the logbook and idle settings ----------------------------------

QString AssetHistoryOperatorEvent::identity() const
{
    // The platform's id is the whole key when there is one. Otherwise the key is a JSON array of
    // the fields, whose quoting keeps a separator inside a name from making two different events
    // look alike.
    if (id)
        return *id;
    Json key = Json::array();
    key.push_back(source.toStdString());
    // The microseconds below the millisecond are passed beside the date-time, which holds
    // milliseconds only. Adding 1000 before the second remainder keeps the part within 0..999 for
    // times before the epoch: 1'234'567 gives 567, and -1 gives 999 rather than -1.
    key.push_back(time ? Json(isoUtcText(historyDateTime(*time), int(((*time % 1000) + 1000) % 1000)).toStdString())
                       : Json(nullptr));
    key.push_back(name.toStdString());
    key.push_back(registered);
    key.push_back(websiteUserId ? Json(websiteUserId->toStdString()) : Json(nullptr));
    return QString::fromUtf8(encodeJson(key));
}

bool AssetHistoryOperatorEvent::matches(const AssetHistoryOperatorEvent& other) const
{
    // Two ids decide alone, even if the other fields differ. When either side has none, both
    // events need a time and the fields are compared instead.
    if (id && other.id)
        return *id == *other.id;
    if (!time || !other.time)
        return false;
    // Website users rule a match out only when both are known and differ; an event without one can
    // still match an event that has it.
    if (websiteUserId && other.websiteUserId && *websiteUserId != *other.websiteUserId)
        return false;
    return source == other.source && *time == *other.time && name == other.name && registered == other.registered;
}

// Builds an event from either kind of object. The time is handed in rather than read here, because
// readOperatorEvents() has already parsed it to decide whether the event is kept, while a snapshot
// may go without one.
AssetHistoryOperatorEvent AssetHistoryOperatorEvent::fromMap(const Json& object, bool decodeHtml,
                                                             std::optional<HistoryTimeUs> time)
{
    AssetHistoryOperatorEvent event;
    const std::optional<QString> name = stringOf(jsonMember(object, "name"));
    event.name = name.value_or(QStringLiteral("Unknown operator"));
    if (name && decodeHtml)
        event.name = htmlText(*name);
    // Tested after decoding, since a name made only of markup or of blanks can turn out empty just
    // then.
    if (event.name.trimmed().isEmpty())
        event.name = QStringLiteral("Unknown operator");

    // Both spellings of a source are brought to one before anything else reads it: the id's prefix
    // and the pre-start fields below are compared with the short form. An unknown source is kept
    // as it came.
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
        // An id is kept only when its prefix agrees with the source. With source "pre_start", the
        // id "prestart:42" stays, while "driverid:42" is dropped and identity() falls back to the
        // fields.
        if (match.hasMatch() && match.captured(1) == event.source) {
            const Json number(match.captured(2).toStdString());
            if (operatorIdentifier(&number))
                event.id = *id;
        }
    }

    const bool prestart = event.source == u"prestart";
    if (prestart)
        event.preStartStatus = textOf(jsonMember(object, "pre_start_status"));
    const Json* answers = jsonMember(object, "answers_available");
    // Answers count as unavailable on an explicit false or a status of "0". A missing
    // answers_available does not block them, and an absent status compares unequal to "0".
    const bool unavailable =
        (answers && answers->is_boolean() && !answers->get<bool>()) || event.preStartStatus == u"0";
    // prestartId is therefore set only for a pre-start whose answers are not ruled out; a driver
    // id sign-in leaves it empty even if the object carries one.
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

// A missing or blank name gives no operator at all, so fromMap()'s "Unknown operator" fallback
// does not show up for a summary. The name is taken as plain text, without HTML decoding, and the
// time may be absent.
std::optional<AssetHistoryOperatorEvent> AssetHistoryOperatorEvent::fromSnapshot(const Json& object)
{
    if (!object.is_object() || object.empty())
        return std::nullopt;
    const std::optional<QString> name = stringOf(jsonMember(object, "name"));
    if (!name || name->trimmed().isEmpty())
        return std::nullopt;
    return fromMap(object, false, timestamp(jsonMember(object, "time")));
}

// Each setting falls back by itself: a missing, unreadable, zero or negative value keeps the
// default of 50 m or 5 minutes without disturbing the other one.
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
    // Read from the raw object on each call; only the two bounds are parsed ahead, for matching.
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

std::optional<AssetHistoryLogbookTrip> AssetHistoryLogbookTrip::fromJson(const Json& object)
{
    if (!object.is_object())
        return std::nullopt;
    const std::optional<HistoryTimeUs> start = timestamp(jsonMember(object, "start"));
    const std::optional<HistoryTimeUs> end = timestamp(jsonMember(object, "end"));
    // An entry that starts and ends at the same instant is accepted; only reversed bounds are
    // refused.
    if (!start || !end || *end < *start)
        return std::nullopt;
    return AssetHistoryLogbookTrip{object, *start, *end};
}

AssetHistoryLogbook AssetHistoryLogbook::fromJson(const Json* value)
{
    AssetHistoryLogbook logbook;
    if (!value || !value->is_object())
        return logbook;
    logbook.enrolled = isTrue(jsonMember(*value, "enrolled"));
    // A trip that cannot be read is left out and the others are kept in their order, so one bad
    // entry does not lose the logbook.
    if (const Json* trips = jsonMember(*value, "trips"); trips && trips->is_array())
        for (const Json& trip : *trips)
            if (std::optional<AssetHistoryLogbookTrip> read = AssetHistoryLogbookTrip::fromJson(trip))
                logbook.trips.append(std::move(*read));
    return logbook;
}

// The pointer returned leads into this logbook's own list, so it must not outlive the logbook or a
// change to its trips.
const AssetHistoryLogbookTrip* AssetHistoryLogbook::forTrip(const AssetHistoryTrip& trip) const
{
    if (!enrolled)
        return nullptr;
    const HistoryTimeUs start = trip.startTime();
    const HistoryTimeUs end = trip.endTime();
    const AssetHistoryLogbookTrip* best = nullptr;
    HistoryTimeUs bestOverlap = std::numeric_limits<HistoryTimeUs>::min();
    for (const AssetHistoryLogbookTrip& entry : trips) {
        // An entry exactly 90 seconds away is already outside, as both comparisons include
        // equality.
        if (entry.end <= start - logbookMarginUs || entry.start >= end + logbookMarginUs)
            continue;
        // The overlap is negative for an entry that lies in the margin without touching the trip.
        // For a trip from 1000 s to 1600 s, an entry from 1650 s to 1700 s gives 1600 - 1650 = -50
        // s: it is still a candidate, but any entry that really overlaps beats it. On a tie the
        // earlier entry in the list stays.
        const HistoryTimeUs overlap = std::min(entry.end, end) - std::max(entry.start, start);
        if (!best || overlap > bestOverlap) {
            best = &entry;
            bestOverlap = overlap;
        }
    }
    return best;
}

// ---- the history -----------------------------------------------------------------------------

/// The history's one array of records and the places of its positioned ones: every cut reads
/// them where they lie.
struct AssetHistory::Store
{
    QList<AssetHistoryRecord> records;
    // Indexes into records, in rising order. They are taken after the sort, and spans are given a
    // pointer to this array, so it must not grow once a span has been made.
    std::vector<qsizetype> positioned;
};

struct AssetHistory::Data
{
    // Never null, even for an empty history, so the accessors can go through it unchecked.
    std::shared_ptr<const Store> store = std::make_shared<const Store>();
    AssetHistoryRecordSpan positionedRecords;
    QList<AssetHistoryTrip> trips;
    QList<AssetHistoryTrip> summaryTrips;
    QList<AssetHistoryStop> stops;
    QList<AssetHistoryCanRecord> canRecords;
    QList<AssetHistoryOperatorEvent> operatorEvents;
    AssetHistoryIdleSettings idleSettings;
    AssetHistoryLogbook logbook;

    // The one part filled in after construction. Mutable because every handle holds Data as const;
    // route() fills it under the flag.
    mutable std::once_flag routeOnce;
    mutable std::unique_ptr<const HistoryRouteGeometry> route;
};

/// A reply read as its members come, the records one by one. A record's fault waits for the
/// end of the text, so that a fault in the JSON itself is still the one told, and for the
/// checks of the list's own object, which come first as they did when the whole tree was read.
class AssetHistory::Reader
{
public:
    // Levels count the steps along recordsPath: level 1 holds the members of "data", level 2 those
    // of "device_records_geojson". Members that are not named here are ignored.
    void member(int level, std::string_view name, const WireValue& value)
    {
        if (level == 1) {
            if (name == "device_records_geojson") {
                // Not an object: only an empty list stands for no records.
                bool empty = value.kind() == WireValue::Kind::array;
                if (empty)
                    value.forEachItem([&empty](const WireValue&) { empty = false; });
                (empty ? m_emptyList : m_badList) = true;
            } else if (name == "canbus_records") {
                m_canRecords = readCanRecords(value);
            } else if (name == "operator_events") {
                m_operatorEvents = readOperatorEvents(value);
            } else if (name == "idle_settings") {
                m_idleSettings = value.toJson();
            } else if (name == "logbook") {
                // Logbook and idle settings are kept as Json and interpreted in finish(), after
                // the reply has passed its shape checks.
                m_logbook = value.toJson();
            }
        } else if (level == 2) {
            if (name == "type")
                m_collection = value.kind() == WireValue::Kind::text && value.text() == "FeatureCollection";
            else if (name == "features")
                m_badList = true;
        }
    }

    // Must run before takeAhead() and item(), which write through the m_slots set here. The list
    // must not grow afterwards, or that pointer would dangle.
    void count(qsizetype count)
    {
        m_features = true;
        // A long history's records take hundreds of megabytes: their pages are first touched
        // on a few threads, which is most of what making them costs.
        m_records.reserve(count);
        char* const room = reinterpret_cast<char*>(m_records.data());
        forEachChunk(std::size_t(count) * sizeof(AssetHistoryRecord), std::size_t(4) << 20, 3,
                     [room](std::size_t first, std::size_t end) { std::memset(room + first, 0, end - first); });
        m_records.resize(count);
        // Taken once, on one thread: a non-const QList access checks for sharing each time, which
        // the threads filling the slots avoid by using the plain pointer.
        m_slots = m_records.data();
    }

    /// The records `ahead` read, the first `count` of the list, moved into their places.
    void takeAhead(AssetHistoryAhead& ahead, qsizetype count)
    {
        auto& blocks = ahead.m_blocks;
        forEachChunk(blocks.size(), 16, 3, [&](std::size_t first, std::size_t end) {
            for (std::size_t b = first; b < end; ++b) {
                AssetHistoryAhead::Block& block = blocks[b];
                // The blocks may reach past the records that count as read. With count 120, a
                // block of 50 starting at 100 gives 20 records, and one starting at 150 gives -30,
                // so its loop does not run.
                const qsizetype taken = std::min(block.count, count - block.first);
                for (qsizetype i = 0; i < taken; ++i)
                    m_slots[block.first + i] = std::move((*block.records)[std::size_t(i)]);
                // Swapping with an empty vector gives the block's memory back at once, so a long
                // history is not held twice until the end.
                if (taken > 0)
                    std::vector<AssetHistoryRecord>().swap(*block.records);
            }
        });
    }

    /// Called from several threads at once, each for a place of its own.
    void item(qsizetype index, const WireValue& feature)
    {
        // Records after a known fault are not worth making, since finish() will throw anyway.
        // Earlier ones are still read, because one of them may hold the fault that has to be told.
        if (index > m_firstFault.load())
            return;
        try {
            m_slots[index] = recordOf(feature);
        } catch (const LiveMapFormatError&) {
            const std::lock_guard lock(m_faultMutex);
            // Checked again under the lock, as another thread may have stored an earlier fault
            // meanwhile. If record 7 fails and then record 3, 3 replaces 7, so the error told is
            // the first in list order and does not depend on thread timing.
            if (index < m_firstFault.load()) {
                m_firstFault.store(index);
                m_recordFault = std::current_exception();
            }
        }
    }

    // Moves the collected parts out, so it is called once, after all items have been read.
    AssetHistory finish()
    {
        // An empty list in place of the collection is a valid history without records. Otherwise
        // both the feature list and the "FeatureCollection" type must have come.
        if (m_badList || (!m_emptyList && (!m_features || !m_collection)))
            unexpectedData();
        if (m_recordFault)
            std::rethrow_exception(m_recordFault);
        // Everything below relies on this order: the positioned indexes, the cuts, and the binary
        // search in tripForWindow(). It must come before the indexes are collected.
        stableSortByTime(m_records, [](const AssetHistoryRecord& r) { return r.time; });

        auto store = std::make_shared<Store>();
        store->records = std::move(m_records);
        const QList<AssetHistoryRecord>& records = store->records;
        for (qsizetype i = 0; i < records.size(); ++i)
            if (records.at(i).hasPosition())
                store->positioned.push_back(i);

        auto d = std::make_shared<Data>();
        d->store = store;
        d->canRecords = std::move(m_canRecords);
        d->operatorEvents = std::move(m_operatorEvents);
        d->idleSettings = AssetHistoryIdleSettings::fromJson(m_idleSettings ? &*m_idleSettings : nullptr);
        d->logbook = AssetHistoryLogbook::fromJson(m_logbook ? &*m_logbook : nullptr);
        // Set, like the idle settings above, before the cuts start, because the trips and the
        // stops read it from other threads.
        d->positionedRecords = AssetHistoryRecordSpan(store, records.constData(), store->positioned.data(), 0,
                                                      qsizetype(store->positioned.size()));
        // No index array here: the span is then a plain run of neighbouring records, from 0 for
        // the full count.
        const AssetHistoryRecordSpan all(store, records.constData(), nullptr, 0, records.size());
        // The three cuts read the records only: made side by side.
        forEachChunk(3, 1, 2, [&](std::size_t first, std::size_t end) {
            // Each cut writes a different member of Data, so the threads share no output. Stops
            // need the radius and minutes of the idle settings, summary trips read all records,
            // and the other two only the positioned ones.
            for (std::size_t cut = first; cut < end; ++cut) {
                if (cut == 0)
                    d->trips = asset_history_cuts::combinedTrips(d->positionedRecords);
                else if (cut == 1)
                    d->summaryTrips = asset_history_cuts::summaryTrips(all);
                else
                    d->stops = asset_history_cuts::stops(d->positionedRecords, d->idleSettings.radiusMetres,
                                                         d->idleSettings.minMinutes);
            }
        });
        return AssetHistory(std::move(d));
    }

private:
    QList<AssetHistoryRecord> m_records;
    AssetHistoryRecord* m_slots = nullptr;
    bool m_features = false;   // the list of features came
    bool m_collection = false; // its object said it is a feature collection
    bool m_emptyList = false;  // the records came as an empty list
    bool m_badList = false;    // they came as anything else
    std::mutex m_faultMutex;
    std::atomic<qsizetype> m_firstFault = std::numeric_limits<qsizetype>::max();
    std::exception_ptr m_recordFault; // of the first record at fault
    QList<AssetHistoryCanRecord> m_canRecords;
    QList<AssetHistoryOperatorEvent> m_operatorEvents;
    std::optional<Json> m_idleSettings;
    std::optional<Json> m_logbook;
};

AssetHistory::AssetHistory()
    : m_data(std::make_shared<const Data>())
{ }

AssetHistory::AssetHistory(std::shared_ptr<const Data> data)
    : m_data(std::move(data))
{ }

// Goes through the same Reader as the byte versions, so both give the same checks and errors about
// the records. A reply without the records' list fails in finish().
AssetHistory AssetHistory::fromJson(const Json& reply)
{
    Reader reader;
    readJsonList(
        reply, recordsPath,
        [&reader](int level, std::string_view name, const WireValue& value) { reader.member(level, name, value); },
        [&reader](qsizetype count) { reader.count(count); },
        [&reader](qsizetype index, const WireValue& item) { reader.item(index, item); });
    return reader.finish();
}

// Empties the blocks of `ahead` into the result, so an ahead object serves one reply only.
AssetHistory AssetHistory::fromBytes(QByteArrayView bytes, AssetHistoryAhead& ahead)
{
    Reader reader;
    const bool object = readWireList(
        bytes, recordsPath,
        [&reader](int level, std::string_view name, const WireValue& value) { reader.member(level, name, value); },
        [&reader](qsizetype count) { reader.count(count); },
        [&reader](qsizetype index, const WireValue& item) { reader.item(index, item); }, ahead.m_reader,
        [&reader, &ahead](qsizetype count) { reader.takeAhead(ahead, count); });
    // Told before finish(), which would otherwise report the missing records instead of the real
    // cause.
    if (!object)
        throw JsonDecodeError("The history reply is not a JSON object.");
    return reader.finish();
}

AssetHistoryAhead::AssetHistoryAhead()
    : m_reader(std::vector<std::string>(std::begin(recordsPath), std::end(recordsPath)),
               [this](qsizetype first, qsizetype count) -> WireListAhead::Item {
                   Block& block = m_blocks.emplace_back();
                   block.first = first;
                   block.count = count;
                   block.records = std::make_shared<std::vector<AssetHistoryRecord>>();
                   // The closure holds the record vector itself, not the Block: m_blocks can
                   // reallocate when a later chunk is listed, while this one is still being filled
                   // on another thread.
                   return [records = block.records, first, count](qsizetype index, const WireValue& feature) {
                       if (records->empty())
                           records->resize(std::size_t(count));
                       // The index counts over the whole list, the slot within the chunk: with
                       // first 256, item 260 goes to slot 4.
                       try {
                           (*records)[index - first] = recordOf(feature);
                           return true;
                       } catch (const LiveMapFormatError&) {
                           // The exception is not kept here. Reader::item() is the one place that
                           // stores a record's fault for finish() to throw.
                           return false;
                       }
                   };
               })
{ }

AssetHistoryAhead::~AssetHistoryAhead()
{
    // The reading threads write into the blocks: they end first.
    m_reader.stop();
}

AssetHistory AssetHistory::fromBytes(QByteArrayView bytes)
{
    Reader reader;
    const bool object = readWireList(
        bytes, recordsPath,
        [&reader](int level, std::string_view name, const WireValue& value) { reader.member(level, name, value); },
        [&reader](qsizetype count) { reader.count(count); },
        [&reader](qsizetype index, const WireValue& item) { reader.item(index, item); });
    if (!object)
        throw JsonDecodeError("The history reply is not a JSON object.");
    return reader.finish();
}

// This and the accessors below return references into the shared data, which stay valid as long as
// some copy of this history holds it.
const QList<AssetHistoryRecord>& AssetHistory::records() const
{
    return m_data->store->records;
}

const AssetHistoryRecordSpan& AssetHistory::positionedRecords() const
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

const HistoryRouteGeometry& AssetHistory::route() const
{
    // Concurrent first calls wait for one computation. If it throws, the flag stays unset and the
    // next call tries again. The geometry's constructor must not call route() on the same history,
    // as it would wait for itself.
    std::call_once(m_data->routeOnce,
                   [this] { m_data->route = std::make_unique<const HistoryRouteGeometry>(*this); });
    return *m_data->route;
}

// Picks the latest sign-in at or before `time` within reach. For 20:00 with sign-ins at 07:00,
// 08:00 and 21:00, the first is 13 hours old and skipped, the second is exactly 12 hours old and
// still counts, and the third ends the loop.
std::optional<AssetHistoryOperatorEvent> AssetHistory::operatorAt(HistoryTimeUs time) const
{
    const AssetHistoryOperatorEvent* answer = nullptr;
    for (const AssetHistoryOperatorEvent& event : m_data->operatorEvents) {
        if (!event.time)
            continue;
        if (*event.time > time)
            break;
        if (time - *event.time > operatorReachUs)
            continue;
        // Strictly later, so of several sign-ins at the same instant the first in the reply's
        // order answers.
        if (!answer || *answer->time < *event.time)
            answer = &event;
    }
    if (!answer)
        return std::nullopt;
    return *answer;
}

std::optional<AssetHistoryOperatorEvent> AssetHistory::operatorForSummary(const Json& summary) const
{
    if (const Json* snapshot = summary.is_object() ? jsonMember(summary, "operator") : nullptr) {
        // An "operator" member that is present but no object means no operator; only a summary
        // without that member falls back to the sign-ins around its start.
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

std::optional<AssetHistoryTrip> AssetHistory::tripForWindow(HistoryTimeUs from, HistoryTimeUs to,
                                                            AssetHistoryTripType type) const
{
    if (to < from)
        return std::nullopt;
    const QList<AssetHistoryRecord>& records = m_data->store->records;
    // lower_bound finds the first record not before `from`, and upper_bound the first one after
    // `to`, so records exactly on either end are included.
    const auto first = std::lower_bound(records.cbegin(), records.cend(), from,
                                        [](const AssetHistoryRecord& r, HistoryTimeUs t) { return r.time < t; });
    const auto last = std::upper_bound(first, records.cend(), to,
                                       [](HistoryTimeUs t, const AssetHistoryRecord& r) { return t < r.time; });
    if (first == last)
        return std::nullopt;
    // Date-times hold milliseconds: floor the start and ceil the end, so the trip's bounds
    // never cut off a record with microseconds.
    const auto floorMs = [](HistoryTimeUs t) { return t - (((t % 1000) + 1000) % 1000); };
    // For example, a window from 1'234'567 to 2'000'001 becomes 1'234'000 to 2'001'000, while an
    // end of 2'000'000 is whole already and stays. Which records belong is decided by the exact
    // times above, not by the widened window.
    const HistoryTimeUs endMs = floorMs(to) == to ? to : floorMs(to) + 1000;
    return AssetHistoryTrip(AssetHistoryRecordSpan(m_data->store, records.constData(), nullptr, first - records.cbegin(),
                                                   last - first),
                            std::nullopt, type,
                            AssetHistoryWindow::range(historyDateTime(floorMs(from)), historyDateTime(endMs)));
}

// Rebuilds the state from the beginning on each call, so its cost grows with the records before
// `time`. A caller that moves forward can keep a state and add readings through
// mergeGaugeReading().
LiveGaugeState AssetHistory::gaugeStateAt(HistoryTimeUs time, const Json& assetData) const
{
    struct Candidate
    {
        HistoryTimeUs effective;
        qsizetype position;
    };
    const QList<AssetHistoryRecord>& records = m_data->store->records;
    const QList<AssetHistoryCanRecord>& can = m_data->canRecords;
    QList<Candidate> candidates;
    // The list is sorted by `time`, which ends the loop, but a reading takes effect at its device
    // time. That can differ, so it is checked separately and does not end the loop.
    for (qsizetype i = 0; i < records.size() && records.at(i).time <= time; ++i)
        if (records.at(i).deviceTime() <= time)
            candidates.append({records.at(i).deviceTime(), i});
    // CAN positions follow on from the records': with 100 records, CAN record 3 becomes 103.
    // mergeGaugeReading() undoes this offset.
    for (qsizetype i = 0; i < can.size() && can.at(i).time <= time; ++i)
        candidates.append({can.at(i).time, records.size() + i});
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        // Later merges come on top of earlier ones, so ties need a fixed order: at equal times a
        // record goes before a CAN record, and each kind keeps its list order. No two candidates
        // share a position, so an unstable sort gives one result.
        return a.effective != b.effective ? a.effective < b.effective : a.position < b.position;
    });

    const Json* inputs = assetData.is_object() ? jsonMember(assetData, "analogue_inputs") : nullptr;
    LiveGaugeState state;
    for (const Candidate& candidate : std::as_const(candidates))
        mergeGaugeReading(state, candidate.position, inputs);
    return state;
}

void AssetHistory::mergeGaugeReading(LiveGaugeState& state, qsizetype position, const Json* analogueInputs) const
{
    const QList<AssetHistoryRecord>& records = m_data->store->records;
    // The position must be below the records and CAN records together; it is not checked against
    // that sum here.
    if (position >= records.size()) {
        state.mergeCanPayload(m_data->canRecords.at(position - records.size()).asGaugePayload());
        return;
    }
    Json update = Json::object();
    // The asset's input descriptions go along with every record, as an explicit null when there
    // are none, so each update has the same two members.
    update["analogue_inputs"] = analogueInputs ? *analogueInputs : Json(nullptr);
    update["location"] = records.at(position).properties();
    state.mergeAssetMap(update);
}

} // namespace vantorel
