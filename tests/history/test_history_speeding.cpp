/*
 * Checks how the stretches of a speeding report are matched to the records of a history and turned
 * into lines for the map. Most tests build records with line or feature, wrap stretches with
 * section, and pass both to HistorySpeedingOverlay::fromReport. They then look at the segments,
 * points, keys and trip details that come out. The rest call the history_speeding helpers for
 * colours, signatures and tap hits directly. The suite changes the process time zone before its
 * first test and puts it back after the last.
 */
#include "history_tests.h"

#include "live_map/history_data/history_speeding.h"

#include <QTest>

#include <ctime>

namespace vantorel {

using history_fixture::feature;
using history_fixture::reply;

namespace {

const QDateTime baseHistorySpeeding = QDateTime::fromString(QStringLiteral("2024-05-01T10:00:00Z"), Qt::ISODate);

// Gives a UTC time with its "Z", so the text means the same moment under the zone set in
// initTestCase.
std::string at(int seconds)
{
    return baseHistorySpeeding.addSecs(seconds).toString(Qt::ISODate).toStdString();
}

/// Records "1".."n" `step` seconds apart moving east, with extra properties for each.
AssetHistory line(int n, int step = 10, const Json& properties = Json::object())
{
    Json features = Json::array();
    for (int i = 1; i <= n; ++i) {
        Json props = properties;
        // Set after the copy, so an "id" among the extra properties cannot replace the numbering.
        props["id"] = std::to_string(i);
        features.push_back(feature(at((i - 1) * step), std::pair{-27.5, 153.0 + i * 0.001}, props));
    }
    return AssetHistory::fromJson(reply(features));
}

// Makes a ready report with a single trip, so the trip index in stretch keys is 0. The stretches
// go into a copy, leaving the caller's trip without them.
Json section(const Json& stretches, const Json& trip = Json::object())
{
    Json t = trip;
    t["stretches"] = stretches;
    return Json{{"state", "ready"}, {"trips", Json::array({t})}};
}

} // namespace

class HistorySpeedingTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the test functions and cleanupTestCase once after them. TZ
    // belongs to the whole process, so without the restore later suites would run in this zone.
    void initTestCase()
    {
        // Ten hours ahead of UTC, so reading a zoneless time as local would move it.
        m_tz = qgetenv("TZ");
        qputenv("TZ", "Australia/Brisbane");
        // The C library keeps the zone it has read, so tzset is needed after each change to TZ.
        tzset();
    }

    void cleanupTestCase()
    {
        // qgetenv gives an empty result for an unset variable. Removing TZ in that case brings
        // back the system's zone, while writing an empty value would not.
        if (m_tz.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_tz);
        tzset();
    }

    void onlyAReadySectionDraws()
    {
        const AssetHistory history = line(5);
        Json pending = section(Json::array({{{"start_record_id", 1}, {"end_record_id", 3}}}));
        pending["state"] = "pending";
        // The stretch is the same one that draws below, so the state alone makes the difference.
        QVERIFY(HistorySpeedingOverlay::fromReport(history, pending).stretches().isEmpty());
        QCOMPARE(HistorySpeedingOverlay::fromReport(history, section(Json::array({{{"start_record_id", 1},
                                                                                   {"end_record_id", 3}}})))
                     .stretches()
                     .size(),
                 1);
    }

    void theRecordsBetweenTheIds()
    {
        const AssetHistory history = line(6);
        // A numeric id matches the record's text id; reversed ids take the same records.
        const HistorySpeedingOverlay forward = HistorySpeedingOverlay::fromReport(
            history, section(Json::array({{{"start_record_id", 2}, {"end_record_id", "4"}, {"colour", "#f00"}}})));
        const HistorySpeedingOverlay reverse = HistorySpeedingOverlay::fromReport(
            history, section(Json::array({{{"start_record_id", "4"}, {"end_record_id", 2}}})));
        QCOMPARE(forward.stretches().size(), 1);
        const HistorySpeedingStretch& s = forward.stretches().first();
        QCOMPARE(s.segments.size(), 1);
        QCOMPARE(s.segments.first().size(), 3);
        QCOMPARE(s.segments.first().first().longitude, 153.002);
        QCOMPARE(s.segments, reverse.stretches().first().segments);
        // With one unbroken segment, the flat list of points equals that segment.
        QCOMPARE(s.points, s.segments.first());
        QCOMPARE(s.colour, QColor(255, 0, 0));
        // The key is the trip's index, the stretch's index and then the signature, whose JSON
        // array begins with "[".
        QVERIFY(s.key.startsWith(QStringLiteral("0:0:[")));
    }

