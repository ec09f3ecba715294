// A loaded history of 1, 31 and 92 days (a record every 10 s: about 800,000 at 92 days) with a
// working day of trips and halts: the activity timeline, the event index, one replay tick and the
// CSV file with its size. The 92-day history carries a few property keys only; the 80-key rows are
// run at 1 and 31 days, where the records' property texts still fit beside the other programs
// that share the machine.

#include "core/digest.h"
#include "live_map/history/asset_history.h"
#include "live_map/history_replay/history_bookmarks.h"
#include "live_map/history_replay/history_csv_export.h"
#include "live_map/history_replay/history_event_index.h"
#include "live_map/history_replay/history_replay_controller.h"
#include "live_map/history_replay/history_replay_timeline.h"
#include "support/core/fake_clock.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <cstdio>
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
                const double rate = bytes / (wall / 1000.0) / 1e6;
                std::printf("CSV file of %s (days/keys): %.0f bytes (save limit 52428800: %s), %.0f MB/s | goal > 100 MB/s: %s\n",
                            fixture.c_str(), bytes, bytes <= 52428800 ? "fits" : "OVER", rate,
                            rate > 100 ? "met" : "NOT MET");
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
