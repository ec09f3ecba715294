/*
 * Serves the simulated dashcam, pre-start and Bluetooth tag endpoints, generating pictures, clips
 * and records from asset ids, the fleet and the simulator's clock. A handler first resolves its
 * asset or map scope, then checks its parameters, then builds the JSON or bytes. Replies lead on
 * to other routes: the camera library hands out media paths that dashcamMedia serves, and a
 * pre-start record lists the images that prestartImage serves, so the id arithmetic on both sides
 * has to agree. State between requests lives in the device ledger, the pre-start ledger and the
 * capture log; enrolment, for one, decides which tags discoveries still lists.
 */
#include "sim/device_ledger.h"
#include "sim/mp4_clip.h"
#include "sim/online_prestart_data_sets.h"
#include "sim/platform_simulator.h"
#include "sim/recorded_history.h"
#include "sim/request_context.h"
#include "sim/route_values.h"
#include "sim/routes.h"

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QRegularExpression>
#include <QUrlQuery>
#include <algorithm>
#include <map>
#include <optional>

namespace vantorel::sim {
namespace {

using nlohmann::json;
using namespace route_values;

// This value has 19 decimal digits, the figure passed beside it wherever camera ids are parsed.
constexpr qint64 maxCameraId = std::numeric_limits<qint64>::max();

/// A decodable 640 × 360 JPEG, its colours drawn from the asset id, made once per asset. Where
/// no JPEG writer is at hand, a file with the JPEG markers around filler.
QByteArray cameraPhotoBytes(int assetId)
{
    // The lock is held while a picture is drawn as well as during the lookup, so two requests for
    // one asset cannot both draw it. Requests for other assets wait meanwhile.
    static QHash<int, QByteArray> made;
    static QMutex guard;
    QMutexLocker lock(&guard);
    if (const auto found = made.constFind(assetId); found != made.cend())
        return *found;
    QImage image(640, 360, QImage::Format_RGB32);
    // Multiplying by 37 sets neighbouring ids well apart in colour: asset 1 has hue 37, asset 2
    // has 74, and asset 10 wraps round from 370 to 10.
    const int hue = (assetId * 37) % 360;
    for (int y = 0; y < image.height(); ++y) {
        // Brightness rises down the picture, from 90 in the first row to 209 in the last. Over it
        // lies a chequer of cells 80 wide and 90 high, where a cell with an even sum of column and
        // row is darkened.
        const QColor row = QColor::fromHsv(hue, 120, 90 + y * 120 / image.height());
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, (x / 80 + y / 90) % 2 ? row.rgb() : row.darker(115).rgb());
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Assigning to `bytes` discards anything a failed save has left there. The filler byte follows
    // the asset id, so files differ between assets here too, and the result is cached like a real
    // picture.
    if (!image.save(&buffer, "JPEG", 80)) {
        bytes = QByteArray::fromHex("ffd8ffe000104a46494600010100000100010000");
        bytes += QByteArray(20 * 1024, char(assetId % 251));
        bytes += QByteArray::fromHex("ffd9");
    }
    made.insert(assetId, bytes);
    return bytes;
}

// Together these make 150 pictures. The library also reports clipSeconds as the length of each
// clip it lists, so a change here alters both the file and its listing.
constexpr int clipSeconds = 10;
constexpr int clipFramesPerSecond = 15;

// An MP4 head for clips that are not real footage: a file type box, then filler.
QByteArray fillerClip(qint64 size, char filler)
{
    // `size` is the length of the whole result: the filler is what remains after the head, so a
    // caller must ask for more bytes than the head has.
    QByteArray bytes = QByteArray::fromHex("00000020") + "ftypisom" + QByteArray::fromHex("00000200") + "isomiso2mp41";
    bytes += QByteArray(size - bytes.size(), filler);
    return bytes;
}

/// The clip every camera of the demo store sends, made once: ten seconds of 1280 × 720 at 15
/// pictures a second, a block crossing a banded scene above a filling time bar, as Motion JPEG in
/// an MP4. Where no JPEG writer is at hand, an MP4 head around filler.
const QByteArray& cameraClipBytes()
{
    // A static local set by a lambda: the clip is drawn on first use, and C++ makes concurrent
    // callers wait until it is ready. The reference returned stays valid for the rest of the
    // program.
    static const QByteArray clip = [] {
        const QSize size(1280, 720);
        QImage scene(size, QImage::Format_RGB32);
        QPainter painter(&scene);
        // Twelve bands of 60 rows, each one row taller than its share so that neighbours overlap
        // and leave no gap. Brightness climbs from 70 to 224.
        for (int band = 0; band < 12; ++band)
            painter.fillRect(0, band * size.height() / 12, size.width(), size.height() / 12 + 1,
                             QColor::fromHsv(200, 110, 70 + band * 14));
        // The painter is used again for the frames, and it must let go of `scene` before it can
        // begin on another image.
        painter.end();
        const int count = clipSeconds * clipFramesPerSecond;
        QList<QByteArray> pictures;
        for (int at = 0; at < count; ++at) {
            // Each frame starts from a copy of the banded scene, so the block and bar of the frame
            // before do not show.
            QImage frame = scene.copy();
            painter.begin(&frame);
            // Dividing by count - 1 puts the block at 0 in the first frame and at 1120 in the
            // last, where its 160 pixels end exactly at the right edge. The bar uses at + 1 over
            // count instead: 8 pixels wide at first, the full 1280 at the end.
            painter.fillRect(at * (size.width() - 160) / (count - 1), 420, 160, 90, QColor(230, 180, 40));
            painter.fillRect(0, size.height() - 12, size.width() * (at + 1) / count, 12, Qt::white);
            painter.end();
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            // One failed picture gives up the whole clip; the filler is then what every later call
            // returns.
            if (!frame.save(&buffer, "JPEG", 80))
                return fillerClip(300 * 1024, '\0');
            pictures.append(jpeg);
        }
        return motionJpegMp4(pictures, size, clipFramesPerSecond);
    }();
    return clip;
}

/// A dashcam file of the demo store: every tracked asset has a photo (media id = asset id
/// times 100 plus 1) and a clip (plus 2).
QByteArray mediaBytes(int assetId, bool video)
{
    // Only photos depend on the asset; all clips are the same bytes.
    return video ? cameraClipBytes() : cameraPhotoBytes(assetId);
}

// Each camera's library: media ids are the asset id times 100 plus 1 to 45, newest first; odd
// ones are photos, even ones clips; 1, 2 (and every fourth after) come from the front lens, 3, 4
// from the rear.
constexpr int cameraItems = 45;
// An unfiltered library of 45 items therefore comes in pages of 20, 20 and 5.
constexpr int cameraPage = 20;
constexpr qint64 cursorLifeMs = 15 * 60 * 1000;
// Used twice: captureJson reports a younger request as pending, and dashcamRequest refuses a new
// one while such a request exists.
constexpr qint64 captureWaitMs = 60 * 1000;

// Odd kinds are photos. The library and dashcamMedia both ask this function, so that the type
// listed is the type served.
bool cameraPhoto(int kind)
{
    return kind % 2 == 1;
}

// Subtracting 1 makes the groups of four start at kind 1: kinds 1 and 2 give remainders 0 and 1
// and so "1", kinds 3 and 4 give "2", and kind 5 starts again at "1". Each lens thus has both
// photos and clips.
const char* cameraSource(int kind)
{
    return (kind - 1) % 4 < 2 ? "1" : "2";
}

/// Camera files outside the library, at media ids of the asset id times 100 plus these: the
/// largest clip a camera may send, one byte more than that, a clip that arrives slowly, one cut
/// short, and files whose bytes are not of their type. The large ones are made as they are
/// sent, never held whole.
namespace unusual_media {
// These numbers lie above the library's 45 items and below 100, so they clash neither with a
// listed item nor with the ids of the next asset.
constexpr qint64 largest = 91;
constexpr qint64 overLimit = 92;
constexpr qint64 slow = 93;
constexpr qint64 truncated = 94;
constexpr qint64 photoOfClipBytes = 95;
constexpr qint64 clipOfPhotoBytes = 96;
} // namespace unusual_media

// 128 × 1024 × 1024 bytes.
constexpr qint64 largestCameraFile = 134217728;

// A clip's bytes from `offset`: the MP4 head, then filler.
QByteArray clipBytes(int assetId, qint64 offset, qint64 size)
{
    // Any part of the file can be made without the parts before it, which is what lets a large
    // clip be sent in pieces. With offset 20 and size 100, positions 20 to 31 of the head go to
    // the first twelve bytes and the rest stays filler; from offset 32 on, the loop does not run.
    static const QByteArray head = fillerClip(32, '\0');
    QByteArray bytes(size, char(assetId % 251));
    for (qint64 at = offset; at < std::min<qint64>(head.size(), offset + size); ++at)
        bytes[at - offset] = head[at];
    return bytes;
}

// `length` and `sent` are separate so that a reply can stop short of the size given for it. The
// two are equal for a complete clip.
SimResponse streamedClip(int assetId, qint64 length, qint64 sent, int pieceBytes, int intervalMs)
{
    SimResponse reply = SimResponse::text({}, "video/mp4");
    auto body = std::make_shared<StreamedBody>();
    body->length = length;
    body->sent = sent;
    body->pieceBytes = pieceBytes;
    body->intervalMs = intervalMs;
    // The function is stored in the reply and called after this one has returned, so it captures
    // the asset id by value and nothing by reference.
    body->bytes = [assetId](qint64 offset, qint64 size) { return clipBytes(assetId, offset, size); };
    reply.streamed = std::move(body);
    return reply;
}

// Gives nullopt for any other kind, which tells dashcamMedia to treat the number as a library
// item.
std::optional<SimResponse> unusualMedia(int assetId, qint64 kind)
{
    using namespace unusual_media;
    constexpr qint64 clip = 300 * 1024;
    switch (kind) {
    case largest:
        // 512 pieces of 256 KiB, with no wait between them.
        return streamedClip(assetId, largestCameraFile, largestCameraFile, 256 * 1024, 0);
    case overLimit:
        return streamedClip(assetId, largestCameraFile + 1, largestCameraFile + 1, 256 * 1024, 0);
    case slow:
        // 16 KiB every 100 ms: about two seconds for the clip.
        return streamedClip(assetId, clip, clip, 16 * 1024, 100);
    case truncated:
        // The length says 300 KiB, but only the first 150 KiB are sent.
        return streamedClip(assetId, clip, clip / 2, 64 * 1024, 0);
    case photoOfClipBytes:
        // The two cases here swap bytes and content type: a clip labelled as a JPEG, then a photo
        // labelled as an MP4.
        return SimResponse::text(mediaBytes(assetId, true), "image/jpeg");
    case clipOfPhotoBytes:
        return SimResponse::text(mediaBytes(assetId, false), "video/mp4");
    default:
        return std::nullopt;
    }
}

// Sends one camera file. The caller has to name the asset and client along with the media id, and
// all three have to fit together with the account and the map client header.
SimResponse dashcamMedia(RequestContext& ctx)
{
    const auto mediaId = id(ctx.captures.value(0), 19, maxCameraId);
    const auto assetId =
        id(ctx.request.query.queryItemValue(QStringLiteral("asset_id"), QUrl::FullyDecoded), 19, maxCameraId);
    const auto clientId =
        id(ctx.request.query.queryItemValue(QStringLiteral("client_id"), QUrl::FullyDecoded), 19, maxCameraId);
    if (!mediaId || !assetId || !clientId)
        return badRequest(QStringLiteral("A camera file needs its media, asset and client ids."));
    // An id too large for an int is treated as unknown before the cast, as narrowing it could
    // yield the id of some other asset.
    const FleetAsset* asset = *assetId <= 2147483647 ? ctx.sim.fleet().asset(int(*assetId)) : nullptr;
    // An unknown asset, one of another client and a header that disagrees all give the same 403
    // sentence.
    if (!asset || asset->clientId != *clientId || !ctx.account()->seesClient(asset->clientId)
        || ctx.request.header("x-vantorel-map-client") != QByteArray::number(*clientId))
        return SimResponse::jsonError(403, QStringLiteral("This camera file is not available to your account."));
    // Undoes the numbering of the library: for asset 12, media id 1207 gives kind 7. A media id of
    // another asset mostly falls outside the known kinds and ends in the 404 below; 1307 would
    // give 107. The widening to 64 bits happens before the multiplication.
    const qint64 kind = *mediaId - qint64(asset->id) * 100;
    std::optional<SimResponse> found;
    if (asset->hasTracker)
        found = unusualMedia(asset->id, kind);
    // The newest item is still pending on the camera: it has no file yet.
    if (!found && (!asset->hasTracker || kind < 1 || kind >= cameraItems))
        return SimResponse::jsonError(404, QStringLiteral("Not found."));
    const bool video = !cameraPhoto(int(kind));
    // An unusual file wins over the library item; `video` matters only when there is none.
    SimResponse reply = found ? *found : SimResponse::text(mediaBytes(asset->id, video), video ? "video/mp4" : "image/jpeg");
    // The reply states whose file it is, with the same header name for the client that the request
    // had to send.
    reply.header("x-vantorel-map-website-user", QByteArray::number(ctx.account()->websiteUserId))
        .header("x-vantorel-map-asset", QByteArray::number(asset->id))
        .header("x-vantorel-map-client", QByteArray::number(asset->clientId));
    return reply;
}

/// Capture requests the cameras were sent, kept beside the simulator's other state.
struct CameraCapture
{
    // Stays 0 until dashcamRequest has accepted the request and gives it a number.
    qint64 id = 0;
    std::string token;
    bool video = false;
    std::string source;
    // When the request was made, on the simulator's clock. Whether it is pending is worked out
    // from this at each read and not stored.
    qint64 atMs = 0;
    // Set only for a video, like the duration below; captureJson leaves both out for a photo.
    std::string startAt;
    int durationS = 0;
};

// Holds capture requests for the life of one simulator. It is a child object of that simulator, so
// it is made on first use, destroyed with its parent and not shared between two simulators.
class CaptureLog : public QObject
{
public:
    std::map<std::pair<int, int>, std::vector<CameraCapture>> requests; // (user, asset), oldest first
    // One counter for all users and assets, so two requests never draw the same number.
    qint64 lastId = 0;

