// The hub's state at the sizes a long day leaves it: the inbox feed with 10,000 loaded alerts
// taking a further page, one confirmed change (kept in its row, or leaving the feed) and a bulk
// reply, each from the reply's body through the reader to the list model; an alert's 90-day
// statistics read and checked (and read with the reader's longest timeline); and one keystroke
// in the client picker and in the account search, over the simulator, to the rows the view
// shows (native_hub_bench_keystrokes.cpp).
#include "native_hub_bench.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "native_hub/native_inbox_items.h"
#include "native_hub/native_notification_statistics.h"

#include <QCoro/QCoroTask>

#include <stdexcept>

namespace vantorel::bench {

namespace {

constexpr int newestId = 1'000'000;

/// `loaded` alerts read page by page from replies of 50, as the feed holds them after paging.
QList<NativeInboxItem> loadedAlerts(int loaded)
{
    const QString userId = HubBenchSim::shared().userId;
    QList<NativeInboxItem> items;
    items.reserve(loaded);
    for (int first = 0; first < loaded; first += 50) {
        const int count = std::min(50, loaded - first);
        items.append(NativeInboxPage::fromJson(inboxReplyJson(inboxItemsJson(newestId - first, count), userId, true)).items);
    }
    return items;
}

/// Counts what a change tells the view; a reset makes it rebuild every delegate.
struct ViewNotices
{
    int resets = 0;
    int changedRows = 0;
    explicit ViewNotices(NativeInboxItems& items)
    {
        QObject::connect(&items, &QAbstractItemModel::modelReset, [this] { ++resets; });
        QObject::connect(&items, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& from, const QModelIndex& to) { changedRows += to.row() - from.row() + 1; });
    }
};

/// The feed as it stood before a step that changes its length, untimed.
void refill(benchmark::State& state, NativeInboxItems& items, const QList<NativeInboxItem>& loaded, ViewNotices& notices)
{
    state.PauseTiming();
    items.reset(loaded);
    notices.resets = 0;
    state.ResumeTiming();
}

// The reply of the page below `loaded` alerts: 50 items, the last two already loaded (the
// platform's newest moved on meanwhile), read and added below the feed.
void inboxAppendPage(benchmark::State& state)
{
    const int loaded = int(state.range(0));
    const QList<NativeInboxItem> first = loadedAlerts(loaded);
    const Json reply = inboxReplyJson(inboxItemsJson(newestId - loaded + 2, 50), HubBenchSim::shared().userId, true);
    NativeInboxItems items;
    ViewNotices notices(items);
    for (auto _ : state) {
        refill(state, items, first, notices);
        items.append(NativeInboxPage::fromJson(reply).items);
        benchmark::DoNotOptimize(items.size());
    }
    if (items.size() != loaded + 48 || notices.resets != 0)
        state.SkipWithError("the page was not added below the feed as it stood");
}
BENCHMARK(inboxAppendPage)->Arg(10000)->Unit(benchmark::kMillisecond);

// One alert acknowledged: the reply names it acknowledged and it takes its row's place; every
// other row stays as it is.
void inboxMutation(benchmark::State& state)
{
    const int loaded = int(state.range(0));
    NativeInboxItems items;
    items.reset(loadedAlerts(loaded));
    ViewNotices notices(items);
    const int row = loaded / 2;
    Json changed = inboxItemsJson(newestId - row, 1);
    const Json replies[2] = {[&] {
                                 changed[0]["acknowledged"] = true;
                                 return inboxReplyJson(changed, HubBenchSim::shared().userId, false);
                             }(),
                             [&] {
                                 changed[0]["acknowledged"] = false;
                                 return inboxReplyJson(changed, HubBenchSim::shared().userId, false);
                             }()};
    std::size_t turn = 0;
    for (auto _ : state) {
        const NativeInboxPage page = NativeInboxPage::fromJson(replies[turn++ % 2]);
        items.replace(page.items.at(0));
        benchmark::DoNotOptimize(items.size());
    }
    if (notices.resets != 0 || notices.changedRows != int(turn) || items.indexOf(QString::number(newestId - row)) != row)
        state.SkipWithError("the change touched more than its own row");
}
BENCHMARK(inboxMutation)->Arg(10000)->Unit(benchmark::kMillisecond);

// One unread alert marked read while the feed shows only unread ones: the reply's item no
// longer belongs and its row goes, the rows below it moving up.
void inboxMutationLeaving(benchmark::State& state)
{
    const int loaded = int(state.range(0));
    const QList<NativeInboxItem> first = loadedAlerts(loaded);
    const int row = loaded / 3;
    Json changed = inboxItemsJson(newestId - row, 1);
    changed[0]["read"] = true;
    const Json reply = inboxReplyJson(changed, HubBenchSim::shared().userId, false);
    const auto unreadOnly = [](const NativeInboxItem& item) { return !item.read; };
    NativeInboxItems items;
    ViewNotices notices(items);
    for (auto _ : state) {
        refill(state, items, first, notices);
        const NativeInboxPage page = NativeInboxPage::fromJson(reply);
        const NativeInboxItem& item = page.items.at(0);
        if (unreadOnly(item))
            items.replace(item);
        else
            items.remove(item.id);
        benchmark::DoNotOptimize(items.size());
    }
    if (notices.resets != 0 || items.size() != loaded - 1 || items.indexOf(QString::number(newestId - row - 1)) != row)
        state.SkipWithError("the leaving alert's row did not go on its own");
}
BENCHMARK(inboxMutationLeaving)->Arg(10000)->Unit(benchmark::kMillisecond);

// A batch of `range` selected alerts acknowledged in bulk, among 10,000: the reply read and each
// of its items put in its row, as the bulk update applies one batch.
void inboxBulkReply(benchmark::State& state)
{
    const int batch = int(state.range(0));
    constexpr int loaded = 10'000;
    NativeInboxItems items;
    items.reset(loadedAlerts(loaded));
    ViewNotices notices(items);
    Json changed = inboxItemsJson(newestId - 3000, batch);
    Json replies[2];
    for (const bool acknowledged : {true, false}) {
        for (Json& item : changed)
            item["acknowledged"] = acknowledged;
        replies[acknowledged ? 0 : 1] = inboxReplyJson(changed, HubBenchSim::shared().userId, false);
    }
    const auto keep = [](const NativeInboxItem&) { return true; };
    std::size_t turn = 0;
    for (auto _ : state) {
        const NativeInboxPage page = NativeInboxPage::fromJson(replies[turn++ % 2]);
        QHash<QString, NativeInboxItem> updates;
        updates.reserve(page.items.size());
        for (const NativeInboxItem& reply : page.items)
            updates.insert(reply.id, reply);
        items.update(updates, keep);
        benchmark::DoNotOptimize(items.acknowledgedCount());
    }
    if (notices.resets != 0 || items.size() != loaded)
        state.SkipWithError("the bulk reply rebuilt the feed");
}
BENCHMARK(inboxBulkReply)->Arg(100)->Unit(benchmark::kMillisecond);

/// An alert with statistics from the simulator's inbox, and the reply of its 90 days for all its
/// assets with a timeline of `timelineLimit` events.
struct StatisticsReply
{
    NativeNotificationStatisticsAction action;
    NativeStatisticsQuery query;
    Json reply;
};

std::optional<StatisticsReply> statisticsReply(int timelineLimit)
{
    HubBenchSim& sim = HubBenchSim::shared();
    const NativeInboxPage page = QCoro::waitFor(sim.hub->inbox());
    for (const NativeInboxItem& item : page.items) {
        if (!item.statisticsAction)
            continue;
        StatisticsReply made{*item.statisticsAction, {}, {}};
        made.query.scope = QStringLiteral("all");
        made.query.range = QStringLiteral("90d");
        made.query.timeZone = QStringLiteral("Australia/Brisbane");
        made.query.timelineLimit = timelineLimit;
        made.reply = sim.get(QStringLiteral("/native-hub/alert-statistics/"), made.query.parameters(made.action));
        return made;
    }
    return std::nullopt;
}

// The statistics page's reply of an alert over 90 days for all its assets, read and checked
// against what was asked. The page always asks for a timeline of 20, and the check refuses any
// other limit.
void statisticsRead(benchmark::State& state)
{
    const std::optional<StatisticsReply> asked = statisticsReply(20);
    if (!asked) {
        state.SkipWithError("no alert of the simulator has statistics");
        return;
    }
    qsizetype cells = 0;
    qsizetype events = 0;
    for (auto _ : state) {
        const NativeNotificationStatistics statistics = NativeNotificationStatistics::fromJson(asked->reply);
        statistics.verify(asked->action, asked->query);
        cells = statistics.heatmap.size();
        events = statistics.timeline.size();
        benchmark::DoNotOptimize(statistics.recordedEvents);
    }
    state.counters["heatmap"] = double(cells);
    state.counters["timeline"] = double(events);
    if (cells != 168 || events != 20)
        state.SkipWithError("the reply is not a full one (168 heatmap cells, 20 timeline events)");
}
BENCHMARK(statisticsRead)->Unit(benchmark::kMillisecond);

// The same 90 days with the most timeline events the reader takes (100): read only, since the
// check holds the page to its 20.
void statisticsReadTimeline100(benchmark::State& state)
{
    const std::optional<StatisticsReply> asked = statisticsReply(100);
    if (!asked) {
        state.SkipWithError("no alert of the simulator has statistics");
        return;
    }
    qsizetype events = 0;
    for (auto _ : state) {
        const NativeNotificationStatistics statistics = NativeNotificationStatistics::fromJson(asked->reply);
        events = statistics.timeline.size();
        benchmark::DoNotOptimize(statistics.recordedEvents);
    }
    state.counters["timeline"] = double(events);
    if (events != 100)
        state.SkipWithError("the reply holds fewer than 100 timeline events");
}
BENCHMARK(statisticsReadTimeline100)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace vantorel::bench

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    vantorel::bench::HubBenchSim::release();
    benchmark::Shutdown();
    return 0;
}
