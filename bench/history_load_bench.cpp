// The long-history asset's recorded history of 1, 7, 31 and 92 days, from the simulator's own
// reply bytes to what the history map draws: the reply read into the model, the three trip cuts
// and stops with their metrics, the route lines in the Mercator square with each point's
// simplification tolerance, and the simplified lines at three zooms.
// Each span runs in a process of its own, so its peak memory is its own; the reply text is made
// before the peak is reset and is not counted.
// Then 92 days with every tracker and CAN reading, as the demo's simulator sends them: each
// view's work over the read history alone ("views"), and the screen's own path from the choice of
// the window to every view ready ("screen", history_load_screen.cpp).

#include "live_map/history/history_can_logs_panel.h"
#include "live_map/history/history_gauges_panel.h"
#include "live_map/history/history_screen_replay.h"
#include "live_map/history_data/asset_history.h"
#include "live_map/history_data/history_route_geometry.h"
#include "live_map/history_graph/history_chart_series.h"
#include "live_map/history_graph/history_data_list.h"
#include "live_map/history_replay/history_replay_controller.h"
#include "sim/fleet.h"
#include "sim/recorded_history.h"
#include "sim/sim_options.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

namespace vantorel {

int runScreen(int argc, char** argv);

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

/// The simulator's reply of the long-history asset's last `days` days, and how long its 92-day
/// recording took to make with how many records.
struct LongHistoryReply
{
    QByteArray bytes;
    qint64 recordingMs = 0;
    qsizetype recorded = 0;
};

std::optional<LongHistoryReply> longHistoryReply(qint64 nowMs, int days, const sim::RecordedReadings& readings = {})
{
    QFile data(QStringLiteral(":/sim/data/fleet.json"));
    if (!data.open(QIODevice::ReadOnly))
        return std::nullopt;
    const sim::SimOptions options;
    const sim::Fleet fleet = sim::Fleet::generate(data.readAll(), options.assets, options.seed, nowMs);
    const int assetId = sim::longHistoryAssetId(fleet);
    for (const sim::FleetAsset& asset : fleet.assets()) {
        if (asset.id != assetId)
            continue;
        // What the simulator makes at its start for this asset.
        QElapsedTimer recording;
        recording.start();
        const sim::RecordedHistory history = sim::RecordedHistory::generate(fleet.roads(), asset, nowMs, 92);
        LongHistoryReply reply{{}, recording.elapsed(), qsizetype(history.parts().points.size())};
        reply.bytes =
            history.reply(assetId, nowMs - qint64(days) * 86400000, nowMs, QStringLiteral("Depot"), {}, readings);
        return reply;
    }
    return std::nullopt;
}

int runSpan(int days)
{
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    const std::optional<LongHistoryReply> reply = longHistoryReply(nowMs, days);
    if (!reply)
        return 2;
    const QByteArray& bytes = reply->bytes;
    const qint64 recordingMs = reply->recordingMs;
    const qsizetype recorded = reply->recorded;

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

/// The long-history asset's 92 days with every reading (what the demo's simulator sends), read
/// with its route, then each view's work over it one after the other on this thread: what the
/// screen's view work runs side by side on the pool once the route shows.
int runViews()
{
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    const qint64 startMs = nowMs - qint64(92) * 86400000;
    const std::optional<LongHistoryReply> reply =
        longHistoryReply(nowMs, 92, {.trackerFields = true, .canFields = true, .fuelLitres = true});
    if (!reply)
        return 2;
    const QByteArray& bytes = reply->bytes;
    QElapsedTimer phase;
    phase.start();
    const AssetHistory history = AssetHistory::fromBytes(bytes);
    history.route();
    const qint64 readMs = phase.restart();
    const QTimeZone zone("Australia/Brisbane");
    const HistoryViewWorkInput input{
        history,
        AssetHistoryWindow(QDateTime::fromMSecsSinceEpoch(startMs, zone), QDateTime::fromMSecsSinceEpoch(nowMs, zone)),
        history.records().isEmpty() ? std::nullopt : std::optional(history.records().first().time), std::nullopt};
    const qint64 cpuStartUs = processCpuUs();
    const auto timed = [&](const char* what, const auto& work) {
        phase.restart();
        const auto made = work();
        std::printf("%s %lld ms, ", what, qlonglong(phase.elapsed()));
        return made;
    };
    std::printf("92 days with every reading: %.1f MB reply, %lld records and %lld CAN records read with the route in "
                "%lld ms; each view's work alone: ",
                double(bytes.size()) / 1e6, qlonglong(history.records().size()), qlonglong(history.canRecords().size()),
                qlonglong(readMs));
    timed("the replay and its events", [&] { return HistoryReplayWork::of(history, zone); });
    timed("the usage graph", [&] { return historySeries(history); });
    timed("the data list", [&] { return HistoryDataListWork::of(history); });
    timed("the CANBUS log", [&] { return history_panels::canSearchTexts(history); });
    timed("the gauges", [&] { return historyGaugesAtOpening(input, Json::object()); });
    std::printf("processor %lld ms in all\n", qlonglong((processCpuUs() - cpuStartUs) / 1000));
    return 0;
}

} // namespace
/// The simulator's own part of a load: how long it takes to write the 92-day reply with every
/// reading (median of 5), with a digest of the bytes so that a change of how it writes them can be
/// shown to write the same reply.
int runSimulatorReply()
{
    // A fixed moment, so that the reply (and its digest) is the same from run to run.
    const qint64 nowMs = QDateTime::fromString(QStringLiteral("2024-06-11T02:00:00Z"), Qt::ISODate).toMSecsSinceEpoch();
    QFile data(QStringLiteral(":/sim/data/fleet.json"));
    if (!data.open(QIODevice::ReadOnly))
        return 2;
    const sim::SimOptions options;
    const sim::Fleet fleet = sim::Fleet::generate(data.readAll(), options.assets, options.seed, nowMs);
    const int assetId = sim::longHistoryAssetId(fleet);
    const auto asset = std::find_if(fleet.assets().begin(), fleet.assets().end(),
                                    [&](const sim::FleetAsset& a) { return a.id == assetId; });
    if (asset == fleet.assets().end())
        return 2;
    const sim::RecordedHistory history = sim::RecordedHistory::generate(fleet.roads(), *asset, nowMs, 92);
    const sim::RecordedReadings every{true, true, true};
    std::vector<qint64> times;
    QByteArray bytes;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer clock;
        clock.start();
        bytes = history.reply(assetId, nowMs - 92LL * 86400000, nowMs, QStringLiteral("Depot"), {}, every);
        times.push_back(clock.elapsed());
    }
    std::sort(times.begin(), times.end());
    std::printf("the simulator's 92-day reply with every reading: %.1f MB written in %lld ms (median of 5), "
                "digest %s\n",
                double(bytes.size()) / 1e6, qlonglong(times[2]),
                QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(16).constData());
    return 0;
}

} // namespace vantorel

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "screen") == 0)
        return vantorel::runScreen(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "simulator") == 0) {
        QCoreApplication app(argc, argv);
        return vantorel::runSimulatorReply();
    }
    if (argc > 1 && qstrcmp(argv[1], "views") == 0) {
        QCoreApplication app(argc, argv);
        return vantorel::runViews();
    }
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 1)
        return vantorel::runSpan(args.at(1).toInt());
    int failed = 0;
    const auto run = [&](const QString& argument) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(app.applicationFilePath(), {argument});
        child.waitForFinished(-1);
        failed += child.exitCode() != 0 ? 1 : 0;
    };
    for (int days : {1, 7, 31, 92})
        run(QString::number(days));
    run(QStringLiteral("simulator"));
    run(QStringLiteral("views"));
    run(QStringLiteral("screen"));
    return failed;
}
