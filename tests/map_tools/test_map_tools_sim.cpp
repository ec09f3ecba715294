/*
 * Drives the native map tools against a simulated platform and checks what they keep, what they
 * ask for and what they refuse. A test builds a SimTools for one user name, opens a scope, then
 * runs the tools' tasks to their end with testing::run, or leaves one in flight with
 * testing::start. Faults, delays and raw answers go into the simulator's control before the call
 * they are to affect. Afterwards the test reads the tools' lists and error sentence, and often the
 * request counts or the write counter too, because a refusal on the client and one by the platform
 * can look alike from outside.
 */
#include "map_tools_tests.h"
#include "sim_tools.h"

#include "live_map/json_compare.h"
#include "live_map/sim_harness.h"
#include "live_map/task_runner.h"

#include "live_map/client/live_map_controller_client.h"
#include "live_map/screen/live_map_recent_trail.h"
#include "live_map/tools/native_map_tools.h"
#include "sim/platform_simulator.h"

#include <QSignalSpy>
#include <QTest>

namespace vantorel {

using testing::SimTools;
using testing::SimulatorFixture;

namespace {

// The counter is read inside a callback handed to the simulator's control, and the callback fills
// a local of this function. That works only because run has called it by the time it returns: a
// version that merely queued the callback would give 0 here and write to a dead local later.
int ledgerWrites(SimulatorFixture& fixture)
{
    int writes = 0;
    fixture.control().run([&writes](sim::PlatformSimulator& platform) { writes = platform.mapTools().writes; });
    return writes;
}

// The position is fixed, so tests differ only in name, radius and client. The id of a zone being
// changed is not part of the body; it goes to saveGeofence as a separate argument.
Json geofenceBody(const QString& name, int radius, const QString& clientId)
{
    return {{"name", name.toStdString()},
            {"latitude", -27.47},
            {"longitude", 153.02},
            {"radius", radius},
            {"client_id", clientId.toStdString()}};
}

// The result points into the list that was passed in, so it holds only as long as that list lives
// unchanged. With two zones of one name the first is found, and nullptr means there is none.
const MapGeofence* named(const QList<MapGeofence>& zones, const QString& name)
{
    for (const MapGeofence& zone : zones)
        if (zone.name == name)
            return &zone;
    return nullptr;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the rows for the test
// it is named after. Q_OBJECT in a .cpp file needs the .moc include at the end, or the slots are
// not found at link time.
class MapToolsSimTest : public testing::SimToolsTestCase
{
    Q_OBJECT

private slots:
    // The trail is read from the asset's history for the window asked for: records outside it,
    // without a position or without a fix are left out, and a lone point draws no line.
    void theRecentTrailIsCutFromTheAssetsHistory()
    {
        // The trail is fetched by a free function that takes the API, so a client is enough here
        // and no SimTools is built.
        testing::SimClient client(sim(), QStringLiteral("dispatch"));
        const auto record = [](const char* time, std::optional<std::pair<double, double>> at, const Json& fix) {
            Json properties{{"record_time", time}};
            // A null fix leaves the property out altogether, so the 10:03 record stands for a
            // missing status, not for one that is null.
            if (!fix.is_null())
                properties["fix_status"] = fix;
            Json feature{{"type", "Feature"}, {"properties", properties}};
            // GeoJSON puts longitude before latitude, while the pair is given latitude first as in
            // GeoPoint, so the two are swapped here.
            if (at)
                feature["geometry"] = {{"type", "Point"}, {"coordinates", {at->second, at->first}}};
            return feature;
        };
        // Traced by time: 10:00 and 10:01 form the first line, which shows that the window's start
        // counts and that a status may be text or a number. The "0" at 10:02 ends that line.
        // 10:03, with no status, and 10:04 form the second, ended by 10:05, which has no position.
        // The "5" at 10:06 is no fix either, so 10:07 is left alone and draws nothing.
        const Json features = Json::array({
            record("2026-03-05T09:55:00Z", std::pair(-27.40, 153.00), "1"), // before the window
            record("2026-03-05T10:00:00Z", std::pair(-27.47, 153.02), "1"),
            record("2026-03-05T10:01:00Z", std::pair(-27.48, 153.03), 1),
            record("2026-03-05T10:02:00Z", std::pair(-27.49, 153.04), "0"),
            record("2026-03-05T10:03:00Z", std::pair(-27.50, 153.05), Json()),
            record("2026-03-05T10:04:00Z", std::pair(-27.51, 153.06), "1"),
            record("2026-03-05T10:05:00Z", std::nullopt, "1"),
            record("2026-03-05T10:06:00Z", std::pair(-27.52, 153.07), "5"),
            record("2026-03-05T10:07:00Z", std::pair(-27.53, 153.08), "1"),
            record("2026-03-05T10:16:00Z", std::pair(-27.54, 153.09), "1"), // after it
        });
        const Json reply{{"data", {{"device_records_geojson", {{"type", "FeatureCollection"}, {"features", features}}}}}};
        sim().control().answerRaw(QStringLiteral("/map-view/trips/"), testing::rawJson(QByteArray::fromStdString(reply.dump())));
        const qint64 from = QDateTime(QDate(2026, 3, 5), QTime(10, 0), QTimeZone::utc()).toMSecsSinceEpoch();
        // 900,000 ms are 15 minutes, so the window ends at 10:15 and the last record lies one
        // minute past it. The asset is made from an empty object: its id is all this call is
        // given.
        const QList<QList<GeoPoint>> trail = testing::run(
            fetchRecentTrail(*client.api, LiveMapAsset::fromJson(QStringLiteral("7"), Json::object()), from, from + 900'000));
        const QList<QList<GeoPoint>> expected{{{-27.47, 153.02}, {-27.48, 153.03}}, {{-27.50, 153.05}, {-27.51, 153.06}}};
        // The sizes are compared first because a failed QCOMPARE returns from the test, which
        // keeps the indexing below within bounds.
        QCOMPARE(trail.size(), expected.size());
        for (qsizetype n = 0; n < expected.size(); ++n) {
            QCOMPARE(trail[n].size(), expected[n].size());
            for (qsizetype p = 0; p < expected[n].size(); ++p) {
                QCOMPARE(trail[n][p].latitude, expected[n][p].latitude);
                QCOMPARE(trail[n][p].longitude, expected[n][p].longitude);
            }
        }
        // The raw reply is the same whatever window is asked for, so a right trail does not prove
        // a right request. The query is therefore checked separately, with both ends in UTC to the
        // millisecond.
        const sim::SimRequest sent = sim().control().lastRequest(QStringLiteral("/map-view/trips/"));
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("start_date_time"), QUrl::FullyDecoded),
                 QStringLiteral("2026-03-05T10:00:00.000Z"));
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("end_date_time"), QUrl::FullyDecoded),
                 QStringLiteral("2026-03-05T10:15:00.000Z"));
    }

