/*
 * Checks how asset activity is read from the platform's journal and merged with trips, stops and
 * refuels into one timeline. Journal tests start from one valid reply, change it by JSON pointer
 * and expect either a parsed journal or a format error. Merge tests build a GPS and fuel history
 * and a trip summary, then compare ids, texts and places. Smaller tables cover times, durations,
 * numbers, prestart ids and positions. Times are microseconds since 1970 in UTC, and the tests
 * share constants but no changing state.
 */
#include "asset_activity_tests.h"

#include "live_map/activity/asset_activity.h"
#include "live_map/json_compare.h"

#include <QTest>

namespace vantorel {
namespace {

// Every refused journal field gives this same text, so a row in journalRefusesOneBadField shows
// that a field is refused and not which rule refused it.
const QString refusal = QStringLiteral("The asset activity response was not valid. Please refresh.");

// The smallest set-up that covers both forms of the optional fields. The defect has a status and a
// null end, while the prestart has an end and no status. Every call returns a new value, so tests
// may change it freely. It has to stay valid, or the refusal rows would pass for the wrong reason.
Json journal()
{
    return Json{{"version", 1},
                {"state", "ready"},
                {"window", {{"start", "2024-05-01T00:00:00Z"}, {"end", "2024-05-02T00:00:00Z"}, {"timezone", "UTC"}}},
                {"items",
                 {{{"kind", "defect"},
                   {"id", "defect:7"},
                   {"occurred_at", "2024-05-01T09:00:00Z"},
                   {"ended_at", nullptr},
                   {"title", "Mirror cracked"},
                   {"subtitle", ""},
                   {"status", "open"},
                   {"metadata", {{"severity", "minor"}}}},
                  {{"kind", "prestart"},
                   {"id", "prestart:12"},
                   {"occurred_at", "2024-05-01T16:00:00+10:00"},
                   {"ended_at", "2024-05-01T16:10:00+10:00"},
                   {"title", "Daily check"},
                   {"subtitle", "  "},
                   {"metadata", Json::object()}}}},
                {"item_limit", 100},
                {"truncated", false},
                {"website_user_id", "5"},
                {"asset_id", "42"},
                {"client_id", "3"}};
}

/// The journal with each pointer of `patch` set to its value, or removed for {"remove": true}.
Json patched(const QByteArray& patch)
{
    Json reply = journal();
    const Json changes = decodeJson(patch);
    // Each key is a JSON pointer such as /items/0/title, and one patch may hold several. Two
    // changes are needed where a single one would break another rule first, as in the row for a
    // repeated id.
    for (const auto& [pointer, value] : changes.items()) {
        const Json::json_pointer at(pointer);
        // Removal goes through the parent, because a pointer can set a value but not take it away.
        // The erase is by key, so this works for members of an object and not for elements of a
        // list.
        if (value == Json{{"remove", true}})
            reply[at.parent_pointer()].erase(at.back());
        else
            reply[at] = value;
    }
    return reply;
}

// Rows carry their patch as encoded bytes. The decimal rows, 100.0 and 1.0, rely on the number
// still being a decimal after it is encoded and decoded.
QByteArray change(const std::string& pointer, const Json& value)
{
    return encodeJson(Json{{pointer, value}});
}

// Marks a member to be taken out. That differs from setting it to null: the client_id rows test
// both.
const Json removed{{"remove", true}};

// Uses the parser under test to build expected values. The times table checks that parser against
// written-out text.
HistoryTimeUs utc(const char* text)
{
    return assetActivityTime(Json(text));
}

/// A history reply: positioned records at (minute, lat, lon) after 2024-05-01 10:00 UTC, CAN fuel
/// levels at (minute, litres), and a stop rule of half a minute.
AssetHistory history(const QList<std::tuple<double, double, double>>& records,
                     const QList<std::pair<double, double>>& fuel = {})
{
    // All minute offsets count from here, ten hours after dayStart, so records with small offsets
    // fall inside the test window.
    const QDateTime base = QDateTime::fromString(QStringLiteral("2024-05-01T10:00:00Z"), Qt::ISODate);
    Json features = Json::array();
    // Times are written in whole seconds, so a record's minute should work out to a whole second:
    // 59.0 / 60 gives 59 s. Every record has the same address, and longitude goes first in the
    // coordinates.
    for (const auto& [minute, lat, lon] : records)
        features.push_back({{"type", "Feature"},
                            {"geometry", {{"type", "Point"}, {"coordinates", {lon, lat}}}},
                            {"properties",
                             {{"record_time", base.addMSecs(qint64(minute * 60000)).toString(Qt::ISODate).toStdString()},
                              {"address", "1 Depot Rd"}}}});
    Json can = Json::object();
    int n = 0;
    // The CAN records form an object and not a list, so the counter gives each one its own key.
    for (const auto& [minute, litres] : fuel)
        can[std::to_string(++n)] = {{"record_time", base.addMSecs(qint64(minute * 60000)).toString(Qt::ISODate).toStdString()},
                                    {"can_data_decoded", {{"fields", {{"Fuel Level (L)", {{"value", litres}}}}}}}};
    // The stop rule has a radius of 50 m and a minimum of 0.5 minutes. Two records 59 s apart at
    // one point are therefore a stop.
    return AssetHistory::fromJson(
        Json{{"data",
              {{"device_records_geojson", {{"type", "FeatureCollection"}, {"features", features}}},
               {"canbus_records", can},
               {"idle_settings", {{"radius_m", 50}, {"min_minutes", 0.5}}}}}});
}

// A trip with deliberately uneven data: the start latitude is a number written as text, the end
// latitude cannot be read, the end longitude is absent and the address has spaces around it.
// Members of extra replace or add top-level fields.
Json summary(const Json& extra = Json::object())
{
    Json trip{{"type", "movement"},
              {"start", "2024-05-01T10:00:00Z"},
              {"end", "2024-05-01T10:30:00Z"},
              {"label", "Drive to site"},
              {"distance_km", 12.5},
              {"duration_seconds", 1800},
              {"avg_speed", 25},
              {"start_lat", "-27.5"},
              {"start_lon", 153.0},
              {"end_lat", "north"},
              {"start_address", " 1 Depot Rd "}};
    for (const auto& [key, value] : extra.items())
        trip[key] = value;
    return trip;
}

// Items are added one by one, so the list stays an array whatever they are. One test passes a bare
// number among them.
Json ready(std::initializer_list<Json> items)
{
    Json list = Json::array();
    for (const Json& item : items)
        list.push_back(item);
    return Json{{"state", "ready"}, {"items", list}};
}

// The LL suffix makes the multiplication 64 bits wide. The product, about 1.7e15, would not fit in
// 32 bits.
const HistoryTimeUs dayStart = 1714521600LL * 1000000; // 2024-05-01T00:00:00Z
// The end of the window is exclusive: an item that starts exactly here belongs to the next day.
const HistoryTimeUs dayEnd = dayStart + 86400LL * 1000000;

QStringList ids(const QList<AssetActivityItem>& items)
{
    QStringList out;
    for (const AssetActivityItem& item : items)
        out.append(item.id);
    return out;
}

} // namespace

// Each test function builds its own input, so the functions can run alone or in any order.
class AssetActivityModelTest : public QObject
{
    Q_OBJECT

private slots:
    void journalReadsEveryField()
    {
        const NativeAssetActivityJournal read = NativeAssetActivityJournal::fromJson(journal());
        QCOMPARE(read.websiteUserId, QStringLiteral("5"));
        QCOMPARE(read.assetId, QStringLiteral("42"));
        QCOMPARE(read.clientId, std::optional<QString>(QStringLiteral("3")));
        QCOMPARE(read.timezone, QStringLiteral("UTC"));
        QCOMPARE(read.windowStart, dayStart);
        QCOMPARE(read.windowEnd, dayEnd);
        QCOMPARE(read.itemLimit, 100);
        QCOMPARE(read.truncated, false);
        QCOMPARE(read.items.size(), 2);
        const AssetActivityItem& defect = read.items[0];
        QCOMPARE(defect.kind, AssetActivityKind::defect);
        QCOMPARE(defect.source, AssetActivitySource::platform);
        QCOMPARE(defect.start, utc("2024-05-01T09:00:00Z"));
        // A null end is read as no end, not as time zero.
        QVERIFY(!defect.end);
        QCOMPARE(defect.status, std::optional<QString>(QStringLiteral("open")));
        QCOMPARE_JSON(defect.metadata, (Json{{"severity", "minor"}}));
        // An offset is stored in UTC: 16:00 at +10:00 is 06:00 UTC.
        const AssetActivityItem& check = read.items[1];
        QCOMPARE(assetActivityIso(check.start), QStringLiteral("2024-05-01T06:00:00.000Z"));
        QCOMPARE(assetActivityIso(*check.end), QStringLiteral("2024-05-01T06:10:00.000Z"));
        // A subtitle may be blank and is kept exactly as sent, without trimming. A blank title, in
        // contrast, is refused.
        QCOMPARE(check.subtitle, QStringLiteral("  "));
        QVERIFY(!check.status);
    }

