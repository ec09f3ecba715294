#include "live_map/history_replay/history_csv_export.h"

#include "live_map/history_replay/history_properties_scan.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace vantorel::history_csv {

namespace {

/// The text with each double quote doubled.
void appendEscaped(QByteArray& out, QByteArrayView text)
{
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '"') {
            out.append(text.sliced(from, i + 1 - from));
            out.append('"');
            from = i + 1;
        }
    }
    out.append(text.sliced(from));
}

void appendQuoted(QByteArray& out, QByteArrayView text)
{
    out.append('"');
    appendEscaped(out, text);
    out.append('"');
}

bool startsLikeFormula(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    const char first = text.front();
    return first == '=' || first == '+' || first == '@' || first == '-' || first == '\t' || first == '\r';
}

bool plainDecimal(QByteArrayView text)
{
    qsizetype i = text.startsWith('-') ? 1 : 0;
    const qsizetype whole = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    if (i == whole)
        return false;
    if (i == text.size())
        return true;
    if (text[i] != '.')
        return false;
    const qsizetype fraction = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    return i > fraction && i == text.size();
}

void appendTextCell(QByteArray& out, QByteArrayView text)
{
    out.append('"');
    if (startsLikeFormula(text) && !plainDecimal(text))
        out.append('\'');
    appendEscaped(out, text);
    out.append('"');
}

/// A property value's text as its cell: numbers and flags bare, texts guarded, structures as
/// their compact JSON.
void appendPropertyCell(QByteArray& out, QByteArrayView value)
{
    if (value.isEmpty() || value == "null") {
        out.append("\"\"");
        return;
    }
    const char first = value.front();
    if (first == '"') {
        const QByteArrayView inner = value.sliced(1, value.size() - 2);
        if (inner.contains('\\')) {
            const std::string text = decodeJson(value.toByteArray()).get<std::string>();
            appendTextCell(out, QByteArrayView(text.data(), qsizetype(text.size())));
        } else {
            appendTextCell(out, inner);
        }
        return;
    }
    if (first == '{' || first == '[') {
        appendTextCell(out, value);
        return;
    }
    if (first == 't' || first == 'f') {
        appendQuoted(out, value);
        return;
    }
    if (value.contains('.') || value.contains('e') || value.contains('E')) {
        double number = 0;
        std::from_chars(value.data(), value.data() + value.size(), number);
        out.append('"');
        appendNumberText(out, number);
        out.append('"');
        return;
    }
    appendQuoted(out, value);
}

/// Local times of a zone, with its offset kept until its next transition.
class LocalClock
{
public:
    explicit LocalClock(const QTimeZone& zone)
        : m_zone(zone)
    { }

    void append(QByteArray& out, HistoryTimeUs time)
    {
        const qint64 ms = time / 1000 - (time % 1000 < 0 ? 1 : 0);
        if (ms < m_validFrom || ms >= m_validUntil)
            refresh(ms);
        const qint64 local = ms + m_offsetMs;
        const qint64 days = local / 86400000 - (local % 86400000 < 0 ? 1 : 0);
        const qint64 msOfDay = local - days * 86400000;
        const QDate date = QDate::fromJulianDay(days + 2440588);
        char buffer[40];
        const int micros = int(time - ms * 1000);
        int n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", date.year(), date.month(),
                              date.day(), int(msOfDay / 3600000), int(msOfDay / 60000 % 60), int(msOfDay / 1000 % 60),
                              int(msOfDay % 1000));
        if (micros != 0)
            n += std::snprintf(buffer + n, sizeof buffer - std::size_t(n), "%03d", micros);
        out.append(buffer, n);
    }

private:
    void refresh(qint64 ms)
    {
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        m_offsetMs = qint64(m_zone.offsetFromUtc(at)) * 1000;
        const QTimeZone::OffsetData previous = m_zone.previousTransition(at.addMSecs(1));
        const QTimeZone::OffsetData next = m_zone.nextTransition(at);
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
    qint64 m_validFrom = 0;
    qint64 m_validUntil = 0;
};

} // namespace

