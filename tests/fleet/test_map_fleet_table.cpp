/*
 * Checks how the fleet table orders its assets and which columns it offers. Most expectations run
 * from raw JSON fields through assetsOf or fleetAsset to a sort value or to a list of ids or
 * positions. The column sort, the pairwise comparison and the reusable MapFleetSortIndex have to
 * agree on one order, and the index is also held to how many records it reads again, through
 * lastRead. The separate MapAssetSort orders are checked near the end. Each slot builds its own
 * assets; the process-wide merge and read counters are compared by difference.
 */
#include "fleet_fixtures.h"
#include "fleet_tests.h"

#include "live_map/fleet/map_asset_sort.h"
#include "live_map/fleet/map_fleet_columns.h"
#include "live_map/fleet/map_fleet_table.h"
#include "live_map/fleet/map_fleet_telemetry.h"

#include <QTest>

#include <algorithm>

namespace vantorel {

namespace {

using testing::fleetAsset;

// One fixed time for the calls that take one, so that values judged by time, such as the status,
// do not change with the day of the run.
constexpr qint64 nowMs = 1'760'000'000'000;

// The assets of an object from asset id to the platform's fields, in id order.
QList<LiveMapAsset> assetsOf(const QByteArray& json)
{
    QList<LiveMapAsset> assets;
    const Json fields = decodeJson(json);
    for (auto it = fields.begin(); it != fields.end(); ++it)
        assets.append(fleetAsset(QString::fromStdString(it.key()), it.value()));
    return assets;
}

// Reduces a sorted list to its ids, so that a failed comparison shows the order at a glance.
QStringList idsOf(const QList<LiveMapAsset>& assets)
{
    QStringList ids;
    for (const LiveMapAsset& asset : assets)
        ids.append(asset.assetId());
    return ids;
}

// Puts the kind of the value in front of it, so a comparison also catches the wrong alternative: a
// site name of 12 has to be "text 12" and not "number 12". What is none of the three kinds reads
// as "none", the value that sorts last in both directions.
QString describe(const MapFleetSortValue& value)
{
    if (const double* number = std::get_if<double>(&value))
        return QStringLiteral("number %1").arg(*number);
    if (const QString* text = std::get_if<QString>(&value))
        return QStringLiteral("text %1").arg(*text);
    if (const MapFleetFuelSortValue* fuel = std::get_if<MapFleetFuelSortValue>(&value))
        return QStringLiteral("fuel %1 %2").arg(fuel->value).arg(fuel->unit);
    return QStringLiteral("none");
}

// Asset b has both readings and sorts by its 20 litres, not by the 90 percent. Ascending gives b
// (20 L), a (50 L), c (30 %), d (80 %), e; the bare numbers would put c between b and a. The raw
// strings with "(L)" in a key need the j delimiter, since the )" after the L would end a plain
// one.
const QByteArray fuelFleet = R"j({
    "a": {"canbus_counters": {"Fuel Level (L)": 50}},
    "b": {"canbus_counters": {"Fuel Level (L)": 20, "Fuel Level": 90}},
    "c": {"canbus_counters": {"Fuel Level": 30}},
    "d": {"canbus_counters": {"Fuel Level": 80}},
    "e": {}
})j";

