/*
 * Checks how Bluetooth tag sightings are read, grouped, described and loaded, first on plain
 * values and then against a simulated platform. JSON built by the helpers at the top goes through
 * strict readers into tags and readers, and from there into visits, detections, summary lines and
 * the states behind the receiver panel and the tag history. "Now" is a fixed time or a fake clock,
 * so ages and freshness do not depend on the day of the run. The simulator tests share one
 * platform whose switches and counters are reset before each test, which lets them count requests
 * exactly. The entry point runs the classes in turn and adds up the ones that failed.
 */
#include "live_map/activity/asset_address.h"
#include "live_map/client/live_map_bootstrap.h"
#include "live_map/devices/beacon_observations.h"
#include "live_map/devices/beacon_history.h"
#include "live_map/devices/beacon_tools.h"

#include "live_map/sim_harness.h"
#include "live_map/task_runner.h"
#include "sim/device_ledger.h"
#include "sim/fleet.h"
#include "sim/platform_simulator.h"
#include "support/core/fake_clock.h"
#include "support/settle_posted_work.h"

#include <GeographicLib/Geodesic.hpp>

#include <QCoreApplication>
#include <QTest>

#include <limits>

namespace vantorel {

using testing::SimClient;
using testing::SimulatorFixture;

namespace {

// 5 March 2024 10:00:00 UTC.
constexpr qint64 tenAm = 1709632800000;

// Writes a time with six decimals, because the grouping rows differ by as little as one
// microsecond. The format string drops the milliseconds and the remainder supplies the fraction:
// one microsecond before tenAm becomes 09:59:59.999999Z. The remainder is padded with zeros, and
// it would turn negative for times before 1970.
std::string isoUs(qint64 us)
{
    return QDateTime::fromMSecsSinceEpoch(us / 1000, QTimeZone::utc()).toString("yyyy-MM-ddTHH:mm:ss").toStdString()
           + QStringLiteral(".%1Z").arg(us % 1'000'000, 6, 10, QLatin1Char('0')).toStdString();
}

// Stamps a copy of the reader, so one reader object can serve many scans. A missing time or place
// leaves its keys out altogether; it does not write null, which the strict reads treat
// differently.
Json scan(const Json& reader, std::optional<qint64> us, std::optional<GeoPoint> place = std::nullopt)
{
    Json entry = reader;
    if (us)
        entry["observed_at"] = isoUs(*us);
    if (place) {
        entry["latitude"] = place->latitude;
        entry["longitude"] = place->longitude;
    }
    return entry;
}

// Solves the direct geodesic problem with azimuth 0 on the WGS84 ellipsoid, so the point lies the
// given number of metres due north. A fixed step in degrees would not hit the 150 m limit closely
// enough for the rows that test it.
GeoPoint north(GeoPoint from, double metres)
{
    GeoPoint to;
    GeographicLib::Geodesic::WGS84().Direct(from.latitude, from.longitude, 0, metres, to.latitude, to.longitude);
    return to;
}

// Uses the constructor, which hands back a reader for odd input too; ToolReader::read is the
// strict way in and can return nothing.
ToolReader reader(const Json& json)
{
    return ToolReader(json);
}

LiveMapAsset assetOf(const QString& id, Json data)
{
    return LiveMapAsset::fromJson(id, std::move(data));
}

// Makes an asset record with exactly one tag. The tag's id is 900 plus the owner's number, so
// owner "20" gets tag 920 and different owners get different tags. The list is assigned last and
// replaces a bluetooth_beacons entry already in extra.
Json taggedRecord(const QString& ownerId, const Json& readers, const Json& extra = Json::object())
{
    Json data = extra;
    data["bluetooth_beacons"] = Json::array({{{"id", 900 + ownerId.toInt()},
                                              {"asset_id", ownerId.toStdString()},
                                              {"name", "Tag"},
                                              {"readers", readers}}});
    return data;
}

// Braces around a single reader would make nlohmann's Json that reader itself, not a list of
// one: the strict read then rightly drops the tag's sightings.
Json taggedRecord(const QString& ownerId, std::initializer_list<Json> readers, const Json& extra = Json::object())
{
    // The explicit Json value selects the overload above. Passing the initializer list on
    // unchanged would call this function again without end.
    return taggedRecord(ownerId, Json(Json::array_t(readers)), extra);
}

// Qt::ISODate has whole seconds only, so milliseconds are lost: tenAm + 60'000 gives
// 2024-03-05T10:01:00Z. Use isoUs where fractions matter.
QString iso(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toString(Qt::ISODate);
}

} // namespace

// Tests of the pure functions on readers, tags, visits and texts; no event loop or platform is
// involved. Qt Test pairs a slot with the one of the same name ending in _data and runs it once
// for each row there, so the column names and types must match the QFETCH lines.
class BeaconObservationsTest : public QObject
{
    Q_OBJECT

private slots:
    // An empty id in the second column means that no id may be read. Ids are accepted as text or
    // as a whole number, without leading zeros, from 1 up to 2147483647.
    void objectIds_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("id");
        QTest::newRow("text 0") << QByteArray(R"("0")") << QString();
        QTest::newRow("leading zero") << QByteArray(R"("012")") << QString();
        QTest::newRow("letters") << QByteArray(R"("12a")") << QString();
        // The raw string holds a JSON escape, so parsing yields a real line feed after the 12. A
        // pattern ending in $ would let it pass, which is why the case has its own row.
        QTest::newRow("line feed at the end") << QByteArray(R"("12\n")") << QString();
        QTest::newRow("2^31 as a number") << QByteArray("2147483648") << QString();
        QTest::newRow("a fraction") << QByteArray("42.5") << QString();
        QTest::newRow("largest") << QByteArray(R"("2147483647")") << QStringLiteral("2147483647");
        QTest::newRow("the number 42") << QByteArray("42") << QStringLiteral("42");
    }

