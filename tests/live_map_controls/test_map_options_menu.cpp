/*
 * Checks the map's options menu as a list of entries, along with the basemap choice that decides
 * which of them are ticked. A test sets up MapOptionsInputs, has mapOptionsEntries build the list
 * and reads it back through the helpers: labels for order, checkedLabels for ticks and entry for a
 * single item. The basemap tests change a MapBasemapChoice through its own methods and assign it
 * to the inputs again before each build, since the menu sees only what the inputs hold. The last
 * test covers the size of the menu and the height of its entries.
 */
#include "live_map/controls/map_options_menu.h"

#include <QTest>

#include <memory>

using namespace vantorel;

namespace {

// Gives the first entry with that label, or null when there is none, which the tests for hidden
// entries rely on. The result points into the list passed in, so it can be used only while that
// list exists.
const MapMenuEntry* entry(const QList<MapMenuEntry>& entries, const QString& label)
{
    for (const MapMenuEntry& e : entries)
        if (e.label == label)
            return &e;
    return nullptr;
}

// Separators are shown as a dash, so the comparison covers where the groups divide as well as the
// order of the entries.
QStringList labels(const QList<MapMenuEntry>& entries)
{
    QStringList out;
    for (const MapMenuEntry& e : entries)
        out.append(e.kind == MapMenuEntryKind::separator ? QStringLiteral("—") : e.label);
    return out;
}

// Counts only entries of kind choice. The density in force does not show up here, although its
// icon is a check.
QStringList checkedLabels(const QList<MapMenuEntry>& entries)
{
    QStringList out;
    for (const MapMenuEntry& e : entries)
        if (e.kind == MapMenuEntryKind::choice && e.checked)
            out.append(e.label);
    return out;
}

} // namespace

class MapOptionsMenuTest : public QObject
{
    Q_OBJECT

private slots:
    void fullMenuInOrder()
    {
        // Switches on the inputs that enable or add entries. allClients keeps its default, as
        // setting it would hide Geofences.
        MapOptionsInputs in;
        in.googleConfigured = true;
        in.savedViewsEnabled = true;
        in.supportsClientLayers = true;
        in.canManageGeofences = true;
        in.deliveriesCapable = true;
        in.sitesCapable = true;
        const QStringList expected{"Map provider",
                                   "Apple Maps",
                                   "Mapbox",
                                   "Google Maps",
                                   "—",
                                   "Map view",
                                   "Map",
                                   "Satellite",
                                   "Road · light",
                                   "Road · dark",
                                   "Topographic",
                                   "—",
                                   "Map tools",
                                   "Select assets in a circle",
                                   "Map layers",
                                   "Measure distance or area",
                                   "Saved map views",
                                   "Find my location",
                                   "Go to address or coordinates",
                                   "Rules-based watchlist",
                                   "—",
                                   "Workspace",
                                   "Compact controls",
                                   "Comfortable controls",
                                   "Map first",
                                   "Fleet desk",
                                   "Asset inspection",
                                   "Snap panels to map edges",
                                   "Focus map",
                                   "Reset panel layout",
                                   "Street View",
                                   "Toggle full screen",
                                   "Keep display awake",
                                   "—",
                                   "Geofences",
                                   "Draw geofence",
                                   "Geofence notifications",
                                   "Delivery routes",
                                   "Customers & sites",
                                   "—",
                                   "Keyboard shortcuts",
                                   "Map attribution"};
        const QList<MapMenuEntry> entries = mapOptionsEntries(in);
        QCOMPARE(labels(entries), expected);
        // A failed QCOMPARE leaves the test function, so from here on these labels are known to
        // exist and entry() cannot return null.
        QCOMPARE(entry(entries, "Map provider")->kind, MapMenuEntryKind::heading);
        QCOMPARE(entry(entries, "Mapbox")->key, "map-provider-mapbox");
        // Keys are built from fixed identifiers such as the style, density or layout name and not
        // from the visible label, so the wording can change without changing a key.
        QCOMPARE(entry(entries, "Road · dark")->key, "map-style-dark-v11");
        QCOMPARE(entry(entries, "Comfortable controls")->key, "map-density-comfortable");
        QCOMPARE(entry(entries, "Asset inspection")->key, "map-layout-assetInspection");
        QCOMPARE(entry(entries, "Customers & sites")->key, "map-customer-sites");
    }

    void providerEntriesEnabled_data()
    {
        QTest::addColumn<bool>("googleKey");
        QTest::addColumn<bool>("googleEnabled");
        // The entry for Google stays in the menu without a key and is merely disabled, unlike the
        // layer picker, which drops its chip. Apple Maps is disabled in both rows and Mapbox
        // enabled in both.
        QTest::newRow("without a Google key Google is present but disabled") << false << false;
        QTest::newRow("with a key") << true << true;
    }

    void providerEntriesEnabled()
    {
        QFETCH(bool, googleKey);
        QFETCH(bool, googleEnabled);
        MapOptionsInputs in;
        in.googleConfigured = googleKey;
        const QList<MapMenuEntry> entries = mapOptionsEntries(in);
        QVERIFY(!entry(entries, "Apple Maps")->enabled);
        QVERIFY(entry(entries, "Mapbox")->enabled);
        QCOMPARE(entry(entries, "Google Maps")->enabled, googleEnabled);
    }

