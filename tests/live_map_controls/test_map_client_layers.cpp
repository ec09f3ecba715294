/*
 * Checks the rules by which the client layers of the map (geofences, sites and deliveries) are
 * loaded one after another. The tests play the part of the loader: choose sets the switches, next
 * names the layer to start, and finish reports the outcome together with the generation the load
 * began in. What may start depends on a set of conditions passed in with each call, so no screen
 * or network is needed. The later tests check the texts and flags that status derives from the
 * same object.
 */
#include "live_map/controls/map_client_layers.h"

#include <QTest>

#include <memory>

using namespace vantorel;

namespace {

// Conditions under which nothing holds a load back. Fields not set here keep their defaults, and
// the tests spoil single fields from this base.
MapClientLayerConditions ready()
{
    MapClientLayerConditions c;
    c.supportsClientLayers = true;
    c.active = true;
    c.preparedBootstrap = true;
    c.toolsScopeCurrent = true;
    c.sitesCapable = true;
    c.deliveriesCapable = true;
    return c;
}

// Switches on the three layers this object loads; the other settings keep their defaults.
MapLayerSettings clientLayersOn()
{
    MapLayerSettings s;
    s.showGeofences = true;
    s.showSites = true;
    s.showDeliveries = true;
    return s;
}

} // namespace

class MapClientLayersTest : public QObject
{
    Q_OBJECT

private slots:
    void loadsOneAtATimeInOrder()
    {
        MapClientLayerLoads loads;
        loads.choose(clientLayersOn());
        const MapClientLayerConditions c = ready();
        QList<MapClientLayer> order;
        // The loop ends when next has nothing left to start. Without the finish call in its body
        // the running layer would block the others.
        while (const std::optional<MapClientLayer> layer = loads.next(c)) {
            order.append(*layer);
            // While one runs, no second starts.
            QCOMPARE(loads.next(c), std::nullopt);
            // True means the result was accepted, because the generation is still the current one.
            QVERIFY(loads.finish(*layer, loads.generation(), true, std::nullopt));
        }
        QCOMPARE(order, mapClientLayers());
        for (const MapClientLayer layer : mapClientLayers())
            QVERIFY(loads.loaded(layer));
    }

    void failedLayerKeepsSwitchAndOthersLoad()
    {
        MapClientLayerLoads loads;
        loads.choose(clientLayersOn());
        const MapClientLayerConditions c = ready();
        QCOMPARE(loads.next(c), MapClientLayer::geofences);
        // A failure reported without a text gets the general message; the one for sites below
        // brings its own, which is kept as it is.
        QVERIFY(loads.finish(MapClientLayer::geofences, loads.generation(), false, std::nullopt));
        QCOMPARE(loads.error(MapClientLayer::geofences), QString("Could not load this layer. Try again."));
        // The failed layer stays switched on, yet next moves to the following layer and does not
        // try this one again.
        QVERIFY(loads.settings().showGeofences);
        QCOMPARE(loads.next(c), MapClientLayer::sites);
        QVERIFY(loads.finish(MapClientLayer::sites, loads.generation(), false, QString("No sites for you.")));
        QCOMPARE(loads.error(MapClientLayer::sites), QString("No sites for you."));
        QCOMPARE(loads.next(c), MapClientLayer::deliveries);
        QVERIFY(loads.finish(MapClientLayer::deliveries, loads.generation(), true, std::nullopt));
        // Two layers are on and not loaded, but their errors keep them from starting by
        // themselves.
        QCOMPARE(loads.next(c), std::nullopt);
    }

    void errorClearedBySwitchingAgain_data()
    {
        QTest::addColumn<bool>("offFirst");
        QTest::addColumn<bool>("loadsAgain");
        QTest::newRow("off and on again clears the error and loads") << true << true;
        // Choosing the same settings again is no change of the switch, so the error stays and
        // nothing is loaded.
        QTest::newRow("on while already on keeps the error") << false << false;
    }

    void errorClearedBySwitchingAgain()
    {
        QFETCH(bool, offFirst);
        QFETCH(bool, loadsAgain);
        MapClientLayerLoads loads;
        MapLayerSettings on;
        on.showGeofences = true;
        loads.choose(on);
        const MapClientLayerConditions c = ready();
        QCOMPARE(loads.next(c), MapClientLayer::geofences);
        loads.finish(MapClientLayer::geofences, loads.generation(), false, std::nullopt);
        // Going through off is what clears the error: with it the next load starts, without it the
        // layer stays failed.
        if (offFirst) {
            MapLayerSettings off = on;
            off.showGeofences = false;
            loads.choose(off);
        }
        loads.choose(on);
        QCOMPARE(loads.error(MapClientLayer::geofences).has_value(), !loadsAgain);
        QCOMPARE(loads.next(c) == MapClientLayer::geofences, loadsAgain);
    }