    void objectIds()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, id);
        const Json value = Json::parse(json.toStdString());
        // A missing id is turned into an empty string so that one column can describe both
        // outcomes.
        QCOMPARE(beaconObjectId(&value).value_or(QString()), id);
    }

    // Bars are cut to the range 0 to 4. When they are 0, the effective bars come from the RSSI:
    // -65 dBm gives 4, -70 gives 3, -85 gives 2 and -86 gives 1. An absent field is fine, but one
    // that is present with another type, null included, makes the reader unreadable.
    void readerSignal_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("bars");
        QTest::addColumn<int>("effective");
        QTest::addColumn<int>("rssi"); // 0: none
        QTest::newRow("seven bars read as four") << QByteArray(R"({"signal_bars": 7})") << true << 4 << 4 << 0;
        QTest::newRow("negative bars read as none") << QByteArray(R"({"signal_bars": -2})") << true << 0 << 0 << 0;
        // Zero bars count as "not reported" here, so the effective value falls back to the RSSI
        // while signalBars still returns 0.
        QTest::newRow("no bars, -70 dBm") << QByteArray(R"({"signal_bars": 0, "rssi_dbm": -70})") << true << 0 << 3
                                         << -70;
        QTest::newRow("-65 dBm") << QByteArray(R"({"rssi_dbm": -65})") << true << 0 << 4 << -65;
        QTest::newRow("-85 dBm") << QByteArray(R"({"rssi_dbm": -85})") << true << 0 << 2 << -85;
        QTest::newRow("-86 dBm") << QByteArray(R"({"rssi_dbm": -86})") << true << 0 << 1 << -86;
        // Both values are cut towards zero: -70.9 becomes -70, where rounding down would give -71.
        // The reported 2 bars also win over the 3 that -70 dBm alone would give.
        QTest::newRow("a fraction truncated") << QByteArray(R"({"rssi_dbm": -70.9, "signal_bars": 2.9})") << true << 2
                                             << 2 << -70;
        QTest::newRow("nothing") << QByteArray("{}") << true << 0 << 0 << 0;
        QTest::newRow("RSSI as text") << QByteArray(R"({"rssi_dbm": "-70"})") << false << 0 << 0 << 0;
        QTest::newRow("bars as text") << QByteArray(R"({"signal_bars": "3"})") << false << 0 << 0 << 0;
        QTest::newRow("RSSI null") << QByteArray(R"({"rssi_dbm": null})") << false << 0 << 0 << 0;
    }

    void readerSignal()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QFETCH(int, bars);
        QFETCH(int, effective);
        QFETCH(int, rssi);
        Json value = Json::parse(json.toStdString());
        // Each row gets the same usable id, so the signal fields alone decide whether the reader
        // can be read.
        value["asset_id"] = 7;
        const std::optional<ToolReader> read = ToolReader::read(value);
        QCOMPARE(read.has_value(), readable);
        // An unreadable row has nothing further to compare; its remaining columns are fillers.
        if (!read)
            return;
        QCOMPARE(read->signalBars(), bars);
        QCOMPARE(read->effectiveBars(), effective);
        QCOMPARE(read->rssiDbm().value_or(0), rssi);
    }

    // A reader is recent only if its state says so and its fresh_until is still strictly ahead of
    // now. Either condition alone is not enough, and at the very moment of fresh_until the reader
    // has already stopped being recent.
    void readerFreshness_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<qint64>("freshUntil");
        QTest::addColumn<bool>("recent");
        QTest::newRow("recent, fresh for a minute") << "recent" << tenAm + 60'000 << true;
        QTest::newRow("recent, fresh until now") << "recent" << tenAm << false;
        QTest::newRow("stale with a future time") << "stale" << tenAm + 60'000 << false;
        QTest::newRow("no state with a future time") << "" << tenAm + 60'000 << false;
    }

    void readerFreshness()
    {
        QFETCH(QString, state);
        QFETCH(qint64, freshUntil);
        QFETCH(bool, recent);
        Json value{{"asset_id", 7}, {"fresh_until", iso(freshUntil).toStdString()}};
        // The row with an empty state tests a missing key, not a key holding empty text.
        if (!state.isEmpty())
            value["state"] = state.toStdString();
        QCOMPARE(reader(value).recent(tenAm), recent);
    }

    // Covers the order in which names are chosen and the limits of a place. A place needs two
    // finite numbers within range, and a bad one gives no position without making the reader
    // unusable.
    void readerNamesAndPlaces()
    {
        QCOMPARE(reader({{"reader_name", "Ute"}}).name(), QStringLiteral("Ute"));
        // With both keys present, name wins; reader_name is the fallback, and the fixed text comes
        // last.
        QCOMPARE(reader({{"name", "Van"}, {"reader_name", "Ute"}}).name(), QStringLiteral("Van"));
        QCOMPARE(reader(Json::object()).name(), QStringLiteral("Unknown receiver"));
        QVERIFY(!reader({{"latitude", 90.0001}, {"longitude", 1.0}}).position());
        QVERIFY(!reader({{"latitude", "-27.4"}, {"longitude", 153.0}}).position());
        // JSON text cannot spell infinity, but a Json value built in code can hold it, so the
        // finite check has to exist apart from the parser.
        QVERIFY(!reader({{"latitude", -27.4}, {"longitude", std::numeric_limits<double>::infinity()}}).position());
        // The limits themselves are valid: the pole at -90 and the meridian at 180 are both
        // accepted.
        QCOMPARE(reader({{"latitude", -90.0}, {"longitude", 180.0}}).position(), std::optional(GeoPoint{-90, 180}));
    }

    // A tag is read as a whole or not at all. Optional fields may be absent, but a null or another
    // type in one of them refuses the tag, whereas the name must be there.
    void tagStrictReads_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::newRow("plain") << QByteArray(R"({"id": 5, "name": "Drill", "readers": []})") << true;
        QTest::newRow("name not text") << QByteArray(R"({"id": 5, "name": 12})") << false;
        QTest::newRow("name absent") << QByteArray(R"({"id": 5})") << false;
        QTest::newRow("asset name null") << QByteArray(R"({"id": 5, "name": "D", "asset_name": null})") << false;
        QTest::newRow("asset name a number") << QByteArray(R"({"id": 5, "name": "D", "asset_name": 4})") << false;
        QTest::newRow("position null") << QByteArray(R"({"id": 5, "name": "D", "position": null})") << false;
        QTest::newRow("position text") << QByteArray(R"({"id": 5, "name": "D", "position": "here"})") << false;
        QTest::newRow("readers an object") << QByteArray(R"({"id": 5, "name": "D", "readers": {}})") << false;
        QTest::newRow("a kept reader with text RSSI")
            << QByteArray(R"({"id": 5, "name": "D", "readers": [{"asset_id": 7, "rssi_dbm": "x"}]})") << false;
        // Id 0 is not a usable id, so this reader is dropped before its other fields are checked
        // and its text RSSI does no harm. The same RSSI under id 7 in the row before refuses the
        // whole tag.
        QTest::newRow("a dropped reader with text RSSI")
            << QByteArray(R"({"id": 5, "name": "D", "readers": [{"asset_id": 0, "rssi_dbm": "x"}]})") << true;
        // The position also describes a reader, so its signal fields are held to the same strict
        // rules as those in the readers list.
        QTest::newRow("a position reader with text bars")
            << QByteArray(R"({"id": 5, "name": "D", "position": {"reader_name": "Ute", "signal_bars": "2"}})") << false;
    }

    void tagStrictReads()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QCOMPARE(TaggedTool::read(Json::parse(json.toStdString())).has_value(), readable);
    }

    // Follows one full record through the accessors, with ids given both as text and as a number
    // to show that they come out in one form.
    void tagFields()
    {
        const std::optional<TaggedTool> tag = TaggedTool::read(
            {{"id", 5},
             {"asset_id", "42"},
             {"name", "Drill"},
             {"asset_name", "Hilti"},
             {"readers", {{{"asset_id", 7}, {"name", "Ute"}}, {{"asset_id", "x"}}, "reader"}},
             {"position",
              {{"latitude", -27.1},
               {"longitude", 153.1},
               {"observed_at", "2024-03-05T10:00:00+10:00"},
               {"reader_asset_id", 8},
               {"reader_name", "Van"},
               {"rssi_dbm", -61}}}});
        QVERIFY(tag);
        QCOMPARE(tag->assetId(), std::optional<QString>("42"));
        QCOMPARE(tag->assetName(), std::optional<QString>("Hilti"));
        // One of three entries remains: the second has "x" for an id and the third is not an
        // object. Such entries are skipped and do not refuse the tag.
        QCOMPARE(tag->readers().size(), 1);
        QCOMPARE(tag->readerAssetId(), std::optional<QString>("8"));
        // 10:00 at +10:00 is midnight UTC, ten hours or 36'000'000 ms before tenAm. The offset in
        // the text must be applied, not ignored.
        QCOMPARE(tag->positionObservedAtMs(), std::optional<qint64>(tenAm - 36'000'000));
        // The reader behind the position is assembled from the position's own keys, where
        // reader_asset_id and reader_name take the part of asset_id and name.
        QVERIFY(tag->positionReader());
        QCOMPARE(tag->positionReader()->assetId(), QStringLiteral("8"));
        QCOMPARE(tag->positionReader()->name(), QStringLiteral("Van"));
        QCOMPARE(tag->positionReader()->rssiDbm(), std::optional(-61));
        QCOMPARE(tag->positionReader()->position(), std::optional(GeoPoint{-27.1, 153.1}));
    }

    // A visit is a run of neighbouring scans, newest first, by one reader, with bounded gaps in
    // time and distance. The sizes column lists the scans of each visit in order, so it checks the
    // splits and their order together.
    void grouping_data()
    {
        QTest::addColumn<QList<ToolReader>>("scans");
        QTest::addColumn<QList<int>>("sizes");
        const Json ute{{"asset_id", 7}, {"name", "Ute"}};
        const Json van{{"asset_id", 8}, {"name", "Van"}};
        const Json hand{{"name", "Hand scanner"}};
        const Json handWithId{{"asset_id", 9}, {"name", "Hand scanner"}};
        const qint64 t = tenAm * 1000;
        // Fifteen minutes in microseconds, 900'000'000. A gap of exactly this much still joins.
        const qint64 quarter = 15LL * 60 * 1'000'000;
        const GeoPoint yard{-27.4, 153.0};
        auto r = [](const Json& json) { return ToolReader(json); };
        QTest::newRow("none") << QList<ToolReader>{} << QList<int>{};
        QTest::newRow("15 minutes apart: one visit")
            << QList<ToolReader>{r(scan(ute, t)), r(scan(ute, t - quarter))} << QList<int>{2};
        // One microsecond over the limit splits the visit, so times must not be cut to
        // milliseconds before they are compared.
        QTest::newRow("15 minutes and 1 microsecond: two")
            << QList<ToolReader>{r(scan(ute, t)), r(scan(ute, t - quarter - 1))} << QList<int>{1, 1};
        // 150.4 m still joins while 150.6 m in the next row does not, which fits a distance
        // rounded to whole metres and a limit of 150.
        QTest::newRow("150 m apart: one visit")
            << QList<ToolReader>{r(scan(ute, t, yard)), r(scan(ute, t - 1000, north(yard, 150.4)))} << QList<int>{2};
        QTest::newRow("151 m apart: two")
            << QList<ToolReader>{r(scan(ute, t, yard)), r(scan(ute, t - 1000, north(yard, 150.6)))} << QList<int>{1, 1};
        // The middle scan has no place, so there is no distance to hold against it, and it does
        // not break the run either.
        QTest::newRow("no place: joins on reader and time")
            << QList<ToolReader>{r(scan(ute, t, yard)), r(scan(ute, t - 1000)), r(scan(ute, t - 2000, yard))}
            << QList<int>{3};
        // The two Ute scans are just 2 ms apart, yet the Van scan between them ends the first run.
        // Visits are never joined across another reader.
        QTest::newRow("other reader between: three visits")
            << QList<ToolReader>{r(scan(ute, t)), r(scan(van, t - 1000)), r(scan(ute, t - 2000))}
            << QList<int>{1, 1, 1};
        // Given out of order on purpose. Sorted, the two Ute scans become neighbours and the Van
        // scan, two and a half hours older, comes last; without the sort there would be three
        // visits.
        QTest::newRow("sorted newest first before grouping")
            << QList<ToolReader>{r(scan(ute, t - 2000)), r(scan(van, t - 10 * quarter)), r(scan(ute, t))}
            << QList<int>{2, 1};
        // With no time there is no gap to measure, so two such scans by the same reader do not
        // even join each other.
        QTest::newRow("a scan without a time stands alone")
            << QList<ToolReader>{r(scan(ute, std::nullopt)), r(scan(ute, t)), r(scan(ute, std::nullopt))}
            << QList<int>{1, 1, 1};
        QTest::newRow("equal names without ids join")
            << QList<ToolReader>{r(scan(hand, t)), r(scan(hand, t - 1000))} << QList<int>{2};
        // An id, where there is one, is the reader's identity. The equal name does not help,
        // because the second scan cannot be shown to come from reader 9.
        QTest::newRow("no id never joins one with an id")
            << QList<ToolReader>{r(scan(handWithId, t)), r(scan(hand, t - 1000))} << QList<int>{1, 1};
    }

    void grouping()
    {
        QFETCH(QList<ToolReader>, scans);
        QFETCH(QList<int>, sizes);
        QList<int> found;
        for (const BeaconSightingSession& visit : groupBeaconSightings(scans))
            found.append(int(visit.scans.size()));
        QCOMPARE(found, sizes);
    }

    // Checks what a visit takes from its scans. The scans are passed out of order, and no single
    // one of them holds the time, place and signal that the visit ends up with.
    void visitFields()
    {
        const Json hand{{"name", "Hand scanner"}};
        const GeoPoint yard{-27.4, 153.0};
        const qint64 t = tenAm * 1000;
        QList<ToolReader> scans{ToolReader(scan(hand, t - 60'000'000, yard)), ToolReader(scan(hand, t)),
                                ToolReader(scan({{"name", "Hand scanner"}, {"rssi_dbm", -60}}, t - 30'000'000)),
                                ToolReader(scan({{"asset_id", 7}, {"name", "Ute"}}, std::nullopt))};
        const QList<BeaconSightingSession> visits = groupBeaconSightings(scans);
        QCOMPARE(visits.size(), 2);
        // The id is made of the reader's id, or its name when it has none, the newest scan's time
        // in milliseconds and the visit's index.
        QCOMPARE(visits[0].id, QStringLiteral("visit-Hand scanner-%1-0").arg(tenAm));
        QCOMPARE(visits[0].readerName, QStringLiteral("Hand scanner"));
        QCOMPARE(visits[0].latest().observedAtUs(), std::optional(t));
        QCOMPARE(visits[0].earliest().observedAtUs(), std::optional(t - 60'000'000));
        // The newest scan has no place, so the visit takes it from the oldest one, the only scan
        // here that has any.
        QCOMPARE(visits[0].position, std::optional(yard));
        QCOMPARE(visits[0].bestRssiDbm, std::optional(-60));
        // The bars follow from the best signal: -60 dBm is above the -65 that already gives four.
        QCOMPARE(visits[0].bars, 4);
        // Without a time the index stands in for it.
        QCOMPARE(visits[1].id, QStringLiteral("visit-7-1-1"));
        // A reader's name is kept as it is, even one that looks like a placeholder.
        const QList<BeaconSightingSession> named =
            groupBeaconSightings({ToolReader(scan({{"name", "Gate %3"}}, std::nullopt))});
        // If the id were put together with chained QString::arg calls, a %3 inside the name could
        // be taken for the next placeholder and overwritten.
        QCOMPARE(named.size(), 1);
        QCOMPARE(named[0].id, QStringLiteral("visit-Gate %3-0-0"));
    }

    // The first column is how long before now the sighting was, in milliseconds. Ages are cut down
    // to the whole unit and never rounded up, so 59 min 59 s is still 59m. A time in the future,
    // as a clock running ahead would give, reads as "Just now" and not as a negative age.
    void ages_data()
    {
        QTest::addColumn<qint64>("before");
        QTest::addColumn<QString>("text");
        QTest::newRow("59 s") << qint64(59'000) << "Just now";
        QTest::newRow("future") << qint64(-600'000) << "Just now";
        QTest::newRow("59 min 59 s") << qint64(3'599'000) << "59m ago";
        QTest::newRow("an hour") << qint64(3'600'000) << "1h ago";
        QTest::newRow("just under a day") << qint64(86'399'000) << "23h ago";
        QTest::newRow("exactly a day") << qint64(86'400'000) << "1d ago";
        QTest::newRow("three days") << qint64(3 * 86'400'000 + 5) << "3d ago";
    }

    void ages()
    {
        QFETCH(qint64, before);
        QFETCH(QString, text);
        QCOMPARE(beaconAge(tenAm - before, tenAm), text);
        QCOMPARE(beaconAge(std::nullopt, tenAm), QStringLiteral("Time unavailable"));
    }

    // Hour 0 and hour 12 both print as 12, minutes keep two digits and hours have no leading zero.
    // Seconds are dropped, not rounded: 9:40:59 stays 9:40.
    void clocks_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("midnight") << QTime(0, 5) << "12:05 AM";
        QTest::newRow("morning") << QTime(9, 40, 59) << "9:40 AM";
        QTest::newRow("noon") << QTime(12, 0) << "12:00 PM";
        QTest::newRow("afternoon") << QTime(13, 30) << "1:30 PM";
        QTest::newRow("last minute") << QTime(23, 59) << "11:59 PM";
    }

    void clocks()
    {
        QFETCH(QTime, time);
        QFETCH(QString, text);
        QCOMPARE(beaconClock(QDateTime(QDate(2024, 3, 5), time)), text);
    }

    void sightingTimes_data()
    {
        // In UTC+10 the clock reads 8 PM at tenAm; "now" is the next day at 9:40 AM local.
        const qint64 now = tenAm + 13 * 3'600'000 + 40 * 60'000;
        // Both times fall on 6 March in local time, 35 minutes apart, although in UTC they are
        // 23:40 and 23:05 on 5 March.
        const qint64 at940 = now;
        const qint64 at905 = now - 35 * 60'000;
        QTest::addColumn<qint64>("now");
        QTest::addColumn<qint64>("time");
        QTest::addColumn<qint64>("earliest"); // 0: none
        QTest::addColumn<QString>("text");
        // A range replaces the age; the other rows, which show a single time, carry the age after
        // it.
        QTest::newRow("a range within today") << now << at940 << at905 << QString("Today, 9:05 AM – 9:40 AM");
        // The two times are 30 s apart and print as the same minute, so a range would read 9:40 to
        // 9:40. The later time also lies 30 s after now, which still gives "Just now".
        QTest::newRow("the same minute: one time with the age")
            << now << at940 + 30'000 << at940 << QString("Today, 9:40 AM · Just now");
        // The earliest time is 9:05 PM on the day before. A range under the single word "Today"
        // would be wrong for it, so it is left out.
        QTest::newRow("earliest the day before: one time")
            << now << at905 << at905 - 12 * 3'600'000 << QString("Today, 9:05 AM · 35m ago");
        // 09:12 UTC on 5 March is 7:12 PM local. The age is 14 h 28 min, cut to 14h; the day word
        // depends on the local date and not on 24 hours having passed.
        QTest::newRow("yesterday") << now << tenAm - 3'600'000 + 12 * 60'000 << qint64(0)
                                   << QString("Yesterday, 7:12 PM · 14h ago");
        // 31 days before 5 March is 3 February, since February 2024 has 29 days.
        QTest::newRow("older days by date") << now << tenAm - 31 * 86'400'000LL << qint64(0)
                                            << QString("3 Feb, 8:00 PM · 31d ago");
    }

    void sightingTimes()
    {
        QFETCH(qint64, now);
        QFETCH(qint64, time);
        QFETCH(qint64, earliest);
        QFETCH(QString, text);
        // A fixed offset in seconds, so the result depends neither on the machine's own zone nor
        // on its time zone data.
        const QTimeZone brisbane(10 * 3600);
        QCOMPARE(beaconSightingTime(time, earliest ? std::optional(earliest) : std::nullopt, now, brisbane), text);
        QCOMPARE(beaconSightingTime(std::nullopt, std::nullopt, now, brisbane), QStringLiteral("Time unavailable"));
    }

    // The better value is included in each step: -55, -70 and -82 are the last of their words.
    // These limits are not those of the bars, where two bars reach down to -85 dBm while the word
    // is already "Weak" at -83.
    void signalQuality_data()
    {
        QTest::addColumn<int>("rssi");
        QTest::addColumn<QString>("text");
        QTest::newRow("-55") << -55 << "Very close";
        QTest::newRow("-56") << -56 << "Strong";
        QTest::newRow("-70") << -70 << "Strong";
        QTest::newRow("-71") << -71 << "Fair";
        QTest::newRow("-82") << -82 << "Fair";
        QTest::newRow("-83") << -83 << "Weak";
    }

    void signalQuality()
    {
        QFETCH(int, rssi);
        QFETCH(QString, text);
        QCOMPARE(beaconSignalQuality(rssi), text);
    }

    // The active column is the colour as 0xAARRGGBB. It follows the number of bars while the
    // reader is recent, and becomes one muted colour once it is stale or not recent, with a
    // separate shade for dark backgrounds.
    void signalLook_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("stale");
        QTest::addColumn<bool>("onDark");
        QTest::addColumn<int>("bars"); // -1: the reader's own
        QTest::addColumn<int>("shown");
        QTest::addColumn<uint>("active");
        QTest::addColumn<QString>("label");
        // The 2030 date is held against the tenAm passed in by the test, not the machine's clock,
        // so these rows do not expire.
        const QByteArray fresh = R"({"state": "recent", "fresh_until": "2030-01-01T00:00:00Z", "rssi_dbm": -60})";
        QTest::newRow("recent, four bars") << fresh << false << false << -1 << 4 << 0xFF4ADE80u
                                           << "Bluetooth signal -60 dBm";
        QTest::newRow("given three bars") << fresh << false << false << 3 << 3 << 0xFF2DD4BFu
                                          << "Bluetooth signal -60 dBm";
        QTest::newRow("given two") << fresh << false << false << 2 << 2 << 0xFFFBBF24u << "Bluetooth signal -60 dBm";
        // A number of bars handed in is cut to four just like one from the reader. The label keeps
        // reporting the reader's own -60 dBm whatever is handed in.
        QTest::newRow("given nine, clamped") << fresh << false << false << 9 << 4 << 0xFF4ADE80u
                                             << "Bluetooth signal -60 dBm";
        QTest::newRow("given zero is red") << fresh << false << false << 0 << 0 << 0xFFF87171u
                                           << "Bluetooth signal -60 dBm";
        // Staleness changes the colour alone; the four bars stay as they were last measured.
        QTest::newRow("stale on light") << fresh << true << false << -1 << 4 << 0xFF94A3B8u
                                        << "Bluetooth signal -60 dBm";
        // The stale flag is false here, but an empty reader has no "recent" state, and that is
        // enough for the muted colour.
        QTest::newRow("not recent on dark") << QByteArray("{}") << false << true << -1 << 0 << 0xFFCBD5E1u
                                            << "Signal unavailable";
    }

    void signalLook()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, stale);
        QFETCH(bool, onDark);
        QFETCH(int, bars);
        QFETCH(int, shown);
        QFETCH(uint, active);
        QFETCH(QString, label);
        // A negative column value stands for "nothing handed in", in which case the look uses the
        // reader's effective bars.
        const BeaconSignalLook look = beaconSignalLook(ToolReader(Json::parse(json.toStdString())), stale, onDark,
                                                       bars < 0 ? std::nullopt : std::optional(bars), tenAm);
        QCOMPARE(look.bars, shown);
        QCOMPARE(look.active.rgba(), active);
        QCOMPARE(look.label, label);
        // The colour for unlit bars is set exactly when the background is dark.
        QCOMPARE(look.inactive.has_value(), onDark);
    }

    // Readers without a place take one from a sightings reply, matched by reader name and by the
    // minute of the observation. The same minute is tried first, then a neighbouring one. The
    // result keeps the order and length of the input, so the indexes below can be compared.
    void fillingFixes()
    {
        const QList<ToolReader> readers{
            ToolReader(Json{{"name", "Ute"}, {"observed_at", "2024-03-05T10:05:59Z"}}),
            ToolReader(Json{{"name", "Van"}, {"observed_at", "2024-03-05T10:05:00Z"}}),
            ToolReader(Json{{"name", "Ute"}, {"observed_at", "2024-03-05T10:05:00Z"}, {"latitude", 1.0}, {"longitude", 1.0}}),
            ToolReader(Json{{"name", "Ute"}}),
            ToolReader(Json{{"name", "Cab"}, {"observed_at", "2024-03-05T10:00:30Z"}}),
        };
        // A sighting may name its reader with either key, so both are used. The text element shows
        // that entries which are not objects are passed over.
        const Json reply{
            {"sightings",
             {{{"reader_name", "Ute"}, {"observed_at", "2024-03-05T10:04:10Z"}, {"latitude", -27.0}, {"longitude", 153.0}},
              {{"reader_name", "Ute"}, {"observed_at", "2024-03-05T10:04:50Z"}, {"latitude", -27.5}, {"longitude", 153.0}},
              {{"name", "Van"}, {"observed_at", "2024-03-05T10:07:00Z"}, {"latitude", -28.0}, {"longitude", 153.0}},
              {{"name", "Cab"}, {"observed_at", "2024-03-05T10:01:00Z"}, {"latitude", -29.0}, {"longitude", 153.0}},
              {{"name", "Cab"}, {"observed_at", "2024-03-05T10:00:05Z"}, {"latitude", 95.0}, {"longitude", 153.0}},
              "noise"}}};
        const QList<ToolReader> filled = fillReaderFixes(readers, reply);
        QCOMPARE(filled.size(), readers.size());
        // 10:05:59 has nothing at 10:05 and takes the later of the two at 10:04.
        QCOMPARE(filled[0].position(), std::optional(GeoPoint{-27.5, 153.0}));
        // 10:07 is two minutes after 10:05: not taken.
        QVERIFY(!filled[1].position());
        // A reader that has its own place keeps it, although the Ute sighting at 10:04 would have
        // matched.
        QCOMPARE(filled[2].position(), std::optional(GeoPoint{1.0, 1.0}));
        // Without a time there is no minute to match, so the name alone does not earn a place.
        QVERIFY(!filled[3].position());
        // The invalid place at 10:00 is skipped; 10:01 is the minute after.
        QCOMPARE(filled[4].position(), std::optional(GeoPoint{-29.0, 153.0}));
        // Only the place is borrowed. The sighting at 10:01 must not move the observation from
        // 10:00:30.
        QCOMPARE(filled[4].observedAtMs(), readers[4].observedAtMs());
        QVERIFY(!fillReaderFixes(readers, Json{{"sightings", Json::array()}})[0].position());
        // A reply of another form is treated as one without sightings: the readers come back
        // unfilled and nothing is thrown.
        QVERIFY(!fillReaderFixes(readers, Json{{"sightings", "x"}})[0].position());
    }

    // One malformed scan refuses the whole reply, whereas a malformed expected reader is merely
    // skipped.
    void historyReplies_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("scans");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty list") << QByteArray(R"({"tools": []})") << true << 0 << QStringList{};
        QTest::newRow("tools not a list") << QByteArray(R"({"tools": {}})") << false << 0 << QStringList{};
        QTest::newRow("history not a list") << QByteArray(R"({"tools": [{"history": 3}]})") << false << 0
                                            << QStringList{};
        QTest::newRow("a scan not an object") << QByteArray(R"({"tools": [{"history": [{}, 3]}]})") << false << 0
                                              << QStringList{};
        QTest::newRow("a scan with text RSSI") << QByteArray(R"({"tools": [{"history": [{"rssi_dbm": "x"}]}]})")
                                               << false << 0 << QStringList{};
        // The empty object counts as a scan, since every field of it may be absent, which makes
        // two. Of the four expected readers, the one with a numeric name and the bare text are
        // left out.
        QTest::newRow("scans and readers")
            << QByteArray(
                   R"({"tools": [{"history": [{"name": "Ute"}, {}], "expected_readers": [{"name": "Ute"}, {"name": 4}, "Van", {"name": "Cab"}]}]})")
            << true << 2 << QStringList{"Ute", "Cab"};
    }

    void historyReplies()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QFETCH(int, scans);
        QFETCH(QStringList, expected);
        // Both outcomes are checked: a row that should be refused fails on the first line after
        // the call if nothing is thrown, and a readable row fails in the catch.
        try {
            const BeaconHistoryRecord record = readBeaconHistoryReply(Json::parse(json.toStdString()));
            QVERIFY(readable);
            QCOMPARE(record.history.size(), scans);
            QCOMPARE(record.expected, expected);
        } catch (const LiveMapFormatError&) {
            QVERIFY(!readable);
        }
    }
};

