#include "webview/webview_tab.h"

namespace vantorel {

WebviewTabKind WebviewTab::kind() const
{
    if (isNativeMap)
        return WebviewTabKind::Map;
    if (nativeMaintenance)
        return WebviewTabKind::Maintenance;
    if (nativeAssetControl)
        return WebviewTabKind::AssetControl;
    if (nativePrestart)
        return WebviewTabKind::Prestart;
    if (nativeHistory)
        return WebviewTabKind::History;
    if (nativeMapRequest)
        return WebviewTabKind::Map;
    return WebviewTabKind::Web;
}

} // namespace vantorel
