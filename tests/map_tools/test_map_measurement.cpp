/*
 * Checks the geometry behind the map's measuring tools, then the two controllers that collect
 * points with it. The geometry cases compare distances, areas, longitudes and texts with known
 * values. The controller cases feed in points one at a time and read back counts, lengths and
 * state, with a signal spy where it matters that an ignored action stays silent. Positions are
 * written as latitude, then longitude, and nothing here needs a platform or an event loop.
 */
#include "map_tools_tests.h"

#include "live_map/tools/map_circle_selection_controller.h"
#include "live_map/tools/map_geometry.h"
#include "live_map/tools/map_measurement_controller.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

namespace vantorel {

using map_geometry::distance;

class MapMeasurementTest : public QObject
{
    Q_OBJECT

private slots:
    void distancesAcrossTheAntimeridian()
    {
        // The short way across is about 22.2 km, not most of the way round the Earth.
        const double across = distance({0, 179.9}, {0, -179.9});
        // The gap is 0.2 degrees on the equator. At about 111,195 m per degree that makes 22,239
        // m, checked to within 5 m.
        QVERIFY2(std::abs(across - 22239.0) < 5, qPrintable(QString::number(across)));
        QCOMPARE(distance({10, 20}, {10, 20}), 0.0);
        // A quarter of a great circle.
        QVERIFY(std::abs(distance({0, 0}, {90, 0}) - 6371008.8 * M_PI / 2) < 1e-3);
    }

    // The result lies from -180 up to but not including 180, so 180 itself becomes -180. Several
    // turns are taken off at once: -550 + 720 = 170.
    void longitudes_data()
    {
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("normalised");
        QTest::newRow("inside") << 153.0 << 153.0;
        QTest::newRow("180 wraps to -180") << 180.0 << -180.0;
        QTest::newRow("one turn east") << 190.0 << -170.0;
        QTest::newRow("two turns west") << -550.0 << 170.0;
    }

    void longitudes()
    {
        QFETCH(double, longitude);
        QFETCH(double, normalised);
        QCOMPARE(map_geometry::normalisedLongitude(longitude), normalised);
    }

