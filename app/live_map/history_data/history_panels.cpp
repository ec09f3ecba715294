/*
 * Turns loosely typed JSON and history records into the texts, times and positions the screens
 * show. The JSON readers accept a null pointer and answer a missing or wrongly typed value with an
 * empty text, a dash, an empty list or none. The record searches halve their way through the list,
 * so they hold only for records sorted by time.
 */
#include "live_map/history_data/history_panels.h"

#include "core/iso_date_time.h"
#include "core/json.h"
#include "live_map/gauges/gauge_keys.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace vantorel::history_panels {

QString text(const Json* value)
{
    if (!value || value->is_null())
        return QString();
    if (value->is_string())
        return jsonQString(value->get<std::string>()).trimmed();
    return jsonQString(value->dump()).trimmed();
}

QString number(const Json* value)
{
    return number(gaugeNumber(value));
}

QString number(std::optional<double> value)
{
    if (!value || !std::isfinite(*value))
        return QStringLiteral("—");
    // Below 1e15 a whole double is exact and fits qint64, so 80.0 prints as "80". Larger values
    // take the fixed form below, as the cast would overflow for very large ones.
    if (*value == std::trunc(*value) && std::abs(*value) < 1e15)
        return QString::number(qint64(*value));
    const QString fixed = QString::number(*value, 'f', 1);
    // A value that rounds to a whole number keeps its one decimal ("12.0" for 11.96).
    return fixed == QStringLiteral("-0.0") ? QStringLiteral("0.0") : fixed;
}

QString clock(HistoryTimeUs time, const QTimeZone& zone)
{
    return historyDateTime(time).toTimeZone(zone).time().toString(QStringLiteral("HH:mm:ss"));
}

std::optional<HistoryTimeUs> parseTime(const QString& raw)
{
    // Only the end of the text counts: "2024-05-01T10:00+10:00" carries a zone, while "2024-05-01"
    // does not, because its last dash is followed by just two digits.
    static const QRegularExpression zoned(
        QRegularExpression::anchoredPattern(QStringLiteral(".*(Z|[+-]\\d\\d:?\\d\\d)")),
        QRegularExpression::DotMatchesEverythingOption);
    const QString trimmed = raw.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QString withZone = zoned.match(trimmed).hasMatch() ? trimmed : trimmed + QLatin1Char('Z');
    const std::optional<IsoDateTime> read = parseIsoDateTime(withZone);
    if (!read || !read->zoned)
        return std::nullopt;
    return historyTime(read->time) + read->microsecond;
}

std::optional<HistoryTimeUs> parseTime(const Json* value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    return parseTime(jsonQString(value->get<std::string>()));
}

QList<Json> maps(const Json* value)
{
    QList<Json> out;
    if (!value || !value->is_array())
        return out;
    for (const Json& element : *value)
        if (element.is_object())
            out.append(element);
    return out;
}

const AssetHistoryRecord* nearest(const QList<AssetHistoryRecord>& records, std::optional<HistoryTimeUs> time)
{
    if (records.isEmpty() || !time)
        return nullptr;
    // The first record at or after the time. The two checks below must come before `found - 1` and
    // `*found` are read, since at either end of the list one of them does not exist.
    const auto found = std::lower_bound(records.cbegin(), records.cend(), *time,
                                        [](const AssetHistoryRecord& r, HistoryTimeUs t) { return r.time < t; });
    if (found == records.cbegin())
        return &*found;
    if (found == records.cend())
        return &records.last();
    const AssetHistoryRecord& before = *(found - 1);
    // With records at 10 and 20, a time of 15 is 5 from both and gives the one at 10. The pointer
    // leads into the caller's list and lasts only while that list is unchanged.
    return *time - before.time <= found->time - *time ? &before : &*found;
}

QString humanize(const QString& text)
{
    QString out = QString(text).replace(QLatin1Char('_'), QLatin1Char(' ')).trimmed();
    if (!out.isEmpty())
        out[0] = out.at(0).toUpper();
    return out;
}

std::optional<HistoryTimeUs> panelTime(const AssetHistory& history, std::optional<HistoryTimeUs> replayTime,
                                       const AssetHistoryRecord* selected)
{
    if (replayTime)
        return replayTime;
    if (selected)
        return selected->time;
    if (!history.records().isEmpty())
        return history.records().last().time;
    if (!history.canRecords().isEmpty())
        return history.canRecords().last().time;
    return std::nullopt;
}

std::optional<qsizetype> recordIndex(const AssetHistory& history, const AssetHistoryRecord& record)
{
    const QList<AssetHistoryRecord>& records = history.records();
    // Several records may share one time, so the search lands on the first of them and the loop
    // compares ids until the time changes.
    auto it = std::lower_bound(records.cbegin(), records.cend(), record.time,
                               [](const AssetHistoryRecord& r, HistoryTimeUs t) { return r.time < t; });
    for (; it != records.cend() && it->time == record.time; ++it)
        if (it->id == record.id)
            return qsizetype(it - records.cbegin());
    return std::nullopt;
}

} // namespace vantorel::history_panels
