#include "live_map/fleet/map_fleet_tree.h"

#include "core/validation.h"
#include "live_map/client/asset_values.h"
#include "live_map/fleet/map_asset_ids.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace vantorel {

namespace map_fleet_metadata {

std::optional<QString> id(const Json* value)
{
    return asset_values::smallId(value);
}

const Json* entry(const Json* collection, const std::optional<QString>& id)
{
    // Ids are canonical decimal text, so the integer key reads the same.
    if (!collection || !collection->is_object() || !id)
        return nullptr;
    const Json* found = jsonMember(*collection, id->toStdString());
    return found && found->is_object() ? found : nullptr;
}

std::optional<QString> text(const Json* value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    const QString trimmed = jsonQString(value->get_ref<const std::string&>()).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace map_fleet_metadata

namespace metadata = map_fleet_metadata;

const MapAssetPlacement& mapAssetPlacement(const LiveMapAsset& asset)
{
    static const int slot = LiveMapAsset::newDerivedSlot();
    return asset.derivedValue<MapAssetPlacement>(slot, [](const LiveMapAsset& record) {
        MapAssetPlacement placement{
            metadata::id(record.field("site_id")),         metadata::id(record.field("customer_id")),
            metadata::id(record.field("client_id")),       metadata::text(record.field("client_name")),
            metadata::text(record.field("customer_name")), metadata::text(record.field("site_name"))};
        placement.siteNumber = placement.siteId ? placement.siteId->toInt() : 0;
        placement.customerNumber = placement.customerId ? placement.customerId->toInt() : 0;
        placement.clientNumber = placement.clientId ? placement.clientId->toInt() : 0;
        placement.idHash = qHash(record.assetId());
        return placement;
    });
}

namespace {

QString idPart(const std::optional<QString>& id)
{
    return id ? *id : QStringLiteral("none");
}

std::optional<QString> name(const Json* entry)
{
    return entry ? metadata::text(jsonMember(*entry, "name")) : std::nullopt;
}

QString numbered(const char* prefix, const std::optional<QString>& id, const char* none)
{
    return id ? QLatin1String(prefix) + *id : QString::fromLatin1(none);
}

struct Branch
{
    std::shared_ptr<MapFleetTreeNode> node;
    QHash<QString, qsizetype> childIndex; // by key
    QList<Branch> children;
};

bool branchBefore(const std::shared_ptr<const MapFleetTreeNode>& a, const std::shared_ptr<const MapFleetTreeNode>& b,
                  const QHash<const MapFleetTreeNode*, QString>& lowerLabels)
{
    const int byLabel = lowerLabels.value(a.get()).compare(lowerLabels.value(b.get()));
    return byLabel != 0 ? byLabel < 0 : a->key() < b->key();
}

} // namespace

MapFleetTreeBranch::MapFleetTreeBranch(const MapAssetPlacement& fields, const Json* sites, const Json* customers,
                                       const std::optional<QString>& loadedClientId)
    : site(metadata::entry(sites, fields.siteId))
    , customerId(fields.customerId)
    , clientId(fields.clientId)
{
    if (!customerId && site)
        customerId = metadata::id(jsonMember(*site, "customer_id"));
    customer = metadata::entry(customers, customerId);
    if (!clientId && customer)
        clientId = metadata::id(jsonMember(*customer, "client_id"));
    if (!clientId)
        clientId = loadedClientId;
}

QString MapFleetTreeBranch::clientKey() const
{
    return QStringLiteral("client:") + idPart(clientId);
}

QString MapFleetTreeBranch::customerKey() const
{
    return clientKey() + QStringLiteral("/customer:") + idPart(customerId);
}

QString MapFleetTreeBranch::siteKey(const std::optional<QString>& siteId) const
{
    return customerKey() + QStringLiteral("/site:") + idPart(siteId);
}

const QStringList& MapFleetTreeNode::assetIds() const
{
    if (!m_assetIds) {
        QStringList ids;
        for (const LiveMapAsset& asset : m_assets)
            ids.append(asset.assetId());
        for (const auto& child : m_children)
            ids.append(child->assetIds());
        m_assetIds = std::move(ids);
    }
    return *m_assetIds;
}

bool MapFleetTreeNode::containsAsset(const QString& assetId) const
{
    if (!m_assetIdSet)
        m_assetIdSet = QSet<QString>(assetIds().begin(), assetIds().end());
    return m_assetIdSet->contains(assetId);
}

MapFleetTree::MapFleetTree(const QList<LiveMapAsset>& assets, const QList<LiveMapClient>& clients,
                           const std::function<std::optional<QString>(const LiveMapAsset&)>& clientName,
                           const Json* fleetMetadata, const std::optional<QString>& loadedClientId)
{
    const Json* sites = fleetMetadata ? jsonMember(*fleetMetadata, "sites") : nullptr;
    const Json* customers = fleetMetadata ? jsonMember(*fleetMetadata, "customers") : nullptr;
    const Json* clientEntries = fleetMetadata ? jsonMember(*fleetMetadata, "clients") : nullptr;
    const std::optional<QString> loaded =
        loadedClientId && validation::isEntityId(*loadedClientId, 2147483647) ? loadedClientId : std::nullopt;

    QHash<QString, QString> choiceLabels;
    QStringList choiceOrder;
    for (const LiveMapClient& client : clients) {
        if (!validation::isEntityId(client.value, 2147483647))
            continue;
        const QString trimmed = client.name.trimmed();
        choiceLabels.insert(client.value, trimmed.isEmpty() ? QStringLiteral("Client #") + client.value : trimmed);
        choiceOrder.append(client.value);
    }

    QList<Branch> roots;
    QHash<QString, qsizetype> rootIndex;
    const auto branchOf = [](QList<Branch>& list, QHash<QString, qsizetype>& index, const QString& key,
                             const auto& make) -> Branch& {
        const auto found = index.constFind(key);
        if (found != index.cend())
            return list[*found];
        index.insert(key, list.size());
        Branch branch;
        branch.node = make();
        list.append(std::move(branch));
        return list.last();
    };
    const auto newNode = [](QString key, QString label, MapFleetTreeNodeType type, std::optional<QString> id,
                            bool isLoaded) {
        auto node = std::make_shared<MapFleetTreeNode>();
        node->m_key = std::move(key);
        node->m_label = std::move(label);
        node->m_type = type;
        node->m_id = std::move(id);
        node->m_loaded = isLoaded;
        return node;
    };

    MapAssetFirstIds firstIds(assets); // the first asset of an id is placed
    // Records with the same ids land on the same site node.
    struct Ids
    {
        qint32 site, customer, client;
        bool operator==(const Ids&) const = default;
    };
    struct IdsHash
    {
        std::size_t operator()(const Ids& ids) const noexcept
        {
            return qHashMulti(0, ids.site, ids.customer, ids.client);
        }
    };
    std::unordered_map<Ids, MapFleetTreeNode*, IdsHash> siteOf;

    for (qsizetype i = 0; i < assets.size(); ++i) {
        const LiveMapAsset& asset = assets[i];
        const MapAssetPlacement& fields = mapAssetPlacement(asset);
        if (!firstIds.isFirst(i, fields.idHash))
            continue;
        const Ids ids{fields.siteNumber, fields.customerNumber, fields.clientNumber};
        if (const auto known = siteOf.find(ids); known != siteOf.end()) {
            known->second->m_assets.append(asset);
            continue;
        }
        const std::optional<QString>& siteId = fields.siteId;
        const MapFleetTreeBranch branch(fields, sites, customers, loaded);
        const Json* site = branch.site;
        const std::optional<QString>& customerId = branch.customerId;
        const Json* customer = branch.customer;
        const std::optional<QString>& clientId = branch.clientId;

        const QString clientKey = branch.clientKey();
        Branch& clientBranch = branchOf(roots, rootIndex, clientKey, [&] {
            std::optional<QString> label;
            if (clientName) {
                if (const std::optional<QString> looked = clientName(asset); looked && !looked->trimmed().isEmpty())
                    label = looked->trimmed();
            }
            if (!label)
                label = fields.clientName;
            if (!label)
                label = name(metadata::entry(clientEntries, clientId));
            if (!label && clientId && choiceLabels.contains(*clientId))
                label = choiceLabels.value(*clientId);
            return newNode(clientKey, label ? *label : numbered("Client #", clientId, "No client"),
                           MapFleetTreeNodeType::client, clientId, true);
        });
        const QString customerKey = branch.customerKey();
        Branch& customerBranch = branchOf(clientBranch.children, clientBranch.childIndex, customerKey, [&] {
            std::optional<QString> label = fields.customerName;
            if (!label)
                label = name(customer);
            return newNode(customerKey, label ? *label : numbered("Customer #", customerId, "No customer"),
                           MapFleetTreeNodeType::customer, customerId, true);
        });
        const QString siteKey = branch.siteKey(siteId);
        Branch& siteBranch = branchOf(customerBranch.children, customerBranch.childIndex, siteKey, [&] {
            std::optional<QString> label = fields.siteName;
            if (!label)
                label = name(site);
            return newNode(siteKey, label ? *label : numbered("Site #", siteId, "No site"), MapFleetTreeNodeType::site,
                           siteId, true);
        });
        siteBranch.node->m_assets.append(asset);
        siteOf.emplace(ids, siteBranch.node.get());
    }

    for (const QString& id : choiceOrder) {
        const QString key = QStringLiteral("client:") + id;
        branchOf(roots, rootIndex, key,
                 [&] { return newNode(key, choiceLabels.value(id), MapFleetTreeNodeType::client, id, id == loaded); });
    }

    // Children sort as they are made, then each node gathers the ids below it.
    QHash<const MapFleetTreeNode*, QString> lowerLabels;
    const auto sorted = [&](QList<Branch>& branches, const auto& finish) {
        QList<std::shared_ptr<const MapFleetTreeNode>> nodes;
        nodes.reserve(branches.size());
        for (Branch& branch : branches) {
            finish(branch);
            lowerLabels.insert(branch.node.get(), branch.node->m_label.toLower());
            nodes.append(branch.node);
        }
        std::sort(nodes.begin(), nodes.end(),
                  [&](const auto& a, const auto& b) { return branchBefore(a, b, lowerLabels); });
        return nodes;
    };
    const auto finishSite = [](Branch&) {};
    const auto finishCustomer = [&](Branch& branch) { branch.node->m_children = sorted(branch.children, finishSite); };
    const auto finishClient = [&](Branch& branch) {
        branch.node->m_children = sorted(branch.children, finishCustomer);
    };
    m_roots = sorted(roots, finishClient);

    const auto enter = [this](const auto& self, const MapFleetTreeNode& node) -> void {
        m_index.insert(node.key(), &node);
        for (const auto& child : node.children())
            self(self, *child);
    };
    for (const auto& root : m_roots)
        enter(enter, *root);
}

const MapFleetTreeNode* MapFleetTree::nodeForKey(const QString& key) const
{
    return m_index.value(key, nullptr);
}

} // namespace vantorel
