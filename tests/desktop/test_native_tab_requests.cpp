/*
 * Checks how requests for map, history, pre-start, asset control and maintenance tabs are read
 * from JSON, built directly and written back. Qt Test calls a slot ending in _data first and then
 * runs the slot of the same name once per row, so names and types given to addColumn must match
 * those in QFETCH. Many rows pair a JSON text with the message its reader must throw, and an empty
 * message means the text must be accepted. The refusal helper turns both outcomes into a string
 * for one QCOMPARE. Other slots pin down titles, round trips and constructor errors.
 */
#include "desktop_test_registry.h"

#include "asset_control/asset_control_tab_request.h"
#include "core/iso_date_time.h"
#include "desktop/native_tab_requests.h"
#include "desktop/workspace_format_exception.h"
#include "maintenance/maintenance_tab_request.h"

#include <QTest>
#include <QTimeZone>

namespace vantorel {

namespace {

// Runs read and gives the text of the WorkspaceFormatException it throws, or a null string when it
// returns normally. QString treats null and "" as equal, so rows for accepted input can simply
// list "". Exceptions of unrelated types are not caught here and leave the test slot.
QString refusal(const std::function<void()>& read)
{
    try {
        read();
    } catch (const WorkspaceFormatException& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace

class NativeTabRequestsTest : public QObject
{
    Q_OBJECT

private slots:
    // The message shows which rule refused the input: selection, site scope and saved view have
    // their own texts, while an unknown key and an overlong site id get the general "Invalid map
    // tab.".
    void mapRequest_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        // A repeated id is not an error. This row only proves that the text is accepted;
        // mapSelectionDeduplicates checks the resulting list.
        QTest::newRow("selection keeps first of each") << QByteArray(R"({"asset_ids":["12","7","12"]})") << "";
        QTest::newRow("selection entry with a leading zero")
            << QByteArray(R"({"asset_ids":["012"]})") << "Invalid map asset selection.";
        QTest::newRow("selection entry as a number")
            << QByteArray(R"({"asset_ids":[12]})") << "Invalid map asset selection.";
        // 2147483648 is 2^31, one more than the largest signed 32-bit value, so the limit is that
        // of a signed integer.
        QTest::newRow("selection entry above 32 bits")
            << QByteArray(R"({"asset_ids":["2147483648"]})") << "Invalid map asset selection.";
        QTest::newRow("empty selection beside an asset")
            << QByteArray(R"({"asset_ids":[],"asset_id":"4"})") << "Invalid map asset selection.";
        // A site needs its client and excludes an asset: 9 with client 3 passes, 9 alone fails,
        // and adding asset 1 to the passing pair fails again.
        QTest::newRow("site with a client") << QByteArray(R"({"site_id":"9","client_id":"3"})") << "";
        QTest::newRow("site without a client") << QByteArray(R"({"site_id":"9"})") << "Invalid map site scope.";
        QTest::newRow("site beside an asset")
            << QByteArray(R"({"site_id":"9","client_id":"3","asset_id":"1"})") << "Invalid map site scope.";
        // The client is present here, so the refusal comes from the id's form and not from the
        // scope rule; hence the different message.
        QTest::newRow("site of eleven characters")
            << QByteArray(R"({"site_id":"12345678901","client_id":"3"})") << "Invalid map tab.";
        QTest::newRow("unknown key") << QByteArray(R"({"zoom":3})") << "Invalid map tab.";
        // A blank label is accepted for a map tab, while the history and pre-start readers refuse
        // one.
        QTest::newRow("label of spaces") << QByteArray(R"({"asset_label":"   "})") << "";
        QTest::newRow("view not an object") << QByteArray(R"({"view":"x"})") << "Invalid saved map view.";
    }
    void mapRequest()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        QCOMPARE(refusal([&] { NativeMapTabRequest::fromJson(decodeJson(json)); }), message);
    }

    // The first occurrence decides the position: 12, 7, 12 becomes 12, 7 and not 7, 12. Reading
    // the written JSON again must give an equal request.
    void mapSelectionDeduplicates()
    {
        const auto request = NativeMapTabRequest::fromJson(decodeJson(R"({"asset_ids":["12","7","12"]})"));
        QCOMPARE(*request.assetIds, (QStringList{QStringLiteral("12"), QStringLiteral("7")}));
        QCOMPARE(NativeMapTabRequest::fromJson(request.toJson()), request);
    }

    void historyRequest_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        // Holds the members shared by the rows, without braces and without a day. Each row that
        // uses it adds the braces and its own day, so that a single member is at fault.
        const QByteArray base =
            R"("asset_id":"88","asset_label":"Truck 7","provider":"mapbox","satellite":false,"dark_map":false)";
        QTest::newRow("valid day") << QByteArray("{" + base + R"(,"day":"2024-03-05"})") << "";
        // 2024 is a leap year, yet its February ends on the 29th, so matching the digit pattern
        // alone is not enough.
        QTest::newRow("day that does not exist")
            << QByteArray("{" + base + R"(,"day":"2024-02-30"})") << "Invalid history date.";
        QTest::newRow("day before 2000") << QByteArray("{" + base + R"(,"day":"1999-12-31"})")
                                         << "Invalid history date.";
        // Written out in full because base already contains a valid satellite member. A value of
        // the wrong type here gives the same message as a bad day.
        QTest::newRow("satellite as a string") << QByteArray(
            R"({"asset_id":"88","asset_label":"x","provider":"mapbox","satellite":"true","dark_map":false,"day":"2024-03-05"})")
                                               << "Invalid history date.";
        QTest::newRow("cursor without a zone")
            << QByteArray("{" + base + R"(,"day":"2024-03-05","cursor":"2024-03-05T10:00:00"})")
            << "Invalid history cursor.";
        QTest::newRow("label of spaces") << QByteArray(
            R"({"asset_id":"88","asset_label":"  ","provider":"mapbox","satellite":false,"dark_map":false,"day":"2024-03-05"})")
                                         << "Invalid history tab.";
        // An explicit null is refused although the key may be left out, as the "valid day" row
        // shows.
        QTest::newRow("null panel") << QByteArray("{" + base + R"(,"day":"2024-03-05","initial_panel":null})")
                                    << "Invalid history view.";
    }
    void historyRequest()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        QCOMPARE(refusal([&] { NativeHistoryTabRequest::fromJson(decodeJson(json)); }), message);
    }

