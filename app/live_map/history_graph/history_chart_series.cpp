/*
 * Builds chart series from a history's records and CAN records, and answers the chart's questions
 * about them. Readings are parsed in chunks into columns of doubles where NaN marks a gap, and the
 * series made from one record list share a single vector of times. A dense series holds a value
 * for every record, a sparse one only for the records that carry its field. Lookups by time are
 * binary searches, so records must arrive in time order. Windows asked for lately are answered
 * from small caches inside the series, and long windows are thinned per pixel column before they
 * are drawn.
 */
#include "live_map/history_graph/history_chart_series.h"

#include "core/json.h"
#include "core/pool_chunks.h"
#include "live_map/gauges/gauge_definitions.h"
#include "live_map/gauges/gauge_keys.h"
#include "live_map/history_replay/history_properties_scan.h"

#include <QHash>
#include <QMutex>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <future>
#include <string>
#include <unordered_map>

namespace vantorel {

namespace {

// NaN is unequal even to itself, so gaps have to be tested with std::isnan(), not with ==.
constexpr double gap = std::numeric_limits<double>::quiet_NaN();
// The caches check this before they append, so each can hold up to five entries.
constexpr qsizetype cacheLimit = 4;

/// A plain decimal of at most 15 digits ("-12.25"), read exactly: its digits and its power of
/// ten are both exact doubles, so their quotient is the correctly rounded value from_chars()
/// gives. None for anything else.
std::optional<double> shortDecimal(const char* at, const char* end)
{
    // The index is the number of digits after the point, which the limit of 15 digits keeps inside
    // the table.
    static constexpr double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool negative = at < end && *at == '-';
    if (negative)
        ++at;
    qint64 digits = 0;
    int count = 0;
    // Minus one means no point so far; from the point on, this counts the digits behind it.
    int fraction = -1;
    for (; at < end; ++at) {
        if (*at >= '0' && *at <= '9') {
            // Leading zeros count too, so "0.000000000000001" with its 16 digits is refused and
            // left to from_chars().
            if (++count > 15)
                return std::nullopt;
            digits = digits * 10 + (*at - '0');
            if (fraction >= 0)
                ++fraction;
        } else if (*at == '.' && fraction < 0 && count > 0) {
            // A point needs a digit before it and may come once: ".5" and "1.2.3" are refused.
            fraction = 0;
        } else {
            return std::nullopt;
        }
    }
    // Refuses a lone "-" and a number that ends in its point, such as "5.".
    if (count == 0 || fraction == 0)
        return std::nullopt;
    if (fraction < 0)
        return double(negative ? -digits : digits); // "-0" is the integer zero
    // For "-12.25" the digits are 1225 and the fraction is 2, so 1225 / 100 gives 12.25 before the
    // sign is put back.
    const double value = double(digits) / powers[fraction];
    return negative ? -value : value;
}

/// gaugeNumber() of one member's value text; plain number tokens are read in place.
double numberOf(QByteArrayView text)
{
    if (text.isEmpty())
        return gap;
    const char first = text.front();
    if (first == '-' || (first >= '0' && first <= '9')) {
        const char* begin = text.data();
        const char* end = begin + text.size();
        if (const std::optional<double> decimal = shortDecimal(begin, end))
            return *decimal;
        // Whole numbers of more than 15 digits go through qint64 first. One that does not fit
        // there fails the check and is read as a double below.
        const bool integral = std::none_of(begin, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; });
        if (integral) {
            qint64 whole = 0;
            const auto [at, error] = std::from_chars(begin, end, whole);
            if (error == std::errc() && at == end)
                return double(whole);
        }
        double value = 0;
        const auto [at, error] = std::from_chars(begin, end, value);
        // from_chars() also accepts "-inf" and "-nan", which must not reach the statistics or the
        // scale.
        if (error == std::errc() && at == end)
            return std::isfinite(value) ? value : gap;
    }
    // Texts, flags and anything unusual go the whole way.
    try {
        // A JsonDecodeError becomes a gap, so one unreadable value does not end the reading of the
        // whole history.
        const Json value = decodeJson(text);
        return gaugeNumber(&value).value_or(gap);
    } catch (const JsonDecodeError&) {
        return gap;
    }
}

// A missing member and a JSON null both give an empty text. Strings lose their quotes, and other
// values keep their JSON form, so the number 5 becomes "5".
QString trimmedText(const Json* value)
{
    if (!value || value->is_null())
        return {};
    if (value->is_string())
        return jsonQString(value->get_ref<const std::string&>()).trimmed();
    return jsonQString(value->dump()).trimmed();
}

} // namespace

