#pragma once

#include "core/json.h"
#include "live_map/client/asset_history_window.h"
#include "live_map/history_data/asset_history.h"

#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace vantorel {

/// The kinds of an activity timeline entry; each name is its wire name. The first three are
/// built here from the history and the trip summaries, the others come from the journal.
enum class AssetActivityKind { trip, stop, refuel, prestart, defect, workorder, service, driverid, alert };

/// Where an entry came from.
enum class AssetActivitySource { platform, tripSummary, gpsStop, fuelLevel, calculatedPreview };

QString assetActivityKindName(AssetActivityKind kind);
/// What a kind is called on screen: "Trips", "Pre-starts", "Driver IDs"…
QString assetActivityKindLabel(AssetActivityKind kind);
/// "AssetActivityKind." and the kind's name.
QString assetActivityKindText(AssetActivityKind kind);
QString assetActivitySourceName(AssetActivitySource source);
/// "AssetActivitySource." and the source's name.
QString assetActivitySourceText(AssetActivitySource source);

/// The one error of a journal or a merge that does not hold: the panel asks for a refresh.
class AssetActivityFormatError : public std::runtime_error
{
public:
    AssetActivityFormatError();
    QString message() const { return QString::fromUtf8(what()); }
};

/// One place of an entry.
struct AssetActivityLocation
{
    QString label;
    std::optional<QString> address;
    std::optional<double> latitude;
    std::optional<double> longitude;
    /// A refuel's place with a position near its time: the repository looks for a fuel station.
    bool stationSearch = false;

    /// Finite, within range and not exactly the point 0, 0.
    bool hasPosition() const;
    bool operator==(const AssetActivityLocation&) const = default;
};

/// One entry of an asset's activity timeline.
struct AssetActivityItem
{
    QString id;
    QString title;
    QString subtitle;
    AssetActivityKind kind = AssetActivityKind::prestart;
    HistoryTimeUs start = 0;
    std::optional<HistoryTimeUs> end;
    std::optional<QString> status;
    AssetActivitySource source = AssetActivitySource::platform;
    Json metadata = Json::object();
    QList<AssetActivityLocation> storedLocations;

    /// The places as built; for a journal event without any, "Location" for an instant or
    /// "Start" and "End" for a span, without address or position.
    QList<AssetActivityLocation> locations() const;
    /// The pre-start a "prestart" entry opens, or none.
    std::optional<QString> prestartId() const;
};

/// The validated journal of operational events of one asset over one window.
struct NativeAssetActivityJournal
{
    QString websiteUserId;
    QString assetId;
    QString timezone;
    std::optional<QString> clientId;
    HistoryTimeUs windowStart = 0;
    HistoryTimeUs windowEnd = 0;
    QList<AssetActivityItem> items;
    bool truncated = false;
    int itemLimit = 1;

    /// The whole reply or AssetActivityFormatError: one bad field refuses it all.
    static NativeAssetActivityJournal fromJson(const Json& reply);
};

/// A zoned ISO 8601 time text of at most 64 characters as an instant; else the format error.
HistoryTimeUs assetActivityTime(const Json& value);
/// "45s", "12m 5s" or "3h 7m" of the whole seconds of a span in microseconds.
QString assetActivityDuration(HistoryTimeUs duration);
/// A whole value without decimals, else at most two decimals without trailing zeros.
QString assetActivityNumberText(double value);
/// Year-month-day "T" time with milliseconds (and microseconds when not zero) and "Z".
QString assetActivityIso(HistoryTimeUs time);

/// What a merge takes from a history whatever the trip summaries say: its stops and refuels as
/// entries, in time order. Worked out once per loaded history; the trip follow-ups reuse it.
struct AssetActivityHistoryItems
{
    QList<AssetActivityItem> stops;
    QList<AssetActivityItem> refuels;
};

AssetActivityHistoryItems assetActivityHistoryItems(const std::optional<AssetHistory>& history);

/// The history's trips, stops and refuels and the journal's events as one ordered list; any
/// invalid trip summary fails the whole merge with the format error.
QList<AssetActivityItem> mergeAssetActivity(const std::optional<AssetHistory>& history,
                                            const QList<AssetActivityItem>& journalItems, const Json* trips,
                                            HistoryTimeUs windowStart, HistoryTimeUs windowEnd);
/// The same with the stops and refuels already worked out of `history`.
QList<AssetActivityItem> mergeAssetActivity(const std::optional<AssetHistory>& history,
                                            const AssetActivityHistoryItems& kept,
                                            const QList<AssetActivityItem>& journalItems, const Json* trips,
                                            HistoryTimeUs windowStart, HistoryTimeUs windowEnd);

/// The sentences that the activity client and the places of its stops both show.
namespace asset_activity_text {
inline constexpr QStringView noLongerVisible = u"Asset activity is no longer visible.";
inline constexpr QStringView signIn = u"Sign in again to view asset activity.";
inline constexpr QStringView accountChanged = u"Your account changed. Reopen asset activity.";
} // namespace asset_activity_text

} // namespace vantorel