    static CaptureLog& of(PlatformSimulator& sim)
    {
        // The class has no Q_OBJECT macro, so it is looked up as a plain QObject by its name. The
        // static_cast below depends on that name being given to nothing but a CaptureLog.
        auto* log = sim.findChild<QObject*>(QStringLiteral("vantorel-capture-log"), Qt::FindDirectChildrenOnly);
        if (!log) {
            log = new CaptureLog;
            log->setObjectName(QStringLiteral("vantorel-capture-log"));
            log->setParent(&sim);
        }
        return *static_cast<CaptureLog*>(log);
    }
};

// A request waits for its camera for a minute, then counts as received.
json captureJson(const CameraCapture& capture, qint64 nowMs)
{
    // The status comes from the age alone: 59,999 ms after the request it is "pending", at 60,000
    // ms "received". The list of media ids stays empty in both cases.
    json request{{"id", std::to_string(capture.id)},
                 {"request_token", capture.token},
                 {"media_type", capture.video ? "video" : "photo"},
                 {"source", capture.source},
                 {"status", nowMs - capture.atMs < captureWaitMs ? "pending" : "received"},
                 {"requested_at", isoSeconds(capture.atMs)},
                 {"media_ids", json::array()}};
    if (capture.video) {
        request["requested_start_at"] = capture.startAt;
        request["requested_duration_s"] = capture.durationS;
    }
    return request;
}

// For asset 12 and a cameraAssignment of 3 this gives "asg-12.3". Changing the ledger's counter
// alters the revision of every asset at once, and requests that carry the old text then get a 409.
std::string assignmentRevision(PlatformSimulator& sim, const FleetAsset& asset)
{
    return "asg-" + std::to_string(asset.id) + "." + std::to_string(DeviceLedger::of(sim).cameraAssignment);
}

// The base that the library and request replies add their own keys to. The ids go out as strings,
// the version as a number.
json cameraIdentity(RequestContext& ctx, const FleetAsset& asset)
{
    return {{"version", 1},
            {"website_user_id", std::to_string(ctx.account()->websiteUserId)},
            {"asset_id", std::to_string(asset.id)},
            {"client_id", std::to_string(asset.clientId)}};
}

/// The camera's asset, when the query or body names it with its own client and the map client
/// header agrees.
std::variant<const FleetAsset*, SimResponse> cameraAsset(RequestContext& ctx, const QString& assetText,
                                                         const QString& clientText)
{
    // The checks run from form to access: unreadable ids give 400, a header that differs from the
    // client text gives 403, and an asset that is unknown, of another client or not visible to the
    // account gives 404. Whether the asset has a camera is left to the callers.
    const auto assetId = id(assetText);
    const auto clientId = id(clientText);
    if (!assetId || !clientId)
        return badRequest(QStringLiteral("asset_id and client_id are required."));
    const FleetAsset* asset = ctx.sim.fleet().asset(int(*assetId));
    // Compared as text with what the caller sent, before the asset itself is judged.
    if (ctx.request.header("x-vantorel-map-client") != clientText.toUtf8())
        return SimResponse::jsonError(403, QStringLiteral("The camera request does not match the map client."));
    if (!asset || asset->clientId != *clientId || !ctx.account()->seesClient(asset->clientId))
        return SimResponse::jsonError(404, QStringLiteral("Not found."));
    return asset;
}

// Answers in two sizes: with "mode=capabilities" only what the camera can do, otherwise also a
// page of the library and the user's own capture requests. An asset without a tracker still gets a
// normal reply, with "supported" false and empty lists.
SimResponse dashcamLibrary(RequestContext& ctx)
{
    DeviceLedger& ledger = DeviceLedger::of(ctx.sim);
    const QUrlQuery& query = ctx.request.query;
    const auto value = [&query](const char* key) {
        return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
    };
    const auto found = cameraAsset(ctx, value("asset_id"), value("client_id"));
    if (std::holds_alternative<SimResponse>(found))
        return std::get<SimResponse>(found);
    const FleetAsset& asset = *std::get<const FleetAsset*>(found);
    const bool camera = asset.hasTracker;
    // A view-only camera can still be browsed; it just takes no requests. dashcamRequest applies
    // the same two conditions.
    const bool canRequest = camera && !ledger.cameraViewOnly;
    json reply = cameraIdentity(ctx, asset);
    json capabilities{{"supported", camera},
                      {"preview_allowed", camera},
                      {"can_request", canRequest},
                      {"reason", camera ? "" : "no_supported_camera"},
                      {"account_timezone", "Australia/Brisbane"}};
    if (query.hasQueryItem(QStringLiteral("mode"))) {
        // With cameraLightModeUnknown set, even the known mode is refused, as if the endpoint had
        // no modes.
        if (value("mode") != u"capabilities" || ledger.cameraLightModeUnknown)
            return badRequest(QStringLiteral("Unknown mode."));
        reply["capabilities"] = capabilities;
        return SimResponse::json(reply);
    }
    const QString type = value("type");
    const QString source = value("source");
    // Presence is tested apart from the value: leaving a filter out means no filter, while sending
    // one with any other value, even an empty one, is an error.
    if ((query.hasQueryItem(QStringLiteral("type")) && type != u"photo" && type != u"video")
        || (query.hasQueryItem(QStringLiteral("source")) && source != u"1" && source != u"2"))
        return badRequest(QStringLiteral("Unknown camera filter."));
    // Read once, so that item times, request ages and the stamp in the next cursor all refer to
    // the same instant.
    const qint64 now = ctx.sim.clock().nowMs();
    qint64 offset = 0;
    // A cursor such as "p20.1709600000000" splits into position 20 and the time of issue. The
    // position counts within the filtered list and the filters are not part of the cursor, so the
    // next request has to repeat them.
    if (query.hasQueryItem(QStringLiteral("cursor"))) {
        // "p" offset "." issue time: a cursor is good for a quarter of an hour.
        const QStringList parts = value("cursor").mid(1).split(u'.');
        const auto start = parts.size() == 2 ? id(parts[0], 4, cameraItems) : std::nullopt;
        const auto issued = parts.size() == 2 ? id(parts[1], 15, std::numeric_limits<qint64>::max()) : std::nullopt;
        // The ledger can declare every cursor expired, whatever its age.
        if (!value("cursor").startsWith(u'p') || !start || !issued || ledger.cameraCursorsExpired
            || now - *issued > cursorLifeMs)
            return badRequest(QStringLiteral("This page expired."));
        offset = *start;
    }
    // Added after the mode branch has returned, so these limits appear only in the full reply.
    capabilities["sources"] = json::array({"1", "2"});
    capabilities["duration_min_s"] = 1;
    capabilities["duration_max_s"] = 30;
    capabilities["duration_default_s"] = 10;
    reply["capabilities"] = capabilities;
    reply["legacy_media"] = false;
    reply["poll_after_seconds"] = 20;
    // What a capture request needs is given only where there is a camera to ask. The earliest
    // start lies seven days back, the limit that dashcamRequest checks.
    if (camera) {
        reply["assignment_revision"] = assignmentRevision(ctx.sim, asset);
        reply["csrf_token"] = ctx.formToken().toStdString();
        reply["earliest_request_at"] = isoSeconds(now - 7LL * 24 * 3600 * 1000);
    }
    json items = json::array();
    std::optional<qint64> next;
    if (camera) {
        // The filters run before paging, so pages are full whatever is filtered. Photos alone are
        // 23 items, which makes one page of 20 and one of 3.
        std::vector<int> kinds;
        for (int kind = 1; kind <= cameraItems; ++kind) {
            // Both sides of the comparison are true for a photo or both false for a clip. That
            // works because any type other than these two has been refused above.
            if ((type.isEmpty() || (type == u"photo") == cameraPhoto(kind))
                && (source.isEmpty() || source == QLatin1String(cameraSource(kind))))
                kinds.push_back(kind);
        }
        for (qint64 i = offset; i < qint64(kinds.size()) && i < offset + cameraPage; ++i) {
            const int kind = kinds[size_t(i)];
            const qint64 mediaId = qint64(asset.id) * 100 + kind;
            // This item gets no capture time, path or size, in step with dashcamMedia, which
            // answers 404 for the same kind.
            const bool pending = kind == cameraItems;
            // Each kind lies ten minutes further back than the one before: kind 3 was asked for
            // half an hour ago. The times are relative to now, so they move along with the clock.
            const qint64 at = now - qint64(kind) * 600 * 1000;
            json item{{"id", std::to_string(mediaId)},
                      {"media_type", cameraPhoto(kind) ? "photo" : "video"},
                      {"source", cameraSource(kind)},
                      {"status", pending ? "pending" : "received"},
                      {"requested_at", isoSeconds(at)},
                      {"latitude", asset.latitude},
                      {"longitude", asset.longitude}};
            if (!pending) {
                item["captured_at"] = isoSeconds(at + 5000);
                // The path carries the asset and client ids that dashcamMedia insists on.
                item["media_path"] = "/map-view/native-dashcam/media/" + std::to_string(mediaId)
                    + "/?asset_id=" + std::to_string(asset.id) + "&client_id=" + std::to_string(asset.clientId);
                // Taken from the bytes that will be sent, so size and file agree; the first
                // listing may draw the picture or clip for it.
                item["file_size"] = mediaBytes(asset.id, !cameraPhoto(kind)).size();
            }
            if (!cameraPhoto(kind))
                item["duration_s"] = clipSeconds;
            // Every third item was set off by an event: kinds 3, 6, 9 and so on.
            if (kind % 3 == 0) {
                item["trigger"] = "3";
                item["trigger_label"] = "Harsh braking";
                item["trigger_at"] = isoSeconds(at);
            }
            items.push_back(item);
        }
        // From position 20 of 45 items the next is 40; from 40 the sum is 60, so there is no next
        // page and the key is left out.
        if (offset + cameraPage < qint64(kinds.size()))
            next = offset + cameraPage;
    }
    json library{{"items", items}};
    if (next)
        library["next_cursor"] = "p" + std::to_string(*next) + "." + std::to_string(now);
    reply["library"] = library;
    json requests = json::array();
    if (camera) {
        // Keyed by user as well as asset, so an account sees only its own requests. Read backwards
        // to put the newest first, at most 100 of them.
        const auto& log = CaptureLog::of(ctx.sim).requests[{ctx.account()->websiteUserId, asset.id}];
        for (auto it = log.rbegin(); it != log.rend() && requests.size() < 100; ++it)
            requests.push_back(captureJson(*it, now));
    }
    reply["requests"] = {{"items", requests}};
    return SimResponse::json(reply);
}

// Checks a capture request step by step and stores it only at the end. The order decides the
// answer: asset and permission first, then the assignment revision, then the fields, then whether
// the request is a repeat, and last whether another one is still waiting.
SimResponse dashcamRequest(RequestContext& ctx)
{
    // A random UUID in lower case: the third group starts with 4, the fourth with 8, 9, a or b. \z
    // allows no line break at the end, which $ would.
    static const QRegularExpression tokenPattern(
        QStringLiteral("\\A[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\z"));
    const auto body = jsonBody(ctx);
    // Gives nullopt when there is no body, no such key or no string under it. Once two fields have
    // been read below, the body is known to exist and can be dereferenced.
    const auto text = [&body](const char* key) {
        return body && body->contains(key) && (*body)[key].is_string()
            ? std::optional(QString::fromStdString((*body)[key].get<std::string>()))
            : std::nullopt;
    };
    if (!text("asset_id") || !text("client_id"))
        return badRequest(QStringLiteral("A capture request names its client and asset."));
    const auto found = cameraAsset(ctx, *text("asset_id"), *text("client_id"));
    if (std::holds_alternative<SimResponse>(found))
        return std::get<SimResponse>(found);
    const FleetAsset& asset = *std::get<const FleetAsset*>(found);
    if (!asset.hasTracker || DeviceLedger::of(ctx.sim).cameraViewOnly)
        return SimResponse::jsonError(403, QStringLiteral("This camera does not take requests from you."));
    json reply = cameraIdentity(ctx, asset);
    const std::string revision = assignmentRevision(ctx.sim, asset);
    reply["assignment_revision"] = revision;
    // A missing revision is unequal too and ends here. The current one is already in the reply, so
    // the caller learns it from the 409 itself.
    if (text("assignment_revision") != QString::fromStdString(revision)) {
        reply["error"] = "The camera assignment changed.";
        return SimResponse::json(reply, 409);
    }
    const std::optional<QString> token = text("request_token");
    const std::optional<QString> type = text("type");
    const std::optional<QString> source = text("source");
    // An empty optional equals neither word, so missing and wrong values are refused alike.
    if (!token || !tokenPattern.match(*token).hasMatch() || (type != u"photo" && type != u"video")
        || (source != u"1" && source != u"2"))
        return badRequest(QStringLiteral("A capture request needs its token, type and lens."));
    const bool video = type == u"video";
    const qint64 now = ctx.sim.clock().nowMs();
    CameraCapture capture{0, token->toStdString(), video, source->toStdString(), now, {}, 0};
    if (video) {
        const std::optional<QString> start = text("start_at");
        // Without a start this is an invalid date. The condition below tests validity first, and
        // only after that is `start` dereferenced.
        const QDateTime at = start ? QDateTime::fromString(*start, Qt::ISODateWithMs) : QDateTime();
        const json duration = body->value("duration_s", json());
        // The start must end in Z, so that it is read as UTC and not as local time. Each end of
        // the seven-day window has a second of slack, for clocks that differ a little. The integer
        // test comes before the value is read as an int.
        if (!at.isValid() || !start->endsWith(u'Z') || !duration.is_number_integer() || duration.get<int>() < 1
            || duration.get<int>() > 30 || at.toMSecsSinceEpoch() > now + 1000
            || at.toMSecsSinceEpoch() < now - 7LL * 24 * 3600 * 1000 - 1000)
            return badRequest(QStringLiteral("Choose a start in the last seven days and 1 to 30 seconds."));
        capture.startAt = start->toStdString();
        capture.durationS = duration.get<int>();
    } else if (body->contains("start_at") || body->contains("duration_s")) {
        return badRequest(QStringLiteral("Snapshots take no start or duration."));
    }
    CaptureLog& log = CaptureLog::of(ctx.sim);
    // The repeat check comes before the waiting check on purpose: a caller that sends its token
    // again within the minute gets its own request with 202, and not the 429 meant for a second
    // one.
    std::vector<CameraCapture>& sent = log.requests[{ctx.account()->websiteUserId, asset.id}];
    // The same token again is the same request: answered as it stands, never made twice.
    for (const CameraCapture& earlier : sent) {
        if (earlier.token == capture.token) {
            reply["request"] = captureJson(earlier, now);
            reply["duplicate"] = true;
            reply["retry_after_seconds"] = 0;
            return SimResponse::json(reply, 202);
        }
    }
    // One request waits for the camera at a time.
    for (const CameraCapture& earlier : sent) {
        if (now - earlier.atMs < captureWaitMs) {
            reply["request"] = captureJson(earlier, now);
            reply["duplicate"] = true;
            // Rounded up to whole seconds, so the caller does not come back too early: with 500 ms
            // left, 1499 / 1000 gives 1 and not 0. The header below is a fixed 60.
            reply["retry_after_seconds"] = (captureWaitMs - (now - earlier.atMs) + 999) / 1000;
            return SimResponse::json(reply, 429).header("Retry-After", "60");
        }
    }
    // For asset 12 and the fifth request overall this gives 12000005.
    capture.id = qint64(asset.id) * 1000000 + ++log.lastId;
    sent.push_back(capture);
    // Counts stored requests only; repeats and refusals have returned by now.
    ++DeviceLedger::of(ctx.sim).captureRequests;
    reply["request"] = captureJson(capture, now);
    reply["duplicate"] = false;
    reply["retry_after_seconds"] = 20;
    return SimResponse::json(reply, 202);
}

// Every pre-start of an asset the account sees reads the same on the map side: three answers,
// the first with photo 9 and the third (a "No" the machine still operates with) with photos 10
// and 11, one signed document and a signature.
constexpr qint64 firstNativePrestartPhoto = 9;
// nativePrestartRecord builds its photo links from these two ends, and prestartImage accepts only
// ids between them, so both follow a change here.
constexpr qint64 lastNativePrestartPhoto = 11;
// The demo's pre-starts started an hour apart from this instant on, in order of their ids.
constexpr qint64 nativePrestartEpochMs = 1709600000000;

// `signIn`: the shift's sign-in of the recorded history that this pre-start signed in, which
// gives the record its operator, its outcome and its end.
json nativePrestartRecord(const Fleet& fleet, const FleetAsset& asset, qint64 prestartId, const RecordedSignIn* signIn)
{
    // Every image link is put together from these two parts: photo 9 of record 40 for asset 12 is
    // ".../native-prestart/40/photos/9/?asset_id=12". The slash at the start of `query` closes the
    // path, as the route pattern requires.
    const std::string base = "/map-view/native-prestart/" + std::to_string(prestartId) + "/";
    const std::string query = "/?asset_id=" + std::to_string(asset.id);
    const auto photo = [&](qint64 id) { return json{{"id", id}, {"url", base + "photos/" + std::to_string(id) + query}}; };
    // A "no" is at the same time the answer with which the machine still operates, so `yes` sets
    // both flags and decides whether there is a description.
    const auto answer = [](const char* title, bool yes, json photos) {
        return json{{"question_id", nullptr},
                    {"title", title},
                    {"question_context", "Walk around the machine before you start it."},
                    {"answer", yes},
                    {"answer_no_operates", !yes},
                    {"answer_no_description", yes ? "" : "Left mirror cracked; still usable."},
                    {"photos", std::move(photos)}};
    };
    constexpr qint64 checkMs = 12 * 60000;
    // With a sign-in the check ends exactly when the sign-in was recorded, so it starts twelve
    // minutes earlier. Without one the start follows from the id, an hour per id: record 3 starts
    // three hours after the epoch.
    const qint64 startMs = signIn ? signIn->ms - checkMs : nativePrestartEpochMs + prestartId * 3600000;
    std::string operatorName = "Demo Operator";
    if (signIn) {
        // The history sends the names with HTML entities; the record as the person typed them.
        const QList<QByteArray>& names = RecordedHistory::operatorNames();
        // The remainder reuses the names in turn when there are more sign-ins than names.
        QByteArray name = names.at(signIn->number % int(names.size()));
        // "&amp;" has to come last. Replaced first, it would turn "&amp;lt;" into "&lt;" and the
        // next step into "<", undoing one level of escaping too many.
        static const std::pair<const char*, const char*> entities[] = {
            {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
        for (const auto& [entity, character] : entities)
            name.replace(entity, character);
        operatorName = name.toStdString();
    }
    return json{{"id", prestartId},
                {"asset_id", asset.id},
                {"pre_start_status", "3"},
                {"in_use", false},
                // As the history's sign-in reads it.
                {"outcome", signIn ? "failed" : "success-no"},
                {"asset_name", fleet.assetName(asset).toStdString()},
                {"asset_reference", fleet.assetReference(asset).toStdString()},
                {"operator_name", operatorName},
                {"operator_source", "user"},
                {"observer_name", nullptr},
                {"template_title", "Daily machine check"},
                {"start_datetime", isoSeconds(startMs)},
                {"end_datetime", isoSeconds(startMs + checkMs)},
                {"answers",
                 json::array({answer("Tyres and tracks undamaged", true, json::array({photo(firstNativePrestartPhoto)})),
                              answer("Horn and beacon work", true, json::array()),
                              answer("Mirrors clean and intact", false,
                                     json::array({photo(firstNativePrestartPhoto + 1), photo(lastNativePrestartPhoto)}))})},
                {"documents", json::array({json{{"title", "Operator manual"}, {"is_signed", true}}})},
                {"has_signature", true},
                {"signature_url", base + "signature" + query}};
}

// GET "/map-view/native-prestart/": one pre-start's record for the account's map.
SimResponse nativePrestart(RequestContext& ctx)
{
    const auto found = scopedAsset(ctx, false);
    if (std::holds_alternative<SimResponse>(found))
        return std::get<SimResponse>(found);
    const auto prestartId = id(ctx.request.query.queryItemValue(QStringLiteral("prestart_id"), QUrl::FullyDecoded));
    if (!prestartId)
        return badRequest(QStringLiteral("prestart_id must be a pre-start id."));
    // The same set stops prestartImage, so a refused record loses its images along with it.
    if (ctx.sim.onlinePrestarts().nativeRecordsRefused.contains(*prestartId))
        return SimResponse::jsonError(403, QStringLiteral("You do not have permission to perform this action."));
    const FleetAsset& asset = *std::get<const FleetAsset*>(found);
    // Only one asset of the fleet has a recorded history, and only with a location. For the others
    // `signIn` is null, and nativePrestartRecord falls back to its demo operator and a start
    // worked out from the id.
    const RecordedSignIn* signIn = asset.id == longHistoryAssetId(ctx.sim.fleet()) && asset.hasLocation()
                                       ? ctx.sim.recordedHistory(asset).signInOf(*prestartId)
                                       : nullptr;
    return SimResponse::json({{"version", 1},
                              {"website_user_id", std::to_string(ctx.account()->websiteUserId)},
                              {"asset_id", std::to_string(asset.id)},
                              {"client_id", std::to_string(asset.clientId)},
                              {"record", nativePrestartRecord(ctx.sim.fleet(), asset, *prestartId, signIn)}});
}

// Serves both images of a record through one route: its photos and its signature.
SimResponse prestartImage(RequestContext& ctx)
{
    const auto found = scopedAsset(ctx, false);
    if (std::holds_alternative<SimResponse>(found))
        return std::get<SimResponse>(found);
    // The photo id is the second group of the route pattern. On the signature path that group
    // takes no part, so its capture is empty.
    const bool signature = ctx.captures.value(1).isEmpty();
    OnlinePrestartLedger& ledger = ctx.sim.onlinePrestarts();
    const qint64 recordId = ctx.captures.value(0).toLongLong();
    if (ledger.nativeRecordsRefused.contains(recordId))
        return SimResponse::jsonError(403, QStringLiteral("You do not have permission to perform this action."));
    // A record losing its access loses its photos first; the record goes with the first of them.
    if (!signature && ledger.nativeRecordsLosingAccess.contains(recordId)) {
        // The first photo request answers 404 and enters the record in the refused set; from then
        // on the record, its photos and its signature all answer 403. Asking for the signature
        // alone does not set this off.
        ledger.nativeRecordsRefused.insert(recordId);
        return SimResponse::jsonError(404, QStringLiteral("Not found."));
    }
    // Only the photos a record lists are there.
    const qint64 photoId = signature ? 0 : ctx.captures.value(1).toLongLong();
    if (!signature && (photoId < firstNativePrestartPhoto || photoId > lastNativePrestartPhoto))
        return SimResponse::jsonError(404, QStringLiteral("Not found."));
    // The pad's stroke for signatures, a JPEG for photos.
    if (signature) {
        static const QByteArray pad = prestartSignaturePng();
        return SimResponse::text(pad, "image/png");
    }
    // All photos of an asset are the same picture, the one its camera items use as well.
    return SimResponse::text(mediaBytes(std::get<const FleetAsset*>(found)->id, false), "image/jpeg");
}

// UTC in whole seconds, so milliseconds are dropped.
std::string isoAt(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate).toStdString();
}

// A reader sees a tag "recently" for ten minutes after its scan.
constexpr qint64 freshForMs = 10 * 60 * 1000;

// A scan counts as recent while it is less than ten minutes old; at exactly ten it is stale. Only
// a recent one carries "fresh_until". A reader that the fleet does not know leaves the name empty.
json readerJson(const Fleet& fleet, const FleetTag& tag, qint64 nowMs)
{
    const FleetAsset* reader = fleet.asset(tag.readerAssetId);
    json entry{{"asset_id", tag.readerAssetId},
               {"name", reader ? fleet.assetName(*reader).toStdString() : std::string()},
               {"observed_at", isoAt(tag.observedMs)},
               {"rssi_dbm", tag.rssiDbm},
               {"signal_bars", 0}};
    if (nowMs - tag.observedMs < freshForMs) {
        entry["state"] = "recent";
        entry["fresh_until"] = isoAt(tag.observedMs + freshForMs);
    } else {
        entry["state"] = "stale";
    }
    return entry;
}

// A tag as the tag endpoint lists it; "position" only once a reader has placed it.
json tagJson(const Fleet& fleet, const FleetTag& tag, qint64 nowMs)
{
    // A readerAssetId of 0 means that no reader has heard the tag: "readers" stays an empty array
    // and there is no "position". Otherwise both come from the one reader stored with the tag.
    const FleetAsset* owner = fleet.asset(tag.assetId);
    json tool{{"id", tag.id},
              {"asset_id", tag.assetId},
              {"asset_name", owner ? fleet.assetName(*owner).toStdString() : std::string()},
              {"name", tag.name.toStdString()},
              {"readers", json::array()}};
    if (tag.readerAssetId != 0) {
        const FleetAsset* reader = fleet.asset(tag.readerAssetId);
        tool["position"] = {{"latitude", tag.latitude},
                            {"longitude", tag.longitude},
                            {"observed_at", isoAt(tag.observedMs)},
                            {"reader_asset_id", tag.readerAssetId},
                            {"reader_name", reader ? fleet.assetName(*reader).toStdString() : std::string()}};
        tool["readers"] = json::array({readerJson(fleet, tag, nowMs)});
    }
    return tool;
}

/// The recent scans of a tag, newest first: four by its reader five minutes apart at the
/// reader's place, then two two hours earlier about a kilometre away.
struct TagScan
{
    // One sighting: its time and where the tag was then. The reader is not in it, as all scans of
    // a tag share the tag's own.
    qint64 ms;
    double latitude;
    double longitude;
};

// Derived from the tag's last observation and not stored, so toolHistory and beaconHistory show
// the same scans. A tag that was never heard has none.
std::vector<TagScan> tagScans(const FleetTag& tag)
{
    std::vector<TagScan> scans;
    if (tag.readerAssetId == 0)
        return scans;
    // At 0, 5, 10 and 15 minutes before the last observation.
    for (int k = 0; k < 4; ++k)
        scans.push_back({tag.observedMs - k * 5 * 60 * 1000, tag.latitude, tag.longitude});
    // At 120 and 121 minutes before it. A degree of latitude is about 111 km, so 0.009 is close to
    // one.
    for (int k = 0; k < 2; ++k)
        scans.push_back({tag.observedMs - 2 * 3600 * 1000 - k * 60 * 1000, tag.latitude + 0.009, tag.longitude});
    return scans;
}

// A linear search that gives null for an unknown id. The pointer leads into the fleet's own list
// and is not the caller's to delete.
const FleetTag* tagById(const Fleet& fleet, qint64 id)
{
    for (const FleetTag& tag : fleet.tags())
        if (tag.id == id)
            return &tag;
    return nullptr;
}

// The answer for a single tag, called by beacons once the scope is known.
SimResponse toolHistory(RequestContext& ctx, const MapScope& scope, const QString& toolText)
{
    const Fleet& fleet = ctx.sim.fleet();
    const auto toolId = id(toolText, 10, 2147483647);
    const FleetTag* tag = toolId ? tagById(fleet, *toolId) : nullptr;
    const FleetAsset* owner = tag ? fleet.asset(tag->assetId) : nullptr;
    // An unknown tag and one whose owner is out of scope both give an empty list with a normal
    // status. `owner` can only be set when `tag` is, so the code below may dereference both.
    if (!owner || !scope.clients.contains(owner->clientId))
        return confirmScope(SimResponse::json({{"tools", json::array()}}), scope);
    const qint64 now = ctx.sim.clock().nowMs();
    json tool = tagJson(fleet, *tag, now);
    json history = json::array();
    const FleetAsset* reader = fleet.asset(tag->readerAssetId);
    const std::string readerName = reader ? fleet.assetName(*reader).toStdString() : std::string();
    for (const TagScan& scan : tagScans(*tag)) {
        json entry{{"asset_id", tag->readerAssetId},
                   {"name", readerName},
                   {"observed_at", isoAt(scan.ms)},
                   {"rssi_dbm", tag->rssiDbm}};
        // The ledger can leave the coordinates out of the history; the tag's own "position" is not
        // affected.
        if (!DeviceLedger::of(ctx.sim).historyWithoutFixes) {
            entry["latitude"] = scan.latitude;
            entry["longitude"] = scan.longitude;
        }
        history.push_back(entry);
    }
    tool["history"] = history;
    tool["expected_readers"] = reader ? json::array({{{"name", readerName}}}) : json::array();
    return confirmScope(SimResponse::json({{"tools", json::array({tool})}}), scope);
}

SimResponse beacons(RequestContext& ctx)
{
    DeviceLedger& ledger = DeviceLedger::of(ctx.sim);
    // Counted ahead of the scope check, so refused reads are included.
    ++ledger.beaconReads;
    const auto scoped = ctx.mapScope(true, true);
    if (std::holds_alternative<SimResponse>(scoped))
        return std::get<SimResponse>(scoped);
    const MapScope& scope = std::get<MapScope>(scoped);
    const QUrlQuery& query = ctx.request.query;
    // With "tool_id" present the other parameters are not looked at, so neither "assignment" nor
    // paging is needed for it.
    if (query.hasQueryItem(QStringLiteral("tool_id")))
        return toolHistory(ctx, scope, query.queryItemValue(QStringLiteral("tool_id"), QUrl::FullyDecoded));
    if (query.queryItemValue(QStringLiteral("assignment"), QUrl::FullyDecoded) != QLatin1String("linked"))
        return badRequest(QStringLiteral("assignment must be linked."));
    const auto limit = id(query.queryItemValue(QStringLiteral("limit"), QUrl::FullyDecoded), 3, 500);
    const QString offsetText = query.queryItemValue(QStringLiteral("offset"), QUrl::FullyDecoded);
    // Zero is matched as text on its own, apart from id(), because the first page starts there.
    const auto offset = offsetText == QLatin1String("0") ? std::optional<qint64>(0) : id(offsetText);
    if (!limit || !offset)
        return badRequest(QStringLiteral("limit and offset must be whole numbers."));
    const Fleet& fleet = ctx.sim.fleet();
    // With "asset_id", the tags that receiver has detected; else every linked tag in scope.
    std::optional<int> receiverId;
    if (query.hasQueryItem(QStringLiteral("asset_id"))) {
        const auto receiver = id(query.queryItemValue(QStringLiteral("asset_id"), QUrl::FullyDecoded), 10, 2147483647);
        const FleetAsset* asset = receiver ? fleet.asset(int(*receiver)) : nullptr;
        // The receiver has to be in scope in its own right, in addition to the owners checked
        // below.
        if (!asset || !scope.clients.contains(asset->clientId))
            return SimResponse::jsonError(404, QStringLiteral("Not found."));
        receiverId = asset->id;
    }
    std::vector<const FleetTag*> linked;
    for (const FleetTag& tag : fleet.tags()) {
        const FleetAsset* owner = fleet.asset(tag.assetId);
        // The scope is judged by the asset that the tag is attached to, not by the reader that
        // heard it.
        if (owner && scope.clients.contains(owner->clientId) && (!receiverId || tag.readerAssetId == *receiverId))
            linked.push_back(&tag);
    }
    const qint64 now = ctx.sim.clock().nowMs();
    json tools = json::array();
    // Filtered first and cut into pages afterwards, so offsets count only the tags this caller may
    // see.
    for (qint64 i = *offset; i < qint64(linked.size()) && i < *offset + *limit; ++i)
        tools.push_back(tagJson(fleet, *linked[size_t(i)], now));
    json reply{{"tools", tools}};
    // With 350 tags and a limit of 100, offset 200 gives 300, and offset 300 gives no key at all.
    // With endlessBeaconPages set, the key is there on every page, even past the end.
    if (ledger.endlessBeaconPages || *offset + *limit < qint64(linked.size()))
        reply["next_offset"] = *offset + *limit;
    return confirmScope(SimResponse::json(reply), scope);
}

// The tagged asset's Bluetooth location history between "start" and "end": the tag's recent
// scans and, on each of the 30 days before, three older sightings (one heard by a reader without
// a fix, some without a signal), oldest last, in pages under an opaque "cursor".
SimResponse beaconHistory(RequestContext& ctx)
{
    DeviceLedger& ledger = DeviceLedger::of(ctx.sim);
    ++ledger.beaconHistoryReads;
    const auto scoped = ctx.mapScope(true, true);
    if (std::holds_alternative<SimResponse>(scoped))
        return std::get<SimResponse>(scoped);
    const MapScope& scope = std::get<MapScope>(scoped);
    const QUrlQuery& query = ctx.request.query;
    const auto assetId = id(query.queryItemValue(QStringLiteral("asset_id"), QUrl::FullyDecoded), 10, 2147483647);
    const QDateTime start =
        QDateTime::fromString(query.queryItemValue(QStringLiteral("start"), QUrl::FullyDecoded), Qt::ISODateWithMs);
    const QDateTime end =
        QDateTime::fromString(query.queryItemValue(QStringLiteral("end"), QUrl::FullyDecoded), Qt::ISODateWithMs);
    // Equal start and end are allowed and ask for a single instant.
    if (!assetId || !start.isValid() || !end.isValid() || end < start)
        return badRequest(QStringLiteral("asset_id, start and end are required."));
    qint64 offset = 0;
    const bool paged = query.hasQueryItem(QStringLiteral("cursor"));
    if (paged) {
        const QString cursor = query.queryItemValue(QStringLiteral("cursor"), QUrl::FullyDecoded);
        // A cursor is "p" and a position in the filtered sightings, such as "p40". It does not
        // hold the asset or the period, so the next request has to send the same ones again.
        const auto at = cursor.startsWith(u'p') ? id(cursor.mid(1), 10, 2147483647) : std::nullopt;
        if (!at)
            return badRequest(QStringLiteral("cursor is not valid."));
        offset = *at;
    }
    const Fleet& fleet = ctx.sim.fleet();
    const FleetAsset* asset = fleet.asset(int(*assetId));
    if (!asset || !scope.clients.contains(asset->clientId))
        return SimResponse::jsonError(404, QStringLiteral("Not found."));
    constexpr qint64 dayMs = 24 * 3600 * 1000;
    std::vector<json> sightings;
    // The asset keeps positions in the fleet's tag list, not tag ids.
    for (int index : asset->tagIndexes) {
        const FleetTag& tag = fleet.tags()[index];
        const FleetAsset* reader = fleet.asset(tag.readerAssetId);
        const std::string readerName = reader ? fleet.assetName(*reader).toStdString() : std::string();
        // Adds a sighting if its time lies in the period, both ends included. Without a place the
        // coordinates are left out; without a signal "rssi_dbm" is still there, as null. The id
        // joins tag and time, so the same sighting keeps its id from page to page.
        const auto add = [&](qint64 ms, std::optional<std::pair<double, double>> place, bool signal) {
            if (ms < start.toMSecsSinceEpoch() || ms > end.toMSecsSinceEpoch())
                return;
            json sighting{{"id", std::to_string(tag.id) + "-" + std::to_string(ms)},
                          {"observed_at", isoAt(ms)},
                          {"reader_name", readerName},
                          {"rssi_dbm", signal ? json(tag.rssiDbm) : json(nullptr)}};
            if (place) {
                sighting["latitude"] = place->first;
                sighting["longitude"] = place->second;
            }
            sightings.push_back(std::move(sighting));
        };
        for (const TagScan& scan : tagScans(tag))
            add(scan.ms, std::pair(scan.latitude, scan.longitude), true);
        // A tag that was never heard has no observation time to count back from.
        if (tag.readerAssetId == 0)
            continue;
        for (int day = 1; day <= 30; ++day) {
            const qint64 base = tag.observedMs - day * dayMs;
            // The remainders shift the place from day to day: on day 7 it is 0.02 further north
            // and 0.01 further west. The first sighting always has a signal, the second only on
            // even days, and the third on all but every fourth day. At 1, 5 and 8 hours before the
            // day's base they stay in falling order of time.
            add(base - 3600 * 1000, std::pair(tag.latitude + 0.01 * (day % 5), tag.longitude - 0.01 * (day % 3)), true);
            add(base - 5 * 3600 * 1000, std::nullopt, day % 2 == 0);
            add(base - 8 * 3600 * 1000, std::pair(tag.latitude - 0.004 * (day % 4), tag.longitude + 0.006), day % 4 != 0);
        }
    }
    // At least 1, since a page size of zero would hand out a cursor to the very same position
    // without end.
    const qint64 pageSize = std::max(1, ledger.beaconHistoryPageSize);
    json page = json::array();
    for (qint64 i = offset; i < qint64(sightings.size()) && i < offset + pageSize; ++i)
        page.push_back(sightings[size_t(i)]);
    // The last page sends "next_cursor" as null, unlike the tag list, which leaves its key out.
    json reply{{"sightings", page}, {"next_cursor", nullptr}};
    // With this flag a request that came with a cursor gets the same cursor back. The first page
    // has none yet and is paged as usual.
    if (paged && ledger.repeatBeaconHistoryCursor)
        reply["next_cursor"] = "p" + std::to_string(offset);
    else if (offset + pageSize < qint64(sightings.size()))
        reply["next_cursor"] = "p" + std::to_string(offset + pageSize);
    return confirmScope(SimResponse::json(reply), scope);
}


// ---- tag enrolment and discoveries ----------------------------------------------------------

std::string textOf(const json& value)
{
    // Lets a body send an id as 12 or as "12" with the same result. Anything else, such as a
    // fraction, a boolean or null, becomes empty text.
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number_integer())
        return std::to_string(value.get<qint64>());
    return std::string();
}

// Three answers by the parameters present: no "site_id" lists the sites in scope, a "site_id"
// alone says whether assets can be created there, and with "q" it searches the site's assets.
SimResponse enrolmentOptions(RequestContext& ctx)
{
    const auto scoped = ctx.mapScope(true, true);
    if (std::holds_alternative<SimResponse>(scoped))
        return std::get<SimResponse>(scoped);
    const MapScope& scope = std::get<MapScope>(scoped);
    const Fleet& fleet = ctx.sim.fleet();
    const QUrlQuery& query = ctx.request.query;
    if (!query.hasQueryItem(QStringLiteral("site_id"))) {
        json sites = json::array();
        for (const FleetSite& site : fleet.sites())
            if (scope.clients.contains(site.clientId))
                sites.push_back({{"id", site.id}, {"name", site.name.toStdString()}, {"client_id", site.clientId}});
        return confirmScope(SimResponse::json({{"sites", sites}}), scope);
    }
    const auto siteId = id(query.queryItemValue(QStringLiteral("site_id"), QUrl::FullyDecoded));
    const FleetSite* site = siteId ? fleet.site(int(*siteId)) : nullptr;
    if (!site || !scope.clients.contains(site->clientId))
        return SimResponse::jsonError(404, QStringLiteral("Not found."));
    // Depends on the parity of the site id: site 7 allows creation, site 8 does not.
    if (!query.hasQueryItem(QStringLiteral("q")))
        return confirmScope(SimResponse::json({{"can_create", site->id % 2 == 1}}), scope);
    const QString needle = query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).trimmed();
    json assets = json::array();
    for (const FleetAsset& asset : fleet.assets()) {
        const QString name = fleet.assetName(asset);
        const QString reference = fleet.assetReference(asset);
        // Name or reference may match, in any letter case.
        if (asset.siteId != site->id
            || !(name.contains(needle, Qt::CaseInsensitive) || reference.contains(needle, Qt::CaseInsensitive)))
            continue;
        json unpaired = json::array();
        for (int index : asset.tagIndexes) {
            const FleetTag& tag = fleet.tags()[index];
            // Every tag is offered twice, once for each protocol, with beacon ids 100000 apart:
            // tag 42 appears as 42 with "IB-42" and as 100042 with "AC233F100042".
            unpaired.push_back({{"beacon_id", tag.id}, {"protocol", "ibeacon"}, {"identifier", "IB-" + std::to_string(tag.id)}});
            unpaired.push_back({{"beacon_id", tag.id + 100000}, {"protocol", "mac"}, {"identifier", "AC233F" + std::to_string(100000 + tag.id)}});
        }
        assets.push_back({{"id", asset.id},
                          {"reference", reference.toStdString()},
                          {"name", name.toStdString()},
                          {"site_id", asset.siteId},
                          {"unpaired_tags", unpaired}});
        // Tested after an asset has been added, so the list ends at 25.
        if (assets.size() >= 25)
            break;
    }
    return confirmScope(SimResponse::json({{"assets", assets}}), scope);
}

// Registers a batch of tags, either all of them or none: every tag is checked before the ledger is
// touched.
SimResponse enrol(RequestContext& ctx)
{
    DeviceLedger& ledger = DeviceLedger::of(ctx.sim);
    const auto scoped = ctx.mapScope(true, true);
    if (std::holds_alternative<SimResponse>(scoped))
        return std::get<SimResponse>(scoped);
    const MapScope& scope = std::get<MapScope>(scoped);
    const auto body = jsonBody(ctx);
    if (!body || !body->contains("tags") || !(*body)["tags"].is_array() || (*body)["tags"].empty())
        return badRequest(QStringLiteral("An enrolment names its site and tags."));
    // textOf accepts the site id as a number or as text.
    const auto siteId = id(QString::fromStdString(textOf(body->value("site_id", json()))));
    const FleetSite* site = siteId ? ctx.sim.fleet().site(int(*siteId)) : nullptr;
    if (!site || !scope.clients.contains(site->clientId))
        return SimResponse::jsonError(400, QStringLiteral("Choose a site for the tags."));
    json rows = json::array();
    QStringList identities;
    for (const json& tag : (*body)["tags"]) {
        if (!tag.is_object())
            return badRequest(QStringLiteral("Each tag is an object."));
        QString identity;
        // The key is "mac:" and the address, or protocol, colon and identifier. discoveries builds
        // its keys the same way, and that is how an enrolled tag drops out of its list; a change
        // of format has to be made in both.
        if (tag.contains("mac"))
            identity = QStringLiteral("mac:") + QString::fromStdString(textOf(tag["mac"]));
        else
            identity = QString::fromStdString(textOf(tag.value("protocol", json()))) + QLatin1Char(':')
                       + QString::fromStdString(textOf(tag.value("identifier", json())));
        // Looks at earlier enrolments and at this body's own tags, so a tag named twice in one
        // request is refused as well.
        if (ledger.registered.contains(identity) || identities.contains(identity))
            return SimResponse::jsonError(409, QStringLiteral("This tag is already registered."));
        identities.append(identity);
        const json assetId = tag.contains("asset_id") ? tag["asset_id"] : json(900000 + ledger.enrolments);
        // A tag that names no beacon to pair with still awaits its identity.
        rows.push_back({{"asset_id", assetId}, {"pending_identity", !tag.contains("pair_beacon_id")}});
    }
    ++ledger.enrolments;
    // Reached only when all tags have passed.
    ledger.registered.append(identities);
    // Drops the last row from the reply although its tag stays registered. There is always a row
    // to drop, since an empty "tags" array was refused at the start.
    if (ledger.shortEnrolReplies)
        rows.erase(rows.end() - 1);
    return confirmScope(SimResponse::json({{"assets", rows}}), scope);
}

// Lists unregistered tags near a receiver. They are generated from the receiver's id and a running
// number, so nothing is stored but the identities already enrolled.
SimResponse discoveries(RequestContext& ctx)
{
    const DeviceLedger& ledger = DeviceLedger::of(ctx.sim);
    const auto scoped = ctx.mapScope(true, true);
    if (std::holds_alternative<SimResponse>(scoped))
        return std::get<SimResponse>(scoped);
    const MapScope& scope = std::get<MapScope>(scoped);
    const QUrlQuery& query = ctx.request.query;
    const auto receiverId = id(query.queryItemValue(QStringLiteral("receiver_id"), QUrl::FullyDecoded));
    const auto limit = id(query.queryItemValue(QStringLiteral("limit"), QUrl::FullyDecoded), 3, 200);
    const QString offsetText = query.queryItemValue(QStringLiteral("offset"), QUrl::FullyDecoded);
    const auto offset = offsetText == QLatin1String("0") ? std::optional<qint64>(0) : id(offsetText);
    const FleetAsset* receiver = receiverId ? ctx.sim.fleet().asset(int(*receiverId)) : nullptr;
    if (!limit || !offset)
        return badRequest(QStringLiteral("limit and offset must be whole numbers."));
    if (!receiver || !scope.clients.contains(receiver->clientId))
        return SimResponse::jsonError(404, QStringLiteral("Not found."));
    // The unregistered tags the receiver hears, the same on every read.
    std::vector<json> heard;
    for (int i = 0; i < ledger.discoveriesPerReceiver; ++i) {
        // Even numbers are MAC tags, odd ones Eddystone. Receiver 42 and number 2 give "F0",
        // "0042" and "000002", joined to "F00042000002"; number 3 gives "EDDY-42-3".
        const bool mac = i % 2 == 0;
        const std::string identifier = mac ? QStringLiteral("F0%1%2").arg(receiver->id % 10000, 4, 10, QLatin1Char('0')).arg(i, 6, 10, QLatin1Char('0')).toStdString()
                                           : "EDDY-" + std::to_string(receiver->id) + "-" + std::to_string(i);
        const QString key = QString::fromLatin1(mac ? "mac:" : "eddystone:") + QString::fromStdString(identifier);
        // The number i is part of the identifier, so leaving out a registered tag does not rename
        // the others.
        if (ledger.registered.contains(key))
            continue;
        // Each tag was heard a minute before the one in front of it, and the signal runs from -55
        // down to -94 before it starts over.
        json row{{"protocol", mac ? "mac" : "eddystone"},
                 {"identifier", identifier},
                 {"last_seen", isoAt(ctx.sim.clock().nowMs() - i * 60000)},
                 {"rssi_dbm", -55 - i % 40}};
        // The six pairs need twelve characters, which the padding above supplies: "F00042000002"
        // becomes "F0:00:42:00:00:02".
        if (mac)
            row["mac_address"] = identifier.substr(0, 2) + ":" + identifier.substr(2, 2) + ":" + identifier.substr(4, 2) + ":"
                                 + identifier.substr(6, 2) + ":" + identifier.substr(8, 2) + ":" + identifier.substr(10, 2);
        heard.push_back(row);
    }
    json rows = json::array();
    for (qint64 i = *offset; i < qint64(heard.size()) && i < *offset + *limit; ++i)
        rows.push_back(heard[size_t(i)]);
    // Pages count what is left after registered tags are taken out, so enrolling one between two
    // reads moves the later rows forward. On the last page "next_offset" is null.
    const bool more = *offset + *limit < qint64(heard.size());
    return confirmScope(SimResponse::json({{"receiver_id", std::to_string(receiver->id)},
                                           {"rows", rows},
                                           {"next_offset", more ? json(*offset + *limit) : json()},
                                           {"can_manage", true},
                                           {"site_id", receiver->siteId},
                                           {"client_id", receiver->clientId}}),
                        scope);
}

} // namespace

