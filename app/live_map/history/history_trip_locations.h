#pragma once

#include "live_map/activity/asset_activity.h"
#include "live_map/activity/asset_activity_locations.h"
#include "live_map/history_data/asset_history.h"
#include "live_map/history_data/history_trip_stop_timeline.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

/// Where a stop was: its mean position and the first address its records carry.
AssetActivityLocation historyStopLocation(const AssetHistoryStop& stop);

/// The record that marks a trip entry's start or finish. A platform summary is tied to a record
/// only through a calculated trip of its kind with exactly its bounds, and only when the record
/// sits at the summary's time and, where it gives coordinates, at its place to five decimals.
std::optional<AssetHistoryRecord> historyTripStartRecord(const HistoryTripStopTimelineEntry& entry,
                                                         const AssetHistory& history);
std::optional<AssetHistoryRecord> historyTripFinishRecord(const HistoryTripStopTimelineEntry& entry,
                                                          const AssetHistory& history);
/// The "Start" and "Finish" places of a trip entry.
AssetActivityLocation historyTripStartLocation(const HistoryTripStopTimelineEntry& entry, const AssetHistory& history);
AssetActivityLocation historyTripFinishLocation(const HistoryTripStopTimelineEntry& entry, const AssetHistory& history);

/// Looks up the addresses of trip and stop places that were not recorded, through an activity
/// location repository of its own, while the trips are still wanted.
class HistoryTripLocationRepository
{
public:
    HistoryTripLocationRepository(LiveMapApi& api, LiveMapApi::SessionReader sessionSource,
                                  std::function<bool()> isActive, AssetActivityLocationOptions options = {});
    ~HistoryTripLocationRepository();
    HistoryTripLocationRepository(const HistoryTripLocationRepository&) = delete;
    HistoryTripLocationRepository& operator=(const HistoryTripLocationRepository&) = delete;

    /// The recorded address, else the looked-up one, else none. Throws LiveMapException ("Trips
    /// are no longer visible." once disposed or unwanted, or the inner repository's failures).
    QCoro::Task<std::optional<QString>> resolve(AssetActivityLocation location);
    void dispose();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

namespace history_trip_locations {
inline constexpr QStringView noLongerVisible = u"Trips are no longer visible.";
/// A non-blank text of at most 1000 characters, trimmed; else none.
std::optional<QString> recordedAddress(const std::optional<QString>& value);
std::optional<QString> recordedAddress(const Json* value);
/// Equal when both, times 100000, round to the same whole number.
bool sameCoordinate(double a, double b);
} // namespace history_trip_locations

} // namespace vantorel
