/*
 * Turns each handset operation into one HTTP exchange with the platform and folds whatever comes
 * back, or fails to, into an ApiResult. The public methods fill a Call with a path, an endpoint
 * group and an optional body. authorised() then adds the stored handset token and send() performs
 * the exchange. enrol() goes to send() directly, because the token does not exist yet and the web
 * session's cookies identify the caller instead. Calls that cannot succeed are refused before
 * anything is sent, with an outcome chosen for that case. The transport and clock are shared by
 * the calls, while each exchange has its own timer.
 */
#include "prestart/api/api_client.h"

#include "config.h"
#include "core/clock.h"
#include "core/pool_task.h"
#include "core/wire_json.h"
#include "prestart/api/handset_identity.h"
#include "transport/platform_transport.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QHttpPart>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrlQuery>

#include <functional>

#include <QCoro/QCoroFuture>

namespace vantorel {

namespace {

using HandsetHeaders = PlatformTransport::Headers;

// Platform replies to handset calls are small, except the snapshot of a large fleet.
constexpr qint64 handsetSnapshotMaxBytes = qint64(256) << 20;

// Given to the transport as its session source and always answers none: handset calls identify
// themselves with an Authorization header, or with enrol()'s handwritten Cookie header.
QCoro::Task<std::optional<QString>> handsetCallsHaveNoSession()
{
    co_return std::nullopt;
}

// Leaves statusCode and body empty, so a refusal looks like any other call without a reply; only
// the outcome and the sentence tell the caller why.
ApiResult refusedUnsent(UploadOutcome outcome, QString sentence)
{
    ApiResult result;
    result.outcome = outcome;
    result.error = std::move(sentence);
    return result;
}

std::optional<Json> handsetReplyBody(const QByteArray& bytes)
{
    // An empty body is an ordinary reply, not a decoding error, so it is settled before the
    // decoder sees it.
    if (bytes.isEmpty())
        return std::nullopt;
    try {
        Json value = decodeWireJson(bytes);
        if (value.is_object())
            return value;
        // Wrapping keeps the body an object for every reader: [1,2] becomes {"data":[1,2]}, and
        // jsonMember() can be used on it without a type check.
        return Json{{"data", std::move(value)}};
    } catch (const JsonDecodeError&) {
        // A reply that is not JSON, such as a proxy's HTML error page, loses only its body; send()
        // has already recorded the status and outcome by then.
        return std::nullopt;
    }
}

/// `text` as one percent-encoded path segment, or none when no segment can carry it: an empty
/// text, and "." or "..", which every URL reader takes as a step within the path.
std::optional<QByteArray> handsetPathSegment(const QString& text)
{
    // Percent-encoding leaves dots as they are, so "." and ".." would pass through unchanged and
    // alter the path. An empty text would leave two slashes in a row.
    if (text.isEmpty() || text == u"." || text == u"..")
        return std::nullopt;
    // Slashes and spaces are encoded too, so "A/7 b" becomes "A%2F7%20b" and stays one segment.
    return QUrl::toPercentEncoding(text);
}

// The part's file name goes inside a quoted header value; quotes, backslashes and control
// characters could end it early, so they become "_".
QString handsetUploadFileName(const QString& path)
{
    // Only the last path component is sent, so the device's folder names stay out of the upload. A
    // name like a"b.jpg goes out as a_b.jpg.
    QString name = QFileInfo(path).fileName();
    for (QChar& c : name) {
        if (c == u'"' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u'_';
    }
    return name;
}

QByteArray handsetUploadContentType(const QString& path)
{
    // The type follows the last suffix alone, in any letter case; the file's content is not looked
    // at. "scan.png.JPG" counts as image/jpeg, and an unknown or missing suffix gives the generic
    // binary type.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"jpg" || suffix == u"jpeg")
        return "image/jpeg";
    if (suffix == u"png")
        return "image/png";
    return "application/octet-stream";
}

} // namespace

// Gives each known failure kind its own sentence. send() replaces the time-out sentence with one
// that names the 30 seconds, so timedOut matters here for other callers.
QString handsetTransportFailureText(const TransportFailure& failure)
{
    switch (failure.kind()) {
    case TransportFailure::Kind::timedOut:
        return QStringLiteral("The platform did not answer in time.");
    case TransportFailure::Kind::noConnection:
        return QStringLiteral("Could not connect to the platform.");
    case TransportFailure::Kind::cancelled:
        return QStringLiteral("The request was cancelled.");
    case TransportFailure::Kind::closed:
        return QStringLiteral("The app is closing.");
    case TransportFailure::Kind::tooLarge:
        return QStringLiteral("The platform's reply was too large.");
    // Kinds without a sentence of their own fall through to the general one below, so the function
    // returns a text for every kind.
    default:
        break;
    }
    return QStringLiteral("The connection to the platform failed.");
}

QString ApiResult::describe() const
{
    if (error)
        return *error;
    if (body) {
        if (const Json* detail = jsonMember(*body, "detail"); detail && !detail->is_null()) {
            if (const std::optional<QString> text = jsonString(*detail))
                return *text;
            // A "detail" that is a list or an object is shown as its JSON text: {"detail":["Too
            // old"]} gives ["Too old"].
            return QString::fromUtf8(encodeJson(*detail));
        }
    }
    return statusCode ? QStringLiteral("HTTP %1").arg(*statusCode) : QStringLiteral("HTTP no response");
}

// Everything send() needs for one exchange, except the token. A call carries at most one of
// `json`, `jsonText` and `multipart`, or no body at all; the defaults describe a plain GET.
struct VantorelApi::Call
{
    ApiEndpointGroup group = ApiEndpointGroup::device;
    QByteArray method = "GET";
    /// Below the base address, percent-encoded; may carry its own query.
    QByteArray path;
    // When not empty, this replaces a query already in `path`, so a call uses one or the other.
    QList<std::pair<QString, QString>> query;
    HandsetHeaders headers;
    std::optional<Json> json;
    /// A JSON body sent as it is, when there is no `json`.
    std::optional<QByteArray> jsonText;
    /// Made inside the time limit, once the token is read; may throw.
    std::function<std::shared_ptr<QHttpMultiPart>()> multipart;
    // Passed to the transport as it is; sync() sets it because a snapshot can be far larger than
    // the other replies.
    std::optional<qint64> maxBodyBytes;
};

// Shared by uploadPhoto() and signOut(). UUID "ab" with leaf "photos/" gives
// "prestart/submissions/ab/photos/"; the leaf is appended unencoded, so it must already be a valid
// path ending.
std::optional<VantorelApi::Call> VantorelApi::submissionCall(const QString& clientUuid, const QByteArray& leaf)
{
    const std::optional<QByteArray> segment = handsetPathSegment(clientUuid);
    if (!segment)
        return std::nullopt;
    Call call;
    call.group = ApiEndpointGroup::upload;
    call.method = "POST";
    call.path = "prestart/submissions/" + *segment + '/' + leaf;
    return call;
}

// The initialisers rely on the member order in the class: m_clock is declared before m_transport,
// which takes a reference to it. The slash that ends m_base is needed too, since send() joins base
// and path as plain text.
VantorelApi::VantorelApi(HandsetIdentity& identity, QNetworkAccessManager* network, Clock* clock)
    : m_identity(identity)
    , m_clock(clock ? clock : &Clock::system())
    , m_base(VantorelConfig::platformOrigin() + QStringLiteral("/api/v1/"))
    , m_transport(std::make_unique<PlatformTransport>(
          QUrl(VantorelConfig::platformOrigin()), [] { return handsetCallsHaveNoSession(); }, *m_clock, network))
{ }

// Defined here rather than in the header because unique_ptr needs the complete PlatformTransport
// type to delete it, and the header only declares that class.
VantorelApi::~VantorelApi() = default;

// Reads the token before send() starts its timer, so a slow read does not use up the 30 seconds.
// Without a token nothing is sent, and the reEnrol outcome tells the caller that this device has
// to enrol first.
QCoro::Task<ApiResult> VantorelApi::authorised(Call call)
{
    auto read = m_identity.token();
    const std::optional<QString> token = co_await read;
    if (!token)
        co_return refusedUnsent(UploadOutcome::reEnrol, QStringLiteral("This device is not enrolled."));
    auto sent = send(std::move(call), token);
    co_return co_await sent;
}

// Performs one exchange and reports its failures as results rather than exceptions. Everything
// that can throw sits inside the try block, including address building and opening the photo file,
// so such errors come back with the outcome `retry`.
QCoro::Task<ApiResult> VantorelApi::send(Call call, std::optional<QString> token)
{
    // One limit for everything from here: opening a file, the upload, the head and the body.
    AbortTrigger deadline;
    // Owned by this coroutine's frame, so the timer is gone once the call ends and cannot fire
    // into a finished exchange.
    const std::unique_ptr<Timer> timer(m_clock->createTimer(nullptr));
    // The abort reaches the catch blocks as an ordinary failure, so this flag is what tells a
    // passed deadline from another cause. It is set before the trigger fires, so it is already
    // true when the failure arrives.
    auto expired = std::make_shared<bool>(false);
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &Timer::timeout, [deadline, expired] {
        *expired = true;
        deadline.fire();
    });
    timer->start(timeLimit);

