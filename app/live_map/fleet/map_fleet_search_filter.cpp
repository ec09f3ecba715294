/*
 * Decides whether an asset belongs to the client, customer, site, asset or category that a search
 * pinned. The constructor turns the type and ids into an enum and numbers once, and matches()
 * compares these with the record's own ids. Where the record lacks one, it goes through the
 * metadata from site to customer and from customer to client, and last to the fallback client.
 * Number 0 stands for no id on both sides, so a match of numbers also requires them to be nonzero.
 */
#include "live_map/fleet/map_fleet_search_filter.h"

#include "native_hub/native_hub_search.h"

#include "live_map/fleet/map_fleet_tree.h"

#include "core/validation.h"

#include <charconv>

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
        // The call is qualified because the parameter id hides the function of the same name.
        if (map_fleet_metadata::id(value) == id)
            return true;
    }
    return false;
}

} // namespace map_fleet_metadata

namespace {

/// The value of a valid 32-bit entity id text, else 0.
qint32 idNumber(QStringView text)
{
    return qint32(validation::parseEntityId(text, 2147483647).value_or(0));
}

qint32 idNumber(const std::optional<QString>& text)
{
    return text ? idNumber(QStringView(*text)) : 0;
}

/// The map entry of `collection` under the id `number`, or null (always for 0, no id).
const Json* entryOf(const Json* collection, qint32 number)
{
    if (!number || !collection || !collection->is_object())
        return nullptr;
    // A qint32 takes at most 11 characters, so 16 suffice. std::to_chars writes no terminating
    // zero, which is why the view gets its length from the returned end.
    char key[16];
    const auto end = std::to_chars(key, key + sizeof key, number).ptr;
    const Json* found = jsonMember(*collection, std::string_view(key, std::size_t(end - key)));
    return found && found->is_object() ? found : nullptr;
}

} // namespace

// The numbers are read from the members, not from the parameters, which are already moved from;
// this needs m_id and m_clientId declared before m_number and m_clientNumber.
MapFleetSearchFilter::MapFleetSearchFilter(QString type, QString id, QString label, std::optional<QString> clientId)
    : m_type(std::move(type))
    , m_id(std::move(id))
    , m_label(std::move(label))
    , m_clientId(std::move(clientId))
    , m_number(idNumber(QStringView(m_id)))
    , m_clientNumber(idNumber(m_clientId))
{
    if (m_type == u"client")
        m_kind = Kind::client;
    else if (m_type == u"customer")
        m_kind = Kind::customer;
    else if (m_type == u"site")
        m_kind = Kind::site;
    else if (m_type == u"asset")
        m_kind = Kind::asset;
    else if (m_type == u"category")
        m_kind = Kind::category;
}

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
    // Label and client are left out, so filters of site 12 share the key "site-12" whatever their
    // name or client.
    return m_type + u'-' + m_id;
}

bool MapFleetSearchFilter::matches(const LiveMapAsset& asset, const Json* metadata,
                                   const std::optional<QString>& fallbackClientId) const
{
    namespace meta = map_fleet_metadata;
    // The record's own ids, as numbers read with it: nothing is derived or kept per record.
    const LiveMapAsset::PlaceIds placement = asset.placeIds();
    // The customer and the client are resolved through the metadata only when asked for; 0 is
    // none, -1 not resolved yet.
    qint32 customerNumber = -1;
    const auto customer = [&] {
        if (customerNumber < 0) {
            customerNumber = placement.customer;
            if (!customerNumber && metadata) {
                // A record with site 12 and no customer takes the customer of entry "12" under
                // "sites".
                if (const Json* site = entryOf(jsonMember(*metadata, "sites"), placement.site))
                    customerNumber = idNumber(meta::id(jsonMember(*site, "customer_id")));
            }
        }
        return customerNumber;
    };
    qint32 clientNumber = -1;
    const auto client = [&] {
        if (clientNumber < 0) {
            clientNumber = placement.client;
            if (!clientNumber && metadata && customer()) {
                if (const Json* entry = entryOf(jsonMember(*metadata, "customers"), customer()))
                    clientNumber = idNumber(meta::id(jsonMember(*entry, "client_id")));
            }
            // The fallback comes last, so a client named by the record or by its customer wins
            // over it.
            if (!clientNumber)
                clientNumber = idNumber(fallbackClientId);
        }
        return clientNumber;
    };
    const auto isMine = [](qint32 number, qint32 mine) { return number && number == mine; };

    // Only a known, different client rules the asset out here. With a filter for site 12 of client
    // 3, an asset at site 12 fails if its client is 4 but passes if its client is unknown.
    if (m_clientId && client() && client() != m_clientNumber)
        return false;
    switch (m_kind) {
    case Kind::client:
        return isMine(client(), m_number);
    case Kind::customer:
        return isMine(customer(), m_number);
    case Kind::site:
        return isMine(placement.site, m_number);
    case Kind::asset:
        return asset.assetId() == m_id;
    case Kind::category:
        // A category of a named client needs the asset's client to be known.
        if (m_clientId && !isMine(client(), m_clientNumber))
            return false;
        return meta::hasCategory(asset.field("categories"), m_id);
    case Kind::other:
        break;
    }
    return false;
}

} // namespace vantorel
