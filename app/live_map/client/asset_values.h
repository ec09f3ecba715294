#pragma once

#include "core/json.h"
#include "core/wire_json.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <string_view>

namespace vantorel::asset_values {

/// The readers that turn the loosely typed values of the platform's asset objects into plain
/// values. None of them fails: a missing or mistyped value gives the empty or absent result.

/// Text of a value: none (or null) gives the empty text; a text itself; a number in its usual
/// decimal form (12, 12.5, 12.0); anything else its JSON text.
QString text(const Json* value);

/// A number as a double; a text parsed as a decimal floating-point number; anything else,
/// text that does not parse, not-a-number and the infinities give none.
std::optional<double> number(const Json* value);
/// number() of a value read where it lies.
std::optional<double> number(const WireValue& value);

/// Only a text whose trimmed form is not empty; when it does not end in "Z" or a numeric
/// offset ("+10:00", "-0530") it is read as UTC. Parsed as an ISO 8601 date-time (date, "T"
/// or a space, hours, optional minutes, seconds and fraction, the zone), in milliseconds
/// since the epoch, UTC. Text that does not parse gives none.
std::optional<qint64> dateMs(const Json* value);
/// dateMs() of a value read where it lies.
std::optional<qint64> dateMs(const WireValue& value);
/// dateMs() of a text's UTF-8.
std::optional<qint64> textDateMs(std::string_view utf8);
/// dateMs() in microseconds since the epoch: a fraction keeps up to six digits.
std::optional<qint64> dateUs(const WireValue& value);
std::optional<qint64> textDateUs(std::string_view utf8);
/// The ISO 8601 reading of dateMs() on a text that must carry its own zone.
std::optional<qint64> parseIsoDateTimeMs(QStringView text);

/// The value when it is a text, else none (null, a number and a missing value included).
std::optional<QString> string(const Json* value);

/// True, the number 1 and the text "1" are true; anything else is false.
bool truth(const Json* value);

/// An id in text or number form matching "^[1-9][0-9]{0,9}$" and at most 2147483647, as text.
std::optional<QString> smallId(const Json* value);
/// smallId() as its number, 0 for none; makes no text.
qint32 smallIdNumber(const Json* value);

} // namespace vantorel::asset_values