    ApiResult result;
    try {
        PlatformTransport::Request request;
        request.method = call.method;
        // The path is already percent-encoded, so it is joined to the encoded base and parsed
        // strictly; a tolerant parse could silently repair a malformed path into a different
        // address.
        QUrl url = QUrl::fromEncoded(m_base.toEncoded() + call.path, QUrl::StrictMode);
        if (!url.isValid())
            throw std::invalid_argument("The handset request's address is not valid.");
        // setQuery() replaces the whole query, so it runs only when there are items; otherwise it
        // would wipe the query that history() writes into its path.
        if (!call.query.isEmpty()) {
            QUrlQuery query;
            for (const auto& [name, value] : std::as_const(call.query))
                query.addQueryItem(name, value);
            url.setQuery(query);
        }
        request.url = url;
        request.accept = "application/json";
        if (token)
            request.headers.emplaceBack("Authorization", "Handset " + token->toUtf8());
        request.headers.append(call.headers);
        // `json` wins over `jsonText` when both are set; a call without either gets no JSON
        // content type.
        if (call.json) {
            request.headers.emplaceBack("Content-Type", "application/json");
            request.body = encodeJson(*call.json);
            // Writes that are not keyed by a UUID (enrolment, PIN failures) must not reach the
            // platform twice when a connection drops under them.
            request.sendOnce = true;
        } else if (call.jsonText) {
            request.headers.emplaceBack("Content-Type", "application/json");
            request.body = *call.jsonText;
            request.sendOnce = true;
        }
        // The form is built here, not by the caller, so its time counts towards the limit and an
        // exception from it is caught below.
        if (call.multipart)
            request.multipart = call.multipart();
        // The head gets the same limit as the whole exchange, and the body's own time-out is
        // cleared, which leaves the deadline above to bound the reading of the body.
        request.headTimeout = timeLimit;
        request.bodyTimeout.reset();
        request.maxBodyBytes = call.maxBodyBytes;
        auto fetched = m_transport->fetch(RequestContext{}.withAbortTrigger(deadline), std::move(request));
        const TransportReply reply = co_await fetched;
        // An error status does not throw. It is recorded, then classified together with the call's
        // group, so the same status may mean different things to different endpoints.
        result.statusCode = reply.statusCode;
        result.outcome = classifyResponse(call.group, reply.statusCode);
        // Read on the pool: a sync snapshot runs to megabytes, too long for the UI thread.
        auto reading = onPool<std::shared_ptr<std::optional<Json>>>(
            [bytes = reply.body] { return std::make_shared<std::optional<Json>>(handsetReplyBody(bytes)); });
        result.body = std::move(*co_await reading);
        if (const std::optional<QByteArray> tag = reply.header("etag"))
            result.entityTag = QString::fromLatin1(*tag);
    } catch (const TransportFailure& failure) {
        result = ApiResult{};
        result.outcome = UploadOutcome::retry;
        // The exchange's own time-outs are the same 30 seconds.
        const bool late = *expired || failure.kind() == TransportFailure::Kind::timedOut;
        result.error = late ? QStringLiteral("The platform did not answer within 30 seconds.")
                            : handsetTransportFailureText(failure);
    } catch (const std::exception& failure) {
        // The status and outcome may already be filled in when reading the body fails. Starting
        // from a fresh result keeps a failed call from carrying a received status.
        result = ApiResult{};
        result.outcome = UploadOutcome::retry;
        result.error = *expired ? QStringLiteral("The platform did not answer within 30 seconds.")
                                : QString::fromUtf8(failure.what());
    }
    co_return result;
}

// Checks the session values, sends the enrolment without a token, then stores the token from an
// accepted reply. stillCurrent is asked once before the write and once after it, because the
// person may sign out during either wait.
QCoro::Task<ApiResult> VantorelApi::enrol(QString csrfToken, QString handsetId, QString sessionCookie,
                                          std::function<bool()> stillCurrent)
{
    // Accepts exactly 32 or exactly 64 letters and digits; the anchored pattern has to match the
    // whole value, so 40 characters are refused.
    static const QRegularExpression csrfPattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9]{32}(?:[A-Za-z0-9]{32})?")));
    // Cookie octets only: the values go into a Cookie header written by hand.
    static const QRegularExpression sessionPattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[\\x21\\x23-\\x2B\\x2D-\\x3A\\x3C-\\x5B\\x5D-\\x7E]+")));
    // Both values are pasted into headers below. A session value such as "a;b" is refused because
    // the semicolon would begin a second cookie.
    if (!csrfPattern.match(csrfToken).hasMatch() || !sessionPattern.match(sessionCookie).hasMatch())
        co_return refusedUnsent(UploadOutcome::reEnrol,
                                QStringLiteral("The web session cannot be used to enrol this device."));
    Call call;
    call.group = ApiEndpointGroup::device;
    call.method = "POST";
    call.path = "handsets/enrol/";
    // Keeps only the scheme, host and port of the base address for the Referer header. The CSRF
    // token goes out twice, as a cookie and as a header, which is the pair a double-submit check
    // compares.
    const QUrl origin = m_base.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    call.headers = {
        {"Cookie", "sessionid=" + sessionCookie.toUtf8() + "; csrftoken=" + csrfToken.toUtf8()},
        {"X-CSRFToken", csrfToken.toUtf8()},
        {"Referer", origin.toEncoded()},
    };
    call.json = Json{{"handset_id", handsetId.toUtf8().toStdString()},
                     {"platform", "windows"},
                     {"app_version", "1.0.5"},
                     {"shared_handset", false}};
    auto sent = send(std::move(call), std::nullopt);
    ApiResult result = co_await sent;
    // An accepted reply without a body or a "token" is returned as it came and stores nothing, and
    // a text token in a reply that was not accepted is ignored.
    if (result.body) {
        if (const Json* token = jsonMember(*result.body, "token")) {
            const std::optional<QString> text = jsonString(*token);
            if (!text)
                throw HandsetEnrolmentError("The platform's enrolment reply has a token that is not text.");
            if (result.accepted()) {
                // A token issued to a session that has ended would run the next person's syncs
                // under the previous account.
                if (stillCurrent && !stillCurrent())
                    co_return refusedUnsent(UploadOutcome::reEnrol, QStringLiteral("This device is not enrolled."));
                auto store = m_identity.storeToken(*text);
                co_await store;
                if (stillCurrent && !stillCurrent()) {
                    // It ended while the token was being written: like any earlier sign-in's
                    // credential it may only send what is queued, then it goes.
                    auto retire = m_identity.markRetiring();
                    co_await retire;
                    co_return refusedUnsent(UploadOutcome::reEnrol, QStringLiteral("This device is not enrolled."));
                }
            }
        }
    }
    co_return result;
}

