#pragma once

#include "prestart/ui/prestart_theme.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace vantorel {

/// What the application entry reads at start: the platform's last wallpaper and theme as the
/// device kept them. Neither read fails; an absent or unreadable value is nothing.
class ThemeCacheSource
{
public:
    virtual ~ThemeCacheSource() = default;
    /// The stored wallpaper file when it exists.
    virtual QCoro::Task<std::optional<QString>> cachedWallpaper() = 0;
    virtual QCoro::Task<std::optional<VNTheme>> cachedTheme() = 0;
};

/// Starts both reads and returns at once; each result is applied to its process-wide value
/// when it arrives, so the app is shown first and restyles in place.
void startThemeCacheReads(std::shared_ptr<ThemeCacheSource> source,
                          PlatformWallpaperValue& wallpaper = platformWallpaper(),
                          PlatformThemeValue& theme = platformTheme());

} // namespace vantorel
