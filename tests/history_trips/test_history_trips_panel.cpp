/*
 * Checks the trips panel from its JSON inputs to the rows it shows. The helpers build a history
 * and an analysis, pass them through setInputs() and flatten items() into short texts that can be
 * compared whole. Some tests go below the panel to the stop and operator timelines, and others
 * drive it through activate(), toggleTimeline() and itemShown(). Address lookups need an order:
 * the callback is set and lookups are turned on before itemShown() can ask for a place.
 */
#include "history_trips_tests.h"

#include "core/isolated_text.h"
#include "live_map/history/history_operator_timeline.h"
#include "live_map/history/history_trip_locations.h"
#include "live_map/history/history_trips_panel.h"
#include "live_map/history/history_trips_stops_report.h"
#include "support/qml/text_runs.h"

#include <QTest>

namespace vantorel {

using namespace trips_fixture;

namespace {

// Brisbane is ten hours ahead of UTC all year, so minute 0, which is 10:00 UTC, shows as 20:00:00
// in the expected texts.
const QTimeZone brisbaneTripsPanel("Australia/Brisbane");

QDateTime dateAt(double minutes)
{
    // Parsing the text of at() keeps windows and records on the same base time.
    return QDateTime::fromString(QString::fromStdString(at(minutes)), Qt::ISODateWithMs);
}

double minutesOf(HistoryTimeUs time)
{
    // Times count microseconds, so 600'000'000 after the base gives 10. A time before the base
    // gives a negative number.
    return double(time - historyTime(dateAt(0))) / 60e6;
}

/// The layout's records with the ignition off, so the history cuts no trips of its own, and
/// these operator events.
AssetHistory parked(const QString& layout, const Json& events = Json::array())
{
    Json features = records(layout);
    for (Json& feature : features)
        feature["properties"]["ignition_input_status"] = false;
    return AssetHistory::fromJson(Json{{"data",
                                        {{"device_records_geojson", {{"type", "FeatureCollection"}, {"features", features}}},
                                         {"operator_events", events}}}});
}

Json merged(Json base, const Json& patch)
{
    // With true, nested objects are merged instead of replaced: a patch of {"trips":
    // {"total_items": 120}} keeps the state and items already under "trips". The base is a copy,
    // so the caller's value stays as it was.
    base.update(patch, true);
    return base;
}

Json signIn(double minutes, const char* name, const Json& extra = Json::object())
{
    // The extra fields go in first, so the time and name arguments win over them, while a source
    // given in them is kept and "driverid" only fills a gap.
    Json event = extra;
    event["time"] = at(minutes);
    event["name"] = name;
    if (!event.contains("source"))
        event["source"] = "driverid";
    return event;
}

/// "T<number>{<from>-<to><b if started before><a if continues after>,…}" for a trip and
/// "S<stop>.<part>:<from>-<to>" for a stop part, in minutes after the base time.
QString shape(const QList<HistoryTripStopTimelineEntry>& entries)
{
    QStringList out;
    const auto span = [](HistoryTimeUs from, HistoryTimeUs to) {
        return QString::number(minutesOf(from)) + u'-' + QString::number(minutesOf(to));
    };
    for (const HistoryTripStopTimelineEntry& entry : entries) {
        // An entry with a segment is a stop part outside the trips, such as "S0.1:20-30".
        // Otherwise it is a trip, whose own list holds the stop parts inside it.
        if (entry.segment) {
            out.append(QStringLiteral("S%1.%2:").arg(entry.segment->stopIndex).arg(entry.segment->partIndex)
                       + span(entry.segment->start, entry.segment->end));
            continue;
        }
        QStringList parts;
        for (const HistoryTripStopSegment& s : entry.segments)
            parts.append(span(s.start, s.end) + QString::fromLatin1(s.startedBeforeTrip ? "b" : "") + QString::fromLatin1(s.continuesAfterTrip ? "a" : ""));
        // A trip without stop parts still prints its braces, as in "T2{}", so the rows can tell it
        // from a trip that is not listed.
        out.append(QStringLiteral("T%1{").arg(entry.tripNumber) + parts.join(u',') + u'}');
    }
    return out.join(u' ');
}

HistoryTripsPanelState::Inputs inputs(const AssetHistory& history, const Json& analysis, double windowFrom = 0,
                                      double windowTo = 60)
{
    // The selected record, the loading flag and the error keep their defaults, and a test that
    // needs them sets them on the result. The default window runs from 20:00 to 21:00 Brisbane
    // time.
    HistoryTripsPanelState::Inputs in;
    in.history = history;
    in.window = AssetHistoryWindow::range(dateAt(windowFrom), dateAt(windowTo));
    in.analysis = analysis;
    in.zone = brisbaneTripsPanel;
    return in;
}

QVariantMap item(const HistoryTripsPanelState& panel, const QString& key)
{
    for (const QVariant& entry : panel.items())
        if (entry.toMap().value(QStringLiteral("key")) == key)
            return entry.toMap();
    // A missing key gives an empty map, whose values read as "", false and 0. Checks on a title or
    // on an index of -1 therefore fail when the card is absent, but a check for false alone would
    // pass.
    return {};
}

/// Each card as "key: title / lines", other rows as their text.
QStringList cards(const HistoryTripsPanelState& panel)
{
    QStringList out;
    for (const QVariant& entry : panel.items()) {
        const QVariantMap m = entry.toMap();
        const QString kind = m.value(QStringLiteral("kind")).toString();
        // Headings, hints and buttons are passed over here; texts() collects those. Line breaks
        // become " | " so that a card fits in one string.
        if (kind == u"trip" || kind == u"signIn" || kind == u"stop")
            out.append(m.value(QStringLiteral("key")).toString() + QStringLiteral(": ")
                       + m.value(QStringLiteral("title")).toString() + QStringLiteral(" / ")
                       + m.value(QStringLiteral("lines")).toString().replace(u'\n', QStringLiteral(" | ")));
    }
    return out;
}

QStringList texts(const HistoryTripsPanelState& panel)
{
    QStringList out;
    for (const QVariant& entry : panel.items()) {
        const QVariantMap m = entry.toMap();
        // A progress row has no "text", so it is recognised by its kind. Cards have neither and
        // are left out.
        if (m.contains(QStringLiteral("text")))
            out.append(m.value(QStringLiteral("kind")).toString() + u':' + m.value(QStringLiteral("text")).toString());
        else if (m.value(QStringLiteral("kind")) == QStringLiteral("progress"))
            out.append(QStringLiteral("progress"));
    }
    return out;
}

} // namespace

class HistoryTripsPanelTest : public QObject
{
    Q_OBJECT

private slots:
    // Whether a refreshed analysis keeps the trips' looked-up addresses.
    void tripLocationSignature_data()
    {
        QTest::addColumn<Json>("before");
        QTest::addColumn<Json>("after");
        QTest::addColumn<bool>("kept");
        const Json a{{"id", 1}, {"type", "ignition"}, {"start", "2024-05-01T00:00:00Z"}, {"end", "2024-05-01T01:00:00Z"},
                     {"start_lat", -27.5}, {"start_lon", 153.0}, {"distance_km", 12}};
        const Json b{{"id", 2}, {"type", "ignition"}, {"start", "2024-05-01T02:00:00Z"}, {"end", "2024-05-01T03:00:00Z"}};
        // Within this function the lambda hides the section() that the other tests call. Its extra
        // fields are laid over a ready section, so they can add to it or replace its state.
        const auto section = [](Json items, Json extra = Json::object()) {
            Json trips{{"state", "ready"}, {"items", std::move(items)}};
            trips.update(extra);
            return Json{{"trips", trips}};
        };
        // The summary is taken by value, so each row changes a copy and a stays the same for the
        // next one.
        const auto with = [](Json summary, const char* key, Json value) {
            summary[key] = std::move(value);
            return summary;
        };
        QTest::newRow("another total and message") << section({a, b}) << section({a, b}, {{"total_items", 9}, {"message", "Hi"}})
                                                   << true;
        QTest::newRow("the same trips in another order") << section({a, b}) << section({b, a}) << true;
        // A distance does not move the start or finish, so the addresses found for them stay
        // valid. The rows below change a bound, an address or a coordinate, and each of those has
        // to drop them.
        QTest::newRow("another distance") << section({a}) << section({with(a, "distance_km", 13)}) << true;
        QTest::newRow("another start") << section({a}) << section({with(a, "start", "2024-05-01T00:00:01Z")}) << false;
        QTest::newRow("another end") << section({a}) << section({with(a, "end", "2024-05-01T01:00:01Z")}) << false;
        QTest::newRow("an address") << section({a}) << section({with(a, "end_address", "Yard")}) << false;
        QTest::newRow("another coordinate") << section({a}) << section({with(a, "start_lon", 153.1)}) << false;
        QTest::newRow("a trip more") << section({a}) << section({a, b}) << false;
        // Neither side lists a trip, yet the signatures have to differ: a section that is still
        // pending is not the same as one that is ready and empty.
        QTest::newRow("pending, then ready") << Json{{"trips", {{"state", "pending"}}}} << section(Json::array()) << false;
        // Without a "trips" object the analysis itself is read, "state" or not.
        QTest::newRow("the analysis itself") << Json{{"items", {a}}} << Json{{"items", {with(a, "end_lat", -27.6)}}}
                                             << false;
        // The number and the text are passed over, so they do not count as a trip more.
        QTest::newRow("items that are not summaries") << section({a}) << section({a, 7, "x"}) << true;
    }

