// The asset-control workspace over real TLS against the simulator, its timers on a fake clock:
// start-up with a missing or hidden scope, paging, the quiet refresh and its 300 s rule, a
// retained pause, a suspension and restart, a lost session and the change feed.

#include "asset_control_tests.h"
#include "asset_control_workspace_fixture.h"

#include "support/sim/sim_http.h"

namespace vantorel {

using namespace testing;
using namespace std::chrono_literals;
using Reason = AssetControlLiveRefreshReason;

class AssetControlWorkspaceTest : public AssetControlWorkspaceFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpRig(); }
    void init() { setUpTest(); }
    void cleanup() { tearDownTest(); }

    void missingScopeLoadsNoList()
    {
        const int pagesBefore = rig().requests(assetsPath);
        open(scopeOf(QStringLiteral("client"), QStringLiteral("999999")), QStringLiteral("1"));
        QCOMPARE(ws().listNotice(), QString::fromUtf8(AssetControlWorkspace::scopeGone));
        QVERIFY(!ws().page());
        QCOMPARE(ws().selectedAssetId(), std::nullopt);
        QVERIFY(!ws().detailOpen());
        QCOMPARE(rig().requests(assetsPath), pagesBefore);
        // The counts still start, and no change feed does.
        QVERIFY(ws().hierarchyCounts());
        QCOMPARE(ws().liveUpdates(), nullptr);
        QVERIFY(!m_destinations.isEmpty());
        QCOMPARE(m_destinations.last(), (std::pair<QString, std::optional<QString>>{QStringLiteral("client:999999"), std::nullopt}));
    }

    void savedHiddenScopeFallsBackToAll_data()
    {
        QTest::addColumn<bool>("withAsset");
        QTest::newRow("opened on the whole fleet") << false;
        QTest::newRow("opened for an asset") << true;
    }

    void savedHiddenScopeFallsBackToAll()
    {
        QFETCH(bool, withAsset);
        rig().set([](sim::AssetControlLedger& ledger) { ledger.clientStatuses[2] = QStringLiteral("3"); });
        const AssetControlHierarchyVisibility activeOnly(QStringList{QStringLiteral("0")}, true, true);
        AssetControlViewPreferences::Fields saved;
        saved.scopeType = QStringLiteral("client");
        saved.scopeId = QStringLiteral("2");
        saved.visibility = activeOnly;
        saved.tableColumns = assetControlInitialFleetColumns();
        const AssetControlPreferencesScope account(QUrl(rig().sim().origin()), rig().websiteUserId());
        Pending<void>(m_store->save(account, AssetControlViewPreferences(saved))).get(waitMs);

        const QString asset = rig().assetsOf(2, 1).first();
        open(withAsset ? scopeOf(QStringLiteral("client"), QStringLiteral("2")) : AssetControlScope::all(),
             withAsset ? std::optional<QString>(asset) : std::nullopt);
        QCOMPARE(ws().preferredVisibility(), activeOnly);
        if (withAsset) {
            // Opened for the asset: everything is shown for this run and the asset is selected.
            QVERIFY(ws().effectiveVisibility().isDefault());
            QCOMPARE(ws().scope(), scopeOf(QStringLiteral("client"), QStringLiteral("2")));
            QCOMPARE(ws().selectedAssetId(), asset);
            QVERIFY(ws().detail());
            QCOMPARE(ws().detail()->assetId, asset);
        } else {
            QCOMPARE(ws().effectiveVisibility(), activeOnly);
            QCOMPARE(ws().scope(), AssetControlScope::all());
            QVERIFY(ws().page());
            QCOMPARE(rig().lastRequest(bootstrapPath)->query.queryItemValue(QStringLiteral("client_statuses")), QStringLiteral("0"));
        }
    }

    void furtherPagesAppendAndAFailedPageCanBeAskedAgain()
    {
        open();
        QCOMPARE(ws().itemCount(), 50);
        const QString cursor = *ws().page()->nextCursor;
        rig().sim().control().failEndpoint(assetsPath, 500, 1);
        Pending<void>(ws().loadMore()).get(waitMs);
        QVERIFY(!ws().listNotice().isEmpty());
        QCOMPARE(ws().itemCount(), 50);
        QCOMPARE(*ws().page()->nextCursor, cursor);
        QVERIFY(!ws().usedCursors().contains(cursor));

        Pending<void>(ws().loadMore()).get(waitMs);
        QCOMPARE(ws().listNotice(), QString());
        QCOMPARE(ws().itemCount(), 100);
        const QStringList ids = pageIds();
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 100);
        QVERIFY(ws().usedCursors().contains(cursor));
    }

    void aCursorMetAgainIsNotRequested()
    {
        open();
        Pending<void>(ws().loadMore()).get(waitMs);
        QCOMPARE(ws().itemCount(), 100);
        const QString used =
            rig().lastRequest(assetsPath)->query.queryItemValue(QStringLiteral("cursor"), QUrl::FullyDecoded);
        QVERIFY(!used.isEmpty());
        // The platform's own third page, except that it hands back the cursor of the second.
        QUrlQuery query = rig().lastRequest(assetsPath)->query;
        query.removeQueryItem(QStringLiteral("cursor"));
        query.addQueryItem(QStringLiteral("cursor"), *ws().page()->nextCursor);
        const QString cookie = QStringLiteral("sessionid=") + *rig().session().value;
        const SimHttpReply third = simHttp(rig().sim(), "GET", assetsPath + u'?' + query.toString(QUrl::FullyEncoded),
                                           {{"Cookie", cookie.toUtf8()}, {"Accept", "application/json"}});
        QCOMPARE(third.status, 200);
        Json body = decodeJson(third.body);
        QVERIFY(body.contains("next_cursor"));
        body["next_cursor"] = used.toStdString();
        rig().sim().control().answerRaw(assetsPath, rawJson(QByteArray::fromStdString(body.dump())));
        Pending<void>(ws().loadMore()).get(waitMs);
        QCOMPARE(ws().listNotice(), QString());
        QCOMPARE(ws().itemCount(), 150);
        QCOMPARE(*ws().page()->nextCursor, used);

        const int pages = rig().requests(assetsPath);
        Pending<void>(ws().loadMore()).get(waitMs);
        QCOMPARE(ws().listNotice(), QString::fromUtf8(AssetControlWorkspace::cursorUsed));
        QCOMPARE(rig().requests(assetsPath), pages);
        QCOMPARE(ws().itemCount(), 150);
    }

    void quietRefreshDeselectsAMovedAsset_data()
    {
        QTest::addColumn<bool>("moved");
        QTest::newRow("moved to another site") << true;
        QTest::newRow("left where it was") << false;
    }

    void quietRefreshDeselectsAMovedAsset()
    {
        QFETCH(bool, moved);
        const QStringList sites = sitesOf(1);
        QVERIFY(sites.size() >= 2);
        const QString site = sites[0];
        const QStringList assets = assetsOfSite(site);
        QVERIFY(assets.size() >= 2);
        open(scopeOf(QStringLiteral("site"), site), assets[0]);
        QCOMPARE(ws().selectedAssetId(), assets[0]);
        QVERIFY(ws().detail());
        ws().setTicked(assets);
        QCOMPARE(ws().tickedAssetIds().size(), qsizetype(assets.size()));

        if (moved)
            moveAsset(assets[0], sites[1]);
        else
            rig().set([&](sim::AssetControlLedger& ledger) { ledger.touch(*ledger.fleet().asset(assets[0].toInt())); });
        refresh(Reason::periodic);

        if (moved) {
            QCOMPARE(ws().selectedAssetId(), std::nullopt);
            QVERIFY(!ws().detail());
            QVERIFY(!ws().detailOpen());
            QVERIFY(!pageIds().contains(assets[0]));
            QVERIFY(!ws().tickedAssetIds().contains(assets[0]));
            QCOMPARE(ws().tickedAssetIds().size(), qsizetype(assets.size() - 1));
            QCOMPARE(m_destinations.last(), (std::pair<QString, std::optional<QString>>{QStringLiteral("site:") + site, std::nullopt}));
        } else {
            QCOMPARE(ws().selectedAssetId(), assets[0]);
            QVERIFY(ws().detail());
            QCOMPARE(ws().detail()->item.revision, rig().revisionOf(assets[0]));
            QCOMPARE(ws().tickedAssetIds().size(), qsizetype(assets.size()));
        }
    }

    void periodicRefreshRereadsMetadataAfter300Seconds_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("countChanged");
        QTest::addColumn<int>("bootstraps");
        QTest::addColumn<int>("countLoads");
        QTest::newRow("200 s, counts unchanged") << 200 << false << 0 << 0;
        QTest::newRow("200 s, a count changed") << 200 << true << 1 << 1;
        QTest::newRow("300 s") << 300 << false << 0 << 0;
        QTest::newRow("301 s") << 301 << false << 1 << 1;
    }

    void periodicRefreshRereadsMetadataAfter300Seconds()
    {
        QFETCH(int, seconds);
        QFETCH(bool, countChanged);
        QFETCH(int, bootstraps);
        QFETCH(int, countLoads);
        open();
        const int bootstrapsBefore = rig().requests(bootstrapPath);
        const int loadsBefore = ws().countsLoads();
        if (countChanged)
            rig().set([&](sim::AssetControlLedger& ledger) {
                sim::FleetAsset* asset = ledger.fleet().asset(pageIds().first().toInt());
                ledger.record(*asset).lifecycle = sim::AssetLifecycle::Deactivated;
                ledger.changed();
            });
        // The wall clock alone moves, so no timer asks for a refresh of its own.
        m_clock->setNowMs(m_clock->nowMs() + seconds * 1000LL);
        refresh(Reason::periodic);
        QCOMPARE(rig().requests(bootstrapPath) - bootstrapsBefore, bootstraps);
        QCOMPARE(ws().countsLoads() - loadsBefore, countLoads);
        QVERIFY(ws().page());
    }

    void structureChangeWhileAPageLoadsOnlyMarksCountsStale()
    {
        open();
        rig().sim().control().delayEndpoint(assetsPath, 300, 1);
        Pending<void> loading(ws().loadList());
        QVERIFY(ws().listLoading());
        const int refreshes = ws().quietRefreshes();
        Pending<void>(ws().refreshQuietly(Reason::structureChanged)).get(waitMs);
        QCOMPARE(ws().quietRefreshes(), refreshes);
        QVERIFY(ws().countsStale());
        loading.get(waitMs);
        settle();
        const int bootstraps = rig().requests(bootstrapPath);
        refresh(Reason::periodic);
        QCOMPARE(rig().requests(bootstrapPath), bootstraps + 1);
        QVERIFY(!ws().countsStale());
    }

    void hiddenTabKeepsItsClientAndData()
    {
        open();
        QVERIFY(waitUntil([&] { return ws().liveUpdates() && ws().liveUpdates()->connected(); }, waitMs));
        NativeAssetControlApi* client = ws().repository();
        const QStringList shown = pageIds();
        ws().setTabVisible(false);
        QVERIFY(ws().held());
        QCOMPARE(ws().repository(), client);
        QCOMPARE(pageIds(), shown);
        QVERIFY(!ws().clockRunning());
        QVERIFY(!ws().liveUpdates()->isRunning());
        QVERIFY(waitUntil([&] { return openFeeds() == 0; }, waitMs));
        // Nothing runs while hidden, however long.
        const int requests = rig().totalRequests();
        m_clock->advance(120s);
        settlePostedWork();
        QCOMPARE(rig().totalRequests(), requests);

        ws().setTabVisible(true);
        settle();
        QCOMPARE(m_factoryCalls, 1);
        QCOMPARE(ws().repository(), client);
        QCOMPARE(pageIds(), shown);
        QVERIFY(ws().clockRunning());
        QVERIFY(waitUntil([&] { return ws().liveUpdates()->connected(); }, waitMs));
    }

    void hidingWhileTheFirstPageLoadsReloadsItOnReturn()
    {
        open();
        rig().sim().control().delayEndpoint(assetsPath, 400, 1);
        Pending<void> loading(ws().loadList());
        ws().setTabVisible(false);
        loading.get(waitMs);
        QVERIFY(!ws().page());
        const int pages = rig().requests(assetsPath);
        ws().setTabVisible(true);
        settle();
        QVERIFY(ws().page());
        QCOMPARE(ws().itemCount(), 50);
        // Without its page the workspace starts again rather than resuming.
        QCOMPARE(m_factoryCalls, 2);
        QCOMPARE(rig().requests(assetsPath), pages + 1);
    }

    void backgroundClosesTheClientAndRestartsWhereItWas()
    {
        const QString site = sitesOf(1).first();
        const QString asset = assetsOfSite(site).first();
        open(scopeOf(QStringLiteral("site"), site), asset);
        QVERIFY(ws().detail());
        ws().setApplicationState(AppLifecycle::State::paused);
        QCOMPARE(ws().repository(), nullptr);
        QVERIFY(!ws().page());
        QVERIFY(!ws().detail());
        QCOMPARE(ws().editorVisibility(), AssetControlEditorVisibility::closed);
        QVERIFY(!ws().clockRunning());

        ws().setApplicationState(AppLifecycle::State::resumed);
        settle();
        QCOMPARE(m_factoryCalls, 2);
        QCOMPARE(ws().scope(), scopeOf(QStringLiteral("site"), site));
        QCOMPARE(ws().selectedAssetId(), asset);
        QVERIFY(ws().detail());
        QCOMPARE(ws().detail()->assetId, asset);
        QVERIFY(pageIds().contains(asset));
        QCOMPARE(ws().editorVisibility(), AssetControlEditorVisibility::active);
    }

    void backgroundWithADialogOpenHoldsTheEditor()
    {
        using Editor = AssetControlEditorVisibility;
        open();
        QList<Editor> told;
        const QMetaObject::Connection listening = connect(
            m_ws.get(), &AssetControlWorkspace::editorVisibilityChanged, this, [&](Editor at) { told.append(at); });
        NativeAssetControlApi* client = ws().repository();
        ws().setDialogOpen(true);
        ws().setApplicationState(AppLifecycle::State::paused);
        QCOMPARE(ws().repository(), client);
        QVERIFY(ws().page());
        QCOMPARE(told, QList<Editor>{Editor::hidden});
        ws().setApplicationState(AppLifecycle::State::resumed);
        // A step through hidden, so the editor checks its unsaved changes again.
        QCOMPARE(told, (QList<Editor>{Editor::hidden, Editor::hidden, Editor::active}));
        QCOMPARE(m_factoryCalls, 1);

        ws().setDialogOpen(false);
        Pending<void>(ws().afterCancelledDialog()).get(waitMs);
        settle();
        disconnect(listening);
        QCOMPARE(m_factoryCalls, 2);
        QVERIFY(ws().repository() != nullptr);
        QVERIFY(ws().page());
    }

    void lostSessionStopsTheWorkspaceOnce_data()
    {
        QTest::addColumn<bool>("accountChanged");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<int>("expired");
        QTest::newRow("the session ended")
            << false << QStringLiteral("Your session changed or expired. Reopen Asset Control.") << 1;
        QTest::newRow("a reply of another account")
            << true << QStringLiteral("Your account changed. Reopen Asset Control.") << 0;
    }

    void lostSessionStopsTheWorkspaceOnce()
    {
        QFETCH(bool, accountChanged);
        QFETCH(QString, sentence);
        QFETCH(int, expired);
        const QString site = sitesOf(1).first();
        open(scopeOf(QStringLiteral("site"), site), assetsOfSite(site).first());
        rig().set([&](sim::AssetControlLedger& ledger) {
            if (accountChanged)
                ledger.numericUserId = true;
            else
                ledger.endSessionOn = bootstrapPath;
        });
        refresh(Reason::structureChanged);
        QCOMPARE(ws().repository(), nullptr);
        QCOMPARE(ws().loadError(), sentence);
        QCOMPARE(ws().scope(), AssetControlScope::all());
        QCOMPARE(ws().selectedAssetId(), std::nullopt);
        QCOMPARE(m_destinations.last(), (std::pair<QString, std::optional<QString>>{QStringLiteral("all"), std::nullopt}));
        QCOMPARE(m_expired, expired);

        // Stopped: a later refresh, page or tick does nothing, and the host hears of it once.
        const int requests = rig().totalRequests();
        refresh(Reason::periodic);
        Pending<void>(ws().loadMore()).get(waitMs);
        m_clock->advance(61s);
        settlePostedWork();
        QCOMPARE(rig().totalRequests(), requests);
        QCOMPARE(m_expired, expired);
        QCOMPARE(m_factoryCalls, 1);
        if (!accountChanged)
            rig().session().value = signInOverHttp(rig().sim(), QStringLiteral("admin")).sessionId;
    }

    void threeFeedMessagesGiveOneRefresh()
    {
        open();
        QVERIFY(waitUntil([&] { return ws().liveUpdates() && ws().liveUpdates()->connected(); }, waitMs));
        const int refreshes = ws().quietRefreshes();
        const int bootstraps = rig().requests(bootstrapPath);
        const QByteArray frames[] = {
            R"({"entity": "site", "action": "update", "id": 22, "ancestors": {"client": 2}})",
            R"({"entity": "asset", "action": "move", "id": 5, "ancestors": {"site": 22, "customer": 21}})",
            R"({"entity": "client", "action": "create", "id": 9, "ancestors": {}})"};
        for (const QByteArray& frame : frames) {
            const int heard = ws().liveUpdates()->heardChanges();
            rig().sim().control().run([&](sim::PlatformSimulator& s) { s.streams().assetControlFeed().send(frame); });
            QVERIFY(waitUntil([&] { return ws().liveUpdates()->heardChanges() == heard + 1; }, waitMs));
            m_clock->advance(50ms);
        }
        QCOMPARE(ws().quietRefreshes(), refreshes);
        m_clock->advance(250ms);
        QVERIFY(waitUntil([&] { return ws().quietRefreshes() == refreshes + 1; }, waitMs));
        settle();
        QCOMPARE(ws().quietRefreshes(), refreshes + 1);
        QCOMPARE(rig().requests(bootstrapPath), bootstraps + 1);
        QVERIFY(ws().countsStale() == false);
    }

    void aDroppedFeedComesBackAfterASecondAndRefreshes()
    {
        open();
        const auto connected = [&] { return ws().liveUpdates() && ws().liveUpdates()->connected(); };
        QVERIFY(waitUntil(connected, waitMs));
        settle();
        const int refreshes = ws().quietRefreshes();
        const int upgrades = rig().requests(feedPath);
        rig().sim().control().run([](sim::PlatformSimulator& s) { s.streams().assetControlFeed().dropAll(); });
        QVERIFY(waitUntil([&] { return !connected(); }, waitMs));
        m_clock->advance(999ms);
        settlePostedWork();
        QCOMPARE(rig().requests(feedPath), upgrades);
        m_clock->advance(1ms);
        QVERIFY(waitUntil(connected, waitMs));
        QCOMPARE(rig().requests(feedPath), upgrades + 1);
        m_clock->advance(300ms);
        QVERIFY(waitUntil([&] { return ws().quietRefreshes() == refreshes + 1; }, waitMs));
        settle();
        QCOMPARE(ws().quietRefreshes(), refreshes + 1);
    }

    void shownNodesAreWorkedOutOncePerBootstrap()
    {
        open();
        const int builds = ws().scopeNodeBuilds();
        const qsizetype shown = ws().scopeNodes().size();
        QVERIFY(shown > 0);
        QCOMPARE(ws().scopeNodes().size(), shown);
        QCOMPARE(ws().scopeNodes().size(), shown);
        QCOMPARE(ws().scopeNodeBuilds(), builds + 1);
        // A refresh that reads the bootstrap again: the nodes follow the new one.
        rig().set([](sim::AssetControlLedger& ledger) { ledger.clientStatuses[2] = QStringLiteral("4"); });
        refresh(Reason::structureChanged);
        QCOMPARE(ws().scopeNodes().size(), shown);
        QCOMPARE(ws().scopeNodeBuilds(), builds + 2);
        QCOMPARE(ws().scopeNodes().size(), shown);
        QCOMPARE(ws().scopeNodeBuilds(), builds + 2);
    }

    void hidingWhileADetailLoadsReadsItAgainOnReturn()
    {
        const QString site = sitesOf(1).first();
        const QStringList assets = assetsOfSite(site);
        open(scopeOf(QStringLiteral("site"), site));
        ws().setWide(true);
        rig().sim().control().delayEndpoint(assetPath(assets[1]), 400, 1);
        Pending<void> selecting(ws().select(assets[1]));
        QVERIFY(ws().detailLoading());
        ws().setTabVisible(false);
        selecting.get(waitMs);
        QVERIFY(!ws().detail());
        const int reads = rig().requests(assetPath(assets[1]));
        ws().setTabVisible(true);
        settle();
        QCOMPARE(m_factoryCalls, 1);
        QCOMPARE(rig().requests(assetPath(assets[1])), reads + 1);
        QVERIFY(ws().detail());
        QCOMPARE(ws().detail()->assetId, assets[1]);
        QCOMPARE(ws().selectedAssetId(), assets[1]);
    }

    void onlyTheLastOfTwoQuickFilterChangesIsShown()
    {
        open();
        // The first change's page answers last.
        rig().sim().control().delayEndpoint(assetsPath, 300, 1);
        Pending<void> first(ws().changeStatus(AssetControlStatus::deactivated));
        Pending<void> second(ws().changeStatus(AssetControlStatus::all));
        first.get(waitMs);
        second.get(waitMs);
        settle();
        QCOMPARE(ws().status(), AssetControlStatus::all);
        QVERIFY(ws().page());
        QCOMPARE(ws().page()->status, AssetControlStatus::all);
        QVERIFY(ws().summary());
        QCOMPARE(ws().summary()->status, AssetControlStatus::all);
        QVERIFY(ws().categories());
        QCOMPARE(ws().categories()->status, AssetControlStatus::all);
    }

    void searchLoadsTheListAfterTheLastKey()
    {
        open();
        const int pages = rig().requests(assetsPath);
        ws().searchChanged(QStringLiteral("HC"));
        QVERIFY(!ws().page());
        QVERIFY(ws().listLoading());
        m_clock->advance(200ms);
        ws().searchChanged(QStringLiteral(" HC-0 "));
        m_clock->advance(299ms);
        settlePostedWork();
        QCOMPARE(rig().requests(assetsPath), pages);
        m_clock->advance(1ms);
        settle();
        QCOMPARE(rig().requests(assetsPath), pages + 1);
        QVERIFY(ws().page());
        QCOMPARE(ws().page()->query, QStringLiteral("HC-0"));
    }

    void appendedPageKeepsTheFirstOccurrence()
    {
        const auto asset = [](const QString& id, const QString& name) {
            AssetControlAsset item;
            item.id = id;
            item.name = name;
            return item;
        };
        AssetControlPage shown;
        shown.items = {asset("1", "first"), asset("2", "second")};
        AssetControlIdSet ids;
        ids.insert(QStringLiteral("1"));
        ids.insert(QStringLiteral("2"));
        AssetControlPage next;
        next.items = {asset("2", "again"), asset("3", "third"), asset("3", "third again")};
        next.nextCursor = QStringLiteral("o:3");
        next.totalMatching = 7;
        assetControlAppendPage(shown, ids, next);
        QStringList names;
        for (const AssetControlAsset& item : shown.items)
            names.append(item.name);
        QCOMPARE(names, (QStringList{"first", "second", "third"}));
        QCOMPARE(ids.size(), 3);
        QCOMPARE(shown.nextCursor, QStringLiteral("o:3"));
        QCOMPARE(shown.totalMatching, 7);
    }

    void idSetTellsEveryTextApart_data()
    {
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("found");
        QTest::newRow("the same id") << "42" << "42" << true;
        QTest::newRow("another id") << "42" << "24" << false;
        QTest::newRow("a leading zero is another text") << "42" << "042" << false;
        QTest::newRow("a text with a leading zero") << "042" << "042" << true;
        QTest::newRow("the largest number") << "4294967295" << "4294967295" << true;
        QTest::newRow("past the largest number") << "4294967296" << "4294967296" << true;
        QTest::newRow("past it is not its remainder") << "4294967296" << "0" << false;
        QTest::newRow("one past wraps to nothing") << "1" << "4294967297" << false;
        QTest::newRow("not digits") << "a1" << "a1" << true;
        QTest::newRow("a trailing line feed") << "42" << "42\n" << false;
        QTest::newRow("empty") << "" << "" << true;
    }

    void idSetTellsEveryTextApart()
    {
        QFETCH(QString, held);
        QFETCH(QString, asked);
        QFETCH(bool, found);
        AssetControlIdSet ids;
        QVERIFY(ids.insert(held));
        QVERIFY(!ids.insert(held));
        QCOMPARE(ids.size(), 1);
        QCOMPARE(ids.contains(asked), found);
        QCOMPARE(ids.insert(asked), !found);
    }

    void idSetGrowsWithoutLosingIds()
    {
        AssetControlIdSet ids;
        for (int id = 1; id <= 20000; id += 2)
            QVERIFY(ids.insert(QString::number(id)));
        QCOMPARE(ids.size(), 10000);
        for (int id = 1; id <= 20001; ++id)
            QCOMPARE(ids.contains(QString::number(id)), id % 2 == 1 && id <= 20000);
        ids.clear();
        QCOMPARE(ids.size(), 0);
        QVERIFY(!ids.contains(QStringLiteral("1")));
    }
};

std::unique_ptr<QObject> makeAssetControlWorkspaceTest()
{
    return std::make_unique<AssetControlWorkspaceTest>();
}

} // namespace vantorel

#include "test_asset_control_workspace.moc"
