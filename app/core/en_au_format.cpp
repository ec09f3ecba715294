/*
 * Builds Australian English text for numbers, counts, dates and times without a QLocale, so the
 * result does not depend on the system's settings. fixed() and decimal() check the decimals, name
 * non-finite values, round on digit strings through roundHalfAwayFromZero() and join the parts in
 * compose(). Invalid dates and times and unknown months give an empty string, while a decimals
 * argument outside 0 to 20 throws.
 */
#include "core/en_au_format.h"

#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

namespace vantorel::enau {

namespace {

// Expects digits only, with the sign already removed. A comma goes in where the number of digits
// left is a multiple of three: in 1234567, 6 are left at the 2 and 3 at the 5, giving 1,234,567.
QString grouped(const std::string& digits)
{
    QString text;
    const std::size_t n = digits.size();
    text.reserve(qsizetype(n + n / 3));
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            text += u',';
        text += QChar(digits[i]);
    }
    return text;
}

QString nonFinite(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    return value < 0 ? QStringLiteral("-∞") : QStringLiteral("∞");
}

struct Rounded
{
    bool negative = false;
    std::string whole;
    std::string fraction;
};

// Rounds the shortest exact decimal text of `value` to `decimals` fraction digits.
Rounded roundHalfAwayFromZero(double value, int decimals)
{
    // Fixed notation of a double needs at most 309 whole and 1074 fraction digits.
    std::array<char, 1500> buffer{};
    // Without a precision, to_chars writes the shortest text that reads back as the same double.
    // So 1.005 is rounded from the digits "1.005" and gives 1.01 with two decimals, although the
    // stored value lies slightly below it.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    std::string text(buffer.data(), result.ptr);

    Rounded rounded;
    if (!text.empty() && text.front() == '-') {
        rounded.negative = true;
        text.erase(0, 1);
    }
    const std::size_t point = text.find('.');
    rounded.whole = text.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);

    const auto wanted = std::size_t(decimals);
    bool roundUp = false;
    if (fraction.size() > wanted) {
        roundUp = fraction[wanted] >= '5';
        fraction.resize(wanted);
    }
    fraction.append(wanted - fraction.size(), '0');

    if (roundUp) {
        // Whole and fraction are joined so that a carry can cross the point: 9.995 with two
        // decimals gives "999", turns to "000", gets a leading 1 and is split again into 10 and
        // 00.
        std::string digits = rounded.whole + fraction;
        int i = int(digits.size()) - 1;
        for (; i >= 0; --i) {
            if (digits[std::size_t(i)] == '9') {
                digits[std::size_t(i)] = '0';
            } else {
                ++digits[std::size_t(i)];
                break;
            }
        }
        if (i < 0)
            digits.insert(digits.begin(), '1');
        rounded.whole = digits.substr(0, digits.size() - wanted);
        fraction = digits.substr(digits.size() - wanted);
    }
    rounded.fraction = fraction;

    const auto isZero = [](const std::string& s) { return s.find_first_not_of('0') == std::string::npos; };
    // A negative value that rounds to zero loses its sign: -0.004 with two decimals is "0.00".
    if (isZero(rounded.whole) && isZero(rounded.fraction))
        rounded.negative = false;
    return rounded;
}

QString compose(const Rounded& rounded, bool grouping)
{
    QString text = rounded.negative ? QStringLiteral("-") : QString();
    text += grouping ? grouped(rounded.whole) : QString::fromStdString(rounded.whole);
    if (!rounded.fraction.empty())
        text += u'.' + QString::fromStdString(rounded.fraction);
    return text;
}

void checkDecimals(int decimals)
{
    if (decimals < 0 || decimals > 20)
        throw std::invalid_argument("decimals must be from 0 to 20");
}

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString integer(qint64 value)
{
    const std::string digits = std::to_string(value);
    // The sign is cut from the text, because negating the value would overflow for the lowest
    // qint64.
    if (value < 0)
        return u'-' + grouped(digits.substr(1));
    return grouped(digits);
}

QString fixed(double value, int decimals, bool grouping)
{
    checkDecimals(decimals);
    if (!std::isfinite(value))
        return nonFinite(value);
    return compose(roundHalfAwayFromZero(value, decimals), grouping);
}

QString decimal(double value, int decimals, bool grouping)
{
    checkDecimals(decimals);
    if (!std::isfinite(value))
        return nonFinite(value);
    Rounded rounded = roundHalfAwayFromZero(value, decimals);
    // Drops trailing zeros: 2.50 becomes 2.5, and 3.00 loses its whole fraction, so compose()
    // leaves out the point too.
    const std::size_t last = rounded.fraction.find_last_not_of('0');
    rounded.fraction.resize(last == std::string::npos ? 0 : last + 1);
    return compose(rounded, grouping);
}

QString percent(double percent, int decimals)
{
    // The value is already in percent and is not multiplied: 12.5 with one decimal gives "12.5%".
    return fixed(percent, decimals) + u'%';
}

QString count(qint64 count, QStringView singular, QStringView plural)
{
    QString noun;
    // Exactly 1 is singular, so 0 and -1 take the plural.
    if (count == 1)
        noun = singular.toString();
    else
        noun = plural.isEmpty() ? singular.toString() + u's' : plural.toString();
    return integer(count) + u' ' + noun;
}

QString shortMonthName(int month)
{
    static const std::array<const char*, 12> names{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (month < 1 || month > 12)
        return QString();
    return QString::fromLatin1(names[std::size_t(month - 1)]);
}

QString mediumDate(QDate date)
{
    if (!date.isValid())
        return QString();
    return QString::number(date.day()) + u' ' + shortMonthName(date.month()) + u' ' + QString::number(date.year());
}

QString numericDate(QDate date)
{
    if (!date.isValid())
        return QString();
    return twoDigits(date.day()) + u'/' + twoDigits(date.month()) + u'/' + QString::number(date.year());
}

QString isoDate(QDate date)
{
    if (!date.isValid())
        return QString();
    // Padding the year to four digits keeps years 1 to 9999 in date order when sorted as text.
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(twoDigits(date.month()), twoDigits(date.day()));
}

QString time24(QTime time, bool withSeconds)
{
    if (!time.isValid())
        return QString();
    QString text = twoDigits(time.hour()) + u':' + twoDigits(time.minute());
    if (withSeconds)
        text += u':' + twoDigits(time.second());
    return text;
}

QString time12(QTime time)
{
    if (!time.isValid())
        return QString();
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QString::number(hour) + u':' + twoDigits(time.minute())
        + (time.hour() < 12 ? QStringLiteral(" am") : QStringLiteral(" pm"));
}

QString numericDateTime(const QDateTime& dateTime, bool withSeconds)
{
    if (!dateTime.isValid())
        return QString();
    // Shows the date and time in the zone the value already carries; nothing is converted.
    return numericDate(dateTime.date()) + u' ' + time24(dateTime.time(), withSeconds);
}

} // namespace vantorel::enau
