/*
 * Feeds good and bad input to the functions that turn JSON into map points, lines, colours,
 * geofences, delivery groups and alerts, and to the one that cuts trail records into segments. Qt
 * Test fills a table from the slot whose name ends in _data, then runs the slot of the same name
 * once per row, which reads its columns by name. The class holds no fields, so slots and rows do
 * not depend on each other's order. The helpers ahead of it build records on a fixed clock and
 * reduce segments to their sizes, so a row can state its expected result as plain numbers.
 */
#include "map_tools_tests.h"

#include "core/isolated_text.h"
#include "live_map/tools/map_recent_trail.h"
#include "live_map/tools/map_tool_records.h"

#include <QTest>

namespace vantorel {

namespace {

Json parsed(const char* text)
{
    return Json::parse(text);
}

/// A record "minutes" after 10:00, east along a line unless placed, with a fix status.
MapTrailRecord at(double minutes, std::optional<GeoPoint> place = std::nullopt, Json fix = Json(1))
{
    // The LL suffix makes the product 64 bits wide; in microseconds the value is far beyond a
    // 32-bit int.
    const qint64 tenOClock = 1767261600LL * 1000000;
    MapTrailRecord record;
    record.timeUs = tenOClock + qint64(minutes * 60e6);
    // The default place moves with the time, so at(0) and at(16) differ, at 153.0 and 153.016.
    // Without that, records at different times would count as repeated positions and the gap rows
    // would test the wrong rule.
    const GeoPoint point = place.value_or(GeoPoint{-27.0, 153.0 + minutes / 1000});
    record.latitude = point.latitude;
    record.longitude = point.longitude;
    record.fixStatus = std::move(fix);
    return record;
}

/// The number of points of each segment.
QList<int> shape(const QList<QList<GeoPoint>>& segments)
{
    // Sizes keep the order of the segments, so {2, 2} and {4} tell a split trail from a whole one.
    QList<int> sizes;
    for (const auto& segment : segments)
        sizes.append(int(segment.size()));
    return sizes;
}

} // namespace

// Q_OBJECT in a source file needs the generated .moc included after the class, as the last line
// here does. Tests must stay private slots, or Qt Test does not find them.
class MapToolRecordsTest : public QObject
{
    Q_OBJECT

private slots:
    void points_data()
    {
        QTest::addColumn<QByteArray>("pair");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        // In rows marked invalid the two coordinates are only fillers: points() compares them only
        // when a point is expected.
        QTest::newRow("0 and 0 is no place") << QByteArray("[0, 0]") << false << 0.0 << 0.0;
        QTest::newRow("texts that read as numbers") << QByteArray(R"(["45.5", "-73.6"])") << true << 45.5 << -73.6;
        QTest::newRow("latitude beyond the pole") << QByteArray("[90.5, 10]") << false << 0.0 << 0.0;
        QTest::newRow("longitude on the antimeridian") << QByteArray("[10, -180]") << true << 10.0 << -180.0;
        QTest::newRow("longitude beyond it") << QByteArray("[10, 180.01]") << false << 0.0 << 0.0;
        QTest::newRow("only one of them 0") << QByteArray("[0, 151.2]") << true << 0.0 << 151.2;
        QTest::newRow("text that is no number") << QByteArray(R"(["north", 10])") << false << 0.0 << 0.0;
        QTest::newRow("missing") << QByteArray("[null, 10]") << false << 0.0 << 0.0;
    }

    void points()
    {
        QFETCH(QByteArray, pair);
        QFETCH(bool, valid);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        const Json values = Json::parse(pair.toStdString());
        // A JSON null in first place is handed over as a null pointer, the way the "missing" row
        // expresses an absent latitude. The pointers reach into values, which therefore has to
        // stay a named local during the call.
        const auto point = mapPoint(values[0].is_null() ? nullptr : &values[0], &values[1]);
        QCOMPARE(point.has_value(), valid);
        if (valid) {
            QCOMPARE(point->latitude, latitude);
            QCOMPARE(point->longitude, longitude);
        }
    }

