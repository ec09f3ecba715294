#include "sim/device_ledger.h"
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

std::string isoAt(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate).toStdString();
}

// A reader sees a tag "recently" for ten minutes after its scan.
constexpr qint64 freshForMs = 10 * 60 * 1000;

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
    qint64 ms;
    double latitude;
    double longitude;
};

std::vector<TagScan> tagScans(const FleetTag& tag)
{
    std::vector<TagScan> scans;
    if (tag.readerAssetId == 0)
        return scans;
    for (int k = 0; k < 4; ++k)
        scans.push_back({tag.observedMs - k * 5 * 60 * 1000, tag.latitude, tag.longitude});
    for (int k = 0; k < 2; ++k)
        scans.push_back({tag.observedMs - 2 * 3600 * 1000 - k * 60 * 1000, tag.latitude + 0.009, tag.longitude});
    return scans;
}

const FleetTag* tagById(const Fleet& fleet, qint64 id)
{
    for (const FleetTag& tag : fleet.tags())
        if (tag.id == id)
            return &tag;
    return nullptr;
}

SimResponse toolHistory(RequestContext& ctx, const MapScope& scope, const QString& toolText)
{
    const Fleet& fleet = ctx.sim.fleet();
    const auto toolId = id(toolText, 10, 2147483647);
    const FleetTag* tag = toolId ? tagById(fleet, *toolId) : nullptr;
    const FleetAsset* owner = tag ? fleet.asset(tag->assetId) : nullptr;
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
    ++ledger.beaconReads;
    const auto scoped = ctx.mapScope(true, true);
    if (std::holds_alternative<SimResponse>(scoped))
        return std::get<SimResponse>(scoped);
    const MapScope& scope = std::get<MapScope>(scoped);
    const QUrlQuery& query = ctx.request.query;
    if (query.hasQueryItem(QStringLiteral("tool_id")))
        return toolHistory(ctx, scope, query.queryItemValue(QStringLiteral("tool_id"), QUrl::FullyDecoded));
    if (query.queryItemValue(QStringLiteral("assignment"), QUrl::FullyDecoded) != QLatin1String("linked"))
        return badRequest(QStringLiteral("assignment must be linked."));
    const auto limit = id(query.queryItemValue(QStringLiteral("limit"), QUrl::FullyDecoded), 3, 500);
    const QString offsetText = query.queryItemValue(QStringLiteral("offset"), QUrl::FullyDecoded);
    const auto offset = offsetText == QLatin1String("0") ? std::optional<qint64>(0) : id(offsetText);
    if (!limit || !offset)
        return badRequest(QStringLiteral("limit and offset must be whole numbers."));
    const Fleet& fleet = ctx.sim.fleet();
    // With "asset_id", the tags that receiver has detected; else every linked tag in scope.
    std::optional<int> receiverId;
    if (query.hasQueryItem(QStringLiteral("asset_id"))) {
        const auto receiver = id(query.queryItemValue(QStringLiteral("asset_id"), QUrl::FullyDecoded), 10, 2147483647);
        const FleetAsset* asset = receiver ? fleet.asset(int(*receiver)) : nullptr;
        if (!asset || !scope.clients.contains(asset->clientId))
            return SimResponse::jsonError(404, QStringLiteral("Not found."));
        receiverId = asset->id;
    }
    std::vector<const FleetTag*> linked;
    for (const FleetTag& tag : fleet.tags()) {
        const FleetAsset* owner = fleet.asset(tag.assetId);
        if (owner && scope.clients.contains(owner->clientId) && (!receiverId || tag.readerAssetId == *receiverId))
            linked.push_back(&tag);
    }
    const qint64 now = ctx.sim.clock().nowMs();
    json tools = json::array();
    for (qint64 i = *offset; i < qint64(linked.size()) && i < *offset + *limit; ++i)
        tools.push_back(tagJson(fleet, *linked[size_t(i)], now));
    json reply{{"tools", tools}};
    if (ledger.endlessBeaconPages || *offset + *limit < qint64(linked.size()))
        reply["next_offset"] = *offset + *limit;
    return confirmScope(SimResponse::json(reply), scope);
}

// The tagged asset's Bluetooth location history between "start" and "end".
SimResponse beaconHistory(RequestContext& ctx)
{
    ++DeviceLedger::of(ctx.sim).beaconHistoryReads;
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
    if (!assetId || !start.isValid() || !end.isValid() || end < start)
        return badRequest(QStringLiteral("asset_id, start and end are required."));
    const Fleet& fleet = ctx.sim.fleet();
    const FleetAsset* asset = fleet.asset(int(*assetId));
    if (!asset || !scope.clients.contains(asset->clientId))
        return SimResponse::jsonError(404, QStringLiteral("Not found."));
    json sightings = json::array();
    for (int index : asset->tagIndexes) {
        const FleetTag& tag = fleet.tags()[index];
        const FleetAsset* reader = fleet.asset(tag.readerAssetId);
        for (const TagScan& scan : tagScans(tag)) {
            if (scan.ms < start.toMSecsSinceEpoch() || scan.ms > end.toMSecsSinceEpoch())
                continue;
            sightings.push_back({{"latitude", scan.latitude},
                                 {"longitude", scan.longitude},
                                 {"observed_at", isoAt(scan.ms)},
                                 {"reader_name", reader ? fleet.assetName(*reader).toStdString() : std::string()}});
        }
    }
    return confirmScope(SimResponse::json({{"sightings", sightings}}), scope);
}


