#pragma once

#include "core/json.h"
#include "live_map/activity/asset_activity.h"
#include "live_map/history_data/asset_history.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <memory>
#include <optional>

namespace vantorel {

enum class HistoryTripsStopsKind { trip, drive, stop, parked };

/// "trip", "drive", "stop" or "parked".
QString historyTripsStopsKindName(HistoryTripsStopsKind kind);
/// "HistoryTripsStopsKind." and the kind's name.
QString historyTripsStopsKindText(HistoryTripsStopsKind kind);

/// One activity of the report; times are UTC.
struct HistoryTripsStopsRow
{
    HistoryTripsStopsKind kind = HistoryTripsStopsKind::trip;
    HistoryTimeUs start = 0;
    HistoryTimeUs end = 0;
    /// Trips: start and finish; stops and parking: one place; drives: none.
    QList<AssetActivityLocation> locations;
    std::optional<double> distanceKm;
    /// What the row shows on the map.
    std::optional<AssetHistoryRecord> record;
    bool movementTrip = false;

    HistoryTimeUs duration() const { return end - start; }
    /// The trip the row selects on the map (trip and drive rows). A trip cut from a window of
    /// the history is cut on first use: a long history's report then copies no records.
    std::optional<AssetHistoryTrip> trip() const;
    /// Whether trip() gives one, without cutting it.
    bool hasTrip() const;
    void setTrip(AssetHistoryTrip trip);
    /// The trip of the history's records from `from` to `to` (ends included), as tripForWindow().
    void setTripWindow(const AssetHistory& history, HistoryTimeUs from, HistoryTimeUs to, AssetHistoryTripType type);
    /// "Movement trip" or "Ignition trip", "Driving", "Stop (engine on)", "Parked (engine off)".
    QString label() const;

private:
    struct TripSource;
    std::shared_ptr<TripSource> m_trip;
};

/// Every trip of a history with the driving and engine-on stops inside it and the engine-off
/// parking between trips, in time order. Built once from a history and its "trips" section;
/// never changed.
class HistoryTripsStopsReport
{
public:
    HistoryTripsStopsReport(const AssetHistory& history, const Json* tripsSection);

    bool truncated() const { return m_truncated; }
    const QList<HistoryTripsStopsRow>& rows() const { return m_rows; }
    /// All rows, or only the stop and parked ones.
    QList<HistoryTripsStopsRow> rowsFor(bool stopsOnly) const;
    qsizetype stopCount() const;
    HistoryTimeUs stoppedEngineOn() const { return total(HistoryTripsStopsKind::stop); }
    HistoryTimeUs stoppedEngineOff() const { return total(HistoryTripsStopsKind::parked); }
    HistoryTimeUs totalStopped() const { return stoppedEngineOn() + stoppedEngineOff(); }
    /// {"stop_count", "stopped_engine_on", "stopped_engine_off", "total_stopped"}.
    Json summary() const;
    /// The rows as the platform renders them, each local day opened by a "day" row. `addresses`
    /// holds looked-up addresses by historyTripsStopsLocationKey().
    QList<Json> exportRows(const QHash<QString, QString>& addresses, bool useKilometres, bool stopsOnly,
                           const QTimeZone& zone = QTimeZone::systemTimeZone()) const;

private:
    HistoryTimeUs total(HistoryTripsStopsKind kind) const;

    bool m_truncated = false;
    QList<HistoryTripsStopsRow> m_rows;
};

/// "HH:MM:SS", the hours not cut to two digits.
QString historyTripsStopsDuration(HistoryTimeUs duration);
/// "lat,lon" with five decimals for a place with a position, else "address:" and its address.
QString historyTripsStopsLocationKey(const AssetActivityLocation& location);
/// The place's own address, else its looked-up one, else its coordinates, else empty.
QString historyTripsStopsAddressText(const AssetActivityLocation& location, const QHash<QString, QString>& addresses);

} // namespace vantorel
