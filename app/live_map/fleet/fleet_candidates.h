#pragma once

#include "core/json.h"
#include "core/text_order.h"
#include "live_map/client/live_map_asset.h"
#include "core/release_off_thread.h"
#include "live_map/fleet/map_asset_sort.h"
#include "live_map/fleet/map_fleet_columns.h"
#include "live_map/fleet/map_fleet_search_filter.h"
#include "live_map/fleet/map_status_filter.h"
#include "live_map/fleet/map_watchlist_rule.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vantorel {

class MapWatchlistFacts;

/// The names the fleet panel attributes to an asset; an empty lookup is not asked.
struct FleetAssetNames
{
    MapFleetAssetText categoryNames;
    MapFleetAssetText clientName;
    MapFleetAssetText customerName;
    MapFleetAssetText siteName;
};

/// Everything the fleet candidates are filtered and sorted by, read once per build.
struct FleetCandidateRules
{
    /// The chosen category group's key, or none.
    std::optional<QString> categoryGroup;
    std::optional<MapFleetSearchFilter> searchFilter;
    /// The fleet metadata the search filter resolves customers and clients with.
    const Json* metadata = nullptr;
    std::optional<QString> selectedClientId;
    /// The per-client favourites, when only they are listed.
    std::optional<QSet<QString>> favouriteIds;
    QList<MapWatchlistRule> watchlistRules;
    /// The readings of an asset id, or null.
    std::function<const MapWatchlistFacts*(const QString&)> watchlistFacts;
    MapWatchlistTime watchlistNow{};
    /// The multi-selection, when only it is listed.
    std::optional<QSet<QString>> onlySelected;
    /// None skips the status test.
    std::optional<MapStatusSet> statuses;
    std::optional<QSet<QString>> clusterIds;
    std::optional<QSet<QString>> bucketIds;
    MapPowerFilter power;
    /// From LiveMapAsset::searchTerms.
    QStringList searchTerms;
    /// Stands for what the name lookups read (metadata, catalogue, client names, favourites):
    /// a kept build given the same value as the last one skips the unchanged records that
    /// missed a shorter search, since a longer term cannot match them. None searches them all.
    std::optional<quint64> namesGeneration;

    /// The table's column order instead of the list's sort.
    bool tableOrder = false;
    QString tableColumn = QStringLiteral("reference");
    bool tableAscending = true;
    MapAssetSort sort;
    FleetAssetNames names;
    qint64 nowMs = 0;
};

/// What a build knows of its source list beside the records: the revision it was handed out
/// at, and the places whose record may differ from the list of an earlier revision (each once;
/// none when not known, such as after the set was replaced).
struct FleetSourceChanges
{
    qint64 revision = 0;
    std::function<std::optional<std::vector<qsizetype>>(qint64 since)> placesSince;
};

/// Makes `built` hold `source[i]` for each position i of `positions` that `keep` takes, in
/// order, writing only the rows whose record changed: taking and letting go of a record reaches
/// into its memory. What it lets go of joins `released`. A list someone still holds is started
/// afresh, since its first write would copy it whole. Returns how many rows it wrote.
template <typename Positions, typename Keep>
qsizetype rewriteFleetRows(QList<LiveMapAsset>& built, const QList<LiveMapAsset>& source, const Positions& positions,
                      Keep keep, std::vector<LiveMapAsset>& released)
{
    if (!built.isDetached())
        built = QList<LiveMapAsset>();
    LiveMapAsset* rows = built.data();
    qsizetype at = 0;
    qsizetype written = 0;
    for (const qsizetype i : positions) {
        if (!keep(i))
            continue;
        if (at == built.size()) {
            built.append(source[i]);
            rows = built.data();
            ++written;
        } else if (!rows[at].isSameRecord(source[i])) {
            released.push_back(std::exchange(rows[at], source[i]));
            ++written;
        }
        ++at;
    }
    for (qsizetype rest = at; rest < built.size(); ++rest)
        released.push_back(std::move(rows[rest]));
    built.erase(built.begin() + at, built.end());
    return written;
}

/// After a build that wrote most of its rows anew (a whole fleet read again), the list built
/// before it holds records of the set that went, which nothing else may still hold: it goes
/// with them rather than waiting to be written over by the next build.
inline void releaseStaleSpare(QList<LiveMapAsset>& spare, qsizetype rowsWritten, qsizetype rows)
{
    if (rows > 0 && rowsWritten * 2 > rows)
        releaseOffThread(std::exchange(spare, QList<LiveMapAsset>()));
}

