// The live gauges' hot paths: one live CAN message into a panel's state and the visible list it
// redraws with, a 6-day CAN back-fill decoded on the pool and merged in 4 ms slices, and the
// fleet table's one state per asset record.

#include "live_map/gauges/gauge_can_history.h"
#include "live_map/gauges/gauge_layout.h"
#include "live_map/gauges/live_gauge_state.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <string>

namespace vantorel {
namespace {

constexpr qint64 baseMs = 1797408000000;

std::string isoAt(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toString(Qt::ISODateWithMs).toStdString();
}

Json canRecord(qint64 id, qint64 timeMs, int fields, int round)
{
    Json values = Json::object();
    for (int f = 0; f < fields; ++f)
        values["Signal " + std::to_string(f)] = {{"value", double((f * 37 + round) % 1000) / 10.0},
                                                 {"measure", f % 3 == 0 ? "kPa" : "°C"},
                                                 {"is_fault", false}};
    return {{"id", id}, {"asset_id", "42"}, {"record_time", isoAt(timeMs)}, {"can_data_decoded", {{"fields", values}}}};
}

Json canMessage(qint64 id, qint64 timeMs, int fields, int round)
{
    return {{"asset_id", "42"}, {std::to_string(id), canRecord(id, timeMs, fields, round)}};
}

// A state holding 60 readings: 40 CAN signals and the tracker's and meters' own.
LiveGaugeState panelState()
{
    LiveGaugeState state;
    Json asset = {{"location",
                   {{"record_time", isoAt(baseMs)},
                    {"receive_time", isoAt(baseMs)},
                    {"speed", 62},
                    {"ignition_input_status", 1},
                    {"battery_voltage", 4.1},
                    {"external_voltage", 27.8},
                    {"temperature", 31}}},
                  {"hour_meter", {{"hour_meter_1", 1234.5}}},
                  {"odometer", {{"odometer_1", 456789.0}}}};
    Json counters = Json::object();
    for (int c = 0; c < 14; ++c)
        counters["Counter_" + std::to_string(c)] = c * 10.5;
    asset["canbus_counters"] = counters;
    state.mergeAssetMap(asset);
    state.mergeCanPayload(canMessage(1, baseMs, 40, 0), true);
    return state;
}

void BM_LiveCanMessage(benchmark::State& s)
{
    LiveGaugeState state = panelState();
    QList<Json> messages;
    for (int i = 0; i < 64; ++i)
        messages.append(canMessage(100 + i, baseMs + i * 20, 40, i));
    int i = 0;
    for (auto _ : s) {
        state.mergeCanPayload(messages[i++ % messages.size()], true);
        benchmark::ClobberMemory();
    }
    s.counters["readings"] = double(state.available().size());
}
BENCHMARK(BM_LiveCanMessage)->Unit(benchmark::kMicrosecond);

void BM_VisibleAfterMessage(benchmark::State& s)
{
    const LiveGaugeState state = panelState();
    GaugeLayout layout;
    layout.order = {GaugePin{QStringLiteral("Signal 3"), GaugeSize::small},
                    GaugePin{QStringLiteral("Signal 7"), GaugeSize::medium}};
    layout.hidden = {QStringLiteral("Signal 9")};
    for (auto _ : s)
        benchmark::DoNotOptimize(state.visible(layout, baseMs + 1000));
}
BENCHMARK(BM_VisibleAfterMessage)->Unit(benchmark::kMicrosecond);

// 50,000 records of 30 fields, as one 6-day history reply.
QByteArray backfillReply()
{
    Json records = Json::object();
    const qint64 span = 6 * 86'400'000LL;
    for (int r = 0; r < 50'000; ++r) {
        // Out of order on purpose: the reply's keys are not in time order.
        const qint64 at = baseMs - span + (qint64(r) * 7919 % 50'000) * (span / 50'000);
        records[std::to_string(r + 1)] = canRecord(r + 1, at, 30, r);
    }
    return QByteArray::fromStdString(Json{{"data", {{"canbus_records", records}}}}.dump());
}

// Off the UI thread: the reply's bytes to records in time order.
void BM_BackfillDecodeAndSort(benchmark::State& s)
{
    const QByteArray reply = backfillReply();
    for (auto _ : s)
        benchmark::DoNotOptimize(GaugeCanHistory::fromBytes(reply));
    s.counters["MB"] = reply.size() / 1e6;
}
BENCHMARK(BM_BackfillDecodeAndSort)->Unit(benchmark::kMillisecond)->Iterations(3);

qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// On the UI thread: the merge in slices of at most 4 ms, as the panel runs it. The longest
// slice is given on the wall clock (what a frame waits for) and in this thread's own processor
// time (what the merge itself took, whatever else the machine ran meanwhile).
void BM_BackfillSlicedMerge(benchmark::State& s)
{
    const GaugeCanHistory history = GaugeCanHistory::fromBytes(backfillReply());
    double longestMs = 0;
    double longestCpuMs = 0;
    double longestRecordMs = 0;
    double longestRecordAt = 0;
    int slices = 0;
    for (auto _ : s) {
        LiveGaugeState state = panelState();
        state.beginCanHistory();
        SliceBudget budget(4'000'000, SliceBudget::steadyClock());
        qint64 cpuStart = threadCpuNs();
        const auto endSlice = [&] {
            longestMs = std::max(longestMs, budget.elapsedNs() / 1e6);
            longestCpuMs = std::max(longestCpuMs, (threadCpuNs() - cpuStart) / 1e6);
            ++slices;
        };
        for (const GaugeCanHistory::Record& record : history.records) {
            if (!budget.fits()) {
                endSlice();
                budget.startSlice();
                cpuStart = threadCpuNs();
            }
            const qint64 stepStart = threadCpuNs();
            state.mergeCanHistoryRecord(record.raw);
            budget.stepDone();
            const double stepMs = (threadCpuNs() - stepStart) / 1e6;
            if (stepMs > longestRecordMs) {
                longestRecordMs = stepMs;
                longestRecordAt = double(&record - history.records.data());
            }
        }
        endSlice();
        // Outside the slices, as in the panel: one pass over the keys.
        const qint64 endStart = threadCpuNs();
        state.endCanHistory();
        s.counters["end_ms"] = (threadCpuNs() - endStart) / 1e6;
    }
    s.counters["longest_slice_ms"] = longestMs;
    s.counters["longest_slice_cpu_ms"] = longestCpuMs;
    // One record can take a slice over on its own; which one, and how long it took.
    s.counters["longest_record_ms"] = longestRecordMs;
    s.counters["longest_record_at"] = longestRecordAt;
    s.counters["slices"] = benchmark::Counter(slices, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BackfillSlicedMerge)->Unit(benchmark::kMillisecond)->Iterations(3);

// The fleet table's gauge columns: one state per asset record, built from the record alone.
void BM_FleetTableStates(benchmark::State& s)
{
    QList<Json> records;
    for (int a = 0; a < 100'000; ++a)
        records.append(Json{{"location",
                         {{"record_time", isoAt(baseMs - a * 1000)}, {"speed", a % 90}, {"battery_voltage", 4.0}}},
                        {"hour_meter", {{"hour_meter_1", 1000 + a}}},
                        {"odometer", {{"odometer_1", 20000.0 + a}}},
                        {"canbus_counters", {{"Engine_Hours", 1234.5}, {"Fuel_Level", 61.0}}}});
    for (auto _ : s) {
        std::vector<LiveGaugeState> states(records.size());
        for (qsizetype a = 0; a < records.size(); ++a)
            states[std::size_t(a)].mergeAssetMap(records[a]);
        benchmark::DoNotOptimize(states.data());
    }
}
BENCHMARK(BM_FleetTableStates)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
} // namespace vantorel

BENCHMARK_MAIN();
