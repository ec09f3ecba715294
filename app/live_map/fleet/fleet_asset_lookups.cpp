/*
 * Names an asset's client, site, customer and categories by trying sources in a fixed order, from
 * what the asset record says itself to the shared metadata and then a placeholder or empty text.
 * The free helpers turn absent or wrongly typed JSON into null or none, so the methods chain
 * lookups without checks between them. Const methods fill per-id caches that are not cleared, so
 * an object's answers hold for one set of sources, and the JSON it points to must outlive it.
 */
#include "live_map/fleet/fleet_asset_lookups.h"

#include "live_map/client/asset_values.h"
#include "live_map/fleet/map_fleet_tree.h"

#include <QRegularExpression>

namespace vantorel {

namespace metadata = map_fleet_metadata;

namespace {

const Json* collection(const Json* metadata, std::string_view key)
{
    return metadata && metadata->is_object() ? jsonMember(*metadata, key) : nullptr;
}

// A map member under an id written as text: the metadata's keys are the ids as the platform
// wrote them.
const Json* keyed(const Json* map, const QString& key)
{
    // An empty key means the record gave no id, so it is a miss even if the map has a member under
    // "".
    if (!map || !map->is_object() || key.isEmpty())
        return nullptr;
    const Json* found = jsonMember(*map, key.toStdString());
    return found && found->is_object() ? found : nullptr;
}

// A missing value and a JSON null both become the empty string, which callers read as "no id".
QString keyText(const Json* value)
{
    if (!value || value->is_null())
        return {};
    return asset_values::text(value);
}

// Accepts a positive integer or its text form, so both give the same lookup key: 42 and " 42 "
// become "42", while 0, "0", "007" and "4a" give none.
std::optional<QString> clientIdOf(const Json* value)
{
    if (!value)
        return std::nullopt;
    if (value->is_number_integer()) {
        const qint64 number = value->get<qint64>();
        return number > 0 ? std::optional<QString>(QString::number(number)) : std::nullopt;
    }
    if (value->is_number_unsigned()) {
        const quint64 number = value->get<quint64>();
        return number > 0 ? std::optional<QString>(QString::number(number)) : std::nullopt;
    }
    if (value->is_string()) {
        static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[1-9][0-9]{0,9}")));
        const QString trimmed = jsonQString(value->get_ref<const std::string&>()).trimmed();
        if (pattern.match(trimmed).hasMatch())
            return trimmed;
    }
    return std::nullopt;
}

// None means there is no string name to use; an empty string in the entry is still returned as a
// name.
std::optional<QString> lookupName(const Json* entry)
{
    if (!entry || !entry->is_object())
        return std::nullopt;
    const Json* name = jsonMember(*entry, "name");
    if (!name || !name->is_string())
        return std::nullopt;
    return jsonQString(name->get_ref<const std::string&>());
}

// What a record names itself, read once per record: the lookups run for every asset on every
// build, a keystroke's too.
// None when blank.
const std::optional<QString>& ownClientName(const LiveMapAsset& asset)
{
    // The slot is drawn once and shared by all records, so the function below may depend on the
    // record alone, not on metadata or scope.
    static const int slot = LiveMapAsset::newDerivedSlot();
    return asset.derivedValue<std::optional<QString>>(slot, [](const LiveMapAsset& record) -> std::optional<QString> {
        QString name = record.clientName();
        // Trimming only decides whether the name is blank; the name is kept with its outer spaces.
        return name.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(std::move(name));
    });
}

const std::optional<QString>& ownCustomerName(const LiveMapAsset& asset)
{
    static const int slot = LiveMapAsset::newDerivedSlot();
    return asset.derivedValue<std::optional<QString>>(slot, [](const LiveMapAsset& record) -> std::optional<QString> {
        const Json* own = record.field("customer_name");
        if (!own || !own->is_string())
            return std::nullopt;
        QString name = jsonQString(own->get_ref<const std::string&>());
        return name.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(std::move(name));
    });
}

} // namespace

FleetAssetLookups::FleetAssetLookups(FleetAssetSources sources)
    : m_sources(std::move(sources))
{ }

const Json* FleetAssetLookups::customerOf(const LiveMapAsset& asset) const
{
    const Json* site = keyed(collection(m_sources.metadata, "sites"), keyText(asset.field("site_id")));
    QString customerId = keyText(asset.field("customer_id"));
    // The site's customer counts only when the asset has no customer id. An id the metadata
    // doesn't know gives null and does not fall back to the site.
    if (customerId.isEmpty() && site)
        customerId = keyText(jsonMember(*site, "customer_id"));
    return keyed(collection(m_sources.metadata, "customers"), customerId);
}

std::optional<QString> FleetAssetLookups::resolvedClientId(const LiveMapAsset& asset) const
{
    if (std::optional<QString> own = asset.clientId())
        return own;
    const Json* customer = customerOf(asset);
    return customer ? clientIdOf(jsonMember(*customer, "client_id")) : std::nullopt;
}

QString FleetAssetLookups::clientName(const LiveMapAsset& asset) const
{
    // In this scope only the favourite entry decides; the asset's own name, the metadata and the
    // selected client are not consulted.
    if (m_sources.favouritesScope) {
        // The callback is tested first because calling an empty std::function throws.
        const MapFavouriteAsset* entry = m_sources.favourite ? m_sources.favourite(asset.assetId()) : nullptr;
        if (entry && !entry->clientName.trimmed().isEmpty())
            return entry->clientName.trimmed();
        if (entry && entry->clientId)
            return QStringLiteral("Client #") + *entry->clientId;
        return QStringLiteral("No client");
    }
    if (const std::optional<QString>& own = ownClientName(asset))
        return *own;
    std::optional<QString> id = resolvedClientId(asset);
    // The selected client is a last resort for the name only: resolvedClientId still returns none
    // for such an asset.
    if (!id)
        id = m_sources.selectedClientId;
    if (!id)
        return QStringLiteral("No client");
    auto cached = m_clientNames.constFind(*id);
    if (cached == m_clientNames.constEnd()) {
        QString name;
        // The client choices win over the metadata. The result is cached under the id, placeholder
        // included, so an unknown id is searched for once.
        if (const auto found = m_sources.clientNames.constFind(*id); found != m_sources.clientNames.constEnd())
            name = *found;
        else
            name = lookupName(keyed(collection(m_sources.metadata, "clients"), *id))
                       .value_or(QStringLiteral("Client #") + *id);
        cached = m_clientNames.insert(*id, name);
    }
    return *cached;
}

QString FleetAssetLookups::siteName(const LiveMapAsset& asset) const
{
    if (!m_sources.favouritesScope) {
        if (const std::optional<QString>& id = mapAssetPlacement(asset).siteId) {
            auto found = m_siteNames.constFind(*id);
            if (found == m_siteNames.constEnd()) {
                const Json* site = keyed(collection(m_sources.metadata, "sites"), *id);
                // The cache holds two kinds of result: none for a site the metadata lacks, and an
                // empty string for a site without a string name. Only none falls through to the
                // record's own "site_name" below.
                found = m_siteNames.insert(
                    *id, site ? std::optional<QString>(lookupName(site).value_or(QString())) : std::nullopt);
            }
            if (*found)
                return **found;
        }
    }
    return keyText(asset.field("site_name"));
}

QString FleetAssetLookups::customerName(const LiveMapAsset& asset) const
{
    if (const std::optional<QString>& own = ownCustomerName(asset))
        return *own;
    // The customer's name would come from the metadata, which is not used in the favourites scope,
    // so only the record's own name counts there.
    if (m_sources.favouritesScope)
        return {};
    return lookupName(customerOf(asset)).value_or(QString());
}

QString FleetAssetLookups::categoryNames(const LiveMapAsset& asset) const
{
    // A category name on the record replaces the whole list below.
    if (std::optional<QString> own = metadata::text(asset.field("category_name")))
        return *own;
    const Json* categories = asset.field("categories");
    if (!categories || !categories->is_array())
        return {};
    QStringList names;
    // Items may be objects carrying a name or bare ids, mixed freely; order and repeats are kept.
    // An object named "Vans" followed by an unknown id 7 gives "Vans, Category #7".
    for (const Json& item : *categories) {
        QString name;
        if (item.is_object()) {
            name = keyText(jsonMember(item, "name"));
        } else {
            const QString id = keyText(&item);
            auto cached = m_categoryNames.constFind(id);
            if (cached == m_categoryNames.constEnd()) {
                const Json* entry = keyed(collection(m_sources.metadata, "categories"), id);
                // The catalogue is asked only when the metadata has no object under the id; a
                // metadata entry without a string name already leads to the placeholder.
                if (!entry)
                    entry = keyed(m_sources.catalogue, id);
                cached = m_categoryNames.insert(id, lookupName(entry).value_or(QStringLiteral("Category #") + id));
            }
            name = *cached;
        }
        // Objects without a name are skipped so that the joined text has no empty places between
        // commas.
        if (!name.isEmpty())
            names.append(name);
    }
    return names.join(QStringLiteral(", "));
}

} // namespace vantorel