// Fills one column per key, in the order of recordSeriesKeys(), and leaves out the columns that
// end up without a value.
HistoryChartSeriesList history_chart::recordSeries(const QList<AssetHistoryRecord>& records)
{
    const std::vector<history_chart::RecordSeriesKey>& keys = history_chart::recordSeriesKeys();
    const std::size_t count = std::size_t(records.size());
    auto times = std::make_shared<std::vector<HistoryTimeUs>>(count);
    // Times and columns get their full size before the chunks start. Each chunk then writes only
    // its own rows, and no lock is needed.
    std::vector<std::vector<double>> columns(keys.size(), std::vector<double>(count, gap));
    // A member's key is told by its length and first and last bytes before any comparison:
    // most members are none of the nine.
    struct Name
    {
        quint32 signature;
        QByteArrayView key;
        std::size_t column;
    };
    const auto signature = [](QByteArrayView key) {
        // The length sits above the two bytes: "altitude" has length 8 and gives 0x00086165. The
        // four analogue inputs share length and first byte and are told apart by the last one.
        return key.isEmpty() ? 0u : quint32(key.size()) << 16 | quint32(uchar(key.front())) << 8 | uchar(key.back());
    };
    std::vector<Name> names;
    // Starts at 1 because column 0, the speed, is taken from the record itself and not from its
    // properties text.
    for (std::size_t k = 1; k < keys.size(); ++k)
        names.push_back({signature(QByteArrayView(keys[k].key)), QByteArrayView(keys[k].key), k});
    // One pass over each record's properties text for the nine keys read from it.
    forEachChunk(count, 4096, 3, [&](std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i) {
            const AssetHistoryRecord& record = records[qsizetype(i)];
            (*times)[i] = record.time;
            if (record.speed)
                columns[0][i] = *record.speed;
            history_properties::forEachMember(record.propertiesText(), [&](QByteArrayView key, QByteArrayView value) {
                const quint32 sign = signature(key);
                for (const Name& name : names) {
                    // The signature keeps only 16 bits of the length, so the sizes are compared
                    // again; this also keeps memcmp() within both keys.
                    if (name.signature != sign || name.key.size() != key.size()
                        || std::memcmp(name.key.data(), key.data(), std::size_t(key.size())) != 0)
                        continue;
                    const std::size_t k = name.column;
                    // An earlier occurrence that was read as a gap leaves NaN here, so a later
                    // repeat of the key can still fill the place.
                    if (!std::isnan(columns[k][i]))
                        return; // the first of a repeated key
                    double number = numberOf(value);
                    // Covers the two voltage columns, as 0 was never put among the names: 12600
                    // becomes 12.6 while 12.6 stays. A gap compares false and stays a gap.
                    if (k <= 2 && number > 100)
                        number /= 1000; // millivolts
                    columns[k][i] = number;
                    return;
                }
            });
        }
    });
    HistoryChartSeriesList out;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (std::all_of(columns[k].begin(), columns[k].end(), [](double v) { return std::isnan(v); }))
            continue;
        out.append(std::make_shared<HistoryChartSeries>(QString::fromUtf8(keys[k].name), QString::fromUtf8(keys[k].unit),
                                                        times, std::move(columns[k])));
    }
    return out;
}

