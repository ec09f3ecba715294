#include "live_road_app.h"

#include "auth/test_support.h"
#include "boot/boot_screen_state.h"
#include "config.h"
#include "prestart/api/current_prestart_session.h"

#include <QAbstractItemModel>
#include <QTemporaryDir>
#include <QTest>

#include <list>

namespace vantorel::testing {

namespace {

// Each start has its folders of its own, kept to the end of the binary as the web profile may
// still write there after the host closes.
QTemporaryDir& liveRoadEnvironmentRoot()
{
    static std::list<QTemporaryDir> roots;
    return roots.emplace_back();
}

} // namespace

QString LiveRoadApp::start(const Additions& additions)
{
    PrestartPageWarnings::install();
    QTemporaryDir& root = liveRoadEnvironmentRoot();
    if (!root.isValid())
        return QStringLiteral("no folder for the app");
    prepareBootApp(root.path(), sim);
    registerPrestartRoadQml();
    host.make();
    signIn.start(host, QStringLiteral("dispatch"), QStringLiteral("demo-dispatch-pass"));
    run.pushesOnShownStack = true;
    if (additions.beforeRun)
        additions.beforeRun();
    if (const QString failure = run.start(host); !failure.isEmpty())
        return failure;
    routeObserver = std::make_unique<CurrentPrestartRouteObserver>(run.routes.get());
    CurrentPrestartStatusScope::place(*host.engine, *routeObserver);
    if (additions.overApp)
        if (const QString failure = additions.overApp(); !failure.isEmpty())
            return failure;

    BootScreenState& boot = *run.state;
    if (!QTest::qWaitFor([&boot] { return boot.view() == BootView::welcome; }, 20000))
        return QStringLiteral("the boot screen never welcomed");
    boot.activateCard();
    if (!QTest::qWaitFor([&boot] { return boot.signedIn() && boot.webSessionReady() && boot.startupTabsSettled(); },
                         60000))
        return QStringLiteral("the sign-in did not settle");
    person = sim->account(QStringLiteral("dispatch")).websiteUserId;
    // The home's first refresh sets the device up and fills it for the person.
    QObject* home = openHome();
    if (!home)
        return QStringLiteral("the pre-start home did not open");
    QAbstractItemModel* tiles = home->property("assets").value<QAbstractItemModel*>();
    if (!QTest::qWaitFor([&] { return tiles->rowCount() > 0 && !home->property("syncing").toBool(); }, 60000))
        return QStringLiteral("the home's first refresh listed no assets");
    const BootScreenState::OfflineStores stores = finish(boot.offlineStores());
    for (const CachedAsset& listed : finish(stores.cache->searchAssets(QString())))
        if (!listed.offlineEligible && !asset)
            asset = listed;
        else if (listed.offlineEligible && !offline)
            offline = listed;
    if (!asset)
        return QStringLiteral("the simulator lists no asset that needs release");
    // The sync told the device that the platform serves live pre-starts: the home opened from
    // now on is given the online client.
    if (!closeEverything())
        return QStringLiteral("the home did not close");
    return QString();
}

void LiveRoadApp::stop(const Releases& releases)
{
    signIn.stop();
    if (releases.first)
        releases.first();
    if (run.state) {
        closeEverything();
        if (releases.closed)
            releases.closed();
        QTRY_VERIFY_WITH_TIMEOUT(!run.state->syncRunning(), 60000);
        if (releases.beforeStop)
            releases.beforeStop();
        stopped = stopPrestartRoadRun(run);
        // A stopped run's boot screen goes only once every round it started has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!stopped->syncRunning() && !stopped->offlineRoundRunning(), 60000);
    }
    settle();
    stopped.reset();
    settle();
    if (releases.beforeClose)
        releases.beforeClose();
    if (routeObserver)
        routeObserver->dispose();
    host.close();
    routeObserver.reset();
    sim.reset();
    VantorelConfig::overrideForTesting(std::nullopt);
    PrestartPageWarnings::uninstall();
}

} // namespace vantorel::testing
