#pragma once

#include "core/json.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/fleet/map_fleet_tree.h"

#include <QList>
#include <QString>

#include <optional>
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
/// while only the live location and status of records in the same places moved.
class FleetTreeScope
{
public:
    QList<LiveMapAsset> assetsIn(const QList<LiveMapAsset>& assets, const QString& key, const Json* metadata,
                                 const std::optional<QString>& loadedClientId);
    /// Whether the last assetsIn() gave the kept answer.
    bool lastKept() const { return m_lastKept; }
    /// Whether the last assetsIn() placed the assets afresh.
    bool lastPlaced() const { return m_lastPlaced; }

private:
    bool sameInputs(const QString& key, const Json* metadata, const std::optional<QString>& loadedClientId) const;
    void place(const QList<LiveMapAsset>& assets, const Json* metadata, const std::optional<QString>& loadedClientId);

    /// Held, so that its records stay as they were.
    QList<LiveMapAsset> m_assets;
    QString m_key;
    std::optional<Json> m_metadata;
    std::optional<QString> m_loadedClientId;
    /// By place in m_assets: under the node.
    std::vector<bool> m_inside;
    QList<LiveMapAsset> m_scoped;
    bool m_filled = false;
    bool m_lastKept = false;
    bool m_lastPlaced = false;
};

} // namespace vantorel
