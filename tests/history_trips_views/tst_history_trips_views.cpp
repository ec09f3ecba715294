/*
 * Loads the history panels' QML in a window and checks what is drawn, what a tap reports back and
 * that markup in the data stays text. Tests build a history, hand it to a panel state, load QML
 * bound to that state, wait for a frame, then find or tap items by name and read what the
 * callbacks collected. The data is either a small history counted in minutes from base or a day
 * taken from the simulator. A test that needs a certain theme sets it before loading, and
 * cleanup() clears it again.
 */
#include "core/isolated_text.h"
#include "live_map/history/history_can_logs_panel.h"
#include "live_map/history/history_gauges_panel.h"
#include "live_map/history/history_report_panel.h"
#include "live_map/history/history_trips_panel.h"
#include "live_map/history/history_trips_stops_panel.h"
#include "live_map/history_data/history_panels.h"
#include "prestart/ui/prestart_theme.h"
#include "sim/platform_simulator.h"
#include "sim/recorded_history.h"
#include "support/qml/image_probe.h"
#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/qml/screen_themes.h"
#include "support/qml/text_runs.h"
#include "support/sim/simulator_fixture.h"
#include "support/wait_until.h"

#include <QGuiApplication>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QTcpServer>
#include <QTest>

#include <atomic>

// The names Qt's type registration gives the modules Vantorel.Theme and
// Vantorel.LiveMapHistoryTrips. They live at global scope, so they are declared here, outside the
// namespace.
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_LiveMapHistoryTrips();

namespace vantorel::testing {

namespace {

// Minute 0 of the hand-made histories. It is 20:00 the same day in Brisbane, so histories of a few
// minutes stay within one local day and get one day heading.
const QDateTime base = QDateTime::fromString(QStringLiteral("2024-05-01T10:00:00Z"), Qt::ISODate);

// Whole minutes only and no milliseconds: at(12) is "2024-05-01T10:12:00Z". Card names that end in
// ".000Z" are therefore formatted by the panel, not copied from this text.
std::string at(int minutes)
{
    return base.addSecs(minutes * 60).toString(Qt::ISODate).toStdString();
}

/// One record a minute; "." moves 500 m east, "s" stays put.
AssetHistory history(const QString& layout)
{
    Json features = Json::array();
    double east = 0;
    for (qsizetype i = 0; i < layout.size(); ++i) {
        // The offset is added before the record is written, so a "." record is already 500 m on
        // from the one before. The first record has nothing to move from and stays at 153.0.
        if (i > 0 && layout.at(i) == u'.')
            east += 500;
        // Near latitude -27.5 a degree of longitude is about 98,600 m, so one 500 m step adds
        // about 0.00507 degrees.
        features.push_back({{"type", "Feature"},
                            {"properties", {{"record_time", at(int(i))}, {"ignition_input_status", true}}},
                            {"geometry", {{"type", "Point"}, {"coordinates", {153.0 + east / 98600.0, -27.5}}}}});
    }
    return AssetHistory::fromJson(
        Json{{"data", {{"device_records_geojson", {{"type", "FeatureCollection"}, {"features", features}}}}}});
}

/// Six records a minute apart moving east with the ignition on.
Json sixMovingRecords()
{
    Json features = Json::array();
    // Each step of 0.01 degrees is about 986 m here, close to 59 km/h at one record a minute. The
    // records run from 10:00 to 10:05, which is the span the trips built on them use.
    for (int i = 0; i < 6; ++i)
        features.push_back({{"type", "Feature"},
                            {"properties", {{"record_time", at(i)}, {"ignition_input_status", true}}},
                            {"geometry", {{"type", "Point"}, {"coordinates", {153.0 + i * 0.01, -27.5}}}}});
    return features;
}

// Two trips over a history of 21 records, 10:00 to 10:20. The ignition trip has both addresses;
// the movement trip has only end coordinates, so it covers a place without an address. The caller
// picks the start address, which lets a test put markup there.
std::shared_ptr<const HistoryTripsStopsReport> report(const std::string& startAddress)
{
    const Json trips{{"state", "ready"},
                     {"truncated", false},
                     {"items",
                      {{{"type", "ignition"}, {"start", at(0)}, {"end", at(10)}, {"distance_km", 12.4},
                        {"start_address", startAddress}, {"end_address", "Yard 2, Rocklea"}},
                       {{"type", "movement"}, {"start", at(12)}, {"end", at(20)}, {"end_lat", -27.4},
                        {"end_lon", 153.2}}}}};
    // Minutes 3 to 7 and 15 to 19 stay put. The position held in the first pause was reached at
    // minute 2, which is why that stop's card is named after 10:02 and not 10:03.
    return std::make_shared<const HistoryTripsStopsReport>(history(QStringLiteral("...sssss.......sssss.")), &trips);
}

/// The panel `type` under a theme host, so the platform's dark theme reaches it.
QByteArray hosted(const QByteArray& type)
{
    // The literals join before the type is added, so the panel lands inside the Rectangle. The
    // four closing braces end the panel, the Rectangle, the theme host and the Item; text added
    // before them must keep that balance. The root's panelState is the property a test sets when
    // it loads the QML.
    return "import QtQuick\nimport Vantorel.Theme\nimport Vantorel.LiveMapHistoryTrips\n"
           "Item { id: root; property var panelState\n"
           "VNThemeHost { anchors.fill: parent\n"
           "Rectangle { anchors.fill: parent; color: VN.surface\n"
        + type + " { anchors.fill: parent; panelState: root.panelState } } } }";
}

const QByteArray reportView = hosted("HistoryReportPanel");

/// A day of the simulator's long recorded history with its analysis sections, read the way the
/// client reads the replies.
struct RecordedDay
{
    AssetHistory history;
    // Keyed by section name: trips, speeding and driver_behaviour, as the panels' analysis input
    // expects.
    Json analysis;
};

// Asks a fresh simulator for its data and returns values of its own, so nothing in the result
// depends on the fixture, which ends with this function. Each call starts another simulator, which
// is why tests with several rows may keep the day in a static.
RecordedDay recordedDay()
{
    SimulatorFixture fixture;
    QByteArray reply;
    Json analysis = Json::object();
    // The simulator's objects are touched only inside this callback. What has to outlast it is
    // written to reply and analysis, both captured by reference, and parsed after run() returns.
    fixture.control().run([&](sim::PlatformSimulator& s) {
        const sim::FleetAsset* asset = s.fleet().asset(sim::longHistoryAssetId(s.fleet()));
        const sim::RecordedHistory& recorded = s.recordedHistory(*asset);
        // The day before today: whole shifts, so trips with speeding and harsh braking.
        const qint64 end = s.clock().nowMs() - 86'400'000;
        // Both ends are counted in milliseconds back from the simulator's clock: the window runs
        // from 48 to 24 hours ago, not from midnight to midnight.
        const qint64 start = end - 86'400'000;
        reply = recorded.reply(asset->id, start, end, s.fleet().address(*asset));
        for (const char* name : {"trips", "speeding", "driver_behaviour"})
            analysis[name] = recorded.section(QString::fromLatin1(name), start, end, 0);
    });
    return {AssetHistory::fromBytes(reply), analysis};
}

/// The trips view's inputs over the recorded day, in Brisbane time.
HistoryTripsPanelState::Inputs tripsInputsOf(const RecordedDay& day)
{
    HistoryTripsPanelState::Inputs inputs;
    inputs.history = day.history;
    // The window runs from the first record to the last, so the history must not be empty and its
    // records must be in time order.
    inputs.window = AssetHistoryWindow::range(historyDateTime(day.history.records().first().time),
                                              historyDateTime(day.history.records().last().time));
    inputs.analysis = day.analysis;
    inputs.zone = QTimeZone("Australia/Brisbane");
    return inputs;
}

// The trips and stops panel without a theme host, for the tests that need only its layout, taps
// and texts. hosted() is the form to use where the dark theme has to reach the panel.
const QByteArray view("import QtQuick\nimport Vantorel.Theme\nimport Vantorel.LiveMapHistoryTrips\n"
                      "Rectangle { id: root; color: VN.surface; property var panelState\n"
                      "HistoryTripsStopsPanel { anchors.fill: parent; panelState: root.panelState } }");

} // namespace

class HistoryTripsViewsTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other slots. The modules have to be registered before a harness loads
    // QML that imports them.
    void initTestCase()
    {
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_LiveMapHistoryTrips();
    }

