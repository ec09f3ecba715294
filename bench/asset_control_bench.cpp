// The asset-control readers at the sizes the platform sends. Every input is made as JSON text
// before the timing, and each step reads that text through the readers' text entries
// (AssetControlPage::fromJsonText, AssetControlBootstrap::fromJsonText), which decode it as
// strictly as the client's decoder: parse time is included, as the client pays it.
//   readPage/100: a page of 100 rows, each with a snapshot of 5,000 values (the walk's budget).
//   readBootstrap/10000: a bootstrap of 10,000 hierarchy nodes with hierarchy filters on.
//   visibleScopes/10000: the shown nodes of those 10,000 under a filter that hides one client
//   status and deactivated sites (the nodes already read).
//   countsFallback/100000: the hierarchy counts added up over 1,000 read pages of 100 assets
//   (the network and the reading left out; readPage times one page's reading).
//   appendPage/100000: a further page of 100 rows appended to the 100,000 rows a workspace
//   holds, repeated ids dropped (the rows are made before the timing).
//   refreshRows/100000: a quiet refresh gathering the 1,000 pages of 100 rows that a list of
//   100,000 rows was paged to, each id once (the network and the reading left out); the
//   gathering runs a page at a time as the replies come in, so a thousandth of it at once.
//   refreshMerge/100000: those 100,000 gathered rows put in place of the 100,000 shown ones,
//   the step a quiet refresh takes at once (30 rounds: making the rows each round is slow).
//   hierarchyFilterKeystroke/10000: one keystroke of "site 12" typed into the hierarchy
//   panel's search over those 10,000 nodes, as the panel takes it: its tables asked again (kept,
//   the inputs unchanged), the nodes the search holds open, the rows of every match and its
//   ancestors with their totals into the tree's model, and the roots that match into the
//   columns' and the list's models. The workspace's own walk for the tree's order is not in it
//   (it needs a workspace with a read bootstrap). "max_ms" is the slowest keystroke.

#include "asset_control/asset_control_models.h"
#include "asset_control/asset_control_workspace.h"
#include "asset_control/native_asset_control_api.h"
#include "asset_control/ui/asset_control_hierarchy_rows.h"
#include "asset_control/ui/asset_control_hierarchy_tables.h"
#include "core/json.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

using namespace vantorel;

constexpr int snapshotValues = 5000;

/// A tracker's live record of exactly `snapshotValues` values: identity, a location, sensors and
/// a recent trail.
Json snapshot(int assetId, int clientId, int siteId)
{
    Json location{{"latitude", -27.5812 + assetId * 1e-4}, {"longitude", 153.0234 - assetId * 1e-4},
                  {"heading", 270},
                  {"speed", 61.5},
                  {"record_time", "2024-05-01T10:00:00Z"},
                  {"ignition_input_status", true}};
    Json record{{"id", assetId},
                {"client_id", std::to_string(clientId)},
                {"site_id", std::to_string(siteId)},
                {"name", "Tipper " + std::to_string(assetId)},
                {"status", "moving"},
                {"location", std::move(location)},
                {"manufacturer_details", {{"make", "Volvo"}, {"model", "FMX 500"}, {"manufacture_date", "2019"}}}};
    // Root 1, eight members 8, the location's six and the details' three: 18 so far.
    int values = 18;
    Json sensors = Json::array();
    for (int i = 0; i < 200; ++i)
        sensors.push_back({{"id", i}, {"value", 12.5 + i}, {"unit", "V"}, {"at", "2024-05-01T09:59:00Z"}});
    record["sensors"] = std::move(sensors);
    values += 1 + 200 * 5;
    Json trail = Json::array();
    values += 1;
    while (values + 5 <= snapshotValues) {
        const int i = int(trail.size());
        trail.push_back({-27.58 + i * 1e-5, 153.02 + i * 1e-5, 40 + i % 30, 1714557600 + i * 10});
        values += 5;
    }
    while (values < snapshotValues) {
        trail.push_back(nullptr);
        ++values;
    }
    record["trail"] = std::move(trail);
    return record;
}

