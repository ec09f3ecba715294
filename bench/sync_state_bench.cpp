// The account sync's state file at and below its caps: N stored items, N import markers and up
// to N queued operations (N up to 20,000). Reading and checking a file, writing one, and one
// engine link (entries of a kind, a queued change, a change refused by the full outbox) measured
// on the calling thread, on the clock and in processor time of all threads; the engine reads,
// checks and writes off that thread. One line per operation and size.

#include "core/json.h"
#include "core/uuid.h"
#include "live_map/sync/native_preferences_state.h"
#include "live_map/sync/native_preferences_sync.h"
#include "qt_bench.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>
#include <map>

namespace vantorel {
namespace {

const QUrl origin(QStringLiteral("https://fleet.example.test"));
const NativePreferenceRules originRules{origin, standardNativePreferenceKinds()};
const DocumentAccount account(QStringLiteral("https://fleet.example.test"), 7);

NativePreferencesDocument documentOf(int count, int queued)
{
    NativePreferencesDocument document;
    document.cursor = QString::number(count);
    for (int asset = 1; asset <= count; ++asset) {
        NativePreferenceEntry entry;
        entry.kind = QStringLiteral("favourite");
        entry.key = QStringLiteral("client:%1:%2").arg(1 + asset % 40).arg(asset);
        entry.revision = QString::number(asset);
        entry.value = OrderedJson{{"asset_id", std::to_string(asset)}, {"client_id", std::to_string(1 + asset % 40)}};
        document.entries.insert(entry.identity(), entry);
        document.imported.insert(QStringLiteral("favourite|account:%1").arg(asset));
        if (asset > queued)
            continue;
        NativePreferencesPending pending;
        pending.setOperation(
            OrderedJson{{"op_id", uuidV4().toStdString()},
                        {"kind", "favourite"},
                        {"key", "account:" + std::to_string(asset)},
                        {"base_revision", "0"},
                        {"deleted", false},
                        {"value", OrderedJson{{"asset_id", std::to_string(asset)}, {"client_id", nullptr}}}});
        document.outbox.append(pending);
    }
    return document;
}

struct Folder
{
    Folder(int count, int queued)
        : file(account, originRules, dir.path())
    {
        file.write(documentOf(count, queued), [] { return true; });
        QFile stored(file.path());
        if (stored.open(QIODevice::ReadOnly))
            bytes = stored.readAll();
    }
    QTemporaryDir dir;
    NativePreferencesStateFile file;
    QByteArray bytes;
};

// N stored items and N markers, with `queued` operations in the outbox.
Folder& folderOf(int count, int queued)
{
    static std::map<std::pair<int, int>, std::unique_ptr<Folder>> folders;
    auto& folder = folders[{count, queued}];
    if (!folder)
        folder = std::make_unique<Folder>(count, queued);
    return *folder;
}

double cpuMs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

double threadCpuMs()
{
    return cpuMs(CLOCK_THREAD_CPUTIME_ID);
}

// Every thread's: the engine's workers and the threads a large file is read on.
double processCpuMs()
{
    return cpuMs(CLOCK_PROCESS_CPUTIME_ID);
}

// Decoding and checking the whole file, as a link does when the file changed under it.
void readAndValidate(benchmark::State& state)
{
    Folder& folder = folderOf(int(state.range(0)), int(state.range(0)));
    for (auto _ : state) {
        OrderedJson members = decodeOrderedJson(folder.bytes);
        benchmark::DoNotOptimize(NativePreferencesDocument::fromJson(std::move(members), originRules));
    }
    state.counters["file_mb"] = double(folder.bytes.size()) / 1e6;
}

// Reading the file when no checked copy of it is kept, as the first link after a start does.
void readFileCold(benchmark::State& state)
{
    Folder& folder = folderOf(int(state.range(0)), int(state.range(0)));
    // Taking leaves no copy behind, so each read is of the file.
    folder.file.take();
    for (auto _ : state)
        benchmark::DoNotOptimize(folder.file.take());
}

void writeFile(benchmark::State& state)
{
    Folder& folder = folderOf(int(state.range(0)), int(state.range(0)));
    const NativePreferencesDocument document = folder.file.read();
    for (auto _ : state)
        folder.file.write(document, [] { return true; });
}

// Runs `start` and turns the event loop until it calls back; the counters say how long the
// calling thread worked during it and how long it took in all. The loop sleeps while it waits,
// so the calling thread's time is the engine's own work there.
template <typename Start>
void engineLink(benchmark::State& state, Folder& folder, Start start, const std::function<void()>& release = {})
{
    NativePreferencesSync engine(
        origin, standardNativePreferenceKinds(),
        [](QString, std::optional<Json>) -> QCoro::Task<Json> { throw std::runtime_error("offline"); }, 7,
        [&folder] { return folder.dir.path(); });
    double callerMs = 0;
    double wholeMs = 0;
    double allThreadsMs = 0;
    int n = 0;
    double releaseMs = 0;
    int refused = 0;
    for (auto _ : state) {
        QEventLoop loop;
        bool done = false;
        QElapsedTimer whole;
        whole.start();
        const double before = threadCpuMs();
        const double allBefore = processCpuMs();
        start(engine, [&](bool succeeded) {
            done = true;
            refused += succeeded ? 0 : 1;
            loop.quit();
        });
        if (!done)
            loop.exec();
        callerMs += threadCpuMs() - before;
        allThreadsMs += processCpuMs() - allBefore;
        wholeMs += double(whole.nsecsElapsed()) / 1e6;
        ++n;
        // What the link handed over is the caller's: its last references go here, the
        // awaited futures' copies among them.
        const double held = threadCpuMs();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (release)
            release();
        releaseMs += threadCpuMs() - held;
    }
    state.counters["ui_thread_ms"] = callerMs / n;
    state.counters["link_ms"] = wholeMs / n;
    state.counters["link_cpu_ms"] = allThreadsMs / n;
    state.counters["refused"] = refused;
    state.counters["caller_frees_ms"] = releaseMs / n;
}

using Finish = std::function<void(bool succeeded)>;

// The items are the caller's once they arrive: freeing them is counted apart.
QCoro::Task<> entriesLink(NativePreferencesSync& engine, QList<NativePreferenceEntry>& into, Finish finish)
{
    try {
        auto read = engine.entries(QStringLiteral("favourite"));
        into = co_await read;
    } catch (...) {
        finish(false);
        co_return;
    }
    finish(true);
}

// A change of the first queued operation's item: it replaces that unsent operation.
QCoro::Task<> changeLink(NativePreferencesSync& engine, Finish finish)
{
    NativePreferenceEntry entry;
    entry.kind = QStringLiteral("favourite");
    entry.key = QStringLiteral("account:1");
    entry.value = OrderedJson{{"asset_id", "1"}, {"client_id", nullptr}};
    try {
        auto change = engine.applyChanges({entry});
        co_await change;
    } catch (...) {
        finish(false);
        co_return;
    }
    finish(true);
}

void entriesOfAKind(benchmark::State& state)
{
    const int count = int(state.range(0));
    QList<NativePreferenceEntry> items;
    engineLink(
        state, folderOf(count, count),
        [&items](NativePreferencesSync& engine, Finish finish) {
            QCoro::Task<> link = entriesLink(engine, items, std::move(finish));
        },
        [&items] { items = {}; });
}

// The same with no checked copy kept, as the first link after a start reads the file.
void entriesOfAKindCold(benchmark::State& state)
{
    const int count = int(state.range(0));
    Folder& folder = folderOf(count, count);
    QList<NativePreferenceEntry> items;
    engineLink(
        state, folder,
        [&items](NativePreferencesSync& engine, Finish finish) {
            QCoro::Task<> link = entriesLink(engine, items, std::move(finish));
        },
        [&items, &folder] {
            items = {};
            // Moves out the copy the link kept (counted with the caller's frees).
            folder.file.take();
        });
}

// The outbox one below its cap: a replacing change keeps it there, so every link queues.
void queueAChange(benchmark::State& state)
{
    const int count = int(state.range(0));
    engineLink(state, folderOf(count, count - 1), [](NativePreferencesSync& engine, Finish finish) {
        QCoro::Task<> link = changeLink(engine, std::move(finish));
    });
}

// A full outbox refuses every change.
void refuseAChangeAtTheCap(benchmark::State& state)
{
    const int count = int(state.range(0));
    engineLink(state, folderOf(count, count), [](NativePreferencesSync& engine, Finish finish) {
        QCoro::Task<> link = changeLink(engine, std::move(finish));
    });
}

} // namespace

BENCHMARK(readAndValidate)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(readFileCold)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(writeFile)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(entriesOfAKind)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(entriesOfAKindCold)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(queueAChange)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(refuseAChangeAtTheCap)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace vantorel

int main(int argc, char** argv)
{
    return vantorel::bench::runQtBenchmarks(argc, argv);
}