// Tests of what is derived from asset records: the tags a receiver has seen, the summary line, the
// sections of the asset tab and the paged tag list. The panel is tried here only without an API to
// load from.
class BeaconToolsTest : public QObject
{
    Q_OBJECT

private slots:
    // An asset counts as detected when one of its tags has a timed sighting by this receiver and
    // it does not belong to another client. Results run from the newest sighting to the oldest.
    void detections()
    {
        auto seen = [](int receiver, const char* at, std::optional<int> rssi = std::nullopt) {
            Json reader{{"asset_id", receiver}, {"name", "R"}, {"observed_at", at}};
            if (rssi)
                reader["rssi_dbm"] = *rssi;
            return reader;
        };
        const LiveMapAsset receiver = assetOf("7", taggedRecord("7", {seen(7, "2024-03-05T10:00:00Z")},
                                                                {{"client_id", 3}, {"name", "Ute"}}));
        // The client id is text "3" in one record and the number 3 in the receiver, and they must
        // match. Records that give no client at all are still accepted; only a different one, as
        // in asset 23, excludes.
        const QList<LiveMapAsset> assets{
            receiver,
            assetOf("20", taggedRecord("20", {seen(7, "2024-03-05T09:00:00Z", -80), seen(7, "2024-03-05T09:00:00Z", -60)},
                                       {{"client_id", "3"}, {"name", "Saw"}})),
            assetOf("21", taggedRecord("21", {seen(7, "2024-03-05T09:00:00Z"), seen(7, "2024-03-05T09:00:00Z")},
                                       {{"name", "Drill"}})),
            assetOf("22", taggedRecord("22", {seen(7, "2024-03-05T08:30:00Z")}, {{"reference", "REF-22"}})),
            assetOf("23", taggedRecord("23", {seen(7, "2024-03-05T11:00:00Z")}, {{"client_id", 4}, {"name", "Far"}})),
            assetOf("24", taggedRecord("24", {seen(7, "2024-03-05T08:00:00Z"), seen(8, "2024-03-05T12:00:00Z")})),
            assetOf("25", taggedRecord("25", {{{"asset_id", 7}, {"name", "R"}}}, {{"name", "Untimed"}})),
        };
        const QList<BeaconDetection> found = detectedBluetoothAssets(receiver, assets);
        QStringList order;
        for (const BeaconDetection& detection : found)
            order.append(detection.assetId + ":" + detection.name);
        // The receiver itself, another client's asset and a sighting without a time are left
        // out; equal times are ordered by name; a nameless asset is its reference, or "Asset "
        // and its id without one.
        QCOMPARE(order, (QStringList{"21:Drill", "20:Saw", "22:REF-22", "24:Asset 24"}));
        // Asset 20 has two sightings at the same time, and the stronger signal, -60 over -80, is
        // the one kept.
        QCOMPARE(found[1].reader.rssiDbm(), std::optional(-60));
        // The sighting of asset 24 at 12:00 is by receiver 8 and does not count, so its time is
        // 08:00, two hours before tenAm.
        QCOMPARE(found[3].reader.observedAtMs(), std::optional<qint64>(tenAm - 2 * 3'600'000));

        DetectedBluetoothAssetsMemo memo;
        const QList<BeaconDetection>* first = &memo.detections(receiver, assets, 1);
        QCOMPARE(first->size(), 4);
        // The revision and the receiver stand for the input: with both unchanged, the stored four
        // come back even though the list passed is empty. A caller must therefore raise the
        // revision whenever the assets change.
        QCOMPARE(memo.detections(receiver, {}, 1).size(), 4);
        QCOMPARE(memo.detections(receiver, {}, 2).size(), 0);

        // Later revisions: a replaced record is read again, a list that moved its records
        // along is read by identity, never by place alone.
        const auto names = [](const QList<BeaconDetection>& list) {
            // The observation time is part of the text, so an outdated sighting shows up even
            // where id and name agree. Reading it without a check relies on untimed sightings
            // having been left out.
            QStringList out;
            for (const BeaconDetection& detection : list)
                out.append(detection.assetId + ":" + detection.name + "@" + QString::number(*detection.reader.observedAtMs()));
            return out;
        };
        QList<LiveMapAsset> next = assets;
        // Fills the memo from the unchanged list, so that revision 4 has earlier records to reuse
        // or discard.
        memo.detections(receiver, next, 3);
        // Index 3 is asset 22. Its name and its tags are replaced in two merges, as updates would
        // do, and both must show in the next result.
        next[3] = next[3].merge(Json{{"name", "Grinder"}});
        next[3] = next[3].merge(taggedRecord("22", {seen(7, "2024-03-05T09:30:00Z")}));
        // The function without a memo is the yardstick: whatever the memo reuses, its answer must
        // be the same as a full pass.
        QCOMPARE(names(memo.detections(receiver, next, 4)), names(detectedBluetoothAssets(receiver, next)));
        QVERIFY(names(memo.detections(receiver, next, 4)).contains(QStringLiteral("22:Grinder@%1").arg(tenAm - 1'800'000)));
        // Removing asset 20 moves each later record one place down. A memo that matched records by
        // index alone would now pair them with their neighbours' results.
        next.removeAt(1);
        QCOMPARE(names(memo.detections(receiver, next, 5)), names(detectedBluetoothAssets(receiver, next)));
        QCOMPARE(memo.detections(receiver, next, 5).size(), 3);
        // The revision stays at 5 while the receiver changes, so the receiver must be part of the
        // memo's key. Only asset 24 has been seen by receiver 8.
        const LiveMapAsset otherReceiver = assetOf("8", taggedRecord("8", {}, {{"client_id", 3}}));
        QCOMPARE(names(memo.detections(otherReceiver, next, 5)), names(detectedBluetoothAssets(otherReceiver, next)));
        QCOMPARE(memo.detections(otherReceiver, next, 5).size(), 1);
    }

