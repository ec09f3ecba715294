/*
 * Runs the fleet panel's search against account answers from the simulator and follows what a
 * choice does to the screen. One simulator and one client are made before the first test and
 * shared, so request counts add up from test to test, while screens, panels and filters are built
 * anew. Typed text goes from the panel to its search results; a chosen hit becomes a search filter
 * on the screen, which narrows the candidates and moves the selection or the camera. The last test
 * leaves the panel out: it types straight into the screen and compares a lengthened search with a
 * fresh filtering of the whole fleet.
 */
#include "live_map/fleet_panel/fleet_panel_state.h"
#include "live_map/sim_harness.h"
#include "live_map/task_runner.h"
#include "live_map_screen/screen_harness.h"

#include "config.h"
#include "core/isolated_text.h"
#include "live_map/client/live_map_controller.h"
#include "live_map/fleet/fleet_asset_lookups.h"
#include "live_map/fleet/fleet_candidates.h"
#include "live_map/fleet/map_category_catalog.h"
#include "live_map/sync/map_favourites_controller.h"
#include "live_map/tools/native_map_tools.h"
#include "native_hub/native_hub_api.h"
#include "support/settle_posted_work.h"

#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTest>

#include <optional>

namespace vantorel::testing {

namespace {

// The simulator's planner sees clients 2 and 3; its website user id is 3.
const QString planner = QStringLiteral("planner");
const QString searchPath = QStringLiteral("/native-hub/search/");

// A row without a key gives an empty string instead of being left out, so a position in the result
// is also the row's position in the list.
QStringList rowKeys(const QVariantList& rows)
{
    QStringList keys;
    for (const QVariant& row : rows)
        keys.append(row.toMap().value(QStringLiteral("key")).toString());
    return keys;
}

// Gives -1 when no row has the key, so callers have to check the result before they use it as a
// row.
int rowWithKey(const QVariantList& rows, const QString& key)
{
    return int(rowKeys(rows).indexOf(key));
}

// The order of the assets is kept, so a comparison with a list of ids checks the order as well as
// the members.
QStringList idsOfPanelSearch(const QList<LiveMapAsset>& assets)
{
    QStringList ids;
    for (const LiveMapAsset& asset : assets)
        ids.append(asset.assetId());
    return ids;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the test of the same name. Q_OBJECT in a .cpp file needs the .moc include at its end.
class FleetPanelSearchTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> m_sim;
    // Declared after the simulator it is built from, so it is destroyed first even if
    // cleanupTestCase() did not run.
    std::unique_ptr<SimClient> m_client;

    // A shown screen of the planner's account whose fleet holds two assets of client 3
    // (Bayside) and one of client 2, with the account search over the simulator.
    struct Fixture
    {
        // Declared before the panel, so the panel, which holds a plain pointer to the screen, is
        // destroyed while the screen still exists.
        ScreenHarness h;
        FleetPanelState panel;
        // The kind and label of the actions handed out through onNativeAction, in the order they
        // came.
        QList<std::pair<QString, QString>> opened;

        // The action callback captures `this`, so a fixture has to stay where it was constructed.
        // The api is only borrowed: it belongs to the shared client, which lives until
        // cleanupTestCase().
        explicit Fixture(LiveMapApi& api)
        {
            // This 3 is the planner's website user id; that two of the assets below belong to
            // client 3 is a separate matter.
            h.account = MapViewScope(QUrl(QStringLiteral("https://platform.test")), 3);
            const qint64 now = h.clock.nowMs();
            h.client.standingFleet = QList<LiveMapAsset>{
                screenAsset(QStringLiteral("31"), now, -27.40, 153.00, {{"client_id", "3"}}),
                screenAsset(QStringLiteral("32"), now, -27.45, 153.05, {{"client_id", "3"}}),
                screenAsset(QStringLiteral("21"), now, -33.80, 151.20, {{"client_id", "2"}})};
            h.inputs.searchApi = &api;
            h.inputs.onNativeAction = [this](const NativeHubAction& action, const QString& label) {
                opened.append({action.kind, label});
            };
            h.start();
            h.show();
            panel.setScreen(h.screen.get());
        }
    };

private slots:
    void initTestCase()
    {
        m_sim = std::make_unique<SimulatorFixture>();
        m_sim->useAsAppPlatform();
        m_client = std::make_unique<SimClient>(*m_sim, planner);
    }

    void cleanupTestCase()
    {
        // The client goes before the simulator it was built on, and the configuration override is
        // emptied in between, so that what runs later in this process does not inherit it.
        m_client.reset();
        VantorelConfig::overrideForTesting(std::nullopt, std::nullopt);
        m_sim.reset();
    }

    // The length that counts is that of the text without its outer blanks: "  b   " has six
    // characters but counts as one. The accepted range is 2 to 120, both ends included, and the
    // rows stand on either side of both limits.
    void showsTheAccountSearchOnlyWhereItSearches_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("stats");
        QTest::addColumn<bool>("selecting");
        QTest::addColumn<bool>("shown");
        QTest::newRow("two characters") << "ba" << false << false << true;
        QTest::newRow("one character") << "b" << false << false << false;
        QTest::newRow("two characters among blanks") << "  ba  " << false << false << true;
        QTest::newRow("one character among blanks") << "  b   " << false << false << false;
        QTest::newRow("120 characters") << QString(120, u'a') << false << false << true;
        QTest::newRow("121 characters") << QString(121, u'a') << false << false << false;
        // "bayside" is long enough to search, so in this row and the next only the mode can be
        // what hides the results.
        QTest::newRow("the Status tab") << "bayside" << true << false << false;
        QTest::newRow("selection mode") << "bayside" << false << true << false;
    }
    void showsTheAccountSearchOnlyWhereItSearches()
    {
        QFETCH(QString, text);
        QFETCH(bool, stats);
        QFETCH(bool, selecting);
        QFETCH(bool, shown);
        Fixture f(*m_client->api);
        if (stats)
            f.panel.setStatsMode(true);
        if (selecting)
            f.panel.setSelecting(true);
        // The mode is set before the text, so the text reaches a panel that already has to refuse
        // the search.
        f.panel.setSearchText(text);
        QCOMPARE(f.panel.showSearchResults(), shown);
        // Hidden, the results stay idle and send nothing.
        QCOMPARE(f.panel.searchResults()->loading(), shown);
        // Nothing is waited for above, so in the shown case the results have rows while their
        // request is still out.
        QCOMPARE(f.panel.searchResults()->rows().isEmpty(), !shown);
    }