    void basemapSequence()
    {
        // Satellite clears a style; Map afterwards gives the default road style with none checked.
        MapBasemapChoice basemap;
        basemap.chooseMapboxStyle("dark-v11");
        MapOptionsInputs in;
        in.basemap = basemap;
        // Two ticks are expected, one for the provider and one for the view; a named style takes
        // the tick away from "Map".
        QCOMPARE(checkedLabels(mapOptionsEntries(in)), QStringList({"Mapbox", "Road · dark"}));
        basemap.chooseImagery(true);
        QVERIFY(!basemap.mapboxStyle);
        in.basemap = basemap;
        QCOMPARE(checkedLabels(mapOptionsEntries(in)), QStringList({"Mapbox", "Satellite"}));
        // Turning imagery off does not bring the dark style back, because turning it on had
        // already cleared mapboxStyle.
        basemap.chooseImagery(false);
        in.basemap = basemap;
        QCOMPARE(checkedLabels(mapOptionsEntries(in)), QStringList({"Mapbox", "Map"}));
    }

    void providerChoice()
    {
        MapBasemapChoice basemap;
        // Set so that the next step can show that choosing the current provider changes nothing,
        // not even this flag.
        basemap.tileFailureShown = true;
        const MapBasemapChoice before = basemap;
        // Returns false when the provider is already the current one. The whole object is then
        // compared with the copy, so an unexpected change to a field covered by its equality is
        // caught.
        QVERIFY(!basemap.chooseProvider(MapProvider::mapbox));
        QCOMPARE(basemap, before);

        // A real change returns true, starts the loading state for Google, clears the tile failure
        // and remembers the provider that was left.
        QVERIFY(basemap.chooseProvider(MapProvider::google));
        QVERIFY(basemap.googleLoading);
        QVERIFY(!basemap.tileFailureShown);
        QCOMPARE(basemap.previousProvider, MapProvider::mapbox);
        QCOMPARE(basemap.provider, MapProvider::google);

        // Written straight to the field to put Google and satellite in force together before a
        // style is chosen.
        basemap.satellite = true;
        // Styles belong to Mapbox, so choosing one while on Google also switches the provider
        // back, ends the loading state and turns satellite off. The style then holds the tick and
        // the plain road view does not.
        basemap.chooseMapboxStyle("outdoors-v12");
        QCOMPARE(basemap.provider, MapProvider::mapbox);
        QVERIFY(!basemap.googleLoading);
        QVERIFY(!basemap.satellite);
        QVERIFY(basemap.styleChecked("outdoors-v12"));
        QVERIFY(!basemap.roadChecked());
    }

    void styleCheckedOnlyOnMapbox()
    {
        MapBasemapChoice basemap;
        basemap.chooseMapboxStyle("streets-v12");
        // The style was chosen before the switch, so this shows that its tick depends on the
        // current provider too. The menu then ticks Google Maps alone, with neither a style nor
        // "Map" beside it.
        basemap.chooseProvider(MapProvider::google);
        QVERIFY(!basemap.styleChecked("streets-v12"));
        MapOptionsInputs in;
        in.basemap = basemap;
        QCOMPARE(checkedLabels(mapOptionsEntries(in)), QStringList({"Google Maps"}));
    }

    void narrowLayoutHasNoWorkspaceGroup()
    {
        MapOptionsInputs in;
        // Without a sidebar there are no panels to arrange, so the workspace entries are absent
        // instead of disabled. "Street View" follows them in the full menu but has to remain.
        in.usesSidebar = false;
        const QList<MapMenuEntry> entries = mapOptionsEntries(in);
        // The same literal serves as the label to look up and as the failure message, so a failing
        // run names the entry that should have been hidden.
        for (const char* label : {"Workspace", "Compact controls", "Map first", "Snap panels to map edges", "Focus map",
                                  "Reset panel layout"})
            QVERIFY2(!entry(entries, label), label);
        QVERIFY(entry(entries, "Street View"));
    }

    void clientLayerEntries_data()
    {
        QTest::addColumn<bool>("supports");
        QTest::addColumn<bool>("allClients");
        QTest::addColumn<bool>("manage");
        QTest::addColumn<bool>("deliveries");
        QTest::addColumn<bool>("sites");
        QTest::addColumn<QStringList>("shown");
        // supportsClientLayers gates the whole set: in the last row deliveries and sites are
        // allowed, yet nothing is shown. allClients removes Geofences but leaves routes and sites,
        // and drawing and notifications go with the right to manage geofences.
        QTest::newRow("a client's fleet with every capability")
            << true << false << true << true << true
            << QStringList{"Geofences", "Draw geofence", "Geofence notifications", "Delivery routes",
                           "Customers & sites"};
        QTest::newRow("all clients hides Geofences")
            << true << true << false << true << true << QStringList{"Delivery routes", "Customers & sites"};
        QTest::newRow("no geofence_manage") << true << false << false << false << false << QStringList{"Geofences"};
        QTest::newRow("no client layers") << false << false << false << true << true << QStringList{};
    }

