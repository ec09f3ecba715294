/*
 * Checks the map toolbar's plain C++ logic without drawing anything: each test fills a
 * MapToolbarInputs, passes it to functions such as mapToolbarButtons or mapConnectionText, and
 * compares the returned values. Most of the tests are about the button list, which the two helpers
 * below reduce to keys or search for one button. The tests share no state, so they can run in any
 * order. Where a test has a partner ending in _data, Qt Test calls that partner first and then
 * runs the test once for each row it added.
 */
#include "live_map/controls/map_toolbar.h"

#include <QTest>

#include <memory>

using namespace vantorel;

namespace {

// Flattens a button list to its keys, in order, so that presence() can compare contents and order
// in one step. The sync indicator is recognised by its control type and written as "sync",
// whatever its own key holds.
QStringList keysOf(const QList<MapToolbarButton>& buttons)
{
    QStringList keys;
    for (const MapToolbarButton& button : buttons)
        keys.append(button.control == MapToolbarControl::syncIndicator ? QStringLiteral("sync") : button.key);
    return keys;
}

// Linear search that returns the first button with the key, or null when there is none. The result
// points into the list passed in; it is not a copy.
const MapToolbarButton* find(const QList<MapToolbarButton>& buttons, const QString& key)
{
    for (const MapToolbarButton& button : buttons)
        if (button.key == key)
            return &button;
    return nullptr;
}

// A connected client fleet in the wide layout with the sidebar hidden, so every control shows.
MapToolbarInputs connectedFleet()
{
    MapToolbarInputs in;
    in.connected = true;
    in.preparedBootstrap = true;
    in.sidebarHidden = true;
    return in;
}

} // namespace

