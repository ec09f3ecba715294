/*
 * Drives the map screen's controls through their launchers and checks what follows: a case
 * activates an action by name, or calls the controls directly, then reads the open sheet, the
 * screen's view and the record of reads. Most cases build a SheetsHarness, which holds a screen
 * with its controls and sheets; the rest build a ScreenHarness and attach the controls with
 * setScreen. Work finishes through the event loop, so a case waits with waitUntil for what should
 * happen and runs settlePostedWork before asserting that nothing more did. viewChangeCount, read
 * around an action, shows whether it changed the view.
 */
#include "live_map/client/live_map_controller.h"
#include "live_map_controls/screen_launchers_harness.h"

#include "config.h"
#include "core/isolated_text.h"
#include "live_map/fleet/map_category_catalog.h"
#include "live_map/sim_harness.h"
#include "support/settle_posted_work.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

namespace vantorel::testing {

// The simulator is built by the first data row that needs it and kept for later rows, so its
// request counts run on and must be compared with a count taken within the row, not with zero.
class MapScreenLaunchersTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> m_sim;

private slots:
    void aSitesSheetShowsItsLayerAndFitsASite()
    {
        SheetsHarness s;
        QVERIFY(!s.h.screen->view().layers.showSites);
        // Goes through the menu action first, so the mapMenuOpen check below also covers a sheet
        // that is launched from the menu.
        s.controls.state()->activate(QStringLiteral("mapOptions"));
        s.controls.state()->activate(QStringLiteral("sites"));
        QVERIFY(!s.h.screen->tools().mapMenuOpen);
        QCOMPARE(s.controls.clientSheet(), "sites");
        // Opening the sheet shows its layer; the sites arrive while it is open.
        QVERIFY(s.h.screen->view().layers.showSites);
        // Waits for the rows as well as for the end of the load: "not busy" alone would also hold
        // for a sheet that has not begun to read.
        QVERIFY(waitUntil([&s] { return s.sheets().sites().size() == 2 && !s.sheets().busy(); }));
        QVERIFY(s.sheets().showSites());
        QCOMPARE(s.sheets().sites().at(1).toMap().value("title").toString(), "Yard 2");

        // The spy must exist before fitSite, since it records just the signals sent after it
        // connects. Index 1 is the second row, "Yard 2", whose single point is what the map is
        // asked to fit.
        QSignalSpy fits(s.h.screen.get(), &LiveMapScreenState::fitRequested);
        s.sheets().fitSite(1);
        QCOMPARE(s.controls.clientSheet(), QString());
        QCOMPARE(fits.size(), 1);
        QCOMPARE(fits.first().first().value<QList<GeoPoint>>(), QList<GeoPoint>({{-27.6, 153.2}}));
    }

    // The sheet's switch and the layers panel have to work on one setting. Switching off in the
    // sheet must show in the view, the map tools and the panel's row, and must leave the sheet
    // itself open.
    void aSheetsSwitchIsTheLayersSwitch()
    {
        SheetsHarness s;
        s.controls.state()->activate(QStringLiteral("sites"));
        QVERIFY(waitUntil([&s] { return s.sheets().sites().size() == 2 && !s.sheets().busy(); }));
        // Taken after the sheet has loaded, because opening it already turned the layer on; growth
        // from here on comes from the switch.
        const quint64 changes = s.h.screen->view().viewChangeCount;
        s.sheets().switchLayer(QStringLiteral("sites"), false);
        // Off on the map, in the layers panel and in the view that is remembered.
        QVERIFY(!s.h.screen->view().layers.showSites);
        QVERIFY(!s.h.screen->mapTools().showSites());
        QVERIFY(!s.sheets().showSites());
        QVERIFY(s.h.screen->view().viewChangeCount > changes);
        for (const QVariant& row : s.controls.state()->layersPanelRows())
            if (row.toMap().value("name") == "sites")
                QVERIFY(!row.toMap().value("value").toBool());
        QCOMPARE(s.controls.clientSheet(), "sites");
    }