namespace {

/// A zero that counts only once a non-zero value of its gauge key came before it: told apart
/// from a gap by its payload until the records are walked in order.
const double pendingZero = [] {
    // Being a NaN, the marker passes for a gap in every std::isnan() test; only its low bits
    // differ from the ordinary gap.
    const quint64 bits = 0x7ff8'0000'0000'0a11ULL;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}();

bool isPendingZero(double value)
{
    // Comparing doubles would fail for any NaN, so the bits are compared instead.
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits == 0x7ff8'0000'0000'0a11ULL;
}

/// The CAN fields read from one run of records: names in the order this run first has them,
/// and per name the records that carry it with their values.
struct CanChunk
{
    // The names and the fields below run in step: a slot number means the same place in both.
    std::vector<std::string> names;
    struct Field
    {
        // Record numbers in the whole list, not within the run, in ascending order and in step
        // with the values.
        std::vector<quint32> indexes;
        std::vector<double> values;
        std::string measure;
        QString unit;
    };
    std::vector<Field> fields;
    std::vector<int> localOf; // global index of each local field, set on merging
};

// Shared by all runs for one field name. Different names can lead to the same key, and the zeros
// of such fields are settled together.
struct CanFieldInfo
{
    QString name;
    QString key;
    const GaugeDefinition* definition = nullptr;
};

} // namespace

// Gives one sparse series per field name that has at least one value, in the order in which the
// names first appear in the records.
HistoryChartSeriesList history_chart::canSeries(const QList<AssetHistoryCanRecord>& records)
{
    if (records.isEmpty())
        return {};
    auto times = std::make_shared<std::vector<HistoryTimeUs>>();
    times->reserve(std::size_t(records.size()));
    for (const AssetHistoryCanRecord& record : records)
        times->push_back(record.time);

    // Field definitions are looked up once per name, by whichever run meets it first.
    QMutex infoLock;
    std::unordered_map<std::string, CanFieldInfo> infos;
    // The lock covers the filling as well, so no run sees a half-filled entry. The returned
    // pointer outlives the lock because an unordered_map does not move its elements when it grows.
    const auto infoOf = [&](const std::string& name) {
        const QMutexLocker lock(&infoLock);
        auto [found, added] = infos.try_emplace(name);
        if (added) {
            found->second.name = jsonQString(name);
            found->second.key = canonicalGaugeKey(found->second.name);
            found->second.definition = gaugeDefinition(found->second.key);
        }
        return &found->second;
    };

    // Each run reads its records in order, every reading against both histories of its gauge
    // key (a zero that depends on an earlier non-zero one is kept pending); the runs are then
    // put together in record order, and the pending zeros settled.
    constexpr std::size_t chunkSize = 2048;
    const std::size_t count = std::size_t(records.size());
    // Rounded up: 5000 records make three runs of 2048, 2048 and 904.
    std::vector<CanChunk> chunks((count + chunkSize - 1) / chunkSize);
    forEachChunk(count, chunkSize, 3, [&](std::size_t first, std::size_t end) {
        // Each run writes to its own element, found by dividing its first record; this needs runs
        // that start at multiples of chunkSize.
        CanChunk& chunk = chunks[first / chunkSize];
        std::unordered_map<std::string, int> slotOf;
        std::vector<const CanFieldInfo*> info;
        std::vector<int> previous;
        std::vector<int> current;
        for (std::size_t r = first; r < end; ++r) {
            current.clear();
            std::size_t place = 0;
            records[qsizetype(r)].forEachField([&](const AssetHistoryCanField& entry) {
                const std::string_view name = entry.name();
                int slot;
                // A record usually repeats the previous one's names.
                if (place < previous.size() && chunk.names[std::size_t(previous[place])] == name) {
                    slot = previous[place];
                } else {
                    // Reached when the names shift: after a record with a, b, c, one with a, c
                    // finds b at place 1 and has to look c up.
                    const auto [found, added] = slotOf.try_emplace(std::string(name), int(chunk.names.size()));
                    if (added) {
                        chunk.names.emplace_back(name);
                        chunk.fields.emplace_back();
                        // Most fields are in most records.
                        chunk.fields.back().indexes.reserve(end - r);
                        chunk.fields.back().values.reserve(end - r);
                        // Kept in step with the chunk's names, so the slot also finds the
                        // definition without taking the lock again.
                        info.push_back(infoOf(chunk.names.back()));
                    }
                    slot = found->second;
                }
                ++place;
                current.push_back(slot);
                CanChunk::Field& field = chunk.fields[std::size_t(slot)];
                const Json* measure = entry.measure();
                const Json* value = entry.value();
                const Json* raw = entry.raw();
                std::string measureText;
                if (measure && !measure->is_null())
                    measureText = measure->is_string() ? measure->get_ref<const std::string&>() : measure->dump();
                // The unit is rebuilt only when the measure changes. It must be current before the
                // reading is judged, since the checks below take it.
                if (field.indexes.empty() || measureText != field.measure) {
                    field.unit = trimmedText(measure);
                    field.measure = std::move(measureText);
                }
                const GaugeDefinition* definition = info[std::size_t(slot)]->definition;
                double number = gap;
                // The first check judges the reading as if a non-zero value had come before. A
                // zero that passes it but fails the second one depends on earlier records, which
                // may lie in another run, so the decision is put off.
                if (!gaugeReadingReason(value, definition, true, raw, field.unit)) {
                    number = gaugeNumber(value).value_or(gap);
                    if (number == 0 && gaugeReadingReason(value, definition, false, raw, field.unit))
                        number = pendingZero;
                }
                // Every occurrence adds to both lists, gaps included, which keeps them the same
                // length.
                field.indexes.push_back(quint32(r));
                field.values.push_back(number);
            });
            // Swapping reuses the storage of both lists; the stale one is cleared at the start of
            // the next record.
            std::swap(previous, current);
        }
    });

    // Names in order of first appearance across the runs.
    std::vector<std::string> names;
    std::unordered_map<std::string, int> globalOf;
    for (CanChunk& chunk : chunks) {
        chunk.localOf.resize(chunk.names.size());
        for (std::size_t l = 0; l < chunk.names.size(); ++l) {
            const auto [found, added] = globalOf.try_emplace(chunk.names[l], int(names.size()));
            if (added)
                names.push_back(chunk.names[l]);
            // If the first run has the names a, b and the second b, c, the second run's local
            // fields 0 and 1 map to 1 and 2.
            chunk.localOf[l] = found->second;
        }
    }
    struct Field
    {
        const CanFieldInfo* info = nullptr;
        std::vector<quint32> indexes;
        std::vector<double> values;
        QString unit;
    };
    std::vector<Field> fields(names.size());
    // Each name was entered in infos when a run first met it, so at() finds it.
    for (std::size_t f = 0; f < names.size(); ++f)
        fields[f].info = &infos.at(names[f]);
    std::vector<std::size_t> sizes(fields.size(), 0);
    for (const CanChunk& chunk : chunks)
        for (std::size_t l = 0; l < chunk.fields.size(); ++l)
            sizes[std::size_t(chunk.localOf[l])] += chunk.fields[l].indexes.size();
    for (std::size_t f = 0; f < fields.size(); ++f) {
        fields[f].indexes.reserve(sizes[f]);
        fields[f].values.reserve(sizes[f]);
    }
    // The runs must be joined in their own order: the record numbers of a field stay ascending
    // only this way, and the binary searches of a sparse series depend on that.
    for (CanChunk& chunk : chunks) {
        for (std::size_t l = 0; l < chunk.fields.size(); ++l) {
            Field& field = fields[std::size_t(chunk.localOf[l])];
            CanChunk::Field& part = chunk.fields[l];
            field.indexes.insert(field.indexes.end(), part.indexes.begin(), part.indexes.end());
            field.values.insert(field.values.end(), part.values.begin(), part.values.end());
            field.unit = part.unit; // the last record with the field decides the unit
            // Frees the part as soon as it is copied, so the readings are not all held twice at
            // the end of the merge.
            part = {};
        }
    }

    // Pending zeros, per gauge key: the fields of one key walked together in record order and,
    // within a record, in field order.
    QHash<QString, std::vector<std::size_t>> groups;
    // A QHash has no dependable order, so the keys are listed here in the order of their first
    // field.
    std::vector<QString> groupOrder;
    for (std::size_t f = 0; f < fields.size(); ++f) {
        auto& group = groups[fields[f].info->key];
        if (group.empty())
            groupOrder.push_back(fields[f].info->key);
        group.push_back(f);
    }
    for (const QString& key : groupOrder) {
        const std::vector<std::size_t>& group = groups[key];
        // One read position per field of the group. Each round takes the reading with the lowest
        // record number, as in a merge of sorted lists.
        std::vector<std::size_t> at(group.size(), 0);
        bool nonZeroSeen = false;
        while (true) {
            std::size_t next = group.size();
            for (std::size_t m = 0; m < group.size(); ++m) {
                const Field& field = fields[group[m]];
                // The strict comparison leaves a tie within one record to the field that comes
                // first in the group.
                if (at[m] < field.indexes.size()
                    && (next == group.size() || field.indexes[at[m]] < fields[group[next]].indexes[at[next]]))
                    next = m;
            }
            if (next == group.size())
                break;
            // The reference writes back into the field, and the position moves on at the same
            // time.
            double& value = fields[group[next]].values[at[next]++];
            // A pending zero, then 5, then another pending zero become a gap, 5 and 0. Once a
            // non-zero value is seen it holds for all later records of the key.
            if (isPendingZero(value))
                value = nonZeroSeen ? 0.0 : gap;
            else if (!std::isnan(value) && value != 0)
                nonZeroSeen = true;
        }
    }

    HistoryChartSeriesList out;
    for (Field& field : fields) {
        // A field whose pending zeros all turned into gaps has nothing to draw, so this test has
        // to follow the settling above.
        if (std::all_of(field.values.begin(), field.values.end(), [](double v) { return std::isnan(v); }))
            continue;
        out.append(std::make_shared<HistoryChartSeries>(QStringLiteral("CAN · ") + field.info->name, field.unit, times,
                                                        std::move(field.indexes), std::move(field.values)));
    }
    return out;
}

namespace history_chart {

// The speed must stay first, because recordSeries() fills column 0 from the record's own speed and
// does not look for its key in the properties.
const std::vector<RecordSeriesKey>& recordSeriesKeys()
{
    // The two voltages must stay second and third: they are read as millivolts above 100.
    static const std::vector<RecordSeriesKey> keys{
        {"speed", "GPS speed", "km/h"},
        {"external_voltage", "External voltage", "V"},
        {"battery_voltage", "Internal battery", "V"},
        {"temperature", "Device temperature", "°C"},
        {"altitude", "Altitude", "m"},
        {"cellular_quality", "Cellular signal", "%"},
        {"analogue_input_1", "Analogue input 1", ""},
        {"analogue_input_2", "Analogue input 2", ""},
        {"analogue_input_3", "Analogue input 3", ""},
        {"analogue_input_4", "Analogue input 4", ""},
    };
    return keys;
}

} // namespace history_chart

// The dense form: values and times have the same length, and position i in both is record i. The
// statistics over everything are worked out once, here.
HistoryChartSeries::HistoryChartSeries(QString name, QString unit, Times times, std::vector<double> values)
    : m_name(std::move(name)), m_unit(std::move(unit)), m_times(std::move(times)), m_values(std::move(values))
{
    Q_ASSERT(m_values.size() == m_times->size());
    m_all = computeStatistics(0, size());
}

// The sparse form: the indexes say which record each value belongs to and must be ascending, as
// every lookup in them is a binary search.
HistoryChartSeries::HistoryChartSeries(QString name, QString unit, Times times, std::vector<quint32> indexes,
                                       std::vector<double> values)
    : m_name(std::move(name)), m_unit(std::move(unit)), m_times(std::move(times)), m_sparse(true),
      m_indexes(std::move(indexes)), m_values(std::move(values))
{
    Q_ASSERT(m_values.size() == m_indexes.size());
    m_all = computeStatistics(0, size());
}

// The index counts records, not stored values, and must lie within the times. With indexes 2, 5,
// 9, point(5) gives the second value and point(6) a gap at that record's time.
HistoryChartPoint HistoryChartSeries::point(qsizetype index) const
{
    const HistoryTimeUs time = (*m_times)[std::size_t(index)];
    if (!m_sparse)
        return {time, m_values[std::size_t(index)]};
    const auto found = std::lower_bound(m_indexes.begin(), m_indexes.end(), quint32(index));
    if (found == m_indexes.end() || *found != quint32(index))
        return {time, gap};
    return {time, m_values[std::size_t(found - m_indexes.begin())]};
}

// A sparse series is spread out to one point per record, with gaps where the field is missing.
QList<HistoryChartPoint> HistoryChartSeries::points() const
{
    QList<HistoryChartPoint> out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        out.append(point(i));
    return out;
}

// The first record at or after the time, or size() when there is none. Together with upperBound()
// it makes a half-open range that includes records at both ends of a window: with times 10, 20,
// 20, 30, the time 20 gives 1 and 3.
qsizetype HistoryChartSeries::lowerBound(HistoryTimeUs time) const
{
    return std::lower_bound(m_times->begin(), m_times->end(), time) - m_times->begin();
}

qsizetype HistoryChartSeries::upperBound(HistoryTimeUs time) const
{
    return std::upper_bound(m_times->begin(), m_times->end(), time) - m_times->begin();
}

// Finds the nearest record inside the window, whether or not it has a value, so the answer can be
// a gap. There is none when no record lies in the window.
std::optional<HistoryChartPoint> HistoryChartSeries::nearestSample(HistoryTimeUs time, HistoryTimeUs start,
                                                                  HistoryTimeUs end) const
{
    const qsizetype lo = lowerBound(start);
    const qsizetype hi = upperBound(end);
    if (lo >= hi)
        return std::nullopt;
    // After the clamp, lo stands for a time at or before the window's first record and hi for one
    // after its last, so the neighbours read further down both lie in the window.
    const qsizetype i = std::clamp(lowerBound(time), lo, hi);
    if (i == lo)
        return point(lo);
    if (i == hi)
        return point(hi - 1);
    const HistoryChartPoint before = point(i - 1);
    const HistoryChartPoint after = point(i);
    // A tie goes to the earlier record: for 15 between 10 and 20 the answer is 10.
    return after.time - time < time - before.time ? after : before;
}

// Takes a half-open range of records. Gaps count neither towards the mean nor towards the count.
HistoryChartStatistics HistoryChartSeries::computeStatistics(qsizetype first, qsizetype end) const
{
    std::size_t from = std::size_t(first);
    std::size_t to = std::size_t(end);
    if (m_sparse) {
        // Record numbers are turned into positions among the stored values, which are fewer in a
        // sparse series.
        from = std::size_t(std::lower_bound(m_indexes.begin(), m_indexes.end(), quint32(first)) - m_indexes.begin());
        to = std::size_t(std::lower_bound(m_indexes.begin(), m_indexes.end(), quint32(end)) - m_indexes.begin());
    }
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    double sum = 0;
    qint64 count = 0;
    for (std::size_t i = from; i < to; ++i) {
        const double v = m_values[i];
        if (std::isnan(v))
            continue;
        low = std::min(low, v);
        high = std::max(high, v);
        sum += v;
        ++count;
    }
    // Without a value the result stays empty, so the infinities used as starting points do not get
    // out.
    if (count == 0)
        return {};
    return {low, high, sum / double(count), count};
}

// Each run of values within a pixel column is cut down to its first, lowest, highest and last
// point. Peaks therefore survive the thinning, and the line still enters and leaves the column at
// the right height.
void HistoryChartSeries::reduceDense(QList<HistoryChartPoint>& out, int width, HistoryTimeUs start, qint64 duration,
                                     qsizetype first, qsizetype end) const
{
    // The same buckets as BucketReducer, but each pixel column's end is found by a galloping
    // search on the times instead of working out every point's column: hundreds of points share
    // a column over a long window. Columns never decrease with time, so the search is exact.
    const HistoryTimeUs* times = m_times->data();
    const double* values = m_values.data();
    const double span = double(duration);
    // With start 0, duration 1000 and width 100, time 250 falls in column 25. A record exactly at
    // the window's end gets column 100, one past the last pixel.
    const auto column = [&](qsizetype i) {
        return qint64(std::floor(double(times[i] - start) / span * width));
    };
    // Here inside is always a point in the column, and the answer lies beyond it. If the column
    // ends before point 11, a search from 0 probes 1, 3, 7 and 15, then halves the stretch from 7
    // to 15 until 11 is left.
    const auto columnEnd = [&](qsizetype from, qint64 c) {
        qsizetype inside = from;
        qsizetype step = 1;
        qsizetype probe = from + 1;
        while (probe < end && column(probe) == c) {
            inside = probe;
            step *= 2;
            probe = inside + step;
        }
        qsizetype outside = std::min(probe, end);
        while (outside - inside > 1) {
            const qsizetype middle = inside + (outside - inside) / 2;
            if (column(middle) == c)
                inside = middle;
            else
                outside = middle;
        }
        return outside;
    };
    // Sorting the positions restores time order, and equal ones are written once: first 4, lowest
    // 9, highest 4 and last 12 give the points 4, 9 and 12.
    const auto keep = [&](qsizetype firstAt, qsizetype lowAt, qsizetype highAt, qsizetype lastAt) {
        qsizetype picks[4] = {firstAt, lowAt, highAt, lastAt};
        std::sort(std::begin(picks), std::end(picks));
        qsizetype previous = -1;
        for (const qsizetype at : picks) {
            if (at != previous)
                out.append(HistoryChartPoint{times[at], values[at]});
            previous = at;
        }
    };
    qsizetype i = first;
    while (i < end) {
        // Gaps are copied one by one and not thinned, so the line breaks where the readings do.
        if (std::isnan(values[i])) {
            out.append(HistoryChartPoint{times[i], values[i]});
            ++i;
            continue;
        }
        const qsizetype columnStop = columnEnd(i, column(i));
        // A gap splits its column into runs, each reduced on its own.
        while (i < columnStop) {
            if (std::isnan(values[i])) {
                out.append(HistoryChartPoint{times[i], values[i]});
                ++i;
                continue;
            }
            const qsizetype runFirst = i;
            qsizetype lowAt = i, highAt = i;
            double low = values[i], high = values[i];
            for (++i; i < columnStop && !std::isnan(values[i]); ++i) {
                const double v = values[i];
                // Equal values move the position on, so the latest of several equal extremes is
                // kept: in 5, 3, 3, 5 the lowest is the third point and the highest the fourth.
                if (v <= low) {
                    low = v;
                    lowAt = i;
                }
                if (v >= high) {
                    high = v;
                    highAt = i;
                }
            }
            // The loop stopped at a gap or at the column's end, so i - 1 is the run's last value.
            keep(runFirst, lowAt, highAt, i - 1);
        }
    }
}

// Although const, this reorders and fills the cache without a lock, so calls on one series must
// not overlap. An entry is reused only for exactly the same start, duration and width.
QList<HistoryChartPoint> HistoryChartSeries::drawingPoints(int width, HistoryTimeUs start, qint64 duration) const
{
    // The least recently used entry goes first: a drag asks for a new window every frame, and
    // the overview's unchanged one must stay.
    for (qsizetype i = 0; i < m_drawingCache.size(); ++i) {
        const DrawingEntry& entry = m_drawingCache.at(i);
        if (entry.duration == duration && entry.start == start && entry.width == width) {
            // Moving the entry to the back marks it as the latest used; the front is what gets
            // dropped.
            m_drawingCache.move(i, m_drawingCache.size() - 1);
            return m_drawingCache.last().points;
        }
    }

    const qsizetype first = lowerBound(start);
    const qsizetype end = upperBound(start + duration);
    QList<HistoryChartPoint> out;
    // The window's points in series order, each gap of a sparse series at its record's time.
    const auto walk = [&](auto&& take) {
        if (!m_sparse) {
            for (qsizetype i = first; i < end; ++i)
                take(HistoryChartPoint{(*m_times)[std::size_t(i)], m_values[std::size_t(i)]});
            return;
        }
        // From here k moves along with the records, so the walk needs one search in all instead of
        // one per record.
        std::size_t k = std::size_t(std::lower_bound(m_indexes.begin(), m_indexes.end(), quint32(first)) - m_indexes.begin());
        for (qsizetype i = first; i < end; ++i) {
            double value = gap;
            if (k < m_indexes.size() && m_indexes[k] == quint32(i))
                value = m_values[k++];
            take(HistoryChartPoint{(*m_times)[std::size_t(i)], value});
        }
    };
    // Thinning can keep four points per column, so a list this short is passed on whole: at width
    // 300 that is up to 1200 points. The product is made in 64 bits so that it cannot overflow an
    // int.
    if (end - first <= qint64(width) * 4) {
        out.reserve(end - first);
        walk([&](HistoryChartPoint p) { out.append(p); });
    } else if (!m_sparse) {
        out.reserve(qsizetype(width) * 4);
        reduceDense(out, width, start, duration, first, end);
    } else {
        out.reserve(qsizetype(width) * 4);
        history_chart::BucketReducer reducer(out, width, start, duration);
        walk([&](HistoryChartPoint p) { reducer.add(p); });
        reducer.close();
    }
    if (m_drawingCache.size() > cacheLimit)
        m_drawingCache.removeFirst();
    m_drawingCache.append({duration, start, width, out});
    return out;
}

HistoryChartStatistics HistoryChartSeries::statistics(HistoryTimeUs start, HistoryTimeUs end) const
{
    for (qsizetype i = 0; i < m_statisticsCache.size(); ++i) {
        if (m_statisticsCache.at(i).start == start && m_statisticsCache.at(i).end == end) {
            m_statisticsCache.move(i, m_statisticsCache.size() - 1);
            return m_statisticsCache.last().statistics;
        }
    }
    // A window that ends before it starts would give a reversed range of records, so it gets empty
    // statistics instead.
    const HistoryChartStatistics computed =
        end < start ? HistoryChartStatistics{} : computeStatistics(lowerBound(start), upperBound(end));
    if (m_statisticsCache.size() > cacheLimit)
        m_statisticsCache.removeFirst();
    m_statisticsCache.append({start, end, computed});
    return computed;
}

HistoryChartSeriesList historySeries(const AssetHistory& history)
{
    // The CAN series are read beside the records' series: neither needs the other.
    auto can = std::async(std::launch::async, [&history] { return history_chart::canSeries(history.canRecords()); });
    HistoryChartSeriesList series = history_chart::recordSeries(history.records());
    series += can.get();
    return series;
}

// The whole list is counted and passed on; points outside the window are not removed here.
QList<HistoryChartPoint> historyChartBuckets(const QList<HistoryChartPoint>& points, int width, HistoryTimeUs start,
                                             qint64 duration)
{
    if (points.size() <= qint64(width) * 4)
        return points;
    QList<HistoryChartPoint> out;
    history_chart::BucketReducer reducer(out, width, start, duration);
    for (const HistoryChartPoint& point : points)
        reducer.add(point);
    reducer.close();
    return out;
}

// Looks only at the first and last time of each list, which is enough because they are in time
// order. There is no window when there are neither points nor records.
std::optional<HistoryGraphWindow> historyGraphFullWindow(const HistoryChartSeriesList& series, const AssetHistory& history)
{
    std::optional<HistoryGraphWindow> window;
    const auto include = [&](HistoryTimeUs time) {
        // The first time seen sets both ends, so a single record gives a window of length zero.
        if (!window)
            window = HistoryGraphWindow{time, time};
        window->start = std::min(window->start, time);
        window->end = std::max(window->end, time);
    };
    for (const auto& one : series) {
        if (one->size() == 0)
            continue;
        include(one->point(0).time);
        include(one->point(one->size() - 1).time);
    }
    // The records count on their own as well: a history whose readings are all gaps has no record
    // series but still covers a stretch of time.
    if (!history.records().isEmpty()) {
        include(history.records().first().time);
        include(history.records().last().time);
    }
    return window;
}

} // namespace vantorel
