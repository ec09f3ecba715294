#include "core/clock.h"
#include "core/validation.h"
#include "live_map/client/asset_values.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/camera_folders.h"
#include "live_map/client/camera_stream.h"
#include "live_map/client/live_map_api_private.h"
#include "live_map/client/page_text.h"
#include "transport/http_exchange.h"

#include "config.h"
#include <QDir>

#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>

namespace vantorel {

namespace {

constexpr qint64 maxCameraBytes = 134217728;
constexpr qint64 maxPrestartImageBytes = 20971520;
constexpr std::chrono::milliseconds viewerPoll{250};
constexpr std::chrono::seconds downloadCap{180};
constexpr std::chrono::seconds cameraWait{30};
// How long a server that keeps the connection open after the stated length may stay silent
// before the file counts as whole.
constexpr std::chrono::seconds closeGrace{2};

bool isCameraId(const QString& text)
{
    // Anchored at the very end: "$" alone would let a trailing line feed into the header.
    static const QRegularExpression pattern = validation::wholeStringPattern(QStringLiteral("[1-9]\\d{0,18}"));
    if (!pattern.match(text).hasMatch())
        return false;
    bool ok = false;
    text.toLongLong(&ok);
    return ok;
}

/// Why a download stopped in the HTTP stack or on the disk, turned into its sentence at the end.
struct DownloadStop
{
    enum class Kind {
        timedOut,
        socket,
        stopped,
        disk
    } kind;
};

[[noreturn]] void stopFor(HttpExchange::Failure failure)
{
    switch (failure) {
    case HttpExchange::Failure::timedOut:
        throw DownloadStop{DownloadStop::Kind::timedOut};
    case HttpExchange::Failure::socket:
        throw DownloadStop{DownloadStop::Kind::socket};
    default:
        throw DownloadStop{DownloadStop::Kind::stopped};
    }
}

QStringView sentenceFor(DownloadStop::Kind kind)
{
    switch (kind) {
    case DownloadStop::Kind::timedOut:
        return live_map_text::cameraTimedOut;
    case DownloadStop::Kind::socket:
        return live_map_text::cameraNoConnection;
    case DownloadStop::Kind::stopped:
        return live_map_text::cameraStopped;
    case DownloadStop::Kind::disk:
        return live_map_text::cameraNoSpace;
    }
    return live_map_text::cameraStopped;
}

/// What a download holds until it ends: its timers, its trigger, the file and its folder.
/// Only a complete, verified file survives it.
struct DownloadResources
{
    std::unique_ptr<Timer> poll;
    std::unique_ptr<Timer> cap;
    std::unique_ptr<Timer> wait;
    AbortTrigger trigger;
    std::unique_ptr<CameraStream> stream;
    std::unique_ptr<QTemporaryDir> folder;
    bool kept = false;