    // Each row takes the valid journal and breaks one rule. When a rule is added to the parser, a
    // row belongs here, and its accepted limit belongs in journalAcceptsTheEdges_data.
    void journalRefusesOneBadField_data()
    {
        QTest::addColumn<QByteArray>("patch");
        const QString long101(101, u'z');
        QTest::newRow("version 2") << change("/version", 2);
        QTest::newRow("version as text") << change("/version", "1");
        QTest::newRow("state unknown") << change("/state", "done");
        // The state has to agree with the list: empty is refused while the two items are still
        // there.
        QTest::newRow("state empty with items") << change("/state", "empty");
        QTest::newRow("window not an object") << change("/window", "today");
        QTest::newRow("window start without a zone") << change("/window/start", "2024-05-01T00:00:00");
        // An offset needs its colon, so +10:00 is read and +1000 is not.
        QTest::newRow("window start with a bare offset") << change("/window/start", "2024-05-01T00:00:00+1000");
        // The end must be later than the start. A window of zero length could hold no item.
        QTest::newRow("window end equal to its start") << change("/window/end", "2024-05-01T00:00:00Z");
        QTest::newRow("window timezone blank") << change("/window/timezone", " ");
        QTest::newRow("window timezone over 100") << change("/window/timezone", long101.toStdString());
        QTest::newRow("window timezone missing") << change("/window/timezone", removed);
        QTest::newRow("items an object") << change("/items", Json::object());
        QTest::newRow("item_limit 0") << change("/item_limit", 0);
        QTest::newRow("item_limit 201") << change("/item_limit", 201);
        // The limit must be a whole number in the JSON itself, so 100.0 is refused although its
        // value is in range. The version is more lenient and accepts 1.0.
        QTest::newRow("item_limit a decimal") << change("/item_limit", 100.0);
        // The journal holds two items, so a limit of 1 contradicts the list.
        QTest::newRow("more items than item_limit") << change("/item_limit", 1);
        QTest::newRow("truncated missing") << change("/truncated", removed);
        QTest::newRow("truncated as text") << change("/truncated", "false");
        // Ids travel as text of up to ten digits, without a leading zero. The number 5 is refused
        // although the text 5 is accepted.
        QTest::newRow("website_user_id a number") << change("/website_user_id", 5);
        QTest::newRow("website_user_id with a leading zero") << change("/website_user_id", "05");
        QTest::newRow("website_user_id of 11 digits") << change("/website_user_id", "12345678901");
        // A pattern that ends in a dollar sign can match just before a final line feed, so this
        // row makes sure the whole text is checked.
        QTest::newRow("website_user_id with a line feed") << change("/website_user_id", "5\n");
        QTest::newRow("asset_id missing") << change("/asset_id", removed);
        QTest::newRow("client_id zero") << change("/client_id", "0");
        QTest::newRow("item not an object") << change("/items/0", "defect:7");
        // Trips and refuels are real kinds, but they are built by the merge from the summary and
        // the fuel levels. The journal may not supply them.
        QTest::newRow("item of kind trip") << change("/items/0/kind", "trip");
        QTest::newRow("item of kind refuel") << change("/items/0/kind", "refuel");
        QTest::newRow("item of an unknown kind") << change("/items/0/kind", "inspection");
        // The part before the colon has to match the item's kind, so an id from another kind
        // cannot slip in.
        QTest::newRow("defect id with the alert prefix") << change("/items/0/id", "alert:7");
        QTest::newRow("id without the colon") << change("/items/0/id", "defect7");
        // The prefix with its colon is 7 characters, and 134 digits make 141, one over the limit.
        QTest::newRow("id over 140") << change("/items/0/id", "defect:" + std::string(134, '9'));
        // The second item is turned into a defect as well, because otherwise its prefix would be
        // refused before the repeat could matter.
        QTest::newRow("id repeated") << encodeJson(Json{{"/items/1/kind", "defect"}, {"/items/1/id", "defect:7"}});
        // The window includes its start and excludes its end. The row after this one is a
        // millisecond too early, and the accepted edge is tested in journalAcceptsTheEdges_data.
        QTest::newRow("occurred_at at the window's end") << change("/items/0/occurred_at", "2024-05-02T00:00:00Z");
        QTest::newRow("occurred_at before the window") << change("/items/0/occurred_at", "2024-04-30T23:59:59.999Z");
        QTest::newRow("occurred_at missing") << change("/items/0/occurred_at", removed);
        QTest::newRow("ended_at before occurred_at") << change("/items/0/ended_at", "2024-05-01T08:59:59Z");
        QTest::newRow("ended_at a number") << change("/items/0/ended_at", 1714554000);
        QTest::newRow("title blank") << change("/items/0/title", "  ");
        QTest::newRow("title over 400") << change("/items/0/title", std::string(401, 't'));
        QTest::newRow("subtitle missing") << change("/items/0/subtitle", removed);
        QTest::newRow("subtitle over 1000") << change("/items/0/subtitle", std::string(1001, 's'));
        QTest::newRow("status over 160") << change("/items/0/status", std::string(161, 's'));
        QTest::newRow("status a number") << change("/items/0/status", 3);
        QTest::newRow("metadata missing") << change("/items/0/metadata", removed);
        QTest::newRow("metadata a list") << change("/items/0/metadata", Json::array());
    }

