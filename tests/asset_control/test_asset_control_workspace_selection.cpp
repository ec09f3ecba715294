// Selection in the workspace against a simulator of 300 assets: the arrow keys, Space and
// Escape, opening on an asset of another status, and the hand-off of the whole query to the
// live map.

#include "asset_control_tests.h"
#include "asset_control_workspace_fixture.h"

#include <QSignalSpy>

namespace vantorel {

using namespace testing;
using namespace std::chrono_literals;

namespace {

// Six times the 50 rows of a first page, so the tests can use assets that the list has not loaded.
constexpr int fleetSize = 300;

// Starts from the shared test options, so only the fleet size differs from them.
sim::SimOptions largerFleet()
{
    sim::SimOptions options = SimulatorFixture::testOptions();
    options.assets = fleetSize;
    return options;
}

} // namespace

// The tests drive the workspace through handleKey() and its change calls, then compare its state,
// its signals and the simulator's request count. Expected ids come from the loaded page or from
// activeFleet(), which does not go through the workspace. Timed steps use the test clock, and
// settle() lets follow-up work finish before anything is checked.
class AssetControlWorkspaceSelectionTest : public AssetControlWorkspaceFixture
{
    Q_OBJECT

    void deactivate(const QStringList& ids)
    {
        // All records are altered first and changed() is called once after the loop, so the ledger
        // announces a single change however many ids are given.
        rig().set([&](sim::AssetControlLedger& ledger) {
            for (const QString& id : ids)
                ledger.record(*ledger.fleet().asset(id.toInt())).lifecycle = sim::AssetLifecycle::Deactivated;
            ledger.changed();
        });
    }

    /// The active ids of the whole fleet in list order, read by a client of its own in pages
    /// of 100.
    QStringList activeFleet()
    {
        std::unique_ptr<NativeAssetControlApi> client = rig().client();
        QStringList ids;
        std::optional<QString> cursor;
        // The first request goes out without a cursor and the loop ends when a page brings no next
        // one; 300 assets at 100 a page take three requests. The request covers all statuses and
        // the active assets are picked here, so the result does not rest on the server's status
        // filter.
        do {
            const AssetControlPage page = Pending<AssetControlPage>(
                client->list(cursor, AssetControlScope::all(), AssetControlStatus::all, {}, 100)).get(waitMs);
            for (const AssetControlAsset& item : page.items)
                if (item.status == AssetControlStatus::active)
                    ids.append(item.id);
            cursor = page.nextCursor;
        } while (cursor);
        client->close();
        return ids;
    }

private slots:
    void initTestCase() { setUpRig(largerFleet()); }
    void init() { setUpTest(); }
    void cleanup() { tearDownTest(); }

    // start and selected are row indexes in the first page, with -1 for no selection. Row 49 is
    // the last of the 50 loaded rows, so Down there must stay put although the fleet goes on.
    void arrowKeysStepThroughTheList_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<int>("selected");
        QTest::newRow("down with nothing selected") << -1 << int(Qt::Key_Down) << false << 0;
        QTest::newRow("down from the first") << 0 << int(Qt::Key_Down) << false << 1;
        QTest::newRow("up from the second") << 1 << int(Qt::Key_Up) << false << 0;
        QTest::newRow("up on the first") << 0 << int(Qt::Key_Up) << false << 0;
        QTest::newRow("down on the last") << 49 << int(Qt::Key_Down) << false << 49;
        QTest::newRow("a dialog open") << -1 << int(Qt::Key_Down) << true << -1;
    }

