// The native areas of the app, registered in one place.
#include "asset_control/asset_control_access.h"
#include "asset_control/asset_control_tab_request.h"
#include "desktop/native_areas.h"
#include "maintenance/maintenance_access.h"
#include "maintenance/maintenance_tab_request.h"

namespace vantorel {

namespace {

// Parses the JSON into the area's own request type and serialises it again, so callers get the
// form that type writes. With no JSON, a default-constructed request is serialised. Nothing is
// caught here, so a parse failure reaches the caller.
template <typename Request>
Json readRequest(const std::optional<Json>& json)
{
    return (json ? Request::fromJson(*json) : Request{}).toJson();
}

// Takes the request as JSON and parses it afresh, which lets areas with different request types
// share one callback signature. JSON that the request type rejects fails here too.
template <typename Request>
QString titleOf(const Json& request)
{
    return Request::fromJson(request).title();
}

NativeAreas registered()
{
    NativeAreas areas;

    NativeArea assetControl{QStringLiteral("assetControl"), readRequest<NativeAssetControlTabRequest>,
                            nativeAssetControlRolloutAllowed};
    // Spelt differently from the kind, `asset_control` against `assetControl`, so the two strings
    // are not interchangeable. Maintenance leaves this field at its default.
    assetControl.requestMember = QStringLiteral("asset_control");
    assetControl.title = titleOf<NativeAssetControlTabRequest>;
    assetControl.tabIcon = QStringLiteral("precision_manufacturing_outlined");
    assetControl.platformPath = QStringLiteral("/asset-control-2/");
    assetControl.button = {QStringLiteral("workspace-open-asset-control"), QStringLiteral("settings"),
                           QStringLiteral("Open native Asset Control")};
    assetControl.card = {QStringLiteral("launcher-option-asset-control"), QStringLiteral("Asset Control"),
                         QStringLiteral("Browse your fleet and asset details"),
                         QStringLiteral("precision_manufacturing")};
    // The description is moved away here, so every field must be set before this call.
    areas.add(std::move(assetControl));

    NativeArea maintenance{QStringLiteral("maintenance"), readRequest<NativeMaintenanceTabRequest>,
                           canUseNativeMaintenance};
    maintenance.title = titleOf<NativeMaintenanceTabRequest>;
    maintenance.tabIcon = QStringLiteral("build_circle_outlined");
    maintenance.platformPath = QStringLiteral("/service-reminders/");
    maintenance.assistantAgent = QStringLiteral("maintenance");
    maintenance.button = {QStringLiteral("workspace-open-maintenance"), QStringLiteral("build"),
                          QStringLiteral("Open native maintenance")};
    maintenance.card = {QStringLiteral("launcher-option-maintenance"), QStringLiteral("Maintenance"),
                        QStringLiteral("Work orders, parts and servicing"), QStringLiteral("build_circle")};
    areas.add(std::move(maintenance));
    return areas;
}

} // namespace

const NativeAreas& standardNativeAreas()
{
    // Built on the first call and shared by all later ones; the returned reference stays valid
    // until static objects are destroyed at exit.
    static const NativeAreas areas = registered();
    return areas;
}

} // namespace vantorel
