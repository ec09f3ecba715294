/*
 * Checks the values of synced saved views and favourites and packs each check into a kind
 * description that the account sync can call. A view goes through one long pass, from its envelope
 * to its watchlist rules, member names, options, lists, camera and trail, and the first rule it
 * breaks decides the sentence reported. Preference members may be absent, so most checks apply to
 * a member just when it is there. The checks read the value without changing it and keep nothing
 * between calls.
 */
#include "live_map/sync/map_view_sync_kinds.h"

#include "live_map/client/live_map_exception.h"
#include "live_map/client/live_map_status.h"
#include "live_map/fleet/map_watchlist_rule.h"
#include "live_map/sync/map_view_preferences.h"

#include <QSet>

#include <array>
#include <functional>
#include <initializer_list>
#include <string_view>

namespace vantorel {
namespace map_view_sync_rules {
namespace {

std::optional<QString> stringOfMapView(const OrderedJson* value)
{
    // An absent member becomes an empty optional, which compares unequal to any key, so
    // validateMapView() refuses a view without a usable id in the same comparison.
    return value ? jsonString(*value) : std::nullopt;
}

template <typename Names>
bool isOneOf(const OrderedJson& value, const Names& allowed)
{
    // The type test has to come first, because get_ref() throws the JSON library's own error on a
    // value that is not a string. JSON null therefore counts as not allowed here.
    if (!value.is_string())
        return false;
    const std::string& text = value.get_ref<const std::string&>();
    for (const std::string_view candidate : allowed)
        if (text == candidate)
            return true;
    return false;
}

constexpr std::array<std::string_view, 10> viewSwitches{
    "satellite",  "stats_mode",     "favourites_only", "asset_labels",    "direction_arrows",
    "clustering", "show_geofences", "show_sites",      "show_deliveries", "show_legend",
};

// A status code of the closed set (unknown codes read as "unknown", so compare back).
bool isStatusCode(const OrderedJson& value)
{
    const std::optional<QString> code = jsonString(value);
    // A made-up code such as "foo" comes back as "unknown", differs from what was sent and is
    // refused, while the literal "unknown" passes.
    return code && LiveMapStatus::fromCode(*code).code() == *code;
}

bool isPortable(const std::string& name)
{
    for (const std::string_view member : MapViewPreferences::portableMembers())
        if (name == member)
            return true;
    return false;
}

// True for an array of at most `maximum` items that all pass `element` without a repeated text; an
// empty array passes. `element` must accept strings only, because the text of an accepted item is
// read without a further check.
bool isDistinctList(const OrderedJson& value, std::size_t maximum,
                    const std::function<bool(const OrderedJson&)>& element)
{
    if (!value.is_array() || value.size() > maximum)
        return false;
    QSet<QString> seen;
    for (const OrderedJson& item : value) {
        if (!element(item))
            return false;
        const QString text = *jsonString(item);
        if (seen.contains(text))
            return false;
        seen.insert(text);
    }
    return true;
}

std::optional<double> finiteNumber(const OrderedJson* value)
{
    return value ? jsonDouble(*value) : std::nullopt;
}

// The camera is all or nothing: three members that are absent or null pass, but one that is set
// requires the other two. A latitude of 51.5 and a longitude of -0.1 without a zoom fail, since
// finiteNumber() gives nothing for the missing member. The bounds are inclusive, so latitude 90
// and zoom 24 pass.
void checkCamera(const OrderedJson& preferences)
{
    const OrderedJson* lat = jsonMember(preferences, "center_lat");
    const OrderedJson* lng = jsonMember(preferences, "center_lng");
    const OrderedJson* zoom = jsonMember(preferences, "zoom");
    const auto unset = [](const OrderedJson* member) { return !member || member->is_null(); };
    if (unset(lat) && unset(lng) && unset(zoom))
        return;
    const std::optional<double> latValue = finiteNumber(lat);
    const std::optional<double> lngValue = finiteNumber(lng);
    const std::optional<double> zoomValue = finiteNumber(zoom);
    // The empty tests stand before the range tests so that no empty optional is dereferenced.
    if (!latValue || !lngValue || !zoomValue || *latValue < -90 || *latValue > 90 || *lngValue < -180 || *lngValue > 180
        || *zoomValue < 0 || *zoomValue > 24)
        native_preference_rules::fail("Invalid synced view camera.");
}

void validateMapView(const QString& key, const OrderedJson& value)
{
    // The exact member check leads because indexing a const JSON object by a missing name is
    // undefined. The id inside the value must equal the key, so a view cannot be stored under
    // another view's key.
    if (!native_preference_rules::hasExactMembers(value, {"id", "name", "preferences"})
        || stringOfMapView(jsonMember(value, "id")) != key || !native_preference_rules::isText(value["name"], 100)
        || !value["preferences"].is_object())
        native_preference_rules::fail("Invalid synced map view.");
    const OrderedJson& preferences = value["preferences"];
    if (const OrderedJson* rules = jsonMember(preferences, "watchlist_rules")) {
        // A view without watchlist rules leaves the member out; an explicit null is refused here,
        // which keeps the precondition of checkSyncedWatchlistRules().
        if (rules->is_null())
            native_preference_rules::fail("Invalid watchlist rules.");
        checkSyncedWatchlistRules(*rules);
    }
    // Goes over the names that are present, so an unknown member is refused just like a layout
    // member of the device.
    for (auto it = preferences.begin(); it != preferences.end(); ++it)
        if (!isPortable(it.key()))
            native_preference_rules::fail("Device layout cannot sync.");

    const auto option = [&preferences](const char* name, std::initializer_list<std::string_view> allowed,
                                       bool nullable) {
        const OrderedJson* member = jsonMember(preferences, name);
        // Null passes only where `nullable` is set: a null "mapbox_style" is accepted, while a
        // null "provider" reaches isOneOf() and fails there.
        if (member && !(nullable && member->is_null()) && !isOneOf(*member, allowed))
            native_preference_rules::fail("Invalid synced view option.");
    };
    option("provider", {"mapbox", "apple", "google"}, false);
    option("mapbox_style", {"streets-v12", "dark-v11", "outdoors-v12"}, true);
    option("power", {"all", "disconnected", "externalLow", "internalLow"}, false);
    option("sort", {"reference", "name", "updated", "status", "site"}, false);
    option("grouping", {"category", "distance", "none"}, false);

    // A switch has no null form: it is true, false or absent.
    for (const std::string_view name : viewSwitches)
        if (const OrderedJson* member = jsonMember(preferences, name); member && !member->is_boolean())
            native_preference_rules::fail("Invalid synced view switch.");

    if (const OrderedJson* client = jsonMember(preferences, "client_id"); client && !client->is_null()
        && !(client->is_string() && native_preference_rules::isEntityId(*jsonString(*client))))
        native_preference_rules::fail("Invalid synced view filter.");
    if (const OrderedJson* search = jsonMember(preferences, "search");
        search && !native_preference_rules::isText(*search, 500, true))
        native_preference_rules::fail("Invalid synced view filter.");

    if (const OrderedJson* statuses = jsonMember(preferences, "statuses");
        statuses && !isDistinctList(*statuses, 32, isStatusCode))
        native_preference_rules::fail("Invalid synced view list.");
    if (const OrderedJson* groups = jsonMember(preferences, "collapsed_asset_groups"); groups
        && !isDistinctList(*groups, 1000,
                           [](const OrderedJson& item) { return native_preference_rules::isText(item, 256, true); }))
        native_preference_rules::fail("Invalid synced view list.");

    checkCamera(preferences);

    if (const OrderedJson* trail = jsonMember(preferences, "trail_minutes")) {
        const std::optional<qint64> minutes = jsonInt64(*trail);
        // Zero is a valid choice beside the three lengths, so a missing number and 0 must stay
        // distinct; 45 is refused.
        if (!minutes || (*minutes != 0 && *minutes != 15 && *minutes != 30 && *minutes != 60))
            native_preference_rules::fail("Invalid synced view trail.");
    }
}

} // namespace
} // namespace map_view_sync_rules

NativePreferenceKind mapViewSyncKind()
{
    return {QStringLiteral("view"), NativePreferenceKeyForm::item,
            [](const QString& key, const NativePreferenceIdentity&, const OrderedJson& value, const QUrl&) {
                map_view_sync_rules::validateMapView(key, value);
            }};
}

NativePreferenceKind mapFavouriteSyncKind()
{
    // The key has already been split into `parts`, and the value repeats the asset and client ids.
    // Both have to agree, or one favourite's value could sit under the key of another.
    return {QStringLiteral("favourite"), NativePreferenceKeyForm::asset,
            [](const QString&, const NativePreferenceIdentity& parts, const OrderedJson& value, const QUrl&) {
                if (!native_preference_rules::hasExactMembers(value, {"asset_id", "client_id"})
                    || !native_preference_rules::inScope(value, parts))
                    native_preference_rules::fail("Synced item scope mismatch.");
            }};
}

// Runs the ordinary watchlist parser for its refusals and drops the result. The error changes type
// but keeps its sentence: NativePreferencesReply::parse() catches NativePreferencesFormatError
// around a value check, so bad rules set aside one view instead of the whole reply.
void checkSyncedWatchlistRules(const OrderedJson& rules)
{
    try {
        parseMapWatchlistRules(Json(rules));
    } catch (const LiveMapFormatError& error) {
        throw NativePreferencesFormatError(error.message());
    }
}

} // namespace vantorel
