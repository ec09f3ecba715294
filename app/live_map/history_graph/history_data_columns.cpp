/*
 * Turns the fields of history records into table columns and sorts records by one of them. A
 * column is either built in, with a fixed id, or raw, with a key path into a record's properties
 * that its id encodes reversibly. Every value passes through HistoryDataSortValue, whose kind says
 * which member holds it, so numbers, times, flags and texts in one column still have an order.
 * Single values come from historyDataSortValue(), while historyDataSortedOrder() packs the same
 * values into integer keys and byte buffers, chunk by chunk, before sorting. Those packed keys
 * must order as historyDataCompare() orders the values they stand for.
 */
#include "live_map/history_graph/history_data_columns.h"

#include "core/iso_date_time.h"
#include "core/json.h"
#include "core/validation.h"
#include "live_map/history_replay/history_csv_export.h"
#include "live_map/history_replay/history_properties_scan.h"
#include "core/pool_chunks.h"

#include <QHash>
#include <QSet>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <bit>
#include <string_view>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstring>
#include <cmath>
#include <numeric>

namespace vantorel {

namespace {

// Bounds both the paths accepted from an id and the depth historyDataColumns() descends to, so a
// listed column does not fail historyDataColumnFromId() for having too many keys.
constexpr int maxPathKeys = 64;
constexpr int maxRawIdLength = 16384;
const QString rawPrefix = QStringLiteral("raw:");

using Kind = HistoryDataSortValue::Kind;

HistoryDataSortValue none()
{
    return {};
}

HistoryDataSortValue number(double value)
{
    HistoryDataSortValue v;
    v.kind = Kind::number;
    v.number = value;
    return v;
}

HistoryDataSortValue dateTime(HistoryTimeUs time)
{
    HistoryDataSortValue v;
    v.kind = Kind::dateTime;
    v.time = time;
    return v;
}

HistoryDataSortValue flag(bool value)
{
    HistoryDataSortValue v;
    v.kind = Kind::flag;
    v.flag = value;
    return v;
}

HistoryDataSortValue text(QString value)
{
    HistoryDataSortValue v;
    v.kind = Kind::text;
    v.text = std::move(value);
    return v;
}

// Each key is written as a JSON string in brackets, so the path a, b gives Raw: ["a"]["b"] and a
// key holding brackets or quotes stays readable.
HistoryDataColumn rawColumn(const QStringList& path)
{
    QString label = QStringLiteral("Raw: ");
    for (const QString& key : path)
        label += u'[' + jsonQString(Json(key.toStdString()).dump()) + u']';
    return {historyDataRawColumnId(path), label, 180, 100, path};
}

// The result points into `properties` and lives only as long as it does. An empty path gives
// `properties` itself; a missing key, or a step into something that is not an object, gives null.
const Json* rawValue(const Json& properties, const QStringList& path)
{
    const Json* current = &properties;
    for (const QString& key : path) {
        if (!current->is_object())
            return nullptr;
        const auto found = current->find(key.toStdString());
        if (found == current->end())
            return nullptr;
        current = &*found;
    }
    return current;
}

HistoryDataSortValue deviceTime(const Json& properties)
{
    const auto found = properties.find("record_time_device");
    if (found == properties.end() || !found->is_string() || found->get_ref<const std::string&>().empty())
        return none();
    QString value = jsonQString(found->get<std::string>());
    // A zone is Z or a signed offset with or without its colon, at the very end. A text ending in
    // 10:00:00 gets a Z and is read as UTC; one ending in 10:00:00+02:00 is left as it is.
    static const QRegularExpression zone = validation::wholeStringPattern(
        QStringLiteral(".*(Z|[+-]\\d\\d:?\\d\\d)"), QRegularExpression::DotMatchesEverythingOption);
    if (!zone.match(value).hasMatch())
        value += u'Z';
    const std::optional<IsoDateTime> parsed = parseIsoDateTime(value);
    if (!parsed)
        return none();
    return dateTime(historyTime(parsed->time) + parsed->microsecond);
}

// Only a JSON true or false counts. A 1 or the string "true" gives no value, just as a missing key
// does.
HistoryDataSortValue reportedFlag(const Json& properties, const char* key)
{
    const auto found = properties.find(key);
    return found != properties.end() && found->is_boolean() ? flag(found->get<bool>()) : none();
}

// The order between kinds when a column mixes them: numbers, then times, then flags, then texts.
// put() in historyDataSortedOrder() writes the same ranks as literals, so the two must change
// together.
int kindRank(Kind kind)
{
    switch (kind) {
    case Kind::number:
        return 0;
    case Kind::dateTime:
        return 1;
    case Kind::flag:
        return 2;
    case Kind::text:
    case Kind::none:
        break;
    }
    return 3;
}

} // namespace

namespace history_data_columns {

// Null, a missing value and a number that is not finite give no value. Arrays and objects are
// ordered by their JSON text.
HistoryDataSortValue sortable(const Json* value)
{
    if (!value || value->is_null())
        return none();
    if (value->is_number()) {
        const double n = value->get<double>();
        return std::isfinite(n) ? number(n) : none();
    }
    if (value->is_boolean())
        return flag(value->get<bool>());
    if (value->is_string()) {
        const QString s = jsonQString(value->get<std::string>());
        // Strings that spell a decimal number sort as numbers, so "9" comes before "10" and " 1.50
        // " equals 1.5. The whole string must match: "12 km" stays a text.
        static const QRegularExpression numeric =
            validation::wholeStringPattern(QStringLiteral("\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*"));
        if (numeric.match(s).hasMatch()) {
            const double n = s.trimmed().toDouble();
            // A matching string can still exceed the range of a double, as "1e999" does; it then
            // stays a text.
            if (std::isfinite(n))
                return number(n);
        }
        return text(s);
    }
    return text(jsonQString(value->dump()));
}

const Json* rawValue(const Json& properties, const QStringList& path)
{
    // The qualification is needed: the bare name would find this function itself and recurse
    // without end.
    return vantorel::rawValue(properties, path);
}

std::optional<HistoryTimeUs> measuredDeviceTime(const Json& properties)
{
    // Uses the same reading as the device time column, so both agree on what counts as a valid
    // time and on the zone assumed.
    const HistoryDataSortValue value = deviceTime(properties);
    return value.kind == Kind::dateTime ? std::optional(value.time) : std::nullopt;
}

} // namespace history_data_columns

const QList<HistoryDataColumn>& historyDataBuiltInColumns()
{
    // The ids are the link to the code that reads the values: one that historyDataSortValue() does
    // not know gives no value for any record. The empty last member, the raw path, is what tells
    // these columns from raw ones.
    static const QList<HistoryDataColumn> columns{
        {QStringLiteral("time"), QStringLiteral("Time (GPS/display)"), 180, 150, std::nullopt},
        {QStringLiteral("speed"), QStringLiteral("Speed"), 94, 80, std::nullopt},
        {QStringLiteral("event"), QStringLiteral("Event"), 190, 110, std::nullopt},
        {QStringLiteral("address"), QStringLiteral("Address"), 250, 140, std::nullopt},
        {QStringLiteral("coordinates"), QStringLiteral("Coordinates"), 220, 180, std::nullopt},
        {QStringLiteral("id"), QStringLiteral("Record ID"), 140, 90, std::nullopt},
        {QStringLiteral("deviceTime"), QStringLiteral("Device time (measured)"), 190, 150, std::nullopt},
        {QStringLiteral("ignition"), QStringLiteral("Ignition (reported)"), 150, 110, std::nullopt},
        {QStringLiteral("movement"), QStringLiteral("Movement (reported)"), 160, 110, std::nullopt},
        {QStringLiteral("hasGps"), QStringLiteral("GPS fix"), 130, 100, std::nullopt},
        {QStringLiteral("latitude"), QStringLiteral("Latitude"), 150, 100, std::nullopt},
        {QStringLiteral("longitude"), QStringLiteral("Longitude"), 150, 100, std::nullopt},
    };
    return columns;
}

QString historyDataRawColumnId(const QStringList& path)
{
    // The path is dumped as a JSON array and then encoded, so keys may hold any separator without
    // ambiguity. The path with the single key a becomes ["a"], and the id raw:WyJhIl0.
    Json keys = Json::array();
    for (const QString& key : path)
        keys.push_back(key.toStdString());
    const QByteArray encoded = QByteArray::fromStdString(keys.dump()).toBase64(QByteArray::Base64UrlEncoding
                                                                               | QByteArray::OmitTrailingEquals);
    return rawPrefix + QString::fromLatin1(encoded);
}

std::optional<HistoryDataColumn> historyDataColumnFromId(const QString& id)
{
    for (const HistoryDataColumn& column : historyDataBuiltInColumns())
        if (column.id == id)
            return column;
    // Ids are treated as untrusted input: the length is checked before decoding, bad base64 and
    // bad JSON give nullopt instead of an exception, and an empty, overlong or non-string path is
    // refused.
    if (!id.startsWith(rawPrefix) || id.size() > maxRawIdLength)
        return std::nullopt;
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        id.mid(rawPrefix.size()).toLatin1(),
        QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const Json keys = Json::parse(decoded.decoded.toStdString(), nullptr, false);
    if (keys.is_discarded() || !keys.is_array() || keys.empty() || keys.size() > std::size_t(maxPathKeys))
        return std::nullopt;
    QStringList path;
    for (const Json& key : keys) {
        if (!key.is_string())
            return std::nullopt;
        path.append(jsonQString(key.get<std::string>()));
    }
    // Only the canonical form names a column.
    if (historyDataRawColumnId(path) != id)
        return std::nullopt;
    return rawColumn(path);
}

QList<HistoryDataColumn> historyDataColumns(const AssetHistory& history)
{
    // Key paths read from each record's properties text in place, as their keys' bytes joined
    // by a zero byte; each run of records keeps the paths in the order it first meets them, and
    // the runs are put together in record order.
    using history_properties::forEachMember;
    const QList<AssetHistoryRecord>& records = history.records();
    constexpr std::size_t chunkSize = 4096;
    struct Run
    {
        QSet<QByteArray> seen;
        QList<QByteArray> order;
    };
    // One run per chunk, rounded up: 10000 records make 3 runs. Each chunk writes only to
    // runs[first / chunkSize], so the runs need no lock.
    std::vector<Run> runs((std::size_t(records.size()) + chunkSize - 1) / chunkSize);
    forEachChunk(std::size_t(records.size()), chunkSize, 3, [&](std::size_t first, std::size_t end) {
        Run& run = runs[first / chunkSize];
        // A record mostly repeats the keys of the one before in the same order: while it does,
        // its paths were seen already and are neither built nor looked up.
        struct Place
        {
            int depth;
            QByteArray key;
        };
        // The keys of the previous record with their depths, in reading order. That sequence fixes
        // every path, and each entry's path is already in run.seen, which is why a matching member
        // can be skipped. It starts empty for each run, so the run's first record writes out all
        // its paths.
        std::vector<Place> places;
        std::size_t at = 0;
        bool same = true;
        // The keys from the top down to the member read; its path is written out only when it
        // may be new.
        std::vector<QByteArrayView> keys;
        QByteArray path;
        const auto collect = [&](const auto& self, QByteArrayView text, int depth) -> void {
            forEachMember(text, [&](QByteArrayView key, QByteArrayView value) {
                keys.push_back(key);
                if (same && at < places.size() && places[at].depth == depth && places[at].key.size() == key.size()
                    && std::memcmp(places[at].key.constData(), key.data(), std::size_t(key.size())) == 0) {
                    ++at;
                } else {
                    if (same) {
                        // The first difference cuts the remembered keys here, and the rest of the
                        // record is appended as the pattern for the next one. After a, b, c, a
                        // record with a, c matches a, cuts the list to a and appends c.
                        same = false;
                        places.resize(at);
                    }
                    places.push_back({depth, key.toByteArray()});
                    path.clear();
                    for (std::size_t k = 0; k < keys.size(); ++k) {
                        // Strict JSON allows no bare zero byte inside a string, so the separator
                        // cannot be mistaken for part of a key.
                        if (k > 0)
                            path.append('\0');
                        path.append(keys[k]);
                    }
                    if (!run.seen.contains(path)) {
                        run.seen.insert(path);
                        run.order.append(path);
                    }
                }
                // An object gets a column of its own and its members get theirs: {"a":{"b":1}}
                // gives the paths a and a, b. Arrays are not entered, so objects inside them add
                // no paths.
                if (!value.isEmpty() && value.front() == '{' && depth + 1 < maxPathKeys)
                    self(self, value, depth + 1);
                keys.pop_back();
            });
        };
        for (std::size_t i = first; i < end; ++i) {
            at = 0;
            same = true;
            collect(collect, records[qsizetype(i)].propertiesText(), 0);
            // A record that ended early matched only the first `at` keys; the cut leaves `places`
            // holding exactly the record just read.
            if (same)
                places.resize(at);
        }
    });
    // A second check is needed because each run only knows its own paths, and the same path
    // usually turns up in several runs.
    QSet<QByteArray> seen;
    QList<HistoryDataColumn> raw;
    for (const Run& run : runs) {
        for (const QByteArray& path : run.order) {
            if (seen.contains(path))
                continue;
            seen.insert(path);
            QStringList keys;
            for (const QByteArray& key : path.split('\0')) {
                if (!key.contains('\\')) {
                    keys.append(jsonQString(std::string_view(key.constData(), std::size_t(key.size()))));
                    continue;
                }
                const Json decoded = Json::parse('"' + key.toStdString() + '"', nullptr, false);
                keys.append(decoded.is_string()
                                ? jsonQString(decoded.get<std::string>())
                                : jsonQString(std::string_view(key.constData(), std::size_t(key.size()))));
            }
            raw.append(rawColumn(keys));
        }
    }
    std::stable_sort(raw.begin(), raw.end(),
                     [](const HistoryDataColumn& a, const HistoryDataColumn& b) { return a.label < b.label; });
    return historyDataBuiltInColumns() + raw;
}

namespace {

/// A raw column's value in a record's properties text, its keys given as UTF-8; none when the
/// text may write a key with escapes (the caller reads the decoded properties then).
std::optional<HistoryDataSortValue> rawSortValue(const QByteArray& text, const std::vector<std::string>& keys)
{
    // The backslash test covers the whole text, values included, because it is cheaper than
    // finding out where the escape is. It means nullopt, "cannot tell", which differs from a none
    // value, "has no value".
    if (text.contains('\\'))
        return std::nullopt;
    QByteArrayView current(text);
    for (const std::string& key : keys) {
        const std::optional<QByteArrayView> found = history_properties::member(current, key);
        if (!found)
            return none();
        current = *found;
    }
    // A plain number is read as it lies; the text is strict JSON already.
    if (!current.isEmpty() && (std::isdigit(uchar(current.front())) || current.front() == '-')
        && !(current.front() == '-' && (current.size() < 2 || !std::isdigit(uchar(current[1]))))) {
        // from_chars() also accepts words such as inf, hence the test for a digit, or a minus and
        // a digit, before it. A number that leaves characters over or does not fit a double falls
        // through to the JSON decoder below.
        double n = 0;
        const auto [end, error] = std::from_chars(current.data(), current.data() + current.size(), n);
        if (error == std::errc() && end == current.data() + current.size())
            return std::isfinite(n) ? number(n) : none();
    }
    try {
        const Json value = decodeJson(current);
        return history_data_columns::sortable(&value);
    } catch (const JsonDecodeError&) {
        return none();
    }
}

std::vector<std::string> utf8Keys(const QStringList& path)
{
    std::vector<std::string> keys;
    for (const QString& key : path)
        keys.push_back(key.toStdString());
    return keys;
}

} // namespace

HistoryDataSortValue historyDataSortValue(const HistoryDataColumn& column, const AssetHistoryRecord& record)
{
    if (column.rawPath) {
        // The quick reading comes first; only when it cannot tell are the whole properties decoded
        // and the path followed with rawValue().
        if (std::optional<HistoryDataSortValue> value = rawSortValue(record.propertiesText(), utf8Keys(*column.rawPath)))
            return *value;
        const Json properties = record.properties();
        return history_data_columns::sortable(rawValue(properties, *column.rawPath));
    }
    const QString& id = column.id;
    if (id == u"time")
        return dateTime(record.time);
    if (id == u"speed")
        return record.speed ? number(*record.speed) : none();
    if (id == u"event") {
        const QString label = record.eventLabel();
        return label.isEmpty() ? none() : text(label);
    }
    if (id == u"address")
        return record.address() ? text(*record.address()) : none();
    // This is a text and is compared as one, without a numeric reading, so 10.5,3 sorts before
    // 9.5,3.
    if (id == u"coordinates")
        return record.hasPosition() ? text(history_csv::numberText(*record.latitude) + u','
                                           + history_csv::numberText(*record.longitude))
                                    : none();
    if (id == u"id") {
        if (!record.id)
            return none();
        // Goes through sortable() so that ids made of digits sort by value, 9 before 10, while
        // other ids sort as texts after them.
        const Json value(record.id->toStdString());
        return history_data_columns::sortable(&value);
    }
    if (id == u"hasGps")
        return flag(record.hasPosition());
    if (id == u"latitude")
        return record.hasPosition() ? number(*record.latitude) : none();
    if (id == u"longitude")
        return record.hasPosition() ? number(*record.longitude) : none();
    // One member read in place: a sort reads it for every record.
    const char* key = id == u"deviceTime" ? "record_time_device"
        : id == u"ignition"               ? "ignition_input_status"
        : id == u"movement"               ? "movement_trip_status"
                                          : nullptr;
    if (!key)
        return none();
    const std::optional<QByteArrayView> found = history_properties::member(record.propertiesText(), key);
    if (!found)
        return none();
    // The member is put back under its key because deviceTime() and reportedFlag() look it up by
    // name.
    Json properties = Json::object();
    try {
        properties[key] = decodeJson(*found);
    } catch (const JsonDecodeError&) {
        return none();
    }
    if (id == u"deviceTime")
        return deviceTime(properties);
    return reportedFlag(properties, key);
}

int historyDataCompare(const HistoryDataSortValue& a, const HistoryDataSortValue& b)
{
    // Values are compared only within one kind; two without a value are equal. Different kinds are
    // ordered by rank alone, so any number comes before any text.
    if (a.kind == b.kind) {
        switch (a.kind) {
        case Kind::number:
            return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
        case Kind::dateTime:
            return a.time < b.time ? -1 : (a.time > b.time ? 1 : 0);
        case Kind::flag:
            return int(a.flag) - int(b.flag);
        case Kind::text:
            return a.text.compare(b.text) < 0 ? -1 : (a.text == b.text ? 0 : 1);
        case Kind::none:
            return 0;
        }
    }
    return kindRank(a.kind) - kindRank(b.kind);
}

namespace {

/// The built-in column an id names, told once per sort rather than once per record.
enum class ColumnKind { time, speed, event, address, coordinates, id, deviceTime, ignition, movement, hasGps, latitude, longitude, raw, other };

ColumnKind columnKind(const HistoryDataColumn& column)
{
    // Tested before the table because raw ids are not in it. An id the table lacks becomes
    // `other`, which the sort hands to historyDataSortValue().
    if (column.rawPath)
        return ColumnKind::raw;
    static const QHash<QString, ColumnKind> kinds{
        {QStringLiteral("time"), ColumnKind::time},         {QStringLiteral("speed"), ColumnKind::speed},
        {QStringLiteral("event"), ColumnKind::event},       {QStringLiteral("address"), ColumnKind::address},
        {QStringLiteral("coordinates"), ColumnKind::coordinates}, {QStringLiteral("id"), ColumnKind::id},
        {QStringLiteral("deviceTime"), ColumnKind::deviceTime}, {QStringLiteral("ignition"), ColumnKind::ignition},
        {QStringLiteral("movement"), ColumnKind::movement}, {QStringLiteral("hasGps"), ColumnKind::hasGps},
        {QStringLiteral("latitude"), ColumnKind::latitude}, {QStringLiteral("longitude"), ColumnKind::longitude},
    };
    return kinds.value(column.id, ColumnKind::other);
}

/// A sort key made compact: its kind's rank (4 for none), an unsigned number whose order is the
/// key's order within the rank, and for a text its bytes in a run's buffer.
struct CompactKey
{
    quint64 order = 0;
    quint32 textStart = 0;
    quint32 textSize = 0;
    // A key that is never filled in therefore counts as having no value; the speed, position and
    // coordinates cases of the sort rely on this.
    quint8 rank = 4;
};

constexpr quint8 noneRank = 4;
constexpr quint8 textRank = 3;

/// Numbers in their order as unsigned integers; the two zeros are one.
quint64 orderOfNumber(double value)
{
    // Negative zero equals zero but has its sign bit set, and the mapping below would place it
    // before zero and break the tie.
    if (value == 0)
        value = 0;
    const quint64 bits = std::bit_cast<quint64>(value);
    // Positive numbers get the top bit, which lifts them above the negative ones; negative numbers
    // are inverted, so a larger magnitude gives a smaller integer. The leading hex digits of -2,
    // -1 and 1 become 3FFF, 400F and BFF0.
    return (bits >> 63) ? ~bits : bits | (quint64(1) << 63);
}

quint64 orderOfTime(HistoryTimeUs time)
{
    // Flipping the sign bit moves negative times below positive ones: -1 becomes 7FFF… and 0
    // becomes 8000….
    return quint64(time) ^ (quint64(1) << 63);
}

/// Each UTF-16 unit written on its own as UTF-8 writes it (one to three bytes): the bytes then
/// compare as QString::compare() compares the units, surrogates included.
void appendUnitBytes(QByteArray& out, QStringView text)
{
    // Real UTF-8 would order differently: a surrogate pair starts with F0 or more there, after
    // U+FF01 (EF BC 81), while its UTF-16 units come before FF01. Written unit by unit the pair
    // starts with ED and keeps the UTF-16 order.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out.append(char(u));
        } else if (u < 0x800) {
            out.append(char(0xC0 | (u >> 6)));
            out.append(char(0x80 | (u & 0x3F)));
        } else {
            out.append(char(0xE0 | (u >> 12)));
            out.append(char(0x80 | ((u >> 6) & 0x3F)));
            out.append(char(0x80 | (u & 0x3F)));
        }
    }
}

