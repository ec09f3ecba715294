/*
 * Checks how a LiveMapAsset reads, derives and merges its members, both when it is built from one
 * JSON object by assetWith() and when it is decoded from a fleet reply by fleetRecord().
 * Table-driven slots take their rows from the _data() slot of the same name, and several of them
 * share one set of rows. The merge tests replay steps on a record and on plain JSON side by side
 * and demand equal results after each step. Tests of laziness compare the static counters
 * positionDerivationCount() and objectReadCount() before and after, so the order of reads inside
 * those slots matters.
 */
#include "json_compare.h"
#include "live_map_tests.h"

#include "live_map/client/asset_values.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_status.h"
#include "live_map/client/tagged_tool.h"
#include "live_map/client/live_map_asset.h"

#include <QTest>

#include <optional>

namespace vantorel {

namespace {

// In milliseconds, the unit in which records give their times, so tenAm + 5 * minute is 10:05:00
// UTC.
constexpr qint64 minute = 60 * 1000;

// 5 March 2024 10:00:00 UTC.
constexpr qint64 tenAm = 1709632800000;

// Gives both times the same value and leaves record_time_device out, so the last update and the
// record time of such a record coincide unless a test adds more.
Json locationAt(const char* receiveTime)
{
    return {{"latitude", -27.47}, {"longitude", 153.02}, {"receive_time", receiveTime}, {"record_time", receiveTime}};
}

// The asset must hold a location that is a map: location() is dereferenced without a check and is
// null for a record whose location is null or text.
QString locationText(const LiveMapAsset& asset, const char* key)
{
    return asset_values::text(jsonMember(*asset.location(), key));
}

// The id is 42, the same as in fleetRecord(), so records from both can be compared. The tag tests
// lean on it too: a tag counts for the record only if its asset_id is 42.
LiveMapAsset assetWith(Json data)
{
    return LiveMapAsset::fromJson(QStringLiteral("42"), std::move(data));
}

// The merge rule on plain JSON: maps merge recursively, anything else replaces.
void plainMerge(Json& into, const Json& partial)
{
    // A null is stored like any other value and removes nothing. Merging {"b": {"d": 3}, "e":
    // null} into {"a": 1, "b": {"c": 2}} gives {"a": 1, "b": {"c": 2, "d": 3}, "e": null}.
    for (const auto& [key, value] : partial.items()) {
        // Both sides must be maps to merge; a map that meets a list, a text or a null replaces it.
        // Asking contains() first keeps operator[] from adding a null member just to look at it.
        if (into.contains(key) && into[key].is_object() && value.is_object())
            plainMerge(into[key], value);
        else
            into[key] = value;
    }
}

} // namespace

namespace {

// Objects that a reader of raw JSON text could easily get wrong. The rows serve the sort key test,
// the test of every member and, through the latter, the packed text test. The column is declared
// here, so a caller adds rows after this call and does not declare it again.
void sortKeyObjects()
{
    QTest::addColumn<QByteArray>("object");
    QTest::newRow("plain") << QByteArray("{\"name\": \"Van 1\", \"reference\": \"HC-0001\", \"location\": {\"latitude\": 1}}");
    // The inner reference and name belong to details. A reader that searches the text without
    // minding the nesting would return them in place of the record's own members that follow.
    QTest::newRow("the reference as a nested member only")
        << QByteArray("{\"details\": {\"reference\": \"inner\", \"name\": \"x\"}, \"asset_reference\": \"AR-7\", \"asset_name\": \"Tip\"}");
    // The text of notes holds quotes, a closing brace and opening brackets. Counting brackets
    // without following the quotes and backslashes would end the object too early.
    QTest::newRow("escapes and brackets in texts")
        << QByteArray("{\"notes\": \"a \\\"}\\\" {[\", \"name\": \"Caf\\u00e9 \\\"Ute\\\"\", \"reference\": \"R\\\\1\"}");
    // The name is a number here, so this row also checks that a number is turned into the same
    // text on both ways of reading.
    QTest::newRow("a null reference falls back") << QByteArray("{\"reference\": null, \"asset_reference\": \"B-2\", \"name\": 12}");
    QTest::newRow("a key written with escapes") << QByteArray("{\"n\\u0061me\": \"Escaped\", \"reference\": \"E-1\"}");
    QTest::newRow("no such members") << QByteArray("{\"serial_number\": \"S\"}");
    // Blanks, a line feed and a tab stand around the colons and the comma, and the name is an
    // empty list instead of a text.
    QTest::newRow("spaced out") << QByteArray("{ \"reference\" :\n \"S-9\" ,\t\"name\" : [ ] }");
}

} // namespace

// Qt Test calls each private slot by its name; for a slot with a _data() partner it first fills
// the table, then runs the slot once for each row. The helpers under the plain private label are
// not slots and run only when a test calls them.
class AssetRecordTest : public QObject
{
    Q_OBJECT

private slots:
    // Pins number, code, label and colour together. The numbers come from the enumeration itself,
    // so what they really check is the position in all(): moving an enumerator without moving its
    // entry in the list breaks the last comparison of statusTable().
    void statusTable_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("colour");
        // The code also serves as the row's name, so a failing status is named in the output and
        // two rows with one code would be hard to tell apart.
        auto row = [](LiveMapStatus::Value v, const char* code, const char* label, const char* colour) {
            QTest::newRow(code) << int(v) << code << QString::fromUtf8(label) << colour;
        };
        row(LiveMapStatus::normal, "normal", "Normal", "green");
        row(LiveMapStatus::active, "active", "Ignition trip", "green_flashing");
        row(LiveMapStatus::transporting, "transporting", "Movement trip", "blue_flashing");
        row(LiveMapStatus::immobilised, "immobilised", "Immobilised", "red_flashing");
        row(LiveMapStatus::noComms24Hours, "no_comms_24_hours", "No comms (>1 day)", "yellow");
        row(LiveMapStatus::noComms72Hours, "no_comms_72_hours", "No comms (>3 days)", "yellow_flashing");
        row(LiveMapStatus::preStartedInUse, "pre_started_in_use", "Pre-started (in use)", "pink_flashing");
        row(LiveMapStatus::preStartedStd, "pre_started_std", "Pre-started (today)", "pink");
        row(LiveMapStatus::preStartFailed, "pre_start_failed", "Pre-start failed", "red");
        row(LiveMapStatus::preStartImbActive, "pre_start_imb_active", "Ready (immobilised)", "purple");
        row(LiveMapStatus::preStarted, "pre_started", "Pre-started (& mobilised)", "purple_flashing");
        // The colour does not identify a status: this one flashes red just like immobilised, and
        // the three reminder statuses below are all black.
        row(LiveMapStatus::preStartBreach, "pre_start_breach", "Pre-start breach", "red_flashing");
        row(LiveMapStatus::serviceDue, "service_due", "Reminder due", "black");
        row(LiveMapStatus::serviceOverdue, "service_overdue", "Reminder overdue", "black");
        row(LiveMapStatus::serviceNotRequired, "service_not_required", "Reminder not required", "black");
        row(LiveMapStatus::unknown, "unknown", "Unknown", "grey");
    }

    // Goes from the code to the status through both lookups, by QString and by UTF-8 view, and
    // then back from the status to its code, so a wrong entry in either direction shows.
    void statusTable()
    {
        QFETCH(int, value);
        QFETCH(QString, code);
        QFETCH(QString, label);
        QFETCH(QString, colour);
        const LiveMapStatus status = LiveMapStatus::fromCode(code);
        QCOMPARE(int(status.value()), value);
        // A frame's reader looks the code up from its UTF-8.
        QCOMPARE(int(LiveMapStatus::fromCode(std::string_view(code.toStdString())).value()), value);
        QCOMPARE(status.code(), code);
        QCOMPARE(status.label(), label);
        QCOMPARE(status.colourKey(), colour);
        // The legend order is the declaration order.
        QCOMPARE(int(LiveMapStatus::all().indexOf(status)), value);
    }

