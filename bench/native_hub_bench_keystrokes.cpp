// One keystroke in the client picker's search and in the account search, to the rows the view
// shows: the key, the wait after the last key run out on the virtual clock, the platform's
// answer from the simulator over its socket, and the rows made from it.
#include "native_hub_bench.h"

#include "native_hub/native_notification_client_picker.h"
#include "native_hub/native_search_screen.h"
#include "sim/native_hub_ledger.h"
#include "sim/platform_simulator.h"
#include "sim/sim_control.h"

#include <benchmark/benchmark.h>

namespace vantorel::bench {

namespace {

// A picker over the first page of 2,000 clients; each key narrows or widens "demo client 1".
void clientPickerKeystroke(benchmark::State& state)
{
    HubBenchSim& sim = HubBenchSim::shared();
    sim.fixture.control().run([](sim::PlatformSimulator& s) { s.nativeHub().extraNotificationClients = 2000; });
    FakeClock& clock = sim.client->clock;
    NativeNotificationClientPicker picker(clock, *sim.hub, std::nullopt, std::nullopt);
    const auto answered = [&] { return !picker.loading(); };
    if (!runUntil(&picker, &NativeNotificationClientPicker::loadingChanged, answered) || !picker.error().isEmpty()
        || picker.loadedClients().size() < 50) {
        state.SkipWithError("the picker's list did not load");
        return;
    }
    const QString texts[2] = {QStringLiteral("demo client 1"), QStringLiteral("demo client 12")};
    std::size_t turn = 0;
    qsizetype shown = 0;
    for (auto _ : state) {
        picker.setSearch(texts[turn++ % 2]);
        clock.advance(NativeNotificationClientPicker::typingDebounce);
        if (!runUntil(&picker, &NativeNotificationClientPicker::loadingChanged, answered) || !picker.error().isEmpty()) {
            state.SkipWithError("a search of the picker found no answer");
            break;
        }
        shown = picker.clientRows().size();
        benchmark::DoNotOptimize(shown);
    }
    state.counters["rows"] = double(shown);
    picker.close();
}
BENCHMARK(clientPickerKeystroke)->Unit(benchmark::kMillisecond);

QList<NativeHubLocalResult> openTabsAndViews()
{
    QList<NativeHubLocalResult> local;
    for (int n = 0; n < 300; ++n)
        local.append({n % 3 ? QStringLiteral("Live map %1").arg(n) : QStringLiteral("Tipper %1 history").arg(n),
                      n % 2 ? QStringLiteral("Saved view") : QStringLiteral("Open tab"), QStringLiteral("map"), [] {}});
    return local;
}

// The account search with 300 open tabs and saved views; each key turns "tipp" into "tipper"
// and back, and both find the device's entries and the platform's hits.
void searchKeystroke(benchmark::State& state)
{
    HubBenchSim& sim = HubBenchSim::shared();
    FakeClock& clock = sim.client->clock;
    const NativeSearchScreen::ScanOpener noScanner = []() -> QCoro::Task<std::optional<QString>> {
        co_return std::nullopt;
    };
    NativeSearchScreen screen(clock, {sim.hub.get(), openTabsAndViews()}, noScanner);
    const auto answered = [&] { return !screen.loading(); };
    const QString texts[2] = {QStringLiteral("tipp"), QStringLiteral("tipper")};
    std::size_t turn = 0;
    qsizetype shown = 0;
    for (auto _ : state) {
        screen.edit(texts[turn++ % 2]);
        clock.advance(std::chrono::milliseconds(NativeSearchScreen::debounceMs));
        if (!runUntil(&screen, &NativeSearchScreen::stateChanged, answered) || !screen.error().isEmpty()
            || screen.results().isEmpty()) {
            state.SkipWithError("a search found no hits");
            break;
        }
        shown = screen.rows().size();
        benchmark::DoNotOptimize(shown);
    }
    state.counters["rows"] = double(shown);
    state.counters["hits"] = double(screen.results().size());
}
BENCHMARK(searchKeystroke)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace vantorel::bench
