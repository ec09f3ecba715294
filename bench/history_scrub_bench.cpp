// The history screen, offscreen at 1280 × 800, over the long-history asset's last 92 days from
// the simulator: the replay dragged across the whole span (one seek a frame, 600 frames) and
// played at 300 times (the replay's clock moved one frame's time a frame, 600 frames). Each
// frame's time runs from the move to the frame on screen; frames are asked for one after the
// other, so they show what a tick costs, marker, inspector and all.

#include "history_screen_bench.h"
#include "map_frame_timing.h"
#include "support/qml/qml_harness.h"

#include "live_map/history/asset_history_screen.h"
#include "live_map/history/history_replay_link.h"
#include "live_map/history/history_screen_replay.h"
#include "live_map/history/native_history_workspace.h"
#include "live_map/history_replay/history_replay_controller.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>

#include <chrono>
#include <cstdio>
#include <vector>

namespace vantorel {
namespace {

using namespace testing;

/// The frame times, then on a line of their own the UI thread's processor time of each frame,
/// which a busy machine changes far less.
void printFrames(const char* what, const std::vector<double>& frames, const std::vector<double>& uiThread)
{
    std::printf("%s: ", what);
    bench::printFrameTimes(frames);
    std::printf("\n%s, UI thread processor time: ", what);
    bench::printFrameTimes(uiThread);
    std::printf("\n");
}

int run()
{
    SimulatorFixture sim;
    sim.useAsAppPlatform();
    HistoryHarness h(sim);
    NativeHistoryTabRequest::Options options;
    // The data point view follows the replay; the gauges view's merge up to the replay time is
    // another matter.
    options.initialPanel = HistoryPanelType::DataPoint;
    const QDateTime end = QDateTime::fromMSecsSinceEpoch(h.clock.nowMs(), brisbane);
    options.initialWindow = NativeHistoryTabRequest::Window{end.addDays(-92).addSecs(60), end};
    NativeHistoryWorkspace workspace(bench::historyTab(sim, h, options));
    QmlHarness harness(QSize(1280, 800));
    QElapsedTimer loading;
    loading.start();
    if (!harness.load(QUrl(QStringLiteral("qrc:/Vantorel/LiveMapHistory/AssetHistoryScreen.qml")),
                      {{"workspace", QVariant::fromValue<QObject*>(&workspace)}})) {
        std::fprintf(stderr, "the screen did not load\n");
        return 1;
    }
    AssetHistoryScreenState& screen = *workspace.screen();
    auto* link = harness.root()->findChild<HistoryReplayLink*>();
    if (!waitUntil([&] { return screen.loaded() && link && link->replay() && link->replay()->controller(); },
                   120000)) {
        std::fprintf(stderr, "the history did not load: %s\n", qPrintable(screen.errorText()));
        return 1;
    }
    h.frame();
    if (!harness.waitForFrame())
        return 1;
    std::printf("92 days: %d records, loaded and drawn in %lld ms\n", screen.recordCount(),
                qlonglong(loading.elapsed()));
    HistoryReplayController& replay = *link->replay()->controller();
    QQuickWindow& window = *harness.window();

    // Dragged across the span, there and back.
    std::vector<double> dragThread;
    const std::vector<double> drag = bench::timedFrames(
        window,
        [&](int frame) {
            const double t = double(frame % 300) / 299;
            replay.seekProgress(frame < 300 ? t : 1 - t);
            window.update();
        },
        &dragThread);
    printFrames("drag across 92 days", drag, dragThread);

    replay.seekProgress(0.2);
    replay.setSpeed(300);
    replay.play();
    std::vector<double> playThread;
    const std::vector<double> play = bench::timedFrames(
        window,
        [&](int) {
            h.clock.advance(std::chrono::milliseconds(17));
            h.frame();
            window.update();
        },
        &playThread);
    printFrames("play at 300x", play, playThread);
    std::printf("played to %.1f %% of the span, %s\n", replay.progress() * 100,
                replay.isPlaying() ? "still playing" : "stopped");
    return 0;
}

} // namespace
} // namespace vantorel

int main(int argc, char** argv)
{
    return vantorel::bench::runOffscreen(argc, argv, vantorel::run);
}