    void summary_data()
    {
        QTest::addColumn<QByteArray>("readers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("stale");
        QTest::addColumn<QString>("rssi");
        QTest::newRow("no reader") << QByteArray("[]") << "Bluetooth · No sightings yet" << true << "";
        // U+2068 and U+2069 isolate the reader's name, so that a name in a right-to-left script
        // does not reorder the text around it. The signal text brings its own leading space.
        QTest::newRow("in range") << QByteArray(
            R"([{"asset_id": 7, "name": "Ute", "state": "recent", "fresh_until": "2024-03-05T10:05:00Z", "rssi_dbm": -61}])")
                                  << "Bluetooth · In range of \u2068Ute\u2069" << false << " -61 dBm";
        // With no "recent" state the line turns to the last sighting and gives its age, 07:00 to
        // 10:00 being 3h.
        QTest::newRow("last seen") << QByteArray(
            R"([{"asset_id": 7, "name": "Ute", "observed_at": "2024-03-05T07:00:00Z"}])")
                                   << "Bluetooth · Last seen near \u2068Ute\u2069 · 3h ago" << true << "";
    }

    void summary()
    {
        QFETCH(QByteArray, readers);
        QFETCH(QString, text);
        QFETCH(bool, stale);
        QFETCH(QString, rssi);
        const BeaconSummaryLine line =
            beaconSummary(assetOf("20", taggedRecord("20", Json::parse(readers.toStdString()))), tenAm);
        QCOMPARE(line.text, text);
        QCOMPARE(line.stale, stale);
        QCOMPARE(line.rssiText, rssi);
    }

    // Each tag gets a section and each of its readers a row. The first tag has one full reader and
    // one with nothing but a name, which brings out the fallback texts.
    void tabSections()
    {
        const Json tags = Json::array(
            {{{"id", 5},
              {"asset_id", 20},
              {"name", "Front"},
              {"readers",
               {{{"asset_id", 7},
                 {"name", "Ute"},
                 {"observed_at", "2024-03-05T09:58:00Z"},
                 {"state", "recent"},
                 {"fresh_until", "2024-03-05T10:05:00Z"},
                 {"rssi_dbm", -72},
                 {"latitude", -27.4},
                 {"longitude", 153.0}},
                {{"asset_id", 8}, {"name", "Van"}}}}},
             {{"id", 6}, {"asset_id", 20}, {"name", "Back"}}});
        const QList<BeaconTagSection> sections =
            assetBeaconSections(assetOf("20", {{"bluetooth_beacons", tags}}), QStringLiteral("3"), tenAm);
        QCOMPARE(sections.size(), 2);
        QCOMPARE(sections[0].heading, QStringLiteral("Front"));
        QCOMPARE(sections[0].rows.size(), 2);
        // 09:58 is two minutes before tenAm, and -72 dBm falls in the range called "Fair".
        QCOMPARE(sections[0].rows[0].subtitle, QStringLiteral("In range · 2m ago · Fair"));
        QCOMPARE(sections[0].rows[0].trailing, QStringLiteral("-72 dBm"));
        QVERIFY(sections[0].rows[0].sighting);
        QCOMPARE(sections[0].rows[0].sighting->id, QStringLiteral("reader-7"));
        QCOMPARE(sections[0].rows[0].sighting->number, 1);
        QCOMPARE(sections[0].rows[0].sighting->scans, 1);
        QCOMPARE(sections[0].rows[1].subtitle, QStringLiteral("Last seen · Time unavailable"));
        QCOMPARE(sections[0].rows[1].trailing, QStringLiteral("Signal unavailable"));
        // A row carries a map sighting only if its reader has a place; Van has none.
        QVERIFY(!sections[0].rows[1].sighting);
        // A tag that nothing has seen keeps its section, without rows.
        QVERIFY(sections[1].rows.isEmpty());
        // The two tags belong to the same asset, so the identity of a history has to include the
        // tag or one would be shown the other's.
        QVERIFY(sections[0].historyIdentity != sections[1].historyIdentity);

        // One tag: no sub-heading.
        const Json single = Json::array({tags[1]});
        QCOMPARE(assetBeaconSections(assetOf("20", {{"bluetooth_beacons", single}}), std::nullopt, tenAm)[0].heading,
                 QString());
    }

    // The pages are read as the answer to a request at offset 100. A next offset must be a whole
    // number above that one; null or a missing key marks the last page.
    void pages_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("tools");
        QTest::addColumn<qint64>("next"); // -1: last page
        const QByteArray tag = R"({"id": 5, "asset_id": 20, "name": "D"})";
        QTest::newRow("last page") << QByteArray(R"({"tools": [)" + tag + "]}") << true << 1 << qint64(-1);
        QTest::newRow("null next") << QByteArray(R"({"tools": [], "next_offset": null})") << true << 0 << qint64(-1);
        QTest::newRow("next page") << QByteArray(R"({"tools": [], "next_offset": 200})") << true << 0 << qint64(200);
        // Three elements are skipped for want of a usable tag or asset id. The first also has a
        // numeric name, which does not matter because the ids are checked first. A tag without an
        // asset id is readable by itself, but not usable in this list.
        QTest::newRow("unusable elements skipped")
            << QByteArray(R"({"tools": [{"id": 0, "asset_id": 20, "name": 3}, {"id": 5, "name": "D"}, 7, )" + tag + "]}")
            << true << 1 << qint64(-1);
        QTest::newRow("tools missing") << QByteArray("{}") << false << 0 << qint64(-1);
        // Both ids are usable here, so the strict rules apply and the numeric name refuses the
        // whole page.
        QTest::newRow("a kept tag of another form")
            << QByteArray(R"({"tools": [{"id": 5, "asset_id": 20, "name": 3}]})") << false << 0 << qint64(-1);
        // An offset that does not move forward would make the caller ask for the same page again
        // and again.
        QTest::newRow("next repeats the offset") << QByteArray(R"({"tools": [], "next_offset": 100})") << false << 0
                                                 << qint64(-1);
        QTest::newRow("next goes back") << QByteArray(R"({"tools": [], "next_offset": 0})") << false << 0 << qint64(-1);
        QTest::newRow("next as text") << QByteArray(R"({"tools": [], "next_offset": "200"})") << false << 0
                                      << qint64(-1);
        QTest::newRow("next a fraction") << QByteArray(R"({"tools": [], "next_offset": 200.5})") << false << 0
                                         << qint64(-1);
    }

