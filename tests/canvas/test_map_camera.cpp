/*
 * Checks the arithmetic of MapCamera, which turns places into screen pixels and back for a given
 * centre, zoom and viewport. Most tests project a place, change the camera, project again and
 * compare within a small tolerance. Others hold it against known Web Mercator figures or against
 * its limits on zoom and latitude. The tests of fitting recompute the spread of the points on
 * screen and compare it with the room left inside the padding.
 */
#include "canvas_tests.h"

#include "live_map/canvas/map_camera.h"

#include <QTest>

#include <cmath>

// The macro specialises a Qt template, so it has to stand at global scope, outside the namespace.
Q_DECLARE_METATYPE(QList<vantorel::GeoPoint>)

namespace vantorel {

namespace {

// The centre of every camera built with this lands at pixel (400, 300).
const QSizeF viewport(800, 600);

// The tolerance is absolute because Qt's own comparison of doubles is relative and breaks down
// near zero. A NaN on either side compares as false, so it fails the check.
bool near(double a, double b, double tolerance)
{
    return std::abs(a - b) <= tolerance;
}

} // namespace

class MapCameraTest : public QObject
{
    Q_OBJECT

private slots:
    void roundTrips_data()
    {
        QTest::addColumn<GeoPoint>("centre");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<GeoPoint>("point");
        QTest::newRow("Brisbane at the lowest zoom") << GeoPoint{-27.47, 153.02} << 1.0 << GeoPoint{-27.4698, 153.0251};
        QTest::newRow("Brisbane at the highest zoom")
            << GeoPoint{-27.47, 153.02} << 19.0 << GeoPoint{-27.4698, 153.0251};
        QTest::newRow("a fractional zoom") << GeoPoint{-25, 134} << 14.37 << GeoPoint{-25.001, 134.002};
        QTest::newRow("the top of the square") << GeoPoint{80, 0} << 19.0 << GeoPoint{MapCamera::maxLatitude, 0.0001};
        QTest::newRow("the bottom of the square")
            << GeoPoint{-80, 0} << 1.0 << GeoPoint{-MapCamera::maxLatitude, -179.9};
        // The longitude has to come back as 181.5 and not as -178.5: neither direction may wrap
        // it, or the point would jump a whole world away from a centre at 179.9.
        QTest::newRow("past the antimeridian") << GeoPoint{0, 179.9} << 6.0 << GeoPoint{0.5, 181.5};
    }

    void roundTrips()
    {
        QFETCH(GeoPoint, centre);
        QFETCH(double, zoom);
        QFETCH(GeoPoint, point);
        const MapCamera camera(centre, zoom, viewport);
        QCOMPARE(camera.zoom(), zoom);
        const GeoPoint back = camera.unproject(camera.project(point));
        // On failure the value is printed with 17 digits, enough to tell any two doubles apart.
        QVERIFY2(near(back.latitude, point.latitude, 1e-9), qPrintable(QString::number(back.latitude, 'g', 17)));
        QVERIFY2(near(back.longitude, point.longitude, 1e-9), qPrintable(QString::number(back.longitude, 'g', 17)));
        // The same check the other way round, starting from a pixel that is not a whole number.
        const QPointF screen(123.25, 256.5);
        const QPointF again = camera.project(camera.unproject(screen));
        QVERIFY(near(again.x(), screen.x(), 1e-6));
        QVERIFY(near(again.y(), screen.y(), 1e-6));
    }

    void projectsLikeWebMercator()
    {
        // 45° north lies 5,621,521.486 m above the equator in EPSG:3857, on a world 40,075,016.686 m wide.
        const QPointF square = MapCamera::mercator({45, 90});
        QVERIFY(near(square.x(), 0.75, 1e-15));
        QVERIFY(near(square.y(), 0.5 - 5621521.486192066 / 40075016.68557849, 1e-12));
        const QPointF corner = MapCamera::mercator({MapCamera::maxLatitude, -180});
        QVERIFY(near(corner.x(), 0, 1e-15));
        QVERIFY(near(corner.y(), 0, 1e-12));

        const MapCamera camera({0, 0}, 1, viewport);
        // A world is 256 pixels wide at zoom 0 and doubles with each level, so it is 512 at zoom
        // 1. Longitude 180 is then half a world, 256 pixels, right of the centre.
        QCOMPARE(camera.worldSize(), 512.0);
        QCOMPARE(camera.project({0, 0}), QPointF(400, 300));
        QVERIFY(near(camera.project({0, 180}).x(), 400 + 256, 1e-9));
        // 156,543.034 m per pixel at zoom 0 on 256-pixel tiles, halved at zoom 1.
        QVERIFY(near(camera.metresPerPixel(0), 78271.51696402048, 1e-6));
        // The scale shrinks with the cosine of the latitude, and the cosine of 60° is one half.
        QVERIFY(near(camera.metresPerPixel(60), 78271.51696402048 / 2, 1e-6));
    }

