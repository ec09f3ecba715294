/*
 * Reads loosely typed JSON values as text, numbers, times, flags and ids, answering a misfit with
 * an empty or absent result instead of an error. Times take the longest path: textDateUs() first
 * tries a fixed-position reader, then trims the text, adds "Z" where no zone ends it and hands it
 * to parseIsoUs(). That general reader is a template, so the same grammar runs over UTF-8 bytes
 * and UTF-16 text. Both readers work in microseconds, and the millisecond functions round their
 * result down through toMs(). The functions keep no state between calls.
 */
#include "live_map/client/asset_values.h"

#include "core/json.h"
#include "core/validation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace vantorel::asset_values {

namespace {

char16_t charAt(QStringView text, qsizetype i)
{
    return text[i].unicode();
}

// The cast keeps a byte above 0x7F from being sign-extended where char is signed.
char16_t charAt(std::string_view text, qsizetype i)
{
    return char16_t(static_cast<unsigned char>(text[size_t(i)]));
}

// Reads exactly `count` digits, or gives -1 when one is missing or the text ends first. Callers
// may therefore pass a position past the end and test the result later.
template <typename View>
int digitsAt(View text, qsizetype at, qsizetype count)
{
    if (at + count > qsizetype(text.size()))
        return -1;
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const auto c = charAt(text, i);
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

bool isLeap(qint64 year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` must be 1 to 12, as it indexes the table; both date readers check it first.
int daysInMonth(qint64 year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
qint64 daysFromCivil(qint64 year, int month, int day)
{
    // The year is counted from March, so a leap day falls at its end and shifts no later month.
    // 1970-01-01 is counted in year 1969: era 4, year 369 of it, day 306, which add up to 719468
    // and so to day 0.
    year -= month <= 2 ? 1 : 0;
    // Subtracting 399 makes the division round down for negative years: year -1 lies in era -1,
    // not 0.
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yoe = year - era * 400;
    // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 31 for April.
    const qint64 doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

template <typename View>
bool endsWithZone(View text)
{
    // "(Z|[+-]\d\d:?\d\d)$"
    const qsizetype n = qsizetype(text.size());
    if (n >= 1 && charAt(text, n - 1) == u'Z')
        return true;
    auto isDigit = [&](qsizetype i) { return i >= 0 && i < n && charAt(text, i) >= u'0' && charAt(text, i) <= u'9'; };
    auto isSign = [&](qsizetype i) { return i >= 0 && (charAt(text, i) == u'+' || charAt(text, i) == u'-'); };
    if (n >= 5 && isSign(n - 5) && isDigit(n - 4) && isDigit(n - 3) && isDigit(n - 2) && isDigit(n - 1))
        return true;
    return n >= 6 && isSign(n - 6) && isDigit(n - 5) && isDigit(n - 4) && charAt(text, n - 3) == u':' && isDigit(n - 2)
        && isDigit(n - 1);
}

} // namespace

QString text(const Json* value)
{
    if (!value || value->is_null())
        return {};
    // A text must be handled before any dump(), which would add quotes and escapes.
    if (value->is_string())
        return jsonQString(value->get_ref<const std::string&>());
    // nlohmann writes the shortest text that reads back, keeping ".0" on whole decimals.
    if (value->is_number())
        return jsonQString(value->dump());
    if (value->is_boolean())
        return value->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return jsonQString(value->dump());
}

std::optional<double> number(const Json* value)
{
    return value ? number(WireValue::of(*value)) : std::nullopt;
}

std::optional<double> number(const WireValue& value)
{
    double result = 0;
    switch (value.kind()) {
    case WireValue::Kind::integer:
        // Integers beyond 2^53 may round to a neighbouring double.
        result = double(value.integer());
        break;
    case WireValue::Kind::unsignedInteger:
        result = double(value.unsignedInteger());
        break;
    case WireValue::Kind::decimal:
        result = value.decimal();
        break;
    case WireValue::Kind::text: {
        const std::string_view text = value.text();
        bool ok = false;
        result = QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
        break;
    }
    default:
        return std::nullopt;
    }
    if (!std::isfinite(result))
        return std::nullopt;
    return result;
}

// Moves `i` through the text field by field. A failed field may leave `i` past the end, so each
// direct character read first tests it against `n`.
template <typename View>
std::optional<qint64> parseIsoUs(View s)
{
    // [+-]?YYYY(YY)? -?MM -?DD [T ] hh (:?mm (:?ss ([.,]f+)?)?)? ( ?Z | ?[+-]hh(:?mm)?)
    qsizetype i = 0;
    const qsizetype n = qsizetype(s.size());
    int sign = 1;
    if (i < n && (charAt(s, i) == u'+' || charAt(s, i) == u'-')) {
        sign = charAt(s, i) == u'-' ? -1 : 1;
        ++i;
    }
    qsizetype yearDigits = 0;
    // Ten digits are the longest useful run: a six-digit year with month and day attached.
    while (i + yearDigits < n && yearDigits < 10 && charAt(s, i + yearDigits) >= u'0'
           && charAt(s, i + yearDigits) <= u'9')
        ++yearDigits;
    // With dashes the year is every digit before the first one; without, month and day follow.
    const bool extended = i + yearDigits < n && charAt(s, i + yearDigits) == u'-';
    // In "20240305" the run is 8 digits, so the year is the first 4.
    if (!extended)
        yearDigits -= 4;
    if (yearDigits < 4 || yearDigits > 6)
        return std::nullopt;
    qint64 year = digitsAt(s, i, yearDigits);
    if (year < 0)
        return std::nullopt;
    year *= sign;
    i += yearDigits;
    auto skip = [&](char16_t c) {
        if (i < n && charAt(s, i) == c)
            ++i;
    };
    if (extended)
        skip(u'-');
    const int month = digitsAt(s, i, 2);
    i += 2;
    if (extended)
        skip(u'-');
    const int day = digitsAt(s, i, 2);
    i += 2;
    // The month is tested before daysInMonth() uses it, and a -1 from digitsAt() fails these tests
    // too.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return std::nullopt;
    // The time is required: a date alone gives none.
    if (i >= n || (charAt(s, i) != u'T' && charAt(s, i) != u' '))
        return std::nullopt;
    ++i;
    // A missing hour is -1 here and is refused by the range check after the time fields.
    const int hour = digitsAt(s, i, 2);
    i += 2;
    int minute = 0;
    int second = 0;
    int micros = 0;
    // Reads an optional ":mm" or "mm". On failure neither `i` nor the target moves, so "T10Z"
    // keeps minute 0 and goes on at the "Z", while "T10:Z" stops at the colon and is refused as a
    // zone.
    auto timePart = [&](int& target) {
        qsizetype at = i;
        if (at < n && charAt(s, at) == u':')
            ++at;
        const int value = digitsAt(s, at, 2);
        if (value < 0)
            return false;
        target = value;
        i = at + 2;
        return true;
    };
    // The chain stops at the first absent part: seconds need minutes, and a fraction needs
    // seconds.
    if (timePart(minute) && timePart(second) && i < n && (charAt(s, i) == u'.' || charAt(s, i) == u',')) {
        ++i;
        const qsizetype start = i;
        while (i < n && charAt(s, i) >= u'0' && charAt(s, i) <= u'9')
            ++i;
        if (i == start)
            return std::nullopt;
        // Pads or cuts the fraction to six digits: ".5" gives 500000 and ".1234567" gives 123456.
        for (qsizetype k = 0; k < 6; ++k)
            micros = micros * 10 + (start + k < i ? charAt(s, start + k) - u'0' : 0);
    }
    // Minute and second need no lower bound, since timePart() never stores a negative value.
    if (hour < 0 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    skip(u' ');
    qint64 offsetMinutes = 0;
    if (i < n && (charAt(s, i) == u'Z' || charAt(s, i) == u'z')) {
        ++i;
    } else if (i < n && (charAt(s, i) == u'+' || charAt(s, i) == u'-')) {
        const int offsetSign = charAt(s, i) == u'-' ? -1 : 1;
        ++i;
        const int hours = digitsAt(s, i, 2);
        if (hours < 0)
            return std::nullopt;
        i += 2;
        int minutes = 0;
        // Offset minutes may be left out, but whatever follows the hours must then be two digits:
        // "+10" gives 600 and "-05:30" gives -330.
        if (i < n) {
            skip(u':');
            minutes = digitsAt(s, i, 2);
            if (minutes < 0)
                return std::nullopt;
            i += 2;
        }
        offsetMinutes = offsetSign * (hours * 60 + minutes);
    } else {
        // No zone is assumed here; textDateUs() appends the "Z" before calling.
        return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    const qint64 days = daysFromCivil(year, month, day);
    // Local time is ahead of UTC by the offset, so it is subtracted: 10:00+10:00 is 00:00 UTC.
    const qint64 seconds = days * 86400 + hour * 3600 + minute * 60 + second - offsetMinutes * 60;
    return seconds * 1000000 + micros;
}

// -1500 us gives -2 ms, where plain division would give -1.
static std::optional<qint64> toMs(std::optional<qint64> us)
{
    if (!us)
        return std::nullopt;
    // Floor division, so a fraction never moves a time before the epoch up a millisecond.
    return *us / 1000 - (*us % 1000 < 0 ? 1 : 0);
}

std::optional<qint64> parseIsoDateTimeMs(QStringView text)
{
    return toMs(parseIsoUs(text));
}

std::optional<qint64> dateMs(const Json* value)
{
    return value ? dateMs(WireValue::of(*value)) : std::nullopt;
}

std::optional<qint64> dateMs(const WireValue& value)
{
    return toMs(dateUs(value));
}

std::optional<qint64> dateUs(const WireValue& value)
{
    // A number is not taken for a time since the epoch.
    if (value.kind() != WireValue::Kind::text)
        return std::nullopt;
    return textDateUs(value.text());
}

std::optional<qint64> textDateMs(std::string_view utf8)
{
    return toMs(textDateUs(utf8));
}

namespace {

/// The platform's own form, "2024-03-05T10:00:00" with an optional fraction and then nothing,
/// "Z" or "+10:00", read at fixed places. False for any other text (or a field out of range),
/// which the general reader then reads: this one only ever agrees with it.
bool readUsualForm(std::string_view s, qint64& us)
{
    const std::size_t n = s.size();
    // The length test comes first, as the fixed positions read below all lie within 19 characters.
    if (n < 19 || s[4] != '-' || s[7] != '-' || (s[10] != 'T' && s[10] != ' ') || s[13] != ':' || s[16] != ':')
        return false;
    auto two = [&s](std::size_t at) {
        // A character below '0' wraps to a huge unsigned value, so one comparison rejects both
        // sides of the digit range.
        const unsigned tens = unsigned(s[at]) - '0';
        const unsigned ones = unsigned(s[at + 1]) - '0';
        return tens <= 9 && ones <= 9 ? int(tens * 10 + ones) : -1;
    };
    const int century = two(0);
    const int yearOfCentury = two(2);
    const int month = two(5);
    const int day = two(8);
    const int hour = two(11);
    const int minute = two(14);
    const int second = two(17);
    if (century < 0 || yearOfCentury < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0
        || minute > 59 || second < 0 || second > 59)
        return false;
    const qint64 year = century * 100 + yearOfCentury;
    // Kept apart from the checks above because the month must be known to be valid first.
    if (day > daysInMonth(year, month))
        return false;
    std::size_t i = 19;
    int micros = 0;
    if (i < n && (s[i] == '.' || s[i] == ',')) {
        const std::size_t start = ++i;
        while (i < n && s[i] >= '0' && s[i] <= '9')
            ++i;
        if (i == start)
            return false;
        for (std::size_t k = 0; k < 6; ++k)
            micros = micros * 10 + (start + k < i ? s[start + k] - '0' : 0);
    }
    qint64 offsetMinutes = 0;
    // The zone must end the text exactly. A text that stops after the seconds or fraction passes
    // every branch and keeps offset 0.
    if (i + 1 == n && s[i] == 'Z') {
        // UTC, as a text without a zone.
    } else if (i + 6 == n && (s[i] == '+' || s[i] == '-') && s[i + 3] == ':') {
        const int hours = two(i + 1);
        const int minutes = two(i + 4);
        if (hours < 0 || minutes < 0)
            return false;
        offsetMinutes = (s[i] == '-' ? -1 : 1) * (hours * 60 + minutes);
    } else if (i != n) {
        return false;
    }
    const qint64 seconds =
        daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offsetMinutes * 60;
    // `us` is written only on success, so a refusal leaves the caller's value alone.
    us = seconds * 1000000 + micros;
    return true;
}

} // namespace

std::optional<qint64> textDateUs(std::string_view utf8)
{
    // A refusal here is not final: surrounding blanks, missing seconds or a dashless date still
    // get the general reading.
    if (qint64 us = 0; readUsualForm(utf8, us))
        return us;
    // Times are ASCII in practice: read them in place, without a text conversion.
    std::string_view bytes = utf8;
    const bool ascii =
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        // These are the ASCII characters that QString::trimmed() removes, so both paths trim
        // alike.
        auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
        while (!bytes.empty() && blank(bytes.front()))
            bytes.remove_prefix(1);
        while (!bytes.empty() && blank(bytes.back()))
            bytes.remove_suffix(1);
        if (bytes.empty())
            return std::nullopt;
        if (endsWithZone(bytes))
            return parseIsoUs(bytes);
        // Room for 63 characters and the added "Z"; a longer text without a zone gives none.
        char withZone[64];
        if (bytes.size() + 1 > sizeof withZone)
            return std::nullopt;
        std::copy(bytes.begin(), bytes.end(), withZone);
        withZone[bytes.size()] = 'Z';
        // The buffer has no terminating zero, so the view carries the length.
        return parseIsoUs(std::string_view(withZone, bytes.size() + 1));
    }
    // Non-ASCII text needs the conversion because trimmed() also removes blanks such as the
    // no-break space.
    const QString trimmed = QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (endsWithZone(trimmed))
        return parseIsoUs(QStringView(trimmed));
    // The temporary string lives until the call returns, and the result keeps no view of it.
    return parseIsoUs(QStringView(QString(trimmed + u'Z')));
}

std::optional<QString> string(const Json* value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    return jsonQString(value->get_ref<const std::string&>());
}

bool truth(const Json* value)
{
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    // Integers and decimals compare alike, so 1.0 is true and 2 is false.
    if (value->is_number())
        return value->get<double>() == 1.0;
    return value->is_string() && value->get_ref<const std::string&>() == "1";
}

std::optional<QString> smallId(const Json* value)
{
    if (!value)
        return std::nullopt;
    QString text;
    if (value->is_string())
        text = jsonQString(value->get_ref<const std::string&>());
    else if (value->is_number_integer())
        text = jsonQString(value->dump());
    else
        return std::nullopt;
    if (!validation::isEntityId(text, 2147483647))
        return std::nullopt;
    return text;
}

qint32 smallIdNumber(const Json* value)
{
    constexpr std::int64_t most = 2147483647;
    if (!value)
        return 0;
    // Tested first because is_number_integer() also holds for unsigned values, and one above the
    // signed range would change when read as signed.
    if (value->is_number_unsigned()) {
        const std::uint64_t number = value->get<std::uint64_t>();
        // The range is checked before narrowing: 4294967297 cut to 32 bits would pass as id 1.
        return number >= 1 && number <= std::uint64_t(most) ? qint32(number) : 0;
    }
    if (value->is_number_integer()) {
        const std::int64_t number = value->get<std::int64_t>();
        return number >= 1 && number <= most ? qint32(number) : 0;
    }
    if (!value->is_string())
        return 0;
    // 0 can stand for none because valid ids start at 1.
    return qint32(validation::parseEntityId(std::string_view(value->get_ref<const std::string&>()), most).value_or(0));
}

} // namespace vantorel::asset_values