// The class is in the unnamed namespace, so other sources reach it through makeFleetTableTest.
class FleetTableTest : public QObject
{
    Q_OBJECT

private slots:
    void sortByColumn_data()
    {
        QTest::addColumn<QByteArray>("fleet");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("fuel ascending: litres, then percentages, then none")
            << fuelFleet << "fuel" << true << QStringList{"b", "a", "c", "d", "e"};
        // Descending also swaps the groups, so percentages now come before litres. Asset e has no
        // reading and keeps its place at the end.
        QTest::newRow("fuel descending: the two groups reverse, none stays last")
            << fuelFleet << "fuel" << false << QStringList{"d", "c", "a", "b", "e"};
        // "Alpha" and "alpha" are equal without case, so assets 2 and 4 go by id. The blank
        // reference of asset 3 counts as missing.
        const QByteArray references = R"j({"1": {"reference": "beta"}, "2": {"reference": "Alpha"},
            "3": {"reference": "  "}, "4": {"reference": "alpha"}})j";
        QTest::newRow("texts ignore case, equal ones by id, blank last")
            << references << "reference" << true << QStringList{"2", "4", "1", "3"};
        // Only the comparison of values turns round. Ids still part equal values upwards, which
        // keeps 2 before 4.
        QTest::newRow("descending keeps equal ones by id and blank last")
            << references << "reference" << false << QStringList{"1", "2", "4", "3"};
        // An unknown column falls back to the reference, so the result equals the row above.
        QTest::newRow("a column that is not an id sorts by reference")
            << references << "nope" << false << QStringList{"1", "2", "4", "3"};
        // The speed "80.5" comes as a string and sorts as a number, above 12 and 3.
        const QByteArray speeds = R"j({"s1": {"location": {"speed": 12}}, "s2": {"location": {"speed": "80.5"}},
            "s3": {"location": {}}, "s4": {"location": {"speed": 3}}})j";
        QTest::newRow("speed through the gauges, ascending")
            << speeds << "speed" << true << QStringList{"s4", "s1", "s2", "s3"};
        QTest::newRow("speed descending, missing still last")
            << speeds << "speed" << false << QStringList{"s2", "s1", "s4", "s3"};
        // Asset r3 has only a record_time, which serves as its report time. It is a day older than
        // the receive_time of r1, so descending puts r1 first.
        const QByteArray reported = R"j({"r1": {"location": {"receive_time": "2025-01-02T00:00:00Z"}},
            "r2": {}, "r3": {"location": {"record_time": "2025-01-01T00:00:00Z"}}})j";
        QTest::newRow("last report, never reported last")
            << reported << "reported" << false << QStringList{"r1", "r3", "r2"};
        // "Engine_Hours" and "Engine Hours" feed one column, whose id is percent-encoded with %20
        // for the space. The unit is cut from "1234.5 h", so 99 comes before 1234.5.
        const QByteArray gauges = R"j({"g1": {"canbus_counters": {"Engine_Hours": "1234.5 h"}},
            "g2": {"canbus_counters": {"Engine Hours": 99}}, "g3": {}})j";
        QTest::newRow("a gauge column of a counter")
            << gauges << "gauge:Engine%20Hours" << true << QStringList{"g2", "g1", "g3"};
    }

    // Runs each row through both ways of sorting: sortFleetAssets over the whole list, and
    // compareFleetAssets on pairs.
    void sortByColumn()
    {
        QFETCH(QByteArray, fleet);
        QFETCH(QString, column);
        QFETCH(bool, ascending);
        QFETCH(QStringList, order);
        const QList<LiveMapAsset> assets = assetsOf(fleet);
        QCOMPARE(idsOf(sortFleetAssets(assets, column, ascending, {}, nowMs)), order);

        // The pairwise order agrees, whichever order the assets arrive in.
        QList<LiveMapAsset> pairwise(assets.rbegin(), assets.rend());
        // std::sort is not stable and needs a strict weak ordering, so the comparison has to
        // settle equal values by id itself. Starting from the reversed list shows that the result
        // does not lean on the input order.
        std::sort(pairwise.begin(), pairwise.end(), [&](const LiveMapAsset& a, const LiveMapAsset& b) {
            return compareFleetAssets(a, b, column, ascending, {}, nowMs) < 0;
        });
        QCOMPARE(idsOf(pairwise), order);
    }

    // The values that the sort compares, by column. "none" marks a value that is missing or cannot
    // be used, and such assets go to the end of the table.
    void sortValues_data()
    {
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::newRow("a missing site name") << QByteArray("{}") << "site"
                                             << "none";
        // A number in a name field is taken as its text.
        QTest::newRow("a site name as a number") << QByteArray(R"({"site_name": 12})") << "site"
                                                 << "text 12";
        QTest::newRow("the client name") << QByteArray(R"({"client_name": "Acme"})") << "client"
                                         << "text Acme";
        // The category name wins over the list of categories, and its outer blanks are cut.
        QTest::newRow("the category name trimmed")
            << QByteArray(R"({"category_name": " Cranes ", "categories": [1]})") << "category"
            << "text Cranes";
        // A blank category name counts as absent, so the list is used. An entry with a name gives
        // the name, a bare id gives "#" and the id, and {} and true give nothing.
        QTest::newRow("categories named")
            << QByteArray(R"({"category_name": " ", "categories": [{"name": "Lifts"}, 4, "x", {}, true]})")
            << "category"
            << "text Lifts, #4, #x";
        // This gives an empty text, not none.
        QTest::newRow("categories not a list") << QByteArray(R"({"categories": "x"})") << "category"
                                               << "text ";
        // Case and outer blanks are ignored, so " TRUE " is on, which sorts as 1.
        QTest::newRow("ignition as text")
            << QByteArray(R"({"location": {"ignition_input_status": " TRUE "}})") << "ignition"
            << "number 1";
        QTest::newRow("ignition off") << QByteArray(R"({"location": {"ignition_input_status": 0}})") << "ignition"
                                      << "number 0";
        // A status other than on or off is unknown; 2 is not taken as on.
        QTest::newRow("ignition 2") << QByteArray(R"({"location": {"ignition_input_status": 2}})") << "ignition"
                                    << "none";
        QTest::newRow("movement yes") << QByteArray(R"({"location": {"movement_trip_status": "yes"}})") << "movement"
                                      << "none";
        // A heading counts only together with a latitude and longitude; the next row adds them and
        // gets 90.
        QTest::newRow("heading without a position") << QByteArray(R"({"location": {"heading": 90}})") << "heading"
                                                    << "none";
        QTest::newRow("heading with a position")
            << QByteArray(R"({"location": {"heading": 90, "latitude": -33.9, "longitude": 151.2}})") << "heading"
            << "number 90";
        QTest::newRow("the status label") << QByteArray(R"({"status": "immobilised"})") << "status"
                                          << "text Immobilised";
        QTest::newRow("a tracker temperature gauge")
            << QByteArray(R"({"location": {"temperature": "21.5"}})") << "temperature"
            << "number 21.5";
        QTest::newRow("an unreadable tracker altitude")
            << QByteArray(R"({"location": {"altitude": "high"}})") << "altitude"
            << "none";
        // The raw field is divided by 1000: 12600 becomes 12.6.
        QTest::newRow("voltage from the readings, in volts")
            << QByteArray(R"({"location": {"external_voltage": 12600}})") << "voltage"
            << "number 12.6";
        // A fix status alone gives the gps column nothing to sort by.
        QTest::newRow("gps without satellites") << QByteArray(R"({"location": {"fix_status": 3}})") << "gps"
                                                << "none";
        QTest::newRow("fuel in litres") << QByteArray(R"j({"canbus_counters": {"Fuel Level (L)": 50}})j") << "fuel"
                                        << "fuel 50 L";
        QTest::newRow("fuel as a percentage")
            << QByteArray(R"j({"canbus_counters": {"OBD_fuel_level": "45 %"}})j") << "fuel"
            << "fuel 45 %";
        // The counter named in litres wins, although the percentage of 40 is valid as well.
        QTest::newRow("litres before a percentage")
            << QByteArray(R"j({"canbus_counters": {"Fuel Level": 40, "OBD Fuel Level, L": 120}})j") << "fuel"
            << "fuel 120 L";
        // An underscore reads as a space, so both keys name the same counter and the later value,
        // 30, replaces 20.
        QTest::newRow("the later of two names that read the same")
            << QByteArray(R"j({"canbus_counters": {"Fuel Level": 20, "Fuel_Level": 30}})j") << "fuel"
            << "fuel 30 %";
        // A unit that contradicts the name voids the reading; 45 L is not taken as 45 percent, nor
        // moved to the litres.
        QTest::newRow("a percentage in another unit")
            << QByteArray(R"j({"canbus_counters": {"Fuel Level": "45 L"}})j") << "fuel"
            << "none";
        QTest::newRow("a percentage over 100") << QByteArray(R"j({"canbus_counters": {"Fuel Level": 140}})j") << "fuel"
                                               << "none";
        QTest::newRow("a zero fuel level is a no-data code")
            << QByteArray(R"({"canbus_counters": {"Fuel_Level": 0}})") << "gauge:Fuel%20Level"
            << "none";
        // The number at the end of the column id picks the meter, here hour_meter_2. The "4" in
        // its name field does not affect the value.
        QTest::newRow("a meter") << QByteArray(R"({"hour_meter": {"hour_meter_2": 310, "hour_meter_2_name": "4"}})")
                                 << "gauge:__meter_hours__2"
                                 << "number 310";
        // A meter at 0 has no value, so it sorts last and not first.
        QTest::newRow("a meter of 0") << QByteArray(R"({"hour_meter": {"hour_meter_1": 0}})")
                                      << "gauge:__meter_hours__1"
                                      << "none";
        // The reading is refused although -40 °C parses as a number, because for this counter it
        // stands for no data.
        QTest::newRow("an engine temperature no-data code")
            << QByteArray(R"({"canbus_counters": {"Engine Temperature": "-40 °C"}})") << "gauge:Engine%20Temperature"
            << "none";
        // "Vehicle Mileage" is another name for the odometer counter, so its reading is found
        // under the odometer's column id.
        QTest::newRow("an alias counter under its canonical column")
            << QByteArray(R"({"canbus_counters": {"Vehicle Mileage": "1200 km"}})") << "gauge:Vehicle%20Odometer"
            << "number 1200";
        // The plus sign is not percent-encoded, so the id is refused even though a counter of that
        // very name exists.
        QTest::newRow("an invalid gauge id") << QByteArray(R"({"canbus_counters": {"A+B": 3}})") << "gauge:A+B"
                                             << "none";
        // Column ids are case-sensitive. Asked for a value, an unknown column gives none; the
        // fallback to the reference belongs to the sort.
        QTest::newRow("an unknown column") << QByteArray(R"({"reference": "x"})") << "Reference"
                                           << "none";
    }

    void sortValues()
    {
        QFETCH(QByteArray, fields);
        QFETCH(QString, column);
        QFETCH(QString, value);
        QCOMPARE(describe(mapFleetColumnSortValue(fleetAsset("1", decodeJson(fields)), column, {}, nowMs)), value);
    }

    // A lookup that returns a name replaces the record's own. One that returns an empty optional,
    // as categoryNames does here, leaves the record's "Raw" in use.
    void lookupsComeFirst()
    {
        const LiveMapAsset asset =
            fleetAsset("1", decodeJson(R"({"site_name": "Raw", "client_name": "Raw", "category_name": "Raw"})"));
        MapFleetLookups lookups;
        lookups.siteName = [](const LiveMapAsset&) { return std::optional<QString>(QStringLiteral("Depot")); };
        lookups.clientName = [](const LiveMapAsset&) { return std::optional<QString>(QStringLiteral("Acme")); };
        lookups.categoryNames = [](const LiveMapAsset&) { return std::optional<QString>(); };
        QCOMPARE(describe(mapFleetColumnSortValue(asset, "site", lookups, nowMs)), QStringLiteral("text Depot"));
        QCOMPARE(describe(mapFleetColumnSortValue(asset, "client", lookups, nowMs)), QStringLiteral("text Acme"));
        QCOMPARE(describe(mapFleetColumnSortValue(asset, "category", lookups, nowMs)), QStringLiteral("text Raw"));
    }

    // The list is 23 fixed columns, from reference to longitude, followed by the gauges found in
    // the assets and in the kept ids. Here the gauges come as CAN counters by name without regard
    // to case, then meters, then tracker inputs.
    void discovery()
    {
        const QList<LiveMapAsset> assets = assetsOf(R"j({
            "1": {"canbus_counters": {"engine_load": 40, "Engine Speed": 900},
                  "location": {"speed": 3, "analogue_input_2": 7}},
            "2": {"canbus_counters": {"Engine RPM": 1000}, "odometer": {"odometer_1": 5}}
        })j");
        // Boost Pressure is reported by neither asset and appears because it is kept. "gauge:%zz"
        // is not a valid percent code and is dropped, "speed" is a fixed column and adds no gauge,
        // and Engine RPM is not listed twice. "Engine Speed" gets no column of its own.
        const QStringList kept{"gauge:Boost%20Pressure", "gauge:%zz", "speed", "gauge:Engine%20RPM"};
        const QList<QPair<QString, QString>> columns = discoverMapFleetColumns(assets, kept);
        QCOMPARE(columns.size(), 23 + 5);
        QCOMPARE(columns.first(), qMakePair(QStringLiteral("reference"), QStringLiteral("Reference")));
        QCOMPARE(columns[22].first, QStringLiteral("longitude"));
        const QList<QPair<QString, QString>> gauges = columns.mid(23);
        const QList<QPair<QString, QString>> expected{
            {"gauge:Boost%20Pressure", "CAN · Boost Pressure"},  {"gauge:engine%20load", "CAN · engine load"},
            {"gauge:Engine%20RPM", "CAN · Engine RPM"},          {"gauge:__meter_odo__1", "Meter · Ignition odometer"},
            {"gauge:__analogue_raw__2", "Tracker · Analogue 2"},
        };
        QCOMPARE(gauges, expected);
    }

    // The gauges of a record are merged once and then reused by both sorts and the discovery. Nine
    // calls over three assets would otherwise mean up to 27 merges; 3 are allowed.
    void gaugesMergedOncePerRecord()
    {
        const QList<LiveMapAsset> assets = assetsOf(R"j({"1": {"location": {"speed": 3}},
            "2": {"location": {"speed": 5}}, "3": {"canbus_counters": {"Engine RPM": 900}}})j");
        // The counters run on across the whole process, so the values before the loop are taken
        // and only the increase is checked.
        const qint64 merges = mapFleetGaugeMergeCount();
        const qint64 reads = fleetTelemetryReadCount();
        for (int round = 0; round < 3; ++round) {
            sortFleetAssets(assets, "speed", round % 2 == 0, {}, nowMs);
            sortFleetAssets(assets, "signal", true, {}, nowMs);
            discoverMapFleetColumns(assets, {});
        }
        QCOMPARE(mapFleetGaugeMergeCount(), merges + 3);
        QCOMPARE(fleetTelemetryReadCount(), reads + 3);
    }

    // The index returns positions in the list, not ids, and lastRead tells how many keys the
    // latest call had to read. Names c, a, b give 1, 2, 0.
    void sortIndexReadsChangedRecordsOnly()
    {
        QList<LiveMapAsset> assets = assetsOf(R"j({"1": {"name": "c"}, "2": {"name": "a"}, "3": {"name": "b"}})j");
        MapFleetSortIndex index;
        QCOMPARE(index.order(assets, "name", true, {}, nowMs), QList<qsizetype>({1, 2, 0}));
        QCOMPARE(index.lastRead(), 3);
        // Turning the direction needs no new keys, so nothing is read.
        QCOMPARE(index.order(assets, "name", false, {}, nowMs), QList<qsizetype>({0, 2, 1}));
        QCOMPARE(index.lastRead(), 0);

        // merge returns a new record, and the index sees that position 0 has changed. The name "0"
        // sorts before "a", so the asset moves to the front with one read.
        assets[0] = assets[0].merge(decodeJson(R"({"name": "0"})"));
        QCOMPARE(index.order(assets, "name", true, {}, nowMs), QList<qsizetype>({0, 1, 2}));
        QCOMPARE(index.lastRead(), 1);

        // Records that moved are looked up again, from the keys they keep.
        std::swap(assets[1], assets[2]);
        QCOMPARE(index.order(assets, "name", true, {}, nowMs), QList<qsizetype>({0, 2, 1}));
        QCOMPARE(index.lastRead(), 2);
        // The keys belong to one column, so changing the column reads all three records.
        QCOMPARE(index.order(assets, "reference", true, {}, nowMs).size(), 3);
        QCOMPARE(index.lastRead(), 3);

        // The status is judged at the time given, so it is read each time.
        index.order(assets, "status", true, {}, nowMs);
        index.order(assets, "status", true, {}, nowMs);
        QCOMPARE(index.lastRead(), 3);
        // A lookup is outside the records, and its answer may change while they stay the same. The
        // keys of such a column are therefore read on each call.
        MapFleetLookups lookups;
        lookups.siteName = [](const LiveMapAsset& asset) { return std::optional(asset.assetId()); };
        index.order(assets, "site", true, lookups, nowMs);
        index.order(assets, "site", true, lookups, nowMs);
        QCOMPARE(index.lastRead(), 3);
    }

    // A new record of an asset whose sorted members a merge left alone keeps its key; one that
    // set any member the key is read from is read again.
    void aMergeBesideTheSortedMembersKeepsTheKey()
    {
        QList<LiveMapAsset> assets =
            assetsOf(R"j({"1": {"name": "c"}, "2": {"asset_name": "a"}, "3": {"name": "b", "reference": "R3"}})j");
        MapFleetSortIndex index;
        QCOMPARE(index.order(assets, "name", true, {}, nowMs), QList<qsizetype>({1, 2, 0}));
        // Sets members that the name column does not use, so the three new records keep their keys
        // and lastRead stays 0.
        for (LiveMapAsset& asset : assets)
            asset = asset.merge(decodeJson(R"({"location": {"speed": 4}, "reference": "R"})"));
        QCOMPARE(index.order(assets, "name", true, {}, nowMs), QList<qsizetype>({1, 2, 0}));
        QCOMPARE(index.lastRead(), 0);

        // The fallback member counts as much as the name itself.
        assets[1] = assets[1].merge(decodeJson(R"({"asset_name": "d"})"));
        QCOMPARE(index.order(assets, "name", true, {}, nowMs), QList<qsizetype>({2, 0, 1}));
        QCOMPARE(index.lastRead(), 1);
        // Without a name and with no asset_name to fall back on, asset 1 has no value and goes
        // last, behind "b" and "d".
        assets[0] = assets[0].merge(decodeJson(R"({"name": null})"));
        QCOMPARE(index.order(assets, "name", true, {}, nowMs), QList<qsizetype>({2, 1, 0}));
        QCOMPARE(index.lastRead(), 1);

        // The reference was set on every record above, so that column reads them all.
        MapFleetSortIndex byReference;
        byReference.order(assets, "reference", true, {}, nowMs);
        assets[2] = assets[2].merge(decodeJson(R"({"name": "e"})"));
        // All three references are "R" by now, so the ids decide. Changing the name of the last
        // asset does not touch this column's key.
        QCOMPARE(byReference.order(assets, "reference", true, {}, nowMs), QList<qsizetype>({0, 1, 2}));
        QCOMPARE(byReference.lastRead(), 0);
        assets[2] = assets[2].merge(decodeJson(R"({"reference": "A"})"));
        QCOMPARE(byReference.order(assets, "reference", true, {}, nowMs), QList<qsizetype>({2, 0, 1}));
        QCOMPARE(byReference.lastRead(), 1);
    }

    // A re-sort of the same records moves only those read again, to where a first sort puts
    // them, and gives the order before when nothing changed.
    void aResortMovesTheChangedRecordsOnly()
    {
        // 7919 shares no factor with 300, so the names are 300 different ones in scattered order:
        // n119 for 1, n238 for 2, n57 for 3.
        Json object = Json::object();
        for (int n = 0; n < 300; ++n)
            object[std::to_string(n)] = Json{{"name", "n" + std::to_string((n * 7919) % 300)}, {"fuel_level", n % 17}};
        QList<LiveMapAsset> assets = assetsOf(QByteArray::fromStdString(object.dump()));
        for (const char* column : {"name", "fuel"}) {
            MapFleetSortIndex index;
            index.order(assets, column, true, {}, nowMs);
            // Each round changes every eleventh record from its own start, 28 of the 300. The new
            // names begin with m and sort before the n names left, so the changed records have far
            // to move.
            for (int round = 0; round < 3; ++round) {
                for (qsizetype i = round; i < assets.size(); i += 11)
                    assets[i] = assets[i].merge(Json{{"name", "m" + std::to_string((i * 31 + round) % 97)},
                                                     {"fuel_level", (i + round) % 5}});
                const QList<qsizetype> resorted = index.order(assets, column, true, {}, nowMs);
                // Some records must be read again, but not the whole list; reading all of them
                // would still give the right order and hide a lost cache.
                QVERIFY(index.lastRead() > 0 && index.lastRead() < assets.size());
                // A fresh index has nothing to reuse, so its order is the measure for the re-sort.
                QCOMPARE(resorted, MapFleetSortIndex().order(assets, column, true, {}, nowMs));
                QCOMPARE(index.order(assets, column, true, {}, nowMs), resorted);
                QCOMPARE(index.lastRead(), 0);
            }
        }
    }

    // Re-sorts after updates that change the sorted values, both ways, with litre and percent
    // readings, missing ones and repeated values: the order a first sort gives.
    void aResortMatchesAFirstSort_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("ascending");
        QTest::newRow("name, ascending") << "name" << true;
        QTest::newRow("name, descending") << "name" << false;
        QTest::newRow("fuel, ascending") << "fuel" << true;
        QTest::newRow("fuel, descending") << "fuel" << false;
    }

    void aResortMatchesAFirstSort()
    {
        QFETCH(QString, column);
        QFETCH(bool, ascending);
        // Gives three kinds of reading by n: none for multiples of 5, litres for the other
        // multiples of 3, percentages for the rest. So 10 has none, 9 has 10 L and 7 has 8
        // percent. The + 1 keeps a level off 0, which the fuel level gauge treats as no data.
        const auto counters = [](int n) {
            if (n % 5 == 0)
                return Json::object();
            return n % 3 == 0 ? Json{{"Fuel Level (L)", n % 13 + 1}} : Json{{"Fuel_Level", n % 11 + 1}};
        };
        // 400 records share 41 names, so many keys are equal and the ids have to settle them.
        Json object = Json::object();
        for (int n = 0; n < 400; ++n)
            object[std::to_string(n)] =
                Json{{"name", "n" + std::to_string((n * 7919) % 41)}, {"canbus_counters", counters(n)}};
        QList<LiveMapAsset> assets = assetsOf(QByteArray::fromStdString(object.dump()));
        MapFleetSortIndex index;
        index.order(assets, column, ascending, {}, nowMs);
        // Changes every seventh record from position round on, 57 in the first round. In round 2,
        // position 9 is named m5, as 281 % 23 is 5, and gets counters(19), which is 9 percent.
        for (int round = 1; round <= 4; ++round) {
            for (qsizetype i = round; i < assets.size(); i += 7)
                assets[i] = assets[i].merge(Json{{"name", "m" + std::to_string((i * 31 + round) % 23)},
                                                 {"canbus_counters", counters(int(i) * round + 1)}});
            const QList<qsizetype> resorted = index.order(assets, column, ascending, {}, nowMs);
            QVERIFY(index.lastRead() > 0);
            QCOMPARE(resorted, MapFleetSortIndex().order(assets, column, ascending, {}, nowMs));
        }
    }

    // The names agree in their first 30 characters, so a key cut short would make them equal. The
    // shorter name comes first. Three assets share the name ending in "a" and go by id as text,
    // which puts both long ids before "2"; the long ids differ in their last digit only.
    void longNamesCompareWhole()
    {
        const QString shared(30, u'x');
        const QList<LiveMapAsset> assets{
            fleetAsset("1", Json{{"name", (shared + "b").toStdString()}}),
            fleetAsset("2", Json{{"name", (shared + "a").toStdString()}}),
            fleetAsset("3", Json{{"name", shared.toStdString()}}),
            fleetAsset("12345678901234", Json{{"name", (shared + "a").toStdString()}}),
            fleetAsset("12345678901233", Json{{"name", (shared + "a").toStdString()}}),
        };
        QCOMPARE(idsOf(sortFleetAssets(assets, "name", true, {}, nowMs)),
                 QStringList({"3", "12345678901233", "12345678901234", "2", "1"}));
    }

    // These are the orders of MapAssetSort, which has its own rules and takes no direction.
    void listOrders_data()
    {
        QTest::addColumn<QByteArray>("fleet");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("reference ignores case")
            << QByteArray(R"({"1": {"reference": "b"}, "2": {"reference": "A"}, "3": {"reference": "a"}})")
            << "reference" << QStringList{"2", "3", "1"};
        // Asset 2 has no name, so its asset_name "bob" is compared, and without case it precedes
        // "Zed".
        QTest::newRow("name falls back to asset_name")
            << QByteArray(R"({"1": {"name": "Zed"}, "2": {"asset_name": "bob"}})") << "name" << QStringList{"2", "1"};
        QTest::newRow("updated: newest first, never reported last")
            << QByteArray(R"({"1": {}, "2": {"location": {"receive_time": "2025-01-01T00:00:00Z"}},
                "3": {"location": {"receive_time": "2025-02-01T00:00:00Z"}}})")
            << "updated" << QStringList{"3", "2", "1"};
        QTest::newRow("status labels without case folding")
            << QByteArray(R"({"1": {"status": "normal"}, "2": {"status": "immobilised"}, "3": {"status": "active"}})")
            << "status" << QStringList{"3", "2", "1"};
        // The keys are "b", "7", "B" and nothing. Code units put digits before capitals and
        // capitals before small letters, and the asset without a site comes first, unlike the
        // column sort, where missing values go last.
        QTest::newRow("site name, else site id, case kept")
            << QByteArray(R"({"1": {"site_name": "b"}, "2": {"site_id": 7}, "3": {"site_name": "B"}, "4": {}})")
            << "site" << QStringList{"4", "2", "3", "1"};
    }

    void listOrders()
    {
        QFETCH(QByteArray, fleet);
        QFETCH(QString, sort);
        QFETCH(QStringList, order);
        const std::optional<MapAssetSort> byName = MapAssetSort::fromName(sort);
        // fromName gives an empty optional for an unknown name; QVERIFY leaves the slot before
        // that could be dereferenced.
        QVERIFY(byName);
        QList<LiveMapAsset> assets = assetsOf(fleet);
        // Reversed first, so that assets already in the expected order cannot pass without being
        // sorted.
        std::reverse(assets.begin(), assets.end());
        std::sort(assets.begin(), assets.end(),
                  [&](const LiveMapAsset& a, const LiveMapAsset& b) { return byName->compare(a, b, nowMs) < 0; });
        QCOMPARE(idsOf(assets), order);
    }

    // Pins the names, the labels and the order in which all() lists them. A default-constructed
    // sort is by reference.
    void sortNamesAndLabels()
    {
        QStringList names;
        QStringList labels;
        for (const MapAssetSort sort : MapAssetSort::all()) {
            names.append(sort.wireName());
            labels.append(sort.label());
        }
        QCOMPARE(names, QStringList({"reference", "name", "updated", "status", "site"}));
        QCOMPARE(labels, QStringList({"Reference", "Name", "Last updated", "Status", "Site"}));
        QCOMPARE(MapAssetSort().value(), MapAssetSort::reference);
        // A name has to match whole and in case: "Name" is refused, and so is "name" with a line
        // break after it.
        QVERIFY(!MapAssetSort::fromName(u"Name"));
        QVERIFY(!MapAssetSort::fromName(u"name\n"));
    }
};

} // namespace

// The caller owns the test object, and sees it only as a QObject.
std::unique_ptr<QObject> makeFleetTableTest()
{
    return std::make_unique<FleetTableTest>();
}

} // namespace vantorel

#include "test_map_fleet_table.moc"
