/*
 * Feeds small hand-built replies to the asset history readers and compares the results with values
 * worked out by hand. Many checks run twice, once from a decoded tree and once straight from the
 * bytes, because both paths must give the same records, order and refusal messages. Later tests
 * question a finished history: who was signed in at a time, which logbook trip fits a trip, what
 * the gauges showed. Others check the time windows that a request is built from. The tests share
 * only constants and helpers, so none depends on another having run.
 */
#include "history_tests.h"

#include "history/history_properties_cases.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/history_data/asset_history.h"

#include <QTest>
#include <QTimeZone>

namespace vantorel {

using history_fixture::feature;
using history_fixture::reply;

namespace {

// Latitude comes first here, as feature() takes it. Raw GeoJSON coordinates go the other way
// round, so the geometry texts further down write 153.02 before -27.47.
const std::pair<double, double> somewhere{-27.47, 153.02};

// Gives microseconds but parses only to the millisecond. A finer expected value has to be added by
// hand, as recordTimes_data does with + 456.
HistoryTimeUs us(const char* iso)
{
    const QDateTime time = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
    return historyTime(time);
}

/// Both readers: the tree the client decodes and the bytes read in place must agree.
QList<AssetHistory> readBoth(const Json& json)
{
    // The tree's result is at index 0 and the bytes' at index 1; aLongReplyReadsAsItsTreeDoes
    // depends on that order.
    return {AssetHistory::fromJson(json), AssetHistory::fromBytes(encodeJson(json))};
}

// Turns a format refusal into its message so that both readers can be compared with one expected
// text. An exception of an unrelated type is not caught here and reaches the caller.
QString refusal(const std::function<void()>& read)
{
    try {
        read();
    } catch (const LiveMapFormatError& error) {
        return error.message();
    }
    // Differs from the expected messages, so a reply that is wrongly accepted fails the comparison
    // and shows why.
    return QStringLiteral("(read)");
}

// A record without an id becomes "-", which keeps the list as long as the records and the
// positions comparable.
QStringList ids(const QList<AssetHistoryRecord>& records)
{
    QStringList out;
    for (const AssetHistoryRecord& record : records)
        out.append(record.id.value_or(QStringLiteral("-")));
    return out;
}

// Goes through the tree reader only. The empty records array is an accepted reply, so nothing but
// the operator events matters to the result.
AssetHistory withEvents(const Json& events)
{
    // A braced list of one event arrives as that event itself.
    const Json list = events.is_array() ? events : Json::array({events});
    return AssetHistory::fromJson(reply(Json::array(), {{"operator_events", list}}));
}

} // namespace

// Qt Test runs the private slots as test functions and pairs a slot with the one of the same name
// plus _data, which supplies its rows. Renaming one without the other leaves the test without its
// rows. The macro in a class defined in a .cpp file is also why the moc output is included at the
// end.
class AssetHistoryTest : public QObject
{
    Q_OBJECT

private slots:
    void refusals_data()
    {
        // Columns have to be added before the first row, and QFETCH must later name them with the
        // same name and type.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        // Encodes the tree at once, so both readers later start from identical bytes.
        const auto row = [](const char* name, const Json& json, const char* message) {
            QTest::newRow(name) << encodeJson(json) << QString::fromLatin1(message);
        };
        // Only a non-empty array is refused in this place; an empty one reads as a history without
        // records, as emptyRecordsKeepTheOtherParts shows.
        row("records as a non-empty array", Json{{"data", {{"device_records_geojson", {1}}}}},
            "Unexpected asset history data.");
        row("records missing", Json{{"data", Json::object()}}, "Unexpected asset history data.");
        row("data not an object", Json{{"data", 5}}, "Unexpected asset history data.");
        row("collection of another type",
            Json{{"data", {{"device_records_geojson", {{"type", "Collection"}, {"features", Json::array()}}}}}},
            "Unexpected asset history data.");
        row("features not an array",
            Json{{"data", {{"device_records_geojson", {{"type", "FeatureCollection"}, {"features", {{"a", 1}}}}}}}},
            "Unexpected asset history data.");
        // Copies a good feature and changes its type alone. Its time and properties stay valid, so
        // the type must be what causes the refusal.
        Json notFeature = feature("2024-05-01T10:00:00Z", somewhere);
        notFeature["type"] = "Point";
        // The good feature ahead of the bad one does not survive: the reply is refused as a whole,
        // not read in part.
        row("a feature of another type refuses the whole reply",
            reply({feature("2024-05-01T09:00:00Z", somewhere), notFeature}), "Unexpected asset history record.");
        row("a feature that is not an object", reply({"feature"}), "Unexpected asset history record.");
        // The text has the features before the collection's type: the type is still checked first.
        row("a bad feature in a collection of another type",
            Json{{"data", {{"device_records_geojson", {{"type", "Collection"}, {"features", {notFeature}}}}}}},
            "Unexpected asset history data.");
        // The second feature has no properties and would on its own give "Missing asset history
        // properties.", so the expected message proves that the first one was reported.
        row("the first of two bad features", reply({notFeature, Json{{"type", "Feature"}}}),
            "Unexpected asset history record.");
        row("a feature without properties", reply({Json{{"type", "Feature"}}}), "Missing asset history properties.");
        // A bare date is not taken as midnight.
        row("a date without a time", reply({feature("2024-05-01", somewhere)}), "Invalid asset history timestamp.");
        row("a blank time", reply({feature("  ", somewhere)}), "Invalid asset history timestamp.");
        Json numericTime = feature("x", somewhere);
        // This number is the Unix second of 2024-05-01T10:00:00Z, a perfectly good moment. It is
        // still refused, because the time has to be sent as text.
        numericTime["properties"]["record_time"] = 1714557600;
        row("a time as a number", reply({numericTime}), "Invalid asset history timestamp.");
    }

    void refusals()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        // The tree is decoded from the same bytes that the next check reads in place, so a
        // difference in message can only come from the readers.
        QCOMPARE(refusal([&] { AssetHistory::fromJson(decodeJson(json)); }), message);
        QCOMPARE(refusal([&] { AssetHistory::fromBytes(json); }), message);
    }

