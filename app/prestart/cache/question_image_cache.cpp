#include "prestart/cache/question_image_cache.h"

#include "config.h"
#include "core/digest.h"
#include "core/pool_task.h"
#include "core/private_files.h"
#include "transport/http_exchange.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel {

namespace {

constexpr QFileDevice::Permissions questionImageFileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

bool questionImageAddressUsable(const QUrl& uri)
{
    const QString scheme = uri.scheme();
    return uri.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")) &&
           !uri.host().isEmpty() && uri.userInfo().isEmpty();
}

void touchQuestionImage(const QString& path, qint64 nowMs)
{
    QFile file(path);
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC), QFileDevice::FileModificationTime);
}

// A name the cache writes: 64 lower-case hexadecimal digits, ".img", then ".part" while downloading.
bool isQuestionImageFileName(std::string_view name)
{
    constexpr std::string_view image = ".img";
    constexpr std::string_view part = ".img.part";
    constexpr size_t digits = 64;
    if (name.size() != digits + image.size() && name.size() != digits + part.size())
        return false;
    for (const char c : name.substr(0, digits)) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    const std::string_view rest = name.substr(digits);
    return rest == image || rest == part;
}

// False only when the folder cannot be listed. A folder holds thousands of images: one stat per
// name the cache wrote and one unlink per stale file, nothing more per entry.
bool pruneQuestionImages(const QString& dir, qint64 nowMs)
{
    DIR* listing = ::opendir(QFile::encodeName(dir).constData());
    if (!listing)
        return false;
    const int folder = ::dirfd(listing);
    const qint64 partMs = std::chrono::milliseconds(QuestionImageCache::partLifetime).count();
    const qint64 imageMs = std::chrono::milliseconds(QuestionImageCache::imageLifetime).count();
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (!isQuestionImageFileName(name))
            continue;
        struct stat facts;
        // A link is not the cache's own file, whatever it points at.
        if (::fstatat(folder, entry->d_name, &facts, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(facts.st_mode))
            continue;
        const qint64 modifiedMs = qint64(facts.st_mtim.tv_sec) * 1000 + facts.st_mtim.tv_nsec / 1000000;
        if (nowMs - modifiedMs > (name.ends_with(".part") ? partMs : imageMs))
            stale.emplace_back(name);
    }
    // Deleted once the listing is read, so no entry is skipped while the folder changes under it.
    for (const std::string& name : stale)
        ::unlinkat(folder, name.c_str(), 0);
    ::closedir(listing);
    return true;
}

// The kept file when it is of a size worth serving, its use marked; any other is deleted.
std::optional<QString> keptQuestionImage(const QString& target, bool refresh, qint64 nowMs)
{
    const QFileInfo info(target);
    if (!info.exists())
        return std::nullopt;
    if (!refresh && info.isFile() && info.size() >= 1 && info.size() <= QuestionImageCache::maxImageBytes) {
        touchQuestionImage(target, nowMs);
        return target;
    }
    QFile::remove(target);
    return std::nullopt;
}

std::optional<QString> storeQuestionImage(const QString& target, const QByteArray& bytes, qint64 nowMs)
{
    const QString part = target + QStringLiteral(".part");
    const auto give = [&part] {
        QFile::remove(part);
        return std::optional<QString>();
    };
    QFile out(part);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate, questionImageFileMode))
        return give();
    if (out.write(bytes) != bytes.size() || !out.flush())
        return give();
    out.close();
    std::error_code renamed;
    std::filesystem::rename(QFile::encodeName(part).toStdString(), QFile::encodeName(target).toStdString(), renamed);
    if (renamed)
        return give();
    touchQuestionImage(target, nowMs);
    QFile::remove(part);
    return target;
}

bool questionImageTypeAccepted(const QByteArray& contentType)
{
    const QByteArray type = contentType.trimmed().toLower();
    return type.isEmpty() || type.startsWith("image/") || type.startsWith("application/octet-stream");
}

} // namespace

QuestionImageCache::QuestionImageCache(std::function<QCoro::Task<QString>()> documentsDirectory,
                                       QNetworkAccessManager& network, Clock& clock)
    : m_documentsDirectory(std::move(documentsDirectory))
    , m_network(network)
    , m_clock(clock)
{ }

QString QuestionImageCache::keyOf(const QUrl& uri, const std::optional<QString>& version)
{
    return sha256Hex(QString(uri.toString(QUrl::FullyEncoded) + QLatin1Char('\n') + version.value_or(QString())));
}

bool QuestionImageCache::prune(const QString& folder, qint64 nowMs)
{
    return pruneQuestionImages(folder, nowMs);
}

std::optional<QUrl> QuestionImageCache::resolve(const QString& link, const QUrl& base)
{
    const QString trimmed = link.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl reference(trimmed, QUrl::StrictMode);
    if (!reference.isValid())
        return std::nullopt;
    QUrl result = base.resolved(reference);
    if (!result.isValid() || result.host().isEmpty() || !result.userInfo().isEmpty())
        return std::nullopt;
    const bool https = result.scheme() == QLatin1String("https");
    // Plain http only where the checklist itself came over plain http from that same server.
    const bool sameHttp = result.scheme() == QLatin1String("http") && base.scheme() == QLatin1String("http") &&
                          result.host() == base.host() && result.port(80) == base.port(80);
    if (!https && !sameHttp)
        return std::nullopt;
    result.setFragment(QString());
    return result;
}

