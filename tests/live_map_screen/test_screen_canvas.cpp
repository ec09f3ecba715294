/*
 * Drives a whole map screen through ScreenHarness and checks how it answers the map surface:
 * camera padding, the context menu, taps, circle selection, stepping through assets, tag markers
 * and the search. A test first puts its fleet or capabilities in place, then calls start() and
 * show(), and after that calls the screen as the map would. Results are read from the screen's
 * state or from signal spies. Some results come in later work, so the order of waitUntil(),
 * settlePostedWork() and frame() against the checks is part of what is tested.
 */
#include "screen_harness.h"

#include "live_map/client/live_map_controller.h"
#include "live_map/screen/map_floating_panel_controller.h"
#include "live_map/task_runner.h"
#include "live_map/tools/native_map_tools.h"
#include "support/settle_posted_work.h"

#include <QSignalSpy>
#include <QTest>

namespace vantorel::testing {

namespace {

// Flattens the menu to the values of its items, in menu order. A menu without "items" gives an
// empty list, so the rows that expect no menu need no branch of their own.
QStringList menuValues(const QVariantMap& menu)
{
    QStringList values;
    for (const QVariant& item : menu.value("items").toList())
        values.append(item.toMap().value("value").toString());
    return values;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. Each test builds its own harness, so no screen state passes from one to
// the next. Because Q_OBJECT stands in a .cpp file, the moc include at the end has to stay.
class LiveMapScreenCanvasTest : public QObject
{
    Q_OBJECT

private slots:
    // A fit leaves the floating controls bar free as it does the panels: below the bar at the
    // top right, beside the fleet panel, where the free part of the map is largest.
    void theCameraKeepsClearOfTheControlsBar()
    {
        ScreenHarness h;
        h.start();
        h.show();
        h.screen->setMapSize(QSizeF(1100, 900));
        h.screen->setHeaderBottom(120);
        const QMarginsF open = h.screen->cameraPadding();
        // With nothing over the map the top padding is 144: the header's 120 and two gaps of 12.
        QCOMPARE(open.top(), 120 + 12 + 12.0);
        const QRectF bounds(12, 128, 1076, 724);
        const QRectF bar(637, 128, 451, 48);
        // Called for its effect, since the returned rectangle is dropped: from here on the camera
        // padding counts the bar as an obstacle. Below the bar 1076 x 676 stays free, to its left
        // only 625 x 724, so the part below wins. The top padding becomes 176 + 12 = 188 and the
        // other three sides keep their values.
        h.screen->panels().rectFor(MapFloatingPanelKind::Controls, bounds, bar, bar.size(), 48, bar.size());
        const QMarginsF covered = h.screen->cameraPadding();
        QCOMPARE(covered.top(), bar.bottom() + 12);
        QCOMPARE(covered.left(), open.left());
        QCOMPARE(covered.right(), open.right());
        QCOMPARE(covered.bottom(), open.bottom());
    }

    void theContextMenu_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("values");
        // The expected values in menu order. The first entry has an empty value and is the one
        // checked below to be disabled; geofence comes last, so mid(0, 4) is the same menu without
        // it.
        const QStringList all{"", "copy", "directions", "street", "geofence"};
        QTest::newRow("a user who may manage geofences")
            << QStringList{"geofence_manage"} << true << 151.2093 << "-33.868800, 151.209300" << all;
        QTest::newRow("without the capability no new geofence")
            << QStringList{} << true << 151.2093 << "-33.868800, 151.209300" << all.mid(0, 4);
        // 151.2093 + 720 is 871.2093, which has to come back as 151.2093. Comparing the text at
        // six decimals leaves out the tiny rounding error of the addition.
        QTest::newRow("a longitude two turns on is told within one")
            << QStringList{"geofence_manage"} << true << 151.2093 + 720 << "-33.868800, 151.209300" << all;
        QTest::newRow("no menu while the map is not active")
            << QStringList{"geofence_manage"} << false << 151.2093 << "" << QStringList{};
    }

    void theContextMenu()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(bool, shown);
        QFETCH(double, longitude);
        QFETCH(QString, text);
        QFETCH(QStringList, values);
        ScreenHarness h;
        grant(h, capabilities);
        h.start();
        h.show();
        // The wait also serves the row with the hidden map: a context was there before the tab was
        // switched off, so the empty menu comes from the map being inactive and not from a screen
        // still loading.
        QVERIFY(waitUntil([&] { return h.screen->mapTools().context().has_value(); }));
        if (!shown) {
            h.screen->setTickerEnabled(false);
            settlePostedWork();
        }
        const QVariantMap menu = h.screen->mapContextMenu(-33.8688, longitude);
        QCOMPARE(menu.value("text").toString(), text);
        QCOMPARE(menuValues(menu), values);
        // The guard is needed because first() may not be called on an empty list, which is what
        // the inactive row gives.
        if (!values.isEmpty())
            QVERIFY(!menu.value("items").toList().first().toMap().value("enabled").toBool());
    }