    void anInvertedStretchIsDroppedAndKeysKeepTheirPlaces()
    {
        const AssetHistory history = line(6);
        const HistorySpeedingOverlay overlay = HistorySpeedingOverlay::fromReport(
            history, section(Json::array({{{"start", at(0)}, {"end", at(20)}},
                                          {{"start", at(30)}, {"end", at(10)}},
                                          "not a stretch",
                                          {{"start", at(30)}, {"end", at(50)}}})));
        QCOMPARE(overlay.stretches().size(), 2);
        QVERIFY(overlay.stretches().at(0).key.startsWith(QStringLiteral("0:0:")));
        // The index in the key is the place in the report, not among the kept stretches: the last
        // entry keeps 3 although two before it were dropped. Keys therefore do not shift when a
        // neighbour is unusable.
        QVERIFY(overlay.stretches().at(1).key.startsWith(QStringLiteral("0:3:")));
        QCOMPARE(overlay.stretches().at(1).points.size(), 3);
    }

    void zonelessTimesAreUtc()
    {
        // The same report with and without "Z" selects and draws the same records.
        const AssetHistory history = line(12);
        const Json zoned = section(Json::array({{{"start", "2024-05-01T10:00:30Z"}, {"end", "2024-05-01T10:01:00Z"}}}));
        // Covers both the "T" and the space between date and time.
        const Json bare = section(Json::array({{{"start", "2024-05-01T10:00:30"}, {"end", "2024-05-01 10:01:00"}}}));
        // Taken by value, because the overlay is a temporary that ends with this statement.
        const HistorySpeedingStretch a = HistorySpeedingOverlay::fromReport(history, zoned).stretches().first();
        const HistorySpeedingStretch b = HistorySpeedingOverlay::fromReport(history, bare).stretches().first();
        // Records at 30, 40, 50 and 60 s are selected. Read as Brisbane time, the same text would
        // mean ten hours earlier, before the first record.
        QCOMPARE(a.points.size(), 4);
        QCOMPARE(a.segments, b.segments);
        QCOMPARE(a.points, b.points);
        QCOMPARE(a.start, b.start);
        QCOMPARE(historyDateTime(*b.start), QDateTime::fromString(QStringLiteral("2024-05-01T10:00:30Z"), Qt::ISODate));
        // The signature reads both the same way as well.
        QCOMPARE(history_speeding::stretchSignature(zoned["trips"][0]["stretches"][0]),
                 history_speeding::stretchSignature(bare["trips"][0]["stretches"][0]));
    }

