#include "live_map/fleet/fleet_candidates.h"

#include "core/release_off_thread.h"
#include "live_map/fleet/map_asset_grouping.h"
#include "live_map/fleet/map_fleet_table.h"
#include "live_map/fleet/map_watchlist_facts.h"

#include <QDateTime>

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vantorel {

namespace {

// Whether an asset passes every test before the search text.
bool passesFilters(const LiveMapAsset& asset, const FleetCandidateRules& rules, const std::optional<MapLocalDay>& day)
{
    // The id is read only when a test asks for it: reading it reaches into the record.
    const auto id = [&asset]() -> const QString& { return asset.assetId(); };
    if (rules.categoryGroup && !mapAssetMatchesCategoryGroup(asset, *rules.categoryGroup))
        return false;
    if (rules.searchFilter && !rules.searchFilter->matches(asset, rules.metadata, rules.selectedClientId))
        return false;
    if (rules.favouriteIds && !rules.favouriteIds->contains(id()))
        return false;
    if (!rules.watchlistRules.isEmpty()) {
        const MapWatchlistFacts* facts = rules.watchlistFacts ? rules.watchlistFacts(id()) : nullptr;
        // Undecided readings leave the asset out.
        if (mapWatchlistMatches(rules.watchlistRules, facts, rules.watchlistNow) != true)
            return false;
    }
    if (rules.onlySelected && !rules.onlySelected->contains(id()))
        return false;
    if (day && !mapAssetStatuses(asset, *day).intersects(*rules.statuses))
        return false;
    if (rules.clusterIds && !rules.clusterIds->contains(id()))
        return false;
    if (rules.bucketIds && !rules.bucketIds->contains(id()))
        return false;
    return rules.power.matches(asset);
}

bool passes(const LiveMapAsset& asset, const FleetCandidateRules& rules, const std::optional<MapLocalDay>& day,
            FleetLoweredNames& lowered)
{
    return passesFilters(asset, rules, day)
        && (rules.searchTerms.isEmpty() || fleetAssetMatchesTerms(asset, rules.searchTerms, rules.names, &lowered));
}

// True when an asset matching `now` matches `before` too: each earlier term lies in a term of
// now, and a term lies inside one text.
bool narrows(const QStringList& now, const QStringList& before)
{
    return std::all_of(before.cbegin(), before.cend(), [&now](const QString& term) {
        return std::any_of(now.cbegin(), now.cend(), [&term](const QString& longer) { return longer.contains(term); });
    });
}

// A stream update of the location and status alone leaves the reference and the name as they
// were, so their sort keys are not read again.
bool keepsOwnKey(const LiveMapAsset& now, const LiveMapAsset& before, MapAssetSort sort)
{
    return (sort == MapAssetSort::reference || sort == MapAssetSort::name) && now.sharesMembersBesideLive(before);
}

} // namespace

const QString& FleetLoweredNames::of(const QString& name)
{
    auto found = m_lowered.constFind(name);
    if (found == m_lowered.constEnd())
        found = m_lowered.insert(name, name.toLower());
    return *found;
}

bool fleetTextContains(QStringView text, QStringView term)
{
    const qsizetype length = term.size();
    if (length == 0)
        return true;
    if (length > text.size())
        return false;
    if (length == 1)
        return text.contains(term.front());
    const char16_t* const chars = text.utf16();
    const char16_t* const wanted = term.utf16();
    const char16_t first = wanted[0];
    const char16_t last = wanted[length - 1];
    const std::size_t middle = std::size_t(length - 2) * sizeof(char16_t);
    const qsizetype lastStart = text.size() - length;
    qsizetype at = 0;
#ifdef __SSE2__
    // Eight places at a time: each whose first and last characters fit is compared whole.
    const __m128i firsts = _mm_set1_epi16(short(first));
    const __m128i lasts = _mm_set1_epi16(short(last));
    for (; at + 7 <= lastStart; at += 8) {
        const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + at));
        const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + at + length - 1));
        auto fits = unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(heads, firsts), _mm_cmpeq_epi16(tails, lasts))));
        while (fits) {
            // Two bits a character.
            const int bit = std::countr_zero(fits);
            if (std::memcmp(chars + at + bit / 2 + 1, wanted + 1, middle) == 0)
                return true;
            fits &= ~(3u << bit);
        }
    }
#endif
    for (; at <= lastStart; ++at) {
        if (chars[at] == first && chars[at + length - 1] == last
            && std::memcmp(chars + at + 1, wanted + 1, middle) == 0)
            return true;
    }
    return false;
}

