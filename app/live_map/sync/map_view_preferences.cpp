/*
 * Reads, checks and writes the saved settings of a map view, and ties them to an account on a
 * platform origin. fromJson() first checks the types of the members, then converts them into a set
 * of fields and passes that to the constructor, where validate() applies the value rules. A view
 * built directly from fields meets the same rules. toJson() writes the full form, and both
 * portableJson() and equality are derived from it. Broken rules are reported by exceptions, so no
 * partly read view is returned.
 */
#include "live_map/sync/map_view_preferences.h"

#include "config.h"
#include "core/validation.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/fleet/map_fleet_columns.h"
#include "live_map/fleet/map_fleet_table_layout.h"

#include <QSet>

#include <array>
#include <cmath>

namespace vantorel {

namespace {

// The first broken rule decides which of these sentences is thrown, so reordering the checks in
// fromJson() or validate() changes what a caller sees for input with several errors.
const QString invalidPreferences = QStringLiteral("Invalid saved map preferences.");
const QString invalidColumns = QStringLiteral("Invalid saved map table columns.");
const QString invalidWatchlist = QStringLiteral("Invalid watchlist rules.");
const QString invalidWorkspace = QStringLiteral("Invalid saved map workspace preferences.");
const QString invalidPanelWidth = QStringLiteral("Invalid saved map panel width.");
const QString invalidCamera = QStringLiteral("Invalid saved map camera.");

// These limits are inclusive: 1000 collapsed groups pass and 1001 are refused.
constexpr int maximumCollapsedGroups = 1000;
constexpr int maximumColumns = 128;
constexpr int maximumWatchlistRules = 8;
constexpr int maximumStatuses = 32;
constexpr double minimumPanelWidth = 280;
constexpr double maximumPanelWidth = 600;

[[noreturn]] void refuse(const QString& message)
{
    throw LiveMapFormatError(message);
}

// The set drops duplicates, so a smaller size means a repeat. The comparison is case-sensitive:
// "site" and "Site" count as two values.
bool hasRepeats(const QStringList& list)
{
    return QSet<QString>(list.cbegin(), list.cend()).size() != list.size();
}

bool isOneOf(const QString& value, std::initializer_list<QStringView> allowed)
{
    for (const QStringView candidate : allowed) {
        if (value == candidate)
            return true;
    }
    return false;
}

// Reads the members of a view object by their rules; a member that breaks its type refuses
// with the general sentence.
class Reader
{
public:
    // Keeps a reference, not a copy, so the JSON object must outlive the reader.
    explicit Reader(const OrderedJson& json)
        : m_json(json)
    { }

    // A null pointer means the member is absent; a member holding JSON null still gives a pointer.
    // The callers rely on that difference.
    const OrderedJson* member(std::string_view name) const { return jsonMember(m_json, name); }

    QString requiredText(std::string_view name) const
    {
        const OrderedJson* value = member(name);
        if (!value)
            refuse(invalidPreferences);
        return text(*value);
    }

    bool requiredBool(std::string_view name) const
    {
        const OrderedJson* value = member(name);
        if (!value)
            refuse(invalidPreferences);
        return flag(*value);
    }

    QStringList requiredTexts(std::string_view name) const
    {
        const OrderedJson* value = member(name);
        if (!value)
            refuse(invalidPreferences);
        return texts(*value);
    }

    // Absent or null gives none.
    std::optional<QString> nullableText(std::string_view name) const
    {
        const OrderedJson* value = member(name);
        if (!value || value->is_null())
            return std::nullopt;
        return text(*value);
    }

    // Checks the type only. Ranges are left to validate(), which refuses a sidebar width of 100
    // with the panel width sentence instead of the general one.
    std::optional<double> nullableNumber(std::string_view name) const
    {
        const OrderedJson* value = member(name);
        if (!value || value->is_null())
            return std::nullopt;
        if (!value->is_number())
            refuse(invalidPreferences);
        return value->get<double>();
    }

    // Absent keeps `fallback`; a present null is refused.
    void optionalBool(std::string_view name, bool& target) const
    {
        if (const OrderedJson* value = member(name))
            target = flag(*value);
    }

    void optionalText(std::string_view name, QString& target) const
    {
        if (const OrderedJson* value = member(name))
            target = text(*value);
    }