    void gapsAndRepeatsInTheRecords_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("segments");
        QTest::newRow("300 s apart is one line") << 300 << 1;
        QTest::newRow("301 s apart breaks it") << 301 << 2;
    }

    void gapsAndRepeatsInTheRecords()
    {
        QFETCH(int, step);
        Json features = Json::array();
        const std::pair<double, double> places[] = {{-27.5, 153.001}, {-27.5, 153.001}, {-27.5, 153.002},
                                                   {-27.5, 153.003}, {-27.5, 153.004}};
        // The gap under test lies between the third and fourth records. At 301 s it splits the
        // records into two groups that still hold two different places each, so both can be drawn
        // as lines.
        const int times[] = {0, 10, 20, 20 + step, 30 + step};
        for (int i = 0; i < 5; ++i)
            features.push_back(feature(at(times[i]), places[i], {{"id", std::to_string(i + 1)}}));
        const AssetHistory history = AssetHistory::fromJson(reply(features));
        const HistorySpeedingStretch s = HistorySpeedingOverlay::fromReport(
                                             history, section(Json::array({{{"start_record_id", 1}, {"end_record_id", 5}}})))
                                             .stretches()
                                             .first();
        QTEST(int(s.segments.size()), "segments");
        // Two records at one place add one point.
        QCOMPARE(s.points.size(), 4);
        QCOMPARE(s.segments.first().first(), (GeoPoint{-27.5, 153.001}));
        // The second point is already the third record's place, so the repeat was left out of the
        // segment and not just of the points.
        QCOMPARE(s.segments.first().at(1), (GeoPoint{-27.5, 153.002}));
    }

    void recordsWithoutAFixOnACountingTracker()
    {
        const AssetHistory history = line(4, 10, {{"device_rh", 3600}, {"fix_status", "0"}});
        const HistorySpeedingStretch s =
            HistorySpeedingOverlay::fromReport(history, section(Json::array({{{"start_record_id", 1},
                                                                              {"end_record_id", 4},
                                                                              {"start_lat", -27.4},
                                                                              {"start_lon", 153.1},
                                                                              {"peak_lat", -27.41},
                                                                              {"peak_lon", 153.11}}})))
                .stretches()
                .first();
        // No record position is used for the line, although the four records have coordinates. The
        // report gives a start and a peak but no end, and no line is made from those two either;
        // the peak is left as the one point to show.
        QVERIFY(s.segments.isEmpty());
        QCOMPARE(s.points, (QList<GeoPoint>{{-27.41, 153.11}}));
        QVERIFY(s.peak);
        QCOMPARE(*s.peak, (GeoPoint{-27.41, 153.11}));
    }

    void oneUsableRecordFallsBackToTheReportedLine()
    {
        const AssetHistory history = line(4);
        const HistorySpeedingStretch s = HistorySpeedingOverlay::fromReport(
                                             history, section(Json::array({{{"start_record_id", 2},
                                                                            {"end_record_id", 2},
                                                                            {"start", at(10)},
                                                                            {"end", at(10)},
                                                                            {"start_lat", -27.4},
                                                                            {"start_lon", 153.1},
                                                                            {"peak_lat", -27.41},
                                                                            {"peak_lon", 153.11},
                                                                            {"end_lat", "-27.42"},
                                                                            {"end_lon", 153.12}}})))
                                             .stretches()
                                             .first();
        QCOMPARE(s.segments.size(), 1);
        QCOMPARE(s.segments.first(), (QList<GeoPoint>{{-27.4, 153.1}, {-27.41, 153.11}, {-27.42, 153.12}}));
    }

    void colours_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("three digits") << QByteArray("\"#f00\"") << QColor(255, 0, 0);
        // The opacity comes last, as in CSS, so 80 gives 128. QColor's own reading of eight digits
        // puts the opacity first and would give another colour.
        QTest::newRow("eight digits carry the opacity") << QByteArray("\"#ff000080\"") << QColor(255, 0, 0, 128);
        // Each digit is doubled: 0f08 becomes 00ff0088, and hexadecimal 88 is 136.
        QTest::newRow("four digits") << QByteArray("\"#0f08\"") << QColor(0, 255, 0, 136);
        // QColor itself knows this name, so the fallback colour shows that names are turned away
        // before QColor could accept them.
        QTest::newRow("a colour name") << QByteArray("\"red\"") << QColor(0xDC, 0x35, 0x45);
        QTest::newRow("five digits") << QByteArray("\"#12345\"") << QColor(0xDC, 0x35, 0x45);
        // JSON decoding turns \n into a real line feed. A pattern that ends in $ would still
        // match, because $ also matches just before a final line feed.
        QTest::newRow("a line feed after it") << QByteArray("\"#ff0000\\n\"") << QColor(0xDC, 0x35, 0x45);
        QTest::newRow("a number") << QByteArray("16711680") << QColor(0xDC, 0x35, 0x45);
    }

    void colours()
    {
        QFETCH(QByteArray, value);
        const Json json = decodeJson(value);
        QTEST(history_speeding::colour(&json), "colour");
    }

    void signaturesIgnoreKeyOrderAndNumberForms()
    {
        const Json a = decodeJson(R"({"start_lat":80,"peak_record_id":17,"start":"2024-05-01T10:00:00Z"})");
        // Same content as above with another key order: 20:00 at +10:00 is 10:00 UTC, and the id
        // and latitude change between number and text.
        const Json b = decodeJson(R"({"start":"2024-05-01T20:00:00+10:00","peak_record_id":"17","start_lat":"80"})");
        QCOMPARE(history_speeding::stretchSignature(a), history_speeding::stretchSignature(b));
        // Fixes the exact form: each field has its own slot, a missing one is null, ids become
        // text, coordinates become decimals and times become UTC with milliseconds. Any change
        // here also changes the stretch keys, which contain the signature.
        QCOMPARE(history_speeding::stretchSignature(a),
                 QByteArray(R"([null,null,"17","2024-05-01T10:00:00.000Z",null,80.0,null,null,null,null,null])"));
        const HistorySpeedingOverlay overlay = HistorySpeedingOverlay::fromReport(line(3), section(Json::array({a})));
        // The lookup goes by signature, so b finds the stretch that was built from a.
        QVERIFY(overlay.stretchFor(b));
        QVERIFY(!overlay.stretchFor(decodeJson(R"({"start_lat":81})")));
    }

    void tripsAndDrivers()
    {
        const Json trip = decodeJson(R"({"trip_type":"ignition","label":"Run","operator":{"name":"Ann &amp; Bo","source":"card"}})");
        const HistorySpeedingOverlay overlay =
            HistorySpeedingOverlay::fromReport(line(3), section(Json::array({{{"start_record_id", 1}}}), trip));
        const HistorySpeedingStretch& s = overlay.stretches().first();
        // The name is kept as received, with the entity not decoded.
        QCOMPARE(s.driver.value_or(QString()), QStringLiteral("Ann &amp; Bo"));
        QCOMPARE(s.driverSource.value_or(QString()), QStringLiteral("card"));
        // Label and type are enough to match a trip; the operator is absent here and the keys are
        // in another order.
        QVERIFY(s.belongsToTrip(decodeJson(R"({"label":"Run","trip_type":"ignition"})")));
        // The type agrees but the label does not, so one matching field is not enough.
        QCOMPARE(overlay.forTrip(decodeJson(R"({"label":"Other","trip_type":"ignition"})")).size(), 0);
        QCOMPARE(overlay.forTrip(trip).size(), 1);
    }

    void theNearestStretchToATap_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<bool>("found");
        QTest::newRow("exactly 12 px") << 12.0 << true;
        QTest::newRow("12.1 px") << 12.1 << false;
        QTest::newRow("on the line") << 0.0 << true;
    }

    void theNearestStretchToATap()
    {
        QFETCH(double, offset);
        HistorySpeedingStretch s;
        // Points are latitude, then longitude, so this line runs 100 units east along the equator.
        s.segments = {{{0, 0}, {0, 100}}};
        // Longitude as x, latitude as y: a horizontal line from (0, 0) to (100, 0).
        const auto project = [](GeoPoint p) { return QPointF(p.longitude, p.latitude); };
        const QList<HistorySpeedingStretch> stretches{s, s};
        // The tap is above the middle of the line, so its distance to the line is exactly the
        // offset. The limit of 12 is included.
        const HistorySpeedingStretch* hit = history_speeding::nearest(QPointF(50, offset), project, stretches);
        QFETCH(bool, found);
        QCOMPARE(hit != nullptr, found);
        if (hit)
            QCOMPARE(hit, &stretches.last()); // the later of equally near stretches
    }

private:
    // The TZ value from before the suite, empty if it was not set.
    QByteArray m_tz;
};

// Hands the suite over as a QObject owned by the caller, so the class itself can stay inside this
// source.
std::unique_ptr<QObject> makeHistorySpeedingTest()
{
    return std::make_unique<HistorySpeedingTest>();
}

} // namespace vantorel

#include "test_history_speeding.moc"
