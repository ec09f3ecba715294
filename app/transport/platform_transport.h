#pragma once

#include "transport/request_context.h"
#include "transport/transport_failure.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QHttpMultiPart;
class QNetworkRequest;

namespace vantorel {

class BodyWatch;
class Clock;
class HttpExchange;

/// The request pipeline every platform client shares, bound to one origin and one session
/// reader: the session cookie written by hand (there is no cookie jar) and the CSRF token
/// where a request carries one, the fixed headers, no automatic redirects, head and body
/// time-outs on the injected clock, cancellation through the request's context, and a check
/// of the session after every network wait. Failures are TransportFailure, which the area
/// client turns into its own sentence.
///
/// Everything runs on the thread that made the transport. A request still running when the
/// transport closes or goes fails at its next step.
class PlatformTransport : public QObject
{
    Q_OBJECT

public:
    /// Gives the current value of the session cookie, or none.
    using SessionReader = std::function<QCoro::Task<std::optional<QString>>()>;
    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    /// One request; see send() for the order in which it is checked.
    struct Request
    {
        QByteArray method = "GET";
        /// Absolute, on the origin.
        QUrl url;
        QByteArray accept = "application/json";
        /// The session to send, which must still be the reader's; none reads it first.
        std::optional<QString> session;
        /// Sent as the csrftoken cookie and the X-CSRFToken header.
        std::optional<QString> csrf;
        /// Sent after the fixed headers, in order.
        Headers headers;
        /// With a body.
        QByteArray contentType;
        QByteArray body;
        /// Instead of `body`, a POST of these parts, read from their devices as the upload goes
        /// (a file is never held in memory); Qt writes the Content-Type with its boundary. Not
        /// with sendOnce.
        std::shared_ptr<QHttpMultiPart> multipart;
        /// A state-changing request that must reach the platform at most once: sent on a
        /// connection of its own by a single-request HTTP/1.1 client that never resends (Qt's
        /// stack sends a request again when its connection drops before the reply), with
        /// "Cache-Control: no-store".
        bool sendOnce = false;
        /// Adds "Cache-Control: no-store".
        bool noStore = false;
        std::chrono::milliseconds headTimeout{30000};
        /// None: the body may take what the head left of headTimeout.
        std::optional<std::chrono::milliseconds> bodyTimeout = std::chrono::milliseconds(30000);
        /// Statuses beside 2xx that the caller reads itself; checked after the sign-in rule.
        std::function<bool(const TransportReply&)> accepts;
        /// The most the body may hold: a reply that declares more, or sends more, ends at once
        /// with no more than this read, as tooLarge when its status is 2xx or one `accepts`
        /// takes, else as that status without a body. None: defaultMaxBodyBytes.
        std::optional<qint64> maxBodyBytes;
        /// Reads the body piece by piece, each within bodyTimeout of the one before, and ends a
        /// reply of any status but 2xx or one `accepts` takes after its head, so a slow body
        /// keeps nothing busy.
        bool piecewise = false;
        /// Told of a whole body (not piecewise) while it comes in, on the transport's thread.
        std::shared_ptr<BodyWatch> bodyWatch;
    };

    /// The bound of a request that gives none: more than any small reply carries.
    static constexpr qint64 defaultMaxBodyBytes = qint64(16) << 20;

    /// `network` is not owned and must outlive the transport; none gives the transport one of
    /// its own (a client made outside the running app).
    PlatformTransport(QUrl origin, SessionReader sessionReader, Clock& clock, QNetworkAccessManager* network = nullptr,
                      QObject* parent = nullptr);
    ~PlatformTransport() override;

    const QUrl& origin() const { return m_origin; }
    Clock& clock() const { return *m_clock; }
    QNetworkAccessManager& network() const { return *m_network; }

    /// Forgets the session and aborts running requests; for good.
    void close();
    bool isClosed() const;

    /// The session from the reader, checked (stage session); a new value emits sessionChanged().
    QCoro::Task<QString> readSession();
    /// Fails with sessionChanged unless the reader still gives `session`.
    QCoro::Task<> verifySession(QString session, TransportFailure::Stage stage = TransportFailure::Stage::session);
    /// The last session the reader gave, while open.
    const std::optional<QString>& currentSession() const { return m_currentSession; }

    /// Reads (or checks) the session, sends, waits for the head and the body, checks the
    /// session again, then: 401 or a redirect to the sign-in page is sessionExpired; 2xx and
    /// what `accepts` takes are returned; any other status is a status failure.
    QCoro::Task<TransportReply> send(RequestContext context, Request request);
    /// A request without a session (no cookie, no session checks): the reply whatever its
    /// status; only the exchange can fail. `session`, `csrf` and `accepts` are not read.
    QCoro::Task<TransportReply> fetch(RequestContext context, Request request);

    /// Same scheme, host and port, and no user info.
    bool sameOrigin(const QUrl& url) const;
    /// A Location resolved against the origin, when it parses and stays on it.
    std::optional<QUrl> locationOnOrigin(const std::optional<QByteArray>& location) const;
    bool isLoginRedirect(const std::optional<QByteArray>& location) const;

    /// A request as every platform request starts: the platform's TLS trust, no automatic
    /// redirects and no cookie jar (cookies are written by hand).
    static QNetworkRequest platformRequest(const QUrl& url);

signals:
    void closing();
    void sessionChanged();

private:
    struct Lifetime
    {
        bool closed = false;
        bool destroyed = false;
    };

    static void ensureAlive(const std::shared_ptr<Lifetime>& life, TransportFailure::Stage stage);
    /// Sends `request` as `options` say and waits for the whole reply; exchange failures only.
    QCoro::Task<TransportReply> transfer(const RequestContext& context, const Request& options,
                                         QNetworkRequest request);
    /// The body of a piecewise read (see Request::piecewise) once the head is there; false on a
    /// failure of the exchange.
    static QCoro::Task<bool> readBoundedBody(HttpExchange& exchange, const Request& options, QByteArray& body);
    /// Whether a reply of this head has its body read: 2xx, or a status `accepts` takes.
    static bool readsBodyOf(const Request& options, int status, const QHash<QByteArray, QByteArray>& headers);

    QUrl m_origin;
    SessionReader m_reader;
    Clock* m_clock;
    std::unique_ptr<QNetworkAccessManager> m_ownNetwork;
    // The app's manager goes with the engine; a request after that cannot connect.
    QPointer<QNetworkAccessManager> m_network;
    std::shared_ptr<Lifetime> m_life;
    std::optional<QString> m_currentSession;
};

} // namespace vantorel
