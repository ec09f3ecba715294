#pragma once

#include "live_map/client/asset_history_window.h"
#include "live_map/history_data/asset_history_record.h"
#include "live_map/history_data/asset_history_records.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace vantorel {

/// How a trip was cut: by ignition, by movement, or by either of them over positioned records.
enum class AssetHistoryTripType {
    ignition,
    movement,
    combined
};

/// "AssetHistoryTripType." and the type's name.
QString assetHistoryTripTypeText(AssetHistoryTripType type);

/// A trip's distance and duration, computed on first use.
struct AssetHistoryTripMetrics
{
    double distanceKm = 0;
    HistoryTimeUs durationUs = 0;
};

/// One trip of a history: its records in time order (never empty), the off record that closed
/// a summary trip, and the explicit window of a trip made for one. Immutable and shared; the
/// metrics are computed once, on first read, by whichever copy reads them first.
class AssetHistoryTrip
{
public:
    /// Throws std::invalid_argument for an empty record list.
    explicit AssetHistoryTrip(AssetHistoryRecordSpan records,
                              std::optional<AssetHistoryRecord> closingRecord = std::nullopt,
                              AssetHistoryTripType type = AssetHistoryTripType::combined,
                              std::optional<AssetHistoryWindow> window = std::nullopt);
    explicit AssetHistoryTrip(QList<AssetHistoryRecord> records,
                              std::optional<AssetHistoryRecord> closingRecord = std::nullopt,
                              AssetHistoryTripType type = AssetHistoryTripType::combined,
                              std::optional<AssetHistoryWindow> window = std::nullopt)
        : AssetHistoryTrip(AssetHistoryRecordSpan(std::move(records)), std::move(closingRecord), type,
                           std::move(window))
    { }

    const AssetHistoryRecordSpan& records() const;
    const std::optional<AssetHistoryRecord>& closingRecord() const;
    AssetHistoryTripType type() const;
    const std::optional<AssetHistoryWindow>& window() const;

    HistoryTimeUs startTime() const;
    HistoryTimeUs endTime() const;
    HistoryTimeUs wallDuration() const { return endTime() - startTime(); }
    /// The highest speed of the records and the closing record; none when none has a speed.
    std::optional<double> maxSpeed() const;
    const AssetHistoryTripMetrics& metrics() const;
    bool metricsComputed() const;

private:
    struct Data;
    std::shared_ptr<Data> m_data;
};

/// A stay of at least the idle settings' minimum within their radius of its first record.
class AssetHistoryStop
{
public:
    /// Two or more positioned records in time order.
    explicit AssetHistoryStop(AssetHistoryRecordSpan records);
    explicit AssetHistoryStop(QList<AssetHistoryRecord> records)
        : AssetHistoryStop(AssetHistoryRecordSpan(std::move(records)))
    { }

    const AssetHistoryRecordSpan& records() const { return m_records; }
    double latitude() const { return m_latitude; }
    double longitude() const { return m_longitude; }
    /// The first address among the records, trimmed.
    const std::optional<QString>& address() const { return m_address; }

private:
    AssetHistoryRecordSpan m_records;
    double m_latitude = 0;
    double m_longitude = 0;
    std::optional<QString> m_address;
};

namespace asset_history_cuts {
/// Great-circle distance in kilometres between two positioned records.
double distanceKm(const AssetHistoryRecord& a, const AssetHistoryRecord& b);
/// Runs of positioned records with ignition or movement on; a run needs two records.
QList<AssetHistoryTrip> combinedTrips(const AssetHistoryRecordSpan& positioned);
/// Ignition trips and movement trips over representatives of 5-second bursts, by start time.
QList<AssetHistoryTrip> summaryTrips(const AssetHistoryRecordSpan& records);
QList<AssetHistoryStop> stops(const AssetHistoryRecordSpan& positioned, double radiusMetres, double minMinutes);
} // namespace asset_history_cuts

} // namespace vantorel
