// The account sync's state file at and below its caps: N stored items, N queued operations and
// N import markers (N up to 20,000). Reading and checking a file, writing one, and one engine
// link (entries of a kind, and a queued change) measured on the calling thread and in all; the
// engine reads, checks and writes off that thread. One line per operation and size.

#include "core/json.h"
#include "core/uuid.h"
#include "live_map/sync/native_preferences_state.h"
#include "live_map/sync/native_preferences_sync.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>

namespace vantorel {
namespace {

const QUrl origin(QStringLiteral("https://fleet.example.test"));
const DocumentAccount account(QStringLiteral("https://fleet.example.test"), 7);

NativePreferencesDocument documentOf(int count)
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
        NativePreferencesPending pending;
        pending.operation =
            OrderedJson{{"op_id", uuidV4().toStdString()},
                        {"kind", "favourite"},
                        {"key", "account:" + std::to_string(asset)},
                        {"base_revision", "0"},
                        {"deleted", false},
                        {"value", OrderedJson{{"asset_id", std::to_string(asset)}, {"client_id", nullptr}}}};
        document.outbox.append(pending);
        document.imported.insert(QStringLiteral("favourite|account:%1").arg(asset));
    }
    return document;
}

struct Folder
{
    explicit Folder(int count)
        : file(account, origin, dir.path())
    {
        file.write(documentOf(count), [] { return true; });
        QFile stored(file.path());
        if (stored.open(QIODevice::ReadOnly))
            bytes = stored.readAll();
    }
    QTemporaryDir dir;
    NativePreferencesStateFile file;
    QByteArray bytes;
};

Folder& folderOf(int count)
{
    static std::map<int, std::unique_ptr<Folder>> folders;
    auto& folder = folders[count];
    if (!folder)
        folder = std::make_unique<Folder>(count);
    return *folder;
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// Decoding and checking the whole file, as a link does when the file changed under it.
void readAndValidate(benchmark::State& state)
{
    Folder& folder = folderOf(int(state.range(0)));
    for (auto _ : state) {
        OrderedJson members = decodeOrderedJson(folder.bytes);
        benchmark::DoNotOptimize(NativePreferencesDocument::fromJson(members, origin));
    }
    state.counters["file_mb"] = double(folder.bytes.size()) / 1e6;
}

void writeFile(benchmark::State& state)
{
    Folder& folder = folderOf(int(state.range(0)));
    const NativePreferencesDocument document = folder.file.read();
    for (auto _ : state)
        folder.file.write(document, [] { return true; });
}

// Runs `start` and lets the event loop turn until it is done; the counters say how long the
// calling thread worked during it and how long it took in all.
template <typename Start>
void engineLink(benchmark::State& state, Start start)
{
    Folder& folder = folderOf(int(state.range(0)));
    NativePreferencesSync engine(
        origin, [](QString, std::optional<Json>) -> QCoro::Task<Json> { throw std::runtime_error("offline"); }, 7,
        [&folder] { return folder.dir.path(); });
    double callerMs = 0;
    double wholeMs = 0;
    int n = 0;
    for (auto _ : state) {
        bool done = false;
        QElapsedTimer whole;
        whole.start();
        const double before = threadCpuMs();
        start(engine, done);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        callerMs += threadCpuMs() - before;
        wholeMs += double(whole.nsecsElapsed()) / 1e6;
        ++n;
    }
    state.counters["ui_thread_ms"] = callerMs / n;
    state.counters["link_ms"] = wholeMs / n;
}

QCoro::Task<> entriesLink(NativePreferencesSync& engine, bool& done)
{
    auto read = engine.entries(QStringLiteral("favourite"));
    benchmark::DoNotOptimize(co_await read);
    done = true;
}

QCoro::Task<> changeLink(NativePreferencesSync& engine, bool& done)
{
    NativePreferenceEntry entry;
    entry.kind = QStringLiteral("favourite");
    entry.key = QStringLiteral("client:1:1");
    entry.value = OrderedJson{{"asset_id", "1"}, {"client_id", "1"}};
    auto change = engine.applyChanges({entry});
    co_await change;
    done = true;
}

void entriesOfAKind(benchmark::State& state)
{
    engineLink(state, [](NativePreferencesSync& engine, bool& done) { QCoro::Task<> t = entriesLink(engine, done); });
}

// A change replaces its own unsent operation, so the outbox stays at its size.
void queueAChange(benchmark::State& state)
{
    engineLink(state, [](NativePreferencesSync& engine, bool& done) { QCoro::Task<> t = changeLink(engine, done); });
}

} // namespace

BENCHMARK(readAndValidate)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(writeFile)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(entriesOfAKind)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(queueAChange)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace vantorel

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