    // The typed text searches the account; a tapped client narrows the map to its assets, the
    // text goes, the list comes back with the hit as a chip, and the camera fits the assets.
    void aChosenClientNarrowsTheMapToIt()
    {
        Fixture f(*m_client->api);
        // The simulator is shared and other tests search too, so only the difference from this
        // count says what this test sent.
        const int before = m_sim->control().requestCount(searchPath);
        f.panel.setSearchText(QStringLiteral("bayside"));
        QVERIFY(f.panel.showSearchResults());
        MapFleetSearchResults& results = *f.panel.searchResults();
        QVERIFY(waitUntil([&] { return !results.loading(); }));
        QCOMPARE(results.error(), QString());
        QCOMPARE(m_sim->control().requestCount(searchPath), before + 1);
        const int client = rowWithKey(results.rows(), QStringLiteral("fleet-search-client-3"));
        // Refuses index 0 as well as the -1 of a missing key: some row has to stand before the
        // client hit.
        QVERIFY(client > 0);
        // The same id 3 appears both as a client and as a customer; the prefix in the key keeps
        // them apart, and the clients come first.
        QVERIFY(rowWithKey(results.rows(), QStringLiteral("fleet-search-customer-3")) > client);
        // Set up before the choice, so a fit asked for at once would be counted too.
        QSignalSpy fits(f.h.screen.get(), &LiveMapScreenState::fitRequested);
        results.choose(client);
        // The filter may arrive after choose() returns, so it is waited for; the checks after it
        // read the state directly.
        QTRY_VERIFY(f.h.screen->filters().searchFilter.has_value());
        QCOMPARE(f.h.screen->filters().searchFilter->key(), QStringLiteral("client-3"));
        QCOMPARE(f.panel.searchText(), QString());
        QVERIFY(!f.panel.showSearchResults());
        QVERIFY(results.rows().isEmpty());
        QCOMPARE(f.panel.searchFilterChip(), QStringLiteral("Client: ") + isolatedText(u"Bayside Plant Hire"));
        QCOMPARE(idsOfPanelSearch(f.h.screen->filteredCandidates()), (QStringList{"31", "32"}));
        f.h.frame();
        // One choice asks for one fit, and its points are those of the two Bayside assets, 31 and
        // 32. Asset 21 belongs to client 2 and must not widen the view.
        QCOMPARE(fits.size(), 1);
        QCOMPARE(fits.first().first().value<QList<GeoPoint>>().size(), 2);
        // Letting the hit go brings the whole fleet back.
        f.panel.clearSearchFilter();
        QCOMPARE(f.panel.searchFilterChip(), QString());
        QCOMPARE(f.h.screen->filteredCandidates().size(), 3);
    }