/// The list order of a fleet, kept from one build to the next: a build over the same assets in
/// the same places reads the sort values of the records a live update replaced (of every asset
/// for the status and site sorts; not for a reference or name that a stream update of the
/// location and status left as it was), checks each value that moved against its neighbours and
/// places only those again. It also keeps the lists it built, so the next builds rewrite only
/// the rows whose record changed.
class FleetCandidateOrder
{
public:
    /// The positions in `source` in the order of `sort`, ties by asset id.
    /// With `changes`, only the places changed since the last order's source are compared.
    const QList<qsizetype>& order(const QList<LiveMapAsset>& source, MapAssetSort sort,
                                  const MapFleetAssetText& siteName, qint64 nowMs,
                                  const FleetSourceChanges* changes = nullptr);
    /// Whether the last order() had to sort.
    bool lastSorted() const { return m_lastSorted; }
    /// The rows of the last built list whose record differs from the list built before it,
    /// each once, in no order; none when the rows themselves may have moved.
    const std::optional<std::vector<qsizetype>>& lastChangedRows() const { return m_changedRows; }
    /// When the last list built holds every position of its source, row for rank: each row's
    /// position, and each position's row; else null.
    const QList<qsizetype>* wholeOrder() const { return holdsWhole() ? &m_order : nullptr; }
    const std::vector<qsizetype>* wholeRows() const { return holdsWhole() ? &m_rank : nullptr; }

private:
    friend QList<LiveMapAsset> filterFleetCandidates(const QList<LiveMapAsset>&, const FleetCandidateRules&,
                                                     FleetCandidateOrder*, const FleetSourceChanges*);

    struct Key
    {
        QString text;
        qint64 number = 0;
        TextOrderPrefix textPrefix; // of text
        bool operator==(const Key&) const = default;
    };
    Key keyOf(const LiveMapAsset& asset, MapAssetSort sort, const MapFleetAssetText& siteName, qint64 nowMs) const;
    bool less(qsizetype a, qsizetype b) const;
    bool holdsWhole() const
    {
        return m_builtWhole && m_built[1 - m_nextBuilt].size() == m_order.size()
            && m_rank.size() == std::size_t(m_order.size());
    }
    void sortAll(const QList<LiveMapAsset>& source, MapAssetSort sort, const MapFleetAssetText& siteName, qint64 nowMs);
    void place(std::vector<qsizetype> moved);
    /// The rows of `source` at `sorted` that `passing` keeps (all when it is empty), written
    /// into the list built two builds ago where it is no longer shared.
    QList<LiveMapAsset> collect(const QList<LiveMapAsset>& source, const std::vector<bool>& passing);

    /// The records of the last build, by position, and what was read of them.
    std::vector<LiveMapAsset> m_seen;
    QStringList m_ids;
    std::vector<Key> m_keys;
    std::optional<MapAssetSort> m_sort;
    QList<qsizetype> m_order;
    /// The place of each position in m_order.
    std::vector<qsizetype> m_rank;
    bool m_lastSorted = false;
    /// The revision m_seen was taken at, when its source told it.
    std::optional<qint64> m_seenRevision;
    /// The positions the last order() found replaced, when it compared only the changed places.
    std::optional<std::vector<qsizetype>> m_replaced;
    QList<LiveMapAsset> m_built[2];
    int m_nextBuilt = 0;
    /// Whether the last list built holds every position of m_order, row for rank.
    bool m_builtWhole = false;
    /// The rows where m_built[m_nextBuilt] differs from the last list built, when known.
    std::optional<std::vector<qsizetype>> m_builtDiffers;
    std::optional<std::vector<qsizetype>> m_changedRows;
    /// Handles a build let go of, freed off the UI thread.
    std::vector<LiveMapAsset> m_released;
    /// The last search, and by position whether m_seen's record missed it.
    std::optional<quint64> m_searchNames;
    QStringList m_searchTerms;
    std::vector<bool> m_searchMissed;
    /// What a search reads of m_seen's record, by position, null while not read: typing reads
    /// each once, and then from one list rather than through each record.
    struct SearchTexts
    {
        QString base;
        /// The lowered names under m_searchNames, one a line.
        QString names;
    };
    std::vector<SearchTexts> m_searchTexts;
    /// The distinct names texts, which most assets share.
    QSet<QString> m_namesTexts;
};

/// The assets of `source` that pass every fleet filter, in the order of the chosen sort. The
/// tests run in a fixed order and the first failure drops the asset: category group, search
/// filter, favourites, watchlist, multi-selection, status, cluster, statistics bucket, power,
/// search text. Every sort ends on the asset id, so assets that tie keep their places across
/// live updates. `order`, when given, keeps the list order for the next build.
QList<LiveMapAsset> filterFleetCandidates(const QList<LiveMapAsset>& source, const FleetCandidateRules& rules,
                                          FleetCandidateOrder* order = nullptr,
                                          const FleetSourceChanges* changes = nullptr);

/// True when `rules` list every asset in an order that a live update of its location and
/// status alone leaves as it was (by reference or name, not as a table).
bool keepsOrderOfDrawnValues(const FleetCandidateRules& rules);

/// The lower-cased form of the names one build searches: most assets share their site, client
/// and customer names, so each name is lowered once a build rather than once an asset.
class FleetLoweredNames
{
public:
    const QString& of(const QString& name);

private:
    QHash<QString, QString> m_lowered;
};

/// Whether `term` occurs in `text`, code unit for code unit, as QStringView::contains: the
/// search runs for every asset on every keystroke, so each place is first tested on the
/// term's first and last characters, several places at once.
bool fleetTextContains(QStringView text, QStringView term);

/// True when every term is in the asset's own search text or in the names it is known by;
/// `lowered`, when given, keeps the lowered names for the next asset of the build.
bool fleetAssetMatchesTerms(const LiveMapAsset& asset, const QStringList& terms, const FleetAssetNames& names,
                            FleetLoweredNames* lowered = nullptr);

} // namespace vantorel
