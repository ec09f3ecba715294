/*
 * Builds history windows from times, microsecond counts or a calendar day and writes their bounds
 * as UTC query values, carrying the microseconds that QDateTime cannot hold beside it.
 */
#include "live_map/client/asset_history_window.h"

#include <stdexcept>

namespace vantorel {

namespace {

QString utcText(const QDateTime& time, int micros)
{
    QString text = time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // The three digits directly follow the milliseconds: .123 with 45 more becomes .123045.
    if (micros != 0)
        text += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    return text + QLatin1Char('Z');
}

// Floor division, so that a bound before the epoch splits as one after it does.
std::pair<qint64, int> splitMicroseconds(qint64 us)
{
    qint64 ms = us / 1000;
    qint64 rest = us % 1000;
    // C++ division rounds toward zero: -1 gives 0 and -1, which becomes -1 ms and 999 us, keeping
    // the remainder in 0 to 999.
    if (rest < 0) {
        rest += 1000;
        --ms;
    }
    return {ms, int(rest)};
}

} // namespace

AssetHistoryWindow::AssetHistoryWindow(QDateTime start, QDateTime end)
    : m_start(std::move(start))
    , m_end(std::move(end))
{ }

AssetHistoryWindow AssetHistoryWindow::range(QDateTime start, QDateTime end)
{
    if (end < start)
        throw std::invalid_argument("The history end must not be before its start.");
    return AssetHistoryWindow(std::move(start), std::move(end));
}

AssetHistoryWindow AssetHistoryWindow::rangeMicroseconds(qint64 startUs, qint64 endUs)
{
    // Compared before the split, so the order of two bounds within one millisecond counts too.
    if (endUs < startUs)
        throw std::invalid_argument("The history end must not be before its start.");
    const auto [startMs, startMicros] = splitMicroseconds(startUs);
    const auto [endMs, endMicros] = splitMicroseconds(endUs);
    AssetHistoryWindow window(QDateTime::fromMSecsSinceEpoch(startMs, QTimeZone::utc()),
                              QDateTime::fromMSecsSinceEpoch(endMs, QTimeZone::utc()));
    // The constructor takes whole milliseconds only, so the remainders are set afterwards.
    window.m_startMicros = startMicros;
    window.m_endMicros = endMicros;
    return window;
}

AssetHistoryWindow AssetHistoryWindow::forDay(QDate date, const QTimeZone& zone)
{
    const QDateTime start = date.startOfDay(zone);
    // The next day's own start is looked up, not 24 hours added, because a clock change makes a
    // day shorter or longer.
    const QDateTime next = date.addDays(1).startOfDay(zone);
    return AssetHistoryWindow(start, next.addMSecs(-1));
}

QList<std::pair<QString, QString>> AssetHistoryWindow::queryParameters() const
{
    return {{QStringLiteral("start_date_time"), utcText(m_start, m_startMicros)},
            {QStringLiteral("end_date_time"), utcText(m_end, m_endMicros)}};
}

} // namespace vantorel