    // An asset hit of the map's own fleet narrows the map to it and selects it.
    void aChosenAssetIsSelected()
    {
        Fixture f(*m_client->api);
        MapFleetSearchResults& results = *f.panel.searchResults();
        NativeSearchResult hit = NativeSearchResult::fromJson(decodeJson(QByteArray(R"({"type": "asset",
            "id": "32", "client_id": "3", "title": "Tipper\u202E 32"})")));
        f.panel.setSearchText(QStringLiteral("tipper"));
        QVERIFY(f.panel.showSearchResults());
        results.onSelect(MapFleetSearchFilter::fromResult(hit));
        // The selection may follow later than the call, so it is waited for before the candidates
        // are read.
        QTRY_COMPARE(f.h.screen->selection().selectedId, std::optional<QString>(QStringLiteral("32")));
        QCOMPARE(idsOfPanelSearch(f.h.screen->filteredCandidates()), QStringList{"32"});
        // The hit's title turns only itself inside the chip.
        QCOMPARE(f.panel.searchFilterChip(), QStringLiteral("Asset: ") + isolatedText(u"Tipper\u202E 32"));
    }

    // `shown` is whether the screen is active, `opened` whether the action reaches the host. The
    // map and web kinds are refused on an active screen, and the last row shows that even an
    // accepted kind is dropped on an inactive one.
    void passesOnOnlyHistoryAndPrestart_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("opened");
        QTest::newRow("history") << "history" << true << true;
        QTest::newRow("pre-start") << "prestart" << true << true;
        QTest::newRow("a map") << "map" << true << false;
        QTest::newRow("a web page") << "web" << true << false;
        QTest::newRow("history while hidden") << "history" << false << false;
    }
    void passesOnOnlyHistoryAndPrestart()
    {
        QFETCH(QString, kind);
        QFETCH(bool, shown);
        QFETCH(bool, opened);
        Fixture f(*m_client->api);
        // With its ticker off the screen is no longer active, which is how these tests hide the
        // map.
        if (!shown)
            f.h.screen->setTickerEnabled(false);
        NativeHubAction action;
        action.kind = kind;
        action.assetId = QStringLiteral("31");
        action.clientId = QStringLiteral("3");
        // Called directly, with no text typed and no hit on show: only the action's kind and the
        // screen's state decide. The callback runs within the call, so the next line needs no
        // wait.
        f.panel.searchResults()->onAction(action, QStringLiteral("Tipper 31"));
        QCOMPARE(f.opened.size(), opened ? 1 : 0);
        if (opened)
            QCOMPARE(f.opened.first(), (std::pair<QString, QString>(kind, QStringLiteral("Tipper 31"))));
    }