    void lineReadsLongitudeFirstAndDropsBadPairs()
    {
        // Of five entries two survive: the pair with one number, the text and the 0, 0 pair are
        // dropped, while the last entry is kept and its third number ignored. The input has
        // longitude first, but GeoPoint takes latitude first, so [151.2, -33.9] becomes {-33.9,
        // 151.2}.
        const Json value = parsed(R"([[151.2, -33.9], [151.3], "x", [0, 0], [151.3, -33.8, 12]])");
        const QList<GeoPoint> line = mapLine(&value);
        QCOMPARE(line.size(), 2);
        QCOMPARE(line[0], (GeoPoint{-33.9, 151.2}));
        QCOMPARE(line[1], (GeoPoint{-33.8, 151.3}));
        const Json notAList = parsed(R"({"a": 1})");
        QVERIFY(mapLine(&notAList).isEmpty());
    }

    void colours_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("colour");
        QTest::newRow("with a hash") << QByteArray("\"#1a2B3c\"") << QStringLiteral("#1a2b3c");
        QTest::newRow("without") << QByteArray("\"1a2B3c\"") << QStringLiteral("#1a2b3c");
        // #2196f3 is the fallback colour, expected for input that is not exactly six hex digits
        // after at most one hash.
        QTest::newRow("five digits") << QByteArray("\"#12345\"") << QStringLiteral("#2196f3");
        QTest::newRow("a name") << QByteArray("\"blue\"") << QStringLiteral("#2196f3");
        QTest::newRow("a second hash stays") << QByteArray("\"##1a2b3c\"") << QStringLiteral("#2196f3");
        // The doubled backslash leaves a JSON escape, so the parsed text really ends in a line
        // feed. In a regular expression a plain $ also matches before a final line feed, so a
        // check built on it would let this through.
        QTest::newRow("a line feed after the digits") << QByteArray("\"1a2b3c\\n\"") << QStringLiteral("#2196f3");
        QTest::newRow("null") << QByteArray("null") << QStringLiteral("#2196f3");
    }