    void pages()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QFETCH(int, tools);
        QFETCH(qint64, next);
        try {
            const BeaconPage page = readBeaconPage(Json::parse(json.toStdString()), 100);
            QVERIFY(readable);
            QCOMPARE(page.tools.size(), tools);
            QCOMPARE(page.nextOffset.value_or(-1), next);
        } catch (const LiveMapFormatError& error) {
            QVERIFY(!readable);
            // The message is the same for each refused page and does not tell which rule was
            // broken.
            QCOMPARE(error.message(), QStringLiteral("Invalid Bluetooth page."));
        }
    }

    // Without an API there is nothing to load, so the active panel goes straight to its empty text
    // and shows no progress.
    void receiverWithoutApi()
    {
        FakeClock clock;
        ReceiverBluetoothAssetsState panel(clock);
        panel.setInputs(assetOf("7", {{"client_id", 3}}), {}, nullptr);
        panel.setActive(true);
        QVERIFY(panel.isVisible());
        QVERIFY(panel.showEmpty());
        QVERIFY(!panel.showProgress());
        QVERIFY(!panel.isLoading());
        QCOMPARE(panel.controlId(), QStringLiteral("receiver-bluetooth-assets-7"));

        ReceiverBluetoothAssetsState bad(clock);
        // "07" has a leading zero and is not an object id, so the panel stays hidden even before
        // it is made active.
        bad.setInputs(assetOf("07", {}), {}, nullptr);
        QVERIFY(!bad.isVisible());
    }
};


