/*
 * Checks how a report panel turns analysis JSON into a flat list of display items, for a speeding
 * report and a driver behaviour report. Each test fills an Inputs value, passes it to setInputs()
 * and reads items() back, mostly as short text rows so that order and wording are compared
 * together. Clicks are simulated by finding an item by its key and passing its "index" to
 * activate(), with lambdas recording which callback ran. The JSON deliberately mixes numbers with
 * numeric strings, nulls, blanks and entries of the wrong type, so the tests also fix what the
 * panel does with untidy input.
 */
#include "history_trips_tests.h"

#include "live_map/history/history_report_panel.h"

#include <QTest>

namespace vantorel {

using namespace trips_fixture;

namespace {

// Trip titles show local time: the trip that starts at 10:00 UTC is expected to read 20:00:00.
const QTimeZone brisbaneReportPanel("Australia/Brisbane");

/// Each row as "kind: text", a trip or tile by its title and subtitle, a field card by its rows.
QStringList rows(const HistoryReportPanelState& panel)
{
    QStringList out;
    for (const QVariant& item : panel.items()) {
        const QVariantMap map = item.toMap();
        const QString kind = map.value("kind").toString();
        QString text = map.value("text").toString();
        // Trips and tiles carry no single text, so both of their lines are joined to let one
        // comparison cover them.
        if (kind == u"trip" || kind == u"tile")
            text = map.value("title").toString() + " / " + map.value("subtitle").toString();
        if (kind == u"fields") {
            QStringList cells;
            for (const QVariant& row : map.value("rows").toList())
                cells.append(row.toMap().value("label").toString() + "=" + row.toMap().value("value").toString());
            text = cells.join(u", ");
        }
        if (kind == u"bands") {
            QStringList cells;
            for (const QVariant& band : map.value("bands").toList())
                cells.append(band.toMap().value("name").toString() + band.toMap().value("colour").toString());
            text = cells.join(u", ");
        }
        // An item without text, such as the progress bar, leaves only its kind. The tests filter
        // on the "kind: " prefix, so changing this format means changing those filters and the
        // mid(8) in speedingSummary().
        out.append(text.isEmpty() ? kind : kind + ": " + text);
    }
    return out;
}

// Returns the first item with this key, or an empty map if there is none. The "index" of an empty
// map reads as 0, so a mistyped key handed on to activate() turns into a call for index 0.
QVariantMap itemWithKey(const HistoryReportPanelState& panel, const QString& key)
{
    for (const QVariant& item : panel.items())
        if (item.toMap().value("key").toString() == key)
            return item.toMap();
    return {};
}

// Leaves loading, error and speedingOnly at their defaults; tests that need them change the
// returned value. Without the last argument the history is empty, which is how the tests get tiles
// with nothing to link to.
HistoryReportPanelState::Inputs inputs(HistoryReportType type, const Json& analysis, const AssetHistory& history = {})
{
    HistoryReportPanelState::Inputs in;
    in.type = type;
    in.analysis = analysis;
    in.history = history;
    in.zone = brisbaneReportPanel;
    return in;
}

// Distance and duration are the same whatever the times are. A trip from minute 0 to 5 therefore
// still shows "10m 0s", which proves that the panel reads duration_s and does not subtract start
// from end.
Json speedingTrip(double from, double to, const Json& stretches, const char* type = "trip")
{
    return {{"trip_type", type}, {"start", at(from)}, {"end", at(to)}, {"distance_km", 4.26}, {"duration_s", 600},
            {"stretches", stretches}};
}

} // namespace

class HistoryReportPanelTest : public QObject
{
    Q_OBJECT

private slots:
    void states_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("analysis");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("expected");

