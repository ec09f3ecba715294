/*
 * Exercises the canvas as a whole: the QML LiveMapCanvas with its map view, shortcuts, context
 * menu and basemap, along with the C++ functions that choose shortcuts, map styles and addresses.
 * initTestCase registers the QML modules, starts one simulator for the class and points the tile
 * origin at it, which has to happen before a test loads QML or tiles. Each QML test builds its own
 * harness, drives it through events, properties or direct calls, and reads the outcome from
 * properties and signals. Results that arrive later are awaited with waitUntil, the QTRY macros or
 * settlePostedWork.
 */
#include "canvas_tests.h"

#include "live_map/task_runner.h"
#include "support/core/fake_clock.h"
#include "support/qml/qml_harness.h"
#include "support/saved_setting.h"
#include "support/settle_posted_work.h"
#include "support/sim/simulator_fixture.h"

#include "live_map/canvas/map_basemap.h"
#include "live_map/canvas/map_shortcuts.h"
#include "live_map/canvas/map_view.h"
#include "sim/routes.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Registration functions of the QML modules, declared by hand here. They must stay outside
// namespace vantorel, or the declarations would name other functions and fail to link.
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_LiveMapCanvas();
void qml_register_types_Vantorel_LiveMapDevices();

// Makes MapShortcut usable as a column in shortcuts; it has to stand at global scope.
Q_DECLARE_METATYPE(vantorel::MapShortcut)

namespace vantorel {

namespace {

// Builds the conditions from words in one string, so a row names only what differs from an active
// map with nothing else going on; "selected text" sets two flags. The words are found as
// substrings, so a new word must not contain an old one: "context" would also set textFocused.
MapShortcutConditions conditionsOf(const QString& flags)
{
    MapShortcutConditions conditions;
    conditions.active = !flags.contains(QLatin1String("inactive"));
    conditions.textFocused = flags.contains(QLatin1String("text"));
    conditions.clientSwitching = flags.contains(QLatin1String("switching"));
    conditions.assetsLoading = flags.contains(QLatin1String("loading"));
    conditions.selectedAssetExists = flags.contains(QLatin1String("selected"));
    return conditions;
}

} // namespace

class CanvasAssemblyTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testing::SimulatorFixture> m_sim;
    // Holds the value from before this class until cleanupTestCase puts it back.
    testing::SavedSetting m_tileOrigin;
    // Shared by the tests that load tiles. The directory is removed together with this object.
    std::unique_ptr<QTemporaryDir> m_cache;

private slots:
    void initTestCase()
    {
        // The types must be registered before the first harness loads QML that imports them.
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_LiveMapCanvas();
        qml_register_types_Vantorel_LiveMapDevices();
        m_sim = std::make_unique<testing::SimulatorFixture>();
        m_sim->useAsAppPlatform();
        m_cache = std::make_unique<QTemporaryDir>();
        // Saved before the variable is overwritten. In the other order cleanupTestCase would
        // restore the simulator's address.
        m_tileOrigin = testing::SavedSetting("VANTOREL_MAP_TILE_ORIGIN");
        qputenv("VANTOREL_MAP_TILE_ORIGIN", m_sim->origin().toUtf8());
    }

    // Back to the run's own setting, so the classes after this one reach no real map host.
    void cleanupTestCase() { m_tileOrigin.restore(); }

