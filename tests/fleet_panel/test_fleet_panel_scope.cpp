/*
 * Runs the fleet panel against a live map screen whose client, clock and stored data come from a
 * test harness, and checks which assets the panel shows, counts, selects and fits. A test fills
 * the harness first, then calls start() and show(), then hands the screen to a FleetPanelState.
 * Actions go in through the panel or the screen, and results are read from the screen's filters,
 * selection and candidates, from panel texts, or from signal spies. Reads that finish later are
 * waited for with waitUntil and settlePostedWork, and h.frame() runs before camera requests are
 * counted.
 */
#include "live_map/client/live_map_controller.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/fleet_panel/fleet_panel_state.h"
#include "live_map_screen/screen_harness.h"
#include "support/settle_posted_work.h"
#include "live_map/task_runner.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <vector>

namespace vantorel::testing {

namespace {

// Returns a set, so comparisons don't depend on the order in which the screen lists its
// candidates.
QSet<QString> candidateIds(LiveMapScreenState& screen)
{
    QSet<QString> ids;
    for (const LiveMapAsset& asset : screen.filteredCandidates())
        ids.insert(asset.assetId());
    return ids;
}

// Replaces the whole selection state in one change: mode, ids and the "only selected" switch.
// Earlier ids are dropped, not merged. Filters are left as they are.
void selecting(LiveMapScreenState& screen, QSet<QString> ids, bool only)
{
    screen.changeFleetFilters([&](LiveMapScreenFilters&, LiveMapScreenSelection& s) {
        s.selecting = true;
        s.selection = ids;
        s.selectionOnly = only;
    });
}

// Two clients: the map opens on the account's favourites.
void twoClients(ScreenHarness& h)
{
    // The two assets belong to different clients, 7 and 8, so a result holding both ids shows that
    // the fleet was read across clients.
    h.client.standingBootstrap = screenBootstrap(false, {{"7", "Acme"}, {"8", "Beta"}});
    const qint64 now = h.clock.nowMs();
    h.client.standingFleet =
        QList<LiveMapAsset>{screenAsset(QStringLiteral("1"), now, -27.4, 153.0, {{"client_id", 7}}),
                            screenAsset(QStringLiteral("2"), now, -27.5, 153.1, {{"client_id", 8}})};
}

// Presses "All assets" `presses` times while the first all-clients read is held, then lets
// everything finish; gives how many fits the camera was asked for.
int fitsAfterAllAssets(int presses)
{
    // Returns -1 when a wait times out or the final candidates are not exactly assets 1 and 2, so
    // a caller must rule out a negative count before comparing two results.
    ScreenHarness h;
    twoClients(h);
    h.start();
    h.show();
    // Layout and one frame come before the spy is created, so fits asked for while the map opens
    // are not in the count.
    h.screen->mapLaidOut();
    h.frame();
    FleetPanelState panel;
    panel.setScreen(h.screen.get());
    OneShot<> gate;
    h.client.fleets.push_back(FakeControllerClient::held(*h.client.standingFleet, gate));
    QSignalSpy fits(h.screen.get(), &LiveMapScreenState::fitRequested);
    // The tasks are kept so that their completion can be polled below; each press adds one.
    std::vector<QCoro::Task<>> runs;
    runs.push_back(panel.showAllAssetsTask());
    // The held read is the only queued fleet, so an empty queue means the first press has started
    // its read. Pressing again before that would not test a press during loading.
    if (!waitUntil([&] { return h.client.fleets.empty(); }))
        return -1;
    // Later presses find all clients loading and take the request over.
    for (int i = 1; i < presses; ++i)
        runs.push_back(panel.showAllAssetsTask());
    gate.set();
    // Every press has to finish, not just the one that started the read, because a later one could
    // still ask for a fit.
    if (!waitUntil([&] { return std::all_of(runs.begin(), runs.end(), [](const QCoro::Task<>& t) { return t.isReady(); }); }))
        return -1;
    settlePostedWork();
    h.frame();
    h.frame();
    if (candidateIds(*h.screen) != QSet<QString>{QStringLiteral("1"), QStringLiteral("2")})
        return -1;
    return int(fits.size());
}

} // namespace

// Each private slot is a Qt Test case, and a slot with the same name plus _data supplies its rows.
// A new harness is built for every test and row, so no state carries over. As Q_OBJECT is used in
// a .cpp file, the generated .moc has to be included at the end.
class FleetPanelScopeTest : public QObject
{
    Q_OBJECT

private slots:
    // "unavailable" counts the ids at the end of the set that are refused, and "unlocated" counts
    // those just before them that load without a position. With 12, 2 and 2, assets 1 to 8 have a
    // position, 9 and 10 have none, and 11 and 12 are refused: 10 available, 8 with location, 2
    // unavailable.
    void theAssetSelectionRowCountsWhatLoaded_data()
    {
        QTest::addColumn<int>("ids");
        QTest::addColumn<int>("unavailable");
        QTest::addColumn<int>("unlocated");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::newRow("two unavailable") << 12 << 2 << 2 << ""
                                         << "Asset Control · 12 assets\n10 available · 8 with location · 2 unavailable";
        // With nothing refused, the "unavailable" part is left out instead of reading "0
        // unavailable".
        QTest::newRow("all returned") << 3 << 0 << 1 << "Night shift"
                                      << "Night shift · 3 assets\n3 available · 2 with location";
        // The other two counts stay in the text even at zero.
        QTest::newRow("none returned") << 2 << 2 << 0 << ""
                                       << "Asset Control · 2 assets\n0 available · 0 with location · 2 unavailable";
    }