    void aChosenDayReplacesTheRoutes()
    {
        SheetsHarness s;
        s.controls.state()->activate(QStringLiteral("deliveries"));
        QCOMPARE(s.controls.clientSheet(), "deliveries");
        // The harness answers with one group of routes, so a size of 1 marks the first day's load
        // as arrived.
        QVERIFY(waitUntil([&s] { return s.sheets().groups().size() == 1 && !s.sheets().busy(); }));
        // The tool service's day to begin with.
        const QString today = s.h.screen->mapTools().deliveryDate().toString(Qt::ISODate);
        // deliveryDays() lists the days that were asked for in order, repeats included, so its
        // length is also the number of reads.
        QCOMPARE(s.deliveryDays(), QStringList{today});
        QCOMPARE(s.sheets().deliveryDay(), today);

        s.sheets().chooseDay(QDate(2026, 3, 7));
        // The day and the busy flag are both awaited: the day alone could change while the old
        // day's routes are still in the list.
        QVERIFY(waitUntil([&s] { return s.sheets().deliveryDay() == "2026-03-07" && !s.sheets().busy(); }));
        QCOMPARE(s.deliveryDays(), (QStringList{today, "2026-03-07"}));
        // The day and the van's name are isolated separately, with a plain separator between them.
        // The expected text uses the same helper, so the case does not depend on what the helper
        // adds.
        QCOMPARE(s.sheets().groups().first().toMap().value("name").toString(),
                 isolatedText(u"Van 4") + QStringLiteral(" · ") + isolatedText(u"2026-03-07"));
        QVERIFY(s.h.screen->view().layers.showDeliveries);
        // The layer holds that day's routes: nothing loads again behind the sheet.
        settlePostedWork();
        QCOMPARE(s.deliveryDays().size(), 2);
        // The sheet fetched the routes, yet the layer loader has to count them as loaded.
        // Otherwise it would ask for the deliveries once more, and the list above would grow to
        // three days.
        QVERIFY(s.controls.layerLoads().loaded(MapClientLayer::deliveries));
    }

    void aMapOfChosenAssetsOpensNoSheet()
    {
        // The argument limits the map to a chosen set of assets, here asset 1 alone. Opening a
        // sheet normally turns its layer on, so the layers are checked too: a refused launcher
        // must not leave one switched on.
        SheetsHarness s(QStringList{"1"});
        s.controls.state()->activate(QStringLiteral("sites"));
        s.controls.state()->activate(QStringLiteral("deliveries"));
        QCOMPARE(s.controls.clientSheet(), QString());
        QVERIFY(!s.h.screen->view().layers.showSites);
        QVERIFY(!s.h.screen->view().layers.showDeliveries);
    }

    void aSavedViewReopensTheMap()
    {
        SheetsHarness s;
        MapSavedViewsSheetState* sheet = s.openSavedViews();
        QVERIFY(sheet);
        // The view is saved while the map is on mapbox without satellite imagery. Both are changed
        // below, so restoring them shows that the view was really applied.
        const QString id = s.saveView(*sheet, QStringLiteral("Depot"));
        QVERIFY(!id.isEmpty());
        s.controls.closeSavedViews();
        QVERIFY(!s.controls.savedViewsSheet());

        s.controls.state()->activate(QStringLiteral("provider"), QStringLiteral("google"));
        s.controls.state()->activate(QStringLiteral("imagery"), QStringLiteral("true"));
        QCOMPARE(s.h.screen->view().provider, MapProvider::google);
        // The pointer is fetched anew, because closing the saved views let the earlier sheet go.
        sheet = s.openSavedViews();
        QVERIFY(sheet);
        QCOMPARE(sheet->views().size(), 1);
        // Counted after the provider and imagery changes, so that the increase checked below
        // belongs to opening the view.
        const quint64 changes = s.h.screen->view().viewChangeCount;
        // run() drives the task to its end, so the error text and the view can be checked without
        // waiting.
        run(sheet->openTask(id));
        QCOMPARE(sheet->errorText(), QString());
        QCOMPARE(s.h.screen->view().provider, MapProvider::mapbox);
        QVERIFY(!s.h.screen->view().satellite);
        QVERIFY(s.h.screen->view().viewChangeCount > changes);
        // The sheet ends once the map shows the view.
        QVERIFY(waitUntil([&s] { return !s.controls.savedViewsSheet(); }));
    }