namespace {

// Hands `take` each name the asset is known by, while it answers true; false when it stopped.
template <typename Take>
bool forEachName(const LiveMapAsset& asset, const FleetAssetNames& names, Take take)
{
    for (const MapFleetAssetText* lookup :
         {&names.siteName, &names.clientName, &names.customerName, &names.categoryNames}) {
        if (!*lookup)
            continue;
        const std::optional<QString> name = (*lookup)(asset);
        if (name && !name->isEmpty() && !take(*name))
            return false;
    }
    return true;
}

bool matchesTerms(const LiveMapAsset& asset, const QString& base, const QStringList& terms,
                  const FleetAssetNames& names, FleetLoweredNames* lowered)
{
    // The terms its own text lacks are looked for in its names, each name looked up and
    // lowered only while some term is still missing. A term holds no white space, so it lies
    // inside one text.
    QStringList missing;
    for (const QString& term : terms) {
        if (!fleetTextContains(base, term))
            missing.append(term);
    }
    if (missing.isEmpty())
        return true;
    return !forEachName(asset, names, [&](const QString& name) {
        const QString lower = lowered ? lowered->of(name) : name.toLower();
        missing.removeIf([&lower](const QString& term) { return fleetTextContains(lower, term); });
        return !missing.isEmpty();
    });
}

// The lowered names of an asset one a line, never null; a term holds no line feed, so it lies
// inside one of them.
QString namesText(const LiveMapAsset& asset, const FleetAssetNames& names, FleetLoweredNames& lowered,
                  QSet<QString>& shared)
{
    QString text;
    forEachName(asset, names, [&](const QString& name) {
        if (!text.isEmpty())
            text += u'\n';
        text += lowered.of(name);
        return true;
    });
    if (text.isEmpty())
        return QStringLiteral("");
    return *shared.insert(text);
}

// As matchesTerms, with the names read into `known` the first time a term is not in the
// asset's own text.
bool matchesKnowingNames(const LiveMapAsset& asset, const QString& base, QString& known, const QStringList& terms,
                         const FleetAssetNames& names, FleetLoweredNames& lowered, QSet<QString>& shared)
{
    for (const QString& term : terms) {
        if (fleetTextContains(base, term))
            continue;
        if (known.isNull())
            known = namesText(asset, names, lowered, shared);
        if (!fleetTextContains(known, term))
            return false;
    }
    return true;
}

} // namespace

bool fleetAssetMatchesTerms(const LiveMapAsset& asset, const QStringList& terms, const FleetAssetNames& names,
                            FleetLoweredNames* lowered)
{
    return matchesTerms(asset, asset.lowerSearchBase(), terms, names, lowered);
}

FleetCandidateOrder::Key FleetCandidateOrder::keyOf(const LiveMapAsset& asset, MapAssetSort sort,
                                                    const MapFleetAssetText& siteName, qint64 nowMs) const
{
    // A text (lower-cased where the sort ignores case) or a time.
    static const int referenceSlot = LiveMapAsset::newDerivedSlot();
    static const int nameSlot = LiveMapAsset::newDerivedSlot();
    static const qint64 epoch = QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
    Key key;
    switch (sort.value()) {
    case MapAssetSort::reference:
        key.text = asset.derivedValue<QString>(referenceSlot,
                                               [](const LiveMapAsset& record) { return record.reference().toLower(); });
        break;
    case MapAssetSort::name:
        key.text =
            asset.derivedValue<QString>(nameSlot, [](const LiveMapAsset& record) { return record.name().toLower(); });
        break;
    case MapAssetSort::updated:
        key.number = asset.lastUpdatedMs().value_or(epoch);
        break;
    case MapAssetSort::status:
        key.text = asset.effectiveStatus(nowMs).label();
        break;
    case MapAssetSort::site:
        key.text = siteName ? siteName(asset).value_or(QString()) : QString();
        break;
    }
    key.textPrefix = textOrderPrefix(key.text);
    return key;
}

bool FleetCandidateOrder::less(qsizetype a, qsizetype b) const
{
    const Key& x = m_keys[std::size_t(a)];
    const Key& y = m_keys[std::size_t(b)];
    if (m_sort == MapAssetSort::updated && x.number != y.number)
        return x.number > y.number;
    if (x.textPrefix != y.textPrefix)
        return x.textPrefix < y.textPrefix;
    if (const int byText = x.text.compare(y.text); byText != 0)
        return byText < 0;
    return m_ids[a].compare(m_ids[b]) < 0;
}