    void contextCarriesCapabilities_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<bool>("manage");
        QTest::newRow("an editor") << QStringLiteral("dispatch") << true;
        QTest::newRow("a viewer") << QStringLiteral("planner") << false;
    }

    // Both rows have customer_sites; only geofence_manage tells them apart. A capability nobody
    // has heard of reads as false and raises no error.
    void contextCarriesCapabilities()
    {
        QFETCH(QString, username);
        QFETCH(bool, manage);
        SimTools t(sim(), username);
        t.open(QStringLiteral("all"));
        QVERIFY2(t.tools.error() == std::nullopt, qPrintable(t.tools.errorText()));
        QCOMPARE(t.tools.capable(QStringLiteral("geofence_manage")), manage);
        QVERIFY(t.tools.capable(QStringLiteral("customer_sites")));
        QVERIFY(!t.tools.capable(QStringLiteral("nothing_of_the_kind")));
        QVERIFY(!t.tools.tileDescriptors().isEmpty());
        QVERIFY(t.tools.fleetMetadata().has_value());
        QVERIFY(t.tools.fleetMetadata()->contains("clients"));
    }

    // A 404 on the context path is read as an older platform, not as a failure, unlike the 500 in
    // the next test. The tools then supply a context of their own: web_stats is true, both
    // capabilities are missing, and tile descriptors are still there, so the statistics have
    // something to show.
    void olderPlatformGetsTheFallbackContext()
    {
        sim().control().failEndpoint(QString::fromLatin1(NativeMapTools::contextPath), 404, 5);
        SimTools t(sim(), QStringLiteral("dispatch"));
        t.open(QStringLiteral("all"));
        QVERIFY2(t.tools.error() == std::nullopt, qPrintable(t.tools.errorText()));
        QVERIFY(t.tools.context().has_value());
        QCOMPARE_JSON((*t.tools.context())["web_stats"], Json(true));
        QVERIFY(!t.tools.capable(QStringLiteral("geofence_manage")));
        QVERIFY(!t.tools.capable(QStringLiteral("customer_sites")));
        QVERIFY(!t.tools.tileDescriptors().isEmpty());
        // Without the capability nothing is sent.
        const int before = ledgerWrites(sim());
        QVERIFY(!testing::run(
            t.tools.saveGeofence(geofenceBody(QStringLiteral("Depot"), 100, QStringLiteral("1")), std::nullopt)));
        QCOMPARE(t.tools.errorText(), QStringLiteral("Editor access is required to change geofences."));
        QVERIFY(!testing::run(t.tools.loadSites()));
        QCOMPARE(t.tools.errorText(), QStringLiteral("Customer sites are not available for this account."));
        QCOMPARE(ledgerWrites(sim()), before);
    }

