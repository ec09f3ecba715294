/*
 * Turns the text of a Set-Cookie or Cookie line into plain values, without deciding whether a
 * store should accept them. Both line readers cut at each ";" and pass the pieces to
 * splitCookiePiece, which works on views into the caller's text; only what is kept is copied into
 * strings. parseSetCookie takes the first piece as the cookie and lets the later ones fill in a
 * CookieWrite, with Expires read by parseCookieDate and Max-Age by maxAgeOf. An Expires or Max-Age
 * that cannot be read is dropped and the cookie survives. The functions share no mutable state, so
 * they can be called in any order.
 */
#include "platform/cookie_lines.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

#include <algorithm>
#include <array>

namespace vantorel::cookie_lines {

namespace {

// Far beyond any real cookie's life, and small enough that its milliseconds added to now fit.
constexpr qint64 longestMaxAgeSeconds = 100'000'000'000;

bool isCookieSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QStringView trimCookieSpace(QStringView text)
{
    while (!text.isEmpty() && isCookieSpace(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && isCookieSpace(text.back()))
        text.chop(1);
    return text;
}

bool isCookieDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The name before the first "=" and the value after it, both trimmed; no "=" gives the whole
// piece as the name and `hasValue` false.
struct CookieLinePiece
{
    QStringView name;
    QStringView value;
    bool hasValue = false;
};

// Only the first "=" separates, so "a=b=c" gives the name "a" and the value "b=c". The views point
// into the text behind `piece` and are valid only as long as it is.
CookieLinePiece splitCookiePiece(QStringView piece)
{
    const qsizetype equals = piece.indexOf(QLatin1Char('='));
    if (equals < 0)
        return {trimCookieSpace(piece), {}, false};
    return {trimCookieSpace(piece.left(equals)), trimCookieSpace(piece.mid(equals + 1)), true};
}

// A cookie date's delimiters split it into tokens; everything else is part of one.
bool isDateDelimiter(QChar c)
{
    // The ranges skip 0x3a, the colon, so "07:28:00" stays one token, while "-" (0x2d) is a
    // delimiter and "21-Oct-15" falls into three.
    const char16_t u = c.unicode();
    return u == 0x09 || (u >= 0x20 && u <= 0x2f) || (u >= 0x3b && u <= 0x40) || (u >= 0x5b && u <= 0x60)
        || (u >= 0x7b && u <= 0x7e);
}

// `min` to `max` digits at the start of `token`, followed by its end or a non-digit.
std::optional<int> leadingDateDigits(QStringView token, qsizetype min, qsizetype max)
{
    qsizetype count = 0;
    // All leading digits are counted before the limits apply, so "2015" with a maximum of 2 is
    // refused, not cut to 20. That keeps a year from being taken as the day.
    while (count < token.size() && isCookieDigit(token[count]))
        ++count;
    if (count < min || count > max)
        return std::nullopt;
    return token.left(count).toInt();
}

// hh:mm:ss with one or two digits each, then the token's end or a non-digit.
std::optional<std::array<int, 3>> dateTimeFields(QStringView token)
{
    std::array<int, 3> fields{};
    for (int i = 0; i < 3; ++i) {
        qsizetype count = 0;
        while (count < token.size() && isCookieDigit(token[count]))
            ++count;
        // This limits the digits, not the values: "25:00:00" passes here and is turned down by
        // parseCookieDate.
        if (count < 1 || count > 2)
            return std::nullopt;
        fields[i] = token.left(count).toInt();
        token = token.mid(count);
        if (i < 2) {
            if (token.isEmpty() || token.front() != QLatin1Char(':'))
                return std::nullopt;
            token = token.mid(1);
        }
    }
    return fields;
}

std::optional<int> dateMonth(QStringView token)
{
    static const std::array<QLatin1String, 12> months{QLatin1String("jan"), QLatin1String("feb"), QLatin1String("mar"),
                                                      QLatin1String("apr"), QLatin1String("may"), QLatin1String("jun"),
                                                      QLatin1String("jul"), QLatin1String("aug"), QLatin1String("sep"),
                                                      QLatin1String("oct"), QLatin1String("nov"), QLatin1String("dec")};
    if (token.size() < 3)
        return std::nullopt;
    for (int i = 0; i < 12; ++i) {
        // Only the first three letters count, so "October" gives 10. Months run from 1, as QDate
        // expects.
        if (token.left(3).compare(months[i], Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    return std::nullopt;
}

// Max-Age: an optional "-" and digits only; anything else leaves the attribute out.
std::optional<qint64> maxAgeOf(QStringView value)
{
    const bool negative = value.startsWith(QLatin1Char('-'));
    const QStringView digits = negative ? value.mid(1) : value;
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), isCookieDigit))
        return std::nullopt;
    qint64 seconds = 0;
    for (QChar digit : digits) {
        // The cap is tested after each digit, so `seconds` is at most ten times the cap plus 9
        // here and a long run of digits cannot overflow.
        seconds = seconds * 10 + (digit.unicode() - u'0');
        if (seconds > longestMaxAgeSeconds) {
            seconds = longestMaxAgeSeconds;
            break;
        }
    }
    // Zero and below delete the cookie; the store reads them as an expiry that has passed.
    return negative || seconds == 0 ? 0 : seconds;
}

} // namespace

// Each token goes to the first part still missing that accepts it, tried in the order time, day,
// month, year; one that fits none, such as "Wed" or "GMT", is passed over. In "21 Oct 2015
// 07:28:00" the day is 21 and the month 10, and 2015 becomes the year because four digits are too
// many for a day.
std::optional<qint64> parseCookieDate(QStringView text)
{
    std::optional<std::array<int, 3>> time;
    std::optional<int> day;
    std::optional<int> month;
    std::optional<int> year;
    qsizetype at = 0;
    while (at < text.size()) {
        while (at < text.size() && isDateDelimiter(text[at]))
            ++at;
        const qsizetype start = at;
        while (at < text.size() && !isDateDelimiter(text[at]))
            ++at;
        const QStringView token = text.mid(start, at - start);
        // Delimiters at the end of the text leave an empty token, and the outer loop then ends.
        if (token.isEmpty())
            continue;
        if (!time) {
            // A failed try leaves the part empty, so a later token can still fill it.
            if ((time = dateTimeFields(token)))
                continue;
        }
        if (!day) {
            if ((day = leadingDateDigits(token, 1, 2)))
                continue;
        }
        if (!month) {
            if ((month = dateMonth(token)))
                continue;
        }
        if (!year)
            year = leadingDateDigits(token, 2, 4);
    }
    if (!time || !day || !month || !year)
        return std::nullopt;
    int fullYear = *year;
    // Two-digit years get their century here: 94 becomes 1994 and 15 becomes 2015.
    if (fullYear >= 70 && fullYear <= 99)
        fullYear += 1900;
    else if (fullYear >= 0 && fullYear <= 69)
        fullYear += 2000;
    const auto [hour, minute, second] = *time;
    if (*day < 1 || *day > 31 || fullYear < 1601 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const QDate date(fullYear, *month, *day);
    // The range check above lets day 31 through for any month; 31 February is caught here.
    if (!date.isValid())
        return std::nullopt;
    return QDateTime(date, QTime(hour, minute, second), QTimeZone::utc()).toMSecsSinceEpoch();
}

std::optional<CookieWrite> parseSetCookie(QStringView line)
{
    const qsizetype semicolon = line.indexOf(QLatin1Char(';'));
    const CookieLinePiece pair = splitCookiePiece(semicolon < 0 ? line : line.left(semicolon));
    if (!pair.hasValue || pair.name.isEmpty())
        return std::nullopt;

    CookieWrite write;
    write.name = pair.name.toString();
    write.value = pair.value.toString();
    QStringView attributes = semicolon < 0 ? QStringView() : line.mid(semicolon + 1);
    // A null view marks the end, not an empty one. After a closing ";" the rest may be empty,
    // which gives one nameless piece that matches no attribute.
    while (!attributes.isNull()) {
        const qsizetype next = attributes.indexOf(QLatin1Char(';'));
        const CookieLinePiece attribute = splitCookiePiece(next < 0 ? attributes : attributes.left(next));
        attributes = next < 0 ? QStringView() : attributes.mid(next + 1);
        const auto is = [&](QLatin1String name) { return attribute.name.compare(name, Qt::CaseInsensitive) == 0; };
        if (is(QLatin1String("expires"))) {
            // A date that cannot be read leaves an earlier Expires in place.
            if (const std::optional<qint64> expires = parseCookieDate(attribute.value))
                write.expiresMs = expires;
        } else if (is(QLatin1String("max-age"))) {
            if (const std::optional<qint64> seconds = maxAgeOf(attribute.value))
                write.maxAgeSeconds = seconds;
        } else if (is(QLatin1String("domain"))) {
            // An empty Domain is left out; a leading dot changes nothing.
            QStringView domain = attribute.value;
            if (domain.startsWith(QLatin1Char('.')))
                domain = domain.mid(1);
            if (!attribute.value.isEmpty())
                write.domain = domain.toString().toLower();
        } else if (is(QLatin1String("path"))) {
            // A path that does not start with "/" stands for the default path.
            write.path = attribute.value.startsWith(QLatin1Char('/')) ? attribute.value.toString() : QString();
        } else if (is(QLatin1String("secure"))) {
            write.secure = true;
        } else if (is(QLatin1String("httponly"))) {
            write.httpOnly = true;
        }
    }
    return write;
}

// An empty line gives an empty list, and names that repeat are all kept.
QList<CookiePair> parseCookie(QStringView line)
{
    QList<CookiePair> pairs;
    while (!line.isNull()) {
        const qsizetype next = line.indexOf(QLatin1Char(';'));
        const CookieLinePiece piece = splitCookiePiece(next < 0 ? line : line.left(next));
        line = next < 0 ? QStringView() : line.mid(next + 1);
        if (piece.hasValue && !piece.name.isEmpty())
            pairs.append({piece.name.toString(), piece.value.toString()});
    }
    return pairs;
}

// An empty value passes, as no character fails; a space does not, since the range starts above
// 0x20.
bool isCookieOctets(QStringView value)
{
    return std::all_of(value.begin(), value.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u > 0x20 && u < 0x7f && u != u'"' && u != u',' && u != u';' && u != u'\\';
    });
}

} // namespace vantorel::cookie_lines