    void whatTheContextMenuDoes()
    {
        ScreenHarness h;
        grant(h, {"geofence_manage"});
        h.start();
        h.show();
        QVERIFY(waitUntil([&] { return h.screen->canManageGeofences(); }));
        // The spies are made after the screen has settled, so signals sent during start-up can't
        // enter the counts.
        QSignalSpy messages(h.screen.get(), &LiveMapScreenState::mapMessage);
        QSignalSpy directions(h.screen.get(), &LiveMapScreenState::directionsRequested);
        QSignalSpy streets(h.screen.get(), &LiveMapScreenState::streetViewRequested);
        QSignalSpy editors(h.screen.get(), &LiveMapScreenState::geofenceEditorRequested);
        // One menu is kept and handed back for each choice below. It carries the place and the
        // client it was opened for, so closing it needs no other record of where the user pressed.
        const QVariantMap menu = h.screen->mapContextMenu(-33.8688, 151.2093);

        // Two closings that must do nothing: an empty value, which means no entry was chosen, and
        // a choice from a menu whose clientId is not the screen's client. The second guards
        // against acting on a menu opened before the client changed.
        h.screen->mapContextMenuClosed(menu, "");
        QVariantMap otherClient = menu;
        otherClient["clientId"] = "9";
        h.screen->mapContextMenuClosed(otherClient, "directions");
        QCOMPARE(directions.size(), 0);

        h.screen->mapContextMenuClosed(menu, "copy");
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), QString("Coordinates copied."));
        h.screen->mapContextMenuClosed(menu, "directions");
        QCOMPARE(directions.size(), 1);
        // Argument 0 of these signals is the latitude and argument 1 the longitude.
        QCOMPARE(directions.first().at(1).toDouble(), 151.2093);
        h.screen->mapContextMenuClosed(menu, "street");
        QCOMPARE(streets.size(), 1);

        // A new geofence here ends the tools in use first.
        h.screen->setMeasurement(true, false);
        // Measuring and placing are both switched on beforehand, so the two checks at the end of
        // this step can tell that the menu's geofence switched them off.
        h.screen->setPlacing(true);
        h.screen->mapContextMenuClosed(menu, "geofence");
        QCOMPARE(editors.size(), 1);
        QCOMPARE(editors.first().at(0).toDouble(), -33.8688);
        // Argument 3 is the radius. A geofence from the menu starts at 100, as there is no second
        // tap to measure a radius from; geofencePlacementTaps covers the measured case.
        QCOMPARE(editors.first().at(3).toInt(), 100);
        QVERIFY(editors.first().at(4).toString().isEmpty());
        QVERIFY(!h.screen->tools().measurementActive);
        QVERIFY(!h.screen->tools().placing);

