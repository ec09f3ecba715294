#include "canvas_tests.h"

#include "live_map/task_runner.h"
#include "support/qml/qml_harness.h"
#include "support/sim/simulator_fixture.h"

#include "core/clock.h"
#include "live_map/canvas/cached_tile_provider.h"
#include "live_map/canvas/map_tile_client.h"
#include "live_map/canvas/map_view.h"
#include "sim/routes.h"

#include <QAccessible>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPixmap>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QWheelEvent>

#include <array>
#include <cmath>
#include <numbers>
#include <random>

void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_LiveMapCanvas();
void qml_register_types_Vantorel_LiveMapDevices();

namespace vantorel {

using testing::waitUntil;

namespace {

const GeoPoint brisbane{-27.4698, 153.0251};

// A fleet around the city: tight groups that cluster at low zoom, and loose assets between them.
MarkerAssets fleetAround(GeoPoint centre, int count)
{
    std::mt19937 random(11);
    std::normal_distribution<double> group(0, 0.004);
    std::uniform_real_distribution<double> loose(-0.08, 0.08);
    const QStringList keys{"green", "green_flashing", "red", "blue_flashing", "yellow", "purple", "#00AAFF", "grey"};
    MarkerAssets assets;
    for (int n = 0; n < count; ++n) {
        const bool grouped = n % 3 != 0;
        const GeoPoint spot = grouped ? GeoPoint{centre.latitude + 0.03 * (n % 4 - 1.5) + group(random),
                                                 centre.longitude + 0.04 * (n % 5 - 2) + group(random)}
                                      : GeoPoint{centre.latitude + loose(random), centre.longitude + loose(random)};
        assets.ids.push_back(QStringLiteral("%1").arg(1000 + n));
        assets.squares.push_back(MapCamera::mercator(spot));
        assets.colourKeys.push_back(keys[n % keys.size()]);
        assets.labels.push_back(QStringLiteral("Truck %1").arg(n + 1));
        assets.headings.push_back((n * 37) % 360);
    }
    return assets;
}

bool isGrey(QRgb pixel, QRgb background)
{
    return pixel == background;
}

} // namespace

class MapViewTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testing::SimulatorFixture> m_sim;
    std::unique_ptr<QTemporaryDir> m_cache;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::shared_ptr<MapTileClient> m_client;
    std::unique_ptr<DiskCachedTileProvider> m_tiles;
    QStringList m_failures;

    RasterTileSettings settingsFor(const QString& style, const QString& token) const
    {
        RasterTileSettings settings;
        settings.options.urlTemplate = m_sim->origin() + "/styles/v1/mapbox/" + style
            + "/tiles/512/{z}/{x}/{y}?access_token=" + QUrl::toPercentEncoding(token);
        settings.options.tileSize = 512;
        settings.zoomOffset = -1;
        settings.maxNativeZoom = 19;
        settings.fadeInMs = 100;
        return settings;
    }

    QString token() const { return sim::mapboxToken(testing::SimulatorFixture::testOptions().seed); }

    struct Canvas
    {
        std::unique_ptr<testing::QmlHarness> harness;
        MapView* map = nullptr;
    };

    Canvas load()
    {
        Canvas canvas;
        canvas.harness = std::make_unique<testing::QmlHarness>(QSize(900, 640));
        if (!canvas.harness->loadInline("import QtQuick\nimport Vantorel.LiveMapCanvas\nLiveMapCanvas {}\n"))
            return canvas;
        canvas.map = qobject_cast<MapView*>(canvas.harness->find("mapView"));
        return canvas;
    }

    // A canvas over Brisbane at `zoom` with the interaction `flags`.
    Canvas loadWith(int flags, double zoom)
    {
        Canvas canvas = load();
        if (canvas.map) {
            canvas.map->setInteractionFlags(flags);
            canvas.map->moveTo(brisbane.latitude, brisbane.longitude, zoom);
        }
        return canvas;
    }

    /// A grey map of Brisbane at zoom 14 with its raised lines' item over it (and `between` the two
    /// when given), in a harness of 900 × 640.
    struct LinesMap
    {
        std::unique_ptr<testing::QmlHarness> harness = std::make_unique<testing::QmlHarness>(QSize(900, 640));
        MapView* map = nullptr;

        explicit LinesMap(const QByteArray& between = {})
        {
            if (!harness->loadInline("import QtQuick\nimport Vantorel.LiveMapCanvas\nItem {\n"
                                     "    MapView { id: map; objectName: \"mapView\"; anchors.fill: parent; "
                                     "backgroundColor: \"#808080\" }\n"
                                     + between + "    MapRaisedLines { map: map; anchors.fill: parent }\n}\n"))
                return;
            map = qobject_cast<MapView*>(harness->find("mapView"));
            if (map)
                map->moveTo(brisbane.latitude, brisbane.longitude, 14);
        }
        /// The place under a point of the view.
        GeoPoint at(double x, double y) const
        {
            const QVariantMap point = map->unproject(QPointF(x, y));
            return GeoPoint{point.value("latitude").toDouble(), point.value("longitude").toDouble()};
        }
        /// The colour of a place in the frame on screen.
        QColor colourAt(const GeoPoint& point) const
        {
            const QImage frame = harness->grab();
            const qreal scale = frame.width() / 900.0;
            return frame.pixelColor((map->project(point.latitude, point.longitude) * scale).toPoint());
        }

        static inline const QColor ground{0x80, 0x80, 0x80};
        static inline const QColor red{0xD0, 0x10, 0x10};
        static inline const QColor blue{0x10, 0x10, 0xD0};
        /// A straight line of `points` points across the view at `y`.
        MapPolyline across(double y, qsizetype points, QColor colour) const
        {
            MapPolyline line{{}, 8, colour, 0, QColor(), 0, 0};
            for (qsizetype n = 0; n < points; ++n)
                line.points.append(at(100 + 700 * double(n) / double(points - 1), y));
            return line;
        }
        /// Whether the frames come to show `upper` in the middle of the line at 290 and `lower` in
        /// that of the line at 330.
        bool shows(const QColor& upper, const QColor& lower) const
        {
            const GeoPoint onUpper = at(450, 290);
            const GeoPoint onLower = at(450, 330);
            return waitUntil(
                [&] { return harness->waitForFrame() && colourAt(onUpper) == upper && colourAt(onLower) == lower; },
                5000);
        }
    };

    // Waits until the tiles of the view are in and faded in.
    bool settle(Canvas& canvas, int tiles)
    {
        const bool loaded = waitUntil(
            [&] {
                return canvas.map->loadedTileCount() >= tiles && canvas.map->pendingTileCount() == 0
                    && canvas.map->tilesFadedIn();
            },
            20000);
        return loaded && canvas.harness->waitForFrame();
    }

private slots:
    void initTestCase()
    {
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_LiveMapCanvas();
        qml_register_types_Vantorel_LiveMapDevices();
        m_sim = std::make_unique<testing::SimulatorFixture>();
        m_sim->useAsAppPlatform();
        m_cache = std::make_unique<QTemporaryDir>();
        m_network = std::make_unique<QNetworkAccessManager>();
        m_client =
            std::make_shared<MapTileClient>(*m_network, [this](const QString& message) { m_failures << message; });
        const QString root = m_cache->path();
        m_tiles =
            std::make_unique<DiskCachedTileProvider>(QHash<QString, QString>{{"Referer", m_sim->origin() + "/map/"}},
                                                     m_client, Clock::system(), [root] { return std::optional(root); });
    }

    void cleanupTestCase()
    {
        m_tiles->dispose();
        m_client->close();
    }

    // The tiles of another zoom go once the view's own are in and faded in: a zoom out and back
    // holds the tiles of the view, not those of both zooms.
    void tilesOfAnotherZoomGoOnceCovered()
    {
        Canvas canvas = load();
        QVERIFY(canvas.map);
        canvas.map->setTileLayer(std::make_unique<RetainedTileProvider>(*m_tiles), settingsFor("streets-v12", token()));
        // The zooms of the tiles held, each once.
        const auto zoomsHeld = [&] {
            QList<int> zooms;
            for (int z = 0; z <= 22; ++z)
                if (canvas.map->loadedTileCount(z) > 0)
                    zooms.append(z);
            return zooms;
        };
        canvas.map->moveTo(brisbane.latitude, brisbane.longitude, 12);
        QVERIFY(settle(canvas, 4));
        QVERIFY(waitUntil([&] { return zoomsHeld().size() == 1; }, 5000));
        const int near = zoomsHeld().first();
        canvas.map->moveTo(brisbane.latitude, brisbane.longitude, 11);
        QVERIFY(settle(canvas, 4));
        QVERIFY(waitUntil([&] { return zoomsHeld() == QList<int>{near - 1}; }, 5000));
        canvas.map->moveTo(brisbane.latitude, brisbane.longitude, 12);
        QVERIFY(settle(canvas, 4));
        QVERIFY(waitUntil([&] { return zoomsHeld() == QList<int>{near}; }, 5000));
        QVERIFY(canvas.map->loadedTileCount() >= 4);
        QCOMPARE(canvas.map->pendingTileCount(), 0);
        QVERIFY2(m_failures.isEmpty(), qPrintable(m_failures.join(", ")));
    }

    void drawsTilesAndClusters()
    {
        Canvas canvas = load();
        QVERIFY(canvas.map);
        QVERIFY(canvas.map->mapReady());
        canvas.map->setTileLayer(std::make_unique<RetainedTileProvider>(*m_tiles), settingsFor("streets-v12", token()));
        canvas.map->moveTo(brisbane.latitude, brisbane.longitude, 11.5);
        canvas.map->setMarkerAssets(fleetAround(brisbane, 90), {});
        QVERIFY(settle(canvas, 4));
        QVERIFY2(m_failures.isEmpty(), qPrintable(m_failures.join(", ")));

        const QList<MapMarker>& markers = canvas.map->markers();
        const auto cluster = std::find_if(markers.begin(), markers.end(), [](const MapMarker& m) { return m.cluster; });
        QVERIFY(cluster != markers.end());
        canvas.harness->saveScreenshot("map-clusters");
        const QImage frame = canvas.harness->grab();
        const qreal scale = frame.width() / 900.0;
        const QPoint centre = (cluster->point * scale).toPoint();
        // The cluster's white middle, with its count in black somewhere inside it.
        QCOMPARE(QColor(frame.pixel(centre + QPoint(int(cluster->diameter * 0.25 * scale), 0))).name(),
                 QStringLiteral("#ffffff"));
        // Tiles drew over the background.
        int drawn = 0;
        for (int y = 0; y < frame.height(); y += 40)
            for (int x = 0; x < frame.width(); x += 40)
                drawn += !isGrey(frame.pixel(x, y), QColor(0xE8, 0xED, 0xF0).rgb());
        QVERIFY2(drawn > 200, qPrintable(QString::number(drawn)));
    }

