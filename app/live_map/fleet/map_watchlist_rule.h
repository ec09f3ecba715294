#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <chrono>
#include <optional>

namespace vantorel {

class MapWatchlistFacts;

/// An absolute instant to the microsecond: readings stay current up to the very end of their
/// window, which a millisecond clock would blur.
using MapWatchlistTime = std::chrono::sys_time<std::chrono::microseconds>;

/// The readings a watchlist rule can test, in the order the editor offers them.
enum class MapWatchlistField {
    ignition,
    movement,
    idleMinutes,
    lastReportMinutes,
    fuelPercent,
    voltage,
    speed,
};

inline constexpr std::array<MapWatchlistField, 7> mapWatchlistFields{
    MapWatchlistField::ignition,    MapWatchlistField::movement,
    MapWatchlistField::idleMinutes, MapWatchlistField::lastReportMinutes,
    MapWatchlistField::fuelPercent, MapWatchlistField::voltage,
    MapWatchlistField::speed,
};

/// The field's wire name ("idle_minutes", "ignition").
QString mapWatchlistFieldWire(MapWatchlistField field);
/// The field whose wire name is `value`; a value that is not text matches nothing.
std::optional<MapWatchlistField> parseMapWatchlistField(const Json& value);
/// True for the fields whose rules hold a boolean (and only compare for equality).
bool isBooleanWatchlistField(MapWatchlistField field);

/// How a reading (left) is compared with a rule's value (right).
enum class MapWatchlistOperator {
    eq,
    lt,
    lte,
    gt,
    gte,
};

inline constexpr std::array<MapWatchlistOperator, 5> mapWatchlistOperators{
    MapWatchlistOperator::eq, MapWatchlistOperator::lt,  MapWatchlistOperator::lte,
    MapWatchlistOperator::gt, MapWatchlistOperator::gte,
};

/// The operator's wire form, its own name ("lte").
QString mapWatchlistOperatorWire(MapWatchlistOperator op);

/// One watchlist condition: a field, an operator and a boolean or numeric value. Always valid:
/// the constructor refuses a combination that cannot be tested (LiveMapFormatError). The value
/// is kept as it came, so 20 stays an integer and 15.5 a decimal when written back.
class MapWatchlistRule
{
public:
    /// At most this many rules make one watchlist.
    static constexpr int maxRules = 8;

    MapWatchlistRule(MapWatchlistField field, MapWatchlistOperator op, Json value);

    /// Reads {"field", "operator", "value"} and nothing else; LiveMapFormatError otherwise.
    static MapWatchlistRule fromJson(const Json& object);
    /// The three-key object, the value as held.
    Json toJson() const;

    MapWatchlistField field() const { return m_field; }
    MapWatchlistOperator op() const { return m_operator; }
    const Json& value() const { return m_value; }

    /// Whether `facts` meet the rule at `at`: none when the reading is missing or stale, or is
    /// not of the rule value's kind.
    std::optional<bool> matches(const MapWatchlistFacts& facts, MapWatchlistTime at) const;

    bool operator==(const MapWatchlistRule& other) const;

private:
    MapWatchlistField m_field;
    MapWatchlistOperator m_operator;
    Json m_value;
};

/// A watchlist read from its decoded JSON (null gives no rules), in array order. One bad rule
/// refuses the whole list with a LiveMapFormatError carrying the rule's sentence.
QList<MapWatchlistRule> parseMapWatchlistRules(const Json& value);

/// The sentences of watchlist rules and facts, for readers and their callers.
namespace watchlist_text {
inline constexpr QStringView tooManyRules = u"A watchlist supports up to eight rules.";
inline constexpr QStringView invalidRule = u"Invalid watchlist rule.";
inline constexpr QStringView invalidOperator = u"Invalid watchlist operator.";
inline constexpr QStringView invalidField = u"Invalid watchlist field.";
inline constexpr QStringView valueRequired = u"A watchlist value is required.";
inline constexpr QStringView invalidComparison = u"Invalid watchlist comparison.";
} // namespace watchlist_text

} // namespace vantorel
