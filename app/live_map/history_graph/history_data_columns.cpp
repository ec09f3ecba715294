#include "live_map/history_graph/history_data_columns.h"

#include "core/iso_date_time.h"
#include "core/validation.h"
#include "live_map/history_replay/history_csv_export.h"
#include "live_map/history_replay/history_properties_scan.h"
#include "core/pool_chunks.h"

#include <QHash>
#include <QSet>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <numeric>

namespace vantorel {

namespace {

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

HistoryDataColumn rawColumn(const QStringList& path)
{
    QString label = QStringLiteral("Raw: ");
    for (const QString& key : path)
        label += u'[' + QString::fromStdString(Json(key.toStdString()).dump()) + u']';
    return {historyDataRawColumnId(path), label, 180, 100, path};
}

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
    QString value = QString::fromStdString(found->get<std::string>());
    static const QRegularExpression zone = validation::wholeStringPattern(
        QStringLiteral(".*(Z|[+-]\\d\\d:?\\d\\d)"), QRegularExpression::DotMatchesEverythingOption);
    if (!zone.match(value).hasMatch())
        value += u'Z';
    const std::optional<IsoDateTime> parsed = parseIsoDateTime(value);
    if (!parsed)
        return none();
    return dateTime(historyTime(parsed->time) + parsed->microsecond);
}

HistoryDataSortValue reportedFlag(const Json& properties, const char* key)
{
    const auto found = properties.find(key);
    return found != properties.end() && found->is_boolean() ? flag(found->get<bool>()) : none();
}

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
        const QString s = QString::fromStdString(value->get<std::string>());
        static const QRegularExpression numeric =
            validation::wholeStringPattern(QStringLiteral("\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*"));
        if (numeric.match(s).hasMatch()) {
            const double n = s.trimmed().toDouble();
            if (std::isfinite(n))
                return number(n);
        }
        return text(s);
    }
    return text(QString::fromStdString(value->dump()));
}

const Json* rawValue(const Json& properties, const QStringList& path)
{
    return vantorel::rawValue(properties, path);
}

std::optional<HistoryTimeUs> measuredDeviceTime(const Json& properties)
{
    const HistoryDataSortValue value = deviceTime(properties);
    return value.kind == Kind::dateTime ? std::optional(value.time) : std::nullopt;
}

} // namespace history_data_columns

