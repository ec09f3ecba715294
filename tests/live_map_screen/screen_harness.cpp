/*
 * Builds a live map screen on fakes and gives tests the steps to bring it to a known point. The
 * constructor fills the client and the inputs but makes no screen, so a test can adjust them,
 * directly or with the free functions here, before start() builds the screen from them. After that
 * show() loads the map, and frame() and setApp() move it on. Each of these steps settles posted
 * work before returning, so a test can check state right after the call. Counters and lists in the
 * harness record what the screen asked of its surroundings.
 */
#include "screen_harness.h"

#include "live_map/client/live_map_controller.h"
#include "live_map/task_runner.h"
#include "live_map/tools/native_map_tools.h"
#include "support/settle_posted_work.h"

#include <QDateTime>
#include <QTest>

namespace vantorel::testing {

// Replaces the client's JSON reader. The names are captured by value, because the reader runs
// later, when the caller's list may be gone.
void grant(ScreenHarness& h, const QStringList& capabilities)
{
    h.client.jsonReader = [capabilities](const QString& path, const LiveMapQueryItems&) {
        Json granted = Json::object();
        for (const QString& name : capabilities)
            granted[name.toStdString()] = true;
        if (path == QLatin1String(NativeMapTools::contextPath))
            return Json{{"capabilities", granted}};
        // Any other path gets an empty object and not an error, so unrelated requests still
        // succeed.
        return Json::object();
    };
}

// Call it before start(), which builds the screen from these inputs. The asset reader keeps a
// reference to the harness and takes the time at each call, so a later read is stamped with the
// clock as it then stands.
void focusOnAssetOne(ScreenHarness& h)
{
    h.inputs.focusedAsset = MapFavouriteRef(QStringLiteral("1"), QStringLiteral("5"));
    h.client.assetReader = [&h](const MapFavouriteRef& ref) { return screenAsset(ref.assetId(), h.clock.nowMs()); };
    h.client.standingBootstrap =
        screenBootstrap(false, {{QStringLiteral("5"), QStringLiteral("Five")}}, QStringLiteral("5"));
    h.client.standingFleet = QList<LiveMapAsset>{screenAsset(QStringLiteral("1"), h.clock.nowMs()),
                                                 screenAsset(QStringLiteral("2"), h.clock.nowMs(), -27.5, 153.1)};
}

// Replaces the standing fleet. The first three differ by 0.01 degrees of latitude; the fourth is
// more than 600 km from them.
void fleetOfFour(ScreenHarness& h)
{
    const qint64 now = h.clock.nowMs();
    h.client.standingFleet =
        QList<LiveMapAsset>{screenAsset("1", now, -27.40, 153.0), screenAsset("2", now, -27.41, 153.0),
                            screenAsset("3", now, -27.42, 153.0), screenAsset("4", now, -33.0, 151.0)};
}

LiveMapAsset screenAsset(const QString& id, qint64 receivedMs, double latitude, double longitude, Json extra)
{
    const QString received = QDateTime::fromMSecsSinceEpoch(receivedMs, Qt::UTC).toString(Qt::ISODateWithMs);
    Json data{
        {"name", "Asset " + id.toStdString()},
        {"status", "active"},
        {"client_id", "5"},
        {"location", {{"latitude", latitude}, {"longitude", longitude}, {"receive_time", received.toStdString()}}}};
    // Members of `extra` replace whole top-level members: an extra "location" drops the default
    // coordinates and receive time and does not merge with them.
    for (auto& [key, value] : extra.items())
        data[key] = value;
    return LiveMapAsset::fromJson(id, data);
}

LiveMapBootstrap screenBootstrap(bool superuser, QList<LiveMapClient> clients, std::optional<QString> selected,
                                 std::optional<QString> googleKey)
{
    LiveMapBootstrap bootstrap;
    bootstrap.mapboxToken = QStringLiteral("pk.test");
    bootstrap.csrf = QString(32, u'a');
    bootstrap.isSuperuser = superuser;
    bootstrap.clients = std::move(clients);
    bootstrap.selectedClientId = std::move(selected);
    bootstrap.googleMapsKey = std::move(googleKey);
    return bootstrap;
}

// The callbacks capture this harness and the inputs point at its store, so the harness has to stay
// where it was built and outlive the screen.
ScreenHarness::ScreenHarness()
{
    afterFrame.setFrameSource(&frames);
    client.standingBootstrap = screenBootstrap();
    client.standingFleet = QList<LiveMapAsset>{screenAsset(QStringLiteral("1"), clock.nowMs()),
                                               screenAsset(QStringLiteral("2"), clock.nowMs(), -27.5, 153.1)};
    inputs.origin = QUrl(QStringLiteral("https://platform.test/"));
    inputs.closeApi = [this] { ++apiCloses; };
    inputs.onSessionExpired = [this] { ++sessionExpiredCalls; };
    inputs.viewStore = &store;
    inputs.resolveAccount = [this]() -> QCoro::Task<MapViewScope> {
        // A copy: g++ 12 moves from a member named in co_return.
        MapViewScope scope = account;
        co_return scope;
    };
    // Each fetch is counted and answered with one stretch of two points, whatever asset or period
    // is asked for.
    inputs.fetchTrail = [this](LiveMapAsset, qint64, qint64) -> QCoro::Task<QList<QList<GeoPoint>>> {
        ++trailFetches;
        co_return QList<QList<GeoPoint>>{{GeoPoint{-27.4, 153.0}, GeoPoint{-27.41, 153.01}}};
    };
    NativeWorkspaceTabScope scope;
    scope.onMapRequest = std::make_shared<const std::function<void(const NativeMapTabRequest&)>>(
        [this](const NativeMapTabRequest& request) { publishedRequests.append(request); });
    scope.onBackAction = std::make_shared<const std::function<void(const std::optional<NativeWorkspaceBackAction>&)>>(
        [this](const std::optional<NativeWorkspaceBackAction>& action) { backActions.append(action); });
    // Copied into a const shared object only once both callbacks are set, since it cannot be
    // changed afterwards.
    tabScope = std::make_shared<const NativeWorkspaceTabScope>(scope);
}

// A failed QVERIFY in these helpers returns from the helper alone; the test that called it goes
// on.
void ScreenHarness::start()
{
    screen = std::make_unique<LiveMapScreenState>(
        inputs, LiveMapScreenServices{&clock, &lifecycle, &afterFrame, &keepAwake, &client});
    screen->setTabScope(tabScope);
    screen->start();
    QVERIFY(waitUntil([this] { return !screen->view().loadingPreferences; }));
    settlePostedWork();
}

// Needs start() first. The bootstrap has to be ready before the view is applied, and the frame at
// the end lets callbacks waiting for one run.
void ScreenHarness::show()
{
    screen->setTickerEnabled(true);
    QVERIFY(waitUntil([this] { return screen->data().preparedBootstrap() && !screen->data().loading(); }));
    QVERIFY(waitUntil([this] { return !screen->view().applyingView; }));
    settlePostedWork();
    frame();
}

void ScreenHarness::frame()
{
    // Callbacks run by the frame may post more work, so the settling comes after it.
    frames.deliverFrame();
    settlePostedWork();
}

void ScreenHarness::remember(const MapViewPreferences& view)
{
    run(store.saveRemembered(account, view));
}

std::optional<MapViewPreferences> ScreenHarness::remembered()
{
    return run(store.load(account)).remembered();
}

void ScreenHarness::setApp(Qt::ApplicationState state, bool shown, bool minimised)
{
    lifecycleSource.setInputs(LifecycleInputs{state, shown, minimised});
    settlePostedWork();
}

// Starts from the complete default document, so the parser finds the members a test leaves out. A
// nested member given here replaces the default one whole.
MapViewPreferences viewWith(const OrderedJson& members)
{
    OrderedJson json = MapViewPreferences().toJson();
    for (auto it = members.begin(); it != members.end(); ++it)
        json[it.key()] = it.value();
    return MapViewPreferences::fromJson(json);
}

} // namespace vantorel::testing