    void journalRefusesOneBadField()
    {
        QFETCH(QByteArray, patch);
        try {
            NativeAssetActivityJournal::fromJson(patched(patch));
            // Reached only if no exception was thrown, so a reply that is wrongly accepted fails
            // the row.
            QFAIL("the reply was accepted");
        } catch (const AssetActivityFormatError& error) {
            QCOMPARE(error.message(), refusal);
        }
    }

    void journalAcceptsTheEdges_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<int>("items");
        // Both changes are needed: the state empty is valid only together with an empty list.
        QTest::newRow("state empty without items")
            << encodeJson(Json{{"/state", "empty"}, {"/items", Json::array()}}) << 0;
        QTest::newRow("occurred_at at the window's start") << change("/items/0/occurred_at", "2024-05-01T00:00:00Z") << 2;
        // An event may end at the moment it starts. Only an end before the start is refused.
        QTest::newRow("ended_at equal to occurred_at") << change("/items/0/ended_at", "2024-05-01T09:00:00Z") << 2;
        QTest::newRow("client_id null") << change("/client_id", nullptr) << 2;
        QTest::newRow("client_id absent") << change("/client_id", removed) << 2;
        QTest::newRow("status absent") << change("/items/0/status", removed) << 2;
        QTest::newRow("title of 400") << change("/items/0/title", std::string(400, 't')) << 2;
        // Seven characters of prefix and 133 digits make exactly 140, the longest id allowed.
        QTest::newRow("id of 140") << change("/items/0/id", "defect:" + std::string(133, '9')) << 2;
        QTest::newRow("version 1.0") << change("/version", 1.0) << 2;
    }

