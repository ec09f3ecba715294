#pragma once

#include "core/json.h"
#include "core/wire_json.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <string_view>

namespace vantorel {

/// Microseconds since the epoch, UTC: the history's one time scale (record times carry
/// microseconds, and its stop and operator rules are exact to one).
using HistoryTimeUs = qint64;

/// A history time as a UTC date-time (microseconds beyond the milliseconds are dropped).
QDateTime historyDateTime(HistoryTimeUs time);
/// A date-time as a history time (in UTC whatever its zone).
HistoryTimeUs historyTime(const QDateTime& time);

/// One tracker record of a history, read from one GeoJSON feature of the reply.
class AssetHistoryRecord
{
public:
    std::optional<QString> id;
    HistoryTimeUs time = 0;
    std::optional<double> latitude;
    std::optional<double> longitude;
    bool ignition = false;
    bool movement = false;
    std::optional<double> speed;
    std::optional<QString> eventReason;

    /// Both coordinates present and in range, and not the 0, 0 of a missing fix.
    bool hasPosition() const;
    /// The label of the event code; the code itself when it has none; empty without a code.
    QString eventLabel() const;
    /// Properties "heading" by the number rule.
    std::optional<double> heading() const { return m_heading; }
    /// Properties "record_time_device" when it reads as a timestamp, else `time`.
    HistoryTimeUs deviceTime() const { return m_deviceTime.value_or(time); }
    /// The first non-blank of "address", "formatted_address" and "location_address", trimmed.
    std::optional<QString> address() const { return m_address; }
    /// Properties "device_odo" (hundredths of a kilometre) and "device_rh" (seconds) by the
    /// number rule: the tracker's counters that trip metrics prefer.
    std::optional<double> odometer() const { return m_odometer; }
    std::optional<double> runTime() const { return m_runTime; }
    /// Properties "record_time_device" when it names its own zone; trip counters trust only those.
    std::optional<HistoryTimeUs> zonedDeviceTime() const { return m_zonedDeviceTime; }

    /// The whole "properties" object as the platform sent it (kept as compact text, so a long
    /// history holds one small buffer per record, and decoded on each call).
    Json properties() const;
    const QByteArray& propertiesText() const { return m_properties; }

    /// One record from one feature; throws LiveMapFormatError.
    static AssetHistoryRecord fromFeature(const WireValue& feature);

private:
    std::optional<double> m_heading;
    std::optional<HistoryTimeUs> m_deviceTime;
    std::optional<HistoryTimeUs> m_zonedDeviceTime;
    std::optional<QString> m_address;
    std::optional<double> m_odometer;
    std::optional<double> m_runTime;
    QByteArray m_properties;
};

/// The label of a tracker event code ("1" "Ignition on"), or none for a code without one.
std::optional<QString> historyEventLabel(const QString& code);

namespace asset_history_detail {
/// The platform's timestamp rule in microseconds: text only, trimmed, UTC when it names no zone;
/// a date without a time gives none.
std::optional<HistoryTimeUs> timestamp(const Json* value);
/// The number rule: a number, or text read as a decimal; none for anything else or non-finite.
std::optional<double> number(const Json* value);
} // namespace asset_history_detail

} // namespace vantorel