    // The lookup has to compare whole texts. pre_started is a code and also the start of
    // pre_started_std, while pre_start begins several codes and is none itself.
    void statusCodesFromTextMatchWhole_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<int>("value");
        QTest::newRow("a code that starts two longer ones") << QByteArray("pre_started") << int(LiveMapStatus::preStarted);
        QTest::newRow("the longer one") << QByteArray("pre_started_std") << int(LiveMapStatus::preStartedStd);
        QTest::newRow("a code cut short") << QByteArray("pre_start") << int(LiveMapStatus::unknown);
        QTest::newRow("a code with more after it") << QByteArray("normal_") << int(LiveMapStatus::unknown);
        QTest::newRow("no code") << QByteArray() << int(LiveMapStatus::unknown);
        // The last letter takes the two bytes C3 A9 in UTF-8, so this text has seven bytes where
        // active has six, and the first five agree.
        QTest::newRow("a letter outside ASCII") << QByteArray("activ\xc3\xa9") << int(LiveMapStatus::unknown);
    }

    void statusCodesFromTextMatchWhole()
    {
        QFETCH(QByteArray, code);
        QFETCH(int, value);
        // The view gets an explicit size, so its end does not depend on a terminating zero and the
        // row without a code gives a view of length 0.
        QCOMPARE(int(LiveMapStatus::fromCode(std::string_view(code.constData(), std::size_t(code.size()))).value()), value);
    }

    // The status member comes as a bare code or as a list that starts with the code. statusCode()
    // keeps the text that was sent even when no status goes with it, so NORMAL stays NORMAL while
    // its status is unknown.
    void statusCodes_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("value");
        QTest::newRow("code and colour list")
            << QByteArray(R"(["active", "green_flashing"])") << "active" << int(LiveMapStatus::active);
        QTest::newRow("bare code") << QByteArray(R"("transporting")") << "transporting"
                                   << int(LiveMapStatus::transporting);
        // With no first entry there is no text to keep, so the code itself reads as unknown.
        QTest::newRow("empty list") << QByteArray("[]") << "unknown" << int(LiveMapStatus::unknown);
        QTest::newRow("number") << QByteArray("3") << "unknown" << int(LiveMapStatus::unknown);
        // A number counts as text inside the list but not on its own: [3] gives the code 3,
        // whereas a bare 3 in the row above gives unknown. The status is unknown in both cases.
        QTest::newRow("list of a number") << QByteArray("[3]") << "3" << int(LiveMapStatus::unknown);
        QTest::newRow("code in capitals") << QByteArray(R"("NORMAL")") << "NORMAL" << int(LiveMapStatus::unknown);
        QTest::newRow("null") << QByteArray("null") << "unknown" << int(LiveMapStatus::unknown);
    }

    void statusCodes()
    {
        QFETCH(QByteArray, status);
        QFETCH(QString, code);
        QFETCH(int, value);
        const LiveMapAsset asset = assetWith({{"status", decodeJson(status)}});
        QCOMPARE(asset.statusCode(), code);
        QCOMPARE(int(asset.status().value()), value);
        // A record with no status member at all must end up as unknown too, just like one whose
        // status is null.
        QCOMPARE_JSON(int(assetWith(Json::object()).status().value()), int(LiveMapStatus::unknown));
    }

    // Only some statuses change with age: active and transporting fall back to normal, pre_started
    // to pre_start_imb_active, and for a breach output_1_status decides between those two.
    void staleDemotion_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<QString>("effective");
        // The limit of ten minutes is inclusive. At 599000 ms the status still stands, at 600000
        // ms it is demoted, so the two ages sit directly on either side of it.
        const qint64 fresh = 10 * minute - 1000;
        const qint64 stale = 10 * minute;
        QTest::newRow("active at 9:59 stays") << "active" << QByteArray() << fresh << "active";
        QTest::newRow("active at 10:00 is normal") << "active" << QByteArray() << stale << "normal";
        QTest::newRow("transporting stale is normal") << "transporting" << QByteArray() << stale << "normal";
        QTest::newRow("pre-started stale is ready") << "pre_started" << QByteArray() << stale << "pre_start_imb_active";
        // The output counts as set in three forms, the text 1, true and the number 1. With 0 or
        // with no output the same stale breach becomes normal.
        QTest::newRow("breach with output text 1")
            << "pre_start_breach" << QByteArray(R"("1")") << stale << "pre_start_imb_active";
        QTest::newRow("breach with output true")
            << "pre_start_breach" << QByteArray("true") << stale << "pre_start_imb_active";
        QTest::newRow("breach with output 1")
            << "pre_start_breach" << QByteArray("1") << stale << "pre_start_imb_active";
        QTest::newRow("breach with output 0") << "pre_start_breach" << QByteArray("0") << stale << "normal";
        QTest::newRow("breach without output") << "pre_start_breach" << QByteArray() << stale << "normal";
        QTest::newRow("breach fresh stays") << "pre_start_breach" << QByteArray() << fresh << "pre_start_breach";
        // An immobilised asset stays so however old its last update is.
        QTest::newRow("immobilised stale stays") << "immobilised" << QByteArray() << stale << "immobilised";
    }

    void staleDemotion()
    {
        QFETCH(QString, status);
        QFETCH(QByteArray, output);
        QFETCH(qint64, ageMs);
        QFETCH(QString, effective);
        Json location = locationAt("2024-03-05T10:00:00Z");
        // An empty cell means a location without the member, not a member with an empty value, so
        // the row for a missing output really leaves it out.
        if (!output.isEmpty())
            location["output_1_status"] = decodeJson(output);
        const LiveMapAsset asset = assetWith({{"status", status.toStdString()}, {"location", location}});
        // The time to judge by is passed in, so the age is exact and does not depend on the
        // machine's clock.
        QCOMPARE(asset.effectiveStatus(tenAm + ageMs).code(), effective);
    }

    // This location has neither a receive time nor a record time, so there is no age to measure.
    // Even 1000 minutes after ten the status stays as it was sent.
    void withoutUpdateTimeNothingIsStale()
    {
        const LiveMapAsset asset = assetWith({{"status", "active"}, {"location", {{"latitude", 1}, {"longitude", 2}}}});
        QCOMPARE(asset.effectiveStatus(tenAm + 1000 * minute).code(), QStringLiteral("active"));
    }

    // Position, times and status are worked out once and kept for later reads. The counter is
    // shared by all records, so only its difference from start means something, and a further
    // record read inside this slot would shift the numbers.
    void derivedValuesOncePerRecord()
    {
        const LiveMapAsset asset = assetWith({{"status", "active"}, {"location", locationAt("2024-03-05T10:00:00Z")}});
        const qint64 start = LiveMapAsset::positionDerivationCount();
        // A copy shares what is derived: the reads below go to both objects over three rounds and
        // still raise the counter by one.
        const LiveMapAsset copy = asset;
        for (int i = 0; i < 3; ++i) {
            QVERIFY(copy.hasPosition());
            QVERIFY(asset.mapPosition());
            QCOMPARE(*asset.latitude(), -27.47);
            QCOMPARE(*copy.lastUpdatedMs(), tenAm);
            QCOMPARE(asset.effectiveStatus(tenAm + minute).value(), LiveMapStatus::active);
        }
        QCOMPARE(LiveMapAsset::positionDerivationCount(), start + 1);

        // The controller's merge: the new record derives once, the old one keeps its values.
        const LiveMapAsset moved =
            asset.mergeLiveUpdate({{"location", locationAt("2024-03-05T10:01:00Z")}}).demoteStale(tenAm + 2 * minute);
        // One more derivation, not two: at 10:02 the new record is only one minute old, so
        // demoteStale() hands back the merged record as it is instead of building another.
        QCOMPARE(LiveMapAsset::positionDerivationCount(), start + 2);
        QCOMPARE(*moved.lastUpdatedMs(), tenAm + minute);
        QCOMPARE(moved.status().value(), LiveMapStatus::active);
        QCOMPARE(*asset.lastUpdatedMs(), tenAm);
        // Reading the old record's time again after the merge derived nothing new, so the merge
        // left its kept values in place.
        QCOMPARE(LiveMapAsset::positionDerivationCount(), start + 2);
    }

    // Sets many members one merge at a time and checks that the result reads as one object, that
    // nested location members survive, and that the record it all started from keeps its own
    // values.
    void mergeKeepsUntouchedMembersAndMergesNestedOnes()
    {
        const LiveMapAsset asset = assetWith({{"name", "Loader"},
                                              {"categories", {{{"id", 3}, {"name", "Plant"}}}},
                                              {"location", {{"latitude", 1.5}, {"address", "Depot"}, {"speed", 4}}}});
        LiveMapAsset merged = asset;
        // More distinct members than a record keeps beside its shared block: the result must
        // read the same however the members are held.
        for (int i = 0; i < 12; ++i)
            merged = merged.merge({{"extra_" + std::to_string(i), i}, {"location", {{"speed", i}}}});
        // The null must stay in the location as a value, and speed must still be the 11 of the
        // loop's last round, because this update does not mention it.
        merged = merged.merge({{"location", {{"latitude", nullptr}}}, {"name", "Digger"}});
        QCOMPARE(merged.name(), QStringLiteral("Digger"));
        // The id is the number 3 in the JSON and is given as text.
        QCOMPARE(merged.categoryIds(), QStringList{"3"});
        QCOMPARE_JSON(*merged.location(), (Json{{"address", "Depot"}, {"latitude", nullptr}, {"speed", 11}}));
        QCOMPARE_JSON(*merged.field("extra_0"), Json(0));
        QCOMPARE_JSON(*merged.field("extra_11"), Json(11));
        // Name, categories and location were there from the start, and extra_0 to extra_11 came
        // with the loop. Setting location and name again must not list them twice.
        QCOMPARE(merged.fieldNames().size(), 3 + 12);
        QCOMPARE(merged.data().size(), std::size_t(3 + 12));
        QVERIFY(!merged.field("extra_12"));
        // The record merged from is unchanged.
        QCOMPARE(asset.name(), QStringLiteral("Loader"));
        QCOMPARE_JSON(*asset.location(), (Json{{"address", "Depot"}, {"latitude", 1.5}, {"speed", 4}}));
        // Names come sorted, not in the order in which the object was written, and none of the
        // added members has reached this record.
        QCOMPARE(asset.fieldNames(), (QStringList{"categories", "location", "name"}));
    }

    // isSameRecord() tells whether demoteStale() returned the record it was called on or built a
    // new one. A record that is fresh, or already demoted, must come back as itself, so calling it
    // repeatedly costs no new records.
    void demoteStaleRewritesOnlyWhenStale()
    {
        const LiveMapAsset asset = assetWith({{"status", {"active", "green_flashing"}},
                                              {"name", "Loader"},
                                              {"location", locationAt("2024-03-05T10:00:00Z")}});
        const LiveMapAsset fresh = asset.demoteStale(tenAm + minute);
        QVERIFY(fresh.isSameRecord(asset));
        const LiveMapAsset stale = asset.demoteStale(tenAm + 11 * minute);
        QVERIFY(!stale.isSameRecord(asset));
        // The whole status member is rewritten as code and colour. Changing the code alone would
        // leave normal paired with the flashing green of active.
        QCOMPARE_JSON(*stale.field("status"), Json::array({"normal", "green"}));
        QCOMPARE(stale.status().value(), LiveMapStatus::normal);
        QCOMPARE(asset.status().value(), LiveMapStatus::active);
        // Demoting twice changes nothing more.
        QVERIFY(stale.demoteStale(tenAm + 11 * minute).isSameRecord(stale));
    }

    // A position needs two readable coordinates within range that are not both zero. latitude()
    // still gives the number of a refused pair, which is why a row without a position can expect
    // 90.5.
    void positions_data()
    {
        QTest::addColumn<QByteArray>("latitude");
        QTest::addColumn<QByteArray>("longitude");
        QTest::addColumn<bool>("hasPosition");
        QTest::addColumn<double>("expectedLatitude");
        // Only the pair 0, 0 is refused. A single zero is an ordinary coordinate, as the next row
        // shows with a longitude of 0.0001.
        QTest::newRow("both zero") << QByteArray("0") << QByteArray("0") << false << 0.0;
        QTest::newRow("zero and a little") << QByteArray("0") << QByteArray("0.0001") << true << 0.0;
        QTest::newRow("latitude past the pole") << QByteArray("90.5") << QByteArray("10") << false << 90.5;
        // The limits themselves belong to the range: -90 is accepted, while 90.5 in the row above
        // is not.
        QTest::newRow("latitude at the pole") << QByteArray("-90") << QByteArray("10") << true << -90.0;
        QTest::newRow("longitude past 180") << QByteArray("10") << QByteArray("180.1") << false << 10.0;
        QTest::newRow("latitude as text") << QByteArray(R"("12.5")") << QByteArray("100") << true << 12.5;
        QTest::newRow("text with blanks") << QByteArray(R"(" 12.5 ")") << QByteArray("100") << true << 12.5;
        QTest::newRow("unparsable text") << QByteArray(R"("north")") << QByteArray("100") << false << 0.0;
        // Common number parsers accept this word. It must not turn into a coordinate, since NaN
        // fails every comparison with a limit and could slip through a range check.
        QTest::newRow("not a number as text") << QByteArray(R"("NaN")") << QByteArray("100") << false << 0.0;
        QTest::newRow("null") << QByteArray("null") << QByteArray("100") << false << 0.0;
    }

    void positions()
    {
        QFETCH(QByteArray, latitude);
        QFETCH(QByteArray, longitude);
        QFETCH(bool, hasPosition);
        QFETCH(double, expectedLatitude);
        const LiveMapAsset asset =
            assetWith({{"location", {{"latitude", decodeJson(latitude)}, {"longitude", decodeJson(longitude)}}}});
        QCOMPARE(asset.hasPosition(), hasPosition);
        // These records have no tags, so a map position can come only from the location and both
        // answers have to agree.
        QCOMPARE(asset.hasMapPosition(), hasPosition);
        // An unreadable latitude may give no value at all, so the 0.0 in such rows is a filler
        // that is compared only if there is something to compare.
        if (asset.latitude())
            QCOMPARE(*asset.latitude(), expectedLatitude);
    }

    // Each text is put in as receive_time and read back through lastUpdatedMs(). In the rows that
    // must not parse, the expected 0 is a filler that dates() does not look at.
    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("expectedMs");
        QTest::addColumn<bool>("parses");
        // A time without a zone must not be read as local time, or the result would change with
        // the machine's time zone.
        QTest::newRow("no zone is UTC") << "2024-03-05T10:00:00" << tenAm << true;
        QTest::newRow("Z") << "2024-03-05T10:00:00Z" << tenAm << true;
        // The offset is taken off the written time: 20:00 at +10:00 is 10:00 UTC, and 09:30 at
        // -00:30 below is 10:00 UTC as well. The minus sign has to count even though the hours are
        // 00.
        QTest::newRow("plus ten hours") << "2024-03-05T20:00:00+10:00" << tenAm << true;
        QTest::newRow("plus ten hours without colon") << "2024-03-05T20:00:00+1000" << tenAm << true;
        QTest::newRow("minus half an hour") << "2024-03-05T09:30:00-00:30" << tenAm << true;
        QTest::newRow("space separator") << "2024-03-05 10:00:00" << tenAm << true;
        QTest::newRow("milliseconds") << "2024-03-05T10:00:00.250Z" << tenAm + 250 << true;
        // Digits past the third are dropped, not rounded: .123456 gives 123 ms, and .999999999
        // below gives 999 ms instead of running over into the next second.
        QTest::newRow("microseconds cut to milliseconds") << "2024-03-05T10:00:00.123456Z" << tenAm + 123 << true;
        // One digit after the comma means tenths, so 5 has to become 500 ms, not 5 ms.
        QTest::newRow("comma before the fraction") << "2024-03-05T10:00:00,5Z" << tenAm + 500 << true;
        QTest::newRow("fraction of nine digits") << "2024-03-05T10:00:00.999999999+00:00" << tenAm + 999 << true;
        QTest::newRow("space before the zone") << "2024-03-05T10:00:00 Z" << tenAm << true;
        // An offset needs its minutes: +10:00 and +1000 are read, but +10 is refused and the
        // record then has no update time.
        QTest::newRow("offset of hours only") << "2024-03-05T20:00:00+10" << qint64(0) << false;
        QTest::newRow("month out of range") << "2024-13-05T10:00:00Z" << qint64(0) << false;
        QTest::newRow("minute out of range") << "2024-03-05T10:60:00Z" << qint64(0) << false;
        QTest::newRow("letter in the seconds") << "2024-03-05T10:00:0xZ" << qint64(0) << false;
        QTest::newRow("minutes only") << "2024-03-05T10:00Z" << tenAm << true;
        QTest::newRow("basic form") << "20240305T100000Z" << tenAm << true;
        QTest::newRow("surrounding blanks") << "  2024-03-05T10:00:00Z " << tenAm << true;
        QTest::newRow("date only") << "2024-03-05" << qint64(0) << false;
        // February 2024 has 29 days. The 30th is refused instead of being carried over to 1 March.
        QTest::newRow("day out of range") << "2024-02-30T10:00:00Z" << qint64(0) << false;
        // Hour 24 is refused instead of being read as midnight of the following day.
        QTest::newRow("hour out of range") << "2024-03-05T24:00:00Z" << qint64(0) << false;
        // The zone letter has to be a capital Z; the same time with the capital parses in the rows
        // above.
        QTest::newRow("lower-case zone") << "2024-03-05T10:00:00z" << qint64(0) << false;
        QTest::newRow("words") << "yesterday" << qint64(0) << false;
        QTest::newRow("blank") << "   " << qint64(0) << false;
    }

    void dates()
    {
        QFETCH(QString, text);
        QFETCH(qint64, expectedMs);
        QFETCH(bool, parses);
        const LiveMapAsset asset = assetWith({{"location", {{"receive_time", text.toStdString()}}}});
        // Whether there is a value is settled before it is read, because dereferencing an empty
        // optional is undefined.
        QCOMPARE(asset.lastUpdatedMs().has_value(), parses);
        if (parses)
            QCOMPARE(*asset.lastUpdatedMs(), expectedMs);
    }

    // The two times have their own order of preference. lastUpdatedMs() takes the receive time,
    // then the record time; recordTimeMs() takes the device's record time, then the record time.
    // With 10:05, 10:00 and 09:59 in one location the first gives 10:05 and the second 09:59.
    void timeFallbacks()
    {
        const LiveMapAsset recordOnly = assetWith({{"location", {{"record_time", "2024-03-05T10:00:00Z"}}}});
        QCOMPARE(recordOnly.lastUpdatedMs(), std::optional<qint64>(tenAm));
        QCOMPARE(recordOnly.recordTimeMs(), std::optional<qint64>(tenAm));
        const LiveMapAsset both = assetWith({{"location",
                                              {{"receive_time", "2024-03-05T10:05:00Z"},
                                               {"record_time", "2024-03-05T10:00:00Z"},
                                               {"record_time_device", "2024-03-05T09:59:00Z"}}}});
        QCOMPARE(both.lastUpdatedMs(), std::optional<qint64>(tenAm + 5 * minute));
        QCOMPARE(both.recordTimeMs(), std::optional<qint64>(tenAm - minute));
        // A device time that does not parse gives way to the record time.
        const LiveMapAsset badDevice =
            assetWith({{"location", {{"record_time", "2024-03-05T10:00:00Z"}, {"record_time_device", "soon"}}}});
        QCOMPARE(badDevice.recordTimeMs(), std::optional<qint64>(tenAm));
        QCOMPARE(badDevice.lastUpdated()->toMSecsSinceEpoch(), tenAm);
    }

    // Decides when an update counts as older than what is stored. Record times are compared first,
    // and the receive times settle it only when the record times are equal or one of them is
    // unknown.
    void liveUpdates_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("update");
        QTest::addColumn<bool>("applied");
        // The update was received later, at 10:01, but was recorded earlier, at 09:59 against
        // 10:00. The record time prevails, so it is refused.
        QTest::newRow("earlier device time is older")
            << QByteArray(R"({"record_time_device": "2024-03-05T10:00:00Z", "receive_time": "2024-03-05T10:00:05Z"})")
            << QByteArray(R"({"record_time_device": "2024-03-05T09:59:00Z", "receive_time": "2024-03-05T10:01:00Z"})")
            << false;
        QTest::newRow("later device time wins")
            << QByteArray(R"({"record_time_device": "2024-03-05T10:00:00Z"})")
            << QByteArray(R"({"record_time_device": "2024-03-05T10:00:01Z"})") << true;
        QTest::newRow("same record time and earlier receive time is older")
            << QByteArray(R"({"record_time": "2024-03-05T10:00:00Z", "receive_time": "2024-03-05T10:00:05Z"})")
            << QByteArray(R"({"record_time": "2024-03-05T10:00:00Z", "receive_time": "2024-03-05T10:00:04Z"})")
            << false;
        // The text later is no time, so the record times cannot be compared, and the receive times
        // decide: 10:00:04 is before 10:00:05.
        QTest::newRow("unknown record time and earlier receive time is older")
            << QByteArray(R"({"receive_time": "2024-03-05T10:00:05Z"})")
            << QByteArray(R"({"record_time": "later", "receive_time": "2024-03-05T10:00:04Z"})") << false;
        // The update has no time at all, so nothing shows that it is older, and it applies.
        QTest::newRow("unknown times apply")
            << QByteArray(R"({"receive_time": "2024-03-05T10:00:05Z"})") << QByteArray(R"({"speed": 3})") << true;
    }

    void liveUpdates()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, update);
        QFETCH(bool, applied);
        Json storedLocation = decodeJson(stored);
        // The coordinates are added here so that the rows can stay with the times. The latitude
        // afterwards shows which location won: -28 for the update, -27 for the stored one.
        storedLocation["latitude"] = -27.0;
        storedLocation["longitude"] = 153.0;
        const LiveMapAsset asset = assetWith({{"status", "normal"}, {"name", "Old"}, {"location", storedLocation}});
        Json updateLocation = decodeJson(update);
        updateLocation["latitude"] = -28.0;
        const LiveMapAsset merged =
            asset.mergeLiveUpdate({{"status", "active"}, {"name", "New"}, {"location", updateLocation}});
        QCOMPARE(*merged.latitude(), applied ? -28.0 : -27.0);
        // Status and location stand or fall together; an old update must not pair its status with
        // the newer position.
        QCOMPARE(merged.statusCode(), applied ? QStringLiteral("active") : QStringLiteral("normal"));
        // The other keys apply either way.
        QCOMPARE(merged.name(), QStringLiteral("New"));
    }

    // An update that brings only record_time has that time copied to record_time_device. Without
    // the copy the stored device time of 09:00 would still be preferred, and the record would seem
    // an hour older than it is.
    void recordTimeAloneOutranksAnOldDeviceTime()
    {
        const LiveMapAsset asset = assetWith({{"location",
                                               {{"latitude", 1.0},
                                                {"longitude", 1.0},
                                                {"record_time", "2024-03-05T09:00:00Z"},
                                                {"record_time_device", "2024-03-05T09:00:00Z"}}}});
        const LiveMapAsset merged =
            asset.mergeLiveUpdate({{"location", {{"latitude", 2.0}, {"record_time", "2024-03-05T10:00:00Z"}}}});
        QCOMPARE(*merged.latitude(), 2.0);
        QCOMPARE(locationText(merged, "record_time"), QStringLiteral("2024-03-05T10:00:00Z"));
        QCOMPARE(locationText(merged, "record_time_device"), QStringLiteral("2024-03-05T10:00:00Z"));
        QCOMPARE(merged.recordTimeMs(), std::optional<qint64>(tenAm));
        // A later update with an older record time than that is now refused.
        const LiveMapAsset later =
            merged.mergeLiveUpdate({{"location", {{"latitude", 3.0}, {"record_time_device", "2024-03-05T09:30:00Z"}}}});
        // 09:30 is later than the first device time of 09:00 but earlier than the copied 10:00.
        // Had the copy not been made, this update would have been let in and the latitude would be
        // 3.0.
        QCOMPARE(*later.latitude(), 2.0);
    }

    void mergeRules()
    {
        const LiveMapAsset asset = assetWith({{"name", "Loader"},
                                              {"extra", {{"a", 1}, {"b", {{"c", 2}}}}},
                                              {"location", locationAt("2024-03-05T10:00:00Z")}});
        // One merge with all the cases: a map inside a map, a null inside a map, a new list, and a
        // null in place of a text.
        const LiveMapAsset merged =
            asset.merge({{"extra", {{"b", {{"d", 3}}}, {"e", nullptr}}}, {"added", {1, 2}}, {"name", nullptr}});
        // The inner map b gains d and keeps c, a stays although the update does not mention it,
        // and e is kept as a null.
        QCOMPARE_JSON(*merged.field("extra"), Json({{"a", 1}, {"b", {{"c", 2}, {"d", 3}}}, {"e", nullptr}}));
        QCOMPARE_JSON(*merged.field("added"), Json({1, 2}));
        QVERIFY(merged.field("name")->is_null());
        // Nothing is removed, and untouched members are shared rather than copied.
        QVERIFY(merged.field("location"));
        // field() returns a pointer, so this compares addresses: both records hold the very same
        // value, not two equal ones. The next check is its counterpart for the member that was
        // changed.
        QCOMPARE(merged.field("location"), asset.field("location"));
        QVERIFY(merged.field("extra") != asset.field("extra"));
        QCOMPARE(merged.assetId(), asset.assetId());
        // The merge set name to null in the new record only; this one still reads its text.
        QCOMPARE_JSON(asset.field("name")->get<std::string>(), std::string("Loader"));
        QCOMPARE(merged.fieldNames(), (QStringList{"added", "extra", "location", "name"}));
    }

    // Stream updates are kept in a compact live layer over the record's members; whatever way
    // a record was built, it must read as the plain merge of everything sent to it.
    void liveLayerReadsAsThePlainMerge_data()
    {
        QTest::addColumn<QByteArray>("start");
        // Each step is an object with one key that says how it is applied: merge for an ordinary
        // merge, live for a live update that must be accepted, older for one whose location and
        // status must be refused.
        QTest::addColumn<QByteArray>("steps");
        // The common starting record, with a record time of 10:00:00. The live updates in the rows
        // carry later times or none, so that they are not taken for older ones.
        const QByteArray fleet = R"({"name": "Ute", "status": ["active", "green"],
            "location": {"latitude": -27.4, "longitude": 153.0, "address": "Depot", "satellites": 9,
                         "record_time": "2024-03-05T10:00:00Z", "receive_time": "2024-03-05T10:00:05Z"}})";
        QTest::newRow("steady stream") << fleet << QByteArray(R"([
            {"live": {"status": ["transporting", "blue"], "location": {"latitude": -27.5, "longitude": 153.1,
                "record_time": "2024-03-05T10:01:00Z", "receive_time": "2024-03-05T10:01:02Z"}}},
            {"live": {"status": ["stopped", "red"], "location": {"latitude": -27.6, "longitude": 153.2,
                "record_time": "2024-03-05T10:02:00Z", "receive_time": "2024-03-05T10:02:02Z"}}}])");
        // The second update leaves out speed and address. They must keep the values of the first,
        // 40 and Road, and not fall back to the Depot of the starting record.
        QTest::newRow("update without a member the last one had") << fleet << QByteArray(R"([
            {"live": {"location": {"latitude": -27.5, "speed": 40, "address": "Road",
                "record_time": "2024-03-05T10:01:00Z"}}},
            {"live": {"location": {"latitude": -27.6, "record_time": "2024-03-05T10:02:00Z"}}}])");
        // The map io is built up over three updates and the start: it has to end as a 4, b 2 and c
        // 3, with latitude 2 and extra beside it.
        QTest::newRow("maps inside the location merge")
            << QByteArray(R"({"location": {"io": {"a": 1}, "latitude": 1}})") << QByteArray(R"([
            {"live": {"location": {"io": {"b": 2}, "latitude": 2}}},
            {"live": {"location": {"io": {"c": 3}, "extra": "x"}}},
            {"live": {"location": {"io": {"a": 4}}}}])");
        // The record starts without any member, and io and hdop must outlast updates that do not
        // send them: at the end io has a and b, hdop is 1 and latitude is 3.
        QTest::newRow("members outside the usual ones") << QByteArray("{}") << QByteArray(R"([
            {"live": {"location": {"io": {"a": 1}, "hdop": 1, "latitude": 1}}},
            {"live": {"location": {"io": {"b": 2}, "latitude": 2}}},
            {"live": {"location": {"latitude": 3}}}])");
        // An update may bring only one of the two parts. The part it lacks must stay as it was,
        // and the last update has no times at all and still applies.
        QTest::newRow("status alone, then location alone") << fleet << QByteArray(R"([
            {"live": {"status": "idle"}},
            {"live": {"location": {"speed": 3, "record_time": "2024-03-05T10:01:00Z"}}},
            {"live": {"status": ["active", "green"]}}])");
        // The ordinary merge puts speed 9 over the 3 that came live, and the next live update does
        // not send a speed, so 9 has to stay. The status then goes from live to merged and back to
        // live.
        QTest::newRow("ordinary merges over the live layer") << fleet << QByteArray(R"([
            {"live": {"status": "idle", "location": {"speed": 3, "record_time": "2024-03-05T10:01:00Z"}}},
            {"merge": {"location": {"speed": 9}}},
            {"live": {"location": {"latitude": -26.9, "record_time": "2024-03-05T10:02:00Z"}}},
            {"merge": {"status": ["stopped", "red"], "client_id": 4}},
            {"live": {"status": "active"}}])");
        // Once the location is null there is no map left to merge into, so the next update's map
        // replaces it whole: the address Depot must not come back. The text at the end replaces
        // that map in turn.
        QTest::newRow("location that is not a map") << fleet << QByteArray(R"([
            {"live": {"location": null, "status": "no_location"}},
            {"live": {"location": {"latitude": 5, "longitude": 6}}},
            {"live": {"location": "gone"}}])");
        QTest::newRow("other members of an update") << fleet << QByteArray(R"([
            {"live": {"name": "Renamed", "bluetooth_beacons": [], "location": {"latitude": 1,
                "record_time": "2024-03-05T10:01:00Z"}}}])");
        // 10:04 is before the 10:05 of the first update, so the latitude stays 2 and the status
        // stays as it was, while the name still becomes Late.
        QTest::newRow("older update keeps its other members only") << fleet << QByteArray(R"([
            {"live": {"location": {"latitude": 2, "record_time": "2024-03-05T10:05:00Z"}}},
            {"older": {"name": "Late", "status": "idle", "location": {"latitude": 9,
                "record_time": "2024-03-05T10:04:00Z"}}}])");
        // Ten new members come in beside status and location, so twelve different members are set
        // over the starting record, and a live update follows on top of them.
        QTest::newRow("many members set one after another") << fleet << QByteArray(R"([
            {"live": {"status": "idle", "location": {"speed": 1}}},
            {"merge": {"m1": 1, "m2": 2, "m3": 3, "m4": 4, "m5": 5}},
            {"merge": {"m6": 6, "m7": 7, "m8": 8, "m9": 9, "m10": 10}},
            {"live": {"location": {"speed": 2}}}])");
        QTest::newRow("record without members") << QByteArray("{}") << QByteArray(R"([
            {"live": {"status": ["active", "green"], "location": {"latitude": 1, "longitude": 2}}}])");
        // An update's texts are kept in a block of its own while they fit, one copy for texts
        // that repeat; past the block, and for statuses that are not texts, they are kept apart.
        QTest::newRow("texts past the update's own block") << fleet << QByteArray(R"([
            {"live": {"status": ["transporting", "blue_flashing"], "location": {"latitude": -27.5,
                "address": "Unit 14, 1021-1035 Kingsford Smith Drive, Eagle Farm, Brisbane, Queensland 4009, Australia, gate 3",
                "record_time": "2024-03-05T10:01:00Z", "receive_time": "2024-03-05T10:01:02Z",
                "record_time_device": "2024-03-05T10:00:59Z"}}},
            {"live": {"status": ["stopped", "stopped", "red"], "location": {"address": "2024-03-05T10:02:00Z",
                "record_time": "2024-03-05T10:02:00Z", "receive_time": "2024-03-05T10:02:00Z",
                "record_time_device": "2024-03-05T10:02:00Z"}}}])");
        // Each status replaces the one before it. The object with a code follows a list and is
        // followed by a list, so two maps do not meet and nothing is merged.
        QTest::newRow("statuses that are not texts") << fleet << QByteArray(R"([
            {"live": {"status": [7, "green"], "location": {"record_time": "2024-03-05T10:01:00Z"}}},
            {"live": {"status": {"code": "active"}}},
            {"live": {"status": ["idle", "a", "b", "c", "d"]}},
            {"live": {"status": []}},
            {"live": {"status": null}},
            {"live": {"status": 4}},
            {"live": {"status": "active"}}])");
    }

    // The helper gets the function that makes the starting record. Its QFETCH reads the current
    // row, which works because it runs within this slot.
    void liveLayerReadsAsThePlainMerge() { readsAsThePlainMerge(assetWith); }

    // Qt Test finds a slot's rows by the slot's own name, so the shared table has to be forwarded
    // under this one as well.
    void fleetRecordReadsAsThePlainMerge_data() { liveLayerReadsAsThePlainMerge_data(); }

    // The same steps over a record that keeps its object as the fleet reply's text.
    void fleetRecordReadsAsThePlainMerge() { readsAsThePlainMerge(fleetRecord); }

    // Objects whose record must read the same from a decoded reply as from assetWith(). They cover
    // a full record, missing or odd locations, tags, escapes and a number that is too large.
    void fleetRecordsReadAsTheirObjects_data()
    {
        QTest::addColumn<QByteArray>("object");
        QTest::newRow("a tracked asset") << QByteArray(
            R"({"name": "Ute", "reference": "U-1", "status": ["active", "green"],
            "categories": [{"id": 3, "name": "Utes"}], "manufacturer_details": {"make": "Toyota"},
            "location": {"latitude": -27.4, "longitude": 153.0, "heading": 90, "address": "Depot",
                         "ignition_input_status": 1, "record_time": "2024-03-05T10:00:00Z",
                         "receive_time": "2024-03-05T10:00:05Z"}})");
        QTest::newRow("no location, status as text") << QByteArray(R"({"name": "Tool", "status": "idle"})");
        QTest::newRow("location that is not a map") << QByteArray(R"({"location": "gone", "status": null})");
        // The tag's asset_id is the 42 that both records get; a tag of another asset would be left
        // out. Its coordinates stand in the tag itself instead of in a position map.
        QTest::newRow("a tag placing an asset without a position") << QByteArray(R"({"model": "no_tracker",
            "bluetooth_beacons": [{"id": 5, "asset_id": 42, "name": "Drill", "latitude": -27.1, "longitude": 152.9,
                                   "last_seen": "2024-03-05T09:00:00Z"}]})");
        // Both the name's text and one of the keys begin with U+FEFF. A decoder that drops it as a
        // byte-order mark would shorten the name and list the key as x, which then finds no
        // member.
        QTest::newRow("escaped byte-order mark and text")
            << QByteArray(R"({"name": "\ufeffUte \u00e9", "\ufeffx": 1})");
        // Past 64 bits the reply is read by the strict decoder: the record is the same.
        QTest::newRow("an integer past 64 bits") << QByteArray(R"({"odometer": 18446744073709551616, "name": "Big"})");
        QTest::newRow("empty object") << QByteArray("{}");
    }

    void fleetRecordsReadAsTheirObjects()
    {
        QFETCH(QByteArray, object);
        const Json json = decodeJson(object);
        const LiveMapAsset plain = assetWith(json);
        // This equality holds for the rows given here, none of which has a pair out of range or at
        // 0, 0. Such a row, as in positions_data(), would have coordinates but no position.
        QCOMPARE(plain.hasPosition(), plain.latitude().has_value() && plain.longitude().has_value());
        // Read only now, after the check above has made the plain record derive its values.
        // Otherwise the first read of the plain record below would raise the counter too and hide
        // whether decoding did its share.
        const qint64 derivations = LiveMapAsset::positionDerivationCount();
        const LiveMapAsset decoded = fleetRecord(json);
        // The derivation has already happened by the time decodeFleet() returns, once for the one
        // record in the reply.
        QCOMPARE(LiveMapAsset::positionDerivationCount(), derivations + 1);
        // Derived on decoding; reading them again derives nothing.
        QCOMPARE(decoded.hasPosition(), plain.hasPosition());
        QCOMPARE(decoded.latitude(), plain.latitude());
        QCOMPARE(decoded.heading(), plain.heading());
        QCOMPARE(decoded.lastUpdatedMs(), plain.lastUpdatedMs());
        QCOMPARE(decoded.recordTimeMs(), plain.recordTimeMs());
        QCOMPARE(decoded.status(), plain.status());
        QCOMPARE(decoded.statusCode(), plain.statusCode());
        QCOMPARE(decoded.activityObservationTimes(), plain.activityObservationTimes());
        QCOMPARE(LiveMapAsset::positionDerivationCount(), derivations + 1);
        QCOMPARE(decoded.assetId(), QStringLiteral("42"));
        QCOMPARE(decoded.mapPosition().has_value(), plain.mapPosition().has_value());
        QCOMPARE(decoded.name(), plain.name());
        QCOMPARE(decoded.searchText(), plain.searchText());
        QCOMPARE(decoded.categoryIds(), plain.categoryIds());
        QCOMPARE(decoded.bluetoothBeacons().size(), plain.bluetoothBeacons().size());
        QCOMPARE(decoded.fieldNames(), plain.fieldNames());
        // Every name given reads its member again, one that starts with U+FEFF too.
        for (const QString& name : decoded.fieldNames())
            QVERIFY2(decoded.field(name.toStdString()), qPrintable(name));
        // The whole object is compared as well, so a member that none of the accessors reads
        // cannot get lost unnoticed.
        QCOMPARE_JSON(decoded.data(), json);
    }

    // The ids are chosen so that the written order, 10, 9, 100, is neither the order by number, 9,
    // 10, 100, nor the order by text, 10, 100, 9. Any sorting on the way would show.
    void fleetKeepsThePlatformsOrderAndItsText()
    {
        const QByteArray reply = R"({"10": {"name": "Ten"}, "9": {"name": "Nine", "location": {"latitude": 1,
            "longitude": 2}}, "100": {}})";
        QList<LiveMapAsset> fleet = LiveMapApi::decodeFleet(reply);
        QCOMPARE(fleet.size(), 3);
        QCOMPARE(fleet[0].assetId(), QStringLiteral("10"));
        QCOMPARE(fleet[1].assetId(), QStringLiteral("9"));
        QCOMPARE(fleet[2].assetId(), QStringLiteral("100"));
        // A record merged from one read before the reply is gone still reads its members.
        const LiveMapAsset merged = fleet[1].mergeLiveUpdate(Json{{"status", "idle"}});
        fleet.clear();
        QCOMPARE(merged.name(), QStringLiteral("Nine"));
        // The update brought only a status, so this longitude has to come from the reply's text,
        // which the merged record must keep alive after the list is cleared.
        QCOMPARE(*merged.longitude(), 2.0);
        QCOMPARE(merged.statusCode(), QStringLiteral("idle"));
    }

    // A sort by reference or name reads those members of every record from its text, without
    // making every record's whole object; what it reads is what a whole read gives.
    void aSortKeyIsReadWithoutTheWholeObject_data() { sortKeyObjects(); }

    void aSortKeyIsReadWithoutTheWholeObject()
    {
        QFETCH(QByteArray, object);
        const QByteArray reply = "{\"42\": " + object + "}";
        // The expected texts come from a separate record, which is read before the counter is
        // noted, so whatever it has to read does not count against the records decoded below.
        const LiveMapAsset whole = fleetRecord(Json::parse(object.toStdString()));
        const QString name = whole.name();
        const QString reference = whole.reference();
        const qint64 reads = LiveMapAsset::objectReadCount();
        const QList<LiveMapAsset> fleet = LiveMapApi::decodeFleet(reply);
        QCOMPARE(fleet.size(), 1);
        QCOMPARE(fleet.first().reference(), reference);
        QCOMPARE(fleet.first().name(), name);
        // Looks for the escape in the object's bytes, which only the row with the escaped key
        // contains.
        const bool escapedKey = object.contains("\\u0061");
        // Only a key written with escapes needs the object made.
        QCOMPARE(LiveMapAsset::objectReadCount() - reads, escapedKey ? 1 : 0);
        // The rest of the record still reads as a whole.
        QCOMPARE_JSON(fleet.first().data(), Json::parse(object.toStdString()));
    }

    // Every member a screen reads of a fleet record (its tags, categories, client and the rest)
    // comes from the record's text alone, as a whole read gives it: a fleet of thousands must
    // not make every record's object.
    void everyMemberIsReadWithoutTheWholeObject_data()
    {
        // This call declares the column, so it has to come before the rows added here.
        sortKeyObjects();
        QTest::newRow("an empty object") << QByteArray("{}");
        // 12345678901234567890 fits an unsigned 64-bit integer but not a signed one. The letter é
        // comes once as a JSON escape and once as its two UTF-8 bytes, and both must read alike.
        QTest::newRow("values of every kind")
            << QByteArray("{\"zero\": 0, \"big\": 12345678901234567890, \"long\": 123456789012345678, \"negative\": -3, "
                          "\"escaped\": \"a\\\"b\\u00e9\", \"exponent\": 1e3, \"nothing\": null, \"no\": false, "
                          "\"empty\": \"\", \"utf8\": \"Caf\xc3\xa9\"}");
        // The tag's asset_id is 42, the id the tests give the record, so bluetoothBeacons() has to
        // count it.
        QTest::newRow("tags and categories")
            << QByteArray("{\"bluetooth_beacons\": [{\"id\": 7, \"asset_id\": 42, \"name\": \"Drill\"}], "
                          "\"categories\": [{\"id\": 3}], \"client_id\": 9, \"site_id\": null, \"image_main_url\": \"/i.png\", "
                          "\"a\": 1, \"b\": true, \"c\": 2.5, \"d\": \"x\", \"e\": {}}");
    }

    void everyMemberIsReadWithoutTheWholeObject()
    {
        QFETCH(QByteArray, object);
        const Json whole = Json::parse(object.toStdString());
        const qint64 reads = LiveMapAsset::objectReadCount();
        const QList<LiveMapAsset> fleet = LiveMapApi::decodeFleet("{\"42\": " + object + "}");
        QCOMPARE(fleet.size(), 1);
        const LiveMapAsset& record = fleet.first();
        // Walks the members of the parsed object and asks the record for each by name, so a row
        // needs no list of expected values.
        for (auto it = whole.begin(); it != whole.end(); ++it) {
            const Json* value = record.field(it.key());
            QVERIFY2(value, it.key().c_str());
            QCOMPARE_JSON(*value, it.value());
        }
        // An unknown name gives a null pointer, which differs from a member that holds a JSON
        // null: that one is found and points to the null.
        QVERIFY(!record.field("no_such_member"));
        QCOMPARE(record.bluetoothBeacons().size(), whole.contains("bluetooth_beacons") ? 1 : 0);
        // Checked before data(), because data() asks for the whole object and this number is about
        // the reads of single members.
        QCOMPARE(LiveMapAsset::objectReadCount() - reads, object.contains("\\u0061") ? 1 : 0);
        QCOMPARE_JSON(record.data(), whole);
    }

    // A record after the first is read from its text packed against the first one's, which
    // here shares little with it.
    void aLaterRecordReadsItsPackedText_data()
    {
        // Brings the column and all earlier rows with it, so what holds for the only record of a
        // reply is tested for a second one too.
        everyMemberIsReadWithoutTheWholeObject_data();
        QTest::newRow("longer than what it is packed against")
            << QByteArray("{\"notes\": \"" + QByteArray(20000, 'n') + "\", \"reference\": \"L-1\", \"name\": \"Long\"}");
    }

    void aLaterRecordReadsItsPackedText()
    {
        QFETCH(QByteArray, object);
        const Json whole = Json::parse(object.toStdString());
        const qint64 reads = LiveMapAsset::objectReadCount();
        // The first record is what the second one's text is packed against. It has an odometer,
        // which none of the rows has, so that a member leaking from one to the other can be
        // noticed.
        const QList<LiveMapAsset> fleet =
            LiveMapApi::decodeFleet("{\"1\": {\"odometer\": [1, 2, 3], \"reference\": \"FIRST\"}, \"42\": " + object + "}");
        QCOMPARE(fleet.size(), 2);
        const LiveMapAsset& record = fleet.last();
        // The second round asks again once every member has been read, when the answers must come
        // from what was kept and still be the same pointers.
        for (int pass = 0; pass < 2; ++pass) {
            for (auto it = whole.begin(); it != whole.end(); ++it) {
                const Json* value = record.field(it.key());
                QVERIFY2(value, it.key().c_str());
                QCOMPARE_JSON(*value, it.value());
                // Read once: the same member on every later ask.
                QCOMPARE(record.field(it.key()), value);
            }
            QVERIFY(!record.field("no_such_member"));
            // Only the first record has this member. Finding it here would mean that text of the
            // record packed against was taken for this record's own.
            QVERIFY(!record.field("odometer"));
        }
        QCOMPARE(fleet.first().reference(), QStringLiteral("FIRST"));
        QCOMPARE(LiveMapAsset::objectReadCount() - reads, object.contains("\\u0061") ? 1 : 0);
        QCOMPARE_JSON(record.data(), whole);
        // Reading the second record must not have changed the first, whose text it is unpacked
        // with.
        QCOMPARE_JSON(fleet.first().data(), Json::parse(R"({"odometer": [1, 2, 3], "reference": "FIRST"})"));
    }

    // Records of one reply whose list members read the same share one value, in every part of
    // the reply decoded on its own, and a record kept alone once the others go still reads it.
    void recordsShareTheListValuesTheyHaveAlike()
    {
        // Gives one of three lists, by the remainder of i divided by 3: records 0 and 3 both get
        // id 0 with the name C0, and record 1 gets id 1 with C1. Both places of %1 are filled by
        // the one arg().
        const auto categoriesOf = [](int i) { return QStringLiteral("[{\"id\": %1, \"name\": \"C%1\"}]").arg(i % 3); };
        QString reply = QStringLiteral("{");
        constexpr int count = 4500; // more than one part
        // Everything but the reference repeats: the categories in threes, the client id in twos,
        // 1234567 for even and 7 for odd records. The reference is unique, so it must not be
        // shared.
        for (int i = 0; i < count; ++i)
            reply += QStringLiteral("%1\"%2\": {\"reference\": \"R-%2\", \"categories\": %3, \"bluetooth_beacons\": [], "
                                    "\"client_id\": %4}")
                         .arg(i ? QStringLiteral(",") : QString())
                         .arg(i)
                         .arg(categoriesOf(i))
                         .arg(i % 2 ? 7 : 1234567);
        reply += u'}';
        // Declared outside the block, so that it outlives the fleet and becomes the last record
        // left of the reply.
        std::optional<LiveMapAsset> kept;
        {
            const QList<LiveMapAsset> fleet = LiveMapApi::decodeFleet(reply.toUtf8());
            QCOMPARE(fleet.size(), count);
            for (const int i : {0, 1, 2, 3, 2999, 4499}) {
                QCOMPARE(fleet[i].reference(), QStringLiteral("R-%1").arg(i));
                QCOMPARE(fleet[i].categoryIds(), QStringList{QString::number(i % 3)});
                QCOMPARE_JSON(*fleet[i].field("bluetooth_beacons"), Json::array());
            }
            // Compares addresses. Both records have the categories of remainder 0, so one value
            // serves both, and the list of ids made from it is shared as well.
            QCOMPARE(fleet[0].field("categories"), fleet[3].field("categories"));
            QVERIFY(fleet[0].categoryIds().isSharedWith(fleet[3].categoryIds()));
            // Remainders 0 and 1 give different lists, so these two must not be put together.
            QVERIFY(fleet[0].field("categories") != fleet[1].field("categories"));
            // Tags are kept only as what they tell, one for all the records without any.
            QCOMPARE(&fleet[4000].bluetoothBeacons(), &fleet[4003].bluetoothBeacons());
            // Both numbers are even, so both client ids are 1234567 and share one value, although
            // the categories of the two records differ. Each member is shared on its own.
            QCOMPARE(fleet[4000].field("client_id"), fleet[4002].field("client_id"));
            QCOMPARE_JSON(*fleet[4001].field("client_id"), Json(7));
            QCOMPARE_JSON(*fleet[4002].field("client_id"), Json(1234567));
            QVERIFY(fleet[4000].field("reference") != fleet[4001].field("reference"));
            kept = fleet[4001];
        }
        // The fleet is gone by now. 4001 leaves the remainder 2, so the record must still read the
        // list with id 2 and the name C2, shared or not.
        QCOMPARE_JSON(*kept->field("categories"), Json::parse(categoriesOf(4001).toStdString()));
        QCOMPARE(kept->reference(), QStringLiteral("R-4001"));
    }

    // The second id starts with U+FEFF. If the mark were dropped, both entries would have the id
    // 1, and one asset could take the other's place.
    void aByteOrderMarkMakesAnotherFleetId()
    {
        const QList<LiveMapAsset> fleet =
            LiveMapApi::decodeFleet(R"({"1": {"name": "One"}, "\ufeff1": {"name": "Impostor"}})");
        QCOMPARE(fleet.size(), 2);
        QCOMPARE(fleet[0].assetId(), QStringLiteral("1"));
        QCOMPARE(fleet[1].assetId(), QStringLiteral("\uFEFF1"));
    }