// Tests of the history state alone. The loads complete without suspending, so the result is there
// when start returns and can be checked at once without running an event loop.
class BeaconHistoryTest : public QObject
{
    Q_OBJECT

    // What the host was handed, in order.
    struct Calls
    {
        QStringList log;
        // The callbacks keep a pointer to this object, so it must stay in place and outlive the
        // state that gets them. The tests declare it before the state for that reason.
        BeaconHistoryHost host(bool mapSide)
        {
            BeaconHistoryHost host;
            host.locate = [this](GeoPoint p) { log.append(QStringLiteral("locate %1,%2").arg(p.latitude).arg(p.longitude)); };
            // The host of the asset page offers nothing but locate; the other callbacks stay
            // unset, and the state hides what depends on them.
            if (!mapSide)
                return host;
            host.selectSighting = [this](const BeaconMapSighting& s) { log.append("select " + s.id); };
            host.toggleAll = [this](const QList<BeaconMapSighting>& list, bool on) {
                // Each sighting is logged as its number and the first part of its id, so "1:visit"
                // and "1:scan" tell which mode the list came from.
                QStringList numbers;
                for (const BeaconMapSighting& s : list)
                    numbers.append(QString::number(s.number) + ":" + s.id.section('-', 0, 0));
                log.append(QStringLiteral("toggle %1 [%2]").arg(int(on)).arg(numbers.join(' ')));
            };
            host.directions = [this](GeoPoint) { log.append("directions"); };
            // A sighting without a time would be logged as 0.
            host.viewHistory = [this](std::optional<qint64> t) { log.append("history " + QString::number(t.value_or(0))); };
            return host;
        }
    };

    // The record is captured by the closure and does not live in the coroutine's own frame. The
    // body never suspends, so it is copied out during the call itself.
    static BeaconHistoryState::Load loaded(BeaconHistoryRecord record)
    {
        return [record]() -> QCoro::Task<BeaconHistoryRecord> { co_return record; };
    }

    // Despite the name, these scans form one visit: they are five minutes apart, by one reader,
    // and the two places are about 9 m from each other. The middle scan has no place, which the
    // tests on numbering rely on.
    static QList<ToolReader> threeVisitScans()
    {
        const Json ute{{"asset_id", 7}, {"name", "Ute"}};
        const qint64 t = tenAm * 1000;
        return {ToolReader(scan(ute, t, GeoPoint{-33.868820, 151.209296})), ToolReader(scan(ute, t - 300'000'000)),
                ToolReader(scan(ute, t - 600'000'000, GeoPoint{-33.8689, 151.2093}))};
    }

private slots:
    // With one scan, visits and scans would be the same list, so there is no choice to offer. The
    // scan has neither a time nor a place.
    void oneScanHasNoChips()
    {
        FakeClock clock(tenAm);
        Calls calls;
        BeaconHistoryState history(loaded({{}, {ToolReader(Json{{"asset_id", 7}, {"name", "Ute"}})}}), calls.host(true),
                                   clock);
        QVERIFY(!history.isLoading());
        history.start();
        QCOMPARE(history.sectionTitle(), QStringLiteral("Recent sightings (1)"));
        QVERIFY(!history.chipsVisible());
        QCOMPARE(history.showAllLabel(), QStringLiteral("No GPS fixes"));
        QVERIFY(!history.showAllEnabled());
        QVERIFY(history.rowList()[0].toMap()["timeText"].toString().endsWith(u" · No GPS fix"));
        // Selecting a row without a place tells the host nothing, as there is nothing to show on
        // the map.
        history.selectRow(history.rows()[0].id);
        QVERIFY(calls.log.isEmpty());
    }

