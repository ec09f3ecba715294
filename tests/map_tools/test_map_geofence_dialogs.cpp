/*
 * Runs the geofence editor, the geofence list and the delete question, and checks what they show,
 * refuse and send. The platform tests build SimTools for an account, open an editor or list on
 * those tools, act through the setters, and compare the resulting state, request body or request
 * count. The simulator outlives a single test, so a test that renames or adds a geofence undoes
 * it, and request counts are compared with an earlier reading. The wording of the delete question
 * is checked from a table, with no platform involved.
 */
#include "map_tools_tests.h"
#include "sim_tools.h"

#include "live_map/sim_harness.h"
#include "live_map/task_runner.h"

#include "core/isolated_text.h"
#include "live_map/client/live_map_controller_client.h"
#include "live_map/tools/map_geofence_dialogs.h"
#include "live_map/tools/native_map_tools.h"
#include "sim/platform_simulator.h"

#include <QSignalSpy>
#include <QTest>

namespace vantorel {

using testing::SimTools;
using testing::SimulatorFixture;

namespace {

// Starting point wherever a test opens the editor for a new circle. Its latitude is expected as
// the text -27.470000, with six decimals.
const GeoPoint depot{-27.47, 153.02};

// Returns the field names of a JSON object in sorted order, so that a test can compare the whole
// set. An extra or absent field then fails the comparison, whatever order the body was filled in.
QStringList keysOf(const Json& body)
{
    QStringList keys;
    for (auto entry = body.begin(); entry != body.end(); ++entry)
        keys.append(QString::fromStdString(entry.key()));
    keys.sort();
    return keys;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name without that ending, which then runs once per row.
class MapGeofenceDialogsTest : public testing::SimToolsTestCase
{
    Q_OBJECT

private slots:
    // Rows give three texts as typed, the fields expected to complain joined by '+', and the
    // message. An empty field column means the form must pass. Limits are tried at their edges:
    // radius 1 and 500000 pass while 0 and 500001 fail, and latitude 90 passes while 90.000001
    // fails.
    void fieldsAreCheckedOnSave_data()
    {
        QTest::addColumn<QString>("radius");
        QTest::addColumn<QString>("latitude");
        QTest::addColumn<QString>("longitude");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        const QString wholeNumber = QStringLiteral("Enter a whole number from 1 to 500,000.");
        const QString latitudeRange = QStringLiteral("Enter a latitude from \u221290 to 90.");
        const QString noPoint = QStringLiteral("Enter valid coordinates; 0, 0 is not a usable location.");
        QTest::newRow("radius 0") << "0" << "-27.5" << "153" << "radius" << wholeNumber;
        QTest::newRow("radius 500001") << "500001" << "-27.5" << "153" << "radius" << wholeNumber;
        QTest::newRow("radius 12.5") << "12.5" << "-27.5" << "153" << "radius" << wholeNumber;
        // An empty radius gets the same sentence as one out of range; no default steps in for it.
        QTest::newRow("radius empty") << "" << "-27.5" << "153" << "radius" << wholeNumber;
        QTest::newRow("radius 1") << "1" << "-27.5" << "153" << "" << "";
        QTest::newRow("radius 500000") << "500000" << "-27.5" << "153" << "" << "";
        QTest::newRow("latitude -90") << "100" << "-90" << "153" << "" << "";
        QTest::newRow("latitude 90") << "100" << "90" << "153" << "" << "";
        // A latitude out of range is no point either: both fields say so.
        QTest::newRow("latitude 90.000001") << "100" << "90.000001" << "153" << "latitude+longitude" << latitudeRange;
        QTest::newRow("latitude in words") << "100" << "north" << "153" << "latitude+longitude" << latitudeRange;
        // Both numbers are in range here and only the pair is unusable, so the complaint goes to
        // the longitude field alone.
        QTest::newRow("0, 0") << "100" << "0" << "0" << "longitude" << noPoint;
        QTest::newRow("longitude 181") << "100" << "-27.5" << "181" << "longitude" << noPoint;
    }

    void fieldsAreCheckedOnSave()
    {
        QFETCH(QString, radius);
        QFETCH(QString, latitude);
        QFETCH(QString, longitude);
        QFETCH(QString, field);
        QFETCH(QString, message);
        SimTools t(sim(), QStringLiteral("dispatch"), QStringLiteral("all"));
        MapGeofenceEditor editor(t.tools, depot, QStringLiteral("1"), 100, std::nullopt);
        t.idle();
        // A name and a client are supplied so that only the three fields from the row can decide
        // the result.
        editor.setName(QStringLiteral("Wash bay"));
        editor.setRadius(radius);
        editor.setLatitude(latitude);
        editor.setLongitude(longitude);
        QCOMPARE(editor.check(), field.isEmpty());
        // "latitude+longitude" becomes two names. Skipping empty parts turns the empty column into
        // an empty list, so no error is expected.
        const QStringList fields = field.split(u'+', Qt::SkipEmptyParts);
        QCOMPARE(editor.radiusError(), fields.contains("radius") ? message : QString());
        QCOMPARE(editor.latitudeError(), fields.contains("latitude") ? message : QString());
        // When both fields fail, message holds the latitude sentence, so the longitude text is
        // spelled out. For 90.000001 the latitude field shows the range and the longitude field
        // says that the coordinates are not usable.
        QCOMPARE(editor.longitudeError(), fields.contains("longitude")
                     ? QStringLiteral("Enter valid coordinates; 0, 0 is not a usable location.")
                     : QString());
    }

    // A new circle goes either to an alert or to a client, and the body must name just one of
    // them. Choosing an alert hides the client field and sends set_notification_id; going back to
    // the standalone choice brings client_id back.
    void aNewCircleOwnedByAnAlertSendsItsId()
    {
        SimTools t(sim(), QStringLiteral("dispatch"), QStringLiteral("all"));
        // The alerts are loaded before the editor opens, because the owner choices after the
        // standalone entry stand for them.
        QVERIFY(testing::run(t.tools.loadNotifications()));
        // The radius 700000.4 appears as 700000. The fraction goes, but a starting radius above
        // 500,000 is not pulled down to the limit; that limit is a matter for check().
        MapGeofenceEditor editor(t.tools, depot, QStringLiteral("1"), 700000.4, std::nullopt);
        QCOMPARE(editor.title(), QStringLiteral("New geofence"));
        QCOMPARE(editor.latitude(), QStringLiteral("-27.470000"));
        QCOMPARE(editor.radius(), QStringLiteral("700000"));
        QVERIFY(editor.ownerChoices().size() > 1);
        QCOMPARE(editor.ownerChoices().first().toMap().value("label").toString(), QStringLiteral("Standalone geofence"));
        QVERIFY(editor.clientFieldShown());
        // Entry 0 is the standalone choice, so entry 1 is the first alert. Its value is the id
        // expected in the body.
        const QString alert = editor.ownerChoices().at(1).toMap().value("value").toString();
        editor.setOwner(alert);
        QVERIFY(!editor.clientFieldShown());
        QCOMPARE(keysOf(editor.body()), (QStringList{"latitude", "longitude", "name", "radius", "set_notification_id"}));
        QCOMPARE(QString::fromStdString(editor.body()["set_notification_id"].get<std::string>()), alert);
        editor.setOwner(QString());
        QCOMPARE(keysOf(editor.body()), (QStringList{"client_id", "latitude", "longitude", "name", "radius"}));
    }

    // A client id of 0 does not count as a preselection. The editor opens with no client, and
    // check() fails until one is picked from the list.
    void clientZeroMustBeChosen()
    {
        SimTools t(sim(), QStringLiteral("dispatch"), QStringLiteral("all"));
        MapGeofenceEditor editor(t.tools, depot, QStringLiteral("0"), 100, std::nullopt);
        t.idle();
        QCOMPARE(editor.client(), QString());
        editor.setName(QStringLiteral("Gate"));
        QVERIFY(!editor.check());
        QCOMPARE(editor.clientError(), QStringLiteral("Choose the client for this geofence."));
        QVERIFY(!editor.clientChoices().isEmpty());
        // The name is already set, so the client is the only difference between the failing check
        // and the passing one.
        editor.setClient(editor.clientChoices().first().toMap().value("value").toString());
        QVERIFY(editor.check());
    }

    // The editor has to recover when the first metadata read failed: opening it is enough for the
    // client choices to turn up, with no reload by the caller.
    void theClientChoicesArriveAfterAFailedMetadataRead()
    {
        // Set up before SimTools exists, so that the first read runs into it. The empty
        // fleetMetadata() below then proves that the choices were not there already when the
        // editor opened.
        sim().control().failEndpoint(QString::fromLatin1(NativeMapTools::metadataPath), 500, 1);
        SimTools t(sim(), QStringLiteral("dispatch"), QStringLiteral("all"));
        QVERIFY(!t.tools.fleetMetadata());
        MapGeofenceEditor editor(t.tools, depot, std::nullopt, 100, std::nullopt);
        QVERIFY(testing::waitUntil([&] { return !editor.clientChoices().isEmpty(); }));
    }

    // An edit can change name, position and radius, but not the owner or the client. The editor is
    // handed client 999 here, yet the body holds four fields and neither client_id nor
    // set_notification_id.
    void anEditedCircleKeepsItsOwnerAndClient()
    {
        SimTools t(sim(), QStringLiteral("dispatch"), QStringLiteral("all"));
        QVERIFY(testing::run(t.tools.loadGeofences(false)));
        const MapGeofence zone = t.tools.geofences().first();
        MapGeofenceEditor editor(t.tools, zone.point, QStringLiteral("999"), zone.radius, zone);
        t.idle();
        QCOMPARE(editor.title(), QStringLiteral("Edit geofence"));
        QVERIFY(!editor.ownerFieldShown());
        QVERIFY(!editor.clientLine().isEmpty());
        QCOMPARE(keysOf(editor.body()), (QStringList{"latitude", "longitude", "name", "radius"}));

        QSignalSpy closed(&editor, &MapGeofenceEditor::closed);
        editor.setName(zone.name + QStringLiteral(" east"));
        editor.save();
        // save() only starts the request: saving() is already true when it returns, and closed
        // follows later.
        QVERIFY(editor.saving());
        QVERIFY(testing::waitUntil([&] { return closed.size() == 1; }));
        // The tools' own list must carry the new name by the time the editor closes; the test does
        // no reload of its own.
        QCOMPARE(t.tools.geofences().first().name, zone.name + QStringLiteral(" east"));
        // Put back for the other tests.
        QVERIFY(testing::run(t.tools.saveGeofence(Json{{"name", zone.name.toStdString()},
                                                       {"latitude", zone.point.latitude},
                                                       {"longitude", zone.point.longitude},
                                                       {"radius", int(zone.radius)}},
                                                  zone.id)));
    }

    // A save answered with status 500 must end with an error text, no closed signal and the field
    // values intact, so that the user can try again.
    void aRefusedSaveKeepsTheEditorOpen()
    {
        SimTools t(sim(), QStringLiteral("dispatch"), QStringLiteral("all"));
        QVERIFY(testing::run(t.tools.loadGeofences(false)));
        const MapGeofence zone = t.tools.geofences().first();
        MapGeofenceEditor editor(t.tools, zone.point, std::nullopt, zone.radius, zone);
        t.idle();
        // Set up after idle() and only for the update path of this zone, so loading the list and
        // opening the editor are not affected.
        sim().control().failEndpoint(QStringLiteral("/api/update-geofence/") + zone.id + QStringLiteral("/"), 500, 1);
        QSignalSpy closed(&editor, &MapGeofenceEditor::closed);
        editor.save();
        QVERIFY(testing::waitUntil([&] { return !editor.saving(); }));
        QVERIFY(!editor.error().isEmpty());
        QCOMPARE(closed.size(), 0);
        QCOMPARE(editor.name(), zone.name);
    }

    // The planner account may look at geofences but not change them, and the dialogs have to hold
    // to that themselves: drawNew() emits nothing, setName() is ignored and save() sends no
    // request.
    void viewersOnlyLook()
    {
        SimTools t(sim(), QStringLiteral("planner"), QStringLiteral("all"));
        MapZonesDialog list(t.tools, QStringLiteral("1"));
        t.idle();
        QVERIFY(!list.rows().isEmpty());
        QCOMPARE(list.rows().first().toMap().value("editLabel").toString(), QStringLiteral("Details"));
        QSignalSpy drawn(&list, &MapZonesDialog::drawRequested);
        list.drawNew();
        QCOMPARE(drawn.size(), 0);

        const MapGeofence zone = t.tools.geofences().first();
        MapGeofenceEditor editor(t.tools, zone.point, std::nullopt, zone.radius, zone);
        QCOMPARE(editor.title(), QStringLiteral("Geofence details"));
        editor.setName(QStringLiteral("Renamed"));
        QCOMPARE(editor.name(), zone.name);
        const int before = sim().control().requestCount(QStringLiteral("/api/update-geofence/") + zone.id
                                                        + QStringLiteral("/"));
        editor.save();
        // A save that does start leaves saving() true on return, as the edit test shows, so false
        // here means that none was started.
        QVERIFY(!editor.saving());
        QCOMPARE(sim().control().requestCount(QStringLiteral("/api/update-geofence/") + zone.id + QStringLiteral("/")),
                 before);
    }

    // Filters the list, adds a circle, reads the delete question and deletes the circle. The row
    // count taken at the start must come back at the end.
    void theListSearchesAndDeletes()
    {
        SimTools t(sim(), QStringLiteral("dispatch"), QStringLiteral("all"));
        MapZonesDialog list(t.tools, QStringLiteral("1"));
        t.idle();
        QVERIFY(t.tools.showGeofences()); // opening the list shows the layer
        const qsizetype all = list.rows().size();
        // The search trims blanks and ignores case. The count stays the same because every row in
        // the list matches "yard".
        list.setQuery(QStringLiteral("  YARD "));
        QCOMPARE(list.rows().size(), all);
        list.setQuery(QStringLiteral("no such circle"));
        QVERIFY(list.rows().isEmpty());
        QVERIFY(list.empty());
        // The filter is cleared first, since one left in place would hide rows from the final
        // count.
        list.setQuery(QString());

        QVERIFY(testing::run(t.tools.saveGeofence(Json{{"name", "Scratch"}, {"latitude", -27.5}, {"longitude", 153.1},
                                                       {"radius", 50}, {"client_id", "1"}},
                                                  std::nullopt)));
        // The circle was saved without an id, so the id it received is looked up by name. An empty
        // id would mean that the new circle never reached the tools' list.
        QString id;
        for (const MapGeofence& zone : t.tools.geofences())
            if (zone.name == QLatin1String("Scratch"))
                id = zone.id;
        QVERIFY(!id.isEmpty());
        QCOMPARE(list.deleteMessage(id),
                 QStringLiteral("Delete “") + isolatedText(u"Scratch")
                     + QStringLiteral("”? This removes the circle from the map and geofence reports."));
        list.confirmDelete(id);
        t.idle();
        QCOMPARE(list.rows().size(), all);
    }

    // The second sentence depends on who uses the circle: linked alerts are counted, an owning
    // alert is mentioned, and a circle with neither gets the general warning.
    void deleteMessages_data()
    {
        QTest::addColumn<int>("linked");
        QTest::addColumn<bool>("owned");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        const QString yard = QStringLiteral("North yard");
        const QString asked = QStringLiteral("Delete “") + isolatedText(yard) + QStringLiteral("”? ");
        QTest::newRow("watched by two") << 2 << false << yard
                                        << asked + "2 linked alerts will stop watching this circle.";
        QTest::newRow("owned") << 0 << true << yard << asked + "Its alert will no longer watch this circle.";
        QTest::newRow("standalone") << 0 << false << yard
                                    << asked + "This removes the circle from the map and geofence reports.";
        // The platform's name is set apart: its override ends inside the quotes.
        const QString turning = QString::fromUtf16(u"yard\u202E 7\u2066\u200F");
        // U+202E opens a right-to-left override and U+2066 an isolate, and the name closes
        // neither. The isolation has to keep them from turning round the question that follows the
        // name.
        QTest::newRow("a name that turns text around")
            << 0 << false << turning
            << QStringLiteral("Delete “") + isolatedText(turning)
                   + QStringLiteral("”? This removes the circle from the map and geofence reports.");
    }

    void deleteMessages()
    {
        QFETCH(int, linked);
        QFETCH(bool, owned);
        QFETCH(QString, name);
        MapGeofence zone;
        zone.name = name;
        zone.linkedCount = linked;
        // The presence of an id marks the circle as owned; its value does not appear in the
        // expected text.
        if (owned)
            zone.notificationId = QStringLiteral("4");
        QTEST(geofenceDeleteMessage(zone), "message");
    }
};

// Hands the test out as a plain QObject, because its class is defined in this source file and
// cannot be named elsewhere.
std::unique_ptr<QObject> makeMapGeofenceDialogsTest()
{
    return std::make_unique<MapGeofenceDialogsTest>();
}

} // namespace vantorel

#include "test_map_geofence_dialogs.moc"
