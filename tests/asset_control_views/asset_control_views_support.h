#pragma once

// What the views tests share: the simulator rig's wait and ready client, a workspace that is
// given nothing to load, and the assets' titles.

#include "../asset_control/asset_control_client_rig.h"

#include "asset_control/asset_control_workspace.h"
#include "asset_control/ui/asset_control_asset_marks.h"
#include "core/clock.h"

#include <memory>
#include <optional>

namespace vantorel::testing {

/// A workspace without a repository, on the system clock: what the views show before a load.
inline std::unique_ptr<AssetControlWorkspace> idleWorkspace(std::optional<QString> asset = std::nullopt)
{
    AssetControlWorkspaceInputs in;
    in.initialAssetId = std::move(asset);
    in.clock = &Clock::system();
    return std::make_unique<AssetControlWorkspace>(std::move(in));
}

/// The assets' titles as the cards show them, in order.
inline QStringList titlesOf(const QList<AssetControlAsset>& assets)
{
    QStringList titles;
    for (const AssetControlAsset& asset : assets)
        titles.append(acmarks::title(asset));
    return titles;
}

} // namespace vantorel::testing
