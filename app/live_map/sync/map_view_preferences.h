#pragma once

#include "core/account_document.h"
#include "core/json.h"
#include "live_map/fleet/map_watchlist_rule.h"
#include "live_map/sync/map_floating_panel_layout.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

#include <optional>
#include <string_view>

namespace vantorel {

/// The account a map view store works for: a platform origin and a website user id.
class MapViewScope
{
public:
    /// The scope of an account's platform address, kept as its origin alone, and user id.
    /// Throws LiveMapFormatError "Invalid map preferences account." unless the address is an
    /// allowed platform origin with a host and no user information and the id is at least 1.
    MapViewScope(const QUrl& platformAddress, qint64 websiteUserId);

    /// Scheme, host and port.
    const QUrl& origin() const { return m_origin; }
    qint64 websiteUserId() const { return m_websiteUserId; }
    /// The origin text, "|" and the user id: the same as the saved tabs account's.
    QString accountNamespace() const;
    /// The account its per-account documents are named for.
    DocumentAccount documentAccount() const;

    /// Two scopes are one account when their namespaces are equal.
    bool operator==(const MapViewScope& other) const { return accountNamespace() == other.accountNamespace(); }

private:
    QUrl m_origin;
    qint64 m_websiteUserId;
};

/// The text rule of map view documents: at most `maximum` UTF-16 code units, not blank unless
/// `allowEmpty`, no character U+0000 to U+001F or U+007F.
bool mapViewTextValid(QStringView value, qsizetype maximum, bool allowEmpty = false);

/// Every member of a map view, each with its default.
struct MapViewPreferencesFields
{
    QString provider = QStringLiteral("mapbox");
    bool satellite = false;
    std::optional<QString> mapboxStyle;
    std::optional<QString> clientId;
    QString search;
    QStringList statuses;
    QString power = QStringLiteral("all");
    QString sort = QStringLiteral("reference");
    QString grouping = QStringLiteral("category");
    /// A set: no repeats, kept in the order given.
    QStringList collapsedAssetGroups;
    std::optional<double> centerLat;
    std::optional<double> centerLng;
    std::optional<double> zoom;
    bool statsMode = false;
    std::optional<double> sidebarWidth;
    std::optional<double> detailsWidth;
    bool sidebarCollapsed = false;
    bool favouritesOnly = false;
    bool assetLabels = true;
    bool directionArrows = false;
    bool clustering = true;
    bool showGeofences = false;
    bool showSites = false;
    bool showDeliveries = false;
    bool showLegend = false;
    /// Keyed by the panel kind's name.
    QMap<QString, MapFloatingPanelLayout> panelLayouts;
    bool fleetTable = false;
    bool fleetTree = false;
    bool fleetSortAscending = true;
    QStringList fleetColumns = defaultFleetColumns();
    QString fleetSort = QStringLiteral("reference");
    int trailMinutes = 0;
    QString mapDensity = QStringLiteral("compact");
    bool panelEdgeSnapping = false;
    QMap<QString, double> fleetColumnWidths;
    QList<MapWatchlistRule> watchlistRules;

    /// "reference", "name", "status", "reported", "speed", "voltage", "site", "fuel",
    /// "battery", "signal", "gps".
    static QStringList defaultFleetColumns();
};

/// One complete setting of the live map: basemap and camera, what the fleet panel lists and
/// how, the map layers, and the floating panels' layout. It is what the app remembers for an
/// account, what a native map tab carries under "view", and (its portable members) what a
/// synced view holds. Every instance is valid: the constructor and fromJson() refuse with a
/// LiveMapFormatError carrying the sentence. There is no copy-with: change a member through
/// the JSON form.
class MapViewPreferences
{
public:
    using Fields = MapViewPreferencesFields;

    /// The defaults of every member.
    MapViewPreferences();
    explicit MapViewPreferences(Fields fields);

    /// Reads a view object; seven members are required, the others take their defaults.
    static MapViewPreferences fromJson(const OrderedJson& json);
    /// All 37 members in the writer's order, nulls included.
    OrderedJson toJson() const;
    /// toJson() reduced to the portable members, which travel with a saved view through the
    /// account sync; the others describe this device's layout and stay on it.
    OrderedJson portableJson() const;

    /// The 24 portable member names, in the writer's order.
    static const QList<std::string_view>& portableMembers();
    /// All 37 member names in the writer's order.
    static const QList<std::string_view>& members();

    const Fields& fields() const { return m_fields; }

    bool operator==(const MapViewPreferences& other) const;

private:
    void validate() const;

    Fields m_fields;
};

} // namespace vantorel
