#pragma once

#include "core/one_shot.h"
#include "transport/http_exchange.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <utility>

class QThread;

namespace vantorel {

/// A camera file's GET on a connection of its own (a SingleShotRequest, so every byte the
/// server sends is seen), run on a thread of its own: the TLS work, the reading and the writing
/// of the file never fall on the UI thread. The owner keeps the time limits and the checks. It
/// waits for the head, names the file, then waits for the body's progress, which it hears of at
/// most once per turn of its event loop however many pieces arrived.
class CameraStream : public QObject
{
    Q_OBJECT

public:
    struct Progress
    {
        qint64 total = 0;     ///< bytes written to the file so far
        QByteArray signature; ///< the body's first 12 bytes (fewer while fewer came)
        bool ended = false;   ///< the connection ended or was stopped, and the file is closed
        bool tooLong = false; ///< more came than the limit; none of the piece that passed it was written
        bool diskFailed = false; ///< the file could not be opened, written or closed
        HttpExchange::Failure failure = HttpExchange::Failure::none;
    };

    explicit CameraStream(QObject* parent = nullptr);
    /// Stops the connection and closes the file (which stays for its owner to delete).
    ~CameraStream() override;

    /// Sends a GET; true once the head has arrived, false when the request ended before it.
    QCoro::Task<bool> open(QUrl url, QList<std::pair<QByteArray, QByteArray>> headers, QSslConfiguration ssl);
    int statusCode() const { return m_statusCode; }
    /// Lower-case names; repeated headers joined by ", ".
    QByteArray header(const QByteArray& lowerName) const { return m_headers.value(lowerName); }
    bool hasHeader(const QByteArray& lowerName) const { return m_headers.contains(lowerName); }
    HttpExchange::Failure failure() const;

    /// After the head: writes the body into a new file at `path`, at most `limit` bytes of it.
    void writeTo(const QString& path, qint64 limit);
    /// The progress after the one returned last, waiting until there is some; once ended, the
    /// end again.
    QCoro::Task<Progress> next();

    /// Ends the request with `reason` (the first reason given or met stays); the file is closed
    /// and the end reported by next().
    void abort(HttpExchange::Failure reason);

private:
    struct Shared;
    class Worker;

    OneShot<> nextChange() { return m_change = OneShot<>(this); }
    void takeNews();

    std::shared_ptr<Shared> m_shared;
    QThread* m_thread = nullptr;
    Worker* m_worker = nullptr;
    OneShot<> m_change;
    bool m_headSeen = false;
    bool m_headed = false;
    int m_statusCode = 0;
    QHash<QByteArray, QByteArray> m_headers;
    HttpExchange::Failure m_headFailure = HttpExchange::Failure::none;
    quint64 m_version = 0;
    bool m_fresh = false;
    Progress m_seen;
    std::optional<HttpExchange::Failure> m_stoppedFor;
};

} // namespace vantorel
