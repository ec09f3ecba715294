// The native areas of the app, registered in one place.
#include "asset_control/asset_control_access.h"
#include "boot/native_areas.h"
#include "desktop/native_tab_requests.h"
#include "maintenance/maintenance_access.h"

namespace vantorel {

namespace {

template <typename Request>
Json readRequest(const std::optional<Json>& json)
{
    return (json ? Request::fromJson(*json) : Request{}).toJson();
}

NativeAreas registered()
{
    NativeAreas areas;
    areas.add(NativeArea{QStringLiteral("assetControl"), readRequest<NativeAssetControlTabRequest>,
                         nativeAssetControlRolloutAllowed});
    areas.add(
        NativeArea{QStringLiteral("maintenance"), readRequest<NativeMaintenanceTabRequest>, canUseNativeMaintenance});
    return areas;
}

} // namespace

const NativeAreas& standardNativeAreas()
{
    static const NativeAreas areas = registered();
    return areas;
}

} // namespace vantorel