    static QString text(const OrderedJson& value)
    {
        const std::optional<QString> read = jsonString(value);
        if (!read)
            refuse(invalidPreferences);
        return *read;
    }

    static bool flag(const OrderedJson& value)
    {
        const std::optional<bool> read = jsonBool(value);
        if (!read)
            refuse(invalidPreferences);
        return *read;
    }

    // One item that is not a string refuses the whole list; an empty array gives an empty list.
    static QStringList texts(const OrderedJson& value)
    {
        if (!value.is_array())
            refuse(invalidPreferences);
        QStringList list;
        for (const OrderedJson& item : value)
            list.append(text(item));
        return list;
    }

private:
    const OrderedJson& m_json;
};

// Without a version member, the saved list holds just the optional columns, and the three fixed
// ones are put in front. ["speed", "site"] becomes reference, name, status, speed, site, and an
// empty list becomes the three fixed columns. The fixed names are not accepted in the input, so
// the result cannot contain repeats.
QStringList firstVersionColumns(const QStringList& optional)
{
    if (optional.size() > 4 || hasRepeats(optional))
        refuse(invalidColumns);
    for (const QString& column : optional) {
        if (!isOneOf(column, {u"reported", u"speed", u"voltage", u"site"}))
            refuse(invalidColumns);
    }
    return QStringList{QStringLiteral("reference"), QStringLiteral("name"), QStringLiteral("status")} + optional;
}

// An unset value is written as null, not left out, and nullableText() reads null back as unset.
OrderedJson nullable(const std::optional<QString>& value)
{
    return value ? OrderedJson(value->toStdString()) : OrderedJson(nullptr);
}

OrderedJson nullable(const std::optional<double>& value)
{
    return value ? OrderedJson(*value) : OrderedJson(nullptr);
}

OrderedJson textList(const QStringList& list)
{
    OrderedJson json = OrderedJson::array();
    for (const QString& item : list)
        json.push_back(item.toStdString());
    return json;
}

// An unset width is valid. Both ends count: 280 and 600 pass, 279.9 does not.
bool isPanelWidth(const std::optional<double>& width)
{
    return !width || (std::isfinite(*width) && *width >= minimumPanelWidth && *width <= maximumPanelWidth);
}

bool cameraValid(const MapViewPreferencesFields& f)
{
    // The camera is all or nothing: latitude, longitude and zoom are either all unset or all set.
    // A centre without a zoom is refused.
    if (!f.centerLat && !f.centerLng && !f.zoom)
        return true;
    if (!f.centerLat || !f.centerLng || !f.zoom)
        return false;
    const double lat = *f.centerLat;
    const double lng = *f.centerLng;
    const double zoom = *f.zoom;
    return std::isfinite(lat) && std::isfinite(lng) && std::isfinite(zoom) && lat >= -90 && lat <= 90 && lng >= -180
        && lng <= 180 && zoom >= 0 && zoom <= 24;
}

} // namespace

// ---- scope ----

MapViewScope::MapViewScope(const QUrl& platformAddress, qint64 websiteUserId)
    : m_websiteUserId(websiteUserId)
{
    // An address that carries user info or has no host is refused before anything is copied from
    // it, and user ids start at 1.
    if (!VantorelConfig::isAllowedPlatformOrigin(platformAddress) || platformAddress.host().isEmpty()
        || !platformAddress.userInfo().isEmpty() || websiteUserId < 1)
        refuse(QStringLiteral("Invalid map preferences account."));
    // Copying just scheme, host and port drops the path and query, so addresses that differ in
    // those alone give the same scope. An address without an explicit port has port -1, which
    // setPort() takes as unset.
    m_origin.setScheme(platformAddress.scheme());
    m_origin.setHost(platformAddress.host());
    m_origin.setPort(platformAddress.port());
}

QString MapViewScope::accountNamespace() const
{
    // Goes through documentAccount() so that the namespace and the account come from the same
    // origin and user id.
    return documentAccount().accountNamespace();
}

DocumentAccount MapViewScope::documentAccount() const
{
    return DocumentAccount::fromAddress(m_origin, m_websiteUserId);
}

bool mapViewTextValid(QStringView value, qsizetype maximum, bool allowEmpty)
{
    // The length counts UTF-16 code units, so a character outside the basic plane, such as most
    // emoji, uses two.
    if (value.size() > maximum)
        return false;
    // Trimming serves the test alone; the text itself is not changed. Text made only of spaces
    // counts as empty here, and passes when `allowEmpty` is set.
    if (!allowEmpty && value.trimmed().isEmpty())
        return false;
    return !validation::hasControlCharacter(value, validation::TextLines::Single);
}

// ---- view ----

QStringList MapViewPreferencesFields::defaultFleetColumns()
{
    return mapFleetDefaultColumns();
}

// The defaults go through validate() too, so a default field value that breaks a rule would make
// this constructor throw.
MapViewPreferences::MapViewPreferences()
    : MapViewPreferences(Fields{})
{ }

MapViewPreferences::MapViewPreferences(Fields fields)
    : m_fields(std::move(fields))
{
    // Runs after the move because it checks m_fields, not the parameter. A throw here means the
    // view never comes into existence.
    validate();
}

namespace {

struct Member
{
    std::string_view name;
    bool portable;
};

// Every member in the writer's order; the portable ones travel with a saved view, the others
// describe this device's layout.
constexpr std::array<Member, 37> allMembers{{
    {"provider", true},
    {"satellite", true},
    {"mapbox_style", true},
    {"client_id", true},
    {"search", true},
    {"statuses", true},
    {"power", true},
    {"sort", true},
    {"grouping", true},
    {"collapsed_asset_groups", true},
    {"center_lat", true},
    {"center_lng", true},
    {"zoom", true},
    {"stats_mode", true},
    {"sidebar_width", false},
    {"sidebar_collapsed", false},
    {"details_width", false},
    {"favourites_only", true},
    {"asset_labels", true},
    {"direction_arrows", true},
    {"clustering", true},
    {"show_geofences", true},
    {"show_sites", true},
    {"show_deliveries", true},
    {"show_legend", true},
    {"panel_layouts", false},
    {"fleet_table", false},
    {"fleet_tree", false},
    {"fleet_columns_version", false},
    {"fleet_columns", false},
    {"fleet_sort", false},
    {"fleet_sort_ascending", false},
    {"trail_minutes", true},
    {"map_density", false},
    {"panel_edge_snapping", false},
    {"fleet_column_widths", false},
    {"watchlist_rules", true},
}};

// The views point at the string literals in the table, so they stay valid after the list is
// copied.
QList<std::string_view> memberNames(bool portableOnly)
{
    QList<std::string_view> names;
    for (const Member& member : allMembers) {
        if (member.portable || !portableOnly)
            names.append(member.name);
    }
    return names;
}

} // namespace

const QList<std::string_view>& MapViewPreferences::members()
{
    // Built on the first call and kept for the rest of the program, which makes the returned
    // reference safe to hold on to.
    static const QList<std::string_view> names = memberNames(false);
    return names;
}

const QList<std::string_view>& MapViewPreferences::portableMembers()
{
    static const QList<std::string_view> names = memberNames(true);
    return names;
}

MapViewPreferences MapViewPreferences::fromJson(const OrderedJson& json)
{
    if (!json.is_object())
        refuse(invalidPreferences);
    const Reader read(json);
    Fields f;
    // These seven members must be present; the ones read after them may be missing, and then keep
    // the default from the field set or stay unset.
    f.provider = read.requiredText("provider");
    f.satellite = read.requiredBool("satellite");
    f.search = read.requiredText("search");
    f.statuses = read.requiredTexts("statuses");
    f.power = read.requiredText("power");
    f.sort = read.requiredText("sort");
    f.statsMode = read.requiredBool("stats_mode");
    f.mapboxStyle = read.nullableText("mapbox_style");
    f.clientId = read.nullableText("client_id");

    read.optionalText("grouping", f.grouping);
    if (const OrderedJson* groups = read.member("collapsed_asset_groups")) {
        f.collapsedAssetGroups = Reader::texts(*groups);
        // Repeats are caught here with the general sentence; validate() would report the same list
        // with the workspace sentence.
        if (hasRepeats(f.collapsedAssetGroups))
            refuse(invalidPreferences);
    }
    read.optionalBool("sidebar_collapsed", f.sidebarCollapsed);
    read.optionalBool("favourites_only", f.favouritesOnly);
    read.optionalBool("asset_labels", f.assetLabels);
    read.optionalBool("direction_arrows", f.directionArrows);
    read.optionalBool("clustering", f.clustering);
    read.optionalBool("show_geofences", f.showGeofences);
    read.optionalBool("show_sites", f.showSites);
    read.optionalBool("show_deliveries", f.showDeliveries);
    read.optionalBool("show_legend", f.showLegend);
    read.optionalBool("fleet_table", f.fleetTable);
    read.optionalBool("fleet_tree", f.fleetTree);
    read.optionalBool("fleet_sort_ascending", f.fleetSortAscending);
    read.optionalBool("panel_edge_snapping", f.panelEdgeSnapping);
    const OrderedJson* columnsVersion = read.member("fleet_columns_version");
    // A value that is not an integer yields no number, which also differs from 2, so it is refused
    // along with other versions. An absent version is accepted and selects the older column form
    // further down.
    if (columnsVersion && jsonInt64(*columnsVersion) != 2)
        refuse(invalidPreferences);
    read.optionalText("fleet_sort", f.fleetSort);
    // Held aside until the remaining types are checked, so a wrongly typed later member is
    // reported before an invalid column name.
    std::optional<QStringList> columns;
    if (const OrderedJson* value = read.member("fleet_columns"))
        columns = Reader::texts(*value);
    if (const OrderedJson* value = read.member("trail_minutes")) {
        // Clamping before the cast keeps a huge number from wrapping into a valid one: 4294967311
        // narrowed to int would become 15, but clamped it is 61, which validate() refuses.
        const std::optional<qint64> minutes = jsonInt64(*value);
        if (!minutes)
            refuse(invalidPreferences);
        // Out of range stays out of range for the validator.
        f.trailMinutes = int(std::clamp<qint64>(*minutes, -1, 61));
    }
    read.optionalText("map_density", f.mapDensity);
    const OrderedJson* widths = read.member("fleet_column_widths");
    // This pass checks types only and the values are stored further down, where get<double>() can
    // then rely on each one being a number.
    if (widths) {
        if (!widths->is_object())
            refuse(invalidPreferences);
        for (const auto& [key, value] : widths->items()) {
            if (!value.is_number())
                refuse(invalidPreferences);
        }
    }
    const OrderedJson* layouts = read.member("panel_layouts");
    if (layouts) {
        if (!layouts->is_object())
            refuse(invalidPreferences);
        for (const auto& [key, value] : layouts->items()) {
            if (!value.is_object())
                refuse(invalidPreferences);
        }
    }

    // Null is allowed for these five and means unset, unlike the optional members above, where a
    // present null is refused.
    f.centerLat = read.nullableNumber("center_lat");
    f.centerLng = read.nullableNumber("center_lng");
    f.zoom = read.nullableNumber("zoom");
    f.sidebarWidth = read.nullableNumber("sidebar_width");
    f.detailsWidth = read.nullableNumber("details_width");

    // A versioned list is taken as it stands and an unversioned one is expanded. With no list at
    // all the default columns stay, whatever the version says.
    if (columns)
        f.fleetColumns = columnsVersion ? *columns : firstVersionColumns(*columns);

    if (layouts) {
        // An unknown panel name is let through here and refused by validate(). A layout with a bad
        // value throws its own panel layout sentence at this point.
        for (const auto& [key, value] : layouts->items())
            f.panelLayouts.insert(jsonQString(key), MapFloatingPanelLayout::fromJson(value));
    }
    if (widths) {
        for (const auto& [key, value] : widths->items())
            f.fleetColumnWidths.insert(jsonQString(key), value.get<double>());
    }

    // A present null has to be caught here, because an absent member is passed to the parser as
    // null and the two could not be told apart afterwards.
    const OrderedJson* rules = read.member("watchlist_rules");
    if (rules && rules->is_null())
        refuse(invalidWatchlist);
    f.watchlistRules = parseMapWatchlistRules(rules ? Json(*rules) : Json(nullptr));
    return MapViewPreferences(std::move(f));
}

OrderedJson MapViewPreferences::toJson() const
{
    // The writing order follows the member table. A new setting needs a line here and an entry
    // there, and a read in fromJson(), or it is lost on the next save and load.
    const Fields& f = m_fields;
    OrderedJson json = OrderedJson::object();
    json["provider"] = f.provider.toStdString();
    json["satellite"] = f.satellite;
    json["mapbox_style"] = nullable(f.mapboxStyle);
    json["client_id"] = nullable(f.clientId);
    json["search"] = f.search.toStdString();
    json["statuses"] = textList(f.statuses);
    json["power"] = f.power.toStdString();
    json["sort"] = f.sort.toStdString();
    json["grouping"] = f.grouping.toStdString();
    json["collapsed_asset_groups"] = textList(f.collapsedAssetGroups);
    json["center_lat"] = nullable(f.centerLat);
    json["center_lng"] = nullable(f.centerLng);
    json["zoom"] = nullable(f.zoom);
    json["stats_mode"] = f.statsMode;
    json["sidebar_width"] = nullable(f.sidebarWidth);
    json["sidebar_collapsed"] = f.sidebarCollapsed;
    json["details_width"] = nullable(f.detailsWidth);
    json["favourites_only"] = f.favouritesOnly;
    json["asset_labels"] = f.assetLabels;
    json["direction_arrows"] = f.directionArrows;
    json["clustering"] = f.clustering;
    json["show_geofences"] = f.showGeofences;
    json["show_sites"] = f.showSites;
    json["show_deliveries"] = f.showDeliveries;
    json["show_legend"] = f.showLegend;
    OrderedJson layouts = OrderedJson::object();
    for (auto it = f.panelLayouts.cbegin(); it != f.panelLayouts.cend(); ++it)
        layouts[it.key().toStdString()] = it.value().toJson();
    json["panel_layouts"] = std::move(layouts);
    json["fleet_table"] = f.fleetTable;
    json["fleet_tree"] = f.fleetTree;
    // The fields hold the full column list by now, even when it was read from the older form, so
    // the version is written unconditionally. Without it the next read would treat the list as
    // optional columns and refuse "reference".
    json["fleet_columns_version"] = 2;
    json["fleet_columns"] = textList(f.fleetColumns);
    json["fleet_sort"] = f.fleetSort.toStdString();
    json["fleet_sort_ascending"] = f.fleetSortAscending;
    json["trail_minutes"] = f.trailMinutes;
    json["map_density"] = f.mapDensity.toStdString();
    json["panel_edge_snapping"] = f.panelEdgeSnapping;
    OrderedJson widths = OrderedJson::object();
    for (auto it = f.fleetColumnWidths.cbegin(); it != f.fleetColumnWidths.cend(); ++it)
        widths[it.key().toStdString()] = it.value();
    json["fleet_column_widths"] = std::move(widths);
    OrderedJson rules = OrderedJson::array();
    for (const MapWatchlistRule& rule : f.watchlistRules)
        rules.push_back(OrderedJson(rule.toJson()));
    json["watchlist_rules"] = std::move(rules);
    return json;
}

OrderedJson MapViewPreferences::portableJson() const
{
    // Picking from the full form keeps the values identical in both. The lookup is dereferenced
    // unchecked, which holds as long as toJson() writes every name in the table; an entry added
    // there alone would dereference a null pointer.
    const OrderedJson all = toJson();
    OrderedJson portable = OrderedJson::object();
    // The seven required members are all portable, so fromJson() can read the result; the device
    // layout settings then take their defaults.
    for (const std::string_view name : portableMembers())
        portable[std::string(name)] = *jsonMember(all, name);
    return portable;
}

bool MapViewPreferences::operator==(const MapViewPreferences& other) const
{
    // Two views are equal when their written forms are, so a field that toJson() leaves out would
    // not count. List order matters: the same statuses in another order make a different view.
    // Each comparison builds both JSON objects.
    return toJson() == other.toJson();
}

// Checks run in a fixed order and stop at the first failure: workspace rules, panel widths,
// general settings, then the camera. A view with both a bad grouping and a bad zoom is reported as
// a workspace error.
void MapViewPreferences::validate() const
{
    const Fields& f = m_fields;
    if (!isOneOf(f.grouping, {u"category", u"distance", u"none"}))
        refuse(invalidWorkspace);
    if (f.collapsedAssetGroups.size() > maximumCollapsedGroups || hasRepeats(f.collapsedAssetGroups))
        refuse(invalidWorkspace);
    for (const QString& group : f.collapsedAssetGroups) {
        // A group name must contain something other than spaces, fit in 256 units and have no
        // control characters.
        if (!mapViewTextValid(group, 256))
            refuse(invalidWorkspace);
    }
    // Only the keys need checking, since each layout was already checked by its own constructor.
    for (auto it = f.panelLayouts.cbegin(); it != f.panelLayouts.cend(); ++it) {
        if (!mapFloatingPanelKindFromName(it.key()))
            refuse(invalidWorkspace);
    }
    // At least one column is required, so an empty saved list is refused and does not fall back to
    // the defaults.
    if (f.fleetColumns.isEmpty() || f.fleetColumns.size() > maximumColumns || hasRepeats(f.fleetColumns))
        refuse(invalidWorkspace);
    for (const QString& column : f.fleetColumns) {
        if (!isMapFleetColumnId(column))
            refuse(invalidWorkspace);
    }
    // The sort column has to be a known id but need not be among the chosen columns.
    if (!isMapFleetColumnId(f.fleetSort))
        refuse(invalidWorkspace);
    // Only these four values pass: 45 is refused although it lies between two valid ones.
    if (f.trailMinutes != 0 && f.trailMinutes != 15 && f.trailMinutes != 30 && f.trailMinutes != 60)
        refuse(invalidWorkspace);
    if (!isOneOf(f.mapDensity, {u"compact", u"comfortable"}))
        refuse(invalidWorkspace);
    if (f.watchlistRules.size() > maximumWatchlistRules)
        refuse(invalidWorkspace);
    if (f.fleetColumnWidths.size() > maximumColumns)
        refuse(invalidWorkspace);
    for (auto it = f.fleetColumnWidths.cbegin(); it != f.fleetColumnWidths.cend(); ++it) {
        const double width = it.value();
        // The finite test is needed because NaN compares false with both limits and would slip
        // through. The minimum depends on the column while the maximum is shared, and a width may
        // belong to a column that is not currently chosen.
        if (!isMapFleetColumnId(it.key()) || !std::isfinite(width) || width < mapFleetMinimumColumnWidth(it.key())
            || width > mapFleetMaximumColumnWidth)
            refuse(invalidWorkspace);
    }
    if (!isPanelWidth(f.sidebarWidth) || !isPanelWidth(f.detailsWidth))
        refuse(invalidPanelWidth);
    if (!isOneOf(f.provider, {u"mapbox", u"apple", u"google"}))
        refuse(invalidPreferences);
    // The style is checked whichever provider is selected, so an unknown style is refused even in
    // a view that uses another provider.
    if (f.mapboxStyle && !isOneOf(*f.mapboxStyle, {u"streets-v12", u"dark-v11", u"outdoors-v12"}))
        refuse(invalidPreferences);
    if (f.clientId && !mapViewTextValid(*f.clientId, 128))
        refuse(invalidPreferences);
    // The search is the one text here that may be empty; it still may not exceed 500 units or
    // contain control characters.
    if (!mapViewTextValid(f.search, 500, true))
        refuse(invalidPreferences);
    // An empty status list is valid. Repeats are refused, and each entry must match one of the
    // names below exactly.
    if (f.statuses.size() > maximumStatuses || hasRepeats(f.statuses))
        refuse(invalidPreferences);
    for (const QString& status : f.statuses) {
        if (!isOneOf(status,
                     {u"normal", u"active", u"transporting", u"immobilised", u"no_comms_24_hours", u"no_comms_72_hours",
                      u"pre_started_in_use", u"pre_started_std", u"pre_start_failed", u"pre_start_imb_active",
                      u"pre_started", u"pre_start_breach", u"service_due", u"service_overdue", u"service_not_required",
                      u"unknown"}))
            refuse(invalidPreferences);
    }
    if (!isOneOf(f.power, {u"all", u"disconnected", u"externalLow", u"internalLow"}))
        refuse(invalidPreferences);
    if (!isOneOf(f.sort, {u"reference", u"name", u"updated", u"status", u"site"}))
        refuse(invalidPreferences);
    if (!cameraValid(f))
        refuse(invalidCamera);
}

} // namespace vantorel
