// The trips-and-stops report of a loaded history of 1, 31 and 92 days (a record every 10 s, a
// working day of driving with a 20-minute halt at noon, about 800,000 records at 92 days, and a
// CAN message every 40 s, about 200,000 at 92 days): the report built from the history's own
// trips (every drive and stop) and its export rows; the grouped trip-stop timeline, the refuel
// index and a 500-stretch speeding overlay, alone and all four together; and the historical
// gauges moved as a 300x replay moves them.

#include "live_map/history/history_gauges_panel.h"
#include "live_map/history/history_trips_stops_report.h"
#include "live_map/history_data/asset_history.h"
#include "live_map/history_data/history_refuel_index.h"
#include "live_map/history_data/history_speeding.h"
#include "live_map/history_data/history_trip_stop_timeline.h"

#include <QElapsedTimer>

#include <algorithm>
#include <functional>

#include <cstdio>
#include <ctime>

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace vantorel {
namespace {

// A whole number of days since the epoch (19,844 x 86,400), so in workingDays the remainder of a
// time by 86400 is its second of the UTC day.
constexpr qint64 firstSecond = 1714521600; // 1 May 2024 00:00 UTC

// Writes the history as JSON text, so that loaded() takes it through AssetHistory::fromBytes.
// Everything follows from the index alone, so a given number of days gives the same bytes each
// time: 8,640 records and 2,160 CAN messages a day, or 794,880 and 198,720 at 92 days.
QByteArray workingDays(int days)
{
    QByteArray out(R"({"data":{"device_records_geojson":{"type":"FeatureCollection","features":[)");
    double latitude = -27.5;
    for (int i = 0; i < days * 8640; ++i) {
        const qint64 at = firstSecond + qint64(i) * 10;
        const int second = int(at % 86400);
        const bool on = second >= 7 * 3600 && second < 17 * 3600;
        // From 12:00 up to but not including 12:20 the ignition stays on while movement is off,
        // 120 records in a row, which sets the noon halt apart from the night, when both are off.
        const bool moving = on && !(second >= 12 * 3600 && second < 12 * 3600 + 1200);
        // Only moving records shift the position, 3,480 of them a day, or 0.348 degrees. 92 days
        // therefore end near latitude 4.5; past some 337 days the value would leave the valid
        // range.
        latitude += moving ? 0.0001 : 0;
        out.append(i ? "," : "");
        out.append(R"({"type":"Feature","geometry":{"type":"Point","coordinates":[153.02,)" +
                   QByteArray::number(latitude, 'f', 6) + R"(]},"properties":{"record_time":")" +
                   QDateTime::fromSecsSinceEpoch(at, Qt::UTC).toString(Qt::ISODate).toLatin1() +
                   R"(","ignition_input_status":)" + (on ? "true" : "false") + R"(,"movement_trip_status":)" +
                   (moving ? "true" : "false") + "}}");
    }
    // Closes the feature array and its collection but leaves the data object open, as the CAN
    // messages are its second member, an object keyed by message id.
    out.append(R"(]},"canbus_records":{)");
    // Fuel falls while driving and is topped up at the noon halt.
    double litres = 200;
    for (int i = 0; i < days * 2160; ++i) {
        const qint64 at = firstSecond + qint64(i) * 40;
        const int second = int(at % 86400);
        const bool on = second >= 7 * 3600 && second < 17 * 3600;
        const bool halt = second >= 12 * 3600 + 300 && second < 12 * 3600 + 900;
        // Refuelling runs from 12:05 to 12:15, inside the halt. On the first day 458 messages burn
        // 22.9 of the 200 litres, then steps of 20 lift 177.1 to the cap of 300 at the seventh
        // message. Later days start the top-up at 255.75 and reach the cap at the third.
        litres = halt ? std::min(300.0, litres + 20) : std::max(20.0, litres - (on ? 0.05 : 0));
        out.append(i ? "," : "");
        const QByteArray id = "\"c" + QByteArray::number(i) + "\"";
        // The percentage is litres / 3 because 300 litres is a full tank, so both fuel fields tell
        // the same story.
        out.append(id + R"(:{"id":)" + id + R"(,"record_time":")" +
                   QDateTime::fromSecsSinceEpoch(at, Qt::UTC).toString(Qt::ISODate).toLatin1() +
                   R"(","can_data_decoded":{"fields":{"Fuel Level":{"value":)" + QByteArray::number(litres, 'f', 1) +
                   R"(,"measure":"L"},"Fuel Level Percent":{"value":)" + QByteArray::number(litres / 3, 'f', 1) +
                   R"(,"measure":"%"},"Engine RPM":{"value":)" + (on ? "1500" : "0") + R"(,"measure":"rpm"}}}})");
    }
    out.append("}}}");
    return out;
}

/// A ready speeding section of `count` stretches spread over the history, each tied to records
/// by id and time, one trip per 10 stretches.
Json speedingSection(const AssetHistory& history, int count)
{
    const QList<AssetHistoryRecord>& records = history.records();
    Json trips = Json::array();
    // Dividing by count + 1 leaves room after the last stretch. With 794,880 records and 500
    // stretches the step is 1,586 and the last stretch covers records 793,000 to 793,006. The step
    // must be at least 7, or the end index can pass the last record and neighbouring stretches
    // touch.
    const qsizetype step = records.size() / (count + 1);
    for (int i = 0; i < count; ++i) {
        const AssetHistoryRecord& from = records.at((i + 1) * step);
        const AssetHistoryRecord& to = records.at((i + 1) * step + 6);
        // Index 0 opens a trip too, so trips.back() below has an element from the first pass on.
        // 500 stretches make 50 trips.
        if (i % 10 == 0)
            trips.push_back({{"trip_type", "trip"}, {"stretches", Json::array()}});
        const auto iso = [](HistoryTimeUs t) { return historyDateTime(t).toString(Qt::ISODateWithMs).toStdString(); };
        trips.back()["stretches"].push_back({{"start", iso(from.time)}, {"end", iso(to.time)},
                                              {"start_record_id", from.id.value_or(QString()).toStdString()},
                                              {"end_record_id", to.id.value_or(QString()).toStdString()},
                                              {"peak_speed", 90}, {"peak_over", 10}, {"band", "minor"},
                                              {"colour", "#f0ad4e"}});
    }
    return Json{{"state", "ready"}, {"trips", trips}};
}

// Uses std::clock, which on POSIX systems adds up the processor time of the whole process: time
// spent waiting is left out, while work on other threads during the run would be counted in.
double processMs(const std::function<void()>& run)
{
    const std::clock_t start = std::clock();
    run();
    return double(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC;
}

// Builds a history on the first request for its length and keeps it until the process ends, so the
// benchmarks and printFigures share one copy and the returned reference stays valid. The cache has
// no lock: call it from one thread at a time.
const AssetHistory& loaded(int days)
{
    static std::map<int, std::unique_ptr<AssetHistory>> cache;
    // A reference into the map, so filling the slot below stores the history for later calls.
    std::unique_ptr<AssetHistory>& slot = cache[days];
    if (!slot) {
        slot = std::make_unique<AssetHistory>(AssetHistory::fromBytes(workingDays(days)));
        // Cut and measured once on load by the history screen, not by the report.
        for (const AssetHistoryTrip& trip : slot->summaryTrips())
            benchmark::DoNotOptimize(trip.metrics().durationUs);
        // Asks for the stops here as well, so that work done on first use falls outside the timed
        // loops.
        benchmark::DoNotOptimize(slot->stops().size());
    }
    return *slot;
}

// The history is fetched before the loop, so loading is not timed; each pass builds a complete new
// report.
void report(benchmark::State& state)
{
    const AssetHistory& history = loaded(int(state.range(0)));
    qsizetype rows = 0;
    for (auto _ : state) {
        const HistoryTripsStopsReport built(history, nullptr);
        rows = built.rows().size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["records"] = double(history.records().size());
    state.counters["rows"] = double(rows);
}

// Times the export alone: the report and the time zone are made once, before the loop.
void exportRows(benchmark::State& state)
{
    const HistoryTripsStopsReport built(loaded(int(state.range(0))), nullptr);
    const QTimeZone zone("Australia/Brisbane");
    for (auto _ : state)
        benchmark::DoNotOptimize(built.exportRows({}, true, false, zone).size());
    // Counts the rows of the report, not those that exportRows returned.
    state.counters["rows"] = double(built.rows().size());
}

// Both the construction and the grouping are inside the loop, so neither can profit from an
// earlier pass.
void groupedTimeline(benchmark::State& state)
{
    const AssetHistory& history = loaded(int(state.range(0)));
    for (auto _ : state) {
        const HistoryTripStopTimeline timeline(history, nullptr);
        benchmark::DoNotOptimize(timeline.groupedEntries().size());
    }
}

void refuelIndex(benchmark::State& state)
{
    const AssetHistory& history = loaded(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(HistoryRefuelIndex(history).events().size());
    state.counters["can"] = double(history.canRecords().size());
}

void speedingOverlay(benchmark::State& state)
{
    const AssetHistory& history = loaded(int(state.range(0)));
    // Made before the loop, so only matching the 500 stretches to the history is timed, not
    // writing their JSON.
    const Json section = speedingSection(history, 500);
    for (auto _ : state)
        benchmark::DoNotOptimize(HistorySpeedingOverlay::fromReport(history, section).stretches().size());
}

// Three lengths show how the cost grows with the history. The first 92-day benchmark to run pays
// for loading it, before its own timing starts.
BENCHMARK(report)->Arg(1)->Arg(31)->Arg(92)->Unit(benchmark::kMillisecond);
BENCHMARK(exportRows)->Arg(92)->Unit(benchmark::kMillisecond);
BENCHMARK(groupedTimeline)->Arg(1)->Arg(31)->Arg(92)->Unit(benchmark::kMillisecond);
BENCHMARK(refuelIndex)->Arg(92)->Unit(benchmark::kMillisecond);
BENCHMARK(speedingOverlay)->Arg(92)->Unit(benchmark::kMillisecond);

/// The figures to compare, one line each, in processor time on one thread.
void printFigures()
{
    // Already cached if a 92-day benchmark ran; under a filter that skipped them it is loaded
    // here, still ahead of the timing.
    const AssetHistory& history = loaded(92);
    const Json section = speedingSection(history, 500);
    // Starts above any real time, so the first run replaces it. The smallest of the runs is kept
    // because other load on the machine can only add to a run.
    double best = 1e18;
    for (int run = 0; run < 3; ++run)
        best = std::min(best, processMs([&] {
            // All four results are built anew in each run, so the figure is the cost of having
            // none of them ready.
            const HistoryTripStopTimeline timeline(history, nullptr);
            benchmark::DoNotOptimize(timeline.groupedEntries().size());
            const HistoryTripsStopsReport built(history, nullptr);
            benchmark::DoNotOptimize(built.rows().size());
            benchmark::DoNotOptimize(HistoryRefuelIndex(history).events().size());
            benchmark::DoNotOptimize(HistorySpeedingOverlay::fromReport(history, section).stretches().size());
        }));
    std::printf("FIGURE timeline+report+refuels+500-stretch overlay, 92 days: %.1f ms processor (goal 200)\n", best);

    const HistoryTripsStopsReport built(history, nullptr);
    const QTimeZone zone("Australia/Brisbane");
    double exportBest = 1e18;
    for (int run = 0; run < 5; ++run)
        exportBest = std::min(exportBest, processMs([&] {
            benchmark::DoNotOptimize(built.exportRows({}, true, false, zone).size());
        }));
    std::printf("FIGURE exportRows, 92 days: %.2f ms processor (goal 20)\n", exportBest);

    // A 300x replay at 60 frames a second moves 5 s of history a tick; the working day's first
    // two hours of ticks.
    HistoryGaugesPanelState gauges;
    const HistoryTimeUs start = history.records().at(history.records().size() / 2).time;
    // Builds the panel once before timing, so the ticks measure moving it on and not its first
    // fill.
    gauges.build(history, Json::object(), start);
    constexpr int ticks = 1440;
    double slowest = 0;
    // Processor time is taken over all the ticks and divided afterwards, since one tick can be
    // shorter than std::clock resolves; the slowest tick is taken from a wall clock instead.
    const double total = processMs([&] {
        for (int i = 1; i <= ticks; ++i) {
            QElapsedTimer tick;
            tick.start();
            // Counted from the start in microseconds, so the time only moves forward: tick 1 is at
            // 5 s and tick 1,440 at 7,200 s.
            gauges.build(history, Json::object(), start + HistoryTimeUs(i) * 5'000'000);
            slowest = std::max(slowest, double(tick.nsecsElapsed()) / 1e6);
        }
    });
    // One is taken off the replays for the build made before the ticks.
    std::printf("FIGURE gauges at 300x, 92 days: %.3f ms processor a tick, slowest %.3f ms wall, %d replays in %d ticks "
                "(goal 1 ms)\n",
                total / ticks, slowest, gauges.replays() - 1, ticks);
}

} // namespace
} // namespace vantorel

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Takes the benchmark library's own flags out of the arguments. A filter given there limits
    // the registered benchmarks but not printFigures, which runs regardless.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vantorel::printFigures();
    return 0;
}
