#include "live_map/client/panel_load.h"

#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_asset.h"

namespace vantorel {

bool PanelInputs::update(std::optional<PanelInputs>& inputs, LiveMapApi* api, const LiveMapAsset& asset,
                         std::optional<QString> websiteUserId)
{
    if (inputs && inputs->api == api && inputs->asset.assetId() == asset.assetId()
        && inputs->asset.clientId() == asset.clientId() && inputs->websiteUserId == websiteUserId) {
        inputs->asset = asset;
        return false;
    }
    inputs = PanelInputs{api, asset, std::move(websiteUserId)};
    return true;
}

} // namespace vantorel
