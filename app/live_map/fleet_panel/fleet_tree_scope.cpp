#include "live_map/fleet_panel/fleet_tree_scope.h"

#include "core/validation.h"
#include "live_map/fleet/map_asset_ids.h"

#include <QSet>

#include <unordered_map>

namespace vantorel {

namespace {

QString orNull(const std::optional<QString>& text)
{
    return text.value_or(QStringLiteral("null"));
}

QString flag(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

QString fleetTreeContext(const std::optional<QString>& accountNamespace, bool favouritesScope, bool allClients,
                         const std::optional<QString>& selectedClientId)
{
    return QStringList{orNull(accountNamespace), flag(favouritesScope), flag(allClients), orNull(selectedClientId)}
        .join(u'|');
}

QList<LiveMapAsset> fleetAssetsInTreeNode(const QList<LiveMapAsset>& assets, const MapFleetTree& tree,
                                          const QString& key)
{
    const MapFleetTreeNode* node = tree.nodeForKey(key);
    if (!node)
        return {};
    QList<LiveMapAsset> out;
    for (const LiveMapAsset& asset : assets) {
        if (node->containsAsset(asset.assetId()))
            out.append(asset);
    }
    return out;
}

bool FleetTreeScope::sameInputs(const QString& key, const Json* metadata,
                                const std::optional<QString>& loadedClientId) const
{
    if (!m_filled || key != m_key || loadedClientId != m_loadedClientId || bool(metadata) != bool(m_metadata))
        return false;
    return !metadata || *metadata == *m_metadata;
}

void FleetTreeScope::place(const QList<LiveMapAsset>& assets, const Json* metadata,
                           const std::optional<QString>& loadedClientId)
{
    const Json* sites = metadata ? jsonMember(*metadata, "sites") : nullptr;
    const Json* customers = metadata ? jsonMember(*metadata, "customers") : nullptr;
    const std::optional<QString> loaded =
        loadedClientId && validation::isEntityId(*loadedClientId, 2147483647) ? loadedClientId : std::nullopt;
    const QString below = m_key + u'/';

    // Records with the same ids fall under the same site node.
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
    std::unordered_map<Ids, bool, IdsHash> under;
    MapAssetFirstIds firstIds(assets);
    // The tree places the first asset of an id; a later one of that id goes with it.
    m_inside.assign(std::size_t(assets.size()), false);
    bool repeatedIds = false;
    for (qsizetype i = 0; i < assets.size(); ++i) {
        const MapAssetPlacement& fields = mapAssetPlacement(assets[i]);
        if (!firstIds.isFirst(i, fields.idHash)) {
            repeatedIds = true;
            continue;
        }
        const Ids ids{fields.siteNumber, fields.customerNumber, fields.clientNumber};
        auto known = under.find(ids);
        if (known == under.end()) {
            const QString siteKey = MapFleetTreeBranch(fields, sites, customers, loaded).siteKey(fields.siteId);
            known = under.emplace(ids, siteKey == m_key || siteKey.startsWith(below)).first;
        }
        m_inside[std::size_t(i)] = known->second;
    }
    if (repeatedIds) {
        QSet<QString> insideIds;
        for (qsizetype i = 0; i < assets.size(); ++i) {
            if (m_inside[std::size_t(i)])
                insideIds.insert(assets[i].assetId());
        }
        for (qsizetype i = 0; i < assets.size(); ++i)
            m_inside[std::size_t(i)] = insideIds.contains(assets[i].assetId());
    }
}

QList<LiveMapAsset> FleetTreeScope::assetsIn(const QList<LiveMapAsset>& assets, const QString& key,
                                             const Json* metadata, const std::optional<QString>& loadedClientId)
{
    const bool same = sameInputs(key, metadata, loadedClientId) && assets.size() == m_assets.size();
    // The places hold while every record is the one placed, or was merged from it by live
    // updates alone: its ids and names, and so its place, are as they were.
    bool sameRecords = same;
    bool samePlaces = same;
    if (same && assets.constData() != m_assets.constData()) {
        for (qsizetype i = 0; samePlaces && i < assets.size(); ++i) {
            if (assets[i].isSameRecord(m_assets[i]))
                continue;
            sameRecords = false;
            samePlaces = assets[i].sharesMembersBesideLive(m_assets[i]);
        }
    }
    m_lastKept = sameRecords;
    m_lastPlaced = !samePlaces;
    if (sameRecords)
        return m_scoped;
    if (!samePlaces) {
        m_key = key;
        if (!metadata)
            m_metadata.reset();
        else if (!m_metadata || *m_metadata != *metadata)
            m_metadata = *metadata;
        m_loadedClientId = loadedClientId;
        place(assets, metadata, loadedClientId);
        m_filled = true;
    }
    QList<LiveMapAsset> scoped;
    for (qsizetype i = 0; i < assets.size(); ++i) {
        if (m_inside[std::size_t(i)])
            scoped.append(assets[i]);
    }
    m_assets = assets;
    m_scoped = scoped;
    return scoped;
}

} // namespace vantorel
