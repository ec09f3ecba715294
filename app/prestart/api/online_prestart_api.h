#pragma once

#include "core/json.h"
#include "prestart/api/online_prestart_models.h"
#include "prestart/api/online_prestart_socket.h"
#include "transport/platform_transport.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

class QNetworkAccessManager;

namespace vantorel {

class Clock;
class HandsetIdentity;

/// A caller's mistake in making the client; name() is the argument at fault ("origin").
class OnlinePrestartArgumentError : public std::invalid_argument
{
public:
    OnlinePrestartArgumentError(QString name, const QString& message);
    QString name() const { return m_name; }

private:
    QString m_name;
};

/// How an OnlinePrestartApi is made beside its origin, handset and web-session reader.
struct OnlinePrestartApiOptions
{
    /// The clock of every time-out; the system clock when none.
    Clock* clock = nullptr;
    /// The app's one network manager, not owned; the client makes its own when none is given.
    QNetworkAccessManager* network = nullptr;
    /// Until the answer's status and headers arrive, then again for reading the whole body.
    std::chrono::milliseconds headTimeout{30000};
    std::chrono::milliseconds bodyTimeout{30000};
    /// The whole opening of a live connection.
    std::chrono::milliseconds socketOpenTimeout{30000};
    /// Opens live connections; the QWebSocket opener with the platform's TLS trust when empty.
    OnlinePrestartSocketOpener socketOpener;
};

/// The client of the platform's online pre-start API under "/api/v1/prestart/online/" and of the
/// asset's live pre-start channel, made once for the app. Every request goes as this handset
/// (its token); a request for the signed-in user also carries the web session, one for a kiosk
/// operator the operator's id and, where needed, the PIN or PIN pass. Every failure is an
/// OnlinePrestartException.
///
/// Identities are JSON objects: {"mode": "user"} or {"mode": "pin", "operator_id": N}, with at
/// most one of "pin" or "pin_session" where an operation takes secrets. JSON keeps an integer
/// operator id apart from a decimal or a string, which the identity check depends on, and the
/// identity goes into request bodies as it is.
class OnlinePrestartApi
{
public:
    /// Yields the platform session cookie's value, or none.
    using WebSessionReader = std::function<QCoro::Task<std::optional<QString>>()>;
    using Headers = PlatformTransport::Headers;

    /// The bound of a JSON reply; a larger one is unreadable.
    static constexpr qint64 maxJsonReplyBytes = qint64(32) << 20;
    /// The bound of a history image; a larger one is not loaded.
    static constexpr qint64 maxImageBytes = qint64(20) << 20;

    /// Refuses (OnlinePrestartArgumentError "origin", "Invalid platform origin") an origin that is
    /// not http or https, has no host or carries user information. `identity` is not owned and
    /// must outlive the client; `webSession` may be empty (then no user request has a session).
    OnlinePrestartApi(const QUrl& origin, HandsetIdentity& identity, WebSessionReader webSession = {},
                      OnlinePrestartApiOptions options = {});
    ~OnlinePrestartApi();
    OnlinePrestartApi(const OnlinePrestartApi&) = delete;
    OnlinePrestartApi& operator=(const OnlinePrestartApi&) = delete;

    /// The platform origin with the path "/"; the home resolves asset photos against it.
    const QUrl& origin() const { return m_origin; }

    /// Opens the asset's live channel for the person of `identity` (no secrets).
    QCoro::Task<std::unique_ptr<OnlinePrestartSocket>> connect(qint64 assetId, Json identity);
    /// The person's current asset session (no secrets in `identity`).
    QCoro::Task<OnlinePrestartCurrentSessionSnapshot> currentSession(Json identity);
    /// Prepares the asset's online pre-start; `identity` may carry "pin" or "pin_session".
    QCoro::Task<OnlinePrestartPreparation> prepare(qint64 assetId, Json identity, bool takingOver,
                                                   std::optional<qint64> templateId = std::nullopt);
    /// The receipt of the pre-start the device sent under `clientUuid`.
    QCoro::Task<OnlinePrestartSubmission> lookup(QString clientUuid, Json identity);
    QCoro::Task<KioskPinAuthentication> authenticateKioskPin(qint64 assetId, QString pin);
    /// The signed-in person's completed pre-starts: the reply object, unread.
    QCoro::Task<Json> completedHistory(std::optional<QDateTime> start, std::optional<QDateTime> end,
                                       std::optional<QString> cursor, int limit);
    QCoro::Task<Json> completedHistoryDetail(qint64 historyId);
    /// The bytes of a photo or signature of a completed pre-start, at most maxImageBytes.
    QCoro::Task<QByteArray> completedHistoryMedia(QString path);
    /// One asset's pre-starts for the person of `identity` (a kiosk operator needs "pin_session").
    QCoro::Task<Json> assetHistory(qint64 assetId, Json identity, std::optional<QString> cursor, int limit);
    QCoro::Task<Json> assetHistoryDetail(qint64 assetId, qint64 historyId, Json identity);
    QCoro::Task<QByteArray> assetHistoryMedia(qint64 assetId, QString path, Json identity);