    // Each thing an asset's names are read from, changed between two keystrokes: the longer
    // search, which skips the unchanged assets the shorter one missed, must look at them again.
    void aLongerSearchSeesNamesChangedBetweenKeystrokes_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("shorter");
        QTest::addColumn<QString>("longer");
        QTest::addColumn<QStringList>("found");
        // Asset 1 is the one in category 4, which gets the name "Qzar tippers" between the two
        // keystrokes.
        QTest::newRow("a category named on the map") << "learnt" << "q" << "qz" << QStringList{"1"};
        // The simulator's category 5 is "Trailers".
        QTest::newRow("the category catalogue") << "catalogue" << "tr" << "tra" << QStringList{"3"};
        // Assets 1 and 3 belong to client 7, and asset 2, which has no client, takes the name of
        // the chosen one, also 7. Renaming 7 to "Qzar Acme" therefore makes all three match.
        QTest::newRow("the client names") << "client names" << "q" << "qz" << QStringList{"1", "2", "3"};
        // Going from client 7 to client 8, "Qzar Cranes", changes only the name that asset 2
        // borrows; assets 1 and 3 stay with "Acme".
        QTest::newRow("the selected client") << "selected client" << "q" << "qz" << QStringList{"2"};
    }
    void aLongerSearchSeesNamesChangedBetweenKeystrokes()
    {
        QFETCH(QString, change);
        QFETCH(QString, shorter);
        QFETCH(QString, longer);
        QFETCH(QStringList, found);
        ScreenHarness h;
        const QList<LiveMapClient> clients{{"7", "Acme"}, {"8", "Qzar Cranes"}};
        h.client.standingBootstrap = screenBootstrap(true, clients);
        const qint64 now = h.clock.nowMs();
        // Named by a category, by no client (so by the chosen one), by the catalogue.
        h.client.standingFleet = QList<LiveMapAsset>{
            screenAsset(QStringLiteral("1"), now, -27.40, 153.0, {{"client_id", "7"}, {"categories", {4}}}),
            screenAsset(QStringLiteral("2"), now, -27.45, 153.0, {{"client_id", nullptr}}),
            screenAsset(QStringLiteral("3"), now, -27.50, 153.0, {{"client_id", "7"}, {"categories", {5}}})};
        LiveMapApi& api = *m_client->api;
        h.inputs.makeCategoryCatalog = [&api] { return std::make_unique<MapCategoryCatalog>(api); };
        h.start();
        h.show();
        LiveMapScreenState& screen = *h.screen;
        // The account opens on its favourites; a chosen client leaves them.
        h.client.selections.push_back(FakeControllerClient::value(screenBootstrap(true, clients, QStringLiteral("7"))));
        run(screen.chooseClient(QStringLiteral("7")));
        QVERIFY(waitUntil([&] { return !screen.data().loading(); }));
        settlePostedWork();
        // The starting point for all the changes: out of the favourites, client 7 chosen and the
        // three assets listed, so an empty result later is the work of the search alone.
        QVERIFY(!screen.allClientFavourites());
        QCOMPARE(screen.data().selectedClientId(), std::optional(QStringLiteral("7")));
        QCOMPARE(screen.filteredCandidates().size(), 3);
        // If the catalogue already held "Trailers", the shorter text "tr" would find asset 3 at
        // once and there would be no miss for the longer one to revisit.
        if (change == u"catalogue") {
            QVERIFY(screen.categoryCatalog());
            screen.categoryCatalog()->invalidate();
        }
        screen.setSearchText(shorter);
        // The shorter text has to miss the whole fleet, because the assets it missed are the ones
        // the longer search may skip.
        QCOMPARE(idsOfPanelSearch(screen.filteredCandidates()), QStringList());
        // A client change also moves the tools, the favourites and the catalogue, whose own
        // signals would hide a missed comparison of the controller's names: they stay quiet.
        const bool byController = change == u"client names" || change == u"selected client";
        // Optional, so that a blocker exists only for the controller's changes and can be ended at
        // a chosen moment rather than at the end of the scope.
        std::optional<QSignalBlocker> quietTools;
        std::optional<QSignalBlocker> quietFavourites;
        std::optional<QSignalBlocker> quietCatalogue;
        if (byController) {
            quietTools.emplace(&screen.mapTools());
            quietFavourites.emplace(&screen.favouritesController());
            quietCatalogue.emplace(screen.categoryCatalog());
        }
        if (change == u"learnt") {
            screen.learnCategoryNames({{QStringLiteral("4"), QStringLiteral("Qzar tippers")}});
        } else if (change == u"catalogue") {
            const OneShot<> loaded = screen.categoryCatalog()->load(true);
            QVERIFY(waitUntil([&] { return loaded.isSettled(); }));
        } else if (change == u"client names") {
            // Only the names differ from the first bootstrap; client 7 stays chosen, so this row
            // tests a rename and not a change of client.
            h.client.standingBootstrap = screenBootstrap(true, {{"7", "Qzar Acme"}, {"8", "Beta"}}, QStringLiteral("7"));
            run(screen.data().refresh());
        } else {
            // The queued answer and the standing bootstrap both name client 8, so a later read of
            // the bootstrap does not bring client 7 back.
            h.client.selections.push_back(
                FakeControllerClient::value(screenBootstrap(true, clients, QStringLiteral("8"))));
            h.client.standingBootstrap = screenBootstrap(true, clients, QStringLiteral("8"));
            run(screen.chooseClient(QStringLiteral("8"), true));
        }
        QVERIFY(waitUntil([&] { return !screen.data().loading(); }));
        settlePostedWork();
        // A blocked signal is dropped, not delivered later. Lifting the blocks only after the load
        // and its posted work have ended keeps the change quiet to the end.
        quietTools.reset();
        quietFavourites.reset();
        quietCatalogue.reset();
        screen.setSearchText(longer);
        const QStringList kept = idsOfPanelSearch(screen.filteredCandidates());
        const FleetAssetLookups lookups = screen.fleetAssetLookups();
        // The first comparison filters the whole fleet afresh with the same rules and so finds an
        // asset that was wrongly skipped. The second, with fixed ids, also fails when both ways
        // share the same outdated names.
        QCOMPARE(kept, idsOfPanelSearch(filterFleetCandidates(screen.assets(), screen.fleetCandidateRules(lookups))));
        QCOMPARE(kept, found);
    }
};

std::unique_ptr<QObject> makeFleetPanelSearchTest()
{
    return std::make_unique<FleetPanelSearchTest>();
}

} // namespace vantorel::testing

#include "test_fleet_panel_search.moc"
