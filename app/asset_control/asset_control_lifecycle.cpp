/*
 * Maps the last reported lifecycle state to a foreground flag; no report counts as foreground, an
 * unlisted value as background.
 */
#include "asset_control/asset_control_lifecycle.h"

namespace vantorel {

bool assetControlForeground(std::optional<AppLifecycle::State> state)
{
    if (!state)
        return true;
    switch (*state) {
    case AppLifecycle::State::resumed:
    case AppLifecycle::State::inactive:
        return true;
    case AppLifecycle::State::hidden:
    case AppLifecycle::State::paused:
        return false;
    }
    return false;
}

} // namespace vantorel
