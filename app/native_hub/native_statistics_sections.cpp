#include "native_hub/native_statistics_sections.h"

#include "core/isolated_text.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace native_statistics_text {

QString utcStamp(const QDateTime& instant)
{
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QStringLiteral(" UTC");
}

QString stamp(const QDateTime& instant, const QMap<QDateTime, QString>& labels)
{
    const auto found = labels.constFind(instant.toUTC());
    return found == labels.constEnd() ? utcStamp(instant) : *found;
}

QString fixed(double value, int places)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    // Negative zero reads as zero.
    return QString::number(value == 0 ? 0.0 : value, 'f', places);
}

QString duration(std::optional<double> seconds)
{
    if (!seconds)
        return QStringLiteral("Not recorded");
    const double value = *seconds;
    if (value < 60)
        return fixed(value, 0) + QStringLiteral(" sec");
    if (value < 3600)
        return fixed(value / 60, 1) + QStringLiteral(" min");
    return fixed(value / 3600, 1) + QStringLiteral(" hr");
}

QString clockLabel(const QString& clock)
{
    if (clock == QLatin1String("recorded"))
        return QStringLiteral("Recorded time");
    if (clock == QLatin1String("submitted"))
        return QStringLiteral("Provider accepted");
    return QStringLiteral("Occurrence time");
}

QString counterLabel(const QString& key)
{
    static const QMap<QString, QString> labels{
        {QStringLiteral("sent"), QStringLiteral("Provider accepted")},
        {QStringLiteral("accepted"), QStringLiteral("Provider accepted")},
        {QStringLiteral("push_sent"), QStringLiteral("Push provider accepted")},
        {QStringLiteral("sms_sent"), QStringLiteral("SMS reported submitted (routing)")},
        {QStringLiteral("push_unknown"), QStringLiteral("Push outcome unknown")},
        {QStringLiteral("sms_unknown"), QStringLiteral("SMS outcome unknown")},
        {QStringLiteral("sms_failed"), QStringLiteral("SMS reported failure (routing)")},
        {QStringLiteral("failed"), QStringLiteral("Recorded failed attempts")},
        {QStringLiteral("unknown"), QStringLiteral("Unknown outcome")},
        {QStringLiteral("baseline"), QStringLiteral("Geofence baseline initialization")},
        {QStringLiteral("disabled"), QStringLiteral("Disabled or no recipients")},
        {QStringLiteral("sending"), QStringLiteral("Awaiting recorded outcome")},
        {QStringLiteral("sms_sending"), QStringLiteral("SMS outcome unresolved")},
        {QStringLiteral("pending"), QStringLiteral("Routing not completed")},
        {QStringLiteral("routing"), QStringLiteral("Routing not completed")},
        {QStringLiteral("invalid"), QStringLiteral("Invalid registration")},
        {QStringLiteral("not_recorded_events"), QStringLiteral("Events without recorded evidence")},
        {QStringLiteral("without_accepted_timestamp"), QStringLiteral("Events without an acceptance timestamp")},
        {QStringLiteral("recorded_events_in_window"), QStringLiteral("Rows recorded in this time window")},
    };
    if (const auto found = labels.constFind(key); found != labels.constEnd())
        return *found;
    QStringList parts = key.split(QLatin1Char('_'));
    for (QString& part : parts)
        if (!part.isEmpty())
            part[0] = part.at(0).toUpper();
    return parts.join(QLatin1Char(' '));
}

QString weekdayLabel(int weekday)
{
    const QStringList labels = StatisticsHeatmap::weekdayLabels();
    return weekday >= 0 && weekday < labels.size() ? labels.at(weekday) : QString();
}

QString changeText(std::optional<double> percent, int previousEvents, int events)
{
    if (percent)
        return (*percent >= 0 ? QStringLiteral("+") : QString()) + fixed(*percent, 1) + QLatin1Char('%');
    return previousEvents == 0 && events > 0 ? QStringLiteral("New activity") : QStringLiteral("—");
}

int metricColumns(double width)
{
    return width >= 900 ? 4 : width >= 500 ? 2 : 1;
}

double metricTileWidth(double width)
{
    const int columns = metricColumns(width);
    return (width - (columns - 1) * metricSpacing) / columns;
}

} // namespace native_statistics_text

