// The workspace's hierarchy rows, its visibility and clear-filters restarts, and the open asset
// page's 10-second refresh and immobilisation state, against the simulator on the fake clock.

#include "asset_control_tests.h"
#include "asset_control_workspace_fixture.h"

namespace vantorel {

using namespace testing;
using namespace std::chrono_literals;

namespace {

// Its request count shows whether the open page asked for the state at all; a count that stays
// level means that no request was sent.
const QString immobilisationPath = QStringLiteral("/asset_immobilisation/");

} // namespace

// Each test calls open() itself, after the ledger changes that the first load should already see.
// Restarts are told by m_factoryCalls, which is 1 after a plain open, and reads by the rig's count
// of requests for a path.
class AssetControlWorkspaceTreeTest : public AssetControlWorkspaceFixture
{
    Q_OBJECT

    QStringList rowKeys()
    {
        QStringList keys;
        for (const AssetControlHierarchyRow& row : ws().hierarchyRows())
            keys.append(row.scope.key());
        return keys;
    }

    // Searches the nodes in turn and gives nullptr for a key the workspace does not show. The
    // result points at a list element, so use it before anything replaces the nodes, or copy the
    // scope.
    const AssetControlScope* node(const QString& key)
    {
        for (const AssetControlScope& scope : ws().scopeNodes())
            if (scope.key() == key)
                return &scope;
        return nullptr;
    }

    /// A shown site whose customer and client are shown too.
    const AssetControlScope* deepSite()
    {
        // Sites that hang under anything but a customer are passed over, because the tests need a
        // parent that can be expanded between the client and the site.
        for (const AssetControlScope& scope : ws().scopeNodes())
            if (scope.type() == QLatin1String("site") && scope.parentType() == QLatin1String("customer")
                && node(scope.parentKey()))
                return &scope;
        return nullptr;
    }

private slots:
    // QTest calls initTestCase() once, but init() and cleanup() around every test function and
    // every data row, so rows do not share a workspace.
    void initTestCase() { setUpRig(); }
    void init() { setUpTest(); }
    void cleanup() { tearDownTest(); }

    void hierarchyRowsAreWorkedOutOnceAndFollowExpansion()
    {
        open();
        // Read before the rows are first asked for, so the two calls that follow must add exactly
        // one build: the first works the rows out, the second gets them from the cache.
        const int builds = ws().hierarchyRowBuilds();
        const QList<AssetControlHierarchyRow> collapsed = ws().hierarchyRows();
        QCOMPARE(ws().hierarchyRows(), collapsed);
        QCOMPARE(ws().hierarchyRowBuilds(), builds + 1);
        QVERIFY(!collapsed.isEmpty());
        for (const AssetControlHierarchyRow& row : collapsed) {
            QCOMPARE(row.depth, 0);
            QVERIFY(!row.expanded);
        }
        // Roots in label order, without case.
        for (qsizetype i = 1; i < collapsed.size(); ++i)
            QVERIFY(collapsed[i - 1].scope.label().toLower() <= collapsed[i].scope.label().toLower());

        const AssetControlScope* site = deepSite();
        QVERIFY(site);
        // The parents' keys are kept as strings, since the checks below look rows up by key in
        // lists that change with each expansion.
        const QString customer = site->parentKey();
        const QString client = node(customer)->parentKey();
        QVERIFY(rowKeys().contains(client));
        QVERIFY(!rowKeys().contains(customer));
        ws().setExpanded(client, true);
        const QStringList open = rowKeys();
        // Two builds in all: the two rowKeys() calls before setExpanded() used the cached rows,
        // and the expansion cost a single rebuild.
        QCOMPARE(ws().hierarchyRowBuilds(), builds + 2);
        QVERIFY(open.contains(customer));
        // Expanding opens one level only. The customer appears still collapsed, so its site stays
        // out of the rows.
        QVERIFY(!open.contains(site->key()));
        QCOMPARE(open.indexOf(customer) > open.indexOf(client), true);
        for (const AssetControlHierarchyRow& row : ws().hierarchyRows())
            if (row.scope.key() == customer)
                QCOMPARE(row.depth, 1);
        QCOMPARE(rowKeys(), open);
        QCOMPARE(ws().hierarchyRowBuilds(), builds + 2);

        // A filter that matches the site shows its customer and client, collapsed or not;
        // clearing it gives the rows as they were.
        ws().setExpanded(client, false);
        // The padding and the upper case are deliberate: a label "Depot" is searched as "  DEPOT
        // ", which matches only if the filter is trimmed and compared without case.
        ws().setHierarchyFilter(QStringLiteral("  ") + site->label().toUpper() + QStringLiteral(" "));
        const QStringList filtered = rowKeys();
        QVERIFY(filtered.contains(site->key()));
        QVERIFY(filtered.indexOf(customer) < filtered.indexOf(site->key()));
        QVERIFY(filtered.indexOf(client) < filtered.indexOf(customer));
        // Without this check a filter that simply showed every node would pass the tests above it.
        QVERIFY(filtered.size() < ws().scopeNodes().size());
        QVERIFY(ws().searchMatches(site->label()));
        ws().setHierarchyFilter(QString());
        // The client is a collapsed root again, so the path the filter opened was not kept as an
        // expansion.
        QCOMPARE(ws().hierarchyRows(), collapsed);
    }