    void tripLocationSignature()
    {
        QFETCH(Json, before);
        QFETCH(Json, after);
        QFETCH(bool, kept);
        // Only equality is checked, so the form of the signature can change without touching the
        // rows.
        QCOMPARE(history_panels::tripLocationSignature(before) == history_panels::tripLocationSignature(after), kept);
    }

    void groupedStops_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<Json>("items");
        QTest::addColumn<QString>("expected");
        // One record a minute: 31 still records make a stop from minute 0 to 30.
        const QString still = QString(31, u's');
        // The trip cuts the stop in three. Minutes 0-10 and 20-30 stay outside as parts 0 and 1,
        // and 10-20 goes into the trip, marked "b" and "a" because the stop reaches past both of
        // its ends.
        QTest::newRow("a trip inside a stop") << still << Json{summary(10, 20)}
                                              << "S0.0:0-10 T1{10-20ba} S0.1:20-30";
        // The stop runs from 5 to 50. Trip 1 ends at 20 and holds 5-20; trip 2 runs from 15 to 40
        // and holds 15-40. Minutes 15-20 therefore appear in both trips, and only 40-50 is left
        // outside them. Trip 1 has no "b" because the stop begins within it.
        QTest::newRow("overlapping trips") << QString(6, u'.') + QString(45, u's') << Json{summary(0, 20), summary(15, 40)}
                                           << "T1{5-20a} T2{15-40ba} S0.0:40-50";
        // The trip covers the whole stop, so there is no part outside it and no mark for reaching
        // past an end.
        QTest::newRow("a stop inside a trip") << still << Json{summary(-5, 40)} << "T1{0-30}";
        // The unreadable start puts this summary last, as trip 2, although it comes first in the
        // list. It cuts nothing from the stop, even with a valid end at minute 5.
        QTest::newRow("a summary without a start")
            << still << Json{Json{{"start", "soon"}, {"end", at(5)}}, summary(10, 20)}
            << "S0.0:0-10 T1{10-20ba} S0.1:20-30 T2{}";
        // A trip from 10 to 10 takes no time from the stop, so the stop stays in one part.
        QTest::newRow("a trip that is not longer than nothing") << still << Json{summary(10, 10)} << "S0.0:0-30 T1{}";
    }

