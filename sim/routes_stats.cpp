/*
 * Counts fleet assets into the buckets of statistics tiles and answers with JSON, an HTML fragment
 * or the ids behind one bucket. One static table defines the tiles, their buckets and the test
 * that puts an asset in a bucket, and counting, drill-down and the descriptors all read it. A
 * request first resolves its tile, then the scope of clients it may cover, then the matching
 * assets, and the reply passes through confirmScope with that scope. Nothing here changes the
 * fleet.
 */
#include "sim/platform_simulator.h"
#include "sim/request_context.h"
#include "sim/route_values.h"
#include "sim/routes.h"

#include <QLocale>
#include <QSet>
#include <cmath>

namespace vantorel::sim {
namespace {

using nlohmann::json;
using namespace route_values;

// The key identifies the bucket in requests and replies, the label is its display text, and counts
// decides whether one asset belongs. The text pointers aren't owned and refer to string literals
// in the table.
struct Metric
{
    const char* key;
    const char* label;
    std::function<bool(const FleetAsset&)> counts;
};

// Metric keys are looked up within their tile, and their order here is the order of buckets in the
// replies.
struct Tile
{
    const char* key;
    const char* title;
    std::vector<Metric> metrics;
};

// Activity::Silent still passes, so a tracked silent asset counts as "fresh" under device health
// and as "not_reporting" under fleet status.
bool reportedRecently(const FleetAsset& a)
{
    return a.hasTracker && a.activity != Activity::NoComms24 && a.activity != Activity::NoComms72
        && a.activity != Activity::NeverReported;
}

int faultSeverity(const FleetAsset& a)
{
    // The demo fleet's fault codes: a few assets carry one active fault each.
    if (!a.hasTracker || a.id % 7 != 0)
        return 0;
    // Asset 7 gets 1 + 1 % 4 = 2, asset 14 gets 3, asset 21 gets 4 and asset 28 wraps round to 1.
    // Zero is kept for no fault, so the result stays within 1 to 4 here.
    return 1 + (a.id / 7) % 4; // 4 means ungraded
}

// Engine hours above zero stand for having CANbus readings at all, so the low-fuel and
// engine-hours tiles share this test.
bool hasFuelReading(const FleetAsset& a)
{
    return a.hasTracker && a.engineHours > 0;
}

const std::vector<Tile>& tiles()
{
    // Built on first use and kept until the program ends, so pointers to its tiles and metrics
    // stay valid between requests. Buckets of one tile may overlap, so their counts need not add
    // up to the number of assets. The battery limits meet without a gap: 10.9 V is no external
    // power, 11.0 V is a low backup battery and 11.8 V is healthy.
    static const std::vector<Tile> table = {
        {"fleet_status",
         "Fleet status",
         {{"operating", "Operating", [](const FleetAsset& a) { return a.hasTracker && a.ignitionOn(); }},
          {"idling", "Idling", [](const FleetAsset& a) { return a.hasTracker && a.reported() == Activity::Stopped; }},
          {"moving", "Moving", [](const FleetAsset& a) { return a.hasTracker && a.moving(); }},
          {"parked", "Parked", [](const FleetAsset& a) { return a.hasTracker && a.reported() == Activity::Parked; }},
          {"immobilised", "Immobilised", [](const FleetAsset& a) { return a.immobilised; }},
          {"not_reporting", "Not reporting",
           [](const FleetAsset& a) {
               // NoComms24 and NoComms72 count here as well as in the "stale" and "lost" buckets
               // of device health, so the two tiles describe the same assets in different ways.
               return a.activity == Activity::Silent || a.activity == Activity::NoComms24
                   || a.activity == Activity::NoComms72;
           }},
          {"no_data", "No data received", [](const FleetAsset& a) { return a.activity == Activity::NeverReported; }}}},
        {"device_health",
         "Device health",
         {{"fresh", "Reporting (last 24h)", reportedRecently},
          {"stale", "Going quiet (24-72h)",
           [](const FleetAsset& a) { return a.hasTracker && a.activity == Activity::NoComms24; }},
          {"lost", "Lost (72h+)",
           [](const FleetAsset& a) { return a.hasTracker && a.activity == Activity::NoComms72; }},
          {"never", "Never reported",
           [](const FleetAsset& a) { return a.hasTracker && a.activity == Activity::NeverReported; }},
          {"no_device", "No tracker linked", [](const FleetAsset& a) { return !a.hasTracker; }}}},
        {"battery_health",
         "Battery health",
         {{"wired_no_power", "No external power",
           [](const FleetAsset& a) { return a.hasTracker && a.batteryV < 11.0; }},
          {"low_internal", "Low backup battery",
           [](const FleetAsset& a) { return a.hasTracker && a.batteryV >= 11.0 && a.batteryV < 11.8; }},
          {"healthy", "Battery healthy", [](const FleetAsset& a) { return a.hasTracker && a.batteryV >= 11.8; }},
          {"no_internal_reading", "No battery reading", [](const FleetAsset& a) { return !a.hasTracker; }}}},
        {"trackers_not_installed",
         "Tracker installs",
         {{"not_installed", "Awaiting install", [](const FleetAsset& a) { return !a.hasTracker; }},
          {"installed", "Installed", [](const FleetAsset& a) { return a.hasTracker; }}}},
        {"active_faults",
         "Active faults",
         {{"total", "Active CANbus faults", [](const FleetAsset& a) { return faultSeverity(a) > 0; }},
          {"sev_1", "Severity 1 faults", [](const FleetAsset& a) { return faultSeverity(a) == 1; }},
          {"sev_2", "Severity 2 faults", [](const FleetAsset& a) { return faultSeverity(a) == 2; }},
          {"sev_3", "Severity 3 faults", [](const FleetAsset& a) { return faultSeverity(a) == 3; }},
          {"sev_none", "Ungraded faults", [](const FleetAsset& a) { return faultSeverity(a) == 4; }}}},
        {"low_fuel",
         "Low fuel",
         {{"low", "Low fuel", [](const FleetAsset& a) { return hasFuelReading(a) && a.fuelPct <= 15; }}}},
        {"engine_hours",
         "Engine hours",
         {{"reporting", "Reporting engine hours (7 days)", [](const FleetAsset& a) { return hasFuelReading(a); }}}},
    };
    return table;
}

// Compares the text, not the pointers, and gives null for an unknown key, which the handlers turn
// into a bad request.
const Tile* tileOf(const QString& key)
{
    for (const Tile& t : tiles())
        if (key == QLatin1String(t.key))
            return &t;
    return nullptr;
}

/// The assets a statistics request covers: its scope, narrowed to the "ids" form field unless
/// that is empty.
std::variant<std::vector<const FleetAsset*>, SimResponse> coveredAssets(const RequestContext& ctx, MapScope& scope,
                                                                        bool mapClientPath)
{
    // The variant carries either the assets or a finished refusal, which callers must return as it
    // is. A refused scope leaves the caller's scope argument untouched.
    const auto scoped = ctx.mapScope(mapClientPath, true);
    if (std::holds_alternative<SimResponse>(scoped))
        return std::get<SimResponse>(scoped);
    // Set before the ids are read, because the filter below needs the clients and the handlers
    // pass the scope on to confirmScope.
    scope = std::get<MapScope>(scoped);
    const QString idsText = ctx.request.form().queryItemValue(QStringLiteral("ids"), QUrl::FullyDecoded);
    // Empty means no narrowing. Non-empty text either adds at least one id or is refused, so a
    // filter can't silently turn into the whole scope.
    QSet<int> wanted;
    if (!idsText.isEmpty()) {
        const QStringList ids = idsText.split(QLatin1Char(','));
        // The limit counts entries before parsing, repeats included; the set merges repeats
        // afterwards.
        if (ids.size() > 50000)
            return badRequest(QStringLiteral("At most 50,000 asset ids."));
        for (const QString& text : ids) {
            const auto assetId = id(text);
            if (!assetId)
                return badRequest(QStringLiteral("ids must be asset ids separated by commas."));
            wanted.insert(int(*assetId));
        }
    }
    std::vector<const FleetAsset*> covered;
    // Walks the fleet instead of the requested ids, so an id outside the scope drops out without
    // an error and the result keeps fleet order. The pointers refer to the fleet's own assets and
    // are valid only while that list is unchanged.
    for (const FleetAsset& a : ctx.sim.fleet().assets())
        if (scope.clients.contains(a.clientId) && (wanted.isEmpty() || wanted.contains(a.id)))
            covered.push_back(&a);
    return covered;
}

qint64 countOf(const Metric& metric, const std::vector<const FleetAsset*>& assets)
{
    return std::count_if(assets.begin(), assets.end(), [&metric](const FleetAsset* a) { return metric.counts(*a); });
}

QString number(qint64 n)
{
    // Groups thousands for the HTML, so 1234567 becomes 1,234,567. The JSON replies carry plain
    // numbers instead.
    return QLocale(QLocale::English, QLocale::Australia).toString(n);
}

QString kpiHtml(const char* metric, qint64 count, const QString& title = QString())
{
    // The metric key fills both the drill attribute and the visible label. The texts go through
    // one arg call, which replaces all markers at once, so a percent sign inside a value isn't
    // taken for another marker.
    return QStringLiteral("<div class=\"ac2-tile-kpi\" data-drill=\"%1\"%3><span class=\"ac2-tile-kpi__num\">%2</span>"
                          "<span class=\"ac2-tile-kpi__lbl\">%1</span></div>")
        .arg(QLatin1String(metric), number(count),
             title.isEmpty() ? QString() : QStringLiteral(" title=\"%1\"").arg(title));
}

QString chipHtml(const char* metric, const QString& text, const QString& extraClass = QString(),
                 const QString& title = QString())
{
    // The extra class gets a leading space here to separate it from the base class, so callers
    // pass the bare name.
    return QStringLiteral("<span class=\"ac2-chip%3\" data-drill=\"%1\"%4>%2</span>")
        .arg(QLatin1String(metric), htmlEscape(text), extraClass.isEmpty() ? QString() : u' ' + extraClass,
             title.isEmpty() ? QString() : QStringLiteral(" title=\"%1\"").arg(title));
}

/// The tile's body as the map page renders it.
QString tileBody(const Tile& tile, const std::vector<const FleetAsset*>& assets)
{
    // Looks a bucket up in this tile's own metrics. A key missing from the table gives 0 instead
    // of an error, so renaming a key there means renaming it here too.
    const auto count = [&](const char* metric) {
        for (const Metric& m : tile.metrics)
            if (qstrcmp(m.key, metric) == 0)
                return countOf(m, assets);
        return qint64(0);
    };
    const qint64 tracked =
        std::count_if(assets.begin(), assets.end(), [](const FleetAsset* a) { return a->hasTracker; });
    const QString key = QLatin1String(tile.key);
    QString inner;
    // Each branch lays out one tile by its key. A tile added to the table without its own branch
    // would fall into the last one, which is written for low fuel and engine hours.
    if (key == u"fleet_status") {
        inner = kpiHtml("operating", count("operating"))
            + kpiHtml("idling", count("idling"), "Ignition on, within 150 m for 5+ min")
            + kpiHtml("moving", count("moving")) + kpiHtml("parked", count("parked"))
            + chipHtml("immobilised", number(count("immobilised")) + " immobilised")
            + chipHtml("not_reporting", number(count("not_reporting")) + " not reporting", {}, "Silent for 30+ minutes")
            + chipHtml("no_data", number(count("no_data")) + " no data")
            + QStringLiteral("<p class=\"ac2-tile-foot__note\">%1 tracked</p>").arg(number(tracked));
    } else if (key == u"device_health") {
        inner = kpiHtml("fresh", count("fresh")) + kpiHtml("stale", count("stale")) + kpiHtml("lost", count("lost"))
            + kpiHtml("never", count("never")) + chipHtml("no_device", number(count("no_device")) + " without tracker")
            + QStringLiteral("<p class=\"ac2-tile-foot__note\">%1 tracked</p>").arg(number(tracked));
    } else if (key == u"battery_health") {
        inner = kpiHtml("wired_no_power", count("wired_no_power")) + kpiHtml("low_internal", count("low_internal"))
            + kpiHtml("healthy", count("healthy"))
            + chipHtml("no_internal_reading", number(count("no_internal_reading")) + " no reading")
            + QStringLiteral("<p class=\"ac2-tile-foot__note\">%1 monitored</p>").arg(number(tracked));
    } else if (key == u"trackers_not_installed") {
        inner = kpiHtml("not_installed", count("not_installed")) + kpiHtml("installed", count("installed"));
    } else if (key == u"active_faults") {
        // The total equals the sum of the four chips, because faultSeverity gives each faulty
        // asset exactly one value from 1 to 4.
        inner = QStringLiteral("<b class=\"ac2-tile-hero__num\">%1</b>").arg(number(count("total")))
            + chipHtml("sev_1", "Severity 1: " + number(count("sev_1")), "ac2-chip--danger")
            + chipHtml("sev_2", "Severity 2: " + number(count("sev_2")), "ac2-chip--warning")
            + chipHtml("sev_3", "Severity 3: " + number(count("sev_3")), "ac2-chip--info")
            + chipHtml("sev_none", "Ungraded: " + number(count("sev_none")));
    } else {
        const qint64 reporting = count(key == u"low_fuel" ? "low" : "reporting");
        // Counts the assets that could have a reading, which is the base for the low-fuel share
        // and tells "none low" apart from "no data".
        const qint64 withReadings =
            std::count_if(assets.begin(), assets.end(), [](const FleetAsset* a) { return hasFuelReading(*a); });
        // Without this case, assets with no CANbus data would show as 0 low on fuel or 0.0 h, as
        // if they had been measured.
        if (withReadings == 0) {
            inner = QStringLiteral("<p class=\"ac2-tile-empty\">%1</p>")
                        .arg(key == u"low_fuel" ? QStringLiteral("No CANbus fuel-level data from these assets yet.")
                                                : QStringLiteral("No CANbus engine-hour data from these assets yet."));
        } else if (key == u"low_fuel") {
            inner = QStringLiteral("<b class=\"ac2-tile-hero__num\">%1</b><p class=\"ac2-tile-hero__lbl\">low on fuel "
                                   "(\u226415%) of %2 tracked</p>")
                        .arg(number(reporting), number(withReadings));
            // Repeats the test of the "low" metric, so the chips match the number above them;
            // change both together. At 15% an asset is still listed, and at 5% or less its chip
            // also gets the danger class.
            for (const FleetAsset* a : assets)
                if (hasFuelReading(*a) && a->fuelPct <= 15)
                    inner += QStringLiteral("<span class=\"ac2-chip%1\" data-drill-asset=\"%2\">Asset %2 %3%</span>")
                                 .arg(a->fuelPct <= 5 ? QStringLiteral(" ac2-chip--danger") : QString())
                                 .arg(a->id)
                                 .arg(a->fuelPct, 0, 'f', 1);
        } else {
            double week = 0;
            for (const FleetAsset* a : assets)
                if (hasFuelReading(*a))
                    week += std::fmod(a->engineHours, 40.0);
            // The "yesterday" figure is the week's sum divided by seven, so 34.5 h shows as 4.9 h.
            // The reporting count equals withReadings, since both use hasFuelReading.
            inner =
                QStringLiteral("<b class=\"ac2-tile-hero__num\">%1 h</b><span class=\"ac2-chip\">%2 h yesterday</span>"
                               "<span class=\"ac2-chip\">%3 reporting</span>")
                    .arg(week, 0, 'f', 1)
                    .arg(week / 7, 0, 'f', 1)
                    .arg(number(reporting));
        }
    }
    return QStringLiteral("<div class=\"ac2-tile-body\">%1</div>").arg(inner);
}

json tileResult(const Tile& tile, const std::vector<const FleetAsset*>& assets)
{
    // One pass fills two views of the same counts: a list of buckets in table order with labels,
    // and an object that maps each metric key straight to its count.
    json buckets = json::array();
    json context = json::object();
    for (const Metric& m : tile.metrics) {
        const qint64 n = countOf(m, assets);
        buckets.push_back(
            {{"tile", tile.key}, {"metric", m.key}, {"label", m.label}, {"count", n}, {"resolved", false}});
        context[m.key] = n;
    }
    return {{"state", "ready"}, {"tile", tile.key}, {"title", tile.title}, {"context", context}, {"buckets", buckets}};
}

SimResponse nativeStats(RequestContext& ctx)
{
    // The tile is checked before the scope, so an unknown key is refused without resolving any
    // clients.
    const Tile* tile = tileOf(ctx.request.form().queryItemValue(QStringLiteral("tile"), QUrl::FullyDecoded));
    if (!tile)
        return badRequest(QStringLiteral("Unknown statistics tile."));
    // Filled in by coveredAssets, so it may be used only once the refusal check below has passed.
    MapScope scope;
    const auto covered = coveredAssets(ctx, scope, true);
    if (std::holds_alternative<SimResponse>(covered))
        return std::get<SimResponse>(covered);
    return confirmScope(SimResponse::json(tileResult(*tile, std::get<std::vector<const FleetAsset*>>(covered))), scope);
}

SimResponse pageTile(RequestContext& ctx)
{
    // The tile comes from the query string, while coveredAssets takes the ids from the form body,
    // so a request can use both.
    const Tile* tile = tileOf(ctx.request.query.queryItemValue(QStringLiteral("tile"), QUrl::FullyDecoded));
    if (!tile)
        return SimResponse::htmlError(400, QStringLiteral("Bad request"), QStringLiteral("Unknown statistics tile."));
    MapScope scope;
    // Passes false where nativeStats passes true, so mapScope is told which kind of caller is
    // asking.
    const auto covered = coveredAssets(ctx, scope, false);
    if (std::holds_alternative<SimResponse>(covered))
        return std::get<SimResponse>(covered);
    return confirmScope(SimResponse::html(tileBody(*tile, std::get<std::vector<const FleetAsset*>>(covered))), scope);
}

SimResponse bucketIds(RequestContext& ctx)
{
    const Tile* tile = tileOf(ctx.request.query.queryItemValue(QStringLiteral("tile"), QUrl::FullyDecoded));
    const QString metricKey = ctx.request.query.queryItemValue(QStringLiteral("metric"), QUrl::FullyDecoded);
    const Metric* metric = nullptr;
    // The metric is searched only under the named tile, so "moving" with "low_fuel" is refused
    // just like an unknown key.
    if (tile)
        for (const Metric& m : tile->metrics)
            if (metricKey == QLatin1String(m.key))
                metric = &m;
    if (!metric)
        return badRequest(QStringLiteral("Unknown statistics bucket."));
    // Resolves the scope directly and reads no "ids" field, so the answer covers the whole scope
    // even if the tile was counted for a selection.
    const auto scoped = ctx.mapScope(false, true);
    if (std::holds_alternative<SimResponse>(scoped))
        return std::get<SimResponse>(scoped);
    const MapScope& scope = std::get<MapScope>(scoped);
    // Starts as an array so that a bucket with no assets answers [] and not null.
    json ids = json::array();
    // Applies the same predicate as the tile counts, so for the same clients and no ids filter the
    // list is as long as the count shown. Ids are sent as strings.
    for (const FleetAsset& a : ctx.sim.fleet().assets())
        if (scope.clients.contains(a.clientId) && metric->counts(a))
            ids.push_back(std::to_string(a.id));
    return confirmScope(SimResponse::json({{"tile", tile->key}, {"metric", metric->key}, {"ids", ids}}), scope);
}

} // namespace

// Built from the table the handlers look keys up in, so each tile and metric key listed here is
// one they accept.
json fleetStatsDescriptors()
{
    json tileList = json::array();
    json bucketList = json::array();
    for (const Tile& tile : tiles()) {
        tileList.push_back({{"key", tile.key}, {"title", tile.title}, {"icon", "insights"}});
        for (const Metric& metric : tile.metrics)
            bucketList.push_back({{"tile", tile.key}, {"metric", metric.key}, {"label", metric.label}});
    }
    return {{"tiles", tileList}, {"buckets", bucketList}};
}

void addStatsRoutes(Router& router)
{
    // Both routes that take an "ids" form field use POST, while bucket-ids reads its parameters
    // from the query alone and uses GET. The flag is set on the route that add returns.
    router.add(QStringLiteral("/map-view/native-stats/"), {"POST"}, RouteKind::Json, nativeStats).mapAccess = true;
    router.add(QStringLiteral("/map-view/stats/tile/"), {"POST"}, RouteKind::Page, pageTile).mapAccess = true;
    router.add(QStringLiteral("/map-view/stats/bucket-ids/"), {"GET"}, RouteKind::Json, bucketIds).mapAccess = true;
}

} // namespace vantorel::sim
