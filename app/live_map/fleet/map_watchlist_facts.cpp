/*
 * Turns one asset's JSON readings into a MapWatchlistFacts and tests watchlist rules against it at
 * a given instant. fromJson checks the members it reads up front and throws LiveMapFormatError on
 * a malformed one, so the code behind it deals with present or absent values. A rule asks valueFor
 * for its field's reading, which withholds live and CAN readings that are no longer current, and
 * compares what it gets. Results have three states: an empty optional means undecided rather than
 * false, and mapWatchlistMatches lets a definite false outweigh an undecided rule.
 */
#include "live_map/fleet/map_watchlist_facts.h"

#include "core/validation.h"
#include "live_map/client/live_map_exception.h"

#include <QDate>
#include <QRegularExpression>

namespace vantorel {

namespace {

using std::chrono::microseconds;
using std::chrono::minutes;
using std::chrono::seconds;

constexpr qsizetype maxTimestampLength = 50;
constexpr qint64 maxAssetId = 2147483647;
constexpr double maxFuelPercent = 100.0;
// Shared ceiling for voltage and speed. Like the fuel limit it is inclusive, since optionalReading
// refuses only what lies above it.
constexpr double maxReading = 1000000000.0;
// The Julian day of 1 January 1970.
constexpr qint64 unixEpochJulianDay = 2440588;

// Being noreturn, a call ends the failing branch, so callers can dereference the checked value
// right after it without an else.
[[noreturn]] void refuse(QStringView sentence)
{
    throw LiveMapFormatError(sentence.toString());
}

/// The ISO-8601 reading of a text that already ends in a zone: date, time to the minute or the
/// second with an optional fraction, and the zone.
std::optional<MapWatchlistTime> parseIsoDateTime(const QString& text)
{
    // Groups 1 to 3 are the date, 4 to 6 the time, 7 the fraction and 8 to 10 the offset's sign,
    // hours and minutes. After "Z" the last three stay uncaptured, which leaves the offset at
    // zero.
    static const QRegularExpression pattern = validation::wholeStringPattern(
        QStringLiteral("([0-9]{4})-([0-9]{2})-([0-9]{2})[T ]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:[.,]([0-9]+))?)?"
                       "(?:Z|([+-])([0-9]{2}):([0-9]{2}))"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto part = [&match](int group) { return match.captured(group).toInt(); };
    const QDate date(part(1), part(2), part(3));
    const int hour = part(4);
    const int minute = part(5);
    const int second = match.hasCaptured(6) ? part(6) : 0;
    // The pattern only counts digits, so the ranges are tested here: 30 February fails as a date,
    // and hour 24 and second 60 are refused too.
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    qint64 offsetSeconds = 0;
    if (match.hasCaptured(8)) {
        const int offsetHours = part(9);
        const int offsetMinutes = part(10);
        if (offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        offsetSeconds = (offsetHours * 60 + offsetMinutes) * 60 * (match.captured(8) == u"-" ? -1 : 1);
    }
    // Digits past the microsecond are dropped.
    const QString fraction = (match.captured(7) + QStringLiteral("000000")).left(6);
    const qint64 days = date.toJulianDay() - unixEpochJulianDay;
    // The offset is subtracted because local time runs ahead of UTC by it. 1970-01-02T01:00+02:00
    // gives 86400 + 3600 - 7200 = 82800 seconds, which is 23:00 UTC on 1 January.
    const qint64 wholeSeconds = days * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds;
    // The fraction was padded to six digits, so "5" became 500000 microseconds, half a second. It
    // counts forward from the whole second, before 1970 as well.
    return MapWatchlistTime(seconds(wholeSeconds) + microseconds(fraction.toLongLong()));
}

// Absent and null both read as none; a value of another type, such as 1 or "true", is refused with
// the caller's sentence.
std::optional<bool> optionalBool(const Json& object, std::string_view key, QStringView sentence)
{
    const Json* value = jsonMember(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_boolean())
        refuse(sentence);
    return value->get<bool>();
}

std::optional<double> optionalReading(const Json& object, std::string_view key, double maximum)
{
    const Json* value = jsonMember(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    const std::optional<double> number = jsonDouble(*value);
    // Both bounds are inclusive, so 0 and the maximum itself are valid readings.
    if (!number || *number < 0 || *number > maximum)
        refuse(watchlist_text::invalidReading);
    return number;
}

double elapsedMinutes(MapWatchlistTime from, MapWatchlistTime to)
{
    // Casting to whole seconds drops the rest, while minutes keep their fraction: 90.9 seconds
    // count as 90 and give 1.5 minutes. Callers make sure that `from` is not after `to`.
    return double(std::chrono::duration_cast<seconds>(to - from).count()) / 60.0;
}

bool compare(double reading, MapWatchlistOperator op, double value)
{
    switch (op) {
    case MapWatchlistOperator::eq:
        // Exact equality, without tolerance: an elapsed time of 20 minutes 30 seconds reads 20.5
        // and does not equal 20.
        return reading == value;
    case MapWatchlistOperator::lt:
        return reading < value;
    case MapWatchlistOperator::lte:
        return reading <= value;
    case MapWatchlistOperator::gt:
        return reading > value;
    case MapWatchlistOperator::gte:
        return reading >= value;
    }
    return false;
}

} // namespace

std::optional<MapWatchlistTime> readMapWatchlistTime(const Json* value)
{
    if (!value || value->is_null())
        return std::nullopt;
    // The zone is tested first so that its absence gets its own sentence: "2024-01-01T00:00" is an
    // invalid timestamp, "2024-13-01T00:00Z" an invalid date-time. The dot also takes line breaks
    // here, which leaves such a text to be refused by parseIsoDateTime.
    static const QRegularExpression zone = validation::wholeStringPattern(
        QStringLiteral(".*(?:Z|[+-][0-9]{2}:[0-9]{2})"), QRegularExpression::DotMatchesEverythingOption);
    const std::optional<QString> text = jsonString(*value);
    if (!text || text->size() > maxTimestampLength || !zone.match(*text).hasMatch())
        refuse(watchlist_text::invalidTimestamp);
    const std::optional<MapWatchlistTime> time = parseIsoDateTime(*text);
    if (!time)
        refuse(watchlist_text::invalidDateTime);
    return time;
}

QDateTime mapWatchlistDateTime(MapWatchlistTime time)
{
    // Floor rounds towards the past on both sides of 1970: one microsecond before the epoch
    // becomes -1 ms, where a plain cast would give 0.
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(time.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(ms.count(), Qt::UTC);
}

MapWatchlistTime mapWatchlistTime(const QDateTime& time)
{
    return MapWatchlistTime(std::chrono::milliseconds(time.toMSecsSinceEpoch()));
}

MapWatchlistFacts MapWatchlistFacts::fromJson(const Json& object, qint64 freshnessMinutes)
{
    MapWatchlistFacts facts;
    const Json* id = jsonMember(object, "asset_id");
    const std::optional<QString> assetId = id ? jsonString(*id) : std::nullopt;
    const Json* fresh = jsonMember(object, "fresh");
    // The id and the fresh flag are the mandatory members; the readings below may be absent or
    // null and then stay empty.
    if (!assetId || !validation::isEntityId(*assetId, maxAssetId) || !fresh || !fresh->is_boolean())
        refuse(watchlist_text::invalidAssetFacts);
    facts.m_assetId = *assetId;
    facts.m_fresh = fresh->get<bool>();
    facts.m_freshnessMinutes = freshnessMinutes;

    const Json* can = jsonMember(object, "can");
    if (can && !can->is_null() && !can->is_object())
        refuse(watchlist_text::invalidCanFacts);
    // False for both a missing and a null "can", since other non-objects were refused above.
    const bool hasCan = can && can->is_object();
    const std::optional<bool> canFresh =
        hasCan ? optionalBool(*can, "fresh", watchlist_text::invalidCanFreshness) : std::nullopt;

    facts.m_observedAt = readMapWatchlistTime(jsonMember(object, "observed_at"));
    facts.m_ignition = optionalBool(object, "ignition", watchlist_text::invalidState);
    facts.m_movement = optionalBool(object, "movement", watchlist_text::invalidState);
    facts.m_idling = optionalBool(object, "idling", watchlist_text::invalidState);
    facts.m_idleSince = readMapWatchlistTime(jsonMember(object, "idle_since"));
    facts.m_fuelPercent = optionalReading(object, "fuel_percent", maxFuelPercent);
    facts.m_voltage = optionalReading(object, "voltage", maxReading);
    facts.m_speed = optionalReading(object, "speed", maxReading);
    // Without a "can" object this stays empty and m_canFresh false, so fuel has no current value
    // even when "fuel_percent" was sent.
    if (hasCan)
        facts.m_canRecordedAt = readMapWatchlistTime(jsonMember(*can, "recorded_at"));
    facts.m_canFresh = canFresh.value_or(false);
    return facts;
}

bool MapWatchlistFacts::isWithinWindow(std::optional<MapWatchlistTime> since, MapWatchlistTime at) const
{
    if (!since)
        return false;
    const microseconds age = at - *since;
    // Both ends count: with a window of 15 minutes, an age of exactly 15 is inside and one
    // microsecond more is outside. A time stamp later than `at` has a negative age and is outside
    // as well.
    return age >= microseconds::zero() && age <= minutes(m_freshnessMinutes);
}

bool MapWatchlistFacts::isLiveCurrent(MapWatchlistTime at) const
{
    // The flag is fixed when the reply is read, while `at` moves on as the facts are kept, so the
    // age has to be tested again on each call.
    return m_fresh && isWithinWindow(m_observedAt, at);
}

bool MapWatchlistFacts::isCanCurrent(MapWatchlistTime at) const
{
    return m_canFresh && isWithinWindow(m_canRecordedAt, at);
}

std::optional<MapWatchlistReading> MapWatchlistFacts::valueFor(MapWatchlistField field, MapWatchlistTime at) const
{
    const auto live = [this, at](const auto& reading) -> std::optional<MapWatchlistReading> {
        if (!reading || !isLiveCurrent(at))
            return std::nullopt;
        return MapWatchlistReading(*reading);
    };
    switch (field) {
    case MapWatchlistField::ignition:
        return live(m_ignition);
    case MapWatchlistField::movement:
        return live(m_movement);
    case MapWatchlistField::idleMinutes:
        if (!isLiveCurrent(at) || !m_idling)
            return std::nullopt;
        // Not idling is a known zero rather than a missing reading, so "idling for less than 20
        // minutes" holds for such an asset.
        if (!*m_idling)
            return MapWatchlistReading(0.0);
        // An asset that idles with no start time, or one after `at`, has no duration to compare
        // and stays undecided.
        if (!m_idleSince || *m_idleSince > at)
            return std::nullopt;
        return MapWatchlistReading(elapsedMinutes(*m_idleSince, at));
    case MapWatchlistField::lastReportMinutes:
        // The time since the last report counts whether or not the asset is still current.
        if (!m_observedAt || *m_observedAt > at)
            return std::nullopt;
        return MapWatchlistReading(elapsedMinutes(*m_observedAt, at));
    case MapWatchlistField::fuelPercent:
        // Fuel comes from the CAN bus, whose freshness is its own.
        if (!m_fuelPercent || !isCanCurrent(at))
            return std::nullopt;
        return MapWatchlistReading(*m_fuelPercent);
    case MapWatchlistField::voltage:
        return live(m_voltage);
    case MapWatchlistField::speed:
        return live(m_speed);
    }
    return std::nullopt;
}

std::optional<bool> MapWatchlistRule::matches(const MapWatchlistFacts& facts, MapWatchlistTime at) const
{
    const std::optional<MapWatchlistReading> reading = facts.valueFor(m_field, at);
    if (!reading)
        return std::nullopt;
    // The type of the rule's value picks the comparison. A reading of the other type leaves the
    // rule undecided instead of making std::get throw.
    if (m_value.is_boolean()) {
        if (!std::holds_alternative<bool>(*reading))
            return std::nullopt;
        // The operator plays no part here: a boolean rule is a test for equality.
        return std::get<bool>(*reading) == m_value.get<bool>();
    }
    if (!std::holds_alternative<double>(*reading))
        return std::nullopt;
    return compare(std::get<double>(*reading), m_operator, m_value.get<double>());
}

std::optional<bool> mapWatchlistMatches(const QList<MapWatchlistRule>& rules, const MapWatchlistFacts* facts,
                                        MapWatchlistTime at)
{
    // Must come before the null test, so that an asset without facts still matches an empty rule
    // list.
    if (rules.isEmpty())
        return true;
    if (!facts)
        return std::nullopt;
    bool undecided = false;
    for (const MapWatchlistRule& rule : rules) {
        const std::optional<bool> match = rule.matches(*facts, at);
        // An empty optional does not equal false, so only a definite mismatch returns here. The
        // loop goes on past an undecided rule because a later one may still be false: undecided
        // then false gives false, undecided then true gives none.
        if (match == false)
            return false;
        undecided = undecided || !match;
    }
    if (undecided)
        return std::nullopt;
    return true;
}

} // namespace vantorel