    void colours()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, colour);
        const Json json = Json::parse(value.toStdString());
        const QColor read = mapColour(&json);
        // QColor::name() gives lower-case #rrggbb without alpha, which is why the rows expect
        // lower case and opacity is compared separately.
        QCOMPARE(read.name(), colour);
        QCOMPARE(read.alpha(), 255);
    }

    void geofences_data()
    {
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("name");
        QTest::newRow("whole") << QByteArray(
            R"({"id": 7, "name": "North yard", "latitude": -27.4, "longitude": 153.0, "radius": "250"})")
                               << true << QStringLiteral("North yard");
        QTest::newRow("no name") << QByteArray(R"({"id": "7", "latitude": -27.4, "longitude": 153.0, "radius": 10})")
                                 << true << QStringLiteral("Geofence");
        QTest::newRow("radius 0") << QByteArray(R"({"id": 7, "latitude": -27.4, "longitude": 153.0, "radius": 0})")
                                  << false << QString();
        QTest::newRow("radius no number")
            << QByteArray(R"({"id": 7, "latitude": -27.4, "longitude": 153.0, "radius": "wide"})") << false
            << QString();
        QTest::newRow("no point") << QByteArray(R"({"id": 7, "latitude": 0, "longitude": 0, "radius": 10})") << false
                                  << QString();
        QTest::newRow("id that leads elsewhere")
            << QByteArray(R"({"id": "../delete-geofence/7", "latitude": -27.4, "longitude": 153.0, "radius": 10})")
            << false << QString();
        // Inside the raw string \n is a JSON escape, so the id is a 7 followed by a line feed and
        // must not pass as 7.
        QTest::newRow("id with a line feed at the end")
            << QByteArray(R"({"id": "7\n", "latitude": -27.4, "longitude": 153.0, "radius": 10})") << false
            << QString();
        QTest::newRow("owner id that leads elsewhere") << QByteArray(
            R"({"id": 7, "notification_id": "3/delete", "latitude": -27.4, "longitude": 153.0, "radius": 10})")
                                                       << false << QString();
    }

    void geofences()
    {
        QFETCH(QByteArray, object);
        QFETCH(bool, listed);
        QFETCH(QString, name);
        const auto zone = MapGeofence::fromJson(Json::parse(object.toStdString()));
        QCOMPARE(zone.has_value(), listed);
        if (zone) {
            // Rows that are listed all use id 7, once as a number and once as text, and both must
            // come out as the text "7". A new listed row needs the same id.
            QCOMPARE(zone->id, QStringLiteral("7"));
            QCOMPARE(zone->name, name);
            QVERIFY(zone->radius > 0);
        }
    }

    void geofenceOwnerAndLinks()
    {
        const auto owned = MapGeofence::fromJson(parsed(
            R"({"id": 7, "notification_id": 31, "linked_count": 2.9, "standalone": false, "client_name": "Harbour",)"
            R"("latitude": -27.4, "longitude": 153.0, "radius": 10})"));
        QVERIFY(owned);
        QCOMPARE(owned->notificationId, std::optional<QString>(QStringLiteral("31")));
        // A fractional count is cut, not rounded: 2.9 gives 2. Text that is no number gives 0
        // below, without losing the geofence.
        QCOMPARE(owned->linkedCount, 2);
        QVERIFY(!owned->standalone());
        QCOMPARE(owned->clientName(), QStringLiteral("Harbour"));
        const auto alone = MapGeofence::fromJson(parsed(
            R"({"id": 8, "standalone": true, "linked_count": "many", "latitude": -27.4, "longitude": 153.0, "radius": 10})"));
        QVERIFY(alone);
        QVERIFY(!alone->notificationId);
        QCOMPARE(alone->linkedCount, 0);
        QVERIFY(alone->standalone());
    }

    void deliveryGroups()
    {
        const MapDeliveryGroup road = MapDeliveryGroup::fromJson(
            parsed(R"({"driver": "Kim", "trip_name": "Run 1", "colour": "#E4572E", "stops": [{"seq": 1}, 3],)"
                   R"("road_geometry": [[153.0, -27.4], [153.1, -27.5]], "polyline": [[150, -20]]})"));
        QCOMPARE(road.title, isolatedText(u"Kim") + QStringLiteral(" · ") + isolatedText(u"Run 1"));
        QCOMPARE(road.colour.name(), QStringLiteral("#e4572e"));
        // The bare 3 among the stops is not an object and is left out, so one stop remains.
        QCOMPARE(road.stops.size(), 1);
        QVERIFY(road.roadGeometry);
        // Both lines are present and differ in length, so two points show that road_geometry won
        // over the one-point polyline.
        QCOMPARE(road.line.size(), 2);

        const MapDeliveryGroup planned =
            MapDeliveryGroup::fromJson(parsed(R"({"polyline": [[150, -20], [151, -21]]})"));
        // With no driver or trip name the title uses fixed words, expected here without
        // isolatedText around them.
        QCOMPARE(planned.title, QStringLiteral("Unassigned · Trip"));
        QVERIFY(!planned.roadGeometry);
        QCOMPARE(planned.line, (QList<GeoPoint>{{-20, 150}, {-21, 151}}));
    }

    void trail_data()
    {
        QTest::addColumn<QList<MapTrailRecord>>("records");
        QTest::addColumn<QList<int>>("segments");
        const GeoPoint same{-27.0, 153.5};
        // Removing the longitude alone is enough to make the record one without a position.
        MapTrailRecord noPosition = at(2);
        noPosition.longitude.reset();
        // From 5 to 16 is 11 minutes, so the record at 16 begins its own segment; a segment of one
        // point draws no line and is dropped, leaving {2}.
        QTest::newRow("a gap of 11 minutes starts a new segment, dropped alone")
            << QList<MapTrailRecord>{at(0), at(5), at(16)} << QList<int>{2};
        QTest::newRow("exactly 10 minutes stays one segment")
            << QList<MapTrailRecord>{at(0), at(10), at(20)} << QList<int>{3};
        QTest::newRow("a bad fix splits")
            << QList<MapTrailRecord>{at(0), at(1), at(2, std::nullopt, Json("0")), at(3), at(4)} << QList<int>{2, 2};
        // The bad records at 1 and 3 leave 0, 2 and 4 each alone, so nothing remains. The zero is
        // a number here and text in the row before; both forms must split.
        QTest::newRow("the number 0 and status 5 split as well")
            << QList<MapTrailRecord>{at(0), at(1, std::nullopt, Json(0)), at(2), at(3, std::nullopt, Json("5")), at(4)}
            << QList<int>{};
        // The text " 0" has a leading space and does not count as status 0, so all three points
        // stay together.
        QTest::newRow("other statuses and none are kept")
            << QList<MapTrailRecord>{at(0, std::nullopt, Json("1")), at(1, std::nullopt, Json()),
                                     at(2, std::nullopt, Json(" 0"))}
            << QList<int>{3};
        // Three equal positions collapse into one point, which is then too short for a segment.
        QTest::newRow("repeated positions are one point")
            << QList<MapTrailRecord>{at(0, same), at(1, same), at(2, same)} << QList<int>{};
        QTest::newRow("0, 0 ends the segment")
            << QList<MapTrailRecord>{at(0), at(1), at(2, GeoPoint{0, 0}), at(3)} << QList<int>{2};
        QTest::newRow("latitude 0 alone is a place")
            << QList<MapTrailRecord>{at(0), at(1, GeoPoint{0, 12}), at(2)} << QList<int>{3};
        QTest::newRow("no position ends the segment")
            << QList<MapTrailRecord>{at(0), at(1), noPosition, at(3)} << QList<int>{2};
        // The records at 0, 30 and 60 stand alone because of the 30-minute gaps. If -1 or 61 were
        // let in, it would pair with its neighbour one minute away and give a segment of 2.
        QTest::newRow("outside the window changes nothing")
            << QList<MapTrailRecord>{at(-1), at(0), at(30), at(60), at(61)} << QList<int>{};
    }

    void trail()
    {
        QFETCH(QList<MapTrailRecord>, records);
        QFETCH(QList<int>, segments);
        const qint64 from = at(0).timeUs;
        const qint64 to = at(60).timeUs;
        const auto trail = recentTrailSegments(records, from, to);
        QCOMPARE(shape(trail), segments);
        // Sizes alone would not show a repeated position, so neighbouring points are compared as
        // well.
        for (const auto& segment : trail)
            for (qsizetype i = 1; i < segment.size(); ++i)
                QVERIFY(segment[i] != segment[i - 1]);
    }

    void alerts_data()
    {
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<bool>("kept");
        QTest::newRow("whole") << QByteArray(
            R"({"id": 4, "linked_geofence_ids": ["7", 8], "targets": {"clients": [1], "assets": ["12"]}})")
                               << true;
        QTest::newRow("no lists at all") << QByteArray(R"({"id": "4"})") << true;
        QTest::newRow("id that leads elsewhere") << QByteArray(R"({"id": "../../create-geofence"})") << false;
        QTest::newRow("linked id that leads elsewhere")
            << QByteArray(R"({"id": 4, "linked_geofence_ids": ["7/../x"]})") << false;
        QTest::newRow("target that is no id") << QByteArray(R"({"id": 4, "targets": {"sites": ["1 OR 1"]}})") << false;
        // A missing list is accepted, but a list field holding another type rejects the whole
        // alert, even though "7" alone would be a valid id.
        QTest::newRow("linked ids not a list") << QByteArray(R"({"id": 4, "linked_geofence_ids": "7"})") << false;
        QTest::newRow("not an object") << QByteArray("[4]") << false;
    }

    void alerts()
    {
        QFETCH(QByteArray, object);
        QFETCH(bool, kept);
        // One bad id anywhere in the alert, its own, a linked one or a target, means no alert at
        // all rather than one with that id removed.
        QCOMPARE(checkedMapAlert(Json::parse(object.toStdString())).has_value(), kept);
    }
};

// The caller owns the returned suite and sees it only as a QObject, so the class can stay private
// to this source file.
std::unique_ptr<QObject> makeMapToolRecordsTest()
{
    return std::make_unique<MapToolRecordsTest>();
}

} // namespace vantorel

#include "test_map_tool_records.moc"
