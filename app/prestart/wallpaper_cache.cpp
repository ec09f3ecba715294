/*
 * Stores the platform's wallpaper and theme name in one folder and reads them back at a later
 * start. ensure() queues download(), which answers from disk when the marker file names the same
 * address, and otherwise streams the image into a part file, checks it and renames it over the
 * kept one. The marker ties the kept image to its address, so the two must change in a fixed
 * order.
 */
#include "prestart/wallpaper_cache.h"

#include "config.h"
#include "core/private_files.h"
#include "core/serial_chain.h"
#include "transport/http_exchange.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vantorel {

namespace {

std::optional<QByteArray> readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(4096);
}

bool isReadableImage(const QString& path)
{
    // The format is told from the content, as the part file's name has no image suffix. The image
    // is really decoded, not just recognised by its header.
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return !reader.read().isNull();
}

// The cache tells which wallpaper and theme this user's platform shows: its owner's alone.
constexpr QFileDevice::Permissions ownerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// QSaveFile writes to a temporary file and replaces the target on commit, so a reader finds the
// old content or the new, never half. A failed write makes commit() return false, which is why
// write() is not checked itself. Permissions are set before any content goes in.
bool writeAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(ownerOnlyFile))
        return false;
    file.write(bytes);
    return file.commit();
}

// Earlier versions left the folder and its files open to other users.
void narrowKeptFiles(const QString& dir)
{
    private_files::restrictFolder(dir);
    for (const char* name : {WallpaperCache::wallpaperFile, WallpaperCache::sourceFile, WallpaperCache::themeFile})
        private_files::restrictFile(QDir(dir).filePath(QString::fromLatin1(name)));
}

bool makeCacheFolder(const QString& dir)
{
    // The documents folder is the user's own to share: only the cache's folder is narrowed.
    QDir().mkpath(QFileInfo(dir).path());
    if (!private_files::ensureFolder(dir))
        return false;
    narrowKeptFiles(dir);
    return true;
}

} // namespace

WallpaperCache::WallpaperCache(std::function<QCoro::Task<QString>()> documentsDirectory, QNetworkAccessManager& network,
                               Clock& clock)
    : m_documentsDirectory(std::move(documentsDirectory))
    , m_network(network)
    , m_clock(clock)
{ }

QCoro::Task<QString> WallpaperCache::folder()
{
    const QString documents = co_await m_documentsDirectory();
    co_return QDir(documents).filePath(QString::fromLatin1(folderName));
}

