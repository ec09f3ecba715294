/*
 * Tests how the live map screen steps back through whatever is open, and what closing or selecting
 * does to the sidebar, the fleet scope and the map's centre. A ScreenHarness supplies the client,
 * clock, tab scope and screen; a test prepares its inputs, calls start() and show(), then changes
 * the screen state directly. Centring and the tab's back action wait for h.frame(), so several
 * tests check that nothing has happened before it. Steps that run as coroutines are finished with
 * run(), or held in a Pending when something must happen midway.
 */
#include "screen_harness.h"

#include "live_map/client/live_map_controller.h"
#include "live_map/task_runner.h"
#include "support/settle_posted_work.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace vantorel::testing {

namespace {

using Setup = std::function<void(LiveMapScreenState&)>;

/// Assets 1 and 2 about 15 km apart on a shown, laid out map.
void showTwoAssets(ScreenHarness& h)
{
    // 0.1 degrees of latitude is about 11.1 km and 0.1 degrees of longitude here about 9.9 km,
    // which gives the 15 km. The centring tests expect exactly these coordinates.
    h.client.standingFleet = QList<LiveMapAsset>{screenAsset(QStringLiteral("1"), h.clock.nowMs(), -27.4, 153.0),
                                                 screenAsset(QStringLiteral("2"), h.clock.nowMs(), -27.5, 153.1)};
    h.start();
    h.show();
    // The map is reported as laid out and a frame is run, so the tests start from a settled screen
    // with no first frame still to come.
    h.screen->mapLaidOut();
    h.frame();
}

} // namespace

} // namespace vantorel::testing

// The macro needs global scope, so the namespace is closed above and opened again below. It lets a
// table hold the function that prepares the screen.
Q_DECLARE_METATYPE(vantorel::testing::Setup)

namespace vantorel::testing {

// Tests share no state: a fresh ScreenHarness is built in each test function, and so for each row
// of a table.
class LiveMapScreenBackTest : public QObject
{
    Q_OBJECT

private slots:
    // The rows pin down which open state wins when several are open. Placement beats circle
    // selection, which beats measurement, then layers, then the fleet list; the options menu and
    // the keyboard come ahead of these. An empty label means that there is no local step.
    void theFirstOpenStateNamesTheBackStep_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("label");
        // Rows copy this helper into their own lambdas, because they run after this function has
        // returned and a reference to it would dangle.
        const auto selected = [](LiveMapScreenState& s) { s.select(QStringLiteral("1")); };
        QTest::newRow("nothing open, sidebar hidden")
            << Setup([](LiveMapScreenState& s) { s.hideFleetSidebar(); }) << QString();
        QTest::newRow("sidebar shown") << Setup([](LiveMapScreenState&) {}) << "Back to map";
        // At a width of 700 the sidebar gives no back step, although it was not hidden as in the
        // first row.
        QTest::newRow("narrow layout, nothing open") << Setup([](LiveMapScreenState& s) {
            s.setMapSize({700, 800});
        }) << QString();
        // The second argument is the keyboard's height: 300 makes hiding it the next step even
        // over open layers, while 0 in the next row gives no step at all.
        QTest::newRow("keyboard over the focused search") << Setup([](LiveMapScreenState& s) {
            s.setLayersPanelOpen(true);
            s.setSearchFocus(true, 300);
        }) << "Hide keyboard";
        QTest::newRow("focused search without a keyboard") << Setup([](LiveMapScreenState& s) {
            s.hideFleetSidebar();
            s.setSearchFocus(true, 0);
        }) << QString();
        // An expanded search counts while the sidebar that holds it is shown, and then it beats
        // placement. With the sidebar hidden, as in the next row, it is passed over.
        QTest::newRow("expanded search in the shown sidebar") << Setup([](LiveMapScreenState& s) {
            s.setPlacing(true);
            s.setFleetSearchExpanded(true);
        }) << "Close search";
        QTest::newRow("expanded search with the sidebar hidden") << Setup([](LiveMapScreenState& s) {
            s.hideFleetSidebar();
            s.setFleetSearchExpanded(true);
            s.setPlacing(true);
        }) << "Cancel placement";
        QTest::newRow("placement before circle selection") << Setup([](LiveMapScreenState& s) {
            s.setCircleSelection(true, false);
            s.setPlacing(true);
        }) << "Cancel placement";
        // The second flag alone is enough for circle selection to count, and the same holds for
        // measurement in the next row.
        QTest::newRow("circle selection before measurement") << Setup([](LiveMapScreenState& s) {
            s.setMeasurement(true, false);
            s.setCircleSelection(false, true);
        }) << "Close circle selection";
        QTest::newRow("measurement before layers") << Setup([](LiveMapScreenState& s) {
            s.setLayersPanelOpen(true);
            s.setMeasurement(false, true);
        }) << "Close measurement";
        QTest::newRow("layers before the fleet list") << Setup([](LiveMapScreenState& s) {
            s.setFleetOpen(true);
            s.setLayersPanelOpen(true);
        }) << "Close map layers";
        QTest::newRow("open fleet list") << Setup([](LiveMapScreenState& s) { s.setFleetOpen(true); }) << "Back to map";
        QTest::newRow("asset opened on the map") << Setup([selected](LiveMapScreenState& s) {
            s.hideFleetSidebar();
            selected(s);
        }) << "Back to map";
        // selectFrom() brings along a coroutine that restores the list, so the label leads back to
        // the assets and not to the map. The empty one here is enough, as the step is named but
        // not run.
        QTest::newRow("asset opened from the list") << Setup([](LiveMapScreenState& s) {
            s.selectFrom(QStringLiteral("1"), []() -> QCoro::Task<> { co_return; });
        }) << "Back to assets";
        // The menu wins over the keyboard, here 200 high, and over the selected asset.
        QTest::newRow("options menu over everything") << Setup([selected](LiveMapScreenState& s) {
            selected(s);
            s.setSearchFocus(true, 200);
            s.setMapMenuOpen(true);
        }) << "Close map options";
    }