void QuestionImageCache::close()
{
    *m_closed = true;
    m_pending.clear();
}

QCoro::Task<QString> QuestionImageCache::folder()
{
    auto asking = m_documentsDirectory();
    const QString documents = co_await asking;
    co_return QDir(documents).filePath(QString::fromLatin1(folderName));
}

QCoro::Task<std::optional<QString>> QuestionImageCache::fetch(QUrl uri, std::optional<QString> version, bool refresh)
{
    if (*m_closed || !questionImageAddressUsable(uri))
        co_return std::nullopt;
    const QString key = keyOf(uri, version);
    if (const auto running = m_pending.constFind(key); running != m_pending.constEnd()) {
        QFuture<std::optional<QString>> shared = *running;
        co_return co_await shared;
    }
    QPromise<std::optional<QString>> promise;
    promise.start();
    m_pending.insert(key, promise.future());
    const std::shared_ptr<bool> closed = m_closed;
    std::optional<QString> result;
    try {
        auto obtaining = obtain(uri, key, refresh);
        result = co_await obtaining;
    } catch (...) {
        result.reset();
    }
    if (*closed)
        result.reset();
    else
        m_pending.remove(key);
    promise.addResult(result);
    promise.finish();
    co_return result;
}

QCoro::Task<std::optional<QString>> QuestionImageCache::obtain(QUrl uri, QString key, bool refresh)
{
    auto locating = folder();
    const QString dir = co_await locating;
    const qint64 now = m_clock.nowMs();
    const bool pruneDue = !m_lastPruneMs || now - *m_lastPruneMs >= std::chrono::milliseconds(pruneInterval).count();
    if (pruneDue)
        m_lastPruneMs = now;
    const QString target = QDir(dir).filePath(key + QStringLiteral(".img"));
    // Listing and stat calls can take a while on a slow card: never on the UI thread.
    struct Look
    {
        bool listed = true;
        std::optional<QString> kept;
    };
    auto looking = onPool<Look>([dir, target, refresh, pruneDue, now] {
        Look found;
        QDir().mkpath(QFileInfo(dir).path());
        if (!private_files::ensureFolder(dir))
            return Look{false, std::nullopt};
        if (pruneDue && !pruneQuestionImages(dir, now))
            return Look{false, std::nullopt};
        found.kept = keptQuestionImage(target, refresh, now);
        return found;
    });
    const Look look = co_await looking;
    if (!look.listed)
        co_return std::nullopt;
    if (look.kept)
        co_return look.kept;
    auto downloading = download(uri, target);
    co_return co_await downloading;
}

QCoro::Task<std::optional<QString>> QuestionImageCache::download(QUrl uri, QString target)
{
    QNetworkRequest request(uri);
    request.setSslConfiguration(VantorelConfig::sslConfiguration());
    request.setRawHeader("Accept", "image/*");
    // A redirect is not followed: the image comes from the checklist's own address or not at all.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    Clock& clock = m_clock;
    HttpExchange exchange(m_network.get(request), clock, std::nullopt, downloadTimeout);
    auto head = exchange.waitForHead();
    if (!co_await head || exchange.statusCode() != 200) {
        exchange.abort(HttpExchange::Failure::aborted);
        co_return std::nullopt;
    }
    bool lengthKnown = false;
    const qint64 announced = exchange.header("content-length").toLongLong(&lengthKnown);
    if ((lengthKnown && announced > maxImageBytes) || !questionImageTypeAccepted(exchange.header("content-type"))) {
        exchange.abort(HttpExchange::Failure::aborted);
        co_return std::nullopt;
    }
    const qint64 deadline = clock.monotonicMs() + downloadTimeout.count();
    const auto left = [&clock, deadline] {
        return std::chrono::milliseconds(std::max<qint64>(0, deadline - clock.monotonicMs()));
    };
    QByteArray bytes;
    for (;;) {
        if (left().count() == 0) {
            exchange.abort(HttpExchange::Failure::timedOut);
            co_return std::nullopt;
        }
        auto next = exchange.nextChunk(left());
        const std::optional<QByteArray> chunk = co_await next;
        if (!chunk)
            break;
        if (bytes.size() + chunk->size() > maxImageBytes) {
            exchange.abort(HttpExchange::Failure::aborted);
            co_return std::nullopt;
        }
        bytes.append(*chunk);
    }
    if (exchange.failure() != HttpExchange::Failure::none || bytes.isEmpty() || *m_closed)
        co_return std::nullopt;
    const qint64 now = clock.nowMs();
    auto storing = onPool<std::optional<QString>>(
        [target, bytes = std::move(bytes), now] { return storeQuestionImage(target, bytes, now); });
    co_return co_await storing;
}

QCoro::Task<> QuestionImageCache::remove(QUrl uri, std::optional<QString> version)
{
    try {
        auto locating = folder();
        const QString target = QDir(co_await locating).filePath(keyOf(uri, version) + QStringLiteral(".img"));
        auto removing = onPool<bool>([target] { return QFile::remove(target); });
        co_await removing;
    } catch (...) {
    }
}

} // namespace vantorel