    // Turns a row's counts into an asset reader that answers by asset number, then compares the
    // panel's text for the loaded set.
    void theAssetSelectionRowCountsWhatLoaded()
    {
        QFETCH(int, ids);
        QFETCH(int, unavailable);
        QFETCH(int, unlocated);
        QFETCH(QString, label);
        QFETCH(QString, text);
        ScreenHarness h;
        QStringList set;
        for (int i = 1; i <= ids; ++i)
            set.append(QString::number(i));
        h.inputs.assetIds = set;
        // An empty label is not passed on at all; those rows expect the "Asset Control" heading.
        if (!label.isEmpty())
            h.inputs.assetSetLabel = label;
        const int returned = ids - unavailable;
        // The refusal check has to come first, since a refused id also passes the second test:
        // with 12, 2 and 2, asset 11 is above 10 but also above 8.
        h.client.assetReader = [&h, returned, unlocated](const MapFavouriteRef& ref) {
            const int n = ref.assetId().toInt();
            if (n > returned)
                throw LiveMapException(QStringLiteral("Not permitted."), 403);
            // Only a reference is given, so the asset loads and counts as available but has no
            // position.
            if (n > returned - unlocated)
                return LiveMapAsset::fromJson(ref.assetId(), {{"reference", "NOFIX"}});
            return screenAsset(ref.assetId(), h.clock.nowMs());
        };
        h.start();
        h.show();
        FleetPanelState panel;
        panel.setScreen(h.screen.get());
        QCOMPARE(panel.assetSelectionText(), text);
    }

    // "Return to Live Map" and a released focused asset: every scope filter goes, and an
    // account of several clients lands on its favourites, read again.
    void leavingASpecialMapShowsTheNormalFleet_data()
    {
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("twoClients");
        QTest::newRow("an asset selection of one client") << false << false;
        QTest::newRow("an asset selection of two clients") << false << true;
        QTest::newRow("a focused asset of two clients") << true << true;
    }

