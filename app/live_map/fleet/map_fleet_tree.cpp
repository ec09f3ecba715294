/*
 * Groups asset records into a tree of clients, customers and sites. Each record's ids and names
 * are first gathered into a placement kept with the record; gaps in the ids are then filled from
 * the fleet metadata, and the resulting path of ids becomes the node key. The tree constructor
 * runs in fixed steps: load placements, assign the first record of each id to a site, fill the
 * sites, add clients without records, sort, and index by key. Nodes gather the asset ids below
 * them only when asked, so a node's content must be final by then.
 */
#include "live_map/fleet/map_fleet_tree.h"

#include "core/validation.h"
#include "live_map/client/asset_values.h"
#include "live_map/fleet/map_asset_ids.h"

#include <algorithm>
#include <vector>

namespace vantorel {

namespace map_fleet_metadata {

std::optional<QString> id(const Json* value)
{
    return asset_values::smallId(value);
}

// Gives null for a missing collection, a missing id or an entry that isn't an object, so callers
// can chain lookups without checks. The result points into the metadata and lives no longer than
// it.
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
    // Blank text counts as none, so that the label fallbacks move on to the next source.
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace map_fleet_metadata

namespace metadata = map_fleet_metadata;

namespace {

// The placement lookup and the tree's prefetch loop must name the same slot, hence one shared
// function.
int placementSlot()
{
    static const int slot = LiveMapAsset::newDerivedSlot();
    return slot;
}

} // namespace

const MapAssetPlacement& mapAssetPlacement(const LiveMapAsset& asset)
{
    return asset.derivedValue<MapAssetPlacement>(placementSlot(), [](const LiveMapAsset& record) {
        MapAssetPlacement placement{
            metadata::id(record.field("site_id")),         metadata::id(record.field("customer_id")),
            metadata::id(record.field("client_id")),       metadata::text(record.field("client_name")),
            metadata::text(record.field("customer_name")), metadata::text(record.field("site_name"))};
        // The plain numbers let the tree recognise a known combination of ids without comparing or
        // building strings.
        const LiveMapAsset::PlaceIds numbers = record.placeIds();
        placement.siteNumber = numbers.site;
        placement.customerNumber = numbers.customer;
        placement.clientNumber = numbers.client;
        // Kept here so that the duplicate check needs no new hash of the id on each build.
        placement.idHash = qHash(record.assetId());
        return placement;
    });
}

namespace {

QString idPart(const std::optional<QString>& id)
{
    // Ids are decimal text, so "none" can't clash with a real one.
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

// A node under construction. `childIndex` holds positions in `children`, not pointers, because the
// list may move its elements as it grows.
struct Branch
{
    std::shared_ptr<MapFleetTreeNode> node;
    QHash<QString, qsizetype> childIndex; // by key
    QList<Branch> children;
    qint32 siteIndex = -1; // of a site, in the build's list of sites
};

bool branchBefore(const std::shared_ptr<const MapFleetTreeNode>& a, const std::shared_ptr<const MapFleetTreeNode>& b,
                  const QHash<const MapFleetTreeNode*, QString>& lowerLabels)
{
    // Equal labels fall back to the key, which differs between nodes, so the order doesn't depend
    // on how std::sort treats ties. The comparison is plain text: "client 10" comes before "client
    // 2".
    const int byLabel = lowerLabels.value(a.get()).compare(lowerLabels.value(b.get()));
    return byLabel != 0 ? byLabel < 0 : a->key() < b->key();
}

// A record's own site, customer and client numbers.
struct PlacementIds
{
    qint32 site = 0;
    qint32 customer = 0;
    qint32 client = 0;
    bool operator==(const PlacementIds&) const = default;
};

// Placement numbers to a site's index, open addressed: a fleet has few of them against many
// records, and each record asks once.
class SiteTable
{
public:
    // The size must stay a power of two for mask() to work; grow() keeps this by doubling.
    SiteTable()
        : m_slots(64)
    { }

    qint32 find(const PlacementIds& ids) const
    {
        // Probing ends at the match or at the first free slot, whose index of -1 then means "not
        // found". insert() leaves at least half the slots free, so the loop always ends.
        for (std::size_t at = hashOf(ids) & mask();; at = (at + 1) & mask()) {
            const Slot& slot = m_slots[at];
            if (slot.index < 0 || slot.ids == ids)
                return slot.index;
        }
    }

    // Call only after find() returned -1: an entry already present isn't looked for and would take
    // a second slot.
    void insert(const PlacementIds& ids, qint32 index)
    {
        // With 64 slots the 33rd entry triggers growth, as 2 * 33 exceeds 64.
        if (2 * (m_used + 1) > m_slots.size())
            grow();
        place(ids, index);
        ++m_used;
    }

private:
    struct Slot
    {
        PlacementIds ids;
        qint32 index = -1;
    };

    static std::size_t hashOf(const PlacementIds& ids)
    {
        // The casts through quint32 keep a negative number from spreading its sign over the upper
        // half.
        const quint64 mixed = (quint64(quint32(ids.site)) * 0x9E3779B97F4A7C15ULL)
            ^ (quint64(quint32(ids.customer)) * 0xC2B2AE3D27D4EB4FULL) ^ (quint64(quint32(ids.client)) << 17);
        // mask() uses only the low bits, so the high bits of the products are folded onto them.
        return std::size_t(mixed ^ (mixed >> 29));
    }

    std::size_t mask() const { return m_slots.size() - 1; }

    // Doesn't touch `m_used`, so grow() can move entries with it without counting them again.
    void place(const PlacementIds& ids, qint32 index)
    {
        std::size_t at = hashOf(ids) & mask();
        while (m_slots[at].index >= 0)
            at = (at + 1) & mask();
        m_slots[at] = {ids, index};
    }

    void grow()
    {
        // Every entry is placed anew, since a larger mask changes where its probing starts.
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        for (const Slot& slot : old)
            if (slot.index >= 0)
                place(slot.ids, slot.index);
    }

    std::vector<Slot> m_slots;
    std::size_t m_used = 0;
};

} // namespace

// The record's own ids win; the metadata only fills gaps, upwards from the site. A record with
// just site 7, where site 7 names customer 3 and customer 3 names client 12, ends at
// "client:12/customer:3/site:7". The customer id must be settled before its entry is looked up, as
// that entry may supply the client id.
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
    // Used last, when neither the record nor its customer entry names a client.
    if (!clientId)
        clientId = loadedClientId;
}

QString MapFleetTreeBranch::clientKey() const
{
    return QStringLiteral("client:") + idPart(clientId);
}

QString MapFleetTreeBranch::customerKey() const
{
    // Each key contains its parent's key, so the same site id under two customers gives two nodes.
    return clientKey() + QStringLiteral("/customer:") + idPart(customerId);
}

QString MapFleetTreeBranch::siteKey(const std::optional<QString>& siteId) const
{
    return customerKey() + QStringLiteral("/site:") + idPart(siteId);
}

// Own assets come first, then those of the children in their sorted order. The list is kept after
// the first call and nothing here clears it, so assets or children added later would be missed.
// The recursion fills the children's lists too.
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
    // An invalid id counts as none, so it neither places records nor marks a client as loaded.
    const std::optional<QString> loaded =
        loadedClientId && validation::isEntityId(*loadedClientId, 2147483647) ? loadedClientId : std::nullopt;

