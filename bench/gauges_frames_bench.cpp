// The live gauges panel drawn offscreen while the simulator streams 50 CAN messages a second of
// 40 signals each, with frames asked for continuously: messages handled, frame intervals, the
// UI thread's own processor time per frame, and render times. Run: bench_gauges_frames [seconds]
// (60 by default).

#include "live_map/sim_harness.h"
#include "live_map/task_runner.h"

#include "config.h"
#include "core/clock.h"
#include "live_map/gauges/live_gauges_panel_state.h"
#include "sim/recorded_history.h"
#include "support/qml/qml_harness.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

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

    // Each live message is one redraw (the 15-second tick adds four a minute).
    QQuickWindow* window = harness.window();
    int redraws = 0;
    QObject::connect(&panel, &LiveGaugesPanelState::changed, &panel, [&] { ++redraws; });

    // Frames are asked for continuously, as an animation would, so the interval between two
    // swaps is what one frame took, messages and all.
    std::vector<double> frameMs;
    std::vector<double> renderMs;
    QElapsedTimer sinceFrame;
    QElapsedTimer render;
    QObject::connect(window, &QQuickWindow::beforeRendering, window, [&] { render.start(); }, Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::afterRendering, window,
                     [&] { renderMs.push_back(render.nsecsElapsed() / 1e6); }, Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        if (sinceFrame.isValid())
            frameMs.push_back(sinceFrame.nsecsElapsed() / 1e6);
        sinceFrame.start();
    }, Qt::DirectConnection);
    // On the UI thread: what it spent of its own processor time from one frame to the next,
    // which the machine's other work does not stretch.
    std::vector<double> frameCpuMs;
    qint64 lastCpu = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        const qint64 cpu = threadCpuNs();
        if (lastCpu)
            frameCpuMs.push_back((cpu - lastCpu) / 1e6);
        lastCpu = cpu;
        window->update();
    }, Qt::QueuedConnection);

    const qint64 cpuStart = threadCpuNs();
    sim.control().setCanRate(assetId, 50, 40);
    window->update();
    QTimer end;
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, &app, &QCoreApplication::quit);
    end.start(seconds * 1000);
    app.exec();
    sim.control().setCanRate(assetId, 0);
    const double cpuMs = (threadCpuNs() - cpuStart) / 1e6;
    QObject::disconnect(window, nullptr, nullptr, nullptr);

    std::printf("panel: %d readings available, %d tiles, %d compact cells\n", int(panel.gauges().available().size()),
                int(panel.tiles().size()), int(panel.compactReadings().size()));
    std::printf("messages redrawn: %d in %d s (%.1f/s)\n", redraws, seconds, redraws / double(seconds));
    std::printf("UI thread processor time: %.0f ms in %d s (%.0f %% of a core), messages and frames together\n",
                cpuMs, seconds, cpuMs / (seconds * 10.0));
    std::printf("UI thread processor time per frame: median %.3f ms  p99 %.3f  max %.3f  over 16 ms: %ld\n",
                percentile(frameCpuMs, 0.5), percentile(frameCpuMs, 0.99), percentile(frameCpuMs, 1.0),
                long(std::count_if(frameCpuMs.begin(), frameCpuMs.end(), [](double ms) { return ms > 16.0; })));
    std::printf("frames: %d (%.1f/s)  interval median %.2f ms  p95 %.2f  p99 %.2f  max %.2f  over 16.7 ms: %ld\n",
                int(frameMs.size()), frameMs.size() / double(seconds), percentile(frameMs, 0.5),
                percentile(frameMs, 0.95), percentile(frameMs, 0.99), percentile(frameMs, 1.0),
                long(std::count_if(frameMs.begin(), frameMs.end(), [](double ms) { return ms > 16.7; })));
    std::printf("render: median %.2f ms  p99 %.2f  max %.2f\n", percentile(renderMs, 0.5), percentile(renderMs, 0.99),
                percentile(renderMs, 1.0));
    VantorelConfig::overrideForTesting(std::nullopt, std::nullopt);
    return 0;
}
