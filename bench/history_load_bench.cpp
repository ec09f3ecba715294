// The long-history asset's recorded history of 1, 7, 31 and 92 days, from the simulator's own
// reply bytes to what the history map draws: the reply read into the model, the three trip cuts
// and stops with their metrics, the route lines in the Mercator square with each point's
// simplification tolerance, and the simplified lines at three zooms.
// Each span runs in a process of its own, so its peak memory is its own; the reply text is made
// before the peak is reset and is not counted.

#include "live_map/history/asset_history.h"
#include "live_map/history/history_route_geometry.h"
#include "sim/fleet.h"
#include "sim/recorded_history.h"
#include "sim/sim_options.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <cstdio>
#include <ctime>

namespace vantorel {
namespace {

/// A line of /proc/self/status in kilobytes ("VmHWM", "VmRSS").
qint64 statusKb(const char* key)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key)) + 1).trimmed().split(' ').first().toLongLong();
    return -1;
}

/// The processor time of every thread of the process so far.
qint64 processCpuUs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

void resetPeak()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

int runSpan(int days)
{
    QFile data(QStringLiteral(":/sim/data/fleet.json"));
    if (!data.open(QIODevice::ReadOnly))
        return 2;
    const sim::SimOptions options;
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    const sim::Fleet fleet = sim::Fleet::generate(data.readAll(), options.assets, options.seed, nowMs);
    const int assetId = sim::longHistoryAssetId(fleet);
    const sim::FleetAsset* asset = nullptr;
    for (const sim::FleetAsset& a : fleet.assets())
        if (a.id == assetId)
            asset = &a;
    if (!asset)
        return 2;
    QByteArray bytes;
    qint64 recordingMs = 0;
    qsizetype recorded = 0;
    {
        // What the simulator makes at its start for this asset.
        QElapsedTimer recording;
        recording.start();
        const sim::RecordedHistory history = sim::RecordedHistory::generate(fleet.roads(), *asset, nowMs, 92);
        recordingMs = recording.elapsed();
        recorded = qsizetype(history.parts().points.size());
        bytes = history.reply(assetId, nowMs - qint64(days) * 86400000, nowMs, QStringLiteral("Depot"));
    }

    resetPeak();
    const qint64 baseKb = statusKb("VmRSS:");
    const qint64 cpuStartUs = processCpuUs();
    QElapsedTimer total;
    total.start();
    QElapsedTimer phase;
    phase.start();
    const AssetHistory history = AssetHistory::fromBytes(bytes);
    const qint64 readMs = phase.restart();
    qsizetype metricsSeen = 0;
    for (const AssetHistoryTrip& trip : history.trips())
        metricsSeen += trip.metrics().durationUs >= 0 ? 1 : 0;
    const qsizetype stops = history.stops().size();
    const qint64 cutsMs = phase.restart();
    // The route once (what the screen's reader makes on the pool), then drawn at three zooms.
    const HistoryRouteGeometry& route = history.route();
    const QList<HistoryRouteGeometry::Line>& lines = route.lines();
    qsizetype points = 0;
    qsizetype simplified[3] = {};
    for (qsizetype n = 0; n < lines.size(); ++n) {
        points += lines.at(n).projected.size();
        for (int z = 0; z < 3; ++z)
            simplified[z] += route.simplified(n, 6 + 5 * z).size();
    }
    const qint64 routeMs = phase.elapsed();
    const qint64 totalMs = total.elapsed();
    const qint64 cpuMs = (processCpuUs() - cpuStartUs) / 1000;
    const qint64 peakKb = statusKb("VmHWM:");

    std::printf("%3d days  %8lld records  %6.1f MB reply  read %5lld ms  cuts %4lld ms (%lld trips, %lld stops)  "
                "route %4lld ms (%lld lines, %lld points; at zoom 6/11/16 %lld/%lld/%lld)  total %5lld ms  processor %5lld ms  peak +%lld MB\n",
                days, qlonglong(history.records().size()), double(bytes.size()) / 1e6, qlonglong(readMs),
                qlonglong(cutsMs), qlonglong(metricsSeen), qlonglong(stops), qlonglong(routeMs),
                qlonglong(lines.size()), qlonglong(points), qlonglong(simplified[0]), qlonglong(simplified[1]),
                qlonglong(simplified[2]), qlonglong(totalMs), qlonglong(cpuMs),
                qlonglong((peakKb - baseKb) / 1024));
    if (days == 1)
        std::printf("the simulator's 92-day recording: %lld records made in %lld ms\n", qlonglong(recorded),
                    qlonglong(recordingMs));
    return 0;
}

} // namespace
} // namespace vantorel

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 1)
        return vantorel::runSpan(args.at(1).toInt());
    int failed = 0;
    for (int days : {1, 7, 31, 92}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(app.applicationFilePath(), {QString::number(days)});
        child.waitForFinished(-1);
        failed += child.exitCode() != 0 ? 1 : 0;
    }
    return failed;
}