    // A scope counts as loaded only once its context has arrived. After the 500 there is an error
    // and no context, so opening "all" again has to ask again and clear the error. If the failed
    // scope were remembered as loaded, the second open would do nothing and the user would be
    // stuck with the error.
    void failedContextLoadsAgainOnTheSameScope()
    {
        sim().control().failEndpoint(QString::fromLatin1(NativeMapTools::contextPath), 500, 1);
        SimTools t(sim(), QStringLiteral("dispatch"));
        t.open(QStringLiteral("all"));
        QVERIFY(t.tools.error().has_value());
        QVERIFY(!t.tools.context());
        // Taken after the failed request, so that one is already counted. The final asked + 1 is
        // the retry alone.
        const int asked = sim().control().requestCount(QString::fromLatin1(NativeMapTools::contextPath));
        t.open(QStringLiteral("all"));
        QVERIFY(t.tools.context());
        QVERIFY(!t.tools.error());
        // Loaded now: the same scope asks nothing more.
        t.tools.setScope(QStringLiteral("all"));
        // Looked at straight after setScope, with no waiting in between, when a load it had
        // started would still be under way.
        QVERIFY(!t.tools.contextLoading());
        QCOMPARE(sim().control().requestCount(QString::fromLatin1(NativeMapTools::contextPath)), asked + 1);
    }

    // Fleet metadata is the part of opening a scope that may fail quietly: the context stands, no
    // error is set, and the metadata stays empty. loadNotifications then fetches what is missing,
    // so one call brings the metadata, the alerts and the recipients.
    void failedMetadataStaysUnloadedUntilTheAlertsLoad()
    {
        sim().control().failEndpoint(QString::fromLatin1(NativeMapTools::metadataPath), 500, 1);
        SimTools t(sim(), QStringLiteral("dispatch"));
        t.open(QStringLiteral("all"));
        QVERIFY(t.tools.context());
        QVERIFY(!t.tools.error());
        QVERIFY(!t.tools.fleetMetadata());
        QVERIFY(testing::run(t.tools.loadNotifications()));
        QVERIFY(t.tools.fleetMetadata());
        QVERIFY(!(*t.tools.fleetMetadata())["clients"].empty());
        QVERIFY(!t.tools.notifications().isEmpty());
        QVERIFY(!t.tools.recipients().isEmpty());
    }

    // A viewer's alerts still load with success; only the recipients are skipped. The unchanged
    // request count shows that they were never asked for, which an empty list alone would not tell
    // from an empty or refused answer.
    void viewersGetNoRecipients()
    {
        SimTools t(sim(), QStringLiteral("planner"));
        t.open(QStringLiteral("all"));
        const int asked = sim().control().requestCount(QString::fromLatin1(NativeMapTools::recipientsPath));
        QVERIFY(testing::run(t.tools.loadNotifications()));
        QVERIFY(t.tools.recipients().isEmpty());
        QCOMPARE(sim().control().requestCount(QString::fromLatin1(NativeMapTools::recipientsPath)), asked);
    }

