#pragma once

#include "core/json.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/map_favourites.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace vantorel {

/// What the panel's names of an asset are read from; pointers are not owned.
struct FleetAssetSources
{
    /// The map tools' fleet metadata ("clients", "sites", "customers", "categories"), or null.
    const Json* metadata = nullptr;
    /// The account's category catalogue (id to {"name"}), or null.
    const Json* catalogue = nullptr;
    /// The names of the bootstrap's client choices.
    QHash<QString, QString> clientNames;
    std::optional<QString> selectedClientId;
    /// The account's favourites across clients are listed.
    bool favouritesScope = false;
    /// The favourite entry of an asset id in the favourites scope, or null.
    std::function<const MapFavouriteAsset*(const QString&)> favourite;
};

/// Who an asset belongs to and where it stands, as the fleet panel, its table, tiles and
/// filters name it; malformed or missing ids never fail, they fall back to placeholder names.
/// Made for one build: it keeps what it read of the metadata.
class FleetAssetLookups
{
public:
    explicit FleetAssetLookups(FleetAssetSources sources);

    /// The asset's client id, else the client of its customer (or of its site's customer).
    std::optional<QString> resolvedClientId(const LiveMapAsset& asset) const;
    /// "No client" when nothing names one; "Client #" and the id when only the id is known.
    QString clientName(const LiveMapAsset& asset) const;
    QString siteName(const LiveMapAsset& asset) const;
    QString customerName(const LiveMapAsset& asset) const;
    /// The category names joined with ", ".
    QString categoryNames(const LiveMapAsset& asset) const;

    const FleetAssetSources& sources() const { return m_sources; }

private:
    const Json* customerOf(const LiveMapAsset& asset) const;

    FleetAssetSources m_sources;
    // The metadata name of each site id asked for (none: the metadata has no such site); the
    // lookups run for every asset on every build.
    mutable QHash<QString, std::optional<QString>> m_siteNames;
    mutable QHash<QString, QString> m_clientNames;
    mutable QHash<QString, QString> m_categoryNames;
};

} // namespace vantorel
