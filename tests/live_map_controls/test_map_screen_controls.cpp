/*
 * Qt Test cases for MapScreenControls, which joins the map's toolbar and menu to a
 * LiveMapScreenState, a URL launcher and a host channel. The harness starts and shows a screen,
 * gives the controls a launcher that records addresses, and attaches the screen last. Most tests
 * send an action name, sometimes with a value, through the controls' state and check what reached
 * the screen, the launcher or the host. Traffic also runs the other way: signals from the screen
 * end in opened addresses, and replies from the host end in camera moves or messages. Tests that
 * need a camera lay out the map, run a frame and report a position first.
 */
#include "live_map_screen/screen_harness.h"

#include "engine/in_process_messenger.h"
#include "engine/method_channel.h"
#include "live_map/controls/map_screen_controls.h"
#include "live_map/task_runner.h"
#include "platform/url_launcher.h"
#include "support/settle_posted_work.h"

#include <QSignalSpy>
#include <QUrlQuery>
#include <QTest>

#include <memory>

namespace vantorel::testing {

namespace {

// Stands in for the browser. An address is noted before the answer is given, so a refused one
// still appears in the list.
class RecordingLauncher final : public UrlLauncher
{
public:
    QList<QUrl> opened;
    bool accepts = true;

    bool launch(const QUrl& address) override
    {
        opened.append(address);
        return accepts;
    }
};

// The controls hold plain pointers to the launcher and the screen. They are declared last, so they
// are destroyed first, while both still exist.
struct ControlsHarness
{
    ScreenHarness h;
    RecordingLauncher launcher;
    MapScreenControls controls;

    ControlsHarness()
    {
        // Set before start so that the screen already has the Google key when the controls are
        // attached; the controls report the same key as googleApiKey.
        h.client.standingBootstrap = screenBootstrap(false, {}, std::nullopt, QStringLiteral("AIzaTestKey0123456789"));
        h.start();
        h.show();
        controls.setUrlLauncher(&launcher);
        controls.setScreen(h.screen.get());
    }