    void visitsAndScans()
    {
        FakeClock clock(tenAm + 60'000);
        Calls calls;
        BeaconHistoryState history(loaded({{"Ute", "Van"}, threeVisitScans()}), calls.host(true), clock);
        // The range below is in local time: 09:50 to 10:00 UTC reads as 7:50 PM to 8:00 PM at +10
        // hours.
        history.setTimeZone(QTimeZone(10 * 3600));
        history.start();
        QCOMPARE(history.expectedText(), QStringLiteral("Ute, Van"));
        QVERIFY(history.chipsVisible());
        QCOMPARE(history.visitsChip(), QStringLiteral("Visits (1)"));
        QCOMPARE(history.scansChip(), QStringLiteral("All scans (3)"));
        const QVariantMap visit = history.rowList()[0].toMap();
        QCOMPARE(visit["scansBadge"].toString(), QStringLiteral("3 scans"));
        QCOMPARE(visit["timeText"].toString(), QStringLiteral("Today, 7:50 PM – 8:00 PM"));
        QCOMPARE(visit["number"].toInt(), 1);
        // The count is of rows that have a place, here the one visit; in scan mode it becomes two
        // of three.
        QCOMPARE(history.showAllLabel(), QStringLiteral("Show all on map (1)"));

        // Scan mode: numbers follow the reply order and skip the scan without a place.
        history.setGrouped(false);
        // Nothing was being shown on the map, so the change of mode does not reach the host.
        QVERIFY(calls.log.isEmpty());
        const QVariantList scans = history.rowList();
        QCOMPARE(scans.size(), 3);
        QCOMPARE(scans[0].toMap()["number"].toInt(), 1);
        // Zero means no number. The row stays in the list but cannot be tapped, and the next
        // placed scan takes number 2, so the numbers match the markers on the map without a gap.
        QCOMPARE(scans[1].toMap()["number"].toInt(), 0);
        QCOMPARE(scans[1].toMap()["tappable"].toBool(), false);
        QCOMPARE(scans[2].toMap()["number"].toInt(), 2);
        QCOMPARE(scans[0].toMap()["id"].toString(), QStringLiteral("scan-7-%1-0").arg(tenAm));
        QCOMPARE(history.showAllLabel(), QStringLiteral("Show all on map (2)"));
    }

    // With all shown, a mode change hands the new list at once, and a selection hands the list
    // again before the selection.
    void showAllHandOffs()
    {
        FakeClock clock(tenAm);
        Calls calls;
        BeaconHistoryState history(loaded({{}, threeVisitScans()}), calls.host(true), clock);
        history.start();
        // Toggling is a request to the host. The label changes only after the host reports back
        // through setHostState, as done next.
        history.toggleAll();
        QCOMPARE(calls.log, QStringList{"toggle 1 [1:visit]"});
        history.setHostState(std::nullopt, true);
        QCOMPARE(history.showAllLabel(), QStringLiteral("Hide from map"));
        history.setGrouped(false);
        QCOMPARE(calls.log.last(), QStringLiteral("toggle 1 [1:scan 2:scan]"));
        const QString first = history.rows()[0].id;
        history.selectRow(first);
        // The first two entries are the toggles from before. The list has to come first, so that
        // the host already holds the sighting it is then told to select.
        QCOMPARE(calls.log.mid(2), (QStringList{"toggle 1 [1:scan 2:scan]", "select " + first}));
        history.toggleAll();
        QCOMPARE(calls.log.last(), QStringLiteral("toggle 0 [1:scan 2:scan]"));
    }

    // A selection made here is kept under one reported by the host. On the map side it goes to
    // selectSighting alone; locate is not called as well.
    void selectionAndPlace()
    {
        FakeClock clock(tenAm);
        Calls calls;
        BeaconHistoryState history(loaded({{}, threeVisitScans()}), calls.host(true), clock);
        history.start();
        history.setGrouped(false);
        const QString first = history.rows()[0].id;
        const QString third = history.rows()[2].id;
        history.selectRow(first);
        QVERIFY(history.rowList()[0].toMap()["selected"].toBool());
        // Places print with five decimals, rounded: 151.209296 becomes 151.20930, with the final
        // zero kept.
        QCOMPARE(history.rowList()[0].toMap()["place"].toString(), QStringLiteral("-33.86882, 151.20930"));
        QVERIFY(history.rowList()[0].toMap()["showDirections"].toBool());
        history.directions(first);
        history.viewHistory(first);
        // The entry skipped here is the selection itself.
        QCOMPARE(calls.log.mid(1), (QStringList{"directions", "history " + QString::number(tenAm)}));
        // The host's selection wins over the one made here.
        history.setHostState(third, false);
        QVERIFY(!history.rowList()[0].toMap()["selected"].toBool());
        QVERIFY(history.rowList()[2].toMap()["selected"].toBool());
        history.setHostState(std::nullopt, false);
        // Once the host reports no selection, the one made here earlier shows again; it was
        // covered, not erased.
        QVERIFY(history.rowList()[0].toMap()["selected"].toBool());
    }

    // Opening a visit lists its scans newest first, with the full local date and time, so 10:00
    // UTC reads 20:00:00. A scan without a signal shows a dash.
    void expandedScans()
    {
        FakeClock clock(tenAm);
        Calls calls;
        BeaconHistoryState history(loaded({{}, threeVisitScans()}), calls.host(true), clock);
        history.setTimeZone(QTimeZone(10 * 3600));
        history.start();
        const QString visit = history.rows()[0].id;
        QCOMPARE(history.rowList()[0].toMap()["expandLabel"].toString(), QStringLiteral("Show 3 scans"));
        history.toggleExpanded(visit);
        const QVariantMap row = history.rowList()[0].toMap();
        QCOMPARE(row["expandLabel"].toString(), QStringLiteral("Hide individual scans"));
        const QVariantList lines = row["scanLines"].toList();
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0].toMap()["time"].toString(), QStringLiteral("2024-03-05 20:00:00"));
        QCOMPARE(lines[0].toMap()["rssi"].toString(), QStringLiteral("—"));
    }

    // On the asset page only locating is offered.
    void locateOnly()
    {
        FakeClock clock(tenAm);
        Calls calls;
        BeaconHistoryState history(loaded({{}, threeVisitScans()}), calls.host(false), clock);
        history.start();
        QVERIFY(!history.showAllVisible());
        history.selectRow(history.rows()[0].id);
        // The short numbers come from the log, where QString::arg prints a double with six
        // significant digits. The state passes the place on in full.
        QCOMPARE(calls.log, QStringList{"locate -33.8688,151.209"});
        QVERIFY(!history.rowList()[0].toMap()["showDirections"].toBool());
        QVERIFY(!history.rowList()[0].toMap()["showViewHistory"].toBool());
    }

    void failedLoad()
    {
        FakeClock clock(tenAm);
        Calls calls;
        BeaconHistoryState history(
            []() -> QCoro::Task<BeaconHistoryRecord> {
                throw LiveMapFormatError(QStringLiteral("the tag reply has no list of tools"));
                // Never reached, but needed: it makes the lambda a coroutine. The exception is
                // then kept in the task and meets the state where it awaits the load, as a failed
                // request would, instead of escaping from the call.
                co_return BeaconHistoryRecord{};
            },
            calls.host(true), clock);
        history.start();
        // A failure ends the loading and leaves no rows, so there is nothing to offer on the map
        // either.
        QVERIFY(history.hasFailed());
        QVERIFY(!history.isLoading());
        QVERIFY(history.rowList().isEmpty());
        QVERIFY(!history.showAllVisible());
    }
};

/// The receiver panel and the tag history against the simulator over TLS.
class BeaconSimTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> m_fixture;
    // The fixture is made in initTestCase, so this may not be called earlier, for example from a
    // constructor.
    SimulatorFixture& sim() { return *m_fixture; }

    sim::DeviceLedger& ledger(sim::PlatformSimulator& platform) { return sim::DeviceLedger::of(platform); }

    // Zeros mean that no fitting tag was found; the tests check tagId or use ids the fleet is
    // known to have.
    struct SeenTag
    {
        int tagId = 0;
        int ownerId = 0;
        int receiverId = 0;
        int clientId = 0;
        int tagsOfReceiver = 0;
    };

    // A tag of the account's fleet that a receiver has seen.
    SeenTag seenTag(const QString& username)
    {
        SeenTag found;
        const sim::Account account = sim().account(username);
        // The fleet is read inside the simulator's control, and the result is written through a
        // reference into this function. That relies on run returning only after the function
        // passed to it has finished.
        sim().control().run([&](sim::PlatformSimulator& platform) {
            const sim::Fleet& fleet = platform.fleet();
            // Takes the first tag that has been seen by a reader and whose owner belongs to a
            // client this account can see.
            for (const sim::FleetTag& tag : fleet.tags()) {
                const sim::FleetAsset* owner = fleet.asset(tag.assetId);
                if (found.tagId == 0 && tag.readerAssetId != 0 && owner && account.seesClient(owner->clientId))
                    found = {tag.id, tag.assetId, tag.readerAssetId, owner->clientId, 0};
            }
            // Counts the tags whose reader is the one found, as a comparison that adds 0 or 1. The
            // check for 0 matters when nothing was found: unseen tags have reader 0 too and would
            // otherwise be counted.
            for (const sim::FleetTag& tag : fleet.tags())
                found.tagsOfReceiver += found.receiverId != 0 && tag.readerAssetId == found.receiverId;
        });
        return found;
    }

    void setLedger(const std::function<void(sim::DeviceLedger&)>& change)
    {
        sim().control().run([&](sim::PlatformSimulator& platform) { change(ledger(platform)); });
    }

    // Counts requests on the platform's side, so it shows what was really sent. The flag picks the
    // separate counter for history reads.
    int reads(bool history = false)
    {
        int count = 0;
        sim().control().run([&](sim::PlatformSimulator& platform) {
            count = history ? ledger(platform).beaconHistoryReads : ledger(platform).beaconReads;
        });
        return count;
    }

