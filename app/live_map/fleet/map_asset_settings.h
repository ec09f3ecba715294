#pragma once

#include "asset_control/asset_control_models.h"
#include "live_map/fleet/map_category_assignment.h"

#include <QCoro/QCoroTask>

#include <QString>

#include <optional>

namespace vantorel {

/// Whether the user may open an asset's settings page, from asset control's own list of the
/// asset's pages.
class MapAssetSettings
{
public:
    /// The asset's verified "settings" action, or none when asset control lists none for this
    /// user. Fails with AssetControlException; checks after every wait that the menu that
    /// asked is still current, and closes the client it made on every way out.
    static QCoro::Task<std::optional<AssetControlAction>>
    loadAction(QString assetId, AssetControlRepositoryFactory createRepository, MapAssignmentCurrent isCurrent);
};

} // namespace vantorel
