// The workspace's favourites against the simulator: the favourites-only list and its counts
// from the stars the live map keeps, a star toggled from the workspace, the saved switch, and
// an account without favourites or with a map account of another user.

#include "asset_control_tests.h"
#include "asset_control_workspace_fixture.h"

#include "core/task_wait.h"

namespace vantorel {

using namespace testing;

// Every test stars assets through the map's own store before open(), so the workspace finds them
// while loading. Each change is then waited for and followed by settle(), because the checks read
// state that is only final once the follow-up work has run.
class AssetControlWorkspaceFavouritesTest : public AssetControlWorkspaceFixture
{
    Q_OBJECT

    /// Stars assets on the map's side, as the live map would.
    void star(const QString& assetId, int clientId)
    {
        waitForTask(m_mapViews->setFavourite(mapScope(), assetId, QString::number(clientId), true));
    }

    // Reads from the map's store and not from the workspace, so a match proves that a toggle
    // reached the store. Sorting makes the comparison independent of storage order.
    QStringList starred()
    {
        QStringList ids;
        for (const MapFavouriteRef& ref : waitForTask(m_mapViews->loadCachedAllFavourites(mapScope())))
            ids.append(ref.assetId());
        ids.sort();
        return ids;
    }

    // Takes its list by value, so the caller's list keeps its order and a braced list can be
    // passed directly.
    static QStringList sorted(QStringList ids)
    {
        ids.sort();
        return ids;
    }

private slots:
    // Qt Test calls this once, but init() and cleanup() around every test function and every data
    // row, so what setUpRig() builds is shared by all of them.
    void initTestCase() { setUpRig(); }
    void init() { setUpTest(); }
    void cleanup() { tearDownTest(); }

    void favouritesOnlyListsTheStarsAndCountsThem()
    {
        // Two assets of client 1 and one of client 2, so the expected counts differ: 3 for the
        // whole fleet and 2 for client 1.
        const QStringList first = rig().assetsOf(1, 2);
        const QString other = rig().assetsOf(2, 1).first();
        star(first[0], 1);
        star(first[1], 1);
        star(other, 2);
        open();
        QVERIFY(ws().favourites());
        QVERIFY(ws().favourites()->isLoaded());
        // More rows than stars shows that the list is still unfiltered; otherwise the three rows
        // checked below would prove nothing.
        QVERIFY(ws().itemCount() > 3);
        // Taken after opening, so that only the reads caused by the switch are counted.
        const int loads = ws().favouriteQueryLoads();

        Pending<void>(ws().changeFavouritesOnly(true)).get(waitMs);
        settle();
        QVERIFY(ws().favouritesOnly());
        QCOMPARE(sorted(pageIds()), sorted({first[0], first[1], other}));
        QVERIFY(!ws().hasMore());
        // The list and the counts ask the same question: it is read once.
        QCOMPARE(ws().favouriteQueryLoads(), loads + 1);
        QVERIFY(ws().favouriteCounts());
        QCOMPARE(ws().favouriteCounts()->countFor(AssetControlScope::all(), AssetControlStatus::all), 3);
        QCOMPARE(ws().favouriteCounts()->countFor(scopeOf(QStringLiteral("client"), QStringLiteral("1")),
                                                  AssetControlStatus::all),
                 2);
        // With the switch on, the counts come from favouriteCounts() and there is no summary.
        QVERIFY(!ws().summary());
        QVERIFY(ws().isFavourite(ws().page()->items.first()));

        // Unstarred in the workspace: the map's document loses it and the list follows.
        AssetControlAsset dropped;
        // toggleFavourite() needs the whole asset, not just its id. If no row matches, dropped
        // keeps its default id and the comparison below ends the test before anything is toggled.
        for (const AssetControlAsset& item : ws().page()->items)
            if (item.id == other)
                dropped = item;
        QCOMPARE(dropped.id, other);
        Pending<void>(ws().toggleFavourite(dropped)).get(waitMs);
        settle();
        QCOMPARE(starred(), sorted({first[0], first[1]}));
        QCOMPARE(sorted(pageIds()), sorted({first[0], first[1]}));
        // dropped is a copy, so it can still be asked about after its row has left the list.
        QVERIFY(!ws().isFavourite(dropped));

        // Off again: the whole fleet, page by page.
        Pending<void>(ws().changeFavouritesOnly(false)).get(waitMs);
        settle();
        QVERIFY(!ws().favouritesOnly());
        QCOMPARE(ws().itemCount(), 50);
        QVERIFY(ws().hasMore());
    }