    // Opens a special map, adds a status filter and a search, then leaves by two overlapping calls
    // and checks what is left.
    void leavingASpecialMapShowsTheNormalFleet()
    {
        QFETCH(bool, focused);
        // This local hides the twoClients() helper inside the test body, so the bootstrap is set
        // directly.
        QFETCH(bool, twoClients);
        ScreenHarness h;
        if (twoClients)
            h.client.standingBootstrap = screenBootstrap(false, {{"7", "Acme"}, {"8", "Beta"}});
        h.client.assetReader = [&h](const MapFavouriteRef& ref) { return screenAsset(ref.assetId(), h.clock.nowMs()); };
        h.client.standingFleet = QList<LiveMapAsset>{screenAsset(QStringLiteral("1"), h.clock.nowMs()),
                                                     screenAsset(QStringLiteral("2"), h.clock.nowMs())};
        if (focused)
            h.inputs.focusedAsset = MapFavouriteRef(QStringLiteral("1"), QStringLiteral("5"));
        else
            h.inputs.assetIds = QStringList{QStringLiteral("1"), QStringLiteral("2")};
        // The favourite is stored before start() and belongs to client 8. It is the single
        // reference expected at the end in the two-client rows.
        run(h.store.setFavourite(h.account, QStringLiteral("2"), QStringLiteral("8"), true));
        h.start();
        h.show();
        FleetPanelState panel;
        panel.setScreen(h.screen.get());
        QVERIFY(waitUntil([&] { return !h.screen->data().loading(); }));
        // Both filters are set so that their reset can be seen; on untouched filters the checks
        // below would pass without any clearing.
        h.screen->setStatusFilter({QStringLiteral("active")});
        h.screen->setSearchText(QStringLiteral("Asset"));
        QVERIFY(!h.screen->accountFavouritesAvailable());
        // Two callers at once share one release.
        Pending<void> first(h.screen->releaseFocusedAsset());
        // Both calls are started before either result is awaited, so they overlap. A focused asset
        // is released twice; an asset selection mixes the release with showNormalFleet().
        Pending<void> second(focused ? h.screen->releaseFocusedAsset() : h.screen->showNormalFleet());
        first.get();
        second.get();
        settlePostedWork();
        QVERIFY(!h.screen->data().focusedAsset());
        QVERIFY(!h.screen->assetSelectionActive());
        QCOMPARE(panel.assetSelectionText(), QString());
        QVERIFY(h.screen->filters().statusFilter.isEmpty());
        QCOMPARE(h.screen->filters().search, QString());
        QCOMPARE(h.screen->allClientFavourites(), twoClients);
        // Two clients land on favourites, so the favourite references are checked. One client
        // lands on its fleet, whose loading has to end before the candidates are read.
        if (twoClients) {
            QVERIFY(h.screen->favourites().allFavouriteRefsLoaded);
            QCOMPARE(h.screen->favourites().allFavouriteRefs.size(), 1);
        } else {
            QVERIFY(waitUntil([&] { return !h.screen->data().loading(); }));
            // The extra parentheses keep the comma between the two ids from splitting the macro's
            // arguments.
            QCOMPARE(candidateIds(*h.screen), (QSet<QString>{QStringLiteral("1"), QStringLiteral("2")}));
        }
    }

    // Without asset ids in the inputs the row's text is empty, not a count of the ordinary fleet.
    void aPlainMapHasNoSelectionRow()
    {
        ScreenHarness h;
        h.start();
        h.show();
        FleetPanelState panel;
        panel.setScreen(h.screen.get());
        QCOMPARE(panel.assetSelectionText(), QString());
    }

    // While selecting, openAsset() takes a selected asset out. From {1, 2}, the first tap leaves
    // {2} with the switch still on. The second empties the selection and turns the switch off, so
    // both assets show again instead of an empty list, and selection mode stays on.
    void takingTheLastSelectedAssetOffEndsShowOnlySelected()
    {
        ScreenHarness h;
        h.start();
        h.show();
        FleetPanelState panel;
        panel.setScreen(h.screen.get());
        selecting(*h.screen, {QStringLiteral("1"), QStringLiteral("2")}, true);
        panel.openAsset(QStringLiteral("1"));
        QVERIFY(h.screen->selection().selectionOnly);
        QCOMPARE(candidateIds(*h.screen), QSet<QString>{QStringLiteral("2")});
        QCOMPARE(panel.selectedCount(), 1);
        panel.openAsset(QStringLiteral("2"));
        QVERIFY(!h.screen->selection().selectionOnly);
        QVERIFY(h.screen->selection().selecting);
        QCOMPARE(candidateIds(*h.screen), (QSet<QString>{QStringLiteral("1"), QStringLiteral("2")}));
        // A tap while selecting never opens the details.
        QVERIFY(!h.screen->selection().selectedId);
    }

    // "selectAll" is expected only in selection mode and while a visible asset is still
    // unselected. The line itself also appears outside that mode once something is selected.
    void theSelectionLineCountsWhatTheFiltersHide_data()
    {
        QTest::addColumn<bool>("selectingOn");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("selectAll");
        QTest::newRow("nothing selected, not selecting") << false << QStringList{} << "" << "" << false;
        QTest::newRow("selecting, nothing yet") << true << QStringList{} << "" << "0 selected" << true;
        QTest::newRow("selected outside selection mode") << false << QStringList{"1"} << "" << "1 selected" << false;
        // The search keeps TRK-1 and TRK-2 and hides EXC-3. All three stay selected, so one is
        // hidden, and select all has nothing left to add.
        QTest::newRow("three selected, one filtered out")
            << true << QStringList{"1", "2", "3"} << "trk" << "3 selected · 1 hidden by filters" << false;
        // Asset 2 is visible but not selected, so select all is still on offer.
        QTest::newRow("two of three visible selected")
            << true << QStringList{"1", "3"} << "" << "2 selected" << true;
    }

