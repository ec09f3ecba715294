#pragma once

#include "core/json.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/fleet/map_fleet_tree.h"

#include <QList>
#include <QString>

#include <optional>
#include <unordered_map>
#include <vector>

namespace vantorel {

/// The context a tree node is chosen in: the account namespace, whether the favourites scope
/// shows, whether all clients show and the selected client, joined by "|" ("null" for none). A
/// node chosen in one context applies only while that context holds.
QString fleetTreeContext(const std::optional<QString>& accountNamespace, bool favouritesScope, bool allClients,
                         const std::optional<QString>& selectedClientId);

/// The assets of `assets` under the node `key` of `tree`, in list order; none when the tree has
/// no such node.
QList<LiveMapAsset> fleetAssetsInTreeNode(const QList<LiveMapAsset>& assets, const MapFleetTree& tree,
                                          const QString& key);

/// fleetAssetsInTreeNode() over the tree of `assets` built with `metadata` and
/// `loadedClientId`, without building the tree: an asset is under a node when the key of the
/// site node it falls under is the node's key or lies below it. The last answer is kept: given
/// again while the same records, key, metadata and client are asked for, and its places reused
/// while only the live location and status of records in the same places moved. A record whose
/// ids or names changed in its place is placed again alone while no asset id comes twice.
class FleetTreeScope
{
public:
    QList<LiveMapAsset> assetsIn(const QList<LiveMapAsset>& assets, const QString& key, const Json* metadata,
                                 const std::optional<QString>& loadedClientId);
    /// Whether the last assetsIn() gave the kept answer.
    bool lastKept() const { return m_lastKept; }
    /// Whether the last assetsIn() placed the assets afresh.
    bool lastPlaced() const { return m_lastPlaced; }
    /// How many records the last assetsIn() placed again alone.
    qsizetype lastReplaced() const { return m_lastReplaced; }

private:
    // Records with the same ids fall under the same site node.
    struct Ids
    {
        qint32 site, customer, client;
        bool operator==(const Ids&) const = default;
    };
    struct IdsHash
    {
        std::size_t operator()(const Ids& ids) const noexcept;
    };

    bool sameInputs(const QString& key, const Json* metadata, const std::optional<QString>& loadedClientId) const;
    void place(const QList<LiveMapAsset>& assets);
    /// Whether an asset placed as `fields` falls under the node, read once per ids.
    bool under(const MapAssetPlacement& fields);
    /// The assets at the places inside.
    QList<LiveMapAsset> collect(const QList<LiveMapAsset>& assets);

    /// Held, so that its records stay as they were.
    QList<LiveMapAsset> m_assets;
    QString m_key;
    std::optional<Json> m_metadata;
    std::optional<QString> m_loadedClientId;
    /// By place in m_assets: under the node.
    std::vector<bool> m_inside;
    QList<LiveMapAsset> m_scoped;
    QList<LiveMapAsset> m_built[2];
    int m_nextBuilt = 0;
    bool m_filled = false;
    bool m_lastKept = false;
    bool m_lastPlaced = false;
    qsizetype m_lastReplaced = 0;
    /// Whether an asset id came twice in m_assets.
    bool m_repeatedIds = false;
    /// For the kept key, metadata and client.
    std::unordered_map<Ids, bool, IdsHash> m_under;
};

} // namespace vantorel