        const int speeding = int(HistoryReportType::speeding);
        const int driver = int(HistoryReportType::driverBehaviour);
        // The error wins even though the section is ready: none of the report shows, only the
        // message and a way to retry.
        QTest::newRow("error over a ready section")
            << speeding << QByteArray("{\"speeding\":{\"state\":\"ready\"}}") << false << "The analysis failed."
            << QStringList{"heading: Speeding", "hint: The analysis failed.", "button: Retry report"};
        // A message of blanks counts as missing, so the standard sentence appears. Neither of the
        // rows with an unknown state expects a button.
        QTest::newRow("unknown state without a message")
            << speeding << QByteArray("{\"speeding\":{\"state\":\"withheld\",\"message\":\"  \"}}") << false << ""
            << QStringList{"heading: Speeding", "empty: This report is unavailable for the selected asset or range."};
        QTest::newRow("unknown state with a message")
            << driver << QByteArray("{\"driver_behaviour\":{\"state\":\"off\",\"message\":\"Not enrolled.\"}}") << false
            << "" << QStringList{"heading: Driver behaviour", "empty: Not enrolled."};
        QTest::newRow("no analysis, idle")
            << speeding << QByteArray("null") << false << ""
            << QStringList{"heading: Speeding", "hint: This report is not available yet.", "button: Refresh report"};
        // The refresh button is left out while a report is loading, unlike in the pending state
        // below, where progress and button appear together.
        QTest::newRow("no analysis, loading")
            << speeding << QByteArray("null") << true << ""
            << QStringList{"heading: Speeding", "progress", "hint: Loading report for the selected range…"};
        QTest::newRow("pending with a message")
            << driver << QByteArray("{\"driver_behaviour\":{\"state\":\"pending\",\"message\":\"Crunching.\"}}") << false
            << "" << QStringList{"heading: Driver behaviour", "progress", "hint: Crunching.", "button: Refresh report"};
        // A ready section for the other report must not be shown here; the result is the same as
        // with no analysis.
        QTest::newRow("analysis without the section")
            << driver << QByteArray("{\"speeding\":{\"state\":\"ready\"}}") << false << ""
            << QStringList{"heading: Driver behaviour", "hint: This report is not available yet.",
                           "button: Refresh report"};
        // An object with its own "state" at the top level is taken as the section itself, so the
        // lookup by report name is not required.
        QTest::newRow("analysis that is itself a section")
            << driver << QByteArray("{\"state\":\"off\"}") << false << ""
            << QStringList{"heading: Driver behaviour",
                           "empty: This report is unavailable for the selected asset or range."};
    }