    void aBrokenTextOutweighsABadFeature_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Well-formed JSON with the right type but an unreadable time, so by itself it would be
        // refused as a format error. The rows add a syntax fault after it in the text.
        const QByteArray bad = R"({"type":"Feature","properties":{"record_time":"x"}})";
        // The trailing comma in [1,] makes the text invalid only after the records have ended, so
        // a reader that stops at the bad record would miss it.
        QTest::newRow("a fault after the data")
            << R"({"data":{"device_records_geojson":{"type":"FeatureCollection","features":[)" + bad + R"(]}},"z":[1,]})";
        // 01 is not a JSON number, and it stands in the feature right after the bad one.
        QTest::newRow("a fault in a later feature")
            << R"({"data":{"device_records_geojson":{"type":"FeatureCollection","features":[)" + bad + R"(,{"a":01}]}}})";
    }

    void aBrokenTextOutweighsABadFeature()
    {
        // As when the whole text is decoded first: a record is only judged in a text that reads.
        QFETCH(QByteArray, bytes);
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, decodeJson(bytes));
        // The in-place reader must throw the decoder's exception type and not the format error,
        // although it meets the bad record first.
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, AssetHistory::fromBytes(bytes));
    }

    void aLongReplyReadsAsItsTreeDoes()
    {
        // Long enough to be read on several threads: the records keep the reply's order.
        Json features = Json::array();
        // Records are ten seconds apart, so the last of the 6000 falls at 16:39:50 on the same day
        // and sorting by time leaves the reply's order unchanged.
        const QDateTime start = QDateTime::fromString(QStringLiteral("2024-05-01T00:00:00Z"), Qt::ISODate);
        for (int i = 0; i < 6000; ++i)
            features.push_back(feature(start.addSecs(i * 10).toString(Qt::ISODate).toStdString(),
                                       i % 7 == 0 ? std::nullopt : std::optional(somewhere),
                                       {{"id", i}, {"speed", i % 90}, {"event_reason", i % 60}}));
        // The list must stay alive to the end of the comparison, as the two references below point
        // into its histories.
        const QList<AssetHistory> both = readBoth(reply(features));
        const QList<AssetHistoryRecord>& tree = both.at(0).records();
        const QList<AssetHistoryRecord>& bytes = both.at(1).records();
        QCOMPARE(bytes.size(), 6000);
        // Compares the whole sequence at once: chunks joined in the wrong order would show here
        // even with the count correct.
        QCOMPARE(ids(bytes), ids(tree));
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            QCOMPARE(bytes.at(i).time, tree.at(i).time);
            // The kept properties text is compared byte for byte, which also catches differences
            // in number form or in the order of names.
            QCOMPARE(bytes.at(i).propertiesText(), tree.at(i).propertiesText());
        }
        // Every seventh record, starting with the first, has no position: 858 of 6000, which
        // leaves 5142 to be counted on both sides.
        QCOMPARE(both.at(1).positionedRecords().size(), both.at(0).positionedRecords().size());

        // Of two bad records the first in the reply is told.
        features[2500]["properties"]["record_time"] = "2024-05-01";
        // Record 2500 has a date without a time and record 5000 has no properties, so their
        // messages differ. The timestamp message is expected even if the part holding record 5000
        // is read first.
        features[5000].erase("properties");
        const QByteArray text = encodeJson(reply(features));
        QCOMPARE(refusal([&] { AssetHistory::fromBytes(text); }), QStringLiteral("Invalid asset history timestamp."));
        QCOMPARE(refusal([&] { AssetHistory::fromJson(decodeJson(text)); }),
                 QStringLiteral("Invalid asset history timestamp."));
    }

    void emptyRecordsKeepTheOtherParts()
    {
        // The CAN records come as an object here, so the key "7" becomes the record's id.
        // equalTimesKeepReplyOrder sends them as an array instead.
        const Json json{{"data",
                         {{"device_records_geojson", Json::array()},
                          {"canbus_records", {{"7", {{"record_time", "2024-05-01T10:00:00Z"}}}}},
                          {"operator_events", {{{"time", "2024-05-01T09:00:00Z"}, {"name", "Ann"}}}},
                          {"logbook",
                           {{"enrolled", true},
                            {"trips", {{{"start", "2024-05-01T09:00:00Z"}, {"end", "2024-05-01T10:00:00Z"}}}}}}}}};
        // Without records there are no trips, summary trips or stops, but the CAN record, the
        // sign-in and the logbook's own trip must still be there. A reader that returns early on
        // empty records would lose them.
        for (const AssetHistory& history : readBoth(json)) {
            QVERIFY(history.records().isEmpty());
            QVERIFY(history.trips().isEmpty());
            QVERIFY(history.summaryTrips().isEmpty());
            QVERIFY(history.stops().isEmpty());
            QCOMPARE(history.canRecords().size(), 1);
            QCOMPARE(history.canRecords().first().id, QStringLiteral("7"));
            QCOMPARE(history.operatorEvents().size(), 1);
            QVERIFY(history.logbook().enrolled);
            QCOMPARE(history.logbook().trips.size(), 1);
        }
    }

    // The offsets are worked back to UTC: 10:00 at +10:00 is 00:00Z, and 10:00 at -0130 is 11:30Z.
    void recordTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("no zone is UTC") << "2024-05-01 10:00:00" << us("2024-05-01T10:00:00Z");
        QTest::newRow("offset") << "2024-05-01T10:00:00+10:00" << us("2024-05-01T00:00:00Z");
        QTest::newRow("offset without colon") << "2024-05-01T10:00:00-0130" << us("2024-05-01T11:30:00Z");
        // Both the blanks around the text and the small z have to be accepted.
        QTest::newRow("lower-case zone") << " 2024-05-01T10:00:00z " << us("2024-05-01T10:00:00Z");
        // 123 milliseconds come from us() and the remaining 456 microseconds are added, giving
        // .123456. A reader that goes through milliseconds would drop the last three digits.
        QTest::newRow("microseconds kept") << "2024-05-01T10:00:00.123456Z" << us("2024-05-01T10:00:00.123Z") + 456;
    }

    void recordTimes()
    {
        QFETCH(QString, text);
        QFETCH(qint64, expected);
        for (const AssetHistory& history : readBoth(reply({feature(text.toStdString(), somewhere)})))
            QCOMPARE(history.records().first().time, expected);
    }

    // Coordinates are longitude then latitude, so [153,91] fails on its latitude and [181,10] on
    // its longitude. Swapping the two when reading would turn these expectations round or make
    // good positions fail.
    void positions_data()
    {
        QTest::addColumn<QByteArray>("geometry");
        QTest::addColumn<bool>("positioned");
        QTest::newRow("zero, zero is no fix") << QByteArray(R"({"type":"Point","coordinates":[0,0]})") << false;
        // 0.00000000001 degrees still counts as zero, so the no-fix test works with a tolerance
        // and not with exact equality.
        QTest::newRow("next to zero, zero")
            << QByteArray(R"({"type":"Point","coordinates":[0.00000000001,0]})") << false;
        QTest::newRow("latitude 91") << QByteArray(R"({"type":"Point","coordinates":[153,91]})") << false;
        QTest::newRow("longitude 181") << QByteArray(R"({"type":"Point","coordinates":[181,10]})") << false;
        QTest::newRow("one coordinate") << QByteArray(R"({"type":"Point","coordinates":[153]})") << false;
        QTest::newRow("not a point") << QByteArray(R"({"type":"LineString","coordinates":[153,-27]})") << false;
        QTest::newRow("unreadable text") << QByteArray(R"({"type":"Point","coordinates":["east",-27]})") << false;
        // Numbers sent as text are accepted, whereas "east" above leaves the record without a
        // position.
        QTest::newRow("numeric text") << QByteArray(R"({"type":"Point","coordinates":["153.02","-27.47"]})") << true;
        // A third coordinate is allowed and has no bearing on the position.
        QTest::newRow("altitude after") << QByteArray(R"({"type":"Point","coordinates":[153.02,-27.47,30]})") << true;
        // The word null is a marker for the test below, which then leaves the feature as feature()
        // made it without a position.
        QTest::newRow("no geometry") << QByteArray("null") << false;
    }

    void positions()
    {
        QFETCH(QByteArray, geometry);
        QFETCH(bool, positioned);
        Json f = feature("2024-05-01T10:00:00Z", std::nullopt);
        if (geometry != "null")
            f["geometry"] = decodeJson(geometry);
        for (const AssetHistory& history : readBoth(reply({f}))) {
            // An unusable position does not cost the record: it stays in records() and is missing
            // only from positionedRecords().
            QCOMPARE(history.records().size(), 1);
            QCOMPARE(history.records().first().hasPosition(), positioned);
            QCOMPARE(history.positionedRecords().size(), positioned ? 1 : 0);
            if (positioned) {
                // Exact values, checked on the row with numeric text too, prove that the pair was
                // put the right way round.
                QCOMPARE(*history.records().first().latitude, -27.47);
                QCOMPARE(*history.records().first().longitude, 153.02);
            }
        }
    }

    void recordFields()
    {
        // Mixes value types on purpose: speed is a number sent as text and must read as 42.5,
        // while movement sent as the text "true" must not count as true. The blank formatted
        // address stands ahead of a usable location address.
        Json props{{"id", 41},
                   {"event_reason", 16},
                   {"ignition_input_status", true},
                   {"movement_trip_status", "true"},
                   {"speed", "42.5"},
                   {"heading", 270},
                   {"record_time_device", "2024-05-01T09:59:58Z"},
                   {"formatted_address", "  "},
                   {"location_address", " 1 Main St "},
                   {"fix_status", 3}};
        Json f = feature("2024-05-01T10:00:00Z", somewhere, props);
        // The feature gets an id of its own that disagrees with the 41 in its properties, and the
        // one in the properties must win.
        f["id"] = 99;
        Json withoutId = feature("2024-05-01T10:00:01Z", somewhere, {{"event_reason", "58"}});
        // With no id in the properties, the feature's own id is used instead.
        withoutId["id"] = "f-2";
        // The three times are one second apart, so indexes 0, 1 and 2 below follow the order in
        // which the features are listed.
        for (const AssetHistory& history :
             readBoth(reply({f, withoutId, feature("2024-05-01T10:00:02Z", somewhere)}))) {
            const AssetHistoryRecord& r = history.records().at(0);
            QCOMPARE(r.id.value_or(QString()), QStringLiteral("41"));
            // The number 16 is turned into its label, while the "58" of the next record comes back
            // as it was sent.
            QCOMPARE(r.eventLabel(), QStringLiteral("Acc motion start"));
            QVERIFY(r.ignition);
            QVERIFY(!r.movement); // only the JSON value true counts
            QCOMPARE(r.speed.value_or(0), 42.5);
            QCOMPARE(r.heading().value_or(0), 270.0);
            QCOMPARE(r.deviceTime(), us("2024-05-01T09:59:58Z"));
            // The blank formatted address is skipped and the location address is returned without
            // its outer blanks.
            QCOMPARE(r.address().value_or(QString()), QStringLiteral("1 Main St"));
            // A property without an accessor of its own in this test stays reachable through the
            // decoded properties, as a number.
            QVERIFY(r.properties().at("fix_status") == Json(3));
            QCOMPARE(history.records().at(1).id.value_or(QString()), QStringLiteral("f-2"));
            QCOMPARE(history.records().at(1).eventLabel(), QStringLiteral("58"));
            // A record without an event reason has an empty label, not a placeholder.
            QCOMPARE(history.records().at(2).eventLabel(), QString());
            // Where no device time was sent, the record time stands in for it, so callers need no
            // check of their own.
            QCOMPARE(history.records().at(2).deviceTime(), history.records().at(2).time);
        }
    }

    void propertiesAsSent_data()
    {
        // Raw properties text, so the members' order, escapes and number forms come from the wire.
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("address");
        // The fixture stays a plain struct and the column order is fixed here: it must match the
        // four addColumn calls above.
        for (const history_fixture::PropertiesCase& row : history_fixture::propertiesCases())
            QTest::newRow(row.name) << row.properties << row.id << row.event << row.address;
    }

    void propertiesAsSent()
    {
        QFETCH(QByteArray, properties);
        QFETCH(QString, id);
        QFETCH(QString, event);
        QFETCH(QString, address);
        // The reply is joined by hand, because passing the properties through encodeJson first
        // would already rewrite their order, escapes and numbers. The feature has neither an id
        // nor a geometry, so the id can only come from the properties.
        const QByteArray bytes = R"({"data":{"device_records_geojson":{"type":"FeatureCollection","features":[)"
                                 R"({"type":"Feature","properties":)"
            + properties + "}]}}}";
        const Json tree = decodeJson(bytes);
        // The kept text is the compact text of the decoded object, whichever reader made it.
        const QByteArray expected = encodeJson(tree["data"]["device_records_geojson"]["features"][0]["properties"]);
        // Tree and bytes share one expected text. In the nested row, for example, the id object is
        // sent with "b" before "a" and must come out of both readers with "a" first.
        for (const AssetHistory& history : {AssetHistory::fromJson(tree), AssetHistory::fromBytes(bytes)}) {
            const AssetHistoryRecord& r = history.records().at(0);
            QCOMPARE(r.propertiesText(), expected);
            // value_or makes a missing value equal to an empty one, so this check does not tell
            // the two apart.
            QCOMPARE(r.id.value_or(QString()), id);
            QCOMPARE(r.eventReason.value_or(QString()), event);
            QCOMPARE(r.address().value_or(QString()), address);
        }
    }

    void equalTimesKeepReplyOrder()
    {
        // Sent as c, a, d, b with seconds 5, 0, 5, 0. Sorting by time gives a, b, c, d only if
        // equal times keep their order, which an unstable sort would not promise.
        Json features = Json::array();
        for (const auto& [time, id] : {std::pair{"2024-05-01T10:00:05Z", "c"},
                                       {"2024-05-01T10:00:00Z", "a"},
                                       {"2024-05-01T10:00:05Z", "d"},
                                       {"2024-05-01T10:00:00Z", "b"}})
            features.push_back(feature(time, somewhere, {{"id", id}}));
        Json events = Json::array();
        // The comparison goes through std::string to compare the characters and not the pointers.
        // Late is sent first but has the latest time, so it has to move behind First and Second.
        for (const char* name : {"Late", "First", "Second"})
            events.push_back({{"time", name == std::string("Late") ? "2024-05-01T11:00:00Z" : "2024-05-01T10:00:00Z"},
                              {"name", name}});
        // Expected order: y at 09:00, then x and the record without an id, both at 10:00 and in
        // the order sent.
        Json can = Json::array();
        can.push_back({{"record_time", "2024-05-01T10:00:00Z"}, {"id", "x"}});
        can.push_back({{"record_time", "2024-05-01T09:00:00Z"}, {"id", "y"}});
        can.push_back({{"record_time", "2024-05-01T10:00:00Z"}});
        // A CAN record without a time is left out, so three of the four remain. Unlike a feature
        // without a readable time, it does not refuse the reply.
        can.push_back({{"id", "no time"}});
        for (const AssetHistory& history :
             readBoth(reply(features, {{"operator_events", events}, {"canbus_records", can}}))) {
            QCOMPARE(ids(history.records()), (QStringList{"a", "b", "c", "d"}));
            QCOMPARE(history.operatorEvents().at(0).name, QStringLiteral("First"));
            QCOMPARE(history.operatorEvents().at(1).name, QStringLiteral("Second"));
            QCOMPARE(history.canRecords().size(), 3);
            QCOMPARE(history.canRecords().at(0).id, QStringLiteral("y"));
            QCOMPARE(history.canRecords().at(1).id, QStringLiteral("x"));
            // The index counts places in the array as sent, not in the sorted result, although the
            // two happen to be equal for this record.
            QCOMPARE(history.canRecords().at(2).id, QStringLiteral("2")); // its index in the array
        }
    }

    void canFields_data()
    {
        QTest::addColumn<QByteArray>("decoded");
        QTest::addColumn<QByteArray>("fields");
        QTest::newRow("object") << QByteArray(R"({"fields":{"Engine Speed":{"value":900}}})")
                                << QByteArray(R"({"Engine Speed":{"value":900}})");
        // Json built from a raw string is a JSON text value, so encoding it adds quotes and
        // escapes. The reader thus has to decode twice to reach the fields.
        QTest::newRow("text holding an object")
            << encodeJson(Json(R"({"fields":{"A":1}})")) << QByteArray(R"({"A":1})");
        // Text that cannot be decoded gives an empty set of fields instead of refusing the
        // history.
        QTest::newRow("text that is not JSON") << QByteArray("\"{fields\"") << QByteArray("{}");
        QTest::newRow("fields not an object") << QByteArray(R"({"fields":[1]})") << QByteArray("{}");
    }

    void canFields()
    {
        QFETCH(QByteArray, decoded);
        QFETCH(QByteArray, fields);
        // The object form is used, so "5" becomes the record's id and, further down, the key in
        // the gauge payload.
        const Json can{{"5", {{"record_time", "2024-05-01T10:00:00Z"}, {"can_data_decoded", decodeJson(decoded)}}}};
        for (const AssetHistory& history : readBoth(reply(Json::array(), {{"canbus_records", can}}))) {
            QVERIFY(history.canRecords().first().fields() == decodeJson(fields));
            // The gauge payload is an object keyed by record id with the record itself beneath it.
            QVERIFY(history.canRecords().first().asGaugePayload().at("5").at("record_time")
                    == Json("2024-05-01T10:00:00Z"));
        }
    }

    // The CAN records' fields are kept compactly; every reader must still see what was sent:
    // the same values of the same types, names in order, and the record whole.
    void canRecordsReadBackAsSent_data()
    {
        QTest::addColumn<QByteArray>("records"); // a JSON list, read as text and as a tree
        // Covers the distinctions a compact store could lose: 55.0 against 55, null against a
        // missing value, true, a text value, an integer above the signed range and an entry with
        // no members. In the second record Engine Speed turns from 900 into 901.5 and Coolant from
        // a negative integer into a positive one.
        QTest::newRow("typed entries of every kind")
            << QByteArray(R"j([{"id":"1","record_time":"2024-05-01T10:00:00Z","receive_time":"2024-05-01T10:00:01Z",)j"
                          R"j("can_data_decoded":{"fields":{)j"
                          R"j("Engine Speed":{"value":900,"measure":"rpm","is_fault":false},)j"
                          R"j("Coolant":{"value":-40,"measure":"°C","raw":0,"is_fault":true},)j"
                          R"j("Fuel Level":{"value":55.0,"measure":"%","raw":"0x37"},)j"
                          R"j("Load":{"value":null},"Flag":{"value":true,"raw":false},)j"
                          R"j("Voltage":{"value":"n/a","measure":" V "},"Odometer":{"value":18446744073709551615},)j"
                          R"j("Empty":{}}}},)j"
                          R"j({"id":"2","record_time":"2024-05-01T10:00:40Z",)j"
                          R"j("can_data_decoded":{"fields":{"Engine Speed":{"value":901.5,"measure":"rpm","is_fault":false},)j"
                          R"j("Coolant":{"value":86,"measure":"°C","raw":86,"is_fault":false}}}}])j");
        // The set of names changes with each record: A, B and a long name, then A, B and C, then A
        // and C. A list of names carried over from the record before would return wrong or surplus
        // fields. None has an id, so the index serves as one.
        QTest::newRow("names out of order, changing from record to record")
            << QByteArray(R"j([{"record_time":"2024-05-01T10:00:00Z","can_data_decoded":{"fields":{)j"
                          R"j("B":{"value":1},"A":{"value":2},"A very long field name indeed":{"value":3}}}},)j"
                          R"j({"record_time":"2024-05-01T10:00:01Z","can_data_decoded":{"fields":{)j"
                          R"j("C":{"value":4},"A":{"value":"5"},"B":{"value":6,"measure":"u"}}}},)j"
                          R"j({"record_time":"2024-05-01T10:00:02Z","can_data_decoded":{"fields":{)j"
                          R"j("A":{"value":7},"C":{"value":8}}}}])j");
        // These entries do not fit the usual value, measure, raw and is_fault pattern: a numeric
        // measure, a fault given as text, an unknown member, or no object at all. They still have
        // to come back unaltered.
        QTest::newRow("entries of other shapes")
            << QByteArray(R"j([{"record_time":"2024-05-01T10:00:00Z","can_data_decoded":{"fields":{)j"
                          R"j("Object":{"value":{"a":[1,2.5]},"measure":"x"},"List":{"value":[1]},)j"
                          R"j("Number measure":{"value":1,"measure":7},"Text fault":{"value":1,"is_fault":"yes"},)j"
                          R"j("Extra member":{"value":1,"unit":"kPa","raw":[0]},)j"
                          R"j("Not a map":42,"Text":"12 V","Null":null}}}])j");
        // The decoded part is a JSON text that holds a description beside the fields, so keeping
        // the fields alone would not be enough to restore it.
        QTest::newRow("decoded as text, with a description")
            << QByteArray(R"j([{"id":7,"record_time":"2024-05-01T10:00:00Z","can_data_decoded":)j"
                          + encodeJson(Json(R"j({"description":"Engine","fields":{"RPM":{"value":780,"measure":"rpm"},)j"
                                            R"j("Température":{"value":"é"}}})j"))
                          + "}]");
        // Five ways to have no fields: broken text, text holding an array, fields that are an
        // array, a bare number and no decoded part at all. All five records must still be kept,
        // and kept whole.
        QTest::newRow("nothing to read as fields")
            << QByteArray("[{\"record_time\":\"2024-05-01T10:00:00Z\",\"can_data_decoded\":\"{fields\"},"
                          R"j({"record_time":"2024-05-01T10:00:01Z","can_data_decoded":"[1]"},)j"
                          R"j({"record_time":"2024-05-01T10:00:02Z","can_data_decoded":{"fields":[1],"other":2}},)j"
                          R"j({"record_time":"2024-05-01T10:00:03Z","can_data_decoded":7},)j"
                          R"j({"record_time":"2024-05-01T10:00:04Z","asset_id":3}])j");
    }

    void canRecordsReadBackAsSent()
    {
        QFETCH(QByteArray, records);
        const Json sent = decodeJson(records);
        // The records text is inserted as it stands, so the bytes reader sees the number forms and
        // name order of the row itself.
        const QByteArray text = "{\"data\":{\"device_records_geojson\":{\"type\":\"FeatureCollection\",\"features\":[]},"
                                "\"canbus_records\":" + records + "}}";
        // Works out independently what the reader should have found: the decoded part itself, or
        // the JSON held in it if it is text.
        const auto decodedOf = [](const Json& record) {
            const Json* decoded = jsonMember(record, "can_data_decoded");
            if (decoded && decoded->is_string()) {
                try {
                    return decodeJson(QByteArray::fromStdString(decoded->get<std::string>()));
                } catch (const JsonDecodeError&) {
                    // Null is not an object, so broken text leads to an expectation of no fields
                    // below.
                    return Json();
                }
            }
            return decoded ? *decoded : Json();
        };
        for (const AssetHistory& history : {AssetHistory::fromJson(decodeJson(text)), AssetHistory::fromBytes(text)}) {
            QCOMPARE(history.canRecords().size(), qsizetype(sent.size()));
            for (qsizetype i = 0; i < history.canRecords().size(); ++i) {
                const AssetHistoryCanRecord& record = history.canRecords().at(i);
                // Matching by index works because the rows list their records with rising times
                // and give each one a time, so sorting moves none and none is dropped.
                const Json& original = sent.at(std::size_t(i));
                const Json decoded = decodedOf(original);
                // Points into decoded, which therefore has to be a named variable that lives as
                // long as this pointer.
                const Json* sentFields = decoded.is_object() ? jsonMember(decoded, "fields") : nullptr;
                const Json fields = sentFields && sentFields->is_object() ? *sentFields : Json::object();
                // Canonical texts tell 1 from 1.0 and a negative integer from an unsigned one.
                QCOMPARE(canonicalJson(record.fields()), canonicalJson(fields));
                QCOMPARE(record.fieldCount(), qsizetype(fields.size()));

                // Runs in step with the visit below. Json walks its members in name order, so the
                // visit must follow the same order whatever order was sent.
                auto it = fields.begin();
                record.forEachField([&](const AssetHistoryCanField& field) {
                    // Comes before any use of the iterator, since one surplus field would
                    // otherwise read past the end.
                    QVERIFY(it != fields.end());
                    QCOMPARE(QByteArray::fromStdString(std::string(field.name())), QByteArray::fromStdString(it.key()));
                    QCOMPARE(canonicalJson(field.entry()), canonicalJson(it.value()));
                    // An entry with no members and an entry that is not an object both have no
                    // value. A value sent as null does exist, and the next check keeps the two
                    // cases apart.
                    const Json* value = it->is_object() ? jsonMember(*it, "value") : nullptr;
                    QCOMPARE(bool(field.value()), bool(value));
                    if (value)
                        QCOMPARE(canonicalJson(*field.value()), canonicalJson(*value));
                    ++it;
                });
                // Catches fields missing at the end of the visit, which the checks inside it would
                // never see.
                QVERIFY(it == fields.end());
                for (auto entry = fields.begin(); entry != fields.end(); ++entry) {
                    // Lookup by name is checked separately from the visit, as it could miss a name
                    // that the visit does deliver.
                    const std::optional<Json> found = record.field(entry.key());
                    QVERIFY(found);
                    QCOMPARE(canonicalJson(*found), canonicalJson(entry.value()));
                }
                QVERIFY(!record.field("No such field"));

                // The record whole; a decoded text stays a text holding the same JSON.
                Json raw = record.raw();
                Json expected = original;
                // Text that held fields may be written anew, so both sides are compared as decoded
                // JSON and not as characters. Text without usable fields, such as "{fields", skips
                // this branch and must return exactly as sent.
                if (const Json* d = jsonMember(original, "can_data_decoded"); d && d->is_string() && sentFields) {
                    QVERIFY(raw.at("can_data_decoded").is_string());
                    raw["can_data_decoded"] = decodedOf(raw);
                    expected["can_data_decoded"] = decoded;
                }
                QCOMPARE(canonicalJson(raw), canonicalJson(expected));
                // Uses the id the reader settled on, which for records sent without one is their
                // index in the list.
                QCOMPARE(canonicalJson(record.asGaugePayload().at(record.id.toStdString())), canonicalJson(record.raw()));
            }
        }
    }

    void canRecordsWithEveryTextValueDifferent()
    {
        // More distinct texts than a reading thread remembers: each still reads back as sent.
        Json can = Json::array();
        // The "v" texts are all different, 12000 of them, and the "n" texts repeat after 5000,
        // which makes 17000 distinct texts. So both first appearances and later repeats are looked
        // up after any limited memory is full. Equal times keep the records in the order sent.
        for (int i = 0; i < 12000; ++i)
            can.push_back({{"record_time", "2024-05-01T10:00:00Z"},
                           {"can_data_decoded", {{"fields", {{"Code", {{"value", "v" + std::to_string(i)}}},
                                                             {"Note", {{"value", "n" + std::to_string(i % 5000)}}}}}}}});
        const AssetHistory history = AssetHistory::fromBytes(encodeJson(reply(Json::array(), {{"canbus_records", can}})));
        QCOMPARE(history.canRecords().size(), 12000);
        for (qsizetype i = 0; i < 12000; ++i) {
            const Json expected = can.at(std::size_t(i)).at("can_data_decoded").at("fields");
            // Stops at the first record that differs and prints its number with what was read,
            // which is more use than a bare mismatch among 12000.
            if (history.canRecords().at(i).fields() != expected)
                QFAIL(qPrintable(QStringLiteral("record %1: %2").arg(i).arg(
                    QString::fromUtf8(encodeJson(history.canRecords().at(i).fields())))));
        }
    }

    void canRecordsOfTwoHistoriesKeepTheirOwnNames()
    {
        // Enough records for every reading thread, the same places named otherwise in each.
        const auto text = [](const char* prefix, const char* measure) {
            Json can = Json::array();
            for (int i = 0; i < 3000; ++i) {
                Json fields = Json::object();
                // The value i * 3 + f is different for every field in the reply: record 10 carries
                // 30, 31 and 32. A value taken from a neighbouring record or field is therefore
                // noticed.
                for (int f = 0; f < 3; ++f)
                    fields[prefix + std::to_string(f)] = {{"value", i * 3 + f}, {"measure", measure}};
                can.push_back({{"record_time", "2024-05-01T10:00:00Z"}, {"can_data_decoded", {{"fields", fields}}}});
            }
            return encodeJson(reply(Json::array(), {{"canbus_records", can}}));
        };
        const AssetHistory first = AssetHistory::fromBytes(text("First ", "a"));
        // The first history is checked only after this one has been read. If the two shared a
        // table of names, the first would now show the names or measures of the second.
        const AssetHistory second = AssetHistory::fromBytes(text("Second ", "b"));
        struct Read
        {
            const AssetHistory* history;
            const char* prefix;
            const char* measure;
        };
        // Both histories must still be alive here, as the entries hold plain pointers to them.
        for (const Read& read : {Read{&first, "First ", "a"}, Read{&second, "Second ", "b"}}) {
            const AssetHistory* history = read.history;
            const std::string prefix = read.prefix;
            const char* measure = read.measure;
            QCOMPARE(history->canRecords().size(), 3000);
            for (qsizetype i = 0; i < 3000; ++i) {
                // Rebuilds the expected fields with the same formula as the lambda above; the two
                // must be changed together.
                Json fields = Json::object();
                for (int f = 0; f < 3; ++f)
                    fields[prefix + std::to_string(f)] = {{"value", i * 3 + f}, {"measure", measure}};
                if (history->canRecords().at(i).fields() != fields)
                    QFAIL(qPrintable(QStringLiteral("record %1: %2").arg(i).arg(
                        QString::fromUtf8(encodeJson(history->canRecords().at(i).fields())))));
            }
        }
    }

    // Names in a reply are cleaned of markup and entities, while those in a snapshot are taken as
    // they are. The snapshot column chooses the path.
    void operatorNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("snapshot");
        QTest::addColumn<QString>("expected");
        QTest::newRow("entity decoded") << QByteArray("\"O&#39;Brien\"") << false << QStringLiteral("O'Brien");
        QTest::newRow("snapshot keeps it") << QByteArray("\"O&#39;Brien\"") << true << QStringLiteral("O&#39;Brien");
        QTest::newRow("markup dropped") << QByteArray(R"("<b>Ann</b> Lee")") << false << QStringLiteral("Ann Lee");
        // Shows the order of the two steps: tags are removed first and entities decoded after. The
        // other way round, this name would turn into a tag, be removed and end up as "Unknown
        // operator".
        QTest::newRow("escaped markup becomes text") << QByteArray(R"("&lt;img src=x onerror=alert(1)&gt;")") << false
                                                     << QStringLiteral("<img src=x onerror=alert(1)>");
        QTest::newRow("blanks") << QByteArray(R"("   ")") << false << QStringLiteral("Unknown operator");
        // Nothing is left once the tag is removed, so the replacement name is used just as it is
        // for blanks.
        QTest::newRow("markup only") << QByteArray(R"("<img src=x>")") << false << QStringLiteral("Unknown operator");
        QTest::newRow("not text") << QByteArray("12") << false << QStringLiteral("Unknown operator");
        // Blanks decide whether a name counts as empty, but they are not cut off from a name that
        // is kept.
        QTest::newRow("kept untrimmed") << QByteArray(R"(" Ann ")") << false << QStringLiteral(" Ann ");
    }

    void operatorNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, snapshot);
        QFETCH(QString, expected);
        const Json event{{"time", "2024-05-01T10:00:00Z"}, {"name", decodeJson(name)}};
        if (snapshot) {
            // Reads the event object directly, without a reply around it, and may return nothing,
            // so the result is checked before it is used.
            const std::optional<AssetHistoryOperatorEvent> read = AssetHistoryOperatorEvent::fromSnapshot(event);
            QVERIFY(read);
            QCOMPARE(read->name, expected);
            return;
        }
        for (const AssetHistory& history : readBoth(reply(Json::array(), {{"operator_events", {event}}})))
            QCOMPARE(history.operatorEvents().first().name, expected);
    }

    // Sources are brought to one spelling: driver_id becomes driverid and pre_start becomes
    // prestart. An id is kept only if its prefix fits that spelling and its number is well formed,
    // otherwise it is dropped while the event stays.
    void operatorFields_data()
    {
        QTest::addColumn<QByteArray>("event");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("prestartId");
        QTest::newRow("id of another source")
            << QByteArray(R"({"source":"driver_id","id":"prestart:12"})") << "driverid"
            << ""
            << "";
        // The prefix fits, but 0123 with its leading zero is not accepted as a number.
        QTest::newRow("leading zero") << QByteArray(R"({"source":"driverid","id":"driverid:0123"})") << "driverid"
                                      << ""
                                      << "";
        QTest::newRow("driver id accepted") << QByteArray(R"({"source":"driver_id","id":"driverid:123"})") << "driverid"
                                            << "driverid:123"
                                            << "";
        // The event keeps its own id prestart:5. Only the separate pre-start id is withheld,
        // although answers are said to be available.
        QTest::newRow("status 0 hides the pre-start") << QByteArray(
            R"({"source":"pre_start","id":"prestart:5","pre_start_status":0,"answers_available":true,"prestart_id":5})")
                                                      << "prestart"
                                                      << "prestart:5"
                                                      << "";
        QTest::newRow("answers unavailable")
            << QByteArray(R"({"source":"prestart","answers_available":false,"prestart_id":"5"})") << "prestart"
            << ""
            << "";
        // answers_available is absent here, and that does not count as unavailable: only an
        // explicit false withholds the id, as in the row above.
        QTest::newRow("pre-start answers")
            << QByteArray(R"({"source":"prestart","pre_start_status":1,"prestart_id":"77"})") << "prestart"
            << ""
            << "77";
        QTest::newRow("pre-start id for another source")
            << QByteArray(R"({"source":"driverid","prestart_id":"77"})") << "driverid"
            << ""
            << "";
        // A source with no special spelling keeps its capitals.
        QTest::newRow("another source as sent") << QByteArray(R"({"source":"Keypad"})") << "Keypad"
                                                << ""
                                                << "";
    }

    void operatorFields()
    {
        QFETCH(QByteArray, event);
        QFETCH(QString, source);
        QFETCH(QString, id);
        QFETCH(QString, prestartId);
        Json e = decodeJson(event);
        // Time and name are added here so that the rows hold only the members they are about.
        e["time"] = "2024-05-01T10:00:00Z";
        e["name"] = "Ann";
        const AssetHistoryOperatorEvent read = withEvents({e}).operatorEvents().first();
        QCOMPARE(read.source, source);
        QCOMPARE(read.id.value_or(QString()), id);
        QCOMPARE(read.prestartId.value_or(QString()), prestartId);
        // Tests for presence and not for the value, so a status of 0 still counts as sent. For any
        // source but prestart the status is not kept.
        QCOMPARE(read.preStartStatus.has_value(), source == u"prestart" && e.contains("pre_start_status"));
    }

    void operatorAt_data()
    {
        QTest::addColumn<bool>("onlyOne");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("expected");
        // Ann signs in at 10:00, so 22:00:00.000000 is exactly twelve hours later and the limit is
        // inclusive. The next row goes one microsecond beyond it and finds nobody.
        QTest::newRow("twelve hours later still counts") << true << "2024-05-01T22:00:00.000000Z"
                                                         << "Ann";
        QTest::newRow("one microsecond more does not") << true << "2024-05-01T22:00:00.000001Z"
                                                       << "";
        QTest::newRow("before any sign-in") << false << "2024-05-01T09:59:59Z"
                                            << "";
        // Bea and Cy share 13:00 and Bea is sent first, so taking simply the last event not after
        // the time asked would wrongly give Cy.
        QTest::newRow("equal times: the first counts") << false << "2024-05-01T13:00:00Z"
                                                       << "Bea";
        QTest::newRow("an event after never counts") << false << "2024-05-01T12:59:59Z"
                                                     << "Ann";
        // Bea's sign-in is only ten and a half hours old at 23:30 and would still count, but Late
        // at 23:00 is nearer.
        QTest::newRow("the latest before") << false << "2024-05-01T23:30:00Z"
                                           << "Late";
    }

    void operatorAt()
    {
        QFETCH(bool, onlyOne);
        QFETCH(QString, asked);
        QFETCH(QString, expected);
        Json events{{{"time", "2024-05-01T10:00:00Z"}, {"name", "Ann"}}};
        if (!onlyOne) {
            events.push_back({{"time", "2024-05-01T13:00:00Z"}, {"name", "Bea"}});
            events.push_back({{"time", "2024-05-01T13:00:00Z"}, {"name", "Cy"}});
            events.push_back({{"time", "2024-05-01T23:00:00Z"}, {"name", "Late"}});
        }
        const Json askedText(asked.toStdString());
        const std::optional<AssetHistoryOperatorEvent> found =
            withEvents(events).operatorAt(*asset_history_detail::timestamp(&askedText));
        QCOMPARE(found ? found->name : QString(), expected);
    }

    void operatorForSummary()
    {
        const AssetHistory history = withEvents({{{"time", "2024-05-01T10:00:00Z"}, {"name", "Ann"}}});
        // No operator is given in the summary, so the one signed in at its start is looked up:
        // Ann, an hour earlier.
        QCOMPARE(history.operatorForSummary({{"start", "2024-05-01T11:00:00Z"}})->name, QStringLiteral("Ann"));
        // An operator member that is present blocks the lookup by time even if it cannot be read,
        // as with plain text here and an empty object next.
        QVERIFY(!history.operatorForSummary({{"start", "2024-05-01T11:00:00Z"}, {"operator", "Ann"}}));
        QVERIFY(!history.operatorForSummary({{"start", "2024-05-01T11:00:00Z"}, {"operator", Json::object()}}));
        // The entity stays undecoded, as it does for a snapshot, and no start time is needed when
        // the summary carries its operator.
        QCOMPARE(history.operatorForSummary({{"operator", {{"name", "Bo&amp;"}}}})->name, QStringLiteral("Bo&amp;"));
        // A start that cannot be read gives no operator instead of throwing.
        QVERIFY(!history.operatorForSummary({{"start", "soon"}}));
    }

    void identityAndMatching()
    {
        // All four events share source, time and name, so they differ only in user and id. Equal
        // times keep them in this order, which the indexes below rely on.
        const AssetHistory history = withEvents(
            {{{"time", "2024-05-01T10:00:00.5Z"}, {"name", "Ann"}, {"source", "driverid"}, {"website_user_id", 9}},
             {{"time", "2024-05-01T10:00:00.5Z"}, {"name", "Ann"}, {"source", "driverid"}},
             {{"time", "2024-05-01T10:00:00.5Z"}, {"name", "Ann"}, {"source", "driverid"}, {"website_user_id", "8"}},
             {{"time", "2024-05-01T10:00:00.5Z"}, {"name", "Ann"}, {"source", "driverid"}, {"id", "driverid:4"}}});
        const QList<AssetHistoryOperatorEvent>& e = history.operatorEvents();
        // Without an id the identity is a JSON list of the event's fields. The time is written
        // with three decimals, .5 as .500, and the user number 9 becomes the text "9", so number
        // and text forms give the same identity.
        QCOMPARE(e.at(0).identity(), QStringLiteral(R"(["driverid","2024-05-01T10:00:00.500Z","Ann",false,"9"])"));
        // A missing user is null in the list. The identities at 0 and 1 therefore differ even
        // though the two events match below: equal identities are not required for a match.
        QCOMPARE(e.at(1).identity(), QStringLiteral(R"(["driverid","2024-05-01T10:00:00.500Z","Ann",false,null])"));
        // An accepted id is used alone and replaces the list.
        QCOMPARE(e.at(3).identity(), QStringLiteral("driverid:4"));
        // A user missing on one side is no contradiction, so the other fields are enough.
        QVERIFY(e.at(0).matches(e.at(1)));
        QVERIFY(!e.at(0).matches(e.at(2))); // both name a user and they differ
        QVERIFY(e.at(3).matches(e.at(0)));  // only one has an id: the fields decide
        // Changes a copy, because the events inside the history are constant.
        AssetHistoryOperatorEvent untimed = e.at(1);
        untimed.time.reset();
        // All other fields are equal, so this shows that an event without a time is not matched on
        // the rest.
        QVERIFY(!untimed.matches(e.at(1)));
    }

    // The fallbacks are a radius of 50 and 5 minutes. Each setting falls back separately: a zero
    // radius does not discard the valid 7.5 minutes beside it, and numbers sent as text are
    // accepted.
    void idleSettings_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<double>("radius");
        QTest::addColumn<double>("minutes");
        QTest::newRow("zero radius, text minutes")
            << QByteArray(R"({"radius_m":0,"min_minutes":"7.5"})") << 50.0 << 7.5;
        QTest::newRow("negative minutes") << QByteArray(R"({"radius_m":"80","min_minutes":-1})") << 80.0 << 5.0;
        QTest::newRow("not an object") << QByteArray("[1]") << 50.0 << 5.0;
    }

    void idleSettings()
    {
        QFETCH(QByteArray, json);
        QFETCH(double, radius);
        QFETCH(double, minutes);
        for (const AssetHistory& history : readBoth(reply(Json::array(), {{"idle_settings", decodeJson(json)}}))) {
            QCOMPARE(history.idleSettings().radiusMetres, radius);
            QCOMPARE(history.idleSettings().minMinutes, minutes);
        }
    }

    void logbookForTrip_data()
    {
        QTest::addColumn<bool>("enrolled");
        QTest::addColumn<QString>("expected");
        // The logbook trips are present in this row as well; the enrolled flag alone withholds the
        // answer.
        QTest::newRow("not enrolled never answers") << false << "";
        QTest::newRow("the largest overlap wins") << true << "big";
    }

    void logbookForTrip()
    {
        QFETCH(bool, enrolled);
        QFETCH(QString, expected);
        // The trip runs 10:00 to 11:00.
        const Json logbook{{"enrolled", enrolled},
                           {"trips",
                            {{{"id", "early"}, {"start", "2024-05-01T08:00:00Z"}, {"end", "2024-05-01T09:58:30Z"}},
                             {{"id", "reversed"}, {"start", "2024-05-01T10:30:00Z"}, {"end", "2024-05-01T10:00:00Z"}},
                             "not an object",
                             {{"id", "small"}, {"start", "2024-05-01T09:00:00Z"}, {"end", "2024-05-01T10:10:00Z"}},
                             {{"id", "big"}, {"start", "2024-05-01T10:05:00Z"}, {"end", "2024-05-01T12:00:00Z"}},
                             {{"id", "same"}, {"start", "2024-05-01T10:05:00Z"}, {"end", "2024-05-01T11:00:00Z"}}}}};
        // Two records an hour apart with the ignition on form the single trip that the logbook is
        // compared with.
        const AssetHistory history = AssetHistory::fromJson(
            reply({feature("2024-05-01T10:00:00Z", somewhere, {{"ignition_input_status", true}}),
                   feature("2024-05-01T11:00:00Z", somewhere, {{"ignition_input_status", true}})},
                  {{"logbook", logbook}}));
        // Six entries are sent. The one that ends before it starts and the one that is not an
        // object are dropped, whether the asset is enrolled or not.
        QCOMPARE(history.logbook().trips.size(), 4);
        QCOMPARE(history.trips().size(), 1);
        // Overlaps with the trip are 10 minutes for small and 55 minutes each for big and same, so
        // big wins the tie by coming first. The result is null if nothing fits.
        const AssetHistoryLogbookTrip* found = history.logbook().forTrip(history.trips().first());
        QCOMPARE(found ? found->id().value_or(QString()) : QString(), expected);
    }

    void logbookMargins()
    {
        // A logbook trip that ends 89 s before the trip starts still belongs to it (negative overlap).
        const Json logbook{{"enrolled", true},
                           {"trips",
                            {{{"id", "near"}, {"start", "2024-05-01T09:00:00Z"}, {"end", "2024-05-01T09:58:31Z"}},
                             {{"id", "far"}, {"start", "2024-05-01T11:01:30Z"}, {"end", "2024-05-01T12:00:00Z"}}}}};
        // The overlap with near is -89 seconds and with far -90 seconds, so near is the better of
        // two trips that do not touch the recorded one.
        const AssetHistory history = AssetHistory::fromJson(
            reply({feature("2024-05-01T10:00:00Z", somewhere, {{"ignition_input_status", true}}),
                   feature("2024-05-01T11:00:00Z", somewhere, {{"ignition_input_status", true}})},
                  {{"logbook", logbook}}));
        QCOMPARE(history.logbook().forTrip(history.trips().first())->id().value_or(QString()), QStringLiteral("near"));
    }

    void windows()
    {
        const QTimeZone sydney("Australia/Sydney");
        // Daylight saving ends on 7 April 2024 in Sydney: a day of 25 hours.
        const AssetHistoryWindow day = AssetHistoryWindow::forDay(QDate(2024, 4, 7), sydney);
        // The window ends one millisecond before the next midnight and secsTo drops the fraction,
        // hence one second less than 25 hours.
        QCOMPARE(day.start().secsTo(day.end()), 25 * 3600 - 1);
        // Midnight is still on summer time, eleven hours ahead of UTC, which puts it at 13:00 on
        // the day before. The end of the day is ten hours ahead, so a fixed offset would get one
        // of the two wrong.
        QCOMPARE(day.queryParameters().at(0).second, QStringLiteral("2024-04-06T13:00:00.000Z"));
        QCOMPARE(day.queryParameters().at(1).second, QStringLiteral("2024-04-07T13:59:59.999Z"));
        const QDateTime at = QDateTime::fromString(QStringLiteral("2024-05-01T10:00:00Z"), Qt::ISODate);
        // Both ends belong to the window, so equal ends are a valid window holding a single
        // moment.
        QCOMPARE(AssetHistoryWindow::range(at, at).end(), at);
        // One millisecond the wrong way round is enough to be rejected.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, AssetHistoryWindow::range(at, at.addMSecs(-1)));
    }

    void windowsBetweenMilliseconds_data()
    {
        QTest::addColumn<qint64>("startUs");
        QTest::addColumn<qint64>("endUs");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        // 2024-05-01T10:00:00Z
        const qint64 at = 1714557600LL * 1'000'000;
        // Six decimals are written because a single microsecond does not fit in three; rounding it
        // away would move the edge of the window.
        QTest::newRow("a microsecond past the second") << at + 1 << at + 1 << "2024-05-01T10:00:00.000001Z"
                                                       << "2024-05-01T10:00:00.000001Z";
        // The start lies six days and one microsecond before 10:00 on 1 May, which gives 25 April
        // 09:59:59.999999.
        QTest::newRow("a microsecond before the next window") << at - 6LL * 86'400'000'000 - 1 << at - 1
                                                              << "2024-04-25T09:59:59.999999Z"
                                                              << "2024-05-01T09:59:59.999999Z";
        QTest::newRow("whole milliseconds keep three digits") << at + 250'000 << at + 1'000'000
                                                              << "2024-05-01T10:00:00.250Z" << "2024-05-01T10:00:01.000Z";
        // Minus one microsecond belongs to the last second of 1969. Splitting off the seconds has
        // to round down here, as rounding towards zero would put it in the wrong second.
        QTest::newRow("before the epoch") << qint64(-1) << qint64(0) << "1969-12-31T23:59:59.999999Z"
                                          << "1970-01-01T00:00:00.000Z";
    }

    void windowsBetweenMilliseconds()
    {
        QFETCH(qint64, startUs);
        QFETCH(qint64, endUs);
        QFETCH(QString, start);
        QFETCH(QString, end);
        const AssetHistoryWindow window = AssetHistoryWindow::rangeMicroseconds(startUs, endUs);
        QCOMPARE(window.startMicroseconds(), startUs);
        QCOMPARE(window.endMicroseconds(), endUs);
        QCOMPARE(window.queryParameters().at(0).second, start);
        QCOMPARE(window.queryParameters().at(1).second, end);
        // An end one microsecond before the start is rejected, so the check is made in
        // microseconds; in milliseconds the two could look equal.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, AssetHistoryWindow::rangeMicroseconds(endUs, endUs - 1));
    }

    void gaugesAtATime()
    {
        // The moment asked for below is 10:01:45, which lies between these two CAN records, so
        // 1200 is the value in force and 3000 is still to come.
        const Json can{{"c1",
                        {{"record_time", "2024-05-01T10:00:30Z"},
                         {"can_data_decoded", {{"fields", {{"Engine Speed", {{"value", 1200}}}}}}}}},
                       {"c2",
                        {{"record_time", "2024-05-01T10:02:00Z"},
                         {"can_data_decoded", {{"fields", {{"Engine Speed", {{"value", 3000}}}}}}}}}};
        const AssetHistory history = AssetHistory::fromJson(
            reply({feature("2024-05-01T10:00:00Z", somewhere,
                           {{"speed", 10}, {"ignition_input_status", true}, {"movement_trip_status", true}}),
                   feature("2024-05-01T10:01:00Z", somewhere,
                           {{"speed", 20}, {"ignition_input_status", true}, {"movement_trip_status", true}}),
                   // recorded before the asked time but measured after it by the device's clock
                   feature("2024-05-01T10:01:30Z", somewhere,
                           {{"speed", 30}, {"record_time_device", "2024-05-01T10:05:00Z"}})},
                  {{"canbus_records", can}}));
        // The third position record was recorded at 10:01:30, but its device time of 10:05:00 is
        // later than the moment asked for. It is passed over, and the speed comes from the record
        // at 10:01:00, which is 20.
        const LiveGaugeState state =
            history.gaugeStateAt(us("2024-05-01T10:01:45Z"), Json{{"analogue_inputs", Json::array()}});
        QVERIFY(state.find(QStringLiteral("__telematics__speed")));
        QCOMPARE(state.find(QStringLiteral("__telematics__speed"))->number(), 20.0);
        // The CAN field named Engine Speed appears under the gauge name Engine RPM. The check also
        // guards the next line, as a missing gauge would be a null pointer there.
        QVERIFY(state.find(QStringLiteral("Engine RPM")));
        QCOMPARE(state.find(QStringLiteral("Engine RPM"))->number(), 1200.0);
        const LiveGaugeState before = history.gaugeStateAt(us("2024-05-01T09:00:00Z"), Json::object());
        // Nothing was recorded by 09:00, so no gauge is available, not even with a zero.
        QVERIFY(before.available().isEmpty());
    }

    void sharedNotCopied()
    {
        const AssetHistory history = AssetHistory::fromJson(reply({feature("2024-05-01T10:00:00Z", somewhere)}));
        const AssetHistory copy = history; // NOLINT(performance-unnecessary-copy-initialization)
        QVERIFY(copy.sameAs(history));
        // Equal addresses prove that the copy refers to the same list. An equal but separate list
        // would pass a comparison by value.
        QCOMPARE(&copy.records(), &history.records());
    }
};

// The class is defined in this .cpp file, so the program that runs the tests gets it through this
// function as a plain QObject, which the caller then owns.
std::unique_ptr<QObject> makeAssetHistoryTest()
{
    return std::make_unique<AssetHistoryTest>();
}

} // namespace vantorel

#include "test_asset_history.moc"