namespace {

using namespace native_statistics_text;

QVariantMap metric(const QString& label, const QString& value)
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}

QVariantMap metric(const QString& label, int value)
{
    return metric(label, QString::number(value));
}

QString eventsText(int count)
{
    return QString::number(count) + QStringLiteral(" events");
}

int counterOf(const NativeStatisticsCounters& counters, const QString& name)
{
    return counters.value(name);
}

// In the reply's order.
template <typename Visit>
void forEachCounter(const NativeStatisticsCounters& counters, Visit visit)
{
    for (const auto& [key, count] : counters)
        visit(key, count);
}

QString dayLabel(const QString& date)
{
    return date.mid(5);
}

} // namespace

NativeStatisticsSections::NativeStatisticsSections(const NativeNotificationStatistics& statistics, QString scope,
                                                   QString clock, QObject* parent)
    : QObject(parent)
    , m_statistics(statistics)
    , m_scope(std::move(scope))
    , m_clock(std::move(clock))
    , m_labels(statistics.timeLabels)
{
    const std::optional<double> dailyScale = dailyMaximum();
    QList<StatisticsChartPoint> daily;
    for (const NativeStatisticsDay& day : m_statistics.daily)
        daily.append({dayLabel(day.date), day.date + QStringLiteral(": ") + eventsText(day.count), double(day.count)});
    m_dailyChart = new StatisticsSeriesChart(QStringLiteral("stats-daily-chart"), QStringLiteral("Daily event trend"),
                                             daily, false, dailyScale, this);
    QList<StatisticsChartPoint> previous;
    for (const NativeStatisticsDay& day : m_statistics.previousDaily)
        previous.append(
            {dayLabel(day.date), day.date + QStringLiteral(" · ") + eventsText(day.count), double(day.count)});
    m_previousDailyChart =
        new StatisticsSeriesChart(QStringLiteral("stats-previous-daily-chart"),
                                  QStringLiteral("Prior period daily event trend"), previous, false, dailyScale, this);

    QList<StatisticsChartPoint> weekdays;
    for (const NativeStatisticsWeekday& weekday : m_statistics.weekdays) {
        const QString label = weekdayLabel(weekday.weekday);
        const QString average = weekday.averagePerDay ? fixed(*weekday.averagePerDay, 2) : QStringLiteral("—");
        weekdays.append({label,
                         label + QStringLiteral(" · ") + average + QStringLiteral(" per day · ")
                             + eventsText(weekday.count) + QStringLiteral(" / ") + fixed(weekday.equivalentDays, 2)
                             + QStringLiteral(" equivalent days"),
                         weekday.averagePerDay.value_or(0)});
    }
    m_weekdayBars = new StatisticsRateBars(weekdays, this);

    QList<StatisticsChartPoint> hours;
    for (const NativeStatisticsHour& hour : m_statistics.hours) {
        const QString label = QStringLiteral("%1:00").arg(hour.hour, 2, 10, QLatin1Char('0'));
        hours.append({label, label + QStringLiteral(" · ") + eventsText(hour.count), double(hour.count)});
    }
    m_hourChart = new StatisticsSeriesChart(QStringLiteral("stats-hour-chart"), QStringLiteral("Events by hour of day"),
                                            hours, true, std::nullopt, this);

    StatisticsHeatmap::Matrix matrix{};
    std::array<std::array<bool, 24>, 7> filled{};
    for (const NativeStatisticsCell& cell : m_statistics.heatmap) {
        if (cell.weekday < 0 || cell.weekday > 6 || cell.hour < 0 || cell.hour > 23 || filled[cell.weekday][cell.hour])
            continue;
        filled[cell.weekday][cell.hour] = true;
        matrix[cell.weekday][cell.hour] = cell.count;
    }
    m_heatmap = new StatisticsHeatmap(QStringLiteral("stats-heatmap"), matrix, this);
}

void NativeStatisticsSections::setTimeLabels(const QMap<QDateTime, QString>& labels)
{
    if (labels == m_labels)
        return;
    m_labels = labels;
    emit textsChanged();
}

QString NativeStatisticsSections::stampOf(const QDateTime& instant) const
{
    return isolatedText(stamp(instant, m_labels));
}

