/*
 * Follows favourites between two devices of one account through a fake preference platform, and
 * checks how NativePreferencesSyncHolder reports on the engine it is given. Each
 * FavouriteSyncDevice has its own folder, engine and store, so a star can pass from one device to
 * another only through the shared platform. Nothing travels until an engine refreshes or a store
 * loads, so the order of those calls is what the tests are about.
 */
#include "asset_control_tests.h"

#include "asset_control/asset_control_favourites.h"
#include "core/task_wait.h"
#include "live_map/sync/asset_control_map_favourites.h"
#include "live_map/sync/map_view_preferences_store.h"
#include "live_map/sync/native_preference_rules.h"
#include "live_map/sync/native_preferences_sync.h"
#include "support/map_favourite_keys.h"
#include "support/wait_until.h"
#include "sync/fake_preference_platform.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace vantorel {
namespace {

using testing::FakePreferencePlatform;

const QUrl favouriteSyncOrigin(QStringLiteral("https://fleet.example"));

// One device of the account: its support folder, its sync engine and the map's store on it.
struct FavouriteSyncDevice
{
    // Devices with the same user id share one account; the holder test passes 8 to get a separate
    // one. The lambdas capture this, so a device has to stay where it was built.
    FavouriteSyncDevice(FakePreferencePlatform& platform, const QString& name, qint64 userId = 7)
        : engine(std::make_unique<NativePreferencesSync>(favouriteSyncOrigin, standardNativePreferenceKinds(),
                                                         platform.transport(name, userId), userId,
                                                         [this] { return folder.path(); }))
        , store([this] { return folder.path(); }, [this](const MapViewScope&) { return engine.get(); })
        , scope(favouriteSyncOrigin, userId)
    { }

    // Declared before the engine and the store, which ask for its path, so it is destroyed after
    // them. The store likewise goes before the engine it points to.
    QTemporaryDir folder;
    std::unique_ptr<NativePreferencesSync> engine;
    MapViewPreferencesStore store;
    MapViewScope scope;
};

class AssetControlFavouriteSyncTest : public QObject
{
    Q_OBJECT

private slots:
    // Walks one holder through its life: empty, set, set to another engine, and left with an
    // engine that is disposed and then destroyed.
    void theHolderTellsTheEngineItHolds()
    {
        FakePreferencePlatform platform;
        FavouriteSyncDevice device(platform, QStringLiteral("desk"));
        FavouriteSyncDevice other(platform, QStringLiteral("other"), 8);
        NativePreferencesSyncHolder holder;
        QSignalSpy changed(&holder, &AssetControlSyncHolder::engineChanged);
        QSignalSpy status(&holder, &AssetControlSyncHolder::engineStatusChanged);
        QCOMPARE(holder.engine(), nullptr);

        holder.set(device.engine.get());
        // Setting the same engine again is no change, so one signal is expected.
        holder.set(device.engine.get());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(holder.engine(), device.engine.get());
        // The namespace joins the origin and the user id with a bar, which keeps accounts on the
        // same server apart.
        QCOMPARE(holder.engineNamespace(device.engine.get()), QStringLiteral("https://fleet.example|7"));
        // Being held is not enough: an engine counts as synced once a round has completed.
        QVERIFY(!holder.engineSynced(device.engine.get()));
        waitForTask(device.engine->refresh());
        QVERIFY(holder.engineSynced(device.engine.get()));
        QVERIFY(!status.isEmpty());
        QCOMPARE(status.last().first().value<QObject*>(), device.engine.get());

        // The engine it no longer holds is not reported.
        holder.set(other.engine.get());
        QCOMPARE(changed.size(), 2);
        status.clear();
        waitForTask(device.engine->refresh());
        // The old engine has just run a round, but a report may name only the new one. An empty
        // list passes too.
        for (const QList<QVariant>& report : std::as_const(status))
            QCOMPARE(report.first().value<QObject*>(), other.engine.get());
        QVERIFY(!holder.engineDisposed(other.engine.get()));
        other.engine->dispose();
        QVERIFY(holder.engineDisposed(other.engine.get()));
        // The holder does not own the engine. It notices the destruction and returns null instead
        // of a dangling pointer.
        other.engine.reset();
        QCOMPARE(holder.engine(), nullptr);
    }

    // The desk's star reaches the phone, then the phone's star reaches the desk, where the
    // favourites have to reread their store without being told to.
    void aStarSetOnAnotherDeviceArrivesWithTheNextSyncRound()
    {
        FakePreferencePlatform platform;
        FavouriteSyncDevice desk(platform, QStringLiteral("desk"));
        FavouriteSyncDevice phone(platform, QStringLiteral("phone"));
        NativePreferencesSyncHolder holder;
        holder.set(desk.engine.get());
        QList<AssetControlException> failures;
        AssetControlFavourites favourites(
            &holder, [&](const AssetControlException& error) { failures.append(error); },
            assetControlFavouriteStore(desk.store, desk.scope), []() -> QCoro::Task<> { co_return; });
        waitForTask(favourites.start());
        QVERIFY(favourites.isLoaded());
        QVERIFY(waitForTask(favourites.toggle(QStringLiteral("12"), QStringLiteral("3"))));
        // Sends the star to the platform; until then it is known on the desk alone.
        waitForTask(desk.engine->refresh());

        // The phone's map sees the star asset control set, and stars another asset.
        QCOMPARE(testing::sortedFavouriteKeys(waitForTask(phone.store.loadAllFavourites(phone.scope))),
                 QStringList{QStringLiteral("3:12")});
        // No client is given, so the star is kept as "account:55" and applies to asset 55 under
        // any client, including the client 3 asked about below.
        waitForTask(phone.store.setFavourite(phone.scope, QStringLiteral("55"), std::nullopt, true));
        waitForTask(phone.engine->refresh());

        // The desk's next completed round is enough: asset control reads its stars again.
        QVERIFY(!favourites.isFavourite(QStringLiteral("55"), QStringLiteral("3")));
        waitForTask(desk.engine->refresh());
        // The reread may still be running when refresh returns. Waiting for isLoading to end as
        // well keeps the comparison below from seeing a half-finished read.
        QVERIFY(testing::waitUntil(
            [&] {
                return favourites.isFavourite(QStringLiteral("55"), QStringLiteral("3")) && !favourites.isLoading();
            },
            5000));
        QCOMPARE(testing::sortedFavouriteKeys(favourites.references()),
                 (QStringList{QStringLiteral("3:12"), QStringLiteral("account:55")}));
        QVERIFY(failures.isEmpty());
        favourites.dispose();
    }
};

} // namespace

// Gives the test runner an instance of the class, whose name is hidden in this file.
std::unique_ptr<QObject> makeAssetControlFavouriteSyncTest()
{
    return std::make_unique<AssetControlFavouriteSyncTest>();
}

} // namespace vantorel

#include "test_asset_control_favourite_sync.moc"