// Not a coroutine itself: the finished Call is moved into authorised() and that task is returned,
// so no reference to a local outlives this function.
QCoro::Task<ApiResult> VantorelApi::eligibility(qint64 assetId)
{
    Call call;
    call.group = ApiEndpointGroup::eligibility;
    call.path = "prestart/assets/" + QByteArray::number(assetId) + "/eligibility/";
    return authorised(std::move(call));
}

QCoro::Task<ApiResult> VantorelApi::eligibilityBySerial(QString serial)
{
    // The serial comes from a sticker code and may hold any text, unlike a numeric asset id, so it
    // is encoded or refused here before it can shape the path.
    const std::optional<QByteArray> segment = handsetPathSegment(serial);
    if (!segment)
        co_return refusedUnsent(UploadOutcome::assetNotAvailable,
                                QStringLiteral("Sticker code not recognised: ") + serial);
    Call call;
    call.group = ApiEndpointGroup::eligibility;
    call.path = "prestart/serials/" + *segment + "/eligibility/";
    auto sent = authorised(std::move(call));
    co_return co_await sent;
}

// entityTag is the tag of an earlier result. With If-None-Match the platform can answer 304
// without a body when nothing changed, and the result then has a status but no body.
QCoro::Task<ApiResult> VantorelApi::sync(std::optional<QString> entityTag, int pendingUploadCount)
{
    Call call;
    call.group = ApiEndpointGroup::device;
    call.path = "prestart/sync/";
    call.query = {{QStringLiteral("pending_upload_count"), QString::number(pendingUploadCount)}};
    if (entityTag)
        call.headers.emplaceBack("If-None-Match", entityTag->toUtf8());
    call.maxBodyBytes = handsetSnapshotMaxBytes;
    return authorised(std::move(call));
}

