/*
 * Finds an asset in what a workspace already holds, and passes the workspace's changes on to a
 * receiver.
 */
#include "asset_control/ui/asset_control_history_surroundings.h"

#include "asset_control/asset_control_workspace.h"

namespace vantorel::achistory {

std::optional<AssetControlAsset> listedAsset(const AssetControlWorkspace* workspace, const QString& id)
{
    if (!workspace || id.isEmpty())
        return std::nullopt;
    // The open detail is tried first, so it wins when the page lists the same id too.
    if (const auto& detail = workspace->detail(); detail && detail->item.id == id)
        return detail->item;
    if (const auto& page = workspace->page())
        for (const AssetControlAsset& asset : page->items)
            if (asset.id == id)
                return asset;
    return std::nullopt;
}

void followWorkspace(AssetControlWorkspace* workspace, QObject* receiver, const std::function<void()>& moved)
{
    if (!workspace)
        return;
    // The lambda holds its own copy of `moved`, so the caller's function object may go away after
    // this call.
    workspace->onChanges(receiver,
                         {&AssetControlWorkspace::selectionChanged, &AssetControlWorkspace::statusChanged,
                          &AssetControlWorkspace::lifecycleChanged},
                         [moved](quint32) { moved(); });
}

} // namespace vantorel::achistory
