#pragma once

#include "core/clock.h"

#include <QFuture>
#include <QHash>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace vantorel {

/// Keeps the reference images of checklist questions and the asset images of the pre-start
/// home in the folder "prestart_question_images" under the documents directory, so an offline
/// checklist still shows them. Each screen makes one for as long as it is open.
class QuestionImageCache
{
public:
    static constexpr const char* folderName = "prestart_question_images";
    /// An image larger than this is neither kept nor read past.
    static constexpr qint64 maxImageBytes = 12582912;
    /// The head must come within this, and then the whole body within this again.
    static constexpr std::chrono::milliseconds downloadTimeout{20000};
    static constexpr std::chrono::hours pruneInterval{24};
    static constexpr std::chrono::hours partLifetime{24};
    static constexpr std::chrono::hours imageLifetime{24 * 60};

    /// Gives the documents directory; `network` downloads and `clock` times them (neither owned).
    QuestionImageCache(std::function<QCoro::Task<QString>()> documentsDirectory, QNetworkAccessManager& network,
                       Clock& clock = Clock::system());

    /// The image file of `uri` at `version`: the kept one, else a fresh download; none when it
    /// cannot be had. Fetches of one image at once share one download. `refresh` downloads anew.
    QCoro::Task<std::optional<QString>> fetch(QUrl uri, std::optional<QString> version = std::nullopt,
                                              bool refresh = false);
    /// Deletes the kept file of `uri` at `version`, if any (a file that would not decode).
    QCoro::Task<> remove(QUrl uri, std::optional<QString> version = std::nullopt);
    /// Later fetches answer none, and downloads that finish afterwards are not kept.
    void close();
    bool isClosed() const { return *m_closed; }

    /// The address to fetch for an image link found in a page or reply that came from `base`.
    static std::optional<QUrl> resolve(const QString& link, const QUrl& base);
    /// The file name of an image without its extension: the SHA-256 of address, line feed, version.
    static QString keyOf(const QUrl& uri, const std::optional<QString>& version);
    /// One pruning pass over `folder` at `nowMs`: deletes the images unused for imageLifetime and
    /// the downloads left for partLifetime, and nothing of another name. False when the folder
    /// cannot be listed. fetch() runs it at most once per pruneInterval; public for benchmarks.
    static bool prune(const QString& folder, qint64 nowMs);

private:
    QCoro::Task<std::optional<QString>> obtain(QUrl uri, QString key, bool refresh);
    QCoro::Task<std::optional<QString>> download(QUrl uri, QString target);
    QCoro::Task<QString> folder();

    std::function<QCoro::Task<QString>()> m_documentsDirectory;
    QNetworkAccessManager& m_network;
    Clock& m_clock;
    QHash<QString, QFuture<std::optional<QString>>> m_pending;
    std::optional<qint64> m_lastPruneMs;
    std::shared_ptr<bool> m_closed = std::make_shared<bool>(false);
};

} // namespace vantorel