class MapToolbarTest : public QObject
{
    Q_OBJECT

private slots:
    // The rows fix which flag wins when several are set. For example, "favourites connected" gives
    // the favourites text although connected alone would give "Live", while "selection loading"
    // gives "Connecting" because the selection text needs a connection. An error takes the search
    // text away: "search error connected" reads "Live".
    void connectionText_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("text");
        QTest::newRow("favourites scope beats a connected map") << "favourites connected"
                                                                << "Favourites · refreshes every 15 seconds";
        QTest::newRow("favourites while assets load") << "favourites assetsLoading"
                                                      << "Refreshing favourites";
        QTest::newRow("asset selection, connected") << "selection connected"
                                                    << "Asset Control view · refreshes every 15 seconds";
        QTest::newRow("asset selection, not connected falls through") << "selection loading"
                                                                      << "Connecting";
        QTest::newRow("focused asset, connected") << "focused connected"
                                                  << "Asset location · refreshes every 15 seconds";
        QTest::newRow("search client, idle, even when not connected") << "search"
                                                                      << "Filtered fleet · refreshes every 15 seconds";
        QTest::newRow("search client with an error, connected") << "search error connected"
                                                                << "Live";
        QTest::newRow("search client while loading") << "search loading"
                                                     << "Connecting";
        QTest::newRow("connected") << "connected"
                                   << "Live";
        QTest::newRow("needs a client") << "needsClient"
                                        << "Search fleet";
        QTest::newRow("switching client") << "switching loading"
                                          << "Loading client";
        QTest::newRow("switching client while connected reads Live") << "switching connected"
                                                                     << "Live";
        QTest::newRow("loading") << "loading"
                                 << "Connecting";
        QTest::newRow("nothing") << ""
                                 << "Reconnecting";
    }

    void connectionText()
    {
        QFETCH(QString, setup);
        QFETCH(QString, text);
        // The setup is split into whole words, so "assetsLoading" does not also set loading.
        // Skipping empty parts turns the empty setup of the "nothing" row into an empty list,
        // which leaves each flag below false.
        const QStringList flags = setup.split(u' ', Qt::SkipEmptyParts);
        MapToolbarInputs in;
        in.favouritesScope = flags.contains("favourites");
        in.assetsLoading = flags.contains("assetsLoading");
        in.assetSelection = flags.contains("selection");
        in.focusedAsset = flags.contains("focused");
        in.searchClient = flags.contains("search");
        in.hasError = flags.contains("error");
        in.connected = flags.contains("connected");
        in.loading = flags.contains("loading");
        in.switchingClient = flags.contains("switching");
        in.needsClientSelection = flags.contains("needsClient");
        QCOMPARE(mapConnectionText(in), text);
        const MapToolbarButton* dot = find(mapToolbarButtons(in), "map-sync-status");
        QVERIFY(dot);
        QCOMPARE(dot->tooltip, text);
        QVERIFY(!dot->enabled);
        QCOMPARE(mapConnectionAccessibleName(text), "Live Map connection: " + text);
    }

    void dotColour()
    {
        // rgba() packs the colour as alpha, red, green, blue, so the leading FF also checks that
        // the dot is fully opaque. The u suffix keeps the literal unsigned like QRgb, since
        // QCOMPARE wants both sides to have the same type.
        QCOMPARE(mapConnectionDotColour(true).rgba(), 0xFF1E8449u);
        QCOMPARE(mapConnectionDotColour(false).rgba(), 0xFFB9770Eu);
    }

    void badgeCountsStatuses_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("three statuses") << 3;
        // A count of zero is what stands for no badge; there is no separate flag for it.
        QTest::newRow("empty filter, no badge") << 0;
    }

    void badgeCountsStatuses()
    {
        QFETCH(int, count);
        MapToolbarInputs in = connectedFleet();
        in.statusFilterCount = count;
        const MapToolbarButton* status = find(mapToolbarButtons(in), "map-status-filter");
        QVERIFY(status);
        QCOMPARE(status->badge, count);
    }

    void switchingClientDisablesControls()
    {
        MapToolbarInputs in = connectedFleet();
        // The fixture starts connected, and a connected map reads "Live" even while the client
        // switches, as a connectionText row shows. The flag is cleared here so that the text check
        // at the end can see "Loading client".
        in.connected = false;
        in.switchingClient = true;
        const QList<MapToolbarButton> buttons = mapToolbarButtons(in);
        for (const char* key : {"map-status-filter", "map-type-toggle", "map-search-toggle", "map-saved-views"}) {
            const MapToolbarButton* button = find(buttons, key);
            QVERIFY2(button, key);
            QVERIFY2(!button->enabled, key);
        }
        // Refresh is the exception: it stays enabled during a client switch and is disabled by
        // loading instead, which refreshAndOptionsIcon() checks.
        QVERIFY(find(buttons, "map-refresh-assets")->enabled);
        QCOMPARE(mapConnectionText(in), "Loading client");
    }

    void presence_data()
    {
        QTest::addColumn<bool>("usesSidebar");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("optionsEnabled");
        const QStringList all{"map-status-filter",
                              "map-type-toggle",
                              "map-search-toggle",
                              "map-saved-views",
                              "map-sync-status",
                              "map-refresh-assets",
                              "sync"};
        // Drops the first key, map-status-filter, and keeps the other six in order. The order of
        // the list above therefore matters to this line and to the mid(0, 6) further down.
        const QStringList noStatus = all.mid(1);
        QTest::newRow("narrow, fleet list open: no status, options disabled")
            << false << "fleetOpen" << noStatus << false;
        QTest::newRow("narrow, fleet list closed") << false << "" << all << true;
        QTest::newRow("sidebar shown: no status button") << true << "" << noStatus << true;
        QTest::newRow("sidebar with the fleet list open keeps options") << true << "fleetOpen" << noStatus << true;
        QTest::newRow("sidebar hidden") << true << "hidden" << all << true;
        QTest::newRow("map focused") << true << "focused" << all << true;
        QTest::newRow("fleet panel collapsed") << true << "collapsed" << all << true;
        // Taking the first six keys removes "sync", the seventh: when the workspace already shows
        // the indicator, the toolbar leaves its own out.
        QTest::newRow("workspace shows the sync indicator: six controls")
            << true << "hidden indicator" << all.mid(0, 6) << true;
    }

    void presence()
    {
        QFETCH(bool, usesSidebar);
        QFETCH(QString, state);
        QFETCH(QStringList, keys);
        QFETCH(bool, optionsEnabled);
        MapToolbarInputs in;
        in.connected = true;
        in.preparedBootstrap = true;
        in.usesSidebar = usesSidebar;
        // These are substring tests on one string, so a state can set several flags: "hidden
        // indicator" sets both sidebarHidden and syncIndicatorPresent. A new state word must not
        // contain one of the existing words, or it would set that flag too.
        in.fleetOpen = state.contains("fleetOpen");
        in.sidebarHidden = state.contains("hidden");
        in.mapFocused = state.contains("focused");
        in.fleetCollapsed = state.contains("collapsed");
        in.syncIndicatorPresent = state.contains("indicator");
        const QList<MapToolbarButton> buttons = mapToolbarButtons(in);
        QCOMPARE(keysOf(buttons), keys);
        QCOMPARE(find(buttons, "map-type-toggle")->enabled, optionsEnabled);
    }

    void savedViewsButton_data()
    {
        QTest::addColumn<bool>("bootstrap");
        QTest::addColumn<bool>("loadingPreferences");
        QTest::addColumn<bool>("preferencesError");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("icon");
        QTest::newRow("ready") << true << false << false << true << "bookmarks";
        // Enabling depends on the bootstrap and on loading: the button is off without a bootstrap
        // or while preferences load. An error leaves it enabled and swaps the icon.
        QTest::newRow("a preferences error changes only the icon")
            << true << false << true << true << "bookmark_remove";
        QTest::newRow("no bootstrap yet") << false << false << false << false << "bookmarks";
        QTest::newRow("preferences loading") << true << true << false << false << "bookmarks";
    }

    void savedViewsButton()
    {
        QFETCH(bool, bootstrap);
        QFETCH(bool, loadingPreferences);
        QFETCH(bool, preferencesError);
        QFETCH(bool, enabled);
        QFETCH(QString, icon);
        MapToolbarInputs in = connectedFleet();
        in.preparedBootstrap = bootstrap;
        in.loadingPreferences = loadingPreferences;
        in.preferencesError = preferencesError;
        const MapToolbarButton* button = find(mapToolbarButtons(in), "map-saved-views");
        QCOMPARE(button->enabled, enabled);
        QCOMPARE(button->icon, icon);
        QCOMPARE(button->tooltip, "Saved map views");
    }

    void refreshAndOptionsIcon()
    {
        MapToolbarInputs in = connectedFleet();
        // The two flags touch different buttons, so one list can check both: loading disables
        // refresh, and satellite changes the icon of the map type toggle.
        in.loading = true;
        in.satellite = true;
        const QList<MapToolbarButton> buttons = mapToolbarButtons(in);
        QVERIFY(!find(buttons, "map-refresh-assets")->enabled);
        QCOMPARE(find(buttons, "map-type-toggle")->icon, "satellite");
    }

    void presentations()
    {
        const MapToolbarMetrics docked = mapToolbarMetrics(true);
        QCOMPARE(docked.buttonSize, 32);
        QCOMPARE(docked.iconSize, 20);
        QCOMPARE(docked.dotBoxWidth, 20);
        QCOMPARE(docked.dotBoxHeight, 32);
        const MapToolbarMetrics header = mapToolbarMetrics(false);
        QCOMPARE(header.buttonSize, 48);
        QCOMPARE(header.iconSize, 24);
        QCOMPARE(header.dotBoxHeight, 48);

        const QColor ink(Qt::white);
        // The fixed dark colour replaces the ink for just one of the three combinations tried,
        // first flag true and second false. The other two hand the ink back unchanged, which is
        // why white is passed in: it can't be mistaken for the fixed colour.
        QCOMPARE(mapToolbarForeground(true, false, ink).rgba(), 0xFF1C2733u);
        QCOMPARE(mapToolbarForeground(true, true, ink), ink);
        QCOMPARE(mapToolbarForeground(false, false, ink), ink);
        // In these four calls the second and third flags have equal values. With the first flag
        // true, setting both turns the ink from white to black; with the first flag false, setting
        // both turns it from black to white.
        QCOMPARE(mapToolbarBadgeInk(true, false, false), QColor(Qt::white));
        QCOMPARE(mapToolbarBadgeInk(true, true, true), QColor(Qt::black));
        QCOMPARE(mapToolbarBadgeInk(false, true, true), QColor(Qt::white));
        QCOMPARE(mapToolbarBadgeInk(false, false, false), QColor(Qt::black));
    }
};

namespace vantorel::testing {
// The test class is known just inside this source, so the runner reaches it through this factory.
// The name, namespace and return type must match the declaration in the runner, or the program
// will not link.
std::unique_ptr<QObject> makeMapToolbarTest()
{
    return std::make_unique<MapToolbarTest>();
}
} // namespace vantorel::testing

#include "test_map_toolbar.moc"
