#pragma once

// The running app the live road classes drive: the boot screen over the wiring against the
// platform simulator, the sign-in page filled as the dispatcher, the current pre-start's route
// observer placed on the engine, and the asset lookup after the home's first refresh. Each class
// adds what it shows over the app and lets it go at its points in stop().

#include "e2e/boot_app_run.h"
#include "e2e/prestart_road_pages.h"
#include "navigation/current_prestart_route_observer.h"
#include "prestart/cache/asset_cache.h"
#include "support/sim/simulator_fixture.h"

#include <functional>
#include <memory>
#include <optional>

namespace vantorel::testing {

struct LiveRoadApp
{
    /// What a class adds as the root would: `beforeRun` once the host is made, `overApp` once the
    /// route observer is placed (empty, or what it could not make).
    struct Additions
    {
        std::function<void()> beforeRun;
        std::function<QString()> overApp;
    };

    /// Where a class lets go of what it added, around the fixture's own clean-up order (a boot
    /// screen freed under a running round crashes).
    struct Releases
    {
        /// Once the sign-in page is no longer filled.
        std::function<void()> first;
        /// Once every page above the boot screen is closed.
        std::function<void()> closed;
        /// Once the sync has ended, before the run stops.
        std::function<void()> beforeStop;
        /// Once the stopped run is gone, before the host closes.
        std::function<void()> beforeClose;
    };

    /// Signed in with the home's first refresh done and every page closed again; empty, or what
    /// went wrong.
    QString start(const Additions& additions = {});
    /// Call from cleanupTestCase: its waits fail the test.
    void stop(const Releases& releases = {});

    QObject* openHome() { return PrestartRoadHome{run}.open(); }
    bool closeEverything() { return PrestartRoadHome{run}.closeEverything(); }

    std::unique_ptr<SimulatorFixture> sim;
    BootAppHost host;
    AppRun run;
    std::unique_ptr<CurrentPrestartRouteObserver> routeObserver;
    std::unique_ptr<BootScreenState> stopped;
    /// The first asset that needs release, and the first a device may pre-start offline.
    std::optional<CachedAsset> asset;
    std::optional<CachedAsset> offline;
    qint64 person = 0;
    PrestartRoadSignIn signIn;
};

} // namespace vantorel::testing
