// The live gauges panel drawn offscreen while the simulator streams 50 CAN messages a second of
// 40 signals each, with frames asked for continuously: messages handled, frame intervals, the
// UI thread's own processor time per frame, and render times. Run: bench_gauges_frames [seconds]
// [--gc] (60 s by default). With --gc it also times each garbage collection of the script
// engine (from its statistics log, which costs a little itself) and counts the long frames that
// held one. It lists the stream's first frames and the busiest ones, each with the UI thread's
// time split into events (messages), polish, sync and render, and ends with the figures to
// compare, one line each: GOAL (frames over 16 ms of UI-thread time), FRAMES and REDRAWS.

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
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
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

// Calls `onFrame` when the window gets its update request, which starts a frame.
class FrameStartStamp : public QObject
{
public:
    explicit FrameStartStamp(std::function<void()> onFrame)
        : m_onFrame(std::move(onFrame))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            m_onFrame();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onFrame;
};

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
    // Live messages redraw (those that come together once), and so does the 15-second tick.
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
    // Each frame's UI-thread time split where the window's steps fall: events (messages, timers
    // and what they set off) before the window's update request, then polish (layouts, and the
    // new tiles made after it), scene-graph sync and render.
    struct BusyFrame
    {
        double atS = 0;
        double cpuMs = 0;
        double userMs = 0;
        double systemMs = 0;
        long faults = 0;
        double eventsMs = 0;
        double polishMs = 0;
        double syncMs = 0;
        double renderMs = 0;
        int redraws = 0;
        // Rows the tiles' and compact cells' models inserted, removed and moved, and rows whose
        // reading item changed: what makes or drops delegates.
        int rowChanges = 0;
        qint64 startNs = 0;
        qint64 endNs = 0;
    };
    std::vector<BusyFrame> frames;
    QThread* uiThread = QThread::currentThread();
    qint64 frameStartCpu = 0;
    qint64 syncStartCpu = 0;
    qint64 syncEndCpu = 0;
    qint64 renderStartCpu = 0;
    qint64 renderEndCpu = 0;
    const auto stamp = [&](qint64& at) {
        return [&at, uiThread] {
            if (QThread::currentThread() == uiThread)
                at = threadCpuNs();
        };
    };
    // The frame starts at the window's update request, before its polish.
    FrameStartStamp frameStart(stamp(frameStartCpu));
    window->installEventFilter(&frameStart);
    QObject::connect(window, &QQuickWindow::beforeSynchronizing, window, stamp(syncStartCpu), Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::afterSynchronizing, window, stamp(syncEndCpu), Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::beforeRendering, window, stamp(renderStartCpu), Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::afterRendering, window, stamp(renderEndCpu), Qt::DirectConnection);
    int rowChanges = 0;
    for (QAbstractItemModel* model :
         std::initializer_list<QAbstractItemModel*>{panel.tileModel(), panel.compactLineModel()}) {
        const auto count = [&rowChanges] { ++rowChanges; };
        QObject::connect(model, &QAbstractItemModel::rowsInserted, window, count);
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, window, count);
        QObject::connect(model, &QAbstractItemModel::rowsMoved, window, count);
        QObject::connect(model, &QAbstractItemModel::dataChanged, window, count);
        QObject::connect(model, &QAbstractItemModel::modelReset, window, count);
    }
    int lastRowChanges = 0;
    qint64 measureStartNs = 0;
    qint64 lastCpu = 0;
    qint64 lastEndNs = 0;
    int lastRedraws = 0;
    rusage lastUsage{};
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        const qint64 cpu = threadCpuNs();
        const qint64 now = benchClock.nsecsElapsed();
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        if (lastCpu) {
            frameCpuMs.push_back((cpu - lastCpu) / 1e6);
            // A phase's stamps count only when they fell inside this frame.
            const auto span = [&](qint64 from, qint64 to) {
                return from >= lastCpu && to >= from && to <= cpu ? (to - from) / 1e6 : 0.0;
            };
            frames.push_back({(now - measureStartNs) / 1e9, (cpu - lastCpu) / 1e6,
                              microsecondsBetween(lastUsage.ru_utime, usage.ru_utime) / 1e3,
                              microsecondsBetween(lastUsage.ru_stime, usage.ru_stime) / 1e3,
                              (usage.ru_minflt + usage.ru_majflt) - (lastUsage.ru_minflt + lastUsage.ru_majflt),
                              span(lastCpu, frameStartCpu), span(frameStartCpu, syncStartCpu),
                              span(syncStartCpu, syncEndCpu), span(renderStartCpu, renderEndCpu),
                              redraws - lastRedraws, rowChanges - lastRowChanges, lastEndNs, now});
        }
        lastCpu = cpu;
        lastEndNs = now;
        lastRedraws = redraws;
        lastRowChanges = rowChanges;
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
    std::printf("redraws: %d in %d s (%.1f/s), live messages (those that come together drawn once) and the"
                " 15-second tick\n",
                redraws, seconds, redraws / double(seconds));
    std::printf("UI thread processor time: %.0f ms in %d s (%.0f %% of a core), messages and frames together\n",
                cpuMs, seconds, cpuMs / (seconds * 10.0));
    std::printf("UI thread processor time per frame: median %.3f ms  p99 %.3f  max %.3f  over 16 ms: %ld\n",
                percentile(frameCpuMs, 0.5), percentile(frameCpuMs, 0.99), percentile(frameCpuMs, 1.0),
                long(std::count_if(frameCpuMs.begin(), frameCpuMs.end(), [](double ms) { return ms > 16.0; })));
    const auto collectedMs = [&](const BusyFrame& frame) {
        double ms = 0;
        for (const Collection& c : collections)
            if (c.endNs && c.startNs < frame.endNs && c.endNs > frame.startNs)
                ms += (std::min(c.endNs, frame.endNs) - std::max(c.startNs, frame.startNs)) / 1e6;
        return ms;
    };
    const auto printFrame = [&](const BusyFrame& frame) {
        std::printf("  at %6.2f s: %5.1f ms (user %.1f, kernel %.1f, %ld faults) = events %.1f + polish %.1f"
                    " + sync %.1f + render %.1f; %d redraws, %d row changes%s\n",
                    frame.atS, frame.cpuMs, frame.userMs, frame.systemMs, frame.faults, frame.eventsMs,
                    frame.polishMs, frame.syncMs, frame.renderMs, frame.redraws, frame.rowChanges,
                    timeCollections ? QByteArray(", collection " + QByteArray::number(collectedMs(frame), 'f', 1)
                                                 + " ms").constData()
                                    : "");
    };
    std::printf("the stream's first frames, UI-thread time:\n");
    for (std::size_t i = 0; i < std::min<std::size_t>(frames.size(), 8); ++i)
        printFrame(frames[i]);
    std::vector<BusyFrame> busiest = frames;
    std::sort(busiest.begin(), busiest.end(), [](const BusyFrame& a, const BusyFrame& b) { return a.cpuMs > b.cpuMs; });
    busiest.resize(std::min<std::size_t>(busiest.size(), 8));
    std::printf("the busiest frames, UI-thread time:\n");
    for (const BusyFrame& frame : busiest)
        printFrame(frame);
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
    // The figures, one line each.
    std::vector<double> redrawPolishMs;
    int mostRedraws = 0;
    for (const BusyFrame& frame : frames) {
        mostRedraws = std::max(mostRedraws, frame.redraws);
        if (frame.redraws > 0)
            redrawPolishMs.push_back(frame.polishMs);
    }
    const long overBudget =
        long(std::count_if(frameCpuMs.begin(), frameCpuMs.end(), [](double ms) { return ms > 16.0; }));
    std::printf("GOAL no frame over 16 ms of UI-thread time: %s (max %.2f ms, %ld of %d frames over)\n",
                overBudget == 0 ? "met" : "NOT met", percentile(frameCpuMs, 1.0), overBudget, int(frameCpuMs.size()));
    std::printf("FRAMES UI-thread time per frame median %.3f ms  p99 %.3f  max %.3f; intervals median %.2f ms  p99"
                " %.2f  max %.2f  over 16.7 ms: %ld\n",
                percentile(frameCpuMs, 0.5), percentile(frameCpuMs, 0.99), percentile(frameCpuMs, 1.0),
                percentile(frameMs, 0.5), percentile(frameMs, 0.99), percentile(frameMs, 1.0),
                long(std::count_if(frameMs.begin(), frameMs.end(), [](double ms) { return ms > 16.7; })));
    std::printf("REDRAWS %d in %d s, at most %d in one frame; polish of a frame that redrew median %.2f ms  p99 %.2f"
                "  max %.2f\n",
                redraws, seconds, mostRedraws, percentile(redrawPolishMs, 0.5), percentile(redrawPolishMs, 0.99),
                percentile(redrawPolishMs, 1.0));
    std::printf("(merge and visible cost per message: bench_gauges BM_LiveCanMessage and BM_VisibleAfterMessage)\n");
    VantorelConfig::overrideForTesting(std::nullopt, std::nullopt);
    return 0;
}
