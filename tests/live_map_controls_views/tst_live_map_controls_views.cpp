/*
 * Loads the live map's QML controls into small inline scenes, hands them C++ state objects, then
 * taps, hovers or holds them and checks what comes back. A test sets inputs on the state, the
 * scene follows by the next frame, and a tap returns as a signal such as actionRequested, which a
 * QSignalSpy records. That is why a waitForFrame usually stands between a state change and the
 * next look at the scene. The day picker's range and busy rules are tested on the sheets state
 * directly, without QML. Type registration runs once before the tests, and the theme override is
 * cleared after each one.
 */
#include "support/qml/colour_contrast.h"
#include "support/qml/qml_harness.h"
#include "support/qml/screen_themes.h"

#include "live_map_controls/screen_launchers_harness.h"

#include "live_map/canvas/map_glass.h"
#include "live_map/controls/map_client_sheets_state.h"
#include "live_map/controls/map_controls_state.h"
#include "live_map/controls/map_saved_views_sheet.h"
#include "live_map/task_runner.h"
#include "prestart/ui/prestart_theme.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

// Declared at global scope, before the namespace opens: the same declarations inside vantorel
// would name different functions and the link would fail.
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_LiveMapCanvas();
void qml_register_types_Vantorel_LiveMapDevices();
void qml_register_types_Vantorel_LiveMapSync();
void qml_register_types_Vantorel_LiveMapControls();
void qml_register_types_Vantorel_Navigation();

namespace vantorel::testing {

namespace {

// The filter count of 2 makes the status badge visible. With syncIndicatorPresent set, the toolbar
// leaves out its own sync indicator, so the tests look for six controls.
MapToolbarInputs connectedFleet()
{
    MapToolbarInputs in;
    in.connected = true;
    in.preparedBootstrap = true;
    in.sidebarHidden = true;
    in.statusFilterCount = 2;
    in.syncIndicatorPresent = true;
    return in;
}

// Switches the capabilities on so that the optional menu entries can be shown and tapped. The
// basemap starts on the Mapbox style dark-v11, which the tests rely on as the choice already made.
MapOptionsInputs everyOption()
{
    MapOptionsInputs in;
    in.googleConfigured = true;
    in.savedViewsEnabled = true;
    in.supportsClientLayers = true;
    in.canManageGeofences = true;
    in.sitesCapable = true;
    in.deliveriesCapable = true;
    in.basemap.chooseMapboxStyle(QStringLiteral("dark-v11"));
    return in;
}

// Builds a scene with one control of the given type on a plain background. The root declares a
// controls property, which the caller fills through loadInline under that same name, and the
// control binds to it. The body is pasted inside the control, so it can hold further bindings
// separated by semicolons.
QByteArray view(const char* type, const char* body = "")
{
    return QByteArray("import QtQuick\nimport Vantorel.LiveMapControls\n"
                      "Rectangle { color: \"#37474F\"\n")
        + type + " { id: view; controls: root.controls; " + body + " }\n" + "property var controls\n id: root }";
}

/// Loads the options menu with every option and opens it.
bool openOptionsMenu(QmlHarness& harness, MapControlsState& controls)
{
    // The options are set before the scene loads, so the menu already has its rows when it opens.
    controls.setOptions(everyOption());
    if (!harness.loadInline(view("MapOptionsMenu", "x: 120; y: 16; headerBottom: 0"),
                            {{"controls", QVariant::fromValue<QObject*>(&controls)}}))
        return false;
    // toggleMenu flips the state, so this opens the menu only if it was closed on entry. The
    // callers pass a freshly made controls object.
    controls.toggleMenu();
    return harness.waitForFrame();
}

// A sheet's content over the dark glass, handed its state as `property`.
QByteArray sheetView(const char* type, const char* property)
{
    // The property name is used three times: declared on the root, set on the sheet, and read from
    // the parent. The key given to loadInline must therefore be the same word, "sheet" for saved
    // views and "sheets" for sites and deliveries.
    return QByteArray("import QtQuick\nimport Vantorel.LiveMapControls\n"
                      "Rectangle { color: \"#263238\"; property var ")
        + property + "\n" + type + " { width: parent.width; " + property + ": parent." + property + " } }";
}

// A control on the screen's dark plate, handed `state` as its `property`.
QByteArray onPlate(const char* type, const char* property, const char* body = "")
{
    // Unlike view(), the root property has the same name for each control, so the sweep test can
    // load any of them with one call. The property argument names the control's own side of the
    // binding, for example "controls: plate.state".
    return QByteArray("import QtQuick\nimport Vantorel.LiveMapControls\n"
                      "Rectangle { id: plate; color: \"#20262D\"; property var state\n")
        + type + " { " + property + ": plate.state; " + body + " } }";
}

// The shown texts in the window (popups included) that read `text`.
QList<QQuickItem*> shownTexts(QQuickItem* item, const QString& text)
{
    // Walks the item tree depth first and collects exact matches, parent before children.
    // isVisible() is the effective visibility, so a text under a hidden parent is not counted. The
    // class is matched by name because QQuickText is not part of Qt's public C++ API.
    QList<QQuickItem*> found;
    if (item->isVisible() && item->inherits("QQuickText") && item->property("text").toString() == text)
        found.append(item);
    for (QQuickItem* child : item->childItems())
        found += shownTexts(child, text);
    return found;
}

} // namespace

} // namespace vantorel::testing

// Lets whole input structs travel as test data columns through addColumn and QFETCH. The macro
// specialises a Qt template and has to stand at global scope, which is why the namespace is closed
// above and opened again below.
Q_DECLARE_METATYPE(vantorel::MapToolbarInputs)
Q_DECLARE_METATYPE(vantorel::MapOptionsInputs)

namespace vantorel::testing {

// Qt Test runs the private slots as tests, apart from the special names and the _data partners.
// Tests that use a harness declare the state objects before it, so that the harness is destroyed
// first and the state outlives the scene bound to it. Keep that order when adding tests.
class MapControlsViewsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test. The inline scenes import these modules by
    // name, so the types must be registered before a scene is loaded.
    void initTestCase()
    {
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_LiveMapCanvas();
        qml_register_types_Vantorel_LiveMapDevices();
        qml_register_types_Vantorel_LiveMapSync();
        qml_register_types_Vantorel_LiveMapControls();
        qml_register_types_Vantorel_Navigation();
    }

    // Runs after each test function and each data row, also when one has failed, so a theme set by
    // sheetSwitchLabelsReadOnTheGlass() does not leak into the next test.
    void cleanup() { platformTheme().set(std::nullopt); }

