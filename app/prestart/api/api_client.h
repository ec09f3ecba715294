#pragma once

#include "core/json.h"
#include "prestart/queue/upload_outcome.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;

namespace vantorel {

class Clock;
class HandsetIdentity;
class PlatformTransport;
class TransportFailure;

/// The result of one handset API call: what the reply means for the caller, and what came with it.
struct ApiResult
{
    /// None when no reply came (a transport failure or time-out, or a call refused before sending).
    std::optional<int> statusCode;
    UploadOutcome outcome = UploadOutcome::retry;
    /// A reply body that is a JSON object; any other JSON value v as {"data": v}; none for an
    /// empty body or one that is no UTF-8 JSON.
    std::optional<Json> body;
    /// The reply's "etag" header.
    std::optional<QString> entityTag;
    /// None for a received reply; the failure's text, or the sentence of a call refused unsent.
    std::optional<QString> error;

    bool accepted() const { return outcome == UploadOutcome::accepted; }
    /// The error text; else the body's "detail" as text when present and not null; else "HTTP "
    /// and the status, or "HTTP no response".
    QString describe() const;
};

/// The text of a handset call, or of the reachability probe, that got no reply.
QString handsetTransportFailureText(const TransportFailure& failure);

/// A reply to an enrolment whose "token" is present but not text.
class HandsetEnrolmentError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// The client of the platform's handset API under the origin's "/api/v1/": enrolment (by the
/// signed-in web session), then, as the enrolled handset, the sync snapshot, eligibility
/// checks, uploads of finished pre-starts, their photos and sign-outs, PIN failures and the
/// device's pre-start history. It never throws for a status or a transport failure: every call
/// answers an ApiResult whose outcome says what the reply means, and each request is sent once
/// (the queue decides when to try again). Each call reads the stored token afresh.
class VantorelApi
{
public:
    /// One limit for sending a request and reading its whole reply.
    static constexpr std::chrono::seconds timeLimit{30};
    /// The device history always asks for this many entries.
    static constexpr int historyLimit = 5;

    /// `identity` is not owned and must outlive the client. `network` is the app's manager (none
    /// gives the client one of its own); `clock` times the requests.
    explicit VantorelApi(HandsetIdentity& identity, QNetworkAccessManager* network = nullptr, Clock* clock = nullptr);
    ~VantorelApi();
    VantorelApi(const VantorelApi&) = delete;
    VantorelApi& operator=(const VantorelApi&) = delete;

    /// The platform origin followed by "/api/v1/".
    const QUrl& baseAddress() const { return m_base; }

    /// Enrols this device with the signed-in web session; an accepted reply's "token" is stored
    /// (HandsetIdentity::storeToken) before the result is returned. A "token" that is not text
    /// throws HandsetEnrolmentError, whatever the status. When `stillCurrent` says no once the
    /// reply is in (the person signed out, or the device was forgotten, meanwhile), nothing is
    /// stored (a token written as it turned is marked retiring) and the result is the unsent
    /// `reEnrol` "This device is not enrolled.".
    QCoro::Task<ApiResult> enrol(QString csrfToken, QString handsetId, QString sessionCookie,
                                 std::function<bool()> stillCurrent = {});
    QCoro::Task<ApiResult> eligibility(qint64 assetId);
    /// The serial goes percent-encoded as one path segment; a code that cannot be one (empty,
    /// "." or "..") is refused unsent.
    QCoro::Task<ApiResult> eligibilityBySerial(QString serial);
    QCoro::Task<ApiResult> sync(std::optional<QString> entityTag, int pendingUploadCount);
    /// Sends the stored text of one pre-start (a JSON object) byte for byte: the platform keeps
    /// and signs what it receives, so the member order and number forms must stay as stored.
    QCoro::Task<ApiResult> submit(QByteArray payloadJson);
    /// A multipart upload whose "image" part is streamed from `photoFile`; a missing file is
    /// dead-lettered unsent.
    QCoro::Task<ApiResult> uploadPhoto(qint64 answerId, QString clientUuid, QString photoFile, QString photoUuid);
    QCoro::Task<ApiResult> signOut(QString clientUuid, QDateTime signedOutAt);
    QCoro::Task<ApiResult> reportPinFailures(int count);
    QCoro::Task<ApiResult> history(qint64 assetId);

private:
    struct Call;

    /// A POST below one submission's path; none for a UUID that cannot be a path segment.
    static std::optional<Call> submissionCall(const QString& clientUuid, const QByteArray& leaf);
    QCoro::Task<ApiResult> authorised(Call call);
    QCoro::Task<ApiResult> send(Call call, std::optional<QString> token);

    HandsetIdentity& m_identity;
    Clock* m_clock;
    QUrl m_base;
    std::unique_ptr<PlatformTransport> m_transport;
};

} // namespace vantorel
