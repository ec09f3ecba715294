#include "sim/platform_simulator.h"
#include "sim/request_context.h"
#include "sim/route_values.h"
#include "sim/routes.h"

#include <QDateTime>
#include <map>

namespace vantorel::sim {
namespace {

using nlohmann::json;
using namespace route_values;

constexpr qint64 maxCameraId = std::numeric_limits<qint64>::max();

/// A dashcam file of the demo store: every tracked asset has a photo (media id = asset id
/// times 100 plus 1) and a clip (plus 2).
QByteArray mediaBytes(int assetId, bool video)
{
    QByteArray bytes;
    if (video) {
        bytes = QByteArray::fromHex("00000020") + "ftypisom" + QByteArray::fromHex("00000200") + "isomiso2mp41";
        bytes += QByteArray(300 * 1024, char(assetId % 251));
    } else {
        bytes = QByteArray::fromHex("ffd8ffe000104a46494600010100000100010000");
        bytes += QByteArray(20 * 1024, char(assetId % 251));
        bytes += QByteArray::fromHex("ffd9");
    }
    return bytes;
}

SimResponse dashcamMedia(RequestContext& ctx)
{
    const auto mediaId = id(ctx.captures.value(0), 19, maxCameraId);
    const auto assetId =
        id(ctx.request.query.queryItemValue(QStringLiteral("asset_id"), QUrl::FullyDecoded), 19, maxCameraId);
    const auto clientId =
        id(ctx.request.query.queryItemValue(QStringLiteral("client_id"), QUrl::FullyDecoded), 19, maxCameraId);
    if (!mediaId || !assetId || !clientId)
        return badRequest(QStringLiteral("A camera file needs its media, asset and client ids."));
    const FleetAsset* asset = *assetId <= 2147483647 ? ctx.sim.fleet().asset(int(*assetId)) : nullptr;
    if (!asset || asset->clientId != *clientId || !ctx.account()->seesClient(asset->clientId)
        || ctx.request.header("x-vantorel-map-client") != QByteArray::number(*clientId))
        return SimResponse::jsonError(403, QStringLiteral("This camera file is not available to your account."));
    const qint64 kind = *mediaId - qint64(asset->id) * 100;
    if (!asset->hasTracker || (kind != 1 && kind != 2))
        return SimResponse::jsonError(404, QStringLiteral("Not found."));
    const bool video = kind == 2;
    SimResponse reply = SimResponse::text(mediaBytes(asset->id, video), video ? "video/mp4" : "image/jpeg");
    reply.header("x-vantorel-map-website-user", QByteArray::number(ctx.account()->websiteUserId))
        .header("x-vantorel-map-asset", QByteArray::number(asset->id))
        .header("x-vantorel-map-client", QByteArray::number(asset->clientId));
    return reply;
}

/// Capture requests the demo cameras were sent, kept beside the simulator's other state: a
/// repeat within a minute is a duplicate, more than five a minute is throttled.
class CaptureLog : public QObject
{
public:
    std::map<std::pair<int, int>, std::vector<qint64>> requests; // (user, asset) -> times

