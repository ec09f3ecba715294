// The Google map layer in a real web view against the simulator's stand-in script: readiness,
// failures, and what the page's own profile sends to the platform.

#include "support/qml/qml_harness.h"
#include "support/sim/sim_sign_in.h"
#include "support/sim/simulator_fixture.h"
#include "support/wait_until.h"

#include "core/task_wait.h"
#include "live_map/canvas/google_map_layer.h"
#include "live_map/canvas/map_basemap.h"
#include "platform/browser_environment.h"
#include "platform/standard_directories.h"
#include "sim/routes.h"

#include <QGuiApplication>
#include <QNetworkCookie>
#include <QQuickWebEngineProfile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineCookieStore>
#include <QtWebEngineQuick>

// These registration functions belong to the QML modules and live in the global namespace.
// Declared inside vantorel they would name other functions, and the calls in main would not link.
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_LiveMapCanvas();
void qml_register_types_Vantorel_LiveMapDevices();

namespace vantorel {

namespace {

// Limit for each waitUntil in this class. Starting a web view and loading a page takes real time,
// so a tight limit would make the results depend on the machine's speed.
constexpr int pageTimeoutMs = 30000;

// Both values go in through one arg call, so a percent sign in the key cannot be taken for the
// second placeholder. They land inside QML string literals and must hold no quote or backslash.
// The object names are what harness.find looks for.
QByteArray layerQml(const QString& key, const QString& origin)
{
    return QStringLiteral(R"(
import QtQuick
import Vantorel.LiveMapCanvas
Item {
    MapView { id: map; objectName: "map"; anchors.fill: parent }
    GoogleMapLayer { objectName: "layer"; anchors.fill: parent; map: map; apiKey: "%1"; origin: "%2" }
}
)")
        .arg(key, origin)
        .toUtf8();
}

} // namespace

class GoogleMapPageTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests. The folders, the platform and both origin variables are set
    // before the browser environment starts, so its start already sees the temporary folder and
    // the simulator.
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        StandardDirectories::redirectForTesting(m_root.path());
        m_sim.useAsAppPlatform();
        qputenv("VANTOREL_MAP_SCRIPT_ORIGIN", m_sim.origin().toUtf8());
        qputenv("VANTOREL_MAP_TILE_ORIGIN", m_sim.origin().toUtf8());
        waitForTask(BrowserEnvironment::initialize());
    }

    // Runs while m_root and m_sim still exist, since those members go only with the test object,
    // after qExec has returned.
    void cleanupTestCase() { BrowserEnvironment::shutdown(); }

    // Runs after each data row, a failed one included, so a fault set for one row cannot reach the
    // next.
    void cleanup() { m_sim.control().clearFaults(); }

    void standInMakesTheMapReadyAndThePlatformSessionStaysOut()
    {
        // The shared profile carries a signed-in platform session: a page on it would be that user.
        const testing::SimSession session = testing::signInOverHttp(m_sim, m_sim.accounts().first().username);
        QWebEngineCookieStore* shared = BrowserEnvironment::profile()->cookieStore();
        // The spy is connected before setCookie because the store takes the cookie asynchronously.
        // Without the wait below, the page could load before the cookie exists, and the check that
        // it stays out would prove nothing.
        QSignalSpy added(shared, &QWebEngineCookieStore::cookieAdded);
        QNetworkCookie cookie("sessionid", session.sessionId.toUtf8());
        cookie.setDomain(QStringLiteral("127.0.0.1"));
        cookie.setPath(QStringLiteral("/"));
        cookie.setSecure(true);
        shared->setCookie(cookie, QUrl(m_sim.origin()));
        QVERIFY(testing::waitUntil([&] { return added.count() > 0; }, pageTimeoutMs));

        // The simulator is shared by all tests of the class, so its counters are compared with a
        // value taken before the page loads, not with absolute numbers.
        const int sessionRequests = m_sim.control().requestCount(QStringLiteral("/app-session/"));
        testing::QmlHarness harness(QSize(480, 360));
        QVERIFY(harness.loadInline(layerQml(QStringLiteral("browser-key"), m_sim.origin())));
        auto* layer = qobject_cast<GoogleMapLayer*>(harness.find(QStringLiteral("layer")));
        QVERIFY(layer);
        QSignalSpy ready(layer, &GoogleMapLayer::ready);
        QSignalSpy failed(layer, &GoogleMapLayer::failed);
        // Waiting for either signal ends the wait as soon as the layer fails; the two comparisons
        // below then tell which outcome it was.
        QVERIFY(testing::waitUntil([&] { return ready.count() + failed.count() > 0; }, pageTimeoutMs));
        QCOMPARE(ready.count(), 1);
        QCOMPARE(failed.count(), 0);

        QCOMPARE(m_sim.control().requestCount(QStringLiteral("/app-session/")), sessionRequests + 1);
        const sim::SimRequest probe = m_sim.control().lastRequest(QStringLiteral("/app-session/"));
        // The request's cookie header is the failure message, so a leaked session shows in the
        // test output.
        QVERIFY2(!probe.header("cookie").contains("sessionid"), probe.header("cookie").constData());
        // The script throws when its condition does not hold, which turns a mismatch inside the
        // page into a failed evaluate. The 401 shows the refusal from the page's side, beside the
        // request seen by the simulator.
        QVERIFY(waitForTask(layer->page()->evaluate(
            QStringLiteral("if (window.vantorelStandInSessionStatus !== 401) throw new Error('not refused');"))));
        // The page reaches the app through the two reports only.
        QVERIFY(waitForTask(layer->page()->evaluate(QStringLiteral(
            "if (Object.keys(window.vantorelBridge).join() !== 'callHandler') throw new Error('more');"))));

        // The camera reaches the stand-in's map once the layer is ready.
        auto* map = qobject_cast<MapView*>(harness.find(QStringLiteral("map")));
        // 11.5 has an exact binary form, so both the text search for the sent zoom and the strict
        // comparison in the page can match it.
        map->moveTo(-27.47, 153.02, 11.5);
        QVERIFY(testing::waitUntil(
            [&] { return layer->sentCamera() && layer->sentCamera()->contains(QLatin1String("\"zoom\":11.5")); },
            pageTimeoutMs));
        // The wait above proves only what the layer sent; this asks the page what its map took
        // over.
        QVERIFY(waitForTask(layer->page()->evaluate(
            QStringLiteral("if (window.vantorelStandInMap.camera.zoom !== 11.5) throw new Error('camera');"))));
    }

    void failuresReachTheOwner_data()
    {
        // A scriptStatus of 0 injects no fault, so in the second row the script is served and only
        // the key causes the failure.
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("scriptStatus");
        QTest::newRow("the script answers 404") << QStringLiteral("browser-key") << 404;
        QTest::newRow("the key is refused") << QStringLiteral("invalid-key") << 0;
    }

    void failuresReachTheOwner()
    {
        QFETCH(QString, key);
        QFETCH(int, scriptStatus);
        if (scriptStatus)
            m_sim.control().failEndpoint(QStringLiteral("/maps/api/js"), scriptStatus);
        const int scripts = m_sim.control().requestCount(QStringLiteral("/maps/api/js"));
        const int probes = m_sim.control().requestCount(QStringLiteral("/app-session/"));
        testing::QmlHarness harness(QSize(480, 360));
        QVERIFY(harness.loadInline(layerQml(key, m_sim.origin())));
        auto* layer = qobject_cast<GoogleMapLayer*>(harness.find(QStringLiteral("layer")));
        QVERIFY(layer);
        QSignalSpy ready(layer, &GoogleMapLayer::ready);
        QSignalSpy failed(layer, &GoogleMapLayer::failed);
        QVERIFY(testing::waitUntil([&] { return failed.count() > 0; }, pageTimeoutMs));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(ready.count(), 0);
        // The page asked for the script; only the stand-in that ran asks for the session.
        QCOMPARE(m_sim.control().requestCount(QStringLiteral("/maps/api/js")), scripts + 1);
        // With 404 the script does not run and the probe count stays as it was. With the refused
        // key it runs first, so the count grows by one.
        QCOMPARE(m_sim.control().requestCount(QStringLiteral("/app-session/")), probes + (scriptStatus ? 0 : 1));
    }

    void canvasGoesBackFromGoogle_data()
    {
        QTest::addColumn<int>("scriptStatus");
        QTest::newRow("ready") << 0;
        QTest::newRow("the script fails") << 500;
    }

    void canvasGoesBackFromGoogle()
    {
        QFETCH(int, scriptStatus);
        if (scriptStatus)
            m_sim.control().failEndpoint(QStringLiteral("/maps/api/js"), scriptStatus);
        testing::QmlHarness harness(QSize(480, 360));
        QVERIFY(harness.loadInline(QStringLiteral(R"(
import QtQuick
import Vantorel.LiveMapCanvas
LiveMapCanvas { googleApiKey: "browser-key"; platformOrigin: "%1" }
)")
                                       .arg(m_sim.origin())
                                       .toUtf8()));
        auto* basemap = qobject_cast<MapBasemap*>(harness.root()->property("basemap").value<QObject*>());
        auto* map = qobject_cast<MapView*>(harness.find(QStringLiteral("mapView")));
        QVERIFY(basemap && map);
        const QString cache = m_root.filePath(QStringLiteral("tiles"));
        // The function captures the path by value, so it stays usable after this test's local
        // variables are gone. Tiles are cached in the temporary folder.
        basemap->setCacheRoot([cache] { return std::optional(cache); });
        map->moveTo(-27.47, 153.02, 11.5);
        harness.root()->setProperty("tileToken", sim::mapboxToken(testing::SimulatorFixture::testOptions().seed));
        // No pending tiles alone would also be true before the first request, hence the demand for
        // at least four loaded ones. The failure row uses the same condition again after the
        // fallback.
        const auto tilesIn = [&] { return map->loadedTileCount() >= 4 && map->pendingTileCount() == 0; };
        QVERIFY(testing::waitUntil(tilesIn, pageTimeoutMs));

        // Google: the tiles go, and the map draws over the page with no background of its own.
        basemap->selectProvider(QStringLiteral("google"));
        // Checked without a wait: selectProvider has to drop loaded and pending tiles before it
        // returns. Neither count can be negative, so a sum of 0 means both are empty.
        QCOMPARE(map->loadedTileCount() + map->pendingTileCount(), 0);
        QCOMPARE(map->backgroundColor().alpha(), 0);
        QCOMPARE(basemap->provider(), QStringLiteral("google"));
        QVERIFY(basemap->googleLoading());
        // Loading ends on success and on failure alike, so one wait serves both rows and the
        // branch below checks the outcome.
        QVERIFY(testing::waitUntil([&] { return !basemap->googleLoading(); }, pageTimeoutMs));
        if (!scriptStatus) {
            QCOMPARE(basemap->provider(), QStringLiteral("google"));
            QCOMPARE(map->loadedTileCount(), 0);
            // The stand-in's light road map shows through the map, under the markers.
            MarkerAssets assets;
            // The lists run in parallel, so index n must mean the same van in each. Van 1 lies at
            // -27.49, 153.02, van 3 at the centre's latitude, and van 5 at -27.45, 153.06.
            for (int n = 0; n < 5; ++n) {
                assets.ids.push_back(QString::number(200 + n));
                assets.squares.push_back(MapCamera::mercator(GeoPoint{-27.47 + 0.01 * (n - 2), 153.02 + 0.01 * n}));
                assets.colourKeys.push_back(QStringLiteral("green"));
                assets.labels.push_back(QStringLiteral("Van %1").arg(n + 1));
                assets.headings.push_back(90);
            }
            map->setMarkerAssets(std::move(assets), {});
            QVERIFY(testing::waitUntil(
                [&] {
                    // Polls because the page may paint later than it reports ready. The pixel lies
                    // 4 from the left and 4 up from the bottom, row 356 of a frame 360 high, close
                    // to the corner and away from the markers around the centre.
                    const QImage frame = harness.grab();
                    return !frame.isNull() && QColor(frame.pixel(4, frame.height() - 4)) == QColor(0xF2, 0xEF, 0xE9);
                },
                pageTimeoutMs));
            harness.saveScreenshot(QStringLiteral("map-google-basemap"));
            QVERIFY(basemap->message().isEmpty());
            return;
        }
        // Only the failure row gets here. The basemap must have gone back to mapbox by itself,
        // with a message, an inactive Google layer, an opaque background and freshly loaded tiles.
        QCOMPARE(basemap->provider(), QStringLiteral("mapbox"));
        QCOMPARE(basemap->message(), QStringLiteral("Google Maps could not load. Please try again."));
        QVERIFY(!harness.find(QStringLiteral("googleBasemap"))->property("active").toBool());
        QCOMPARE(map->backgroundColor(), QColor(0xE8, 0xED, 0xF0));
        QVERIFY(testing::waitUntil(tilesIn, pageTimeoutMs));
    }

private:
    // Members are destroyed in reverse order, so the simulator is gone before its neighbour, the
    // folder, is deleted.
    QTemporaryDir m_root;
    testing::SimulatorFixture m_sim;
};

} // namespace vantorel

int main(int argc, char** argv)
{
    // Qt reads this attribute when the application object is created, and Web Engine's initialize
    // also has to run before that, so both calls stand above the constructor.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QtWebEngineQuick::initialize();
    QGuiApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("tst_google_map_page"));
    qml_register_types_Vantorel_Theme();
    qml_register_types_Vantorel_LiveMapCanvas();
    qml_register_types_Vantorel_LiveMapDevices();
    int result = 0;
    {
        // The inner block destroys the test, and with it the simulator, while the application
        // object still exists.
        vantorel::GoogleMapPageTest test;
        result = QTest::qExec(&test, argc, argv);
    }
    return result;
}

#include "tst_google_map_page.moc"
