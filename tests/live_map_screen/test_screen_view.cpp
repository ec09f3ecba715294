/*
 * Follows the screen's view state from loading to saving: which remembered or given view is
 * applied, how camera, panels and search text are captured, and when changes are published and
 * stored. A change is published at once but stored only after 500 ms without another one, so the
 * tests step a fake clock to either side of that limit. Storing also runs through asynchronous
 * work, which is why they settle posted work or wait for a condition before reading what is
 * remembered. Views to remember or open are set on the harness before the screen starts.
 */
#include "screen_harness.h"

#include "live_map/client/live_map_controller.h"
#include "live_map/task_runner.h"
#include "support/settle_posted_work.h"

#include <QTest>

using namespace std::chrono_literals;

namespace vantorel::testing {

class LiveMapScreenViewTest : public QObject
{
    Q_OBJECT

private slots:
    void panningPublishesEveryChangeAndSavesOnceAfterHalfASecond()
    {
        ScreenHarness h;
        h.start();
        h.show();
        h.screen->mapLaidOut();
        h.frame();
        // Layout and first frame come before the panning, and their requests are cleared here so
        // that the counts below start at zero.
        h.publishedRequests.clear();
        for (int step = 0; step < 10; ++step) {
            h.screen->cameraMoved(-27.0 - step * 0.1, 153.0, 10, true);
            // Steps of 100 ms stay below the 500 ms wait, so each move starts the wait again and
            // nothing is stored while panning goes on.
            h.clock.advance(100ms);
        }
        QCOMPARE(h.publishedRequests.size(), 10);
        // The loop already let 100 ms pass after the last move: 100 + 399 = 499 ms, one short of
        // the limit. The next millisecond completes it.
        h.clock.advance(399ms);
        settlePostedWork();
        QVERIFY(!h.remembered());
        h.clock.advance(1ms);
        QVERIFY(waitUntil([&] { return h.remembered().has_value(); }));
        QCOMPARE(h.remembered()->fields().centerLat, std::optional<double>(-27.9));
        // Ten moves plus one more request for the store itself; that last one carries the stored
        // view.
        QCOMPARE(h.publishedRequests.size(), 11);
        QCOMPARE(h.publishedRequests.last().view, std::optional<Json>(Json(h.remembered()->toJson())));
    }

    void theRememberedPanelsFloatWhereTheyWereAndADragIsSavedOnce()
    {
        ScreenHarness h;
        // The position is a share of the free room: horizontal 1.0 puts the panel against the
        // right edge of the bounds, whatever the map's width.
        h.remember(viewWith(
            OrderedJson{{"panel_layouts",
                         {{"fleet", {{"horizontal", 1.0}, {"vertical", 0.0}, {"width", 300.0}, {"height", 400.0}}}}}}));
        h.start();
        h.show();
        h.screen->setMapSize(QSizeF(1280, 800));
        const QRectF bounds = live_map_layout::panelBounds(h.screen->layoutInputs());
        const QRectF fleet = h.screen->fleetPanelRect();
        QCOMPARE(fleet.right(), bounds.right());
        QCOMPARE(fleet.size(), QSizeF(300, 400));
        // Lets work left from the start and the resize finish, so that the count taken next
        // changes only through the drag.
        h.clock.advance(1s);
        settlePostedWork();
        const int published = h.publishedRequests.size();
        for (int step = 0; step < 5; ++step)
            h.screen->panels().move(MapFloatingPanelKind::Fleet, QPointF(-20, 0));
        // Five moves of -20 add up to -100 from the right edge, and each of them is published.
        QCOMPARE(h.screen->fleetPanelRect().right(), bounds.right() - 100);
        QCOMPARE(h.publishedRequests.size(), published + 5);
        h.clock.advance(499ms);
        settlePostedWork();
        // At 499 ms the stored layout still has the panel at the right edge, although the screen
        // already shows it moved.
        QVERIFY(
            h.remembered()->fields().panelLayouts.value(QStringLiteral("fleet"), MapFloatingPanelLayout(0)).horizontal()
            == 1.0);
        h.clock.advance(1ms);
        // The fallback has horizontal 1, so a layout that is absent cannot pass for the dragged
        // one; only a stored value below 1 ends the wait.
        QVERIFY(waitUntil([&] {
            const auto layouts = h.remembered()->fields().panelLayouts;
            return layouts.value(QStringLiteral("fleet"), MapFloatingPanelLayout(0, {.horizontal = 1})).horizontal()
                < 1.0;
        }));
        // The wide layout's panels are not floating ones in the narrow layout.
        h.screen->setMapSize(QSizeF(600, 800));
        // At this width the panel's left edge is at 12, so neither the remembered place nor the
        // drag has a say.
        QCOMPARE(h.screen->fleetPanelRect().left(), 12.0);
    }

