#include "live_map/fleet_panel/fleet_candidates.h"

#include "live_map/fleet/map_asset_grouping.h"
#include "live_map/fleet/map_fleet_table.h"
#include "live_map/fleet/map_watchlist_facts.h"

#include <algorithm>

namespace vantorel {

namespace {

bool passes(const LiveMapAsset& asset, const FleetCandidateRules& rules, const std::optional<MapLocalDay>& day)
{
    const QString& id = asset.assetId();
    if (rules.categoryGroup && !mapAssetMatchesCategoryGroup(asset, *rules.categoryGroup))
        return false;
    if (rules.searchFilter && !rules.searchFilter->matches(asset, rules.metadata, rules.selectedClientId))
        return false;
    if (rules.favouriteIds && !rules.favouriteIds->contains(id))
        return false;
    if (!rules.watchlistRules.isEmpty()) {
        const MapWatchlistFacts* facts = rules.watchlistFacts ? rules.watchlistFacts(id) : nullptr;
        // Undecided readings leave the asset out.
        if (mapWatchlistMatches(rules.watchlistRules, facts, rules.watchlistNow) != true)
            return false;
    }
    if (rules.onlySelected && !rules.onlySelected->contains(id))
        return false;
    if (day && !mapAssetStatuses(asset, *day).intersects(*rules.statuses))
        return false;
    if (rules.clusterIds && !rules.clusterIds->contains(id))
        return false;
    if (rules.bucketIds && !rules.bucketIds->contains(id))
        return false;
    if (!rules.power.matches(asset))
        return false;
    return rules.searchTerms.isEmpty() || fleetAssetMatchesTerms(asset, rules.searchTerms, rules.names);
}

int byId(const LiveMapAsset& a, const LiveMapAsset& b)
{
    return a.assetId().compare(b.assetId());
}

} // namespace

bool fleetAssetMatchesTerms(const LiveMapAsset& asset, const QStringList& terms, const FleetAssetNames& names)
{
    // The names are looked up only for an asset that its own text does not match.
    if (asset.matchesSearchTerms(terms))
        return true;
    const auto name = [&asset](const MapFleetAssetText& lookup) {
        return lookup ? lookup(asset) : std::optional<QString>();
    };
    const std::optional<QString> categories = name(names.categoryNames);
    return asset.matchesSearchTerms(terms, categories ? QStringList{*categories} : QStringList(),
                                    name(names.clientName), name(names.customerName), name(names.siteName));
}

QList<LiveMapAsset> filterFleetCandidates(const QList<LiveMapAsset>& source, const FleetCandidateRules& rules)
{
    std::optional<MapLocalDay> day;
    if (rules.statuses && !rules.statuses->isEmpty())
        day.emplace(rules.nowMs);
    QList<LiveMapAsset> out;
    out.reserve(source.size());
    for (const LiveMapAsset& asset : source) {
        if (passes(asset, rules, day))
            out.append(asset);
    }
    if (rules.tableOrder) {
        const MapFleetLookups lookups{rules.names.categoryNames, rules.names.clientName, rules.names.siteName};
        return sortFleetAssets(out, rules.tableColumn, rules.tableAscending, lookups, rules.nowMs);
    }
    if (rules.sort == MapAssetSort::site && rules.names.siteName) {
        // The site names are read once; assets of one site stay in id order.
        QList<QPair<QString, qsizetype>> keys;
        keys.reserve(out.size());
        for (qsizetype i = 0; i < out.size(); ++i)
            keys.append({rules.names.siteName(out[i]).value_or(QString()), i});
        std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
            if (const int bySite = a.first.compare(b.first); bySite != 0)
                return bySite < 0;
            return byId(out[a.second], out[b.second]) < 0;
        });
        QList<LiveMapAsset> sorted;
        sorted.reserve(out.size());
        for (const auto& key : std::as_const(keys))
            sorted.append(out[key.second]);
        return sorted;
    }
    std::sort(out.begin(), out.end(),
              [&](const LiveMapAsset& a, const LiveMapAsset& b) { return rules.sort.compare(a, b, rules.nowMs) < 0; });
    return out;
}

} // namespace vantorel