    void theFirstOpenStateNamesTheBackStep()
    {
        QFETCH(Setup, setup);
        QFETCH(QString, label);
        ScreenHarness h;
        h.start();
        h.show();
        // The label is read right after the setup with no frame between, so it has to follow from
        // the state at once.
        setup(*h.screen);
        QCOMPARE(h.screen->localBackLabelText(), label);
    }

    // One call closes one thing. The result says whether there was something to close, which tells
    // the caller if it should leave the screen instead.
    void backClosesTheOptionsMenuThenTheDetails()
    {
        ScreenHarness h;
        h.start();
        h.show();
        // The shown sidebar is a back step of its own, so it is hidden to leave just the menu and
        // the details.
        h.screen->hideFleetSidebar();
        h.screen->select(QStringLiteral("1"));
        h.screen->setMapMenuOpen(true);
        QVERIFY(run(h.screen->handleLocalBack()));
        QVERIFY(!h.screen->tools().mapMenuOpen);
        // Closing the menu must not touch the selection below it.
        QCOMPARE(h.screen->selection().selectedId, QStringLiteral("1"));
        QCOMPARE(h.screen->localBackLabelText(), QStringLiteral("Back to map"));
        QVERIFY(run(h.screen->handleLocalBack()));
        QVERIFY(!h.screen->selection().selectedId);
        // With the menu and the details gone there is nothing left to handle, so the call reports
        // false.
        QVERIFY(!run(h.screen->handleLocalBack()));
    }

