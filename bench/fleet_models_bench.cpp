// The fleet list's models on fleets of 1,000, 10,000 and 100,000 assets shaped as the platform
// simulator serves them: sorting by a column, the Status tab's count table, a search filter
// over the fleet, the client/customer/site tree, the fleet panel's candidates after a live
// update and on a keystroke, grouping by category and by distance, and the account search's
// local matches and asset counts. One line per operation and size, with the load average before and
// after.

#include "core/json.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/fleet/map_asset_groups.h"
#include "live_map/fleet/map_fleet_search_counts.h"
#include "live_map/fleet/map_fleet_search_filter.h"
#include "live_map/fleet/map_fleet_stats_panel.h"
#include "live_map/fleet/map_fleet_table.h"
#include "live_map/fleet/map_fleet_tree.h"
#include "live_map/fleet_panel/fleet_asset_lookups.h"
#include "live_map/fleet_panel/fleet_candidates.h"
#include "sim/asset_json.h"
#include "sim/fleet.h"

#include <QDateTime>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>

namespace vantorel {

namespace {

struct FleetFixture
{
    QList<LiveMapAsset> assets;
    QList<LiveMapClient> clients;
    Json metadata;
    qint64 nowMs = 0;
};

const FleetFixture& fixture(int count)
{
    static std::map<int, FleetFixture> fixtures;
    auto found = fixtures.find(count);
    if (found != fixtures.end())
        return found->second;
    QFile file(QStringLiteral(":/sim/data/fleet.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the simulator's fleet data is missing");
    FleetFixture made;
    made.nowMs = QDateTime(QDate(2025, 3, 12), QTime(9, 30)).toMSecsSinceEpoch();
    const sim::Fleet fleet = sim::Fleet::generate(file.readAll(), count, 7, made.nowMs);
    const sim::AssetJson json(fleet);
    made.assets.reserve(qsizetype(fleet.assets().size()));
    for (const sim::FleetAsset& asset : fleet.assets())
        made.assets.append(LiveMapAsset::fromJson(QString::number(asset.id), json.full(asset)));
    made.metadata = {{"clients", Json::object()}, {"sites", Json::object()}, {"customers", Json::object()}};
    for (const sim::FleetClient& client : fleet.clients()) {
        made.clients.append({QString::number(client.id), client.name});
        made.metadata["clients"][std::to_string(client.id)] = {{"name", client.name.toStdString()}};
    }
    for (const sim::FleetSite& site : fleet.sites())
        made.metadata["sites"][std::to_string(site.id)] = {{"name", site.name.toStdString()}};
    made.metadata["categories"] = Json::object();
    for (const sim::FleetCategory& category : fleet.categories())
        made.metadata["categories"][std::to_string(category.id)] = {{"name", category.name.toStdString()}};
    return fixtures.emplace(count, std::move(made)).first->second;
}

// A live update of a tenth of the records, another tenth each round.
void replaceTenth(QList<LiveMapAsset>& assets, qsizetype round)
{
    for (qsizetype i = round % 10; i < assets.size(); i += 10)
        assets[i] = assets[i].merge(Json{{"round", round + 1}});
}

// The table keeps its index between sorts; with `updated`, each round first replaces a tenth of
// the records, as a live update does, so their keys are read again.
void sortByColumn(benchmark::State& state, const QString& column, bool updated)
{
    const FleetFixture& fleet = fixture(int(state.range(0)));
    MapFleetSortIndex index;
    QList<LiveMapAsset> assets = fleet.assets;
    index.order(assets, column, true, {}, fleet.nowMs);
    qsizetype round = 0;
    for (auto _ : state) {
        if (updated) {
            state.PauseTiming();
            replaceTenth(assets, round++);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(index.order(assets, column, true, {}, fleet.nowMs));
    }
}

void sortByName(benchmark::State& state)
{
    sortByColumn(state, QStringLiteral("name"), false);
}

void sortByFuel(benchmark::State& state)
{
    sortByColumn(state, QStringLiteral("fuel"), false);
}

void sortByNameAfterUpdate(benchmark::State& state)
{
    sortByColumn(state, QStringLiteral("name"), true);
}

void sortByFuelAfterUpdate(benchmark::State& state)
{
    sortByColumn(state, QStringLiteral("fuel"), true);
}

// The Status tab keeps its index between draws, as it does for the table's order.
void fleetSummary(benchmark::State& state)
{
    const FleetFixture& fleet = fixture(int(state.range(0)));
    MapFleetStatusIndex index;
    index.summary(fleet.assets, fleet.nowMs);
    for (auto _ : state)
        benchmark::DoNotOptimize(index.summary(fleet.assets, fleet.nowMs));
}

// A summary made afresh, as a one-off count does.
void fleetSummaryAfresh(benchmark::State& state)
{
    const FleetFixture& fleet = fixture(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(MapFleetSummary(fleet.assets, fleet.nowMs));
}

void searchFilterMatches(benchmark::State& state)
{
    const FleetFixture& fleet = fixture(int(state.range(0)));
    const MapFleetSearchFilter filter(QStringLiteral("site"), QStringLiteral("12"), QStringLiteral("Depot"),
                                      fleet.clients.value(0).value);
    for (auto _ : state) {
        qsizetype matched = 0;
        for (const LiveMapAsset& asset : fleet.assets)
            matched += filter.matches(asset, &fleet.metadata, std::nullopt) ? 1 : 0;
        benchmark::DoNotOptimize(matched);
    }
}

void treeBuild(benchmark::State& state)
{
    const FleetFixture& fleet = fixture(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(MapFleetTree(fleet.assets, fleet.clients, {}, &fleet.metadata, std::nullopt));
}

// The panel's candidates as the screen builds them: its lookups over the metadata, the list
// sort, and with `updated` a tenth of the records replaced first, as a live update does.
void panelCandidates(benchmark::State& state, bool updated, const QString& search)
{
    const FleetFixture& fleet = fixture(int(state.range(0)));
    FleetAssetSources sources;
    sources.metadata = &fleet.metadata;
    const FleetAssetLookups lookups(sources);
    FleetCandidateRules rules;
    rules.metadata = &fleet.metadata;
    rules.statuses = MapStatusSet{};
    rules.nowMs = fleet.nowMs;
    rules.names.siteName = [&lookups](const LiveMapAsset& a) -> std::optional<QString> { return lookups.siteName(a); };
    rules.names.clientName = [&lookups](const LiveMapAsset& a) -> std::optional<QString> {
        return lookups.clientName(a);
    };
    // The metadata stays as it is, so the names do.
    rules.namesGeneration = 1;
    QList<LiveMapAsset> assets = fleet.assets;
    FleetCandidateOrder order;
    // The first keystroke builds each record's search text, which later keystrokes reuse.
    rules.searchTerms = LiveMapAsset::searchTerms(search);
    filterFleetCandidates(assets, rules, &order);
    rules.searchTerms.clear();
    qsizetype round = 0;
    for (auto _ : state) {
        if (updated) {
            state.PauseTiming();
            replaceTenth(assets, round++);
            state.ResumeTiming();
        } else {
            // One more letter on every keystroke.
            rules.searchTerms = LiveMapAsset::searchTerms(search.left(1 + round++ % search.size()));
        }
        benchmark::DoNotOptimize(filterFleetCandidates(assets, rules, &order));
    }
}

void candidatesAfterUpdate(benchmark::State& state)
{
    panelCandidates(state, true, {});
}

void candidatesOnKeystroke(benchmark::State& state)
{
    panelCandidates(state, false, QStringLiteral("depot"));
}

void grouping(benchmark::State& state, MapAssetGrouping grouping)
{
    const FleetFixture& fleet = fixture(int(state.range(0)));
    const std::optional<GeoPoint> city = GeoPoint{-27.4698, 153.0251};
    // What a record derives once (its position, its categories) is read before timing, as a
    // shown fleet has it already.
    benchmark::DoNotOptimize(groupMapAssets(fleet.assets, grouping, &fleet.metadata, city));
    for (auto _ : state)
        benchmark::DoNotOptimize(groupMapAssets(fleet.assets, grouping, &fleet.metadata, city));
}

void groupByCategory(benchmark::State& state)
{
    grouping(state, MapAssetGrouping::category);
}

void groupByDistance(benchmark::State& state)
{
    grouping(state, MapAssetGrouping::distance);
}

// The counts the account search shows: built once for the fleet, then asked for every client,
// site and category, as the result rows do on a redraw.
void searchCounts(benchmark::State& state)
{
    const FleetFixture& fleet = fixture(int(state.range(0)));
    QList<MapFleetSearchFilter> filters;
    const std::pair<const char*, const char*> kinds[] = {
        {"clients", "client"}, {"sites", "site"}, {"categories", "category"}};
    for (const auto& [member, type] : kinds) {
        const Json& entries = fleet.metadata.at(member);
        for (auto it = entries.begin(); it != entries.end(); ++it)
            filters.append(MapFleetSearchFilter(QString::fromLatin1(type), QString::fromStdString(it.key()),
                                                QStringLiteral("x")));
    }
    benchmark::DoNotOptimize(MapFleetSearchAssetCounts(fleet.assets, true, {}, &fleet.metadata, false, std::nullopt));
    for (auto _ : state) {
        const MapFleetSearchAssetCounts counts(fleet.assets, true, {}, &fleet.metadata, false, std::nullopt);
        qint64 total = 0;
        for (const MapFleetSearchFilter& filter : filters)
            total += counts.countFor(filter).value_or(0);
        benchmark::DoNotOptimize(total);
    }
}

std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    double one = 0;
    double five = 0;
    double fifteen = 0;
    file >> one >> five >> fifteen;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", one, five, fifteen);
    return text;
}

} // namespace

} // namespace vantorel

BENCHMARK(vantorel::sortByName)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(vantorel::sortByFuel)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(vantorel::sortByNameAfterUpdate)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(vantorel::sortByFuelAfterUpdate)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(vantorel::fleetSummary)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(vantorel::fleetSummaryAfresh)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(vantorel::searchFilterMatches)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(vantorel::treeBuild)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(vantorel::candidatesAfterUpdate)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(vantorel::candidatesOnKeystroke)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(vantorel::groupByCategory)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(vantorel::groupByDistance)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(vantorel::searchCounts)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    std::printf("load average before: %s\n", vantorel::loadAverage().c_str());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("load average after: %s\n", vantorel::loadAverage().c_str());
    return 0;
}