private:
    // Encodes the object as a reply with the single id 42 and decodes that, so the record reads
    // its members from reply text as in a real fleet. The record is returned by value and has to
    // stand without the list it came from.
    static LiveMapAsset fleetRecord(Json object)
    {
        const QList<LiveMapAsset> fleet = LiveMapApi::decodeFleet(encodeJson(Json{{"42", object}}));
        return fleet.first();
    }

    // Applies the row's steps to a record made by the given function and to plain JSON, and
    // compares the two after each step, so a difference shows at the step that causes it. A failed
    // comparison returns from this helper only; the calling slots do nothing after it.
    void readsAsThePlainMerge(LiveMapAsset (*made)(Json))
    {
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, steps);
        Json expected = Json::parse(start.toStdString());
        LiveMapAsset asset = made(expected);
        for (const Json& step : Json::parse(steps.toStdString())) {
            if (const Json* partial = jsonMember(step, "merge")) {
                asset = asset.merge(*partial);
                plainMerge(expected, *partial);
            } else if (const Json* update = jsonMember(step, "live")) {
                asset = asset.mergeLiveUpdate(*update);
                // mergeLiveUpdate() fills in record_time_device from record_time when the update
                // has only the latter. The expected object needs the same copy before the plain
                // merge, or it would lack a member the record has.
                Json sent = *update;
                Json* location = sent.contains("location") ? &sent["location"] : nullptr;
                if (location && location->is_object() && location->contains("record_time")
                    && !location->contains("record_time_device"))
                    (*location)["record_time_device"] = (*location)["record_time"];
                plainMerge(expected, sent);
            } else {
                // A refused update loses exactly location and status, so these two are struck out
                // and the rest is merged as usual. at() throws for a step of an unknown kind, so a
                // misspelt key does not pass unnoticed.
                Json sent = step.at("older");
                asset = asset.mergeLiveUpdate(sent);
                sent.erase("location");
                sent.erase("status");
                plainMerge(expected, sent);
            }
            QCOMPARE_JSON(asset.data(), expected);
            // The object yields its keys in sorted order, which is also the order fieldNames()
            // must keep, however the record holds its members.
            QStringList names;
            for (const auto& [key, value] : expected.items())
                names.append(QString::fromStdString(key));
            QCOMPARE(asset.fieldNames(), names);
            // What a record made from the merged object derives, this one derives too.
            const LiveMapAsset plain = assetWith(expected);
            // The comparison record is built in one go from the expected object. It has no merges
            // behind it, so a value that was kept too long in the merged record shows as a
            // difference.
            QCOMPARE(asset.statusCode(), plain.statusCode());
            QCOMPARE(asset.status(), plain.status());
            QCOMPARE(asset.latitude(), plain.latitude());
            QCOMPARE(asset.longitude(), plain.longitude());
            QCOMPARE(asset.speed(), plain.speed());
            QCOMPARE(asset.hasPosition(), plain.hasPosition());
            QCOMPARE(asset.lastUpdatedMs(), plain.lastUpdatedMs());
            QCOMPARE(asset.recordTimeMs(), plain.recordTimeMs());
            QCOMPARE(asset.address(), plain.address());
            // Read after every step, so a kept value must follow a merge that sets an id.
            QCOMPARE(asset.placeIds().client, plain.placeIds().client);
            QCOMPARE(asset.placeIds().site, plain.placeIds().site);
            // Both may be null, as after a step that makes the location a null or a text. Only
            // when that agrees can the two locations be dereferenced.
            QCOMPARE(asset.location() != nullptr, plain.location() != nullptr);
            if (asset.location())
                QCOMPARE_JSON(*asset.location(), *plain.location());
        }
    }