private slots:
    void initTestCase()
    {
        // Made once for the class and used by each of its tests. The app is pointed at it before
        // any client is created.
        m_fixture = std::make_unique<SimulatorFixture>();
        sim().useAsAppPlatform();
    }

    void init()
    {
        // Qt Test calls init before each test and each data row. Without the reset, a switch or
        // count from one test would carry over to the next, as the simulator is shared.
        setLedger([](sim::DeviceLedger& l) {
            l.endlessBeaconPages = false;
            l.historyWithoutFixes = false;
            l.beaconReads = 0;
            l.beaconHistoryReads = 0;
        });
    }

    void receiverReadsItsDetections()
    {
        const SeenTag tag = seenTag(QStringLiteral("dispatch"));
        QVERIFY(tag.tagId != 0);
        SimClient client(sim(), QStringLiteral("dispatch"));
        ReceiverBluetoothAssetsState panel(client.clock);
        // The list of initial detections is empty, so what the panel shows later can only have
        // come from the platform.
        panel.setInputs(assetOf(QString::number(tag.receiverId), {{"client_id", tag.clientId}}), {}, client.api.get());
        panel.setActive(true);
        QVERIFY(panel.isLoading());
        QVERIFY(panel.showProgress());
        QVERIFY(testing::waitUntil([&] { return !panel.isLoading(); }));
        QVERIFY(!panel.hasFailed());
        QCOMPARE(panel.shown().size(), tag.tagsOfReceiver);
        QStringList ids;
        for (const BeaconDetection& detection : panel.shown())
            ids.append(detection.assetId);
        QVERIFY(ids.contains(QString::number(tag.ownerId)));
        QVERIFY(!panel.shown().front().name.isEmpty());
        // The name must be the asset's own and not the "Asset " fallback given to nameless ones.
        QVERIFY(!panel.shown().front().name.startsWith(u"Asset "));

        // Every 60 s while shown; nothing while hidden.
        const int before = reads();
        // The refresh hangs on the client's fake clock, so a minute passes here without waiting.
        client.clock.advance(std::chrono::seconds(60));
        // Waits for the load to end as well, so the panel is idle when it is hidden next.
        QVERIFY(testing::waitUntil([&] { return reads() == before + 1 && !panel.isLoading(); }));
        panel.setActive(false);
        // Three refresh periods go by while the panel is hidden, and none of them may cause a
        // read.
        client.clock.advance(std::chrono::seconds(180));
        QCOMPARE(reads(), before + 1);
    }

    // A platform that always offers another page leaves the panel in its retry state after 100
    // pages, without showing the failure's own text.
    void endlessPagesStopAtTheCap()
    {
        const SeenTag tag = seenTag(QStringLiteral("dispatch"));
        setLedger([](sim::DeviceLedger& l) { l.endlessBeaconPages = true; });
        SimClient client(sim(), QStringLiteral("dispatch"));
        ReceiverBluetoothAssetsState panel(client.clock);
        const Json initialReader{{"asset_id", tag.receiverId}, {"name", "R"}, {"observed_at", "2024-03-05T09:00:00Z"}};
        // A detection known beforehand, shown until a load replaces it. Its id and name do not
        // come from the fleet, so it cannot be mistaken for a loaded one.
        const QList<BeaconDetection> initial{{QStringLiteral("99"), QStringLiteral("Cached"), ToolReader(initialReader)}};
        panel.setInputs(assetOf(QString::number(tag.receiverId), {{"client_id", tag.clientId}}), initial,
                        client.api.get());
        QCOMPARE(panel.shown().size(), 1);
        panel.setActive(true);
        // A hundred real requests take a while, hence the longer limit in milliseconds.
        QVERIFY(testing::waitUntil([&] { return !panel.isLoading(); }, 60000));
        QVERIFY(panel.hasFailed());
        // A failed load clears the list, the cached detection included. The empty text stays
        // hidden too, since a failure does not show that there is nothing to find.
        QVERIFY(panel.shown().isEmpty());
        QVERIFY(!panel.showEmpty());
        QCOMPARE(panel.pagesRead(), ReceiverBluetoothAssetsState::maxPages);
        // The platform's own count agrees with the panel's, so no request was sent beyond the cap.
        QCOMPARE(reads(), ReceiverBluetoothAssetsState::maxPages);

        // Hidden and shown again: the initial detections, and a new read.
        panel.setActive(false);
        QCOMPARE(panel.shown().size(), 1);
        QVERIFY(!panel.hasFailed());
        // Switched off before the panel is shown again, because becoming active starts the new
        // read at once.
        setLedger([](sim::DeviceLedger& l) { l.endlessBeaconPages = false; });
        panel.setActive(true);
        QVERIFY(testing::waitUntil([&] { return !panel.isLoading(); }));
        QVERIFY(!panel.hasFailed());
        QCOMPARE(panel.shown().size(), tag.tagsOfReceiver);
    }

    // A selected sighting's place is looked up with the map's public token; without a token it
    // stays its coordinates, and a token of another form sends nothing.
    void aSelectedPlaceIsLookedUp_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("line");
        QTest::addColumn<bool>("found");
        QTest::newRow("the map's token") << QStringLiteral("bootstrap") << true << true;
        QTest::newRow("no token") << QString() << false << false;
        // The address line appears, since there is a token, but the lookup ends in the retry state
        // without a request.
        QTest::newRow("a secret token") << QStringLiteral("sk.abc123") << true << false;
    }

    void aSelectedPlaceIsLookedUp()
    {
        QFETCH(QString, token);
        QFETCH(bool, line);
        QFETCH(bool, found);
        SimClient client(sim(), QStringLiteral("dispatch"));
        // The word in the row is a marker: the real token comes from the simulator and is not
        // known when the rows are made.
        if (token == u"bootstrap")
            token = testing::run(client.api->bootstrap({})).mapboxToken;
        const GeoPoint depot{-27.46789, 153.02345};
        const auto shortest = [](double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); };
        // Longitude comes first in the path. Both numbers use the shortest digits that read back
        // as the same double, and the request is counted by this exact text, so another number
        // format would never match.
        const QString path = QStringLiteral("/geocoding/v5/mapbox.places/") + shortest(depot.longitude) + u','
                             + shortest(depot.latitude) + QStringLiteral(".json");
        // One simulator serves every row.
        const int asked = sim().control().requestCount(path);
        const BeaconHistoryRecord record{{}, {ToolReader(scan({{"asset_id", 7}, {"name", "Ute"}}, tenAm * 1000, depot))}};
        BeaconHistoryHost host;
        // Locate does nothing but has to be set, because selecting a row is offered through it.
        host.locate = [](GeoPoint) {};
        BeaconHistoryState history([record]() -> QCoro::Task<BeaconHistoryRecord> { co_return record; }, host,
                                   client.clock);
        history.setMapAddress(QUrl(sim().origin()), token);
        history.start();
        QVERIFY(testing::waitUntil([&] { return !history.isLoading(); }));
        QVERIFY(!history.placeAddress());
        history.selectRow(history.rows().at(0).id);
        // The row shows the coordinates whatever becomes of the lookup; the address is a separate
        // state beside it.
        QCOMPARE(history.rowList().at(0).toMap().value("place").toString(), QStringLiteral("-27.46789, 153.02345"));
        QCOMPARE(history.placeAddress() != nullptr, line);
        if (!line) {
            // Lets work that is already queued run first. Comparing the count at once could pass
            // merely because a request had not been sent yet.
            testing::settlePostedWork();
            QCOMPARE(sim().control().requestCount(path), asked);
            return;
        }
        AssetAddressState* address = history.placeAddress();
        QVERIFY(testing::waitUntil([&] { return !address->loading(); }));
        QCOMPARE(address->address().has_value(), found);
        QCOMPARE(sim().control().requestCount(path), asked + (found ? 1 : 0));
        // Without an address the text falls back to the coordinates, so the line is never blank
        // after a failure.
        QCOMPARE(address->text() == QStringLiteral("-27.46789, 153.02345"), !found);
        if (!found)
            QCOMPARE(address->buttonTooltip(), QStringLiteral("Retry address lookup"));
        // A selection the host moved elsewhere drops the line.
        history.setHostState(QStringLiteral("elsewhere"), false);
        QVERIFY(!history.placeAddress());
    }

    void historyWithPlacesAsksNothingMore()
    {
        const SeenTag tag = seenTag(QStringLiteral("dispatch"));
        SimClient client(sim(), QStringLiteral("dispatch"));
        testing::Pending<BeaconHistoryRecord> loading(fetchBeaconHistory(
            client.api.get(), QString::number(tag.clientId), QString::number(tag.tagId), QString::number(tag.ownerId)));
        const BeaconHistoryRecord record = loading.get();
        QCOMPARE(record.history.size(), 6);
        QCOMPARE(record.expected.size(), 1);
        QVERIFY(record.history[0].position());
        // The scans already carry places, so the separate history read that supplies missing ones
        // must not happen.
        QCOMPARE(reads(true), 0);
        const QList<BeaconSightingSession> visits = groupBeaconSightings(record.history);
        QCOMPARE(visits.size(), 2);
        // Six scans make two visits, four of them in the newer one.
        QCOMPARE(visits[0].scans.size(), 4);
    }

    void historyWithoutPlacesIsFilled()
    {
        const SeenTag tag = seenTag(QStringLiteral("dispatch"));
        setLedger([](sim::DeviceLedger& l) { l.historyWithoutFixes = true; });
        SimClient client(sim(), QStringLiteral("dispatch"));
        testing::Pending<BeaconHistoryRecord> loading(fetchBeaconHistory(
            client.api.get(), QString::number(tag.clientId), QString::number(tag.tagId), QString::number(tag.ownerId)));
        const BeaconHistoryRecord record = loading.get();
        QCOMPARE(record.history.size(), 6);
        // One read fills all six scans; it is not repeated for each scan.
        QCOMPARE(reads(true), 1);
        for (const ToolReader& scan : record.history)
            QVERIFY(scan.position());
        // The first and last scans were made in different places, so each was matched by itself
        // and not given one shared place.
        QVERIFY(record.history[0].position() != record.history[5].position());
    }

    void historyRefusesABadClientBeforeSending()
    {
        const SeenTag tag = seenTag(QStringLiteral("dispatch"));
        SimClient client(sim(), QStringLiteral("dispatch"));
        const int before = reads();
        testing::Pending<BeaconHistoryRecord> loading(
            fetchBeaconHistory(client.api.get(), QStringLiteral("3\n"), QString::number(tag.tagId), QStringLiteral("1")));
        QVERIFY_THROWS_EXCEPTION(LiveMapArgumentError, loading.get());
        QCOMPARE(reads(), before);
    }
};

// Tag enrolment and discoveries, in tst_live_map_devices_enrolment.cpp.
int runBeaconEnrollmentTests(int argc, char** argv);

} // namespace vantorel

// Qt Test runs one object at a time, so each class needs its own qExec call. Each adds at most 1,
// because the failure counts it returns could add up to an exit status that the system cuts down
// to 0.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int failed = 0;
    {
        vantorel::BeaconObservationsTest test;
        failed += QTest::qExec(&test, argc, argv) != 0;
    }
    {
        vantorel::BeaconToolsTest test;
        failed += QTest::qExec(&test, argc, argv) != 0;
    }
    {
        vantorel::BeaconHistoryTest test;
        failed += QTest::qExec(&test, argc, argv) != 0;
    }
    {
        // The braces end the object's life, and with it the simulator, before the enrolment tests
        // start.
        vantorel::BeaconSimTest test;
        failed += QTest::qExec(&test, argc, argv) != 0;
    }
    failed += vantorel::runBeaconEnrollmentTests(argc, argv);
    return failed;
}

#include "tst_live_map_devices_bluetooth.moc"
