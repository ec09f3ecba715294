// The live gauges panel drawn offscreen while the simulator streams 50 CAN messages a second of
// 40 signals each, with frames asked for continuously: messages handled, frame intervals, the
// UI thread's own processor time per frame, and render times. Run: bench_gauges_frames [seconds]
// [--gc] (60 s by default). With --gc it also times each garbage collection of the script
// engine (from its statistics log, which costs a little itself) and counts the long frames that
// held one.

#include "live_map/sim_harness.h"
#include "live_map/task_runner.h"

#include "config.h"
#include "core/clock.h"
#include "live_map/gauges/live_gauges_panel_state.h"
#include "sim/recorded_history.h"
#include "support/qml/qml_harness.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include <sys/resource.h>

void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_LiveMapCanvas();
void qml_register_types_Vantorel_LiveMapGauges();

using namespace vantorel;
using namespace vantorel::testing;

namespace {

const QByteArray panelQml = "import QtQuick\nimport Vantorel.Navigation\nimport Vantorel.LiveMapGauges\n"
                            "Navigator { id: nav; property QtObject panel\n"
                            "  home: Item { LiveGaugesPanel { width: parent.width; panel: nav.panel } } }";

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

// One run of the script engine's garbage collector, on the benchmark's clock.
struct Collection
{
    qint64 startNs = 0;
    qint64 endNs = 0;
    double markMs = 0;
    double sweepMs = 0;
};

QElapsedTimer benchClock;
std::vector<Collection> collections;
QtMessageHandler previousHandler = nullptr;

// The engine's statistics lines mark where a collection starts and ends and say what its mark
// and sweep took ("Marked object in 1234 us.").
void collectionLog(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!context.category || std::strcmp(context.category, "qt.qml.gc.allocatorStats") != 0) {
        previousHandler(type, context, message);
        return;
    }
    const QString line = message.simplified();
    const auto microseconds = [&](const QString& lead) {
        return line.mid(lead.size()).section(u' ', 0, 0).toDouble() / 1000.0;
    };
    if (line.startsWith(u"========== GC"))
        collections.push_back({benchClock.nsecsElapsed(), 0, 0, 0});
    else if (collections.empty())
        return;
    else if (line.startsWith(u"======== End GC"))
        collections.back().endNs = benchClock.nsecsElapsed();
    else if (line.startsWith(u"Marked object in "))
        collections.back().markMs = microseconds(QStringLiteral("Marked object in "));
    else if (line.startsWith(u"Sweeped object in "))
        collections.back().sweepMs = microseconds(QStringLiteral("Sweeped object in "));
}

double microsecondsBetween(const timeval& from, const timeval& to)
{
    return double(to.tv_sec - from.tv_sec) * 1e6 + double(to.tv_usec - from.tv_usec);
}

qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 60;
    const bool timeCollections = argc > 2 && std::strcmp(argv[2], "--gc") == 0;
    benchClock.start();
    // The engine reads the category once, when it is made.
    if (timeCollections) {
        collections.reserve(100000);
        previousHandler = qInstallMessageHandler(collectionLog);
        QLoggingCategory::setFilterRules(QStringLiteral("qt.qml.gc.allocatorStats=true"));
    }
    qml_register_types_Vantorel_Navigation();
    qml_register_types_Vantorel_Theme();
    qml_register_types_Vantorel_LiveMapCanvas();
    qml_register_types_Vantorel_LiveMapGauges();

    SimulatorFixture sim;
    sim.useAsAppPlatform();
    SimClient client(sim, QStringLiteral("dispatch"));
    int assetId = 0;
    sim.control().run([&](sim::PlatformSimulator& s) {
        const int longHistory = sim::longHistoryAssetId(s.fleet());
        for (const sim::FleetAsset& a : s.fleet().assets())
            if (!assetId && a.clientId == 1 && a.id != longHistory && a.hasTracker && a.engineHours > 0
                && a.id % 5 != 0 && a.activity == sim::Activity::Driving)
                assetId = a.id;
    });
    std::optional<LiveMapAsset> asset;
    for (const LiveMapAsset& a : run(client.api->fetchAssets({})))
        if (a.assetId() == QString::number(assetId))
            asset = a;
    if (!asset) {
        std::fprintf(stderr, "no driving asset with CAN in the demo fleet\n");
        return 1;
    }

    LiveGaugesPanelState panel(Clock::system(), {});
    panel.setAsset(client.api.get(), *asset);
    QmlHarness harness(QSize(520, 1400));
    if (!harness.loadInline(panelQml, {{QStringLiteral("panel"), QVariant::fromValue<QObject*>(&panel)}}))
        return 1;
    if (!waitUntil([&] { return panel.connected() && panel.document() && !panel.historyLoading(); }, 60000)) {
        std::fprintf(stderr, "the panel did not settle\n");
        return 1;
    }

    // The window's first frame builds every item's scene graph once; the stream's frames come after.
    if (!harness.waitForFrame()) {
        std::fprintf(stderr, "the panel drew no frame\n");
        return 1;
    }

    std::printf("before the stream: %d tiles, %d compact cells\n", int(panel.tiles().size()), int(panel.compactReadings().size()));
    // Each live message is one redraw (the 15-second tick adds four a minute).
    QQuickWindow* window = harness.window();
    // As the app's own window does for its engine: asynchronous loaders make their items between
    // frames.
    harness.engine().setIncubationController(window->incubationController());
    int redraws = 0;
    QObject::connect(&panel, &LiveGaugesPanelState::changed, &panel, [&] { ++redraws; });

    // Frames are asked for continuously, as an animation would, so the interval between two
    // swaps is what one frame took, messages and all.
    std::vector<double> frameMs;
    // Start and end of each frame over 16.7 ms.
    std::vector<std::pair<qint64, qint64>> longFrames;
    std::vector<double> renderMs;
    QElapsedTimer sinceFrame;
    QElapsedTimer render;
    QObject::connect(window, &QQuickWindow::beforeRendering, window, [&] { render.start(); }, Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::afterRendering, window,
                     [&] { renderMs.push_back(render.nsecsElapsed() / 1e6); }, Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        if (sinceFrame.isValid()) {
            const qint64 took = sinceFrame.nsecsElapsed();
            frameMs.push_back(took / 1e6);
            if (took > 16'700'000) {
                const qint64 end = benchClock.nsecsElapsed();
                longFrames.emplace_back(end - took, end);
            }
        }
        sinceFrame.start();
    }, Qt::DirectConnection);
    // On the UI thread: what it spent of its own processor time from one frame to the next,
    // which the machine's other work does not stretch.
    std::vector<double> frameCpuMs;
    // The frames that took the UI thread over 16 ms of its own time: when they ended, from the
    // start, and how much of it was the kernel's and how many page faults it took.
    struct BusyFrame
    {
        double atS = 0;
        double userMs = 0;
        double systemMs = 0;
        long faults = 0;
    };
    std::vector<BusyFrame> busyFrames;
    qint64 measureStartNs = 0;
    qint64 lastCpu = 0;
    rusage lastUsage{};
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        const qint64 cpu = threadCpuNs();
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        if (lastCpu) {
            frameCpuMs.push_back((cpu - lastCpu) / 1e6);
            if (cpu - lastCpu > 16'000'000)
                busyFrames.push_back({(benchClock.nsecsElapsed() - measureStartNs) / 1e9,
                                      microsecondsBetween(lastUsage.ru_utime, usage.ru_utime) / 1e3,
                                      microsecondsBetween(lastUsage.ru_stime, usage.ru_stime) / 1e3,
                                      (usage.ru_minflt + usage.ru_majflt) - (lastUsage.ru_minflt + lastUsage.ru_majflt)});
        }
        lastCpu = cpu;
        lastUsage = usage;
        window->update();
    }, Qt::QueuedConnection);

    collections.clear();
    measureStartNs = benchClock.nsecsElapsed();
    const qint64 cpuStart = threadCpuNs();
    if (qEnvironmentVariableIsSet("BENCH_MARK_START")) { timespec ts{}; clock_gettime(CLOCK_MONOTONIC, &ts); std::fprintf(stderr, "START %ld.%09ld\n", long(ts.tv_sec), long(ts.tv_nsec)); }
    sim.control().setCanRate(assetId, 50, 40);
    window->update();
    QTimer end;
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, &app, &QCoreApplication::quit);
    end.start(seconds * 1000);
    app.exec();
    sim.control().setCanRate(assetId, 0);
    const double cpuMs = (threadCpuNs() - cpuStart) / 1e6;
    if (timeCollections) {
        QLoggingCategory::setFilterRules(QStringLiteral("qt.qml.gc.allocatorStats=false"));
        qInstallMessageHandler(previousHandler);
    }
    QObject::disconnect(window, nullptr, nullptr, nullptr);

    std::printf("panel: %d readings available, %d tiles, %d compact cells\n", int(panel.gauges().available().size()),
                int(panel.tiles().size()), int(panel.compactReadings().size()));
    std::printf("messages redrawn: %d in %d s (%.1f/s)\n", redraws, seconds, redraws / double(seconds));
    std::printf("UI thread processor time: %.0f ms in %d s (%.0f %% of a core), messages and frames together\n",
                cpuMs, seconds, cpuMs / (seconds * 10.0));
    std::printf("UI thread processor time per frame: median %.3f ms  p99 %.3f  max %.3f  over 16 ms: %ld\n",
                percentile(frameCpuMs, 0.5), percentile(frameCpuMs, 0.99), percentile(frameCpuMs, 1.0),
                long(std::count_if(frameCpuMs.begin(), frameCpuMs.end(), [](double ms) { return ms > 16.0; })));
    for (const BusyFrame& frame : busyFrames)
        std::printf("  ended at %.2f s: user %.1f ms, kernel %.1f ms, %ld page faults\n", frame.atS, frame.userMs,
                    frame.systemMs, frame.faults);
    std::printf("frames: %d (%.1f/s)  interval median %.2f ms  p95 %.2f  p99 %.2f  max %.2f  over 16.7 ms: %ld\n",
                int(frameMs.size()), frameMs.size() / double(seconds), percentile(frameMs, 0.5),
                percentile(frameMs, 0.95), percentile(frameMs, 0.99), percentile(frameMs, 1.0),
                long(std::count_if(frameMs.begin(), frameMs.end(), [](double ms) { return ms > 16.7; })));
    std::printf("render: median %.2f ms  p99 %.2f  max %.2f\n", percentile(renderMs, 0.5), percentile(renderMs, 0.99),
                percentile(renderMs, 1.0));
    if (timeCollections) {
        std::vector<double> took;
        for (const Collection& c : collections)
            if (c.endNs)
                took.push_back((c.endNs - c.startNs) / 1e6);
        std::vector<double> marks;
        std::vector<double> sweeps;
        for (const Collection& c : collections) {
            marks.push_back(c.markMs);
            sweeps.push_back(c.sweepMs);
        }
        const long withCollection = long(std::count_if(longFrames.begin(), longFrames.end(), [](const auto& frame) {
            return std::any_of(collections.begin(), collections.end(), [&](const Collection& c) {
                return c.endNs && c.startNs < frame.second && c.endNs > frame.first;
            });
        }));
        std::printf("garbage collections: %d (%.1f/s)  each median %.2f ms  p99 %.2f  max %.2f"
                    "  (mark max %.2f, sweep max %.2f)\n",
                    int(took.size()), took.size() / double(seconds), percentile(took, 0.5), percentile(took, 0.99),
                    percentile(took, 1.0), percentile(marks, 1.0), percentile(sweeps, 1.0));
        std::printf("frames over 16.7 ms during a collection: %ld of %d\n", withCollection, int(longFrames.size()));
    }
    VantorelConfig::overrideForTesting(std::nullopt, std::nullopt);
    return 0;
}