    // Runs after each test and each data row, also when a check returned early, so a theme set by
    // one row cannot leak into the next.
    void cleanup() { platformTheme().set(std::nullopt); }

    void layouts_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("screenshot");

        // The widths lie on either side of the 760 that layouts() takes as the border: 1000 must
        // give the table, 420 the cards.
        QTest::newRow("table") << 1000 << "light" << "history-trips-stops-table";
        QTest::newRow("cards") << 420 << "light" << "history-trips-stops-cards";
    }

    void layouts()
    {
        QFETCH(int, width);
        QFETCH(QString, theme);
        platformTheme().set(theme == QLatin1String("light") ? VNTheme::light : VNTheme::dark);
        // Declared before the harness and so destroyed after it: the QML goes first, and its
        // bindings do not outlive the state they read. The other tests keep the same order.
        HistoryTripsStopsPanelState state;
        state.setZone(QTimeZone("Australia/Brisbane"));
        state.setReport(report("Depot, 1 Main St"));
        QmlHarness harness(QSize(width, 760));
        QVERIFY(harness.loadInline(view, {{"panelState", QVariant::fromValue<QObject*>(&state)}}));
        QVERIFY(harness.waitForFrame());
        // The test tells the state no width itself, so passing both rows takes a view that reports
        // the width it was given. The header has to follow the same flag: present when wide,
        // absent when not.
        QCOMPARE(state.wide(), width >= 760);
        QCOMPARE(harness.findInWindow("history-trips-stops-table-header") != nullptr, state.wide());
        // 10:00 UTC is 20:00 in Brisbane, so the day heading carries the same date in both zones.
        // The card's name stays in UTC whatever the zone.
        QVERIFY(harness.findInWindow("history-trips-stops-day-2024-05-01"));
        QVERIFY(harness.findInWindow("history-trips-stops-card-trip-2024-05-01T10:00:00.000Z"));
        // Looked up in both layouts, since the filter and the unit chips must not vanish with the
        // table.
        for (const char* chip : {"history-trips-stops-only", "history-trips-stops-km", "history-trips-stops-mi"})
            QVERIFY2(harness.findInWindow(chip) && harness.findInWindow(chip)->isVisible(), chip);
        QFETCH(QString, screenshot);
        harness.saveScreenshot(screenshot);
    }

    void reports_data()
    {
        // The report type travels as an int and is cast back in reports(), so the numbers mean
        // whatever the enum says at build time.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("screenshot");

        QTest::newRow("speeding") << int(HistoryReportType::speeding) << "light" << "history-speeding-report";
        QTest::newRow("driver behaviour") << int(HistoryReportType::driverBehaviour) << "light"
                                          << "history-driver-behaviour";
        QTest::newRow("speeding dark") << int(HistoryReportType::speeding) << "dark" << "history-speeding-report-dark";
    }

    void reports()
    {
        QFETCH(int, type);
        QFETCH(QString, theme);
        platformTheme().set(theme == QLatin1String("light") ? VNTheme::light : VNTheme::dark);
        // Static, so one simulated day serves all the rows of this test. It is const, because a
        // change made in one row would show in the next.
        static const RecordedDay day = recordedDay();
        QVERIFY(!day.history.records().isEmpty());
        HistoryReportPanelState state;
        QStringList selected;
        QList<Json> stretches;
        // The two callbacks fill separate lists, so the test can tell which route a tap took:
        // speeding tiles hand over the stretch's JSON, driver events select a history record. A
        // record without an id adds an empty text, which then fails the comparison instead of
        // passing unseen.
        state.setCallbacks({.selectRecord = [&](const AssetHistoryRecord& r) { selected.append(r.id.value_or("")); },
                            .showSpeedingStretch = [&](const Json& s) { stretches.append(s); }});
        HistoryReportPanelState::Inputs inputs;
        inputs.type = HistoryReportType(type);
        inputs.history = day.history;
        inputs.analysis = day.analysis;
        inputs.zone = QTimeZone("Australia/Brisbane");
        state.setInputs(inputs);
        QString tile;
        if (inputs.type == HistoryReportType::speeding) {
            const Json& trip = day.analysis["speeding"]["trips"].at(0);
            // The panel knows a trip by its type, start and end joined with colons, in the exact
            // text of the analysis. The parts must not be reformatted, or toggleTrip() would name
            // a trip the panel does not have.
            const QString identity = QString::fromStdString(trip["trip_type"].get<std::string>() + ":"
                                                            + trip["start"].get<std::string>() + ":"
                                                            + trip["end"].get<std::string>());
            state.toggleTrip(identity);
            // Stretches are numbered within their trip, so ":0" is the first stretch of the trip
            // just opened. The trip has to be opened before its tile is looked for.
            tile = "history-speeding-stretch:" + identity + ":0";
            // The simulator's summary fills every figure but the limit, which road limits leave out.
            for (const QVariant& item : state.items())
                if (item.toMap().value("key").toString() == u"history-speeding-summary")
                    for (const QVariant& row : item.toMap().value("rows").toList())
                        if (row.toMap().value("label").toString() != u"Limit")
                            QVERIFY2(!row.toMap().value("value").toString().startsWith(u'—')
                                         && !row.toMap().value("value").toString().isEmpty(),
                                     qPrintable(row.toMap().value("label").toString()));
        } else {
            // Events are listed without opening anything, and the number is the place in the
            // section's events, so 0 is the event compared after the tap.
            tile = QStringLiteral("history-driver-event:0");
        }
        QmlHarness harness(QSize(420, 900));
        QVERIFY(harness.loadInline(reportView, {{"panelState", QVariant::fromValue<QObject*>(&state)}}));
        QVERIFY(harness.waitForFrame());
        QVERIFY2(harness.findVisibleInWindow(tile), qPrintable(tile));
        QVERIFY(harness.findVisibleInWindow(tile + "-pin"));
        // The picture is taken before the tap, so it shows the report as it first opens.
        QFETCH(QString, screenshot);
        harness.saveScreenshot(screenshot);
        // The simulator's record ids name the reply's records, so a tapped event selects its own.
        QVERIFY(harness.tap(tile));
        if (inputs.type == HistoryReportType::speeding) {
            // One tap must report once, and with the whole stretch: the comparison is by content
            // against the first stretch of the first trip in the analysis.
            QCOMPARE(stretches.size(), 1);
            QVERIFY(stretches[0] == day.analysis["speeding"]["trips"][0]["stretches"][0]);
        } else {
            const Json& event = day.analysis["driver_behaviour"]["events"][0];
            // The analysis holds the record's id as a number while history records hold it as
            // text, so an id of 42 is compared as "42".
            QCOMPARE(selected, QStringList{QString::number(event["record_id"].get<qint64>())});
        }
    }

    void canbusLogs_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }

    void canbusLogs()
    {
        QFETCH(QString, theme);
        platformTheme().set(theme == QLatin1String("light") ? VNTheme::light : VNTheme::dark);
        static const RecordedDay day = recordedDay();
        // Later steps take the first message and search the list, so the day has to bring more
        // than one.
        QVERIFY(day.history.canRecords().size() > 1);
        HistoryCanLogsPanelState state;
        state.setZone(QTimeZone("Australia/Brisbane"));
        state.setHistory(day.history);
        QStringList selected;
        state.setOnSelect([&](const AssetHistoryRecord& r) { selected.append(r.id.value_or("")); });
        QmlHarness harness(QSize(420, 760));
        QVERIFY(harness.loadInline(hosted("HistoryCanLogsPanel"), {{"panelState", QVariant::fromValue<QObject*>(&state)}}));
        QVERIFY(harness.waitForFrame());
        const AssetHistoryCanRecord& first = day.history.canRecords().first();
        // Cards are named after the message's own id, so the test finds the right card whatever
        // its place in the list.
        const QString card = "history-can-record:" + first.id;
        QVERIFY(harness.findVisibleInWindow(card));
        QVERIFY(harness.tap(card));
        QVERIFY(harness.waitForFrame());
        // This button belongs to the opened card, so it is looked for after the tap and one more
        // frame.
        QVERIFY(harness.findVisibleInWindow(card + "-nearest"));
        harness.saveScreenshot(theme == QLatin1String("light") ? QStringLiteral("history-canbus-logs")
                                                                : QStringLiteral("history-canbus-logs-dark"));
        QVERIFY(harness.tap(card + "-nearest"));
        // The expected record is worked out with history_panels::nearest over the same records.
        // The result points into the day's list, which is static and stays put while it is read.
        const AssetHistoryRecord* nearest = history_panels::nearest(day.history.records(), first.time);
        QVERIFY(nearest);
        QCOMPARE(selected, QStringList{nearest->id.value_or("")});
        // Typing in the search narrows the list to the messages that hold the text.
        QQuickItem* search = harness.findVisibleInWindow("history-can-search");
        QVERIFY(search);
        // Key clicks go to the window and from there to the item with focus. Without this the
        // letters would not reach the search field and the query would stay empty.
        search->forceActiveFocus();
        for (const char c : std::string("no such field"))
            QTest::keyClick(harness.window(), c);
        QCOMPARE(state.query(), QStringLiteral("no such field"));
        // The state filters as soon as the query changes, so the row count is read straight away;
        // the notice for an empty list needs another frame to be drawn.
        QCOMPARE(state.rowCount(), 0);
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findVisibleInWindow("history-can-empty"));
    }

    // A driver's name and an event's label come from the data, so markup in them has to be drawn
    // as its characters. The name holds a bold tag and an image tag: read as rich text, it would
    // lose the tags and ask the probe for the image. The test checks both signs, the text format
    // and the request count.
    void reportTextsArePlain()
    {
        const QString name = QStringLiteral("<b>Sam</b> <img src=\"image://probe/a.png\">");
        const Json section{{"state", "ready"},
                           {"drivers", {{{"name", name.toStdString()}}}},
                           {"events", {{{"label", name.toStdString()}}}}};
        HistoryReportPanelState state;
        HistoryReportPanelState::Inputs inputs;
        inputs.type = HistoryReportType::driverBehaviour;
        inputs.analysis = Json{{"driver_behaviour", section}};
        state.setInputs(inputs);
        QmlHarness harness(QSize(420, 760));
        // The engine takes ownership of the provider, so the probe is not deleted here and may be
        // read only while the harness lives. It is added before the QML loads, so that even a
        // request from the first frame would be counted.
        auto* probe = new ImageProbe;
        harness.engine().addImageProvider(QStringLiteral("probe"), probe);
        QVERIFY(harness.loadInline(reportView, {{"panelState", QVariant::fromValue<QObject*>(&state)}}));
        QVERIFY(harness.waitForFrame());
        int literal = 0;
        // A std::function, because the lambda calls itself by name to go down the tree.
        const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            // Format 0 is Text.PlainText. An item with no textFormat property also gives 0, but
            // one without a text property gives an empty text and fails the first half, so only
            // items that hold the name are counted.
            if (item->property("text").toString() == name && item->property("textFormat").toInt() == 0)
                ++literal;
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        walk(harness.window()->contentItem());
        // The driver's name and the event's label.
        QCOMPARE(literal, 2);
        // One more frame gives an image request started by the first one time to reach the probe
        // before the count is read.
        QVERIFY(harness.waitForFrame());
        QCOMPARE(probe->requests.load(), 0);
    }

    void tripsList_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("screenshot");
        QTest::newRow("light") << "light" << "history-trips";
        QTest::newRow("dark") << "dark" << "history-trips-dark";
    }

    void tripsList()
    {
        QFETCH(QString, theme);
        QFETCH(QString, screenshot);
        platformTheme().set(theme == QLatin1String("light") ? VNTheme::light : VNTheme::dark);
        const RecordedDay day = recordedDay();
        QVERIFY(!day.history.records().isEmpty());
        HistoryTripsPanelState state;
        QList<HistoryTimeUs> replayed;
        // The callbacks are filled by position: the fourth is replay, and the others stay empty
        // because this test does not use them. Reordering the struct's members would break this
        // line and the similar ones below.
        state.setCallbacks({{}, {}, {}, [&](const AssetHistoryTrip& trip) { replayed.append(trip.startTime()); }, {}});
        state.setInputs(tripsInputsOf(day));
        QVariantMap first;
        // The list mixes trips with other kinds of items. A trip with a negative replayIndex is
        // passed over, since the test goes on to tap replay and needs a trip with records behind
        // it.
        for (const QVariant& item : state.items())
            if (item.toMap().value("kind") == QStringLiteral("trip") && item.toMap().value("replayIndex").toInt() >= 0) {
                first = item.toMap();
                break;
            }
        QVERIFY2(!first.isEmpty(), "the recorded day has a trip with records");
        QmlHarness harness(QSize(460, 900));
        QVERIFY(harness.loadInline(hosted("HistoryTripsPanel"), {{"panelState", QVariant::fromValue<QObject*>(&state)}}));
        QVERIFY(harness.waitForFrame());
        const QString key = first.value("key").toString();
        QVERIFY(harness.findVisibleInWindow(key));
        // A trip goes by two names: its key names the row and the parts inside it, its identity
        // names the part that opens and closes it.
        QVERIFY(harness.tap(first.value("identity").toString()));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findVisibleInWindow(key + "-start"));
        QVERIFY(harness.tap(key + "-replay"));
        // The tap on replay must report one trip. The picture that follows shows the trip opened.
        QCOMPARE(replayed.size(), 1);
        harness.saveScreenshot(screenshot);
    }

    void aTimelineOpensWhereItsTripIs()
    {
        // Opening a trip's timeline far down the list, or an address arriving, makes the rows
        // anew; the list stays where the person scrolled it.
        const RecordedDay day = recordedDay();
        HistoryTripsPanelState state;
        state.setInputs(tripsInputsOf(day));
        QList<QVariantMap> trips;
        for (const QVariant& item : state.items())
            if (item.toMap().value("kind") == QStringLiteral("trip"))
                trips.append(item.toMap());
        // Index 3 is used next, so four trips are the least that will do. A trip further down
        // makes the list scroll, which the test needs in order to show that the position holds.
        QVERIFY2(trips.size() >= 4, "the recorded day has trips down the list");
        const QVariantMap trip = trips.at(3);
        QmlHarness harness(QSize(460, 600));
        QVERIFY(harness.loadInline(hosted("HistoryTripsPanel"), {{"panelState", QVariant::fromValue<QObject*>(&state)}}));
        QVERIFY(harness.waitForFrame());
        QQuickItem* list = harness.findInWindow(QStringLiteral("history-trips-list"));
        QVERIFY(list);
        const QString key = trip.value("key").toString();
        QQuickItem* row = nullptr;
        // Scrolled down a page at a time until the trip's row is made, then to its top.
        QVERIFY(waitUntil([&] {
            // A list view makes rows only near the visible part, so the row cannot be found until
            // the list has come close to it.
            row = harness.findInWindow(key);
            // Each try moves half the list's height, so two neighbouring views overlap and no row
            // is jumped over: a list 500 high moves 250 at a time.
            if (!row)
                list->setProperty("contentY", list->property("contentY").toReal() + list->height() / 2);
            return row != nullptr;
        }, 5000));
        // Stopped in the space above the row, as a flick may leave it.
        list->setProperty("contentY", row->y() - 6);
        QVERIFY(harness.waitForFrame());
        // Measured in the scene, not in the list's content, because content coordinates may shift
        // when rows are made anew while the place on screen must not. It is read after the frame
        // in which the scroll took effect.
        const qreal before = row->mapToScene(QPointF()).y();
        QVERIFY(harness.tap(trip.value("identity").toString()));
        QVERIFY(harness.waitForFrame());
        // The row is looked up again because opening the trip may have replaced it, and the
        // earlier pointer could then refer to a deleted item. Only the height noted in before is
        // still used.
        QQuickItem* after = harness.findVisibleInWindow(key);
        QVERIFY2(after, "the trip's row left the view");
        QCOMPARE(after->mapToScene(QPointF()).y(), before);
        QVERIFY(harness.findVisibleInWindow(key + "-start"));
    }

    void tripTextsArePlain()
    {
        // A trip's address holding markup and a sign-in's name whose entities decode to markup:
        // shown as their characters, and the image they name is never asked for.
        const QString name = QStringLiteral("<b>Sam</b> <img src=\"image://probe/a.png\">");
        // Once decoded, the entities give an image tag, so this covers a text that becomes markup
        // only after decoding. It names b.png where the address names a.png, and the probe would
        // count a request for either.
        const std::string encodedName = "Sam &lt;img src=&quot;image://probe/b.png&quot;&gt;";
        const QString decodedName = QStringLiteral("Sam <img src=\"image://probe/b.png\">");
        const Json features = sixMovingRecords();
        const Json events{{{"time", at(0)}, {"name", encodedName}, {"source", "prestart"},
                           {"pre_start_status", "3"}, {"prestart_id", "12"}}};
        HistoryTripsPanelState state;
        QStringList opened;
        // The fifth callback receives the id of the prestart to open.
        state.setCallbacks({{}, {}, {}, {}, [&](const QString& id) { opened.append(id); }});
        HistoryTripsPanelState::Inputs inputs;
        inputs.history = AssetHistory::fromJson(Json{
            {"data",
             {{"device_records_geojson", {{"type", "FeatureCollection"}, {"features", features}}},
              {"operator_events", events}}}});
        // One hour from base, which takes in the six records and the trip from 10:00 to 10:05.
        inputs.window = AssetHistoryWindow::range(base, base.addSecs(3600));
        inputs.analysis = Json{{"trips",
                                {{"state", "ready"},
                                 {"items", {{{"id", 1}, {"type", "ignition"}, {"start", at(0)}, {"end", at(5)},
                                             {"start_address", name.toStdString()}}}}}}};
        state.setInputs(inputs);
        // Opens the trip through the state before the view loads, so its start address is drawn in
        // the first frame. The name is built from the trip's id, type, start and end as the
        // section gives them:
        // stops-server-trip-1-ignition-2024-05-01T10:00:00Z-2024-05-01T10:05:00Z.
        state.toggleTimeline(QStringLiteral("stops-server-trip-1-ignition-") + QString::fromStdString(at(0)) + u'-'
                             + QString::fromStdString(at(5)));
        QmlHarness harness(QSize(460, 760));
        auto* probe = new ImageProbe;
        harness.engine().addImageProvider(QStringLiteral("probe"), probe);
        QVERIFY(harness.loadInline(hosted("HistoryTripsPanel"), {{"panelState", QVariant::fromValue<QObject*>(&state)}}));
        QVERIFY(harness.waitForFrame());
        int literal = 0;
        const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            const QString text = item->property("text").toString();
            // Searches within the text, not for an equal one, since a line may join the name with
            // other words. Either spelling counts: the address with its tags or the decoded
            // operator's name.
            if ((text.contains(name) || text.contains(decodedName)) && item->property("textFormat").toInt() == 0)
                ++literal;
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        walk(harness.window()->contentItem());
        // The sign-in card's title, the trip card's operator line, and the start's address.
        QCOMPARE(literal, 3);
        QVERIFY(harness.waitForFrame());
        QCOMPARE(probe->requests.load(), 0);
        // The card's name comes from the parsed event's own identity, so the test does not repeat
        // how that is put together.
        const QString card = QStringLiteral("history-operator-") + AssetHistory(inputs.history).operatorEvents().first().identity();
        // The sign-in card titles the decoded name itself, as plain text: the entities decoded
        // to an image tag, which stays characters.
        QQuickItem* signIn = harness.findVisibleInWindow(card);
        QVERIFY(signIn);
        QStringList titles;
        const std::function<void(QQuickItem*)> titled = [&](QQuickItem* item) {
            const QString text = item->property("text").toString();
            // The title ends with the name, after the source and a dot. Matching the end together
            // with the marks around the name proves that the decoded text was set apart and that
            // nothing follows it.
            if (text.endsWith(QStringLiteral(" · ") + isolatedText(decodedName))) {
                // A failed QCOMPARE returns from this lambda only, not from the test. The failure
                // is still recorded, the title is not added, and the count after the walk stops
                // the test.
                QCOMPARE(item->property("textFormat").toInt(), int(Qt::PlainText));
                titles.append(text);
            }
            for (QQuickItem* child : item->childItems())
                titled(child);
        };
        titled(signIn);
        QCOMPARE(titles.size(), 1);
        // The answers button must pass on the event's prestart_id unchanged, here "12".
        QVERIFY(harness.tap(card + "-answers"));
        QCOMPARE(opened, QStringList{QStringLiteral("12")});
    }

    // An operator's name or a logbook's driver that turns text around turns only itself: the
    // card's words after it on its line still read in order as drawn.
    void aNameInATripCardTurnsOnlyItself_data()
    {
        QTest::addColumn<QString>("name");
        // One row for each variant that turningNames() makes of the same plain name, under the
        // label it comes with.
        for (const auto& [row, name] : turningNames(QStringLiteral("Sam Lee")))
            QTest::newRow(row) << name;
    }

    void aNameInATripCardTurnsOnlyItself()
    {
        QFETCH(QString, name);
        const std::string raw = name.toStdString();
        // The same name is put in as the operator and as the source's label, and below as the
        // logbook's driver. Several copies then share a line, where one that is not set apart
        // could disturb its neighbours.
        const Json events{{{"time", at(0)}, {"name", raw}, {"source", "driverid"}, {"source_label", raw}}};
        HistoryTripsPanelState state;
        HistoryTripsPanelState::Inputs inputs;
        inputs.history = AssetHistory::fromJson(
            Json{{"data",
                  {{"device_records_geojson", {{"type", "FeatureCollection"}, {"features", sixMovingRecords()}}},
                   {"operator_events", events}}}});
        inputs.window = AssetHistoryWindow::range(base, base.addSecs(3600));
        inputs.analysis = Json{{"trips",
                                {{"state", "ready"},
                                 {"items",
                                  {{{"id", 1},
                                    {"type", "ignition"},
                                    {"start", at(0)},
                                    {"end", at(5)},
                                    {"logbook", {{"driver", raw}}}}}}}}};
        state.setInputs(inputs);
        QmlHarness harness(QSize(460, 760));
        QVERIFY(
            harness.loadInline(hosted("HistoryTripsPanel"), {{"panelState", QVariant::fromValue<QObject*>(&state)}}));
        QVERIFY(harness.waitForFrame());

        // Each drawn text that holds the name, every occurrence apart from the rest; each is
        // set apart, so the marks around it are what keeps the rest in order.
        qsizetype checked = 0;
        const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            const QString text = item->property("text").toString();
            qsizetype found = 0;
            // Fills found with the number of times the name occurs in the text and returns an
            // empty text when all is well. Items without a text are passed too, and have to come
            // back with no problem and a count of 0.
            const QString problem = nameRunProblem(text, name, item->property("font").value<QFont>(), &found);
            // Inside the lambda this returns from one call only: the failure is recorded, but that
            // item's count is missing from checked.
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            // Every occurrence must carry its marks. A text with two names of which one is bare
            // would give found 2 but only 1 marked copy, and fail.
            QCOMPARE(text.count(isolatedText(name)), found);
            checked += found;
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        walk(harness.window()->contentItem());
        // The sign-in card's title (source and name), and the trip card's operator line (name and
        // source) and driver line.
        QCOMPARE(checked, 5);
    }

    void aLookedUpTripAddressShowsAsPlainText()
    {
        // The shown card asks for its start through the view; the looked-up text holds markup.
        const QString address = QStringLiteral("<b>1 Bold St</b> <img src=\"image://probe/c.png\">");
        const Json features = sixMovingRecords();
        HistoryTripsPanelState state;
        QList<AssetActivityLocation> asked;
        HistoryTripsPanelState::Callbacks callbacks;
        // Stands in for the address service: it only notes what is asked. The test answers later
        // by its own hand, so the card can be checked both before and after the address arrives.
        callbacks.resolveLocation = [&](const AssetActivityLocation& place) { asked.append(place); };
        state.setCallbacks(callbacks);
        HistoryTripsPanelState::Inputs inputs;
        inputs.history = AssetHistory::fromJson(
            Json{{"data", {{"device_records_geojson", {{"type", "FeatureCollection"}, {"features", features}}}}}});
        inputs.window = AssetHistoryWindow::range(base, base.addSecs(3600));
        // The start has coordinates and no address, the end an address and no coordinates. So only
        // the start can need a lookup, and one request is the right number.
        inputs.analysis = Json{{"trips",
                                {{"state", "ready"},
                                 {"items", {{{"id", 1}, {"type", "ignition"}, {"start", at(0)}, {"end", at(5)},
                                             {"start_lat", -27.5}, {"start_lon", 153.0},
                                             {"end_address", "Yard 2, Rocklea"}}}}}}};
        state.setInputs(inputs);
        // Lookups are turned on before the view loads, so the empty list checked below shows that
        // it is the closed card that keeps the view from asking.
        state.setLookups(true, 1);
        QmlHarness harness(QSize(460, 760));
        auto* probe = new ImageProbe;
        harness.engine().addImageProvider(QStringLiteral("probe"), probe);
        QVERIFY(harness.loadInline(hosted("HistoryTripsPanel"), {{"panelState", QVariant::fromValue<QObject*>(&state)}}));
        QVERIFY(harness.waitForFrame());
        QVERIFY(asked.isEmpty()); // a closed card shows no places
        // Opened by a real tap and not through toggleTimeline(), because the request is meant to
        // come from the view once it shows the place.
        QVERIFY(harness.tap(QStringLiteral("stops-server-trip-1-ignition-") + QString::fromStdString(at(0)) + u'-'
                            + QString::fromStdString(at(5))));
        // The request need not come in the same turn of the event loop as the tap, so this keeps
        // events running until it arrives or five seconds have passed.
        QVERIFY(QTest::qWaitFor([&] { return !asked.isEmpty(); }, 5000));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().label, QStringLiteral("Start"));
        // The attribution belongs to looked-up addresses. It must be absent while only given
        // addresses show, and present once the answer below is drawn.
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("history-trips-attribution")));

        // The answer is filed under the key made from the request itself. A key made from other
        // coordinates or another rounding would leave the card without its address.
        state.setResolvedAddresses({{historyTripsStopsLocationKey(asked.first()), address}});
        QVERIFY(harness.waitForFrame());
        QQuickItem* start = harness.findVisibleInWindow(QStringLiteral("history-server-trip-1-start"));
        QVERIFY(start);
        bool shownLiterally = false;
        const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            // The whole text has to equal the address inside its marks, so the start line may hold
            // nothing else and no tag may have been dropped.
            if (item->property("text").toString() == isolatedText(address))
                shownLiterally = item->property("textFormat").toInt() == 0 /* Text.PlainText */;
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        walk(start);
        QVERIFY(shownLiterally);
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("history-trips-attribution")));
        QVERIFY(harness.waitForFrame());
        QCOMPARE(probe->requests.load(), 0);
        // The answer makes the card draw again, which must not lead to a second request for the
        // same place.
        QCOMPARE(asked.size(), 1);
    }

    void gauges_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("screenshot");
        QTest::newRow("light") << "light" << "history-gauges";
        QTest::newRow("dark") << "dark" << "history-gauges-dark";
    }

    void gauges()
    {
        QFETCH(QString, theme);
        QFETCH(QString, screenshot);
        platformTheme().set(theme == QLatin1String("light") ? VNTheme::light : VNTheme::dark);
        const RecordedDay day = recordedDay();
        // Nothing has been built yet, so the view must first show its empty notice.
        HistoryGaugesPanel gauges;
        QmlHarness harness(QSize(700, 600));
        // Has its own QML because this view takes its object as gauges and not as panelState, the
        // name hosted() writes.
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.Theme\nimport Vantorel.LiveMapHistoryTrips\n"
                                   "Item { id: root; property var gauges\n"
                                   "VNThemeHost { anchors.fill: parent\n"
                                   "Rectangle { anchors.fill: parent; color: VN.surface\n"
                                   "HistoryGaugesView { anchors.fill: parent; gauges: root.gauges } } } }",
                                   {{"gauges", QVariant::fromValue<QObject*>(&gauges)}}));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findVisibleInWindow("history-gauges-empty"));

        const QList<AssetHistoryRecord>& records = day.history.records();
        // The middle record by index, so 1001 records give number 500. Data then lies on both
        // sides of the chosen moment.
        const HistoryTimeUs middle = records.at(records.size() / 2).time;
        // Built after the view is already on screen, so the tiles appear only if the panel
        // announces the change. The analysis is left empty: the tiles have to come from the
        // history alone.
        gauges.build(day.history, Json::object(), middle, QTimeZone("Australia/Brisbane"));
        QVERIFY(!gauges.tiles().isEmpty());
        QVERIFY(harness.waitForFrame());
        QVERIFY(!harness.findVisibleInWindow("history-gauges-empty"));
        QVERIFY(harness.findVisibleInWindow("history-gauges-hint"));
        // Asks the panel for its first tile instead of naming a gauge, so the test holds whatever
        // the recorded asset reports.
        const QString firstKey = gauges.tiles().first().toMap().value("key").toString();
        QVERIFY(harness.findVisibleInWindow("history-gauge-" + firstKey));
        harness.saveScreenshot(screenshot);
    }

    // Each of the views, in the state a person meets it, reads at every width in every theme.
    void theScreenReadsAtEveryWidth_data()
    {
        QTest::addColumn<QString>("view");
        // These names choose the branch in the test below. A new name needs its own branch there,
        // because what matches none of the others is treated as gauges.
        for (const char* view : {"trips and stops", "speeding", "driver behaviour", "canbus logs", "trips", "gauges"})
            QTest::newRow(view) << QString::fromLatin1(view);
    }

    void theScreenReadsAtEveryWidth()
    {
        // Inside this test view is the row's name and hides the QML of the same name above, which
        // is why the trips and stops branch uses hosted().
        QFETCH(QString, view);
        ScreenThemes themes;
        QVERIFY(themes.ready());
        static const RecordedDay day = recordedDay();
        const QTimeZone zone("Australia/Brisbane");
        // One owner for state objects of different types, so the code after the branches can treat
        // them alike. It is declared before the harness and therefore outlives the QML that reads
        // it.
        std::unique_ptr<QObject> state;
        QByteArray qml;
        QString opened; // the card or row the view shows open
        if (view == u"trips and stops") {
            auto stops = std::make_unique<HistoryTripsStopsPanelState>();
            stops->setZone(zone);
            stops->setReport(report("Depot, 1 Main St"));
            state = std::move(stops);
            qml = hosted("HistoryTripsStopsPanel");
        } else if (view == u"speeding" || view == u"driver behaviour") {
            auto reportState = std::make_unique<HistoryReportPanelState>();
            HistoryReportPanelState::Inputs inputs;
            inputs.type = view == u"speeding" ? HistoryReportType::speeding : HistoryReportType::driverBehaviour;
            inputs.history = day.history;
            inputs.analysis = day.analysis;
            inputs.zone = zone;
            reportState->setInputs(inputs);
            if (inputs.type == HistoryReportType::speeding) {
                const Json& trip = day.analysis["speeding"]["trips"].at(0);
                // A speeding trip is opened through the state, so opened stays empty and nothing
                // is tapped later. The text has to match the analysis exactly, as in reports().
                reportState->toggleTrip(QString::fromStdString(trip["trip_type"].get<std::string>() + ":"
                                                               + trip["start"].get<std::string>() + ":"
                                                               + trip["end"].get<std::string>()));
            }
            state = std::move(reportState);
            qml = reportView;
        } else if (view == u"canbus logs") {
            auto logs = std::make_unique<HistoryCanLogsPanelState>();
            logs->setZone(zone);
            logs->setHistory(day.history);
            // Only the name is noted here; the card is opened by a tap once the view is on screen.
            opened = "history-can-record:" + day.history.canRecords().first().id;
            state = std::move(logs);
            qml = hosted("HistoryCanLogsPanel");
        } else if (view == u"trips") {
            auto trips = std::make_unique<HistoryTripsPanelState>();
            HistoryTripsPanelState::Inputs inputs;
            inputs.history = day.history;
            inputs.window = AssetHistoryWindow::range(historyDateTime(day.history.records().first().time),
                                                      historyDateTime(day.history.records().last().time));
            inputs.analysis = day.analysis;
            inputs.zone = zone;
            trips->setInputs(inputs);
            // Takes the first trip in the list: once opened is filled, the later items are passed
            // over.
            for (const QVariant& item : trips->items())
                if (opened.isEmpty() && item.toMap().value("kind") == QStringLiteral("trip"))
                    opened = item.toMap().value("identity").toString();
            state = std::move(trips);
            qml = hosted("HistoryTripsPanel");
        } else {
            auto gauges = std::make_unique<HistoryGaugesPanel>();
            const QList<AssetHistoryRecord>& records = day.history.records();
            gauges->build(day.history, Json::object(), records.at(records.size() / 2).time, zone);
            state = std::move(gauges);
            // The root property is called panelState although the view wants gauges, so the one
            // load call below works for every branch.
            qml = "import QtQuick\nimport Vantorel.Theme\nimport Vantorel.LiveMapHistoryTrips\n"
                  "Item { id: root; property var panelState\n"
                  "VNThemeHost { anchors.fill: parent\n"
                  "Rectangle { anchors.fill: parent; color: VN.surface\n"
                  "HistoryGaugesView { anchors.fill: parent; gauges: root.panelState } } } }";
        }
        QmlHarness harness(QSize(1100, 900));
        QVERIFY(harness.loadInline(qml, {{"panelState", QVariant::fromValue<QObject*>(state.get())}}));
        QVERIFY(harness.waitForFrame());
        // Opened once, before the sweep, so each width and theme is checked with the card's longer
        // contents showing.
        if (!opened.isEmpty()) {
            QVERIFY(harness.tap(opened));
            QVERIFY(harness.waitForFrame());
        }
        const ScreenCheckRules rules{QStringLiteral("history ") + view, {}, {}};
        // The row's name becomes part of the name handed to the sweep, so "canbus logs" gives
        // "history-canbus-logs". The replacement works on a copy, because replace() changes the
        // text it is called on.
        const QStringList found = themes.sweep(harness, rules, QStringLiteral("history-") + QString(view).replace(u' ', u'-'));
        // The sweep collects its findings instead of stopping at the first, and a failure prints
        // them one to a line.
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    void chipsAndCardsReachTheState()
    {
        HistoryTripsStopsPanelState state;
        state.setReport(report("Depot"));
        state.setLookups(true, 1);
        QList<bool> stopsOnly;
        QList<bool> units;
        QStringList asked;
        // Filled by position again: the stops-only switch, the unit, one left empty, and the
        // request for a place. The unit callback gets true for kilometres, so a tap on miles must
        // give false.
        state.setCallbacks({[&](bool on) { stopsOnly.append(on); }, [&](bool km) { units.append(km); }, {},
                            [&](const AssetActivityLocation& place) { asked.append(historyTripsStopsLocationKey(place)); }});
        QmlHarness harness(QSize(420, 760));
        QVERIFY(harness.loadInline(view, {{"panelState", QVariant::fromValue<QObject*>(&state)}}));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.tap("history-trips-stops-only"));
        QVERIFY(harness.tap("history-trips-stops-mi"));
        QCOMPARE(stopsOnly, QList<bool>{true});
        QCOMPARE(units, QList<bool>{false});
        // A closed card asks for nothing; opening the stop's card asks for its place once.
        QVERIFY(harness.waitForFrame());
        QVERIFY(asked.isEmpty());
        // The stop begins with the record at 10:02, the last one that moved before the first pause
        // in report()'s layout.
        const QString stop = QStringLiteral("history-trips-stops-card-stop-2024-05-01T10:02:00.000Z");
        QVERIFY(harness.tap(stop + "-toggle"));
        // Waits for the request, which may come some turns of the event loop after the tap, and
        // fails if it does not come in time.
        QTRY_COMPARE(asked.size(), 1);
        QVERIFY(harness.findInWindow(stop + "-locations"));
        QVERIFY(harness.findInWindow(stop + "-show")->isVisible());
    }

    void addressesShowAsPlainText()
    {
        // A platform address holding an image tag: shown as its characters, never fetched.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        int connections = 0;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            ++connections;
            // The socket is dropped at once, since only the number of connections matters. The
            // server would otherwise keep it until the end of the test.
            delete server.nextPendingConnection();
        });
        // Two image tags, one for each route. The port is known only once the server listens, so
        // the address is put together here.
        const std::string address = "<img src=\"image://probe/a.png\"><img src=\"http://127.0.0.1:"
            + std::to_string(server.serverPort()) + "/a.png\">";
        HistoryTripsStopsPanelState state;
        state.setReport(report(address));
        // Gives the state the window's width before the view loads, so it starts from the wide
        // layout.
        state.setAvailableWidth(1000);
        QmlHarness harness(QSize(1000, 760));
        auto* probe = new ImageProbe;
        harness.engine().addImageProvider(QStringLiteral("probe"), probe);
        QVERIFY(harness.loadInline(view, {{"panelState", QVariant::fromValue<QObject*>(&state)}}));
        QVERIFY(harness.waitForFrame());
        QQuickItem* row = harness.findInWindow("history-trips-stops-card-trip-2024-05-01T10:00:00.000Z");
        QVERIFY(row);
        bool shownLiterally = false;
        const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            // The cell may hold more than the address, so it is enough that the text contains it.
            // If the tags had been taken as markup and cut out, nothing would match and the flag
            // would stay false.
            if (item->property("text").toString().contains(QString::fromStdString(address)))
                shownLiterally = item->property("textFormat").toInt() == 0 /* Text.PlainText */;
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        walk(row);
        QVERIFY(shownLiterally);
        // Another frame lets an image load that the first one set off reach the probe or the
        // server before both counts are read.
        QVERIFY(harness.waitForFrame());
        QCOMPARE(probe->requests.load(), 0);
        QCOMPARE(connections, 0);
    }
};

} // namespace vantorel::testing

// Windows and QML items need a QGuiApplication, and it has to exist before the test object runs.
// qExec returns the number of failed tests, so the process ends with 0 only when none failed.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    vantorel::testing::HistoryTripsViewsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_history_trips_views.moc"