    // Zoom is held between 1 and 19, and latitude to the edge of the Mercator square, beyond which
    // the projection leaves the unit square.
    void clampsZoomAndLatitude_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("expectedZoom");
        QTest::addColumn<double>("expectedLatitude");
        QTest::newRow("below the lowest zoom") << 0.5 << 10.0 << 1.0 << 10.0;
        QTest::newRow("above the highest zoom") << 19.01 << 10.0 << 19.0 << 10.0;
        QTest::newRow("exactly at the limits stays") << 19.0 << 10.0 << 19.0 << 10.0;
        QTest::newRow("a latitude past the square") << 4.0 << 89.0 << 4.0 << MapCamera::maxLatitude;
        QTest::newRow("a latitude below the square") << 4.0 << -90.0 << 4.0 << -MapCamera::maxLatitude;
    }

    void clampsZoomAndLatitude()
    {
        QFETCH(double, zoom);
        QFETCH(double, latitude);
        QFETCH(double, expectedZoom);
        QFETCH(double, expectedLatitude);
        const MapCamera camera({latitude, 20}, zoom, viewport);
        QCOMPARE(camera.zoom(), expectedZoom);
        QCOMPARE(camera.centre().latitude, expectedLatitude);
        // Changing the zoom of an existing camera must clamp just as the constructor does.
        QCOMPARE(camera.withZoom(zoom).zoom(), expectedZoom);
    }

    void zoomingAroundAPointKeepsItInPlace()
    {
        const MapCamera camera({-27.47, 153.02}, 12, viewport);
        const QPointF focus(610, 95);
        // The place under the focus is taken from the old camera and then projected by the new
        // one. The focus lies well away from the middle, as the middle would stay put even if the
        // focus were ignored.
        const GeoPoint under = camera.unproject(focus);
        const MapCamera closer = camera.zoomedAround(focus, 15.5);
        QCOMPARE(closer.zoom(), 15.5);
        const QPointF after = closer.project(under);
        QVERIFY(near(after.x(), focus.x(), 1e-6));
        QVERIFY(near(after.y(), focus.y(), 1e-6));
        // Past the limit the zoom stops there and the point still stays.
        const MapCamera limited = camera.zoomedAround(focus, 30);
        QCOMPARE(limited.zoom(), 19.0);
        QVERIFY(near(limited.project(under).x(), focus.x(), 1e-6));
    }

    // The offset is the movement of the pointer, so the content moves by the same amount: 35
    // pixels right and 20 up. The camera's centre therefore goes the opposite way.
    void panningMovesTheMapWithThePointer()
    {
        const MapCamera camera({-27.47, 153.02}, 10, viewport);
        const GeoPoint place{-27.5, 153.1};
        const QPointF before = camera.project(place);
        const QPointF after = camera.panned({35, -20}).project(place);
        QVERIFY(near(after.x() - before.x(), 35, 1e-6));
        QVERIFY(near(after.y() - before.y(), -20, 1e-6));
    }

