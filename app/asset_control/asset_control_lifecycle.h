#pragma once

#include "platform/app_lifecycle.h"

#include <optional>

namespace vantorel {

/// Whether asset control counts the app as in the foreground, which decides whether its
/// workspace and history panel poll, follow the change feed and save settings: before the
/// first lifecycle report, while resumed and while inactive (the window is still on screen);
/// not while hidden or paused.
bool assetControlForeground(std::optional<AppLifecycle::State> state);

} // namespace vantorel
