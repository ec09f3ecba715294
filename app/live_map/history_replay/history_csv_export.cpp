/*
 * Writes an asset's history as UTF-8 CSV, one row for each record, with a column for each property
 * key found. csv goes over the records twice in parallel chunks: the first pass gathers keys,
 * which are merged and ordered into columns, and the second writes each chunk's rows to its own
 * buffer, joined in order behind the header. The put functions write through raw pointers without
 * checking bounds, so room must be secured beforehand. Keys and values stay views into the
 * records' text, which must not change until csv returns.
 */
#include "live_map/history_replay/history_csv_export.h"

#include "core/pool_chunks.h"
#include "live_map/history_replay/history_properties_scan.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>

namespace vantorel::history_csv {

namespace {

// Keys and short values are a few bytes: compared in place, not through a call.
bool sameBytes(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    const char* p = a.data();
    const char* q = b.data();
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (p[i] != q[i])
            return false;
    }
    return true;
}

/// The file's bytes written through a raw pointer: a cell asks for room once for the most it
/// can write, so the per-byte work is a store.
class Sink
{
public:
    explicit Sink(qsizetype reserve)
    {
        m_out.resize(std::max<qsizetype>(reserve, 64));
        m_at = m_out.data();
        m_end = m_at + m_out.size();
    }

    // The pointer holds only until the next call, since growing may move the buffer. Pass the end
    // of what was written to done before asking again, or the next cell overwrites it.
    char* room(qsizetype bytes)
    {
        if (m_end - m_at < bytes)
            grow(bytes);
        return m_at;
    }
    void done(char* at) { m_at = at; }

    QByteArray take()
    {
        // Cuts off the unused tail. The sink gives its buffer away here and must not be written to
        // afterwards.
        m_out.resize(m_at - m_out.constData());
        return std::move(m_out);
    }

private:
    void grow(qsizetype bytes)
    {
        // Taken as an offset before the resize, which may move the bytes and leave m_at stale.
        const qsizetype used = m_at - m_out.constData();
        // Doubling keeps repeated growth cheap, and the second term covers a single large cell:
        // size 64 with 60 used and 100 wanted gives 160, not 128.
        m_out.resize(std::max(m_out.size() * 2, used + bytes));
        m_at = m_out.data() + used;
        m_end = m_out.data() + m_out.size();
    }

