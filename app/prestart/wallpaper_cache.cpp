#include "prestart/wallpaper_cache.h"

#include "config.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>

#include <QCoro/QCoroNetworkReply>

namespace vantorel {

namespace {

std::optional<QByteArray> readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(4096);
}

bool writeAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

} // namespace

WallpaperCache::WallpaperCache(std::function<QCoro::Task<QString>()> documentsDirectory, QNetworkAccessManager& network)
    : m_documentsDirectory(std::move(documentsDirectory))
    , m_network(network)
{
}

QCoro::Task<QString> WallpaperCache::folder()
{
    const QString documents = co_await m_documentsDirectory();
    co_return QDir(documents).filePath(QString::fromLatin1(folderName));
}

QCoro::Task<std::optional<QString>> WallpaperCache::cached()
{
    try {
        const QString path = QDir(co_await folder()).filePath(QString::fromLatin1(wallpaperFile));
        if (QFileInfo(path).isFile() && QFileInfo(path).size() > 0)
            co_return path;
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<VNTheme>> WallpaperCache::cachedTheme()
{
    try {
        const std::optional<QByteArray> name =
            readSmallFile(QDir(co_await folder()).filePath(QString::fromLatin1(themeFile)));
        if (!name)
            co_return std::nullopt;
        const QString text = QString::fromUtf8(*name).trimmed();
        if (text == QLatin1String("dark"))
            co_return VNTheme::dark;
        if (text == QLatin1String("glass"))
            co_return VNTheme::glass;
        co_return VNTheme::light;
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<> WallpaperCache::rememberTheme(VNTheme theme)
{
    const QString dir = co_await folder();
    QDir().mkpath(dir);
    writeAtomically(QDir(dir).filePath(QString::fromLatin1(themeFile)), vnThemeName(theme).toUtf8());
}

QCoro::Task<std::optional<QString>> WallpaperCache::ensure(QUrl address)
{
    if (!address.isValid() || address.scheme() != QLatin1String("https") || address.host().isEmpty())
        co_return std::nullopt;
    try {
        const QString dir = co_await folder();
        QDir().mkpath(dir);
        const QString target = QDir(dir).filePath(QString::fromLatin1(wallpaperFile));
        const QString marker = QDir(dir).filePath(QString::fromLatin1(sourceFile));
        const std::optional<QByteArray> source = readSmallFile(marker);
        if (source && QString::fromUtf8(*source) == address.toString(QUrl::FullyEncoded) && QFileInfo(target).isFile())
            co_return target;

        QNetworkRequest request(address);
        request.setSslConfiguration(VantorelConfig::sslConfiguration());
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setTransferTimeout(30000);
        QNetworkReply* reply = m_network.get(request);
        QPointer<QNetworkReply> guard(reply);
        co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(60000));
        if (!guard)
            co_return std::nullopt;
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status != 200)
            co_return std::nullopt;
        const QByteArray bytes = reply->read(maxWallpaperBytes + 1);
        if (bytes.isEmpty() || bytes.size() > maxWallpaperBytes)
            co_return std::nullopt;
        // The part file replaces the kept image in one step, so a reader never sees half a file.
        const QString part = target + QStringLiteral(".part");
        QFile::remove(part);
        QFile out(part);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush()) {
            out.close();
            QFile::remove(part);
            co_return std::nullopt;
        }
        out.close();
        QFile::remove(target);
        if (!QFile::rename(part, target)) {
            QFile::remove(part);
            co_return std::nullopt;
        }
        writeAtomically(marker, address.toString(QUrl::FullyEncoded).toUtf8());
        co_return target;
    } catch (...) {
    }
    co_return std::nullopt;
}

} // namespace vantorel
