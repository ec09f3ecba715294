// One live status message on an online pre-start: the frame reaches the controller over its live
// socket, and the status screen and the banner over the app read their new lines from it. The
// controller is prepared once against the simulator; each iteration moves the asset between
// "Turn the ignition on" and "Ready to use", so every message changes what both show.

#include "../tests/prestart_live_screens/online_status_rig.h"

#include "prestart_screens/current/current_prestart_banner.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace vantorel {

namespace {

void liveStatusMessage(benchmark::State& state)
{
    testing::SimulatorFixture sim;
    sim.useAsAppPlatform();
    testing::OnlineStatusRig rig(sim);
    rig.prepare();
    auto screen = rig.screen();
    CurrentPrestartBannerState banner;
    CurrentPrestartFacts facts;
    facts.current = OnlinePrestartCurrentSession{};
    facts.current->assetId = testing::statusAssetId;
    facts.current->assetName = QStringLiteral("Excavator 7601");
    facts.current->assetReference = QStringLiteral("EX-7601");
    facts.connected = true;
    facts.stale = false;

    bool ready = false;
    for (auto _ : state) {
        ready = !ready;
        rig.feed(Json{{"status", ready ? "READY_TO_USE" : "ENABLED_IGNITION_OFF"}, {"can_sign_out", ready}});
        QCoreApplication::processEvents();
        const QString title = screen->statusTitle();
        if (title != (ready ? QStringLiteral("Ready to use") : QStringLiteral("Turn the ignition on")))
            throw std::logic_error("The status screen did not follow the live message.");
        facts.state = rig.controller->state();
        facts.canSignOut = ready;
        banner.setFacts(facts);
        benchmark::DoNotOptimize(screen->statusMessage());
        benchmark::DoNotOptimize(screen->signOutAction());
        benchmark::DoNotOptimize(banner.statusLine());
        benchmark::DoNotOptimize(banner.signOutEnabled());
    }
}

} // namespace

} // namespace vantorel

BENCHMARK(vantorel::liveStatusMessage)->Unit(benchmark::kMillisecond);
