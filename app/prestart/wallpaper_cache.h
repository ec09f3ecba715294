#pragma once

#include "prestart/ui/prestart_theme.h"

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace vantorel {

/// Keeps the platform's theme name and wallpaper image on the device, in the folder
/// "prestart_theme" under the documents directory, so the next start can show them at once.
class WallpaperCache
{
public:
    static constexpr const char* folderName = "prestart_theme";
    static constexpr const char* wallpaperFile = "wallpaper.img";
    static constexpr const char* sourceFile = "wallpaper.url";
    static constexpr const char* themeFile = "theme.name";
    /// A wallpaper larger than this is not kept.
    static constexpr qint64 maxWallpaperBytes = 32 * 1024 * 1024;

    /// Gives the documents directory; `network` downloads wallpapers (not owned).
    WallpaperCache(std::function<QCoro::Task<QString>()> documentsDirectory, QNetworkAccessManager& network);

    /// The stored wallpaper file when it exists; never fails.
    QCoro::Task<std::optional<QString>> cached();
    /// The stored theme ("dark", "glass", anything else light), or none when missing or
    /// unreadable; never fails.
    QCoro::Task<std::optional<VNTheme>> cachedTheme();
    /// Stores the theme name for the next start.
    QCoro::Task<> rememberTheme(VNTheme theme);
    /// The wallpaper of `address` on disk: the kept file when it came from the same address,
    /// else a fresh download (https only). None when it cannot be had; never fails.
    QCoro::Task<std::optional<QString>> ensure(QUrl address);

private:
    QCoro::Task<QString> folder();

    std::function<QCoro::Task<QString>()> m_documentsDirectory;
    QNetworkAccessManager& m_network;
};

} // namespace vantorel