    void fits_data()
    {
        QTest::addColumn<QList<GeoPoint>>("points");
        QTest::addColumn<QMarginsF>("padding");
        QTest::addColumn<double>("maxZoom");
        QTest::addColumn<bool>("roundZoom");
        QTest::addColumn<double>("expectedZoom"); // NaN: the fit decides, and the points touch the room's edges
        const QList<GeoPoint> brisbane{{-27.40, 152.95}, {-27.55, 153.10}, {-27.45, 153.05}};
        QTest::newRow("points fill the room") << brisbane << QMarginsF(0, 0, 0, 0) << 19.0 << false << qQNaN();
        // The margins are left, top, right, bottom, so the room is 480 by 460 pixels and its
        // middle is (540, 270). A fit that centred on the viewport would fail here.
        QTest::newRow("uneven padding") << brisbane << QMarginsF(300, 40, 20, 100) << 19.0 << false << qQNaN();
        // A single point has no spread to limit the zoom, so the given maximum decides.
        QTest::newRow("one point goes to the largest zoom")
            << QList<GeoPoint>{{-27.4, 152.9}} << QMarginsF(10, 10, 10, 10) << 15.0 << false << 15.0;
        QTest::newRow("the largest zoom never passes the limit")
            << QList<GeoPoint>{{-27.4, 152.9}} << QMarginsF() << 25.0 << false << 19.0;
        QTest::newRow("close points stop at the largest zoom")
            << QList<GeoPoint>{{-27.4, 152.9}, {-27.40001, 152.90001}} << QMarginsF() << 15.0 << false << 15.0;
        // The padding leaves 200 by 200 pixels while the world is 512 wide at zoom 1. The points
        // cannot fit, and the lowest zoom is returned instead of no result.
        QTest::newRow("the whole world stops at the lowest zoom")
            << QList<GeoPoint>{{80, -179}, {-80, 179}} << QMarginsF(300, 200, 300, 200) << 19.0 << false << 1.0;
        // The height is the tighter direction, and 600 pixels allow a zoom of about 12.3. Rounding
        // up to 13 would push points out of view, so the result is 12.
        QTest::newRow("rounding goes down to a whole level")
            << brisbane << QMarginsF(0, 0, 0, 0) << 19.0 << true << 12.0;
    }

    void fits()
    {
        QFETCH(QList<GeoPoint>, points);
        QFETCH(QMarginsF, padding);
        QFETCH(double, maxZoom);
        QFETCH(bool, roundZoom);
        QFETCH(double, expectedZoom);
        const MapCamera camera({-25, 134}, 4, viewport);
        const std::optional<MapCamera> fit = camera.fitted(points, padding, maxZoom, roundZoom);
        QVERIFY(fit);
        const QRectF room(padding.left(), padding.top(), viewport.width() - padding.left() - padding.right(),
                          viewport.height() - padding.top() - padding.bottom());
        // Starting from the infinities lets the first point set all four bounds.
        QPointF low(INFINITY, INFINITY);
        QPointF high(-INFINITY, -INFINITY);
        for (const GeoPoint& point : points) {
            const QPointF screen = fit->project(point);
            low = {std::min(low.x(), screen.x()), std::min(low.y(), screen.y())};
            high = {std::max(high.x(), screen.x()), std::max(high.y(), screen.y())};
        }
        const QRectF spread(low, high);
        if (std::isnan(expectedZoom)) {
            // Staying strictly inside the limits shows that the spread of the points chose the
            // zoom and not a clamp.
            QVERIFY(fit->zoom() > 1 && fit->zoom() < 19);
            // Centred in the room, and touching both of its edges in the tighter direction.
            QVERIFY(near(spread.center().x(), room.center().x(), 1e-6));
            QVERIFY(near(spread.center().y(), room.center().y(), 1e-6));
            const bool widthBound = near(spread.width(), room.width(), 1e-6);
            const bool heightBound = near(spread.height(), room.height(), 1e-6);
            // Exactly one direction may fill the room. A new row whose points match the room's
            // proportions would fill both and fail here.
            QVERIFY(widthBound != heightBound);
            QVERIFY(spread.width() <= room.width() + 1e-6 && spread.height() <= room.height() + 1e-6);
        } else {
            QCOMPARE(fit->zoom(), expectedZoom);
            // At the lowest zoom the points may spill over the room, so being inside is not
            // required there.
            if (expectedZoom > 1) {
                // The slack of a millionth of a pixel keeps rounding from putting a point on the
                // edge outside.
                const QRectF roomy = room.adjusted(-1e-6, -1e-6, 1e-6, 1e-6);
                QVERIFY(roomy.contains(low) && roomy.contains(high));
                QVERIFY(near(spread.center().x(), room.center().x(), 1e-6));
            }
        }
    }

    // Three ways to get no camera: no points, padding of 400 + 400 that uses up the whole width of
    // 800, and a viewport of no size. Callers have to handle the empty result.
    void fitsNothingWithoutRoomOrPoints()
    {
        const MapCamera camera({-25, 134}, 4, viewport);
        QVERIFY(!camera.fitted({}, QMarginsF(), 19, false));
        QVERIFY(!camera.fitted({{-27, 153}}, QMarginsF(400, 0, 400, 0), 19, false));
        QVERIFY(!camera.withViewport(QSizeF(0, 0)).fitted({{-27, 153}}, QMarginsF(), 19, false));
    }
};

std::unique_ptr<QObject> makeMapCameraTest()
{
    return std::make_unique<MapCameraTest>();
}

} // namespace vantorel

#include "test_map_camera.moc"