QByteArray pageText(int rows)
{
    Json items = Json::array();
    for (int i = 0; i < rows; ++i) {
        const int id = 1000 + i;
        items.push_back({{"id", std::to_string(id)},
                         {"reference", "TIP-" + std::to_string(id)},
                         {"name", "Tipper " + std::to_string(id)},
                         {"client_id", "2"},
                         {"client_name", "Redgum Earthmoving"},
                         {"customer_id", "3"},
                         {"customer_name", "Redgum North"},
                         {"site_id", "4"},
                         {"site_name", "Acacia Ridge yard"},
                         {"subscription_status", {{"code", "active"}, {"label", "Active"}}},
                         {"serial_number", "SN-" + std::to_string(id)},
                         {"imei", "3569380356" + std::to_string(id)},
                         {"tracker_label", "Tracker SN-" + std::to_string(id)},
                         {"revision", "r:" + std::to_string(id)},
                         {"capabilities", {{"editable_fields", {"reference", "name", "site_id", "category_ids"}},
                                           {"move", true}, {"activate", false}, {"deactivate", true},
                                           {"activation_ready", false}}},
                         {"categories", {{{"id", "5"}, {"name", "Tippers"}}}},
                         {"readings", {{"engine_hours", {{"value", 1520.5}, {"unit", "h"}}},
                                       {"odometer_km", {{"value", 88000}, {"unit", "km"}}}}},
                         {"snapshot", snapshot(id, 2, 4)}});
    }
    const Json page{{"version", 1},
                    {"website_user_id", "42"},
                    {"items", std::move(items)},
                    {"next_cursor", "c:100"},
                    {"counts", {{"all", 5000}, {"active", 4000}, {"activation_ready", 500}, {"deactivated", 500}}},
                    {"scope", {{"type", "all"}}},
                    {"query", ""},
                    {"status", "all"},
                    {"sort", "reference"},
                    {"category", "all"},
                    {"total_matching", 5000}};
    return encodeJson(page);
}

/// 10,000 nodes: 100 clients (statuses 0 to 4 in turn), 20 customers under each (one in ten
/// deactivated) and, under each customer, sites to make up the rest (one in eight deactivated).
QByteArray bootstrapText(int nodes)
{
    Json scopes = Json::array();
    constexpr int clients = 100;
    constexpr int customersPerClient = 20;
    const int sitesPerCustomer = (nodes - clients - clients * customersPerClient) / (clients * customersPerClient);
    int site = 0;
    for (int c = 1; c <= clients; ++c) {
        scopes.push_back({{"type", "client"}, {"id", std::to_string(c)}, {"name", "Client " + std::to_string(c)},
                          {"account_status", std::to_string(c % 5)}, {"account_status_known", true},
                          {"asset_count", 120}});
        for (int k = 0; k < customersPerClient; ++k) {
            const int customer = c * 100 + k;
            scopes.push_back({{"type", "customer"}, {"id", std::to_string(customer)},
                              {"name", "Customer " + std::to_string(customer)}, {"parent_type", "client"},
                              {"parent_id", std::to_string(c)}, {"is_active", k % 10 != 0}, {"asset_count", 6}});
            for (int s = 0; s < sitesPerCustomer; ++s, ++site)
                scopes.push_back({{"type", "site"}, {"id", std::to_string(100000 + site)},
                                  {"name", "Site " + std::to_string(site)}, {"parent_type", "customer"},
                                  {"parent_id", std::to_string(customer)}, {"is_active", site % 8 != 0},
                                  {"asset_count", 1}});
        }
    }
    const Json bootstrap{{"version", 1},
                         {"website_user_id", "42"},
                         {"capabilities", {{"management_v1", true}, {"sorting", true}, {"categories", true},
                                           {"summary", true}, {"history_v1", true},
                                           {"hierarchy_visibility_v1", true}, {"bulk_limit", 100}}},
                         {"asset_counts", {{"all", 12000}, {"active", 10000}, {"activation_ready", 1000},
                                           {"deactivated", 1000}}},
                         {"scopes", std::move(scopes)}};
    return encodeJson(bootstrap);
}

