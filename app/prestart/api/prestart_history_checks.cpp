/*
 * Judges history replies, and the filters sent to ask for them, with functions that keep no state
 * between calls. Validators give an empty optional or false for whatever does not stand, so a
 * missing member and a malformed one look the same to the caller. Times become microseconds since
 * the epoch before they are compared, which lets filters, row order and start/end pairs work
 * across time zones. rowsHold() takes the judging of a single row as a callback, and rowTimes()
 * has the signature it needs.
 */
#include "prestart/api/prestart_history_checks.h"

#include "core/iso_date_time.h"

#include <QSet>

#include <string_view>

namespace vantorel::prestart_history_checks {

namespace {

constexpr int maxTimeCharacters = 64;
constexpr qsizetype maxCursorCharacters = 4096;
constexpr int maxLimit = 50;
constexpr size_t maxDetailAnswers = 2000;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "Z", or a sign, two digits, ":" and two digits, at the very end.
bool endsWithZone(std::string_view text)
{
    if (!text.empty() && text.back() == 'Z')
        return true;
    // The length is tested first because size() is unsigned: with fewer than six characters,
    // size() - 6 would wrap and substr() would throw.
    if (text.size() < 6)
        return false;
    // Only the shape is tested, so "+05:30" passes and so does "+99:99"; whether the offset makes
    // sense is left to the parser in validTime().
    const std::string_view zone = text.substr(text.size() - 6);
    return (zone[0] == '+' || zone[0] == '-') && isDigit(zone[1]) && isDigit(zone[2]) && zone[3] == ':'
        && isDigit(zone[4]) && isDigit(zone[5]);
}

} // namespace

std::optional<qint64> validId(const Json* value)
{
    if (!value)
        return std::nullopt;
    const std::optional<qint64> id = jsonInt64(*value);
    if (!id || *id < 1)
        return std::nullopt;
    return id;
}

qint64 instantOf(const QDateTime& time)
{
    return time.toMSecsSinceEpoch() * 1000;
}

std::optional<qint64> validTime(const Json* value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    const std::string& utf8 = value->get_ref<const std::string&>();
    // Turns away "+0530" or a lower-case "z" whatever the parser would make of them.
    if (!endsWithZone(utf8))
        return std::nullopt;
    const QString text = jsonQString(utf8);
    if (text.size() > maxTimeCharacters)
        return std::nullopt;
    const std::optional<IsoDateTime> read = parseIsoDateTime(text);
    if (!read || !read->zoned || !read->time.isValid())
        return std::nullopt;
    // read->microsecond must hold only what read->time does not already carry, or part of the
    // fraction would count twice.
    return instantOf(read->time) + read->microsecond;
}

bool isText(const Json* value)
{
    return value && value->is_string();
}

bool isAbsent(const Json* value)
{
    return !value || value->is_null();
}

bool isPrestartStatus(const Json* value)
{
    if (!isText(value))
        return false;
    const std::string& status = value->get_ref<const std::string&>();
    return status == "1" || status == "2" || status == "3";
}

bool filtersHold(int limit, const std::optional<QString>& cursor, const std::optional<QDateTime>& start,
                 const std::optional<QDateTime>& end)
{
    if (limit < 1 || limit > maxLimit)
        return false;
    // An empty cursor is refused, not taken as none; the first page is asked for with no cursor at
    // all.
    if (cursor && (cursor->isEmpty() || cursor->size() > maxCursorCharacters))
        return false;
    if (start && !start->isValid())
        return false;
    if (end && !end->isValid())
        return false;
    // An end equal to the start is refused too. Both times are known to be valid here, so
    // instantOf() compares real instants.
    return !(start && end && instantOf(*end) <= instantOf(*start));
}

bool pageHolds(const Json& reply, int limit, const std::optional<QString>& sentCursor)
{
    const Json* results = jsonMember(reply, "results");
    if (!results || !results->is_array() || results->size() > size_t(limit))
        return false;
    const Json* hasMore = jsonMember(reply, "has_more");
    if (!hasMore || !hasMore->is_boolean())
        return false;
    const Json* next = jsonMember(reply, "next_cursor");
    if (isAbsent(next))
        return !hasMore->get<bool>();
    if (!next->is_string())
        return false;
    const QString cursor = jsonQString(next->get_ref<const std::string&>());
    // Empty text counts as no next page, just as null does: has_more false with "" holds, while
    // true with "" or false with "abc" does not.
    if (cursor.size() > maxCursorCharacters || hasMore->get<bool>() != !cursor.isEmpty())
        return false;
    return !(sentCursor && !cursor.isEmpty() && cursor == *sentCursor);
}

std::optional<qint64> rowTimes(const Json& row)
{
    const std::optional<qint64> start = validTime(jsonMember(row, "start_datetime"));
    if (!start)
        return std::nullopt;
    const Json* endValue = jsonMember(row, "end_datetime");
    if (isAbsent(endValue))
        return start;
    const std::optional<qint64> end = validTime(endValue);
    // Instants are compared, not texts: a start of 08:00Z with an end of 10:30+02:00 stands, since
    // that end is 08:30Z. An end equal to the start stands as well.
    if (!end || *end < *start)
        return std::nullopt;
    return start;
}

// An empty list holds. `row` is called only with objects and before the id is looked at, so it
// cannot count on a valid id.
bool rowsHold(const Json& results, const std::function<std::optional<qint64>(const Json& row)>& row)
{
    QSet<qint64> seen;
    std::optional<std::pair<qint64, qint64>> previous;
    for (const Json& entry : results) {
        if (!entry.is_object())
            return false;
        const std::optional<qint64> start = row(entry);
        const std::optional<qint64> id = validId(jsonMember(entry, "id"));
        if (!start || !id || seen.contains(*id))
            return false;
        seen.insert(*id);
        // Comparing with the row just before is enough to order the whole page. As (start, id),
        // the rows (200, 7), (200, 5), (100, 9) hold, but (200, 5), (200, 7) fail. Order alone
        // would let (200, 7), (100, 7) through, which is why `seen` is kept too.
        if (previous && (*start > previous->first || (*start == previous->first && *id >= previous->second)))
            return false;
        previous = std::pair(*start, *id);
    }
    return true;
}

// `mediaBase` must end with its own slash, because "photos/" and "signature/" are appended to it
// directly.
bool detailBodyHolds(const Json& reply, const std::string& mediaBase)
{
    const Json* answers = jsonMember(reply, "answers");
    if (!answers || !answers->is_array() || answers->size() > maxDetailAnswers)
        return false;
    const Json* documents = jsonMember(reply, "documents");
    if (!documents || !documents->is_array())
        return false;
    std::string expected;
    for (const Json& answer : *answers) {
        const Json* given = jsonMember(answer, "answer");
        const Json* photos = jsonMember(answer, "photos");
        if (!given || !given->is_boolean() || !photos || !photos->is_array())
            return false;
        for (const Json& photo : *photos) {
            const std::optional<qint64> id = validId(jsonMember(photo, "id"));
            const Json* url = jsonMember(photo, "url");
            if (!id || !isText(url))
                return false;
            // assign() starts the reused buffer afresh for each photo. The URL is built from the
            // parsed id, so id 42 needs "photos/42/" after the base, and a URL for another photo
            // fails.
            expected.assign(mediaBase).append("photos/").append(std::to_string(*id)).push_back('/');
            if (url->get_ref<const std::string&>() != expected)
                return false;
        }
    }
    const Json* signature = jsonMember(reply, "signature_url");
    if (isAbsent(signature))
        return true;
    return isText(signature) && signature->get_ref<const std::string&>() == mediaBase + "signature/";
}

} // namespace vantorel::prestart_history_checks