    void arrowKeysStepThroughTheList()
    {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(bool, dialog);
        QFETCH(int, selected);
        open();
        const QStringList ids = pageIds();
        QCOMPARE(ids.size(), 50);
        if (start >= 0) {
            Pending<void>(ws().select(ids[start])).get(waitMs);
            settle();
        }
        ws().setDialogOpen(dialog);
        // The spy and the request count begin after the starting selection, so they see only what
        // the key press causes.
        QSignalSpy revealed(m_ws.get(), &AssetControlWorkspace::revealRow);
        const int reads = rig().totalRequests();
        // The key is taken in every row, even at the ends of the list and with a dialog open,
        // where nothing moves.
        QVERIFY(ws().handleKey(key, Qt::NoModifier));
        settle();
        QCOMPARE(ws().selectedAssetId(), selected < 0 ? std::nullopt : std::optional<QString>(ids[selected]));
        // An unchanged selection must neither scroll the list nor send a request.
        if (selected == start) {
            QCOMPARE(revealed.size(), 0);
            QCOMPARE(rig().totalRequests(), reads);
        } else {
            QCOMPARE(revealed.size(), 1);
            QCOMPARE(revealed.first().at(0).toString(), ids[selected]);
            // The second argument carries the direction: true for Up, false for Down.
            QCOMPARE(revealed.first().at(1).toBool(), key == Qt::Key_Up);
            QVERIFY(ws().detail());
            QCOMPARE(ws().detail()->assetId, ids[selected]);
        }
        // A key with another modifier is not one of the workspace's.
        QVERIFY(!ws().handleKey(Qt::Key_Down, Qt::ShiftModifier));
    }

    void keysAreNotTakenWhileTheTabIsHidden()
    {
        open();
        ws().setTabVisible(false);
        QVERIFY(!ws().shortcutsEnabled());
        QVERIFY(!ws().handleKey(Qt::Key_Down, Qt::NoModifier));
        QCOMPARE(ws().selectedAssetId(), std::nullopt);
        ws().setTabVisible(true);
        settle();
        QVERIFY(ws().shortcutsEnabled());
        QSignalSpy focus(m_ws.get(), &AssetControlWorkspace::focusSearchRequested);
        // Control and Meta are both accepted with F, while a plain F is refused. The two accepted
        // presses account for the two signals counted below.
        QVERIFY(ws().handleKey(Qt::Key_F, Qt::ControlModifier));
        QVERIFY(ws().handleKey(Qt::Key_F, Qt::MetaModifier));
        QVERIFY(!ws().handleKey(Qt::Key_F, Qt::NoModifier));
        QCOMPARE(focus.size(), 2);
    }