    void aQuietRefreshDeselectsAnAssetNoLongerStarred()
    {
        const QStringList stars = rig().assetsOf(1, 2);
        star(stars[0], 1);
        star(stars[1], 1);
        open();
        Pending<void>(ws().changeFavouritesOnly(true)).get(waitMs);
        settle();
        Pending<void>(ws().select(stars[0])).get(waitMs);
        settle();
        // The detail must be loaded first, or its absence at the end would show nothing.
        QVERIFY(ws().detail());

        // Unstarred on the map while a dialog holds the list: the workspace reads the new stars
        // but leaves the list to the next quiet refresh.
        ws().setDialogOpen(true);
        waitForTask(m_mapViews->setFavourite(mapScope(), stars[0], QStringLiteral("1"), false));
        // The star was removed in the store, behind the workspace's back, so its favourites are
        // reread explicitly. The next checks show that the new stars are known while the selection
        // and both rows stay.
        waitForTask(ws().favourites()->refresh(true));
        QVERIFY(!ws().favourites()->isFavourite(stars[0], QStringLiteral("1")));
        QCOMPARE(ws().selectedAssetId(), stars[0]);
        QCOMPARE(sorted(pageIds()), sorted(stars));
        ws().setDialogOpen(false);

        // With the dialog closed, a periodic refresh applies the new stars: the unstarred row
        // goes, and the selection and its detail go with it.
        refresh(AssetControlLiveRefreshReason::periodic);
        QCOMPARE(ws().selectedAssetId(), std::nullopt);
        QVERIFY(!ws().detail());
        QCOMPARE(pageIds(), QStringList{stars[1]});
    }

    // The saved switch is on in both rows; only the asset passed to open() differs.
    void theSavedSwitchAppliesUnlessOpenedOnADestination_data()
    {
        QTest::addColumn<bool>("withAsset");
        QTest::addColumn<bool>("favouritesOnly");
        QTest::newRow("opened on the whole fleet") << false << true;
        QTest::newRow("opened for an asset") << true << false;
    }

    void theSavedSwitchAppliesUnlessOpenedOnADestination()
    {
        QFETCH(bool, withAsset);
        QFETCH(bool, favouritesOnly);
        const QString starredAsset = rig().assetsOf(1, 1).first();
        star(starredAsset, 1);
        AssetControlViewPreferences::Fields saved;
        saved.favouritesOnly = true;
        saved.tableColumns = assetControlInitialFleetColumns();
        // The preferences are stored under the simulator's origin and the signed-in user, and
        // before open(), so that the workspace can find them.
        const AssetControlPreferencesScope account(QUrl(rig().sim().origin()), rig().websiteUserId());
        Pending<void>(m_store->save(account, AssetControlViewPreferences(saved))).get(waitMs);

        // Belongs to client 2 and has no star, so a favourites-only list would not contain it.
        const QString given = rig().assetsOf(2, 1).first();
        open(AssetControlScope::all(), withAsset ? std::optional<QString>(given) : std::nullopt);
        QCOMPARE(ws().favouritesOnly(), favouritesOnly);
        if (favouritesOnly) {
            QCOMPARE(pageIds(), QStringList{starredAsset});
        } else {
            QCOMPARE(ws().selectedAssetId(), given);
            QVERIFY(ws().detail());
            QVERIFY(ws().itemCount() > 1);
        }
    }

    void withoutAMapAccountFavouritesOnlyDoesNothing()
    {
        m_mapAccount.reset();
        open();
        QCOMPARE(ws().favourites(), nullptr);
        // Counted after opening, so an equal number later shows that the ignored switch sent no
        // list request.
        const int pages = rig().requests(assetsPath);
        Pending<void>(ws().changeFavouritesOnly(true)).get(waitMs);
        QVERIFY(!ws().favouritesOnly());
        QCOMPARE(rig().requests(assetsPath), pages);
        QCOMPARE(ws().itemCount(), 50);
    }

    void aMapAccountOfAnotherUserStopsTheWorkspace()
    {
        // Same origin but a user id one higher, so the user alone causes the mismatch.
        m_mapAccount = MapViewScope(QUrl(rig().sim().origin()), rig().websiteUserId().toLongLong() + 1);
        open();
        QCOMPARE(ws().repository(), nullptr);
        QCOMPARE(ws().loadError(), QStringLiteral("Your account changed. Reopen Asset Control."));
        QVERIFY(!ws().page());
        // The mismatch is reported through loadError() and leaves the expiry count at zero.
        QCOMPARE(m_expired, 0);
    }
};

std::unique_ptr<QObject> makeAssetControlWorkspaceFavouritesTest()
{
    return std::make_unique<AssetControlWorkspaceFavouritesTest>();
}

} // namespace vantorel

#include "test_asset_control_workspace_favourites.moc"
