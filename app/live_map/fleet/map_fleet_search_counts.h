#pragma once

#include "core/json.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/fleet/map_fleet_search_filter.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantorel {

/// How many of the map's loaded assets each client, customer, site and category of the search
/// covers, counted once when built; a count is none where the loaded assets cannot tell it.
class MapFleetSearchAssetCounts
{
public:
    /// `allClients`: the map shows every client, so its counts are complete for any client.
    /// `knownClientIds`: clients whose assets the map holds when no client is selected.
    MapFleetSearchAssetCounts(const QList<LiveMapAsset>& assets, bool allClients, const QStringList& knownClientIds,
                              const Json* metadata, bool metadataPending,
                              const std::optional<QString>& selectedClientId);

    /// The number of loaded assets of a client, customer, site or category filter, or none when
    /// that number cannot be known; none for any other type.
    std::optional<qint64> countFor(const MapFleetSearchFilter& filter) const;

private:
    // Ids are canonical decimal texts below 2^31, so tallies key them by number; 0 is none.
    using ByClient = QHash<qint32, qint64>;

    std::optional<qint64> countHierarchy(const ByClient* tally, const std::optional<QString>& clientId,
                                         bool unresolved) const;
    bool covers(qint32 clientId) const;

    bool m_allClients = false;
    bool m_metadataPending = false;
    bool m_hasSites = false;
    bool m_hasCustomers = false;
    QSet<qint32> m_coveredClients;
    QHash<qint32, qint64> m_clients;
    QHash<qint32, ByClient> m_customers;
    QHash<qint32, ByClient> m_sites;
    QHash<qint32, qint64> m_categories;
    QHash<qint32, ByClient> m_categoryClients;
    bool m_siteWithoutCustomer = false;
    bool m_unresolvedClient = false;
};

} // namespace vantorel
