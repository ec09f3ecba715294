// The trips-and-stops report of a loaded history of 1, 31 and 92 days (a record every 10 s, a
// working day of driving with a 20-minute halt at noon, about 800,000 records at 92 days): the
// report built from the history's own trips (every drive and stop) and its export rows.

#include "live_map/history/asset_history.h"
#include "live_map/history/history_trips_stops_report.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace vantorel {
namespace {

constexpr qint64 firstSecond = 1714521600; // 1 May 2024 00:00 UTC

QByteArray workingDays(int days)
{
    QByteArray out(R"({"data":{"device_records_geojson":{"type":"FeatureCollection","features":[)");
    double latitude = -27.5;
    for (int i = 0; i < days * 8640; ++i) {
        const qint64 at = firstSecond + qint64(i) * 10;
        const int second = int(at % 86400);
        const bool on = second >= 7 * 3600 && second < 17 * 3600;
        const bool moving = on && !(second >= 12 * 3600 && second < 12 * 3600 + 1200);
        latitude += moving ? 0.0001 : 0;
        out.append(i ? "," : "");
        out.append(R"({"type":"Feature","geometry":{"type":"Point","coordinates":[153.02,)" +
                   QByteArray::number(latitude, 'f', 6) + R"(]},"properties":{"record_time":")" +
                   QDateTime::fromSecsSinceEpoch(at, Qt::UTC).toString(Qt::ISODate).toLatin1() +
                   R"(","ignition_input_status":)" + (on ? "true" : "false") + R"(,"movement_trip_status":)" +
                   (moving ? "true" : "false") + "}}");
    }
    out.append("]}}}");
    return out;
}

const AssetHistory& loaded(int days)
{
    static std::map<int, std::unique_ptr<AssetHistory>> cache;
    std::unique_ptr<AssetHistory>& slot = cache[days];
    if (!slot) {
        slot = std::make_unique<AssetHistory>(AssetHistory::fromBytes(workingDays(days)));
        // Cut and measured once on load by the history screen, not by the report.
        for (const AssetHistoryTrip& trip : slot->summaryTrips())
            benchmark::DoNotOptimize(trip.metrics().durationUs);
        benchmark::DoNotOptimize(slot->stops().size());
    }
    return *slot;
}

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

void exportRows(benchmark::State& state)
{
    const HistoryTripsStopsReport built(loaded(int(state.range(0))), nullptr);
    const QTimeZone zone("Australia/Brisbane");
    for (auto _ : state)
        benchmark::DoNotOptimize(built.exportRows({}, true, false, zone).size());
    state.counters["rows"] = double(built.rows().size());
}

BENCHMARK(report)->Arg(1)->Arg(31)->Arg(92)->Unit(benchmark::kMillisecond);
BENCHMARK(exportRows)->Arg(92)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vantorel

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