    void journalAcceptsTheEdges()
    {
        QFETCH(QByteArray, patch);
        QFETCH(int, items);
        QCOMPARE(NativeAssetActivityJournal::fromJson(patched(patch)).items.size(), items);
    }

    void journalOfTwoHundredItems()
    {
        Json reply = journal();
        reply["items"] = Json::array();
        // Ids count up from 1 because a repeated id would be refused. These items leave out
        // ended_at and status altogether, so the test also shows that both may be absent.
        for (int i = 0; i < 200; ++i)
            reply["items"].push_back({{"kind", "alert"},
                                      {"id", "alert:" + std::to_string(i + 1)},
                                      {"occurred_at", "2024-05-01T09:00:00Z"},
                                      {"title", "Harsh braking"},
                                      {"subtitle", ""},
                                      {"metadata", Json::object()}});
        reply["item_limit"] = 200;
        QCOMPARE(NativeAssetActivityJournal::fromJson(reply).items.size(), 200);
        // The same 200 items now exceed the limit by one, so the whole reply is refused and not
        // cut down to 199.
        reply["item_limit"] = 199;
        QVERIFY_THROWS_EXCEPTION(AssetActivityFormatError, NativeAssetActivityJournal::fromJson(reply));
    }

    // Values are raw JSON, with the quotes as part of the text, so a row can also hold a number or
    // null. An empty expected text means that the value must be refused.
    void times_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("utc");
        QTest::newRow("Z") << QByteArray(R"("2024-05-01T10:00:00Z")") << QStringLiteral("2024-05-01T10:00:00.000Z");
        QTest::newRow("+10:00") << QByteArray(R"("2024-05-01T10:00:00+10:00")") << QStringLiteral("2024-05-01T00:00:00.000Z");
        // A negative offset is behind UTC, so it is added: 10:00 at -03:30 is 13:30 UTC.
        QTest::newRow("-03:30") << QByteArray(R"("2024-05-01T10:00:00-03:30")") << QStringLiteral("2024-05-01T13:30:00.000Z");
        // Text output has three decimals as a rule and six when the time has a part smaller than a
        // millisecond, so nothing is lost.
        QTest::newRow("microseconds") << QByteArray(R"("2024-05-01T10:00:00.123456Z")")
                                      << QStringLiteral("2024-05-01T10:00:00.123456Z");
        QTest::newRow("no zone") << QByteArray(R"("2024-05-01T10:00:00")") << QString();
        QTest::newRow("offset without colon") << QByteArray(R"("2024-05-01T10:00:00+1000")") << QString();
        // In a raw string the backslash and the n stay as two characters. Decoding the JSON turns
        // them into a real line feed after the zone.
        QTest::newRow("zone then a line feed") << QByteArray(R"("2024-05-01T10:00:00Z\n")") << QString();
        QTest::newRow("not a date") << QByteArray(R"("yesterday Z")") << QString();
        QTest::newRow("over 64 characters") << QByteArray(R"("2024-05-01T10:00:00.0000000000000000000000000000000000000000000001Z")")
                                            << QString();
        QTest::newRow("a number") << QByteArray("1714557600") << QString();
        QTest::newRow("null") << QByteArray("null") << QString();
    }

    void times()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, utc);
        if (utc.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(AssetActivityFormatError, assetActivityTime(decodeJson(value)));
            return;
        }
        QCOMPARE(assetActivityIso(assetActivityTime(decodeJson(value))), utc);
    }

    // Up to an hour the text shows minutes and seconds, and from 3600 s on it shows hours and
    // minutes. Parts that are dropped are cut off and not rounded: 11240 s is 3 h, 7 min and 20 s,
    // and the 20 s disappear.
    void durations_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("45 s") << 45.0 << QStringLiteral("45s");
        QTest::newRow("59.9 s truncates") << 59.9 << QStringLiteral("59s");
        QTest::newRow("60 s") << 60.0 << QStringLiteral("1m 0s");
        QTest::newRow("300 s") << 300.0 << QStringLiteral("5m 0s");
        QTest::newRow("725 s") << 725.0 << QStringLiteral("12m 5s");
        QTest::newRow("3599 s") << 3599.0 << QStringLiteral("59m 59s");
        QTest::newRow("3600 s") << 3600.0 << QStringLiteral("1h 0m");
        QTest::newRow("3660 s") << 3660.0 << QStringLiteral("1h 1m");
        QTest::newRow("3 h 7 min 20 s") << 11240.0 << QStringLiteral("3h 7m");
        QTest::newRow("7200 s") << 7200.0 << QStringLiteral("2h 0m");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0s");
    }

    void durations()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        // The formatter takes microseconds, so 59.9 s arrives as 59,900,000 and still has its
        // fraction when it is cut to 59s.
        QCOMPARE(assetActivityDuration(HistoryTimeUs(seconds * 1e6)), text);
    }

    // Values are rounded to two decimals and then lose their trailing zeros. So 2.999 becomes 3.00
    // and is shown as 3.
    void numbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 12.0 << QStringLiteral("12");
        QTest::newRow("one decimal") << 12.5 << QStringLiteral("12.5");
        QTest::newRow("two decimals") << 12.25 << QStringLiteral("12.25");
        QTest::newRow("zeros after rounding") << 3.001 << QStringLiteral("3");
        QTest::newRow("rounds up to whole") << 2.999 << QStringLiteral("3");
        QTest::newRow("below one") << 0.1 << QStringLiteral("0.1");
        // Removing zeros must stop at the decimal point, or 270000 would shrink to 27.
        QTest::newRow("large whole") << 270000.0 << QStringLiteral("270000");
    }

    void numbers()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(assetActivityNumberText(value), text);
    }

    void prestartIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("metadata");
        QTest::addColumn<QString>("expected");
        // The kind is passed as an int and turned back into the enum in the test, which keeps the
        // column a plain type.
        const int prestart = int(AssetActivityKind::prestart);
        QTest::newRow("digits") << QStringLiteral("prestart:12") << prestart << QByteArray("{}") << QStringLiteral("12");
        // A source_id is optional, but if present it has to be text equal to the number in the id.
        // The next two rows break that by type and by value.
        QTest::newRow("matching source_id") << QStringLiteral("prestart:12") << prestart
                                            << QByteArray(R"({"source_id":"12"})") << QStringLiteral("12");
        QTest::newRow("source_id as a number") << QStringLiteral("prestart:12") << prestart
                                               << QByteArray(R"({"source_id":12})") << QString();
        QTest::newRow("other source_id") << QStringLiteral("prestart:12") << prestart
                                         << QByteArray(R"({"source_id":"13"})") << QString();
        // This is the largest signed 32-bit number. One more, in the next row, gives no id.
        QTest::newRow("the largest") << QStringLiteral("prestart:2147483647") << prestart << QByteArray("{}")
                                     << QStringLiteral("2147483647");
        QTest::newRow("above the largest") << QStringLiteral("prestart:2147483648") << prestart << QByteArray("{}")
                                           << QString();
        QTest::newRow("leading zero") << QStringLiteral("prestart:012") << prestart << QByteArray("{}") << QString();
        QTest::newRow("trailing line feed") << QStringLiteral("prestart:12\n") << prestart << QByteArray("{}")
                                            << QString();
        // The id looks right, but the item's kind decides: a defect never yields a prestart id.
        QTest::newRow("other kind") << QStringLiteral("prestart:12") << int(AssetActivityKind::defect)
                                    << QByteArray("{}") << QString();
    }

    void prestartIds()
    {
        QFETCH(QString, id);
        QFETCH(int, kind);
        QFETCH(QByteArray, metadata);
        QFETCH(QString, expected);
        AssetActivityItem item;
        item.id = id;
        item.kind = AssetActivityKind(kind);
        item.metadata = decodeJson(metadata);
        // The empty text in a row is turned into no value here, so a returned empty string would
        // not pass.
        QCOMPARE(item.prestartId(), expected.isEmpty() ? std::nullopt : std::optional<QString>(expected));
    }

    // Covers items without stored places, for which locations makes up its own list. An event gets
    // one unnamed position, and a second entry once it has an end.
    void defaultPlaces()
    {
        AssetActivityItem event;
        event.kind = AssetActivityKind::alert;
        QCOMPARE(event.locations().size(), 1);
        QCOMPARE(event.locations()[0].label, QStringLiteral("Location"));
        QVERIFY(!event.locations()[0].hasPosition());
        // Any value will do, since it is the presence of an end that adds the second place.
        event.end = 5;
        QCOMPARE(event.locations().size(), 2);
        QCOMPARE(event.locations()[1].label, QStringLiteral("End"));
        // A stop gets no made-up places even though the end is still set. Its places have to come
        // from the history.
        event.kind = AssetActivityKind::stop;
        QVERIFY(event.locations().isEmpty());
        QCOMPARE(assetActivityKindText(AssetActivityKind::workorder), QStringLiteral("AssetActivityKind.workorder"));
        QCOMPARE(assetActivitySourceText(AssetActivitySource::gpsStop), QStringLiteral("AssetActivitySource.gpsStop"));
    }

    void positions_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<bool>("has");
        QTest::newRow("Brisbane") << -27.5 << 153.0 << true;
        // Zero for both coordinates means that no position was recorded. The comparison is exact,
        // so the next row, a tiny distance away, counts as a real position.
        QTest::newRow("exactly zero") << 0.0 << 0.0 << false;
        QTest::newRow("near zero") << 1e-11 << 0.0 << true;
        QTest::newRow("latitude over 90") << 90.5 << 0.0 << false;
        // The limits belong to the range: longitude -180 is accepted, while latitude 90.5 is
        // beyond its limit of 90.
        QTest::newRow("longitude -180") << 10.0 << -180.0 << true;
        QTest::newRow("not a number") << qQNaN() << 1.0 << false;
    }

    void positions()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(bool, has);
        QCOMPARE((AssetActivityLocation{QStringLiteral("Location"), std::nullopt, latitude, longitude}.hasPosition()), has);
    }

    void mergeOrdersTripsStopsAndEvents()
    {
        // A 59 s stop at 10:00, a server trip from 10:00, a defect at 10:00, a far record later.
        const AssetHistory h = history({{0, -27.5, 153.0}, {59.0 / 60, -27.5, 153.0}, {60, -27.0, 152.0}});
        AssetActivityItem defect;
        defect.id = QStringLiteral("defect:1");
        defect.kind = AssetActivityKind::defect;
        defect.title = QStringLiteral("Mirror");
        defect.start = utc("2024-05-01T10:00:00Z");
        const Json trips = ready({summary()});
        const QList<AssetActivityItem> items = mergeAssetActivity(h, {defect}, &trips, dayStart, dayEnd);
        // All three start at 10:00, so the order shown is the one for equal times: trip, then
        // stop, then journal event. The last part of the trip id is its index in the summary.
        QCOMPARE(ids(items), (QStringList{QStringLiteral("trip:movement:2024-05-01T10:00:00.000Z:2024-05-01T10:30:00.000Z:0"),
                                          QStringLiteral("stop:2024-05-01T10:00:00.000Z:2024-05-01T10:00:59.000Z"),
                                          QStringLiteral("defect:1")}));
        const AssetActivityItem& trip = items[0];
        QCOMPARE(trip.title, QStringLiteral("Trip 1"));
        // The label comes first, followed by the figures. The 1800 seconds pass through the
        // duration text and become 30m 0s.
        QCOMPARE(trip.subtitle, QStringLiteral("Drive to site · 12.5 km · 30m 0s · Average 25 km/h"));
        QCOMPARE(trip.source, AssetActivitySource::tripSummary);
        QCOMPARE(trip.locations().size(), 2);
        // The latitude sent as text is read as a number, and the address loses its outer spaces.
        QCOMPARE(trip.locations()[0],
                 (AssetActivityLocation{QStringLiteral("Start"), QStringLiteral("1 Depot Rd"), -27.5, 153.0, false}));
        // A latitude that cannot be read and a missing longitude leave the end without a position.
        // The trip is still listed, and so is its end.
        QCOMPARE(trip.locations()[1],
                 (AssetActivityLocation{QStringLiteral("End"), std::nullopt, std::nullopt, std::nullopt, false}));
        const AssetActivityItem& stop = items[1];
        QCOMPARE(stop.title, QStringLiteral("Stop"));
        QCOMPARE(stop.subtitle, QStringLiteral("59s"));
        QCOMPARE(stop.source, AssetActivitySource::gpsStop);
        QCOMPARE(stop.locations(),
                 (QList<AssetActivityLocation>{{QStringLiteral("Location"), QStringLiteral("1 Depot Rd"), -27.5, 153.0, false}}));
    }

    // An item is kept if it starts before the window's end and ends at or after the window's
    // start. Touching the start is enough, but touching the end is not.
    void mergeKeepsItemsThatOverlapTheWindow_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("kept");
        QTest::newRow("inside") << QStringLiteral("2024-05-01T10:00:00Z") << QStringLiteral("2024-05-01T11:00:00Z") << true;
        QTest::newRow("ends at the window's start") << QStringLiteral("2024-04-30T23:00:00Z")
                                                    << QStringLiteral("2024-05-01T00:00:00Z") << true;
        QTest::newRow("ends before it") << QStringLiteral("2024-04-30T23:00:00Z")
                                        << QStringLiteral("2024-04-30T23:59:59Z") << false;
        QTest::newRow("starts at the window's end") << QStringLiteral("2024-05-02T00:00:00Z")
                                                    << QStringLiteral("2024-05-02T01:00:00Z") << false;
    }

    void mergeKeepsItemsThatOverlapTheWindow()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, kept);
        const Json trips = ready({summary({{"start", start.toStdString()}, {"end", end.toStdString()}})});
        QCOMPARE(mergeAssetActivity(std::nullopt, {}, &trips, dayStart, dayEnd).size(), kept ? 1 : 0);
    }

    // One bad trip refuses the whole merge. The trip is not skipped, so the user never sees a
    // timeline that has silently lost an entry.
    void mergeRefusesABadSummary_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::newRow("type idle") << QByteArray(R"({"type":"idle"})");
        QTest::newRow("start without a zone") << QByteArray(R"({"start":"2024-05-01T10:00:00"})");
        QTest::newRow("end before start") << QByteArray(R"({"end":"2024-05-01T09:59:59Z"})");
        QTest::newRow("negative distance") << QByteArray(R"({"distance_km":-0.5})");
        QTest::newRow("speed as text") << QByteArray(R"({"avg_speed":"25"})");
        QTest::newRow("negative fuel") << QByteArray(R"({"fuel_litres":-1})");
        // This trip lies far outside the window and its end has no zone. It must still be refused,
        // so trips have to be checked before the window filters them.
        QTest::newRow("outside the window too") << QByteArray(R"({"start":"2023-01-01T00:00:00Z","end":"2023-01-01","type":"movement"})");
    }

    void mergeRefusesABadSummary()
    {
        QFETCH(QByteArray, extra);
        const Json trips = ready({summary(decodeJson(extra))});
        QVERIFY_THROWS_EXCEPTION(AssetActivityFormatError, mergeAssetActivity(std::nullopt, {}, &trips, dayStart, dayEnd));
        // A valid trip stands in front of the number, which shows that every entry is checked and
        // not just the first.
        const Json notObjects = ready({summary(), 5});
        QVERIFY_THROWS_EXCEPTION(AssetActivityFormatError,
                                 mergeAssetActivity(std::nullopt, {}, &notObjects, dayStart, dayEnd));
    }

    // The offset is counted from the peak of the fuel level. A position record up to 300 s away on
    // either side, limit included, is near enough to place the refuel.
    void refuelsFindTheirStation_data()
    {
        QTest::addColumn<double>("recordOffsetSeconds");
        QTest::addColumn<bool>("station");
        QTest::newRow("at the peak") << 0.0 << true;
        QTest::newRow("300 s after") << 300.0 << true;
        QTest::newRow("300 s before") << -300.0 << true;
        QTest::newRow("301 s after") << 301.0 << false;
    }

    void refuelsFindTheirStation()
    {
        QFETCH(double, recordOffsetSeconds);
        QFETCH(bool, station);
        // The level rises from 100 L at 10:00 to 125 L at 10:20.
        const double minute = 20 + recordOffsetSeconds / 60;
        const AssetHistory h = history({{minute, -27.5, 153.0}}, {{0, 100}, {10, 110}, {20, 125}});
        AssetActivityItem defect;
        defect.id = QStringLiteral("defect:1");
        defect.kind = AssetActivityKind::defect;
        defect.start = utc("2024-05-01T10:20:00Z");
        const QList<AssetActivityItem> items = mergeAssetActivity(h, {defect}, nullptr, dayStart, dayEnd);
        // The id holds the start and the peak in milliseconds, 10:00 and 10:20, which are
        // 1,200,000 ms apart. The history's times are in microseconds, so they are divided by 1000
        // for it.
        QCOMPARE(ids(items), (QStringList{QStringLiteral("refuel:0-1714557600000-1714558800000"), QStringLiteral("defect:1")}));
        const AssetActivityItem& refuel = items[0];
        QCOMPARE(refuel.title, QStringLiteral("Refuel"));
        // The amount added is the difference between the ends of the rise, 125 - 100. The reading
        // of 110 L in between does not split it into two refuels.
        QCOMPARE(refuel.subtitle, QStringLiteral("+25 L added · 100 L → 125 L"));
        QCOMPARE(refuel.source, AssetActivitySource::fuelLevel);
        QVERIFY(!refuel.end);
        QCOMPARE_JSON(refuel.metadata, (Json{{"started_at", "2024-05-01T10:00:00.000Z"},
                                        {"fuel_before_litres", 100.0},
                                        {"fuel_after_litres", 125.0},
                                        {"litres_added", 25.0}}));
        // A refuel has one place even when no record is near enough. That place then has no
        // position and no address, and it does not ask for a station.
        const AssetActivityLocation place = refuel.locations().at(0);
        QCOMPARE(place.stationSearch, station);
        QCOMPARE(place.hasPosition(), station);
        QCOMPARE(place.address, station ? std::optional<QString>(QStringLiteral("1 Depot Rd")) : std::nullopt);
    }

    // When an id comes again, the later item replaces the earlier one but stays at the earlier
    // position, so the list does not jump when a newer copy arrives.
    void journalRepeatsKeepTheirFirstPlace()
    {
        AssetActivityItem first;
        first.id = QStringLiteral("alert:1");
        first.kind = AssetActivityKind::alert;
        first.title = QStringLiteral("first");
        AssetActivityItem other = first;
        other.id = QStringLiteral("alert:2");
        // This copy has the id of the first item and differs only in its title, which tells the
        // two apart in the result.
        AssetActivityItem again = first;
        again.title = QStringLiteral("again");
        // All three items have the same start, so their order can come only from the list passed
        // in.
        const QList<AssetActivityItem> items = mergeAssetActivity(std::nullopt, {first, other, again}, nullptr, 0, 10);
        QCOMPARE(ids(items), (QStringList{QStringLiteral("alert:1"), QStringLiteral("alert:2")}));
        QCOMPARE(items[0].title, QStringLiteral("again"));
    }
};

// Hands the test over as a QObject, which is all a caller needs to run it, since the class itself
// is visible only in this source file.
std::unique_ptr<QObject> makeAssetActivityModelTest()
{
    return std::make_unique<AssetActivityModelTest>();
}

} // namespace vantorel

#include "test_asset_activity_model.moc"