    static CaptureLog& of(PlatformSimulator& sim)
    {
        auto* log = sim.findChild<QObject*>(QStringLiteral("vantorel-capture-log"), Qt::FindDirectChildrenOnly);
        if (!log) {
            log = new CaptureLog;
            log->setObjectName(QStringLiteral("vantorel-capture-log"));
            log->setParent(&sim);
        }
        return *static_cast<CaptureLog*>(log);
    }
};

SimResponse dashcamRequest(RequestContext& ctx)
{
    const auto body = jsonBody(ctx);
    if (!body || !body->contains("client_id") || !(*body)["client_id"].is_string() || !body->contains("asset_id"))
        return badRequest(QStringLiteral("A capture request names its client and asset."));
    const QByteArray client = QByteArray::fromStdString((*body)["client_id"].get<std::string>());
    if (ctx.request.header("x-vantorel-map-client") != client)
        return SimResponse::jsonError(403, QStringLiteral("The capture request does not match the map client."));
    const json& assetValue = (*body)["asset_id"];
    const auto assetId = assetValue.is_string() ? id(QString::fromStdString(assetValue.get<std::string>()))
        : assetValue.is_number_integer()        ? std::optional<qint64>(assetValue.get<qint64>())
                                                : std::nullopt;
    const FleetAsset* asset = assetId ? ctx.sim.fleet().asset(int(*assetId)) : nullptr;
    if (!asset || QByteArray::number(asset->clientId) != client || !ctx.account()->seesClient(asset->clientId))
        return SimResponse::jsonError(404, QStringLiteral("Not found."));
    std::vector<qint64>& times = CaptureLog::of(ctx.sim).requests[{ctx.account()->websiteUserId, asset->id}];
    const qint64 now = ctx.sim.clock().nowMs();
    std::erase_if(times, [now](qint64 t) { return now - t >= 60000; });
    if (times.size() >= 5)
        return SimResponse::json({{"error", "Too many capture requests. Wait a minute."}}, 429)
            .header("Retry-After", "60");
    const bool duplicate = !times.empty();
    times.push_back(now);
    if (duplicate)
        return SimResponse::json({{"status", "duplicate"}, {"error", "A capture was requested a moment ago."}}, 409);
    return SimResponse::json(
        {{"status", "queued"}, {"request_id", std::to_string(asset->id) + "-" + std::to_string(now)}}, 201);
}

SimResponse prestartImage(RequestContext& ctx)
{
    const auto found = scopedAsset(ctx, false);
    if (std::holds_alternative<SimResponse>(found))
        return std::get<SimResponse>(found);
    const bool signature = ctx.captures.value(1).isEmpty();
    // A tiny valid image: a PNG for signatures, a JPEG for photos.
    if (signature)
        return SimResponse::text(
            QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                                "1f15c4890000000d49444154789c6360000002000154a24f5d0000000049454e44ae426082"),
            "image/png");
    return SimResponse::text(mediaBytes(std::get<const FleetAsset*>(found)->id, false), "image/jpeg");
}

SimResponse beacons(RequestContext& ctx)
{
    if (ctx.request.query.queryItemValue(QStringLiteral("assignment"), QUrl::FullyDecoded) != QLatin1String("linked"))
        return badRequest(QStringLiteral("assignment must be linked."));
    const auto limit = id(ctx.request.query.queryItemValue(QStringLiteral("limit"), QUrl::FullyDecoded), 3, 500);
    const QString offsetText = ctx.request.query.queryItemValue(QStringLiteral("offset"), QUrl::FullyDecoded);
    const auto offset = offsetText == QLatin1String("0") ? std::optional<qint64>(0) : id(offsetText);
    if (!limit || !offset)
        return badRequest(QStringLiteral("limit and offset must be whole numbers."));
    const auto scoped = ctx.mapScope(true, true);
    if (std::holds_alternative<SimResponse>(scoped))
        return std::get<SimResponse>(scoped);
    const MapScope& scope = std::get<MapScope>(scoped);
    const Fleet& fleet = ctx.sim.fleet();
    std::vector<const FleetTag*> linked;
    for (const FleetTag& tag : fleet.tags()) {
        const FleetAsset* owner = fleet.asset(tag.assetId);
        if (owner && scope.clients.contains(owner->clientId))
            linked.push_back(&tag);
    }
    json tools = json::array();
    for (qint64 i = *offset; i < qint64(linked.size()) && i < *offset + *limit; ++i) {
        const FleetTag& tag = *linked[size_t(i)];
        json tool{{"id", tag.id},
                  {"asset_id", tag.assetId},
                  {"name", tag.name.toStdString()},
                  {"position", nullptr},
                  {"readers", json::array()}};
        if (tag.readerAssetId != 0) {
            const std::string seen =
                QDateTime::fromMSecsSinceEpoch(tag.observedMs, Qt::UTC).toString(Qt::ISODate).toStdString();
            const FleetAsset* reader = fleet.asset(tag.readerAssetId);
            tool["position"] = {{"latitude", tag.latitude}, {"longitude", tag.longitude}, {"observed_at", seen}};
            tool["readers"] = {{{"asset_id", tag.readerAssetId},
                                {"name", reader ? fleet.assetName(*reader).toStdString() : std::string()},
                                {"observed_at", seen},
                                {"rssi_dbm", tag.rssiDbm}}};
        }
        tools.push_back(tool);
    }
    json reply{{"tools", tools}};
    if (*offset + *limit < qint64(linked.size()))
        reply["next_offset"] = *offset + *limit;
    return confirmScope(SimResponse::json(reply), scope);
}

} // namespace

void addMediaRoutes(Router& router)
{
    router
        .addPattern(QStringLiteral("^/map-view/native-dashcam/media/([1-9][0-9]{0,18})/$"), {"GET"}, RouteKind::Json,
                    dashcamMedia)
        .mapAccess = true;
    router.add(QStringLiteral("/map-view/native-dashcam/request/"), {"POST"}, RouteKind::Json, dashcamRequest)
        .mapAccess = true;
    router
        .addPattern(QStringLiteral("^/map-view/native-prestart/([1-9][0-9]*)/(?:photos/([1-9][0-9]*)|signature)/$"),
                    {"GET"}, RouteKind::Json, prestartImage)
        .mapAccess = true;
    router.add(QStringLiteral("/map-view/beacons/"), {"GET"}, RouteKind::Json, beacons).mapAccess = true;
}

} // namespace vantorel::sim
