/*
 * Searches the map's own metadata by typed words and tallies the loaded assets by client,
 * customer, site and category. Both searches split the query with the same helper, take an
 * entity's id from its metadata key and return sorted results. The counts do their heavy work in
 * the constructor: it gathers the record keys, groups the records by placement, resolves the
 * placements through the metadata and then spreads the category tallies over clients. Later
 * lookups read only these tallies and the flags that say when a number cannot be known, so changed
 * assets or metadata need a new object.
 */
#include "live_map/fleet/map_asset_ids.h"
#include "live_map/fleet/map_fleet_search_counts.h"
#include "live_map/fleet/map_fleet_search_filter.h"
#include "live_map/fleet/map_fleet_tree.h"

#include <QRegularExpression>
#include <QVarLengthArray>

#include <algorithm>
#include <vector>

namespace vantorel {

namespace {

namespace meta = map_fleet_metadata;

/// The lower-cased words of a query of at least 2 characters, else none.
QStringList queryWords(const QString& query)
{
    const QString lowered = query.trimmed().toLower();
    // The length is that of the whole trimmed query, not of a word: "a b" has three characters and
    // gives the words "a" and "b", while "a" alone gives none.
    if (lowered.size() < 2)
        return {};
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return lowered.split(blanks, Qt::SkipEmptyParts);
}

// True when every word occurs somewhere in the text, in any order and also inside longer words. An
// empty word list would fit every text, so both searches return before this when they have no
// words.
bool holdsEvery(const QString& lowered, const QStringList& words)
{
    return std::all_of(words.cbegin(), words.cend(), [&](const QString& word) { return lowered.contains(word); });
}

// Wraps the text as a JSON string, so that metadata keys and client ids given as text go through
// the same id reading as values inside the metadata.
std::optional<QString> idOfText(const QString& text)
{
    const Json value(text.toStdString());
    return meta::id(&value);
}

QString nameOf(const Json* entry)
{
    return entry ? meta::text(jsonMember(*entry, "name")).value_or(QString()) : QString();
}

/// The number of a valid id text, else 0.
qint32 numberOf(const std::optional<QString>& id)
{
    // QString::toInt gives 0 for a text that is not a number or does not fit an int, which here
    // means no id.
    return id ? id->toInt() : 0;
}

/// What the counts read of a record, in one place and once per record: its entity numbers (0
/// for none), the hash of its id and its distinct category numbers.
struct CountKeys
{
    qint32 siteId = 0;
    qint32 customerId = 0;
    qint32 clientId = 0;
    std::size_t idHash = 0;
    QVarLengthArray<qint32, 4> categoryIds;
};

/// A record's own site, customer and client numbers, before the metadata fills them in.
struct RecordPlacement
{
    qint32 siteId = 0;
    qint32 customerId = 0;
    qint32 clientId = 0;

