#include "live_map/fleet/map_fleet_search_filter.h"

#include "native_hub/native_hub_search.h"

#include "live_map/fleet/map_fleet_tree.h"

namespace vantorel {

MapFleetSearchFilter MapFleetSearchFilter::fromResult(const NativeSearchResult& result)
{
    return MapFleetSearchFilter(result.type, result.id, result.title, result.clientId);
}

namespace map_fleet_metadata {

bool hasCategory(const Json* categories, const QString& id)
{
    if (!categories || !categories->is_array())
        return false;
    for (const Json& item : *categories) {
        const Json* value = item.is_object() ? jsonMember(item, "id") : &item;
        if (map_fleet_metadata::id(value) == id)
            return true;
    }
    return false;
}

} // namespace map_fleet_metadata

MapFleetSearchFilter::MapFleetSearchFilter(QString type, QString id, QString label, std::optional<QString> clientId)
    : m_type(std::move(type))
    , m_id(std::move(id))
    , m_label(std::move(label))
    , m_clientId(std::move(clientId))
{ }

QString MapFleetSearchFilter::typeLabel() const
{
    if (m_type == u"client")
        return QStringLiteral("Client");
    if (m_type == u"customer")
        return QStringLiteral("Customer");
    if (m_type == u"site")
        return QStringLiteral("Site");
    if (m_type == u"asset")
        return QStringLiteral("Asset");
    if (m_type == u"category")
        return QStringLiteral("Category");
    return QStringLiteral("Filter");
}

QString MapFleetSearchFilter::key() const
{
    return m_type + u'-' + m_id;
}

bool MapFleetSearchFilter::matches(const LiveMapAsset& asset, const Json* metadata,
                                   const std::optional<QString>& fallbackClientId) const
{
    namespace meta = map_fleet_metadata;
    const MapAssetPlacement& placement = mapAssetPlacement(asset);
    const std::optional<QString>& siteId = placement.siteId;
    // The customer and the client are resolved through the metadata only when asked for.
    std::optional<std::optional<QString>> customerId;
    const auto customer = [&]() -> const std::optional<QString>& {
        if (!customerId) {
            customerId = placement.customerId;
            if (!*customerId && metadata) {
                if (const Json* site = meta::entry(jsonMember(*metadata, "sites"), siteId))
                    customerId = meta::id(jsonMember(*site, "customer_id"));
            }
        }
        return *customerId;
    };
    std::optional<std::optional<QString>> clientId;
    const auto client = [&]() -> const std::optional<QString>& {
        if (!clientId) {
            clientId = placement.clientId;
            if (!*clientId && metadata) {
                if (const Json* entry = meta::entry(jsonMember(*metadata, "customers"), customer()))
                    clientId = meta::id(jsonMember(*entry, "client_id"));
            }
            if (!*clientId && fallbackClientId) {
                const Json fallback(fallbackClientId->toStdString());
                clientId = meta::id(&fallback);
            }
        }
        return *clientId;
    };

    if (m_clientId && client() && *client() != *m_clientId)
        return false;
    if (m_type == u"client")
        return client() == m_id;
    if (m_type == u"customer")
        return customer() == m_id;
    if (m_type == u"site")
        return siteId == m_id;
    if (m_type == u"asset")
        return asset.assetId() == m_id;
    if (m_type == u"category") {
        // A category of a named client needs the asset's client to be known.
        if (m_clientId && client() != m_clientId)
            return false;
        return meta::hasCategory(asset.field("categories"), m_id);
    }
    return false;
}

} // namespace vantorel