    // The selection is set after the search and may name assets that the search hides; they remain
    // in the total.
    void theSelectionLineCountsWhatTheFiltersHide()
    {
        QFETCH(bool, selectingOn);
        QFETCH(QStringList, ids);
        QFETCH(QString, search);
        QFETCH(QString, line);
        QFETCH(bool, selectAll);
        ScreenHarness h;
        const qint64 now = h.clock.nowMs();
        h.client.standingFleet = QList<LiveMapAsset>{
            screenAsset(QStringLiteral("1"), now, -27.4, 153.0, {{"reference", "TRK-1"}}),
            screenAsset(QStringLiteral("2"), now, -27.5, 153.1, {{"reference", "TRK-2"}}),
            screenAsset(QStringLiteral("3"), now, -27.6, 153.2, {{"reference", "EXC-3"}})};
        h.start();
        h.show();
        FleetPanelState panel;
        panel.setScreen(h.screen.get());
        h.screen->setSearchText(search);
        h.screen->changeFleetFilters([&](LiveMapScreenFilters&, LiveMapScreenSelection& s) {
            s.selecting = selectingOn;
            s.selection = QSet<QString>(ids.begin(), ids.end());
        });
        QCOMPARE(panel.selectionLine(), line);
        QCOMPARE(panel.selectAllEnabled(), selectAll);
    }

    // Select all does nothing until selection mode is on, and leaving the mode keeps what was
    // selected.
    void selectAllAddsTheVisibleAssets()
    {
        ScreenHarness h;
        h.start();
        h.show();
        FleetPanelState panel;
        panel.setScreen(h.screen.get());
        panel.selectAllVisible();
        QVERIFY(h.screen->selection().selection.isEmpty());
        panel.setSelecting(true);
        panel.selectAllVisible();
        QCOMPARE(h.screen->selection().selection, (QSet<QString>{QStringLiteral("1"), QStringLiteral("2")}));
        QVERIFY(!panel.selectAllEnabled());
        panel.setSelecting(false);
        QCOMPARE(panel.selectionLine(), QStringLiteral("2 selected"));
    }

    void showOnlySelectedLetsGoOfWhatIsNotSelected_data()
    {
        QTest::addColumn<QString>("opened");
        QTest::addColumn<bool>("stillOpen");
        QTest::newRow("details of a selected asset stay") << "1" << true;
        QTest::newRow("details of another asset close") << "2" << false;
    }

    // Turning the switch on hides asset 2, which ends its follow in both rows. Open details
    // survive only if their asset is selected, so those of 1 stay and those of 2 close.
    void showOnlySelectedLetsGoOfWhatIsNotSelected()
    {
        QFETCH(QString, opened);
        QFETCH(bool, stillOpen);
        ScreenHarness h;
        h.start();
        h.show();
        FleetPanelState panel;
        panel.setScreen(h.screen.get());
        // With an empty selection the request is refused, so the switch can't leave the list
        // empty.
        panel.setShowOnlySelected(true);
        QVERIFY2(!panel.showOnlySelected(), "nothing selected yet");
        h.screen->select(opened);
        h.screen->toggleFollow(QStringLiteral("2"));
        QCOMPARE(h.screen->selection().followedId, QStringLiteral("2"));
        selecting(*h.screen, {QStringLiteral("1")}, false);
        panel.setShowOnlySelected(true);
        QVERIFY(panel.showOnlySelected());
        QVERIFY(!h.screen->selection().followedId);
        QCOMPARE(h.screen->selection().selectedId.has_value(), stillOpen);
        QCOMPARE(candidateIds(*h.screen), QSet<QString>{QStringLiteral("1")});
    }

    // Clearing empties the ids, turns "only selected" off and ends the placing of a circle, but
    // the user stays in selection mode.
    void clearingTheSelectionKeepsSelectionMode()
    {
        ScreenHarness h;
        h.start();
        h.show();
        FleetPanelState panel;
        panel.setScreen(h.screen.get());
        h.screen->startCircleSelection();
        QVERIFY(h.screen->circleSelection().placing());
        selecting(*h.screen, {QStringLiteral("1")}, true);
        panel.clearAssetSelection();
        QVERIFY(h.screen->selection().selection.isEmpty());
        QVERIFY(!h.screen->selection().selectionOnly);
        QVERIFY(h.screen->selection().selecting);
        QVERIFY(!h.screen->circleSelection().placing());
    }

