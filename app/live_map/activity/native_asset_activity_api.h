#pragma once

#include "core/json.h"
#include "live_map/activity/asset_activity.h"
#include "live_map/client/asset_history_window.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/history_data/asset_history.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

/// What the activity tab shows: the items in display order, the notices in the order they were
/// added, and whether the platform is still preparing the trip summaries.
struct NativeAssetActivityFeed
{
    QList<AssetActivityItem> items;
    QStringList notices;
    bool tripsPending = false;
    /// The stops and refuels of the load's history, the same object for every trip follow-up of
    /// that load; none without a history.
    std::shared_ptr<const AssetActivityHistoryItems> historyItems;
};

/// The sentences of the activity client.
namespace asset_activity_text {
inline constexpr QStringView rangeTooLong = u"Choose an activity range of up to 31 calendar days.";
inline constexpr QStringView assetUnverified = u"This asset could not be verified.";
inline constexpr QStringView echoMismatch = u"Your account or asset changed. Reopen asset activity.";
inline constexpr QStringView tripMismatch = u"The trip summary did not match this asset and range. Please retry.";
inline constexpr QStringView nothingLoaded = u"Asset activity could not load. Please try again.";
inline constexpr QStringView noSnapshot = u"Reopen asset activity to load its trips.";
inline constexpr QStringView overtaken = u"Asset activity changed. Please refresh.";
inline constexpr QStringView journalMissing =
    u"Pre-starts, defects, work orders, service, driver ID and alerts need the asset activity server update.";
inline constexpr QStringView journalFailed =
    u"Operational events could not load. Retry to include pre-starts, defects, work orders, service, driver ID and alerts.";
inline constexpr QStringView historyFailed =
    u"Tracker history could not load. Retry to include refuels, stops and calculated trips.";
inline constexpr QStringView tripsPreparing = u"Preparing trip summaries…";
inline constexpr QStringView tripsUnavailable = u"Detailed trip summaries are unavailable.";
inline constexpr QStringView tripsPreview = u"Calculated trip preview. Detailed summaries are unavailable.";
inline constexpr QStringView tripsFailed = u"Trip summaries could not load. Please refresh activity.";
inline constexpr QStringView tripsTruncated =
    u"Only part of the trip summary is shown. Choose a shorter range to review every trip.";
/// "Only the latest N operational events are shown. …"
QString journalTruncated(int itemLimit);
} // namespace asset_activity_text

/// Loads one asset's activity for one window of at most 31 calendar days: the journal, the
/// tracker history and the trip summaries, read at once under the asset's map client, checked
/// against what was asked and merged. One client per load of the panel; the session read at a
/// fetch's start is pinned and checked after every wait.
class NativeAssetActivityApi
{
public:
    /// The session source is the one the platform client reads its session from.
    NativeAssetActivityApi(LiveMapApi& api, LiveMapApi::SessionReader sessionSource,
                           std::optional<QString> expectedWebsiteUserId, std::function<bool()> isActive);
    ~NativeAssetActivityApi();
    NativeAssetActivityApi(const NativeAssetActivityApi&) = delete;
    NativeAssetActivityApi& operator=(const NativeAssetActivityApi&) = delete;

    /// Fails with LiveMapException (the sentences above), AssetActivityFormatError, or what the
    /// session source and the profile read throw.
    QCoro::Task<NativeAssetActivityFeed> fetch(LiveMapAsset asset, AssetHistoryWindow window);
    /// Re-reads the trip summaries of the last completed fetch and merges again.
    QCoro::Task<NativeAssetActivityFeed> refreshTrips();

    /// True for a 404, 405 or 501: the platform does not offer the endpoint yet.
    static bool unsupported(const std::exception_ptr& error);

private:
    struct State;
    struct Snapshot;
    std::shared_ptr<State> m_state;
};

} // namespace vantorel