// Registers the media, pre-start and tag routes, each with mapAccess set.
void addMediaRoutes(Router& router)
{
    router
        .addPattern(QStringLiteral("^/map-view/native-dashcam/media/([1-9][0-9]{0,18})/$"), {"GET"}, RouteKind::Json,
                    dashcamMedia)
        .mapAccess = true;
    router.add(QStringLiteral("/map-view/native-dashcam/request/"), {"POST"}, RouteKind::Json, dashcamRequest)
        .mapAccess = true;
    router.add(QStringLiteral("/map-view/native-dashcam/"), {"GET"}, RouteKind::Json, dashcamLibrary).mapAccess = true;
    router.add(QStringLiteral("/map-view/native-prestart/"), {"GET"}, RouteKind::Json, nativePrestart).mapAccess = true;
    // The photo id is an optional second group, left empty by the word "signature"; prestartImage
    // tells the two apart by that. Ids cannot start with a zero, so neither can be 0.
    router
        .addPattern(QStringLiteral("^/map-view/native-prestart/([1-9][0-9]*)/(?:photos/([1-9][0-9]*)|signature)/$"),
                    {"GET"}, RouteKind::Json, prestartImage)
        .mapAccess = true;
    router.add(QStringLiteral("/map-view/beacons/"), {"GET"}, RouteKind::Json, beacons).mapAccess = true;
    router.add(QStringLiteral("/map-view/beacon-history/"), {"GET"}, RouteKind::Json, beaconHistory).mapAccess = true;
    router.add(QStringLiteral("/beacons/onboarding/options/"), {"GET"}, RouteKind::Json, enrolmentOptions).mapAccess =
        true;
    router.add(QStringLiteral("/beacons/onboarding/enroll/"), {"POST"}, RouteKind::Json, enrol).mapAccess = true;
    router.add(QStringLiteral("/map-view/beacon-discoveries/"), {"GET"}, RouteKind::Json, discoveries).mapAccess = true;
}

} // namespace vantorel::sim
