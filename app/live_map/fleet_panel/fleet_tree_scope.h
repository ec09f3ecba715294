#pragma once

#include "live_map/client/live_map_asset.h"
#include "live_map/fleet/map_fleet_tree.h"

#include <QList>
#include <QString>

#include <optional>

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

} // namespace vantorel