    // A blank label is replaced by the asset id when the request is built directly, whereas the
    // JSON reader refuses a blank one. The round trip below therefore also proves that toJson
    // writes a label the reader accepts.
    void historyLabelFallsBackToAssetAndTitles()
    {
        const NativeHistoryTabRequest request(QStringLiteral("88"), QStringLiteral("   "), std::nullopt,
                                              QDate(2024, 3, 5));
        // The date is written day first and without leading zeros: 5 March 2024 gives 5/3/2024.
        QCOMPARE(request.title(), QStringLiteral("88 · 5/3/2024"));
        const auto read = NativeHistoryTabRequest::fromJson(request.toJson());
        QCOMPARE(read.title(), request.title());
        // No panel was passed to the constructor, so this is the default after writing and
        // reading.
        QCOMPARE(read.initialPanel, QStringLiteral("gauges"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 NativeHistoryTabRequest(QStringLiteral("1"), QStringLiteral("x"), std::nullopt,
                                                         QDate(2024, 3, 5), QStringLiteral("bing")));
    }

    void historyTitleOfARangeNamesBothDays_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QString>("title");
        const QDate third(2025, 7, 3);
        // The end is one millisecond before the next midnight, 23:59:59.999 on 3 July, so both
        // ends share a date and the title shows it once. An end at midnight itself would already
        // lie on 4 July.
        QTest::newRow("one day") << third.startOfDay() << third.addDays(1).startOfDay().addMSecs(-1)
                                 << "Truck 7 · 3/7/2025";
        // Starts at midnight on 3 July and ends at 23:59:59.999 on 5 July: adding three days and
        // taking off a millisecond covers the 3rd, 4th and 5th.
        QTest::newRow("three days") << third.startOfDay() << third.addDays(3).startOfDay().addMSecs(-1)
                                    << "Truck 7 · 3/7/2025 – 5/7/2025";
        // The end is one hour into 1 January, so a single hour on the second day is enough for the
        // title to name it.
        QTest::newRow("across a year") << QDate(2025, 12, 31).startOfDay() << QDate(2026, 1, 1).startOfDay().addSecs(3600)
                                       << "Truck 7 · 31/12/2025 – 1/1/2026";
    }
    void historyTitleOfARangeNamesBothDays()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(QString, title);
        const NativeHistoryTabRequest day(QStringLiteral("88"), QStringLiteral("Truck 7"), std::nullopt, start.date());
        // The request is first made for a single day and then given the window, so the title has
        // to come from the window and not from the day alone.
        const NativeHistoryTabRequest request = day.withWindow({start, end});
        QCOMPARE(request.title(), title);
        // The title survives a restart of the tab.
        QCOMPARE(NativeHistoryTabRequest::fromJson(request.toJson()).title(), title);
    }

    void prestartRequest_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        // A missing label is accepted but a blank one is refused, so the default applies to an
        // absent key and not to empty text.
        QTest::newRow("missing label becomes Asset") << QByteArray(R"({"prestart_id":"5","asset_id":"6"})") << "";
        QTest::newRow("label of spaces") << QByteArray(R"({"prestart_id":"5","asset_id":"6","asset_label":"  "})")
                                         << "Invalid pre-start asset label.";
        // Zero is a number but not a valid id, and the optional client id is held to that rule
        // whenever it is given.
        QTest::newRow("client id 0") << QByteArray(R"({"prestart_id":"5","asset_id":"6","client_id":"0"})")
                                     << "Invalid pre-start destination.";
        QTest::newRow("unknown key") << QByteArray(R"({"prestart_id":"5","asset_id":"6","x":1})")
                                     << "Invalid pre-start tab metadata.";
    }
    void prestartRequest()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        QCOMPARE(refusal([&] { NativePrestartTabRequest::fromJson(decodeJson(json)); }), message);
    }

    // Two readers share this table; the assetControl column picks which one gets the JSON.
    void assetControlAndMaintenance_data()
    {
        QTest::addColumn<bool>("assetControl");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        // Scope "all" must come without a scope_id and "site" must come with one. Both mistakes
        // give the scope message, while an id in a bad form gives the record message.
        QTest::newRow("all without scope id") << true << QByteArray(R"({"scope_type":"all"})") << "";
        QTest::newRow("all with a scope id")
            << true << QByteArray(R"({"scope_type":"all","scope_id":"4"})") << "Invalid Asset Control scope.";
        QTest::newRow("site without scope id")
            << true << QByteArray(R"({"scope_type":"site"})") << "Invalid Asset Control scope.";
        QTest::newRow("asset not an id") << true
                                         << QByteArray(R"({"scope_type":"client","scope_id":"4","asset_id":"x"})")
                                         << "Invalid Asset Control record.";
        // The maintenance reader accepts an unknown key here, unlike the map and pre-start
        // readers, which refuse one.
        QTest::newRow("rules with an extra key") << false << QByteArray(R"({"section":"rules","x":1})") << "";
        // Section names are compared with regard to case: "rules" passes and "Rules" does not.
        QTest::newRow("capitalised section")
            << false << QByteArray(R"({"section":"Rules"})") << "Invalid maintenance section.";
    }
    void assetControlAndMaintenance()
    {
        QFETCH(bool, assetControl);
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        if (assetControl)
            QCOMPARE(refusal([&] { NativeAssetControlTabRequest::fromJson(decodeJson(json)); }), message);
        else
            QCOMPARE(refusal([&] { NativeMaintenanceTabRequest::fromJson(decodeJson(json)); }), message);
    }
    // In QRegularExpression, $ also matches just before a final line feed, so an id check built on
    // it would let "5\n" through. These rows put a line break after otherwise valid ids and times
    // for each reader to refuse.
    void idsWithATrailingLineBreakAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        // The doubled backslash keeps a two-character JSON escape in the text. JSON allows no raw
        // line break inside a string, so the escape is needed for the decoded id to end in a real
        // one.
        for (const char* end : {"\\n", "\\r"}) {
            const QByteArray e(end);
            // Becomes part of the row name, so the two passes of the loop give different names.
            const QByteArray which = e == "\\n" ? "line feed" : "carriage return";
            // The pieces join to {"asset_ids":["12\n"]}, where the escape sits inside the quotes
            // and thus belongs to the id.
            QTest::newRow("map selection entry, " + which)
                << "map" << QByteArray(R"({"asset_ids":["12)" + e + R"("]})") << "Invalid map asset selection.";
            QTest::newRow("map site, " + which)
                << "map" << QByteArray(R"({"site_id":"9)" + e + R"(","client_id":"3"})") << "Invalid map tab.";
            QTest::newRow("pre-start id, " + which)
                << "prestart" << QByteArray(R"({"prestart_id":"5)" + e + R"(","asset_id":"6"})")
                << "Invalid pre-start destination.";
            QTest::newRow("pre-start client, " + which)
                << "prestart" << QByteArray(R"({"prestart_id":"5","asset_id":"6","client_id":"3)" + e + R"("})")
                << "Invalid pre-start destination.";
            // The scope id is present but malformed, so the record message is expected and not the
            // scope message.
            QTest::newRow("asset control scope, " + which)
                << "assetControl" << QByteArray(R"({"scope_type":"site","scope_id":"4)" + e + R"("})")
                << "Invalid Asset Control record.";
            QTest::newRow("maintenance record, " + which)
                << "maintenance" << QByteArray(R"({"section":"parts","record_id":"7)" + e + R"("})")
                << "Invalid maintenance record.";
            QTest::newRow("history cursor, " + which)
                << "history"
                << QByteArray(R"({"asset_id":"88","asset_label":"x","provider":"mapbox","satellite":false,)"
                              R"("dark_map":false,"day":"2024-03-05","cursor":"2024-03-05T10:00:00Z)"
                              + e + R"("})")
                << "Invalid history cursor.";
            // Only the window's start carries the break; the end is valid and later, so the order
            // of the two times cannot be what is refused.
            QTest::newRow("history window start, " + which)
                << "history"
                << QByteArray(R"({"asset_id":"88","asset_label":"x","provider":"mapbox","satellite":false,)"
                              R"("dark_map":false,"day":"2024-03-05","window":{"start":"2024-03-05T00:00:00Z)"
                              + e + R"(","end":"2024-03-05T10:00:00Z"}})")
                << "Invalid history interval.";
        }
    }
    void idsWithATrailingLineBreakAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        // Decoded outside refusal, so an error from decoding the text cannot be mistaken for a
        // refusal by the reader under test.
        const Json value = decodeJson(json);
        QCOMPARE(refusal([&] {
                     if (kind == QLatin1String("map"))
                         NativeMapTabRequest::fromJson(value);
                     else if (kind == QLatin1String("prestart"))
                         NativePrestartTabRequest::fromJson(value);
                     else if (kind == QLatin1String("assetControl"))
                         NativeAssetControlTabRequest::fromJson(value);
                     else if (kind == QLatin1String("maintenance"))
                         NativeMaintenanceTabRequest::fromJson(value);
                     else
                         NativeHistoryTabRequest::fromJson(value);
                 }),
                 message);
    }

    // Each row gives just the members to add to, or replace in, the valid request that
    // historyTimes builds.
    void historyTimes_data()
    {
        QTest::addColumn<QByteArray>("members");
        QTest::addColumn<QString>("message");
        // 2024 has 366 days, so the span from one New Year to the next is exactly the limit, which
        // is still accepted. The next row adds one second and is refused.
        QTest::newRow("a window of exactly 366 days")
            << QByteArray(R"("window":{"start":"2024-01-01T00:00:00Z","end":"2025-01-01T00:00:00Z"})") << "";
        QTest::newRow("a window one second longer")
            << QByteArray(R"("window":{"start":"2024-01-01T00:00:00Z","end":"2025-01-01T00:00:01Z"})")
            << "Invalid history interval.";
        // The same span as in the row before passes once bluetooth_history is true, so the limit
        // does not apply to it.
        QTest::newRow("a longer window of a Bluetooth tag")
            << QByteArray(R"("bluetooth_history":true,)"
                          R"("window":{"start":"2024-01-01T00:00:00Z","end":"2025-01-01T00:00:01Z"})")
            << "";
        QTest::newRow("a window that ends before it starts")
            << QByteArray(R"("window":{"start":"2024-03-05T10:00:00Z","end":"2024-03-05T09:00:00Z"})")
            << "Invalid history interval.";
        // Window times are read more loosely than the cursor: the form without separators and the
        // offset +1000 pass here, but a cursor needs the colon, as in +10:00. This start is 14:00
        // UTC on 4 March.
        QTest::newRow("window times in the basic form with an offset")
            << QByteArray(R"("window":{"start":"20240305T000000+1000","end":"20240305T235959+1000"})") << "";
        QTest::newRow("a window time that is not a time")
            << QByteArray(R"("window":{"start":"yesterday","end":"2024-03-05T09:00:00Z"})")
            << "Invalid history interval.";
        QTest::newRow("a cursor with an offset") << QByteArray(R"("cursor":"2024-03-05T20:00:00+10:00")") << "";
        QTest::newRow("a cursor whose offset has no colon")
            << QByteArray(R"("cursor":"2024-03-05T20:00:00+1000")") << "Invalid history cursor.";
        QTest::newRow("a cursor before 2000")
            << QByteArray(R"("cursor":"1999-12-31T12:00:00Z")") << "Invalid history cursor.";
        // The cursor is 13 hours after the window's end. Its date also differs from the request's
        // day, but that alone is no error when reading, as historyCursorSetsTheDay shows.
        QTest::newRow("a cursor outside the window")
            << QByteArray(R"("cursor":"2024-03-06T12:00:00Z",)"
                          R"("window":{"start":"2024-03-05T00:00:00Z","end":"2024-03-05T23:00:00Z"})")
            << "Invalid history cursor.";
        // The end of the window is inclusive: a cursor at exactly 23:00:00 still belongs to it.
        QTest::newRow("a cursor on the window's end")
            << QByteArray(R"("cursor":"2024-03-05T23:00:00Z",)"
                          R"("window":{"start":"2024-03-05T00:00:00Z","end":"2024-03-05T23:00:00Z"})")
            << "";
        QTest::newRow("a panel by its name") << QByteArray(R"("initial_panel":"tripsAndStops")") << "";
        QTest::newRow("a panel name in other letters")
            << QByteArray(R"("initial_panel":"TripsAndStops")") << "Invalid history view.";
        QTest::newRow("a panel that is not a name") << QByteArray(R"("initial_panel":3)") << "Invalid history view.";
        // The year is in Arabic-Indic digits. QChar::isDigit accepts those, so a check relying on
        // it would let this day through.
        QTest::newRow("a day with digits that are not ASCII")
            << QByteArray(R"("day":"٢٠٢٤-03-05")") << "Invalid history date.";
    }
    void historyTimes()
    {
        QFETCH(QByteArray, members);
        QFETCH(QString, message);
        Json json = decodeJson(R"({"asset_id":"88","asset_label":"Truck 7","provider":"mapbox","satellite":false,)"
                               R"("dark_map":false,"day":"2024-03-05"})");
        // update overwrites members that exist already, so the row with its own "day" replaces the
        // valid one, while the other rows leave it in place.
        json.update(decodeJson("{" + members + "}"));
        QCOMPARE(refusal([&] { NativeHistoryTabRequest::fromJson(json); }), message);
    }

    // The stored day is 5 March but the cursor lies on 6 March in UTC, and the cursor wins. The
    // expected day is computed in local time, so the test holds in each time zone: at UTC+13 the
    // cursor falls on 7 March.
    void historyCursorSetsTheDay()
    {
        const auto request = NativeHistoryTabRequest::fromJson(
            decodeJson(R"({"asset_id":"88","asset_label":"Truck 7","provider":"mapbox","satellite":false,)"
                       R"("dark_map":false,"day":"2024-03-05","cursor":"2024-03-06T12:00:00Z"})"));
        const QDateTime cursor(QDate(2024, 3, 6), QTime(12, 0), QTimeZone::utc());
        QCOMPARE(request.day(), cursor.toLocalTime().date());
        QCOMPARE(*request.initialCursor, cursor);
        // The cursor is written in UTC with milliseconds, even though it was read without them.
        QVERIFY(request.toJson()["cursor"] == Json("2024-03-06T12:00:00.000Z"));
    }

    void historyRequestRoundTrips()
    {
        NativeHistoryTabRequest::Options options;
        // Needed for the 400-day window below, because the reader refuses more than 366 days
        // without this flag.
        options.bluetoothHistory = true;
        options.darkMap = true;
        options.satellite = true;
        options.provider = QStringLiteral("google");
        options.mapboxStyle = QStringLiteral("streets");
        options.initialPanel = HistoryPanelType::CanbusLogs;
        const QDateTime start(QDate(2024, 3, 5), QTime(0, 0), Qt::LocalTime);
        options.initialWindow = NativeHistoryTabRequest::Window{start, start.addDays(400)};
        // On the request's day: a read request takes its day from the cursor.
        options.initialCursor = start.addSecs(12 * 3600);
        // The spaces around the label are deliberate input: the JSON must hold "Truck 7" without
        // them.
        const NativeHistoryTabRequest request(QStringLiteral("88"), QStringLiteral(" Truck 7 "), QStringLiteral("3"),
                                              start.date(), options);
        const Json json = request.toJson();
        QVERIFY(json["initial_panel"] == Json("canbusLogs"));
        QVERIFY(json["window"]["end"] == Json(isoUtcText(start.addDays(400)).toStdString()));
        QVERIFY(json["cursor"].get<std::string>().ends_with(".000Z"));
        QVERIFY(json["asset_label"] == Json("Truck 7"));
        const auto read = NativeHistoryTabRequest::fromJson(json);
        // Writing, reading and writing again must give the same text, so members lost or changed
        // on the way would show up here.
        QCOMPARE(encodeJson(read.toJson()), encodeJson(json));
        QCOMPARE(read.initialPanelType(), HistoryPanelType::CanbusLogs);
        // "bluetooth_history" is written only when true.
        options.bluetoothHistory = false;
        // Window and cursor are cleared as well, so the checks below can show that a missing
        // optional value leaves its key out instead of writing null.
        options.initialWindow.reset();
        options.initialCursor.reset();
        const Json plain =
            NativeHistoryTabRequest(QStringLiteral("88"), QString(), std::nullopt, QDate(2024, 3, 5), options).toJson();
        QVERIFY(!plain.contains("bluetooth_history"));
        QVERIFY(!plain.contains("client_id"));
        QVERIFY(!plain.contains("window"));
    }

    // The same kinds of limits must hold when a request is built directly, where the error is
    // std::invalid_argument. An invalid QDateTime in the cursor column stands for no cursor.
    void historyConstructorRefuses_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QDateTime>("cursor");
        QTest::addColumn<bool>("withWindow");
        const QDateTime noon(QDate(2024, 3, 5), QTime(12, 0), Qt::LocalTime);
        QTest::newRow("a provider outside the three") << "bing" << QDateTime() << false;
        // Without a window the cursor must lie on the request's own day, 5 March; this one is on 6
        // March. The constructor refuses the mismatch, while the reader takes the day from the
        // cursor.
        QTest::newRow("a cursor on another day") << "mapbox" << noon.addDays(1) << false;
        QTest::newRow("a cursor before 2000")
            << "mapbox" << QDateTime(QDate(1999, 3, 5), QTime(12, 0), Qt::LocalTime) << true;
        // The window built in the test runs from 5 March 00:00 to 7 March 00:00, and this cursor
        // is at noon on 8 March.
        QTest::newRow("a cursor after the window") << "mapbox" << noon.addDays(3) << true;
    }
    void historyConstructorRefuses()
    {
        QFETCH(QString, provider);
        QFETCH(QDateTime, cursor);
        QFETCH(bool, withWindow);
        NativeHistoryTabRequest::Options options;
        options.provider = provider;
        if (cursor.isValid())
            options.initialCursor = cursor;
        const QDateTime start(QDate(2024, 3, 5), QTime(0, 0), Qt::LocalTime);
        if (withWindow)
            options.initialWindow = NativeHistoryTabRequest::Window{start, start.addDays(2)};
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument,
            NativeHistoryTabRequest(QStringLiteral("88"), QString(), std::nullopt, start.date(), options));
    }

    // An unknown provider in otherwise valid JSON is reported as std::invalid_argument with a text
    // of its own. The test therefore catches it directly and does not go through refusal.
    void historyProviderOutsideTheThreeIsAnArgumentError()
    {
        try {
            NativeHistoryTabRequest::fromJson(
                decodeJson(R"({"asset_id":"88","asset_label":"x","provider":"bing","satellite":false,)"
                           R"("dark_map":false,"day":"2024-03-05"})"));
            // Reached only if the reader accepts the provider; without this line such a result
            // would pass unnoticed.
            QFAIL("a provider outside the three was read");
        } catch (const std::invalid_argument& error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Invalid native history tab request."));
        }
    }

    void historyWithWindowAndPanel()
    {
        NativeHistoryTabRequest::Options options;
        const QDateTime noon(QDate(2024, 3, 5), QTime(12, 0), Qt::LocalTime);
        options.initialCursor = noon;
        const NativeHistoryTabRequest request(QStringLiteral("88"), QStringLiteral("Truck 7"), std::nullopt,
                                              noon.date(), options);
        const QDateTime later(QDate(2024, 4, 1), QTime(0, 0), Qt::LocalTime);
        // The new window starts on 1 April and the cursor is on 5 March, so the cursor is dropped
        // and the day follows the window's start.
        const NativeHistoryTabRequest moved = request.withWindow({later, later.addDays(1)});
        QCOMPARE(moved.day(), QDate(2024, 4, 1));
        QCOMPARE(moved.initialCursor, std::nullopt);
        QCOMPARE(moved.initialWindow->first, later);
        // This window runs from 11:00 on 5 March to noon on 6 March and contains the cursor, so
        // the cursor is kept.
        const NativeHistoryTabRequest kept = request.withWindow({noon.addSecs(-3600), noon.addDays(1)});
        QCOMPARE(kept.initialCursor, std::optional(noon));
        QCOMPARE(kept.day(), QDate(2024, 3, 5));
        const NativeHistoryTabRequest panel = request.withPanel(HistoryPanelType::Speeding);
        QCOMPARE(panel.initialPanel, QStringLiteral("speeding"));
        QCOMPARE(panel.initialCursor, std::optional(noon));
        // withWindow and withPanel return new requests; the original still has its default panel.
        QCOMPARE(request.initialPanelType(), HistoryPanelType::Gauges);
    }

    void historyPanelNames()
    {
        QStringList names;
        // Relies on the panel values being consecutive from AssetDetails to DataPoint. A panel
        // added after DataPoint is not visited until the upper bound changes.
        for (int i = int(HistoryPanelType::AssetDetails); i <= int(HistoryPanelType::DataPoint); ++i) {
            names << historyPanelName(HistoryPanelType(i));
            QCOMPARE(historyPanelFromName(names.last()), std::optional(HistoryPanelType(i)));
        }
        // These names are stored in saved JSON, so changing a spelling would make the reader
        // refuse existing tabs. The list also fixes the order of the values.
        QCOMPARE(names,
                 (QStringList{"assetDetails", "gauges", "usageGraph", "trips", "tripsAndStops", "driverBehaviour",
                              "speeding", "dataList", "canbusLogs", "dataPoint"}));
        QCOMPARE(historyPanelFromName(QStringLiteral("gauges\n")), std::nullopt);
    }
};

// Its constructor adds the class to the shared list during static initialization, so nothing else
// here has to mention the test.
static testing::RegisterDesktopTest<NativeTabRequestsTest> registerRequests;

} // namespace vantorel

#include "test_native_tab_requests.moc"