    /// Sends a completed online pre-start ("identity", "asset_id" and "client_uuid" required).
    QCoro::Task<OnlinePrestartSubmission> submit(Json payload);
    QCoro::Task<OnlinePrestartState> signOut(QString clientUuid, Json identity);
    /// Signs the asset's pre-start out, or leaves it (`abandon`, which needs the expected history id).
    QCoro::Task<OnlinePrestartState> signOutAsset(qint64 assetId, bool abandon, std::optional<qint64> expectedHistoryId,
                                                  Json identity);
    QCoro::Task<OnlinePrestartState> resendStart(QString clientUuid, Json identity);

    /// For good: every later request fails with "Pre-start API is closed.".
    void close();
    bool isClosed() const { return *m_closed; }

    /// Throws "A valid pre-start operator is required." unless `identity` is a user or a kiosk
    /// operator, with one secret where `secrets` allows it.
    static void checkOperator(const Json& identity, bool secrets = false);
    /// The handset's headers: "Authorization" and "Origin".
    QCoro::Task<Headers> handsetHeaders();
    /// The web session header for a user; none for a kiosk operator.
    QCoro::Task<Headers> personHeaders(Json identity);
    /// The person headers of a user: completed history always needs the web session.
    QCoro::Task<Headers> historyPersonHeaders();
    /// A user's web session, or a kiosk operator's PIN pass as "X-Prestart-Pin-Session".
    QCoro::Task<Headers> assetHistoryHeaders(Json identity);

private:
    struct Call
    {
        QByteArray method = "GET";
        /// Below "/api/v1/prestart/online/".
        QString path;
        QList<std::pair<QString, QString>> query;
        std::optional<Json> body;
        Headers extraHeaders;
        bool mutation = false;
    };

    QCoro::Task<Json> request(Call call);
    /// `call` with the person headers that `person` reads (called at once); nothing is sent when
    /// the client was closed while they were read.
    QCoro::Task<Json> requestFor(Call call, std::function<QCoro::Task<Headers>()> person);
    /// A write for the person of `identity` whose answer carries the asset's "state".
    QCoro::Task<OnlinePrestartState> stateCommand(Call call, Json identity);
    /// The path of a command on the pre-start sent as `clientUuid`, which must be a UUID.
    static QString submissionPath(const QString& clientUuid, const char* command);
    QCoro::Task<QByteArray> media(QString path, Headers personHeaders, QList<std::pair<QString, QString>> query);
    /// Fails with "Pre-start API is closed." once the client is closed or gone. A coroutine
    /// holds its own copy of the flag, so it can ask after a wait that outlived the client.
    static void ensureOpen(const std::shared_ptr<const bool>& closed);

    QUrl m_origin;
    HandsetIdentity& m_identity;
    WebSessionReader m_webSession;
    OnlinePrestartApiOptions m_options;
    std::unique_ptr<PlatformTransport> m_transport;
    /// Set by close() and by the destructor.
    std::shared_ptr<bool> m_closed = std::make_shared<bool>(false);
};

/// Whether an unconfirmed sign-out sent at `sentAt` (none when not noted) no longer needs waiting for.
bool signOutWaitOver(const OnlinePrestartState& state, std::optional<QDateTime> sentAt, const QDateTime& now);

/// The time since the source was made, on a clock that never jumps.
using ElapsedSource = std::function<std::chrono::milliseconds()>;
/// Starts a stopwatch on `clock` (the system clock when none).
ElapsedSource elapsedSource(const Clock* clock = nullptr);

} // namespace vantorel