    void aShownScopeIsRevealedOnce()
    {
        open();
        // Copied rather than held as a pointer, because it is still used after the scope change,
        // when the node list may have been replaced.
        const AssetControlScope site = *deepSite();
        const QString customer = site.parentKey();
        const QString client = node(customer)->parentKey();
        Pending<void>(ws().changeScope(site)).get(waitMs);
        settle();
        // Must come before the first rowKeys() call. The path is opened when the rows are asked
        // for, not when the scope changes, so asking first would make this check fail.
        QVERIFY(!ws().expandedKeys().contains(client));
        QVERIFY(rowKeys().contains(site.key()));
        QVERIFY(ws().expandedKeys().contains(customer));
        QVERIFY(ws().expandedKeys().contains(client));
        QVERIFY(rowKeys().contains(site.key()));
        // Collapsed by hand afterwards, it stays collapsed for the same scope.
        ws().setExpanded(client, false);
        // Asking for the rows again does not repeat the reveal, otherwise a user could never close
        // the branch that holds the shown scope.
        QVERIFY(!rowKeys().contains(site.key()));
    }

    void clearingFiltersRestartsOnlyForAHiddenHierarchy_data()
    {
        QTest::addColumn<bool>("hideSome");
        // The expected m_factoryCalls at the end, counted from 1: it stays 1 if clearing only
        // reloads the list and becomes 2 if clearing starts the workspace anew.
        QTest::addColumn<int>("starts");
        QTest::newRow("everything shown: the list reloads") << false << 1;
        QTest::newRow("some clients hidden: a new start") << true << 2;
    }

