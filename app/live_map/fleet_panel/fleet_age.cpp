/*
 * Turns the gap between two millisecond times into short age texts, each unit cut down to whole
 * numbers, never rounded up.
 */
#include "live_map/fleet_panel/fleet_age.h"

namespace vantorel {

QString fleetAge(std::optional<qint64> timeMs, qint64 nowMs)
{
    if (!timeMs)
        return QStringLiteral("not reported");
    // Integer division drops the remainder: 59,999 ms is 59 seconds, still "just now". A time
    // ahead of nowMs gives zero or less and ends there too.
    const qint64 seconds = (nowMs - *timeMs) / 1000;
    if (seconds < 60)
        return QStringLiteral("just now");
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral(" min ago");
    const qint64 hours = minutes / 60;
    // Hours count up to 23; 47 hours read "1 d ago".
    if (hours > 23)
        return QString::number(hours / 24) + QStringLiteral(" d ago");
    return QString::number(hours) + QStringLiteral(" h ago");
}

QString fleetRelativeAge(qint64 timeMs, qint64 nowMs)
{
    const qint64 seconds = (nowMs - timeMs) / 1000;
    // 14,999 ms is cut to 14 and reads "just now"; 15,000 ms reads "15s ago".
    if (seconds < 15)
        return QStringLiteral("just now");
    if (seconds < 60)
        return QString::number(seconds) + QStringLiteral("s ago");
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral("m ago");
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QString::number(hours) + QStringLiteral("h ago");
    return QString::number(hours / 24) + QStringLiteral("d ago");
}

} // namespace vantorel
