/*
 * Works out what kind of content a tab holds from which of its native fields are set, and maps
 * that kind to an icon name.
 */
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
    case WebviewTabKind::NativeArea:
    case WebviewTabKind::Web:
        break;
    }
    return {};
}

WebviewTabKind WebviewTab::kind() const
{
    if (isNativeMap)
        return WebviewTabKind::Map;
    if (nativeArea)
        return WebviewTabKind::NativeArea;
    if (nativePrestart)
        return WebviewTabKind::Prestart;
    if (nativeHistory)
        return WebviewTabKind::History;
    // Tested last, so a tab holding other native content is reported as that, even with a map
    // request set.
    if (nativeMapRequest)
        return WebviewTabKind::Map;
    return WebviewTabKind::Web;
}

} // namespace vantorel