void appendNumberText(QByteArray& out, double value)
{
    if (value == 0) {
        out.append("0.0");
        return;
    }
    if (!std::isfinite(value)) {
        out.append(std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity"));
        return;
    }
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    // "-d.ddde±XX": the significant digits and the power of ten of the first one.
    const char* p = buffer;
    if (*p == '-') {
        out.append('-');
        ++p;
    }
    char digits[24];
    int count = 0;
    for (; p < result.ptr && *p != 'e'; ++p) {
        if (*p != '.')
            digits[count++] = *p;
    }
    int exponent = 0;
    std::from_chars(*(p + 1) == '+' ? p + 2 : p + 1, result.ptr, exponent);
    const double magnitude = std::abs(value);
    if (magnitude >= 1e-6 && magnitude < 1e21) {
        const int point = exponent + 1;
        if (point <= 0) {
            out.append("0.");
            out.append(QByteArray(-point, '0'));
            out.append(digits, count);
        } else if (point >= count) {
            out.append(digits, count);
            out.append(QByteArray(point - count, '0'));
            out.append(".0");
        } else {
            out.append(digits, point);
            out.append('.');
            out.append(digits + point, count - point);
        }
    } else {
        out.append(digits[0]);
        if (count > 1) {
            out.append('.');
            out.append(digits + 1, count - 1);
        }
        out.append(exponent < 0 ? "e-" : "e+");
        out.append(QByteArray::number(std::abs(exponent)));
    }
}

QString numberText(double value)
{
    QByteArray out;
    appendNumberText(out, value);
    return QString::fromLatin1(out);
}

QString textCell(const QString& text)
{
    QByteArray out;
    appendTextCell(out, text.toUtf8());
    return QString::fromUtf8(out);
}

QString numberCell(const QString& digits)
{
    QByteArray out;
    appendQuoted(out, digits.toUtf8());
    return QString::fromUtf8(out);
}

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
    // The property keys as written (the stored texts keep them sorted by their bytes).
    QSet<QByteArray> rawKeys;
    qsizetype textBytes = 0;
    for (const AssetHistoryRecord& record : records) {
        textBytes += record.propertiesText().size();
        history_properties::forEachMember(record.propertiesText(), [&](QByteArrayView key, QByteArrayView) {
            if (!rawKeys.contains(key.toByteArray()))
                rawKeys.insert(key.toByteArray());
        });
    }
    struct Column
    {
        QByteArray raw;
        QString key;
    };
    std::vector<Column> columns;
    for (const QByteArray& raw : std::as_const(rawKeys)) {
        const QString key = raw.contains('\\') ? jsonQString(decodeJson(QByteArray('"' + raw + '"')).get<std::string>())
                                               : QString::fromUtf8(raw);
        columns.push_back({raw, key});
    }
    // Columns in code-unit order of the keys; the walk over a record goes in byte order.
    std::sort(columns.begin(), columns.end(), [](const Column& a, const Column& b) { return a.key < b.key; });
    std::vector<int> byBytes(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i)
        byBytes[i] = int(i);
    std::sort(byBytes.begin(), byBytes.end(), [&](int a, int b) { return columns[a].raw < columns[b].raw; });

    QByteArray out;
    out.reserve(qsizetype(double(textBytes) * 1.4) + records.size() * 96 + 4096);
    out.append("\xEF\xBB\xBF");
    QStringList header{QStringLiteral("Time"), QStringLiteral("Event"), QStringLiteral("Latitude"),
                       QStringLiteral("Longitude")};
    for (const Column& column : columns)
        header.append(column.key);
    for (qsizetype i = 0; i < header.size(); ++i) {
        if (i > 0)
            out.append(',');
        out.append(textCell(header.at(i)).toUtf8());
    }

    LocalClock clock(zone);
    QHash<QString, QByteArray> eventCells;
    std::vector<QByteArrayView> values(columns.size());
    for (const AssetHistoryRecord& record : records) {
        out.append("\r\n\"");
        clock.append(out, record.time);
        out.append("\",");
        const QString label = record.eventLabel();
        auto cell = eventCells.constFind(label);
        if (cell == eventCells.constEnd())
            cell = eventCells.insert(label, textCell(label).toUtf8());
        out.append(*cell);
        for (const std::optional<double>& coordinate : {record.latitude, record.longitude}) {
            out.append(",\"");
            if (coordinate)
                appendNumberText(out, *coordinate);
            out.append('"');
        }
        std::fill(values.begin(), values.end(), QByteArrayView());
        std::size_t next = 0;
        history_properties::forEachMember(record.propertiesText(), [&](QByteArrayView key, QByteArrayView value) {
            // Both run in byte order: a merge walk finds each key without hashing.
            while (next < byBytes.size() && QByteArrayView(columns[byBytes[next]].raw) < key)
                ++next;
            if (next < byBytes.size() && QByteArrayView(columns[byBytes[next]].raw) == key)
                values[std::size_t(byBytes[next++])] = value;
        });
        for (const QByteArrayView& value : values) {
            out.append(',');
            appendPropertyCell(out, value);
        }
    }
    return out;
}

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
    return window.start().toString(Qt::ISODate).left(10);
}

} // namespace vantorel::history_csv
