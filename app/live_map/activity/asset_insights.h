#pragma once

#include "core/json.h"
#include "live_map/client/live_map_asset.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <stdexcept>

namespace vantorel {

class LiveMapApi;

namespace asset_insights_text {
inline constexpr QStringView invalidReply = u"The asset analysis response was not valid. Please refresh.";
inline constexpr QStringView noLongerActive = u"Asset analysis is no longer active.";
inline constexpr QStringView rangeTooLong = u"Choose a date range of up to 92 calendar days.";
inline constexpr QStringView assetUnverified = u"This asset could not be verified.";
inline constexpr QStringView signIn = u"Sign in again to view asset analysis.";
inline constexpr QStringView accountChanged = u"Your account changed. Reopen asset analysis.";
inline constexpr QStringView echoMismatch = u"Your account or asset changed. Reopen asset analysis.";
inline constexpr QStringView notAvailable = u"Asset analysis is not available on this server or for this asset.";
inline constexpr QStringView loadFailed = u"Could not load asset analysis. Please try again.";
inline constexpr QStringView accountUnverified = u"Could not verify your account. Reopen asset analysis.";
} // namespace asset_insights_text

/// The one error of an insights reply that breaks a rule: it is refused whole.
class AssetInsightsFormatError : public std::runtime_error
{
public:
    AssetInsightsFormatError();
};

/// "YYYY-MM-DD" naming a real calendar day; none otherwise.
std::optional<QDate> assetInsightsDate(const Json& value);

struct AssetInsightsWindow
{
    QDate from;
    /// Included.
    QDate to;
    QString timezone;
    qint64 days() const { return from.daysTo(to) + 1; }
};

struct AssetFuelDay
{
    QDate date;
    std::optional<double> consumedLitres;
    std::optional<double> refuelledLitres;
    std::optional<double> suspectedDrainLitres;
    std::optional<double> level;
    qint64 refuelEvents = 0;
    qint64 drainEvents = 0;
    bool litresAvailable = false;
    std::optional<QDateTime> lastReadingAt;
};

struct AssetFuelInsights
{
    bool hasAnyData = false;
    bool litresAvailable = false;
    QList<AssetFuelDay> rows;
    double consumed = 0;
    double refuelled = 0;
    double drained = 0;
    /// "pct", "l" or none.
    std::optional<QString> levelMode;
    std::optional<double> latestLevel;
};

struct AssetUtilisationDay
{
    QDate date;
    double operatingMinutes = 0;
    double idleMinutes = 0;
    double movingMinutes = 0;
    /// "daily_rollup" or "live_reconstruction".
    QString source;
    std::optional<QDateTime> updatedAt;
};

struct AssetUtilisationInsights
{
    QList<AssetUtilisationDay> rows;
    double operatingMinutes = 0;
    double idleMinutes = 0;
    double movingMinutes = 0;
    /// Not capped at 100.
    std::optional<double> utilisationPct;
    Json idleDefinition = Json::object();
    QString dataTimezone;
    std::optional<QString> reconstructionNote;
};

struct AssetEnergyDay
{
    QDate date;
    std::optional<double> minValue;
    std::optional<double> maxValue;
    std::optional<double> avgValue;
    std::optional<double> lastValue;
    qint64 samples = 0;
    std::optional<QDateTime> lastReadingAt;
};

struct AssetEnergyInsights
{
    bool hasAnyData = false;
    QList<AssetEnergyDay> rows;
    std::optional<double> latestPercent;
    std::optional<QDateTime> latestRecordedAt;
    double lowThreshold = 0;
    double criticalThreshold = 0;
};

/// The daily insights of one asset over a window of calendar days, read strictly: one broken
/// field refuses the whole reply with AssetInsightsFormatError.
struct NativeAssetInsights
{
    QString websiteUserId;
    QString assetId;
    std::optional<QString> clientId;
    AssetInsightsWindow window;
    AssetFuelInsights fuel;
    AssetUtilisationInsights utilisation;
    std::optional<AssetEnergyInsights> energy;

    static NativeAssetInsights fromJson(const Json& reply);
};

/// Loads one asset's insights for a window of at most 92 calendar days under the asset's map
/// client. The session read at the start is pinned and checked after every wait; the reply must
/// echo the user, the asset, its client and the days asked.
class NativeAssetInsightsApi
{
public:
    NativeAssetInsightsApi(LiveMapApi& api, std::optional<QString> expectedWebsiteUserId,
                           std::function<bool()> isActive);

    /// `from` and `to` are calendar days, `to` included. Fails with LiveMapException (the
    /// sentences above, or the platform client's own), or AssetInsightsFormatError.
    QCoro::Task<NativeAssetInsights> fetch(LiveMapAsset asset, QDate from, QDate to);

private:
    QPointer<LiveMapApi> m_api;
    std::optional<QString> m_expectedWebsiteUserId;
    std::function<bool()> m_isActive;
};

} // namespace vantorel