/// The first eight bytes of a text, big-endian, zeros after its end.
quint64 textPrefix(const char* bytes, quint32 size)
{
    // Comparing two prefixes as integers settles most pairs without touching the buffers: "ab"
    // becomes 6162000000000000. Equal prefixes prove nothing, since the texts may differ later or
    // only in length.
    quint64 prefix = 0;
    for (quint32 i = 0; i < 8; ++i)
        prefix = (prefix << 8) | (i < size ? uchar(bytes[i]) : 0);
    return prefix;
}

/// LSD radix sort of `order` by `keys[order[i]]`, a byte at a time, skipping the bytes every key
/// shares; stable, so equal keys keep their order.
void radixSort(std::vector<quint32>& order, const std::vector<quint64>& keys)
{
    // A bit that is the same in all keys is equal in `any` and `all`, so the XOR leaves just the
    // bits that vary. Keys of 0 and 1 need one pass instead of eight.
    quint64 any = 0, all = ~quint64(0);
    for (const quint32 i : order) {
        any |= keys[i];
        all &= keys[i];
    }
    std::vector<quint32> other(order.size());
    for (int shift = 0; shift < 64; shift += 8) {
        if ((((any ^ all) >> shift) & 0xFF) == 0)
            continue;
        // Counting one slot higher makes the running sum give each byte's first position. For the
        // bytes 5, 3, 5 the sum is 0 at slot 3 and 1 at slot 5, so the 3 goes to place 0 and the
        // fives to 1 and 2.
        std::array<std::size_t, 257> counts{};
        for (const quint32 i : order)
            ++counts[((keys[i] >> shift) & 0xFF) + 1];
        for (std::size_t b = 1; b < counts.size(); ++b)
            counts[b] += counts[b - 1];
        // Items are placed in their current order, which keeps each pass stable; the passes over
        // higher bytes depend on that to preserve the work of the lower ones.
        for (const quint32 i : order)
            other[counts[(keys[i] >> shift) & 0xFF]++] = i;
        order.swap(other);
    }
}

} // namespace