    void clearingFiltersRestartsOnlyForAHiddenHierarchy()
    {
        QFETCH(bool, hideSome);
        QFETCH(int, starts);
        // Set before open() so that the first load has it. Client 2 gets a status that activeOnly
        // does not list, which gives the visibility change something to hide.
        rig().set([](sim::AssetControlLedger& ledger) { ledger.clientStatuses[2] = QStringLiteral("3"); });
        open();
        const AssetControlHierarchyVisibility activeOnly(QStringList{QStringLiteral("0")}, true, true);
        if (hideSome) {
            Pending<void>(ws().changeHierarchyVisibility(activeOnly)).get(waitMs);
            settle();
            QCOMPARE(m_factoryCalls, 2);
            // Hiding clients was itself a restart, 1 to 2. Going back to 1 leaves only what
            // clearFilters() adds, so both rows compare with the same base.
            m_factoryCalls = 1;
        }
        Pending<void>(ws().changeStatus(AssetControlStatus::deactivated)).get(waitMs);
        ws().searchChanged(QStringLiteral("zz"));
        // Taken after the status and search changes, directly before the clearing, so that the
        // status change's own load is not counted.
        const int pages = rig().requests(assetsPath);
        Pending<void>(ws().clearFilters()).get(waitMs);
        settle();
        QCOMPARE(m_factoryCalls, starts);
        QCOMPARE(ws().status(), AssetControlStatus::active);
        QCOMPARE(ws().searchText(), QString());
        QVERIFY(ws().effectiveVisibility().isDefault());
        QVERIFY(ws().preferredVisibility().isDefault());
        // One page read for everything that was cleared. A reload for each filter, or a reload
        // besides the restart, would give more.
        QCOMPARE(rig().requests(assetsPath), pages + 1);
        QVERIFY(ws().page());
        // The page is checked as well as the workspace's fields, since a late answer for "zz" or
        // for the deactivated assets could otherwise stay on show under cleared filters.
        QCOMPARE(ws().page()->status, AssetControlStatus::active);
        QCOMPARE(ws().page()->query, QString());
    }

    void hidingTheShownScopeFallsBackToAll()
    {
        rig().set([](sim::AssetControlLedger& ledger) { ledger.clientStatuses[2] = QStringLiteral("3"); });
        const AssetControlScope client = scopeOf(QStringLiteral("client"), QStringLiteral("2"));
        open();
        Pending<void>(ws().changeScope(client)).get(waitMs);
        settle();
        const AssetControlHierarchyVisibility activeOnly(QStringList{QStringLiteral("0")}, true, true);
        Pending<void>(ws().changeHierarchyVisibility(activeOnly)).get(waitMs);
        settle();
        // One start from open() and one from the visibility change; the fall back to all assets
        // must not cost a third.
        QCOMPARE(m_factoryCalls, 2);
        QCOMPARE(ws().scope(), AssetControlScope::all());
        QCOMPARE(ws().effectiveVisibility(), activeOnly);
        QCOMPARE(ws().preferredVisibility(), activeOnly);
        QVERIFY(!ws().scopeNodes().contains(client));
        // The visibility goes to the platform with the bootstrap request, so the hidden client is
        // missing from the answer and not merely from the rows.
        QCOMPARE(rig().lastRequest(bootstrapPath)->query.queryItemValue(QStringLiteral("client_statuses")),
                 QStringLiteral("0"));
        QVERIFY(ws().page());
        QCOMPARE(m_destinations.last(), (std::pair<QString, std::optional<QString>>{QStringLiteral("all"), std::nullopt}));
    }

    void theHeaderNamesTheScopeAndItsPlatformPage_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("favouritesOnly");
        QTest::newRow("the whole fleet") << "all" << false;
        QTest::newRow("the favourites") << "all" << true;
        QTest::newRow("a site") << "site" << false;
    }

    void theHeaderNamesTheScopeAndItsPlatformPage()
    {
        QFETCH(QString, type);
        QFETCH(bool, favouritesOnly);
        const QString site = sitesOf(1).first();
        open(type == QLatin1String("site") ? scopeOf(type, site) : AssetControlScope::all());
        if (favouritesOnly) {
            Pending<void>(ws().changeFavouritesOnly(true)).get(waitMs);
            settle();
            QVERIFY(ws().favouritesOnly());
        }
        if (type == QLatin1String("site")) {
            const AssetControlScope* shown = node(QStringLiteral("site:") + site);
            QVERIFY(shown);
            QVERIFY(!shown->name().isEmpty());
            // The bootstrap's own name, not the empty one the tab was opened with.
            QCOMPARE(ws().scopeLabel(), shown->name());
            // For a site with id 12 this is /asset-control-2/?scope=site&id=12.
            QCOMPARE(ws().webPath(), QStringLiteral("/asset-control-2/?scope=site&id=") + site);
        } else {
            // Favourites change the label only. The scope is still all assets, so both rows expect
            // the same path without a query.
            QCOMPARE(ws().scopeLabel(), favouritesOnly ? QStringLiteral("Favourites") : QStringLiteral("All assets"));
            QCOMPARE(ws().webPath(), QStringLiteral("/asset-control-2/"));
        }
    }