void readPage(benchmark::State& state)
{
    const QByteArray text = pageText(int(state.range(0)));
    for (auto _ : state) {
        AssetControlPage page = AssetControlPage::fromJsonText(text);
        benchmark::DoNotOptimize(page);
    }
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(readPage)->Arg(100)->Unit(benchmark::kMillisecond);

void readBootstrap(benchmark::State& state)
{
    const QByteArray text = bootstrapText(int(state.range(0)));
    for (auto _ : state) {
        AssetControlBootstrap bootstrap = AssetControlBootstrap::fromJsonText(text);
        benchmark::DoNotOptimize(bootstrap);
    }
}
BENCHMARK(readBootstrap)->Arg(10000)->Unit(benchmark::kMillisecond);

void visibleScopes(benchmark::State& state)
{
    const AssetControlBootstrap bootstrap = AssetControlBootstrap::fromJsonText(bootstrapText(int(state.range(0))));
    const AssetControlHierarchyVisibility visibility({"0", "1", "2", "4"}, true, false);
    for (auto _ : state) {
        QList<AssetControlScope> shown = visibility.visibleScopes(bootstrap.scopes);
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(visibleScopes)->Arg(10000)->Unit(benchmark::kMillisecond);

/// The pages of a fleet of `assets` assets as the client holds them once read: 100 a page, by
/// reference, over 20 clients of 5 sites each, one asset in 20 deactivated.
struct FallbackFleet
{
    QList<AssetControlScope> scopes;
    QList<AssetControlPage> pages;
};

FallbackFleet fallbackFleet(int assets)
{
    FallbackFleet fleet;
    const auto scope = [](const char* type, int id, const char* parentType, int parentId) {
        AssetControlScope::Fields fields;
        fields.type = QString::fromLatin1(type);
        fields.id = QString::number(id);
        if (parentType) {
            fields.parentType = QString::fromLatin1(parentType);
            fields.parentId = QString::number(parentId);
        }
        return AssetControlScope(fields);
    };
    for (int client = 1; client <= 20; ++client) {
        fleet.scopes.append(scope("client", client, nullptr, 0));
        fleet.scopes.append(scope("customer", client, "client", client));
        for (int site = 0; site < 5; ++site)
            fleet.scopes.append(scope("site", client * 10 + site, "customer", client));
    }
    const qint64 deactivated = assets / 20;
    const AssetControlStatusCounts counts{{AssetControlStatus::all, assets},
                                          {AssetControlStatus::active, assets - deactivated},
                                          {AssetControlStatus::activationReady, 0},
                                          {AssetControlStatus::deactivated, deactivated}};
    for (int first = 0; first < assets; first += 100) {
        AssetControlPage page;
        page.counts = counts;
        for (int i = first; i < std::min(assets, first + 100); ++i) {
            AssetControlAsset item;
            item.id = QString::number(i + 1);
            const int client = i % 20 + 1;
            item.clientId = QString::number(client);
            item.customerId = item.clientId;
            item.siteId = QString::number(client * 10 + i % 5);
            item.status = i % 20 == 0 ? AssetControlStatus::deactivated : AssetControlStatus::active;
            page.items.append(std::move(item));
        }
        if (first + 100 < assets)
            page.nextCursor = QStringLiteral("o:%1").arg(first + 100);
        fleet.pages.append(std::move(page));
    }
    return fleet;
}

void countsFallback(benchmark::State& state)
{
    const FallbackFleet fleet = fallbackFleet(int(state.range(0)));
    for (auto _ : state) {
        AssetControlHierarchyTally tally(fleet.scopes);
        for (const AssetControlPage& page : fleet.pages)
            tally.add(page);
        benchmark::DoNotOptimize(tally.finish());
    }
}
BENCHMARK(countsFallback)->Arg(100000)->Unit(benchmark::kMillisecond);

AssetControlAsset listRow(int id)
{
    AssetControlAsset item;
    item.id = QString::number(id);
    item.reference = QStringLiteral("HC-%1").arg(id, 6, 10, QLatin1Char('0'));
    item.name = QStringLiteral("Tipper %1").arg(id);
    item.clientId = QString::number(id % 20 + 1);
    item.siteId = QString::number(id % 100 + 1);
    item.revision = QStringLiteral("%1:1").arg(id);
    return item;
}

void appendPage(benchmark::State& state)
{
    const int held = int(state.range(0));
    AssetControlPage shown;
    AssetControlIdSet ids;
    for (int i = 1; i <= held; ++i) {
        shown.items.append(listRow(i));
        ids.insert(shown.items.last().id);
    }
    AssetControlPage next;
    // Ten rows the list holds already, ninety new ones.
    for (int i = held - 9; i <= held + 90; ++i)
        next.items.append(listRow(i));
    next.nextCursor = QStringLiteral("o:%1").arg(held + 100);
    for (auto _ : state) {
        state.PauseTiming();
        AssetControlPage page = next;
        AssetControlIdSet shownIds = ids;
        state.ResumeTiming();
        assetControlAppendPage(shown, shownIds, std::move(page));
        state.PauseTiming();
        shown.items.resize(held);
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(shown.items.size());
}
BENCHMARK(appendPage)->Arg(100000)->Unit(benchmark::kMillisecond);

void refreshRows(benchmark::State& state)
{
    const int held = int(state.range(0));
    QList<QList<AssetControlAsset>> pages;
    for (int first = 1; first <= held; first += 100) {
        QList<AssetControlAsset> page;
        for (int i = first; i < first + 100; ++i)
            page.append(listRow(i));
        pages.append(std::move(page));
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Pages of their own, as the client hands them over.
        QList<QList<AssetControlAsset>> read;
        for (const QList<AssetControlAsset>& page : pages)
            read.append(QList<AssetControlAsset>(page.begin(), page.end()));
        auto rows = std::make_unique<AssetControlRefreshRows>(held);
        state.ResumeTiming();
        for (QList<AssetControlAsset>& page : read)
            rows->add(std::move(page));
        benchmark::DoNotOptimize(rows->items.size());
        state.PauseTiming();
        rows.reset();
        read.clear();
        state.ResumeTiming();
    }
    state.counters["row_bytes"] = double(sizeof(AssetControlAsset));
}
BENCHMARK(refreshRows)->Arg(100000)->Unit(benchmark::kMillisecond);

void refreshMerge(benchmark::State& state)
{
    const int held = int(state.range(0));
    const auto page = [held] {
        AssetControlPage made;
        made.items.reserve(held);
        for (int i = 1; i <= held; ++i)
            made.items.append(listRow(i));
        made.nextCursor = QStringLiteral("o:%1").arg(held);
        return made;
    };
    AssetControlPage shown;
    AssetControlIdSet shownIds;
    for (auto _ : state) {
        state.PauseTiming();
        shown = page();
        shownIds.clear();
        for (const AssetControlAsset& item : std::as_const(shown.items))
            shownIds.insert(item.id);
        AssetControlRefreshRows rows(held);
        rows.add(page().items);
        AssetControlPage last;
        last.nextCursor = shown.nextCursor;
        state.ResumeTiming();
        assetControlSwapInRows(shown, shownIds, std::move(rows), std::move(last));
        benchmark::DoNotOptimize(shown.items.size());
    }
}
BENCHMARK(refreshMerge)->Arg(100000)->Iterations(30)->Unit(benchmark::kMillisecond);

} // namespace

void hierarchyFilterKeystroke(benchmark::State& state)
{
    const AssetControlBootstrap bootstrap = AssetControlBootstrap::fromJsonText(bootstrapText(int(state.range(0))));
    const QList<AssetControlScope> nodes = AssetControlHierarchyVisibility().visibleScopes(bootstrap.scopes);
    QHash<QString, AssetControlStatusCounts> table;
    for (const AssetControlScope& node : nodes)
        table.insert(node.key(), {{AssetControlStatus::all, 7}, {AssetControlStatus::active, 5}});
    const std::optional<AssetControlHierarchyCounts> counts = AssetControlHierarchyCounts(table);
    AssetControlHierarchyTables tables;
    tables.update(nodes, counts, false, AssetControlStatus::active);
    AssetControlTreeRows tree;
    AssetControlListRows roots;
    AssetControlListRows level;
    const QStringList typed{"s", "si", "sit", "site", "site ", "site 1", "site 12"};
    qsizetype next = 0;
    qint64 slowestNs = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        const QString search = typed.at(next++ % typed.size());
        tables.update(nodes, counts, false, AssetControlStatus::active);
        const QString lowered = search.trimmed().toLower();
        const QSet<QString> held = tables.searchOpenKeys(search);
        QList<AssetControlTreeRow> rows;
        for (const AssetControlScope& node : tables.nodes()) {
            const bool holds = held.contains(node.key());
            if (!holds && !tables.matches(&node, lowered))
                continue;
            AssetControlTreeRow row;
            row.nodeKey = node.key();
            row.type = node.type();
            row.label = node.label();
            row.subtitle = tables.totals(node.key());
            row.held = holds;
            row.open = holds;
            rows.append(std::move(row));
        }
        tree.setRows(rows);
        QList<AssetControlListRow> shown;
        for (const AssetControlScope* node : tables.children(QStringLiteral("all")))
            if (tables.matches(node, lowered))
                shown.append({node->key(), node->type(), node->label(), tables.totals(node->key()), false,
                              tables.hasChildren(node->key()), false});
        roots.setRows(shown);
        level.setRows(shown);
        benchmark::DoNotOptimize(tree.rowCount());
        slowestNs = std::max(slowestNs, timer.nsecsElapsed());
    }
    state.counters["max_ms"] = double(slowestNs) / 1e6;
    state.counters["totals_builds"] = tables.totalsBuilds();
}
BENCHMARK(hierarchyFilterKeystroke)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
