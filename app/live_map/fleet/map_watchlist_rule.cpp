/*
 * Reads watchlist rules from JSON, checks them and writes them back. parseMapWatchlistRules hands
 * each array element to fromJson, which resolves the operator and field names and passes the raw
 * value to the constructor, where field, operator and value are checked together. A refusal is
 * thrown through refuse() as a LiveMapFormatError, so a caller gets a whole list or none. Reading
 * looks names up by calling the same wire functions that writing uses, so the two directions share
 * one spelling.
 */
#include "live_map/fleet/map_watchlist_rule.h"

#include "live_map/client/live_map_exception.h"

#include <cmath>

namespace vantorel {

namespace {

constexpr double maxReading = 1000000000.0;
constexpr double maxFuelPercent = 100.0;

[[noreturn]] void refuse(QStringView sentence)
{
    throw LiveMapFormatError(sentence.toString());
}

// Both bounds are inclusive: fuelPercent accepts 0 and 100 but refuses 100.5, which speed accepts.
// A NaN slips past the `< 0` test but fails the `<=` below, so it is refused too.
bool isValidNumber(MapWatchlistField field, const Json& value)
{
    const std::optional<double> number = jsonDouble(value);
    if (!number || *number < 0)
        return false;
    return *number <= (field == MapWatchlistField::fuelPercent ? maxFuelPercent : maxReading);
}

/// The value of `values` whose wire form is the text `value`.
template <typename Enum, std::size_t count>
std::optional<Enum> byWire(const Json& value, const std::array<Enum, count>& values, QString (*wire)(Enum))
{
    const std::optional<QString> text = jsonString(value);
    if (!text)
        return std::nullopt;
    // Compares exact, case-sensitive text, so "lte" is found and "LTE" gives none.
    for (const Enum candidate : values)
        if (wire(candidate) == *text)
            return candidate;
    return std::nullopt;
}

} // namespace

QString mapWatchlistFieldWire(MapWatchlistField field)
{
    switch (field) {
    case MapWatchlistField::ignition:
        return QStringLiteral("ignition");
    case MapWatchlistField::movement:
        return QStringLiteral("movement");
    case MapWatchlistField::idleMinutes:
        return QStringLiteral("idle_minutes");
    case MapWatchlistField::lastReportMinutes:
        return QStringLiteral("last_report_minutes");
    case MapWatchlistField::fuelPercent:
        return QStringLiteral("fuel_percent");
    case MapWatchlistField::voltage:
        return QStringLiteral("voltage");
    case MapWatchlistField::speed:
        return QStringLiteral("speed");
    }
    // Reached only by a value without a case above. A field added to mapWatchlistFields but not to
    // the switch would be written as empty text, and empty text would parse back to it.
    return {};
}

std::optional<MapWatchlistField> parseMapWatchlistField(const Json& value)
{
    return byWire(value, mapWatchlistFields, mapWatchlistFieldWire);
}

bool isBooleanWatchlistField(MapWatchlistField field)
{
    return field == MapWatchlistField::ignition || field == MapWatchlistField::movement;
}

QString mapWatchlistOperatorWire(MapWatchlistOperator op)
{
    switch (op) {
    case MapWatchlistOperator::eq:
        return QStringLiteral("eq");
    case MapWatchlistOperator::lt:
        return QStringLiteral("lt");
    case MapWatchlistOperator::lte:
        return QStringLiteral("lte");
    case MapWatchlistOperator::gt:
        return QStringLiteral("gt");
    case MapWatchlistOperator::gte:
        return QStringLiteral("gte");
    }
    return {};
}

MapWatchlistRule::MapWatchlistRule(MapWatchlistField field, MapWatchlistOperator op, Json value)
    : m_field(field)
    , m_operator(op)
    , m_value(std::move(value))
{
    // Tests m_value because `value` was already moved from in the initialiser list. Ignition eq
    // true passes, while ignition lt true and ignition eq 1 are refused; a numeric field takes any
    // of the operators.
    const bool valid = isBooleanWatchlistField(field) ? op == MapWatchlistOperator::eq && m_value.is_boolean()
                                                      : isValidNumber(field, m_value);
    if (!valid)
        refuse(watchlist_text::invalidComparison);
}

MapWatchlistRule MapWatchlistRule::fromJson(const Json& object)
{
    // Exactly three members and these three names together rule out extra keys, and let the at()
    // calls below rely on the keys being there.
    if (!object.is_object() || object.size() != 3 || !object.contains("field") || !object.contains("operator")
        || !object.contains("value"))
        refuse(watchlist_text::invalidRule);
    // The operator is resolved before the field, so a rule with both names wrong is refused with
    // invalidOperator.
    const std::optional<MapWatchlistOperator> op =
        byWire(object.at("operator"), mapWatchlistOperators, mapWatchlistOperatorWire);
    if (!op)
        refuse(watchlist_text::invalidOperator);
    const std::optional<MapWatchlistField> field = parseMapWatchlistField(object.at("field"));
    if (!field)
        refuse(watchlist_text::invalidField);
    const Json& value = object.at("value");
    // Caught here so that a missing value gets its own sentence; on a boolean field the
    // constructor would refuse null as invalidComparison.
    if (value.is_null())
        refuse(watchlist_text::valueRequired);
    return MapWatchlistRule(*field, *op, value);
}

Json MapWatchlistRule::toJson() const
{
    return Json{{"field", mapWatchlistFieldWire(m_field).toStdString()},
                {"operator", mapWatchlistOperatorWire(m_operator).toStdString()},
                {"value", m_value}};
}

bool MapWatchlistRule::operator==(const MapWatchlistRule& other) const
{
    // 20 and 20.0 are one rule when compared, though each is written back as it came.
    return m_field == other.m_field && m_operator == other.m_operator && m_value == other.m_value;
}

QList<MapWatchlistRule> parseMapWatchlistRules(const Json& value)
{
    if (value.is_null())
        return {};
    // The count is checked before any rule is read: eight rules pass, nine are refused even if
    // each is valid. An empty array passes and gives the same empty list as null.
    if (!value.is_array() || value.size() > MapWatchlistRule::maxRules)
        refuse(watchlist_text::tooManyRules);
    QList<MapWatchlistRule> rules;
    rules.reserve(qsizetype(value.size()));
    for (const Json& element : value) {
        if (!element.is_object())
            refuse(watchlist_text::invalidRule);
        rules.append(MapWatchlistRule::fromJson(element));
    }
    return rules;
}

} // namespace vantorel
