#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <utility>

namespace vantorel {

/// A history time window: a day or an explicit start and end, sent as "start_date_time" and
/// "end_date_time" in UTC. A bound may lie between two milliseconds: an earlier window ends one
/// microsecond before the start of the one after it.
class AssetHistoryWindow
{
public:
    AssetHistoryWindow(QDateTime start, QDateTime end);

    /// The window with these bounds as given; throws std::invalid_argument ("The history end
    /// must not be before its start.") when `end` is before `start`. Equal bounds are allowed.
    static AssetHistoryWindow range(QDateTime start, QDateTime end);
    /// The same, with bounds in microseconds since the epoch, in UTC.
    static AssetHistoryWindow rangeMicroseconds(qint64 startUs, qint64 endUs);

    /// From the local midnight that starts `date` to one millisecond before the next one.
    static AssetHistoryWindow forDay(QDate date, const QTimeZone& zone = QTimeZone::systemTimeZone());

    /// The bounds to the millisecond (a bound between two is the earlier millisecond).
    const QDateTime& start() const { return m_start; }
    const QDateTime& end() const { return m_end; }
    qint64 startMicroseconds() const { return m_start.toMSecsSinceEpoch() * 1000 + m_startMicros; }
    qint64 endMicroseconds() const { return m_end.toMSecsSinceEpoch() * 1000 + m_endMicros; }
    /// "start_date_time" and "end_date_time" as UTC ISO 8601 texts with milliseconds, and three
    /// digits of microseconds more where a bound has them.
    QList<std::pair<QString, QString>> queryParameters() const;

private:
    QDateTime m_start;
    QDateTime m_end;
    // The microseconds past each bound's millisecond, 0 to 999.
    int m_startMicros = 0;
    int m_endMicros = 0;
};

} // namespace vantorel