    void viewSettingsAreSavedAndComeBack()
    {
        open();
        QVERIFY(ws().viewSettings().showInspector);
        QCOMPARE(ws().hierarchyWidth(), 280.0);
        // The hierarchy width is set to the 280 it already has, and the list width to 400, to
        // cover both ways a width is saved.
        ws().changeView([](AssetControlWorkspace::ViewFields& view) {
            view.tableView = true;
            view.compactCards = true;
            view.hierarchyWidth = 280;
            view.pageListWidth = 400;
            view.hierarchyMode = QStringLiteral("categories");
        });
        const AssetControlPreferencesScope account(QUrl(rig().sim().origin()), rig().websiteUserId());
        std::optional<AssetControlViewPreferences> saved;
        // The save is not awaited through changeView(), so the store is polled. A load may give no
        // document before the first save, hence the test of saved before its fields.
        QVERIFY(waitUntil([&] {
            saved = Pending<std::optional<AssetControlViewPreferences>>(m_store->load(account)).get(waitMs);
            return saved && saved->fields().tableView;
        }, waitMs));
        // The default width is written as absent, another one as it is.
        QCOMPARE(saved->fields().hierarchyWidth, std::nullopt);
        QCOMPARE(saved->fields().pageListWidth, 400.0);
        QVERIFY(saved->fields().compactCards);

        // The first workspace is destroyed before the second opens, so the settings can only come
        // back through the store.
        m_ws.reset();
        open();
        QVERIFY(ws().viewSettings().tableView);
        QVERIFY(ws().viewSettings().compactCards);
        QCOMPARE(ws().hierarchyWidth(), 280.0);
        QCOMPARE(ws().pageListWidth(), 400.0);
        QCOMPARE(ws().effectiveMode(), QStringLiteral("categories"));

        // Without categories on the platform the same setting shows the tree.
        rig().set([](sim::AssetControlLedger& ledger) { ledger.features.categories = false; });
        // Loading again picks up the changed features. The saved choice is left alone and only the
        // mode in effect falls back.
        Pending<void>(ws().initialize()).get(waitMs);
        settle();
        QCOMPARE(ws().viewSettings().hierarchyMode, QStringLiteral("categories"));
        QCOMPARE(ws().effectiveMode(), QStringLiteral("tree"));
    }

    void theOpenAssetPageRereadsItsAssetEveryTenSeconds()
    {
        const QString site = sitesOf(1).first();
        const QString asset = assetsOfSite(site).first();
        open(scopeOf(QStringLiteral("site"), site), asset);
        QVERIFY(ws().detail());
        // A selected asset with its detail loaded is not enough: the refresh runs only while the
        // asset page is open.
        QVERIFY(!ws().pageRefreshRunning());
        // What the page kept from an earlier opening goes, and it starts on its first tab.
        ws().setPageTab(QStringLiteral("history"));
        ws().openAssetPage();
        QCOMPARE(ws().pageTab(), QStringLiteral("overview"));
        QVERIFY(ws().pageRefreshRunning());
        const int reads = rig().requests(assetPath(asset));
        // 9,999 ms and then 1 ms enclose the interval: a shorter one would already have read here,
        // and a longer one would not read at 10,000 ms.
        m_clock->advance(9999ms);
        settlePostedWork();
        QCOMPARE(rig().requests(assetPath(asset)), reads);
        m_clock->advance(1ms);
        QVERIFY(waitUntil([&] { return rig().requests(assetPath(asset)) == reads + 1; }, waitMs));
        settle();

        // Closed: the selection stays and nothing more is read (the change feed's own 30 s
        // refresh is not yet due).
        ws().closeAssetPage();
        QVERIFY(!ws().pageRefreshRunning());
        // Long enough for a refresh that was still running to fire. With the 10 s above, the test
        // has advanced 25 s, short of the feed's 30 s.
        m_clock->advance(15s);
        settlePostedWork();
        QCOMPARE(rig().requests(assetPath(asset)), reads + 1);
        QCOMPARE(ws().selectedAssetId(), asset);
        QVERIFY(ws().detail());
    }

