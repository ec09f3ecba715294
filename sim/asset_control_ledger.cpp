/*
 * Keeps the changeable state of assets on top of a fleet that supplies the defaults. record()
 * stores an entry on first use, while the const readers go through find() and work out the default
 * when there is none, so they add nothing. Edits are followed by touch(), which raises the asset's
 * revision and calls changed(). Cached listings are handed out only while their generation equals
 * m_generation.
 */
#include "sim/asset_control_ledger.h"

namespace vantorel::sim {

namespace {

constexpr int firstCreatedId = 900000;

/// A spread of lifecycles over the demo fleet, the same for every run.
AssetLifecycle initialLifecycle(int assetId)
{
    // Tested first, so an id divisible by both, such as 437 (19 × 23), is deactivated; 38 is ready
    // for activation and 40 is active.
    if (assetId % 23 == 0)
        return AssetLifecycle::Deactivated;
    if (assetId % 19 == 0)
        return AssetLifecycle::ActivationReady;
    return AssetLifecycle::Active;
}

} // namespace

const char* lifecycleWire(AssetLifecycle lifecycle)
{
    switch (lifecycle) {
    case AssetLifecycle::Active:
        return "active";
    case AssetLifecycle::ActivationReady:
        return "activation_ready";
    case AssetLifecycle::Deactivated:
        return "deactivated";
    }
    return "active";
}

std::optional<AssetLifecycle> lifecycleOfWire(const QString& wire)
{
    // Compares with lifecycleWire()'s own words, so the two directions cannot drift apart. A new
    // lifecycle must be added to this list as well, or its word is not recognised.
    for (const AssetLifecycle lifecycle :
         {AssetLifecycle::Active, AssetLifecycle::ActivationReady, AssetLifecycle::Deactivated})
        if (wire == QLatin1String(lifecycleWire(lifecycle)))
            return lifecycle;
    return std::nullopt;
}

AssetControlRecord& AssetControlLedger::record(const FleetAsset& asset)
{
    auto it = m_records.find(asset.id);
    if (it == m_records.end()) {
        AssetControlRecord fresh;
        // A category the fleet does not know leaves the list empty, and an unknown site becomes 0.
        if (m_fleet.category(asset.categoryId))
            fresh.categoryIds = {asset.categoryId};
        fresh.siteId = m_fleet.site(asset.siteId) ? asset.siteId : 0;
        // The same function lifecycleOf() falls back on, so storing a record does not alter the
        // lifecycle reported.
        fresh.lifecycle = initialLifecycle(asset.id);
        it = m_records.insert(asset.id, fresh);
    }
    return *it;
}

const AssetControlRecord* AssetControlLedger::find(const FleetAsset& asset) const
{
    const auto it = m_records.constFind(asset.id);
    return it == m_records.cend() ? nullptr : &*it;
}

AssetLifecycle AssetControlLedger::lifecycleOf(const FleetAsset& asset) const
{
    const AssetControlRecord* kept = find(asset);
    return kept ? kept->lifecycle : initialLifecycle(asset.id);
}

QList<int> AssetControlLedger::categoriesOf(const FleetAsset& asset) const
{
    if (const AssetControlRecord* kept = find(asset))
        return kept->categoryIds;
    return m_fleet.category(asset.categoryId) ? QList<int>{asset.categoryId} : QList<int>{};
}

QString AssetControlLedger::referenceOf(const FleetAsset& asset) const
{
    const AssetControlRecord* kept = find(asset);
    // A record without its own reference still shows the fleet's.
    return kept && kept->reference ? *kept->reference : m_fleet.assetReference(asset);
}

QString AssetControlLedger::nameOf(const FleetAsset& asset) const
{
    const AssetControlRecord* kept = find(asset);
    return kept && kept->name ? *kept->name : m_fleet.assetName(asset);
}

QString AssetControlLedger::revisionText(const FleetAsset& asset)
{
    // Asset 12 at revision 3 gives "12:3". Goes through record(), so asking for the text stores a
    // record if there was none.
    return QStringLiteral("%1:%2").arg(asset.id).arg(record(asset).revision);
}

void AssetControlLedger::touch(const FleetAsset& asset)
{
    ++record(asset).revision;
    changed();
}

const QList<int>* AssetControlLedger::listing(const QString& key) const
{
    // Outdated listings count as absent, so null means the caller has to build the listing again.
    if (m_listingsGeneration != m_generation)
        return nullptr;
    const auto it = m_listings.constFind(key);
    return it == m_listings.cend() ? nullptr : &*it;
}

void AssetControlLedger::keepListing(const QString& key, QList<int> ids)
{
    // Old listings must go before the generation is brought up to date, or they would pass as
    // current.
    if (m_listingsGeneration != m_generation) {
        m_listings.clear();
        m_listingsGeneration = m_generation;
    }
    // A handful of filters are in use at a time; an unbounded store would only grow.
    if (m_listings.size() >= 32)
        m_listings.clear();
    // With 32 listings held, the store has just been emptied, so this one starts it afresh.
    m_listings.insert(key, std::move(ids));
}

// Puts the switches back to their defaults; asset records and created assets stay.
void AssetControlLedger::resetSwitches()
{
    unavailableStatus = 0;
    features = AssetControlFeatures();
    bootstrapCounts = true;
    scopeCounts = true;
    refuseVisibilityQuery = false;
    forbiddenAssets.clear();
    missingAssets.clear();
    numericUserId = false;
    endSessionOn.clear();
    clientStatuses.clear();
    deactivatedCustomers.clear();
    deactivatedSites.clear();
    emails.clear();
    slowStatsTiles.clear();
    statsTileReads.clear();
    statsRuleLimit = 80;
    changed();
}

CreatedAsset& AssetControlLedger::create(int clientId, const QString& reference, const QString& name)
{
    CreatedAsset asset;
    // The id follows from the position: 900000 for the first, 900001 for the second. Entries must
    // therefore stay in place, as created() turns the id back into an index.
    asset.id = firstCreatedId + int(m_created.size());
    asset.clientId = clientId;
    asset.reference = reference;
    asset.name = name;
    m_created.append(asset);
    changed();
    // Refers into the list, so a later create() may leave it dangling.
    return m_created.last();
}

CreatedAsset* AssetControlLedger::created(int id)
{
    // 900002 gives index 2; an id below the first gives a negative index and so null.
    const qsizetype index = id - firstCreatedId;
    return index >= 0 && index < m_created.size() ? &m_created[index] : nullptr;
}

} // namespace vantorel::sim