QCoro::Task<ApiResult> VantorelApi::submit(QByteArray payloadJson)
{
    Call call;
    call.group = ApiEndpointGroup::upload;
    call.method = "POST";
    call.path = "prestart/submissions/";
    // `json` must stay empty here, because send() would prefer it and these stored bytes would not
    // go out.
    call.jsonText = std::move(payloadJson);
    return authorised(std::move(call));
}

QCoro::Task<ApiResult> VantorelApi::uploadPhoto(qint64 answerId, QString clientUuid, QString photoFile,
                                                QString photoUuid)
{
    // A file missing now is dead-lettered. One that disappears between this check and the upload
    // fails to open inside send() and comes back as `retry`, and a later attempt then ends here.
    if (!QFileInfo(photoFile).isFile())
        co_return refusedUnsent(UploadOutcome::deadLetter, QStringLiteral("Photo file missing: ") + photoFile);
    std::optional<Call> submission = submissionCall(clientUuid, "photos/");
    if (!submission)
        co_return refusedUnsent(UploadOutcome::deadLetter, QStringLiteral("Pre-start UUID not valid: ") + clientUuid);
    Call call = std::move(*submission);
    // Runs only after the token has been read, so it captures copies and depends on nothing but
    // its own values.
    call.multipart = [answerId, photoFile, photoUuid]() -> std::shared_ptr<QHttpMultiPart> {
        auto parts = std::make_shared<QHttpMultiPart>(QHttpMultiPart::FormDataType);
        QHttpPart uuidPart;
        uuidPart.setHeader(QNetworkRequest::ContentDispositionHeader, QByteArray("form-data; name=\"photo_uuid\""));
        uuidPart.setBody(photoUuid.toUtf8());
        parts->append(uuidPart);
        QHttpPart answerPart;
        answerPart.setHeader(QNetworkRequest::ContentDispositionHeader, QByteArray("form-data; name=\"answer_id\""));
        answerPart.setBody(QByteArray::number(answerId));
        parts->append(answerPart);
        // The file is read as the upload goes; the multipart owns it.
        auto* file = new QFile(photoFile, parts.get());
        // Throwing here also frees the QFile, since it is a child of the multipart that is being
        // released.
        if (!file->open(QIODevice::ReadOnly))
            throw std::runtime_error("Could not open the photo file: " + photoFile.toStdString());
        QHttpPart imagePart;
        imagePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                            QByteArray("form-data; name=\"image\"; filename=\"")
                                + handsetUploadFileName(photoFile).toUtf8() + '"');
        imagePart.setHeader(QNetworkRequest::ContentTypeHeader, handsetUploadContentType(photoFile));
        // The part reads from the device during the upload, so the file must stay open and alive
        // until then; its parent, the shared multipart, sees to that.
        imagePart.setBodyDevice(file);
        parts->append(imagePart);
        return parts;
    };
    auto sent = authorised(std::move(call));
    co_return co_await sent;
}