    MapControlsState& state() { return *controls.state(); }
};

} // namespace

// Each slot builds its own screen and controls, so no basemap, menu or camera state passes from
// one test to the next.
class MapScreenControlsTest : public QObject
{
    Q_OBJECT

private slots:
    // The canvas shows the screen's basemap, and the Google layer's reports come back to it.
    void theCanvasFollowsTheBasemapAndItsGoogleReports()
    {
        ControlsHarness c;
        LiveMapScreenState& screen = *c.h.screen;
        QCOMPARE(c.controls.basemapProvider(), QString("mapbox"));
        QCOMPARE(c.controls.tileToken(), QString("pk.test"));
        QCOMPARE(c.controls.googleApiKey(), QString("AIzaTestKey0123456789"));
        // The spies are attached after the harness is set up, so changes made while the screen was
        // starting are not counted.
        QSignalSpy basemap(&c.controls, &MapScreenControls::basemapChanged);
        QSignalSpy messages(&screen, &LiveMapScreenState::mapMessage);

        c.state().activate(QStringLiteral("provider"), QStringLiteral("google"));
        QCOMPARE(c.controls.basemapProvider(), QString("google"));
        QCOMPARE(basemap.size(), 1);
        // Choosing Google puts the screen into a loading state, and this report ends it while
        // Google stays the provider.
        c.controls.googleReady();
        QVERIFY(!screen.view().googleLoading);
        QCOMPARE(screen.view().provider, MapProvider::google);

        // Choosing a Mapbox style also switches the provider back to Mapbox, which makes the
        // Google report that follows a stale one.
        c.state().activate(QStringLiteral("mapboxStyle"), QStringLiteral("dark-v11"));
        QCOMPARE(c.controls.basemapStyle(), QString("dark-v11"));
        // A report of a Google page no longer shown changes nothing.
        c.controls.googleFailed();
        QCOMPARE(screen.view().provider, MapProvider::mapbox);
        QVERIFY(messages.isEmpty());

        // Imagery is turned on under Mapbox and is still on after the change to Google.
        c.state().activate(QStringLiteral("imagery"), QStringLiteral("true"));
        c.state().activate(QStringLiteral("provider"), QStringLiteral("google"));
        QVERIFY(c.controls.basemapSatellite());
        // This time Google is the provider and still loading, so the failure counts: the screen
        // falls back to Mapbox and shows one message.
        c.controls.googleFailed();
        QCOMPARE(screen.view().provider, MapProvider::mapbox);
        QVERIFY(!screen.view().googleLoading);
        QCOMPARE(c.controls.basemapProvider(), QString("mapbox"));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), QString("Google Maps could not load. Please try again."));
        // A late success does not bring Google back once the screen has fallen back.
        c.controls.googleReady();
        QCOMPARE(screen.view().provider, MapProvider::mapbox);
    }

    void basemapChoicesChangeTheScreen()
    {
        ControlsHarness c;
        LiveMapScreenState& screen = *c.h.screen;
        // Starting the screen may already have counted changes, so the test compares with this
        // value and not with zero.
        const quint64 before = screen.view().viewChangeCount;
        // The provider in force again changes nothing and is no view change.
        c.state().activate(QStringLiteral("provider"), QStringLiteral("mapbox"));
        QCOMPARE(screen.view().viewChangeCount, before);

        c.state().activate(QStringLiteral("provider"), QStringLiteral("google"));
        QCOMPARE(screen.view().provider, MapProvider::google);
        QVERIFY(screen.view().googleLoading);
        // The provider left behind is remembered while Google loads.
        QCOMPARE(screen.view().previousProvider, MapProvider::mapbox);
        QCOMPARE(screen.view().viewChangeCount, before + 1);

        // Picking a style while Google is still loading abandons that load as well as changing the
        // provider.
        c.state().activate(QStringLiteral("mapboxStyle"), QStringLiteral("dark-v11"));
        QCOMPARE(screen.view().provider, MapProvider::mapbox);
        QCOMPARE(screen.view().mapboxStyle, QString("dark-v11"));
        QVERIFY(!screen.view().googleLoading);

        c.state().activate(QStringLiteral("imagery"), QStringLiteral("true"));
        QVERIFY(screen.view().satellite);
        // Turning imagery on drops the chosen style, so "dark-v11" from the step above is gone.
        QVERIFY(!screen.view().mapboxStyle);
        // What the menu shows follows at once.
        QCOMPARE(c.state().toolbar().satellite, true);
        QVERIFY(c.state().options().basemap.satelliteChecked());
        QVERIFY(c.state().options().googleConfigured);
    }

    void workspaceEntriesChangeTheView_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("value");
        QTest::newRow("density") << "density"
                                 << "comfortable";
        QTest::newRow("focus map") << "focusMap"
                                   << "";
        QTest::newRow("edge snapping") << "edgeSnapping"
                                       << "";
    }

    void workspaceEntriesChangeTheView()
    {
        QFETCH(QString, action);
        QFETCH(QString, value);
        ControlsHarness c;
        LiveMapScreenState& screen = *c.h.screen;
        const quint64 before = screen.view().viewChangeCount;
        c.state().activate(action, value);
        QCOMPARE(screen.view().viewChangeCount, before + 1);
        // Each row changes one setting. The three comparisons together also check that the other
        // two keep their starting values: compact density, map not focused, edge snapping off.
        QCOMPARE(screen.view().density, action == "density" ? QString("comfortable") : QString("compact"));
        QCOMPARE(screen.view().mapFocused, action == "focusMap");
        QCOMPARE(screen.view().panelEdgeSnapping, action == "edgeSnapping");
    }

    void theMenuIsTheScreens()
    {
        ControlsHarness c;
        LiveMapScreenState& screen = *c.h.screen;
        // Search is focused first, so the check below shows that opening the menu takes the focus
        // away.
        screen.setSearchFocus(true, 0);
        c.state().activate(QStringLiteral("mapOptions"));
        QVERIFY(c.state().menuOpen());
        QVERIFY(screen.tools().mapMenuOpen);
        QVERIFY(!screen.tools().searchFocused);
        // An entry closes the menu before it runs.
        QSignalSpy handed(&c.controls, &MapScreenControls::screenAction);
        // The controls do not carry out a measurement themselves; they pass the action's name on
        // through screenAction.
        c.state().activate(QStringLiteral("measurement"));
        QVERIFY(!screen.tools().mapMenuOpen);
        QCOMPARE(handed.size(), 1);
        QCOMPARE(handed.first().first().toString(), "measurement");
        // Closed by the screen (a back step), the menu closes too.
        c.state().toggleMenu();
        screen.setMapMenuOpen(false);
        QVERIFY(!c.state().menuOpen());
    }

    void zoomStaysInItsLimits_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QString>("action");
        QTest::addColumn<double>("moved");
        // The move is shortened to the limit and not dropped. A full level in from 18.6 would
        // reach 19.6 and a full level out from 1.4 would reach 0.4, yet the moves end at 19 and 1.
        QTest::newRow("18.6 in moves to 19") << 18.6 << "zoomIn" << 19.0;
        QTest::newRow("1.4 out moves to 1") << 1.4 << "zoomOut" << 1.0;
    }

    void zoomStaysInItsLimits()
    {
        QFETCH(double, zoom);
        QFETCH(QString, action);
        QFETCH(double, moved);
        ControlsHarness c;
        LiveMapScreenState& screen = *c.h.screen;
        // The camera position is reported only after layout and a frame, and the spy is attached
        // after that, so a move made while the map opens is not taken for the zoom.
        screen.mapLaidOut();
        c.h.frame();
        screen.cameraMoved(-27.5, 153.0, zoom, false);
        QSignalSpy moves(&screen, &LiveMapScreenState::moveRequested);
        c.state().activate(action);
        QCOMPARE(moves.size(), 1);
        // The arguments are latitude, longitude and zoom; zooming keeps the centre where it was.
        QCOMPARE(moves.first(), QVariantList({-27.5, 153.0, moved}));
    }

    // "Fit all" takes in every asset the map shows, and lets go of a followed one first.
    void fitAllTakesInEveryShownAsset()
    {
        ControlsHarness c;
        LiveMapScreenState& screen = *c.h.screen;
        screen.mapLaidOut();
        c.h.frame();
        screen.cameraMoved(-27.5, 153.0, 15, false);
        // The expected points are gathered from the filtered assets in their own order, skipping
        // those without a position. The final comparison of lists depends on that order.
        QList<GeoPoint> shown;
        for (const LiveMapAsset& asset : screen.filteredCandidates())
            if (const std::optional<GeoPoint> point = asset.mapPosition())
                shown.append(*point);
        // With one point or none the test could not tell "fit all" from a fit to a single asset.
        QVERIFY(shown.size() > 1);
        QSignalSpy fits(&screen, &LiveMapScreenState::fitRequested);
        c.state().activate(QStringLiteral("fitAll"));
        QCOMPARE(fits.size(), 1);
        QCOMPARE(fits.first().first().value<QList<GeoPoint>>(), shown);
    }

    void streetViewWaitsForTheCanvas()
    {
        ControlsHarness c;
        LiveMapScreenState& screen = *c.h.screen;
        QSignalSpy messages(&screen, &LiveMapScreenState::mapMessage);
        // No camera position has been reported yet, so there is no point to open and the action
        // leaves the launcher alone.
        c.state().activate(QStringLiteral("streetView"));
        QVERIFY(c.launcher.opened.isEmpty());

        screen.mapLaidOut();
        c.h.frame();
        screen.cameraMoved(-27.5, 153.0, 12, false);
        c.state().activate(QStringLiteral("streetView"));
        QCOMPARE(c.launcher.opened.size(), 1);
        QCOMPARE(c.launcher.opened.first().path(), "/maps/@");
        // The query is decoded first because the comma may be percent-encoded. A whole number
        // keeps one decimal, so 153 is written as 153.0.
        QVERIFY(c.launcher.opened.first().query(QUrl::FullyDecoded).endsWith("viewpoint=-27.5,153.0"));
        QVERIFY(messages.isEmpty());

        // The address is the same as before; only the launcher's answer changes, and that alone
        // brings up the message.
        c.launcher.accepts = false;
        c.state().activate(QStringLiteral("streetView"));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), "Could not open Street View.");
    }

    void theContextMenusStreetViewOpensAtItsPoint()
    {
        ControlsHarness c;
        LiveMapScreenState& screen = *c.h.screen;
        QSignalSpy messages(&screen, &LiveMapScreenState::mapMessage);
        // The signal is emitted directly in place of a menu choice. It carries its own point, so
        // no layout or camera report is needed here, unlike for the toolbar's Street View.
        emit screen.streetViewRequested(-33.8, 151.0);
        QCOMPARE(c.launcher.opened.size(), 1);
        QCOMPARE(c.launcher.opened.first().path(), "/maps/@");
        QVERIFY(c.launcher.opened.first().query(QUrl::FullyDecoded).endsWith("viewpoint=-33.8,151.0"));
        QVERIFY(messages.isEmpty());

        c.launcher.accepts = false;
        emit screen.streetViewRequested(-33.8, 151.0);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), "Could not open Street View.");
    }

    void theContextMenusDirectionsOpenAtItsPoint_data()
    {
        QTest::addColumn<bool>("accepts");
        QTest::newRow("the browser opens them") << true;
        QTest::newRow("the browser refuses") << false;
    }

    void theContextMenusDirectionsOpenAtItsPoint()
    {
        QFETCH(bool, accepts);
        ControlsHarness c;
        LiveMapScreenState& screen = *c.h.screen;
        c.launcher.accepts = accepts;
        QSignalSpy messages(&screen, &LiveMapScreenState::mapMessage);
        // The longitude comes back normalised from past the antimeridian.
        const QVariantMap menu = screen.mapContextMenu(-33.8688, 151.25 + 360);
        QVERIFY(!menu.isEmpty());
        // The map received when the menu opened is handed back on closing, along with the name of
        // the chosen entry.
        screen.mapContextMenuClosed(menu, QStringLiteral("directions"));
        QCOMPARE(c.launcher.opened.size(), 1);
        const QUrl opened = c.launcher.opened.first();
        QCOMPARE(opened.scheme(), "https");
        QCOMPARE(opened.path(), "/maps/dir/");
        QCOMPARE(QUrlQuery(opened).queryItemValue("api"), "1");
        QCOMPARE(QUrlQuery(opened).queryItemValue("destination", QUrl::FullyDecoded), "-33.8688,151.25");
        // The address reaches the launcher in both rows; only a refusal adds a message.
        QCOMPARE(messages.size(), accepts ? 0 : 1);
        if (!accepts)
            QCOMPARE(messages.first().first().toString(), "Could not open directions.");
    }

    void aStopOrSitePressedFitsTheCameraToIt()
    {
        ControlsHarness c;
        LiveMapScreenState& screen = *c.h.screen;
        QSignalSpy fits(&screen, &LiveMapScreenState::fitRequested);
        screen.mapLaidOut();
        c.h.frame();
        // Drops any fit requested while the map was opening, so the count below is that of
        // fitPoint alone.
        fits.clear();
        c.controls.fitPoint(-27.47, 153.02);
        QCOMPARE(fits.size(), 1);
        // The extra parentheses are needed because braces do not shield commas from the
        // preprocessor, which would otherwise split the list into more macro arguments.
        QCOMPARE(fits.first().at(0).value<QList<GeoPoint>>(), (QList<GeoPoint>{GeoPoint{-27.47, 153.02}}));
        QCOMPARE(fits.first().at(1).toDouble(), 16.0);
    }

    void toolbarFollowsTheScreen()
    {
        ControlsHarness c;
        LiveMapScreenState& screen = *c.h.screen;
        screen.setStatusFilter({QStringLiteral("normal"), QStringLiteral("active"), QStringLiteral("immobilised")});
        QCOMPARE(c.state().toolbar().statusFilterCount, 3);
        QCOMPARE(c.state().connectionText(), "Live");
        // The value is written as alpha, red, green and blue, so FF in front means opaque. The u
        // suffix gives it the unsigned type that rgba() returns.
        QCOMPARE(c.state().connectionDot().rgba(), 0xFF1E8449u);
        // The sidebar is shown on a wide map, so Fleet status is not offered; the sync indicator is.
        QCOMPARE(c.state().toolbarRows().size(), 6);
        c.controls.setSyncIndicatorPresent(true);
        // Once a sync indicator is present elsewhere, the toolbar leaves out its own row for it:
        // six rows become five.
        QCOMPARE(c.state().toolbarRows().size(), 5);
    }

    void hostActionsWithoutAHost()
    {
        ControlsHarness c;
        engine::InProcessMessenger messenger;
        // Nothing handles calls on the host end of this messenger, so both actions below come back
        // unanswered by any host and turn into messages.
        c.controls.setHostChannel(MapHostChannel(&messenger.appEnd()));
        QSignalSpy messages(c.h.screen.get(), &LiveMapScreenState::mapMessage);
        c.state().activate(QStringLiteral("fullScreen"));
        QVERIFY(waitUntil([&] { return messages.size() == 1; }));
        // Taking the message out empties the spy, so the next wait for a size of one can only be
        // met by the second action's message.
        QCOMPARE(messages.takeFirst().first().toString(), "This map action is unavailable on this device.");
        c.state().activate(QStringLiteral("findMe"));
        QVERIFY(waitUntil([&] { return messages.size() == 1; }));
        QCOMPARE(messages.takeFirst().first().toString(), "Location is unavailable on this device.");
        QVERIFY(!c.controls.locating());
    }

    void findMeAsksTheHostOnceAndMovesThere()
    {
        ControlsHarness c;
        engine::InProcessMessenger messenger;
        engine::MethodChannel host(QString::fromLatin1(MapHostChannel::channelName), &messenger.hostEnd());
        std::shared_ptr<engine::MethodResult> pending;
        int asked = 0;
        // The handler keeps the result without answering, which holds the search open until the
        // test replies.
        host.setMethodCallHandler([&](const engine::MethodCall&, std::shared_ptr<engine::MethodResult> result) {
            ++asked;
            pending = result;
        });
        c.controls.setHostChannel(MapHostChannel(&messenger.appEnd()));
        QSignalSpy moves(c.h.screen.get(), &LiveMapScreenState::moveRequested);
        c.state().activate(QStringLiteral("findMe"));
        QVERIFY(waitUntil([&] { return asked == 1; }));
        QVERIFY(c.state().options().locating);
        c.state().activate(QStringLiteral("findMe"));
        // Gives a second call, had one been posted, the chance to arrive. Checking the count
        // straight away would pass even if the repeated press had been sent.
        settlePostedWork();
        QCOMPARE(asked, 1);
        // The reply carries the position under the keys "latitude" and "longitude"; it ends the
        // search and moves the camera there at zoom 15.
        pending->success(engine::EncodableValue(
            engine::EncodableMap{{engine::EncodableValue("latitude"), engine::EncodableValue(-33.86)},
                                 {engine::EncodableValue("longitude"), engine::EncodableValue(151.2)}}));
        QVERIFY(waitUntil([&] { return moves.size() == 1; }));
        QCOMPARE(moves.first(), QVariantList({-33.86, 151.2, 15.0}));
        QVERIFY(!c.state().options().locating);
    }

    void theFoundPositionIsDrawnUntilAnotherIsFound()
    {
        ControlsHarness c;
        engine::InProcessMessenger messenger;
        engine::MethodChannel host(QString::fromLatin1(MapHostChannel::channelName), &messenger.hostEnd());
        bool fails = false;
        int asked = 0;
        // Captures the flag by reference, so the same handler succeeds on the first search and
        // fails on the second.
        host.setMethodCallHandler([&](const engine::MethodCall&, std::shared_ptr<engine::MethodResult> result) {
            ++asked;
            if (fails)
                result->error("location_failed");
            else
                result->success(engine::EncodableValue(
                    engine::EncodableMap{{engine::EncodableValue("latitude"), engine::EncodableValue(-33.86)},
                                         {engine::EncodableValue("longitude"), engine::EncodableValue(151.2)}}));
        });
        c.controls.setHostChannel(MapHostChannel(&messenger.appEnd()));
        QSignalSpy messages(c.h.screen.get(), &LiveMapScreenState::mapMessage);
        // Before anything is found the overlay value is an invalid QVariant and not a position of
        // zeros.
        QVERIFY(!c.controls.overlayMyLocation().isValid());
        c.state().activate(QStringLiteral("findMe"));
        // Waiting for the call alone would be too early, since the host is asked before its reply
        // has been dealt with.
        QVERIFY(waitUntil([&] { return asked == 1 && !c.controls.locating(); }));
        const QVariantMap found{{"latitude", -33.86}, {"longitude", 151.2}};
        QCOMPARE(c.controls.overlayMyLocation().toMap(), found);

        // A failed search says why and leaves the last position drawn.
        fails = true;
        c.state().activate(QStringLiteral("findMe"));
        QVERIFY(waitUntil([&] { return messages.size() == 1; }));
        QVERIFY(!c.controls.locating());
        QCOMPARE(c.controls.overlayMyLocation().toMap(), found);

        // Another screen has found nothing yet.
        ScreenHarness other;
        other.start();
        // The position found belongs to the earlier screen's search, so attaching another screen
        // clears it.
        c.controls.setScreen(other.screen.get());
        QVERIFY(!c.controls.overlayMyLocation().isValid());
    }

    // The overlays are left out while the map shows the account's favourites, switches client and
    // loads the chosen client's fleet.
    void theOverlaysWaitForTheClientsFleet()
    {
        ScreenHarness h;
        const QList<LiveMapClient> clients{{QStringLiteral("5"), QStringLiteral("Five")},
                                           {QStringLiteral("6"), QStringLiteral("Six")}};
        h.client.standingBootstrap = screenBootstrap(true, clients);
        // The two OneShot gates hold back the reply to the client choice and the reply to the
        // fleet read, so each stage can be checked before the next begins.
        OneShot<> chosen;
        h.client.selections.push_back(
            FakeControllerClient::held(screenBootstrap(true, clients, QStringLiteral("6")), chosen));
        OneShot<> read;
        h.client.fleets.push_back(
            FakeControllerClient::held(QList<LiveMapAsset>{screenAsset(QStringLiteral("61"), h.clock.nowMs())}, read));
        h.client.standingFleet = QList<LiveMapAsset>{screenAsset(QStringLiteral("61"), h.clock.nowMs())};
        h.start();
        h.show();
        MapScreenControls controls;
        controls.setScreen(h.screen.get());
        QVERIFY(h.screen->allClientFavourites());
        QVERIFY(controls.overlaysHidden());

        // Started without waiting for its end, because the choice cannot finish until the test
        // opens both gates. The task is kept in a variable and collected with get() at the end.
        auto choosing = start(h.screen->chooseClient(QStringLiteral("6")));
        QVERIFY(waitUntil([&] { return h.screen->clientSwitching(); }));
        QVERIFY(controls.overlaysHidden());
        chosen.set();
        // The client has been switched and its fleet asked for, but that reply is still held, so
        // the overlays must stay hidden for the loading stage too.
        QVERIFY(waitUntil([&] { return h.client.fleetReads == 1; }));
        QVERIFY(h.screen->assetsLoading());
        QVERIFY(controls.overlaysHidden());
        read.set();
        QVERIFY(waitUntil([&] { return !controls.overlaysHidden(); }));
        // Overlays appear only once all three reasons for hiding them are gone: loading, switching
        // and showing favourites.
        QVERIFY(!h.screen->assetsLoading() && !h.screen->clientSwitching() && !h.screen->allClientFavourites());
        choosing.get();
    }

    void attributionFollowsTheBasemap()
    {
        ControlsHarness c;
        QCOMPARE(c.controls.attributionLinks().size(), 3);
        c.state().activate(QStringLiteral("imagery"), QStringLiteral("true"));
        // Imagery adds one more link to the three of the road map.
        QCOMPARE(c.controls.attributionLinks().size(), 4);
        c.h.screen->mapLaidOut();
        c.h.frame();
        c.h.screen->cameraMoved(-27.5, 153.0, 12, false);
        // The feedback link comes last and follows the camera. Its fragment puts longitude before
        // latitude, the reverse of cameraMoved, and writes zoom 12 as 12.0.
        const QUrl feedback = c.controls.attributionLinks().last().toMap().value("url").toUrl();
        QCOMPARE(feedback.fragment(), "/153.0/-27.5/12.0");
    }
};

// Returns the base type, so a caller can run the tests without knowing the class, which is defined
// only in this source file.
std::unique_ptr<QObject> makeMapScreenControlsTest()
{
    return std::make_unique<MapScreenControlsTest>();
}

} // namespace vantorel::testing

#include "test_map_screen_controls.moc"