double NativeStatisticsSections::dailyMaximum() const
{
    int largest = 1;
    for (const NativeStatisticsDay& day : m_statistics.daily)
        largest = std::max(largest, day.count);
    for (const NativeStatisticsDay& day : m_statistics.previousDaily)
        largest = std::max(largest, day.count);
    return largest;
}

QString NativeStatisticsSections::headline() const
{
    const QString name = m_statistics.context.notificationName;
    return name.isEmpty() ? assetAlert.toString() : name;
}

QString NativeStatisticsSections::subject() const
{
    if (m_scope == QLatin1String("all"))
        return QStringLiteral("All permitted assets · ") + QString::number(m_statistics.affectedAssets)
            + QStringLiteral(" affected");
    return m_statistics.context.assetName;
}

QString NativeStatisticsSections::affectedLine() const
{
    const int count = m_statistics.affectedAssets;
    return QString::number(count)
        + (count == 1 ? QStringLiteral(" affected asset") : QStringLiteral(" affected assets"))
        + QStringLiteral(" in this window.");
}

QString NativeStatisticsSections::windowLine() const
{
    return stampOf(m_statistics.windowStart) + QStringLiteral(" – ") + stampOf(m_statistics.windowEnd);
}

QVariantList NativeStatisticsSections::headlineMetrics() const
{
    const NativeNotificationStatistics& s = m_statistics;
    return {
        metric(QStringLiteral("Events in this window"), s.recordedEvents),
        metric(QStringLiteral("Average per day"), fixed(s.averagePerDay, 2)),
        metric(QStringLiteral("Last ") + clockLabel(m_clock).toLower(),
               s.lastEventAt ? stamp(*s.lastEventAt, m_labels) : QStringLiteral("No event")),
        metric(QStringLiteral("Change from prior period"),
               changeText(s.changePercent, s.previousRecordedEvents, s.recordedEvents)),
    };
}

QString NativeStatisticsSections::priorLine() const
{
    return QStringLiteral("Prior period: ") + eventsText(m_statistics.previousRecordedEvents) + QStringLiteral(" · ")
        + stampOf(m_statistics.previousStart) + QStringLiteral(" – ") + stampOf(m_statistics.previousEnd);
}

QString NativeStatisticsSections::coverageLine() const
{
    if (m_clock != QLatin1String("submitted"))
        return QString();
    const auto coverage = m_statistics.delivery.constFind(QStringLiteral("coverage"));
    if (coverage == m_statistics.delivery.constEnd())
        return QString();
    // A reply asked for this clock carries the counter; without it there is no figure to give.
    bool present = false;
    int missing = 0;
    forEachCounter(*coverage, [&](const QString& key, int count) {
        if (key == QLatin1String("without_accepted_timestamp") && !present) {
            present = true;
            missing = count;
        }
    });
    if (!present)
        return QString();
    return QString::number(missing)
        + QStringLiteral(" rows recorded in this time window have no confirmed acceptance timestamp. They are "
                         "excluded from this clock.");
}

QVariantList NativeStatisticsSections::dailyValues() const
{
    QVariantList rows;
    for (const NativeStatisticsDay& day : m_statistics.daily)
        rows.append(QVariantMap{{QStringLiteral("date"), day.date}, {QStringLiteral("count"), day.count}});
    return rows;
}

QString NativeStatisticsSections::repeatLine() const
{
    return QStringLiteral("Same asset and alert rule, with at most ") + QString::number(m_statistics.gapMinutes)
        + QStringLiteral(" minutes between events, using ") + clockLabel(m_clock).toLower() + QLatin1Char('.');
}

QVariantList NativeStatisticsSections::repeatMetrics() const
{
    const NativeNotificationStatistics& s = m_statistics;
    return {
        metric(QStringLiteral("Repeat groups"), s.repeatGroups),
        metric(QStringLiteral("Additional repeat events"), s.repeatEvents),
        metric(QStringLiteral("Largest group"), s.largestGroup),
        metric(QStringLiteral("Median consecutive gap"), duration(s.medianGapSeconds)),
        metric(QStringLiteral("Shortest consecutive gap"), duration(s.shortestGapSeconds)),
    };
}

QString NativeStatisticsSections::intervalLine() const
{
    return QString::number(m_statistics.intervalCount)
        + QStringLiteral(" consecutive intervals measured, including gaps longer than the repeat threshold.");
}

