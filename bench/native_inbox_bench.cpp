// The inbox feed's list at the size of a long-loaded feed: a further page added below it, and one
// alert changed and one taken out after a confirmed change.
#include "native_hub/native_inbox_items.h"

#include "qt_bench.h"

namespace {

using vantorel::NativeInboxItem;
using vantorel::NativeInboxItems;

NativeInboxItem alert(int id)
{
    NativeInboxItem item;
    item.id = QString::number(id);
    item.title = QStringLiteral("Overspeed");
    item.body = QStringLiteral("Travelling at 112 km/h in a 100 zone.");
    item.assetId = QString::number(100 + id % 40);
    item.assetName = QStringLiteral("Truck ") + item.assetId;
    item.clientId = QStringLiteral("3");
    item.occurredAt = QDateTime::fromMSecsSinceEpoch(1709596800000 - qint64(id) * 60000, Qt::UTC);
    item.read = id % 3 == 0;
    return item;
}

QList<NativeInboxItem> alerts(int from, int count)
{
    QList<NativeInboxItem> made;
    made.reserve(count);
    for (int i = 0; i < count; ++i)
        made.append(alert(from - i));
    return made;
}

// A page of 50 below `loaded` alerts, two of them already loaded (the platform's newest moved).
void inboxAppendPage(benchmark::State& state)
{
    const int loaded = int(state.range(0));
    const QList<NativeInboxItem> first = alerts(1000000, loaded);
    QList<NativeInboxItem> page = alerts(1000000 - loaded, 48);
    page.append(alert(1000000 - loaded + 1));
    page.append(alert(1000000 - loaded + 2));
    NativeInboxItems items;
    for (auto _ : state) {
        state.PauseTiming();
        items.reset(first);
        state.ResumeTiming();
        items.append(page);
        benchmark::DoNotOptimize(items.size());
    }
}
BENCHMARK(inboxAppendPage)->Arg(10000)->Unit(benchmark::kMillisecond);

// The reply of one confirmed change: the alert takes its new copy in place, and one read under
// "Unread" leaves the feed.
void inboxMutation(benchmark::State& state)
{
    const int loaded = int(state.range(0));
    const QList<NativeInboxItem> first = alerts(1000000, loaded);
    NativeInboxItem acknowledged = first.at(loaded / 2);
    acknowledged.acknowledged = true;
    const QString leaving = first.at(loaded / 3).id;
    NativeInboxItems items;
    for (auto _ : state) {
        state.PauseTiming();
        items.reset(first);
        state.ResumeTiming();
        items.replace(acknowledged);
        items.remove(leaving);
        benchmark::DoNotOptimize(items.size());
    }
}
BENCHMARK(inboxMutation)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return vantorel::bench::runQtBenchmarks(argc, argv);
}