    QByteArray m_out;
    char* m_at = nullptr;
    char* m_end = nullptr;
};

char* put(char* at, QByteArrayView text)
{
    std::memcpy(at, text.data(), std::size_t(text.size()));
    return at + text.size();
}

/// The text with each double quote doubled: at most twice its size.
char* putEscaped(char* at, QByteArrayView text)
{
    const char* from = text.data();
    const char* const end = from + text.size();
    while (from < end) {
        // Copies whole runs up to and including a quote, then adds the second quote: a"b is
        // written as a" and " and b.
        const auto* quote = static_cast<const char*>(std::memchr(from, '"', std::size_t(end - from)));
        if (!quote)
            break;
        at = put(at, QByteArrayView(from, quote + 1));
        *at++ = '"';
        from = quote + 1;
    }
    return put(at, QByteArrayView(from, end));
}

bool startsLikeFormula(QByteArrayView text)
{
    // front() needs at least one byte.
    if (text.isEmpty())
        return false;
    const char first = text.front();
    return first == '=' || first == '+' || first == '@' || first == '-' || first == '\t' || first == '\r';
}

/// Room a text cell of `text` may take.
qsizetype textCellRoom(QByteArrayView text)
{
    // The worst case is a text made of quotes, each doubled, plus the two enclosing quotes and one
    // apostrophe.
    return 2 * text.size() + 3;
}

char* putTextCell(char* at, QByteArrayView text)
{
    *at++ = '"';
    // Tested on the text before quotes are doubled; the apostrophe goes inside the enclosing
    // quotes so that it is part of the cell. Commas and line breaks need no treatment there.
    if (startsLikeFormula(text))
        *at++ = '\'';
    at = putEscaped(at, text);
    *at++ = '"';
    return at;
}

/// Number text needs at most this many bytes ("-0.00000" and 17 digits, or 17 digits,
/// a point and "e-324").
constexpr qsizetype numberRoom = 40;

char* putNumberText(char* at, double value)
{
    // -0.0 keeps its sign: the file shows the value the device sent.
    if (value == 0)
        return put(at, std::signbit(value) ? "-0.0" : "0.0");
    // These have no digits or exponent for the steps below to take apart.
    if (!std::isfinite(value))
        return put(at, std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity"));
    char buffer[40];
    // Without a precision, to_chars gives the fewest digits that read back as the same double. For
    // 1234.5 that is 1.2345e+03: digits 12345 and exponent 3, so four digits stand before the
    // point.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    // "-d.ddde±XX": the significant digits and the power of ten of the first one.
    const char* p = buffer;
    if (*p == '-') {
        *at++ = '-';
        ++p;
    }
    char digits[24];
    int count = 0;
    for (; p < result.ptr && *p != 'e'; ++p) {
        if (*p != '.')
            digits[count++] = *p;
    }
    int exponent = 0;
    // p stands on the e. from_chars accepts a minus but not a plus, so a plus is stepped over.
    std::from_chars(*(p + 1) == '+' ? p + 2 : p + 1, result.ptr, exponent);
    const double magnitude = std::abs(value);
    // Plain notation within these limits, an exponent outside them. They also bound the zeros
    // written below, which keeps the text within numberRoom.
    if (magnitude >= 1e-6 && magnitude < 1e21) {
        // How many digits stand before the decimal point; zero or less means the number is below
        // 1.
        const int point = exponent + 1;
        // 0.00123 has digits 123 and exponent -3, so point is -2: "0.", two zeros, then 123.
        if (point <= 0) {
            at = put(at, "0.");
            at = std::fill_n(at, -point, '0');
            at = put(at, QByteArrayView(digits, count));
        } else if (point >= count) {
            // 1500 has digits 15 and point 4: 15, two zeros, then ".0", so a whole number still
            // reads as a decimal.
            at = put(at, QByteArrayView(digits, count));
            at = std::fill_n(at, point - count, '0');
            at = put(at, ".0");
        } else {
            at = put(at, QByteArrayView(digits, point));
            *at++ = '.';
            at = put(at, QByteArrayView(digits + point, count - point));
        }
    } else {
        *at++ = digits[0];
        // A single digit takes no point: 1e21 becomes 1e+21, while 1.5e-7 becomes 1.5e-7.
        if (count > 1) {
            *at++ = '.';
            at = put(at, QByteArrayView(digits + 1, count - 1));
        }
        at = put(at, exponent < 0 ? "e-" : "e+");
        // Writes the exponent without the leading zero that scientific format puts in front of a
        // single digit.
        at = std::to_chars(at, at + 8, std::abs(exponent)).ptr;
    }
    return at;
}

/// A property value's text as its cell: numbers and flags as sent, structures as their compact
/// JSON, every cell guarded against formulas.
void putPropertyCell(Sink& sink, QByteArrayView value)
{
    // An empty view means the record lacks this key, so a missing value and a null both give an
    // empty quoted cell.
    if (value.isEmpty() || sameBytes(value, "null")) {
        sink.done(put(sink.room(2), "\"\""));
        return;
    }
    const char first = value.front();
    if (first == '"') {
        // Drops the JSON string's own quotes; the value must have both, or the length would go
        // wrong.
        const QByteArrayView inner = value.sliced(1, value.size() - 2);
        // Without an escape a JSON string holds no quote: the text is the cell as it stands.
        if (std::memchr(inner.data(), '\\', std::size_t(inner.size()))) {
            // The formula test has to see the decoded text: a string that spells its first = as an
            // escape is guarded too. decoded only points into text, so text must live until the
            // cell is written.
            const std::string text = decodeJson(value.toByteArray()).get<std::string>();
            const QByteArrayView decoded(text.data(), qsizetype(text.size()));
            sink.done(putTextCell(sink.room(textCellRoom(decoded)), decoded));
        } else {
            sink.done(putTextCell(sink.room(textCellRoom(inner)), inner));
        }
        return;
    }
    if (first == '{' || first == '[') {
        // The JSON's quotes are doubled like those of any text: {"a":1} becomes {""a"":1} between
        // the cell's quotes.
        sink.done(putTextCell(sink.room(textCellRoom(value)), value));
        return;
    }
    // Either size may be the larger: an integer is copied at any length, while 1e20 grows from 4
    // bytes to 23. The 3 covers two quotes and an apostrophe.
    char* at = sink.room(std::max(value.size(), numberRoom) + 3);
    *at++ = '"';
    // A negative number is guarded as a text would be: a spreadsheet reads "-" as a formula.
    if (first == '-')
        *at++ = '\'';
    bool decimal = false;
    // true and false hold an e and would otherwise pass for decimals.
    if (first != 't' && first != 'f') {
        for (const char c : value) {
            if (c == '.' || c == 'e' || c == 'E') {
                decimal = true;
                break;
            }
        }
    }
    // Decimals are rewritten in one form, so 1.50 becomes 1.5 and 1e3 becomes 1000.0. Integers are
    // copied, since a double could not hold all the digits of a long one.
    if (decimal) {
        double number = 0;
        std::from_chars(value.data(), value.data() + value.size(), number);
        at = putNumberText(at, number);
    } else {
        at = put(at, value);
    }
    *at++ = '"';
    sink.done(at);
}

/// Local times of a zone, with its offset kept until its next transition.
class LocalClock
{
public:
    /// Room one time takes: "YYYY-MM-DDTHH:MM:SS.mmmuuu", with room for a long year.
    static constexpr qsizetype room = 48;

    explicit LocalClock(const QTimeZone& zone)
        : m_zone(zone)
    { }

    // Writes the local time at `at`, where the caller has secured `room` bytes, and returns the
    // end. The offset and the date text are reused while they hold, so records close in time need
    // little more than digit stores.
    char* put(char* at, HistoryTimeUs time)
    {
        // Rounds down, so micros below stays within 0 to 999 for times before 1970 as well.
        const qint64 ms = time / 1000 - (time % 1000 < 0 ? 1 : 0);
        if (ms < m_validFrom || ms >= m_validUntil)
            refresh(ms);
        const qint64 local = ms + m_offsetMs;
        // Rounded down as well: a local time of -1 ms falls on day -1 with 86399999 ms gone, not
        // on day 0 with a negative time.
        const qint64 days = local / 86400000 - (local % 86400000 < 0 ? 1 : 0);
        const qint64 msOfDay = local - days * 86400000;
        // m_day starts as 0, which is a real day, so the empty text is what shows that nothing has
        // been printed yet.
        if (days != m_day || m_dayText.isEmpty()) {
            // The date changes once a day of records: printed once, copied after.
            const QDate date = QDate::fromJulianDay(days + 2440588);
            char buffer[32];
            const int n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT", date.year(), date.month(), date.day());
            m_dayText = QByteArray(buffer, n);
            m_day = days;
        }
        // Qualified because the member put hides the free function of the same name.
        at = vantorel::history_csv::put(at, m_dayText);
        // 45296789 ms into the day splits into 12, 34, 56 and 789.
        const int hours = int(msOfDay / 3600000);
        const int minutes = int(msOfDay / 60000 % 60);
        const int seconds = int(msOfDay / 1000 % 60);
        const int millis = int(msOfDay % 1000);
        at = twoDigits(at, hours);
        *at++ = ':';
        at = twoDigits(at, minutes);
        *at++ = ':';
        at = twoDigits(at, seconds);
        *at++ = '.';
        at = threeDigits(at, millis);
        const int micros = int(time - ms * 1000);
        // The fraction has three digits, or six when there are microseconds: .789 or .789012.
        if (micros != 0)
            at = threeDigits(at, micros);
        return at;
    }

private:
    static char* twoDigits(char* at, int value)
    {
        *at++ = char('0' + value / 10);
        *at++ = char('0' + value % 10);
        return at;
    }
    // Pads with zeros, so 7 becomes 007; the value must lie between 0 and 999.
    static char* threeDigits(char* at, int value)
    {
        *at++ = char('0' + value / 100);
        return twoDigits(at, value % 100);
    }

    void refresh(qint64 ms)
    {
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        m_offsetMs = qint64(m_zone.offsetFromUtc(at)) * 1000;
        // previousTransition looks strictly before its argument. The extra millisecond lets a
        // transition at exactly ms start the range; otherwise the new offset would also be used
        // for times before it.
        const QTimeZone::OffsetData previous = m_zone.previousTransition(at.addMSecs(1));
        const QTimeZone::OffsetData next = m_zone.nextTransition(at);
        // No transition on a side leaves the range open there.
        m_validFrom =
            previous.atUtc.isValid() ? previous.atUtc.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
        m_validUntil = next.atUtc.isValid() ? next.atUtc.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
        // A zone without transition data keeps one offset for an hour at a time.
        if (!m_zone.hasTransitions()) {
            m_validFrom = ms - ms % 3600000;
            m_validUntil = m_validFrom + 3600000;
        }
    }

    QTimeZone m_zone;
    qint64 m_offsetMs = 0;
    // Both bounds start at 0, an empty range, so the first put calls refresh whatever its time.
    qint64 m_validFrom = 0;
    qint64 m_validUntil = 0;
    qint64 m_day = 0;
    QByteArray m_dayText;
};

// memcmp compares unsigned bytes, and a prefix comes before the longer key. Building, merging and
// searching the key lists must all use this one order.
bool bytesBefore(QByteArrayView a, QByteArrayView b)
{
    const int order = std::memcmp(a.data(), b.data(), std::size_t(std::min(a.size(), b.size())));
    return order < 0 || (order == 0 && a.size() < b.size());
}

/// The place of `key` in `sorted` (byte order): next to the last key found when the record's
/// keys come in that order (as stored they nearly always do), else by a search.
std::size_t findKey(const std::vector<QByteArrayView>& sorted, std::size_t next, QByteArrayView key)
{
    // A record without one or two of the keys its neighbours have still walks along.
    for (std::size_t at = next; at < std::min(next + 3, sorted.size()); ++at) {
        // With keys a to e and next at 1, b, c and d are compared; e is left to the search below.
        if (sameBytes(sorted[at], key))
            return at;
    }
    // For an absent key this is the place to insert it, possibly the end, so a caller not sure of
    // the key must compare before using the index.
    return std::size_t(std::lower_bound(sorted.begin(), sorted.end(), key, bytesBefore) - sorted.begin());
}

} // namespace

void appendNumberText(QByteArray& out, double value)
{
    char buffer[numberRoom];
    out.append(buffer, putNumberText(buffer, value) - buffer);
}

QString numberText(double value)
{
    QByteArray out;
    appendNumberText(out, value);
    return QString::fromLatin1(out);
}

QString textCell(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    QByteArray out(textCellRoom(bytes), Qt::Uninitialized);
    out.truncate(putTextCell(out.data(), bytes) - out.constData());
    return QString::fromUtf8(out);
}

// The digits are guarded like text, so -5 becomes '-5 between the quotes.
QString numberCell(const QString& digits)
{
    const QByteArray bytes = digits.toUtf8();
    QByteArray out(textCellRoom(bytes), Qt::Uninitialized);
    char* at = out.data();
    *at++ = '"';
    if (startsLikeFormula(bytes))
        *at++ = '\'';
    at = putEscaped(at, bytes);
    *at++ = '"';
    out.truncate(at - out.constData());
    return QString::fromUtf8(out);
}

// Gives one time in the form LocalClock::put writes, but through QDateTime and with no offset
// kept. A change of format has to be made in both.
QString localTime(HistoryTimeUs time, const QTimeZone& zone)
{
    const qint64 ms = time / 1000 - (time % 1000 < 0 ? 1 : 0);
    const int micros = int(time - ms * 1000);
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, zone);
    QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (micros != 0)
        text += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    return text;
}