    void states()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, analysis);
        QFETCH(bool, loading);
        QFETCH(QString, error);
        HistoryReportPanelState panel;
        int refreshed = 0;
        panel.setCallbacks({.refresh = [&] { ++refreshed; }});
        auto in = inputs(HistoryReportType(type), Json::parse(analysis.toStdString()));
        in.loading = loading;
        in.error = error;
        panel.setInputs(in);
        QTEST(rows(panel), "expected");
        const QVariantList items = panel.items();
        // Presses every button the state offers, working on a copy of the item list. States
        // without a button then have to end with zero refreshes.
        for (const QVariant& item : items)
            if (item.toMap().value("kind").toString() == u"button")
                panel.activate(item.toMap().value("index").toInt());
        QCOMPARE(refreshed, rows(panel).filter(QStringLiteral("button:")).size());
    }

    void speedingSummary_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QString>("fields");

        // Numbers may arrive as strings ("60", "2") and names with blanks around them. The values
        // are rounded and formatted: 754 seconds is 12 * 60 + 34, so 12m 34s, and 81.26 becomes
        // 81.3.
        QTest::newRow("everything") << QByteArray(
            "{\"state\":\"ready\",\"limit_kmh\":\"60\",\"rule_name\":\" Town \",\"limit_source\":\"asset_rule\",\"dead_band_kmh\":5,"
            "\"summary\":{\"trips_total\":4,\"speeding_trips\":\"2\",\"time_over_s\":754,\"peak_speed\":81.26,\"peak_over\":21,"
            "\"speeding_pct\":50}}")
                                    << "Limit=60 km/h, Rule=Town, Limit source=Asset rule, Tolerance=5 km/h, "
                                       "Trips assessed=4, Speeding trips=2, Time over limit=12m 34s, "
                                       "Maximum speed=81.3 km/h, Maximum over limit=21 km/h, Trips with speeding=50%";
        // Optional fields (rule, limit source, tolerance, share of trips) vanish when missing or
        // null. The others stay, with a dash for measurements and an empty text for the two
        // counts.
        QTest::newRow("missing limit, null share and tolerance") << QByteArray(
            "{\"state\":\"ready\",\"dead_band_kmh\":null,\"summary\":{\"speeding_pct\":null}}")
                                                                 << "Limit=— km/h, Trips assessed=, Speeding trips=, "
                                                                    "Time over limit=—, Maximum speed=— km/h, "
                                                                    "Maximum over limit=— km/h";
    }

    void speedingSummary()
    {
        QFETCH(QByteArray, section);
        HistoryReportPanelState panel;
        panel.setInputs(inputs(HistoryReportType::speeding, Json{{"speeding", Json::parse(section.toStdString())}}));
        QCOMPARE(itemWithKey(panel, "history-speeding-summary").value("kind"), QVariant("fields"));
        // mid(8) cuts off the "fields: " prefix. If there is no such row, value(0) gives an empty
        // string, so the comparison fails without reading past the list.
        QTEST(rows(panel).filter(QStringLiteral("fields:")).value(0).mid(8), "fields");
    }

    void bands_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QString>("bands");

        // The order list decides the sequence, but names without a colour ("gone" and the blank
        // one) are dropped. Colours come out in lower case.
        QTest::newRow("order naming a missing band")
            << QByteArray("{\"band_colours\":{\"minor\":\"#f0ad4e\",\"major\":\"#DC3545\"},\"band_order\":[\"major\",\"gone\",\" \",\"minor\"]}")
            << "bands: major#dc3545, minor#f0ad4e";
        // The keys come out alphabetically, not in the order written in the JSON.
        QTest::newRow("order not a list takes the colours' keys")
            << QByteArray("{\"band_colours\":{\"zeta\":\"#112233\",\"alpha\":\"#445566\"},\"band_order\":\"alpha\"}")
            << "bands: alpha#445566, zeta#112233";
        // Five digits, seven digits and a plain number all fall back to #dc3545. Six hex digits
        // are accepted without the hash, and blanks around a colour are trimmed.
        QTest::newRow("bad colours and six digits without a hash")
            << QByteArray("{\"band_colours\":{\"a\":\"#12345\",\"b\":\"1234567\",\"c\":\"aBcDeF\",\"d\":7,\"e\":\" #00ff00 \"}}")
            << "bands: a#dc3545, b#dc3545, c#abcdef, d#dc3545, e#00ff00";
        // With no colours there is no bands item at all; the missing row reads as an empty string,
        // which matches the expectation.
        QTest::newRow("no bands") << QByteArray("{\"band_colours\":{},\"band_order\":[\"a\"]}") << "";
    }

    void bands()
    {
        QFETCH(QByteArray, section);
        Json ready = Json::parse(section.toStdString());
        // The data rows leave out the state, and only a ready section gets as far as showing
        // bands.
        ready["state"] = "ready";
        HistoryReportPanelState panel;
        panel.setInputs(inputs(HistoryReportType::speeding, Json{{"speeding", ready}}));
        QTEST(rows(panel).filter(QStringLiteral("bands:")).value(0), "bands");
    }

    void speedingTripsNumberAndLink()
    {
        // The expectations below rely on record ids matching the minutes: the trip that starts at
        // minute 6 has to select id 6.
        const AssetHistory h = history(QStringLiteral("..........."));
        const Json stretch{{"start", at(2)},      {"end", at(3)},       {"peak_speed", 72}, {"peak_over", 12},
                           {"band", "minor"},     {"colour", "#f0ad4e"}, {"peak_record_id", 9}};
        // Covers one trip with a stretch, one part outside any trip, one trip without stretches
        // and an entry that is not an object. The last one must disappear without leaving a row.
        const Json section{{"state", "ready"},
                           {"trips",
                            {speedingTrip(0, 5, Json::array({stretch})), speedingTrip(5, 6, Json::array(), "outside_trips"),
                             speedingTrip(6, 10, Json::array()), "not a trip"}},
                           {"truncated", true}};
        HistoryReportPanelState panel;
        QList<Json> stretches;
        QList<Json> trips;
        QStringList selected;
        int toggles = 0;
        panel.setCallbacks({.selectRecord = [&](const AssetHistoryRecord& r) { selected.append(r.id.value_or("")); },
                            .showSpeedingTrip = [&](const Json& t) { trips.append(t); },
                            .showSpeedingStretch = [&](const Json& s) { stretches.append(s); },
                            .toggleSpeedingOnly = [&] { ++toggles; }});
        panel.setInputs(inputs(HistoryReportType::speeding, Json{{"speeding", section}}, h));
        // The number is the position in the list, so the part outside a trip uses up 2 and the
        // next trip is number 3.
        const QStringList titles = rows(panel).filter(QStringLiteral("trip:"));
        QCOMPARE(titles, (QStringList{"trip: Trip 1 · 20:00:00 – 20:05:00 / 4.3 km · 10m 0s",
                                      "trip: Outside a recorded trip · 20:05:00 – 20:06:00 / 4.3 km · 10m 0s",
                                      "trip: Trip 3 · 20:06:00 – 20:10:00 / 4.3 km · 10m 0s"}));
        QVERIFY(rows(panel).contains(
            "hint: This report reached its record limit. Choose a shorter range to review every trip."));
        QCOMPARE(rows(panel).last(), "hint: Speed limits and assessments use the same configured rules as the web report.");

        // A trip is identified by its start and end times, and the keys of its stretches and
        // buttons are built on that. The trip has to be opened with toggleTrip() before those
        // items can be found.
        const QString first = QString::fromStdString("trip:" + at(0) + ":" + at(5));
        panel.toggleTrip(first);
        const QVariantMap tile = itemWithKey(panel, "history-speeding-stretch:" + first + ":0");
        QCOMPARE(tile.value("title"), QVariant("20:02:00 – 20:03:00"));
        QCOMPARE(tile.value("subtitle"), QVariant("Peak 72 km/h · 12 km/h over"));
        QCOMPARE(tile.value("recordId"), QVariant("9"));
        QCOMPARE(tile.value("band").toMap().value("colour"), QVariant("#f0ad4e"));
        panel.activate(tile.value("index").toInt());
        panel.activate(itemWithKey(panel, "history-speeding-trip-map:" + first).value("index").toInt());
        // The callback receives the whole stretch as it stood in the analysis, so the receiver has
        // all its fields.
        QCOMPARE(stretches, QList<Json>{stretch});
        QCOMPARE(trips.size(), 1);
        // The stretch names record 9 as its peak, yet clicking it only calls the stretch callback
        // and selects no record.
        QVERIFY(selected.isEmpty());

        // A trip without stretches offers its start only while the history has records.
        const QString third = QString::fromStdString("trip:" + at(6) + ":" + at(10));
        panel.toggleTrip(third);
        panel.activate(itemWithKey(panel, "history-speeding-trip-start:" + third).value("index").toInt());
        QCOMPARE(selected, QStringList{"6"});
        // The new inputs lack a history but keep the same trips. Both opened trips must stay open,
        // since the checks that follow look for items inside each of them.
        panel.setInputs(inputs(HistoryReportType::speeding, Json{{"speeding", section}}));
        QVERIFY(rows(panel).contains("hint: No speeding stretches recorded for this trip."));
        QVERIFY(itemWithKey(panel, "history-speeding-trip-start:" + third).isEmpty());
        // Stretches focus the map even with nothing to select.
        QVERIFY(itemWithKey(panel, "history-speeding-stretch:" + first + ":0").value("linked").toBool());

        // Pressing the button only has to report the wish through the callback. The new label is
        // checked after the flag has come back in through setInputs().
        panel.activate(itemWithKey(panel, "history-speeding-only-toggle").value("index").toInt());
        QCOMPARE(toggles, 1);
        // Starts from a copy of the current inputs, so that speedingOnly is the one thing that
        // changes.
        auto in = panel.inputs();
        in.speedingOnly = true;
        panel.setInputs(in);
        QCOMPARE(itemWithKey(panel, "history-speeding-only-toggle").value("text"), QVariant("Show everything"));
    }

    void driverEvents_data()
    {
        QTest::addColumn<QByteArray>("event");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("selects");

        // Id and time disagree on purpose: the time points to minute 1, but record 8 has to be
        // selected. The text still shows the event's own time.
        QTest::newRow("id wins over time") << QByteArray("{\"record_id\":8,\"record_time\":\"2024-05-01T10:01:00Z\",\"speed\":\"61\"}")
                                           << "01/05/2024 20:01:00 · 61 km/h" << "8";
        // No record has id 999, so the time decides: 10:03:20 leads to the record of minute 3.
        QTest::newRow("unknown id falls back to the time")
            << QByteArray("{\"record_id\":\"999\",\"record_time\":\"2024-05-01T10:03:20\"}") << "01/05/2024 20:03:20" << "3";
        // The timestamp is shown trimmed and as it was sent, wrapped in the Unicode isolate
        // characters U+2068 and U+2069, which keep its text direction from affecting its
        // surroundings. With no usable id or time the event links to nothing.
        QTest::newRow("unreadable time shows the timestamp")
            << QByteArray("{\"record_time\":\"soon\",\"timestamp\":\" Yesterday \",\"speed\":null}")
            << "\u2068Yesterday\u2069"
            << "";
    }

    void driverEvents()
    {
        QFETCH(QByteArray, event);
        Json row = Json::parse(event.toStdString());
        row["label"] = "Harsh braking";
        // The 7 among the drivers is not an object and must be skipped. The empty list of codes
        // must also suppress its heading, which is checked further down.
        const Json section{{"state", "ready"},
                           {"score", 12.5},
                           {"total_events", 1},
                           {"days", "2"},
                           {"drivers", {{{"name", "Sam"}, {"score", 3}, {"total_events", 1}}, 7}},
                           {"codes", Json::array()},
                           {"events", {row}}};
        HistoryReportPanelState panel;
        QStringList selected;
        panel.setCallbacks({.selectRecord = [&](const AssetHistoryRecord& r) { selected.append(r.id.value_or("")); }});
        panel.setInputs(inputs(HistoryReportType::driverBehaviour, Json{{"driver_behaviour", section}},
                               history(QStringLiteral("..........."))));
        // Only the first four rows are compared here, since the event rows differ with the test
        // data.
        QCOMPARE(rows(panel).mid(0, 4),
                 (QStringList{"heading: Driver behaviour", "fields: Score=12.5, Events=1, Days assessed=2",
                              "hint: Scores are weighted events per day. Lower scores mean fewer or less severe "
                              "recorded events.",
                              "fields: Driver=Sam, Score=3, Events=1"}));
        QVERIFY(!rows(panel).contains("heading: Event summary"));
        const QVariantMap tile = itemWithKey(panel, "history-driver-event:0");
        QCOMPARE(tile.value("title"), QVariant("Harsh braking"));
        QTEST(tile.value("subtitle").toString(), "subtitle");
        QFETCH(QString, selects);
        // The flag that marks a tile as clickable has to agree with what a click does: a linked
        // tile selects exactly one record, an unlinked one none.
        QCOMPARE(tile.value("linked").toBool(), !selects.isEmpty());
        panel.activate(tile.value("index").toInt());
        QCOMPARE(selected, selects.isEmpty() ? QStringList() : QStringList{selects});
    }

    void driverEventsWithoutHistoryDoNothing()
    {
        // The event has both an id and a readable time, so the missing history is the only reason
        // it can't be linked.
        const Json section{{"state", "ready"},
                           {"codes", {{{"label", "Speeding"}, {"count", 2}, {"weight", 3}}}},
                           {"events", {{{"label", "Speeding"}, {"record_id", 1}, {"record_time", at(1)}}}},
                           {"truncated", true}};
        HistoryReportPanelState panel;
        int selected = 0;
        panel.setCallbacks({.selectRecord = [&](const AssetHistoryRecord&) { ++selected; }});
        panel.setInputs(inputs(HistoryReportType::driverBehaviour, Json{{"driver_behaviour", section}}));
        QVERIFY(rows(panel).contains("fields: Event=Speeding, Count=2, Weight=3"));
        // In this report the limit notice comes last, whereas the speeding report ends with its
        // note on the rules even when it is cut short.
        QCOMPARE(rows(panel).last(),
                 "hint: This report reached its event limit. Choose a shorter range to review all events.");
        const QVariantMap tile = itemWithKey(panel, "history-driver-event:0");
        QVERIFY(!tile.value("linked").toBool());
        // The callback is set, so a count of zero shows that the panel itself ignores the click.
        panel.activate(tile.value("index").toInt());
        QCOMPARE(selected, 0);
    }
};

// Gives out the test as a QObject, which keeps the class private to this source file.
std::unique_ptr<QObject> makeHistoryReportPanelTest()
{
    return std::make_unique<HistoryReportPanelTest>();
}

} // namespace vantorel

#include "test_history_report_panel.moc"