    // The row name doubles as the control's name, and the test uses it as the key into its table
    // of scenes. A name added here needs a matching entry there, since a lookup that finds nothing
    // yields empty QML.
    void theControlsReadAtEveryWidth_data()
    {
        QTest::addColumn<QString>("control");
        for (const char* control : {"toolbar", "options menu", "legend", "basemap picker", "controls bar",
                                    "layers panel", "shortcuts", "saved views", "sites sheet", "deliveries sheet"})
            QTest::newRow(control) << control;
    }

    // Prepares data for each of the controls, then loads just the one named by the row. The states
    // are filled with mixed content, such as a loading layer, a failed layer and an unlocated
    // stop, so that the sweep meets more than the plain look of a control.
    void theControlsReadAtEveryWidth()
    {
        QFETCH(QString, control);
        MapControlsState controls;
        controls.setToolbar(connectedFleet());
        controls.setOptions(everyOption());
        controls.setControls({.usesSidebar = true, .placeShown = true, .layersPanelOpen = true});
        MapLayerSettings layers;
        layers.directionArrows = true;
        layers.showGeofences = true;
        layers.showSites = true;
        layers.showLegend = true;
        controls.setLegend({LiveMapStatus::active, LiveMapStatus::normal, LiveMapStatus::immobilised}, layers, false);
        // Gives the panel three different rows: geofences available and loading, sites available
        // with an error, and deliveries with a default status.
        controls.setLayersPanel(mapLayersPanelRows(
            layers,
            {{MapClientLayer::geofences, {.available = true, .loading = true}},
             {MapClientLayer::sites, {.available = true, .error = QStringLiteral("Could not load this layer. Try again.")}},
             {MapClientLayer::deliveries, {}}},
            {MapClientLayer::sites}));
        MapClientSheetsState sheets;
        sheets.setSwitches(true, true);
        sheets.setSites({Json::parse(R"({"site_name":"North depot","customer":"Acme Hire","on_hire":3,"lat":-27.4,"lng":153.0})"),
                         Json::parse(R"({"site_name":"Yard 2","on_hire":0,"lat":-27.6,"lng":153.2})")});
        sheets.setDeliveries(
            {MapSheetDeliveryGroup{
                QStringLiteral("Van 4 · morning"),
                QColor("#FF7043"),
                {Json::parse(
                     R"({"seq":1,"label":"Depot","type":"pickup","status":"done","eta":"08:10","lat":-27.4,"lng":153.0})"),
                 Json::parse(R"({"seq":2,"label":"Smith St","type":"drop","status":"pending","located":false})")},
                {{-27.4, 153.0}, {-27.45, 153.05}}}},
            QDate(2026, 3, 9));
        // The store asks for the folder path through a lambda that holds a reference to this
        // object. Declaring the folder first makes it outlive the store; its directory is removed
        // when the test ends.
        QTemporaryDir folder;
        MapViewPreferencesStore store([&folder] { return folder.path(); });
        const MapViewScope account(QUrl(QStringLiteral("https://platform.test")), 42);
        // The view is stored before the sheet loads, so the saved views list has an entry to draw.
        run(store.create(account, QStringLiteral("Brisbane yard"), MapViewPreferences(MapViewPreferencesFields{})));
        // Opening a view would call this callback. Nothing is opened here, so it is a coroutine
        // that finishes at once.
        MapSavedViewsSheetState savedViews(store, account, MapViewPreferences(MapViewPreferencesFields{}),
                                           [](MapViewPreferences) -> QCoro::Task<> { co_return; });
        run(savedViews.loadTask());

        const QHash<QString, QByteArray> qml{
            // White ink on the plates, as the screen hands them.
            {"toolbar", onPlate("MapToolbar", "controls", "anchors.right: parent.right; ink: \"white\"")},
            {"options menu", onPlate("MapOptionsMenu", "controls", "x: 120; y: 16; headerBottom: 0")},
            {"legend", onPlate("MapLegend", "controls", "width: 280; x: 20; y: 12; closeButton: true")},
            {"basemap picker", onPlate("MapBasemapPicker", "controls", "width: 300; x: 10; y: 10")},
            {"controls bar", onPlate("MapControlsBar", "controls", "anchors.centerIn: parent; ink: \"white\"")},
            {"layers panel", onPlate("MapLayersPanel", "controls", "x: 20; y: 12; width: 340; height: implicitHeight")},
            {"shortcuts", onPlate("MapShortcutsDialog", "controls")},
            {"saved views", onPlate("MapSavedViewsSheet", "sheet", "width: Math.min(parent.width, 520)")},
            {"sites sheet", onPlate("MapSitesSheet", "sheets", "width: Math.min(parent.width, 420)")},
            {"deliveries sheet", onPlate("MapDeliveriesSheet", "sheets", "width: Math.min(parent.width, 420)")}};
        // Picks the object behind the scene's state property. "sites sheet" and "deliveries sheet"
        // end in "sheet" and share one state; "saved views" has its own, and the remaining names
        // use the controls state. The casts give the branches the common type that the conditional
        // operator needs.
        QObject* state = control == u"saved views" ? static_cast<QObject*>(&savedViews)
                         : control.endsWith(u"sheet") ? static_cast<QObject*>(&sheets)
                                                      : static_cast<QObject*>(&controls);
        const ScreenThemes themes;
        QVERIFY(themes.ready());
        QmlHarness harness(QSize(1600, 900));
        QVERIFY(harness.loadInline(qml.value(control), {{"state", QVariant::fromValue(state)}}));
        // In the app's theme host, as a map tab holds it in the account's theme.
        QVERIFY(themes.host(harness));
        QVERIFY(harness.waitForFrame());
        // Menu and dialog start closed, so they are opened after the first frame, when the scene
        // exists to show them.
        if (control == u"options menu")
            controls.toggleMenu();
        if (control == u"shortcuts") {
            QObject* dialog = harness.find("map-shortcuts-dialog");
            QVERIFY(dialog && QMetaObject::invokeMethod(dialog, "open"));
            // A popup's opened property turns true once its enter transition has finished, so
            // waiting for it keeps the sweep from looking at a half-shown dialog.
            QVERIFY(QTest::qWaitFor([&] { return dialog->property("opened").toBool(); }));
        }
        QVERIFY(harness.waitForFrame());
        const ScreenCheckRules rules{
            QStringLiteral("map ") + control,
            {},
            // The options button's drop-down arrow lies over its map icon's corner by design; the
            // legend's geofence and site symbols keep the colours they have on the map.
            {QStringLiteral("map-toolbar-drop-arrow"), QStringLiteral("map-legend-icon-geofences"),
             QStringLiteral("map-legend-icon-sites")}};
        // Turns the control's name into part of a file name: "options menu" becomes
        // "options-menu", and the sweep gets "map-controls-options-menu".
        const QString shot = QString(control).replace(u' ', u'-');
        const QStringList found = themes.sweep(harness, rules, QStringLiteral("map-controls-") + shot);
        // The sweep returns its findings as text. Joining them by line puts the whole list in the
        // failure message instead of just the first.
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    void toolbarRunsItsControls()
    {
        MapControlsState controls;
        controls.setToolbar(connectedFleet());
        QmlHarness harness(QSize(420, 64));
        QVERIFY(harness.loadInline(view("MapToolbar", "anchors.right: parent.right"),
                                   {{"controls", QVariant::fromValue<QObject*>(&controls)}}));
        QVERIFY(harness.waitForFrame());
        for (const char* key : {"map-status-filter", "map-type-toggle", "map-search-toggle", "map-saved-views",
                                "map-sync-status", "map-refresh-assets"})
            QVERIFY2(harness.findInWindow(key), key);
        // Visible because the fixture's status filter count is 2.
        QCOMPARE(harness.findInWindow("map-toolbar-badge")->isVisible(), true);
        harness.saveScreenshot(QStringLiteral("map-toolbar"));

        // The spy is attached here and keeps counting to the end of the test. The first entry
        // comes from refresh; the two taps on map-type-toggle change menuOpen and add none, which
        // the last size check confirms along with the disabled button.
        QSignalSpy actions(&controls, &MapControlsState::actionRequested);
        QVERIFY(harness.tap("map-refresh-assets"));
        QCOMPARE(actions.size(), 1);
        QCOMPARE(actions.first().first().toString(), "refresh");
        QVERIFY(harness.tap("map-type-toggle"));
        QVERIFY(controls.menuOpen());
        QVERIFY(harness.tap("map-type-toggle"));
        QVERIFY(!controls.menuOpen());

        // Disabled while the client switches: a tap does nothing.
        MapToolbarInputs switching = connectedFleet();
        switching.switchingClient = true;
        controls.setToolbar(switching);
        QVERIFY(harness.waitForFrame());
        // The tap itself is expected to succeed on a disabled button, so its result proves little.
        // The unchanged count on the next line is the real check.
        QVERIFY(harness.tap("map-search-toggle"));
        QCOMPARE(actions.size(), 1);
    }

    // The toolbar changes while a button is held (a live refresh, the connection coming up): the
    // release still taps the button it pressed.
    void aHeldToolbarButtonTapsThroughAChange_data()
    {
        // Each row is a full set of inputs applied between press and release. The rows differ from
        // the fixture in one field each, so a failure points to the kind of change that broke the
        // press. The held button is map-type-toggle in each case.
        QTest::addColumn<MapToolbarInputs>("during");
        MapToolbarInputs loading = connectedFleet();
        loading.loading = true;
        QTest::newRow("refresh disabled by a load") << loading;
        MapToolbarInputs reconnecting = connectedFleet();
        reconnecting.connected = false;
        QTest::newRow("the connection text changes") << reconnecting;
        MapToolbarInputs badge = connectedFleet();
        badge.statusFilterCount = 5;
        QTest::newRow("the badge changes") << badge;
        MapToolbarInputs noFleetStatus = connectedFleet();
        noFleetStatus.sidebarHidden = false;
        // The status filter comes before the held button in the toolbar's order, so its removal
        // also shifts the held button's place in the list. Matching buttons by index rather than
        // by key would fail here.
        QTest::newRow("a control before it goes") << noFleetStatus;
        MapToolbarInputs satellite = connectedFleet();
        satellite.satellite = true;
        QTest::newRow("its own icon changes") << satellite;
    }

    // Splits a click in two and changes the toolbar in between. If the change rebuilt the buttons,
    // the pressed item would be gone and the release would not count as a tap, so the test checks
    // both the effect and the identity of the item.
    void aHeldToolbarButtonTapsThroughAChange()
    {
        QFETCH(MapToolbarInputs, during);
        MapControlsState controls;
        controls.setToolbar(connectedFleet());
        QmlHarness harness(QSize(420, 64));
        QVERIFY(harness.loadInline(view("MapToolbar", "anchors.right: parent.right"),
                                   {{"controls", QVariant::fromValue<QObject*>(&controls)}}));
        QVERIFY(harness.waitForFrame());
        // A QPointer turns null when its object is destroyed. That makes the second check below a
        // test that the item survived, where a raw pointer would just dangle.
        const QPointer<QQuickItem> toggle = harness.findInWindow("map-type-toggle");
        QVERIFY(toggle);
        const QPoint centre = toggle->mapToScene(QPointF(toggle->width() / 2, toggle->height() / 2)).toPoint();
        QTest::mousePress(harness.window(), Qt::LeftButton, {}, centre);
        controls.setToolbar(during);
        // Lets the change reach the scene before the release. Without it, the release could arrive
        // while the old toolbar is still in place and the test would prove nothing.
        QVERIFY(harness.waitForFrame());
        QTest::mouseRelease(harness.window(), Qt::LeftButton, {}, centre);
        QVERIFY(controls.menuOpen());
        // The button pressed is the one still drawn.
        QVERIFY(toggle);
        // Compares addresses: the item found under the name now must be the one that was pressed,
        // not a new one with the same name.
        QCOMPARE(harness.findInWindow("map-type-toggle"), toggle.data());
    }

    // The menu's entries change while one is held: the release still runs that entry.
    void aHeldMenuEntryRunsThroughAChange_data()
    {
        // entry is the key of the held row, during is what the options become while it is held,
        // and action is the expected signal as a pair of name and argument. Entries without an
        // argument carry an empty string.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<MapOptionsInputs>("during");
        QTest::addColumn<QVariantList>("action");
        MapOptionsInputs locating = everyOption();
        locating.locating = true;
        QTest::newRow("another entry's label changes") << "map-style-dark-v11" << locating
                                                       << QVariantList{"mapboxStyle", "dark-v11"};
        MapOptionsInputs focused = everyOption();
        focused.mapFocused = true;
        QTest::newRow("the held entry's own label changes")
            << "map-focus-menu" << focused << QVariantList{"focusMap", QString()};
        MapOptionsInputs noSheets = everyOption();
        noSheets.sitesCapable = false;
        QTest::newRow("an entry below it goes") << "map-deliveries" << noSheets
                                                << QVariantList{"deliveries", QString()};
        // The menu opens with dark-v11 chosen, and satellite imagery is switched on while the road
        // entry is held. The release must still ask for what that entry stands for, imagery
        // "false", with the value sent as text.
        MapOptionsInputs satellite = everyOption();
        satellite.basemap.chooseImagery(true);
        QTest::newRow("the check marks move") << "map-view-road" << satellite << QVariantList{"imagery", "false"};
    }

    void aHeldMenuEntryRunsThroughAChange()
    {
        QFETCH(QString, entry);
        QFETCH(MapOptionsInputs, during);
        QFETCH(QVariantList, action);
        MapControlsState controls;
        QmlHarness harness(QSize(480, 900));
        QVERIFY(openOptionsMenu(harness, controls));
        // Starts at -1 so that a key missing from the rows stops the test at the check below,
        // rather than scrolling to a wrong row.
        int index = -1;
        for (int i = 0; i < controls.menuRows().size(); ++i)
            if (controls.menuRows().at(i).entryKey == entry)
                index = i;
        QVERIFY(index >= 0);
        // A ListView creates items just for the rows in or near its view, so an entry further down
        // may not exist until the list is scrolled to it. Contain scrolls no further than needed
        // to bring the row fully into view.
        QMetaObject::invokeMethod(harness.findInWindow("map-options-list"), "positionViewAtIndex", Q_ARG(int, index),
                                  Q_ARG(int, 4 /* ListView.Contain */));
        QVERIFY(harness.waitForFrame());
        const QPointer<QQuickItem> held = harness.findInWindow(entry);
        QVERIFY(held);
        QVERIFY(held->isVisible());
        QSignalSpy actions(&controls, &MapControlsState::actionRequested);
        const QPoint centre = held->mapToScene(QPointF(held->width() / 2, held->height() / 2)).toPoint();
        QTest::mousePress(harness.window(), Qt::LeftButton, {}, centre);
        controls.setOptions(during);
        QVERIFY(harness.waitForFrame());
        QTest::mouseRelease(harness.window(), Qt::LeftButton, {}, centre);
        QCOMPARE(actions.size(), 1);
        // The signal's arguments are compared as one list, so name, argument and their number must
        // match.
        QCOMPARE(actions.first(), action);
        // Running an entry also closes the menu. The held item must survive that as well, since
        // the pointer is checked afterwards.
        QVERIFY(!controls.menuOpen());
        QVERIFY(held);
    }

    // The toggle closes an open menu, and a tap outside the menu closes it without reaching what
    // is under it.
    void theToggleClosesTheMenuAndOutsideTapsStop()
    {
        MapControlsState controls;
        controls.setToolbar(connectedFleet());
        controls.setOptions(everyOption());
        QmlHarness harness(QSize(640, 900));
        // The root's TapHandler stands in for the map and counts the taps that get through to it.
        // Toolbar and menu share one controls object, so the toggle in one opens and closes the
        // other.
        QVERIFY(harness.loadInline(
            QByteArray("import QtQuick\nimport Vantorel.LiveMapControls\n"
                       "Rectangle { id: root; color: \"#37474F\"; property var controls; property int mapTaps: 0\n"
                       "TapHandler { onTapped: root.mapTaps++ }\n"
                       "MapToolbar { id: toolbar; anchors.right: parent.right; controls: root.controls }\n"
                       "MapOptionsMenu { controls: root.controls; x: 120; y: 64; headerBottom: 64 } }"),
            {{"controls", QVariant::fromValue<QObject*>(&controls)}}));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.tap("map-type-toggle"));
        QVERIFY(controls.menuOpen());
        // The state says open at once, but the list appears in the scene later. Waiting for it
        // makes sure the second tap on the toggle meets a menu that is really on screen.
        QVERIFY(QTest::qWaitFor([&] { QQuickItem* list = harness.findInWindow("map-options-list");
            return list && list->isVisible(); }));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.tap("map-type-toggle"));
        QVERIFY(!controls.menuOpen());
        QVERIFY(harness.waitForFrame());

