/*
 * Drives a map screen and its fleet panel through a test harness and checks how favourites are
 * loaded, shown as stars, toggled and reported when a load or save fails. A test seeds stored
 * stars and queues client replies first, then calls start() and show(), hands the screen to a
 * FleetPanelState and waits for the reads to end. After that it compares the starred tiles, the
 * screen's favourites state and what the store kept. Stars are named by keys such as "7:2" (client
 * 7, asset 2) or "account:2" (the account's own). Where account sync takes part, the screen
 * borrows a store and engine that must outlive it, so teardown order matters.
 */
#include "asset_control/asset_control_access.h"
#include "live_map/client/live_map_controller.h"
#include "live_map/fleet_panel/fleet_asset_menu.h"
#include "live_map/fleet_panel/fleet_panel_state.h"
#include "live_map/sync/map_favourites_controller.h"
#include "live_map/task_runner.h"
#include "live_map_screen/screen_harness.h"
#include "sync/fake_preference_platform.h"
#include "support/settle_posted_work.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace vantorel::testing {

namespace {

// The asset ids whose tiles show a filled star, in list order.
QStringList starredTiles(const FleetAssetListModel& model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex index = model.index(i);
        // A row counts only when its kind is "asset", so a favourite flag on a row of another kind
        // adds nothing to the result.
        if (model.data(index, FleetAssetListModel::KindRole).toString() == u"asset"
            && model.data(index, FleetAssetListModel::FavouriteRole).toBool())
            out.append(model.data(index, FleetAssetListModel::KeyRole).toString());
    }
    return out;
}

// Makes the account's view document unreadable.
void spoilDocument(ScreenHarness& h)
{
    const QString path = h.store.filePath(h.account);
    // A test may spoil the document before anything was saved, and opening a file for writing does
    // not create missing folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Truncate drops whatever was stored before. A failed check returns from this helper only, so
    // the test is marked as failed while its caller runs on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The text is flushed when the QFile closes on return, so the broken document is on disk
    // before the caller goes on.
    file.write("{ not a document");
}

// Sorted as text, so comparisons do not depend on the order in which references were stored.
// Digits come before letters: "7:1", "8:1", "account:1".
QStringList sortedKeys(const QList<MapFavouriteRef>& refs)
{
    QStringList keys;
    for (const MapFavouriteRef& ref : refs)
        keys.append(ref.key());
    keys.sort();
    return keys;
}

// Takes the first argument of each recorded emission, in the order emitted, so the watched signal
// needs at least one argument.
QStringList messagesOf(const QSignalSpy& spy)
{
    QStringList texts;
    for (const QList<QVariant>& call : spy)
        texts.append(call.first().toString());
    return texts;
}

// Assets "1", "2" and "3" of the map's one client, each with a position.
void threeAssetFleet(ScreenHarness& h)
{
    // One clock reading serves all three, so the assets do not differ in time.
    const qint64 now = h.clock.nowMs();
    h.client.standingFleet = QList<LiveMapAsset>{screenAsset(QStringLiteral("1"), now, -27.4, 153.0),
                                                 screenAsset(QStringLiteral("2"), now, -27.5, 153.1),
                                                 screenAsset(QStringLiteral("3"), now, -27.6, 153.2)};
}

// Two clients of a non-superuser: the map opens on the account's favourites across them.
void twoClientFleet(ScreenHarness& h)
{
    h.client.standingBootstrap = screenBootstrap(false, {{"7", "Acme"}, {"8", "Beta"}});
    const qint64 now = h.clock.nowMs();
    // Asset 1 names client 7 and asset 2 has a null client, so in the all-clients view a star on
    // the first is kept as "7:1" and on the second as "account:2".
    h.client.standingFleet = QList<LiveMapAsset>{
        screenAsset(QStringLiteral("1"), now, -27.4, 153.0, {{"client_id", 7}}),
        screenAsset(QStringLiteral("2"), now, -27.5, 153.1, {{"client_id", nullptr}})};
}

// The platform's answer for favourites: one entry per asset id, under the first ref given.
MapFavouritesSnapshot favouritesOf(ScreenHarness& h, const QList<MapFavouriteRef>& refs,
                                   const QList<MapFavouriteRef>& unavailable = {})
{
    // Each ref becomes one entry in the order given and nothing is merged here, so a caller lists
    // an asset id once even when several clients star it.
    QList<MapFavouriteAsset> entries;
    // The ref holds its client id as text while the asset's JSON carries a number: "7" becomes 7,
    // and a ref without a client gives a JSON null.
    for (const MapFavouriteRef& ref : refs)
        entries.append({ref, screenAsset(ref.assetId(), h.clock.nowMs(), -27.4, 153.0,
                                         {{"client_id", ref.clientId() ? Json(ref.clientId()->toInt()) : Json()}}),
                        ref.clientId(), QStringLiteral("Client")});
    return MapFavouritesSnapshot(entries, unavailable);
}

