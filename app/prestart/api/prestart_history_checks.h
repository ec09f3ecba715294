#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <string>

namespace vantorel {

/// The checks both pre-start history readers make of what the platform answers: ids, times,
/// filters, the page's cursor and the order of its rows. Pure, so they are tested without a
/// platform.
namespace prestart_history_checks {

/// An id of a history reply: a JSON integer from 1 to the largest 64-bit integer.
std::optional<qint64> validId(const Json* value);

/// A time of a history reply: text of at most 64 characters that names its zone ("Z" or
/// ±hh:mm) and reads as ISO 8601. Gives microseconds since the epoch, so equal instants
/// written in two zones compare equal.
std::optional<qint64> validTime(const Json* value);
/// `time` on the same scale as validTime().
qint64 instantOf(const QDateTime& time);

/// True for text.
bool isText(const Json* value);
/// True for an absent member or JSON null.
bool isAbsent(const Json* value);
/// One of the texts "1", "2" and "3" (a number does not count).
bool isPrestartStatus(const Json* value);

/// Whether a list's filters stand: a limit of 1 to 50, a cursor (when given) of 1 to 4096
/// characters and, when both are given, an end after the start.
bool filtersHold(int limit, const std::optional<QString>& cursor, const std::optional<QDateTime>& start = {},
                 const std::optional<QDateTime>& end = {});

/// The page rules of a list reply: "results" a list of at most `limit` entries, "has_more" a
/// boolean that is true exactly when "next_cursor" is non-empty text of at most 4096
/// characters (else null), and a next cursor that is not the one just sent, since paging on it
/// would never end.
bool pageHolds(const Json& reply, int limit, const std::optional<QString>& sentCursor);

/// The rows of a page, newest first: each an object that `row` accepts (it gives the row's
/// start), unique ids, a start no later than the one before it, and on an equal start a
/// smaller id.
bool rowsHold(const Json& results, const std::function<std::optional<qint64>(const Json& row)>& row);

/// The start of a row whose times stand: "start_datetime" a valid time, "end_datetime" absent,
/// null or a valid time not before the start.
std::optional<qint64> rowTimes(const Json& row);

/// The answers and documents of a detail: "answers" a list of at most 2000 objects, each with a
/// boolean "answer" and a list "photos" of objects whose "id" is a valid id and whose "url" is
/// exactly `mediaBase` + "photos/" + id + "/"; "documents" a list; "signature_url" absent, null
/// or exactly `mediaBase` + "signature/".
bool detailBodyHolds(const Json& reply, const std::string& mediaBase);

} // namespace prestart_history_checks

} // namespace vantorel
