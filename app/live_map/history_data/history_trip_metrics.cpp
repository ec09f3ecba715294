/*
 * Fills one set of trip figures from either a JSON summary or a trip calculated from records, so
 * callers read both the same way. Summary numbers are copied as raw JSON without a check, and a
 * missing one stays null. The helpers at the end turn seconds and instants into text.
 */
#include "live_map/history_data/history_trip_metrics.h"

#include "core/en_au_format.h"
#include "core/json.h"
#include "live_map/gauges/gauge_keys.h"

#include <cmath>

namespace vantorel {

namespace {

const QString movementLabel = QStringLiteral("Movement trip");
const QString ignitionLabel = QStringLiteral("Ignition trip");

Json member(const Json& object, const char* key)
{
    return object.is_object() && object.contains(key) ? object[key] : Json();
}

// Also used for the label. A missing key or null gives no value, while a non-string value becomes
// its JSON text, so 12 gives "12".
std::optional<QString> address(const Json& object, const char* key)
{
    if (!object.is_object() || !object.contains(key) || object[key].is_null())
        return std::nullopt;
    const Json& value = object[key];
    return value.is_string() ? jsonQString(value.get<std::string>()).trimmed() : jsonQString(value.dump()).trimmed();
}

} // namespace

HistoryTripMetrics HistoryTripMetrics::fromServer(const Json& summary)
{
    HistoryTripMetrics m;
    const std::optional<QString> label = address(summary, "label");
    const Json type = member(summary, "type");
    // A label that is blank after trimming counts as absent. Any type other than "movement", even
    // a missing one, then gives the ignition label.
    if (label && !label->isEmpty())
        m.m_label = *label;
    else
        m.m_label = type.is_string() && type.get<std::string>() == "movement" ? movementLabel : ignitionLabel;
    m.m_distance = member(summary, "distance_km");
    m.m_duration = member(summary, "duration_seconds");
    m.m_averageSpeed = member(summary, "avg_speed");
    m.m_maximumSpeed = member(summary, "max_speed");
    m.m_fuel = member(summary, "fuel_litres");
    m.m_startAddress = address(summary, "start_address");
    m.m_endAddress = address(summary, "end_address");
    return m;
}

HistoryTripMetrics HistoryTripMetrics::fromCalculated(const AssetHistoryTrip& trip)
{
    HistoryTripMetrics m;
    m.m_label = trip.type() == AssetHistoryTripType::movement ? movementLabel : ignitionLabel;
    m.m_distance = trip.metrics().distanceKm;
    // Microseconds become seconds with the fraction kept: 90500000 gives 90.5.
    m.m_duration = double(trip.metrics().durationUs) / 1e6;
    // Without a top speed the field stays null, as average speed and fuel do for every calculated
    // trip.
    if (const std::optional<double> top = trip.maxSpeed())
        m.m_maximumSpeed = *top;
    // The trip must hold at least one record, since first() needs a non-empty list.
    m.m_startAddress = trip.records().first().address();
    const AssetHistoryRecord& last = trip.closingRecord() ? *trip.closingRecord() : trip.records().last();
    m.m_endAddress = last.address();
    return m;
}

namespace history_panels {

QString duration(double seconds)
{
    // NaN and infinity count as 0, because converting them to an integer is undefined.
    const qint64 s = std::isfinite(seconds) ? qint64(std::trunc(seconds)) : 0;
    if (s < 60)
        return QString::number(std::max<qint64>(s, 0)) + QLatin1Char('s');
    const qint64 h = s / 3600;
    const qint64 m = (s / 60) % 60;
    if (h >= 1)
        return QString::number(h) + QStringLiteral("h ") + QString::number(m) + QLatin1Char('m');
    return QString::number(m) + QStringLiteral("m ") + QString::number(s % 60) + QLatin1Char('s');
}

QString seconds(const Json* value)
{
    const std::optional<double> read = gaugeNumber(value);
    if (!read)
        return QStringLiteral("—");
    // Rounding comes first because duration() truncates: 59.6 gives "1m 0s", not "59s".
    return duration(std::round(*read));
}

QString dateTime(HistoryTimeUs time, const QTimeZone& zone)
{
    return enau::numericDateTime(historyDateTime(time).toTimeZone(zone), true);
}

Json map(const Json* value)
{
    return value && value->is_object() ? *value : Json::object();
}

} // namespace history_panels

} // namespace vantorel