    ~DownloadResources()
    {
        if (poll)
            poll->stop();
        if (cap)
            cap->stop();
        if (wait)
            wait->stop();
        trigger.fire();
        // The stream closes the file before its folder goes.
        stream.reset();
        if (!kept && folder)
            folder->remove();
    }
};

} // namespace

QCoro::Task<QString> LiveMapApi::downloadDashcamMedia(QString assetId, QString clientId, QString session,
                                                      QString websiteUserId, StillActive stillActive, QString mediaId)
{
    for (const QString* id : {&assetId, &mediaId, &websiteUserId, &clientId}) {
        if (!isCameraId(*id))
            throw LiveMapException(live_map_text::cameraFileNotVerified.toString());
    }
    const auto life = m_life;
    const auto viewerGone = [life, stillActive] { return life->closed || (stillActive && !stillActive()); };
    const auto activityTest = [&viewerGone] {
        if (viewerGone())
            throw LiveMapException(live_map_text::cameraReviewInactive.toString());
    };
    activityTest();
    {
        auto check = verifyCredential(session);
        co_await check;
    }
    activityTest();

    DownloadResources held;
    try {
        held.poll.reset(m_clock->createTimer(nullptr));
        QObject::connect(held.poll.get(), &Timer::timeout, held.trigger.signal(), [viewerGone, trigger = held.trigger] {
            if (viewerGone())
                trigger.fire();
        });
        held.poll->start(viewerPoll);
        held.cap.reset(m_clock->createTimer(nullptr));
        held.cap->setSingleShot(true);
        QObject::connect(held.cap.get(), &Timer::timeout, held.trigger.signal(),
                         [trigger = held.trigger] { trigger.fire(); });
        held.cap->start(downloadCap);

        QNetworkRequest request = platformRequest(
            url(QStringLiteral("/map-view/native-dashcam/media/") + mediaId + u'/',
                QueryItems{{QStringLiteral("asset_id"), assetId}, {QStringLiteral("client_id"), clientId}}));
        request.setRawHeader("Accept", "image/jpeg, video/mp4");
        request.setRawHeader("Cookie", "sessionid=" + session.toUtf8());
        request.setRawHeader("Referer", url(QStringLiteral("/map/")).toString(QUrl::FullyEncoded).toUtf8());
        request.setRawHeader("X-Vantorel-Map-Client", clientId.toUtf8());
        // On a connection of its own, read to its end: Qt's HTTP stack stops at the stated
        // length, and a file longer than it says must not pass as whole. The connection and the
        // file live on a thread of their own, so a large file never holds up the UI.
        QList<std::pair<QByteArray, QByteArray>> headers;
        for (const QByteArray& name : request.rawHeaderList())
            headers.append({name, request.rawHeader(name)});
        held.stream = std::make_unique<CameraStream>();
        CameraStream& stream = *held.stream;
        QObject::connect(this, &LiveMapApi::closing, &stream, [&stream] { stream.abort(HttpExchange::Failure::other); });
        QObject::connect(held.trigger.signal(), &AbortSignal::fired, &stream,
                         [&stream] { stream.abort(HttpExchange::Failure::aborted); });
        held.wait.reset(m_clock->createTimer(nullptr));
        held.wait->setSingleShot(true);
        QObject::connect(held.wait.get(), &Timer::timeout, &stream,
                         [&stream] { stream.abort(HttpExchange::Failure::timedOut); });
        held.wait->start(cameraWait);
        if (held.trigger.isFired())
            stream.abort(HttpExchange::Failure::aborted);
        auto head = stream.open(request.url(), headers, VantorelConfig::sslConfiguration());
        const bool headed = co_await head;
        held.wait->stop();
        ensureAlive(life);
        if (!headed)
            stopFor(stream.failure());
        activityTest();
        {
            auto check = verifyCredential(session);
            co_await check;
        }
        activityTest();

        const int status = stream.statusCode();
        if (status == 401
            || (status >= 300 && status <= 399
                && isLoginRedirect(stream.hasHeader("location") ? std::optional(stream.header("location"))
                                                                : std::nullopt)))
            throw LiveMapException(live_map_text::sessionExpired.toString(),
                                   {.statusCode = status, .needsSignIn = true});
        if (status != 200) {
            if (status == 403)
                throw LiveMapException(live_map_text::cameraFileGone.toString(), status);
            throw LiveMapException(live_map_text::cameraCouldNotOpen.toString(), status);
        }
        if (stream.header("x-vantorel-map-website-user") != websiteUserId.toUtf8()
            || stream.header("x-vantorel-map-asset") != assetId.toUtf8()
            || stream.header("x-vantorel-map-client") != clientId.toUtf8())
            throw LiveMapException(live_map_text::cameraContextChanged.toString());
        const QByteArray type = page_text::mediaType(stream.header("content-type"));
        bool lengthOk = false;
        const qint64 statedLength = stream.header("content-length").trimmed().toLongLong(&lengthOk);
        if ((type != "image/jpeg" && type != "video/mp4") || !lengthOk || statedLength < 1
            || statedLength > maxCameraBytes)
            throw LiveMapException(live_map_text::cameraFileUnreadable.toString());
        const bool video = type == "video/mp4";

        held.folder = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("vantorel-camera-XXXXXX")));
        // Owner-only and marked as this process's, so a crash leaves nothing another user can
        // read and the next start can sweep it.
        if (!held.folder->isValid() || !camera_folders::claim(held.folder->path()))
            throw DownloadStop{DownloadStop::Kind::disk};
        const QString file =
            held.folder->filePath(video ? QStringLiteral("media.mp4") : QStringLiteral("media.jpg"));
        // Nothing past the stated length is written: more than it is a file too large.
        stream.writeTo(file, statedLength);