    void drawsClusterRingsAndReusesMarkerLooks()
    {
        Canvas canvas = load();
        QVERIFY(canvas.map);
        // Two green then two red assets at one spot: green runs clockwise from 12 to 6 o'clock.
        MarkerAssets assets;
        const QStringList keys{"green", "green", "red", "red", "red_flashing"};
        for (int n = 0; n < 5; ++n) {
            const GeoPoint spot = n < 4 ? brisbane : GeoPoint{brisbane.latitude + 0.05, brisbane.longitude + 0.05};
            assets.ids.push_back(QString::number(2000 + n));
            assets.squares.push_back(MapCamera::mercator(spot));
            assets.colourKeys.push_back(keys[n]);
            assets.labels.push_back(QStringLiteral("Van %1").arg(n + 1));
            assets.headings.push_back(qQNaN());
        }
        canvas.map->moveTo(brisbane.latitude, brisbane.longitude, 11);
        canvas.map->setMarkerAssets(assets, {});
        QVERIFY(canvas.harness->waitForFrame());
        const QList<MapMarker>& markers = canvas.map->markers();
        QCOMPARE(markers.size(), 2);
        QVERIFY(markers.first().cluster);
        const QImage frame = canvas.harness->grab();
        const qreal scale = frame.width() / 900.0;
        const double ring = (markers.first().diameter - 8) / 2;
        const QPointF centre = markers.first().point;
        const auto colourAt = [&](QPointF offset) {
            return QColor(frame.pixel(((centre + offset) * scale).toPoint())).name();
        };
        QCOMPARE(colourAt({ring, 0}), QStringLiteral("#00ff00"));
        QCOMPARE(colourAt({-ring, 0}), QStringLiteral("#ff0000"));
        QCOMPARE(colourAt({3, -ring}), QStringLiteral("#00ff00"));
        QCOMPARE(colourAt({-3, -ring}), QStringLiteral("#ff0000"));

        // Each look is painted once: the off phase adds the faded flashing dot, and going back
        // and forth between phases, or panning with the same markers, paints nothing new.
        const int onPhase = canvas.map->spriteCount();
        canvas.map->setBlinkOn(false);
        QVERIFY(canvas.harness->waitForFrame());
        const int bothPhases = canvas.map->spriteCount();
        QCOMPARE(bothPhases, onPhase + 1);
        canvas.map->setBlinkOn(true);
        QVERIFY(canvas.harness->waitForFrame());
        canvas.map->setBlinkOn(false);
        QVERIFY(canvas.harness->waitForFrame());
        canvas.map->moveCamera(canvas.map->camera().panned({7, 3}), true);
        QVERIFY(canvas.harness->waitForFrame());
        QCOMPARE(canvas.map->markers().size(), 2);
        QCOMPARE(canvas.map->spriteCount(), bothPhases);
    }

    void drawsMarkersWhereverTheMapSits_data()
    {
        QTest::addColumn<QPointF>("mapAt");
        QTest::newRow("at the window's corner") << QPointF(0, 0);
        QTest::newRow("right of a side bar") << QPointF(320, 0);
        QTest::newRow("below a header and inset") << QPointF(40, 150);
    }

    // A map beside other content (the comparison panes, a side bar) still draws the markers in
    // all of its area.
    void drawsMarkersWhereverTheMapSits()
    {
        QFETCH(QPointF, mapAt);
        testing::QmlHarness harness(QSize(800, 500));
        QVERIFY(harness.loadInline(QStringLiteral(R"(
import QtQuick
import Vantorel.LiveMapCanvas
Rectangle {
    color: "#202020"
    MapView { objectName: "map"; x: %1; y: %2; width: 440; height: 300; backgroundColor: "#232323" }
}
)")
                                       .arg(mapAt.x())
                                       .arg(mapAt.y())
                                       .toUtf8()));
        auto* map = qobject_cast<MapView*>(harness.find(QStringLiteral("map")));
        QVERIFY(map);
        // Two green assets at one spot make a cluster with a green ring, east of the centre.
        MarkerAssets assets;
        const GeoPoint spot{brisbane.latitude, brisbane.longitude + 0.05};
        for (int n = 0; n < 2; ++n) {
            assets.ids.push_back(QString::number(3000 + n));
            assets.squares.push_back(MapCamera::mercator(spot));
            assets.colourKeys.push_back(QStringLiteral("green"));
            assets.labels.push_back(QStringLiteral("Van %1").arg(n + 1));
            assets.headings.push_back(qQNaN());
        }
        map->moveTo(brisbane.latitude, brisbane.longitude, 11);
        map->setMarkerAssets(assets, {});
        QVERIFY(harness.waitForFrame());
        QCOMPARE(map->markers().size(), 1);
        const MapMarker& cluster = map->markers().first();
        QVERIFY(QRectF(0, 0, 440, 300).contains(cluster.point));
        const QImage frame = harness.grab();
        const qreal scale = frame.width() / 800.0;
        const double ring = (cluster.diameter - 8) / 2;
        const QPoint onRing = ((mapAt + cluster.point + QPointF(ring, 0)) * scale).toPoint();
        QCOMPARE(QColor(frame.pixel(onRing)).name(), QStringLiteral("#00ff00"));
    }

