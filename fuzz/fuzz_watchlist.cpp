// Watchlist rules and the readings they test: any list is read whole or refused with
// LiveMapFormatError, a list read survives its JSON form unchanged, and every rule tests the
// readings of any asset without fault.
#include "fuzz/fuzz_target.h"

#include "core/json.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/fleet/map_watchlist_facts.h"
#include "live_map/fleet/map_watchlist_rule.h"

#include <chrono>
#include <cstdlib>
#include <optional>

using namespace vantorel;

VANTOREL_FUZZ_TARGET(watchlist)(const std::uint8_t* data, std::size_t size)
{
    Json value;
    try {
        value = decodeJson(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const JsonDecodeError&) {
        return 0;
    }
    // A watchlist document: {"rules": [...], "facts": [...]} or the rule list alone.
    const Json* rulesJson = value.is_object() ? jsonMember(value, "rules") : &value;
    QList<MapWatchlistRule> rules;
    try {
        rules = parseMapWatchlistRules(rulesJson ? *rulesJson : Json());
    } catch (const LiveMapFormatError&) {
        return 0;
    }
    if (rules.size() > MapWatchlistRule::maxRules)
        std::abort();
    Json written = Json::array();
    for (const MapWatchlistRule& rule : rules)
        written.push_back(rule.toJson());
    if (parseMapWatchlistRules(written) != rules)
        std::abort();
    const Json* facts = value.is_object() ? jsonMember(value, "facts") : nullptr;
    if (!facts || !facts->is_array())
        return 0;
    for (const Json& object : *facts) {
        std::optional<MapWatchlistFacts> read;
        try {
            read = MapWatchlistFacts::fromJson(object, 30);
        } catch (const LiveMapFormatError&) {
            continue;
        }
        for (const MapWatchlistRule& rule : rules)
            (void)rule.matches(*read, MapWatchlistTime(std::chrono::seconds(1767225600)));
    }
    return 0;
}
