#pragma once

#include "core/clock.h"
#include "prestart/ui/prestart_theme.h"

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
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
    static constexpr const char* partFile = "wallpaper.img.part";
    /// A wallpaper larger than this is not kept; its download stops once it goes past.
    static constexpr qint64 maxWallpaperBytes = 20 * 1024 * 1024;
    /// The whole download, head and body, must finish within this.
    static constexpr std::chrono::milliseconds downloadTimeout{20000};

    /// Gives the documents directory; `network` downloads wallpapers and `clock` times them
    /// (neither owned).
    WallpaperCache(std::function<QCoro::Task<QString>()> documentsDirectory, QNetworkAccessManager& network,
                   Clock& clock = Clock::system());

    /// The stored wallpaper file when it exists; never fails.
    QCoro::Task<std::optional<QString>> cached();
    /// The stored theme ("dark", "glass", anything else light), or none when missing or
    /// unreadable; never fails.
    QCoro::Task<std::optional<VNTheme>> cachedTheme();
    /// Stores the theme name for the next start.
    QCoro::Task<> rememberTheme(VNTheme theme);
    /// The wallpaper of `address` on disk: the kept file when it came from the same address,
    /// else a fresh download from the platform's https origin that replaces the kept file once
    /// it is whole and an image. When that cannot be had, the kept file, or none; never fails.
    /// Calls run one after another, so the last one's image and address are what stays.
    QCoro::Task<std::optional<QString>> ensure(QUrl address);

private:
    QCoro::Task<QString> folder();
    QCoro::Task<std::optional<QString>> download(QUrl address, QString dir);

    std::function<QCoro::Task<QString>()> m_documentsDirectory;
    QNetworkAccessManager& m_network;
    Clock& m_clock;
};

} // namespace vantorel