    void groupedStops()
    {
        QFETCH(QString, layout);
        QFETCH(Json, items);
        QFETCH(QString, expected);
        const Json trips = section(items);
        // The timeline is given the section's address, so the section stays in a local that
        // outlives it.
        const HistoryTripStopTimeline timeline(parked(layout), &trips);
        QCOMPARE(shape(timeline.groupedEntries()), expected);
    }

    void stopRows()
    {
        HistoryTripsPanelState panel;
        panel.setInputs(inputs(parked(QString(31, u's')), Json{{"trips", section(Json{summary(10, 20)})}}));
        const QStringList shown = cards(panel);
        // The stop before the trip, the trip itself and the rest of the stop.
        QCOMPARE(shown.size(), 3);
        // The card gives the 10 minutes of its own part first and then the 30 minutes of the full
        // stop, so a cut stop is not taken for a short one.
        QCOMPARE(shown.at(0), QStringLiteral("history-stop-0: Stop · 20:00:00 – 20:10:00 / 10m | Address unavailable | "
                                             "Part of a longer stop | Full stop · 20:00:00 – 20:30:00 · 30m"));
        QCOMPARE(shown.at(2).section(u':', 0, 0), QStringLiteral("history-stop-0-part-1"));

        // The timeline is opened by the trip's identity, not by the card's key. The item is then
        // read again, because the map fetched before the toggle would not have the opened rows.
        panel.toggleTimeline(item(panel, QStringLiteral("history-server-trip-1")).value("identity").toString());
        const QVariantList rows = item(panel, QStringLiteral("history-server-trip-1")).value("timeline").toList();
        QStringList titles;
        for (const QVariant& row : rows)
            titles.append(row.toMap().value("title").toString() + QStringLiteral(" / ")
                          + row.toMap().value("lines").toString().replace(u'\n', QStringLiteral(" | ")));
        // Inside the trip the same stop is described by how it crosses the trip's ends, not as
        // part of a longer stop. Its part lasts exactly as long as the trip, so it shares its
        // times with the start and finish rows.
        QCOMPARE(titles, (QStringList{QStringLiteral("Trip started · 20:10:00 / Address unavailable"),
                                      QStringLiteral("Stop · 20:10:00 – 20:20:00 / 10m | Address unavailable | Started "
                                                     "before trip | Continues after trip | Full stop · 20:00:00 – "
                                                     "20:30:00 · 30m"),
                                      QStringLiteral("Trip finished · 20:20:00 / Address unavailable")}));
    }

