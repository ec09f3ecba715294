// The map tools' sheets drawn offscreen: any QML warning fails the test.

#include "support/qml/qml_harness.h"
#include "support/qml/screen_themes.h"
#include "support/qml/text_runs.h"

#include "map_tools/sim_tools.h"
#include "live_map/task_runner.h"
#include "live_map/client/live_map_controller_client.h"
#include "live_map/canvas/map_overlays.h"
#include "live_map/canvas/map_view.h"
#include "live_map/tools/map_drawing_layer.h"
#include "live_map/tools/map_geofence_alerts.h"
#include "live_map/tools/map_geofence_dialogs.h"
#include "live_map/tools/map_measurement_controller.h"
#include "live_map/tools/map_place_search_sheet.h"
#include "live_map/tools/map_recent_trail.h"
#include "live_map/tools/native_map_tools.h"
#include "sim/platform_simulator.h"
#include "sim/routes.h"
#include "support/core/fake_clock.h"
#include "support/sim/simulator_fixture.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <private/qquickitem_p.h>

// The registration functions that Qt generates for QML modules, one for each module and named
// after it. They are global functions, so they are declared outside the namespace.
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_LiveMapCanvas();
void qml_register_types_Vantorel_LiveMapTools();

namespace vantorel::testing {

namespace {

// Every text item of the window's visual tree, popups included, that holds exactly `text`.
QList<QQuickItem*> textsHolding(QQuickItem* item, const QString& text)
{
    // The class is checked by name, which needs no private header. The comparison uses the raw
    // text property, so tags in it count as plain characters. An item comes before its children in
    // the result.
    QList<QQuickItem*> found;
    if (item->inherits("QQuickText") && item->property("text").toString() == text)
        found << item;
    for (QQuickItem* child : item->childItems())
        found << textsHolding(child, text);
    return found;
}

// Builds a page around one type. The object under test is set on the page's root and handed on
// under the same name: for "MapZonesDialog" and "zones" the root gets a property zones, and the
// dialog inside it binds zones to parent.zones.
QByteArray hosted(const char* type, const char* property)
{
    return QByteArray("import QtQuick\nimport Vantorel.LiveMapTools\nRectangle { color: \"#263238\"; property var ")
        + property + "\n" + type + " { width: parent.width; " + property + ": parent." + property + " } }";
}

// The tool dialogs over a light map; each dialog shows while its state is set.
const QByteArray toolDialogs = QByteArrayLiteral(R"(
import QtQuick
import Vantorel.LiveMapTools
Rectangle {
    id: map
    color: "#e8eef2"
    property var placeSearch: null
    property var zones: null
    property var geofenceEditor: null
    property var alerts: null
    property var alertEditor: null
    MapToolDialogs {
        anchors.fill: parent
        sheetTop: 72
        placeSearch: map.placeSearch
        zones: map.zones
        geofenceEditor: map.geofenceEditor
        alerts: map.alerts
        alertEditor: map.alertEditor
    }
}
)");

} // namespace

class MapToolsViewsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> m_fixture;
    // The place searches made in the tests use this manager and the clock below. As members of the
    // test class both outlive the sheets, which are local to a test.
    QNetworkAccessManager m_network;
    FakeClock m_clock;

private slots:
    // Runs once before the tests. The QML modules have to be registered before a harness loads a
    // page that imports them, and one simulator then serves the whole class.
    void initTestCase()
    {
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_Navigation();
        qml_register_types_Vantorel_LiveMapCanvas();
        qml_register_types_Vantorel_LiveMapTools();
        m_fixture = std::make_unique<SimulatorFixture>();
        m_fixture->useAsAppPlatform();
    }