    // The tiles of the account's fleet come from the platform's native statistics.
    void statisticsComeFromThePlatform()
    {
        SimTools t(sim(), QStringLiteral("dispatch"), QStringLiteral("all"));
        QVERIFY2(!t.tools.error(), qPrintable(t.tools.errorText()));
        QStringList ids;
        for (const LiveMapAsset& asset : testing::run(t.controller.fetchAssets()))
            ids.append(asset.assetId());
        // One id is dropped further down, so there must be enough of them for the shortened list
        // still to mean something.
        QVERIFY(ids.size() > 2);
        // Started, not run, so the loading flag can be seen on before get() waits for the end and
        // it goes off.
        auto loading = testing::start(t.tools.loadStats(ids, false));
        QVERIFY(t.tools.statsLoading());
        loading.get();
        QVERIFY(!t.tools.statsLoading());
        QVERIFY2(t.tools.tileErrors().isEmpty(), qPrintable(t.tools.tileErrors().values().join(u' ')));
        // One tile for each descriptor. Together with the empty error map this means that no tile
        // was dropped without a word.
        QCOMPARE(t.tools.tiles().size(), t.tools.tileDescriptors().size());
        QVERIFY(!t.tools.webStats());

        // Every count names the assets it covers only when asked for.
        std::optional<MapFleetBucket> counted;
        for (const MapFleetTile& tile : t.tools.tiles())
            for (const MapFleetBucket& bucket : tile.buckets()) {
                QVERIFY(!bucket.isResolved());
                // The first bucket that counts something is kept as a copy for the resolve step.
                // An empty bucket would have no assets to name, and the check for ids below could
                // not hold.
                if (!counted && bucket.count() > 0)
                    counted = bucket;
            }
        QVERIFY(counted);

        // Asked for, the platform names them; only the assets asked about stay.
        const QStringList asked = ids.mid(0, ids.size() - 1);
        // The last asset is missing from the list asked about, while the bucket was counted over
        // all of them. If the platform names that asset, the tools have to drop it, or the loop at
        // the end reports its id.
        const std::optional<MapFleetBucket> resolved = testing::run(t.tools.resolveBucket(*counted, asked));
        QVERIFY2(resolved, qPrintable(t.tools.errorText()));
        QVERIFY(resolved->isResolved());
        QCOMPARE(resolved->label(), counted->label());
        QVERIFY(!resolved->ids().isEmpty());
        for (const QString& id : resolved->ids())
            QVERIFY2(asked.contains(id), qPrintable(id));
    }

    // A platform without native statistics answers them 404: the scope moves to the web ones.
    void webStatisticsServeAPlatformWithoutNativeOnes()
    {
        const QString native = QStringLiteral("/map-view/native-stats/");
        const QString web = QStringLiteral("/map-view/stats/tile/");
        sim().control().failEndpoint(native, 404, -1);
        // The fault is already in place when the tools are built, and it lasts until clearFaults,
        // so neither load before that can get a native answer.
        SimTools t(sim(), QStringLiteral("dispatch"), QStringLiteral("all"));
        QStringList ids;
        for (const LiveMapAsset& asset : testing::run(t.controller.fetchAssets()))
            ids.append(asset.assetId());
        const int webBefore = sim().control().requestCount(web);
        testing::run(t.tools.loadStats(ids, false));
        QVERIFY2(t.tools.tileErrors().isEmpty(), qPrintable(t.tools.tileErrors().values().join(u' ')));
        QCOMPARE(t.tools.tiles().size(), t.tools.tileDescriptors().size());
        QVERIFY(t.tools.webStats());
        // A lower bound, not an exact count: each tile needs at least one web request, and a tile
        // that takes more still passes.
        QVERIFY(sim().control().requestCount(web) >= webBefore + t.tools.tileDescriptors().size());

        // The rest of the scope asks the web statistics only.
        const int nativeAsked = sim().control().requestCount(native);
        // nativeAsked already includes the tries that met the 404. An equal count after this load
        // shows that the scope remembers the outcome and does not try native statistics again.
        testing::run(t.tools.loadStats(ids, true));
        QCOMPARE(sim().control().requestCount(native), nativeAsked);
        QCOMPARE(t.tools.tiles().size(), t.tools.tileDescriptors().size());

        // A new scope tries the native statistics again.
        sim().control().clearFaults();
        // Opening "all" again without clearing it first would find the scope already loaded and
        // ask nothing, so the choice of web statistics would stay.
        t.tools.clearScope();
        t.open(QStringLiteral("all"));
        QVERIFY(!t.tools.webStats());
        testing::run(t.tools.loadStats(ids, false));
        QVERIFY(!t.tools.webStats());
        QVERIFY(sim().control().requestCount(native) > nativeAsked);
    }

