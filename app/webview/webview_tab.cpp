#include "webview/webview_tab.h"

namespace vantorel {

QString webviewTabKindIcon(WebviewTabKind kind)
{
    switch (kind) {
    case WebviewTabKind::Map:
        return QStringLiteral("map_outlined");
    case WebviewTabKind::History:
        return QStringLiteral("history");
    case WebviewTabKind::Prestart:
        return QStringLiteral("fact_check_outlined");
    case WebviewTabKind::Maintenance:
        return QStringLiteral("build_circle_outlined");
    case WebviewTabKind::AssetControl:
        return QStringLiteral("precision_manufacturing_outlined");
    case WebviewTabKind::Web:
        break;
    }
    return {};
}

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
