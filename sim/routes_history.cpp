/*
 * Answers the history calls of the map: recorded positions with CAN records, the analysis
 * sections, the context of one asset, and the export of a trips report. The two GET calls over a
 * window share one step that checks the asset and then the window, and carry on with both or send
 * the refusal. Positions come from one of two sources: a short line computed on the fly for
 * ordinary assets, or the recorded history for the long-history asset, whose reply may be large
 * enough to be streamed. Both stop at the simulator's clock, so a window that reaches into the
 * future yields nothing past now.
 */
#include "sim/asset_json.h"
#include "sim/platform_simulator.h"
#include "sim/recorded_history.h"
#include "sim/request_context.h"
#include "sim/route_values.h"
#include "sim/routes.h"
#include "sim/streams.h"
#include "sim/trips_export_files.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>
#include <cmath>
#include <map>

namespace vantorel::sim {
namespace {

using nlohmann::json;
using namespace route_values;

constexpr qint64 recordSpacingMs = 10 * 60 * 1000;
constexpr qint64 canSpacingMs = 30 * 60 * 1000;

// Both conditions count: an asset with a tracker but exactly 0 engine hours gets no CAN records.
bool hasCan(const FleetAsset& asset)
{
    return asset.hasTracker && asset.engineHours > 0;
}

/// The CAN records of a window: one every half hour while the tracker reported. Some CAN
/// assets, and every one silent for days, fell quiet on the bus two days before their
/// tracker's last report.
json canRecordsOf(PlatformSimulator& sim, const FleetAsset& asset, qint64 start, qint64 end)
{
    json records = json::object();
    if (!hasCan(asset) || !asset.hasLocation())
        return records;
    // The earliest of three limits wins: the end of the window, the present, and the tracker's
    // last report. The quiet bus below can only move it earlier.
    qint64 last = std::min({end, sim.clock().nowMs(), asset.recordMs});
    if (asset.id % 5 == 0 || asset.activity == Activity::NoComms72)
        last = std::min(last, asset.recordMs - 2 * dayMs);
    // Rounds start up to a whole half hour, so 10:10 becomes 10:30 while 10:30 stays. Record times
    // then sit on one fixed grid, and overlapping windows return the same records under the same
    // ids.
    const qint64 first = (start + canSpacingMs - 1) / canSpacingMs * canSpacingMs;
    // 400 records cover 200 hours; a longer window keeps its earliest records and stops there.
    for (qint64 t = first; t <= last && records.size() < 400; t += canSpacingMs) {
        // The asset id followed by the number of the half hour since the epoch, kept to six
        // digits: asset 12 at half hour 944445 gives 12944445. The id depends on asset and time
        // alone, not on the window asked for.
        const qint64 id = asset.id * 1000000LL + t / canSpacingMs % 1000000;
        records[std::to_string(id)] = canRecordOf(asset, id, t, t + 1500);
    }
    return records;
}

/// The window of a history request, or the refusal.
std::variant<std::pair<qint64, qint64>, SimResponse> windowOf(const RequestContext& ctx)
{
    const auto start = utcTime(ctx.request.query.queryItemValue(QStringLiteral("start_date_time"), QUrl::FullyDecoded));
    const auto end = utcTime(ctx.request.query.queryItemValue(QStringLiteral("end_date_time"), QUrl::FullyDecoded));
    // A window whose start equals its end passes; one that runs backwards does not.
    if (!start || !end || *end < *start || *end - *start > maxWindowMs)
        return badRequest(QStringLiteral("start_date_time and end_date_time must be a UTC window of at most 92 days."));
    return std::pair{*start, *end};
}

/// The recorded positions of an asset in a window: one every ten minutes up to now, along a
/// line that ends where the asset is.
json historyOf(PlatformSimulator& sim, const FleetAsset& asset, qint64 start, qint64 end)
{
    json features = json::array();
    const qint64 last = std::min(end, sim.clock().nowMs());
    const std::vector<AnalogueWire> wires = AssetJson(sim.fleet()).analogueWires(asset);
    if (asset.hasLocation()) {
        // Steps from start itself, not from a fixed grid, so two windows with different starts can
        // give different record times. The cap of 500 records is reached after a little over 83
        // hours, counted from the start.
        for (qint64 t = start; t <= last && features.size() < 500; t += recordSpacingMs) {
            // How many record steps t lies before the last moment, fractions included. A record 30
            // minutes before it has back = 3 and is drawn 0.0024 degrees behind the asset, against
            // its heading: with heading 0 that is 0.0024 degrees of latitude to the south.
            const double back = double(last - t) / double(recordSpacingMs);
            const double lat = asset.latitude - 0.0008 * back * std::cos(asset.heading * M_PI / 180);
            const double lng = asset.longitude - 0.0008 * back * std::sin(asset.heading * M_PI / 180);
            // Two out of three ten-minute slots count as moving. The slot is taken from the time
            // itself, so speed, ignition and trip status agree with each other within a record.
            const bool moving = (t / recordSpacingMs) % 3 != 0;
            // The id ends in the record's place in this reply, which is unique here but names
            // another moment when the window starts elsewhere. GeoJSON wants longitude before
            // latitude.
            features.push_back({{"type", "Feature"},
                                {"id", asset.id * 100000 + int(features.size())},
                                {"geometry", {{"type", "Point"}, {"coordinates", {lng, lat}}}},
                                {"properties",
                                 {{"record_time", isoSeconds(t)},
                                  {"record_time_device", isoSeconds(t)},
                                  {"speed", moving ? 42.0 : 0.0},
                                  {"heading", int(asset.heading) % 360},
                                  {"ignition_input_status", moving},
                                  {"movement_trip_status", moving},
                                  {"address", sim.fleet().address(asset).toStdString()}}}});
            // The inputs the live record carries, read at each record.
            for (const AnalogueWire& wire : wires)
                features.back()["properties"]["analogue_input_" + std::to_string(wire.input)] =
                    AssetJson::analogueReading(asset.id, wire, t / 60'000);
        }
    }
    return {{"data",
             {{"device_records_geojson", {{"type", "FeatureCollection"}, {"features", features}}},
              {"canbus_records", canRecordsOf(sim, asset, start, end)}}}};
}

/// The asset and the window of a history request, or the refusal.
struct HistoryAsk
{
    const FleetAsset* asset;
    qint64 start;
    qint64 end;
};

// The asset is settled before the window is read, so a request wrong in both gets the refusal for
// the asset.
std::variant<HistoryAsk, SimResponse> historyAsk(const RequestContext& ctx)
{
    const auto asset = scopedAsset(ctx, false);
    if (std::holds_alternative<SimResponse>(asset))
        return std::get<SimResponse>(asset);
    const auto window = windowOf(ctx);
    if (std::holds_alternative<SimResponse>(window))
        return std::get<SimResponse>(window);
    const auto [start, end] = std::get<std::pair<qint64, qint64>>(window);
    return HistoryAsk{std::get<const FleetAsset*>(asset), start, end};
}

/// A reply of `pieces` in order: a long one goes out a piece at a time, never joined, which
/// would take a third of a second of copying for a 92-day window.
SimResponse piecewiseText(std::shared_ptr<std::vector<QByteArray>> pieces, const QByteArray& contentType)
{
    qint64 length = 0;
    for (const QByteArray& piece : *pieces)
        length += piece.size();
    // Up to 4 MiB the pieces are joined into a plain reply; only a longer one is worth streaming.
    if (length <= 4 * 1024 * 1024) {
        QByteArray joined;
        joined.reserve(length);
        for (const QByteArray& piece : *pieces)
            joined.append(piece);
        return SimResponse::text(joined, contentType);
    }
    SimResponse reply = SimResponse::text(QByteArray(), contentType);
    auto body = std::make_shared<StreamedBody>();
    body->length = body->sent = length;
    body->pieceBytes = 1024 * 1024;
    // Copies the bytes from offset on, across piece borders. With pieces of 10, 20 and 30 bytes,
    // offset 15 and size 20, it skips the first piece, takes 15 bytes of the second and 5 of the
    // third. A range past the end gives fewer bytes. The lambda holds its own share of the pieces,
    // since it may be called after the handler has returned.
    body->bytes = [pieces](qint64 offset, qint64 size) {
        QByteArray out;
        out.reserve(size);
        for (const QByteArray& piece : *pieces) {
            if (size <= 0)
                break;
            if (offset >= piece.size()) {
                offset -= piece.size();
                continue;
            }
            const qsizetype taken = qsizetype(std::min<qint64>(size, piece.size() - offset));
            out.append(piece.constData() + offset, taken);
            size -= taken;
            // Only the first piece touched is entered part way; those after it are read from their
            // start.
            offset = 0;
        }
        return out;
    };
    reply.streamed = std::move(body);
    return reply;
}

SimResponse trips(RequestContext& ctx)
{
    const auto ask = historyAsk(ctx);
    if (std::holds_alternative<SimResponse>(ask))
        return std::get<SimResponse>(ask);
    const HistoryAsk& h = std::get<HistoryAsk>(ask);
    // The long-history asset drives a recorded working life; the others keep their short line
    // of positions with their CAN records.
    if (h.asset->id != longHistoryAssetId(ctx.sim.fleet()) || !h.asset->hasLocation())
        return SimResponse::json(historyOf(ctx.sim, *h.asset, h.start, h.end));
    const RecordedHistory& recorded = ctx.sim.recordedHistory(*h.asset);
    // The history is cut at the clock here, as the short line is in historyOf.
    const qint64 last = std::min(h.end, ctx.sim.clock().nowMs());
    auto pieces = std::make_shared<std::vector<QByteArray>>(
        recorded.replyPieces(h.asset->id, h.start, last, ctx.sim.fleet().address(*h.asset),
                             AssetJson(ctx.sim.fleet()).analogueWires(*h.asset), ctx.sim.historyReadings()));
    return piecewiseText(std::move(pieces), "application/json");
}

SimResponse nativeAnalysis(RequestContext& ctx)
{
    const auto ask = historyAsk(ctx);
    if (std::holds_alternative<SimResponse>(ask))
        return std::get<SimResponse>(ask);
    const HistoryAsk& h = std::get<HistoryAsk>(ask);
    // Without a speed_limit the section below is asked with 0; a value that is present but
    // unusable is refused, not ignored.
    std::optional<qint64> limit;
    if (ctx.request.query.hasQueryItem(QStringLiteral("speed_limit"))) {
        limit = id(ctx.request.query.queryItemValue(QStringLiteral("speed_limit"), QUrl::FullyDecoded), 3, 300);
        if (!limit)
            return badRequest(QStringLiteral("speed_limit must be a whole number from 1 to 300."));
    }
    static const QSet<QString> known{QStringLiteral("trips"), QStringLiteral("speeding"),
                                     QStringLiteral("driver_behaviour")};
    const QStringList sections =
        ctx.request.query.queryItemValue(QStringLiteral("sections"), QUrl::FullyDecoded).split(QLatin1Char(','));
    // Asked once, before the loop, so that all sections of one reply are pending or ready
    // together.
    const bool pending = ctx.sim.takeAnalysisPending();
    const RecordedHistory* recorded = h.asset->hasLocation() ? &ctx.sim.recordedHistory(*h.asset) : nullptr;
    const qint64 last = std::min(h.end, ctx.sim.clock().nowMs());
    // One object per section at the top level, beside the echoed asset and window.
    json result{{"version", 1},
                {"asset_id", std::to_string(h.asset->id)},
                {"start_date_time", isoSeconds(h.start)},
                {"end_date_time", isoSeconds(h.end)},
                {"window", {{"start", isoMs(h.start)}, {"end", isoMs(h.end)}}}};
    QSet<QString> seen;
    for (const QString& section : sections) {
        // An unknown or repeated name refuses the whole request, even when the sections before it
        // were already built. Leaving out the sections parameter ends here too, because splitting
        // an empty text gives one empty name.
        if (!known.contains(section) || seen.contains(section))
            return badRequest(QStringLiteral("sections must name trips, speeding or driver_behaviour, each once."));
        seen.insert(section);
        json body{{"state", "pending"}, {"message", "The platform is preparing this report."}};
        // Three outcomes: the pending message stays, the recorded history fills the section, or an
        // asset without a location gets a bare ready state with no data.
        if (!pending && recorded)
            body = recorded->section(section, h.start, last, limit ? double(*limit) : 0);
        else if (!pending)
            body = {{"state", "ready"}};
        // Runs after the section is built, because it is handed the finished body to work on, and
        // leaves a pending one alone.
        if (section == u"trips" && !pending)
            ctx.sim.applyTripsScript(body);
        result[section.toStdString()] = body;
    }
    return SimResponse::json(result);
}

// A client or site that the fleet does not find becomes an empty text, so the keys are present in
// every reply. The ids go out as text.
SimResponse nativeContext(RequestContext& ctx)
{
    const auto found = scopedAsset(ctx, true);
    if (std::holds_alternative<SimResponse>(found))
        return std::get<SimResponse>(found);
    const FleetAsset& asset = *std::get<const FleetAsset*>(found);
    const Fleet& fleet = ctx.sim.fleet();
    const FleetClient* client = fleet.client(asset.clientId);
    const FleetSite* site = fleet.site(asset.siteId);
    SimResponse reply = SimResponse::json({{"asset_id", std::to_string(asset.id)},
                                           {"name", fleet.assetName(asset).toStdString()},
                                           {"reference", fleet.assetReference(asset).toStdString()},
                                           {"client_id", std::to_string(asset.clientId)},
                                           {"client_name", client ? client->name.toStdString() : std::string()},
                                           {"site_name", site ? site->name.toStdString() : std::string()},
                                           {"timezone", "Australia/Brisbane"},
                                           {"capabilities",
                                            {{"trips", true},
                                             {"speeding", true},
                                             {"driver_behaviour", true},
                                             {"usage_graph", true},
                                             {"canbus_logs", true}}},
                                           {"speeding", {{"default_limit_kmh", ctx.sim.defaultSpeedLimit()}}}});
    return confirmScope(reply, std::get<MapScope>(ctx.mapScope(true, true)));
}

SimResponse tripsExport(RequestContext& ctx)
{
    const auto body = jsonBody(ctx);
    if (!body)
        return badRequest(QStringLiteral("The request body must be a JSON object."));
    // Must come before the reads below: get throws when a field is not a string, so the shape of
    // the body has to be settled first.
    if (const std::optional<QString> problem = trips_export::bodyProblem(*body))
        return badRequest(*problem);
    const json& b = *body;
    const QString assetId = QString::fromStdString(b["asset_id"].get<std::string>());
    if (!id(assetId))
        return badRequest(QStringLiteral("asset_id must be an asset id."));
    const auto scoped = ctx.mapScope(true, false);
    if (std::holds_alternative<SimResponse>(scoped))
        return std::get<SimResponse>(scoped);
    const FleetAsset* asset = ctx.sim.fleet().asset(assetId.toInt());
    // A missing asset and one outside the scope's clients share one 404.
    if (!asset || !std::get<MapScope>(scoped).clients.contains(asset->clientId))
        return SimResponse::jsonError(404, QStringLiteral("Not found."));
    // An email request ends with this message; no workbook or PDF is built for it.
    if (b["action"] == "email")
        return SimResponse::json(
            {{"ok", true}, {"message", "The report is on its way to " + b["email_to"].get<std::string>() + "."}});
    const QString label = ctx.sim.fleet().assetReference(*asset);
    const QByteArray name = "trips-" + QByteArray::number(asset->id);
    // Any format but excel falls through to the PDF. For asset 17 the file is named trips-17.xlsx
    // or trips-17.pdf.
    if (b["format"] == "excel")
        return SimResponse::text(trips_export::workbook(b, label),
                                 "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")
            .header("Content-Disposition", "attachment; filename=\"" + name + ".xlsx\"");
    return SimResponse::text(trips_export::pdf(b, label), "application/pdf")
        .header("Content-Disposition", "attachment; filename=\"" + name + ".pdf\"");
}

} // namespace

void addHistoryRoutes(Router& router)
{
    router.add(QStringLiteral("/map-view/trips/"), {"GET"}, RouteKind::Json, trips).mapAccess = true;
    router.add(QStringLiteral("/map-view/native-analysis/"), {"GET"}, RouteKind::Json, nativeAnalysis).mapAccess = true;
    router
        .add(QStringLiteral("/map-view/native-context/"), {"GET"}, RouteKind::Json,
             [](RequestContext& ctx) { return nativeMapContextOrAsset(ctx, nativeContext); })
        .mapAccess = true;
    router.add(QStringLiteral("/map-view/trips-export/"), {"POST"}, RouteKind::Json, tripsExport).mapAccess = true;
    // The preference routes are registered from here, so a caller of addHistoryRoutes gets them as
    // well.
    addPreferenceRoutes(router);
}

} // namespace vantorel::sim