// Gives indexes into `records`, not records. Records with equal keys keep their record order in
// both directions.
QList<qsizetype> historyDataSortedOrder(const QList<AssetHistoryRecord>& records, const HistoryDataColumn& column,
                                       bool descending)
{
    // Every key made once, compactly, on a few threads; texts go to their run's buffer as bytes
    // that compare as the texts do.
    const std::size_t count = std::size_t(records.size());
    const ColumnKind kind = columnKind(column);
    const std::vector<std::string> rawKeys = column.rawPath ? utf8Keys(*column.rawPath) : std::vector<std::string>();
    std::vector<CompactKey> keys(count);
    constexpr std::size_t chunkSize = 2048;
    std::vector<QByteArray> texts((count + chunkSize - 1) / chunkSize);
    std::atomic<bool> anyText = false;
    forEachChunk(count, chunkSize, 3, [&](std::size_t first, std::size_t end) {
        // A chunk writes only its own buffer and its own stretch of `keys`; `anyText` is the one
        // variable the chunks share, hence atomic and set at most once per chunk.
        QByteArray& buffer = texts[first / chunkSize];
        bool hasText = false;
        const auto put = [&](CompactKey& key, const HistoryDataSortValue& value) {
            switch (value.kind) {
            case Kind::none:
                key.rank = noneRank;
                return;
            case Kind::number:
                key.rank = 0;
                key.order = orderOfNumber(value.number);
                return;
            case Kind::dateTime:
                key.rank = 1;
                key.order = orderOfTime(value.time);
                return;
            case Kind::flag:
                key.rank = 2;
                key.order = value.flag ? 1 : 0;
                return;
            case Kind::text:
                key.rank = textRank;
                // An offset rather than a pointer, because the buffer may move as later texts are
                // appended. Reading it back needs the same chunk's buffer, texts[i / chunkSize].
                key.textStart = quint32(buffer.size());
                appendUnitBytes(buffer, value.text);
                key.textSize = quint32(buffer.size()) - key.textStart;
                hasText = true;
                return;
            }
        };
        for (std::size_t i = first; i < end; ++i) {
            const AssetHistoryRecord& record = records[qsizetype(i)];
            CompactKey& key = keys[i];
            switch (kind) {
            case ColumnKind::time:
                key.rank = 1;
                key.order = orderOfTime(record.time);
                break;
            case ColumnKind::speed:
                if (record.speed) {
                    key.rank = 0;
                    key.order = orderOfNumber(*record.speed);
                }
                break;
            case ColumnKind::hasGps:
                key.rank = 2;
                key.order = record.hasPosition() ? 1 : 0;
                break;
            case ColumnKind::latitude:
            case ColumnKind::longitude:
                if (record.hasPosition()) {
                    key.rank = 0;
                    key.order = orderOfNumber(kind == ColumnKind::latitude ? *record.latitude : *record.longitude);
                }
                break;
            case ColumnKind::coordinates:
                // The text of both numbers, written straight as the bytes it is.
                if (record.hasPosition()) {
                    key.rank = textRank;
                    key.textStart = quint32(buffer.size());
                    history_csv::appendNumberText(buffer, *record.latitude);
                    buffer.append(',');
                    history_csv::appendNumberText(buffer, *record.longitude);
                    key.textSize = quint32(buffer.size()) - key.textStart;
                    // This case bypasses put(), so it must report the text itself; otherwise the
                    // number-only sort would run and index its three ranks with 3.
                    hasText = true;
                }
                break;
            case ColumnKind::raw:
                // The keys were converted once before the loop. A text with a backslash takes the
                // slower way through the decoded properties.
                if (std::optional<HistoryDataSortValue> raw = rawSortValue(record.propertiesText(), rawKeys))
                    put(key, *raw);
                else
                    put(key, historyDataSortValue(column, record));
                break;
            default:
                put(key, historyDataSortValue(column, record));
                break;
            }
        }
        if (hasText)
            anyText = true;
    });

    // The keyed records in record order; records without a key come last in both directions.
    std::vector<quint32> order;
    order.reserve(count);
    std::vector<quint32> nones;
    for (std::size_t i = 0; i < count; ++i)
        (keys[i].rank == noneRank ? nones : order).push_back(quint32(i));

    if (!anyText) {
        // Without texts a key is its rank and one number: sorted by the number, then stably by
        // the rank, which is the stable sort of the keys.
        std::vector<quint64> numbers(count);
        bool ranks[3] = {};
        for (const quint32 i : order) {
            // Descending inverts the keys instead of reversing the result, which would also
            // reverse ties: for 5, 5, 7 the order is 7, then the first 5, then the second. The
            // ranks below are mirrored for the same reason.
            numbers[i] = descending ? ~keys[i].order : keys[i].order;
            ranks[keys[i].rank] = true;
        }
        radixSort(order, numbers);
        // With a single rank present the order by number is already final. With more, rank is the
        // more significant part of the key and so must be sorted last.
        if (int(ranks[0]) + int(ranks[1]) + int(ranks[2]) > 1) {
            std::vector<quint64> byRank(count);
            for (const quint32 i : order)
                byRank[i] = descending ? 2 - keys[i].rank : keys[i].rank;
            radixSort(order, byRank);
        }
    } else {
        std::vector<quint64> prefixes(count);
        for (const quint32 i : order) {
            const CompactKey& key = keys[i];
            if (key.rank == textRank)
                prefixes[i] = textPrefix(texts[i / chunkSize].constData() + key.textStart, key.textSize);
        }
        const auto compare = [&](quint32 a, quint32 b) -> int {
            const CompactKey& x = keys[a];
            const CompactKey& y = keys[b];
            if (x.rank != y.rank)
                return x.rank < y.rank ? -1 : 1;
            if (x.rank != textRank)
                return x.order < y.order ? -1 : (x.order > y.order ? 1 : 0);
            if (prefixes[a] != prefixes[b])
                return prefixes[a] < prefixes[b] ? -1 : 1;
            // string_view compares chars as unsigned bytes, so the bytes from 80 up that start
            // non-ASCII characters come after ASCII, as the encoding needs. A text that is a
            // prefix of another comes first.
            const std::string_view tx(texts[a / chunkSize].constData() + x.textStart, x.textSize);
            const std::string_view ty(texts[b / chunkSize].constData() + y.textStart, y.textSize);
            const int c = tx.compare(ty);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        };
        const auto earlier = [&](quint32 a, quint32 b) {
            const int compared = compare(a, b);
            // Equal keys give false in both directions, which leaves their order to the stable
            // algorithms below.
            return descending ? compared > 0 : compared < 0;
        };
        // Runs of the order are sorted side by side, then merged in order, each merge keeping
        // equal keys of the earlier run first, which is the stable sort.
        constexpr std::size_t runs = 4;
        const std::size_t size = order.size();
        // Four runs at most and none but the last under 4096: 100000 keys make four of 25000,
        // while 10000 make 4096, 4096 and 1808.
        const std::size_t run = std::max<std::size_t>(4096, (size + runs - 1) / runs);
        forEachChunk(size, run, int(runs - 1), [&](std::size_t first, std::size_t end) {
            std::stable_sort(order.begin() + qsizetype(first), order.begin() + qsizetype(end), earlier);
        });
        // Each round merges neighbouring pairs and doubles the width. A run without a neighbour
        // waits: with 10000 keys the 1808 are left alone in the first round and joined to the 8192
        // in the second.
        for (std::size_t width = run; width < size; width *= 2)
            for (std::size_t first = 0; first + width < size; first += 2 * width)
                std::inplace_merge(order.begin() + qsizetype(first), order.begin() + qsizetype(first + width),
                                   order.begin() + qsizetype(std::min(size, first + 2 * width)), earlier);
    }
    QList<qsizetype> out;
    out.reserve(records.size());
    for (const quint32 i : order)
        out.append(qsizetype(i));
    for (const quint32 i : nones)
        out.append(qsizetype(i));
    return out;
}

QList<AssetHistoryRecord> historyDataSortedRecords(const QList<AssetHistoryRecord>& records,
                                                   const HistoryDataColumn& column, bool descending)
{
    QList<AssetHistoryRecord> sorted;
    sorted.reserve(records.size());
    // Records are copied out by index once the order is settled, so the sort itself moves only
    // small integers.
    for (const qsizetype i : historyDataSortedOrder(records, column, descending))
        sorted.append(records[i]);
    return sorted;
}

} // namespace vantorel