    // Takes one zone through creation, change, a refused change and deletion. The list is never
    // reloaded by hand after the first load: a successful save or delete has to refresh it itself.
    // Passing false to loadGeofences loads the zones with the layer left hidden, which makes it
    // visible that the later save reveals it.
    void geofenceLifecycle()
    {
        SimTools t(sim(), QStringLiteral("dispatch"));
        t.open(QStringLiteral("all"));
        QVERIFY(testing::run(t.tools.loadGeofences(false)));
        QVERIFY(!t.tools.showGeofences());
        // The simulator brings zones of its own, so later sizes are measured against this count:
        // seeded + 1 while the new zone exists, seeded again once it is deleted.
        const qsizetype seeded = t.tools.geofences().size();
        QVERIFY(seeded > 0);

        QVERIFY(testing::run(
            t.tools.saveGeofence(geofenceBody(QStringLiteral("Wash bay"), 120, QStringLiteral("1")), std::nullopt)));
        // A change reloads with the layer revealed.
        QVERIFY(t.tools.showGeofences());
        QCOMPARE(t.tools.geofences().size(), seeded + 1);
        const MapGeofence* made = named(t.tools.geofences(), QStringLiteral("Wash bay"));
        QVERIFY(made);
        QCOMPARE(made->radius, 120.0);
        QVERIFY(made->standalone());

        // Copied before the next save, because that save reloads the list and made points into the
        // old contents.
        const QString id = made->id;
        QVERIFY(testing::run(
            t.tools.saveGeofence(geofenceBody(QStringLiteral("Wash bay east"), 300, QStringLiteral("1")), id)));
        // Saving with an id changes the zone in place. The size checked further down is still
        // seeded + 1, so the change has not added a second zone.
        QVERIFY(named(t.tools.geofences(), QStringLiteral("Wash bay east")));

        // Refused by the platform: its sentence, and the list stays.
        QVERIFY(!testing::run(t.tools.saveGeofence(geofenceBody(QStringLiteral(" "), 300, QStringLiteral("1")), id)));
        QCOMPARE(t.tools.errorText(), QStringLiteral("Enter a geofence name."));
        QCOMPARE(t.tools.geofences().size(), seeded + 1);

        QVERIFY(testing::run(t.tools.deleteGeofence(id)));
        QCOMPARE(t.tools.geofences().size(), seeded);
        // The sentence of the refused save must not outlast a later success.
        QVERIFY(!t.tools.error());
    }

    // A viewer may list the zones but not change them. The id comes from the loaded list, so it is
    // a valid one and the refusal can only be about access; a bad id has a different sentence.
    void viewersCannotChangeGeofences()
    {
        SimTools t(sim(), QStringLiteral("planner"));
        t.open(QStringLiteral("all"));
        QVERIFY(testing::run(t.tools.loadGeofences()));
        QVERIFY(!t.tools.geofences().isEmpty());
        const QString id = t.tools.geofences().first().id;
        QVERIFY(!testing::run(t.tools.deleteGeofence(id)));
        QCOMPARE(t.tools.errorText(), QStringLiteral("Editor access is required to change geofences."));
    }

