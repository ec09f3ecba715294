/*
 * Drives the map's tools through the screen state: measurement, circle selection, the layers panel
 * and geofence placement. Taps go in through mapTapped() and markerTapped(), and the tests read
 * the outcome from the tool objects, from the flags in tools() that mirror them and from
 * selection(). What a tap means depends on the tool in use, so the order of calls is part of each
 * case. Most cases use a fleet of four assets, which has to be set up before the screen starts.
 */
#include "screen_harness.h"

#include <QSignalSpy>
#include <QTest>

namespace vantorel::testing {

class LiveMapScreenToolsTest : public QObject
{
    Q_OBJECT

private slots:
    void theToolsCloseEachOther()
    {
        ScreenHarness h;
        h.start();
        h.show();
        LiveMapScreenState& screen = *h.screen;
        // The tool object and the flag in tools() are checked side by side, since the two must
        // agree after each step.
        QVERIFY(screen.runToolAction("measurement"));
        QVERIFY(screen.measurement().drawing());
        QVERIFY(screen.tools().measurementActive);

        // Starting the circle ends the running measurement and also turns on selection mode, which
        // other taps depend on.
        screen.startCircleSelection();
        QVERIFY(!screen.measurement().visible());
        QVERIFY(!screen.tools().measurementActive);
        QVERIFY(screen.circleSelection().placing());
        QVERIFY(screen.tools().circlePlacing);
        QVERIFY(screen.selection().selecting);

        // Opening the panel through the tool action drops the circle, though no centre was set
        // yet.
        QVERIFY(screen.runToolAction("layersPanel"));
        QVERIFY(!screen.circleSelection().visible());
        QVERIFY(!screen.tools().circlePlacing);
        QVERIFY(screen.layersPanelOpen());
        screen.toggleLayersPanel();
        QVERIFY(!screen.layersPanelOpen());

        // The M key: a measurement with a result closes, none starts one.
        screen.toggleMeasurement();
        QVERIFY(screen.measurement().drawing());
        // Two points make a measurement that can be finished; the toggle then finds a result and
        // closes it instead of starting anew.
        screen.mapTapped(-27.4, 153.0);
        screen.mapTapped(-27.5, 153.0);
        screen.measurement().finish();
        QVERIFY(screen.tools().measurementFinished);
        screen.toggleMeasurement();
        QVERIFY(!screen.measurement().visible());
        QVERIFY(!screen.tools().measurementFinished);

        // Going back closes the tool that the back step names.
        screen.startMeasurement();
        QCOMPARE(screen.localBackLabelText(), QString("Close measurement"));
        auto back = screen.handleLocalBack();
        // The back step is a coroutine, so the test runs it to its end before it looks at the
        // measurement.
        QCoro::waitFor(back);
        QVERIFY(!screen.measurement().visible());

        // An action name that is not handled gives false, which tells the caller that nothing was
        // done.
        QVERIFY(!screen.runToolAction("zones"));
    }

    void circleSelectionWaitsForActiveLoadedAssets()
    {
        ScreenHarness h;
        fleetOfFour(h);
        h.start();
        // Called before show(), the start is ignored without an error and is not remembered: the
        // circle has to be asked for again once the tab is shown.
        h.screen->startCircleSelection();
        QVERIFY(!h.screen->circleSelection().visible());
        h.show();
        h.screen->startCircleSelection();
        QVERIFY(h.screen->circleSelection().placing());
        // Hidden, the tab drops the circle.
        h.screen->setTickerEnabled(false);
        QVERIFY(!h.screen->circleSelection().visible());
        QVERIFY(!h.screen->tools().circlePlacing);
    }

    void twoTapsSelectTheAssetsInside()
    {
        ScreenHarness h;
        fleetOfFour(h);
        h.start();
        h.show();
        LiveMapScreenState& screen = *h.screen;
        screen.startCircleSelection();
        QCOMPARE(screen.circleSelectionHint(), QString("Click or tap the map to set the selection centre."));
        // A tap may come from a repeated copy of the world. 153 + 360 = 513 is brought back to
        // 153, so the centre compares equal to the assets' own longitudes.
        screen.mapTapped(-27.40, 153.0 + 360);
        QVERIFY(screen.circleSelection().hasCentre());
        QCOMPARE(screen.circleSelection().centre()->longitude, 153.0);
        QCOMPARE(screen.circleSelectionHint(), QString("Click or tap the circle edge to select assets inside."));
        // A second tap on the centre is no radius.
        screen.mapTapped(-27.40, 153.0);
        QVERIFY(screen.circleSelection().placing());

        // The edge on asset 3: it is inside, asset 4 is not.
        screen.mapTapped(-27.42, 153.0);
        QVERIFY(screen.circleSelection().done());
        QCOMPARE(screen.selection().selection, (QSet<QString>{"1", "2", "3"}));
        QCOMPARE(screen.circleHits(), 3);
        QCOMPARE(screen.circleSelectionHint(), QString("3 assets added · 3 selected"));

        // A new circle keeps the selection; one that adds one asset says so.
        screen.startCircleSelection();
        QCOMPARE(screen.selection().selection.size(), 3);
        // A tiny circle far from the first, with a radius of 0.001 degrees or about 110 m. It
        // catches one asset, so the hint counts 1 added and 3 + 1 = 4 selected.
        screen.mapTapped(-33.0, 151.0);
        screen.mapTapped(-33.001, 151.0);
        QCOMPARE(screen.circleSelectionHint(), QString("1 asset added · 4 selected"));
    }