        // Once the map is no longer active the menu does nothing.
        h.screen->setTickerEnabled(false);
        settlePostedWork();
        // This menu was built while the map was active, so the refusal must come from a check made
        // on closing, not just from the one made on opening. The message count stays at 1, from
        // the earlier copy.
        h.screen->mapContextMenuClosed(menu, "copy");
        QCOMPARE(messages.size(), 1);
    }

    void geofencePlacementTaps_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<int>("radius");
        // The distance between two taps on one point is 0, which is raised to the smallest radius,
        // 1.
        QTest::newRow("on the first point: 1 metre") << -27.4 << 153.0 << 1;
        // From -27.4 to -32.8 is 5.4 degrees of latitude at about 111 km each, so roughly 600 km,
        // which is held to 500000.
        QTest::newRow("600 km away: the largest") << -32.8 << 153.0 << 500000;
        // The point opposite -27.4, 153.0 is 27.4, -27.0. Half a degree beside it the distance is
        // close to 20,000 km, near the end of the range of a great-circle formula, and must still
        // give the limit.
        QTest::newRow("nearly the other side of the earth: the largest") << 27.4 << -26.5 << 500000;
    }

    void geofencePlacementTaps()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(int, radius);
        ScreenHarness h;
        h.start();
        h.show();
        QSignalSpy editors(h.screen.get(), &LiveMapScreenState::geofenceEditorRequested);
        // Without the placing tool a tap must leave no point behind; otherwise the first real tap
        // would count as the second one and open the editor.
        h.screen->mapTapped(-27.4, 153.0);
        QVERIFY(!h.screen->tools().placementPoint);
        h.screen->setPlacing(true);
        h.screen->mapTapped(-27.4, 153.0);
        QVERIFY(h.screen->tools().placementPoint);
        QCOMPARE(editors.size(), 0);
        // The first tap stored the centre and opened nothing. This one supplies the radius, opens
        // the editor round the first point and clears both the tool and its point, so a third tap
        // would not start from old data.
        h.screen->mapTapped(latitude, longitude);
        QCOMPARE(editors.size(), 1);
        QCOMPARE(editors.first().at(0).toDouble(), -27.4);
        QCOMPARE(editors.first().at(3).toInt(), radius);
        QVERIFY(!h.screen->tools().placing);
        QVERIFY(!h.screen->tools().placementPoint);
    }

    void aTapGoesToTheToolInUse()
    {
        ScreenHarness h;
        h.start();
        h.show();
        QSignalSpy circle(h.screen.get(), &LiveMapScreenState::circleSelectionPoint);
        QSignalSpy measure(h.screen.get(), &LiveMapScreenState::measurementPoint);
        // With no tool in use a tap on bare map selects nothing and reaches neither tool.
        h.screen->mapTapped(-27.4, 153.0);
        QVERIFY(!h.screen->selection().selectedId);
        QCOMPARE(circle.size() + measure.size(), 0);
        // The circle selection comes before a measurement, each with the longitude in one turn.
        h.screen->setMeasurement(true, false);
        h.screen->setCircleSelection(true, false);
        // 153 + 360 = 513 is told as 153. The measurement is switched on as well, so its count of
        // 0 shows that a single tap goes to one tool and not to both.
        h.screen->mapTapped(-27.4, 153.0 + 360);
        QCOMPARE(circle.size(), 1);
        QCOMPARE(circle.first().at(1).toDouble(), 153.0);
        QCOMPARE(measure.size(), 0);
        // Only the circle is switched off. The measurement was left on underneath and takes the
        // next tap, where 153 - 360 = -207 is again told as 153.
        h.screen->setCircleSelection(false, false);
        h.screen->mapTapped(-27.4, 153.0 - 360);
        QCOMPARE(measure.size(), 1);
        QCOMPARE(measure.first().at(1).toDouble(), 153.0);
    }

    void aFinishedCircleTellsHowManyItAdded()
    {
        ScreenHarness h;
        fleetOfFour(h);
        h.start();
        h.show();
        h.screen->setCircleSelection(true, false);
        // One of the three inside is already selected.
        h.screen->circleSelectionFinished([](GeoPoint) { return false; });
        QCOMPARE(h.screen->circleHits(), 0);
        // The predicate says whether an asset's point lies inside the circle. This one accepts a
        // single asset, which is thereby selected before the larger circle is drawn.
        h.screen->circleSelectionFinished([](GeoPoint point) { return point.latitude == -27.41; });
        QCOMPARE(h.screen->circleHits(), 1);
        QSignalSpy stats(h.screen.get(), &LiveMapScreenState::statsRefreshRequested);
        // Three assets lie north of -28 and one of them is already selected, so the count is 3 - 1
        // = 2 while the selection holds all three. The stats spy was made just before, so it shows
        // one request for the whole circle, not one for each asset.
        h.screen->circleSelectionFinished([](GeoPoint point) { return point.latitude > -28; });
        QCOMPARE(h.screen->circleHits(), 2);
        QCOMPARE(h.screen->selection().selection, (QSet<QString>{"1", "2", "3"}));
        QCOMPARE(stats.size(), 1);
    }

    void theNextAndPreviousAsset_data()
    {
        // An empty string here stands for no selected asset.
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none selected, forward: the first") << "" << 1 << "1";
        QTest::newRow("none selected, back: the last") << "" << -1 << "4";
        QTest::newRow("the next") << "2" << 1 << "3";
        QTest::newRow("the one before") << "2" << -1 << "1";
        QTest::newRow("past the last: no wrap-around") << "4" << 1 << "4";
        QTest::newRow("before the first: no wrap-around") << "1" << -1 << "1";
    }

    void theNextAndPreviousAsset()
    {
        QFETCH(QString, selected);
        QFETCH(int, offset);
        QFETCH(QString, expected);
        ScreenHarness h;
        fleetOfFour(h);
        h.start();
        h.show();
        if (!selected.isEmpty()) {
            // The asset is selected and followed first, so that the last check can tell a step
            // that ended the following from one that changed nothing.
            h.screen->select(selected);
            h.screen->toggleFollow(selected);
            QCOMPARE(h.screen->selection().followedId, std::optional<QString>(selected));
        }
        h.screen->adjacentAsset(offset);
        QCOMPARE(h.screen->selection().selectedId.value_or(QString()), expected);
        // A step to another asset stops following; a step that goes nowhere changes nothing.
        QCOMPARE(h.screen->selection().followedId.has_value(), !selected.isEmpty() && expected == selected);
    }

    // One tag-placed asset under the marker is selected; several are listed; ids without a
    // located tag do not count.
    void aTapOnATagMarker()
    {
        ScreenHarness h;
        const qint64 now = h.clock.nowMs();
        const auto tagged = [&](const QString& id) {
            const Json tag{
                {"id", 5},
                {"asset_id", id.toStdString()},
                {"name", "Tag"},
                {"position", {{"latitude", -27.4}, {"longitude", 153.0}, {"observed_at", "2024-03-05T09:00:00Z"}}}};
            // A null location leaves the asset without a fix of its own, so its tag is all that
            // places it on the map.
            return screenAsset(id, now, 0, 0, Json{{"location", nullptr}, {"bluetooth_beacons", Json::array({tag})}});
        };
        h.client.standingFleet = QList<LiveMapAsset>{tagged("1"), tagged("2"), screenAsset("3", now)};
        h.start();
        h.show();
        // "3" is in the fleet but has no tag, and "9" is in no fleet. With neither counted nothing
        // is left, so the tap must not open an empty list either.
        h.screen->tagMarkerTapped({"3", "9"}, {-27.4, 153.0});
        QVERIFY(!h.screen->selection().selectedId);
        QVERIFY(!h.screen->selection().listedAssetIds);
        // Dropping "3" leaves one asset, which is selected directly. The next tap keeps two, so
        // they are listed, and the candidates shrink from three to those two.
        h.screen->tagMarkerTapped({"1", "3"}, {-27.4, 153.0});
        QCOMPARE(h.screen->selection().selectedId, std::optional<QString>("1"));
        h.screen->tagMarkerTapped({"1", "2"}, {-27.4, 153.0});
        QCOMPARE(h.screen->selection().listedAssetIds, std::optional(QSet<QString>{"1", "2"}));
        QVERIFY(h.screen->selection().fleetOpen);
        QCOMPARE(h.screen->filteredCandidates().size(), 2);
        // Closing the list shows the whole fleet again.
        h.screen->closeSearch();
        QCOMPARE(h.screen->filteredCandidates().size(), 3);
    }

    // The asset of a tapped card is centred where its tag was heard, not at its own last fix;
    // a followed asset keeps the camera.
    void aTappedCardCentresOnItsPlace_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("followed");
        QTest::addColumn<QVariantList>("centre");
        QTest::newRow("the card's place at 16") << QStringList{"4"} << QString() << QVariantList{-26.5, 151.5, 16.0};
        QTest::newRow("an untagged id beside it") << QStringList{"3", "4"} << QString()
                                                  << QVariantList{-26.5, 151.5, 16.0};
        // The centre is the followed asset's own place and the zoom stays at the 11 set by
        // cameraMoved(), instead of the 16 used for a tapped card.
        QTest::newRow("a followed asset at the camera's zoom")
            << QStringList{"4"} << QStringLiteral("3") << QVariantList{-27.4, 153.0, 11.0};
    }

    void aTappedCardCentresOnItsPlace()
    {
        QFETCH(QStringList, ids);
        QFETCH(QString, followed);
        QFETCH(QVariantList, centre);
        ScreenHarness h;
        const qint64 now = h.clock.nowMs();
        const Json tag{
            {"id", 5},
            {"asset_id", "4"},
            {"name", "Tag"},
            {"position", {{"latitude", -26.5}, {"longitude", 151.5}, {"observed_at", "2024-03-05T09:00:00Z"}}}};
        // Asset 4 has its own fix at -27.0, 152.0 and its tag elsewhere, at -26.5, 151.5. With
        // equal places the test could not tell which of them the camera took.
        h.client.standingFleet = QList<LiveMapAsset>{
            screenAsset("3", now), screenAsset("4", now, -27.0, 152.0, Json{{"bluetooth_beacons", Json::array({tag})}})};
        h.start();
        h.show();
        h.screen->mapLaidOut();
        h.frame();
        h.screen->cameraMoved(-27.0, 152.0, 11, true);
        if (!followed.isEmpty()) {
            // The frame lets any centring caused by following itself finish before the spy is
            // made, so the one signal counted below belongs to the tap.
            h.screen->toggleFollow(followed);
            h.frame();
        }
        QSignalSpy centres(h.screen.get(), &LiveMapScreenState::centreRequested);
        h.screen->tagMarkerTapped(ids, {-26.5, 151.5});
        QCOMPARE(h.screen->selection().selectedId, std::optional<QString>("4"));
        h.frame();
        QCOMPARE(centres.size(), 1);
        QCOMPARE(centres.first(), centre);
    }

    void theSearchOfAMapOfOneAssetSearchesTheFleet()
    {
        ScreenHarness h;
        focusOnAssetOne(h);
        h.start();
        h.show();
        QVERIFY(h.screen->data().focusedAsset());
        QCOMPARE(h.screen->filteredCandidates().size(), 1);
        h.screen->openSearch();
        QVERIFY(h.screen->selection().fleetSearchExpanded);
        // The search opens at once, but the second asset arrives only with a read of the fleet, so
        // the check has to wait. The focus on one asset is gone by then.
        QVERIFY(waitUntil([&] { return h.screen->filteredCandidates().size() == 2; }));
        QVERIFY(!h.screen->data().focusedAsset());
        QVERIFY(h.screen->selection().fleetOpen);
    }

    void openingTheSearchFocusesItAfterTheFrame()
    {
        ScreenHarness h;
        h.start();
        h.show();
        h.screen->hideFleetSidebar();
        QSignalSpy focus(h.screen.get(), &LiveMapScreenState::searchFocusRequested);
        h.screen->openSearch();
        QVERIFY(h.screen->selection().fleetOpen);
        QVERIFY(h.screen->selection().fleetSearchExpanded);
        QVERIFY(!h.screen->view().sidebarCollapsed);
        // Posted work alone must not send the focus request; it is tied to the next frame.
        settlePostedWork();
        QCOMPARE(focus.size(), 0);
        h.frame();
        QCOMPARE(focus.size(), 1);
        // Closed again before the frame: nothing to focus.
        h.screen->openSearch();
        // The request is still waiting when the search closes, and the frame must drop it. The
        // count stays at 1, from the first opening.
        h.screen->closeSearch();
        h.frame();
        QCOMPARE(focus.size(), 1);
    }
};

// Returns the test as a plain QObject, so the caller can run it without seeing the class, which is
// declared in this .cpp file alone.
std::unique_ptr<QObject> makeLiveMapScreenCanvasTest()
{
    return std::make_unique<LiveMapScreenCanvasTest>();
}

} // namespace vantorel::testing

#include "test_screen_canvas.moc"
