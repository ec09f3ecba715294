/*
 * Checks favourites end to end: two devices of one account, each with its own folder, engine and
 * store, exchange them through the platform simulator. A change goes into one device's store, its
 * engine sends it, and the other device's store loads it. The loaded references then feed a
 * favourites controller that reads the assets from the same simulator.
 */
#include "sync_tests.h"

#include "core/json.h"
#include "live_map/sim_harness.h"
#include "live_map/sync/map_favourites_controller.h"
#include "live_map/sync/map_view_preferences_store.h"
#include "live_map/sync/native_preferences_sync.h"
#include "live_map/task_runner.h"
#include "sim/platform_simulator.h"
#include "support/map_favourite_keys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace vantorel {
namespace {

using testing::run;
using testing::SimClient;
using testing::SimulatorFixture;

// One signed-in device of the admin account: its own session, folder, engine and map view store.
struct FavouritesDevice
{
    // Members are built in the order they are declared, so the scope is ready when the engine
    // reads its origin and user id. The callbacks capture this, so a device must not be copied or
    // moved.
    explicit FavouritesDevice(SimulatorFixture& fixture)
        : client(fixture, QStringLiteral("admin"))
        , scope(QUrl(fixture.origin()), fixture.account(QStringLiteral("admin")).websiteUserId)
        , engine(
              scope.origin(), standardNativePreferenceKinds(),
              [api = client.api.get()](QString cursor, std::optional<Json> operations) {
                  // Uses a plain pointer to the client's API, which stays valid because the client
                  // is declared before the engine and so is destroyed after it.
                  return api->nativePreferences({}, std::move(cursor), std::move(operations));
              },
              scope.websiteUserId(), [this] { return folder.path(); })
        , store([this] { return folder.path(); }, [this](const MapViewScope&) { return &engine; })
    { }

    // The map view file as this device kept it before the account had sync.
    void writeLegacyFavourites(const char* favourites)
    {
        // The origin and user id are taken from this device's scope, so the file belongs to the
        // same account that the store is asked for later.
        OrderedJson file = OrderedJson::object();
        file["version"] = 1;
        file["origin"] = scope.documentAccount().origin().toStdString();
        file["website_user_id"] = scope.websiteUserId();
        file["document"] = OrderedJson{
            {"remembered", nullptr}, {"views", OrderedJson::array()}, {"favourites", OrderedJson::parse(favourites)}};
        // Asking the store for the path keeps the file where it will look; the parent folder may
        // not exist yet, so it is created first.
        const QString path = store.filePath(scope);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(encodeJson(file));
    }

    // Declared first and so destroyed last: the engine and the store both ask for this folder's
    // path.
    QTemporaryDir folder;
    SimClient client;
    MapViewScope scope;
    NativePreferencesSync engine;
    MapViewPreferencesStore store;
};

class FavouritesOverSimulatorTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // A new simulator for each test, so no favourites are left over from an earlier one.
        m_fixture = std::make_unique<SimulatorFixture>();
        m_fixture->useAsAppPlatform();
    }
    void cleanup() { m_fixture.reset(); }

    void favouritesOfOneDeviceFillTheOtherDevicesFleet()
    {
        // Two assets of different clients, as the platform knows them.
        QString clientAsset, clientId, accountAsset;
        m_fixture->control().run([&](sim::PlatformSimulator& s) {
            const std::vector<sim::FleetAsset>& assets = s.fleet().assets();
            // Looks for an asset whose client differs from the first asset's. In an empty fleet
            // the predicate is never called, so front() is not reached; without a match the ids
            // stay empty and the check after the run fails the test.
            const auto other = std::find_if(assets.begin(), assets.end(), [&](const sim::FleetAsset& a) {
                return a.clientId != assets.front().clientId;
            });
            if (other == assets.end())
                return;
            clientAsset = QString::number(assets.front().id);
            clientId = QString::number(assets.front().clientId);
            accountAsset = QString::number(other->id);
        });
        QVERIFY(!accountAsset.isEmpty());
        const QString missing = QStringLiteral("987654");

        FavouritesDevice first(*m_fixture);
        FavouritesDevice second(*m_fixture);
        // A favourite kept on the second device before sync, under an id no platform asset has.
        second.writeLegacyFavourites(R"({"account": ["A-7"]})");

        // Covers three cases: a favourite under its client, one in the account scope, and one
        // whose asset the platform does not know.
        run(first.store.setFavourite(first.scope, clientAsset, clientId, true));
        run(first.store.setFavourite(first.scope, accountAsset, std::nullopt, true));
        run(first.store.setFavourite(first.scope, missing, std::nullopt, true));
        // The second device can only load what has reached the platform, so the first must be
        // synced before the test goes on.
        run(first.engine.refresh());
        QCOMPARE(first.engine.status().state, NativePreferencesSyncState::synced);

        const QList<MapFavouriteRef> refs = run(second.store.loadAllFavourites(second.scope));
        // The id from the second device's old file is not expected here: only the three favourites
        // of the first device are.
        QStringList expected{clientId + u':' + clientAsset, u"account:"_qs + accountAsset, u"account:"_qs + missing};
        expected.sort();
        QCOMPARE(testing::sortedFavouriteKeys(refs), expected);

        MapFavouritesController controller(*second.client.api, second.client.clock);
        controller.setRefs(refs);
        run(controller.start());
        QVERIFY2(!controller.error(), qPrintable(controller.errorText()));
        QVERIFY(!controller.loading());
        QVERIFY(controller.assetById(clientAsset));
        QVERIFY(controller.assetById(accountAsset));
        QCOMPARE(controller.entryForAsset(clientAsset)->clientId, std::optional<QString>(clientId));
        // Three references give two assets; the third must turn up in unavailable() without making
        // the whole read fail.
        QCOMPARE(controller.assets().size(), 2);
        QCOMPARE(testing::sortedFavouriteKeys(controller.unavailable()), QStringList{u"account:"_qs + missing});
        QVERIFY(controller.updatedAt());

        // Removed on the second device, the favourite leaves the first device's set.
        run(second.store.setFavourite(second.scope, accountAsset, std::nullopt, false));
        // Sends the removal to the platform. The first device gets no refresh of its own
        // afterwards, so its next load has to bring the removal in.
        run(second.engine.refresh());
        QStringList left{clientId + u':' + clientAsset, u"account:"_qs + missing};
        left.sort();
        QCOMPARE(testing::sortedFavouriteKeys(run(first.store.loadAllFavourites(first.scope))), left);
    }

private:
    std::unique_ptr<SimulatorFixture> m_fixture;
};

} // namespace

std::unique_ptr<QObject> makeFavouritesOverSimulatorTest()
{
    return std::make_unique<FavouritesOverSimulatorTest>();
}

} // namespace vantorel

#include "test_favourites_over_simulator.moc"
