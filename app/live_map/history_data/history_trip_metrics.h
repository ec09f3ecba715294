#pragma once

#include "core/json.h"
#include "live_map/history_data/asset_history_trip.h"

#include <QString>
#include <QTimeZone>

#include <optional>

namespace vantorel {

/// The same figures for a trip the platform summarised and one calculated from the records. The
/// summary's numbers are kept as sent; the history number formats show "—" for anything that is
/// not a finite number.
class HistoryTripMetrics
{
public:
    static HistoryTripMetrics fromServer(const Json& summary);
    static HistoryTripMetrics fromCalculated(const AssetHistoryTrip& trip);

    const QString& label() const { return m_label; }
    const Json& distance() const { return m_distance; }
    const Json& duration() const { return m_duration; }
    const Json& averageSpeed() const { return m_averageSpeed; }
    const Json& maximumSpeed() const { return m_maximumSpeed; }
    const Json& fuel() const { return m_fuel; }
    const std::optional<QString>& startAddress() const { return m_startAddress; }
    const std::optional<QString>& endAddress() const { return m_endAddress; }

private:
    QString m_label;
    Json m_distance;
    Json m_duration;
    Json m_averageSpeed;
    Json m_maximumSpeed;
    Json m_fuel;
    std::optional<QString> m_startAddress;
    std::optional<QString> m_endAddress;
};

namespace history_panels {
/// Whole seconds below a minute ("0s" for anything negative), "12m 40s", or "2h 5m".
QString duration(double seconds);
/// A number of seconds, rounded half away from zero, as duration(); "—" when not a number.
QString seconds(const Json* value);
/// "DD/MM/YYYY HH:mm:ss" in `zone`.
QString dateTime(HistoryTimeUs time, const QTimeZone& zone);
/// A copy of an object, else an empty object.
Json map(const Json* value);
} // namespace history_panels

} // namespace vantorel
