#include "prestart/cache/document_cache.h"

#include "config.h"
#include "core/pool_task.h"
#include "core/private_files.h"
#include "core/serial_chain.h"
#include "transport/http_exchange.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

namespace vantorel {

namespace {

constexpr QFileDevice::Permissions documentFileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString documentSourceOf(const QString& target)
{
    return target.chopped(4) + QStringLiteral(".url");
}

// Whole PDFs only: a sign-in page or a cut-off body is never shown as the document.
bool documentLooksWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.read(5).startsWith("%PDF-"))
        return false;
    const qint64 tail = std::min<qint64>(file.size(), 1024);
    return file.seek(file.size() - tail) && file.read(tail).contains("%%EOF");
}

std::optional<QString> keptDocument(const QString& target, const QString& source)
{
    QDir().mkpath(QFileInfo(QFileInfo(target).path()).path());
    if (!private_files::ensureFolder(QFileInfo(target).path()))
        return std::nullopt;
    QFile marker(documentSourceOf(target));
    if (!marker.open(QIODevice::ReadOnly) || QString::fromUtf8(marker.read(16384)) != source)
        return std::nullopt;
    if (!QFileInfo(target).isFile() || QFileInfo(target).size() == 0)
        return std::nullopt;
    return target;
}

// The new file replaces the kept one only now that it is whole; its address goes beside it.
std::optional<QString> placeDocument(const QString& part, const QString& target, const QString& source)
{
    if (!documentLooksWhole(part)) {
        QFile::remove(part);
        return std::nullopt;
    }
    // The marker goes first: a file whose address is not written is fetched again, never
    // answered for the wrong address.
    const QString marker = documentSourceOf(target);
    QFile::remove(marker);
    std::error_code renamed;
    std::filesystem::rename(QFile::encodeName(part).toStdString(), QFile::encodeName(target).toStdString(), renamed);
    if (renamed) {
        QFile::remove(part);
        return std::nullopt;
    }
    QSaveFile out(marker);
    if (out.open(QIODevice::WriteOnly) && out.setPermissions(documentFileMode)) {
        out.write(source.toUtf8());
        out.commit();
    }
    return target;
}

} // namespace

DocumentCache::DocumentCache(std::function<QCoro::Task<QString>()> documentsDirectory, QNetworkAccessManager& network,
                             Clock& clock)
    : m_documentsDirectory(std::move(documentsDirectory))
    , m_network(network)
    , m_clock(clock)
{ }

QCoro::Task<QString> DocumentCache::fileFor(qint64 documentId)
{
    auto asking = m_documentsDirectory();
    const QString documents = co_await asking;
    // A number alone names the file, so no id can lead outside the folder.
    co_return QDir(QDir(documents).filePath(QString::fromLatin1(folderName)))
        .filePath(QString::number(std::max<qint64>(documentId, 0)) + QStringLiteral(".pdf"));
}

QCoro::Task<std::optional<QString>> DocumentCache::download(qint64 documentId, QUrl address)
{
    // Checklist links come from outside: only a plain https address is fetched.
    if (documentId < 1 || !address.isValid() || address.scheme() != QLatin1String("https") ||
        address.host().isEmpty() || !address.userInfo().isEmpty())
        co_return std::nullopt;
    QString target;
    try {
        auto locating = fileFor(documentId);
        target = co_await locating;
    } catch (...) {
        co_return std::nullopt;
    }
    // One download at a time per document: they share the part file.
    static SerialChain downloads;
    auto step = downloads.run(target, [this, address, target] { return fetchInto(address, target); });
    co_return co_await step;
}

QCoro::Task<std::optional<QString>> DocumentCache::fetchInto(QUrl address, QString target)
{
    const QString source = address.toString(QUrl::FullyEncoded);
    const QString part = target + QStringLiteral(".part");
    try {
        auto looking = onPool<std::optional<QString>>([target, source] { return keptDocument(target, source); });
        if (const std::optional<QString> kept = co_await looking)
            co_return kept;

        QNetworkRequest request(address);
        request.setSslConfiguration(VantorelConfig::sslConfiguration());
        // A redirect is not followed: the document comes from the checklist's own link.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        Clock& clock = m_clock;
        const qint64 deadline = clock.monotonicMs() + downloadTimeout.count();
        const auto left = [&clock, deadline] {
            return std::chrono::milliseconds(std::max<qint64>(0, deadline - clock.monotonicMs()));
        };
        HttpExchange exchange(m_network.get(request), clock, std::nullopt, downloadTimeout);
        auto head = exchange.waitForHead();
        const bool headed = co_await head;
        bool lengthKnown = false;
        const qint64 announced = exchange.header("content-length").toLongLong(&lengthKnown);
        if (!headed || exchange.statusCode() != 200 || (lengthKnown && announced > maxDocumentBytes)) {
            exchange.abort(HttpExchange::Failure::aborted);
            co_return std::nullopt;
        }

        // Streamed to the part file on the pool, so a large document never sits in memory.
        auto out = std::make_shared<QFile>(part);
        auto opening = onPool<bool>([out] {
            QFile::remove(out->fileName());
            return out->open(QIODevice::WriteOnly | QIODevice::Truncate, documentFileMode);
        });
        bool good = co_await opening;
        qint64 written = 0;
        while (good) {
            if (left().count() == 0) {
                exchange.abort(HttpExchange::Failure::timedOut);
                good = false;
                break;
            }
            auto next = exchange.nextChunk(left());
            std::optional<QByteArray> chunk = co_await next;
            if (!chunk)
                break;
            written += chunk->size();
            if (written > maxDocumentBytes) {
                exchange.abort(HttpExchange::Failure::aborted);
                good = false;
                break;
            }
            auto writing = onPool<bool>([out, bytes = std::move(*chunk)] { return out->write(bytes) == bytes.size(); });
            good = co_await writing;
        }
        good = good && exchange.failure() == HttpExchange::Failure::none && written > 0;
        auto finishing = onPool<std::optional<QString>>([out, good, part, target, source]() -> std::optional<QString> {
            const bool flushed = out->isOpen() && out->flush();
            out->close();
            if (!good || !flushed || out->error() != QFileDevice::NoError) {
                QFile::remove(part);
                return std::nullopt;
            }
            return placeDocument(part, target, source);
        });
        co_return co_await finishing;
    } catch (...) {
    }
    QFile::remove(part);
    co_return std::nullopt;
}

} // namespace vantorel