    void anotherAccountKeepsTheMapsView()
    {
        // The account changes after the sheet was opened, so the check at launch cannot catch it;
        // opening a view has to compare the accounts again.
        SheetsHarness s;
        MapSavedViewsSheetState* sheet = s.openSavedViews();
        QVERIFY(sheet);
        const QString id = s.saveView(*sheet, QStringLiteral("Depot"));
        // Moves the map away from the saved provider. If the view were applied despite the account
        // change, the provider would go back to mapbox.
        s.controls.state()->activate(QStringLiteral("provider"), QStringLiteral("google"));
        // Keeps the origin and changes just the account number, the smallest difference that must
        // count as another account.
        s.h.account = MapViewScope(s.h.account.origin(), 43);
        run(sheet->openTask(id));
        QCOMPARE(sheet->errorText(), "Your account changed. Reopen the map.");
        QCOMPARE(s.h.screen->view().provider, MapProvider::google);
        // A sheet that succeeded closes a little later, through the event loop, so the posted work
        // has to run before "still open" means anything.
        settlePostedWork();
        QCOMPARE(s.controls.savedViewsSheet(), sheet);
    }

    // The two rows differ in when the account fails: after the map has verified it once, or from
    // the start, so that the map has no view scope at all. Each has its own message.
    void anAccountThatCannotBeVerifiedIsAMessage_data()
    {
        QTest::addColumn<bool>("failsFromTheStart");
        QTest::addColumn<QString>("message");
        QTest::newRow("the check fails") << false << "Could not verify your map account. Try again.";
        QTest::newRow("the preferences never loaded")
            << true << "Could not load map preferences. Open Saved map views to retry.";
    }

    void anAccountThatCannotBeVerifiedIsAMessage()
    {
        QFETCH(bool, failsFromTheStart);
        QFETCH(QString, message);
        SheetsHarness s(std::nullopt, failsFromTheStart);
        // Confirms the setup: the screen has a view scope exactly when its start did not fail.
        QCOMPARE(s.h.screen->scope().viewScope.has_value(), !failsFromTheStart);
        // Set after the harness is built, so that in the first row the screen still starts with a
        // verified account and the failure meets the launcher.
        s.accountFails = true;
        QSignalSpy messages(s.h.screen.get(), &LiveMapScreenState::mapMessage);
        s.controls.state()->activate(QStringLiteral("savedViews"));
        QVERIFY(waitUntil([&messages] { return messages.size() == 1; }));
        QCOMPARE(messages.first().first().toString(), message);
        QVERIFY(!s.controls.savedViewsSheet());
    }

    // Here the account check gets an answer, but for another account than the map's. The user sees
    // the same message as when the check fails, and no sheet opens.
    void anAccountOtherThanTheMapsOpensNoSheet()
    {
        SheetsHarness s;
        s.h.account = MapViewScope(s.h.account.origin(), 43);
        QSignalSpy messages(s.h.screen.get(), &LiveMapScreenState::mapMessage);
        s.controls.state()->activate(QStringLiteral("savedViews"));
        QVERIFY(waitUntil([&messages] { return messages.size() == 1; }));
        QCOMPARE(messages.first().first().toString(), "Could not verify your map account. Try again.");
        QVERIFY(!s.controls.savedViewsSheet());
    }