    void theAssetPageReadsTheImmobilisationOfAnActiveAsset_data()
    {
        QTest::addColumn<bool>("active");
        QTest::newRow("an active asset") << true;
        QTest::newRow("a deactivated asset") << false;
    }

    void theAssetPageReadsTheImmobilisationOfAnActiveAsset()
    {
        QFETCH(bool, active);
        const QString asset = rig().assetsOf(1, 1).first();
        if (!active)
            rig().set([&](sim::AssetControlLedger& ledger) {
                // Changed before open(), so the workspace sees the asset as deactivated from its
                // first load.
                ledger.record(*ledger.fleet().asset(asset.toInt())).lifecycle = sim::AssetLifecycle::Deactivated;
                ledger.changed();
            });
        open(AssetControlScope::all(), asset);
        QVERIFY(ws().detail());
        // Selecting the asset does not fetch the state; opening its page does, which is why the
        // count is taken between the two.
        QVERIFY(!ws().immobilisationOf(asset));
        const int reads = rig().requests(immobilisationPath);
        ws().openAssetPage();
        if (active) {
            QVERIFY(waitUntil([&] { return ws().immobilisationOf(asset).has_value(); }, waitMs));
            QCOMPARE(ws().immobilisationOf(asset)->assetId, asset);
            QCOMPARE(rig().requests(immobilisationPath), reads + 1);
        } else {
            // There is no event to wait for when nothing should happen, so the posted work is run
            // first; a wrongly sent request would then show in the count.
            settlePostedWork();
            QCOMPARE(rig().requests(immobilisationPath), reads);
            QVERIFY(!ws().immobilisationOf(asset));
        }
        // A new run starts with nothing cached.
        ws().setApplicationState(AppLifecycle::State::paused);
        QVERIFY(!ws().immobilisationOf(asset));
    }

    void anAssetGoneDuringThePageRefreshIsDropped()
    {
        const QString site = sitesOf(1).first();
        const QString asset = assetsOfSite(site).first();
        open(scopeOf(QStringLiteral("site"), site), asset);
        ws().openAssetPage();
        // Set once the detail has loaded, so that it is a later read of the asset that meets the
        // 404.
        rig().sim().control().failEndpoint(assetPath(asset), 404, 1);
        m_clock->advance(10s);
        // The missing asset makes the workspace start a second time, and that restart is the sign
        // that the 404 was handled.
        QVERIFY(waitUntil([&] { return m_factoryCalls == 2; }, waitMs));
        settle();
        QCOMPARE(ws().selectedAssetId(), std::nullopt);
        QVERIFY(!ws().detail());
        QVERIFY(ws().page());
        // Only the selection is lost; the restart keeps the site the user was in.
        QCOMPARE(ws().scope(), scopeOf(QStringLiteral("site"), site));
        QVERIFY(!ws().pageRefreshRunning());
    }
};

// Hands the test over as a plain QObject, so the runner needs no class definition; QTest finds the
// slots through the meta-object.
std::unique_ptr<QObject> makeAssetControlWorkspaceTreeTest()
{
    return std::make_unique<AssetControlWorkspaceTreeTest>();
}

} // namespace vantorel

#include "test_asset_control_workspace_tree.moc"