    // A pan moves the label items that stay shown; it neither makes nor drops them. A label
    // whose marker leaves the view goes, and one coming into view is made.
    void labelsMoveWithTheirMarkers()
    {
        Canvas canvas = load();
        QVERIFY(canvas.map);
        MarkerAssets assets;
        for (int n = 0; n < 3; ++n) {
            assets.ids.push_back(QString::number(10 + n));
            assets.squares.push_back(MapCamera::mercator({brisbane.latitude, brisbane.longitude + 0.004 * n}));
            assets.colourKeys.push_back(QStringLiteral("green"));
            assets.labels.push_back(QStringLiteral("Truck %1").arg(n));
            assets.headings.push_back(qQNaN());
        }
        canvas.map->setShowLabels(true);
        canvas.map->setMarkerAssets(assets, {});
        canvas.map->moveTo(brisbane.latitude, brisbane.longitude + 0.004, 16);
        QVERIFY(canvas.harness->waitForFrame());
        QQuickItem* first = canvas.harness->findInWindow(QStringLiteral("map-label-asset-10"));
        QQuickItem* second = canvas.harness->findInWindow(QStringLiteral("map-label-asset-11"));
        QVERIFY(first && second);
        const double x = second->x();
        QSignalSpy inserted(canvas.map->labelModel(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(canvas.map->labelModel(), &QAbstractItemModel::rowsRemoved);
        canvas.map->moveCamera(canvas.map->camera().panned({40, 0}), true);
        QVERIFY(canvas.harness->waitForFrame());
        QCOMPARE(canvas.harness->findInWindow(QStringLiteral("map-label-asset-11")), second);
        QCOMPARE(second->x(), x + 40);
        QCOMPARE(inserted.size(), 0);
        QCOMPARE(removed.size(), 0);
        QCOMPARE(canvas.map->labelModel()->rowCount(), 3);

        // A new set of assets: the label of the asset gone is dropped, the new one's is made
        // and the others stay.
        assets.ids.erase(assets.ids.begin());
        assets.squares.erase(assets.squares.begin());
        assets.colourKeys.erase(assets.colourKeys.begin());
        assets.labels.erase(assets.labels.begin());
        assets.headings.erase(assets.headings.begin());
        assets.ids.push_back(QStringLiteral("20"));
        assets.squares.push_back(MapCamera::mercator({brisbane.latitude + 0.002, brisbane.longitude}));
        assets.colourKeys.push_back(QStringLiteral("red"));
        assets.labels.push_back(QStringLiteral("Ute"));
        assets.headings.push_back(qQNaN());
        canvas.map->setMarkerAssets(assets, {});
        QVERIFY(canvas.harness->waitForFrame());
        QCOMPARE(canvas.harness->findInWindow(QStringLiteral("map-label-asset-11")), second);
        QVERIFY(!canvas.harness->findInWindow(QStringLiteral("map-label-asset-10")));
        QQuickItem* added = canvas.harness->findInWindow(QStringLiteral("map-label-asset-20"));
        QVERIFY(added);
        QVERIFY(!added->childItems().isEmpty());
        QCOMPARE(added->childItems().first()->property("text").toString(), QStringLiteral("Ute"));
        QCOMPARE(removed.size(), 1);
        QCOMPARE(inserted.size(), 1);
    }

    void drawsTheSelectedAssetWithItsLabel()
    {
        Canvas canvas = load();
        QVERIFY(canvas.map);
        canvas.map->setTileLayer(std::make_unique<RetainedTileProvider>(*m_tiles), settingsFor("streets-v12", token()));
        MarkerAssets assets = fleetAround(brisbane, 90);
        const QString selected = assets.ids[4];
        const GeoPoint spot = MapCamera::fromMercator(assets.squares[4]);
        canvas.map->setShowLabels(true);
        canvas.map->setShowArrows(true);
        canvas.map->setMarkerAssets(assets, {selected});
        canvas.map->moveTo(spot.latitude, spot.longitude, 15);
        QVERIFY(settle(canvas, 4));
        const QVariantList labels = canvas.map->labels();
        QVERIFY(!labels.isEmpty());
        QVERIFY(std::any_of(labels.begin(), labels.end(),
                            [&](const QVariant& label) { return label.toMap().value("key") == "asset-" + selected; }));
        canvas.harness->saveScreenshot("map-selected-asset");
        const QImage frame = canvas.harness->grab();
        const qreal scale = frame.width() / 900.0;
        // The highlighted dot: 13 pixels of colour inside a white border of 3.
        const QPoint middle = (QPointF(450, 320) * scale).toPoint();
        QCOMPARE(QColor(frame.pixel(middle + QPoint(0, int(14.5 * scale)))).name(), QStringLiteral("#ffffff"));

        // A tap on the marker's box tells which asset it was; alone, so no later marker's box covers it.
        MarkerAssets alone;
        alone.ids = {selected};
        alone.squares = {assets.squares[4]};
        alone.colourKeys = {assets.colourKeys[4]};
        alone.labels = {assets.labels[4]};
        alone.headings = {assets.headings[4]};
        canvas.map->setMarkerAssets(alone, {selected});
        QVERIFY(canvas.harness->waitForFrame());
        QSignalSpy taps(canvas.map, &MapView::markerTapped);
        QTest::mouseClick(canvas.harness->window(), Qt::LeftButton, {}, QPoint(450 + 50, 320 + 20));
        QCOMPARE(taps.size(), 1);
        QCOMPARE(taps.first().at(0).toStringList(), QStringList{selected});
        QCOMPARE(taps.first().at(1).toBool(), false);
    }

    void drawsTheOverlays()
    {
        Canvas canvas = load();
        QVERIFY(canvas.map);
        canvas.map->setTileLayer(std::make_unique<RetainedTileProvider>(*m_tiles), settingsFor("streets-v12", token()));
        canvas.map->moveTo(brisbane.latitude, brisbane.longitude, 13);
        const QColor accent(0x2E, 0x7D, 0xD7);
        QColor fill = accent;
        fill.setAlphaF(0.12f);
        canvas.map->setCircles({{{-27.4620, 153.0150}, 800, fill, accent, 2}});
        QColor route(0xE6, 0x51, 0x00);
        route.setAlphaF(0.8f);
        QColor border(0, 0, 0);
        border.setAlphaF(0.54f);
        canvas.map->setPolylines({
            {{{-27.4900, 153.0000}, {-27.4800, 153.0120}, {-27.4760, 153.0260}, {-27.4700, 153.0400}},
             4,
             QColor(0x00, 0xC9, 0xE8),
             1,
             border,
             0,
             0},
            {{{-27.4550, 152.9950}, {-27.4500, 153.0300}, {-27.4650, 153.0550}}, 3, route, 0, QColor(), 8, 6},
        });
        canvas.harness->root()->setProperty(
            "place", QVariantMap{{"latitude", -27.4750}, {"longitude", 153.0330}, {"label", "Queen St Mall"}});
        QVERIFY(settle(canvas, 4));
        QTRY_VERIFY(canvas.map->circlesSmooth());
        QObject* pin = canvas.harness->find("placePin");
        QVERIFY(pin && pin->property("visible").toBool());
        const QPointF tip = canvas.map->project(-27.4750, 153.0330);
        QVERIFY(std::abs(pin->property("x").toDouble() + 22 - tip.x()) < 1e-6);
        const QImage frame = canvas.harness->grab();
        const qreal scale = frame.width() / 900.0;
        // The trail's cyan at a point on its line.
        const QPointF onTrail = (canvas.map->project(-27.4800, 153.0120) + canvas.map->project(-27.4760, 153.0260)) / 2;
        const QColor trail(frame.pixel((onTrail * scale).toPoint()));
        QVERIFY2(trail.blue() > 180 && trail.green() > 150 && trail.red() < 80, qPrintable(trail.name()));
        canvas.harness->saveScreenshot("map-overlays");
    }

    // The lines are painted with a margin and moved with the camera: a short pan or a small zoom
    // moves the image, leaving the margin or zooming further paints it again. The circles are cut
    // once per quarter zoom level and only moved and scaled. In every case both are drawn where
    // the camera puts them.
    void overlaysFollowTheCamera_data()
    {
        QTest::addColumn<QPointF>("pan");
        QTest::addColumn<double>("zoomBy");
        QTest::addColumn<bool>("paintedAgain");
        QTest::addColumn<bool>("sharpenedLater");
        QTest::addColumn<bool>("circlesCut");
        QTest::addColumn<double>("lineReach"); // degrees of longitude the line runs on past the view
        QTest::newRow("short pan") << QPointF(40, -25) << 0.0 << false << false << false << 0.0;
        // A line within a little more than the painted margin is painted whole, so nothing is
        // missing past the margin; a longer one is painted again there.
        QTest::newRow("pan past the margin, the line painted whole")
            << QPointF(-300, 0) << 0.0 << false << false << false << 0.0;
        QTest::newRow("pan past the margin along a long line")
            << QPointF(-300, 0) << 0.0 << true << false << false << 0.2;
        QTest::newRow("a tenth of a level in") << QPointF() << 0.1 << false << true << false << 0.0;
        QTest::newRow("small zoom in") << QPointF() << 0.2 << false << true << true << 0.0;
        QTest::newRow("small zoom out and pan") << QPointF(20, 20) << -0.2 << false << true << true << 0.0;
        QTest::newRow("a level in") << QPointF() << 1.0 << true << false << true << 0.0;
        QTest::newRow("half a level out") << QPointF() << -0.5 << true << false << true << 0.0;
    }

    void overlaysFollowTheCamera()
    {
        QFETCH(QPointF, pan);
        QFETCH(double, zoomBy);
        QFETCH(bool, paintedAgain);
        QFETCH(bool, sharpenedLater);
        QFETCH(bool, circlesCut);
        QFETCH(double, lineReach);
        Canvas canvas = loadWith(MapView::allButRotation, 14);
        QVERIFY(canvas.map);
        const GeoPoint centre{-27.4650, 153.0300};
        // A red disc with a green outline, and a blue line south of it.
        canvas.map->setCircles({{centre, 250, QColor(0xD0, 0x10, 0x10), QColor(0x10, 0xC0, 0x10), 4}});
        const GeoPoint lineFrom{-27.4740, 153.0150 - lineReach};
        const GeoPoint lineTo{-27.4740, 153.0450 + lineReach};
        canvas.map->setPolylines({{{lineFrom, lineTo}, 6, QColor(0x10, 0x10, 0xD0), 0, QColor(), 0, 0}});
        QVERIFY(canvas.harness->waitForFrame());
        const quint64 painted = canvas.map->overlayRevision();
        const quint64 cuts = canvas.map->circleCuts();
        QCOMPARE(cuts, quint64(1));
        const MapCamera moved =
            canvas.map->camera().panned(pan).zoomedAround(QPointF(450, 320), canvas.map->camera().zoom() + zoomBy);
        canvas.map->moveCamera(moved, true);
        QVERIFY(canvas.harness->waitForFrame());
        QCOMPARE(canvas.map->overlayRevision() != painted, paintedAgain);
        QCOMPARE(canvas.map->circleCuts() != cuts, circlesCut);

        const QImage frame = canvas.harness->grab();
        const qreal scale = frame.width() / 900.0;
        const auto pixelAt = [&](QPointF point) { return QColor(frame.pixel((point * scale).toPoint())); };
        const auto red = [](QColor pixel) { return pixel.red() > 170 && pixel.green() < 80 && pixel.blue() < 80; };
        const auto green = [](QColor pixel) { return pixel.green() > 150 && pixel.red() < 80 && pixel.blue() < 80; };
        const QPointF middle = canvas.map->project(centre.latitude, centre.longitude);
        const double radius = 250 / canvas.map->camera().metresPerPixel(centre.latitude);
        QVERIFY2(red(pixelAt(middle)), qPrintable("inside the circle: " + pixelAt(middle).name()));
        QVERIFY2(red(pixelAt(middle + QPointF(radius - 5, 0))), "just inside its outline");
        QVERIFY2(green(pixelAt(middle + QPointF(radius, 0))), "on its outline");
        QVERIFY2(green(pixelAt(middle - QPointF(0, radius))), "on its outline at the top");
        QVERIFY2(!red(pixelAt(middle + QPointF(radius + 5, 0))) && !green(pixelAt(middle + QPointF(radius + 5, 0))),
                 "just outside it");
        const QPointF onLine = (canvas.map->project(lineFrom.latitude, lineFrom.longitude)
                                + canvas.map->project(lineTo.latitude, lineTo.longitude))
            / 2;
        const QColor line = pixelAt(onLine);
        QVERIFY2(line.blue() > 170 && line.red() < 80 && line.green() < 80, qPrintable(line.name()));
        QVERIFY2(pixelAt(onLine + QPointF(0, 8)).red() > 150, "beside the line");
        if (sharpenedLater)
            QTRY_VERIFY(canvas.map->overlayRevision() != painted);
        else
            QCOMPARE(canvas.map->overlayRevision() != painted, paintedAgain);
    }

    // Lines from the raised index on are drawn by the raised lines' item, so an item between it
    // and the map lies over the lines before and under those; they follow the camera and go
    // when no longer raised.
    void raisedLinesLieOverTheItemsBelowThem()
    {
        const LinesMap m("    Rectangle { x: 400; y: 250; width: 100; height: 120; color: \"#10D010\" }\n");
        QVERIFY(m.map);
        MapView* map = m.map;
        const auto at = [&](double x, double y) { return m.at(x, y); };
        const QColor low(0xD0, 0x10, 0x10);
        const QColor high(0x10, 0x10, 0xD0);
        const QColor between(0x10, 0xD0, 0x10);
        const QList<MapPolyline> lines{{{at(100, 290), at(800, 290)}, 8, low, 0, QColor(), 0, 0},
                                       {{at(100, 330), at(800, 330)}, 8, high, 0, QColor(), 0, 0}};
        const GeoPoint onLow = at(450, 290);
        const GeoPoint onHigh = at(450, 330);
        const auto shows = [&](const GeoPoint& point, const QColor& colour) {
            return waitUntil([&] { return m.harness->waitForFrame() && m.colourAt(point) == colour; });
        };
        map->setPolylines(lines, 1);
        QVERIFY2(shows(onLow, between), "the line before lies under the item");
        QVERIFY2(shows(onHigh, high), "the raised line over it");
        QVERIFY2(shows(at(200, 330), high), "and beside it");
        map->moveCamera(map->camera().panned(QPointF(-20, 15)), true);
        QVERIFY2(shows(onHigh, high), "moved with the camera");
        QVERIFY2(shows(onLow, between), "the line before still under the item");
        map->setPolylines(lines);
        QVERIFY2(shows(onHigh, between), "no longer raised");
        map->setPolylines(lines, 1);
        QVERIFY(shows(onHigh, high));
        map->setPolylines({});
        QVERIFY2(shows(at(200, 330), QColor(0x80, 0x80, 0x80)), "no lines at all");
    }

    // Lines set or taken away show on a frame of their own, whichever layer draws them, with
    // nothing else on the map asking for one (a history's route while the next window loads);
    // lines of many points come from the pool.
    void linesTakenAwayLeaveTheMap_data()
    {
        QTest::addColumn<qsizetype>("raisedFrom");
        QTest::addColumn<qsizetype>("points");
        QTest::newRow("lines under the markers") << qsizetype(-1) << qsizetype(2);
        QTest::newRow("raised lines") << qsizetype(0) << qsizetype(2);
        QTest::newRow("one of each") << qsizetype(1) << qsizetype(2);
        QTest::newRow("long lines, painted on the pool") << qsizetype(-1) << MapView::pooledLinePoints;
        QTest::newRow("long raised lines") << qsizetype(0) << MapView::pooledLinePoints;
    }

    void linesTakenAwayLeaveTheMap()
    {
        QFETCH(qsizetype, raisedFrom);
        QFETCH(qsizetype, points);
        const LinesMap m;
        QVERIFY(m.map);
        QVERIFY(m.harness->waitForFrame());
        m.map->setPolylines({m.across(290, points, LinesMap::red), m.across(330, points, LinesMap::blue)}, raisedFrom);
        QVERIFY2(m.shows(LinesMap::red, LinesMap::blue), "both lines drawn");
        m.map->setPolylines({});
        QVERIFY2(m.shows(LinesMap::ground, LinesMap::ground), "both lines gone");
    }

    // Long lines set while others are still painted on the pool are the ones the map ends with.
    void theNewestLongLinesAreTheOnesShown()
    {
        const LinesMap m;
        QVERIFY(m.map);
        QVERIFY(m.harness->waitForFrame());
        const qsizetype points = MapView::pooledLinePoints + 1;
        m.map->setPolylines({m.across(290, points, LinesMap::red)});
        // The first painting is under way once a frame has asked for it.
        QVERIFY(m.harness->waitForFrame());
        m.map->setPolylines({m.across(330, points, LinesMap::blue)});
        QVERIFY(m.shows(LinesMap::ground, LinesMap::blue));
        // And it stays so: nothing painted for the first lines comes after, once every painting
        // on the pool has ended and its result has reached the view.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(5000));
        QCoreApplication::sendPostedEvents();
        QVERIFY(m.harness->waitForFrame());
        QVERIFY(m.harness->waitForFrame());
        QVERIFY(m.shows(LinesMap::ground, LinesMap::blue));
    }

    // A line kept in the Mercator square is drawn through the points its tolerances keep at the
    // zoom painted at: a bend 30 pixels off the chord, said to be needed up to `neededPixels`.
    void longLinesDrawOnlyTheirNeededPoints_data()
    {
        QTest::addColumn<QList<double>>("neededPixels");
        QTest::addColumn<bool>("bendDrawn");
        const double end = std::numeric_limits<double>::infinity();
        QTest::newRow("needed at this zoom") << QList<double>{end, 40, end} << true;
        QTest::newRow("needed only closer in") << QList<double>{end, 0.2, end} << false;
        QTest::newRow("under half a pixel") << QList<double>{end, 0.4, end} << false;
        QTest::newRow("over half a pixel") << QList<double>{end, 0.6, end} << true;
        QTest::newRow("without tolerances every point") << QList<double>{} << true;
    }

    void longLinesDrawOnlyTheirNeededPoints()
    {
        QFETCH(QList<double>, neededPixels);
        QFETCH(bool, bendDrawn);
        Canvas canvas = loadWith(MapView::allButRotation, 14);
        QVERIFY(canvas.map);
        const MapCamera& camera = canvas.map->camera();
        const double world = camera.worldSize();
        const auto square = [&](QPointF screen) { return (screen - camera.projectMercator(QPointF())) / world; };
        const QPointF from(250, 400);
        const QPointF bend(450, 370);
        const QPointF to(650, 400);
        MapPolyline line;
        line.square = {square(from), square(bend), square(to)};
        // The tolerances in device pixels, of which the map keeps what moves the line by half.
        const qreal ratio = canvas.harness->window()->effectiveDevicePixelRatio();
        for (double pixels : std::as_const(neededPixels))
            line.needed.append(pixels / ratio / world);
        line.width = 6;
        line.colour = QColor(0x10, 0x10, 0xD0);
        canvas.map->setPolylines({line});
        QVERIFY(canvas.harness->waitForFrame());
        QCOMPARE(canvas.map->paintedLinePoints(), bendDrawn ? 3 : 2);

        const QImage frame = canvas.harness->grab();
        const qreal scale = frame.width() / 900.0;
        const auto blue = [&](QPointF point) {
            const QColor pixel(frame.pixel((point * scale).toPoint()));
            return pixel.blue() > 170 && pixel.red() < 80 && pixel.green() < 80;
        };
        QCOMPARE(blue(bend), bendDrawn);
        QCOMPARE(blue(QPointF(450, 400)), !bendDrawn);
        QVERIFY(blue((from + bend) / 2) || blue((from + QPointF(450, 400)) / 2));
    }

    void circleSidesStayNearTheCircle_data()
    {
        QTest::addColumn<double>("radius");
        QTest::addColumn<int>("atLeast");
        QTest::newRow("under a pixel") << 0.6 << 8;
        QTest::newRow("a small dot") << 3.0 << 8;
        QTest::newRow("a geofence at the city") << 40.0 << 20;
        QTest::newRow("a geofence close up") << 2000.0 << 190;
        QTest::newRow("a radius that needs the most sides") << 1.0e6 << maxCircleSegments;
    }

    void circleSidesStayNearTheCircle()
    {
        QFETCH(double, radius);
        QFETCH(int, atLeast);
        const int sides = circleSegments(radius);
        QVERIFY2(sides >= atLeast, qPrintable(QString::number(sides)));
        QVERIFY(sides <= maxCircleSegments);
        // The middle of a side lies at r cos(pi / n).
        const double inside = radius * (1 - std::cos(std::numbers::pi / sides));
        if (sides < maxCircleSegments)
            QVERIFY2(inside <= 0.25, qPrintable(QString::number(inside)));
        // Not needlessly many: one side fewer would stray too far.
        if (sides > 8 && sides < maxCircleSegments)
            QVERIFY(radius * (1 - std::cos(std::numbers::pi / (sides - 1))) > 0.25);
    }

    // The circles' image in software: painted at the camera's zoom, it lands on the window
    // unscaled there (the cheap copy), whatever the zoom inside the level and the pixel ratio;
    // it holds the circles wholly inside what it covers and paints them where the camera puts
    // them; its painted parts miss no painted pixel and hold no clear block.
    void circleImageLandsUnscaledAndHoldsWhatItCovers_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("on the level") << 13.0 << qreal(1);
        QTest::newRow("just over the level") << 13.07 << qreal(1);
        QTest::newRow("just under the next") << 13.12 << qreal(1);
        QTest::newRow("between, at twice the pixels") << 12.91 << qreal(2);
        QTest::newRow("between, at a fractional ratio") << 13.03 << qreal(1.25);
    }

    void circleImageLandsUnscaledAndHoldsWhatItCovers()
    {
        QFETCH(double, zoom);
        QFETCH(qreal, ratio);
        const MapCamera camera({-27.47, 153.02}, zoom, QSizeF(800, 600));
        const int quarter = MapCircleLayer::quarterLevelFor(camera);
        const QPointF anchor = MapCamera::mercator({-27.40, 153.10});
        const QColor red(0xD0, 0x10, 0x10);
        const QColor green(0x10, 0xC0, 0x10);
        const QList<MapCircle> circles{
            {{-27.47, 153.02}, 300, red, green, 2},      // in the middle
            {{-27.47, 153.04}, 200, QColor(0, 0, 0, 0), green, 3}, // an outline only, east of it
            {camera.unproject({700, 300}), 400, red, green, 2}, // across the covered part's edge
            {{-27.00, 153.02}, 300, red, green, 2},      // far off
        };
        const auto shapes = cutCircles(circles, quarter, anchor, true);
        const QTransform toScreen = MapCircleLayer::toScreen(camera, quarter, anchor);
        const QRectF covered = toScreen.inverted().mapRect(QRectF(0, 0, 800, 600)).adjusted(-100, -80, -100, 80);
        const auto image = paintCircleImage(*shapes, covered, zoom, ratio);
        QCOMPARE(image->held, (std::vector<bool>{true, true, false, false}));
        QVERIFY(image->covered.contains(covered.adjusted(0, 0, -1, -1)));

        // Image pixels to device pixels at this camera: a plain shift.
        const QTransform toDevice = image->toLevel * toScreen * QTransform::fromScale(ratio, ratio);
        QVERIFY2(toDevice.type() <= QTransform::TxTranslate, qPrintable(QString::number(toDevice.m11(), 'g', 17)));
        const QImage plain = image->image.convertToFormat(QImage::Format_ARGB32);
        const auto pixelAt = [&](const GeoPoint& place, QPointF by) {
            const QPointF device = (camera.project(place) + by) * ratio;
            return QColor::fromRgba(plain.pixel(toDevice.inverted().map(device).toPoint()));
        };
        const double radius = 300 / camera.metresPerPixel(-27.47);
        const QColor middle = pixelAt(circles[0].centre, {});
        QVERIFY2(middle.red() > 170 && middle.green() < 80 && middle.alpha() == 255, qPrintable(middle.name()));
        const QColor onOutline = pixelAt(circles[0].centre, {radius, 0});
        QVERIFY2(onOutline.green() > 150 && onOutline.red() < 80, qPrintable(onOutline.name()));
        QCOMPARE(pixelAt(circles[0].centre, {radius + 4, 0}).alpha(), 0);
        const double small = 200 / camera.metresPerPixel(-27.47);
        QCOMPARE(pixelAt(circles[1].centre, {}).alpha(), 0); // no fill
        QVERIFY(pixelAt(circles[1].centre, {0, -small}).green() > 150);
        // Not held, so not in it: painted directly.
        QCOMPARE(pixelAt(circles[2].centre, {-15, 0}).alpha(), 0);

        QVERIFY(!image->parts.empty());
        const int block = MapCircleImage::partBlock;
        const auto inParts = [&](QPoint pixel) {
            return std::any_of(image->parts.begin(), image->parts.end(),
                               [&](const QRect& part) { return part.contains(pixel); });
        };
        for (int y = 0; y < image->image.height(); ++y)
            for (int x = 0; x < image->image.width(); ++x)
                if (image->image.pixel(x, y) != 0 && !inParts({x, y}))
                    QFAIL(qPrintable(QStringLiteral("painted pixel %1, %2 outside the parts").arg(x).arg(y)));
        for (const QRect& part : image->parts) {
            QCOMPARE(part.top() % block, 0);
            for (int left = part.left(); left <= part.right(); left += block) {
                const QRect piece = QRect(left, part.top(), block, part.height()) & part;
                bool painted = false;
                for (int y = piece.top(); y <= piece.bottom() && !painted; ++y)
                    for (int x = piece.left(); x <= piece.right() && !painted; ++x)
                        painted = image->image.pixel(x, y) != 0;
                QVERIFY2(painted, qPrintable(QStringLiteral("a clear block at %1, %2").arg(left).arg(part.top())));
            }
        }
    }

    // The circles' image copied onto a window image in bands, on the pool's threads too, gives
    // the very pixels one painter gives over the whole of it, with the window's clip, pixel
    // ratio and opacity, unscaled or scaled either way. (Scaled under a clip of several
    // rectangles Qt takes another path, which may pick a neighbouring image pixel: the scene
    // graph's clip here is the map's rectangle.)
    void circleImageCopiedInBandsMatchesOnePainter_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QRegion>("clip");
        QTest::addColumn<qreal>("opacity");
        QTest::addColumn<int>("helpers");
        const QRegion none;
        const QRegion rectangle(10, 20, 350, 230);
        const QRegion two = QRegion(10, 20, 250, 150) + QRegion(180, 140, 200, 150);
        QTest::newRow("unscaled, on the pool") << 1.0 << qreal(1) << none << qreal(1) << 3;
        QTest::newRow("zooming in, clipped, on the pool") << 1.09 << qreal(1) << rectangle << qreal(1) << 3;
        QTest::newRow("zooming out, half opaque, alone") << 0.917 << qreal(1) << none << qreal(0.5) << 0;
        QTest::newRow("twice the pixels, clipped") << 1.05 << qreal(2) << rectangle << qreal(1) << 3;
        QTest::newRow("a fractional ratio, unscaled, clipped twice") << 1.0 << qreal(1.25) << two << qreal(1) << 2;
    }