    void retryLoadsAgain()
    {
        MapClientLayerLoads loads;
        MapLayerSettings on;
        on.showSites = true;
        loads.choose(on);
        const MapClientLayerConditions c = ready();
        QCOMPARE(loads.next(c), MapClientLayer::sites);
        loads.finish(MapClientLayer::sites, loads.generation(), false, std::nullopt);
        // The layer is still on but does not start again after its failure until retry asks for
        // it.
        QCOMPARE(loads.next(c), std::nullopt);
        loads.retry(MapClientLayer::sites);
        QCOMPARE(loads.next(c), MapClientLayer::sites);
    }

    void missingCapabilitySwitchesOff()
    {
        MapClientLayerLoads loads;
        loads.choose(clientLayersOn());
        MapClientLayerConditions c = ready();
        c.sitesCapable = false;
        // The call has a side effect the next lines rely on: next sees that sites are not
        // permitted and turns their switch off, while the other two stay on.
        QCOMPARE(loads.next(c), MapClientLayer::geofences);
        QVERIFY(!loads.settings().showSites);
        QVERIFY(loads.settings().showDeliveries);
        // Geofences and deliveries count as visible although neither has finished loading, so
        // visibility does not wait for the data.
        QCOMPARE(loads.visibility(c),
                 (MapClientLayerVisibility{.geofences = true, .sites = false, .deliveries = true}));
        const MapLayerStatus sites = loads.status(MapClientLayer::sites, c, {});
        QVERIFY(!sites.available);
        QVERIFY(!sites.loading);
    }

