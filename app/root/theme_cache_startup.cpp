/*
 * Runs two detached coroutines that each wait for a cached value and apply it to the target,
 * leaving the target as it was when there is nothing usable.
 */
#include "root/theme_cache_startup.h"

#include <QFileInfo>
#include <QPointer>

namespace vantorel {

namespace {

// Detached steps: the source travels as a parameter so it lives in the coroutine frame.
QCoro::Task<> applyCachedWallpaper(std::shared_ptr<ThemeCacheSource> source, QPointer<PlatformWallpaperValue> target)
{
    auto read = source->cachedWallpaper();
    const std::optional<QString> file = co_await read;
    // The target may have been destroyed during the wait, and the stored path may no longer name a
    // file.
    if (!target || !file || file->isEmpty() || !QFileInfo(*file).isFile())
        co_return;
    target->set(*file);
}

QCoro::Task<> applyCachedTheme(std::shared_ptr<ThemeCacheSource> source, QPointer<PlatformThemeValue> target)
{
    auto read = source->cachedTheme();
    const std::optional<VNTheme> theme = co_await read;
    if (!target || !theme)
        co_return;
    target->set(*theme);
}

} // namespace

void startThemeCacheReads(std::shared_ptr<ThemeCacheSource> source, PlatformWallpaperValue& wallpaper,
                          PlatformThemeValue& theme)
{
    if (!source)
        return;
    // QCoro tasks start at once and keep running after the returned task object is dropped.
    applyCachedWallpaper(source, &wallpaper);
    applyCachedTheme(source, &theme);
}

} // namespace vantorel