    void clientLayerEntries()
    {
        QFETCH(bool, supports);
        QFETCH(bool, allClients);
        QFETCH(bool, manage);
        QFETCH(bool, deliveries);
        QFETCH(bool, sites);
        QFETCH(QStringList, shown);
        MapOptionsInputs in;
        in.supportsClientLayers = supports;
        in.allClients = allClients;
        in.canManageGeofences = manage;
        in.deliveriesCapable = deliveries;
        in.sitesCapable = sites;
        QStringList present;
        // Walks the labels in the order the table uses, so this checks which entries are present
        // and not where they stand; fullMenuInOrder() covers the order.
        for (const char* label :
             {"Geofences", "Draw geofence", "Geofence notifications", "Delivery routes", "Customers & sites"})
            if (entry(mapOptionsEntries(in), label))
                present.append(label);
        QCOMPARE(present, shown);
    }

    void entriesByState_data()
    {
        // An empty state means default inputs: saved views not enabled and compact density in
        // force.
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("icon");
        // Some states change the label as well as the icon: "Find my location" becomes "Finding
        // your location…", and "Focus map" becomes "Restore panels". The lookup therefore uses the
        // label expected in that state.
        QTest::newRow("finding location") << "locating"
                                          << "Finding your location…" << false << "my_location";
        QTest::newRow("keep awake on") << "keepAwake"
                                       << "Keep display awake" << true << "check_box";
        // Busy is set without keepAwake, so the box is shown unticked and the entry is disabled
        // for the moment.
        QTest::newRow("keep awake busy") << "keepAwakeBusy"
                                         << "Keep display awake" << false << "check_box_outline_blank";
        QTest::newRow("map focused") << "mapFocused"
                                     << "Restore panels" << true << "dashboard";
        QTest::newRow("edge snapping on") << "snapping"
                                          << "Snap panels to map edges" << true << "check_box";
        // The entry is kept in the menu while saved views are unavailable, only disabled.
        QTest::newRow("saved views not ready") << ""
                                               << "Saved map views" << false << "bookmarks";
        QTest::newRow("density in force") << ""
                                          << "Compact controls" << true << "check";
        QTest::newRow("other density") << ""
                                       << "Comfortable controls" << true << "density_small";
    }

    void entriesByState()
    {
        QFETCH(QString, state);
        QFETCH(QString, label);
        QFETCH(bool, enabled);
        QFETCH(QString, icon);
        MapOptionsInputs in;
        // At most one of these comparisons is true in a row, so each state is tested alone against
        // otherwise default inputs.
        in.locating = state == "locating";
        in.keepAwake = state == "keepAwake";
        in.keepAwakeBusy = state == "keepAwakeBusy";
        in.mapFocused = state == "mapFocused";
        in.edgeSnapping = state == "snapping";
        const MapMenuEntry* e = entry(mapOptionsEntries(in), label);
        QVERIFY(e);
        QCOMPARE(e->enabled, enabled);
        QCOMPARE(e->icon, icon);
    }

    void menuSize_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("safe");
        QTest::addColumn<double>("header");
        QTest::addColumn<double>("menuWidth");
        QTest::addColumn<double>("maxHeight");
        // The width is the screen width less 32, capped at 280: 1200 - 32 = 1168 gives 280, while
        // 300 - 32 = 268 stays as it is.
        QTest::newRow("wide screen caps the width at 280") << 1200.0 << 800.0 << 0.0 << 120.0 << 280.0 << 648.0;
        QTest::newRow("narrow screen: width minus 32") << 300.0 << 800.0 << 20.0 << 40.0 << 268.0 << 668.0;
        // Below a header of 100 on a screen 200 high only 100 is left, yet the menu keeps a
        // maximum height of 160, so the lower limit outweighs the space available.
        QTest::newRow("short screen keeps 160") << 400.0 << 200.0 << 0.0 << 100.0 << 280.0 << 160.0;
    }

    void menuSize()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, safe);
        QFETCH(double, header);
        QFETCH(double, menuWidth);
        QFETCH(double, maxHeight);
        const MapOptionsMenuSize size = mapOptionsMenuSize(width, height, safe, header);
        QCOMPARE(size.width, menuWidth);
        QCOMPARE(size.maxHeight, maxHeight);
        // Entry height depends on the density name alone, not on the row's sizes, so these two
        // checks simply repeat for each row.
        QCOMPARE(mapMenuEntryMinHeight("compact"), 36.0);
        QCOMPARE(mapMenuEntryMinHeight("comfortable"), 44.0);
    }
};

namespace vantorel::testing {
// Passes the test object to the runner as a QObject, with ownership held by the unique_ptr.
std::unique_ptr<QObject> makeMapOptionsMenuTest()
{
    return std::make_unique<MapOptionsMenuTest>();
}
} // namespace vantorel::testing

#include "test_map_options_menu.moc"