const QList<HistoryDataColumn>& historyDataBuiltInColumns()
{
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
        path.append(QString::fromStdString(key.get<std::string>()));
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
        std::vector<Place> places;
        std::size_t at = 0;
        bool same = true;
        QByteArray path;
        const auto collect = [&](const auto& self, QByteArrayView text, int depth) -> void {
            forEachMember(text, [&](QByteArrayView key, QByteArrayView value) {
                const qsizetype parent = path.size();
                if (depth > 0)
                    path.append('\0');
                path.append(key);
                if (same && at < places.size() && places[at].depth == depth && places[at].key == key) {
                    ++at;
                } else {
                    if (same) {
                        same = false;
                        places.resize(at);
                    }
                    places.push_back({depth, key.toByteArray()});
                    if (!run.seen.contains(path)) {
                        run.seen.insert(path);
                        run.order.append(path);
                    }
                }
                if (!value.isEmpty() && value.front() == '{' && depth + 1 < maxPathKeys)
                    self(self, value, depth + 1);
                path.truncate(parent);
            });
        };
        for (std::size_t i = first; i < end; ++i) {
            at = 0;
            same = true;
            collect(collect, records[qsizetype(i)].propertiesText(), 0);
            if (same)
                places.resize(at);
        }
    });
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
                    keys.append(QString::fromUtf8(key));
                    continue;
                }
                const Json decoded = Json::parse('"' + key.toStdString() + '"', nullptr, false);
                keys.append(decoded.is_string() ? QString::fromStdString(decoded.get<std::string>()) : QString::fromUtf8(key));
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
    if (id == u"coordinates")
        return record.hasPosition() ? text(history_csv::numberText(*record.latitude) + u','
                                           + history_csv::numberText(*record.longitude))
                                    : none();
    if (id == u"id") {
        if (!record.id)
            return none();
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

QList<qsizetype> historyDataSortedOrder(const QList<AssetHistoryRecord>& records, const HistoryDataColumn& column,
                                       bool descending)
{
    // Every key made once, on a few threads, before the stable index sort.
    std::vector<HistoryDataSortValue> keys(std::size_t(records.size()));
    const std::vector<std::string> rawKeys = column.rawPath ? utf8Keys(*column.rawPath) : std::vector<std::string>();
    std::atomic<bool> plain = true;
    forEachChunk(keys.size(), 2048, 3, [&](std::size_t first, std::size_t end) {
        bool texts = false;
        for (std::size_t i = first; i < end; ++i) {
            std::optional<HistoryDataSortValue> raw;
            if (column.rawPath)
                raw = rawSortValue(records[qsizetype(i)].propertiesText(), rawKeys);
            keys[i] = raw ? std::move(*raw) : historyDataSortValue(column, records[qsizetype(i)]);
            texts = texts || keys[i].kind == Kind::text;
        }
        if (texts)
            plain = false;
    });
    QList<qsizetype> order(records.size());
    if (plain) {
        // Without texts every key is a few numbers: a plain sort of those with the index last
        // is the stable sort, and reads memory in order.
        struct Item
        {
            bool none;
            int rank;
            double value;
            HistoryTimeUs time;
            qsizetype index;
        };
        std::vector<Item> items(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const HistoryDataSortValue& key = keys[i];
            items[i] = {key.kind == Kind::none, kindRank(key.kind),
                        key.kind == Kind::number ? key.number : key.kind == Kind::flag ? double(key.flag) : 0,
                        key.kind == Kind::dateTime ? key.time : 0, qsizetype(i)};
        }
        const auto before = [descending](const auto& x, const auto& y) { return descending ? y < x : x < y; };
        std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
            if (a.none != b.none)
                return b.none; // none last whichever the direction
            if (a.rank != b.rank)
                return before(a.rank, b.rank);
            if (a.value != b.value)
                return before(a.value, b.value);
            if (a.time != b.time)
                return before(a.time, b.time);
            return a.index < b.index;
        });
        for (std::size_t i = 0; i < items.size(); ++i)
            order[qsizetype(i)] = items[i].index;
        return order;
    }
    std::iota(order.begin(), order.end(), 0);
    const auto earlier = [&](qsizetype a, qsizetype b) {
        const HistoryDataSortValue& x = keys[std::size_t(a)];
        const HistoryDataSortValue& y = keys[std::size_t(b)];
        if (x.kind == Kind::none || y.kind == Kind::none)
            return x.kind != Kind::none && y.kind == Kind::none;
        const int compared = historyDataCompare(x, y);
        return descending ? compared > 0 : compared < 0;
    };
    // Texts compare slowly: runs of the order are sorted side by side, then merged in order,
    // each merge keeping equal keys of the earlier run first, which is the stable sort.
    constexpr std::size_t runs = 4;
    const std::size_t size = std::size_t(order.size());
    const std::size_t run = std::max<std::size_t>(4096, (size + runs - 1) / runs);
    forEachChunk(size, run, int(runs - 1), [&](std::size_t first, std::size_t end) {
        std::stable_sort(order.begin() + qsizetype(first), order.begin() + qsizetype(end), earlier);
    });
    for (std::size_t width = run; width < size; width *= 2)
        for (std::size_t first = 0; first + width < size; first += 2 * width)
            std::inplace_merge(order.begin() + qsizetype(first), order.begin() + qsizetype(first + width),
                               order.begin() + qsizetype(std::min(size, first + 2 * width)), earlier);
    return order;
}

QList<AssetHistoryRecord> historyDataSortedRecords(const QList<AssetHistoryRecord>& records,
                                                   const HistoryDataColumn& column, bool descending)
{
    QList<AssetHistoryRecord> sorted;
    sorted.reserve(records.size());
    for (const qsizetype i : historyDataSortedOrder(records, column, descending))
        sorted.append(records[i]);
    return sorted;
}

} // namespace vantorel