    void areas()
    {
        // A square of one degree at the equator, either way round.
        const QList<GeoPoint> square{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        QList<GeoPoint> reversed = square;
        // Reversing the points changes the sign of a plain ring sum, so equal results show that
        // the direction of drawing does not matter.
        std::reverse(reversed.begin(), reversed.end());
        const double area = map_geometry::ringArea(square);
        QVERIFY2(std::abs(area - 12363718145.0) / area < 0.001, qPrintable(QString::number(area, 'f', 0)));
        QCOMPARE(map_geometry::ringArea(reversed), area);
        // A ring round most of the Earth reports the smaller side.
        const QList<GeoPoint> band{{-10, -180}, {-10, -60}, {-10, 60}};
        // The number is the surface of a sphere with radius 6371008.8, the radius used for the
        // quarter circle above. The smaller side of a ring can never exceed half of it.
        QVERIFY(map_geometry::ringArea(band) < 510065880972871.9 / 2);
    }

    // The unit follows from the value before rounding, which is why 999.96 gives "1000.0 m" while
    // 1000 gives "1.00 km". Distances below 10 m have two decimals and those from 10 m up to 1 km
    // have one. Areas change to hectares at 10,000 m² and to square kilometres at 1,000,000 m².
    void formats_data()
    {
        QTest::addColumn<bool>("area");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("below 10 m") << false << 9.5 << QStringLiteral("9.50 m");
        QTest::newRow("10 m") << false << 10.0 << QStringLiteral("10.0 m");
        QTest::newRow("999.94 m") << false << 999.94 << QStringLiteral("999.9 m");
        QTest::newRow("999.96 m keeps its unit") << false << 999.96 << QStringLiteral("1000.0 m");
        QTest::newRow("1000 m") << false << 1000.0 << QStringLiteral("1.00 km");
        QTest::newRow("1234 m") << false << 1234.0 << QStringLiteral("1.23 km");
        QTest::newRow("9,999 m²") << true << 9999.0 << QStringLiteral("9999.0 m²");
        QTest::newRow("10,000 m²") << true << 10000.0 << QStringLiteral("1.00 ha");
        QTest::newRow("1,000,000 m²") << true << 1000000.0 << QStringLiteral("1.00 km²");
    }

    void formats()
    {
        QFETCH(bool, area);
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(area ? map_geometry::formatArea(value) : map_geometry::formatDistance(value), text);
    }

    // A point equal to the one just before it is dropped, but a return to an earlier point is
    // kept. The points a, a, b, a therefore count as three, yet only two of them differ, so there
    // is no area to finish and finish() leaves the tool drawing.
    void repeatedPointsAndTheAreaRing()
    {
        MapMeasurementController tool;
        tool.start(MapMeasurementMode::area);
        const GeoPoint a{-27.0, 153.0}, b{-27.0, 153.01};
        tool.add(a);
        tool.add(a);
        QCOMPARE(tool.pointCount(), 1);
        tool.add(b);
        tool.add(a);
        QCOMPARE(tool.pointCount(), 3);
        QVERIFY(!tool.canFinish());
        QCOMPARE(tool.hint(), QStringLiteral("Add at least three different points to measure an area."));
        tool.finish();
        QVERIFY(tool.drawing());
    }

    void twoPointsInAreaMode()
    {
        MapMeasurementController tool;
        tool.start(MapMeasurementMode::area);
        const GeoPoint a{-27.0, 153.0}, b{-27.0, 153.01};
        tool.add(a);
        tool.add(b);
        QCOMPARE(tool.valueText(), QStringLiteral("0.0 m²"));
        // Area mode measures the closed ring, so with two points the length runs from a to b and
        // back again.
        QCOMPARE(tool.length(), 2 * distance(a, b));
    }

    // Finishing stops add() and undo() but not move(), so that points can still be dragged. Calls
    // that are turned down must not emit changed either.
    void finishedMeasurementsStillDrag()
    {
        MapMeasurementController tool;
        QSignalSpy changes(&tool, &MapMeasurementController::changed);
        tool.start(MapMeasurementMode::distance);
        tool.add({-27.0, 153.0});
        tool.add({-27.0, 153.01});
        QVERIFY(tool.canFinish());
        tool.finish();
        QVERIFY(tool.finished() && !tool.drawing() && tool.visible());
        const double before = tool.length();
        changes.clear();
        tool.add({-27.1, 153.0});
        QCOMPARE(tool.pointCount(), 2);
        tool.undo();
        QCOMPARE(tool.pointCount(), 2);
        QCOMPARE(changes.size(), 0);
        tool.move(1, {-27.0, 153.02});
        QCOMPARE(changes.size(), 1);
        QVERIFY(tool.length() > before);
        // There are only points 0 and 1, so index 2 is ignored. The next call names a real point
        // but a latitude of 91, and is ignored as well.
        tool.move(2, {-27.0, 153.03});
        tool.move(0, {91, 0});
        QCOMPARE(changes.size(), 1);
        // Clearing a finished measurement starts a new one in the same mode.
        tool.clear();
        QVERIFY(tool.drawing() && !tool.finished());
        QCOMPARE(tool.pointCount(), 0);
        QCOMPARE(tool.mode(), MapMeasurementMode::distance);
    }

    // The chip for the current mode keeps the points, while the other one switches mode and drops
    // them; true stands for area. Closing keeps the mode, and closing or clearing a tool that is
    // already closed emits nothing.
    void chipsAndClose()
    {
        MapMeasurementController tool;
        tool.start(MapMeasurementMode::distance);
        tool.add({-27.0, 153.0});
        tool.choose(false);
        QCOMPARE(tool.pointCount(), 1);
        tool.choose(true);
        QCOMPARE(tool.mode(), MapMeasurementMode::area);
        QCOMPARE(tool.pointCount(), 0);
        tool.close();
        QVERIFY(!tool.visible());
        QCOMPARE(tool.mode(), MapMeasurementMode::area);
        QSignalSpy changes(&tool, &MapMeasurementController::changed);
        tool.close();
        tool.clear();
        QCOMPARE(changes.size(), 0);
    }

    // add() returns true only when the circle is complete. A second tap on the centre would give a
    // radius of zero, so it is ignored, and until the edge is placed no point lies inside, not
    // even the centre.
    void circleSecondTapOnTheCentre()
    {
        MapCircleSelectionController circle;
        circle.start();
        const GeoPoint centre{-27.0, 153.0};
        QVERIFY(!circle.add(centre));
        QVERIFY(!circle.add(centre));
        QVERIFY(circle.placing());
        QCOMPARE(circle.centre(), std::optional<GeoPoint>(centre));
        QVERIFY(!circle.contains(centre));
    }

    // The tapped edge point must itself lie inside despite floating-point error, so the comparison
    // allows a tiny excess. Half a micrometre beyond the edge is still inside, while one
    // millimetre is outside.
    void circleEdge()
    {
        MapCircleSelectionController circle;
        circle.start();
        const GeoPoint centre{0, 0.5};
        const GeoPoint edge{0, 0.51};
        circle.add(centre);
        QVERIFY(circle.add(edge));
        QVERIFY(circle.done());
        QVERIFY(circle.contains(edge));
        // 1 mm beyond the edge along the equator.
        const double metresPerDegree = distance({0, 0}, {0, 1});
        QVERIFY(!circle.contains({0, 0.51 + 0.001 / metresPerDegree}));
        QVERIFY(circle.contains({0, 0.51 + 0.0000005 / metresPerDegree}));
    }

    // The radius is 0.04 degrees around longitude 179.99. Longitude -179.98 is 0.03 degrees away
    // across the line and so inside; -179.9 is 0.11 degrees away and outside.
    void circleAcrossTheAntimeridian()
    {
        MapCircleSelectionController circle;
        circle.start();
        circle.add({0, 179.99});
        circle.add({0, 179.95});
        QVERIFY(circle.contains({0, -179.98}));
        QVERIFY(!circle.contains({0, -179.9}));
    }

    void circlePreviewNotifiesOnlyOnChange()
    {
        MapCircleSelectionController circle;
        QSignalSpy changes(&circle, &MapCircleSelectionController::changed);
        circle.preview({1, 1});
        circle.start();
        circle.preview({1, 1});
        // Only start() has counted so far: a preview before the start is ignored, and so is one
        // without a centre.
        QCOMPARE(changes.size(), 1);
        circle.add({0, 0.5});
        circle.preview({0, 0.6});
        circle.preview({0, 0.6});
        circle.preview({std::numeric_limits<double>::quiet_NaN(), 0});
        // The centre and the first preview add one change each. The repeated preview and the one
        // that is not a number add none.
        QCOMPARE(changes.size(), 3);
        QVERIFY(circle.radius() > 0);
        circle.close();
        QVERIFY(!circle.visible());
        // Starting again must not bring back the centre or the previewed radius of the closed
        // circle.
        circle.start();
        QVERIFY(!circle.hasCentre());
        QCOMPARE(circle.radius(), 0.0);
    }
};

// The class has no declaration outside this source file, so callers get it as a QObject.
std::unique_ptr<QObject> makeMapMeasurementTest()
{
    return std::make_unique<MapMeasurementTest>();
}

} // namespace vantorel

#include "test_map_measurement.moc"