QCoro::Task<std::optional<QString>> WallpaperCache::cached()
{
    try {
        const QString dir = co_await folder();
        narrowKeptFiles(dir);
        const QString path = QDir(dir).filePath(QString::fromLatin1(wallpaperFile));
        // An empty file counts as no wallpaper; the image is not decoded here.
        if (QFileInfo(path).isFile() && QFileInfo(path).size() > 0)
            co_return path;
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<VNTheme>> WallpaperCache::cachedTheme()
{
    try {
        const QString dir = co_await folder();
        narrowKeptFiles(dir);
        const std::optional<QByteArray> name = readSmallFile(QDir(dir).filePath(QString::fromLatin1(themeFile)));
        if (!name)
            co_return std::nullopt;
        // Trimming lets "dark" with a trailing newline still match. An empty file gives light,
        // whereas a missing one gives none.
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

// Unlike the reading methods, this lets an exception from the documents directory reach the
// awaiter. When the folder cannot be made, nothing is stored.
QCoro::Task<> WallpaperCache::rememberTheme(VNTheme theme)
{
    const QString dir = co_await folder();
    if (!makeCacheFolder(dir))
        co_return;
    writeAtomically(QDir(dir).filePath(QString::fromLatin1(themeFile)), vnThemeName(theme).toUtf8());
}

QCoro::Task<std::optional<QString>> WallpaperCache::ensure(QUrl address)
{
    QString dir;
    try {
        dir = co_await folder();
    } catch (...) {
        co_return std::nullopt;
    }
    // One download at a time per file, whichever cache asks: they share the part file.
    static SerialChain downloads;
    // The queued step keeps a pointer to this cache, so the cache must outlive it; address and
    // folder are copied.
    auto step = downloads.run(QDir(dir).filePath(QString::fromLatin1(wallpaperFile)),
                              [this, address, dir] { return download(address, dir); });
    co_return co_await step;
}

// The parameters are taken by value because the coroutine uses them after it has been suspended.
QCoro::Task<std::optional<QString>> WallpaperCache::download(QUrl address, QString dir)
{
    const QString target = QDir(dir).filePath(QString::fromLatin1(wallpaperFile));
    const QString marker = QDir(dir).filePath(QString::fromLatin1(sourceFile));
    const QString part = QDir(dir).filePath(QString::fromLatin1(partFile));
    // Looks at the disk anew at each call, so every early exit answers with what is there at that
    // moment.
    const auto previous = [target]() -> std::optional<QString> {
        if (QFileInfo(target).isFile() && QFileInfo(target).size() > 0)
            return target;
        return std::nullopt;
    };
    // Pages report the address; only the platform itself may fill the cache.
    if (!VantorelConfig::isPlatformUrl(address) || address.host().isEmpty())
        co_return previous();
    const QString source = address.toString(QUrl::FullyEncoded);
    try {
        if (!makeCacheFolder(dir))
            co_return previous();
        const std::optional<QByteArray> kept = readSmallFile(marker);
        // A match needs both the same encoded address and a non-empty image; a missing marker
        // leads to a download.
        if (kept && QString::fromUtf8(*kept) == source && previous())
            co_return previous();

        QNetworkRequest request(address);
        request.setSslConfiguration(VantorelConfig::sslConfiguration());
        // A redirect is not followed: the image must come from the reported address itself.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // The request neither sends cookies from the shared jar nor stores any from the reply.
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        // One deadline covers head and body: if the head takes 5000 of the 20000 ms, the chunks
        // share the remaining 15000. The remainder is held at zero once the deadline has passed.
        const qint64 deadline = m_clock.monotonicMs() + downloadTimeout.count();
        Clock& clock = m_clock;
        const auto left = [&clock, deadline] {
            return std::chrono::milliseconds(std::max<qint64>(0, deadline - clock.monotonicMs()));
        };
        HttpExchange exchange(m_network.get(request), clock, std::nullopt, downloadTimeout);
        auto head = exchange.waitForHead();
        // Only 200 is accepted, so a redirect ends here with the kept file.
        if (!co_await head || exchange.statusCode() != 200)
            co_return previous();
        bool lengthKnown = false;
        const qint64 announced = exchange.header("content-length").toLongLong(&lengthKnown);
        // Spares a download already announced as too large. Exactly 20971520 bytes still passes,
        // and without a usable length the running total below sets the limit.
        if (lengthKnown && announced > maxWallpaperBytes)
            co_return previous();

        // Stream into the part file so a large image never sits in memory and the kept one
        // stays whole until the new one is known good.
        QFile::remove(part);
        QFile out(part);
        const auto abandon = [&out, &part, &previous] {
            out.close();
            QFile::remove(part);
            return previous();
        };
        // The permissions apply when the file is created, which the removal above ensures.
        // Unbuffered writes let a full disk show at the write itself.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered, ownerOnlyFile))
            co_return abandon();
        qint64 written = 0;
        for (;;) {
            if (left().count() == 0) {
                exchange.abort(HttpExchange::Failure::timedOut);
                co_return abandon();
            }
            auto next = exchange.nextChunk(left());
            // No chunk means the body ended, whether complete or broken off; failure() tells which
            // after the loop.
            const std::optional<QByteArray> chunk = co_await next;
            if (!chunk)
                break;
            written += chunk->size();
            // Counted before writing, so the part file never grows past the limit.
            if (written > maxWallpaperBytes) {
                exchange.abort(HttpExchange::Failure::aborted);
                co_return abandon();
            }
            if (out.write(*chunk) != chunk->size())
                co_return abandon();
        }
        if (exchange.failure() != HttpExchange::Failure::none || written == 0 || !out.flush())
            co_return abandon();
        out.close();
        if (out.error() != QFileDevice::NoError || !isReadableImage(part))
            co_return abandon();

        // The marker goes first: an image whose address is not written is fetched again,
        // never answered for the wrong address.
        QFile::remove(marker);
        std::error_code renamed;
        // This rename replaces an existing target, which QFile::rename refuses to do. If it fails,
        // the old image stays without a marker and the next call downloads again.
        std::filesystem::rename(QFile::encodeName(part).toStdString(), QFile::encodeName(target).toStdString(),
                                renamed);
        if (renamed)
            co_return abandon();
        // The result is not needed: without a marker the new image is still returned now and
        // merely fetched again next time.
        writeAtomically(marker, source.toUtf8());
        co_return std::optional<QString>(target);
    } catch (...) {
    }
    // Reached only after an exception: the part file goes and the kept image is the answer.
    QFile::remove(part);
    co_return previous();
}

} // namespace vantorel
