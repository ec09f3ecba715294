#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

namespace vantorel {

/// A time read from an ISO 8601 text.
struct IsoDateTime
{
    /// In UTC when the text named a zone, in local time otherwise.
    QDateTime time;
    /// The text ended in "Z" or an offset.
    bool zoned = false;
    /// The fraction's digits beyond the milliseconds (0..999), which QDateTime does not hold.
    int microsecond = 0;
};

/// Reads the platform's ISO 8601 date-time grammar: a year of four to six digits (optionally
/// signed), a month and a day, with or without hyphens; optionally, after "T" or a space, hours
/// with optional minutes and seconds (colons optional, a fraction after a point or a comma) and
/// then optionally "Z" or an offset of hours with optional minutes. Fields out of range roll
/// over into the next unit (month 13 is January of the next year, hour 24 the next day). The
/// whole text must match; none otherwise.
std::optional<IsoDateTime> parseIsoDateTime(QStringView text);

/// `time` in UTC in the extended form with milliseconds, and microseconds after them when
/// `microsecond` is not 0: "2024-05-01T08:30:00.000Z".
QString isoUtcText(const QDateTime& time, int microsecond = 0);

} // namespace vantorel
