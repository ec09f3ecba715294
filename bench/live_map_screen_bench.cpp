// The live map screen's part of a stream message that moves a tenth of a fleet of 1,000, 10,000
// and 100,000 assets: from the message to the next frame's marker and cluster inputs. Measured
// is what the screen does on the UI thread: the assets that pass its filters (kept per revision
// and filter change) and the marker layer's inputs (only the changed records written again), and
// then the map taking them; each step alone, then the screen's whole, then all of it with the
// controller's merge (messageToMarkerInputs, the goal's figure). Then the fleet panel's tree
// scope after the same message, with a client's node chosen in the tree. Then a keystroke in
// the panel's search. Last, one blink phase change with the panel's list shown.

#include "live_fleet_fixture.h"
#include "live_map/canvas/map_view.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/live_map_update.h"
#include "live_map/client/live_map_controller.h"
#include "live_map/fleet/map_fleet_tree.h"
#include "live_map/fleet_panel/fleet_panel_state.h"
#include "live_map/screen/live_map_marker_inputs.h"
#include "live_map/screen/live_map_screen_state.h"
#include "navigation/frame_source.h"

#include <QFile>
#include <QGuiApplication>
#include <QSignalBlocker>

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <memory>

namespace vantorel {

namespace {

/// The timed part of one iteration, for an exact instruction count under
/// `valgrind --tool=callgrind --collect-atstart=no` (nothing happens outside valgrind).
struct Counted
{
    Counted() { CALLGRIND_TOGGLE_COLLECT; }
    ~Counted() { CALLGRIND_TOGGLE_COLLECT; }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
};

/// A shown live map screen over a decoded fleet of `count` assets, stream open.
struct LiveScreen
{
    FakeClock clock;
    PostFrameCallbacks frames;
    std::unique_ptr<ReadyClient> client;
    std::unique_ptr<LiveMapScreenState> screen;
    int round = 0;

    explicit LiveScreen(int count)
        : client(std::make_unique<ReadyClient>(LiveMapApi::decodeFleet(fleetReply(count))))
    {
        LiveMapScreenInputs inputs;
        inputs.origin = QUrl(QStringLiteral("https://platform.test"));
        LiveMapScreenServices services;
        services.clock = &clock;
        services.frames = &frames;
        services.client = client.get();
        screen = std::make_unique<LiveMapScreenState>(std::move(inputs), services);
        screen->start();
        screen->setTickerEnabled(true);
        while (!client->socket || screen->data().assetCount() < count)
            QCoreApplication::processEvents();
    }

    /// The next message, a notification window later, read ahead as the socket reads it off
    /// the UI thread.
    LiveFleetMessage next(int count)
    {
        clock.advance(std::chrono::milliseconds(130));
        return streamMessageReadOffThread(count, ++round, client->socket->fleetIndex());
    }
    /// Hands a message read ahead to the UI thread: the controller merges it and, when `heard`,
    /// tells the screen. Unheard, the screen's own build (which asks for the candidates) does not
    /// take them before the timed read.
    void deliver(LiveFleetMessage message, bool heard = true)
    {
        const QSignalBlocker quiet(heard ? nullptr : &screen->data());
        client->socket->send(std::move(message));
    }
    void merge(int count, bool heard = false) { deliver(next(count), heard); }
};

// With `settled`, the controller merges the message's records before timing (the merge it
// defers until a view reads the fleet, which bench_live_map times), so only the panel's own
// part is timed.
void candidatesAfter(benchmark::State& state, bool settled)
{
    const int count = int(state.range(0));
    LiveScreen live(count);
    // Built once first, as the shown map has: each record's first read and the first sort are
    // the fleet's arrival, not a message's.
    live.screen->filteredCandidates();
    for (auto _ : state) {
        state.PauseTiming();
        live.merge(count);
        if (settled)
            benchmark::DoNotOptimize(live.screen->data().assets());
        state.ResumeTiming();
        const Counted counted;
        benchmark::DoNotOptimize(live.screen->filteredCandidates());
    }
}

void candidatesAfterMessage(benchmark::State& state)
{
    candidatesAfter(state, false);
}

void candidatesAfterSettledMessage(benchmark::State& state)
{
    candidatesAfter(state, true);
}

void markerInputsAfterMessage(benchmark::State& state)
{
    const int count = int(state.range(0));
    LiveScreen live(count);
    LiveMapMarkerInputs markers;
    markers.update(live.screen->filteredCandidates());
    qint64 written = 0;
    qint64 messages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        live.merge(count);
        const QList<LiveMapAsset>& shown = live.screen->filteredCandidates();
        state.ResumeTiming();
        {
            const Counted counted;
            benchmark::DoNotOptimize(markers.update(shown));
        }
        written += markers.lastWritten();
        ++messages;
    }
    // Machine-independent: the markers written per message (the moved tenth, not the fleet).
    state.counters["markers_written_per_message"] = double(written) / double(std::max<qint64>(1, messages));
}

/// The screen with a map of a large window that has taken the fleet's markers once.
struct ScreenWithMap
{
    LiveScreen live;
    LiveMapMarkerInputs markers;
    MapView map;

