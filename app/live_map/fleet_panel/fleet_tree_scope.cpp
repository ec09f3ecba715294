#include "live_map/fleet_panel/fleet_tree_scope.h"

namespace vantorel {

namespace {

QString orNull(const std::optional<QString>& text)
{
    return text.value_or(QStringLiteral("null"));
}

QString flag(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

QString fleetTreeContext(const std::optional<QString>& accountNamespace, bool favouritesScope, bool allClients,
                         const std::optional<QString>& selectedClientId)
{
    return QStringList{orNull(accountNamespace), flag(favouritesScope), flag(allClients), orNull(selectedClientId)}
        .join(u'|');
}

QList<LiveMapAsset> fleetAssetsInTreeNode(const QList<LiveMapAsset>& assets, const MapFleetTree& tree,
                                          const QString& key)
{
    const MapFleetTreeNode* node = tree.nodeForKey(key);
    if (!node)
        return {};
    QList<LiveMapAsset> out;
    for (const LiveMapAsset& asset : assets) {
        if (node->containsAsset(asset.assetId()))
            out.append(asset);
    }
    return out;
}

} // namespace vantorel