// ---- tag enrolment and discoveries ----------------------------------------------------------

std::string textOf(const json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number_integer())
        return std::to_string(value.get<qint64>());
    return std::string();
}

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
    if (!query.hasQueryItem(QStringLiteral("q")))
        return confirmScope(SimResponse::json({{"can_create", site->id % 2 == 1}}), scope);
    const QString needle = query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).trimmed();
    json assets = json::array();
    for (const FleetAsset& asset : fleet.assets()) {
        const QString name = fleet.assetName(asset);
        const QString reference = fleet.assetReference(asset);
        if (asset.siteId != site->id
            || !(name.contains(needle, Qt::CaseInsensitive) || reference.contains(needle, Qt::CaseInsensitive)))
            continue;
        json unpaired = json::array();
        for (int index : asset.tagIndexes) {
            const FleetTag& tag = fleet.tags()[index];
            unpaired.push_back({{"beacon_id", tag.id}, {"protocol", "ibeacon"}, {"identifier", "IB-" + std::to_string(tag.id)}});
            unpaired.push_back({{"beacon_id", tag.id + 100000}, {"protocol", "mac"}, {"identifier", "AC233F" + std::to_string(100000 + tag.id)}});
        }
        assets.push_back({{"id", asset.id},
                          {"reference", reference.toStdString()},
                          {"name", name.toStdString()},
                          {"site_id", asset.siteId},
                          {"unpaired_tags", unpaired}});
        if (assets.size() >= 25)
            break;
    }
    return confirmScope(SimResponse::json({{"assets", assets}}), scope);
}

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
        if (tag.contains("mac"))
            identity = QStringLiteral("mac:") + QString::fromStdString(textOf(tag["mac"]));
        else
            identity = QString::fromStdString(textOf(tag.value("protocol", json()))) + QLatin1Char(':')
                       + QString::fromStdString(textOf(tag.value("identifier", json())));
        if (ledger.registered.contains(identity) || identities.contains(identity))
            return SimResponse::jsonError(409, QStringLiteral("This tag is already registered."));
        identities.append(identity);
        const json assetId = tag.contains("asset_id") ? tag["asset_id"] : json(900000 + ledger.enrolments);
        rows.push_back({{"asset_id", assetId}, {"pending_identity", !tag.contains("pair_beacon_id")}});
    }
    ++ledger.enrolments;
    ledger.registered.append(identities);
    if (ledger.shortEnrolReplies)
        rows.erase(rows.end() - 1);
    return confirmScope(SimResponse::json({{"assets", rows}}), scope);
}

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
        const bool mac = i % 2 == 0;
        const std::string identifier = mac ? QStringLiteral("F0%1%2").arg(receiver->id % 10000, 4, 10, QLatin1Char('0')).arg(i, 6, 10, QLatin1Char('0')).toStdString()
                                           : "EDDY-" + std::to_string(receiver->id) + "-" + std::to_string(i);
        const QString key = QString::fromLatin1(mac ? "mac:" : "eddystone:") + QString::fromStdString(identifier);
        if (ledger.registered.contains(key))
            continue;
        json row{{"protocol", mac ? "mac" : "eddystone"},
                 {"identifier", identifier},
                 {"last_seen", isoAt(ctx.sim.clock().nowMs() - i * 60000)},
                 {"rssi_dbm", -55 - i % 40}};
        if (mac)
            row["mac_address"] = identifier.substr(0, 2) + ":" + identifier.substr(2, 2) + ":" + identifier.substr(4, 2) + ":"
                                 + identifier.substr(6, 2) + ":" + identifier.substr(8, 2) + ":" + identifier.substr(10, 2);
        heard.push_back(row);
    }
    json rows = json::array();
    for (qint64 i = *offset; i < qint64(heard.size()) && i < *offset + *limit; ++i)
        rows.push_back(heard[size_t(i)]);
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
    router.add(QStringLiteral("/map-view/beacon-history/"), {"GET"}, RouteKind::Json, beaconHistory).mapAccess = true;
    router.add(QStringLiteral("/beacons/onboarding/options/"), {"GET"}, RouteKind::Json, enrolmentOptions).mapAccess =
        true;
    router.add(QStringLiteral("/beacons/onboarding/enroll/"), {"POST"}, RouteKind::Json, enrol).mapAccess = true;
    router.add(QStringLiteral("/map-view/beacon-discoveries/"), {"GET"}, RouteKind::Json, discoveries).mapAccess = true;
}

} // namespace vantorel::sim