// The harness's view store again, bound to an account sync engine over `transport`; the
// screen is lent it in place of the harness's own.
struct SyncedStore
{
    // Members are destroyed in reverse order: the store goes before the engine it points to, and
    // the engine before the folder its callback names. Keep this order.
    QTemporaryDir syncFolder;
    NativePreferencesSync engine;
    MapViewPreferencesStore store;

    // The callbacks capture this object and the harness by address, so neither may move or go away
    // while the store or engine is in use. The store works in the harness's own folder, which is
    // why stars seeded through h.store show up in it.
    SyncedStore(ScreenHarness& h, NativePreferencesSync::Transport transport)
        : engine(QUrl(QStringLiteral("https://platform.test")), standardNativePreferenceKinds(), std::move(transport),
                 42, [this] { return syncFolder.path(); })
        , store([&h] { return h.folder.path(); }, [this](const MapViewScope&) { return &engine; })
    {
        // The screen is lent a plain pointer. Build this object before h.start(), and destroy the
        // screen before this object goes.
        h.inputs.viewStore = &store;
    }
};

// A map whose account sync pulls can be held: once `hold()` is called, every later pull waits
// until `release()`. The account keeps asset 2 of client 7 as a favourite.
struct HeldPullFixture
{
    // The harness, platform and gate members stand before `synced` because the transport lambda
    // uses them; they are built before it and destroyed after it.
    ScreenHarness h;
    FakePreferencePlatform platform;
    const NativePreferencesSync::Transport exchange = platform.transport(QStringLiteral("desk"), 42);
    // Empty until hold() is called, and while it is empty pulls go straight through.
    std::optional<OneShot<>> pullGate;
    // Counts the pulls that reached the gate, while passedPulls counts those that came past it.
    // Both keep rising after release(), since the gate is set but not removed.
    int heldPulls = 0;
    int passedPulls = 0;
    SyncedStore synced{h, [this](QString cursor, std::optional<Json> operations) -> QCoro::Task<Json> {
                           // A call without operations is a pull. A call that carries operations
                           // sends changes and is not held.
                           if (pullGate && !operations) {
                               // The copy lives in the coroutine while it waits and shares its
                               // signal with pullGate, so the set() in release() wakes it.
                               const OneShot<> gate = *pullGate;
                               ++heldPulls;
                               co_await gate;
                               ++passedPulls;
                           }
                           co_return co_await exchange(cursor, operations);
                       }};

    // The star is stored as "7:2" before the screen starts, so the start-up reads already find it.
    HeldPullFixture() { run(h.store.setFavourite(h.account, QStringLiteral("2"), QStringLiteral("7"), true)); }

    // Also when a check failed midway: the screen goes first, then the reads it left running
    // end while the store and engine it was lent still exist.
    ~HeldPullFixture()
    {
        // Comes first because a pull still waiting at the gate would keep the engine syncing, and
        // the wait below would run its full 60 seconds. It does nothing if hold() was never
        // called.
        release();
        h.screen.reset();
        if (!QTest::qWaitFor([this] { return synced.engine.status().state != NativePreferencesSyncState::syncing; },
                             60000))
            qWarning("a sync run the map left was still running at teardown");
        settlePostedWork();
    }

    // Pulls that are already under way are not affected, only those that start after this call.
    void hold() { pullGate = OneShot<>(); }
    void release()
    {
        if (pullGate)
            pullGate->set();
    }

    // The start-up's sync runs are those of its two reads (view, then the client's favourites);
    // once the second has ended no run is in flight. A loaded machine may take a while.
    bool startUpReadsEnded()
    {
        // Returns false on a timeout, so callers wrap it in QVERIFY. Call hold() only afterwards,
        // or the start-up pulls would wait at the gate and this would time out.
        h.start();
        h.show();
        return QTest::qWaitFor(
            [this] { return h.screen->favourites().favouritesLoaded && !h.screen->view().loadingPreferences; },
            60000);
    }
};

} // namespace