    QHash<QString, QString> choiceLabels;
    QStringList choiceOrder;
    for (const LiveMapClient& client : clients) {
        if (!validation::isEntityId(client.value, 2147483647))
            continue;
        const QString trimmed = client.name.trimmed();
        // If a client is listed twice the later name wins; its second place in `choiceOrder` does
        // no harm, as the node is then found and not made again.
        choiceLabels.insert(client.value, trimmed.isEmpty() ? QStringLiteral("Client #") + client.value : trimmed);
        choiceOrder.append(client.value);
    }

    QList<Branch> roots;
    QHash<QString, qsizetype> rootIndex;
    // Finds the branch of `key`, or calls `make` and appends it. The returned reference holds only
    // until the same list grows; adding to a branch's own children leaves that branch where it is.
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

    // The records' placements first, in a loop of loads alone, which the processor runs many
    // records at a time.
    std::vector<const MapAssetPlacement*> placements;
    placements.reserve(std::size_t(assets.size()));
    const int slot = placementSlot();
    constexpr qsizetype ahead = 16;
    for (qsizetype i = 0; i < assets.size(); ++i) {
        // Each record's placement lies two reads away: ask for the first a little further on.
        if (i + 2 * ahead < assets.size())
            assets[i + 2 * ahead].prefetchDerived();
        if (i + ahead < assets.size())
            assets[i + ahead].prefetchDerivedSlot(slot);
        placements.push_back(&mapAssetPlacement(assets[i]));
    }