private slots:
    // The ids the place filters compare: a whole number from 1 to 2147483647, or its plain
    // text; anything else is none. A fleet reply's record reads them with its list members.
    void placeIds_data()
    {
        // In the second column 0 stands for no id; it cannot be mistaken for one, since ids start
        // at 1.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("number");
        QTest::newRow("number") << QByteArray("7") << 7;
        QTest::newRow("text") << QByteArray(R"("7")") << 7;
        QTest::newRow("largest") << QByteArray("2147483647") << 2147483647;
        QTest::newRow("largest as text") << QByteArray(R"("2147483647")") << 2147483647;
        // One more than the largest signed 32-bit integer. It has to give none, not wrap round to
        // a negative number.
        QTest::newRow("past the largest") << QByteArray("2147483648") << 0;
        QTest::newRow("past the largest as text") << QByteArray(R"("2147483648")") << 0;
        QTest::newRow("eleven digits") << QByteArray(R"("12345678901")") << 0;
        QTest::newRow("zero") << QByteArray("0") << 0;
        QTest::newRow("negative") << QByteArray("-3") << 0;
        // Only the plain form of a number counts here, so leading zeros, blanks and a final line
        // feed are refused. normalizeMapCategoryId() is more lenient and turns the same text into
        // 7.
        QTest::newRow("leading zero") << QByteArray(R"("007")") << 0;
        QTest::newRow("leading space") << QByteArray(R"(" 7")") << 0;
        QTest::newRow("final line feed") << QByteArray(R"("7\n")") << 0;
        // A number written with a decimal point is refused even though its value is whole, whereas
        // a category id of 12.0 is accepted.
        QTest::newRow("fraction") << QByteArray("7.0") << 0;
        QTest::newRow("empty text") << QByteArray(R"("")") << 0;
        QTest::newRow("true") << QByteArray("true") << 0;
        QTest::newRow("null") << QByteArray("null") << 0;
        QTest::newRow("list") << QByteArray("[7]") << 0;
        QTest::newRow("object") << QByteArray(R"({"id": 7})") << 0;
    }

    void placeIds()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, number);
        const Json id = Json::parse(value.toStdString());
        const std::optional<QString> text = asset_values::smallId(&id);
        QCOMPARE(text.has_value(), number != 0);
        if (text)
            QCOMPARE(*text, QString::number(number));
        const auto idOf = [](const LiveMapAsset::PlaceIds& ids, const std::string& key) {
            return key == "site_id" ? ids.site : key == "customer_id" ? ids.customer : ids.client;
        };
        for (const std::string key : {"site_id", "customer_id", "client_id"}) {
            const Json object = {{"name", "Ute"}, {key, id}, {"location", locationAt("2024-03-05T10:00:00Z")}};
            // The same checks run on a record of its own and on one decoded from a reply, since
            // the two may get at their ids in different ways.
            for (const LiveMapAsset& asset : {assetWith(object), fleetRecord(object)}) {
                const LiveMapAsset::PlaceIds ids = asset.placeIds();
                QCOMPARE(idOf(ids, key), number);
                // The sum equals the number only if the other two ids are 0, so a value filed
                // under a wrong key as well would show.
                QCOMPARE(ids.site + ids.customer + ids.client, number);
                const LiveMapAsset renamed = asset.merge({{"name", "Loader"}});
                QCOMPARE(idOf(renamed.placeIds(), key), number);
                // Neither the new name nor the live location touches the id, so it must come
                // through both kinds of merge unchanged.
                const LiveMapAsset moved = renamed.mergeLiveUpdate(Json{{"location", {{"latitude", 1}}}});
                QCOMPARE(idOf(moved.placeIds(), key), number);
                // Setting the id itself must replace whatever was kept: 9 has to appear even in
                // rows whose first value was no id, and the text x on the next line has to bring
                // it back to 0.
                QCOMPARE(idOf(moved.merge({{key, 9}}).placeIds(), key), 9);
                QCOMPARE(idOf(asset.merge({{key, "x"}}).placeIds(), key), 0);
            }
        }
    }

    // A value made from one member is made once for the records merges make without setting
    // that member, and made again wherever the record's member is not the one it was made from.
    void memberDerivedValuesFollowTheirMember_data()
    {
        QTest::addColumn<bool>("fromReply");
        QTest::newRow("a record of its own") << false;
        QTest::newRow("a record of a fleet reply") << true;
    }

    void memberDerivedValuesFollowTheirMember()
    {
        QFETCH(bool, fromReply);
        // Static, so the slots are taken once and the second row uses them again. Each slot goes
        // with one member: the values in this one are made from canbus_counters, those in the next
        // from location.
        static const int slot = LiveMapAsset::newDerivedSlot();
        static const int locationSlot = LiveMapAsset::newDerivedSlot();
        int made = 0;
        // Counts how often a value is really made. A record without the member passes a null
        // pointer, which gives absent, while a member holding a JSON null is dumped as the text
        // null.
        const auto valueOf = [&made](const LiveMapAsset& asset, int at, std::string_view key) {
            return asset.memberDerivedValue<std::string>(at, key, [&made](const Json* member) {
                ++made;
                return member ? member->dump() : std::string("absent");
            });
        };
        const Json object = {{"name", "Ute"},
                             {"canbus_counters", {{"Fuel_Level", 40}}},
                             {"location", locationAt("2024-03-05T10:00:00Z")}};
        const LiveMapAsset asset = fromReply ? fleetRecord(object) : assetWith(object);
        QCOMPARE(valueOf(asset, slot, "canbus_counters"), R"({"Fuel_Level":40})");
        QCOMPARE(made, 1);

        // Neither merge sets canbus_counters, so the merged record must use the value already made
        // for the first one, and the count stays at 1.
        LiveMapAsset merged = asset.merge({{"name", "Loader"}});
        merged = merged.mergeLiveUpdate(Json{{"location", {{"latitude", 1}}}});
        QCOMPARE(valueOf(merged, slot, "canbus_counters"), R"({"Fuel_Level":40})");
        QCOMPARE(valueOf(asset, slot, "canbus_counters"), R"({"Fuel_Level":40})");
        QCOMPARE(made, 1);

        // The live layer's location is the record's own.
        QVERIFY(valueOf(asset, locationSlot, "location").find("\"latitude\":-27.47") != std::string::npos);
        QVERIFY(valueOf(merged, locationSlot, "location").find("\"latitude\":1") != std::string::npos);
        // Two more than before, one for each record: their locations differ, so the value made for
        // one must not serve the other.
        QCOMPARE(made, 3);

        const LiveMapAsset refuelled = merged.merge({{"canbus_counters", {{"Fuel_Level", 60}}}});
        QCOMPARE(valueOf(refuelled, slot, "canbus_counters"), R"({"Fuel_Level":60})");
        QCOMPARE(valueOf(merged, slot, "canbus_counters"), R"({"Fuel_Level":40})");
        // Only the record with the new counters needed a value of its own. Asking the record it
        // was merged from again still gives the 40 made at the start.
        QCOMPARE(made, 4);
        const LiveMapAsset cleared = merged.merge({{"canbus_counters", nullptr}});
        QCOMPARE(valueOf(cleared, slot, "canbus_counters"), "null");
        // A null set over the counters is a change of the member too, so the value is made afresh
        // instead of the old one being returned.
        QCOMPARE(made, 5);

        // Merges of more members than a record keeps over its base fold them into a new one.
        LiveMapAsset folded = refuelled;
        for (int i = 0; i < 12; ++i)
            folded = folded.merge({{"extra_" + std::to_string(i), i}});
        // From here on only the values are checked, not how often they are made. After twelve more
        // members the folded record must still give its own 60, and a fresh merge of the first
        // record the 40.
        QCOMPARE(valueOf(folded, slot, "canbus_counters"), R"({"Fuel_Level":60})");
        QCOMPARE(valueOf(asset.merge({{"name", "Tip"}}), slot, "canbus_counters"), R"({"Fuel_Level":40})");

        const LiveMapAsset without = fromReply ? fleetRecord({{"name", "Ute"}}) : assetWith({{"name", "Ute"}});
        QCOMPARE(valueOf(without, slot, "canbus_counters"), "absent");
    }

    // A null location takes away everything that was read from it: the position, the location map
    // and the observation times. Values derived from the earlier record must not be carried over.
    void mergingNullLocationDropsPositionAndActivity()
    {
        Json location = locationAt("2024-03-05T10:00:00Z");
        location["ignition_input_status"] = 1;
        const LiveMapAsset asset = assetWith({{"location", location}});
        QVERIFY(asset.hasPosition());
        QCOMPARE(asset.activityObservationTimes().keys(), QStringList{"ignition_input_status"});
        const LiveMapAsset merged = asset.merge({{"location", nullptr}});
        QVERIFY(!merged.hasPosition());
        // location() gives no pointer for a null location, although merging a null does not remove
        // the member itself.
        QVERIFY(!merged.location());
        QVERIFY(merged.activityObservationTimes().isEmpty());
    }

    // Each activity key keeps the record time of the update that last set it. The second update,
    // of 10:01, sets only movement_trip_status, so the ignition status must go on showing 10:00.
    void activityTimesComeFromTheLocationOfTheirUpdate()
    {
        const LiveMapAsset asset =
            assetWith({{"location", {{"ignition_input_status", 1}, {"record_time", "2024-03-05T10:00:00Z"}}}});
        QCOMPARE(asset.activityObservationTimes().value("ignition_input_status")->toMSecsSinceEpoch(), tenAm);
        const LiveMapAsset merged =
            asset.merge({{"location", {{"movement_trip_status", 0}, {"record_time_device", "2024-03-05T10:01:00Z"}}}});
        const auto times = merged.activityObservationTimes();
        QCOMPARE(times.value("ignition_input_status")->toMSecsSinceEpoch(), tenAm);
        QCOMPARE(times.value("movement_trip_status")->toMSecsSinceEpoch(), tenAm + minute);
        // A location key without a readable time still counts, with no time.
        const LiveMapAsset timeless = merged.merge({{"location", {{"ignition_input_status", 0}}}});
        // The stored location still has record times, but the update that set this key brought
        // none. The key is listed without a time instead of borrowing one from an earlier update.
        QVERIFY(timeless.activityObservationTimes().contains("ignition_input_status"));
        QVERIFY(!timeless.activityObservationTimes().value("ignition_input_status").has_value());
    }

    void categoryIds()
    {
        // The first three entries all come down to 7, which is listed once. 0x10 becomes 16, and
        // -1, the entry without an id and true are dropped. The order is that of first appearance.
        const LiveMapAsset asset = assetWith(
            {{"categories", Json::array({{{"id", " 7 "}}, 7, "7.0", "north", -1, "0x10", {{"name", "no id"}}, true})}});
        QCOMPARE(asset.categoryIds(), (QStringList{"7", "north", "16"}));
        // Anything but a list gives no categories, even a text that would be a proper id as an
        // entry of one.
        QVERIFY(assetWith({{"categories", "7"}}).categoryIds().isEmpty());
        QVERIFY(assetWith({{"categories", Json::array()}}).categoryIds().isEmpty());
    }

    // Whole numbers, and texts that are written as numbers, become plain decimal digits so that
    // different spellings of an id compare equal. Other texts are trimmed and kept. What is
    // refused gives no value.
    void categoryNormalisation_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("leading zeros") << QByteArray(R"("007")") << "7" << true;
        QTest::newRow("negative") << QByteArray(R"("-3")") << "" << false;
        // The sign alone does not make it negative: -0 is zero and accepted, while -3 in the row
        // above is refused.
        QTest::newRow("minus zero") << QByteArray(R"("-0")") << "0" << true;
        QTest::newRow("plus sign") << QByteArray(R"("+5")") << "5" << true;
        // The exponent is worked out, so this gives 1000 and is not kept as the word 1e3.
        QTest::newRow("exponent") << QByteArray(R"("1e3")") << "1000" << true;
        QTest::newRow("fraction") << QByteArray(R"("1.5")") << "" << false;
        QTest::newRow("whole decimal") << QByteArray(R"("7.0")") << "7" << true;
        QTest::newRow("decimal number") << QByteArray("12.0") << "12" << true;
        // This is 2^53, above which a double can no longer tell neighbouring whole numbers apart,
        // so a text with a decimal point is refused here. Plain digits do not pass through a
        // double, and the next row accepts thirty of them.
        QTest::newRow("beyond 2^53") << QByteArray(R"("9007199254740992.0")") << "" << false;
        QTest::newRow("integer of any length")
            << QByteArray(R"("123456789012345678901234567890")") << "123456789012345678901234567890" << true;
        // Twenty hexadecimal digits F make 2^80 - 1, which is more than 64 bits hold, so the
        // conversion cannot go through a 64-bit integer.
        QTest::newRow("long hexadecimal")
            << QByteArray(R"("0xFFFFFFFFFFFFFFFFFFFF")") << "1208925819614629174706175" << true;
        QTest::newRow("word") << QByteArray(R"("north")") << "north" << true;
        QTest::newRow("word trimmed") << QByteArray(R"("  north  ")") << "north" << true;
        // This and Infinity read as numbers that are not finite, so they are refused and not kept
        // as words in the way north is.
        QTest::newRow("not a number") << QByteArray(R"("NaN")") << "" << false;
        QTest::newRow("infinity") << QByteArray(R"("Infinity")") << "" << false;
        QTest::newRow("empty") << QByteArray(R"("   ")") << "" << false;
        QTest::newRow("control character") << QByteArray(R"("a\u0001b")") << "" << false;
        QTest::newRow("boolean") << QByteArray("true") << "" << false;
        QTest::newRow("null") << QByteArray("null") << "" << false;
        // The limit of 200 characters is inclusive; the next row has one more and is refused, not
        // cut.
        QTest::newRow("200 characters") << QByteArray("\"" + QByteArray(200, 'a') + "\"") << QString(200, u'a') << true;
        QTest::newRow("201 characters") << QByteArray("\"" + QByteArray(201, 'a') + "\"") << "" << false;
    }

    void categoryNormalisation()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        QFETCH(bool, accepted);
        const std::optional<QString> id = normalizeMapCategoryId(decodeJson(value));
        QCOMPARE(id.has_value(), accepted);
        if (accepted)
            QCOMPARE(*id, expected);
    }

    // name() and reference() fall back to the asset_ members when their own is null, numbers are
    // given as text, and a null id or a text of blanks only gives no value.
    void texts()
    {
        const LiveMapAsset asset = assetWith({{"name", nullptr},
                                              {"asset_name", "Excavator 4"},
                                              {"reference", nullptr},
                                              {"asset_reference", 1204},
                                              {"serial_number", 88812},
                                              {"client_id", 3},
                                              {"site_id", nullptr},
                                              {"client_name", "Bayside"},
                                              {"address", "  2 Wharf St  "},
                                              {"image_main_url", "   "},
                                              {"location", {{"address", nullptr}}}});
        QCOMPARE(asset.name(), QStringLiteral("Excavator 4"));
        QCOMPARE(asset.reference(), QStringLiteral("1204"));
        QCOMPARE(asset.serialNumber(), QStringLiteral("88812"));
        QCOMPARE(asset.clientId(), std::optional<QString>(QStringLiteral("3")));
        QCOMPARE(asset.siteId(), std::nullopt);
        QCOMPARE(asset.clientName(), QStringLiteral("Bayside"));
        // The location's address is null, so the record's own is used, without the blanks around
        // it.
        QCOMPARE(asset.address(), std::optional<QString>(QStringLiteral("2 Wharf St")));
        QCOMPARE(asset.imageUrl(), std::nullopt);
        const LiveMapAsset located = assetWith({{"address", "Depot"}, {"location", {{"address", " On the road "}}}});
        // When both have an address, the one in the location is taken.
        QCOMPARE(located.address(), std::optional<QString>(QStringLiteral("On the road")));
        QCOMPARE(assetWith({{"address", "  "}}).address(), std::nullopt);
    }

    // The search text collects name, reference, numbers, maker, categories and address in lower
    // case. A record matches when each term is found in it or in the texts the caller adds.
    void search()
    {
        const LiveMapAsset asset = assetWith({{"name", "Tipper Truck"},
                                              {"reference", "TT-9"},
                                              {"vin", 4711},
                                              {"manufacturer_details", {{"make", "Isuzu"}, {"year", 2019}}},
                                              {"categories", {{{"id", 1}, {"name", "Heavy Fleet"}}}},
                                              {"location", {{"address", "Quay Road"}}}});
        QVERIFY(asset.searchText().contains(u"tipper truck"));
        QVERIFY(asset.searchText().contains(u"4711"));
        // Make and year of the manufacturer's details stand next to each other with one space, and
        // the year, a number in the JSON, is found as text.
        QVERIFY(asset.searchText().contains(u"isuzu 2019"));
        QVERIFY(asset.searchText().contains(u"heavy fleet"));
        QVERIFY(asset.searchText().contains(u"quay road"));
        QCOMPARE(asset.searchText(), asset.searchText().toLower());

        QCOMPARE(LiveMapAsset::searchTerms(u"  Tipper \t Rocklea "), (QStringList{"tipper", "rocklea"}));
        QVERIFY(LiveMapAsset::searchTerms(u"   ").isEmpty());
        const QStringList terms = LiveMapAsset::searchTerms(u"tipper rocklea");
        // An empty list of terms matches, so a blank search box hides no asset.
        QVERIFY(asset.matchesSearchTerms({}));
        // Each term has to be found: tipper is in the name, but rocklea is nowhere in this record.
        QVERIFY(!asset.matchesSearchTerms(terms));
        // One term in the name, the other only in the site name the screen supplies.
        QVERIFY(asset.matchesSearchTerms(terms, {}, std::nullopt, std::nullopt, QStringLiteral("Rocklea quarry")));
        QVERIFY(asset.matchesSearchTerms(terms, {QStringLiteral("Rocklea")}));
        // Empty texts from the caller are allowed and add nothing, so rocklea is still missing.
        QVERIFY(!asset.matchesSearchTerms(terms, {}, QStringLiteral(""), std::nullopt, QStringLiteral("")));
        // The terms may be found in different members, here one in the reference and one in the
        // name of a category.
        QVERIFY(asset.matchesSearchTerms(LiveMapAsset::searchTerms(u"TT-9 heavy")));
    }

    void bluetoothTags()
    {
        // The two tags write their ids in opposite ways: this one has a number for id and a text
        // for asset_id, the second a text for id and a number for asset_id. Both must count.
        const Json first{
            {"id", 5},
            {"asset_id", "42"},
            {"name", "Drill"},
            {"position", {{"latitude", -27.1}, {"longitude", 153.1}, {"observed_at", "2024-03-05T09:00:00Z"}}},
            {"readers",
             {{{"asset_id", 7}, {"name", "Ute"}, {"observed_at", "2024-03-05T09:00:00Z"}, {"rssi_dbm", -80}}}}};
        const Json second{
            {"id", "6"},
            {"asset_id", 42},
            {"name", "Saw"},
            {"position", nullptr},
            {"readers",
             {{{"asset_id", 8}, {"reader_name", "Van"}, {"observed_at", "2024-03-05T09:00:00Z"}, {"rssi_dbm", -60}},
              {{"asset_id", 0}, {"name", "Not a reader"}, {"observed_at", "2024-03-05T11:00:00Z"}}}}};
        // None of these three may count: a tag that belongs to asset 43, a tag whose own id is 0,
        // and a text that is no tag at all. They leave the number of tags at two.
        const Json strangers = Json::array({{{"id", 9}, {"asset_id", 43}}, {{"id", 0}, {"asset_id", 42}}, "tag"});
        Json list = Json::array({first, second});
        for (const Json& item : strangers)
            list.push_back(item);
        const LiveMapAsset asset = assetWith({{"bluetooth_beacons", list}, {"model", nullptr}, {"serial_number", ""}});
        QCOMPARE(asset.bluetoothBeacons().size(), 2);
        // The second was seen later by its reader but has no position: the first stays located.
        QCOMPARE(asset.locatedBeacon()->name(), QStringLiteral("Drill"));
        QVERIFY(!asset.hasPosition());
        // The record has no location, so the located tag's position puts it on the map although
        // hasPosition() is false.
        QCOMPARE(asset.mapPosition(), std::optional(GeoPoint{-27.1, 153.1}));
        // Equal times: the stronger signal wins; the reader with an id of 0 does not count.
        QCOMPARE(asset.latestBeaconReader()->name(), QStringLiteral("Van"));
        // With model null and an empty serial number nothing points to a tracker, so the tags are
        // all this asset has.
        QVERIFY(asset.bluetoothOnly());
        // The names of the tags come first, then those of their readers, and a reader may give its
        // name as name or as reader_name.
        QVERIFY(asset.lowerSearchBase().contains(u"bluetooth drill saw ute van"));

        const LiveMapAsset tracked = assetWith({{"bluetooth_beacons", list}, {"model", "VT-4G"}});
        QVERIFY(!tracked.bluetoothOnly());
        const LiveMapAsset noTracker = assetWith(
            {{"bluetooth_beacons", list}, {"model", "no_tracker"}, {"location", locationAt("2024-03-05T10:00:00Z")}});
        QVERIFY(noTracker.bluetoothOnly());
        // The record's own location outranks the tag's: -27.47 and not -27.1, even though the
        // model says that there is no tracker.
        QCOMPARE(noTracker.mapPosition(), std::optional(GeoPoint{-27.47, 153.02}));
        // Having no tracker is not enough; without a tag the asset does not count as Bluetooth
        // only.
        QVERIFY(!assetWith({{"model", "no_tracker"}}).bluetoothOnly());
    }

    // A reply's tags are read as it is decoded: its records tell the same as records made from
    // the object, a live update keeps the very tags, and a record that sets tags of its own
    // reads those.
    void tagsOfAReplyFollowTheirRecords()
    {
        const Json tagged{{"reference", "T-1"},
                          {"bluetooth_beacons",
                           {{{"id", 5},
                             {"asset_id", 1},
                             {"name", "Drill"},
                             {"position", {{"latitude", -27.1}, {"longitude", 153.1}, {"observed_at", "2024-03-05T09:00:00Z"}}},
                             {"readers", {{{"asset_id", 7}, {"name", "Ute"}, {"observed_at", "2024-03-05T09:00:00Z"}}}}}}}};
        const Json plain{{"reference", "P-2"}};
        const Json reply{{"1", tagged}, {"2", plain}};
        const QList<LiveMapAsset> fleet = LiveMapApi::decodeFleet(QByteArray::fromStdString(reply.dump()));
        QCOMPARE(fleet.size(), 2);
        // Built with the id 1 and not through assetWith(): the tag's asset_id is 1, so a record
        // with the id 42 would not count it.
        const LiveMapAsset whole = LiveMapAsset::fromJson(QStringLiteral("1"), tagged);
        QCOMPARE(fleet[0].bluetoothBeacons().size(), 1);
        QCOMPARE(fleet[0].locatedBeacon()->name(), whole.locatedBeacon()->name());
        QCOMPARE(fleet[0].mapPosition(), whole.mapPosition());
        QCOMPARE(fleet[0].latestBeaconReader()->name(), QStringLiteral("Ute"));
        QVERIFY(fleet[1].bluetoothBeacons().isEmpty());
        QVERIFY(!fleet[1].mapPosition());

        const LiveMapAsset moved = fleet[0].mergeLiveUpdate(Json{{"status", "idle"}});
        // Compares addresses, so the merged record has to hand out the same list of tags and not
        // an equal one read again.
        QCOMPARE(&moved.bluetoothBeacons(), &fleet[0].bluetoothBeacons());
        // An empty list replaces the tags, and with them the located tag. The record it was merged
        // from must keep its own, as the check of its size shows.
        const LiveMapAsset untagged = fleet[0].merge(Json{{"bluetooth_beacons", Json::array()}});
        QVERIFY(untagged.bluetoothBeacons().isEmpty());
        QVERIFY(!untagged.locatedBeacon());
        QCOMPARE(fleet[0].bluetoothBeacons().size(), 1);
        // The whole object still has them.
        QCOMPARE_JSON(fleet[0].data().at("bluetooth_beacons"), tagged.at("bluetooth_beacons"));
    }

    void laterPositionedTagWins()
    {
        // The latitude equals the id, which gives each tag a position of its own.
        auto tag = [](int id, const char* seen) {
            return Json{{"id", id},
                        {"asset_id", 42},
                        {"name", "Tag " + std::to_string(id)},
                        {"position", {{"latitude", 1.0 * id}, {"longitude", 1.0}, {"observed_at", seen}}}};
        };
        // Tags 2 and 4 were seen at the same time, later than tag 1, and the one listed first
        // wins. Tag 3 has a position but no readable time, so it must not displace a tag that has
        // one.
        const LiveMapAsset asset = assetWith({{"bluetooth_beacons",
                                               {tag(1, "2024-03-05T09:00:00Z"), tag(2, "2024-03-05T10:00:00Z"),
                                                tag(3, "garbled"), tag(4, "2024-03-05T10:00:00Z")}}});
        QCOMPARE(asset.locatedBeacon()->name(), QStringLiteral("Tag 2"));
    }
};

// The class is defined in this source file alone, so the runner can get it only through this
// function. The moc output is included at the end because Q_OBJECT is used outside a header.
std::unique_ptr<QObject> makeAssetRecordTest()
{
    return std::make_unique<AssetRecordTest>();
}

} // namespace vantorel

#include "test_asset_record.moc"