    void nothingStartsUnlessAllowed_data()
    {
        QTest::addColumn<QString>("blocked");
        for (const char* name : {"unsupported", "scopeUnavailable", "inactive", "loading", "switching", "noBootstrap",
                                 "contextLoading", "otherScope", "toolsBusy"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void nothingStartsUnlessAllowed()
    {
        QFETCH(QString, blocked);
        MapClientLayerConditions c = ready();
        // Each name upsets one condition. A row name matching none of these lines would leave
        // everything ready, and the test would fail because a load starts.
        c.supportsClientLayers = blocked != "unsupported";
        c.toolsScopeUnavailable = blocked == "scopeUnavailable";
        c.active = blocked != "inactive";
        c.controllerLoading = blocked == "loading";
        c.switchingClient = blocked == "switching";
        c.preparedBootstrap = blocked != "noBootstrap";
        c.contextLoading = blocked == "contextLoading";
        c.toolsScopeCurrent = blocked != "otherScope";
        c.toolsBusy = blocked == "toolsBusy";
        MapClientLayerLoads loads;
        loads.choose(clientLayersOn());
        QCOMPARE(loads.next(c), std::nullopt);
        // A refused start must not leave a layer marked as running, or later calls would be
        // blocked by it.
        QCOMPARE(loads.loadingLayer(), std::nullopt);
        // The switches survive the blocked call, so the load starts as soon as the conditions
        // allow it.
        QCOMPARE(loads.next(ready()), MapClientLayer::geofences);
    }

    void resetDropsRunningLoad_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("refresh keeps the switches") << true;
        QTest::newRow("a client change turns the client layers off") << false;
    }

    void resetDropsRunningLoad()
    {
        QFETCH(bool, keep);
        MapClientLayerLoads loads;
        MapLayerSettings on = clientLayersOn();
        on.assetLabels = false;
        loads.choose(on);
        const MapClientLayerConditions c = ready();
        QCOMPARE(loads.next(c), MapClientLayer::geofences);
        // Kept from before the reset, as a real load would keep it while its request is under way.
        const quint64 started = loads.generation();
        loads.finish(MapClientLayer::geofences, started, true, std::nullopt);
        QCOMPARE(loads.next(c), MapClientLayer::sites);
        loads.resetScope(keep);
        // The reset has moved on to another generation, so the late result is refused and cannot
        // mark a layer of the new scope as loaded.
        QVERIFY(!loads.finish(MapClientLayer::sites, started, true, std::nullopt));
        QVERIFY(!loads.loaded(MapClientLayer::sites));
        // This layer had finished properly, but its data belonged to the old scope and has to be
        // loaded again.
        QVERIFY(!loads.loaded(MapClientLayer::geofences));
        QCOMPARE(loads.settings().showGeofences, keep);
        QCOMPARE(loads.settings().showDeliveries, keep);
        // The reset concerns the client layers; the asset label switch keeps its value in both
        // rows.
        QVERIFY(!loads.settings().assetLabels);
        // With the switches kept, loading begins again at the first layer; with them off, nothing
        // is due.
        QCOMPARE(loads.next(c) == MapClientLayer::geofences, keep);
    }

    void statusMessage_data()
    {
        QTest::addColumn<int>("layer");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("message");
        // The layers pass through the table as int and are cast back in the test.
        const int g = int(MapClientLayer::geofences);
        const int s = int(MapClientLayer::sites);
        const int d = int(MapClientLayer::deliveries);
        QTest::newRow("no geofences") << g << 0 << "No geofences in this scope.";
        QTest::newRow("one geofence: the noun stays") << g << 1 << "1 geofences";
        QTest::newRow("sites") << s << 4 << "4 customer sites";
        QTest::newRow("no sites") << s << 0 << "No located customer sites in this scope.";
        QTest::newRow("routes") << d << 2 << "2 delivery routes · 2026-03-07";
        QTest::newRow("no routes") << d << 0 << "No delivery routes for 2026-03-07 in this scope.";
    }

    void statusMessage()
    {
        QFETCH(int, layer);
        QFETCH(int, count);
        QFETCH(QString, message);
        const auto which = MapClientLayer(layer);
        MapClientLayerLoads loads;
        loads.choose(clientLayersOn());
        // Puts the layer straight into the loaded state, so the message is about its count and not
        // about loading.
        loads.markLoaded(which);
        const MapLayerStatus status =
            loads.status(which, ready(), {.itemCount = count, .deliveryDate = QDate(2026, 3, 7)});
        QCOMPARE(status.message, message);
        QVERIFY(status.available);
        QVERIFY(!status.loading);
    }

    void statusScopes_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("reason");
        // This row and the next both lack support for client layers. The facts decide how that is
        // explained: a search view gets a message, a view outside a client's fleet gets a reason.
        QTest::newRow("search client") << "search" << false << "Client layers are unavailable in this search view."
                                       << "";
        QTest::newRow("favourites or selection") << "outside" << false << ""
                                                 << "Open a client’s fleet to use this layer.";
        // While permissions are still being looked up the layer stays available, so it is not
        // shown as refused too early.
        QTest::newRow("context loading") << "contextLoading" << true << "Checking available layers…"
                                         << "";
        QTest::newRow("switching client: loaded, but not available")
            << "switching" << false << "No geofences in this scope."
            << "";
    }

    void statusScopes()
    {
        QFETCH(QString, scope);
        QFETCH(bool, available);
        QFETCH(QString, message);
        QFETCH(QString, reason);
        MapClientLayerConditions c = ready();
        c.supportsClientLayers = scope != "search" && scope != "outside";
        c.contextLoading = scope == "contextLoading";
        c.switchingClient = scope == "switching";
        MapClientLayerFacts facts;
        facts.searchClient = scope == "search";
        facts.outsideClientFleet = scope == "outside";
        MapClientLayerLoads loads;
        // Needed for the switching row, which expects the text of a loaded layer with no items.
        loads.markLoaded(MapClientLayer::geofences);
        const MapLayerStatus status = loads.status(MapClientLayer::geofences, c, facts);
        QCOMPARE(status.available, available);
        // An absent text and an empty one count as equal here, since the table writes both as "".
        QCOMPARE(status.message.value_or(QString()), message);
        QCOMPARE(status.unavailableReason.value_or(QString()), reason);
    }

    void loadingStatus()
    {
        MapClientLayerLoads loads;
        MapLayerSettings on;
        on.showDeliveries = true;
        loads.choose(on);
        // Due but not started yet counts as loading.
        QVERIFY(loads.status(MapClientLayer::deliveries, ready(), {}).loading);
        // Sites are not switched on, so they are not due and do not count as loading.
        QVERIFY(!loads.status(MapClientLayer::sites, ready(), {}).loading);
        QCOMPARE(loads.next(ready()), MapClientLayer::deliveries);
        loads.finish(MapClientLayer::deliveries, loads.generation(), false,
                     QString("Delivery routes are not available for this account."));
        const MapLayerStatus failed = loads.status(MapClientLayer::deliveries, ready(), {});
        // The switch is still on, but the error ends the loading state; otherwise the layer would
        // appear to load without end.
        QVERIFY(!failed.loading);
        QCOMPARE(failed.error, QString("Delivery routes are not available for this account."));
    }

    void deliveryDay()
    {
        QCOMPARE(mapDeliveryDay(QDate(2026, 1, 5)), "2026-01-05");
        // The year is padded to four digits, so 987 becomes 0987 and the text keeps its fixed
        // width.
        QCOMPARE(mapDeliveryDay(QDate(987, 12, 31)), "0987-12-31");
    }
};

namespace vantorel::testing {
// The caller owns the returned object. The class itself is in the global namespace, and this
// function is how other files reach it.
std::unique_ptr<QObject> makeMapClientLayersTest()
{
    return std::make_unique<MapClientLayersTest>();
}
} // namespace vantorel::testing

#include "test_map_client_layers.moc"
