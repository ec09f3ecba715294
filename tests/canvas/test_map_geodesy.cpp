/*
 * Checks the geodesic distance between two places and the whole-metre geofence radius derived from
 * it, above all for pairs almost opposite each other on the globe, where the distance must still
 * come out finite.
 */
#include "canvas_tests.h"

#include "live_map/canvas/map_geodesy.h"

#include <QTest>

#include <cmath>

namespace vantorel {

class MapGeodesyTest : public QObject
{
    Q_OBJECT

private slots:
    void placementRadius_data()
    {
        QTest::addColumn<GeoPoint>("centre");
        QTest::addColumn<GeoPoint>("edge");
        QTest::addColumn<int>("radius");
        // A thousandth of a degree along the equator is a * pi / 180 / 1000 = 111.319 m.
        QTest::newRow("along the equator") << GeoPoint{0, 0} << GeoPoint{0, 0.001} << 111;
        // The distance is zero, and the radius is raised to its minimum of 1 m.
        QTest::newRow("the first point again") << GeoPoint{-27.47, 153.02} << GeoPoint{-27.47, 153.02} << 1;
        // Radii are capped at 500,000 m, so every longer distance gives that same value.
        QTest::newRow("600 km away") << GeoPoint{-27.47, 153.02} << GeoPoint{-33.0, 151.2} << 500000;
        QTest::newRow("nearly antipodal") << GeoPoint{0, 0} << GeoPoint{0.5, 179.7} << 500000;
        QTest::newRow("nearly antipodal near the poles") << GeoPoint{89.9, 0} << GeoPoint{-89.9, 179.99} << 500000;
        // The opposite point has the latitude negated and the longitude turned by half a circle:
        // 153.02 - 180 = -26.98.
        QTest::newRow("exactly antipodal") << GeoPoint{-27.47, 153.02} << GeoPoint{27.47, -26.98} << 500000;
        // NaN fails every ordered comparison, so a plain clamp could let it through to the
        // conversion to int.
        QTest::newRow("not a number counts as the largest") << GeoPoint{qQNaN(), 0} << GeoPoint{0, 0} << 500000;
    }

    void placementRadius()
    {
        QFETCH(GeoPoint, centre);
        QFETCH(GeoPoint, edge);
        QFETCH(int, radius);
        QCOMPARE(geofencePlacementRadius(centre, edge), radius);
    }

    void distancesNearlyAcrossTheWorldAreFinite()
    {
        // Half the meridian is 20,003,931.46 m; the equator's half 20,037,508.34 m: a nearly
        // antipodal pair lies close to either, never beyond.
        const double distance = geodesicDistanceMetres({0, 0}, {0.5, 179.7});
        QVERIFY(std::isfinite(distance));
        QVERIFY2(distance > 19'900'000 && distance < 20'037'509, qPrintable(QString::number(distance, 'f', 1)));
        QVERIFY(std::abs(geodesicDistanceMetres({0, 0}, {0, 1}) - 111319.4908) < 0.001);
    }
};

std::unique_ptr<QObject> makeMapGeodesyTest()
{
    return std::make_unique<MapGeodesyTest>();
}

} // namespace vantorel

#include "test_map_geodesy.moc"