    explicit ScreenWithMap(int count)
        : live(count)
    {
        map.setSize(QSizeF(1600, 1000));
        map.moveTo(-27.47, 153.02, 10);
        updateMarkers();
        map.setMarkerAssets(markers.assets(), {});
    }
    /// As the canvas link takes the screen's candidates: with the rows their build changed.
    bool updateMarkers() { return live.screen->updateMarkerInputs(markers, false); }
};

void mapTakesMarkerInputs(benchmark::State& state)
{
    const int count = int(state.range(0));
    ScreenWithMap s(count);
    for (auto _ : state) {
        state.PauseTiming();
        s.live.merge(count);
        s.updateMarkers();
        state.ResumeTiming();
        const Counted counted;
        s.markers.handTo(s.map, {}, false);
    }
}

void wholeScreenPart(benchmark::State& state)
{
    const int count = int(state.range(0));
    ScreenWithMap s(count);
    for (auto _ : state) {
        state.PauseTiming();
        s.live.merge(count);
        state.ResumeTiming();
        const Counted counted;
        if (s.updateMarkers())
            s.markers.handTo(s.map, {}, false);
    }
}

// The whole of the UI thread's part, as the goal counts it: the message delivered (the controller's
// merge and the screen's reaction to its change), the candidates, the marker inputs and the map
// taking them. Reading the frame is the socket's, off the UI thread; laying out the markers and
// clusters from these inputs is the frame's.
void messageToMarkerInputs(benchmark::State& state)
{
    const int count = int(state.range(0));
    ScreenWithMap s(count);
    for (auto _ : state) {
        state.PauseTiming();
        LiveFleetMessage message = s.live.next(count);
        state.ResumeTiming();
        const Counted counted;
        s.live.deliver(std::move(message));
        if (s.updateMarkers())
            s.markers.handTo(s.map, {}, false);
    }
    state.SetLabel("UI thread: merge, screen, candidates, marker inputs, map");
}

// The candidates and the panel's tree scope over them, once per message: the panel does not
// redraw during the merge, so the first scope of the new candidates is the one timed; the
// controller's deferred merge is done before, as in candidatesAfterSettledMessage.
void treeScopeAfterMessage(benchmark::State& state)
{
    const int count = int(state.range(0));
    LiveScreen live(count);
    FleetPanelState panel;
    panel.setScreen(live.screen.get());
    panel.setFleetTree(true);
    const MapFleetTree tree(live.screen->filteredCandidates(), {});
    const QString key = tree.roots().first()->key();
    panel.setTreeScope(key, QStringLiteral("Client"));
    std::size_t scoped = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            const QSignalBlocker quiet(live.screen.get());
            live.merge(count);
        }
        benchmark::DoNotOptimize(live.screen->data().assets());
        state.ResumeTiming();
        const Counted counted;
        scoped = std::size_t(panel.inTreeScope(live.screen->filteredCandidates()).size());
        benchmark::DoNotOptimize(scoped);
    }
    state.counters["assets_in_scope"] = double(scoped);
}