    // Asset 3 has no position. Selected with 2, it is left out and the fit gets one point;
    // selected alone, it brings a message and no fit.
    void fitSelectedFitsThePositionedAssetsOnly()
    {
        ScreenHarness h;
        const qint64 now = h.clock.nowMs();
        h.client.standingFleet = QList<LiveMapAsset>{
            screenAsset(QStringLiteral("1"), now, -27.4, 153.0), screenAsset(QStringLiteral("2"), now, -27.5, 153.1),
            LiveMapAsset::fromJson(QStringLiteral("3"), {{"reference", "NOFIX"}})};
        h.start();
        h.show();
        FleetPanelState panel;
        panel.setScreen(h.screen.get());
        QSignalSpy fits(h.screen.get(), &LiveMapScreenState::fitRequested);
        QSignalSpy messages(h.screen.get(), &LiveMapScreenState::mapMessage);
        selecting(*h.screen, {QStringLiteral("2"), QStringLiteral("3")}, false);
        panel.fitSelected();
        QCOMPARE(fits.size(), 1);
        const auto points = fits.first().first().value<QList<GeoPoint>>();
        QCOMPARE(points.size(), 1);
        QCOMPARE(points.first().latitude, -27.5);
        QVERIFY(messages.isEmpty());

        selecting(*h.screen, {QStringLiteral("3")}, false);
        panel.fitSelected();
        // The spy keeps counting, so 1 is still the fit from the first half.
        QCOMPARE(fits.size(), 1);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("The selected assets have no GPS position."));
    }

    void backToAssetsReturnsToTheListTheFirstAssetWasOpenedFrom()
    {
        ScreenHarness h;
        h.start();
        h.show();
        h.screen->mapLaidOut();
        h.frame();
        FleetPanelState panel;
        panel.setScreen(h.screen.get());
        h.screen->setFleetOpen(true);
        // This is the camera at the moment the asset is opened from the list, and the one that
        // going back has to restore.
        h.screen->cameraMoved(-27.0, 153.0, 11, false);
        panel.openAsset(QStringLiteral("1"));
        QCOMPARE(h.screen->localBackLabelText(), QStringLiteral("Back to assets"));
        QVERIFY(!h.screen->selection().fleetOpen);
        // Another asset tapped on the map keeps the list's origin.
        h.screen->cameraMoved(-28.0, 152.0, 15, false);
        h.screen->select(QStringLiteral("2"));
        QCOMPARE(h.screen->selection().selectedId, QStringLiteral("2"));
        QCOMPARE(h.screen->localBackLabelText(), QStringLiteral("Back to assets"));
        QSignalSpy moves(h.screen.get(), &LiveMapScreenState::moveRequested);
        QVERIFY(run(h.screen->handleLocalBack()));
        QVERIFY(!h.screen->selection().selectedId);
        QVERIFY(h.screen->selection().fleetOpen);
        // The move is counted after a frame has run; its arguments are latitude, longitude and
        // zoom.
        h.frame();
        QCOMPARE(moves.size(), 1);
        QCOMPARE(moves.first().at(0).toDouble(), -27.0);
        QCOMPARE(moves.first().at(1).toDouble(), 153.0);
        QCOMPARE(moves.first().at(2).toDouble(), 11.0);
    }

    // An origin may outlive its asset, so select() with nothing open has to drop it. Otherwise
    // asset 2, tapped on the map, would offer a way back to a list it was not opened from.
    void aMapTapWithNothingSelectedForgetsAnOldOrigin()
    {
        ScreenHarness h;
        h.start();
        h.show();
        FleetPanelState panel;
        panel.setScreen(h.screen.get());
        h.screen->setFleetOpen(true);
        panel.openAsset(QStringLiteral("1"));
        QVERIFY(h.screen->selection().fleetOrigin);
        // A search that hides the asset lets it go; its origin is left behind.
        h.screen->setSearchText(QStringLiteral("nothing like this"));
        // The change edits nothing itself; once it returns, the asset hidden by the search must no
        // longer be open.
        h.screen->changeFleetFilters([](LiveMapScreenFilters&, LiveMapScreenSelection&) {});
        QVERIFY(!h.screen->selection().selectedId);
        h.screen->setSearchText(QString());
        h.screen->select(QStringLiteral("2"));
        QVERIFY(!h.screen->selection().fleetOrigin);
        QCOMPARE(h.screen->localBackLabelText(), QStringLiteral("Back to map"));
    }