    // The place search has four rows because it shows four things: the empty form, a list of
    // matches, a pair of coordinates, and a sentence. The pair "91, 0" leads to the sentence, as a
    // latitude ends at 90.
    void theDialogsReadAtEveryWidth_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("query"); // the place search's, sent before the check
        QTest::newRow("place search") << "placeSearch" << "";
        QTest::newRow("place search, matches") << "placeSearch" << "queensland";
        QTest::newRow("place search, coordinates") << "placeSearch" << "-27.4698, 153.0251";
        QTest::newRow("place search, a sentence") << "placeSearch" << "91, 0";
        QTest::newRow("geofences") << "zones" << "";
        QTest::newRow("geofence editor") << "geofenceEditor" << "";
        QTest::newRow("geofence alerts") << "alerts" << "";
        QTest::newRow("geofence alert editor") << "alertEditor" << "";
    }

    void theDialogsReadAtEveryWidth()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, query);
        SimTools t(*m_fixture, QStringLiteral("dispatch"), QStringLiteral("all"));
        // The alert editor below is opened on the first alert, so the alerts have to be loaded by
        // then.
        QVERIFY(run(t.tools.loadNotifications()));
        MapPlaceSearchSheet sheet(std::make_unique<MapPlaceSearch>(m_network, m_clock, QUrl(m_fixture->origin())),
                                  sim::mapboxToken(SimulatorFixture::testOptions().seed));
        MapZonesDialog zones(t.tools, QStringLiteral("1"));
        MapAlertsDialog alerts(t.tools);
        // Waits for rows as well as for the end of the loading, because first() is called on both
        // lists below and needs a list that is not empty.
        QVERIFY(waitUntil([&] { return !t.tools.busy() && !zones.rows().isEmpty() && !alerts.rows().isEmpty(); }));
        const MapGeofence& first = t.tools.geofences().first();
        MapGeofenceEditor geofenceEditor(t.tools, first.point, QStringLiteral("1"), first.radius, first);
        MapAlertEditor alertEditor(t.tools, {}, t.tools.notifications().first());
        // The keys are the property names of the page and also the values of the dialog column, so
        // one string picks both the property and its object. The objects are declared before the
        // harness and so outlive the page that points at them.
        const QHash<QString, QObject*> states{{"placeSearch", &sheet},
                                              {"zones", &zones},
                                              {"geofenceEditor", &geofenceEditor},
                                              {"alerts", &alerts},
                                              {"alertEditor", &alertEditor}};
        // A finished search leaves either results or a message, depending on the query, so the
        // check takes both. An empty query skips this and shows the sheet as it opens.
        if (!query.isEmpty()) {
            sheet.setQuery(query);
            sheet.submit();
            QVERIFY(waitUntil([&] { return !sheet.busy(); }));
            QVERIFY(!sheet.results().isEmpty() || !sheet.message().isEmpty());
        }
        const ScreenThemes themes;
        QVERIFY(themes.ready());
        QmlHarness harness(QSize(1600, 900));
        // Only the state of the row's dialog is set. The other properties keep their null, so
        // their dialogs stay closed.
        QVERIFY(harness.loadInline(toolDialogs, {{dialog, QVariant::fromValue(states.value(dialog))}}));
        // In the app's theme host, as a map tab shows them in the account's theme.
        QVERIFY(themes.host(harness));
        QVERIFY(harness.waitForFrame());
        const ScreenCheckRules rules{QStringLiteral("map tools ") + QTest::currentDataTag(), {}, {}};
        // The row's name becomes part of a file name: commas go and spaces turn into hyphens, so
        // "place search, matches" gives "place-search-matches".
        const QString shot = QString::fromLatin1(QTest::currentDataTag()).remove(u',').replace(u' ', u'-');
        // The sweep returns what it found as texts. An empty list passes; otherwise the failure
        // prints them all, one to a line.
        const QStringList found = themes.sweep(harness, rules, QStringLiteral("map-tools-") + shot);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    void placeSearchListsMatchesAndChoosesOne()
    {
        MapPlaceSearchSheet sheet(std::make_unique<MapPlaceSearch>(m_network, m_clock, QUrl(m_fixture->origin())),
                                  sim::mapboxToken(SimulatorFixture::testOptions().seed));
        QmlHarness harness(QSize(440, 620));
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.LiveMapTools\n"
                                   "Rectangle { color: \"#263238\"; property var sheet\n"
                                   "MapPlaceSearchSheet { width: parent.width; sheet: parent.sheet } }",
                                   {{"sheet", QVariant::fromValue<QObject*>(&sheet)}}));
        QVERIFY(harness.waitForFrame());
        QQuickItem* field = harness.findInWindow("map-place-query");
        QVERIFY(field);
        // The field has to take the focus by itself when the sheet opens; the keys typed below are
        // sent to the window and not to the field.
        QVERIFY(field->hasActiveFocus());

        // Typed and sent with Enter, as a person would.
        for (const char key : QByteArrayLiteral("queensland"))
            QTest::keyClick(harness.window(), key);
        QCOMPARE(sheet.query(), QStringLiteral("queensland"));
        // A key click runs the event loop, so a quick answer can end the search before it returns.
        bool wasBusy = false;
        // The context object of the connection below. Declared after wasBusy, it is destroyed
        // first, which ends the connection before the flag it writes to is gone.
        const QObject watching;
        // Looks at busy on every change and remembers that it was set once, so a search that is
        // over before keyClick returns is still seen.
        connect(&sheet, &MapPlaceSearchSheet::changed, &watching, [&] { wasBusy = wasBusy || sheet.busy(); });
        QTest::keyClick(harness.window(), Qt::Key_Return);
        QVERIFY(wasBusy);
        QVERIFY(waitUntil([&] { return !sheet.busy(); }));
        QCOMPARE(sheet.results().size(), 5);
        QVERIFY(harness.waitForFrame());
        // Rows are numbered from 0, so with five matches the last is result-4.
        QVERIFY(harness.findInWindow("map-place-result-4"));
        harness.saveScreenshot(QStringLiteral("map-place-search"));

        QSignalSpy chosen(&sheet, &MapPlaceSearchSheet::placeChosen);
        // Row 1 is the second match, and the signal has to carry that same place.
        QVERIFY(harness.tap("map-place-result-1"));
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().first().value<MapPlace>(), sheet.results().at(1));
    }

    void geofenceListShowsCardsAndConfirmsDeletes()
    {
        SimTools t(*m_fixture, QStringLiteral("dispatch"), QStringLiteral("all"));
        MapZonesDialog zones(t.tools, QStringLiteral("1"));
        QVERIFY(waitUntil([&] { return !t.tools.busy(); }));
        QmlHarness harness(QSize(700, 760));
        QVERIFY(harness.loadInline(hosted("MapZonesDialog", "zones"), {{"zones", QVariant::fromValue<QObject*>(&zones)}}));
        QVERIFY(harness.waitForFrame());
        const QString first = t.tools.geofences().first().id;
        // The keys of a card's buttons end in the geofence's id, so the buttons of one card can be
        // told from those of the others.
        for (const QString& key : {QStringLiteral("geofence-search"), QStringLiteral("map-zones-draw"),
                                   QStringLiteral("geofence-edit-") + first, QStringLiteral("geofence-delete-") + first})
            QVERIFY2(harness.findInWindow(key) && harness.findInWindow(key)->isVisible(), qPrintable(key));
        harness.saveScreenshot(QStringLiteral("map-geofences"));

        QSignalSpy edits(&zones, &MapZonesDialog::editRequested);
        // The edit button only sends a request; opening the editor is up to whoever listens to the
        // dialog.
        QVERIFY(harness.tap(QStringLiteral("geofence-edit-") + first));
        QCOMPARE(edits.size(), 1);
        // Delete asks first; Cancel sends nothing.
        const qsizetype before = t.tools.geofences().size();
        QVERIFY(harness.tap(QStringLiteral("geofence-delete-") + first));
        // The button has to be there and visible: it can exist before the question is shown, and a
        // tap would then miss it.
        QVERIFY(waitUntil([&] { return harness.findInWindow("geofence-delete-cancel")
                                    && harness.findInWindow("geofence-delete-cancel")->isVisible(); }));
        QVERIFY(harness.tap("geofence-delete-cancel"));
        QCOMPARE(t.tools.geofences().size(), before);
    }

    // Delete on a geofence's or an alert's card asks first, naming it; Cancel sends nothing.
    void deleteQuestionsOpenFromTheCards_data()
    {
        QTest::addColumn<bool>("alerts");
        QTest::addColumn<QString>("title");
        QTest::newRow("geofence") << false << "Delete geofence?";
        QTest::newRow("geofence alert") << true << "Delete geofence alert?";
    }

    void deleteQuestionsOpenFromTheCards()
    {
        QFETCH(bool, alerts);
        QFETCH(QString, title);
        SimTools t(*m_fixture, QStringLiteral("dispatch"), QStringLiteral("all"));
        // Held as a plain QObject, so both dialogs go through the same steps below, with their
        // properties and methods reached by name.
        std::unique_ptr<QObject> list;
        if (alerts)
            list = std::make_unique<MapAlertsDialog>(t.tools);
        else
            list = std::make_unique<MapZonesDialog>(t.tools, QStringLiteral("1"));
        // Waits for the tools, for the dialog's own loading and for at least one row, because the
        // first row's id is taken next.
        QVERIFY(waitUntil([&] { return !t.tools.busy() && !list->property("busy").toBool()
                                       && !list->property("rows").toList().isEmpty(); }));
        const QString id = list->property("rows").toList().value(0).toMap().value("id").toString();
        QVERIFY(!id.isEmpty());
        const qsizetype rows = list->property("rows").toList().size();
        QmlHarness harness(QSize(700, 760));
        QVERIFY(harness.loadInline(alerts ? hosted("MapAlertsDialog", "alerts") : hosted("MapZonesDialog", "zones"),
                                   {{alerts ? "alerts" : "zones", QVariant::fromValue(list.get())}}));
        QVERIFY(harness.waitForFrame());
        // The two dialogs build their object names alike, so the prefix is all that differs:
        // "geofence-delete-" or "geofence-alert-delete-", followed by the id.
        const QString prefix = alerts ? QStringLiteral("geofence-alert-") : QStringLiteral("geofence-");
        QVERIFY(harness.tap(prefix + QStringLiteral("delete-") + id));
        QObject* confirm = harness.openedPopup(prefix + QStringLiteral("delete-confirm"));
        QVERIFY(confirm);
        QString message;
        // The expected message comes from the dialog itself, so the test checks that the question
        // shows it and does not fix its wording. invokeMethod returns false if there is no such
        // method, which fails the test here.
        QVERIFY(QMetaObject::invokeMethod(list.get(), "deleteMessage", Q_RETURN_ARG(QString, message), Q_ARG(QString, id)));
        QVERIFY(!message.isEmpty());
        // Only the first two texts are compared, the title and then the message; those after them
        // are left out. readableText brings the message into the form in which the shown texts are
        // given.
        QCOMPARE(QmlHarness::shownTexts(confirm).mid(0, 2), (QStringList{title, readableText(message)}));
        QVERIFY(harness.tap(prefix + QStringLiteral("delete-cancel")));
        // The question need not be gone when the tap returns, so its visibility is polled. The row
        // count is compared after that.
        QVERIFY(waitUntil([&] { return !confirm->property("visible").toBool(); }));
        QCOMPARE(list->property("rows").toList().size(), rows);
    }

    void geofenceEditorShowsItsFieldsAndErrors()
    {
        SimTools t(*m_fixture, QStringLiteral("dispatch"), QStringLiteral("all"));
        // The owner choices of the editor include alerts by name, so the alerts are loaded before
        // it is made.
        QVERIFY(run(t.tools.loadNotifications()));
        // Without a geofence as its last argument the editor makes a new one, from the point and
        // radius given here. That is why the name starts out empty and the save below is refused.
        MapGeofenceEditor editor(t.tools, {-27.47, 153.02}, QStringLiteral("0"), 350, std::nullopt);
        QVERIFY(editor.ownerChoices().size() > 1);
        QmlHarness harness(QSize(620, 820));
        QVERIFY(harness.loadInline(hosted("MapGeofenceEditor", "editor"),
                                   {{"editor", QVariant::fromValue<QObject*>(&editor)}}));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findInWindow("geofence-owner")->isVisible());
        QVERIFY(harness.findInWindow("geofence-client")->isVisible());
        // Saved with no name and no client: the messages show and nothing is sent.
        QVERIFY(harness.tap("geofence-save"));
        // Not saving right after the tap: the missing fields are found before a request is made,
        // and both messages are set at once, not one at a time.
        QVERIFY(!editor.saving());
        QCOMPARE(editor.nameError(), QStringLiteral("Enter a geofence name."));
        QCOMPARE(editor.clientError(), QStringLiteral("Choose the client for this geofence."));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("map-geofence-editor"));
        QSignalSpy closed(&editor, &MapGeofenceEditor::closed);
        // Cancel closes nothing by itself in this page; the editor reports it with a signal, sent
        // once.
        QVERIFY(harness.tap("geofence-cancel"));
        QCOMPARE(closed.size(), 1);
    }

    // A name with tags is saved, offered again as a choice and then measured on screen. The width
    // tells the two ways of drawing apart, because the text property reads the same in both.
    void choiceNamesFromThePlatformShowTheirMarkupAsText()
    {
        SimTools t(*m_fixture, QStringLiteral("dispatch"), QStringLiteral("all"));
        const QString name = QStringLiteral("<b>Night</b> <i>yard</i> watch");
        const Json body = {{"name", name.toStdString()},          {"emails", Json::array()},
                           {"linked_geofence_ids", Json::array()}, {"client_ids", Json::array()},
                           {"customer_ids", Json::array()},        {"site_ids", Json::array()},
                           {"asset_ids", Json::array()}};
        // Saved through the tools, so that the name comes back as one of the owner choices, as any
        // name entered elsewhere would.
        QVERIFY(run(t.tools.saveNotification(body, std::nullopt)));
        // Made after the save, so that the new alert is among its choices.
        MapGeofenceEditor editor(t.tools, {-27.47, 153.02}, QStringLiteral("0"), 350, std::nullopt);
        QmlHarness harness(QSize(620, 820));
        QVERIFY(harness.loadInline(hosted("MapGeofenceEditor", "editor"),
                                   {{"editor", QVariant::fromValue<QObject*>(&editor)}}));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.tap("geofence-owner"));
        // Climbs from the content item to the top of the visual tree, so that the search for the
        // row starts above everything drawn in the window, an opened list of choices included.
        QQuickItem* top = harness.window()->contentItem();
        while (top->parentItem())
            top = top->parentItem();
        QVERIFY(waitUntil([&] { return !textsHolding(top, name).isEmpty(); }));
        // One more frame, so that the row is laid out before its width is read.
        QVERIFY(harness.waitForFrame());
        // Drawn as markup, the row would be as wide as "Night yard watch"; as text, it is the
        // whole name, tags and all.
        QQuickItem* row = textsHolding(top, name).first();
        // Measured with the row's own font, so that the expected widths and the drawn one can be
        // compared.
        const QFontMetricsF metrics(row->property("font").value<QFont>());
        const double width = row->property("contentWidth").toDouble();
        // Two limits close the case from both sides: the row is more than 10 wider than the name
        // without its tags, and within 2 of the full name with them.
        QVERIFY2(width > metrics.horizontalAdvance(QStringLiteral("Night yard watch")) + 10,
                 qPrintable(QString::number(width)));
        QVERIFY2(std::abs(width - metrics.horizontalAdvance(name)) < 2, qPrintable(QString::number(width)));
    }

    void alertEditorPicksTargets()
    {
        SimTools t(*m_fixture, QStringLiteral("dispatch"), QStringLiteral("all"));
        MapAlertsDialog alerts(t.tools);
        // The editor is opened on the first alert, so the list must not be empty.
        QVERIFY(waitUntil([&] { return !t.tools.busy() && !alerts.rows().isEmpty(); }));
        MapAlertEditor editor(t.tools, {}, t.tools.notifications().first());
        QmlHarness harness(QSize(660, 900));
        QVERIFY(harness.loadInline(hosted("MapAlertEditor", "editor"), {{"editor", QVariant::fromValue<QObject*>(&editor)}}));
        QVERIFY(harness.waitForFrame());
        // Each field has to exist and be visible; if one is not, the failure message is its key.
        for (const char* key : {"geofence-alert-name", "geofence-alert-clients", "geofence-alert-assets",
                                "geofence-alert-zones", "geofence-alert-emails", "geofence-alert-recipients",
                                "geofence-alert-save"})
            QVERIFY2(harness.findInWindow(key) && harness.findInWindow(key)->isVisible(), key);
        harness.saveScreenshot(QStringLiteral("map-alert-editor"));

        QVERIFY(harness.tap("geofence-alert-clients"));
        // The picker is a state of the editor: it is set while the choice of clients is open and
        // gone again after Cancel. The page only follows it.
        QVERIFY(editor.pickerState());
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findInWindow("map-pick-apply"));
        QVERIFY(harness.tap("map-pick-cancel"));
        QVERIFY(waitUntil([&] { return !editor.pickerState(); }));
    }

    void placeSearchShowsItsSentence()
    {
        MapPlaceSearchSheet sheet(std::make_unique<MapPlaceSearch>(m_network, m_clock, QUrl(m_fixture->origin())),
                                  QString());
        QmlHarness harness(QSize(440, 400));
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.LiveMapTools\n"
                                   "Rectangle { color: \"#263238\"; property var sheet\n"
                                   "MapPlaceSearchSheet { width: parent.width; sheet: parent.sheet } }",
                                   {{"sheet", QVariant::fromValue<QObject*>(&sheet)}}));
        // The query holds tags, and the message compared below is the whole text, so nothing of
        // the query may show up in it.
        sheet.setQuery(QStringLiteral("<b>Harbour</b> depot"));
        // Sent with the button here; the test above sends its query with Enter.
        QVERIFY(harness.tap("map-place-find"));
        QVERIFY(waitUntil([&] { return !sheet.busy(); }));
        QVERIFY(harness.waitForFrame());
        QQuickItem* message = harness.findInWindow("map-place-message");
        QVERIFY(message && message->isVisible());
        QCOMPARE(message->property("text").toString(),
                 QStringLiteral("Address search is unavailable. You can still enter coordinates."));
        QSignalSpy closed(&sheet, &MapPlaceSearchSheet::closed);
        // The button reports the wish to close with one signal; the sheet's object itself stays
        // alive until the end of the test.
        QVERIFY(harness.tap("map-place-close"));
        QCOMPARE(closed.size(), 1);
    }

    // The recent trail drawn by the canvas: a bad fix and a long gap break it into lines, and
    // nothing is drawn across the gap.
    void theTrailLeavesOutBadFixesAndGaps()
    {
        // Builds 61 records, 30 seconds apart, with two faults in them: record 20 has a bad fix,
        // and record 41 comes 15 minutes late and a jump further east.
        QList<MapTrailRecord> records;
        const qint64 start = 1'765'875'600'000'000; // 10:00 UTC
        double longitude = 153.000;
        for (int n = 0; n <= 60; ++n) {
            MapTrailRecord record;
            record.timeUs = start + qint64(n) * 30'000'000;
            if (n > 40) {
                // The time is worked out anew from n for each record, so every record after 40
                // needs the shift. The longitude adds up from one record to the next, so its jump
                // is made only once, at 41.
                record.timeUs += 900'000'000; // 15 minutes without a record
                if (n == 41)
                    longitude += 0.012;
            }
            longitude += 0.0004;
            record.latitude = -27.470 + 0.0002 * n;
            record.longitude = longitude;
            record.fixStatus = Json(n == 20 ? "0" : "1");
            records.append(record);
        }
        const QList<QList<GeoPoint>> segments = recentTrailSegments(records, start, records.last().timeUs);
        // The bad fix at 20 and the gap between 40 and 41 cut the trail twice: records 0 to 19, 21
        // to 40 and 41 to 60.
        QCOMPARE(segments.size(), 3);

        QmlHarness harness(QSize(900, 600));
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.LiveMapCanvas\nRectangle { color: \"#e8eef2\"\n"
                                   "MapView { objectName: \"mapView\"; anchors.fill: parent } }\n"));
        auto* map = qobject_cast<MapView*>(harness.find("mapView"));
        QVERIFY(map);
        map->moveTo(-27.466, 153.018, 14);
        map->setTrail(recentTrailLines(60, segments));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.waitForFrame());
        const QImage frame = harness.grab();
        // The picture can have more pixels than the window has units, while project() answers in
        // units of the map item. With a picture 1800 wide the scale is 2.
        const qreal scale = frame.width() / 900.0;
        const auto colourAt = [&](GeoPoint point) {
            return QColor(frame.pixel((map->project(point.latitude, point.longitude) * scale).toPoint()));
        };
        // Compares the channels with each other and not with one exact shade, so some blending at
        // the line's edge is allowed. A pale ground such as #e8eef2 does not pass: its green is
        // 238 and its red 232, far less than 80 apart.
        const auto cyan = [](const QColor& colour) {
            return colour.blue() > colour.red() + 80 && colour.green() > colour.red() + 80;
        };
        const auto middle = [](GeoPoint a, GeoPoint b) {
            return GeoPoint{(a.latitude + b.latitude) / 2, (a.longitude + b.longitude) / 2};
        };
        for (const QList<GeoPoint>& segment : segments) {
            // Looks halfway between two neighbouring points, where only a drawn line can give the
            // colour, not a mark on the points themselves.
            const QColor on = colourAt(middle(segment.at(0), segment.at(1)));
            QVERIFY2(cyan(on), qPrintable(on.name()));
        }
        // Halfway between the last point before the gap and the first one after it, which is where
        // a line would run if the two were joined.
        const QColor gap = colourAt(middle(segments.at(1).last(), segments.at(2).first()));
        QVERIFY2(!cyan(gap), qPrintable(gap.name()));
        harness.saveScreenshot(QStringLiteral("map-trail"));
    }

    // The drawing layer covers the map: it holds a painted image only while it draws something.
    void theDrawingLayerHoldsAnImageOnlyWhileItDraws()
    {
        QmlHarness harness(QSize(900, 600));
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.LiveMapCanvas\nimport Vantorel.LiveMapTools\n"
                                   "Rectangle { color: \"#e8eef2\"\n"
                                   "MapView { id: map; objectName: \"mapView\"; anchors.fill: parent }\n"
                                   "MapDrawingLayer { objectName: \"layer\"; anchors.fill: parent; map: map } }\n"));
        auto* map = qobject_cast<MapView*>(harness.find("mapView"));
        auto* layer = qobject_cast<MapDrawingLayer*>(harness.find("layer"));
        QVERIFY(map && layer);
        MapMeasurementController tool;
        layer->setMeasurement(&tool);
        map->moveTo(-27.466, 153.018, 14);
        // paintNode is the scene graph node that the item returned from its last update, null if
        // it draws nothing. It is a private field of QQuickItem, hence the private header. It is
        // read after a frame has been waited for, so that it reflects the latest state.
        const auto paintNode = [layer] { return QQuickItemPrivate::get(layer)->paintNode; };
        // Both points have the same latitude, so the line is level and the point halfway in
        // longitude, 153.018, lies on it.
        const GeoPoint a{-27.466, 153.010}, b{-27.466, 153.026};
        // Projects the middle anew on each call, so after the pan it looks where the line has to
        // be now and not where it was. The colour test uses wide limits, much red and little blue,
        // and no exact shade.
        const auto lineShown = [&] {
            const QImage frame = harness.grab();
            const QPointF middle = map->project(a.latitude, (a.longitude + b.longitude) / 2) * (frame.width() / 900.0);
            const QColor at(frame.pixel(middle.toPoint()));
            return at.red() > 200 && at.green() > 150 && at.blue() < 120;
        };
        QVERIFY(harness.waitForFrame());
        // The tool is attached but not started, so there is nothing to draw and no node yet.
        QVERIFY(!paintNode());

        tool.start(MapMeasurementMode::distance);
        tool.add(a);
        QVERIFY(harness.waitForFrame());
        QVERIFY(!paintNode()); // one point draws no line; its handle is an item of its own
        tool.add(b);
        QVERIFY(harness.waitForFrame());
        QVERIFY(paintNode());
        QVERIFY(lineShown());
        // A pan draws the line where the points went.
        map->moveTo(-27.466, 153.020, 14);
        QVERIFY(harness.waitForFrame());
        QVERIFY(lineShown());

        // Closing has to take away the node as well as the line; an empty image left behind would
        // still cover the whole map in memory.
        tool.close();
        QVERIFY(harness.waitForFrame());
        QVERIFY(!paintNode());
        QVERIFY(!lineShown());
    }

    void dialogsOverTheMapShowTheTopmost()
    {
        SimTools t(*m_fixture, QStringLiteral("dispatch"), QStringLiteral("all"));
        MapZonesDialog zones(t.tools, QStringLiteral("1"));
        // The list must hold a geofence, because the editor below is opened on the first one.
        QVERIFY(waitUntil([&] { return !t.tools.busy() && !t.tools.geofences().isEmpty(); }));
        QmlHarness harness(QSize(900, 800));
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.LiveMapTools\n"
                                   "Rectangle { color: \"#263238\"; property var zones; property var editor: null\n"
                                   "MapToolDialogs { anchors.fill: parent; sheetTop: 60; zones: parent.zones; geofenceEditor: parent.editor } }",
                                   {{"zones", QVariant::fromValue<QObject*>(&zones)}}));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findInWindow("geofence-search")->isVisible());
        // The page passes no place search, so that sheet stays hidden although it is part of the
        // dialogs.
        QVERIFY(!harness.findInWindow("liveMapPlaceSearch")->isVisible());
        // A tap on the veil beside the list leaves it open.
        QSignalSpy zonesClosed(&zones, &MapZonesDialog::closed);
        // The point is 8 units from the left and lower edges of the 900 by 800 window, beside the
        // list.
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(8, 792));
        QCOMPARE(zonesClosed.size(), 0);

        // The editor opens over the list, which waits under it.
        MapGeofenceEditor editor(t.tools, t.tools.geofences().first().point, QStringLiteral("1"),
                                 t.tools.geofences().first().radius, t.tools.geofences().first());
        // Only the editor's property changes. The list keeps its state object and is merely
        // hidden, which is why it can return below without being set again.
        harness.root()->setProperty("editor", QVariant::fromValue<QObject*>(&editor));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findInWindow("geofence-save")->isVisible());
        QVERIFY(!harness.findInWindow("geofence-search")->isVisible());
        // Taking the editor away is enough to bring the list back. It also clears the page's
        // pointer while the editor still exists.
        harness.root()->setProperty("editor", QVariant::fromValue<QObject*>(nullptr));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findInWindow("geofence-search")->isVisible());
    }

    void aTapBesideThePlaceSheetClosesIt()
    {
        MapPlaceSearchSheet sheet(std::make_unique<MapPlaceSearch>(m_network, m_clock, QUrl(m_fixture->origin())),
                                  QString());
        QmlHarness harness(QSize(700, 800));
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.LiveMapTools\n"
                                   "Rectangle { color: \"#263238\"; property var sheet\n"
                                   "MapToolDialogs { anchors.fill: parent; sheetTop: 60; placeSearch: parent.sheet } }",
                                   {{"sheet", QVariant::fromValue<QObject*>(&sheet)}}));
        QVERIFY(harness.waitForFrame());
        QQuickItem* field = harness.findInWindow("map-place-query");
        QVERIFY(field && field->isVisible());
        // The page passes no geofence dialog, so their holder stays hidden and cannot take the
        // clicks below.
        QVERIFY(!harness.findInWindow("liveMapGeofenceDialogs")->isVisible());
        QSignalSpy closed(&sheet, &MapPlaceSearchSheet::closed);
        // On the sheet nothing closes; beside it, the sheet goes.
        const QPointF onSheet = field->mapToScene(QPointF(field->width() / 2, field->height() / 2));
        // Clicks the middle of the query field, mapped to the window, which is on the sheet
        // wherever the layout puts it.
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, onSheet.toPoint());
        QCOMPARE(closed.size(), 0);
        // The lower left corner again, as in the test of the geofence list, which stays open
        // there. The place search has nothing half entered to protect in that sense: here the same
        // click closes it, with one signal.
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(8, 792));
        QCOMPARE(closed.size(), 1);
    }
};

} // namespace vantorel::testing

// The pages need a QGuiApplication for their windows. qExec runs this single class, and its count
// of failed tests is the exit code.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    vantorel::testing::MapToolsViewsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_map_tools_views.moc"
