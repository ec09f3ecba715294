#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <utility>

namespace vantorel {

/// A history time window: a day or an explicit start and end, sent as "start_date_time" and
/// "end_date_time" in UTC.
class AssetHistoryWindow
{
public:
    AssetHistoryWindow(QDateTime start, QDateTime end);

    /// From the local midnight that starts `date` to one millisecond before the next one.
    static AssetHistoryWindow forDay(QDate date, const QTimeZone& zone = QTimeZone::systemTimeZone());

    const QDateTime& start() const { return start_; }
    const QDateTime& end() const { return end_; }
    /// "start_date_time" and "end_date_time" as UTC ISO 8601 texts with milliseconds.
    QList<std::pair<QString, QString>> queryParameters() const;

private:
    QDateTime start_;
    QDateTime end_;
};

} // namespace vantorel