        CameraStream::Progress progress;
        held.wait->start(cameraWait);
        for (;;) {
            auto next = stream.next();
            progress = co_await next;
            ensureAlive(life);
            // The gap runs from each piece's arrival, through the checks. Silence after the
            // whole stated length, for a server that keeps the connection open, makes the file
            // whole.
            held.wait->start(progress.total == statedLength ? closeGrace : cameraWait);
            if (progress.diskFailed)
                throw DownloadStop{DownloadStop::Kind::disk};
            if (progress.tooLong)
                throw LiveMapException(live_map_text::cameraFileTooLarge.toString());
            if (progress.ended) {
                if (progress.failure == HttpExchange::Failure::timedOut && progress.total == statedLength)
                    break;
                // The head was a sound 200, so a connection that breaks or closes now has cut
                // the file short: that is the file's fault, not a missing connection.
                if (progress.failure == HttpExchange::Failure::socket)
                    throw LiveMapException(live_map_text::cameraFileIncomplete.toString());
                if (progress.failure != HttpExchange::Failure::none)
                    stopFor(progress.failure);
                break;
            }
            activityTest();
            {
                auto check = verifyCredential(session);
                co_await check;
            }
            activityTest();
        }
        const QByteArray& signature = progress.signature;
        const bool signatureOk = video ? signature.size() >= 12 && signature.mid(4, 4) == "ftyp"
                                       : signature.size() >= 3 && signature.startsWith("\xFF\xD8\xFF");
        if (!signatureOk || progress.total != statedLength)
            throw LiveMapException(live_map_text::cameraFileIncomplete.toString());
        activityTest();
        {
            auto check = verifyCredential(session);
            co_await check;
        }
        activityTest();
        held.kept = true;
        held.folder->setAutoRemove(false);
        co_return file;
    } catch (const DownloadStop& stop) {
        throw LiveMapException(sentenceFor(stop.kind).toString());
    }
}

QCoro::Task<Json> LiveMapApi::postDashcamRequest(RequestContext context, Json body, QString csrf, QString session)
{
    static const QRegularExpression clientPattern = validation::wholeStringPattern(QStringLiteral("[1-9][0-9]{0,9}"));
    static const QString requestPath = QStringLiteral("/map-view/native-dashcam/request/");
    Json copy = std::move(body);
    const std::optional<QString> client = asset_values::string(jsonMember(copy, "client_id"));
    if (!client || client != requestMapClient(context, requestPath) || !clientPattern.match(*client).hasMatch())
        throw LiveMapException(live_map_text::cameraRequestNoClient.toString());
    if (!validation::isCsrfToken(csrf))
        throw LiveMapArgumentError(QStringLiteral("csrf"), live_map_text::invalidCsrfToken.toString());
    RequestOptions options;
    options.body = copy;
    options.csrf = std::move(csrf);
    options.session = std::move(session);
    options.allowDashcamRequestConflict = true;
    auto sent = request(std::move(context), "POST", requestPath, std::move(options));
    const Reply reply = co_await sent;
    Json answer = decodeJson(reply);
    if (answer.contains("_status_code"))
        throw LiveMapException(live_map_text::unexpectedCameraData.toString());
    answer["_status_code"] = reply.statusCode;
    co_return answer;
}

QCoro::Task<QByteArray> LiveMapApi::nativePrestartMedia(RequestContext context, QString path, QString session)
{
    static const QRegularExpression pathPattern = validation::wholeStringPattern(
        QStringLiteral("/map-view/native-prestart/[1-9]\\d*/(?:photos/[1-9]\\d*|signature)/"));
    static const QRegularExpression assetPattern = validation::wholeStringPattern(QStringLiteral("[1-9]\\d{0,9}"));
    const QUrl reference(path, QUrl::StrictMode);
    const QUrlQuery query(reference);
    const QList<std::pair<QString, QString>> items = query.queryItems(QUrl::FullyDecoded);
    const bool wellFormed = reference.isValid() && reference.scheme().isEmpty() && !reference.hasFragment()
        && reference.authority().isEmpty() && pathPattern.match(reference.path()).hasMatch() && items.size() == 1
        && items.first().first == u"asset_id" && assetPattern.match(items.first().second).hasMatch()
        && reference.toString(QUrl::FullyEncoded) == path;
    if (!wellFormed)
        throw LiveMapException(live_map_text::invalidPrestartImage.toString());
    RequestOptions options;
    options.accept = QByteArray("image/*, application/octet-stream");
    options.session = std::move(session);
    options.query = QueryItems{items.first()};
    options.maxBodyBytes = maxPrestartImageBytes;
    options.tooLargeText = live_map_text::prestartImageUnreadable;
    auto sent = request(std::move(context), "GET", reference.path(), std::move(options));
    const Reply reply = co_await sent;
    const QByteArray type = page_text::mediaType(reply.header("content-type").value_or(QByteArray()));
    if ((!type.startsWith("image/") && type != "application/octet-stream") || reply.body.isEmpty()
        || reply.body.size() > maxPrestartImageBytes)
        throw LiveMapException(live_map_text::prestartImageUnreadable.toString());
    co_return reply.body;
}

} // namespace vantorel