    void stopDuration_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");
        // A stop leaves out seconds that are zero, so 300 gives "5m" while 310 gives "5m 10s".
        // Trip cards write a duration differently: 240 seconds there read "4m 0s".
        QTest::newRow("five minutes") << 300.0 << "5m";
        QTest::newRow("with seconds") << 310.0 << "5m 10s";
        QTest::newRow("nothing") << 0.0 << "0s";
        // 7500 is 2 x 3600 + 5 x 60.
        QTest::newRow("hours") << 7500.0 << "2h 5m";
    }

    void stopDuration()
    {
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        QCOMPARE(history_panels::stopDuration(HistoryTimeUs(seconds * 1e6)), expected);
    }

    void states_data()
    {
        QTest::addColumn<Json>("analysis");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("expected");
        const QString hint = QStringLiteral("hint:Select a trip to show only its route and prepare replay from its "
                                            "start. Operators are identified at trip start.");
        const QString preview = QStringLiteral("hint:Calculated preview from the loaded tracker records. Server trip "
                                               "summaries are not available yet.");
        const QString preparing = QStringLiteral("hint:Preparing trip summaries. The calculated preview below uses "
                                                 "the loaded tracker records.");
        const QString empty = QStringLiteral("empty:No trips in this range.");
        // A null analysis does not count as pending: the preview hint appears without a progress
        // row.
        QTest::newRow("no analysis") << Json() << false << QString()
                                     << QStringList{"heading:0 trips · 1 stop", hint, preview, empty};
        // The section's own state is enough for the progress row, although the loading flag is
        // false here.
        QTest::newRow("pending, the screen not loading")
            << Json{{"trips", {{"state", "pending"}}}} << false << QString()
            << QStringList{"heading:0 trips · 1 stop", hint, "progress", preparing, empty};
        // The message is trimmed and takes the place of the preview hint.
        QTest::newRow("the section's message") << Json{{"trips", {{"state", "failed"}, {"message", " Not yet. "}}}}
                                               << false << QString()
                                               << QStringList{"heading:0 trips · 1 stop", hint, "hint:Not yet.", empty};
        // Without a ready section the error itself is shown and a retry is offered, in place of
        // the preview hint.
        QTest::newRow("a failure before it is ready")
            << Json() << false << "Could not load trips."
            << QStringList{"heading:0 trips · 1 stop", hint, "hint:Could not load trips.", "button:Retry trip summaries",
                           empty};
        // Summaries that are already there stay on screen. The retry button is offered, but the
        // error's text is not shown.
        QTest::newRow("ready with a failure") << Json{{"trips", section(Json{summary(10, 20)})}} << false
                                              << "Could not load trips."
                                              << QStringList{"heading:1 trip · 1 stop", hint, "button:Retry trip summaries"};
        // The heading takes its count from total_items, 120, although only two summaries were
        // passed in, and the hint explains the difference.
        QTest::newRow("total items above the summaries")
            << merged(Json{{"trips", section(Json{summary(10, 20), summary(22, 25)}, true)}},
                      Json{{"trips", {{"total_items", 120}}}})
            << false << QString()
            << QStringList{"heading:120 trips · 1 stop", hint,
                           "hint:Only part of this trip summary is shown. Choose a shorter range to review every trip."};
        // Two rules in one row: an analysis without "trips" is read as the section itself, and a
        // total written as the text "1" still counts. The list has no items, so the empty row
        // appears under a heading of 1 trip.
        QTest::newRow("total items as a text") << Json{{"state", "ready"}, {"total_items", "1"}, {"items", Json::array()}}
                                               << false << QString()
                                               << QStringList{"heading:1 trip · 1 stop", hint, empty};
        // Here the loading flag alone brings the progress row, as the section is not pending.
        QTest::newRow("ignition unreliable")
            << merged(Json{{"trips", section(Json{summary(10, 20)})}}, Json{{"trips", {{"ignition_unreliable", true}}}})
            << true << QString()
            << QStringList{"heading:1 trip · 1 stop", hint, "progress",
                           "hint:Ignition is unreliable for this tracker. Movement trips are assessed by the server."};
    }

    void states()
    {
        QFETCH(Json, analysis);
        QFETCH(bool, loading);
        QFETCH(QString, error);
        QFETCH(QStringList, expected);
        HistoryTripsPanelState panel;
        HistoryTripsPanelState::Inputs in = inputs(parked(QString(31, u's')), analysis);
        in.loading = loading;
        in.error = error;
        panel.setInputs(in);
        // The whole list is compared, so the order of the rows counts and an extra hint or button
        // fails as well.
        QCOMPARE(texts(panel), expected);
    }

    void serverTripCard()
    {
        // The values cover the formatting rules: 12.34 km shows as 12.3, the text "61.25" is read
        // as a number and shows as 61.3, and the blank purpose gives no line at all.
        const Json full = summary(2, 6, {{"id", 7}, {"distance_km", 12.34}, {"duration_seconds", 240}, {"avg_speed", 30},
                                         {"max_speed", "61.25"}, {"fuel_litres", 2},
                                         {"logbook", {{"classification", "Business"}, {"purpose", " "},
                                                      {"driver", "Bo"}, {"needs_attention", true}, {"locked", true}}}});
        // The eight records end at minute 7, so no record lies between 40 and 45.
        const Json outside = summary(40, 45, {{"distance_km", "n/a"}});
        const AssetHistory history = trips_fixture::history(QStringLiteral("........"));
        HistoryTripsPanelState panel;
        QList<AssetHistoryTrip> selected;
        QList<AssetHistoryTrip> replayed;
        // The callbacks are filled by position: the third receives a selected trip, the fourth a
        // replayed one, and the fifth, used in prestartAnswers(), the id of a pre-start.
        panel.setCallbacks({{}, {}, [&](const AssetHistoryTrip& t) { selected.append(t); },
                            [&](const AssetHistoryTrip& t) { replayed.append(t); }, {}});
        HistoryTripsPanelState::Inputs in = inputs(history, Json{{"trips", section(Json{full, outside})}});
        // Record 3 lies at minute 3, inside the trip from 2 to 6, which is why that card is
        // expected to be selected.
        in.selectedRecord = 3;
        panel.setInputs(in);

        // The key uses the summary's id, 7, although this is trip 1. The other summary has no id,
        // so its key falls back to the trip number, 2.
        const QVariantMap card = item(panel, QStringLiteral("history-server-trip-7"));
        QCOMPARE(card.value("title").toString(), QStringLiteral("Trip 1 · 20:02:00 – 20:06:00"));
        QCOMPARE(card.value("lines").toString().split(u'\n'),
                 (QStringList{"Ignition trip", "12.3 km · 4m 0s", "Average 30 km/h", "Maximum 61.3 km/h", "Fuel 2 L",
                              "Operator not identified", "Logbook: \u2068Business\u2069", "Driver: \u2068Bo\u2069",
                              "Logbook needs attention", "Logbook locked"}));
        QVERIFY(card.value("selected").toBool());
        // Selecting and replaying both go through activate(); the index taken from the card
        // decides which callback runs. The trip it hands over is built from the loaded records in
        // the summary's window, minutes 2 to 6.
        panel.activate(card.value("replayIndex").toInt());
        QCOMPARE(replayed.size(), 1);
        QCOMPARE(minutesOf(replayed.first().startTime()), 2.0);
        QCOMPARE(minutesOf(replayed.first().endTime()), 6.0);

        // No loaded record lies in its window: nothing to select or replay, yet it is selected by time.
        const QVariantMap empty = item(panel, QStringLiteral("history-server-trip-2"));
        QCOMPARE(empty.value("lines").toString().split(u'\n').last(),
                 QStringLiteral("No map locations in this trip interval"));
        QCOMPARE(empty.value("index").toInt(), -1);
        QCOMPARE(empty.value("replayIndex").toInt(), -1);
        // An index of -1 means the card has nothing to activate, so this call must not reach a
        // callback.
        panel.activate(empty.value("index").toInt());
        QVERIFY(selected.isEmpty());
        QVERIFY(!empty.value("selected").toBool());
    }

    void calculatedTripCard()
    {
        // The ignition runs from minute 0 to 5 and goes off at 6.
        Json features = records(QStringLiteral("........"));
        // The last two records, at minutes 6 and 7, have the ignition off, so the trip ends within
        // the records and the card must not say that it continues beyond them.
        for (qsizetype i = 6; i < qsizetype(features.size()); ++i)
            features[i]["properties"]["ignition_input_status"] = false;
        const AssetHistory history = AssetHistory::fromJson(
            Json{{"data", {{"device_records_geojson", {{"type", "FeatureCollection"}, {"features", features}}}}}});
        HistoryTripsPanelState panel;
        // With no analysis the trips come from the records, and their keys start with
        // "history-trip-" instead of "history-server-trip-".
        panel.setInputs(inputs(history, Json()));
        const QStringList shown = cards(panel);
        QVERIFY(!shown.isEmpty());
        // Only the beginning is compared, so a start at any minute from 20:00 to 20:09 is
        // accepted.
        QVERIFY2(shown.first().startsWith(QStringLiteral("history-trip-1: Trip 1 · 20:0")), qPrintable(shown.first()));
        QVERIFY2(shown.first().contains(QStringLiteral(" | Operator not identified")), qPrintable(shown.first()));
        QVERIFY(!shown.first().contains(QStringLiteral("Continues beyond the available records")));
    }

    void signIns_data()
    {
        QTest::addColumn<Json>("events");
        QTest::addColumn<Json>("items");
        QTest::addColumn<QStringList>("expected");
        const Json prestart{{"source", "prestart"}, {"pre_start_status", "3"}, {"prestart_id", "12"}};
        // The two events differ only in "id". The first has just the prestart_id 12, the second
        // also "prestart:12", and they have to give one card instead of two. The status "3" reads
        // as "Completed". The key holds the time in UTC, 10:01, while the card shows 20:01.
        QTest::newRow("an id and an earlier copy without it fold into one")
            << Json{signIn(1, "Ann", prestart), signIn(1, "Ann", merged(prestart, {{"id", "prestart:12"}}))}
            << Json{summary(10, 20)}
            << QStringList{
                   "history-operator-[\"prestart\",\"2024-05-01T10:01:00.000Z\",\"Ann\",false,null]: "
                   "\u2068Pre-start\u2069 · \u2068Ann\u2069 / 01/05/2024 20:01:00 | Completed | Applies to trip 1",
                   "history-server-trip-1: Trip 1 · 20:10:00 – 20:20:00 / Ignition trip | — km · — | Operator: "
                   "\u2068Ann\u2069 (\u2068Pre-start\u2069) | Signed in 01/05/2024 20:01:00 | First trip in this range "
                   "for this sign-in | "
                   "No map locations in this trip interval"};
        // The sign-in at 19:00 lies an hour before the window, but the trip at 20:10 starts under
        // it. That is why it is listed, with a line saying that it was carried in.
        QTest::newRow("carried into the range")
            << Json{signIn(-60, "Bo")} << Json{summary(10, 20)}
            << QStringList{"history-operator-[\"driverid\",\"2024-05-01T09:00:00.000Z\",\"Bo\",false,null]: "
                           "\u2068Driver ID\u2069 · \u2068Bo\u2069 / "
                           "01/05/2024 19:00:00 | Signed in before this range | Applies to trip 1",
                           "history-server-trip-1: Trip 1 · 20:10:00 – 20:20:00 / Ignition trip | — km · — | Operator: "
                           "\u2068Bo\u2069 (\u2068Driver ID\u2069) | Signed in 01/05/2024 19:00:00 | Sign-in carried "
                           "into this range | No map "
                           "locations in this trip interval"};
        // No trip starts under the sign-in before the range, so it is not carried in, and minute
        // 61 is past the window's end at 60. Neither gives a card.
        QTest::newRow("before the range with no trip, and after it")
            << Json{signIn(-60, "Bo"), signIn(61, "Cy")} << Json::array() << QStringList{};
        // A sign-in at minute 10 covers a trip that starts at minute 10, so the start counts as
        // inside. Trips 2 and 3 point back to trip 1 as the first of the same sign-in, and the
        // label "Card" is shown in place of "Driver ID".
        QTest::newRow("three trips, one sign-in at the first trip's start")
            << Json{signIn(10, "Di", {{"source_label", "Card"}})}
            << Json{summary(10, 12), summary(14, 16), summary(18, 20)}
            << QStringList{"history-operator-[\"driverid\",\"2024-05-01T10:10:00.000Z\",\"Di\",false,null]: "
                           "\u2068Card\u2069 · \u2068Di\u2069 / "
                           "01/05/2024 20:10:00 | Applies to trips 1, 2, 3",
                           "history-server-trip-1: Trip 1 · 20:10:00 – 20:12:00 / Ignition trip | — km · — | Operator: "
                           "\u2068Di\u2069 (\u2068Card\u2069) | Signed in 01/05/2024 20:10:00 | First trip in this "
                           "range for this sign-in | No "
                           "map locations in this trip interval",
                           "history-server-trip-2: Trip 2 · 20:14:00 – 20:16:00 / Ignition trip | — km · — | Operator: "
                           "\u2068Di\u2069 (\u2068Card\u2069) | Signed in 01/05/2024 20:10:00 | Same sign-in as trip 1 "
                           "| No map locations in "
                           "this trip interval",
                           "history-server-trip-3: Trip 3 · 20:18:00 – 20:20:00 / Ignition trip | — km · — | Operator: "
                           "\u2068Di\u2069 (\u2068Card\u2069) | Signed in 01/05/2024 20:10:00 | Same sign-in as trip 1 "
                           "| No map locations in "
                           "this trip interval"};
        // The summary names its own operator, who wins over the sign-in at minute 1. Trip 1
        // therefore goes to Eve, with an unknown source, and Ann's card says that no trip started
        // under it. Eve gets no sign-in card.
        QTest::newRow("a summary's operator without time or id is never listed")
            << Json{signIn(1, "Ann")} << Json{summary(10, 20, {{"operator", {{"name", "Eve"}}}})}
            << QStringList{"history-operator-[\"driverid\",\"2024-05-01T10:01:00.000Z\",\"Ann\",false,null]: "
                           "\u2068Driver ID\u2069 · "
                           "\u2068Ann\u2069 / 01/05/2024 20:01:00 | No trips started under this sign-in in this range",
                           "history-server-trip-1: Trip 1 · 20:10:00 – 20:20:00 / Ignition trip | — km · — | Operator: "
                           "\u2068Eve\u2069 (\u2068Unknown\u2069) | No map locations in this trip interval"};
    }

    void signIns()
    {
        QFETCH(Json, events);
        QFETCH(Json, items);
        QFETCH(QStringList, expected);
        HistoryTripsPanelState panel;
        // Forty minutes in place at first, then moved off: one stop outside the trips above.
        panel.setInputs(inputs(parked(QStringLiteral("s"), events), Json{{"trips", section(items)}}));
        // The whole list is compared, so a stop card or a second copy of a sign-in would fail the
        // row.
        QCOMPARE(cards(panel), expected);
    }

    // An operator's name and source, a logbook's texts and an address are the platform's, put
    // into the cards' own words and lines: each is set apart, so a direction control in one turns
    // only that text and never the words or lines after it.
    void platformTextsInTheCardsAreSetApart_data()
    {
        QTest::addColumn<QString>("text");
        for (const auto& [row, name] : testing::turningNames(QStringLiteral("Ann Lee")))
            QTest::newRow(row) << name;
    }

    void platformTextsInTheCardsAreSetApart()
    {
        QFETCH(QString, text);
        // Kept in a local because signIn() reads the name through c_str(), which is valid only
        // while the string lives.
        const std::string raw = text.toStdString();
        // The text is both the operator's name and the source label, so each half of a title has
        // to be set apart on its own.
        const Json events{signIn(1, raw.c_str(), {{"source_label", raw}})};
        const Json trip = summary(10, 20, {{"logbook", {{"classification", raw}, {"purpose", raw}, {"driver", raw}}}});
        HistoryTripsPanelState panel;
        panel.setInputs(inputs(parked(QStringLiteral("s"), events), Json{{"trips", section(Json{trip})}}));
        // The expected text is made with isolatedText() too. This test therefore checks that the
        // cards use it around each value, not how it treats a text.
        const QString shown = isolatedText(text);

        QVariantMap signInCard;
        QVariantMap tripCard;
        for (const QVariant& entry : panel.items()) {
            const QVariantMap m = entry.toMap();
            if (m.value(QStringLiteral("kind")).toString() == u"signIn")
                signInCard = m;
            else if (m.value(QStringLiteral("kind")).toString() == u"trip")
                tripCard = m;
        }
        QCOMPARE(signInCard.value("title").toString(), shown + QStringLiteral(" · ") + shown);
        const QStringList lines = tripCard.value("lines").toString().split(u'\n');
        // contains() on the list matches whole lines. A value that was not set apart, or one that
        // ran into the next line, would not be found.
        for (const QString& line : {QStringLiteral("Operator: ") + shown + QStringLiteral(" (") + shown + u')',
                                    QStringLiteral("Logbook: ") + shown, QStringLiteral("Purpose: ") + shown,
                                    QStringLiteral("Driver: ") + shown})
            QVERIFY2(lines.contains(line), qPrintable(lines.join(QStringLiteral(" | "))));

        // A recorded address among a stop's lines.
        Json features = records(QString(31, u's'));
        // Each record gets the address, so the stop has a recorded one and no lookup is involved.
        for (Json& feature : features) {
            feature["properties"]["ignition_input_status"] = false;
            feature["properties"]["address"] = raw;
        }
        HistoryTripsPanelState stops;
        stops.setInputs(inputs(
            AssetHistory::fromJson(
                Json{{"data", {{"device_records_geojson", {{"type", "FeatureCollection"}, {"features", features}}}}}}),
            Json()));
        QCOMPARE(item(stops, QStringLiteral("history-stop-0")).value("lines").toString().split(u'\n').value(1), shown);
    }

    void aSummaryOperatorWithATimeStandsForItsGroup()
    {
        const Json events{signIn(1, "Ann", {{"id", "driverid:4"}})};
        // The event and the summary's operator share the id "driverid:4" but differ in time,
        // minute 1 against minute 2.
        const Json withTime = summary(10, 20, {{"operator", signIn(2, "Ann", {{"id", "driverid:4"}})}});
        const Json withoutTime = summary(10, 20, {{"operator", {{"name", "Ann"}, {"source", "driverid"}, {"id", "driverid:4"}}}});
        // When the operator in the summary has a time, minute 2 becomes the group's time. Without
        // one, the event's minute 1 stays.
        for (const auto& [trip, minute] : {std::pair{withTime, 2.0}, std::pair{withoutTime, 1.0}}) {
            const AssetHistory history = parked(QStringLiteral("s"), events);
            const Json trips = section(Json{trip});
            const HistoryTripStopTimeline timeline(history, &trips);
            const HistoryOperatorTimeline operators(timeline.groupedEntries(), history,
                                                    AssetHistoryWindow::range(dateAt(0), dateAt(60)));
            // The shared id has to join both sources into one group, whichever time is used.
            QCOMPARE(operators.groups().size(), 1);
            QCOMPARE(minutesOf(*operators.groups().first().event.time), minute);
        }
    }

    void prestartAnswers()
    {
        // Only the pre-start sign-in has answers to open. The other one, with the source
        // "driverid", has to give an index of -1.
        const Json prestart{{"source", "prestart"}, {"pre_start_status", "1"}, {"prestart_id", "31"}};
        HistoryTripsPanelState panel;
        QStringList opened;
        panel.setCallbacks({{}, {}, {}, {}, [&](const QString& id) { opened.append(id); }});
        panel.setInputs(inputs(parked(QStringLiteral("s"), Json{signIn(1, "Ann", prestart), signIn(2, "Bo")}), Json()));
        // The rows are copied first, so activating a card inside the loop cannot change the list
        // being walked.
        const QList<QVariant> items = panel.items();
        QStringList indexes;
        for (const QVariant& entry : items)
            if (entry.toMap().value("kind") == QStringLiteral("signIn")) {
                indexes.append(entry.toMap().value("index").toString());
                panel.activate(entry.toMap().value("index").toInt());
            }
        QCOMPARE(indexes.size(), 2);
        QCOMPARE(indexes.at(1), QStringLiteral("-1"));
        // One entry for two activations: the index of -1 opened nothing, and the pre-start was
        // passed on by its prestart_id, 31.
        QCOMPARE(opened, QStringList{QStringLiteral("31")});
    }

    // The stop at 20:00–20:30 is cut by a trip from 20:10 to 20:20 into two stop items and a
    // part inside the trip; all three lie at one unaddressed spot.
    void lookupsForItemsOnScreen_data()
    {
        QTest::addColumn<Json>("extra");
        QTest::addColumn<bool>("expand");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("asked");

        const QStringList stop{QStringLiteral("history-stop-0")};
        const QStringList trip{QStringLiteral("history-server-trip-1")};
        // Places the trip's start and finish away from the stop and from each other, so an open
        // card has three places to ask for instead of one.
        const Json elsewhere{{"start_lat", -27.1}, {"start_lon", 153.1}, {"end_lat", -27.2}, {"end_lon", 153.2}};
        QTest::newRow("nothing on screen") << Json::object() << false << QStringList{} << 0;
        QTest::newRow("a heading asks nothing") << Json::object() << false << QStringList{"history-trips-heading"} << 0;
        QTest::newRow("a stop") << Json::object() << false << stop << 1;
        // The same item appears twice, yet its place is asked for once.
        QTest::newRow("a stop shown again") << Json::object() << false << (stop + stop) << 1;
        // Each item asks once for its places; the lookups ask once for a place.
        QTest::newRow("both stop items") << Json::object() << false
                                         << (stop + QStringList{"history-stop-0-part-1"}) << 2;
        // A closed card shows no start or finish rows, so there is nothing to look up although
        // both ends have coordinates.
        QTest::newRow("a closed trip card") << elsewhere << false << trip << 0;
        // Without coordinates of their own, the start and finish fall on the same spot as the stop
        // part between them, so the card asks once for all three rows.
        QTest::newRow("an open card, one spot") << Json::object() << true << trip << 1;
        QTest::newRow("an open card, three places") << elsewhere << true << trip << 3;
        // The start already has an address, which leaves the stop part and the finish.
        QTest::newRow("a recorded start is not asked")
            << merged(elsewhere, {{"start_address", "1 Kept St"}}) << true << trip << 2;
    }

    void lookupsForItemsOnScreen()
    {
        QFETCH(Json, extra);
        QFETCH(bool, expand);
        QFETCH(QStringList, shown);
        HistoryTripsPanelState panel;
        QStringList asked;
        HistoryTripsPanelState::Callbacks callbacks;
        callbacks.resolveLocation = [&](const AssetActivityLocation& place) {
            asked.append(historyTripsStopsLocationKey(place));
        };
        panel.setCallbacks(callbacks);
        panel.setInputs(inputs(parked(QString(31, u's')), Json{{"trips", section(Json{summary(10, 20, extra)})}}));
        // Turned on after the inputs and before any item is shown, since itemShown() asks for
        // nothing while lookups are off.
        panel.setLookups(true, 1);
        if (expand)
            panel.toggleTimeline(item(panel, QStringLiteral("history-server-trip-1")).value("identity").toString());
        for (const QString& key : shown)
            panel.itemShown(key);
        // The list's size is cast to int because QTEST compares with the "asked" column, which was
        // declared as int.
        QTEST(int(asked.size()), "asked");
    }

    void lookupsAgainPerGeneration()
    {
        HistoryTripsPanelState panel;
        int asked = 0;
        HistoryTripsPanelState::Callbacks callbacks;
        callbacks.resolveLocation = [&](const AssetActivityLocation&) { ++asked; };
        panel.setCallbacks(callbacks);
        panel.setInputs(inputs(parked(QString(31, u's')), Json{{"trips", section(Json{summary(10, 20)})}}));
        const QString stop = QStringLiteral("history-stop-0");
        panel.itemShown(stop);
        QCOMPARE(asked, 0); // lookups are off
        panel.setLookups(true, 1);
        panel.itemShown(stop);
        panel.itemShown(stop);
        QCOMPARE(asked, 1);
        // A new generation forgets what was already asked, so the stop that was silent on its
        // second showing asks again.
        panel.setLookups(true, 2);
        panel.itemShown(stop);
        QCOMPARE(asked, 2);
        // Turning lookups off and on has the same effect, even when the generation stays at 2.
        panel.setLookups(false, 2);
        panel.setLookups(true, 2);
        panel.itemShown(stop);
        QCOMPARE(asked, 3);

        // A looked-up address shows in every line of its place and is not asked for again.
        QVERIFY(!panel.attributionShown());
        // The key is made from a second history with the same layout. It still fits the panel's
        // stop because it depends on the place, not on the history object it came from.
        const QString key = historyTripsStopsLocationKey(historyStopLocation(
            parked(QString(31, u's')).stops().first()));
        panel.setResolvedAddresses({{key, QStringLiteral("<b>9 Far Rd</b>")}});
        QVERIFY(panel.attributionShown());
        // The address contains markup on purpose: it has to appear as the text it is.
        QCOMPARE(item(panel, stop).value("lines").toString().split(u'\n').at(1), isolatedText(u"<b>9 Far Rd</b>"));
        // The rest of the cut stop lies at the same spot, so one address fills both cards.
        QCOMPARE(item(panel, QStringLiteral("history-stop-0-part-1")).value("lines").toString().split(u'\n').at(1),
                 isolatedText(u"<b>9 Far Rd</b>"));
        // Even a new generation does not ask for a place whose address is known, so the count
        // stays at 3.
        panel.setLookups(true, 3);
        panel.itemShown(stop);
        QCOMPARE(asked, 3);
        // Without an address yet: waiting while lookups run, unavailable once its lookup ended
        // without one or lookups stopped.
        const auto line = [&] { return item(panel, stop).value("lines").toString().split(u'\n').at(1); };
        // The new map replaces the old one instead of adding to it, so the address found before is
        // gone and the line waits again.
        panel.setResolvedAddresses({});
        QCOMPARE(line(), QStringLiteral("Loading address…"));
        // The second argument names the places whose lookup ended without an address.
        panel.setResolvedAddresses({}, {key});
        QCOMPARE(line(), QStringLiteral("Address unavailable"));
        panel.setResolvedAddresses({});
        // With lookups off no address can arrive any more, so the line must not go on saying that
        // it is loading.
        panel.setLookups(false, 3);
        QCOMPARE(line(), QStringLiteral("Address unavailable"));
    }

    void timelinesAreMadeOncePerHistoryAndSection()
    {
        const AssetHistory history = parked(QString(31, u's'));
        const Json analysis{{"trips", section(Json{summary(10, 20)})}};
        HistoryTripsPanelState panel;
        HistoryTripsPanelState::Inputs in = inputs(history, analysis);
        panel.setInputs(in);
        // A change of selection or of the loading flag has to leave the timelines alone, as
        // building them again for each of these would be wasted work. Three calls to setInputs()
        // so far count as one build.
        in.selectedRecord = 4;
        panel.setInputs(in);
        in.loading = true;
        panel.setInputs(in);
        QCOMPARE(panel.builds(), 1);
        // The trip now ends at 21 instead of 20, so the stop is cut elsewhere and the timelines
        // have to be made again.
        in.analysis = Json{{"trips", section(Json{summary(10, 21)})}};
        panel.setInputs(in);
        QCOMPARE(panel.builds(), 2);
        // The records are the same, but this is a newly made history, and that alone counts as a
        // change.
        in.history = parked(QString(31, u's'));
        panel.setInputs(in);
        QCOMPARE(panel.builds(), 3);
    }
};

std::unique_ptr<QObject> makeHistoryTripsPanelTest()
{
    return std::make_unique<HistoryTripsPanelTest>();
}

} // namespace vantorel

#include "test_history_trips_panel.moc"