    MapAssetFirstIds firstIds(assets); // the first asset of an id is placed
    // Records with the same ids land on the same site node.
    SiteTable siteOf; // the index in `siteNodes`
    // Runs parallel to `siteCounts`: entry n of both belongs to the same site.
    std::vector<MapFleetTreeNode*> siteNodes;
    std::vector<qsizetype> siteCounts;
    // The site of each placed record (-1 for a later record of an id), so that each site's list
    // is made once at its size.
    std::vector<qint32> placedAt(placements.size(), -1);

    for (qsizetype i = 0; i < assets.size(); ++i) {
        const std::size_t at = std::size_t(i);
        if (at + 2 * ahead < placements.size()) {
            // The numbers and the hash sit at the end of the placement.
            __builtin_prefetch(reinterpret_cast<const char*>(placements[at + 2 * ahead] + 1) - 1);
        }
        if (at + ahead < placements.size())
            firstIds.prefetch(placements[at + ahead]->idHash);
        const MapAssetPlacement& fields = *placements[at];
        // A later record with an id already seen is skipped and keeps -1 in `placedAt`.
        if (!firstIds.isFirst(i, fields.idHash))
            continue;
        const PlacementIds ids{fields.siteNumber, fields.customerNumber, fields.clientNumber};
        // The common path: a known combination of ids needs no metadata lookup and no key. Names
        // on such a record are not looked at, since the record that made the node set its label.
        if (const qint32 known = siteOf.find(ids); known >= 0) {
            placedAt[at] = known;
            ++siteCounts[std::size_t(known)];
            continue;
        }
        const LiveMapAsset& asset = assets[i];
        const std::optional<QString>& siteId = fields.siteId;
        const MapFleetTreeBranch branch(fields, sites, customers, loaded);
        const Json* site = branch.site;
        const std::optional<QString>& customerId = branch.customerId;
        const Json* customer = branch.customer;
        const std::optional<QString>& clientId = branch.clientId;

        const QString clientKey = branch.clientKey();
        // The label comes from the first source that has one: the callback, the record, the
        // metadata, the list of clients, and last "Client #12" or "No client".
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
            // The record's own name comes before the metadata's, as it does for sites below.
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
        // Records of other ids may share a site key (ids the metadata resolves alike).
        if (siteBranch.siteIndex < 0) {
            siteBranch.siteIndex = qint32(siteNodes.size());
            siteNodes.push_back(siteBranch.node.get());
            siteCounts.push_back(0);
        }
        const qint32 index = siteBranch.siteIndex;
        placedAt[at] = index;
        ++siteCounts[std::size_t(index)];
        // Remembers this combination even when the site already existed. A record with only site 7
        // and one that spells out site 7, customer 3 and client 12 can share a node, yet each gets
        // its own table entry with the same index.
        siteOf.insert(ids, index);
    }
    for (std::size_t n = 0; n < siteNodes.size(); ++n)
        siteNodes[n]->m_assets.reserve(siteCounts[n]);
    for (std::size_t at = 0; at < placedAt.size(); ++at) {
        // Running through the records in input order keeps that order within each site.
        if (placedAt[at] >= 0)
            siteNodes[std::size_t(placedAt[at])]->m_assets.append(assets[qsizetype(at)]);
    }

    for (const QString& id : choiceOrder) {
        const QString key = QStringLiteral("client:") + id;
        // A client that already has records is found and keeps its label and loaded state; the
        // others become nodes without children, loaded only if theirs is the loaded id.
        branchOf(roots, rootIndex, key,
                 [&] { return newNode(key, choiceLabels.value(id), MapFleetTreeNodeType::client, id, id == loaded); });
    }

    // Children sort as they are made, then each node gathers the ids below it.
    QHash<const MapFleetTreeNode*, QString> lowerLabels;
    // `finish` sorts a branch's own children first, so the tree is completed from the bottom up.
    // All lowercase labels must be stored before the sort, which looks them up instead of
    // converting them at every comparison.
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

    // The index holds bare pointers to nodes that `m_roots` keeps alive, so it is filled only
    // after the roots are final. The lambda takes itself as an argument because it can't name
    // itself.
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
