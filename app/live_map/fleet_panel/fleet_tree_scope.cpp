/*
 * Answers which assets fall under one node of the fleet tree, either by asking a built tree or by
 * working out the assets' site keys without one. FleetTreeScope keeps its last inputs, a flag per
 * asset and the last answer. assetsIn() compares a new call with them and takes the cheapest way
 * that holds: give the kept list back, place a few records again, or place them all. After
 * placing, collect() turns the flags into a list. The flags match the assets by index, so a list
 * of another length is placed afresh.
 */
#include "live_map/fleet_panel/fleet_tree_scope.h"

#include "core/validation.h"
#include "core/release_off_thread.h"
#include "live_map/fleet/fleet_candidates.h"
#include "live_map/fleet/map_asset_ids.h"

#include <QSet>

#include <ranges>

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

// With no namespace, favourites off, all clients on and no client selected this gives
// "null|false|true|null".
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
    // Whether both metadata are present or both absent is settled here, so the next return can
    // dereference m_metadata.
    if (!m_filled || key != m_key || loadedClientId != m_loadedClientId || bool(metadata) != bool(m_metadata))
        return false;
    return !metadata || *metadata == *m_metadata;
}

std::size_t FleetTreeScope::IdsHash::operator()(const Ids& ids) const noexcept
{
    return qHashMulti(0, ids.site, ids.customer, ids.client);
}

// Builds the branch for these ids alone and compares its site key with m_key. The cached answers
// hold for one key, metadata and client, so assetsIn() stores new ones before place() empties the
// cache.
bool FleetTreeScope::under(const MapAssetPlacement& fields)
{
    const Ids ids{fields.siteNumber, fields.customerNumber, fields.clientNumber};
    auto known = m_under.find(ids);
    if (known == m_under.end()) {
        const Json* sites = m_metadata ? jsonMember(*m_metadata, "sites") : nullptr;
        const Json* customers = m_metadata ? jsonMember(*m_metadata, "customers") : nullptr;
        // A loaded client that is not an entity id within the qint32 range, the type used in Ids,
        // counts as none.
        const std::optional<QString> loaded = m_loadedClientId && validation::isEntityId(*m_loadedClientId, 2147483647)
            ? m_loadedClientId
            : std::nullopt;
        const QString siteKey = MapFleetTreeBranch(fields, sites, customers, loaded).siteKey(fields.siteId);
        // The added slash keeps longer siblings out: with m_key "a/1", the key "a/1/2" lies below
        // it but "a/12" does not.
        known = m_under.emplace(ids, siteKey == m_key || siteKey.startsWith(m_key + u'/')).first;
    }
    return known->second;
}

void FleetTreeScope::place(const QList<LiveMapAsset>& assets)
{
    m_under.clear();
    MapAssetFirstIds firstIds(assets);
    // The tree places the first asset of an id; a later one of that id goes with it.
    m_inside.assign(std::size_t(assets.size()), false);
    m_repeatedIds = false;
    for (qsizetype i = 0; i < assets.size(); ++i) {
        const MapAssetPlacement& fields = mapAssetPlacement(assets[i]);
        if (!firstIds.isFirst(i, fields.idHash)) {
            m_repeatedIds = true;
            continue;
        }
        m_inside[std::size_t(i)] = under(fields);
    }
    // The first pass left repeats at false. Now the ids whose first record is inside are gathered,
    // and the records take the flag of their id.
    if (m_repeatedIds) {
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
    // updates alone: its ids and names, and so its place, are as they were. Without repeated
    // ids, a record of the same asset in the same place is placed again alone.
    bool sameRecords = same;
    bool samePlaces = same;
    std::vector<qsizetype> replaced;
    // Lists that share one buffer hold the same records, and m_assets keeps that buffer alive, so
    // the walk can be skipped.
    if (same && assets.constData() != m_assets.constData()) {
        // Read through a const list: m_assets shares the caller's list, which a write would copy.
        const QList<LiveMapAsset>& before = m_assets;
        for (qsizetype i = 0; samePlaces && i < assets.size(); ++i) {
            if (assets[i].isSameRecord(before[i]))
                continue;
            sameRecords = false;
            if (assets[i].sharesMembersBesideLive(before[i]))
                continue;
            // With repeated ids one record's flag decides that of its repeats, so replacing it
            // alone would leave those wrong.
            samePlaces = !m_repeatedIds && assets[i].assetId() == before[i].assetId();
            replaced.push_back(i);
        }
    }
    m_lastKept = sameRecords;
    m_lastPlaced = !samePlaces;
    m_lastReplaced = 0;
    if (sameRecords)
        return m_scoped;
    if (!samePlaces) {
        m_key = key;
        if (!metadata)
            m_metadata.reset();
        else if (!m_metadata || *m_metadata != *metadata)
            m_metadata = *metadata;
        m_loadedClientId = loadedClientId;
        place(assets);
        m_filled = true;
    } else {
        // The key, metadata and client are unchanged on this path, so the answers in m_under still
        // apply.
        for (const qsizetype i : replaced)
            m_inside[std::size_t(i)] = under(mapAssetPlacement(assets[i]));
        m_lastReplaced = qsizetype(replaced.size());
    }
    m_assets = assets;
    m_scoped = collect(assets);
    return m_scoped;
}

QList<LiveMapAsset> FleetTreeScope::collect(const QList<LiveMapAsset>& assets)
{
    // Written into the list of two answers ago, so that the rows whose record stayed are not
    // touched.
    QList<LiveMapAsset>& built = m_built[m_nextBuilt];
    // From here m_built[m_nextBuilt] is the previous answer, whose buffer m_scoped still shares;
    // writing into that one would force a copy.
    m_nextBuilt = 1 - m_nextBuilt;
    std::vector<LiveMapAsset> released;
    const qsizetype written = rewriteFleetRows(
        built, assets, std::views::iota(qsizetype(0), assets.size()), [this](qsizetype i) { return bool(m_inside[std::size_t(i)]); }, released);
    releaseStaleSpare(m_built[m_nextBuilt], written, built.size());
    releaseOffThread(std::move(released));
    return built;
}

} // namespace vantorel
