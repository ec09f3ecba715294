/*
 * Picks the assets that satisfy the fleet panel's rules and puts them in display order.
 * filterFleetCandidates tests each asset with passes, then either hands the survivors to the table
 * sort or walks the order of the whole source and keeps those that passed. FleetCandidateOrder
 * remembers its last order between calls and sorts again only when that order no longer holds.
 */
#include "live_map/fleet_panel/fleet_candidates.h"

#include "live_map/fleet/map_asset_grouping.h"
#include "live_map/fleet/map_fleet_table.h"
#include "live_map/fleet/map_watchlist_facts.h"

#include <QDateTime>

#include <algorithm>
#include <numeric>
#include <vector>

namespace vantorel {

namespace {

// A rule that is not set lets the asset through, whereas a set but empty id set lets none through.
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
    // `day` exists only when a non-empty status set was given, which is what permits dereferencing
    // rules.statuses here.
    if (day && !mapAssetStatuses(asset, *day).intersects(*rules.statuses))
        return false;
    if (rules.clusterIds && !rules.clusterIds->contains(id))
        return false;
    if (rules.bucketIds && !rules.bucketIds->contains(id))
        return false;
    if (!rules.power.matches(asset))
        return false;
    // Tested last, so the name lookups behind the terms run only for assets that met the other
    // rules.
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
    // A lookup that was not supplied counts as an asset without that name.
    const auto name = [&asset](const MapFleetAssetText& lookup) {
        return lookup ? lookup(asset) : std::optional<QString>();
    };
    const std::optional<QString> categories = name(names.categoryNames);
    return asset.matchesSearchTerms(terms, categories ? QStringList{*categories} : QStringList(),
                                    name(names.clientName), name(names.customerName), name(names.siteName));
}

// Returns positions in `source`, not assets. The reference is to m_order, which the next call may
// rewrite.
const QList<qsizetype>& FleetCandidateOrder::order(const QList<LiveMapAsset>& source, MapAssetSort sort,
                                                   const MapFleetAssetText& siteName, qint64 nowMs)
{
    // One key per asset: a text (lower-cased where the sort ignores case) or a time.
    struct Key
    {
        // Points at a derived text or at `own`. `keys` has its full size from the start, because
        // growing it would move the `own` strings these pointers refer to.
        const QString* text = nullptr;
        QString own;
        qint64 number = 0;
    };
    // Static, so one slot per text serves all calls instead of a new one being taken each time.
    static const int referenceSlot = LiveMapAsset::newDerivedSlot();
    static const int nameSlot = LiveMapAsset::newDerivedSlot();
    // Stands in for a missing update time, so such assets come last among those updated since
    // 1970. At UTC+2 it is -7200000 ms.
    static const qint64 epoch = QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
    std::vector<Key> keys(std::size_t(source.size()));
    for (qsizetype i = 0; i < source.size(); ++i) {
        const LiveMapAsset& asset = source[i];
        Key& key = keys[std::size_t(i)];
        switch (sort.value()) {
        case MapAssetSort::reference:
            key.text = &asset.derivedValue<QString>(
                referenceSlot, [](const LiveMapAsset& record) { return record.reference().toLower(); });
            break;
        case MapAssetSort::name:
            key.text = &asset.derivedValue<QString>(nameSlot,
                                                    [](const LiveMapAsset& record) { return record.name().toLower(); });
            break;
        case MapAssetSort::updated:
            key.number = asset.lastUpdatedMs().value_or(epoch);
            break;
        // Sorts by the label's text, and the status depends on nowMs, so the order can change
        // although no asset did.
        case MapAssetSort::status:
            key.own = asset.effectiveStatus(nowMs).label();
            break;
        case MapAssetSort::site:
            key.own = siteName ? siteName(asset).value_or(QString()) : QString();
            break;
        }
        if (!key.text)
            key.text = &key.own;
    }
    const bool newestFirst = sort == MapAssetSort::updated;
    const auto less = [&](qsizetype a, qsizetype b) {
        const Key& x = keys[std::size_t(a)];
        const Key& y = keys[std::size_t(b)];
        if (newestFirst && x.number != y.number)
            return x.number > y.number;
        // When sorting by update time the texts are all empty, so equal times fall through to the
        // id, which keeps the order repeatable.
        if (const int byText = x.text->compare(*y.text); byText != 0)
            return byText < 0;
        return byId(source[a], source[b]) < 0;
    };
    // The old positions are reusable only if the same ids stand at the same places in `source`.
    bool kept = m_sort == sort && m_ids.size() == source.size();
    for (qsizetype i = 0; kept && i < source.size(); ++i)
        kept = m_ids[i] == source[i].assetId();
    // One pass over neighbours with the fresh keys replaces a sort. With m_order [2, 0, 1] it asks
    // whether 0 now precedes 2, then whether 1 precedes 0; a single yes forces a new sort.
    for (qsizetype j = 1; kept && j < m_order.size(); ++j)
        kept = !less(m_order[j], m_order[j - 1]);
    m_lastSorted = !kept;
    if (kept)
        return m_order;
    m_order.resize(source.size());
    std::iota(m_order.begin(), m_order.end(), qsizetype(0));
    std::sort(m_order.begin(), m_order.end(), less);
    m_ids.clear();
    m_ids.reserve(source.size());
    for (const LiveMapAsset& asset : source)
        m_ids.append(asset.assetId());
    m_sort = sort;
    return m_order;
}

QList<LiveMapAsset> filterFleetCandidates(const QList<LiveMapAsset>& source, const FleetCandidateRules& rules,
                                          FleetCandidateOrder* order)
{
    // Built once per call, so every asset is judged against the same local day.
    std::optional<MapLocalDay> day;
    if (rules.statuses && !rules.statuses->isEmpty())
        day.emplace(rules.nowMs);
    // The table sorts only the assets that passed and leaves `order` untouched.
    if (rules.tableOrder) {
        QList<LiveMapAsset> out;
        for (const LiveMapAsset& asset : source) {
            if (passes(asset, rules, day))
                out.append(asset);
        }
        const MapFleetLookups lookups{rules.names.categoryNames, rules.names.clientName, rules.names.siteName};
        return sortFleetAssets(out, rules.tableColumn, rules.tableAscending, lookups, rules.nowMs);
    }
    // Flags instead of a filtered list, because the order covers the whole source: a changed
    // search then leaves the remembered order usable. With flags [1, 0, 1] and order [2, 0, 1] the
    // result is source[2], source[0].
    std::vector<bool> passing(std::size_t(source.size()));
    qsizetype count = 0;
    for (qsizetype i = 0; i < source.size(); ++i) {
        passing[std::size_t(i)] = passes(source[i], rules, day);
        count += passing[std::size_t(i)] ? 1 : 0;
    }
    // Used when the caller keeps no order. It is declared out here because `sorted` may refer into
    // it until the loop ends.
    FleetCandidateOrder once;
    const QList<qsizetype>& sorted =
        (order ? *order : once).order(source, rules.sort, rules.names.siteName, rules.nowMs);
    QList<LiveMapAsset> out;
    out.reserve(count);
    for (const qsizetype i : sorted) {
        if (passing[std::size_t(i)])
            out.append(source[i]);
    }
    return out;
}

} // namespace vantorel
