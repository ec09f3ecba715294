#include "live_map/sync/native_preference_rules.h"

#include "core/uuid.h"
#include "core/validation.h"
#include "desktop/saved_tab_entry.h"
#include "desktop/workspace_format_exception.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/client/live_map_status.h"
#include "live_map/fleet/map_watchlist_rule.h"
#include "live_map/sync/map_view_preferences.h"
#include "saved_tabs/saved_tabs_document.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string_view>

namespace vantorel {

NativePreferencesFormatError::NativePreferencesFormatError(const QString& message)
    : std::runtime_error(message.toStdString())
{ }

NativePreferencesStateError::NativePreferencesStateError(const QString& message)
    : std::runtime_error(message.toStdString())
{ }

namespace native_preference_rules {
namespace {

[[noreturn]] void failRules(const char* message)
{
    throw NativePreferencesFormatError(QString::fromUtf8(message));
}

std::optional<QString> stringOf(const OrderedJson* value)
{
    return value ? jsonString(*value) : std::nullopt;
}

template <typename Names>
bool isOneOf(const OrderedJson& value, const Names& allowed)
{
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
    return code && LiveMapStatus::fromCode(*code).code() == *code;
}

bool isPortable(const std::string& name)
{
    for (const std::string_view member : MapViewPreferences::portableMembers())
        if (name == member)
            return true;
    return false;
}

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
    if (!latValue || !lngValue || !zoomValue || *latValue < -90 || *latValue > 90 || *lngValue < -180 || *lngValue > 180
        || *zoomValue < 0 || *zoomValue > 24)
        failRules("Invalid synced view camera.");
}

void validateView(const QString& key, const OrderedJson& value)
{
    if (!hasExactMembers(value, {"id", "name", "preferences"}) || stringOf(jsonMember(value, "id")) != key
        || !isText(value["name"], 100) || !value["preferences"].is_object())
        failRules("Invalid synced map view.");
    const OrderedJson& preferences = value["preferences"];
    if (const OrderedJson* rules = jsonMember(preferences, "watchlist_rules")) {
        if (rules->is_null())
            failRules("Invalid watchlist rules.");
        checkSyncedWatchlistRules(*rules);
    }
    for (auto it = preferences.begin(); it != preferences.end(); ++it)
        if (!isPortable(it.key()))
            failRules("Device layout cannot sync.");

    const auto option = [&preferences](const char* name, std::initializer_list<std::string_view> allowed,
                                       bool nullable) {
        const OrderedJson* member = jsonMember(preferences, name);
        if (member && !(nullable && member->is_null()) && !isOneOf(*member, allowed))
            failRules("Invalid synced view option.");
    };
    option("provider", {"mapbox", "apple", "google"}, false);
    option("mapbox_style", {"streets-v12", "dark-v11", "outdoors-v12"}, true);
    option("power", {"all", "disconnected", "externalLow", "internalLow"}, false);
    option("sort", {"reference", "name", "updated", "status", "site"}, false);
    option("grouping", {"category", "distance", "none"}, false);

    for (const std::string_view name : viewSwitches)
        if (const OrderedJson* member = jsonMember(preferences, name); member && !member->is_boolean())
            failRules("Invalid synced view switch.");

    if (const OrderedJson* client = jsonMember(preferences, "client_id");
        client && !client->is_null() && !(client->is_string() && isEntityId(*jsonString(*client))))
        failRules("Invalid synced view filter.");
    if (const OrderedJson* search = jsonMember(preferences, "search"); search && !isText(*search, 500, true))
        failRules("Invalid synced view filter.");

    if (const OrderedJson* statuses = jsonMember(preferences, "statuses");
        statuses && !isDistinctList(*statuses, 32, isStatusCode))
        failRules("Invalid synced view list.");
    if (const OrderedJson* groups = jsonMember(preferences, "collapsed_asset_groups");
        groups && !isDistinctList(*groups, 1000, [](const OrderedJson& item) { return isText(item, 256, true); }))
        failRules("Invalid synced view list.");

    checkCamera(preferences);

    if (const OrderedJson* trail = jsonMember(preferences, "trail_minutes")) {
        const std::optional<qint64> minutes = jsonInt64(*trail);
        if (!minutes || (*minutes != 0 && *minutes != 15 && *minutes != 30 && *minutes != 60))
            failRules("Invalid synced view trail.");
    }
}

bool isBookmarkTime(const OrderedJson& value)
{
    const std::optional<QString> text = jsonString(value);
    if (!text)
        return false;
    static const QRegularExpression zone = validation::wholeStringPattern(
        QStringLiteral(".*(Z|[+-]\\d\\d:\\d\\d)"), QRegularExpression::DotMatchesEverythingOption);
    if (!zone.match(*text).hasMatch())
        return false;
    const QDateTime time = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!time.isValid())
        return false;
    const int year = time.toUTC().date().year();
    return year >= 1970 && year <= 3000;
}

void validateScoped(const QString& kind, const NativePreferenceIdentity& parts, const OrderedJson& value)
{
    const bool bookmark = kind == u"bookmark";
    const bool members = bookmark
        ? hasExactMembers(value, {"id", "asset_id", "client_id", "asset_label", "time", "title", "note"})
        : hasExactMembers(value, {"asset_id", "client_id"});
    if (!members || stringOf(jsonMember(value, "asset_id")) != parts.assetId)
        failRules("Synced item scope mismatch.");
    const OrderedJson& client = value["client_id"];
    if (parts.clientId ? stringOf(&client) != parts.clientId : !client.is_null())
        failRules("Synced item scope mismatch.");
    if (!bookmark)
        return;
    if (stringOf(jsonMember(value, "id")) != parts.itemId || !isText(value["asset_label"], 300)
        || !isText(value["title"], 120) || !isText(value["note"], 2000, true, true) || !isBookmarkTime(value["time"]))
        failRules("Invalid synced bookmark.");
}

void validateTabSet(const QString& key, const OrderedJson& value, const QUrl& origin)
{
    for (auto it = value.begin(); it != value.end(); ++it)
        if (it.key() != "id" && it.key() != "name" && it.key() != "tabs" && it.key() != "selected_tab_id")
            failRules("Invalid synced tab set.");
    if (!value.contains("id") || !value.contains("name") || !value.contains("tabs")
        || stringOf(jsonMember(value, "id")) != key)
        failRules("Invalid synced tab set.");
    SavedTabSet set;
    try {
        set = SavedTabSet::fromJson(Json(value));
    } catch (const WorkspaceFormatException& error) {
        throw NativePreferencesFormatError(QString::fromUtf8(error.what()));
    }
    for (const OrderedJson& tab : value["tabs"])
        for (auto it = tab.begin(); it != tab.end(); ++it)
            if (!(it.key() == "id" || it.key() == "title" || it.key() == "url" || it.key() == "target_website_user_id"
                  || it.key() == "user_name" || it.key() == "colour"))
                failRules("Saved tabs cannot contain browser credentials.");
    for (const SavedTabEntry& tab : std::as_const(set.tabs)) {
        if (!isLowerUuid(tab.id) || tab.url.scheme() != u"https" || !savedTabUrlIsAllowed(tab.url, origin)
            || (tab.targetWebsiteUserId && *tab.targetWebsiteUserId > maxEntityId))
            failRules("Invalid synced tab address or identity.");
    }
}

} // namespace

