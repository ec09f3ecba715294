#include "webview/navigation/desktop_native_sidebar.h"

#include <algorithm>
#include <cmath>

namespace vantorel::workspace_native_sidebar_layout {

WorkspaceNativeSidebarGeometry compute(double availableWidth, bool open, bool overlayWhenNarrow, double width)
{
    const double w = std::isfinite(availableWidth) && availableWidth > 0 ? availableWidth : 0;
    if (!open || w == 0)
        return {};
    const bool wide = w >= wideWidth;
    const bool docked = !overlayWhenNarrow || wide;
    // A wide window keeps room for the content; a narrow one leaves a strip to tap beside.
    const double cap = std::max(w - (wide ? 360.0 : 48.0), 180.0);
    const double sidebarWidth = std::min({w, cap, width});
    return {true, docked, sidebarWidth, docked ? sidebarWidth : 0};
}

} // namespace vantorel::workspace_native_sidebar_layout