void FleetCandidateOrder::sortAll(const QList<LiveMapAsset>& source, MapAssetSort sort,
                                  const MapFleetAssetText& siteName, qint64 nowMs)
{
    const qsizetype count = source.size();
    releaseOffThread(std::exchange(m_seen, std::vector<LiveMapAsset>(source.cbegin(), source.cend())));
    m_sort = sort;
    m_ids.clear();
    m_ids.reserve(count);
    m_keys.clear();
    m_keys.reserve(std::size_t(count));
    for (const LiveMapAsset& asset : source) {
        m_ids.append(asset.assetId());
        m_keys.push_back(keyOf(asset, sort, siteName, nowMs));
    }
    m_order.resize(count);
    std::iota(m_order.begin(), m_order.end(), qsizetype(0));
    std::sort(m_order.begin(), m_order.end(), [this](qsizetype a, qsizetype b) { return less(a, b); });
    m_rank.resize(std::size_t(count));
    for (qsizetype at = 0; at < count; ++at)
        m_rank[std::size_t(m_order[at])] = at;
}

void FleetCandidateOrder::place(std::vector<qsizetype> moved)
{
    // The others keep their order; each moved one goes where its value now belongs.
    const auto before = [this](qsizetype a, qsizetype b) { return less(a, b); };
    std::sort(moved.begin(), moved.end(), before);
    std::vector<bool> isMoved(m_keys.size());
    for (const qsizetype position : moved)
        isMoved[std::size_t(position)] = true;
    std::vector<qsizetype> kept;
    kept.reserve(std::size_t(m_order.size()) - moved.size());
    for (const qsizetype position : std::as_const(m_order)) {
        if (!isMoved[std::size_t(position)])
            kept.push_back(position);
    }
    qsizetype at = 0;
    auto next = kept.cbegin();
    for (const qsizetype position : moved) {
        const auto to = std::lower_bound(next, kept.cend(), position, before);
        for (; next != to; ++next)
            m_order[at++] = *next;
        m_order[at++] = position;
    }
    for (; next != kept.cend(); ++next)
        m_order[at++] = *next;
    for (at = 0; at < m_order.size(); ++at)
        m_rank[std::size_t(m_order[at])] = at;
}

const QList<qsizetype>& FleetCandidateOrder::order(const QList<LiveMapAsset>& source, MapAssetSort sort,
                                                   const MapFleetAssetText& siteName, qint64 nowMs,
                                                   const FleetSourceChanges* changes)
{
    const qsizetype count = source.size();
    bool kept = m_sort == sort && qsizetype(m_seen.size()) == count;
    // The source tells which places changed since m_seen's list: only those are compared.
    std::optional<std::vector<qsizetype>> places;
    if (kept && changes && changes->placesSince && m_seenRevision)
        places = changes->placesSince(*m_seenRevision);
    m_seenRevision = changes ? std::optional<qint64>(changes->revision) : std::nullopt;
    std::vector<qsizetype> replaced;
    const auto compare = [&](qsizetype i) {
        if (source[i].isSameRecord(m_seen[std::size_t(i)]))
            return;
        kept = source[i].isSameAsset(m_seen[std::size_t(i)]);
        replaced.push_back(i);
    };
    if (places) {
        for (auto at = places->cbegin(); kept && at != places->cend(); ++at) {
            if (*at < 0 || *at >= count)
                kept = false;
            else
                compare(*at);
        }
    } else {
        for (qsizetype i = 0; kept && i < count; ++i)
            compare(i);
    }
    m_replaced.reset();
    if (!kept) {
        sortAll(source, sort, siteName, nowMs);
        m_lastSorted = true;
        return m_order;
    }
    // The status of a record moves with the time and a site's name with the lookup: those
    // sorts read every asset again.
    const bool ownValues = sort != MapAssetSort::status && sort != MapAssetSort::site;
    std::vector<qsizetype> moved;
    const auto read = [&](qsizetype i) {
        if (keepsOwnKey(source[i], m_seen[std::size_t(i)], sort))
            return;
        Key key = keyOf(source[i], sort, siteName, nowMs);
        if (key == m_keys[std::size_t(i)])
            return;
        m_keys[std::size_t(i)] = std::move(key);
        moved.push_back(i);
    };
    if (ownValues) {
        for (const qsizetype i : replaced)
            read(i);
    } else {
        for (qsizetype i = 0; i < count; ++i)
            read(i);
    }
    for (const qsizetype i : replaced)
        m_released.push_back(std::exchange(m_seen[std::size_t(i)], source[i]));
    const auto fits = [&](qsizetype i) {
        const qsizetype at = m_rank[std::size_t(i)];
        return (at == 0 || !less(i, m_order[at - 1])) && (at + 1 == count || !less(m_order[at + 1], i));
    };
    m_lastSorted = !std::all_of(moved.cbegin(), moved.cend(), fits);
    if (m_lastSorted)
        place(std::move(moved));
    else if (places)
        m_replaced = std::move(replaced);
    return m_order;
}