    void theCaptureCleansTheSearchText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("captured");
        QTest::newRow("600 characters keep the first 500") << QString(600, u'x') << QString(500, u'x');
        // The delete character at the end becomes a blank too, and that blank is kept: the capture
        // replaces control characters but does not trim.
        QTest::newRow("tab and line break become blanks") << QStringLiteral("a\tb\nc\x7F") << QStringLiteral("a b c ");
        // The truck sign takes two UTF-16 units. 499 + 2 = 501 passes the limit, and cutting at
        // 500 would leave half a pair, so the result has 499 units. In the next row 498 + 2 = 500
        // fits exactly.
        QTest::newRow("a pair that would pass 500 units is left out whole")
            << QString(499, u'x') + QStringLiteral("\U0001F69A") << QString(499, u'x');
        QTest::newRow("a pair that fits is kept")
            << QString(498, u'x') + QStringLiteral("\U0001F69A") << QString(498, u'x') + QStringLiteral("\U0001F69A");
    }

    void theCaptureCleansTheSearchText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, captured);
        ScreenHarness h;
        h.start();
        h.show();
        h.screen->setSearchText(typed);
        QCOMPARE(h.screen->captureView().fields().search, captured);
    }

    void theCapturedLongitudeLiesInOneTurn_data()
    {
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("captured");
        // The captured range runs from -180, included, to 180, excluded: 190 - 360 = -170, -190 +
        // 360 = 170, and 180 itself turns into -180. The last row takes off two turns, 873 - 720 =
        // 153.
        QTest::newRow("190 east") << 190.0 << -170.0;
        QTest::newRow("190 west") << -190.0 << 170.0;
        QTest::newRow("the antimeridian") << 180.0 << -180.0;
        QTest::newRow("two turns on") << 153.0 + 720.0 << 153.0;
    }

    void theCapturedLongitudeLiesInOneTurn()
    {
        QFETCH(double, longitude);
        QFETCH(double, captured);
        ScreenHarness h;
        h.start();
        h.show();
        h.screen->mapLaidOut();
        h.frame();
        h.screen->cameraMoved(-27, longitude, 9, true);
        QCOMPARE(*h.screen->captureView().fields().centerLng, captured);
    }

    void aPlainMapTakesTheRememberedLookButNotItsScope()
    {
        ScreenHarness h;
        // The remembered view mixes look (satellite, labels) with scope (client, search, statuses,
        // power) and a camera. A plain map takes over only the look; the checks below find the
        // rest at its defaults.
        h.remember(viewWith({{"satellite", true},
                             {"client_id", "9"},
                             {"search", "truck"},
                             {"statuses", {"active"}},
                             {"power", "disconnected"},
                             {"asset_labels", false},
                             {"center_lat", -33.0},
                             {"center_lng", 151.0},
                             {"zoom", 12.0}}));
        h.start();
        h.show();
        QVERIFY(h.screen->view().viewReady);
        QVERIFY(h.screen->view().satellite);
        QVERIFY(!h.screen->view().layers.assetLabels);
        QVERIFY(h.screen->filters().search.isEmpty());
        QVERIFY(h.screen->filters().statusFilter.isEmpty());
        QCOMPARE(h.screen->filters().powerFilter, QStringLiteral("all"));
        // The remembered camera is dropped as well. The screen has no place for the camera until
        // the map is laid out, and then asks for a fit to the two assets.
        QVERIFY(!h.screen->view().pendingCamera);
        QVERIFY(!h.screen->view().cameraPlaced);
        QList<GeoPoint> fitted;
        // Connected before the layout, since the request comes from the layout and the frame after
        // it.
        connect(h.screen.get(), &LiveMapScreenState::fitRequested, this,
                [&](const QList<GeoPoint>& points, double) { fitted = points; });
        h.screen->mapLaidOut();
        h.frame();
        QCOMPARE(fitted.size(), 2);
        QVERIFY(h.screen->view().cameraPlaced);
    }

    void aTabsOwnViewOpensUnchangedCameraIncluded()
    {
        ScreenHarness h;
        h.remember(viewWith({{"satellite", true}}));
        // A given view replaces the remembered one as a whole: satellite is on in the remembered
        // view and missing here, and it ends up off.
        h.inputs.initialView =
            viewWith({{"search", "crane"}, {"center_lat", -12.0}, {"center_lng", 130.0}, {"zoom", 22.0}});
        h.start();
        h.show();
        QCOMPARE(h.screen->filters().search, QStringLiteral("crane"));
        QVERIFY(!h.screen->view().satellite);
        QList<double> moved;
        connect(h.screen.get(), &LiveMapScreenState::moveRequested, this, [&](double lat, double lng, double zoom) {
            moved = {lat, lng, zoom};
        });
        h.screen->mapLaidOut();
        h.frame();
        // The view's camera is moved to directly, with its zoom of 22 limited to 19.
        QCOMPARE(moved, (QList<double>{-12.0, 130.0, 19.0}));
    }

    void aMapOfOneAssetNeverTouchesTheRememberedView()
    {
        ScreenHarness h;
        h.remember(viewWith({{"search", "truck"}, {"satellite", true}}));
        // With a focused asset the look still comes from the remembered view, so satellite is on,
        // but its search is left out.
        h.inputs.focusedAsset = MapFavouriteRef(QStringLiteral("1"), QStringLiteral("5"));
        h.client.assetReader = [&h](const MapFavouriteRef& ref) { return screenAsset(ref.assetId(), h.clock.nowMs()); };
        h.client.standingBootstrap =
            screenBootstrap(false, {{QStringLiteral("5"), QStringLiteral("Five")}}, QStringLiteral("5"));
        h.start();
        h.show();
        QVERIFY(h.screen->view().viewReady);
        QVERIFY(h.screen->filters().search.isEmpty());
        QVERIFY(h.screen->view().satellite);
        h.screen->setSearchText(QStringLiteral("other"));
        // Two seconds are well past the 500 ms after which another map would store its view. The
        // remembered search must still be the old one, while the request is published with the
        // asset's id.
        h.clock.advance(2s);
        settlePostedWork();
        QCOMPARE(h.remembered()->fields().search, QStringLiteral("truck"));
        QVERIFY(!h.publishedRequests.isEmpty());
        QCOMPARE(h.publishedRequests.last().assetId, QStringLiteral("1"));
    }

    void anUnavailableProviderFallsBackToMapbox_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("googleKey");
        QTest::addColumn<QString>("used");
        QTest::addColumn<bool>("told");
        QTest::newRow("apple") << "apple"
                               << ""
                               << "mapbox" << true;
        QTest::newRow("google without a key") << "google"
                                              << ""
                                              << "mapbox" << true;
        // A key made of blanks is passed on as a key, unlike the empty one, which the test turns
        // into no key at all. The screen has to treat both as missing.
        QTest::newRow("google with a blank key") << "google"
                                                 << "  "
                                                 << "mapbox" << true;
        QTest::newRow("google with a key") << "google"
                                           << "AIza-key"
                                           << "google" << false;
        QTest::newRow("mapbox") << "mapbox"
                                << ""
                                << "mapbox" << false;
    }

    void anUnavailableProviderFallsBackToMapbox()
    {
        QFETCH(QString, provider);
        QFETCH(QString, googleKey);
        QFETCH(QString, used);
        QFETCH(bool, told);
        ScreenHarness h;
        h.client.standingBootstrap = screenBootstrap(
            false, {}, std::nullopt, googleKey.isEmpty() ? std::nullopt : std::optional<QString>(googleKey));
        h.inputs.initialView = viewWith({{"provider", provider.toStdString()}});
        QStringList messages;
        h.start();
        // Connected before show(), so that a message sent while the view is applied is caught.
        connect(h.screen.get(), &LiveMapScreenState::mapMessage, this, [&](const QString& m) { messages.append(m); });
        h.show();
        QCOMPARE(mapProviderName(h.screen->view().provider), used);
        QCOMPARE(messages,
                 told ? QStringList{QStringLiteral("That map provider is unavailable here. Using Mapbox.")}
                      : QStringList{});
    }

    void aViewOfALostClientKeepsTheCurrentOne()
    {
        ScreenHarness h;
        h.client.standingBootstrap = screenBootstrap(
            true, {{QStringLiteral("5"), QStringLiteral("Five")}, {QStringLiteral("6"), QStringLiteral("Six")}},
            QStringLiteral("5"));
        // The client 77 is not among the two on offer. The view is then refused as a whole: no
        // client is selected and its search is not applied either, but the screen still becomes
        // ready.
        h.inputs.initialView = viewWith({{"client_id", "77"}, {"search", "crane"}});
        h.start();
        h.show();
        QCOMPARE(h.screen->preferencesErrorText(), QStringLiteral("This saved view's client is no longer available."));
        QVERIFY(h.screen->view().viewReady);
        QVERIFY(h.client.selectedClients.isEmpty());
        QVERIFY(h.screen->filters().search.isEmpty());
    }

    void aChangeWhileTheDocumentLoadsWins()
    {
        ScreenHarness h;
        h.remember(viewWith({{"satellite", true}, {"trail_minutes", 15}}));
        OneShot<> account;
        // Holds back the account until the test releases it, which keeps the preferences loading
        // while the rest of the screen comes up.
        h.inputs.resolveAccount = [&]() -> QCoro::Task<MapViewScope> {
            co_await account;
            MapViewScope scope = h.account;
            co_return scope;
        };
        h.screen = std::make_unique<LiveMapScreenState>(
            h.inputs, LiveMapScreenServices{&h.clock, &h.lifecycle, &h.afterFrame, &h.keepAwake, &h.client});
        h.screen->start();
        h.screen->setTickerEnabled(true);
        // The change below is made only once the bootstrap is there and the preferences are still
        // open, which is the overlap this case needs.
        QVERIFY(waitUntil([&] { return h.screen->data().preparedBootstrap().has_value(); }));
        h.screen->setTrailMinutes(30);
        account.set();
        QVERIFY(waitUntil([&] { return !h.screen->view().loadingPreferences; }));
        settlePostedWork();
        // The user's 30 stands against the remembered 15, and satellite stays off: after a change
        // the late document is not merged in, not even for fields nobody touched.
        QCOMPARE(h.screen->view().trailMinutes, 30);
        QVERIFY(!h.screen->view().satellite);
        h.clock.advance(500ms);
        // The change is stored in the usual way, so the user's value now replaces the remembered
        // 15.
        QVERIFY(waitUntil([&] { return h.remembered() && h.remembered()->fields().trailMinutes == 30; }));
    }

    void aViewFromAnotherPlatformIsRefused()
    {
        ScreenHarness h;
        // The origin differs from the platform the screen works with, so loading the preferences
        // fails with a message. Changes still take effect on the screen, but are not stored, even
        // after the usual wait.
        h.inputs.origin = QUrl(QStringLiteral("https://elsewhere.test/"));
        h.start();
        h.show();
        QCOMPARE(h.screen->preferencesErrorText(),
                 QStringLiteral("Could not load map preferences. Open Saved map views to retry."));
        h.screen->setTrailMinutes(15);
        QCOMPARE(h.screen->view().trailMinutes, 15);
        h.clock.advance(1s);
        settlePostedWork();
        QVERIFY(!h.remembered());
    }

    void candidatesAreKeptUntilTheFleetOrAFilterChanges()
    {
        ScreenHarness h;
        h.start();
        h.show();
        // A reference to the screen's list, used only until the first change; the later checks ask
        // for the list again.
        const QList<LiveMapAsset>& first = h.screen->filteredCandidates();
        QCOMPARE(first.size(), 2);
        const LiveMapAsset* before = first.constData();
        // The same data address on a second call shows that the list was not built again.
        QCOMPARE(h.screen->filteredCandidates().constData(), before);
        // The search ignores case: the lower-case text narrows the two assets to one.
        h.screen->setSearchText(QStringLiteral("asset 2"));
        QCOMPARE(h.screen->filteredCandidates().size(), 1);
        QCOMPARE(h.screen->filteredCandidates().first().assetId(), QStringLiteral("2"));
        h.screen->setSearchText(QString());
        h.client.lastSocket()->send({{"3", {{"name", "Asset 3"}}}});
        h.client.lastSocket()->send({{"1", {{"name", "Renamed"}}}});
        // Live messages reach the candidates only after the clock has moved on and the posted work
        // has run; then the list is built again with the new name.
        h.clock.advance(200ms);
        settlePostedWork();
        QCOMPARE(h.screen->filteredCandidates().first().name(), QStringLiteral("Renamed"));
    }
};

std::unique_ptr<QObject> makeLiveMapScreenViewTest()
{
    return std::make_unique<LiveMapScreenViewTest>();
}

} // namespace vantorel::testing

#include "test_screen_view.moc"