    void aFilterChangeDropsTheSelectionAndTheSortKeepsIt_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("kept");
        QTest::newRow("scope") << "scope" << false;
        QTest::newRow("status") << "status" << false;
        QTest::newRow("category") << "category" << false;
        QTest::newRow("sort") << "sort" << true;
    }

    void aFilterChangeDropsTheSelectionAndTheSortKeepsIt()
    {
        QFETCH(QString, change);
        QFETCH(bool, kept);
        const QString asset = rig().assetsOf(1, 1).first();
        // The asset belongs to client 1, so it is inside the opened scope. Widening the scope to
        // all assets still contains it, which shows that the change itself drops the selection and
        // not the asset leaving the list.
        open(scopeOf(QStringLiteral("client"), QStringLiteral("1")), asset);
        QCOMPARE(ws().selectedAssetId(), asset);
        QVERIFY(ws().detailOpen());
        if (change == QLatin1String("scope"))
            Pending<void>(ws().changeScope(AssetControlScope::all())).get(waitMs);
        else if (change == QLatin1String("status"))
            Pending<void>(ws().changeStatus(AssetControlStatus::all)).get(waitMs);
        else if (change == QLatin1String("category"))
            Pending<void>(ws().changeCategory(QStringLiteral("uncategorised"))).get(waitMs);
        else
            Pending<void>(ws().changeSort(QStringLiteral("-name"))).get(waitMs);
        settle();
        QCOMPARE(ws().selectedAssetId(), kept ? std::optional<QString>(asset) : std::nullopt);
        QCOMPARE(ws().detailOpen(), kept);
        QCOMPARE(bool(ws().detail()), kept);
        QVERIFY(ws().page());
    }

    void escapeClosesThePageThenClearsTheSearchThenTheTicks()
    {
        open();
        const QStringList ids = pageIds();
        Pending<void>(ws().select(ids[0])).get(waitMs);
        settle();
        ws().setTicked({ids[0], ids[1]});
        ws().openAssetPage();
        ws().searchChanged(QStringLiteral("HC"));
        // The typed text takes effect after a delay on the test clock, so advancing it applies the
        // search without a real wait.
        m_clock->advance(300ms);
        settle();
        // The search emptied the selection, so select again with the page open.
        const QString shown = pageIds().first();
        Pending<void>(ws().select(shown)).get(waitMs);
        settle();
        ws().setTicked({shown});
        // Created after the setup, so the single signal expected below belongs to the Escape that
        // clears the search.
        QSignalSpy focusBack(m_ws.get(), &AssetControlWorkspace::focusShortcutsRequested);

        // One press undoes one layer: the page closes, while the selection and the search text
        // stay.
        QVERIFY(ws().handleKey(Qt::Key_Escape, Qt::NoModifier));
        QVERIFY(!ws().assetPageOpen());
        QCOMPARE(ws().selectedAssetId(), shown);
        QCOMPARE(ws().searchText(), QStringLiteral("HC"));

        QVERIFY(ws().handleKey(Qt::Key_Escape, Qt::NoModifier));
        QCOMPARE(ws().searchText(), QString());
        QCOMPARE(focusBack.size(), 1);
        // Clearing the search is delayed like typing. The ticks are set only after the list has
        // reloaded, so that they name rows of the unfiltered list for the last Escape.
        m_clock->advance(300ms);
        settle();
        ws().setTicked({pageIds()[0], pageIds()[1]});

        QVERIFY(ws().handleKey(Qt::Key_Escape, Qt::NoModifier));
        QVERIFY(ws().tickedAssetIds().isEmpty());
    }

    void spaceTicksOnlyAListedSelection()
    {
        open();
        const QStringList listed = pageIds();
        QString beyond;
        // Ends with the last active asset that is not on the first page; any such asset would do.
        for (const QString& id : activeFleet())
            if (!listed.contains(id))
                beyond = id;
        QVERIFY(!beyond.isEmpty());
        Pending<void>(ws().select(beyond)).get(waitMs);
        settle();
        // An asset outside the loaded rows can be selected and its detail loads, yet Space leaves
        // the ticks empty even though the key counts as handled.
        QVERIFY(ws().detail());
        QVERIFY(ws().handleKey(Qt::Key_Space, Qt::NoModifier));
        QVERIFY(ws().tickedAssetIds().isEmpty());

        Pending<void>(ws().select(listed[3])).get(waitMs);
        settle();
        ws().toggleSelected();
        QCOMPARE(ws().tickedAssetIds(), QSet<QString>{listed[3]});
        // The ticks are kept as ids, and checkedAssets() gives the matching assets; both must
        // agree on the one row.
        QCOMPARE(ws().checkedAssets().size(), 1);
        QCOMPARE(ws().checkedAssets().first().id, listed[3]);
        ws().toggleSelected();
        QVERIFY(ws().tickedAssetIds().isEmpty());
    }

    void openingOnADeactivatedAssetSwitchesTheStatusOnce()
    {
        const QString asset = rig().assetsOf(1, 1).first();
        deactivate({asset});
        open(AssetControlScope::all(), asset);
        // open() was given no status, so the switch comes from the asset's own lifecycle, and the
        // page must have been read with the new status too.
        QCOMPARE(ws().status(), AssetControlStatus::deactivated);
        QCOMPARE(ws().selectedAssetId(), asset);
        QVERIFY(ws().detail());
        QVERIFY(ws().page());
        QCOMPARE(ws().page()->status, AssetControlStatus::deactivated);
        QVERIFY(pageIds().contains(asset));

        // Only once: an active asset selected later is outside the filter.
        const QString active = activeFleet().first();
        Pending<void>(ws().select(active)).get(waitMs);
        settle();
        QCOMPARE(ws().status(), AssetControlStatus::deactivated);
        // The selection is refused with a message and the status stays, where opening on the asset
        // would have switched it.
        QVERIFY(!ws().detail());
        QCOMPARE(ws().detailError(), QString::fromUtf8(AssetControlWorkspace::outOfScope));
    }

    void theWholeQueryGoesToTheMap()
    {
        const QStringList some = rig().assetsOf(2, 3);
        deactivate(some);
        open();
        Pending<void>(ws().changeStatus(AssetControlStatus::all)).get(waitMs);
        settle();
        QCOMPARE(ws().itemCount(), 50);
        // The total counts the deactivated assets as well, so it equals the full fleet while the
        // hand-off must leave those three out.
        QCOMPARE(ws().page()->totalMatching, fleetSize);
        const QStringList expected = activeFleet();
        // Far more than one page, and none of the deactivated ones.
        QVERIFY(expected.size() > 250);
        for (const QString& id : some)
            QVERIFY(!expected.contains(id));

        Pending<void>(ws().openMapView()).get(waitMs);
        QVERIFY(!ws().mapPreparing());
        QCOMPARE(m_mapHandOffs.size(), 1);
        // Comparing lists also compares order, so the map must receive the ids in list order and
        // not just the same set.
        QCOMPARE(m_mapHandOffs.first().first, expected);
        QCOMPARE(m_mapHandOffs.first().second, QStringLiteral("Asset Control: All assets"));
        // The list itself is not paged further.
        QCOMPARE(ws().itemCount(), 50);
    }

    void aFilterChangeDuringTheHandOffEndsItSilently()
    {
        open();
        QSignalSpy notices(m_ws.get(), &AssetControlWorkspace::notice);
        // Slows a list request so that the hand-off is still reading when the status changes.
        rig().sim().control().delayEndpoint(assetsPath, 300, 1);
        // Held without waiting, so the filter can change while it runs; mapPreparing() is already
        // true when the call returns.
        Pending<void> handOff(ws().openMapView());
        QVERIFY(ws().mapPreparing());
        Pending<void>(ws().changeStatus(AssetControlStatus::all)).get(waitMs);
        // Checked before waiting for the hand-off, so it is the filter change that ends the
        // preparing state.
        QVERIFY(!ws().mapPreparing());
        // The ended hand-off must still complete its pending call; a caller waiting on it would
        // otherwise hang until the timeout.
        handOff.get(waitMs);
        settle();
        QVERIFY(m_mapHandOffs.isEmpty());
        QCOMPARE(notices.size(), 0);
    }

    void aViewWithoutActiveAssetsSaysSo()
    {
        const QString site = sitesOf(1).first();
        deactivate(assetsOfSite(site));
        open(scopeOf(QStringLiteral("site"), site));
        // Showing the deactivated assets keeps the list filled, so the notice is about the lack of
        // active assets and not about an empty list.
        Pending<void>(ws().changeStatus(AssetControlStatus::deactivated)).get(waitMs);
        settle();
        QVERIFY(ws().itemCount() > 0);
        QSignalSpy notices(m_ws.get(), &AssetControlWorkspace::notice);
        Pending<void>(ws().openMapView()).get(waitMs);
        QVERIFY(m_mapHandOffs.isEmpty());
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), QString::fromUtf8(AssetControlWorkspace::noMapAssets));
    }
};

// The class is defined in this source file, so the test runner can only obtain it through this
// function, as a plain QObject.
std::unique_ptr<QObject> makeAssetControlWorkspaceSelectionTest()
{
    return std::make_unique<AssetControlWorkspaceSelectionTest>();
}

} // namespace vantorel

#include "test_asset_control_workspace_selection.moc"
