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

    /// The window with these bounds as given; throws std::invalid_argument ("The history end
    /// must not be before its start.") when `end` is before `start`. Equal bounds are allowed.
    static AssetHistoryWindow range(QDateTime start, QDateTime end);

    /// From the local midnight that starts `date` to one millisecond before the next one.
    static AssetHistoryWindow forDay(QDate date, const QTimeZone& zone = QTimeZone::systemTimeZone());

    const QDateTime& start() const { return m_start; }
    const QDateTime& end() const { return m_end; }
    /// "start_date_time" and "end_date_time" as UTC ISO 8601 texts with milliseconds.
    QList<std::pair<QString, QString>> queryParameters() const;

private:
    QDateTime m_start;
    QDateTime m_end;
};

} // namespace vantorel