class FleetPanelFavouritesTest : public QObject
{
    Q_OBJECT

private slots:
    // Another device stars an asset: once a sync run has brought it in, its tile shows the star.
    void aFavouriteTheSyncBringsInStarsItsTile()
    {
        ScreenHarness h;
        threeAssetFleet(h);
        // No client is given, so this is the account's own star, "account:1", the key a one-client
        // map reads.
        run(h.store.setFavourite(h.account, QStringLiteral("1"), std::nullopt, true));
        FakePreferencePlatform platform;
        SyncedStore synced(h, platform.transport(QStringLiteral("desk"), 42));
        NativePreferencesSync& engine = synced.engine;
        h.start();
        h.show();
        FleetPanelState panel;
        panel.setScreen(h.screen.get());
        QTRY_VERIFY(h.screen->favourites().favouritesLoaded);
        // The flag can be up before the panel has handled the change; settling lets its rows catch
        // up before they are compared.
        settlePostedWork();
        QCOMPARE(starredTiles(*panel.rows()), QStringList{QStringLiteral("1")});

        // The key has the same form as the locally stored ones: "account:" with a null client is
        // the account's own star of asset 3.
        platform.storeFromElsewhere("favourite", "account:3", Json{{"asset_id", "3"}, {"client_id", nullptr}});
        // The test runs only the engine here and asks the screen for no new read, so the second
        // star must come from the screen noticing what the sync changed.
        run(engine.refresh());
        QTRY_COMPARE(starredTiles(*panel.rows()), (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
        QVERIFY(!h.screen->favourites().favouritesError);
        // `synced` is declared after the harness and so is destroyed before it. The screen has to
        // go first, while the store lent to it still exists.
        h.screen.reset();
    }

    // The sync run behind a read is held, so the read stays in flight; a second read asked
    // meanwhile must end with what the running one loaded, not at once with nothing.
    void aReadOfEveryReferenceDuringARunningOneWaitsForIt()
    {
        HeldPullFixture f;
        ScreenHarness& h = f.h;
        QVERIFY(f.startUpReadsEnded());
        // Start-up on a one-client map reads that client's favourites only, so the list of every
        // reference is still to be loaded.
        QVERIFY(!h.screen->favourites().allFavouriteRefsLoaded);
        // So the read below starts a run of its own.
        QVERIFY(f.synced.engine.status().state != NativePreferencesSyncState::syncing);

        f.hold();
        auto first = start(h.screen->loadAllFavouriteRefs());
        // The first read has to be waiting at the gate before the second is asked for, otherwise
        // the two would not overlap.
        QTRY_COMPARE_WITH_TIMEOUT(f.heldPulls, 1, 60000);
        auto second = start(h.screen->loadAllFavouriteRefs());
        settlePostedWork();
        // Settling gave the second call its chance to finish early; that it is still pending shows
        // it waits for the first.
        QVERIFY(!second.isDone());
        f.release();
        // The second call is awaited before the first, so the checks that follow see the state at
        // the moment it ended.
        second.get();
        QVERIFY(h.screen->favourites().allFavouriteRefsLoaded);
        QCOMPARE(sortedKeys(h.screen->favourites().allFavouriteRefs), QStringList{QStringLiteral("7:2")});
        first.get();
        // The second caller started no read of its own.
        QCOMPARE(f.heldPulls, 1);
    }

    // A screen destroyed while its read of every reference is held: when the read ends, it
    // touches nothing of the destroyed screen.
    void aReadHeldWhenTheScreenGoesEndsWithoutIt()
    {
        HeldPullFixture f;
        ScreenHarness& h = f.h;
        QVERIFY(f.startUpReadsEnded());

        f.hold();
        auto first = start(h.screen->loadAllFavouriteRefs());
        QTRY_COMPARE_WITH_TIMEOUT(f.heldPulls, 1, 60000);
        // QPointer turns null when the object is destroyed, so the check below shows that the held
        // read does not keep the screen alive.
        QPointer<LiveMapScreenState> screen(h.screen.get());
        h.screen.reset();
        QVERIFY(!screen);
        f.release();
        // Shows that the pull really resumed after the screen had gone; without this the test
        // could end before the case it is about took place.
        QTRY_COMPARE_WITH_TIMEOUT(f.passedPulls, 1, 60000);
        first.get(60000);
        settlePostedWork();
        // The store the screen was lent still reads what the platform holds.
        const QList<MapFavouriteRef> refs = run(f.synced.store.loadAllFavourites(h.account));
        QCOMPARE(sortedKeys(refs), QStringList{QStringLiteral("7:2")});
    }

    // A map of one client (no client chosen) stars what the account keeps under its own key.
    void theAccountsOwnFavouritesStarItsTiles()
    {
        ScreenHarness h;
        threeAssetFleet(h);
        // Three stars under three keys, "account:2", "7:1" and "8:3". All three assets are on the
        // map, yet only tile 2 may be starred.
        run(h.store.setFavourite(h.account, QStringLiteral("2"), std::nullopt, true));
        run(h.store.setFavourite(h.account, QStringLiteral("1"), QStringLiteral("7"), true));
        run(h.store.setFavourite(h.account, QStringLiteral("3"), QStringLiteral("8"), true));
        h.start();
        h.show();
        FleetPanelState panel;
        panel.setScreen(h.screen.get());
        QTRY_VERIFY(h.screen->favourites().favouritesLoaded);
        settlePostedWork();
        // An empty client id means that the loaded ids are those under the account's own key.
        QCOMPARE(h.screen->favourites().favouritesClientId, std::optional<QString>());
        QCOMPARE(starredTiles(*panel.rows()), QStringList{QStringLiteral("2")});
        QVERIFY(!h.screen->favourites().favouritesError);
    }

    // With two clients the map opens on the favourites scope; choosing client 7 and then 8 must
    // replace the loaded ids each time.
    void choosingAnotherClientLoadsItsFavourites()
    {
        ScreenHarness h;
        h.client.standingBootstrap = screenBootstrap(true, {{"7", "Acme"}, {"8", "Beta"}});
        const qint64 now = h.clock.nowMs();
        // The same two assets answer for both clients, so the stars can differ only through the
        // favourites: asset 1 for client 7, asset 3 for client 8.
        h.client.standingFleet = QList<LiveMapAsset>{screenAsset(QStringLiteral("1"), now, -27.4, 153.0),
                                                     screenAsset(QStringLiteral("3"), now, -27.6, 153.2)};
        run(h.store.setFavourite(h.account, QStringLiteral("1"), QStringLiteral("7"), true));
        run(h.store.setFavourite(h.account, QStringLiteral("3"), QStringLiteral("8"), true));
        h.start();
        h.show();
        FleetPanelState panel;
        panel.setScreen(h.screen.get());
        // The favourites scope knows every reference; no client's ids are read for it.
        QTRY_VERIFY(h.screen->favourites().allFavouriteRefsLoaded);
        QCOMPARE(h.screen->favourites().allFavouriteRefs.size(), 2);
        QVERIFY(!h.screen->favourites().favouritesLoaded);
        for (const QString& client : {QStringLiteral("7"), QStringLiteral("8")}) {
            // The reply must be queued before chooseClient() asks for it.
            h.client.selections.push_back(
                FakeControllerClient::value(screenBootstrap(true, {{"7", "Acme"}, {"8", "Beta"}}, client)));
            run(h.screen->chooseClient(client));
            QCOMPARE(h.screen->data().selectedClientId(), std::optional(client));
            // Both conditions are needed: on the second pass the loaded flag may still be up from
            // client 7, and only the client id tells the two loads apart.
            QTRY_VERIFY(h.screen->favourites().favouritesClientId == client && h.screen->favourites().favouritesLoaded);
            settlePostedWork();
            QCOMPARE(h.screen->favourites().favouriteIds,
                     QSet<QString>{client == u"7" ? QStringLiteral("1") : QStringLiteral("3")});
            QCOMPARE(starredTiles(*panel.rows()), QStringList{client == u"7" ? QStringLiteral("1") : QStringLiteral("3")});
        }
    }

    // `stored` says whether one star is saved before the start, and `empty` what the panel must
    // then report.
    void anAccountWithoutFavouritesShowsTheEmptyFavourites_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("empty");
        QTest::newRow("nothing starred") << false << true;
        QTest::newRow("one starred") << true << false;
    }

    void anAccountWithoutFavouritesShowsTheEmptyFavourites()
    {
        QFETCH(bool, stored);
        QFETCH(bool, empty);
        ScreenHarness h;
        // Two clients: the map opens on the account's favourites across them.
        h.client.standingBootstrap = screenBootstrap(false, {{"7", "Acme"}, {"8", "Beta"}});
        if (stored)
            run(h.store.setFavourite(h.account, QStringLiteral("2"), QStringLiteral("8"), true));
        h.start();
        h.show();
        FleetPanelState panel;
        panel.setScreen(h.screen.get());
        QVERIFY(h.screen->allClientFavourites());
        QTRY_VERIFY(h.screen->favourites().allFavouriteRefsLoaded);
        settlePostedWork();
        // The loading flag must be down as well, so that an empty list means nothing is starred
        // and not that nothing has arrived yet.
        QVERIFY(!h.screen->favourites().allFavouriteRefsLoading);
        QCOMPARE(h.screen->favourites().allFavouriteRefs.size(), stored ? 1 : 0);
        QCOMPARE(panel.emptyFavourites(), empty);
    }

    // Two clients make the map read every reference at start; the harness's default map reads one
    // client's ids. Both paths must end in the same error.
    void anUnreadableDocumentReportsTheFavouritesLoad_data()
    {
        QTest::addColumn<bool>("twoClients");
        QTest::newRow("the account's favourites") << true;
        QTest::newRow("the client's favourites") << false;
    }

    void anUnreadableDocumentReportsTheFavouritesLoad()
    {
        QFETCH(bool, twoClients);
        ScreenHarness h;
        if (twoClients)
            h.client.standingBootstrap = screenBootstrap(false, {{"7", "Acme"}, {"8", "Beta"}});
        // Done before start(), so the very first read meets the broken document.
        spoilDocument(h);
        h.start();
        h.show();
        FleetPanelState panel;
        panel.setScreen(h.screen.get());
        QTRY_COMPARE(h.screen->favourites().favouritesError, std::optional(QStringLiteral("Could not load your favourites.")));
        settlePostedWork();
        // A failed read must clear both loading flags and raise neither loaded flag, whichever of
        // the two paths ran.
        QVERIFY(!h.screen->favourites().favouritesLoaded);
        QVERIFY(!h.screen->favourites().allFavouriteRefsLoaded);
        QVERIFY(!h.screen->favourites().allFavouriteRefsLoading);
        QVERIFY(!h.screen->favourites().favouritesLoading);
        // A failed read is no empty favourites list.
        QVERIFY(!panel.emptyFavourites());
        QVERIFY(starredTiles(*panel.rows()).isEmpty());
    }

    // A star of a one-client map: it turns at once and is kept under the account's own key;
    // a failed save turns it back with a message; before the favourites loaded nothing changes.
    void aClientStarIsSavedOrTurnedBack_data()
    {
        // `spoiled` says when the document is broken: empty for not at all, "after load" so that
        // only the save fails, "before load" so that the load itself fails. In "a failed unstar
        // turns back" the star is on, goes off with the toggle and must be on again at the end.
        QTest::addColumn<bool>("starred");
        QTest::addColumn<QString>("spoiled");
        QTest::addColumn<bool>("starredAfter");
        QTest::addColumn<QString>("message");
        QTest::newRow("star") << false << "" << true << "";
        QTest::newRow("unstar") << true << "" << false << "";
        QTest::newRow("a failed star turns back") << false << "after load" << false
                                                  << "Could not save that favourite. Please try again.";
        QTest::newRow("a failed unstar turns back") << true << "after load" << true
                                                    << "Could not save that favourite. Please try again.";
        QTest::newRow("favourites not loaded") << false << "before load" << false
                                               << "Your favourites are still loading. Try again shortly.";
    }

    void aClientStarIsSavedOrTurnedBack()
    {
        QFETCH(bool, starred);
        QFETCH(QString, spoiled);
        QFETCH(bool, starredAfter);
        QFETCH(QString, message);
        ScreenHarness h;
        const qint64 now = h.clock.nowMs();
        h.client.standingFleet = QList<LiveMapAsset>{screenAsset(QStringLiteral("1"), now, -27.4, 153.0),
                                                     screenAsset(QStringLiteral("2"), now, -27.5, 153.1)};
        if (starred)
            run(h.store.setFavourite(h.account, QStringLiteral("2"), std::nullopt, true));
        if (spoiled == u"before load")
            spoilDocument(h);
        h.start();
        h.show();
        FleetPanelState panel;
        panel.setScreen(h.screen.get());
        // Either outcome ends the wait, because the "before load" row never gets its favourites
        // and ends with an error.
        QTRY_VERIFY(h.screen->favourites().favouritesLoaded || h.screen->favourites().favouritesError);
        settlePostedWork();
        // The screen already holds a good list by now, so the toggle is accepted and fails only
        // when it is saved.
        if (spoiled == u"after load")
            spoilDocument(h);
        QCOMPARE(panel.canEditFavourites(), spoiled != u"before load");
        // Attached after the load, so messages sent during start-up are not counted.
        QSignalSpy messages(h.screen.get(), &LiveMapScreenState::mapMessage);
        run(panel.toggleFavouriteTask(QStringLiteral("2")));
        settlePostedWork();
        QCOMPARE(messagesOf(messages), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(starredTiles(*panel.rows()), starredAfter ? QStringList{QStringLiteral("2")} : QStringList());
        // Whether the save worked, failed or was refused, no asset may stay marked as busy.
        QVERIFY(h.screen->favourites().favouriteBusy.isEmpty());
        // The store is read back only in rows that left the document readable.
        if (spoiled.isEmpty())
            QCOMPARE(run(h.store.loadFavourites(h.account, std::nullopt)),
                     starredAfter ? QStringList{QStringLiteral("2")} : QStringList());
    }

    // The all-clients view stars the asset under its resolved client, else under the account;
    // un-starring takes both of those and leaves other clients' stars.
    void allClientStarsFollowTheResolvedClient_data()
    {
        // `stored` and `after` hold reference keys. `after` has to be in sorted order, because it
        // is compared with sortedKeys().
        QTest::addColumn<QString>("asset");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("a resolved client") << "1" << QStringList() << QStringList{"7:1"};
        QTest::newRow("no client") << "2" << QStringList() << QStringList{"account:2"};
        // Asset 1 resolves to client 7, so un-starring removes "7:1" and "account:1" and leaves
        // "8:1".
        QTest::newRow("unstar keeps other clients'")
            << "1" << QStringList{"account:1", "7:1", "8:1"} << QStringList{"8:1"};
    }

    void allClientStarsFollowTheResolvedClient()
    {
        QFETCH(QString, asset);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, after);
        ScreenHarness h;
        twoClientFleet(h);
        // Splits a key at the first colon: "8:1" stores asset 1 under client 8, and "account:1"
        // stores it with no client.
        for (const QString& key : stored) {
            const QString client = key.section(u':', 0, 0);
            run(h.store.setFavourite(h.account, key.section(u':', 1), client == u"account" ? std::nullopt : std::optional(client), true));
        }
        h.start();
        h.show();
        FleetPanelState panel;
        panel.setScreen(h.screen.get());
        // With two clients the map opens on the favourites scope, so the test has to switch to the
        // all-clients view first.
        run(panel.showAllAssetsTask());
        QVERIFY(waitUntil([&] { return h.screen->data().showingAllClients() && !h.screen->data().loading(); }));
        QVERIFY(waitUntil([&] { return h.screen->favourites().allFavouriteRefsLoaded; }));
        settlePostedWork();
        QVERIFY(h.screen->accountWideFavourites());
        QCOMPARE(starredTiles(*panel.rows()).contains(asset), !stored.isEmpty());
        run(panel.toggleFavouriteTask(asset));
        settlePostedWork();
        // The store and the screen's own list are checked separately, since the toggle has to
        // update both alike.
        QCOMPARE(sortedKeys(run(h.store.loadAllFavourites(h.account))), after);
        QCOMPARE(sortedKeys(h.screen->favourites().allFavouriteRefs), after);
        // The star has flipped. In the unstar row "8:1" is still stored, yet the tile is bare,
        // because this view looks only at the resolved client's and the account's stars.
        QCOMPARE(starredTiles(*panel.rows()).contains(asset), stored.isEmpty());
        QVERIFY(h.screen->favourites().favouriteBusy.isEmpty());
    }

    // In the favourites scope a star stands for every client's star of the asset.
    void unstarringInTheFavouritesScopeRemovesEveryClientsStar()
    {
        ScreenHarness h;
        twoClientFleet(h);
        // Asset 1 is starred by clients 7 and 8, asset 3 by client 7. Un-starring asset 1 must
        // remove "7:1" and "8:1" and leave "7:3".
        run(h.store.setFavourite(h.account, QStringLiteral("1"), QStringLiteral("7"), true));
        run(h.store.setFavourite(h.account, QStringLiteral("1"), QStringLiteral("8"), true));
        run(h.store.setFavourite(h.account, QStringLiteral("3"), QStringLiteral("7"), true));
        const MapFavouriteRef one(QStringLiteral("1"), QStringLiteral("7"));
        const MapFavouriteRef three(QStringLiteral("3"), QStringLiteral("7"));
        // Two replies, used in order: the first for opening the scope, with assets 1 and 3, the
        // second for the read after the un-starring, with asset 3 alone.
        h.client.favourites.push_back(FakeControllerClient::value(favouritesOf(h, {one, three})));
        h.client.favourites.push_back(FakeControllerClient::value(favouritesOf(h, {three})));
        h.start();
        h.show();
        FleetPanelState panel;
        panel.setScreen(h.screen.get());
        QVERIFY(h.screen->allClientFavourites());
        QVERIFY(waitUntil([&] { return h.screen->assets().size() == 2; }));
        settlePostedWork();
        QCOMPARE(starredTiles(*panel.rows()), (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
        run(panel.toggleFavouriteTask(QStringLiteral("1")));
        settlePostedWork();
        QCOMPARE(sortedKeys(run(h.store.loadAllFavourites(h.account))), QStringList{QStringLiteral("7:3")});
        QCOMPARE(starredTiles(*panel.rows()), QStringList{QStringLiteral("3")});
        // The asset leaves the map as well as losing its star, since the second reply no longer
        // lists it.
        QVERIFY(!h.screen->assetById(QStringLiteral("1")));
    }

    // Favourites the platform cannot show are counted in a line of their own and are not treated
    // as an error.
    void theStatusBlockCountsUnavailableFavourites()
    {
        ScreenHarness h;
        twoClientFleet(h);
        QList<MapFavouriteRef> refs;
        for (const char* id : {"1", "3", "4", "5"}) {
            run(h.store.setFavourite(h.account, QString::fromLatin1(id), QStringLiteral("7"), true));
            refs.append(MapFavouriteRef(QString::fromLatin1(id), QStringLiteral("7")));
        }
        // The first ref comes back with an asset and mid(1) passes the other three, assets 3, 4
        // and 5, as unavailable, hence the 3 in the expected line.
        h.client.favourites.push_back(FakeControllerClient::value(favouritesOf(h, {refs[0]}, refs.mid(1))));
        h.start();
        h.show();
        FleetPanelState panel;
        panel.setScreen(h.screen.get());
        QVERIFY(waitUntil([&] { return h.screen->favouritesController().unavailable().size() == 3; }));
        settlePostedWork();
        QCOMPARE(panel.favouritesUnavailableLine(),
                 QStringLiteral("3 saved favourites are unavailable. Your stars are kept."));
        // No error: no buttons and no first line.
        QCOMPARE(panel.favouritesStatusLine(), QString());
        QVERIFY(!panel.favouritesStatusButtons());
    }

    // In the account-wide favourites scope, a favourites read that needs a new sign-in
    // withdraws category and site assignment: the entries and drops are off, an open menu
    // goes and no flow starts. Another failure keeps them.
    void aFavouritesSignInWithdrawsAssignment_data()
    {
        QTest::addColumn<bool>("signIn");
        QTest::newRow("sign-in needed") << true;
        QTest::newRow("another failure") << false;
    }

    void aFavouritesSignInWithdrawsAssignment()
    {
        QFETCH(bool, signIn);
        ScreenHarness h;
        twoClientFleet(h);
        // Counts attempts to open an asset control session, which shows whether an assignment flow
        // started.
        int sessions = 0;
        h.inputs.createAssetControlRepository = [&sessions]() -> QCoro::Task<std::unique_ptr<AssetControlRepository>> {
            ++sessions;
            // The co_return after this line makes the lambda a coroutine, so the exception is kept
            // in the task and reaches whoever awaits it, not the code that calls the factory.
            throw AssetControlException(QStringLiteral("Refused."), AssetControlException::Flags{});
            co_return std::unique_ptr<AssetControlRepository>();
        };
        run(h.store.setFavourite(h.account, QStringLiteral("1"), QStringLiteral("7"), true));
        const MapFavouriteRef one(QStringLiteral("1"), QStringLiteral("7"));
        h.client.favourites.push_back(FakeControllerClient::value(favouritesOf(h, {one})));
        const LiveMapException failure = signIn
            ? LiveMapException(QStringLiteral("Sign in again."), {.statusCode = 401, .needsSignIn = true})
            : LiveMapException(QStringLiteral("Could not refresh favourites. Try again."), 500);
        // Queued second: opening the scope takes the good reply, and the refresh() below meets
        // this failure.
        h.client.favourites.push_back(FakeControllerClient::failing<MapFavouritesSnapshot>(failure));
        h.start();
        h.show();
        FleetPanelState panel;
        panel.setScreen(h.screen.get());
        QVERIFY(h.screen->allClientFavourites());
        QVERIFY(waitUntil([&] { return h.screen->assets().size() == 1; }));
        settlePostedWork();
        // The starting state: assignment is on, a drop is accepted and the menu is open. The menu
        // stays open on purpose, to see whether the failure closes it.
        QVERIFY(panel.categoryActionsEnabled());
        QVERIFY(panel.canDropOnGroup(QStringLiteral("1"), QStringLiteral("category:4"), panel.dragScopeKey()));
        FleetAssetMenu& menu = *panel.assetMenu();
        QVERIFY(menu.openFor(QStringLiteral("1")));
        QTRY_VERIFY(!menu.entries().isEmpty());
        QVERIFY(menu.enabled(QStringLiteral("categories")));

        run(h.screen->favouritesController().refresh());
        settlePostedWork();
        QCOMPARE(h.screen->favouritesController().signInRequired(), signIn);
        // The scope itself stays in both cases; a needed sign-in takes away only the assignment.
        QVERIFY(h.screen->allClientFavourites());
        QCOMPARE(panel.categoryActionsEnabled(), !signIn);
        QCOMPARE(menu.isOpen(), !signIn);
        if (!signIn) {
            QVERIFY(menu.enabled(QStringLiteral("categories")));
            QVERIFY(menu.enabled(QStringLiteral("site")));
            QVERIFY(panel.canDropOnGroup(QStringLiteral("1"), QStringLiteral("category:4"), panel.dragScopeKey()));
        }
        // Sessions counted up to here are left out, so the sum below covers just the two calls
        // that follow.
        const int opened = sessions;
        run(panel.setAssetCategories({QStringLiteral("1")}));
        run(panel.setAssetSite({QStringLiteral("1")}));
        // Each of the two calls tries one session when assignment is allowed, which makes 2, and
        // none when a sign-in is needed.
        QCOMPARE(sessions - opened, signIn ? 0 : 2);
    }

    // The favourites scope entered from a chosen client returns to it, with the presentation
    // chosen meanwhile.
    void leavingTheScopeReturnsToTheChosenClient()
    {
        ScreenHarness h;
        h.client.standingBootstrap = screenBootstrap(true, {{"7", "Acme"}, {"8", "Beta"}});
        const qint64 now = h.clock.nowMs();
        h.client.standingFleet = QList<LiveMapAsset>{screenAsset(QStringLiteral("1"), now, -27.4, 153.0, {{"client_id", 7}})};
        h.start();
        h.show();
        FleetPanelState panel;
        panel.setScreen(h.screen.get());
        h.client.selections.push_back(FakeControllerClient::value(screenBootstrap(true, {{"7", "Acme"}, {"8", "Beta"}}, QStringLiteral("7"))));
        run(h.screen->chooseClient(QStringLiteral("7")));
        // The platform keeps the chosen client for the session.
        h.client.standingBootstrap = screenBootstrap(true, {{"7", "Acme"}, {"8", "Beta"}}, QStringLiteral("7"));
        QVERIFY(waitUntil([&] { return !h.screen->data().loading(); }));
        QVERIFY(!h.screen->favourites().favouritesOnly);
        run(h.screen->setFavouritesOnly(true));
        QVERIFY(h.screen->allClientFavourites());
        // Entering the scope has to remember the view to go back to, here client 7.
        QVERIFY(h.screen->favourites().favouritesReturnView);
        // Changed while inside the scope, to show that the return restores the client but does not
        // bring back the older sort and list form.
        h.screen->changeFleetFilters([](LiveMapScreenFilters& f, LiveMapScreenSelection&) {
            f.fleetSort = QStringLiteral("speed");
            f.fleetTable = true;
        });
        run(h.screen->setFavouritesOnly(false));
        settlePostedWork();
        QVERIFY(!h.screen->favourites().favouritesOnly);
        QCOMPARE(h.screen->data().selectedClientId(), std::optional(QStringLiteral("7")));
        QCOMPARE(h.screen->filters().fleetSort, QStringLiteral("speed"));
        QVERIFY(h.screen->filters().fleetTable);
        // The remembered view is used up by the return, and the favourites controller must have
        // stopped with the scope.
        QVERIFY(!h.screen->favourites().favouritesReturnView);
        QVERIFY(!h.screen->favouritesController().isActive());
    }
};

// The test class is defined only in this .cpp, so callers get it as a plain QObject, which they
// own and can pass to QTest::qExec.
std::unique_ptr<QObject> makeFleetPanelFavouritesTest()
{
    return std::make_unique<FleetPanelFavouritesTest>();
}

} // namespace vantorel::testing

#include "test_fleet_panel_favourites.moc"