// One keystroke in the panel's search on the screen, one more letter each time and back to the
// first after the last, as the fleet's search text is typed: a longer search looks only at the
// assets the shorter one kept or that changed since.
void candidatesOnKeystroke(benchmark::State& state)
{
    const int count = int(state.range(0));
    LiveScreen live(count);
    const QString search = QStringLiteral("hlc-777");
    // The first keystroke builds each record's search text, which later keystrokes reuse.
    live.screen->setSearchText(search);
    live.screen->filteredCandidates();
    qsizetype round = 0;
    // Timed with the text's change: the screen builds its candidates as it tells its views.
    for (auto _ : state) {
        const Counted counted;
        live.screen->setSearchText(search.left(1 + round++ % search.size()));
        benchmark::DoNotOptimize(live.screen->filteredCandidates());
    }
}

// One blink phase change with the fleet panel's list shown: the screen's timer flips the phase,
// the map's link and the panel take it. Steady, the panel knows its flashing rows; after a
// message it finds them again. The UI-thread time of the change alone is timed.
void blinkPhase(benchmark::State& state, bool afterMessage)
{
    using namespace std::chrono_literals;
    const int count = int(state.range(0));
    LiveScreen live(count);
    FleetPanelState panel;
    panel.setScreen(live.screen.get());
    // The blink timer starts a few milliseconds off the 15 s age tick, so that only a phase
    // change lands in the timed millisecond.
    live.screen->setBlinkWanted(false);
    live.clock.advance(7ms);
    live.screen->setBlinkWanted(true);
    QCoreApplication::processEvents();
    if (!live.screen->runningTimers().contains(QStringLiteral("blink"))) {
        state.SkipWithError("nothing flashes");
        return;
    }
    live.clock.advance(LiveMapScreenState::blinkInterval - 1ms);
    qint64 flips = 0;
    int rebuilds = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&panel, &FleetPanelState::changed, [&rebuilds] { ++rebuilds; });
    for (auto _ : state) {
        const bool before = live.screen->blinkOn();
        const int rebuildsBefore = rebuilds;
        {
            const Counted counted;
            live.clock.advance(1ms);
        }
        state.PauseTiming();
        flips += live.screen->blinkOn() != before && rebuilds == rebuildsBefore ? 1 : 0;
        if (afterMessage) {
            live.clock.advance(LiveMapScreenState::blinkInterval - 131ms);
            live.merge(count, true); // 130 ms on
        } else {
            live.clock.advance(LiveMapScreenState::blinkInterval - 1ms);
        }
        state.ResumeTiming();
    }
    QObject::disconnect(counting);
    // 1 when every timed millisecond held exactly a phase change and no panel rebuild.
    state.counters["clean_phase_changes"] = double(flips) / double(std::max<qint64>(1, state.iterations()));
    state.counters["list_rows"] = double(panel.rows()->rowCount());
}

void blinkPhaseChange(benchmark::State& state)
{
    blinkPhase(state, false);
}

void blinkPhaseChangeAfterMessage(benchmark::State& state)
{
    blinkPhase(state, true);
}

} // namespace

BENCHMARK(candidatesAfterMessage)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(candidatesAfterSettledMessage)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(markerInputsAfterMessage)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
// Their timed part is a fraction of a millisecond beside the message made untimed for each
// iteration: the default half second of it would take minutes.
BENCHMARK(mapTakesMarkerInputs)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(0.05);
BENCHMARK(wholeScreenPart)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(0.05);
BENCHMARK(messageToMarkerInputs)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(treeScopeAfterMessage)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(candidatesOnKeystroke)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
// A fixed count: the untimed part (the clock between phases, a message and the panel's build
// after it) is far longer than the timed one.
BENCHMARK(blinkPhaseChange)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK(blinkPhaseChangeAfterMessage)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

} // namespace vantorel

namespace {

QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readLine().split(' ').mid(0, 3).join(' ') : QByteArray("unknown");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::printf("load average before: %s\n", loadAverage().constData());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("load average after: %s\n", loadAverage().constData());
    return 0;
}