    void shortcuts_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<MapShortcut>("expected");
        // Kept as int to match the column type; shortcuts turns them back into flags. This none
        // means no modifier, while MapShortcut::none means no action.
        const int none = Qt::NoModifier;
        const int ctrl = Qt::ControlModifier;
        const int shift = Qt::ShiftModifier;
        const int keypad = Qt::KeypadModifier;
        QTest::newRow("Ctrl+F") << int(Qt::Key_F) << ctrl << "" << MapShortcut::openSearch;
        // Ctrl+F, Ctrl+R and Esc work while the person is typing. Plain keys such as F, + and ? do
        // not, or they would act on the map in the middle of a word.
        QTest::newRow("Ctrl+F in a text field") << int(Qt::Key_F) << ctrl << "text" << MapShortcut::openSearch;
        QTest::newRow("Ctrl+F while switching") << int(Qt::Key_F) << ctrl << "switching" << MapShortcut::none;
        QTest::newRow("Ctrl+R") << int(Qt::Key_R) << ctrl << "text" << MapShortcut::refresh;
        QTest::newRow("Ctrl+R while loading") << int(Qt::Key_R) << ctrl << "loading" << MapShortcut::none;
        QTest::newRow("Esc in a text field") << int(Qt::Key_Escape) << none << "text" << MapShortcut::back;
        QTest::newRow("F") << int(Qt::Key_F) << none << "" << MapShortcut::fitAll;
        QTest::newRow("F in a text field") << int(Qt::Key_F) << none << "text" << MapShortcut::none;
        // A letter must come with exactly its own modifiers: Shift+F is not F, and Ctrl+Shift+F is
        // not Ctrl+F.
        QTest::newRow("Shift+F") << int(Qt::Key_F) << shift << "" << MapShortcut::none;
        QTest::newRow("Ctrl+Shift+F") << int(Qt::Key_F) << (ctrl | shift) << "" << MapShortcut::none;
        QTest::newRow("L") << int(Qt::Key_L) << none << "" << MapShortcut::toggleLayers;
        QTest::newRow("L while loading") << int(Qt::Key_L) << none << "loading" << MapShortcut::none;
        QTest::newRow("M") << int(Qt::Key_M) << none << "" << MapShortcut::measurement;
        QTest::newRow("M while switching") << int(Qt::Key_M) << none << "switching" << MapShortcut::none;
        QTest::newRow("=") << int(Qt::Key_Equal) << none << "" << MapShortcut::zoomIn;
        // Shift+= arrives as Key_Plus with Shift held, and the keypad signs carry KeypadModifier,
        // so neither modifier may block zooming. Ctrl does block it, as the Ctrl+- row shows.
        QTest::newRow("Shift+=") << int(Qt::Key_Plus) << shift << "" << MapShortcut::zoomIn;
        QTest::newRow("keypad +") << int(Qt::Key_Plus) << keypad << "" << MapShortcut::zoomIn;
        QTest::newRow("+ in a text field") << int(Qt::Key_Plus) << shift << "text" << MapShortcut::none;
        QTest::newRow("-") << int(Qt::Key_Minus) << none << "" << MapShortcut::zoomOut;
        QTest::newRow("keypad -") << int(Qt::Key_Minus) << keypad << "" << MapShortcut::zoomOut;
        QTest::newRow("Ctrl+-") << int(Qt::Key_Minus) << ctrl << "" << MapShortcut::none;
        // The brackets step from the selected asset to its neighbour, so without a selection they
        // do nothing.
        QTest::newRow("[") << int(Qt::Key_BracketLeft) << none << "selected" << MapShortcut::previousAsset;
        QTest::newRow("] with no selection") << int(Qt::Key_BracketRight) << none << "" << MapShortcut::none;
        QTest::newRow("]") << int(Qt::Key_BracketRight) << none << "selected" << MapShortcut::nextAsset;
        QTest::newRow("[ in a text field") << int(Qt::Key_BracketLeft) << none << "selected text" << MapShortcut::none;
        // Shift is accepted here, unlike for the letters, because many keyboards need it to type
        // the question mark.
        QTest::newRow("?") << int(Qt::Key_Question) << shift << "" << MapShortcut::shortcutsDialog;
        QTest::newRow("? in a text field") << int(Qt::Key_Question) << shift << "text" << MapShortcut::none;
        QTest::newRow("/ alone") << int(Qt::Key_Slash) << none << "" << MapShortcut::none;
        // Ctrl+F works even in a text field, so the inactive map is the only thing left that can
        // stop it.
        QTest::newRow("inactive") << int(Qt::Key_F) << ctrl << "inactive" << MapShortcut::none;
    }

    void shortcuts()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, flags);
        QFETCH(MapShortcut, expected);
        QCOMPARE(mapShortcutFor(key, Qt::KeyboardModifiers(modifiers), conditionsOf(flags)), expected);
    }

    void zoomKeysStopAtTheLimitsAndCountAsThePerson_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("key");
        QTest::newRow("+ at 19") << 19.0 << int(Qt::Key_Equal);
        QTest::newRow("- at 1") << 1.0 << int(Qt::Key_Minus);
    }

    // The key is pressed at the end of the zoom range: the zoom has to stay where it is, and
    // movedByPerson has to be sent all the same.
    void zoomKeysStopAtTheLimitsAndCountAsThePerson()
    {
        QFETCH(double, zoom);
        QFETCH(int, key);
        testing::QmlHarness harness(QSize(600, 400));
        QVERIFY(harness.loadInline(R"(
import QtQuick
import Vantorel.LiveMapCanvas
LiveMapCanvas {
    shortcuts.active: true
    Rectangle { objectName: "field"; width: 100; height: 20; TextInput { objectName: "input"; anchors.fill: parent } }
}
)"));
        auto* canvas = qobject_cast<QQuickItem*>(harness.root());
        auto* map = qobject_cast<MapView*>(harness.find(QStringLiteral("mapView")));
        QVERIFY(canvas && map);
        QVERIFY(map->mapReady());
        QCOMPARE(map->zoom(), 4.0); // the opening camera
        // Moved before the spy exists, so that only the key press can be counted.
        map->moveTo(-27.47, 153.02, zoom);
        // The canvas is held as a plain QQuickItem, which has no member called movedByPerson, so
        // the signal is looked up by its text.
        QSignalSpy moved(canvas, SIGNAL(movedByPerson()));
        // Key events go to the item with active focus, so the map needs it before the press.
        map->forceActiveFocus();
        QTest::keyClick(harness.window(), Qt::Key(key));
        QCOMPARE(map->zoom(), zoom);
        QCOMPARE(moved.count(), 1);

        // Typing into a field is not a map action.
        auto* input = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("input")));
        QVERIFY(input);
        input->forceActiveFocus();
        QSignalSpy fit(canvas->property("shortcuts").value<QObject*>(), SIGNAL(fitAll()));
        auto* shortcuts = qobject_cast<MapShortcuts*>(canvas->property("shortcuts").value<QObject*>());
        QVERIFY(shortcuts);
        // Called directly so that the answer can be read: false means the key was not taken.
        // Between this call and the next only the focus changes.
        QVERIFY(!shortcuts->handle(Qt::Key_F, Qt::NoModifier));
        map->forceActiveFocus();
        QVERIFY(shortcuts->handle(Qt::Key_F, Qt::NoModifier));
        // One signal after two calls, so the refused F sent none.
        QCOMPARE(fit.count(), 1);
    }

    // A secondary click opens the screen's menu for the point under the pointer; it closes with
    // the row's value, or "" when dismissed; a refused menu shows nothing.
    void theContextMenuAtThePointer()
    {
        testing::QmlHarness harness(QSize(600, 400));
        // The screen supplies the menu through contextMenuFor: an object with the point and its
        // rows opens it, an empty object refuses. The refuse property lets the test switch between
        // the two.
        QVERIFY(harness.loadInline(R"(
import QtQuick
import Vantorel.LiveMapCanvas
LiveMapCanvas {
    property bool refuse: false
    contextMenuFor: (latitude, longitude) => refuse ? ({}) : ({latitude: latitude, longitude: longitude, items: [
        {text: "-27.000000, 153.000000", icon: "", value: "", enabled: false},
        {text: "Copy coordinates", icon: "content_copy", value: "copy", enabled: true}]})
}
)"));
        auto* canvas = qobject_cast<QQuickItem*>(harness.root());
        auto* map = qobject_cast<MapView*>(harness.find(QStringLiteral("mapView")));
        QVERIFY(canvas && map);
        map->moveTo(-27.47, 153.02, 12);
        QObject* menu = canvas->property("contextMenu").value<QObject*>();
        QVERIFY(menu);
        // The spy finds the signal by this text, so the parameter types must match those of the
        // signal. With a mismatch it would record nothing.
        QSignalSpy closed(canvas, SIGNAL(contextMenuClosed(QVariant, QString)));
        const QPoint at(200, 150);
        QTest::mouseClick(harness.window(), Qt::RightButton, {}, at);
        QTRY_VERIFY(menu->property("opened").toBool());
        // The rows are searched for in the whole window, not through find as the map view is. The
        // row with the value copy carries that value in its object name, and the disabled first
        // row, whose value is empty, is named coordinates.
        QQuickItem* copy = harness.findInWindow(QStringLiteral("mapContextMenu-copy"));
        QQuickItem* coordinates = harness.findInWindow(QStringLiteral("mapContextMenu-coordinates"));
        QVERIFY(copy && coordinates);
        QVERIFY(!coordinates->isEnabled());
        QCOMPARE(copy->height(), 48.0);
        // The menu sits at the pointer, the coordinates first.
        QVERIFY(harness.waitForFrame());
        const QPointF first = coordinates->mapToScene(QPointF(0, 0));
        const QPointF second = copy->mapToScene(QPointF(0, 0));
        // The first row may be off the pointer by less than a pixel, but the second must follow
        // exactly one row height, 48, below it.
        QVERIFY2(std::abs(first.x() - at.x()) < 1 && std::abs(first.y() - at.y()) < 1 && second.y() == first.y() + 48,
                 qPrintable(QString("%1, %2; %3").arg(first.x()).arg(first.y()).arg(second.y())));
        // 24 pixels down is the middle of the 48-pixel row.
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, copy->mapToScene(QPointF(20, 24)).toPoint());
        QTRY_COMPARE(closed.size(), 1);
        QCOMPARE(closed.first().at(1).toString(), QStringLiteral("copy"));
        const QVariantMap chosen = closed.first().at(0).toMap();
        const QVariantMap point = map->unproject(at);
        // The reported point belongs to the right click at (200, 150), not to the later click on
        // the row.
        QCOMPARE(chosen.value("latitude").toDouble(), point.value("latitude").toDouble());

        QTest::mouseClick(harness.window(), Qt::RightButton, {}, at);
        QTRY_VERIFY(menu->property("opened").toBool());
        QTest::keyClick(harness.window(), Qt::Key_Escape);
        QTRY_COMPARE(closed.size(), 2);
        QCOMPARE(closed.last().at(1).toString(), QString());

        canvas->setProperty("refuse", true);
        QTest::mouseClick(harness.window(), Qt::RightButton, {}, at);
        // A refused menu gives no event to wait for. The posted work is run first, so that a menu
        // opening late would still be seen.
        testing::settlePostedWork();
        QVERIFY(!menu->property("visible").toBool());
        // A menu that never opened sends no closing signal either, so the count stays at the two
        // earlier ones.
        QCOMPARE(closed.size(), 2);
    }

    void mapboxStyleAndAddress_data()
    {
        QTest::addColumn<bool>("satellite");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("style");
        QTest::newRow("satellite wins over a chosen style")
            << true << "outdoors-v12" << false << "satellite-streets-v12";
        // Satellite comes first, then the chosen style, then the theme: the dark theme is on in
        // this row and the chosen style still wins.
        QTest::newRow("the chosen style") << false << "outdoors-v12" << true << "outdoors-v12";
        QTest::newRow("dark theme") << false << "" << true << "dark-v11";
        QTest::newRow("light theme") << false << "" << false << "streets-v12";
    }

    void mapboxStyleAndAddress()
    {
        QFETCH(bool, satellite);
        QFETCH(QString, chosen);
        QFETCH(bool, dark);
        QFETCH(QString, style);
        QCOMPARE(mapboxStyleFor(satellite, chosen, dark), style);
        // The path and query of the given address are dropped. The token is percent-encoded, + to
        // %2B and / to %2F, because a bare + in a query can be read as a space. {z}, {x} and {y}
        // stay as placeholders.
        QCOMPARE(mapboxTileTemplate(QUrl(QStringLiteral("https://tiles.test/ignored?x=1")), style,
                                    QStringLiteral("pk.a+b/c")),
                 QStringLiteral("https://tiles.test/styles/v1/mapbox/") + style
                     + QStringLiteral("/tiles/512/{z}/{x}/{y}?access_token=pk.a%2Bb%2Fc"));
    }

    // Place and address searches go to the map service setting when it is an https address,
    // else to the tile service.
    void theMapServiceFollowsItsSettingElseTheTiles_data()
    {
        QTest::addColumn<QByteArray>("setting");
        QTest::addColumn<QString>("origin"); // empty for the tile service's
        QTest::newRow("its own host") << QByteArray("https://search.test:8443") << "https://search.test:8443";
        QTest::newRow("blanks around it") << QByteArray("  https://search.test ") << "https://search.test";
        QTest::newRow("not https") << QByteArray("http://search.test") << "";
        QTest::newRow("no host") << QByteArray("https://") << "";
        // A null array stands for a variable that is not set at all.
        QTest::newRow("not set") << QByteArray() << "";
    }

    void theMapServiceFollowsItsSettingElseTheTiles()
    {
        QFETCH(QByteArray, setting);
        QFETCH(QString, origin);
        const testing::SavedSetting before("VANTOREL_MAP_SERVICE_ORIGIN");
        // Tests for null and not for empty, because removing a variable differs from setting it to
        // an empty value.
        if (setting.isNull())
            qunsetenv("VANTOREL_MAP_SERVICE_ORIGIN");
        else
            qputenv("VANTOREL_MAP_SERVICE_ORIGIN", setting);
        // Read while the setting is in place but compared only after the restore: a failing
        // QCOMPARE returns at once and would otherwise leave the variable changed for the tests
        // that follow.
        const QUrl service = mapServiceOrigin();
        before.restore();
        // An empty column expects the tile service, whose origin initTestCase pointed at the
        // simulator.
        QCOMPARE(service, origin.isEmpty() ? QUrl(m_sim->origin()) : QUrl(origin));
    }

    void providerChoiceAndTheGoogleFallback()
    {
        FakeClock clock;
        MapBasemap basemap;
        // With the fake clock the life of a message is driven by advance alone, so the test does
        // not have to wait in real time.
        basemap.setClock(clock);
        QSignalSpy messages(&basemap, &MapBasemap::messageChanged);

        // Apple never, Google not without a key: Mapbox, and the person is told.
        basemap.selectProvider(QStringLiteral("apple"));
        QCOMPARE(basemap.provider(), QStringLiteral("mapbox"));
        QCOMPARE(basemap.message(), QStringLiteral("That map provider is unavailable here. Using Mapbox."));
        basemap.selectProvider(QStringLiteral("google"));
        QCOMPARE(basemap.provider(), QStringLiteral("mapbox"));

        basemap.setGoogleApiKey(QStringLiteral("browser-key"));
        basemap.selectProvider(QStringLiteral("google"));
        QCOMPARE(basemap.provider(), QStringLiteral("google"));
        QVERIFY(basemap.googleShown());
        // Choosing Google shows it at once, but it counts as loading until googleReady is called.
        QVERIFY(basemap.googleLoading());
        basemap.googleReady();
        QVERIFY(!basemap.googleLoading());

        // A failure counts even after the page was ready: the provider goes back to Mapbox and the
        // person is told.
        basemap.googleFailed();
        QCOMPARE(basemap.provider(), QStringLiteral("mapbox"));
        QVERIFY(!basemap.googleShown());
        QCOMPARE(basemap.message(), QStringLiteral("Google Maps could not load. Please try again."));
        // 3999 ms leave the message standing and one more, 4000 in all, clears it, which pins the
        // limit from both sides. The posted work has to run after each step before the message is
        // read.
        clock.advance(std::chrono::milliseconds(3999));
        testing::settlePostedWork();
        QCOMPARE(basemap.message(), QStringLiteral("Google Maps could not load. Please try again."));
        clock.advance(std::chrono::milliseconds(1));
        testing::settlePostedWork();
        QVERIFY(basemap.message().isEmpty());

        // A late failure of a Google page that is no longer shown changes nothing.
        const int told = messages.count();
        basemap.googleFailed();
        QCOMPARE(basemap.provider(), QStringLiteral("mapbox"));
        QCOMPARE(messages.count(), told);
    }

    void basemapByProvider()
    {
        testing::QmlHarness harness(QSize(600, 400));
        QVERIFY(harness.loadInline(R"(
import QtQuick
import Vantorel.LiveMapCanvas
LiveMapCanvas {}
)"));
        auto* canvas = harness.root();
        auto* map = qobject_cast<MapView*>(harness.find(QStringLiteral("mapView")));
        auto* basemap = qobject_cast<MapBasemap*>(canvas->property("basemap").value<QObject*>());
        QVERIFY(map && basemap);
        const QString root = m_cache->path();
        // The path is captured by value, so the function does not depend on the local variable
        // when it is called later.
        basemap->setCacheRoot([root] { return std::optional(root); });
        QCOMPARE(map->backgroundColor(), QColor(0xE8, 0xED, 0xF0));
        canvas->setProperty("darkTheme", true);
        QCOMPARE(map->backgroundColor(), QColor(0x23, 0x23, 0x23));

        // No token yet (no bootstrap): no tiles are asked for.
        map->moveTo(-27.47, 153.02, 11.5);
        QCOMPARE(map->pendingTileCount() + map->loadedTileCount(), 0);

        canvas->setProperty("platformOrigin", QUrl(m_sim->origin()));
        // Made from the simulator's own seed, so it is a token the simulator accepts; the next
        // test uses one that it refuses.
        canvas->setProperty("tileToken", sim::mapboxToken(testing::SimulatorFixture::testOptions().seed));
        QCOMPARE(basemap->style(), QStringLiteral("dark-v11"));
        // No pending tiles would also be true before the first request, as the check above shows,
        // so the number of loaded tiles is part of the condition.
        QVERIFY(testing::waitUntil([&] { return map->loadedTileCount() >= 4 && map->pendingTileCount() == 0; }, 20000));
        QVERIFY(!basemap->tileFailureShown());

        // Satellite imagery: another style, the tiles load again.
        canvas->setProperty("satellite", true);
        // The dark theme is still on, and satellite wins over it.
        QCOMPARE(basemap->style(), QStringLiteral("satellite-streets-v12"));
        QVERIFY(testing::waitUntil([&] { return map->loadedTileCount() >= 4 && map->pendingTileCount() == 0; }, 20000));
        QVERIFY(!basemap->tileFailureShown());
    }

    void aFailedTileShowsOneNotice()
    {
        testing::QmlHarness harness(QSize(600, 400));
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.LiveMapCanvas\nLiveMapCanvas {}\n"));
        auto* canvas = harness.root();
        auto* map = qobject_cast<MapView*>(harness.find(QStringLiteral("mapView")));
        auto* basemap = qobject_cast<MapBasemap*>(canvas->property("basemap").value<QObject*>());
        QVERIFY(map && basemap);
        const QString root = m_cache->path();
        // The directory is shared with the test above, which loaded dark and satellite tiles. This
        // canvas keeps the light theme and so uses another style.
        basemap->setCacheRoot([root] { return std::optional(root); });
        // Set up before the token, so that the first change of the flag is counted too.
        QSignalSpy notices(basemap, &MapBasemap::tileFailureShownChanged);
        map->moveTo(-27.47, 153.02, 11.5);
        canvas->setProperty("platformOrigin", QUrl(m_sim->origin()));
        canvas->setProperty("tileToken", QStringLiteral("a-wrong-token"));
        QVERIFY(testing::waitUntil([&] { return basemap->tileFailureShown(); }, 20000));
        // Waiting only for the first failure would end the count too early. The same view loaded
        // at least four tiles in the test above, yet the flag may change only once here.
        QVERIFY(testing::waitUntil([&] { return map->pendingTileCount() == 0; }, 20000));
        testing::settlePostedWork();
        QCOMPARE(notices.count(), 1);
        basemap->refresh();
        // Read straight after refresh, with no wait in between: the call itself has to take the
        // notice down.
        QVERIFY(!basemap->tileFailureShown());
    }
};

std::unique_ptr<QObject> makeCanvasAssemblyTest()
{
    return std::make_unique<CanvasAssemblyTest>();
}

} // namespace vantorel

#include "test_canvas_assembly.moc"