    // The button brings the sidebar back and is remembered; below side by side it also closes
    // the details that held the sidebar's place. A map of one asset goes back to the fleet.
    void theShowSidebarButtonBringsTheSidebarBack_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("oneAsset");
        QTest::addColumn<bool>("keepsSelection");
        // At 1280 the sidebar and the details fit side by side; at 1000 they do not, so showing
        // one closes the other.
        QTest::newRow("1280 keeps the details beside it") << 1280.0 << false << true;
        QTest::newRow("1000 closes the details") << 1000.0 << false << false;
        // The width would allow both, but the change of scope from one asset to the fleet clears
        // the selection.
        QTest::newRow("a map of one asset shows the fleet") << 1280.0 << true << false;
    }

    void theShowSidebarButtonBringsTheSidebarBack()
    {
        QFETCH(double, width);
        QFETCH(bool, oneAsset);
        QFETCH(bool, keepsSelection);
        ScreenHarness h;
        // The fleet or the single asset is chosen before start(), since it decides the scope that
        // the screen opens with.
        if (oneAsset)
            focusOnAssetOne(h);
        else
            fleetOfFour(h);
        h.start();
        h.show();
        h.screen->mapLaidOut();
        h.frame();
        h.screen->setMapSize({width, 800});
        h.screen->hideFleetSidebar();
        h.screen->select(QStringLiteral("1"));
        QVERIFY(h.screen->showSidebarButtonShown());
        // The clock is moved on and posted work is run before the stored view is read. Without
        // that, finding nothing stored for one asset would prove little.
        h.clock.advance(1s);
        settlePostedWork();
        // The live fleet remembers the hidden sidebar; a map of one asset remembers nothing.
        QCOMPARE(h.remembered().has_value(), !oneAsset);
        if (!oneAsset)
            QVERIFY(h.remembered()->fields().sidebarCollapsed);

        // The sidebar state and the selection change within the call, so they are checked without
        // waiting; the return to the fleet needs the wait further down.
        h.screen->showAssetSidebar();
        QVERIFY(!h.screen->view().sidebarCollapsed);
        QVERIFY(!h.screen->showSidebarButtonShown());
        QVERIFY(h.screen->sidebarVisible());
        QCOMPARE(h.screen->selection().selectedId.has_value(), keepsSelection);
        if (oneAsset) {
            // Both conditions are needed: the focused asset may be gone while the fleet is still
            // loading, and the candidates would then be counted too early.
            QVERIFY(waitUntil([&] { return !h.screen->data().focusedAsset() && !h.screen->data().loading(); }));
            QCOMPARE(h.screen->filteredCandidates().size(), 2);
        }
        h.clock.advance(500ms);
        // The opened sidebar is stored in every row. For one asset this is the first stored view,
        // because the screen has become the live fleet, so the wait first checks that a view
        // exists.
        QVERIFY(waitUntil([&] { return h.remembered() && !h.remembered()->fields().sidebarCollapsed; }));
    }

    // Closing the details of a map opened for one asset leaves that scope for the live fleet.
    void closingTheDetailsOfAMapOfOneAssetShowsTheFleet()
    {
        ScreenHarness h;
        focusOnAssetOne(h);
        h.start();
        h.show();
        h.screen->mapLaidOut();
        h.frame();
        h.screen->hideFleetSidebar();
        h.screen->select(QStringLiteral("1"));
        // One candidate now and two at the end show that the scope itself changed, not just the
        // selection.
        QCOMPARE(h.screen->filteredCandidates().size(), 1);
        QCOMPARE(h.screen->localBackLabelText(), QStringLiteral("Back to map"));
        QVERIFY(run(h.screen->handleLocalBack()));
        QVERIFY(!h.screen->selection().selectedId);
        // The selection is cleared by the time the step returns, but the fleet arrives later, so
        // the test waits for the focus to go and the loading to end.
        QVERIFY(waitUntil([&] { return !h.screen->data().focusedAsset() && !h.screen->data().loading(); }));
        QCOMPARE(h.screen->filteredCandidates().size(), 2);
    }

    // Leaving the search or the details puts a followed asset back in the middle, after the
    // frame and only over the map; the list still open keeps the map where it is.
    void closingCentresTheFollowedAsset_data()
    {
        // open and close are kept apart so that the test can put a frame between them and watch
        // only what closing causes.
        QTest::addColumn<Setup>("open");
        QTest::addColumn<Setup>("close");
        QTest::addColumn<bool>("centred");
        const Setup openList = [](LiveMapScreenState& s) { s.setFleetOpen(true); };
        const Setup selectOne = [](LiveMapScreenState& s) { s.select(QStringLiteral("1")); };
        const Setup closeSearch = [](LiveMapScreenState& s) { s.closeSearch(); };
        const Setup closeDetails = [](LiveMapScreenState& s) { s.closeDetails(); };
        QTest::newRow("search closed") << openList << closeSearch << true;
        QTest::newRow("details closed") << selectOne << closeDetails << true;
        // With the list open as well, closing the details still leaves the list, so no centring is
        // expected. The helpers are captured by value because the row outlives this function.
        QTest::newRow("details closed over the open list") << Setup([selectOne, openList](LiveMapScreenState& s) {
            selectOne(s);
            openList(s);
        }) << closeDetails << false;
    }

    void closingCentresTheFollowedAsset()
    {
        QFETCH(Setup, open);
        QFETCH(Setup, close);
        QFETCH(bool, centred);
        ScreenHarness h;
        showTwoAssets(h);
        h.screen->hideFleetSidebar();
        // The camera is moved away from both assets, and its zoom of 11 is the one that centring
        // should keep.
        h.screen->cameraMoved(-27.0, 152.0, 11, true);
        h.screen->toggleFollow(QStringLiteral("1"));
        h.frame();
        open(*h.screen);
        // Opening can ask for a centre too, as a selection does. This frame lets that request pass
        // before the spy starts to count.
        h.frame();
        QSignalSpy centres(h.screen.get(), &LiveMapScreenState::centreRequested);
        close(*h.screen);
        // Closing must not centre at once; the request belongs to the next frame.
        QVERIFY(centres.isEmpty());
        h.frame();
        // Following goes on whether or not the map was centred.
        QCOMPARE(h.screen->selection().followedId, QStringLiteral("1"));
        QCOMPARE(centres.size(), centred ? 1 : 0);
        // The centre is asset 1's own position with the camera's zoom of 11, not the 16 used for a
        // plain selection.
        if (centred)
            QCOMPARE(centres.first(), (QVariantList{-27.4, 153.0, 11.0}));
    }

    // A selection centres the map after the frame: on the asset at zoom 16, or on the followed
    // asset at the camera's zoom; an asset replaced before the frame is not centred on.
    void selectingCentresTheMapAfterTheFrame_data()
    {
        QTest::addColumn<QString>("followed");
        QTest::addColumn<QStringList>("selections");
        QTest::addColumn<QVariantList>("centre");
        QTest::newRow("the asset at 16") << QString() << QStringList{QStringLiteral("2")}
                                         << QVariantList{-27.5, 153.1, 16.0};
        // Asset 2 is selected, yet the map goes to asset 1: the followed asset decides the
        // position and the camera the zoom.
        QTest::newRow("the followed asset at the camera's zoom")
            << QStringLiteral("1") << QStringList{QStringLiteral("2")} << QVariantList{-27.4, 153.0, 11.0};
        QTest::newRow("only the last of two before the frame")
            << QString() << QStringList{QStringLiteral("1"), QStringLiteral("2")} << QVariantList{-27.5, 153.1, 16.0};
    }

    void selectingCentresTheMapAfterTheFrame()
    {
        QFETCH(QString, followed);
        QFETCH(QStringList, selections);
        QFETCH(QVariantList, centre);
        ScreenHarness h;
        showTwoAssets(h);
        h.screen->cameraMoved(-27.0, 152.0, 11, true);
        // Following may itself centre the map, so a frame is run before the spy is set up. An
        // empty id means that no asset is followed.
        if (!followed.isEmpty()) {
            h.screen->toggleFollow(followed);
            h.frame();
        }
        QSignalSpy centres(h.screen.get(), &LiveMapScreenState::centreRequested);
        for (const QString& assetId : selections)
            h.screen->select(assetId);
        QVERIFY(centres.isEmpty());
        h.frame();
        // Two selections before one frame still give a single request, for the last of them.
        QCOMPARE(centres.size(), 1);
        QCOMPARE(centres.first(), centre);
    }

    void backToAssetsRestoresTheListAndSwallowsASecondPress()
    {
        ScreenHarness h;
        h.start();
        h.show();
        OneShot<> restoring;
        int restored = 0;
        // The restore step counts its calls and then waits on restoring, which keeps the first
        // back step unfinished for as long as the test needs.
        h.screen->selectFrom(QStringLiteral("1"), [&]() -> QCoro::Task<> {
            ++restored;
            co_await restoring;
            h.screen->setFleetOpen(true);
        });
        // The first press is started but not waited for. run() would not return here, since
        // restoring is set further down.
        Pending<bool> first(h.screen->handleLocalBack());
        settlePostedWork();
        QVERIFY(h.screen->scope().handlingBack);
        // The second press reports true, so it does not fall through to leaving the screen, yet
        // restored stays at 1.
        QVERIFY(run(h.screen->handleLocalBack()));
        QCOMPARE(restored, 1);
        restoring.set();
        QVERIFY(waitUntil([&] { return first.isDone(); }));
        QVERIFY(first.get());
        QVERIFY(h.screen->selection().fleetOpen);
        // The flag has to be cleared when the step ends, or later presses would be swallowed as
        // well.
        QVERIFY(!h.screen->scope().handlingBack);
    }

    void withNothingOpenBackLeavesThroughTheTab()
    {
        ScreenHarness h;
        int tabBacks = 0;
        // The tab scope is shared as const, so a copy gets the counting callback and replaces it
        // before start().
        NativeWorkspaceTabScope scope = *h.tabScope;
        scope.onBack = std::make_shared<const std::function<void()>>([&] { ++tabBacks; });
        h.tabScope = std::make_shared<const NativeWorkspaceTabScope>(scope);
        h.start();
        h.show();
        // A shown sidebar would be a local step and keep back() from reaching the tab.
        h.screen->hideFleetSidebar();
        run(h.screen->back());
        QCOMPARE(tabBacks, 1);
        // With the list open back() closes it and stops there, so the tab's count stays at 1.
        h.screen->setFleetOpen(true);
        run(h.screen->back());
        QCOMPARE(tabBacks, 1);
        QVERIFY(!h.screen->selection().fleetOpen);
    }

    void theTabShowsTheNextStepOnlyWhileTheMapIsShown()
    {
        ScreenHarness h;
        h.start();
        h.show();
        h.screen->setLayersPanelOpen(true);
        // The changed state is not published at once; the tab hears of it with the frame.
        QVERIFY(h.backActions.isEmpty() || h.backActions.last()->label != u"Close map layers");
        h.frame();
        QVERIFY(h.backActions.last().has_value());
        QCOMPARE(h.backActions.last()->label, QStringLiteral("Close map layers"));
        QVERIFY(h.backActions.last()->local);
        const qsizetype published = h.backActions.size();
        // The menu opens and closes within one frame, so the action ends up as it was and nothing
        // is published again.
        h.screen->setMapMenuOpen(true);
        h.screen->setMapMenuOpen(false);
        h.frame();
        QCOMPARE(h.backActions.size(), published);

        // Turning the ticker off stands for the map no longer being shown: an empty action is
        // published to withdraw the old one. Turning it on brings the same step back, as layers
        // are still open.
        h.screen->setTickerEnabled(false);
        h.frame();
        QVERIFY(!h.backActions.last().has_value());
        h.screen->setTickerEnabled(true);
        h.frame();
        QCOMPARE(h.backActions.last()->label, QStringLiteral("Close map layers"));
        // The published callback runs the real step, so calling it closes the layers and reports
        // true.
        QVERIFY(run((*h.backActions.last()->onBack)()));
        QVERIFY(!h.screen->tools().layersPanelOpen);
    }

    void theScopeLabelNamesWhatTheMapShows_data()
    {
        QTest::addColumn<bool>("superuser");
        QTest::addColumn<QStringList>("clients");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("assetSet");
        QTest::addColumn<QString>("setLabel");
        QTest::addColumn<QString>("label");
        const QStringList two{QStringLiteral("5:Five"), QStringLiteral("6:Six")};
        // An asset set names the scope by its label and its count; without a label "Asset Control"
        // takes the label's place.
        QTest::newRow("an asset set with its label") << false << QStringList() << "" << 12 << "Cranes"
                                                     << "Cranes · 12 assets";
        QTest::newRow("an asset set without a label") << false << QStringList() << "" << 12 << ""
                                                      << "Asset Control · 12 assets";
        // With no asset set the clients decide: two with none selected give favourites over all,
        // one gives its name, none gives "Live Map".
        QTest::newRow("several clients open on favourites") << false << two << "" << 0 << ""
                                                            << "Favourites · All clients";
        QTest::newRow("the only client") << false << QStringList{QStringLiteral("5:Five")} << "" << 0 << ""
                                         << "Five";
        QTest::newRow("no client at all") << false << QStringList() << "" << 0 << ""
                                          << "Live Map";
    }

    void theScopeLabelNamesWhatTheMapShows()
    {
        QFETCH(bool, superuser);
        QFETCH(QStringList, clients);
        QFETCH(QString, selected);
        QFETCH(int, assetSet);
        QFETCH(QString, setLabel);
        QFETCH(QString, label);
        ScreenHarness h;
        QList<LiveMapClient> choices;
        // "5:Five" is split at the first colon into id "5" and name "Five"; the second section()
        // runs to the end, so a name may hold further colons.
        for (const QString& c : clients)
            choices.append({c.section(u':', 0, 0), c.section(u':', 1)});
        // An empty string in the table means that no client is selected, and it is passed on as no
        // value and not as an empty id.
        h.client.standingBootstrap =
            screenBootstrap(superuser, choices, selected.isEmpty() ? std::nullopt : std::optional(selected));
        // 0 means no asset set. 12 gives the ids "1" to "12", and the reader answers for any id it
        // is asked for.
        if (assetSet) {
            QStringList ids;
            for (int i = 1; i <= assetSet; ++i)
                ids.append(QString::number(i));
            h.inputs.assetIds = ids;
            h.client.assetReader = [&h](const MapFavouriteRef& ref) {
                return screenAsset(ref.assetId(), h.clock.nowMs());
            };
            // The label is left unset when the row has none, which is the case that leads to
            // "Asset Control".
            if (!setLabel.isEmpty())
                h.inputs.assetSetLabel = setLabel;
        }
        h.start();
        h.show();
        QCOMPARE(h.screen->mapScopeLabel(), label);
    }
};

// Gives the caller ownership of the test object without exposing its class.
std::unique_ptr<QObject> makeLiveMapScreenBackTest()
{
    return std::make_unique<LiveMapScreenBackTest>();
}

} // namespace vantorel::testing

#include "test_screen_back.moc"
