#pragma once

#include "core/json.h"
#include "native_hub/native_hub_models.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace vantorel {

/// What the statistics of one alert are asked for.
struct NativeStatisticsQuery
{
    /// "asset" (the alert's asset) or "all".
    QString scope = QStringLiteral("asset");
    /// "all" or a client id.
    QString clientId = QStringLiteral("all");
    /// "24h", "7d", "30d", "90d" or "custom".
    QString range = QStringLiteral("7d");
    /// "occurrence", "recorded" or "submitted": which of an event's times counts.
    QString clock = QStringLiteral("occurrence");
    std::optional<QString> timeZone;
    /// YYYY-MM-DD, only for the custom range.
    std::optional<QString> from;
    std::optional<QString> to;
    /// The timeline continues below this event id.
    std::optional<QString> timelineBefore;
    int repeatGapMinutes = 30;
    int timelineLimit = 20;
    /// The previous reply's as-of time when the next part of its timeline is asked for.
    std::optional<QDateTime> asOf;

    /// The query of GET "/native-hub/alert-statistics/" in its order; throws LiveMapFormatError
    /// for a selection that does not fit `action`, before anything is sent.
    QList<std::pair<QString, QString>> parameters(const NativeNotificationStatisticsAction& action) const;
};

/// Counter name to count, in the order the platform sent them: the screens list them so.
class NativeStatisticsCounters
{
public:
    using Entry = std::pair<QString, int>;

    /// The count of `name`, or `fallback` when there is none.
    int value(const QString& name, int fallback = 0) const;
    bool contains(const QString& name) const;
    /// Sets the count of `name` in its place, or adds it last.
    void insert(const QString& name, int count);
    /// The count of `name`, added last as 0 when there is none.
    int& operator[](const QString& name);
    /// The entries named in `names` moved to the front in that order, the others after them.
    void order(const QStringList& names);

    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    QList<Entry>::const_iterator begin() const { return m_entries.cbegin(); }
    QList<Entry>::const_iterator end() const { return m_entries.cend(); }

    bool operator==(const NativeStatisticsCounters&) const = default;

private:
    QList<Entry> m_entries;
};

struct NativeStatisticsContext
{
    QString eventId;
    QString notificationId;
    QString assetId;
    QString notificationName;
    QString assetName;
    std::optional<QString> clientId;
};

struct NativeStatisticsDay
{
    /// YYYY-MM-DD.
    QString date;
    int count = 0;
};

struct NativeStatisticsWeekday
{
    /// 0 is Monday, 6 Sunday.
    int weekday = 0;
    int count = 0;
    double equivalentDays = 0;
    std::optional<double> averagePerDay;
};

struct NativeStatisticsHour
{
    int hour = 0;
    int count = 0;
};

struct NativeStatisticsCell
{
    int weekday = 0;
    int hour = 0;
    int count = 0;
};

struct NativeStatisticsAsset
{
    QString assetId;
    QString assetName;
    int count = 0;
};

struct NativeStatisticsRepeatGroup : NativeStatisticsAsset
{
    QDateTime start;
    QDateTime end;
};

struct NativeStatisticsResponseTimes
{
    int respondedEvents = 0;
    std::optional<double> medianSeconds;
    std::optional<double> p90Seconds;
};

struct NativeStatisticsTimelineItem
{
    NativeInboxItem event;
    QDateTime recordedAt;
    std::optional<QDateTime> submittedAt;
};

/// The statistics of one alert: complete and internally consistent, or not read at all.
struct NativeNotificationStatistics
{
    NativeStatisticsContext context;
    /// The reply's "selection", as sent.
    Json selection;
    QDateTime windowStart;
    QDateTime windowEnd;
    QDateTime previousStart;
    QDateTime previousEnd;
    bool partialDays = false;
    int recordedEvents = 0;
    int previousRecordedEvents = 0;
    int affectedAssets = 0;
    double averagePerDay = 0;
    std::optional<QDateTime> lastEventAt;
    std::optional<double> changePercent;
    QList<NativeStatisticsDay> daily;
    QList<NativeStatisticsDay> previousDaily;
    QList<NativeStatisticsWeekday> weekdays;
    QList<NativeStatisticsHour> hours;
    QList<NativeStatisticsCell> heatmap;
    int repeatGroups = 0;
    int repeatEvents = 0;
    int largestGroup = 0;
    int gapMinutes = 0;
    QList<NativeStatisticsRepeatGroup> topRepeatGroups;
    QList<NativeStatisticsAsset> assets;
    NativeStatisticsCounters currentEngagement;
    std::optional<QDateTime> trackingStartedAt;
    int eligibleEvents = 0;
    int historicalNotRecorded = 0;
    NativeStatisticsResponseTimes firstRead;
    NativeStatisticsResponseTimes firstAcknowledgement;
    /// "email", "sms", "decisions", "push_attempts", "routes" and "coverage".
    QMap<QString, NativeStatisticsCounters> delivery;
    QList<NativeStatisticsTimelineItem> timeline;
    std::optional<QString> timelineNextBefore;
    int timelineLimit = 0;
    QStringList notices;
    int intervalCount = 0;
    std::optional<double> medianGapSeconds;
    std::optional<double> shortestGapSeconds;
    /// Keyed by the instant in UTC.
    QMap<QDateTime, QString> timeLabels;

    /// The selection's "timezone".
    QString timezone() const;
    /// The selection's "as_of".
    QDateTime asOf() const;

    static NativeNotificationStatistics fromJson(const Json& json);
    /// The same, with each group of counters in the order of the reply's text.
    static NativeNotificationStatistics fromJson(const OrderedJson& json);
    /// Throws LiveMapFormatError "Notification statistics scope changed." when this reply does
    /// not answer `action` and `query`.
    void verify(const NativeNotificationStatisticsAction& action, const NativeStatisticsQuery& query) const;
};

} // namespace vantorel
