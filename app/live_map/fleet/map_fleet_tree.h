#pragma once

#include "core/json.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/live_map_bootstrap.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

enum class MapFleetTreeNodeType {
    client,
    customer,
    site,
};

/// One node of the fleet tree: a client, one of its customers or one of a customer's sites.
class MapFleetTreeNode
{
public:
    /// Unique in the tree: "client:" and the id (or "none"), then "/customer:…", then "/site:…".
    const QString& key() const { return m_key; }
    const QString& label() const { return m_label; }
    MapFleetTreeNodeType type() const { return m_type; }
    /// The client, customer or site id; none for the "none" nodes.
    const std::optional<QString>& id() const { return m_id; }
    /// False only for a client offered by the client choices whose assets are not loaded.
    bool isLoaded() const { return m_loaded; }
    const QList<std::shared_ptr<const MapFleetTreeNode>>& children() const { return m_children; }
    /// The assets of a site node, in the order they were placed.
    const QList<LiveMapAsset>& assets() const { return m_assets; }
    /// The ids of the node's own assets followed by those of its descendants.
    const QStringList& assetIds() const;
    bool containsAsset(const QString& assetId) const;

private:
    friend class MapFleetTree;

    QString m_key;
    QString m_label;
    MapFleetTreeNodeType m_type = MapFleetTreeNodeType::client;
    std::optional<QString> m_id;
    bool m_loaded = true;
    QList<std::shared_ptr<const MapFleetTreeNode>> m_children;
    QList<LiveMapAsset> m_assets;
    mutable std::optional<QStringList> m_assetIds; // gathered on first use
    mutable std::optional<QSet<QString>> m_assetIdSet;
};

/// The fleet as a tree of clients, their customers and the customers' sites, with the assets
/// under the sites; a snapshot, built again whenever the assets or the scope change.
class MapFleetTree
{
public:
    /// `clients` are the map's client choices; `clientName` an optional lookup of an asset's
    /// client name; `metadata` the fleet metadata ("sites", "customers", "clients") or null;
    /// `loadedClientId` the client whose assets the map holds.
    MapFleetTree(const QList<LiveMapAsset>& assets, const QList<LiveMapClient>& clients,
                 const std::function<std::optional<QString>(const LiveMapAsset&)>& clientName = {},
                 const Json* metadata = nullptr, const std::optional<QString>& loadedClientId = std::nullopt);

    const QList<std::shared_ptr<const MapFleetTreeNode>>& roots() const { return m_roots; }
    /// The node of any level with that key, or null.
    const MapFleetTreeNode* nodeForKey(const QString& key) const;

private:
    QList<std::shared_ptr<const MapFleetTreeNode>> m_roots;
    QHash<QString, const MapFleetTreeNode*> m_index;
};

/// Where a record places its asset by its own fields: the entity ids (as text and as numbers,
/// 0 for none) and names, and the hash of its asset id; read once per record.
struct MapAssetPlacement
{
    std::optional<QString> siteId;
    std::optional<QString> customerId;
    std::optional<QString> clientId;
    std::optional<QString> clientName;
    std::optional<QString> customerName;
    std::optional<QString> siteName;
    qint32 siteNumber = 0;
    qint32 customerNumber = 0;
    qint32 clientNumber = 0;
    std::size_t idHash = 0;
};

const MapAssetPlacement& mapAssetPlacement(const LiveMapAsset& asset);

/// The site, customer and client an asset's placement falls under in the tree: its own ids,
/// else the site's customer and the customer's client from the metadata's "sites" and
/// "customers", else `loadedClientId` (a valid id or none) for the client.
struct MapFleetTreeBranch
{
    const Json* site = nullptr;
    const Json* customer = nullptr;
    std::optional<QString> customerId;
    std::optional<QString> clientId;

    MapFleetTreeBranch(const MapAssetPlacement& fields, const Json* sites, const Json* customers,
                       const std::optional<QString>& loadedClientId);
    QString clientKey() const;
    QString customerKey() const;
    QString siteKey(const std::optional<QString>& siteId) const;
};

namespace map_fleet_metadata {

/// An entity id: an integer or a text matching "^[1-9][0-9]{0,9}$" up to 2147483647, as text.
std::optional<QString> id(const Json* value);
/// The map entry of `collection` (a map) under `id`, or null.
const Json* entry(const Json* collection, const std::optional<QString>& id);
/// A text that is not blank, trimmed.
std::optional<QString> text(const Json* value);

} // namespace map_fleet_metadata

} // namespace vantorel