    void refreshReloadsWhatTheMapShows()
    {
        SheetsHarness s;
        s.controls.state()->activate(QStringLiteral("sites"));
        // Closing the sheet must not switch the layer off or abandon its load, so the wait below
        // looks at the layer loader and not at the sheet.
        s.controls.closeClientSheet();
        QVERIFY(waitUntil([&s] { return s.controls.layerLoads().loaded(MapClientLayer::sites); }));
        QCOMPARE(s.reads(NativeMapTools::sitesPath), 1);
        // Each bootstrap request adds an entry to this list, so comparing sizes tells whether the
        // refresh asked for the fleet again.
        const qsizetype bootstraps = s.h.client.bootstrapForces.size();
        QSignalSpy tiles(&s.controls, &MapScreenControls::tilesRefreshRequested);
        // Puts up the tile failure notice first, since the refresh is expected to take it down as
        // well as ask for new tiles.
        s.h.screen->reportTileFailure();
        s.h.frame();
        QVERIFY(s.h.screen->tileFailureShown());

        run(s.controls.refresh());
        QCOMPARE(tiles.size(), 1);
        QVERIFY(!s.h.screen->tileFailureShown());
        QVERIFY(s.h.client.bootstrapForces.size() > bootstraps);
        // The switch stays on and the layer's data load again; a layer that is off does not.
        QVERIFY(waitUntil([&s] { return s.reads(NativeMapTools::sitesPath) == 2; }));
        QVERIFY(s.h.screen->view().layers.showSites);
        // Lets late work run before the final counts: sites went from 1 read to 2 and must stay
        // there, and deliveries, which are off, must remain at 0.
        settlePostedWork();
        QCOMPARE(s.reads(NativeMapTools::deliveriesPath), 0);
        QCOMPARE(s.reads(NativeMapTools::sitesPath), 2);
    }

    // In the account's favourites the live fleet stays paused: a refresh reads the favourites
    // again instead of reconnecting.
    void refreshInTheFavouritesReadsThemAgain()
    {
        ScreenHarness h;
        const QList<LiveMapClient> clients{{QStringLiteral("5"), QStringLiteral("Five")},
                                           {QStringLiteral("6"), QStringLiteral("Six")}};
        // The true flag and two clients put the screen in the favourites across clients, which
        // allClientFavourites() confirms below.
        h.client.standingBootstrap = screenBootstrap(true, clients);
        h.start();
        h.show();
        // Declared after the harness, so it is destroyed first and does not outlive the screen it
        // is attached to.
        MapScreenControls controls;
        controls.setScreen(h.screen.get());
        QVERIFY(h.screen->allClientFavourites());
        // The empty list has to be loaded before the star is added to the store; otherwise the
        // first load could pick it up and the refresh would prove nothing.
        QVERIFY(waitUntil([&] { return h.screen->favourites().allFavouriteRefsLoaded; }));
        QVERIFY(h.screen->favourites().allFavouriteRefs.isEmpty());
        // Starred elsewhere since the map read them.
        run(h.store.setFavourite(h.account, QStringLiteral("61"), QStringLiteral("6"), true));
        const qsizetype bootstraps = h.client.bootstrapForces.size();

        run(controls.refresh());
        QCOMPARE(h.screen->favourites().allFavouriteRefs,
                 QList<MapFavouriteRef>{MapFavouriteRef(QStringLiteral("61"), QStringLiteral("6"))});
        // An unchanged count is the proof that the refresh did not ask for the fleet.
        QCOMPARE(h.client.bootstrapForces.size(), bootstraps);
        QVERIFY(h.screen->allClientFavourites());
    }

