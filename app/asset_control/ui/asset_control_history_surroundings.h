#pragma once

#include "asset_control/asset_control_models.h"

#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace vantorel {

class AssetControlWorkspace;

namespace achistory {

/// The asset of `id` as the workspace holds it: its open detail, else its row in the page.
std::optional<AssetControlAsset> listedAsset(const AssetControlWorkspace* workspace, const QString& id);

/// Calls `moved` on `receiver` whenever the workspace's selection, status or lifecycle changes,
/// which is all the history views follow of it.
void followWorkspace(AssetControlWorkspace* workspace, QObject* receiver, const std::function<void()>& moved);

} // namespace achistory

} // namespace vantorel
