#pragma once

#include "native_hub/native_notification_statistics.h"
#include "native_hub/native_statistics_charts.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vantorel {

/// The figures, texts and formats the statistics screen shows for a loaded reply.
namespace native_statistics_text {

/// The instant's time label when the reply gave one, else its UTC form.
QString stamp(const QDateTime& instant, const QMap<QDateTime, QString>& labels);
/// "2024-03-05 07:09 UTC".
QString utcStamp(const QDateTime& instant);
/// "59 sec", "1.0 min", "1.0 hr"; "Not recorded" without a value.
QString duration(std::optional<double> seconds);
/// The value with `places` decimals; "NaN" for a value that is not a number.
QString fixed(double value, int places);
/// "Recorded time", "Provider accepted" or "Occurrence time".
QString clockLabel(const QString& clock);
/// The label of a delivery counter; an unknown key's parts capitalised and spaced.
QString counterLabel(const QString& key);
/// "Mon" … "Sun" by weekday number (0 is Monday).
QString weekdayLabel(int weekday);
/// "+0.0%", "-12.3%"; without a percent "New activity" when only this window has events, else "—".
QString changeText(std::optional<double> percent, int previousEvents, int events);

/// Columns of a metrics grid `width` wide and the width of one of its tiles.
int metricColumns(double width);
double metricTileWidth(double width);
inline constexpr double metricSpacing = 12;

inline constexpr QStringView assetAlert = u"Asset alert";
inline constexpr QStringView partialDays =
    u"This window includes partial calendar days; weekday rates account for exposure.";
inline constexpr QStringView priorScale = u"Prior period · same vertical scale";
inline constexpr QStringView weekdayNote =
    u"Average events per equivalent full weekday, including partial-day exposure.";
inline constexpr QStringView noAssetEvents = u"No asset events in this range.";
inline constexpr QStringView notTracked = u"Response tracking has not started for these events.";
inline constexpr QStringView deliveryNote =
    u"Accepted means a provider accepted the submission. It does not prove the device received or displayed it. "
    u"Email and SMS counts are recorded submission attempts, not recipient deliveries. Missing historical evidence "
    u"is not a zero-delivery result.";
inline constexpr QStringView timelineNote =
    u"Newest recorded IDs first. The selected clock controls the date window, not this ordering.";
inline constexpr QStringView noTimelineEvents = u"No events in this range.";

} // namespace native_statistics_text

/// The content of the statistics screen for one loaded reply: the headline, the sections'
/// figures and lists, and the charts. A fresh load makes a new one (so the charts start without
/// a selection); the texts follow the time labels as later timeline pages add them.
///
/// Lists are of maps: metrics {"label", "value"}; rows {"title", "detail", "count"}; delivery
/// groups {"key", "title", "rows": [{"label", "count"}]}; daily values {"date", "count"}.
class NativeStatisticsSections : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the statistics screen.")
    Q_PROPERTY(QString headline READ headline CONSTANT)
    Q_PROPERTY(QString subject READ subject CONSTANT)
    Q_PROPERTY(QString affectedLine READ affectedLine CONSTANT)
    Q_PROPERTY(QString windowLine READ windowLine NOTIFY textsChanged)
    Q_PROPERTY(bool partialDays READ partialDays CONSTANT)
    Q_PROPERTY(QVariantList headlineMetrics READ headlineMetrics NOTIFY textsChanged)
    Q_PROPERTY(QString priorLine READ priorLine NOTIFY textsChanged)
    /// Empty unless the clock is "submitted".
    Q_PROPERTY(QString coverageLine READ coverageLine CONSTANT)
    Q_PROPERTY(vantorel::StatisticsSeriesChart* dailyChart READ dailyChart CONSTANT)
    Q_PROPERTY(vantorel::StatisticsSeriesChart* previousDailyChart READ previousDailyChart CONSTANT)
    Q_PROPERTY(QVariantList dailyValues READ dailyValues CONSTANT)
    Q_PROPERTY(vantorel::StatisticsRateBars* weekdayBars READ weekdayBars CONSTANT)
    Q_PROPERTY(vantorel::StatisticsSeriesChart* hourChart READ hourChart CONSTANT)
    Q_PROPERTY(vantorel::StatisticsHeatmap* heatmap READ heatmap CONSTANT)
    Q_PROPERTY(QString repeatLine READ repeatLine CONSTANT)
    Q_PROPERTY(QVariantList repeatMetrics READ repeatMetrics CONSTANT)
    Q_PROPERTY(QString intervalLine READ intervalLine CONSTANT)
    Q_PROPERTY(QVariantList repeatGroups READ repeatGroups NOTIFY textsChanged)
    Q_PROPERTY(QVariantList topAssets READ topAssets CONSTANT)
    Q_PROPERTY(QVariantList engagementMetrics READ engagementMetrics CONSTANT)
    Q_PROPERTY(QString evidenceLine READ evidenceLine CONSTANT)
    Q_PROPERTY(QString trackingLine READ trackingLine NOTIFY textsChanged)
    /// {"title", "detail"}: first read, then first acknowledgement.
    Q_PROPERTY(QVariantList latencyRows READ latencyRows CONSTANT)
    Q_PROPERTY(QVariantList deliveryGroups READ deliveryGroups CONSTANT)
    Q_PROPERTY(QStringList notices READ notices CONSTANT)

public:
    /// `scope` and `clock` are those the reply was asked for.
    NativeStatisticsSections(const NativeNotificationStatistics& statistics, QString scope, QString clock,
                             QObject* parent = nullptr);

    /// The labels of every reply of this load so far.
    void setTimeLabels(const QMap<QDateTime, QString>& labels);

    QString headline() const;
    QString subject() const;
    QString affectedLine() const;
    QString windowLine() const;
    bool partialDays() const { return m_statistics.partialDays; }
    QVariantList headlineMetrics() const;
    QString priorLine() const;
    QString coverageLine() const;
    StatisticsSeriesChart* dailyChart() const { return m_dailyChart; }
    StatisticsSeriesChart* previousDailyChart() const { return m_previousDailyChart; }
    QVariantList dailyValues() const;
    StatisticsRateBars* weekdayBars() const { return m_weekdayBars; }
    StatisticsSeriesChart* hourChart() const { return m_hourChart; }
    StatisticsHeatmap* heatmap() const { return m_heatmap; }
    QString repeatLine() const;
    QVariantList repeatMetrics() const;
    QString intervalLine() const;
    QVariantList repeatGroups() const;
    QVariantList topAssets() const;
    QVariantList engagementMetrics() const;
    QString evidenceLine() const;
    QString trackingLine() const;
    QVariantList latencyRows() const;
    QVariantList deliveryGroups() const;
    QStringList notices() const { return m_statistics.notices; }

    /// The daily charts' shared scale: the largest count of both periods, at least 1.
    double dailyMaximum() const;

signals:
    void textsChanged();

private:
    QString stampOf(const QDateTime& instant) const;

    NativeNotificationStatistics m_statistics;
    QString m_scope;
    QString m_clock;
    QMap<QDateTime, QString> m_labels;
    StatisticsSeriesChart* m_dailyChart;
    StatisticsSeriesChart* m_previousDailyChart;
    StatisticsRateBars* m_weekdayBars;
    StatisticsSeriesChart* m_hourChart;
    StatisticsHeatmap* m_heatmap;
};

} // namespace vantorel
