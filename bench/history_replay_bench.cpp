// A loaded history of 1, 31 and 92 days (a record every 10 s: about 800,000 at 92 days) with a
// working day of trips and halts: the activity timeline, the event index, one replay tick and the
// CSV file with its size, the UI thread's longest stall while an export is built and saved
// through the Linux host, and the comparison geometry of two 400,000-record sides. The 92-day
// history carries a few property keys only; the 80-key rows are run at 1, 9 and 31 days, where
// the records' property texts still fit beside the other programs that share the machine.

#include "core/digest.h"
#include "engine/in_process_messenger.h"
#include "host/linux/map_files_service.h"
#include "live_map/client/live_map_api.h"
#include "live_map/history_data/asset_history.h"
#include "live_map/history_replay/history_bookmarks.h"
#include "live_map/history_replay/history_comparison.h"
#include "live_map/history_replay/history_csv_export.h"
#include "live_map/history_replay/history_event_index.h"
#include "live_map/history_replay/history_exports.h"
#include "live_map/history_replay/history_replay_controller.h"
#include "live_map/history_replay/history_replay_timeline.h"
#include "support/core/fake_clock.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include <map>
#include <memory>
#include <utility>

namespace vantorel {
namespace {

constexpr qint64 startSeconds = 1714521600; // 1 May 2024 00:00 UTC
constexpr int step = 10;

QByteArray reply(int days, int keys)
{
    QByteArray out;
    out.reserve(qsizetype(days) * 8640 * (160 + keys * 14));
    out.append(R"({"data":{"device_records_geojson":{"type":"FeatureCollection","features":[)");
    const int records = days * 86400 / step;
    double lat = -27.5;
    for (int i = 0; i < records; ++i) {
        const qint64 at = startSeconds + qint64(i) * step;
        const int secondOfDay = int(at % 86400);
        // Ignition on from 07:00 to 17:00, moving except for a 20-minute halt at noon.
        const bool on = secondOfDay >= 7 * 3600 && secondOfDay < 17 * 3600;
        const bool halted = secondOfDay >= 12 * 3600 && secondOfDay < 12 * 3600 + 1200;
        const bool moving = on && !halted;
        if (moving)
            lat += 0.0001;
        if (i > 0)
            out.append(',');
        out.append(R"({"type":"Feature","geometry":{"type":"Point","coordinates":[153.02,)");
        out.append(QByteArray::number(lat, 'f', 6));
        out.append(R"(]},"properties":{"record_time":")");
        out.append(QDateTime::fromSecsSinceEpoch(at, Qt::UTC).toString(Qt::ISODate).toLatin1());
        out.append(R"(","ignition_input_status":)");
        out.append(on ? "true" : "false");
        out.append(R"(,"movement_trip_status":)");
        out.append(moving ? "true" : "false");
        out.append(R"(,"speed":)");
        out.append(moving ? "42.5" : "0");
        out.append(R"(,"fix_status":)");
        out.append(i % 500 == 0 ? "0" : "2");
        if (i % 997 == 0)
            out.append(R"(,"event_reason":"51")");
        for (int k = 5; k < keys; ++k) {
            out.append(",\"io_");
            out.append(QByteArray::number(k));
            out.append("\":");
            out.append(QByteArray::number((i * 31 + k * 7) % 10000 - 2500));
        }
        out.append("}}");
    }
    out.append("]}}}");
    return out;
}

const AssetHistory& history(int days, int keys)
{
    static std::map<std::pair<int, int>, std::unique_ptr<AssetHistory>> cache;
    auto& slot = cache[{days, keys}];
    if (!slot) {
        slot = std::make_unique<AssetHistory>(AssetHistory::fromBytes(reply(days, keys)));
        // The history screen cuts the trips and their metrics once on load; the rows measure
        // what this area adds.
        for (const AssetHistoryTrip& trip : slot->summaryTrips())
            benchmark::DoNotOptimize(trip.metrics().durationUs);
        benchmark::DoNotOptimize(slot->stops().size());
    }
    return *slot;
}

void timeline(benchmark::State& state)
{
    const AssetHistory& loaded = history(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(HistoryReplayTimeline::fromHistory(loaded).bands().size());
    state.counters["records"] = double(loaded.records().size());
    state.counters["trips"] = double(loaded.summaryTrips().size());
}

void eventIndex(benchmark::State& state)
{
    const AssetHistory& loaded = history(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        const HistoryEventIndex index(loaded);
        benchmark::DoNotOptimize(index.count(HistoryEventFilter::noGps));
    }
    state.counters["records"] = double(loaded.records().size());
}

void replayTick(benchmark::State& state)
{
    const AssetHistory& loaded = history(int(state.range(0)), int(state.range(1)));
    FakeClock clock;
    HistoryReplayController replay(loaded, &clock);
    replay.setLoop(true);
    replay.setSpeed(300);
    replay.play();
    for (auto _ : state)
        replay.advance(100000);
    benchmark::DoNotOptimize(replay.currentTime());
}

void csvFile(benchmark::State& state)
{
    const AssetHistory& loaded = history(int(state.range(0)), int(state.range(1)));
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray bytes = history_csv::csv(loaded, QTimeZone(10 * 3600));
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.SetBytesProcessed(qint64(state.iterations()) * size);
    state.counters["file_bytes"] = double(size);
    state.counters["save_limit_bytes"] = 52428800;
}

// Whether the export saved its file; a refusal is an answer too (QCoro's waitFor would wait
// for good on an exception).
QCoro::Task<bool> savedBy(HistoryExports& exports, HistoryExportRequest request)
{
    try {
        co_return (co_await exports.exportHistory(std::move(request))).has_value();
    } catch (const std::exception&) {
        co_return false;
    }
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// A CSV export from the history screen's side, saved through the Linux host's channel into
// a folder the dialog "chose" at once: the longest the UI thread went without running its
// 1 ms timer while the file was built, handed over and written (or refused over the limit).
void csvStall(benchmark::State& state)
{
    const AssetHistory& loaded = history(int(state.range(0)), int(state.range(1)));
    FakeClock clock;
    LiveMapApi api(QUrl(QStringLiteral("https://fleet.example.test")),
                   []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
    QTemporaryDir folder;
    const QString chosen = QDir(folder.path()).filePath(QStringLiteral("records.csv"));
    engine::InProcessMessenger messenger;
    const host::MapFilesService service(messenger.hostEnd(), [] { return nullptr; }, nullptr,
                                        [&](const QString&, auto answer) {
                                            answer(chosen);
                                            return true;
                                        });
    HistoryExports exports(api, clock, {}, folder.path(), &messenger.appEnd());
    double longestMs = 0;
    double longestCpuMs = 0;
    bool saved = false;
    for (auto _ : state) {
        HistoryExportRequest request;
        request.history = loaded;
        request.zone = QTimeZone(10 * 3600);
        request.window = AssetHistoryWindow::forDay(QDate(2024, 5, 1), request.zone);
        QElapsedTimer sinceTick;
        // The UI thread's own processor time between ticks: its work, without the time it
        // waited for a core on a busy machine.
        double cpuAtTick = threadCpuMs();
        QTimer ticks;
        ticks.setTimerType(Qt::PreciseTimer);
        ticks.setInterval(1);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            longestMs = std::max(longestMs, double(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
            const double cpu = threadCpuMs();
            longestCpuMs = std::max(longestCpuMs, cpu - cpuAtTick);
            cpuAtTick = cpu;
        });
        ticks.start();
        sinceTick.start();
        saved = QCoro::waitFor(savedBy(exports, std::move(request)));
        longestMs = std::max(longestMs, double(sinceTick.nsecsElapsed()) / 1e6);
        longestCpuMs = std::max(longestCpuMs, threadCpuMs() - cpuAtTick);
        ticks.stop();
        QFile::remove(chosen);
    }
    state.counters["longest_stall_ms"] = longestMs;
    state.counters["longest_stall_cpu_ms"] = longestCpuMs;
    state.counters["saved"] = saved ? 1 : 0;
}

// Both sides of a comparison of 400,000 records each: the positions and track lines of each
// map, made again for a new records list and kept for the same one.
void comparisonGeometry(benchmark::State& state)
{
    const QList<AssetHistoryRecord>& all = history(92, 8).records();
    const qsizetype half = std::min<qsizetype>(400000, all.size() / 2);
    const QList<AssetHistoryRecord> first = all.mid(0, half);
    const QList<AssetHistoryRecord> second = all.mid(half, half);
    HistoryComparisonMapState original(QStringLiteral("Original"), Qt::blue, {}, QTimeZone::utc());
    HistoryComparisonMapState comparison(QStringLiteral("Comparison"), Qt::red, {}, QTimeZone::utc());
    const bool sameList = state.range(0) == 1;
    ComparisonRecords kept[2] = {std::make_shared<const QList<AssetHistoryRecord>>(first),
                                 std::make_shared<const QList<AssetHistoryRecord>>(second)};
    original.setRecords(kept[0]);
    comparison.setRecords(kept[1]);
    for (auto _ : state) {
        if (sameList) {
            original.setRecords(kept[0]);
            comparison.setRecords(kept[1]);
        } else {
            // Another list of the same records: the geometry is built again.
            original.setRecords(std::make_shared<const QList<AssetHistoryRecord>>(first));
            comparison.setRecords(std::make_shared<const QList<AssetHistoryRecord>>(second));
            state.PauseTiming();
            // The fit waits for the frame after; without a map it does nothing.
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(original.lineCount() + comparison.lineCount());
    }
    state.counters["records_a_side"] = double(half);
    state.counters["lines"] = double(original.lineCount() + comparison.lineCount());
    state.SetLabel(sameList ? "same lists" : "new lists");
}

// A group holding the most bookmarks it takes, with no sync engine: every load and put reads
// and writes the whole file.
void bookmarks(benchmark::State& state)
{
    QTemporaryDir folder;
    HistoryBookmarksStore store([&folder] { return folder.path(); });
    const QString account = QStringLiteral("https://fleet.example.test|42");
    const HistoryTimeUs start = 1714521600000000LL;
    OrderedJson group = OrderedJson::array();
    for (int i = 0; i < HistoryBookmarksStore::maxPerGroup; ++i)
        group.push_back(HistoryBookmark(QStringLiteral("b%1").arg(i), QStringLiteral("42"), QStringLiteral("Ute 3"),
                                        start + i * 60000000LL, QStringLiteral("Location note"), QString())
                            .toJson());
    const OrderedJson document{{"version", 1},
                               {"account", sha256Hex(QStringView(account)).toStdString()},
                               {"groups", OrderedJson{{"own", group}}}};
    const QString path = store.filePath(account);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::fromStdString(document.dump())) < 0) {
        state.SkipWithError("the bookmarks file could not be written");
        return;
    }
    file.close();
    const bool loading = state.range(0) == 0;
    for (auto _ : state) {
        if (loading) {
            benchmark::DoNotOptimize(QCoro::waitFor(store.load(account, QStringLiteral("42"), {})).size());
        } else {
            // Replaces one: the group stays full.
            QCoro::waitFor(store.put(account,
                                     HistoryBookmark(QStringLiteral("b17"), QStringLiteral("42"), QStringLiteral("Ute 3"),
                                                     start, QStringLiteral("Depot"), QString()),
                                     {}));
        }
    }
    state.SetLabel(loading ? "load of 5000" : "put into 5000");
}

BENCHMARK(bookmarks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(timeline)->Args({1, 8})->Args({31, 8})->Args({92, 8})->Unit(benchmark::kMillisecond);
BENCHMARK(eventIndex)->Args({1, 8})->Args({31, 8})->Args({92, 8})->Unit(benchmark::kMillisecond);
BENCHMARK(replayTick)->Args({92, 8})->Unit(benchmark::kMicrosecond);
BENCHMARK(csvFile)->Args({1, 80})->Args({31, 80})->Args({92, 8})->Unit(benchmark::kMillisecond)->Iterations(1);
// 9 days of 80 keys is the longest of these histories whose file the host still takes.
BENCHMARK(csvStall)->Args({9, 80})->Args({31, 80})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(comparisonGeometry)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// After the table, one line per figure the area is held to: wall and processor time (the
// event index also reads on pool threads, which the processor time of the caller leaves out),
// against the goal when it has one.
class FigureReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                m_runs.push_back(run);
    }

    void printFigures() const
    {
        struct Goal
        {
            const char* name;
            const char* figure;
            double goal;
        };
        static const Goal goals[] = {
            {"bookmarks/0", "bookmarks load, 5,000 in a group", 50},
            {"bookmarks/1", "bookmarks put, 5,000 in a group", 50},
            {"timeline/1/8", "timeline at 1 day", 0},
            {"timeline/31/8", "timeline at 31 days", 0},
            {"timeline/92/8", "timeline at 92 days", 150},
            {"eventIndex/1/8", "event index at 1 day", 0},
            {"eventIndex/31/8", "event index at 31 days", 0},
            {"eventIndex/92/8", "event index at 92 days", 80},
            {"replayTick/92/8", "one replay tick at 92 days", 0.02},
            {"comparisonGeometry/0", "comparison geometry, 2 x 400,000 records, new lists", 60},
            {"comparisonGeometry/1", "comparison geometry, 2 x 400,000 records, same lists (kept)", 0},
        };
        std::printf("\n");
        for (const Run& run : m_runs) {
            const std::string name = run.benchmark_name();
            const double toMs = 1000.0 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const double wall = run.GetAdjustedRealTime() * toMs;
            const double cpu = run.GetAdjustedCPUTime() * toMs;
            for (const Goal& goal : goals) {
                if (name != goal.name)
                    continue;
                std::printf("%s: %.4g ms wall, %.4g ms processor", goal.figure, wall, cpu);
                if (goal.goal > 0)
                    std::printf(" | goal < %g ms: %s", goal.goal, wall < goal.goal ? "met" : "NOT MET");
                std::printf("\n");
            }
            if (name.rfind("csvFile/", 0) == 0) {
                const std::string fixture = name.substr(8, name.find("/iterations") - 8);
                const double bytes = run.counters.at("file_bytes");
                const double days = std::stod(fixture.substr(0, fixture.find('/')));
                const double rate = bytes / (wall / 1000.0) / 1e6;
                std::printf("CSV file of %s (days/keys): %.0f bytes (save limit 52428800: %s; the limit holds %.1f "
                            "days of this history), %.0f MB/s | goal > 100 MB/s: %s\n",
                            fixture.c_str(), bytes, bytes <= 52428800 ? "fits" : "OVER", 52428800 / (bytes / days),
                            rate, rate > 100 ? "met" : "NOT MET");
            }
            if (name.rfind("csvStall/", 0) == 0) {
                const std::string fixture = name.substr(9, name.find("/iterations") - 9);
                const double stall = run.counters.at("longest_stall_ms");
                const double stallCpu = run.counters.at("longest_stall_cpu_ms");
                std::printf("CSV export of %s (days/keys) through the Linux host (%s): longest UI-thread stall "
                            "%.1f ms wall, %.1f ms processor | goal < 16 ms: %s\n",
                            fixture.c_str(), run.counters.at("saved") > 0 ? "saved" : "refused", stall, stallCpu,
                            stall < 16 ? "met" : "NOT MET");
            }
        }
    }

private:
    std::vector<Run> m_runs;
};

} // namespace
} // namespace vantorel

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    vantorel::FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printFigures();
    benchmark::Shutdown();
    return 0;
}