    // Without a release of its own, Fleet status leaves a map of one asset through the screen,
    // and the fleet it returns to is on its statistics.
    void fleetStatusLeavesAMapOfOneAsset()
    {
        ScreenHarness h;
        h.client.standingBootstrap = screenBootstrap();
        // Answers with whatever asset is asked for, stamped with the harness clock's time, so a
        // single-asset map can load without the fleet.
        h.client.assetReader = [&h](const MapFavouriteRef& ref) { return screenAsset(ref.assetId(), h.clock.nowMs()); };
        h.client.standingFleet = QList<LiveMapAsset>{screenAsset(QStringLiteral("1"), h.clock.nowMs()),
                                                     screenAsset(QStringLiteral("2"), h.clock.nowMs())};
        // Asset 1 of client 5. Set before start(), so that the map begins focused on it.
        h.inputs.focusedAsset = MapFavouriteRef(QStringLiteral("1"), QStringLiteral("5"));
        h.start();
        MapScreenControls controls;
        controls.setScreen(h.screen.get());
        h.show();
        // The fleet launcher is pressed once the focused map has settled, so what is tested is
        // leaving a loaded map and not interrupting a load.
        QVERIFY(waitUntil([&] { return !h.screen->data().loading() && h.screen->data().preparedBootstrap(); }));
        QVERIFY(h.screen->data().focusedAsset());
        controls.state()->activate(QStringLiteral("fleetStatus"));
        QVERIFY(waitUntil([&] { return !h.screen->data().focusedAsset(); }));
        // Leaving the asset runs asynchronously, so the posted work is let through before the
        // fleet's filters and panel are read.
        settlePostedWork();
        QVERIFY(h.screen->filters().statsMode);
        QVERIFY(h.screen->selection().fleetOpen);
    }

    // The favourites across clients and an asset set come without the client's metadata, so
    // their category names come from the account's catalogue, which a refresh reads again.
    void refreshReadsTheCategoryNamesAgainWhereTheFleetLacksThem_data()
    {
        // scope picks how the map is opened; read says whether the account's catalogue has to be
        // fetched for it.
        QTest::addColumn<QString>("scope");
        QTest::addColumn<bool>("read");
        QTest::newRow("an asset set") << "assets" << true;
        QTest::newRow("the favourites across clients") << "favourites" << true;
        QTest::newRow("one client's fleet") << "client" << false;
    }

    void refreshReadsTheCategoryNamesAgainWhereTheFleetLacksThem()
    {
        QFETCH(QString, scope);
        QFETCH(bool, read);
        if (!m_sim)
            m_sim = std::make_unique<SimulatorFixture>();
        // Trusts the simulator's certificate for this test only.
        m_sim->useAsAppPlatform();
        // Runs on each way out of the function, including the early return and a failed check. The
        // client and the harness are declared later, so they are gone before the override is
        // lifted.
        const auto untrust = qScopeGuard([] { VantorelConfig::overrideForTesting(std::nullopt); });
        const QString catalogue = QStringLiteral("/map-view/all-other-data/");
        SimClient platform(*m_sim, QStringLiteral("admin"));
        ScreenHarness h;
        h.client.standingBootstrap = scope == u"favourites"
            ? screenBootstrap(true, {{QStringLiteral("5"), QStringLiteral("Five")}, {QStringLiteral("6"), QStringLiteral("Six")}})
            : screenBootstrap();
        // The asset carries category 3 by number alone. Without a known name the lookup gives
        // "Category #3"; with the catalogue it gives "Excavators".
        const LiveMapAsset excavator = screenAsset(QStringLiteral("1"), h.clock.nowMs(), -27.4, 153.0, {{"categories", {3}}});
        h.client.standingFleet = {excavator};
        if (scope == u"assets")
            h.inputs.assetIds = QStringList{QStringLiteral("1")};
        // The factory refers to platform, which is declared before the harness and therefore
        // outlives the screen that uses the catalogue.
        h.inputs.makeCategoryCatalog = [&platform] { return std::make_unique<MapCategoryCatalog>(*platform.api); };
        const int before = m_sim->control().requestCount(catalogue);
        h.start();
        h.show();
        MapScreenControls controls;
        controls.setScreen(h.screen.get());
        QCOMPARE(h.screen->allClientFavourites(), scope == u"favourites");
        // One client's fleet must not touch the catalogue even on a refresh, so the category keeps
        // its numbered fallback name.
        if (!read) {
            run(controls.refresh());
            // A load would have asked for the session before anything else.
            QCOMPARE(platform.session.reads, 0);
            QCOMPARE(h.screen->fleetAssetLookups().categoryNames(excavator), QStringLiteral("Category #3"));
            return;
        }
        // The screen has to announce the loaded names itself, or views that already show the
        // fallback would keep it.
        QSignalSpy changes(h.screen.get(), &LiveMapScreenState::changed);
        QVERIFY(waitUntil([&] { return !h.screen->categoryCatalog()->categories().empty(); }));
        QVERIFY(!changes.isEmpty());
        // Counts relative to this row's start: if before is 4, the first load makes it 5 and the
        // refresh 6.
        QCOMPARE(m_sim->control().requestCount(catalogue), before + 1);
        QCOMPARE(h.screen->fleetAssetLookups().categoryNames(excavator), QStringLiteral("Excavators"));

        // The names are the same after the second read, so the text alone could not show it. The
        // signal and the request count do.
        QSignalSpy names(h.screen->categoryCatalog(), &MapCategoryCatalog::categoriesChanged);
        run(controls.refresh());
        QVERIFY(waitUntil([&] { return !names.isEmpty(); }));
        QCOMPARE(m_sim->control().requestCount(catalogue), before + 2);
        QCOMPARE(h.screen->fleetAssetLookups().categoryNames(excavator), QStringLiteral("Excavators"));
    }

