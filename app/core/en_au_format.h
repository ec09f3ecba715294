#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTime>

namespace vantorel {

/// The app's en_AU number, plural, date and time texts.
///
/// Decimals round half away from zero on the value as written: the shortest decimal text that
/// reads back as the double is rounded, so 2.675 gives "2.68" although the binary double lies
/// just below it. Negative values that round to zero lose their sign. Non-finite values give
/// "NaN", "∞" or "-∞"; callers that show "—" for them check first. Dates and times are
/// written in the time zone of the value given (convert with toLocalTime() for local texts).
namespace enau {

/// 1234567 -> "1,234,567".
QString integer(qint64 value);
/// Exactly `decimals` (0 to 20) digits after the point: fixed(1234.5, 2) -> "1,234.50".
QString fixed(double value, int decimals, bool grouping = true);
/// Rounded to at most `decimals` digits, then trailing zeros and a bare point removed:
/// decimal(12.5, 2) -> "12.5", decimal(12.0, 2) -> "12", decimal(3.001, 2) -> "3".
QString decimal(double value, int decimals, bool grouping = true);
/// `percent` with `decimals` fixed digits and "%": percent(45.5, 1) -> "45.5%".
QString percent(double percent, int decimals = 0);
/// The count and the noun in its form for it: "1 asset", "0 assets", "1,204 assets".
/// Without `plural` the plural is `singular` + "s".
QString count(qint64 count, QStringView singular, QStringView plural = {});

/// "Jan" to "Dec" for 1 to 12; empty otherwise.
QString shortMonthName(int month);
/// Day without a leading zero, short month, full year: "5 Mar 2024".
QString mediumDate(QDate date);
/// "05/03/2024": day and month with two digits, the year in full.
QString numericDate(QDate date);
/// "2024-03-05".
QString isoDate(QDate date);
/// 24-hour clock: "09:05", or "09:05:07" with seconds.
QString time24(QTime time, bool withSeconds);
/// 12-hour clock: "3:07 pm", "12:05 am", "12:00 pm".
QString time12(QTime time);
/// numericDate() and time24(): "05/03/2024 14:05:09", or "05/03/2024 14:05".
QString numericDateTime(const QDateTime& dateTime, bool withSeconds);

} // namespace enau
} // namespace vantorel