bool hasExactMembers(const OrderedJson& object, std::initializer_list<std::string_view> names)
{
    if (!object.is_object() || object.size() != names.size())
        return false;
    for (const std::string_view name : names)
        if (!object.contains(name))
            return false;
    return true;
}

bool isEntityId(QStringView text)
{
    return validation::isEntityId(text, maxEntityId);
}

bool isLowerUuid(QStringView text)
{
    if (!isUuidText(text))
        return false;
    for (const QChar c : text)
        if (c >= u'A' && c <= u'F')
            return false;
    return true;
}

bool isLowerUuid(std::string_view utf8)
{
    // A UUID is ASCII: any other byte fails the character check.
    if (utf8.size() != 36)
        return false;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (i == 8 || i == 13 || i == 18 || i == 23 ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

namespace {

// Revision text of UTF-16 or UTF-8 units: only ASCII digits pass, so both count alike.
template <typename Text>
std::optional<qint64> revisionOf(const Text& text)
{
    if (text.empty() || text.size() > 19 || (text.size() > 1 && text[0] == '0'))
        return std::nullopt;
    quint64 value = 0;
    for (const auto c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + quint64(c - '0');
    }
    // 19 digits stay below 2^64, so only the signed range is left to check.
    if (value > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return qint64(value);
}

} // namespace

std::optional<qint64> revisionValue(QStringView text)
{
    return revisionOf(std::u16string_view(text.utf16(), size_t(text.size())));
}

std::optional<qint64> revisionValue(const OrderedJson& value)
{
    if (!value.is_string())
        return std::nullopt;
    return revisionOf(std::string_view(value.get_ref<const std::string&>()));
}

bool isRevision(QStringView text)
{
    return revisionValue(text).has_value();
}

bool isText(const OrderedJson& value, int maximum, bool empty, bool multiline)
{
    const std::optional<QString> text = jsonString(value);
    if (!text || text->size() > maximum)
        return false;
    if (!empty && text->trimmed().isEmpty())
        return false;
    return validation::isFreeText(*text, multiline ? validation::TextLines::Multi : validation::TextLines::Single);
}

bool isKind(QStringView kind)
{
    return kind == u"favourite" || kind == u"bookmark" || kind == u"view" || kind == u"tabset";
}

NativePreferenceIdentity identity(const OrderedJson& kind, const OrderedJson& key)
{
    return identity(jsonString(kind), jsonString(key));
}

NativePreferenceIdentity identity(const std::optional<QString>& kind, const std::optional<QString>& key)
{
    if (!kind || !key)
        failRules("Invalid map preference key.");
    return identity(*kind, *key);
}

NativePreferenceIdentity identity(const QString& kind, const QString& key)
{
    if (key.size() > maxKeyLength || !isKind(kind))
        failRules("Invalid map preference key.");
    if (kind == u"view" || kind == u"tabset") {
        if (!isLowerUuid(key))
            failRules("Invalid saved view id.");
        return {std::nullopt, std::nullopt, key};
    }
    // The key's parts between colons, taken where they lie; a key of more parts than any
    // scope has is refused below by its count.
    std::array<QStringView, 5> parts;
    qsizetype count = 0;
    for (qsizetype from = 0;;) {
        const qsizetype colon = key.indexOf(u':', from);
        const qsizetype end = colon < 0 ? key.size() : colon;
        if (count < qsizetype(parts.size()))
            parts[size_t(count)] = QStringView(key).sliced(from, end - from);
        ++count;
        if (colon < 0)
            break;
        from = colon + 1;
    }
    const bool account = parts[0] == QStringView(u"account");
    if (!account && parts[0] != QStringView(u"client"))
        failRules("Invalid map preference scope.");
    const qsizetype expected = (account ? 2 : 3) + (kind == u"bookmark" ? 1 : 0);
    if (count != expected)
        failRules("Invalid map preference scope.");
    NativePreferenceIdentity result;
    size_t next = 1;
    if (!account) {
        if (!isEntityId(parts[next]))
            failRules("Invalid map preference scope.");
        result.clientId = parts[next++].toString();
    }
    if (!isEntityId(parts[next]))
        failRules("Invalid map preference scope.");
    result.assetId = parts[next++].toString();
    if (kind == u"bookmark") {
        if (!isLowerUuid(parts[next]))
            failRules("Invalid map preference scope.");
        result.itemId = parts[next].toString();
    }
    return result;
}

void validateValue(const QString& kind, const QString& key, bool deleted, const OrderedJson* value, const QUrl& origin)
{
    validateValue(kind, key, identity(kind, key), deleted, value, origin);
}

void validateValue(const QString& kind, const QString& key, const NativePreferenceIdentity& parts, bool deleted,
                   const OrderedJson* value, const QUrl& origin)
{
    const bool hasValue = value && !value->is_null();
    if (deleted) {
        if (hasValue)
            failRules("Deleted preference has a value.");
        return;
    }
    if (!hasValue || !value->is_object())
        failRules("Invalid map preference value.");
    if (kind == u"tabset")
        validateTabSet(key, *value, origin);
    else if (kind == u"view")
        validateView(key, *value);
    else
        validateScoped(kind, parts, *value);
}

void checkSyncedWatchlistRules(const OrderedJson& rules)
{
    try {
        parseMapWatchlistRules(Json(rules));
    } catch (const LiveMapFormatError& error) {
        throw NativePreferencesFormatError(error.message());
    }
}

} // namespace native_preference_rules
} // namespace vantorel
