#include "live_map/client/asset_history_window.h"

#include <stdexcept>

namespace vantorel {

namespace {

QString utcText(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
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

AssetHistoryWindow AssetHistoryWindow::forDay(QDate date, const QTimeZone& zone)
{
    const QDateTime start = date.startOfDay(zone);
    const QDateTime next = date.addDays(1).startOfDay(zone);
    return AssetHistoryWindow(start, next.addMSecs(-1));
}

QList<std::pair<QString, QString>> AssetHistoryWindow::queryParameters() const
{
    return {{QStringLiteral("start_date_time"), utcText(m_start)}, {QStringLiteral("end_date_time"), utcText(m_end)}};
}

} // namespace vantorel