QList<LiveMapAsset> FleetCandidateOrder::collect(const QList<LiveMapAsset>& source, const std::vector<bool>& passing)
{
    const bool whole = passing.empty();
    if (whole && m_builtWhole && m_replaced && m_built[1 - m_nextBuilt].size() == m_order.size()) {
        // Every asset is listed, in the order of the last build: only the rows of the records
        // replaced changed.
        std::vector<qsizetype> rows;
        rows.reserve(m_replaced->size());
        for (const qsizetype i : std::as_const(*m_replaced))
            rows.push_back(m_rank[std::size_t(i)]);
        if (rows.empty()) {
            m_changedRows = std::move(rows);
            return m_built[1 - m_nextBuilt];
        }
        QList<LiveMapAsset>& built = m_built[m_nextBuilt];
        if (m_builtDiffers && built.isDetached() && built.size() == m_order.size()) {
            // The list of two builds ago differs from the last at m_builtDiffers, and the last
            // from this one at `rows`.
            LiveMapAsset* written = built.data();
            const auto take = [&](qsizetype row) {
                const LiveMapAsset& asset = source[m_order[row]];
                if (!written[row].isSameRecord(asset))
                    m_released.push_back(std::exchange(written[row], asset));
            };
            for (const qsizetype row : std::as_const(*m_builtDiffers))
                take(row);
            for (const qsizetype row : std::as_const(rows))
                take(row);
        } else {
            rewriteFleetRows(built, source, std::as_const(m_order), [](qsizetype) { return true; }, m_released);
        }
        m_nextBuilt = 1 - m_nextBuilt;
        releaseStaleSpare(m_built[m_nextBuilt], qsizetype(rows.size()), built.size());
        m_builtDiffers = m_built[m_nextBuilt].isEmpty() ? std::nullopt : std::optional(rows);
        m_changedRows = std::move(rows);
        releaseOffThread(std::exchange(m_released, {}));
        return built;
    }
    m_changedRows.reset();
    // The same rows as the last build, as each letter typed that every asset still matches
    // gives, hand out the same list: writing another would take a hold on every record again.
    const QList<LiveMapAsset>& last = m_built[1 - m_nextBuilt];
    qsizetype at = 0;
    bool same = true;
    for (const qsizetype i : std::as_const(m_order)) {
        if (!passing.empty() && !passing[std::size_t(i)])
            continue;
        if (at == last.size() || !last[at].isSameRecord(source[i])) {
            same = false;
            break;
        }
        ++at;
    }
    if (same && at == last.size()) {
        m_builtWhole = whole;
        m_changedRows.emplace();
        return last;
    }
    QList<LiveMapAsset>& built = m_built[m_nextBuilt];
    m_nextBuilt = 1 - m_nextBuilt;
    const qsizetype written = rewriteFleetRows(
        built, source, std::as_const(m_order),
        [&passing](qsizetype i) { return passing.empty() || passing[std::size_t(i)]; }, m_released);
    releaseStaleSpare(m_built[m_nextBuilt], written, built.size());
    releaseOffThread(std::exchange(m_released, {}));
    m_builtWhole = whole;
    m_builtDiffers.reset();
    return built;
}

namespace {

constexpr std::size_t prefetchAhead = 16;

// True when no rule can leave an asset out.
bool keepsEveryAsset(const FleetCandidateRules& rules)
{
    return !rules.categoryGroup && !rules.searchFilter && !rules.favouriteIds && rules.watchlistRules.isEmpty()
        && !rules.onlySelected && (!rules.statuses || rules.statuses->isEmpty()) && !rules.clusterIds
        && !rules.bucketIds && rules.power == MapPowerFilter::all && rules.searchTerms.isEmpty();
}

} // namespace

bool keepsOrderOfDrawnValues(const FleetCandidateRules& rules)
{
    return !rules.tableOrder && keepsEveryAsset(rules)
        && (rules.sort == MapAssetSort::reference || rules.sort == MapAssetSort::name);
}