    bool operator==(const RecordPlacement&) const = default;
};

// QHash finds this overload by the argument's type. It must cover no field that operator== leaves
// out, or equal placements could land under different hashes.
size_t qHash(const RecordPlacement& placement, size_t seed = 0)
{
    return qHashMulti(seed, placement.siteId, placement.customerId, placement.clientId);
}

int countKeysSlot()
{
    // The slot is requested on the first call only, so all records are read through the same slot
    // number.
    static const int slot = LiveMapAsset::newDerivedSlot();
    return slot;
}

const CountKeys& countKeysOf(const LiveMapAsset& asset)
{
    return asset.derivedValue<CountKeys>(countKeysSlot(), [](const LiveMapAsset& record) {
        const MapAssetPlacement& placement = mapAssetPlacement(record);
        // The values are given by position and must follow the order of the fields in CountKeys.
        CountKeys keys{placement.siteNumber, placement.customerNumber, placement.clientNumber, placement.idHash, {}};
        if (const Json* list = record.field("categories"); list && list->is_array()) {
            for (const Json& item : *list) {
                const qint32 id = numberOf(meta::id(item.is_object() ? jsonMember(item, "id") : &item));
                // A category listed twice on a record is kept once; otherwise that asset would
                // count twice for it.
                if (id && !keys.categoryIds.contains(id))
                    keys.categoryIds.append(id);
            }
        }
        return keys;
    });
}

// A name hit with its sort keys. The rank is 0 when the name equals the query, 1 when it starts
// with it and 2 otherwise; the lowered name is stored so that sorting need not make it again.
struct Match
{
    int rank = 2;
    QString lowered;
    MapFleetLocalEntity entity;
};

bool before(const Match& a, const Match& b)
{
    if (a.rank != b.rank)
        return a.rank < b.rank;
    if (a.lowered != b.lowered)
        return a.lowered < b.lowered;
    if (a.entity.filter.label() != b.entity.filter.label())
        return a.entity.filter.label() < b.entity.filter.label();
    // The last tie is broken by the id as a number, so 9 comes before 10. This gives entities of
    // equal name a fixed order, which std::sort alone would not.
    return a.entity.filter.id().toLongLong() < b.entity.filter.id().toLongLong();
}

} // namespace

QList<MapFleetLocalEntity> MapFleetSearchFilter::matchingHierarchy(const Json* metadata, const QString& query,
                                                                   bool withoutClients,
                                                                   const std::optional<QString>& selectedClientId)
{
    const QStringList words = queryWords(query);
    if (words.isEmpty() || !metadata)
        return {};
    const QString whole = query.trimmed().toLower();
    const std::optional<QString> selected = selectedClientId ? idOfText(*selectedClientId) : std::nullopt;
    const Json* clients = jsonMember(*metadata, "clients");
    const Json* customers = jsonMember(*metadata, "customers");
    using Describe = std::function<std::pair<std::optional<QString>, QString>(const QString& id, const Json& entry)>;
    // Collects the hits of one entity type. The describe callback supplies the client and the
    // detail text, and it runs only for entries whose name already matched.
    const auto collect = [&](const QString& type, const Json* entries, const Describe& describe) {
        QList<Match> matches;
        if (!entries || !entries->is_object())
            return QList<MapFleetLocalEntity>();
        for (auto it = entries->begin(); it != entries->end(); ++it) {
            const std::optional<QString> id = idOfText(jsonQString(it.key()));
            if (!id || !it.value().is_object())
                continue;
            const QString name = nameOf(&it.value());
            const QString lowered = name.toLower();
            if (name.isEmpty() || !holdsEvery(lowered, words))
                continue;
            const auto [clientId, detail] = describe(*id, it.value());
            // For the query "north", the name "North" ranks 0, "Northern" 1 and "Far North" 2. The
            // rank uses the whole query, so "Depot North" for "north depot" matches both words but
            // ranks 2.
            const int rank = lowered == whole ? 0 : lowered.startsWith(whole) ? 1 : 2;
            matches.append({rank, lowered, {MapFleetSearchFilter(type, *id, name, clientId), detail}});
        }
        std::sort(matches.begin(), matches.end(), before);
        QList<MapFleetLocalEntity> kept;
        // The cut to five comes after sorting, so that it drops the weakest hits and not those
        // that come late in the metadata.
        for (qsizetype i = 0; i < std::min<qsizetype>(5, matches.size()); ++i)
            kept.append(matches.at(i).entity);
        return kept;
    };
    QList<MapFleetLocalEntity> found;
    if (!withoutClients)
        found += collect(QStringLiteral("client"), clients,
                         [](const QString& id, const Json&) { return std::pair(std::optional(id), QString()); });
    found += collect(QStringLiteral("customer"), customers, [&](const QString&, const Json& entry) {
        std::optional<QString> clientId = meta::id(jsonMember(entry, "client_id"));
        if (!clientId)
            clientId = selected;
        return std::pair(clientId, nameOf(meta::entry(clients, clientId)));
    });
    found += collect(QStringLiteral("site"), jsonMember(*metadata, "sites"), [&](const QString&, const Json& entry) {
        // A site's own "client_id" is not read: its customer says which client it belongs to.
        const Json* customer = meta::entry(customers, meta::id(jsonMember(entry, "customer_id")));
        std::optional<QString> clientId = customer ? meta::id(jsonMember(*customer, "client_id")) : std::nullopt;
        if (!clientId)
            clientId = selected;
        QStringList parts;
        // Empty names are left out, so a site with only one known name shows it without a stray
        // separator.
        for (const QString& part : {nameOf(customer), nameOf(meta::entry(clients, clientId))})
            if (!part.isEmpty())
                parts.append(part);
        return std::pair(clientId, parts.join(QStringLiteral(" · ")));
    });
    return found;
}

QList<MapFleetSearchFilter> MapFleetSearchFilter::matchingCategories(const Json* metadata, const QString& query)
{
    const QStringList words = queryWords(query);
    const Json* categories = metadata ? jsonMember(*metadata, "categories") : nullptr;
    if (words.isEmpty() || !categories || !categories->is_object())
        return {};
    QList<MapFleetSearchFilter> found;
    for (auto it = categories->begin(); it != categories->end(); ++it) {
        const std::optional<QString> id = idOfText(jsonQString(it.key()));
        if (!id || !it.value().is_object())
            continue;
        const QString name = nameOf(&it.value());
        if (name.isEmpty())
            continue;
        QString searched = name;
        // The blank keeps the name's end and the description's start apart. Query words hold no
        // whitespace, so none can match across the join.
        if (const Json* description = jsonMember(it.value(), "description"); description && description->is_string())
            searched += QLatin1Char(' ') + jsonQString(description->get_ref<const std::string&>());
        if (holdsEvery(searched.toLower(), words))
            found.append(MapFleetSearchFilter(QStringLiteral("category"), *id, name));
    }
    std::sort(found.begin(), found.end(), [](const MapFleetSearchFilter& a, const MapFleetSearchFilter& b) {
        const QString la = a.label().toLower();
        const QString lb = b.label().toLower();
        if (la != lb)
            return la < lb;
        if (a.label() != b.label())
            return a.label() < b.label();
        return a.id().toLongLong() < b.id().toLongLong();
    });
    return found;
}

MapFleetSearchAssetCounts::MapFleetSearchAssetCounts(const QList<LiveMapAsset>& assets, bool allClients,
                                                     const QStringList& knownClientIds, const Json* metadata,
                                                     bool metadataPending,
                                                     const std::optional<QString>& selectedClientId)
    : m_allClients(allClients)
    , m_metadataPending(metadataPending)
{
    const Json* sites = metadata ? jsonMember(*metadata, "sites") : nullptr;
    const Json* customers = metadata ? jsonMember(*metadata, "customers") : nullptr;
    m_hasSites = sites && sites->is_object();
    m_hasCustomers = customers && customers->is_object();
    const qint32 selected = selectedClientId ? numberOf(idOfText(*selectedClientId)) : 0;
    // With a selected client only that one is covered. Otherwise the known clients are, and the
    // loop over placements below adds those it finds on the records.
    if (selected) {
        m_coveredClients.insert(selected);
    } else {
        for (const QString& known : knownClientIds)
            if (const qint32 id = numberOf(idOfText(known)))
                m_coveredClients.insert(id);
    }
    // The records' ids are read once per record and the metadata once per entity.
    QHash<qint32, qint32> siteCustomers;
    QHash<qint32, qint32> customerClients;
    const auto customerOfSite = [&](qint32 siteId) {
        auto it = siteCustomers.find(siteId);
        // A missing entity is remembered as 0 as well, so it is looked up in the metadata only
        // once.
        if (it == siteCustomers.end()) {
            const Json* site = meta::entry(sites, QString::number(siteId));
            it = siteCustomers.insert(siteId, site ? numberOf(meta::id(jsonMember(*site, "customer_id"))) : 0);
        }
        return *it;
    };
    const auto clientOfCustomer = [&](qint32 customerId) {
        auto it = customerClients.find(customerId);
        if (it == customerClients.end()) {
            const Json* customer = meta::entry(customers, QString::number(customerId));
            it = customerClients.insert(customerId,
                                        customer ? numberOf(meta::id(jsonMember(*customer, "client_id"))) : 0);
        }
        return *it;
    };
    // The records' keys first, in a loop of loads alone, which the processor runs many records
    // at a time; the tallies then read them a few ahead of the ids' table.
    std::vector<const CountKeys*> keys;
    // The pointers are used until the tally loop ends, so the keys they refer to must stay in
    // place while further records are read.
    keys.reserve(std::size_t(assets.size()));
    const int slot = countKeysSlot();
    constexpr qsizetype keysAhead = 16;
    for (qsizetype i = 0; i < assets.size(); ++i) {
        // Each record's keys lie two reads away: ask for the first a little further on.
        if (i + 2 * keysAhead < assets.size())
            assets[i + 2 * keysAhead].prefetchDerived();
        if (i + keysAhead < assets.size())
            assets[i + keysAhead].prefetchDerivedSlot(slot);
        keys.push_back(&countKeysOf(assets[i]));
    }
    // Records of one placement count alike: they are tallied by placement (and by category and
    // placement), and each placement is resolved once after.
    QList<std::pair<RecordPlacement, qint64>> placements;
    // Maps a placement to its position in the list. The list only grows at its end, so a position
    // stays valid as part of a category key and as an index into the resolved clients.
    QHash<RecordPlacement, qint32> placementIndex;
    QHash<quint64, qint64> categoryPlacements; // the category in the high half
    MapAssetFirstIds firstIds(assets);
    constexpr std::size_t ahead = 16;
    qint32 last = -1;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i + 2 * ahead < keys.size()) {
            // Both ends: a record's keys may straddle two lines.
            __builtin_prefetch(keys[i + 2 * ahead]);
            __builtin_prefetch(reinterpret_cast<const char*>(keys[i + 2 * ahead] + 1) - 1);
        }
        if (i + ahead < keys.size())
            firstIds.prefetch(keys[i + ahead]->idHash);
        const CountKeys& record = *keys[i];
        // Only the first record of an asset id is tallied, so a duplicate in the list adds to no
        // count.
        if (!firstIds.isFirst(qsizetype(i), record.idHash))
            continue;
        const RecordPlacement placement{record.siteId, record.customerId, record.clientId};
        // Neighbouring records often share a placement; comparing with the last one used saves the
        // hash lookup. The -1 forces the lookup for the first record.
        if (last < 0 || placements[last].first != placement) {
            auto found = placementIndex.constFind(placement);
            if (found == placementIndex.constEnd()) {
                found = placementIndex.insert(placement, qint32(placements.size()));
                placements.append({placement, 0});
            }
            last = *found;
        }
        ++placements[last].second;
        // Category 7 at placement 3 gets the key 7 * 2^32 + 3 = 30064771075, which is split again
        // below.
        for (const qint32 categoryId : record.categoryIds)
            ++categoryPlacements[quint64(quint32(categoryId)) << 32 | quint32(last)];
    }
    QList<qint32> resolvedClients(placements.size());
    for (qsizetype p = 0; p < placements.size(); ++p) {
        const auto& [placement, count] = placements.at(p);
        const qint32 siteId = placement.siteId;
        qint32 customerId = placement.customerId;
        // The customer must be settled before the client, which may hang on it. For a record with
        // only site 12, where the metadata puts site 12 under customer 5 and customer 5 under
        // client 3, the count goes to client 3, customer 5 and site 12.
        if (!customerId && siteId)
            customerId = customerOfSite(siteId);
        qint32 clientId = placement.clientId;
        if (!clientId && customerId)
            clientId = clientOfCustomer(customerId);
        // The selected client stands in last, just as the fallback client does in matches().
        if (!clientId)
            clientId = selected;
        resolvedClients[p] = clientId;
        if (siteId && !customerId)
            m_siteWithoutCustomer = true;
        // A placement without a client is marked unresolved only if metadata that is pending or
        // absent could still name one. With neither customer nor site there is nothing to resolve,
        // so it leaves the client counts known.
        if (clientId) {
            if (!selected && !allClients)
                m_coveredClients.insert(clientId);
            m_clients[clientId] += count;
        } else if (customerId ? (metadataPending || !m_hasCustomers)
                              : siteId && (metadataPending || !m_hasSites || !m_hasCustomers)) {
            m_unresolvedClient = true;
        }
        // An unknown client is kept under key 0, which countHierarchy() adds to the count of
        // whichever client is asked for.
        if (customerId)
            m_customers[customerId][clientId] += count;
        if (siteId)
            m_sites[siteId][clientId] += count;
    }
    for (auto it = categoryPlacements.cbegin(); it != categoryPlacements.cend(); ++it) {
        const qint32 categoryId = qint32(it.key() >> 32);
        const qint32 clientId = resolvedClients.at(qint32(it.key() & 0xffff'ffff));
        // The total takes in assets without a client; the tally by client leaves them out, as
        // matches() refuses them for a category of a named client.
        m_categories[categoryId] += it.value();
        if (clientId)
            m_categoryClients[categoryId][clientId] += it.value();
    }
}

bool MapFleetSearchAssetCounts::covers(qint32 clientId) const
{
    return m_allClients || m_coveredClients.contains(clientId);
}

// Sums a customer's or site's tally, for one client or for all. A missing tally means 0 only after
// the coverage check, because for a client whose assets are not loaded the absence proves nothing.
std::optional<qint64> MapFleetSearchAssetCounts::countHierarchy(const ByClient* tally,
                                                                const std::optional<QString>& clientId,
                                                                bool unresolved) const
{
    const qint32 client = clientId ? numberOf(idOfText(*clientId)) : 0;
    // Without a client in the filter, the number is known only if the map shows every client.
    if (!m_allClients && (!clientId || !m_coveredClients.contains(client)))
        return std::nullopt;
    if (unresolved)
        return std::nullopt;
    if (!tally)
        return 0;
    qint64 sum = 0;
    for (auto it = tally->cbegin(); it != tally->cend(); ++it)
        if (!clientId || it.key() == 0 || it.key() == client)
            sum += it.value();
    return sum;
}

std::optional<qint64> MapFleetSearchAssetCounts::countFor(const MapFleetSearchFilter& filter) const
{
    const QString& type = filter.type();
    const qint32 id = numberOf(idOfText(filter.id()));
    const auto found = [](const QHash<qint32, ByClient>& tallies, qint32 key) -> const ByClient* {
        const auto it = tallies.constFind(key);
        return it == tallies.constEnd() ? nullptr : &*it;
    };
    if (type == QLatin1String("client")) {
        // A client filter that names another client as its owner can match no asset, so the answer
        // is 0 even where the client is not covered.
        if (filter.clientId() && *filter.clientId() != filter.id())
            return 0;
        // One asset whose client is still open could belong to any client, so no client's count is
        // given until that is settled.
        if (!covers(id) || m_unresolvedClient)
            return std::nullopt;
        return m_clients.value(id, 0);
    }
    // A site whose customer is unknown may belong to this customer while the metadata is pending
    // or has no sites. Once the sites are there, such a site counts as having no customer.
    if (type == QLatin1String("customer"))
        return countHierarchy(found(m_customers, id), filter.clientId(),
                              m_siteWithoutCustomer && (m_metadataPending || !m_hasSites));
    if (type == QLatin1String("site"))
        return countHierarchy(found(m_sites, id), filter.clientId(), false);
    if (type == QLatin1String("category")) {
        if (!filter.clientId())
            return m_categories.value(id, 0);
        const qint32 client = numberOf(idOfText(*filter.clientId()));
        if (!covers(client) || m_unresolvedClient)
            return std::nullopt;
        const ByClient* tally = found(m_categoryClients, id);
        return tally ? tally->value(client, 0) : 0;
    }
    // Asset filters and unknown types end here and have no count.
    return std::nullopt;
}

} // namespace vantorel