    void fleetStatusOpensTheStatistics_data()
    {
        QTest::addColumn<bool>("active");
        QTest::newRow("on a shown map") << true;
        QTest::newRow("on a hidden tab nothing") << false;
    }

    void fleetStatusOpensTheStatistics()
    {
        QFETCH(bool, active);
        SheetsHarness s;
        LiveMapScreenState& screen = *s.h.screen;
        // Sets the opposite of what the launcher should produce: map focused, fleet closed, search
        // focused. Each check below therefore needs a real change when the screen is active.
        screen.setMapFocused(true);
        screen.setFleetOpen(false);
        screen.setSearchFocus(true);
        // Stopping the ticker is how the harness hides the tab; active() then turns false and the
        // launcher has to do nothing.
        if (!active)
            screen.setTickerEnabled(false);
        QCOMPARE(screen.active(), active);
        const quint64 changes = screen.view().viewChangeCount;
        QSignalSpy stats(&screen, &LiveMapScreenState::statsRefreshRequested);
        // The release of a single-asset map is started, not waited for.
        int releases = 0;
        OneShot<> released;
        // The coroutine waits on a copy of the event held in its own frame, so it does not go back
        // through the captured reference after it is suspended.
        s.controls.setFocusedAssetRelease([&]() -> QCoro::Task<> {
            ++releases;
            OneShot<> done = released;
            co_await done;
        });
        s.controls.state()->activate(QStringLiteral("fleetStatus"));
        // The release is still held here, so everything checked from this line on happened without
        // waiting for it.
        QCOMPARE(releases, active ? 1 : 0);
        QCOMPARE(screen.filters().statsMode, active);
        QCOMPARE(screen.selection().fleetOpen, active);
        QCOMPARE(screen.view().mapFocused, !active);
        QCOMPARE(screen.tools().searchFocused, !active);
        QCOMPARE(screen.view().viewChangeCount > changes, active);
        QCOMPARE(stats.size(), active ? 1 : 0);
        if (active)
            QCOMPARE(stats.first().first().toBool(), false);
        // Lets the suspended release finish while the locals it refers to still exist.
        released.set();
        settlePostedWork();
    }

    // An opened view waits for a single-asset map to return to the fleet, and is applied only
    // when the map is still shown then.
    void aSavedViewWaitsForTheFleet_data()
    {
        QTest::addColumn<bool>("hiddenMeanwhile");
        QTest::newRow("the fleet is back") << false;
        QTest::newRow("the map was hidden meanwhile") << true;
    }