    void aMarkerTapGoesToTheToolInUse()
    {
        ScreenHarness h;
        fleetOfFour(h);
        h.start();
        h.show();
        LiveMapScreenState& screen = *h.screen;
        screen.startMeasurement();
        screen.mapTapped(-27.0, 152.0);
        // While measuring, a marker is just a point: its position is added, with -207 brought back
        // to 153, and no asset's details open.
        screen.markerTapped({"1"}, false, -27.40, 153.0 - 360);
        QCOMPARE(screen.measurement().pointCount(), 2);
        QCOMPARE(screen.measurement().points().last().longitude, 153.0);
        QVERIFY(!screen.selection().selectedId);
        screen.measurement().finish();
        // A finished measurement takes no more points.
        screen.mapTapped(-26.0, 150.0);
        screen.markerTapped({"2"}, false, -27.41, 153.0);
        QCOMPARE(screen.measurement().pointCount(), 2);

        // The circle's centre from a cluster's point, its edge from an asset marker.
        screen.startCircleSelection();
        // The radius runs from -27.405 to -27.42, 0.015 degrees, which takes in assets 1 to 3. The
        // cluster's members are not what gets selected here, only its position counts.
        screen.markerTapped({"1", "2"}, true, -27.405, 153.0);
        screen.markerTapped({"3"}, false, -27.42, 153.0);
        QCOMPARE(screen.selection().selection, (QSet<QString>{"1", "2", "3"}));
    }

    void aMarkerTapWithoutATool_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<bool>("cluster");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("fits");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("an asset: its details") << QStringList{"2"} << false << 10.0 << "2" << 0 << QStringList{};
        // The two cluster rows differ only in zoom, 13.9 against 14.0, which pins the limit: 14
        // itself already lists the members.
        QTest::newRow("a spread cluster below zoom 14: the camera fits to it")
            << QStringList{"1", "3"} << true << 13.9 << "" << 1 << QStringList{};
        QTest::newRow("a cluster at zoom 14: the fleet lists its members")
            << QStringList{"1", "3"} << true << 14.0 << "" << 0 << QStringList{"1", "3"};
    }

    void aMarkerTapWithoutATool()
    {
        QFETCH(QStringList, ids);
        QFETCH(bool, cluster);
        QFETCH(double, zoom);
        QFETCH(QString, selected);
        QFETCH(int, fits);
        QFETCH(QStringList, listed);
        ScreenHarness h;
        fleetOfFour(h);
        h.start();
        h.show();
        // Sets the zoom that decides between fitting and listing. The spy is made afterwards, so
        // it counts only requests that come from the tap.
        h.screen->cameraMoved(-27.41, 153.0, zoom, false);
        QSignalSpy fitted(h.screen.get(), &LiveMapScreenState::fitRequested);
        h.screen->markerTapped(ids, cluster, -27.41, 153.0);
        // With nothing selected the value is empty, which matches the "" in the table.
        QCOMPARE(h.screen->selection().selectedId.value_or(QString()), selected);
        QCOMPARE(fitted.size(), fits);
        // Read only when a fit is expected, since the spy's list is empty otherwise and has no
        // first entry.
        if (fits)
            QCOMPARE(fitted.first().at(1).toDouble(), 15.0);
        QCOMPARE(h.screen->selection().listedAssetIds.value_or(QSet<QString>()),
                 QSet<QString>(listed.begin(), listed.end()));
        QCOMPARE(h.screen->selection().fleetOpen, !listed.isEmpty());
    }

    void inSelectionModeAMarkerTogglesItsMembers()
    {
        ScreenHarness h;
        fleetOfFour(h);
        h.start();
        h.show();
        LiveMapScreenState& screen = *h.screen;
        screen.startCircleSelection();
        screen.mapTapped(-27.40, 153.0);
        // This edge tap completes the circle, yet selection mode stays on, so the marker taps
        // below change the selection instead of opening details.
        screen.mapTapped(-27.41, 153.0);
        QCOMPARE(screen.selection().selection, (QSet<QString>{"1", "2"}));
        QSignalSpy stats(h.screen.get(), &LiveMapScreenState::statsRefreshRequested);
        // Not all members selected: all join; all selected: all leave.
        screen.markerTapped({"2", "3"}, true, -27.415, 153.0);
        // Asset 2 was selected and 3 was not, so the tap adds 3 and leaves 2 in. Toggling each
        // member by itself would have removed 2.
        QCOMPARE(screen.selection().selection, (QSet<QString>{"1", "2", "3"}));
        screen.markerTapped({"1", "2", "3"}, true, -27.41, 153.0);
        QVERIFY(screen.selection().selection.isEmpty());
        // Each of the two taps asks for the statistics once, also the one that empties the
        // selection.
        QCOMPARE(stats.size(), 2);
        QVERIFY(!screen.selection().selectedId);
    }

    void drawingAGeofenceNeedsTheRight_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<bool>("placing");
        QTest::newRow("may manage geofences") << QStringList{"geofence_manage"} << true;
        QTest::newRow("may not") << QStringList{} << false;
    }

    void drawingAGeofenceNeedsTheRight()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(bool, placing);
        ScreenHarness h;
        // The right is granted before the start, so that the screen has it when the tool is used.
        grant(h, capabilities);
        h.start();
        h.show();
        h.screen->startMeasurement();
        // The action reports true in both rows, so its result means that the name was handled, not
        // that placing began; tools().placing tells that.
        QVERIFY(h.screen->runToolAction("drawGeofence"));
        QCOMPARE(h.screen->tools().placing, placing);
        // Placement ends the measurement; refused, it leaves it alone.
        QCOMPARE(h.screen->measurement().drawing(), !placing);
    }
};

std::unique_ptr<QObject> makeLiveMapScreenToolsTest()
{
    return std::make_unique<LiveMapScreenToolsTest>();
}

} // namespace vantorel::testing

#include "test_screen_tools.moc"
