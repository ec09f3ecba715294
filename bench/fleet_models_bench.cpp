// The fleet list's models on fleets of 1,000, 10,000 and 100,000 assets shaped as the platform
// simulator serves them: sorting by a column, the Status tab's count table, a search filter
// over the fleet (on records read before, and on records no match has read after a full fetch
// and after a live update), the client/customer/site tree, the fleet panel's candidates after a
// live update and on a keystroke, grouping by category and by distance, and the account search's local matches and
// asset counts. Last, the account search's answer: from its debounce firing to the rows the
// results panel shows, with the platform answering at once. One line per operation and size,
// with the load average before and after.

#include "core/json.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/tagged_tool.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/fleet/fleet_asset_lookups.h"
#include "live_map/fleet/fleet_candidates.h"
#include "live_map/fleet/map_asset_groups.h"
#include "live_map/fleet/map_fleet_search_counts.h"
#include "live_map/fleet/map_fleet_search_filter.h"
#include "live_map/fleet/map_fleet_search_results.h"
#include "live_map/fleet/map_fleet_stats_panel.h"
#include "live_map/fleet/map_fleet_table.h"
#include "live_map/fleet/map_fleet_tree.h"
#include "sim/asset_json.h"
#include "sim/fleet.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <stdexcept>

namespace vantorel {

namespace {

struct FleetFixture
{
    QList<LiveMapAsset> assets;
    QByteArray reply; // the same fleet as the platform's reply to a full fetch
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
    std::string reply = "{";
    for (const sim::FleetAsset& asset : fleet.assets()) {
        Json full = json.full(asset);
        if (reply.size() > 1)
            reply += ',';
        reply += '"' + std::to_string(asset.id) + "\":" + full.dump();
        made.assets.append(LiveMapAsset::fromJson(QString::number(asset.id), std::move(full)));
    }
    made.reply = QByteArray::fromStdString(reply + '}');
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

// A first sort: a new index, whose keys the records already keep.
void sortByNameAfresh(benchmark::State& state)
{
    const FleetFixture& fleet = fixture(int(state.range(0)));
    for (auto _ : state) {
        MapFleetSortIndex index;
        benchmark::DoNotOptimize(index.order(fleet.assets, QStringLiteral("name"), true, {}, fleet.nowMs));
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

// The search filter over records no match has read yet, each round's made first (untimed) by
// `made`.
template <typename Made>
void searchFilterOverNewRecords(benchmark::State& state, Made made)
{
    const FleetFixture& fleet = fixture(int(state.range(0)));
    const MapFleetSearchFilter filter(QStringLiteral("site"), QStringLiteral("12"), QStringLiteral("Depot"),
                                      fleet.clients.value(0).value);
    for (auto _ : state) {
        state.PauseTiming();
        QList<LiveMapAsset> assets = made(fleet);
        state.ResumeTiming();
        // As the fleet panel's candidates ask: each record a few ahead, as they lie scattered.
        qsizetype matched = 0;
        for (qsizetype i = 0; i < assets.size(); ++i) {
            if (i + 8 < assets.size())
                assets[i + 8].prefetch();
            matched += filter.matches(assets[i], &fleet.metadata, std::nullopt) ? 1 : 0;
        }
        if (matched == 0)
            state.SkipWithError("the filter matched no asset");
        benchmark::DoNotOptimize(matched);
        state.PauseTiming();
        assets.clear();
        state.ResumeTiming();
    }
}

// After a full fetch: the platform's reply read anew, as the client does.
void searchFilterFirstPass(benchmark::State& state)
{
    searchFilterOverNewRecords(state, [](const FleetFixture& fleet) { return LiveMapApi::decodeFleet(fleet.reply); });
}

// After a live update: every record of the platform's reply merged into. The reply's records,
// as the client holds them, know their place ids; records made from JSON read them on first use,
// which made this figure depend on whether another benchmark had read them first.
void searchFilterAfterUpdate(benchmark::State& state)
{
    const QList<LiveMapAsset> read = LiveMapApi::decodeFleet(fixture(int(state.range(0))).reply);
    qsizetype round = 0;
    searchFilterOverNewRecords(state, [&round, &read](const FleetFixture&) {
        QList<LiveMapAsset> assets = read;
        for (LiveMapAsset& asset : assets)
            asset = asset.merge(Json{{"round", ++round}});
        return assets;
    });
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

/// A platform reply that is all there at once: the status, the JSON type and the body, told to
/// its reader on the next turn of the event loop.
class ReadyReply final : public QNetworkReply
{
public:
    ReadyReply(const QNetworkRequest& request, QByteArray body, QObject* parent)
        : QNetworkReply(parent)
        , m_body(std::move(body))
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::GetOperation);
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
        setRawHeader("Content-Type", "application/json");
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        QTimer::singleShot(0, this, [this] {
            emit metaDataChanged();
            emit readyRead();
            setFinished(true);
            emit finished();
        });
    }

    void abort() override { }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_body.size() - m_read + QNetworkReply::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 size) override
    {
        const qint64 count = std::min(size, m_body.size() - m_read);
        if (count <= 0)
            return m_read < m_body.size() ? 0 : -1;
        std::memcpy(data, m_body.constData() + m_read, std::size_t(count));
        m_read += count;
        return count;
    }

private:
    QByteArray m_body;
    qint64 m_read = 0;
};

/// Answers every request with `body`, as a platform next door would.
class ReadyNetwork final : public QNetworkAccessManager
{
public:
    QByteArray body;

protected:
    QNetworkReply* createRequest(Operation, const QNetworkRequest& request, QIODevice*) override
    {
        return new ReadyReply(request, body, this);
    }
};

/// The hub's page for a search: 30 hits as the platform caps them, clients, sites and assets of
/// the fleet, the assets with their identifiers and actions.
QByteArray searchPage(const FleetFixture& fleet, const QString& userId)
{
    Json results = Json::array();
    for (qsizetype i = 0; i < std::min<qsizetype>(5, fleet.clients.size()); ++i)
        results.push_back({{"type", "client"},
                           {"id", fleet.clients[i].value.toStdString()},
                           {"client_id", fleet.clients[i].value.toStdString()},
                           {"title", fleet.clients[i].name.toStdString()}});
    const Json& sites = fleet.metadata.at("sites");
    int sitesTaken = 0;
    for (auto it = sites.begin(); it != sites.end() && sitesTaken < 5; ++it, ++sitesTaken)
        results.push_back({{"type", "site"},
                           {"id", it.key()},
                           {"site_id", it.key()},
                           {"customer_id", "1"},
                           {"client_id", fleet.clients.value(0).value.toStdString()},
                           {"title", it.value().at("name")}});
    for (qsizetype i = 0; results.size() < 30 && i < fleet.assets.size(); i += fleet.assets.size() / 20 + 1) {
        const LiveMapAsset& asset = fleet.assets[i];
        const std::string id = asset.assetId().toStdString();
        const std::string client = asset.clientId().value_or(QStringLiteral("1")).toStdString();
        results.push_back({{"type", "asset"},
                           {"id", id},
                           {"client_id", client},
                           {"title", asset.name().toStdString()},
                           {"subtitle", "Trucks"},
                           {"client_name", asset.clientName().toStdString()},
                           {"reference", asset.reference().toStdString()},
                           {"serial_number", asset.serialNumber().toStdString()},
                           {"actions",
                            {{{"kind", "history"}, {"asset_id", id}, {"client_id", client}},
                             {{"kind", "prestart"}, {"asset_id", id}, {"client_id", client}}}}});
    }
    return QByteArray::fromStdString(
        Json{{"version", 1}, {"website_user_id", userId.toStdString()}, {"results", results}}.dump());
}

double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

/// Notes when the results' debounce fires: the only 120 ms single-shot timer about.
class DebounceWatch final : public QObject
{
public:
    QElapsedTimer wall;
    double firedMs = -1;
    double firedCpuMs = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Timer) {
            const auto* timer = qobject_cast<QTimer*>(watched);
            if (timer && timer->isSingleShot() && timer->interval() == 120 && firedMs < 0) {
                firedMs = double(wall.nsecsElapsed()) / 1e6;
                firedCpuMs = threadMs();
            }
        }
        return false;
    }
};

// The account search over the whole fleet: its inputs as the screen hands them over while the
// text is typed (the local client, customer and site matches, the categories, the counts, the
// matching assets with tags), then the time from the debounce firing to the rows that show the
// platform's answer. The platform answers at once, so what is timed is this side's work.
void searchAnswered(benchmark::State& state)
{
    const FleetFixture& fleet = fixture(int(state.range(0)));
    const QString userId = QStringLiteral("3");
    ReadyNetwork network;
    network.body = searchPage(fleet, userId);
    LiveMapApiOptions options;
    options.network = &network;
    LiveMapApi api(QUrl(QStringLiteral("https://platform.test")),
                   []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("session"); }, options);
    const auto counts = std::make_shared<const MapFleetSearchAssetCounts>(fleet.assets, true, QStringList(),
                                                                          &fleet.metadata, false, std::nullopt);
    const auto inputsFor = [&](const QString& query) {
        MapFleetSearchResults::Inputs inputs;
        inputs.api = &api;
        inputs.websiteUserId = userId;
        inputs.query = query;
        inputs.enabled = true;
        inputs.categories = MapFleetSearchFilter::matchingCategories(&fleet.metadata, query);
        inputs.localEntities = MapFleetSearchFilter::matchingHierarchy(&fleet.metadata, query, false, std::nullopt);
        inputs.countFor = [counts](const MapFleetSearchFilter& filter) { return counts->countFor(filter); };
        const QStringList terms = LiveMapAsset::searchTerms(query);
        for (const LiveMapAsset& asset : fleet.assets) {
            if (!asset.matchesSearchTerms(terms))
                continue;
            inputs.hasLocalList = true;
            if (!asset.bluetoothBeacons().isEmpty())
                inputs.localAssets.append(asset);
        }
        return inputs;
    };
    // Two texts in turn, each a change that searches again.
    const std::array<MapFleetSearchResults::Inputs, 2> typed{inputsFor(QStringLiteral("de")),
                                                             inputsFor(QStringLiteral("dep"))};
    MapFleetSearchResults results;
    DebounceWatch watch;
    QCoreApplication::instance()->installEventFilter(&watch);
    double shownMs = -1;
    double shownCpuMs = -1;
    const QMetaObject::Connection shown = QObject::connect(&results, &MapFleetSearchResults::rowsChanged, [&] {
        if (watch.firedMs >= 0 && !results.loading() && shownMs < 0) {
            shownMs = double(watch.wall.nsecsElapsed()) / 1e6;
            shownCpuMs = threadMs();
        }
    });
    double cpuTotal = 0;
    qsizetype round = 0;
    for (auto _ : state) {
        watch.firedMs = -1;
        shownMs = -1;
        watch.wall.start();
        results.setInputs(typed[std::size_t(round++ % 2)]);
        while (shownMs < 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.SetIterationTime((shownMs - watch.firedMs) / 1e3);
        cpuTotal += shownCpuMs - watch.firedCpuMs;
        if (!results.error().isEmpty())
            state.SkipWithError(qPrintable(results.error()));
    }
    QObject::disconnect(shown);
    QCoreApplication::instance()->removeEventFilter(&watch);
    state.counters["cpu_ms"] = benchmark::Counter(cpuTotal / double(state.iterations()));
    state.counters["rows"] = double(results.rows().size());
    state.counters["local_assets"] = double(typed[0].localAssets.size());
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
BENCHMARK(vantorel::sortByNameAfresh)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(vantorel::sortByFuel)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(vantorel::sortByNameAfterUpdate)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(vantorel::sortByFuelAfterUpdate)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(vantorel::fleetSummary)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(vantorel::fleetSummaryAfresh)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(vantorel::searchFilterMatches)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(vantorel::searchFilterFirstPass)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(vantorel::searchFilterAfterUpdate)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(vantorel::treeBuild)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(vantorel::candidatesAfterUpdate)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(vantorel::candidatesOnKeystroke)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(vantorel::groupByCategory)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(vantorel::groupByDistance)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(vantorel::searchCounts)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(vantorel::searchAnswered)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::printf("load average before: %s\n", vantorel::loadAverage().c_str());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("load average after: %s\n", vantorel::loadAverage().c_str());
    return 0;
}