    void aSavedViewWaitsForTheFleet()
    {
        QFETCH(bool, hiddenMeanwhile);
        SheetsHarness s;
        MapSavedViewsSheetState* sheet = s.openSavedViews();
        QVERIFY(sheet);
        const QString id = s.saveView(*sheet, QStringLiteral("Depot"));
        QVERIFY(!id.isEmpty());
        s.controls.state()->activate(QStringLiteral("provider"), QStringLiteral("google"));
        OneShot<> released;
        int releases = 0;
        // The sheet is opened again after the release is installed, so the view under test is
        // opened with the release in place.
        s.controls.closeSavedViews();
        s.controls.setFocusedAssetRelease([&]() -> QCoro::Task<> {
            ++releases;
            OneShot<> done = released;
            co_await done;
        });
        sheet = s.openSavedViews();
        QVERIFY(sheet);
        // start() begins the task without waiting for its end, unlike run(). The task must stay
        // suspended until the release is done, so run() would not return here.
        auto opening = start(sheet->openTask(id));
        QVERIFY(waitUntil([&] { return releases == 1; }));
        // Gives a view applied too early the chance to show itself: the provider must still be
        // google while the release is held.
        settlePostedWork();
        QCOMPARE(s.h.screen->view().provider, MapProvider::google);
        // The map is hidden after the opening began and before the release ends, so whether it is
        // shown has to be checked after the wait.
        if (hiddenMeanwhile)
            s.h.screen->setTickerEnabled(false);
        released.set();
        opening.get();
        // A view skipped because the map was hidden is not an error, so both rows expect an empty
        // text.
        QCOMPARE(sheet->errorText(), QString());
        QCOMPARE(s.h.screen->view().provider, hiddenMeanwhile ? MapProvider::google : MapProvider::mapbox);
    }

    void theWatchlistEditorsRulesApply_data()
    {
        QTest::addColumn<bool>("accountKnown");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("storeFull");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("stored");
        // An empty message column means that no message may be sent. A name without a verified
        // account is dropped silently, while a refused save is reported.
        QTest::newRow("no name") << true << "" << false << "" << false;
        QTest::newRow("named") << true << "Idle vans" << false << "Watchlist saved to your map views." << true;
        QTest::newRow("named, the store refuses")
            << true << "Idle vans" << true << "The filter is applied, but the watchlist could not be saved." << false;
        QTest::newRow("named without a verified account") << false << "Idle vans" << false << "" << false;
    }

    void theWatchlistEditorsRulesApply()
    {
        QFETCH(bool, accountKnown);
        QFETCH(QString, name);
        QFETCH(bool, storeFull);
        SheetsHarness s(std::nullopt, !accountKnown);
        LiveMapScreenState& screen = *s.h.screen;
        // After 100 stored views the next create is refused, which gives the save failure. The row
        // expects the count to stay at 100.
        if (storeFull)
            for (int i = 0; i < 100; ++i)
                run(s.h.store.create(s.h.account, QStringLiteral("View %1").arg(i), screen.captureView()));
        // Without an account there is nothing to count; the 0 goes unused, since the function
        // returns before the store is compared.
        const qsizetype before = accountKnown ? run(s.h.store.load(s.h.account)).views().size() : 0;
        const MapWatchlistRule idle(MapWatchlistField::idleMinutes, MapWatchlistOperator::gte, Json(20));
        QList<bool> offered;
        s.controls.setWatchlistEditor([&](bool canSaveView, QList<MapWatchlistRule> rules)
                                          -> QCoro::Task<std::optional<MapWatchlistEditorResult>> {
            // Records whether the controls offered saving, then hands back the rules it was given
            // plus one. It returns the name even when saving was not offered, so the controls have
            // to ignore it themselves.
            offered.append(canSaveView);
            MapWatchlistEditorResult result{name.isEmpty() ? std::nullopt : std::optional(name), rules};
            result.rules.append(idle);
            co_return result;
        });
        QSignalSpy messages(&screen, &LiveMapScreenState::mapMessage);
        QSignalSpy stats(&screen, &LiveMapScreenState::statsRefreshRequested);
        const quint64 changes = screen.view().viewChangeCount;
        run(s.controls.editWatchlist());
        QCOMPARE(offered, QList<bool>{accountKnown});
        // The rules apply whatever happens to the view.
        QCOMPARE(screen.filters().watchlistRules, QList<MapWatchlistRule>{idle});
        QVERIFY(screen.view().viewChangeCount > changes);
        QCOMPARE(stats.size(), 1);
        QTEST(messages.isEmpty() ? QString() : messages.first().first().toString(), "message");
        QVERIFY(messages.size() <= 1);
        if (!accountKnown)
            return;
        const MapViewDocument document = run(s.h.store.load(s.h.account));
        QTEST(document.views().size() == before + 1, "stored");
        if (document.views().size() == before + 1) {
            QCOMPARE(document.views().last().name(), name);
            // The stored view has to contain the new rule, so it must be captured with the edited
            // rules and not with the earlier ones.
            QCOMPARE(document.views().last().preferences().fields().watchlistRules, QList<MapWatchlistRule>{idle});
        }
    }