    // The same path as for geofences, with alerts kept as raw JSON. The new alert is expected at
    // the end of the list, which is why last() finds it both after the creation and after the
    // rename.
    void alertLifecycle()
    {
        SimTools t(sim(), QStringLiteral("dispatch"));
        t.open(QStringLiteral("all"));
        QVERIFY(testing::run(t.tools.loadNotifications()));
        const qsizetype before = t.tools.notifications().size();
        const Json body = {{"name", "Night moves"},
                           {"emails", Json::array({"night@demo.vantorel.test"})},
                           {"linked_geofence_ids", Json::array()},
                           {"client_ids", Json::array({"1"})},
                           {"customer_ids", Json::array()},
                           {"site_ids", Json::array()},
                           {"asset_ids", Json::array()}};
        QVERIFY(testing::run(t.tools.saveNotification(body, std::nullopt)));
        QCOMPARE(t.tools.notifications().size(), before + 1);
        const Json made = t.tools.notifications().last();
        QCOMPARE_JSON(made["name"], Json("Night moves"));
        // The platform gives the id as a number, while saving and deleting take it as text.
        const QString id = QString::number(made["id"].get<int>());

        Json renamed = body;
        renamed["name"] = "Night arrivals";
        // One bad address refuses the whole save, new name included. The same body with no address
        // at all is then accepted, so an alert may exist without e-mail.
        renamed["emails"] = Json::array({"not an address"});
        QVERIFY(!testing::run(t.tools.saveNotification(renamed, id)));
        QCOMPARE(t.tools.errorText(), QStringLiteral("Enter valid email addresses."));
        renamed["emails"] = Json::array();
        QVERIFY(testing::run(t.tools.saveNotification(renamed, id)));
        QCOMPARE_JSON(t.tools.notifications().last()["name"], Json("Night arrivals"));

        QVERIFY(testing::run(t.tools.deleteNotification(id)));
        QCOMPARE(t.tools.notifications().size(), before);
    }

    // Checks one rule from two sides: items with an unacceptable id are left out when a list
    // loads, and a change that names such an id is refused before anything is sent. The
    // simulator's switch has to be set before the loads, since the lists are filled from their
    // answers.
    void hostileIdsAreNotListedAndNeverSent()
    {
        sim().control().run([](sim::PlatformSimulator& platform) { platform.mapTools().hostileIds = true; });
        SimTools t(sim(), QStringLiteral("dispatch"));
        t.open(QStringLiteral("all"));
        QVERIFY(testing::run(t.tools.loadGeofences()));
        QVERIFY(testing::run(t.tools.loadNotifications()));
        for (const MapGeofence& zone : t.tools.geofences()) {
            QVERIFY2(isMapToolId(zone.id), qPrintable(zone.id));
            QVERIFY(zone.id != QLatin1String("8999"));
        }
        // Checked before the loop, which would pass over an empty list without testing anything.
        QVERIFY(!t.tools.notifications().isEmpty());
        for (const Json& alert : t.tools.notifications()) {
            QVERIFY(alert["id"].is_number());
            QVERIFY(alert["id"] != Json(8998) && alert["id"] != Json(8997));
        }

        const int before = ledgerWrites(sim());
        // Steps up the path, extra path after good digits, a line break at the end, and an empty
        // id. The line break matters because in many regular expressions $ also matches just
        // before a final newline, so the id has to be matched to its very end. The empty id is not
        // the same as std::nullopt: it must be refused and not taken as a wish to create
        // something.
        const QStringList hostile{QStringLiteral("../delete-geofence/9001"), QStringLiteral("9001\n"),
                                  QStringLiteral("9001/../../create-geofence"), QString()};
        for (const QString& id : hostile) {
            QVERIFY(!testing::run(t.tools.deleteGeofence(id)));
            QCOMPARE(t.tools.errorText(), QStringLiteral("This item cannot be changed."));
            QVERIFY(
                !testing::run(t.tools.saveGeofence(geofenceBody(QStringLiteral("x"), 10, QStringLiteral("1")), id)));
            QVERIFY(!testing::run(t.tools.saveNotification(Json::object(), id)));
            QVERIFY(!testing::run(t.tools.deleteNotification(id)));
        }
        // Sixteen refused calls, four for each id, and the write counter has not moved.
        QCOMPARE(ledgerWrites(sim()), before);
    }

