#include "core/iso_date_time.h"

#include "core/validation.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>
#include <QTimeZone>

namespace vantorel {

namespace {

// Julian day of the first of a month; ISO year 0 is 1 BC, which QDate numbers -1.
qint64 julianDayOfMonth(qint64 year, int month)
{
    return QDate(int(year <= 0 ? year - 1 : year), month, 1).toJulianDay();
}

constexpr qint64 julianDayOfEpoch = 2440588;
constexpr qint64 msPerDay = 86400000;

qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

} // namespace

std::optional<IsoDateTime> parseIsoDateTime(QStringView text)
{
    static const QRegularExpression grammar = validation::wholeStringPattern(
        QStringLiteral("([+-]?[0-9]{4,6})-?([0-9]{2})-?([0-9]{2})"
                       "(?:[ T]([0-9]{2})(?::?([0-9]{2})(?::?([0-9]{2})(?:[.,]([0-9]+))?)?)?"
                       "(Z|([+-])([0-9]{2})(?::?([0-9]{2}))?)?)?"));
    const QRegularExpressionMatch match = grammar.match(text.toString());
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&](int group) {
        return match.capturedView(group).isEmpty() ? 0 : match.capturedView(group).toLongLong();
    };
    const qint64 year = number(1);
    const qint64 month = number(2);
    // Months roll over into years before the day is counted from the first of the month.
    const qint64 monthIndex = month - 1;
    const qint64 normalYear = year + floorDiv(monthIndex, 12);
    const qint64 normalMonth = monthIndex - floorDiv(monthIndex, 12) * 12 + 1;
    const qint64 days = julianDayOfMonth(normalYear, int(normalMonth)) - julianDayOfEpoch + number(3) - 1;

    // Only the first six digits of a fraction count.
    const QString fraction = (match.captured(7) + QStringLiteral("000000")).left(6);
    const qint64 micros = fraction.toLongLong();
    qint64 ms = ((number(4) * 60 + number(5)) * 60 + number(6)) * 1000 + micros / 1000;

    IsoDateTime result;
    result.microsecond = int(micros % 1000);
    result.zoned = match.capturedLength(8) > 0;
    if (result.zoned) {
        if (match.capturedLength(9) > 0) {
            const qint64 offsetMs = (number(10) * 60 + number(11)) * 60000;
            ms -= match.capturedView(9) == u'-' ? -offsetMs : offsetMs;
        }
        result.time = QDateTime::fromMSecsSinceEpoch(days * msPerDay + ms, QTimeZone::utc());
        return result;
    }
    // Local wall time: the date and time of day rolled over first, then placed in the zone.
    const qint64 dayShift = floorDiv(ms, msPerDay);
    const QDate date = QDate::fromJulianDay(days + dayShift + julianDayOfEpoch);
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(ms - dayShift * msPerDay));
    result.time = QDateTime(date, time, Qt::LocalTime);
    if (!result.time.isValid())
        return std::nullopt;
    return result;
}

QString isoUtcText(const QDateTime& time, int microsecond)
{
    QString text = time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (microsecond != 0)
        text += QStringLiteral("%1").arg(microsecond, 3, 10, QLatin1Char('0'));
    return text + QLatin1Char('Z');
}

} // namespace vantorel