    void circleImageCopiedInBandsMatchesOnePainter()
    {
        QFETCH(double, scale);
        QFETCH(qreal, ratio);
        QFETCH(QRegion, clip);
        QFETCH(qreal, opacity);
        QFETCH(int, helpers);
        const MapCamera camera({-27.47, 153.02}, 13.0, QSizeF(400, 300));
        const int quarter = MapCircleLayer::quarterLevelFor(camera);
        const QPointF anchor = MapCamera::mercator(camera.centre());
        QList<MapCircle> circles;
        std::mt19937 random(5);
        std::uniform_real_distribution<double> across(-0.012, 0.012);
        for (int n = 0; n < 40; ++n)
            circles.append({{-27.47 + across(random), 153.02 + across(random)},
                            60.0 + 10 * n,
                            QColor(0x1E, 0x88, 0xE5, 31 + 4 * n),
                            QColor(0xD0, 0x10, 0x10 + 5 * n),
                            2});
        const auto shapes = cutCircles(circles, quarter, anchor, true);
        const QTransform toScreen = MapCircleLayer::toScreen(camera, quarter, anchor);
        const QRectF covered = toScreen.inverted().mapRect(QRectF(0, 0, 400, 300)).adjusted(-60, -40, 60, 40);
        const auto image = paintCircleImage(*shapes, covered, 13.0, ratio);
        QVERIFY(!image->parts.empty());
        // Image pixels to the window's, scaled about the middle as a zoom does.
        const QTransform toWindow = image->toLevel * toScreen * QTransform::fromTranslate(-200, -150)
            * QTransform::fromScale(scale, scale) * QTransform::fromTranslate(200, 150);

        // A window already drawn on, so blending shows.
        QImage window(int(std::ceil(400 * ratio)), int(std::ceil(300 * ratio)), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < window.height(); ++y)
            for (int x = 0; x < window.width(); ++x)
                window.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
        window.setDevicePixelRatio(ratio);
        const auto drawOn = [&](QPaintDevice& device) {
            QPainter painter(&device);
            if (!clip.isEmpty())
                painter.setClipRegion(clip);
            painter.setTransform(toWindow);
            painter.setOpacity(opacity);
            drawCircleImage(painter, *image, clip, helpers);
        };
        // One painter over the whole: a device that is not an image is drawn on directly.
        QPixmap whole = QPixmap::fromImage(window);
        whole.setDevicePixelRatio(ratio);
        drawOn(whole);
        QImage banded = window;
        drawOn(banded);
        const QImage expected = whole.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(banded.size(), expected.size());
        QVERIFY(banded != window); // the circles are on it
        int differing = 0;
        QPoint first(-1, -1);
        for (int y = 0; y < banded.height(); ++y)
            for (int x = 0; x < banded.width(); ++x)
                if (banded.pixel(x, y) != expected.pixel(x, y) && differing++ == 0)
                    first = QPoint(x, y);
        QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 pixels differ, the first at %2, %3")
                                                .arg(differing)
                                                .arg(first.x())
                                                .arg(first.y())));
    }

    // Where the scene graph draws geometry, a circle is triangles with a colour per corner: a
    // point well inside shows the fill, one on the outline the stroke, one past the soft edge
    // nothing, whatever the outline's width.
    void circleTrianglesCoverTheCircle_data()
    {
        QTest::addColumn<double>("radiusMetres");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("stroke");
        QTest::addColumn<double>("strokeWidth");
        const QColor fill(0x1E, 0x88, 0xE5, 31);
        const QColor stroke(0x1E, 0x88, 0xE5);
        QTest::newRow("fill and outline") << 800.0 << fill << stroke << 2.0;
        QTest::newRow("fill only") << 800.0 << fill << QColor() << 0.0;
        QTest::newRow("outline only") << 800.0 << QColor(0, 0, 0, 0) << stroke << 3.0;
        QTest::newRow("a hairline outline") << 800.0 << fill << stroke << 0.5;
        QTest::newRow("smaller than its outline") << 20.0 << fill << stroke << 2.0;
    }

    void circleTrianglesCoverTheCircle()
    {
        QFETCH(double, radiusMetres);
        QFETCH(QColor, fill);
        QFETCH(QColor, stroke);
        QFETCH(double, strokeWidth);
        const GeoPoint centre{-27.47, 153.02};
        const int quarter = 13 * 4;
        // Anchored away from the circle, as for a camera elsewhere.
        const QPointF anchor = MapCamera::mercator({-27.40, 153.10});
        const std::shared_ptr<const MapCircleShapes> shapes =
            cutCircles({{centre, radiusMetres, fill, stroke, strokeWidth}}, quarter, anchor, false);
        QVERIFY(shapes->painted.empty());
        QVERIFY(!shapes->indices.empty() && shapes->indices.size() % 3 == 0);
        for (const quint32 index : shapes->indices)
            QVERIFY(index < shapes->vertices.size());
        const MapCamera level(centre, 13, QSizeF(800, 600));
        const QPointF middle = (MapCamera::mercator(centre) - anchor) * level.worldSize();
        const double radius = radiusMetres / level.metresPerPixel(centre.latitude);

        // The colour the triangles give `point`, drawn in order, premultiplied.
        const auto colourAt = [&](QPointF point) {
            std::array<double, 4> out{0, 0, 0, 0};
            const auto& v = shapes->vertices;
            for (std::size_t n = 0; n < shapes->indices.size(); n += 3) {
                const auto& a = v[shapes->indices[n]];
                const auto& b = v[shapes->indices[n + 1]];
                const auto& c = v[shapes->indices[n + 2]];
                const double det = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
                if (std::abs(det) < 1e-12)
                    continue;
                const double wa = ((b.y - c.y) * (point.x() - c.x) + (c.x - b.x) * (point.y() - c.y)) / det;
                const double wb = ((c.y - a.y) * (point.x() - c.x) + (a.x - c.x) * (point.y() - c.y)) / det;
                const double wc = 1 - wa - wb;
                if (wa < -1e-6 || wb < -1e-6 || wc < -1e-6)
                    continue;
                const std::array<double, 4> src{(wa * a.r + wb * b.r + wc * c.r) / 255,
                                                (wa * a.g + wb * b.g + wc * c.g) / 255,
                                                (wa * a.b + wb * b.b + wc * c.b) / 255,
                                                (wa * a.a + wb * b.a + wc * c.a) / 255};
                for (int k = 0; k < 4; ++k)
                    out[std::size_t(k)] = src[std::size_t(k)] + out[std::size_t(k)] * (1 - src[3]);
            }
            return out;
        };
        const auto near = [](const std::array<double, 4>& got, QColor want, double coverage, double slack) {
            const QColor p = QColor::fromRgba(qPremultiply(want.rgba()));
            const std::array<double, 4> expected{p.redF() * coverage, p.greenF() * coverage, p.blueF() * coverage,
                                                 p.alphaF() * coverage};
            for (std::size_t k = 0; k < 4; ++k)
                if (std::abs(got[k] - expected[k]) > slack)
                    return false;
            return true;
        };
        const bool stroked = strokeWidth > 0 && stroke.alpha() > 0;
        const double half = stroked ? strokeWidth / 2 : 0;
        // Looked at half way between two corners, where a ring of corners at radius r passes at
        // r cos(pi / n).
        const int sides = circleSegments(radius + half);
        const double apothem = std::cos(std::numbers::pi / sides);
        for (int step = 0; step < 36; ++step) {
            const double angle = 2 * std::numbers::pi * (step * sides / 36 + 0.5) / sides;
            const QPointF way = QPointF(std::cos(angle), std::sin(angle)) * apothem;
            if (radius - half - 1 > 0 && fill.alpha() > 0) {
                const auto inside = colourAt(middle + way * (radius - half - 1));
                QVERIFY2(near(inside, fill, 1, 0.02), qPrintable(QStringLiteral("inside at %1").arg(step)));
            }
            if (stroked) {
                // Just outside the fill: full where the outline is wide enough, most of its
                // width's share of a pixel where not.
                const auto on = colourAt(middle + way * (radius + 0.1));
                const double coverage = on[3] / stroke.alphaF();
                const double wide = std::min(1.0, strokeWidth);
                QVERIFY2(coverage > 0.8 * wide - 0.01 && coverage < wide + 0.01,
                         qPrintable(QStringLiteral("outline coverage %1 at %2").arg(coverage).arg(step)));
                QVERIFY2(near(on, stroke, coverage, 0.02), qPrintable(QStringLiteral("outline at %1").arg(step)));
            }
            const auto outside = colourAt(middle + way * (radius + half + 0.6));
            QVERIFY2(outside[3] < 0.01, qPrintable(QStringLiteral("outside at %1: %2").arg(step).arg(outside[3])));
        }
    }

    // In software the circles come from an image painted, smoothed, at the camera's zoom: a pan
    // inside its margin only moves it and stays smooth; a small zoom scales it until the camera
    // settles, and a pan past the margin needs a new one at once. A circle too large for the
    // image is painted directly, hard-edged while the camera moves (smoothing costs the
    // rasteriser several times more), smoothed once it has stayed still.
    void circlesAreSmoothAtTheCamerasZoom_data()
    {
        QTest::addColumn<double>("radiusMetres");
        QTest::addColumn<QPointF>("pan");
        QTest::addColumn<double>("zoomBy");
        // "smooth", "scaled" (not smooth), "hard" (not smooth, hard edges) or "either".
        QTest::addColumn<QString>("whileMoving");
        QTest::addColumn<bool>("paintedAgain");
        QTest::newRow("a short pan") << 300.0 << QPointF(13.3, 7.7) << 0.0 << "smooth" << false;
        QTest::newRow("a pan past the image") << 300.0 << QPointF(-290, 0) << 0.0 << "either" << true;
        QTest::newRow("a little zoom in") << 300.0 << QPointF() << 0.05 << "scaled" << true;
        QTest::newRow("a little zoom out") << 300.0 << QPointF() << -0.05 << "scaled" << true;
        QTest::newRow("a circle larger than the image") << 9000.0 << QPointF(13.3, 7.7) << 0.0 << "hard" << false;
    }

    void circlesAreSmoothAtTheCamerasZoom()
    {
        QFETCH(double, radiusMetres);
        QFETCH(QPointF, pan);
        QFETCH(double, zoomBy);
        QFETCH(QString, whileMoving);
        QFETCH(bool, paintedAgain);
        Canvas canvas = loadWith(MapView::allButRotation, 14);
        QVERIFY(canvas.map);
        if (canvas.harness->window()->rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
            QSKIP("the circles' image is only for the software scene graph");
        // Its right-hand edge 200 px right of the middle of the map.
        const double radiusPixels = radiusMetres / canvas.map->camera().metresPerPixel(brisbane.latitude);
        const GeoPoint centre = canvas.map->camera().unproject(QPointF(650 - radiusPixels, 320));
        canvas.map->setCircles({{centre, radiusMetres, QColor(0, 0, 0, 0), QColor(0xD0, 0x10, 0x10), 6}});
        QVERIFY(canvas.harness->waitForFrame());
        QTRY_VERIFY(canvas.map->circlesSmooth());
        // Colours seen across the outline's outer edge, along rows through its upper half.
        const auto edgeShades = [&] {
            const QImage frame = canvas.harness->grab();
            const qreal scale = frame.width() / 900.0;
            const QPointF middle = canvas.map->project(centre.latitude, centre.longitude) * scale;
            const double radius = (radiusMetres / canvas.map->camera().metresPerPixel(centre.latitude) + 3) * scale;
            QSet<QRgb> shades;
            for (int row = 0; row < 12; ++row) {
                const double y = middle.y() - std::min(radius, 250 * scale) * row / 12.0;
                const double edge = middle.x() + std::sqrt(radius * radius - (y - middle.y()) * (y - middle.y()));
                for (int x = int(edge) - 2; x <= int(edge) + 2; ++x)
                    shades.insert(frame.pixel(x, int(y)));
            }
            return shades.size();
        };
        QVERIFY2(edgeShades() > 4, "smoothed edges blend the outline into the map");
        const quint64 images = canvas.map->circleImages();
        const MapCamera start = canvas.map->camera();
        // Grabbed just after a move; tried again, a little nearer, should the machine stall past
        // the settling time.
        bool moving = false;
        for (int attempt = 1; attempt <= 5 && !moving; ++attempt) {
            const double share = attempt % 2 ? 1 : 0.5;
            canvas.map->moveCamera(
                start.panned(pan * share).zoomedAround(QPointF(450, 320), start.zoom() + zoomBy * share), true);
            const int shades = edgeShades();
            const bool smooth = canvas.map->circlesSmooth();
            if (whileMoving == QLatin1String("smooth")) {
                QVERIFY(smooth);
                QVERIFY2(shades > 4, "a pan keeps the smoothed image");
            } else if (whileMoving != QLatin1String("either") && smooth) {
                continue;
            } else if (whileMoving == QLatin1String("hard")) {
                QCOMPARE(shades, 2); // the outline and the map
            }
            moving = true;
        }
        QVERIFY(moving);
        QTRY_VERIFY(canvas.map->circlesSmooth());
        QVERIFY2(edgeShades() > 4, "smoothed edges blend the outline into the map");
        if (paintedAgain)
            QVERIFY(canvas.map->circleImages() > images);
        else
            QCOMPARE(canvas.map->circleImages(), images);
    }

    // In software the circles come from one image painted off the UI thread, moved and scaled
    // with the camera; before it is ready, and where the camera has left it, they are painted
    // directly. Either way they are where the camera puts them.
    void circlesComeFromOneImage()
    {
        Canvas canvas = loadWith(MapView::allButRotation, 14);
        QVERIFY(canvas.map);
        if (canvas.harness->window()->rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
            QSKIP("the circles' image is only for the software scene graph");
        const GeoPoint here{-27.4698, 153.0251};
        const GeoPoint east{-27.4698, 153.0851}; // about 700 px east at zoom 14, off the screen
        const QColor red(0xD0, 0x10, 0x10);
        canvas.map->setCircles({{here, 200, red, QColor(), 0}, {east, 200, red, QColor(), 0}});
        const auto redAt = [&](const GeoPoint& place) {
            const QImage frame = canvas.harness->grab();
            const qreal scale = frame.width() / 900.0;
            const QPointF point = canvas.map->project(place.latitude, place.longitude) * scale;
            const QColor pixel(frame.pixel(point.toPoint()));
            return pixel.red() > 170 && pixel.green() < 80 && pixel.blue() < 80;
        };
        QVERIFY(redAt(here));
        QTRY_COMPARE(canvas.map->circleImages(), quint64(1));
        QVERIFY(canvas.harness->waitForFrame());
        QVERIFY(redAt(here));
        // Inside the image's margin: no new image.
        const MapCamera start = canvas.map->camera();
        const double toEast = 450 - canvas.map->project(east.latitude, east.longitude).x();
        canvas.map->moveCamera(start.panned(QPointF(-150, 60)), true);
        QVERIFY(canvas.harness->waitForFrame());
        QVERIFY(redAt(here));
        QCOMPARE(canvas.map->circleImages(), quint64(1));
        // Out to the far circle, which lies outside the first image.
        canvas.map->moveCamera(start.panned(QPointF(toEast, 0)), true);
        QVERIFY(canvas.harness->waitForFrame());
        QVERIFY(redAt(east));
        QTRY_COMPARE(canvas.map->circleImages(), quint64(2));
        QVERIFY(canvas.harness->waitForFrame());
        QVERIFY(redAt(east));
        // New circles drop the image of the old ones.
        canvas.map->setCircles({{here, 200, red, QColor(), 0}});
        QVERIFY(canvas.harness->waitForFrame());
        QVERIFY(!redAt(east));
        QTRY_COMPARE(canvas.map->circleImages(), quint64(3));
        QVERIFY(canvas.harness->waitForFrame());
        QVERIFY(!redAt(east));
    }

    // Pans never cut the circles again, even to circles that were off screen when they were
    // cut; a zoom level seen before is drawn with the shapes kept for it; new circles are cut.
    void circlesAreCutOncePerZoomLevel()
    {
        Canvas canvas = loadWith(MapView::allButRotation, 14);
        QVERIFY(canvas.map);
        const GeoPoint here{-27.4698, 153.0251};
        const GeoPoint east{-27.4698, 153.0851}; // about 700 px east at zoom 14, off the screen
        const QColor red(0xD0, 0x10, 0x10);
        canvas.map->setCircles({{here, 200, red, QColor(), 0}, {east, 200, red, QColor(), 0}});
        QVERIFY(canvas.harness->waitForFrame());
        QCOMPARE(canvas.map->circleCuts(), quint64(1));
        const auto redAt = [&](const GeoPoint& place) {
            const QImage frame = canvas.harness->grab();
            const qreal scale = frame.width() / 900.0;
            const QPointF point = canvas.map->project(place.latitude, place.longitude) * scale;
            if (!QRectF(frame.rect()).contains(point))
                return false;
            const QColor pixel(frame.pixel(point.toPoint()));
            return pixel.red() > 170 && pixel.green() < 80 && pixel.blue() < 80;
        };
        QVERIFY(redAt(here));
        QVERIFY(!redAt(east));
        const MapCamera start = canvas.map->camera();
        // Eastwards in steps until the far circle is in the middle.
        const double distance = canvas.map->project(east.latitude, east.longitude).x() - 450;
        for (int step = 1; step <= 10; ++step) {
            canvas.map->moveCamera(start.panned(QPointF(-distance * step / 10, 3 * (step % 3))), true);
            QVERIFY(canvas.harness->waitForFrame());
        }
        QVERIFY(redAt(east));
        QVERIFY(!redAt(here));
        QCOMPARE(canvas.map->circleCuts(), quint64(1));

        canvas.map->moveCamera(canvas.map->camera().withZoom(15), true);
        QVERIFY(canvas.harness->waitForFrame());
        QCOMPARE(canvas.map->circleCuts(), quint64(2));
        QVERIFY(redAt(east));
        canvas.map->moveCamera(start, true);
        QVERIFY(canvas.harness->waitForFrame());
        QCOMPARE(canvas.map->circleCuts(), quint64(2));
        QVERIFY(redAt(here));

        canvas.map->setCircles({{east, 200, red, QColor(), 0}});
        QVERIFY(canvas.harness->waitForFrame());
        QCOMPARE(canvas.map->circleCuts(), quint64(3));
        QVERIFY(!redAt(here));
        canvas.map->setCircles({});
        QVERIFY(canvas.harness->waitForFrame());
        canvas.map->moveCamera(start.panned(QPointF(-distance, 0)), true);
        QVERIFY(canvas.harness->waitForFrame());
        QVERIFY(!redAt(east));
    }

    void drawsTheDarkStyle()
    {
        Canvas canvas = load();
        QVERIFY(canvas.map);
        canvas.map->setBackgroundColor(QColor(0x23, 0x23, 0x23));
        canvas.map->setTileLayer(std::make_unique<RetainedTileProvider>(*m_tiles), settingsFor("dark-v11", token()));
        canvas.map->moveTo(brisbane.latitude, brisbane.longitude, 12);
        canvas.map->setMarkerAssets(fleetAround(brisbane, 60), {});
        QVERIFY(settle(canvas, 4));
        const QImage frame = canvas.harness->grab();
        qint64 brightness = 0;
        for (int y = 0; y < frame.height(); y += 20)
            for (int x = 0; x < frame.width(); x += 20)
                brightness += qGray(frame.pixel(x, y));
        const qint64 samples = qint64(frame.height() / 20 + 1) * (frame.width() / 20 + 1);
        QVERIFY2(brightness / samples < 90, qPrintable(QString::number(brightness / samples)));
        canvas.harness->saveScreenshot("map-dark");
    }

    void reportsFailedTiles_data()
    {
        QTest::addColumn<bool>("badToken");
        QTest::addColumn<QString>("message");
        QTest::newRow("the platform fails the tile") << false << "Tile HTTP 500";
        QTest::newRow("a wrong token") << true << "Tile HTTP 401";
    }

    void reportsFailedTiles()
    {
        QFETCH(bool, badToken);
        QFETCH(QString, message);
        Canvas canvas = load();
        QVERIFY(canvas.map);
        // A tile never asked for before, so no cached copy stands in.
        const QString path = "/styles/v1/mapbox/outdoors-v12/tiles/512/3/7/4";
        if (!badToken)
            m_sim->control().failEndpoint(path, 500, 100);
        QSignalSpy failed(canvas.map, &MapView::tileFailed);
        canvas.map->setTileLayer(std::make_unique<RetainedTileProvider>(*m_tiles),
                                 settingsFor("outdoors-v12", badToken ? "pk.wrong" : token()));
        canvas.map->moveTo(brisbane.latitude, brisbane.longitude, 4.5);
        const auto thisTile = [](const QList<QVariant>& args) {
            return args.at(0).toInt() == 7 && args.at(1).toInt() == 4 && args.at(2).toInt() == 3;
        };
        QVERIFY(waitUntil([&] { return std::any_of(failed.begin(), failed.end(), thisTile); }, 20000));
        for (const QList<QVariant>& args : failed)
            if (thisTile(args))
                QCOMPARE(args.at(3).toString(), message);
        m_sim->control().clearFaults();
        m_failures.clear();
    }

    void aFastDragFlingsTheMapOn_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("releaseDelay");
        QTest::addColumn<bool>("flings");
        QTest::newRow("released while moving") << MapView::allButRotation << 0 << true;
        QTest::newRow("without the fling flag") << (MapView::allButRotation & ~MapView::flingAnimation) << 0 << false;
        QTest::newRow("held still before letting go") << MapView::allButRotation << 120 << false;
    }

    void aFastDragFlingsTheMapOn()
    {
        QFETCH(int, flags);
        QFETCH(int, releaseDelay);
        QFETCH(bool, flings);
        Canvas canvas = loadWith(flags, 12);
        QVERIFY(canvas.map);
        QQuickWindow* window = canvas.harness->window();
        const GeoPoint grabbed = canvas.map->camera().unproject({300, 300});
        QTest::mousePress(window, Qt::LeftButton, {}, QPoint(300, 300));
        QTest::mouseMove(window, QPoint(330, 300));
        QTest::mouseMove(window, QPoint(360, 300));
        QTest::mouseMove(window, QPoint(400, 300));
        QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(400, 300), releaseDelay);
        QCOMPARE(canvas.map->flinging(), flings);
        if (!flings) {
            QVERIFY(std::abs(canvas.map->camera().project(grabbed).x() - 400) < 1e-6);
            return;
        }
        // It glides on the way it was dragged, slows and stops by itself.
        QVERIFY(waitUntil([&] { return !canvas.map->flinging(); }, 10000));
        const QPointF landed = canvas.map->camera().project(grabbed);
        QVERIFY2(landed.x() > 500 && std::abs(landed.y() - 300) < 1e-6, qPrintable(QString::number(landed.x())));

        // A move by code or a new press stops a fling at once.
        QTest::mousePress(window, Qt::LeftButton, {}, QPoint(300, 300));
        QTest::mouseMove(window, QPoint(340, 300));
        QTest::mouseMove(window, QPoint(380, 300));
        QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(380, 300));
        QVERIFY(canvas.map->flinging());
        canvas.map->moveTo(brisbane.latitude, brisbane.longitude, 12);
        QVERIFY(!canvas.map->flinging());
        QCOMPARE(canvas.map->camera().centre().longitude, brisbane.longitude);
    }

    void aDoubleTapZoomsAndDraggingItZoomsFurther_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<double>("zoom");
        QTest::newRow("double tap and drag down a level and a half") << MapView::allButRotation << 14.5;
        QTest::newRow("without drag zoom the double tap zooms a level")
            << (MapView::allButRotation & ~MapView::doubleTapDragZoom) << 14.0;
        QTest::newRow("neither: the second press drags")
            << (MapView::allButRotation & ~(MapView::doubleTapDragZoom | MapView::doubleTapZoom)) << 13.0;
    }

    void aDoubleTapZoomsAndDraggingItZoomsFurther()
    {
        QFETCH(int, flags);
        QFETCH(double, zoom);
        Canvas canvas = loadWith(flags, 13);
        QVERIFY(canvas.map);
        QQuickWindow* window = canvas.harness->window();
        const GeoPoint tapped = canvas.map->camera().unproject({300, 250});
        QSignalSpy taps(canvas.map, &MapView::tapped);
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(300, 250));
        QTest::mousePress(window, Qt::LeftButton, {}, QPoint(300, 250));
        QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(300, 250), QPointF(300, 250),
                                window->mapToGlobal(QPointF(300, 250)), Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window, &doubleClick);
        QTest::mouseMove(window, QPoint(300, 300));
        QTest::mouseMove(window, QPoint(300, 400));
        QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(300, 400));
        QCOMPARE(canvas.map->zoom(), zoom);
        if (flags & MapView::doubleTapDragZoom) {
            // Zoomed about the double tap.
            const QPointF still = canvas.map->camera().project(tapped);
            QVERIFY(std::abs(still.x() - 300) < 1e-6 && std::abs(still.y() - 250) < 1e-6);
        }
        // Only the first tap of the two is a tap.
        QCOMPARE(taps.size(), 1);
    }

    void theWheelZoomsOnlyWhereAllowed_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("taken");
        QTest::newRow("wheel zoom: half a level a notch") << int(MapView::allButRotation) << 13.5 << true;
        // A map inside a scrolled page leaves the wheel to the page.
        QTest::newRow("without: left to what holds the map")
            << (MapView::allButRotation & ~MapView::scrollWheelZoom) << 13.0 << false;
    }

    void theWheelZoomsOnlyWhereAllowed()
    {
        QFETCH(int, flags);
        QFETCH(double, zoom);
        QFETCH(bool, taken);
        Canvas canvas = loadWith(flags, 13);
        QVERIFY(canvas.map);
        QQuickWindow* window = canvas.harness->window();
        const QPointF at(450, 320);
        QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window, &wheel);
        QCOMPARE(canvas.map->zoom(), zoom);
        QCOMPARE(wheel.isAccepted(), taken);
    }

    void twoFingersPinchAndMoveTheMap_data()
    {
        QTest::addColumn<QPointF>("firstTo");
        QTest::addColumn<QPointF>("secondTo");
        QTest::addColumn<double>("zoom");
        QTest::newRow("spread to twice apart") << QPointF(350, 300) << QPointF(550, 300) << 13.0;
        QTest::newRow("closed to half") << QPointF(425, 300) << QPointF(475, 300) << 11.0;
        QTest::newRow("moved together") << QPointF(430, 320) << QPointF(530, 320) << 12.0;
    }

    void twoFingersPinchAndMoveTheMap()
    {
        QFETCH(QPointF, firstTo);
        QFETCH(QPointF, secondTo);
        QFETCH(double, zoom);
        Canvas canvas = load();
        QVERIFY(canvas.map);
        canvas.map->moveTo(brisbane.latitude, brisbane.longitude, 12);
        QQuickWindow* window = canvas.harness->window();
        QPointingDevice* fingers = QTest::createTouchDevice();
        const GeoPoint between = canvas.map->camera().unproject({450, 300});
        QTest::touchEvent(window, fingers).press(0, QPoint(400, 300)).press(1, QPoint(500, 300));
        QTest::touchEvent(window, fingers).move(0, firstTo.toPoint()).move(1, secondTo.toPoint());
        QTest::touchEvent(window, fingers).release(0, firstTo.toPoint()).release(1, secondTo.toPoint());
        QVERIFY(std::abs(canvas.map->zoom() - zoom) < 1e-9);
        // The place between the fingers stays between them.
        const QPointF now = canvas.map->camera().project(between);
        const QPointF centre = (firstTo + secondTo) / 2;
        QVERIFY2(std::abs(now.x() - centre.x()) < 1e-6 && std::abs(now.y() - centre.y()) < 1e-6,
                 qPrintable(QStringLiteral("%1, %2").arg(now.x()).arg(now.y())));
    }

    // The markers are drawn, so the map answers for them: one button per marker, named for its
    // asset and status or for the cluster, pressed like a tap; fewer markers, fewer buttons.
    void markersAreButtonsToAssistiveTechnology()
    {
        Canvas canvas = load();
        QVERIFY(canvas.map);
        MarkerAssets assets;
        const QStringList keys{"red", "green", "blue"};
        for (int n = 0; n < 3; ++n) {
            const GeoPoint spot{brisbane.latitude, brisbane.longitude + (n == 2 ? 0.05 : 0.0001 * n)};
            assets.ids.push_back(QString::number(3000 + n));
            assets.squares.push_back(MapCamera::mercator(spot));
            assets.colourKeys.push_back(keys[n]);
            assets.labels.push_back(QStringLiteral("Ute %1").arg(n + 1));
            assets.headings.push_back(qQNaN());
            assets.statusLabels.push_back(QStringLiteral("Moving"));
        }
        canvas.map->moveTo(brisbane.latitude, brisbane.longitude, 12);
        canvas.map->setMarkerAssets(assets, {});
        QVERIFY(canvas.harness->waitForFrame());
        QAccessibleInterface* map = QAccessible::queryAccessibleInterface(canvas.map);
        QVERIFY(map);
        QCOMPARE(map->childCount(), 2);
        QStringList names;
        for (int n = 0; n < map->childCount(); ++n) {
            QCOMPARE(map->child(n)->role(), QAccessible::Button);
            QCOMPARE(map->child(n)->parent(), map);
            QCOMPARE(map->indexOfChild(map->child(n)), n);
            names.append(map->child(n)->text(QAccessible::Name));
        }
        QCOMPARE(names, (QStringList{"2 grouped assets, 1 alert", "Ute 3, Moving"}));
        const QPointF single = canvas.map->project(brisbane.latitude, brisbane.longitude + 0.05);
        const QPoint global = canvas.map->mapToGlobal(single).toPoint();
        QCOMPARE(map->childAt(global.x(), global.y()), map->child(1));
        QVERIFY(map->child(1)->rect().contains(global));

        QSignalSpy taps(canvas.map, &MapView::markerTapped);
        QAccessibleActionInterface* press = map->child(1)->actionInterface();
        QVERIFY(press);
        press->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(taps.size(), 1);
        QCOMPARE(taps.first().at(0).toStringList(), QStringList{"3002"});

        QAccessibleInterface* second = map->child(1);
        canvas.map->moveTo(brisbane.latitude + 0.2, brisbane.longitude, 12);
        canvas.map->setMarkerAssets({}, {});
        QVERIFY(canvas.harness->waitForFrame());
        QCOMPARE(map->childCount(), 0);
        QVERIFY(!second->isValid());
        press->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(taps.size(), 1);
    }

    void aHoveredMarkerIsToldForItsTooltip()
    {
        Canvas canvas = load();
        QVERIFY(canvas.map);
        MarkerAssets assets;
        for (int n = 0; n < 3; ++n) {
            // Two together make a cluster; the third stands alone to the east.
            const GeoPoint spot{brisbane.latitude, brisbane.longitude + (n == 2 ? 0.05 : 0.0001 * n)};
            assets.ids.push_back(QString::number(3000 + n));
            assets.squares.push_back(MapCamera::mercator(spot));
            assets.colourKeys.push_back(QStringLiteral("blue"));
            assets.labels.push_back(QStringLiteral("Ute %1").arg(n + 1));
            assets.headings.push_back(qQNaN());
        }
        canvas.map->moveTo(brisbane.latitude, brisbane.longitude, 12);
        canvas.map->setMarkerAssets(assets, {});
        QVERIFY(canvas.harness->waitForFrame());
        QCOMPARE(canvas.map->markers().size(), 2);
        QQuickWindow* window = canvas.harness->window();
        const QPointF single = canvas.map->project(brisbane.latitude, brisbane.longitude + 0.05);

        // From outside the map straight onto the lone marker: its first position already tells.
        QTest::mouseMove(window, QPoint(-20, -20));
        QTest::mouseMove(window, (single + QPointF(4, 2)).toPoint());
        QVariantMap hovered = canvas.map->hoveredMarker();
        QCOMPARE(hovered.value("key").toString(), QStringLiteral("asset-3002"));
        QCOMPARE(hovered.value("assetIds").toStringList(), QStringList{"3002"});
        QCOMPARE(hovered.value("cluster").toBool(), false);
        QCOMPARE(hovered.value("x").toDouble(), single.x());

        QTest::mouseMove(window, QPoint(450, 320));
        hovered = canvas.map->hoveredMarker();
        QCOMPARE(hovered.value("assetIds").toStringList(), (QStringList{"3000", "3001"}));
        QCOMPARE(hovered.value("cluster").toBool(), true);

        // Off every marker, and when the markers move away from a still pointer, nothing.
        QTest::mouseMove(window, QPoint(450, 80));
        QVERIFY(canvas.map->hoveredMarker().isEmpty());
        QTest::mouseMove(window, QPoint(450, 320));
        QVERIFY(!canvas.map->hoveredMarker().isEmpty());
        canvas.map->moveTo(brisbane.latitude + 0.2, brisbane.longitude, 12);
        QVERIFY(canvas.harness->waitForFrame());
        QVERIFY(canvas.map->hoveredMarker().isEmpty());

        // New assets before their layout: the old markers are not looked up in them.
        canvas.map->moveTo(brisbane.latitude, brisbane.longitude, 12);
        QVERIFY(canvas.harness->waitForFrame());
        canvas.map->setMarkerAssets({}, {});
        QTest::mouseMove(window, QPoint(452, 321));
        QVERIFY(canvas.map->hoveredMarker().isEmpty());
        QSignalSpy taps(canvas.map, &MapView::markerTapped);
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(452, 321));
        QVERIFY(taps.isEmpty());
    }

    void gesturesMoveTheCamera()
    {
        Canvas canvas = load();
        QVERIFY(canvas.map);
        canvas.map->moveTo(brisbane.latitude, brisbane.longitude, 12);
        QSignalSpy moves(canvas.map, &MapView::positionChanged);
        QQuickWindow* window = canvas.harness->window();

        // A move by code is not a gesture.
        canvas.map->moveTo(brisbane.latitude, brisbane.longitude + 0.01, 12);
        QCOMPARE(moves.size(), 1);
        QCOMPARE(moves.takeFirst().at(0).toBool(), false);

        const GeoPoint before = canvas.map->camera().unproject({300, 300});
        QTest::mousePress(window, Qt::LeftButton, {}, QPoint(300, 300));
        QTest::mouseMove(window, QPoint(320, 300));
        QTest::mouseMove(window, QPoint(400, 360));
        QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(400, 360));
        QVERIFY(!moves.isEmpty());
        QVERIFY(
            std::all_of(moves.begin(), moves.end(), [](const QList<QVariant>& args) { return args.at(0).toBool(); }));
        const QPointF after = canvas.map->camera().project(before);
        QVERIFY2(std::abs(after.x() - 400) < 1e-6 && std::abs(after.y() - 360) < 1e-6,
                 qPrintable(QStringLiteral("%1, %2").arg(after.x()).arg(after.y())));

        // The arrow keys pan, the zoom keys stop at the limits.
        const GeoPoint centre = canvas.map->camera().centre();
        QTest::keyClick(window, Qt::Key_Left);
        QVERIFY(canvas.map->camera().centre().longitude < centre.longitude);
        canvas.map->moveTo(brisbane.latitude, brisbane.longitude, 19);
        canvas.map->zoomBy(1);
        QCOMPARE(canvas.map->zoom(), 19.0);
        canvas.map->moveTo(brisbane.latitude, brisbane.longitude, 1);
        canvas.map->zoomBy(-1);
        QCOMPARE(canvas.map->zoom(), 1.0);

        // A right click and a plain tap tell the place under the pointer.
        canvas.map->moveTo(-33.8688, 151.2093, 12);
        QSignalSpy secondary(canvas.map, &MapView::secondaryTapped);
        QSignalSpy taps(canvas.map, &MapView::tapped);
        QTest::mouseClick(window, Qt::RightButton, {}, QPoint(450, 320));
        QCOMPARE(secondary.size(), 1);
        QVERIFY(std::abs(secondary.first().at(0).toDouble() - -33.8688) < 1e-9);
        QVERIFY(std::abs(secondary.first().at(1).toDouble() - 151.2093) < 1e-9);
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(450, 320));
        QCOMPARE(taps.size(), 1);
        QVERIFY(std::abs(taps.first().at(0).toDouble() - -33.8688) < 1e-9);
    }
};

std::unique_ptr<QObject> makeMapViewTest()
{
    return std::make_unique<MapViewTest>();
}

} // namespace vantorel

#include "test_map_view.moc"