    // While one load runs, a second is turned away, not queued: it returns false at once, sends no
    // request, signals no change and leaves the first to finish normally.
    void oneToolLoadAtATime()
    {
        SimTools t(sim(), QStringLiteral("dispatch"));
        t.open(QStringLiteral("all"));
        // The delay keeps the geofence load in flight long enough for the site load to meet it.
        sim().control().delayEndpoint(QString::fromLatin1(NativeMapTools::geofencesPath), 300);
        auto first = testing::start(t.tools.loadGeofences());
        QVERIFY(t.tools.busy());
        // Created after the first load has started, so that load's own signal at the start is not
        // counted.
        QSignalSpy changes(&t.tools, &NativeMapTools::changed);
        QVERIFY(!testing::run(t.tools.loadSites()));
        QCOMPARE(changes.size(), 0);
        QVERIFY(t.tools.sites().isEmpty());
        QVERIFY(first.get());
        QVERIFY(!t.tools.busy());
        // Compared with zero, not with an earlier count, so the simulator must not have served a
        // request for sites before this test.
        QCOMPARE(sim().control().requestCount(QString::fromLatin1(NativeMapTools::sitesPath)), 0);
    }

    void sitesAndDeliveries()
    {
        SimTools t(sim(), QStringLiteral("dispatch"));
        t.open(QStringLiteral("1"));
        QVERIFY(testing::run(t.tools.loadSites()));
        QVERIFY(t.tools.showSites());
        QVERIFY(!t.tools.sites().isEmpty());
        for (const Json& site : t.tools.sites())
            QVERIFY(site["site_name"] != Json("Unlocated depot"));

        const QDate day(2026, 3, 14);
        // Passing false keeps the layer hidden, but the date and the routes are stored all the
        // same. The sites above were loaded without the argument and revealed their layer.
        QVERIFY(testing::run(t.tools.loadDeliveries(day, false)));
        QVERIFY(!t.tools.showDeliveries());
        QCOMPARE(t.tools.deliveryDate(), day);
        QVERIFY(!t.tools.deliveries().isEmpty());
        const MapDeliveryGroup& route = t.tools.deliveries().first();
        // Two points are the least that can be drawn as a line.
        QVERIFY(route.line.size() >= 2);
        QVERIFY(route.title.contains(QStringLiteral(" · ")));
        const sim::SimRequest last = sim().control().lastRequest(QString::fromLatin1(NativeMapTools::deliveriesPath));
        // The day goes out as an ISO date with a leading zero in the month, whatever the locale.
        QCOMPARE(last.query.queryItemValue(QStringLiteral("date")), QStringLiteral("2026-03-14"));
    }

    // Disposing while a load is in flight must neither leave its caller waiting nor let its answer
    // in: the task ends with false and the list stays empty. Later calls that would normally
    // change the state do nothing and send no signal, so a view that is being torn down is not
    // called back.
    void disposedToolsTellNothing()
    {
        SimTools t(sim(), QStringLiteral("dispatch"));
        t.open(QStringLiteral("all"));
        sim().control().delayEndpoint(QString::fromLatin1(NativeMapTools::geofencesPath), 300);
        auto late = testing::start(t.tools.loadGeofences());
        QSignalSpy changes(&t.tools, &NativeMapTools::changed);
        t.tools.dispose();
        QVERIFY(!late.get());
        t.tools.setScope(QStringLiteral("1"));
        t.tools.setShowSites(true);
        QCOMPARE(changes.size(), 0);
        QVERIFY(t.tools.geofences().isEmpty());
    }

    // Clearing the scope empties what was loaded, hides the layers and frees the tools at once,
    // while the old request is still on its way. If busy stayed on, the new scope's first load
    // would be turned away. The late answer then ends as false and its sites are not stored, so
    // data of one scope cannot appear under another.
    void aNewScopeDropsALateLoad()
    {
        SimTools t(sim(), QStringLiteral("dispatch"));
        t.open(QStringLiteral("all"));
        QVERIFY(testing::run(t.tools.loadGeofences()));
        sim().control().delayEndpoint(QString::fromLatin1(NativeMapTools::sitesPath), 300);
        auto late = testing::start(t.tools.loadSites());
        t.tools.clearScope();
        QVERIFY(t.tools.geofences().isEmpty());
        QVERIFY(!t.tools.showGeofences());
        QVERIFY(!t.tools.busy());
        QVERIFY(!late.get());
        QVERIFY(t.tools.sites().isEmpty());
    }
};

// The class is known only inside this file, so it is handed out as a plain QObject that the caller
// owns.
std::unique_ptr<QObject> makeMapToolsSimTest()
{
    return std::make_unique<MapToolsSimTest>();
}

} // namespace vantorel

#include "test_map_tools_sim.moc"