    // Both the sidebar and the open list are turned off first, so there is no visible list to go
    // back to.
    void anAssetOpenedWhileTheListIsHiddenHasNoOrigin()
    {
        ScreenHarness h;
        h.start();
        h.show();
        FleetPanelState panel;
        panel.setScreen(h.screen.get());
        h.screen->hideFleetSidebar();
        h.screen->setFleetOpen(false);
        panel.openAsset(QStringLiteral("1"));
        QCOMPARE(h.screen->selection().selectedId, QStringLiteral("1"));
        QVERIFY(!h.screen->selection().fleetOrigin);
    }

    // Each filter and the selection get a value other than their default first, so every reset is
    // visible. The press is not awaited, hence the wait for both the all-clients state and the end
    // of loading.
    void allAssetsLeavesTheFavouritesForEveryClient()
    {
        ScreenHarness h;
        twoClients(h);
        h.start();
        h.show();
        h.screen->mapLaidOut();
        h.frame();
        QVERIFY(h.screen->allClientFavourites());
        FleetPanelState panel;
        panel.setScreen(h.screen.get());
        h.screen->changeFleetFilters([](LiveMapScreenFilters& f, LiveMapScreenSelection& s) {
            f.statusFilter = {QStringLiteral("active")};
            f.powerFilter = QStringLiteral("disconnected");
            f.categoryFilterId = QStringLiteral("category:3");
            f.collapsedGroups = {QStringLiteral("category:4")};
            s.selecting = true;
            s.selection = {QStringLiteral("1")};
        });
        QSignalSpy fits(h.screen.get(), &LiveMapScreenState::fitRequested);
        panel.showAllAssets();
        QVERIFY(waitUntil([&] { return h.screen->data().showingAllClients() && !h.screen->data().loading(); }));
        settlePostedWork();
        h.frame();
        QVERIFY(!h.screen->allClientFavourites());
        const LiveMapScreenFilters& f = h.screen->filters();
        QVERIFY(f.statusFilter.isEmpty());
        QCOMPARE(f.powerFilter, QStringLiteral("all"));
        QVERIFY(!f.categoryFilterId);
        QVERIFY(f.collapsedGroups.isEmpty());
        QVERIFY(!h.screen->selection().selecting);
        QVERIFY(h.screen->selection().selection.isEmpty());
        QCOMPARE(candidateIds(*h.screen), (QSet<QString>{QStringLiteral("1"), QStringLiteral("2")}));
        // Checks the mode of the latest fleet request, so the two assets come from an all-clients
        // read.
        QCOMPARE(h.client.allClientsModes.last(), true);
        QVERIFY(!fits.isEmpty());
        // One point for each of the two assets, so the fit covers the whole fleet.
        QCOMPARE(fits.last().first().value<QList<GeoPoint>>().size(), 2);
    }

    void twoQuickAllAssetsPressesFitOnce()
    {
        // The screen also fits a fleet that arrives unfitted; two presses fit as often as one.
        const int once = fitsAfterAllAssets(1);
        // Also rules out the helper's -1, which two failed runs would otherwise share and so
        // compare as equal.
        QVERIFY(once >= 1);
        QCOMPARE(fitsAfterAllAssets(2), once);
    }

    // With a single client, the press only clears the search and fits the fleet already held. The
    // read count is taken after opening and must not change.
    void allAssetsOfOneClientKeepsItsFleet()
    {
        ScreenHarness h;
        h.start();
        h.show();
        h.screen->mapLaidOut();
        h.frame();
        FleetPanelState panel;
        panel.setScreen(h.screen.get());
        h.screen->setSearchText(QStringLiteral("nothing like this"));
        QVERIFY(candidateIds(*h.screen).isEmpty());
        const int reads = h.client.fleetReads;
        QSignalSpy fits(h.screen.get(), &LiveMapScreenState::fitRequested);
        panel.showAllAssets();
        h.frame();
        QCOMPARE(h.screen->filters().search, QString());
        QCOMPARE(candidateIds(*h.screen), (QSet<QString>{QStringLiteral("1"), QStringLiteral("2")}));
        QCOMPARE(h.client.fleetReads, reads);
        QVERIFY(!h.screen->data().showingAllClients());
        QCOMPARE(fits.size(), 1);
    }
};

// Hands the test object to the caller as a plain QObject, so the caller owns it without needing
// the class definition.
std::unique_ptr<QObject> makeFleetPanelScopeTest()
{
    return std::make_unique<FleetPanelScopeTest>();
}

} // namespace vantorel::testing

#include "test_fleet_panel_scope.moc"
