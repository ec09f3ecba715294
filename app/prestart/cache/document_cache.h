#pragma once

#include "core/clock.h"

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace vantorel {

/// Keeps the PDF documents that checklists ask operators to read or sign in the folder
/// "prestart_documents" under the documents directory, each beside the address it came from.
class DocumentCache
{
public:
    static constexpr const char* folderName = "prestart_documents";
    /// A document larger than this is not kept; its download stops once it goes past.
    static constexpr qint64 maxDocumentBytes = 64LL * 1024 * 1024;
    /// The whole download, head and body, must finish within this.
    static constexpr std::chrono::milliseconds downloadTimeout{60000};

    /// Gives the documents directory; `network` downloads and `clock` times them (neither owned).
    DocumentCache(std::function<QCoro::Task<QString>()> documentsDirectory, QNetworkAccessManager& network,
                  Clock& clock = Clock::system());

    /// Where document `documentId` (at least 1) is kept; the file may not exist yet.
    QCoro::Task<QString> fileFor(qint64 documentId);
    /// The document on disk: the kept file when it came from `address`, else a download from the
    /// https `address` that replaces the kept one once it is whole and a PDF; none otherwise.
    QCoro::Task<std::optional<QString>> download(qint64 documentId, QUrl address);

private:
    QCoro::Task<std::optional<QString>> fetchInto(QUrl address, QString target);

    std::function<QCoro::Task<QString>()> m_documentsDirectory;
    QNetworkAccessManager& m_network;
    Clock& m_clock;
};

} // namespace vantorel