QVariantList NativeStatisticsSections::repeatGroups() const
{
    QVariantList rows;
    for (const NativeStatisticsRepeatGroup& group : m_statistics.topRepeatGroups)
        rows.append(
            QVariantMap{{QStringLiteral("title"), group.assetName},
                        {QStringLiteral("detail"), stampOf(group.start) + QStringLiteral(" – ") + stampOf(group.end)},
                        {QStringLiteral("count"), group.count}});
    return rows;
}

QVariantList NativeStatisticsSections::topAssets() const
{
    const int events = m_statistics.recordedEvents;
    QVariantList rows;
    for (const NativeStatisticsAsset& asset : m_statistics.assets) {
        const QString share = events == 0 ? QStringLiteral("0") : fixed(asset.count * 100.0 / events, 1);
        rows.append(QVariantMap{{QStringLiteral("title"), asset.assetName},
                                {QStringLiteral("detail"), share + QStringLiteral("% of events in this window")},
                                {QStringLiteral("count"), asset.count}});
    }
    return rows;
}

QVariantList NativeStatisticsSections::engagementMetrics() const
{
    const auto& current = m_statistics.currentEngagement;
    const int acknowledged = counterOf(current, QStringLiteral("acknowledged"));
    return {
        metric(QStringLiteral("Pending acknowledgement"), m_statistics.recordedEvents - acknowledged),
        metric(QStringLiteral("Acknowledged"), acknowledged),
        metric(QStringLiteral("Read"), counterOf(current, QStringLiteral("read"))),
        metric(QStringLiteral("Unread"), counterOf(current, QStringLiteral("unread"))),
        metric(QStringLiteral("Snoozed"), counterOf(current, QStringLiteral("snoozed"))),
    };
}

QString NativeStatisticsSections::evidenceLine() const
{
    return QStringLiteral("First responses are measured from recorded time and only from new append-only evidence. ")
        + QString::number(m_statistics.eligibleEvents) + QStringLiteral(" eligible events; ")
        + QString::number(m_statistics.historicalNotRecorded)
        + QStringLiteral(" historical events have no response evidence.");
}

QString NativeStatisticsSections::trackingLine() const
{
    if (!m_statistics.trackingStartedAt)
        return notTracked.toString();
    return QStringLiteral("Response tracking started ") + stampOf(*m_statistics.trackingStartedAt) + QLatin1Char('.');
}

QVariantList NativeStatisticsSections::latencyRows() const
{
    const auto row = [](const QString& title, const NativeStatisticsResponseTimes& times) {
        return QVariantMap{{QStringLiteral("title"), title},
                           {QStringLiteral("detail"),
                            QString::number(times.respondedEvents) + QStringLiteral(" observed · median ")
                                + duration(times.medianSeconds) + QStringLiteral(" · 90th percentile ")
                                + duration(times.p90Seconds)}};
    };
    return {row(QStringLiteral("First read"), m_statistics.firstRead),
            row(QStringLiteral("First acknowledgement"), m_statistics.firstAcknowledgement)};
}

QVariantList NativeStatisticsSections::deliveryGroups() const
{
    static const std::pair<const char*, const char*> groups[] = {
        {"push_attempts", "Push attempts"}, {"email", "Email submissions"},
        {"sms", "SMS submissions"},         {"routes", "Push / SMS fallback routing"},
        {"decisions", "Routing decisions"}, {"coverage", "Timestamp coverage"},
    };
    QVariantList lists;
    for (const auto& [group, title] : groups) {
        QVariantList rows;
        const auto counters = m_statistics.delivery.constFind(QString::fromLatin1(group));
        if (counters != m_statistics.delivery.constEnd())
            forEachCounter(*counters, [&](const QString& key, int count) {
                rows.append(
                    QVariantMap{{QStringLiteral("label"), counterLabel(key)}, {QStringLiteral("count"), count}});
            });
        lists.append(
            QVariantMap{{QStringLiteral("key"), QStringLiteral("stats-delivery-") + QString::fromLatin1(group)},
                        {QStringLiteral("title"), QString::fromLatin1(title)},
                        {QStringLiteral("rows"), rows}});
    }
    return lists;
}

} // namespace vantorel