QCoro::Task<ApiResult> VantorelApi::signOut(QString clientUuid, QDateTime signedOutAt)
{
    std::optional<Call> submission = submissionCall(clientUuid, "signout/");
    if (!submission)
        co_return refusedUnsent(UploadOutcome::deadLetter, QStringLiteral("Pre-start UUID not valid: ") + clientUuid);
    Call call = std::move(*submission);
    // The time is converted to UTC with milliseconds, so 10:00 at two hours ahead of UTC is sent
    // with the time 08:00:00.000Z and the device's time zone does not matter.
    call.json = Json{{"signed_out_at", signedOutAt.toUTC().toString(Qt::ISODateWithMs).toStdString()}};
    auto sent = authorised(std::move(call));
    co_return co_await sent;
}

QCoro::Task<ApiResult> VantorelApi::reportPinFailures(int count)
{
    Call call;
    call.group = ApiEndpointGroup::device;
    call.method = "POST";
    call.path = "handsets/pin-failures/";
    // The count travels as a number, so three failures give {"failures":3}.
    call.json = Json{{"failures", count}};
    return authorised(std::move(call));
}

QCoro::Task<ApiResult> VantorelApi::history(qint64 assetId)
{
    Call call;
    call.group = ApiEndpointGroup::eligibility;
    // The query is part of the path here: asset 12 gives "prestart/history/?asset_id=12&limit=5".
    // Call::query stays empty, because filling it would replace this one.
    call.path =
        "prestart/history/?asset_id=" + QByteArray::number(assetId) + "&limit=" + QByteArray::number(historyLimit);
    return authorised(std::move(call));
}

} // namespace vantorel
