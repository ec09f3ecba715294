/*
 * Turns dates, instants, amounts and minute counts into fixed English texts. The timestamp text
 * builds on the date text, so a change to the day format shows in both. Durations come in two
 * styles: insightsMinutesText rounds to whole minutes, assetInsightsDuration keeps seconds.
 */
#include "live_map/activity/asset_insights_format.h"

#include "prestart/ui/asset_date_range_picker.h"

#include <QStringList>

#include <cmath>

namespace vantorel {

QString insightsDateText(QDate date)
{
    return AssetDateRangePicker::dayText(date);
}

QString insightsTimestampText(const QDateTime& instant, InsightsTimestampForm form, const QTimeZone& zone)
{
    // Convert before splitting: the zone can move the instant to another calendar day, so date and
    // time must both come from the converted value.
    const QDateTime local = instant.toTimeZone(zone);
    QString text = insightsDateText(local.date()) + QLatin1Char(' ')
        + QStringLiteral("%1:%2")
              .arg(local.time().hour(), 2, 10, QLatin1Char('0'))
              .arg(local.time().minute(), 2, 10, QLatin1Char('0'));
    if (form == InsightsTimestampForm::Panel)
        text += QStringLiteral(" (local time)");
    return text;
}

QString insightsNumberText(double value)
{
    if (value == std::round(value))
        return QString::number(value, 'f', 0);
    return QString::number(value, 'f', 1);
}

QString insightsMinutesText(double minutes)
{
    if (minutes > 0 && minutes < 1)
        return QStringLiteral("<1 min");
    // Rounding comes before the hour split, so 59.6 becomes 60 and reads "1h 0m", not "60 min".
    const qint64 whole = qint64(std::round(minutes));
    if (whole < 60)
        return QStringLiteral("%1 min").arg(whole);
    return QStringLiteral("%1h %2m").arg(whole / 60).arg(whole % 60);
}

QString assetInsightsDuration(double minutes)
{
    if (minutes == 0)
        return QStringLiteral("0 min");
    // Working in whole seconds carries a rounded part over: 1.5 min is 90 s, "1 min 30s", while
    // 0.005 min rounds to 0 s and reads "<1 s".
    const qint64 seconds = qint64(std::round(minutes * 60));
    if (seconds == 0)
        return QStringLiteral("<1 s");
    const qint64 hours = seconds / 3600;
    const qint64 mins = (seconds % 3600) / 60;
    const qint64 secs = seconds % 60;
    if (secs != 0) {
        // With seconds the minutes are spelt out: "1h 2 min 5s".
        QStringList parts;
        if (hours > 0)
            parts.append(QStringLiteral("%1h").arg(hours));
        if (mins > 0)
            parts.append(QStringLiteral("%1 min").arg(mins));
        parts.append(QStringLiteral("%1s").arg(secs));
        return parts.join(QLatin1Char(' '));
    }
    if (hours == 0)
        return QStringLiteral("%1 min").arg(mins);
    return QStringLiteral("%1h %2m").arg(hours).arg(mins);
}

} // namespace vantorel