        QVERIFY(harness.tap("map-type-toggle"));
        QVERIFY(controls.menuOpen());
        QVERIFY(harness.waitForFrame());
        // Read here rather than assumed to be zero, so the result does not depend on whether the
        // earlier taps on the toggle also reached the root.
        const int mapTaps = harness.root()->property("mapTaps").toInt();
        // The point is left of the menu, which starts at x 120, and near the bottom of the 900
        // pixel window, away from the toolbar. The click closes the menu and must leave the count
        // as it was.
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(40, 860));
        QVERIFY(!controls.menuOpen());
        QCOMPARE(harness.root()->property("mapTaps").toInt(), mapTaps);
        // With the menu closed the map has its taps again.
        QVERIFY(harness.waitForFrame());
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(40, 860));
        // The same click at the same point now raises the count by one. This shows that the
        // earlier click was stopped by the open menu and not by a bad position.
        QCOMPARE(harness.root()->property("mapTaps").toInt(), mapTaps + 1);
    }

    void optionsMenuClosesAndHandsOverTheEntry()
    {
        MapControlsState controls;
        // The window is much taller than in the held entry test, and the entries are looked up
        // here without scrolling the list first.
        QmlHarness harness(QSize(480, 1200));
        QVERIFY(openOptionsMenu(harness, controls));
        QQuickItem* dark = harness.findInWindow("map-style-dark-v11");
        QVERIFY(dark);
        QVERIFY(harness.findInWindow("map-customer-sites"));
        QCOMPARE(harness.findInWindow("map-options-list")->width(), 280.0);
        harness.saveScreenshot(QStringLiteral("map-options-menu"));

        QSignalSpy actions(&controls, &MapControlsState::actionRequested);
        QVERIFY(harness.tap("map-provider-google"));
        QCOMPARE(actions.size(), 1);
        QCOMPARE(actions.first(), QVariantList({"provider", "google"}));
        QVERIFY(!controls.menuOpen());
        QVERIFY(harness.waitForFrame());

        // A disabled entry does nothing and leaves the menu open.
        MapOptionsInputs noGoogle = everyOption();
        noGoogle.googleConfigured = false;
        controls.setOptions(noGoogle);
        controls.toggleMenu();
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.tap("map-provider-google"));
        QCOMPARE(actions.size(), 1);
        QVERIFY(controls.menuOpen());
    }

    void legendShowsStatusesAndOverlays()
    {
        MapControlsState controls;
        MapLayerSettings layers;
        layers.directionArrows = true;
        layers.showGeofences = true;
        // The statuses and the layer settings go in together: the legend covers the listed
        // statuses as well as the overlays that are switched on, here arrows and geofences.
        controls.setLegend({LiveMapStatus::active, LiveMapStatus::normal, LiveMapStatus::immobilised}, layers, false);
        QmlHarness harness(QSize(320, 320));
        QVERIFY(harness.loadInline(view("MapLegend", "width: 280; x: 20; y: 12; closeButton: true"),
                                   {{"controls", QVariant::fromValue<QObject*>(&controls)}}));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findInWindow("map-legend-close")->isVisible());
        harness.saveScreenshot(QStringLiteral("map-legend"));
    }

    void basemapPickerAppliesChips()
    {
        MapControlsState controls;
        controls.setOptions(everyOption());
        QmlHarness harness(QSize(320, 120));
        QVERIFY(harness.loadInline(view("MapBasemapPicker", "width: 300; x: 10; y: 10"),
                                   {{"controls", QVariant::fromValue<QObject*>(&controls)}}));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findInWindow("map-layers-provider-google"));
        harness.saveScreenshot(QStringLiteral("map-basemap-picker"));
        // The chip tapped next is the one everyOption() has already chosen. A chip that reacted to
        // changes alone would leave this spy empty.
        QSignalSpy actions(&controls, &MapControlsState::actionRequested);
        // Already selected, the chip still applies its choice.
        QVERIFY(harness.tap("map-layers-style-dark-v11"));
        QCOMPARE(actions.size(), 1);
        QCOMPARE(actions.first(), QVariantList({"mapboxStyle", "dark-v11"}));
    }

    void controlsBarShowsItsButtons()
    {
        MapControlsState controls;
        controls.setControls({.usesSidebar = true, .placeShown = true, .layersPanelOpen = true});
        QmlHarness harness(QSize(560, 64));
        QVERIFY(harness.loadInline(view("MapControlsBar", "anchors.centerIn: parent"),
                                   {{"controls", QVariant::fromValue<QObject*>(&controls)}}));
        QVERIFY(harness.waitForFrame());
        QSignalSpy actions(&controls, &MapControlsState::actionRequested);
        QVERIFY(harness.tap("map-zoom-in"));
        QVERIFY(harness.tap("map-fit-all"));
        // One action for each tap, in the order of the taps. The entries are read by position, so
        // another action slipping in between would also fail the test.
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions.at(0).first().toString(), "zoomIn");
        QCOMPARE(actions.at(1).first().toString(), "fitAll");
        harness.saveScreenshot(QStringLiteral("map-controls"));
    }

    // Columns: the scene, whether the location search is running, the name of the item to hover
    // and the expected tooltip. The locating flag matters for the busy button, whose tooltip tells
    // of the search. The connection dot is a disabled control, so its row also checks that
    // disabled buttons still show a tooltip.
    void tooltipsShowPlainText_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<bool>("locating");
        QTest::addColumn<QString>("hovered");
        QTest::addColumn<QString>("tooltip");
        const QByteArray toolbar = view("MapToolbar", "anchors.right: parent.right");
        const QByteArray bar = view("MapControlsBar", "anchors.centerIn: parent");
        QTest::newRow("toolbar button") << toolbar << false << "map-refresh-assets" << "Refresh assets";
        QTest::newRow("connection dot") << toolbar << false << "map-sync-status" << "Live";
        QTest::newRow("controls bar button") << bar << false << "map-zoom-in" << "Zoom in";
        QTest::newRow("text button") << bar << false << "map-fit-all" << "Fit visible assets";
        QTest::newRow("busy button") << bar << true << "map-my-location" << "Finding your location…";
        // Builds a button directly with tags and an entity in its tooltip, and expects the same
        // characters back. The unused controls property is declared because the test sets it on
        // each scene it loads.
        QTest::newRow("markup stays text")
            << QByteArray("import QtQuick\nimport Vantorel.LiveMapControls\nRectangle { color: \"#37474F\"\n"
                          "property var controls\nMapToolbarButton { objectName: \"markup\"; x: 40; y: 40; "
                          "tooltip: \"<b>Depot</b> &amp; <i>yard</i>\" } }")
            << false << "markup" << "<b>Depot</b> &amp; <i>yard</i>";
    }

    // The style's own tooltip guesses the format, so a name with markup in it would be drawn as markup.
    void tooltipsShowPlainText()
    {
        QFETCH(QByteArray, qml);
        QFETCH(bool, locating);
        QFETCH(QString, hovered);
        QFETCH(QString, tooltip);
        MapControlsState controls;
        controls.setToolbar(connectedFleet());
        controls.setControls({.usesSidebar = true, .locating = locating});
        QmlHarness harness(QSize(560, 160));
        QVERIFY(harness.loadInline(qml, {{"controls", QVariant::fromValue<QObject*>(&controls)}}));
        QVERIFY(harness.waitForFrame());
        QQuickItem* item = harness.findInWindow(hovered);
        QVERIFY(item);
        // Makes sure the text is not already on screen, for example as a button's caption.
        // Otherwise the count after hovering could be met without a tooltip.
        QVERIFY(shownTexts(harness.window()->contentItem(), tooltip).isEmpty());
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseMove(harness.window(), centre.toPoint());
        // Tooltips appear after a delay, so this polls until the text is shown or the time limit
        // passes. Exactly one match is wanted; two would mean the tooltip is drawn twice.
        QTRY_COMPARE(shownTexts(harness.window()->contentItem(), tooltip).size(), 1);
        QQuickItem* text = shownTexts(harness.window()->contentItem(), tooltip).first();
        QCOMPARE(text->property("textFormat").toInt(), 0); // Text.PlainText
    }

    void savedViewsSheetSavesAndOpens()
    {
        QTemporaryDir folder;
        MapViewPreferencesStore store([&folder] { return folder.path(); });
        const MapViewScope account(QUrl(QStringLiteral("https://platform.test")), 42);
        // These preferences differ from the blank ones given to the sheet, and the search holds
        // markup. When the view is opened later, this text shows that the stored view was applied
        // and that its characters came through unchanged.
        MapViewPreferencesFields fields;
        fields.provider = QStringLiteral("google");
        fields.satellite = true;
        fields.search = QStringLiteral("<b>crane</b>");
        run(store.create(account, QStringLiteral("Brisbane <i>yard</i>"), MapViewPreferences(fields)));
        // The callback below appends to this list by reference, so the list must be declared
        // before the sheet and outlive it.
        QList<MapViewPreferences> applied;
        MapSavedViewsSheetState sheet(store, account, MapViewPreferences(MapViewPreferencesFields{}),
                                      [&applied](MapViewPreferences view) -> QCoro::Task<> {
                                          applied.append(view);
                                          co_return;
                                      });
        run(sheet.loadTask());
        QmlHarness harness(QSize(420, 560));
        QVERIFY(harness.loadInline(sheetView("MapSavedViewsSheet", "sheet"),
                                   {{"sheet", QVariant::fromValue<QObject*>(&sheet)}}));
        QVERIFY(harness.waitForFrame());
        QObject* field = harness.find("map-view-name");
        QVERIFY(field);
        field->setProperty("text", QStringLiteral("Sydney fleet"));
        // Setting text from code does not emit textEdited, which a field sends for edits by the
        // user. Emitting it by hand is what carries the typed name into the sheet, as the next
        // line checks.
        QVERIFY(QMetaObject::invokeMethod(field, "textEdited"));
        QCOMPARE(sheet.name(), "Sydney fleet");
        QVERIFY(harness.tap("map-view-save"));
        // Saving finishes later, so the test waits for the second view, next to the one stored at
        // the start, and for the sheet to stop being busy before it goes on.
        QVERIFY(waitUntil([&] { return sheet.views().size() == 2 && !sheet.busy(); }));
        QVERIFY(harness.waitForFrame());
        // A successful save empties the name field, ready for the next view.
        QCOMPARE(field->property("text").toString(), QString());
        // The store gives out the ids, so the test reads the id from the first view and builds the
        // item names from it. The first view is the one created before the sheet, as its search
        // text shows at the end.
        const QString firstId = sheet.views().first().toMap().value("id").toString();
        QQuickItem* card = harness.findInWindow("map-saved-view-" + firstId);
        QVERIFY(card);
        harness.saveScreenshot(QStringLiteral("map-saved-views-sheet"));

        QSignalSpy finished(&sheet, &MapSavedViewsSheetState::finished);
        QVERIFY(harness.tap("map-saved-view-open-" + firstId));
        // finished tells that the sheet is done with the opened view. By then the callback has run
        // once, which the size of applied confirms.
        QVERIFY(waitUntil([&] { return finished.size() == 1; }));
        QCOMPARE(applied.size(), 1);
        QCOMPARE(applied.first().fields().search, "<b>crane</b>");
    }

    // A saved view's Rename and Delete open their dialogs over the sheet, naming the view as
    // it was written.
    void savedViewDialogsOpenFromTheirButtons_data()
    {
        // button is a name prefix to which the test adds the view's id. texts lists strings that
        // must each be shown in the dialog as complete texts, so the view's name has to appear
        // with its tags visible and not as italics.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("rename") << "map-saved-view-rename-" << "map-rename-view-dialog"
                                << QStringList{"Rename map view", "Brisbane <i>yard</i>", "Save"};
        QTest::newRow("delete") << "map-saved-view-delete-" << "map-delete-view-dialog"
                                << QStringList{"Delete saved map view?", "Delete \u201CBrisbane <i>yard</i>\u201D?"};
    }

    void savedViewDialogsOpenFromTheirButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, dialog);
        QFETCH(QStringList, texts);
        QTemporaryDir folder;
        MapViewPreferencesStore store([&folder] { return folder.path(); });
        const MapViewScope account(QUrl(QStringLiteral("https://platform.test")), 42);
        run(store.create(account, QStringLiteral("Brisbane <i>yard</i>"), MapViewPreferences(MapViewPreferencesFields{})));
        MapSavedViewsSheetState sheet(store, account, MapViewPreferences(MapViewPreferencesFields{}),
                                      [](MapViewPreferences) -> QCoro::Task<> { co_return; });
        run(sheet.loadTask());
        QmlHarness harness(QSize(520, 560));
        QVERIFY(harness.loadInline(sheetView("MapSavedViewsSheet", "sheet"),
                                   {{"sheet", QVariant::fromValue<QObject*>(&sheet)}}));
        QVERIFY(harness.waitForFrame());
        // The store holds one view, so the first id is the one to act on.
        QVERIFY(harness.tap(button + sheet.views().first().toMap().value("id").toString()));
        QObject* opened = harness.openedPopup(dialog);
        QVERIFY(opened);
        const QStringList shown = QmlHarness::shownTexts(opened);
        for (const QString& text : texts)
            QVERIFY2(shown.contains(text), qPrintable(shown.join(u'|')));
        // Closes the dialog without confirming. The view must still be in the list afterwards, so
        // opening Delete alone removes nothing.
        QVERIFY(harness.closePopup(opened));
        QCOMPARE(sheet.views().size(), 1);
    }

    void sitesSheetFitsLocatedSites()
    {
        MapClientSheetsState sheets;
        sheets.setSwitches(true, false);
        sheets.setSites(
            {Json::parse(
                 R"({"site_name":"North depot","customer":"Acme <b>Hire</b>","on_hire":3,"lat":-27.4,"lng":153.0})"),
             Json::parse(R"({"site_name":"Yard 2","on_hire":0,"lat":-27.6,"lng":153.2})")});
        QmlHarness harness(QSize(380, 260));
        QVERIFY(harness.loadInline(sheetView("MapSitesSheet", "sheets"),
                                   {{"sheets", QVariant::fromValue<QObject*>(&sheets)}}));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("map-sites-sheet"));
        QSignalSpy fits(&sheets, &MapClientSheetsState::fitRequested);
        QSignalSpy switched(&sheets, &MapClientSheetsState::layerSwitched);
        // Site items are numbered from zero, so map-site-1 is the second site, Yard 2. The fit
        // request must carry its one point, latitude first: -27.6, 153.2.
        QVERIFY(harness.tap("map-site-1"));
        QCOMPARE(fits.size(), 1);
        QCOMPARE(fits.first().first().value<QList<GeoPoint>>(), QList<GeoPoint>({{-27.6, 153.2}}));
        QVERIFY(harness.tap("map-sites-switch"));
        QCOMPARE(switched.size(), 1);
        // The sites switch was set on at the start, so tapping it asks for the opposite: the
        // signal names the layer and carries false.
        QCOMPARE(switched.first(), QVariantList({"sites", false}));
    }

    // The sheets lie on the map's dark glass in either app theme; their switch labels must read
    // on it, full or reduced.
    void sheetSwitchLabelsReadOnTheGlass_data()
    {
        // Crosses both sheets with both themes, four rows in all. addRow formats the theme into
        // the row name, so a failure shows which pairing it was.
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("theme");
        for (const char* theme : {"light", "dark"}) {
            QTest::addRow("sites, %s theme", theme) << "MapSitesSheet" << "map-sites-switch-label" << theme;
            QTest::addRow("deliveries, %s theme", theme)
                << "MapDeliveriesSheet" << "map-deliveries-switch-label" << theme;
        }
    }

    void sheetSwitchLabelsReadOnTheGlass()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, label);
        QFETCH(QString, theme);
        // The theme is set before the scene loads so that the label takes its colour from it.
        // cleanup() clears the override afterwards.
        platformTheme().set(theme == QLatin1String("light") ? VNTheme::light : VNTheme::dark);
        MapClientSheetsState sheets;
        sheets.setSwitches(true, true);
        QmlHarness harness(QSize(380, 300));
        // The temporary byte array behind constData() lives until the end of this whole call, and
        // sheetView() copies the name into its own text, so no pointer to it is kept.
        QVERIFY(harness.loadInline(sheetView(sheet.toLatin1().constData(), "sheets"),
                                   {{"sheets", QVariant::fromValue<QObject*>(&sheets)}}));
        QVERIFY(harness.waitForFrame());
        QObject* text = harness.find(label);
        QVERIFY(text);
        QVERIFY(!text->property("text").toString().isEmpty());
        const QColor ink = text->property("color").value<QColor>();
        for (const bool reduced : {false, true}) {
            QColor glass = mapGlassLook(true, reduced).fill;
            // The glass colour is made opaque because the contrast is taken between two solid
            // colours. The label's ink must reach a ratio of 4.5 against both the normal and the
            // reduced glass.
            glass.setAlpha(255);
            QVERIFY2(contrast(ink, glass) >= 4.5, qPrintable(ink.name() + QStringLiteral(" on ") + glass.name()));
        }
    }

    void deliveriesSheetListsRoutesAndStops()
    {
        MapClientSheetsState sheets;
        sheets.setSwitches(false, true);
        // A route with two stops and two line points. The second stop is marked as not located, so
        // it has no place to go to, while the route as a whole still has.
        MapSheetDeliveryGroup route{
            QStringLiteral("Van 4 · morning"),
            QColor("#FF7043"),
            {Json::parse(
                 R"({"seq":1,"label":"Depot","type":"pickup","status":"done","eta":"08:10","lat":-27.4,"lng":153.0})"),
             Json::parse(R"({"seq":2,"label":"Smith St","type":"drop","status":"pending","located":false})")},
            {{-27.4, 153.0}, {-27.45, 153.05}}};
        // Has a name and a colour but neither stops nor points, the case of a group that can't be
        // fitted.
        MapSheetDeliveryGroup unrouted{QStringLiteral("Ute 2"), QColor("#42A5F5"), {}, {}};
        sheets.setDeliveries({route, unrouted}, QDate(2026, 3, 7));
        QmlHarness harness(QSize(380, 460));
        QVERIFY(harness.loadInline(sheetView("MapDeliveriesSheet", "sheets"),
                                   {{"sheets", QVariant::fromValue<QObject*>(&sheets)}}));
        QVERIFY(harness.waitForFrame());
        QCOMPARE(harness.find("map-deliveries-day")->property("text").toString(), "2026-03-07");
        harness.saveScreenshot(QStringLiteral("map-deliveries-sheet"));
        QSignalSpy fits(&sheets, &MapClientSheetsState::fitRequested);
        // The unlocated stop and the route without points do nothing.
        QVERIFY(harness.tap("map-delivery-stop-0-1"));
        QVERIFY(harness.tap("map-delivery-fit-1"));
        QCOMPARE(fits.size(), 0);
        QVERIFY(harness.tap("map-delivery-fit-0"));
        QVERIFY(harness.tap("map-delivery-stop-0-0"));
        QCOMPARE(fits.size(), 2);
        // Fitting the route sends both of its line points, while tapping the Depot stop sends that
        // one point.
        QCOMPARE(fits.at(0).first().value<QList<GeoPoint>>().size(), 2);
        QCOMPARE(fits.at(1).first().value<QList<GeoPoint>>(), QList<GeoPoint>({{-27.4, 153.0}}));

        // The calendar button opens the picker on the shown day's month; a tapped day is chosen.
        QSignalSpy days(&sheets, &MapClientSheetsState::dayChosen);
        QVERIFY(harness.tap("map-deliveries-date"));
        QVERIFY(sheets.pickerOpen());
        QVERIFY(harness.waitForFrame());
        QCOMPARE(harness.find("map-day-picker-title")->property("text").toString(), "March 2026");
        harness.saveScreenshot(QStringLiteral("map-deliveries-day-picker"));
        // The name holds year, month and day without leading zeros, so 9 March 2026 is 2026-3-9.
        // Choosing a day also closes the picker.
        QVERIFY(harness.tap("map-day-2026-3-9"));
        QCOMPARE(days.size(), 1);
        QCOMPARE(days.first().first().toDate(), QDate(2026, 3, 9));
        QVERIFY(!sheets.pickerOpen());
    }

    // offset is the number of months to move from the day's month, and shown is the first of the
    // month expected after it. From 31 December 2026, one step gives 1 January 2027. At either end
    // of the range the month stays put, and the flag for that direction is false.
    void thePickerStaysWithinItsDays_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QDate>("shown");
        QTest::addColumn<bool>("earlier");
        QTest::addColumn<bool>("later");
        QTest::newRow("a month back") << QDate(2026, 3, 7) << -1 << QDate(2026, 2, 1) << true << true;
        QTest::newRow("across the year") << QDate(2026, 12, 31) << 1 << QDate(2027, 1, 1) << true << true;
        QTest::newRow("not before January 2020") << QDate(2020, 1, 15) << -1 << QDate(2020, 1, 1) << false << true;
        QTest::newRow("not after January 2100") << QDate(2100, 1, 1) << 1 << QDate(2100, 1, 1) << true << false;
    }

    void thePickerStaysWithinItsDays()
    {
        QFETCH(QDate, day);
        QFETCH(int, offset);
        MapClientSheetsState sheets;
        sheets.setDeliveries({}, day);
        sheets.openPicker();
        sheets.showMonth(offset);
        // QTEST compares the value with the column of that name in the current row, which saves
        // fetching the expected values first.
        QTEST(sheets.pickerMonth(), "shown");
        QTEST(sheets.earlierMonth(), "earlier");
        QTEST(sheets.laterMonth(), "later");
        // The range does not depend on the month being shown: 1 January 2020 is the first day
        // offered, and 2 January 2100 is already outside.
        QVERIFY(sheets.dayOffered(QDate(2020, 1, 1)));
        QVERIFY(!sheets.dayOffered(QDate(2019, 12, 31)));
        QVERIFY(!sheets.dayOffered(QDate(2100, 1, 2)));
    }

    void aBusySheetOpensNoPicker()
    {
        MapClientSheetsState sheets;
        sheets.setDeliveries({}, QDate(2026, 3, 7));
        sheets.setProgress(true, std::nullopt);
        // Ignored while the sheet is busy. The request is not kept for later either: once the work
        // ends, openPicker has to be called again.
        sheets.openPicker();
        QVERIFY(!sheets.pickerOpen());
        sheets.setProgress(false, std::nullopt);
        sheets.openPicker();
        // The picker holds a month as its first day, so 7 March becomes 1 March.
        QCOMPARE(sheets.pickerMonth(), QDate(2026, 3, 1));
        sheets.closePicker();
        QVERIFY(!sheets.pickerOpen());
    }

    void aChosenDayStaysInThePickersRange()
    {
        MapClientSheetsState sheets;
        QSignalSpy days(&sheets, &MapClientSheetsState::dayChosen);
        // A day before the range is moved to its first day, not dropped: 1 June 2019 is sent as 1
        // January 2020. The day in 2026 passes unchanged, and the third choice is ignored because
        // the sheet is busy by then, so three calls give two signals.
        sheets.chooseDay(QDate(2019, 6, 1));
        sheets.chooseDay(QDate(2026, 3, 8));
        sheets.setProgress(true, std::nullopt);
        sheets.chooseDay(QDate(2026, 3, 9));
        QCOMPARE(days.size(), 2);
        QCOMPARE(days.at(0).first().toDate(), QDate(2020, 1, 1));
        QCOMPARE(days.at(1).first().toDate(), QDate(2026, 3, 8));
    }

    void layersPanelShowsLoadsAndFailures()
    {
        MapControlsState controls;
        controls.setOptions(everyOption());
        MapLayerSettings layers;
        layers.showGeofences = true;
        layers.showSites = true;
        layers.showLegend = true;
        controls.setLegend({LiveMapStatus::active, LiveMapStatus::normal}, layers, false);
        // Kept in a variable because the rows are built twice from the same statuses; the second
        // time the settings and the last argument differ.
        const QHash<MapClientLayer, MapLayerStatus> statuses{
            {MapClientLayer::geofences, {.available = true, .loading = true}},
            {MapClientLayer::sites, {.available = true, .error = QStringLiteral("Could not load this layer. Try again.")}},
            {MapClientLayer::deliveries, {}}};
        controls.setLayersPanel(mapLayersPanelRows(layers, statuses, {MapClientLayer::sites}));
        QmlHarness harness(QSize(380, 900));
        QVERIFY(harness.loadInline(view("MapLayersPanel", "x: 20; y: 12; width: 340; height: implicitHeight"),
                                   {{"controls", QVariant::fromValue<QObject*>(&controls)}}));
        QVERIFY(harness.waitForFrame());
        for (const char* key : {"map-layers-close", "map-layers-scroll", "map-layer-geofences-loading",
                                "map-layer-sites-error", "map-layer-sites-retry", "map-layers-colour-legend"})
            QVERIFY2(harness.findInWindow(key) && harness.findInWindow(key)->isVisible(), key);
        // Deliveries has a default status, which does not mark the layer as available, so its
        // switch is disabled.
        QVERIFY(!harness.findInWindow("map-layer-deliveries")->isEnabled());
        QCOMPARE(harness.findInWindow("map-layers-panel")->width(), 340.0);
        harness.saveScreenshot(QStringLiteral("map-layers"));

        QSignalSpy actions(&controls, &MapControlsState::actionRequested);
        QVERIFY(harness.tap("map-layer-sites-retry"));
        QVERIFY(harness.tap("map-layer-labels"));
        QVERIFY(harness.tap("map-layers-close"));
        // A disabled switch does nothing.
        QVERIFY(harness.tap("map-layer-deliveries"));
        // Four taps give three actions, since the disabled switch adds none. The labels switch
        // asks for layerOff because that layer is on in the default settings; this test does not
        // set it.
        QCOMPARE(actions.size(), 3);
        QCOMPARE(actions.at(0), QVariantList({"layerRetry", "sites"}));
        QCOMPARE(actions.at(1), QVariantList({"layerOff", "labels"}));
        QCOMPARE(actions.at(2).first().toString(), "layersClose");

        // The legend goes with its switch.
        layers.showLegend = false;
        controls.setLegend({LiveMapStatus::active}, layers, false);
        // The statuses still hold the sites error, but the set in the last argument is now empty,
        // and with it the retry button goes. Both items stay in the scene and are hidden, so the
        // checks ask for visibility rather than for a missing item.
        controls.setLayersPanel(mapLayersPanelRows(layers, statuses, {}));
        QVERIFY(harness.waitForFrame());
        QVERIFY(!harness.findInWindow("map-layers-colour-legend")->isVisible());
        QVERIFY(!harness.findInWindow("map-layer-sites-retry")->isVisible());
    }

    void shortcutsDialog()
    {
        MapControlsState controls;
        QmlHarness harness(QSize(480, 520));
        QVERIFY(harness.loadInline(view("MapShortcutsDialog", ""),
                                   {{"controls", QVariant::fromValue<QObject*>(&controls)}}));
        QObject* dialog = harness.find("map-shortcuts-dialog");
        QVERIFY(dialog);
        QVERIFY(QMetaObject::invokeMethod(dialog, "open"));
        QVERIFY(harness.waitForFrame());
        // Waits for the opening transition to finish before the screenshot and the tap on the
        // close button.
        QVERIFY(QTest::qWaitFor([&] { return dialog->property("opened").toBool(); }));
        harness.saveScreenshot(QStringLiteral("map-shortcuts-dialog"));
        QVERIFY(harness.tap("map-shortcuts-close"));
        // The dialog stays visible during its closing transition, so the check has to wait and
        // can't follow the tap directly.
        QVERIFY(QTest::qWaitFor([&] { return !dialog->property("visible").toBool(); }));
    }

    void theControlsSheetsOpenOverTheMap()
    {
        // Brings the controls, their sheets and the screen together, so this test covers the path
        // from an activated entry to the sheet and on to the map screen.
        SheetsHarness s;
        QmlHarness harness(QSize(480, 640));
        QVERIFY(harness.loadInline(QByteArray("import QtQuick\nimport Vantorel.LiveMapControls\n"
                                              "Rectangle { id: root; color: \"#37474F\"; property var controls\n"
                                              "MapControlSheets { anchors.fill: parent; controls: root.controls } }"),
                                   {{"controls", QVariant::fromValue<QObject*>(&s.controls)}}));
        QVERIFY(harness.waitForFrame());
        QVERIFY(!harness.findInWindow("liveMapClientSheet")->isVisible());

        s.controls.state()->activate(QStringLiteral("sites"));
        // The sites arrive after the sheet has opened. The test waits for the second site's item
        // and for the sheet to stop being busy, so the tap does not fall into the load.
        QVERIFY(waitUntil([&] { return harness.findInWindow("map-site-1") != nullptr && !s.sheets().busy(); }));
        QVERIFY(harness.waitForFrame());
        QSignalSpy fits(s.h.screen.get(), &LiveMapScreenState::fitRequested);
        QVERIFY(harness.tap("map-site-1"));
        QCOMPARE(fits.size(), 1);
        QVERIFY(harness.waitForFrame());
        // Choosing a site sends the fit to the screen and closes the sheet, which leaves the map
        // in view.
        QVERIFY(!harness.findInWindow("liveMapClientSheet")->isVisible());

        s.controls.state()->activate(QStringLiteral("savedViews"));
        // The saved views state does not have to exist right after the activation, so the pointer
        // is tested before loaded() is asked.
        QVERIFY(waitUntil([&] { return s.controls.savedViewsSheet() && s.controls.savedViewsSheet()->loaded(); }));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findInWindow("map-view-save"));
        QVERIFY(harness.tap("map-saved-views-close"));
        // Closing drops the state object, not just the view of it. The test waits for the pointer
        // to become null before it checks that the sheet is hidden.
        QVERIFY(waitUntil([&] { return !s.controls.savedViewsSheet(); }));
        QVERIFY(harness.waitForFrame());
        QVERIFY(!harness.findInWindow("liveMapSavedViewsSheet")->isVisible());
    }
};

} // namespace vantorel::testing

// The scenes open windows, so a QGuiApplication must exist before the tests run. qExec returns
// zero when no test failed, and that value becomes the exit code.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    vantorel::testing::MapControlsViewsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_live_map_controls_views.moc"