    void aCancelledWatchlistEditorChangesNothing()
    {
        SheetsHarness s;
        s.controls.setWatchlistEditor(
            [](bool, QList<MapWatchlistRule>) -> QCoro::Task<std::optional<MapWatchlistEditorResult>> {
                // An empty optional means cancelled, which differs from a result without rules:
                // the latter is still an edit to apply.
                co_return std::nullopt;
            });
        const quint64 changes = s.h.screen->view().viewChangeCount;
        // Activating the action gives back no task to wait for, so the posted work is run before
        // checking that nothing changed.
        s.controls.state()->activate(QStringLiteral("watchlist"));
        settlePostedWork();
        QCOMPARE(s.h.screen->view().viewChangeCount, changes);
        QVERIFY(s.h.screen->filters().watchlistRules.isEmpty());
    }

    void theMenusArrangementsMoveThePanels()
    {
        SheetsHarness s;
        LiveMapScreenState& screen = *s.h.screen;
        // 1280 wide is enough for the sidebar layout, which the arrangements need; the 600 used at
        // the end is not.
        screen.setMapSize(QSizeF(1280, 800));
        QVERIFY(screen.usesSidebar());
        QVERIFY(screen.panels().layouts().isEmpty());
        s.controls.state()->activate(QStringLiteral("arrangement"), QStringLiteral("fleetDesk"));
        const MapFloatingPanelsController::Layouts arranged = screen.panels().layouts();
        QVERIFY(!arranged.isEmpty());
        // The expected layouts are computed from the screen's current bounds, so the case holds no
        // fixed rectangles.
        QCOMPARE(arranged, mapPanelArrangementLayouts(MapPanelArrangement::fleetDesk,
                                                      live_map_layout::panelBounds(screen.layoutInputs()), {}));
        // An unknown arrangement must be ignored and not treated as a reset, so the earlier
        // layouts have to survive.
        s.controls.state()->activate(QStringLiteral("arrangement"), QStringLiteral("elsewhere"));
        QCOMPARE(screen.panels().layouts(), arranged);
        s.controls.state()->activate(QStringLiteral("resetPanels"));
        QVERIFY(screen.panels().layouts().isEmpty());
        // The narrow layout has no arrangements.
        screen.setMapSize(QSizeF(600, 800));
        // The reset above left the layouts empty, so finding them still empty shows that nothing
        // was arranged.
        s.controls.state()->activate(QStringLiteral("arrangement"), QStringLiteral("mapFirst"));
        QVERIFY(screen.panels().layouts().isEmpty());
    }
};

// The class exists in this source alone, so it is handed out as a plain QObject, which the caller
// owns.
std::unique_ptr<QObject> makeMapScreenLaunchersTest()
{
    return std::make_unique<MapScreenLaunchersTest>();
}

} // namespace vantorel::testing

#include "test_map_screen_launchers.moc"