QList<LiveMapAsset> filterFleetCandidates(const QList<LiveMapAsset>& source, const FleetCandidateRules& rules,
                                          FleetCandidateOrder* order, const FleetSourceChanges* changes)
{
    std::optional<MapLocalDay> day;
    if (rules.statuses && !rules.statuses->isEmpty())
        day.emplace(rules.nowMs);
    FleetLoweredNames lowered;
    if (rules.tableOrder) {
        QList<LiveMapAsset> out;
        for (qsizetype i = 0; i < source.size(); ++i) {
            // The records lie scattered: each is asked for a few ahead.
            if (i + qsizetype(prefetchAhead) < source.size())
                source[i + qsizetype(prefetchAhead)].prefetch();
            if (passes(source[i], rules, day, lowered))
                out.append(source[i]);
        }
        const MapFleetLookups lookups{rules.names.categoryNames, rules.names.clientName, rules.names.siteName};
        return sortFleetAssets(out, rules.tableColumn, rules.tableAscending, lookups, rules.nowMs);
    }
    // Empty when every asset passes.
    std::vector<bool> passing;
    if (order) {
        // Known misses and names hold only for the records of the last build under the same names.
        const std::size_t seenSize = order->m_seen.size();
        const bool sameNames = rules.namesGeneration && order->m_searchNames == rules.namesGeneration;
        const bool narrowing = sameNames && order->m_searchMissed.size() == seenSize
            && narrows(rules.searchTerms, order->m_searchTerms);
        const std::size_t seen = narrowing ? seenSize : 0;
        const bool search = !rules.searchTerms.isEmpty();
        const bool keepNames = rules.namesGeneration && search
            && std::none_of(rules.searchTerms.cbegin(), rules.searchTerms.cend(),
                            [](const QString& term) { return term.contains(u'\n'); });
        auto& texts = order->m_searchTexts;
        if (!search || texts.size() != seenSize) {
            texts.clear();
            order->m_namesTexts.clear();
        } else if (!keepNames || !sameNames) {
            for (auto& text : texts)
                text.names = QString();
            order->m_namesTexts.clear();
        }
        if (search)
            texts.resize(std::size_t(source.size()));
        const bool everyAsset = keepsEveryAsset(rules);
        std::vector<bool> missed(std::size_t(source.size()));
        if (!everyAsset)
            passing.resize(std::size_t(source.size()));
        // The texts are kept only for a search, which never keeps every asset.
        for (qsizetype i = 0; i < source.size() && !everyAsset; ++i) {
            const std::size_t at = std::size_t(i);
            // Each text is a block of its own: asked for ahead, they come in together.
            if (search && at + prefetchAhead < texts.size())
                __builtin_prefetch(texts[at + prefetchAhead].base.constData());
            const bool sameRecord = at < seenSize && source[i].isSameRecord(order->m_seen[at]);
            if (search && !sameRecord)
                texts[at] = {};
            if (!passesFilters(source[i], rules, day))
                continue;
            if (!search) {
                passing[at] = true;
            } else if (at < seen && order->m_searchMissed[at] && sameRecord) {
                missed[at] = true;
            } else {
                auto& text = texts[at];
                if (text.base.isNull()) {
                    // A copy of its own: copies made one after another lie side by side, where
                    // the records' texts lie all over the heap and each read would wait on it.
                    const QString& base = source[i].lowerSearchBase();
                    text.base = QString(base.constData(), base.size());
                }
                passing[at] = keepNames ? matchesKnowingNames(source[i], text.base, text.names, rules.searchTerms,
                                                              rules.names, lowered, order->m_namesTexts)
                                        : matchesTerms(source[i], text.base, rules.searchTerms, rules.names, &lowered);
                missed[at] = !passing[at];
            }
        }
        order->m_searchNames = rules.namesGeneration;
        order->m_searchTerms = rules.searchTerms;
        order->m_searchMissed = std::move(missed);
        order->order(source, rules.sort, rules.names.siteName, rules.nowMs, changes);
        return order->collect(source, passing);
    }
    if (!keepsEveryAsset(rules)) {
        passing.resize(std::size_t(source.size()));
        for (qsizetype i = 0; i < source.size(); ++i) {
            if (i + qsizetype(prefetchAhead) < source.size())
                source[i + qsizetype(prefetchAhead)].prefetch();
            passing[std::size_t(i)] = passes(source[i], rules, day, lowered);
        }
    }
    FleetCandidateOrder once;
    const QList<qsizetype>& sorted = once.order(source, rules.sort, rules.names.siteName, rules.nowMs);
    QList<LiveMapAsset> out;
    out.reserve(passing.empty() ? source.size() : qsizetype(std::count(passing.cbegin(), passing.cend(), true)));
    for (const qsizetype i : sorted) {
        if (passing.empty() || passing[std::size_t(i)])
            out.append(source[i]);
    }
    return out;
}

} // namespace vantorel
