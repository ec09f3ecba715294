#pragma once

#include "core/json.h"
#include "live_map/client/live_map_asset.h"

#include <QList>
#include <QString>

#include <optional>

namespace vantorel {

struct NativeSearchResult;
struct MapFleetLocalEntity;

/// The client, customer, site, asset or category that the fleet search pinned the panel to.
class MapFleetSearchFilter
{
public:
    /// `type` is "client", "customer", "site", "asset" or "category"; any other type is kept
    /// but matches nothing.
    MapFleetSearchFilter(QString type, QString id, QString label, std::optional<QString> clientId = std::nullopt);

    const QString& type() const { return m_type; }
    const QString& id() const { return m_id; }
    /// The entity's name, as the user sees it.
    const QString& label() const { return m_label; }
    /// The client the entity belongs to, when the search knows it.
    const std::optional<QString>& clientId() const { return m_clientId; }

    /// The clients (unless left out), customers and sites of the fleet metadata whose names hold
    /// every word of the query: at most 5 of each, best first. `selectedClientId` stands in for
    /// a customer's or site's client that the metadata does not give.
    static QList<MapFleetLocalEntity> matchingHierarchy(const Json* metadata, const QString& query,
                                                        bool withoutClients,
                                                        const std::optional<QString>& selectedClientId);
    /// Every category whose name and description hold every word of the query, by name.
    static QList<MapFleetSearchFilter> matchingCategories(const Json* metadata, const QString& query);
    /// The filter of an account search hit: its type, id, title and client.
    static MapFleetSearchFilter fromResult(const NativeSearchResult& result);

    /// "Client", "Customer", "Site", "Asset", "Category", or "Filter" for another type.
    QString typeLabel() const;
    /// The type, "-" and the id.
    QString key() const;

    /// Whether the asset belongs to the filtered fleet; `metadata` (with "sites" and
    /// "customers") resolves the asset's customer and client, `fallbackClientId` is the map's
    /// client for assets that name none.
    bool matches(const LiveMapAsset& asset, const Json* metadata, const std::optional<QString>& fallbackClientId) const;

    bool operator==(const MapFleetSearchFilter&) const = default;

private:
    enum class Kind : quint8 {
        other,
        client,
        customer,
        site,
        asset,
        category
    };

    QString m_type;
    QString m_id;
    QString m_label;
    std::optional<QString> m_clientId;
    // Read once here, so that matching a fleet compares numbers, not texts: 0 for an id that is
    // not a valid entity id, which no record's id equals.
    Kind m_kind = Kind::other;
    qint32 m_number = 0;
    qint32 m_clientNumber = 0;
};

/// A client, customer or site of the map's own metadata that the typed text matches, with
/// where it sits (empty for a client).
struct MapFleetLocalEntity
{
    MapFleetSearchFilter filter;
    QString detail;
};

namespace map_fleet_metadata {

/// True when `categories` is a list of which an item (or an item's "id") is the id `id`.
bool hasCategory(const Json* categories, const QString& id);

} // namespace map_fleet_metadata

} // namespace vantorel