QByteArray csv(const AssetHistory& history, const QTimeZone& zone)
{
    const auto& records = history.records();
    const std::size_t count = std::size_t(records.size());
    // A long history is written in chunks of rows on the pool's free threads, then joined.
    constexpr std::size_t chunkRecords = 4096;
    constexpr int helpers = 3;
    // Rounds up, so 4097 records make two chunks. No records make none, and the result is then the
    // header alone.
    const std::size_t chunks = (count + chunkRecords - 1) / chunkRecords;

    // The property keys as written, in byte order, read in place from the records' texts.
    std::vector<std::vector<QByteArrayView>> chunkKeys(chunks);
    std::vector<qsizetype> chunkTextBytes(chunks);
    forEachChunk(count, chunkRecords, helpers, [&](std::size_t first, std::size_t end) {
        // Each chunk writes only its own element of vectors sized beforehand, so the threads need
        // no lock.
        std::vector<QByteArrayView>& keys = chunkKeys[first / chunkRecords];
        qsizetype textBytes = 0;
        for (std::size_t i = first; i < end; ++i) {
            const QByteArray& text = records[qsizetype(i)].propertiesText();
            textBytes += text.size();
            // Each record starts its keys anew, so the walk begins again at the front.
            std::size_t next = 0;
            history_properties::forEachMember(text, [&](QByteArrayView key, QByteArrayView) {
                // Keeps keys sorted and free of duplicates. With a and c known, a record of a, b,
                // c finds a at 0, inserts b at 1 and meets c at 2, as next moves past each key
                // either way.
                next = findKey(keys, next, key);
                if (next == keys.size() || !sameBytes(keys[next], key))
                    keys.insert(keys.begin() + std::ptrdiff_t(next), key);
                ++next;
            });
        }
        chunkTextBytes[first / chunkRecords] = textBytes;
    });
    std::vector<QByteArrayView> rawKeys;
    for (const std::vector<QByteArrayView>& keys : chunkKeys) {
        std::vector<QByteArrayView> merged;
        merged.reserve(rawKeys.size() + keys.size());
        // Both inputs are sorted by bytesBefore, as set_union requires; a key found in both is
        // kept once.
        std::set_union(rawKeys.begin(), rawKeys.end(), keys.begin(), keys.end(), std::back_inserter(merged),
                       bytesBefore);
        rawKeys = std::move(merged);
    }

    // Columns in code-unit order of the keys.
    struct Column
    {
        QString key;
        std::size_t raw;
    };
    std::vector<Column> columns;
    columns.reserve(rawKeys.size());
    for (std::size_t i = 0; i < rawKeys.size(); ++i) {
        const QByteArrayView raw = rawKeys[i];
        // Keys come without their JSON quotes, which are put back for decoding. Only keys with a
        // backslash need that slower way.
        const QString key = raw.contains('\\')
            ? jsonQString(decodeJson(QByteArray('"' + raw.toByteArray() + '"')).get<std::string>())
            : QString::fromUtf8(raw);
        columns.push_back({key, i});
    }
    // Byte order is not enough here: escaped keys were sorted by their backslashes, and UTF-8 and
    // UTF-16 order differ beyond the basic plane. rawKeys itself stays in byte order for findKey.
    std::sort(columns.begin(), columns.end(), [](const Column& a, const Column& b) { return a.key < b.key; });
    // Turns the sort around, from a key's place in rawKeys to its column: if the columns hold raw
    // keys 2, 0, 1, then raw key 2 goes to column 0 and raw key 0 to column 1.
    std::vector<std::size_t> columnOfRaw(rawKeys.size());
    for (std::size_t i = 0; i < columns.size(); ++i)
        columnOfRaw[columns[i].raw] = i;

    // The UTF-8 byte order mark, which lets spreadsheets recognise the encoding.
    QByteArray head("\xEF\xBB\xBF");
    const QString fixed[] = {QStringLiteral("Time"), QStringLiteral("Event"), QStringLiteral("Latitude"),
                             QStringLiteral("Longitude")};
    bool firstCell = true;
    auto appendHeader = [&](const QString& text) {
        if (!firstCell)
            head.append(',');
        firstCell = false;
        // Property keys come from the data, so header cells are quoted and guarded like any text.
        head.append(textCell(text).toUtf8());
    };
    for (const QString& text : fixed)
        appendHeader(text);
    for (const Column& column : columns)
        appendHeader(column.key);

    // Joined by index later, so rows keep the records' order whichever chunk finishes first.
    std::vector<QByteArray> parts(chunks);
    forEachChunk(count, chunkRecords, helpers, [&](std::size_t first, std::size_t end) {
        const std::size_t chunk = first / chunkRecords;
        const double textBytes = double(chunkTextBytes[chunk]);
        // Only a first size, as the sink grows when needed: 4096 records with 100000 bytes of text
        // start at about 533000 bytes.
        Sink sink(qsizetype(textBytes * 1.4) + qsizetype(end - first) * 96);
        // The clock changes its kept offset and date as it writes, so each chunk has its own
        // rather than sharing one between threads.
        LocalClock clock(zone);
        // Labels repeat, so each is quoted and converted once for the chunk.
        QHash<QString, QByteArray> eventCells;
        std::vector<QByteArrayView> values(columns.size());
        for (std::size_t i = first; i < end; ++i) {
            const AssetHistoryRecord& record = records[qsizetype(i)];
            char* at = sink.room(LocalClock::room + 8);
            // The line break opens the row: the header carries none of its own and the file ends
            // without one.
            at = put(at, "\r\n\"");
            at = clock.put(at, record.time);
            at = put(at, "\",");
            sink.done(at);
            if (record.eventReason) {
                const QString label = record.eventLabel();
                auto cell = eventCells.constFind(label);
                if (cell == eventCells.constEnd())
                    cell = eventCells.insert(label, textCell(label).toUtf8());
                sink.done(put(sink.room(cell->size()), *cell));
            } else {
                sink.done(put(sink.room(2), "\"\""));
            }
            // Two numbers, each with a comma, two quotes and perhaps an apostrophe: the 8 extra
            // bytes.
            at = sink.room(2 * numberRoom + 8);
            for (const std::optional<double>& coordinate : {record.latitude, record.longitude}) {
                at = put(at, ",\"");
                // Tests the sign bit rather than < 0 because -0.0 is also written with a minus. A
                // missing coordinate leaves an empty quoted cell.
                if (coordinate && std::signbit(*coordinate))
                    *at++ = '\'';
                if (coordinate)
                    at = putNumberText(at, *coordinate);
                *at++ = '"';
            }
            sink.done(at);
            // values is reused between records; without this a key missing here would show an
            // earlier record's value.
            std::fill(values.begin(), values.end(), QByteArrayView());
            std::size_t next = 0;
            history_properties::forEachMember(record.propertiesText(),
                                              [&](QByteArrayView key, QByteArrayView value) {
                                                  // The first pass saw these same records, so the key
                                                  // is certainly in rawKeys and the index needs no
                                                  // check.
                                                  next = findKey(rawKeys, next, key);
                                                  // The first of repeated keys is the one written.
                                                  QByteArrayView& slot = values[columnOfRaw[next]];
                                                  // A null data pointer marks a column not yet filled.
                                                  if (!slot.data())
                                                      slot = value;
                                                  ++next;
                                              });
            // Goes over every column, filled or not, so all rows have as many cells as the header.
            for (const QByteArrayView& value : values) {
                sink.done(put(sink.room(1), ","));
                putPropertyCell(sink, value);
            }
        }
        parts[chunk] = sink.take();
    });

    qsizetype size = head.size();
    for (const QByteArray& part : parts)
        size += part.size();
    QByteArray out;
    out.reserve(size);
    out.append(head);
    for (QByteArray& part : parts) {
        out.append(part);
        // Frees each part once copied, so the rows are not all held twice until the end.
        part = QByteArray();
    }
    return out;
}

// Keeps ASCII letters, digits, _ and -, and turns every other character into one underscore, so
// "Zoë 7" becomes "Zo__7". The name serves only when the reference is empty; if both are empty, so
// is the stem.
QString fileStem(const QString& reference, const QString& name)
{
    const QString source = reference.isEmpty() ? name : reference;
    QString stem;
    stem.reserve(source.size());
    for (qsizetype i = 0; i < source.size(); ++i) {
        const char16_t u = source.at(i).unicode();
        const bool kept =
            (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
        stem.append(kept ? QChar(u) : QChar(u'_'));
        // A character beyond the basic plane is one character, two code units.
        if (source.at(i).isHighSurrogate() && i + 1 < source.size() && source.at(i + 1).isLowSurrogate())
            ++i;
    }
    return stem;
}

QString fileDate(const AssetHistoryWindow& window)
{
    // The first ten characters of an ISO time are its date: 2024-05-01T08:00:00 gives 2024-05-01,
    // in whatever time zone start() carries.
    return window.start().toString(Qt::ISODate).left(10);
}

} // namespace vantorel::history_csv
