/*
 * Builds small JSON histories, parses them with AssetHistory and compares the trips, summary
 * trips, stops and window cuts that come out. The helpers place records on a time axis from one
 * base instant and on an eastward line, so a test can state its input as seconds and metres.
 * Results are reduced to comma-joined record ids, which makes both grouping and order visible in
 * one comparison. Expected distances come from the model's own distance function, and data-driven
 * tests take their rows from the slot with the _data suffix.
 */
#include "history_tests.h"

#include "live_map/history_data/asset_history.h"

#include <QTest>

namespace vantorel {

using history_fixture::feature;
using history_fixture::reply;

namespace {

// The trailing Z makes this a UTC instant, so the strings derived from it do not depend on the
// machine's time zone.
const QDateTime base = QDateTime::fromString(QStringLiteral("2024-05-01T10:00:00Z"), Qt::ISODate);

// Turns an offset from the base into an ISO time. The cast truncates to whole milliseconds, so
// 1.0009 s becomes .000 past the next second; stops() builds its own strings because it needs
// microseconds.
std::string at(double seconds)
{
    return base.addMSecs(qint64(seconds * 1000)).toString(Qt::ISODateWithMs).toStdString();
}

/// A point `metres` east of (-27.5, 153.0) along its parallel (near enough for the tests, which
/// measure with the model's own distance).
std::pair<double, double> east(double metres)
{
    // A degree of longitude shrinks with the cosine of the latitude: at 27.5 degrees south it is
    // about 98.6 km, so 1000 m is roughly 0.0101 degrees.
    return {-27.5, 153.0 + metres / (111195.0 * std::cos(27.5 * M_PI / 180))};
}

/// One record per letter: "I" ignition on, "M" moving, "B" both, "-" both off, "x" ignition on
/// without a position; one second apart from the base time.
Json runOf(const QString& states)
{
    Json features = Json::array();
    for (qsizetype i = 0; i < states.size(); ++i) {
        const QChar s = states.at(i);
        // Time and place both follow the index: 60 s and 500 m per letter. A letter without a
        // position still uses up its step, so in "IxM-" the third record lies 120 s and 1000 m
        // from the first.
        features.push_back(feature(at(double(i) * 60), s == u'x' ? std::nullopt : std::optional(east(double(i) * 500)),
                                   {{"id", std::to_string(i)},
                                    {"ignition_input_status", s == u'I' || s == u'B' || s == u'x'},
                                    {"movement_trip_status", s == u'M' || s == u'B'}}));
    }
    return features;
}

// Gives one string per trip, such as "0,1", in list order. Closing records are not part of it and
// have to be compared separately.
QStringList tripIds(const QList<AssetHistoryTrip>& trips)
{
    QStringList out;
    for (const AssetHistoryTrip& trip : trips) {
        QStringList ids;
        // The id is optional and dereferenced unchecked, so each record passed through here must
        // have been built with an "id" property.
        for (const AssetHistoryRecord& record : trip.records())
            ids.append(*record.id);
        out.append(ids.join(u','));
    }
    return out;
}

// Makes a single record without going through a whole history, for tests that construct a stop or
// trip directly. It sets no id unless the properties carry one, and has no position by default.
AssetHistoryRecord record(double seconds, const Json& properties,
                          std::optional<std::pair<double, double>> position = std::nullopt)
{
    return AssetHistoryRecord::fromFeature(WireValue::of(feature(at(seconds), position, properties)));
}

} // namespace

// Qt Test runs the private slots as test functions, so a new case must be added under that heading
// to run. Because the Q_OBJECT class is defined in a .cpp, the .moc include at the end of the file
// is needed to compile in its meta-object code.
class AssetHistoryTripsTest : public QObject
{
    Q_OBJECT

private slots:
    void combinedTrips_data()
    {
        QTest::addColumn<QString>("states");
        QTest::addColumn<QStringList>("trips");
        // Record 3 is on but stands alone between two off records, so it yields no trip; a
        // combined trip needs at least two records.
        QTest::newRow("on on off on off") << "BB-B-" << QStringList{"0,1"};
        // Ignition on record 0 and movement on record 2 join into one run, since either status
        // keeps a combined trip going. The unpositioned record 1 is dropped from the result.
        QTest::newRow("a record without position neither ends nor splits") << "IxM-" << QStringList{"0,2"};
        QTest::newRow("open at the end") << "-MIB" << QStringList{"1,2,3"};
        QTest::newRow("a single on record forms none") << "-I-M" << QStringList{};
        QTest::newRow("two runs") << "II-MM" << QStringList{"0,1", "3,4"};
    }

    void combinedTrips()
    {
        QFETCH(QString, states);
        QFETCH(QStringList, trips);
        const AssetHistory history = AssetHistory::fromJson(reply(runOf(states)));
        QCOMPARE(tripIds(history.trips()), trips);
        for (const AssetHistoryTrip& trip : history.trips()) {
            QCOMPARE(trip.type(), AssetHistoryTripType::combined);
            // A combined trip has no closing record, even when an off record follows it directly.
            QVERIFY(!trip.closingRecord());
        }
    }

    // Near-identical records are thinned to one per burst. Seconds 0 to 5 form the first burst and
    // 6 to 11 the second, each represented by its first record, hence "0,6".
    void ignitionBursts()
    {
        // Twelve ignition-on records one second apart, then ignition off.
        Json features = Json::array();
        for (int i = 0; i < 12; ++i)
            features.push_back(feature(at(i), east(0), {{"id", std::to_string(i)}, {"ignition_input_status", true}}));
        features.push_back(feature(at(30), east(0), {{"id", "off"}, {"ignition_input_status", false}}));
        // This record has no ignition status at all and still belongs to the off burst begun at 30
        // s, being 2 s later.
        features.push_back(feature(at(32), east(0), {{"id", "off2"}, {"event_reason", 3}}));
        const AssetHistory history = AssetHistory::fromJson(reply(features));
        QCOMPARE(history.summaryTrips().size(), 1);
        const AssetHistoryTrip& trip = history.summaryTrips().first();
        QCOMPARE(trip.type(), AssetHistoryTripType::ignition);
        QCOMPARE(tripIds({trip}),
                 QStringList{"0,6"}); // a record exactly 5 s after the first still belongs to its burst
        // QVERIFY leaves the test function when it fails, so the dereference that follows is not
        // reached without a closing record.
        QVERIFY(trip.closingRecord());
        // The off burst is represented by its record with the transition code.
        QCOMPARE(trip.closingRecord()->id, QStringLiteral("off2"));
        // The trip ends at the representative of the off burst, 32 s, not at the first off record
        // at 30 s.
        QCOMPARE(trip.endTime(), historyTime(base.addSecs(32)));
    }

    // All four records fall within one 5 s burst. The first one with event reason 1 represents it:
    // "a" has no reason, "b" has 2, and "d" comes after "c". The reason is accepted as a string
    // here, while ignitionBursts passes a number.
    void burstRepresentative()
    {
        Json features = Json::array();
        features.push_back(feature(at(0), east(0), {{"id", "a"}, {"ignition_input_status", true}}));
        features.push_back(
            feature(at(1), east(0), {{"id", "b"}, {"ignition_input_status", true}, {"event_reason", 2}}));
        features.push_back(
            feature(at(2), east(0), {{"id", "c"}, {"ignition_input_status", true}, {"event_reason", "1"}}));
        features.push_back(
            feature(at(3), east(0), {{"id", "d"}, {"ignition_input_status", true}, {"event_reason", "1"}}));
        const AssetHistory history = AssetHistory::fromJson(reply(features));
        QCOMPARE(tripIds(history.summaryTrips()), QStringList{"c"});
        // Still on at the end: no closing record, and it ends at its last representative.
        QVERIFY(!history.summaryTrips().first().closingRecord());
        QCOMPARE(history.summaryTrips().first().endTime(), historyTime(base.addSecs(2)));
    }

    // Ignition and movement are cut independently, so one record can belong to a trip of each
    // type. A single record is enough for a summary trip, unlike a combined one, and a missing
    // position does not matter.
    void summaryOrder()
    {
        Json features = Json::array();
        features.push_back(feature(at(0), std::nullopt,
                                   {{"id", "both"}, {"ignition_input_status", true}, {"movement_trip_status", true}}));
        features.push_back(
            feature(at(60), std::nullopt,
                    {{"id", "moving"}, {"ignition_input_status", false}, {"movement_trip_status", true}}));
        features.push_back(feature(at(120), std::nullopt, {{"id", "ign"}, {"ignition_input_status", true}}));
        features.push_back(feature(at(180), std::nullopt, {{"id", "off"}}));
        // The list is copied by value because the history it comes from is a temporary that is
        // gone after this statement.
        const QList<AssetHistoryTrip> trips = AssetHistory::fromJson(reply(features)).summaryTrips();
        QCOMPARE(trips.size(), 3);
        QCOMPARE(trips.at(0).type(), AssetHistoryTripType::ignition); // same start: ignition first
        QCOMPARE(tripIds({trips.at(0)}), QStringList{"both"});
        // "moving" has its ignition off, so it closes the ignition trip while also being the
        // second record of the movement trip.
        QCOMPARE(trips.at(0).closingRecord()->id, QStringLiteral("moving"));
        QCOMPARE(trips.at(1).type(), AssetHistoryTripType::movement);
        QCOMPARE(tripIds({trips.at(1)}), QStringList{"both,moving"});
        // A missing movement status counts as off: "ign" ends the movement trip and starts an
        // ignition trip of its own, which sorts last by its start at 120 s.
        QCOMPARE(tripIds({trips.at(2)}), QStringList{"ign"});
        QCOMPARE(assetHistoryTripTypeText(trips.at(1).type()), QStringLiteral("AssetHistoryTripType.movement"));
    }

    void stops_data()
    {
        // Records at (seconds, metres east of the first); the radius is the distance of the
        // record marked as the edge when there is one.
        QTest::addColumn<QList<QPointF>>("records");
        QTest::addColumn<int>("edge");
        QTest::addColumn<QStringList>("stops");
        QTest::newRow("within 10 m over 6 minutes")
            << QList<QPointF>{{0, 0}, {120, 5}, {240, 10}, {360, 3}} << -1 << QStringList{"0,1,2,3"};
        QTest::newRow("the same over 4 minutes")
            << QList<QPointF>{{0, 0}, {80, 5}, {160, 10}, {240, 3}} << -1 << QStringList{};
        // Distance is measured from the first record of the stay, not step by step. Record 3 is 60
        // m away and ends the first stop after 400 s, then anchors a second one with record 4, 5 m
        // away and 400 s later.
        QTest::newRow("60 m from the anchor ends the scan, 12 m from its predecessor")
            << QList<QPointF>{{0, 0}, {200, 40}, {400, 48}, {500, 60}, {900, 55}} << -1 << QStringList{"0,1,2", "3,4"};
        QTest::newRow("exactly the radius stays inside")
            << QList<QPointF>{{0, 0}, {200, 20}, {400, 30}} << 2 << QStringList{"0,1,2"};
        // Together with the next row this pins the default minimum stay at 300 s, inclusive.
        QTest::newRow("exactly the minimum counts") << QList<QPointF>{{0, 0}, {300, 5}} << -1 << QStringList{"0,1"};
        QTest::newRow("a microsecond less does not") << QList<QPointF>{{0, 0}, {299.999999, 5}} << -1 << QStringList{};
        // Record 0 has no neighbour within the radius, so the anchor moves on to record 1; from
        // there 95 m and 93 m are only 5 m and 3 m away.
        QTest::newRow("the next record already outside")
            << QList<QPointF>{{0, 0}, {300, 90}, {600, 95}, {900, 93}} << -1 << QStringList{"1,2,3"};
    }

    void stops()
    {
        QFETCH(QList<QPointF>, records);
        QFETCH(int, edge);
        QFETCH(QStringList, stops);
        Json features = Json::array();
        for (qsizetype i = 0; i < records.size(); ++i) {
            Json f = feature("", east(records.at(i).y()), {{"id", std::to_string(i)}});
            // Rounding matters because 299.999999 times a million may land just below the whole
            // number, and truncation would then lose a microsecond.
            const qint64 micros = qint64(std::llround(records.at(i).x() * 1e6));
            // QDateTime holds milliseconds, so the last three digits are appended by hand. For
            // 299.999999 s the first part ends in 04:59.999 and the suffix is "999Z".
            f["properties"]["record_time"] =
                (base.addMSecs(micros / 1000).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
                 + QStringLiteral("%1Z").arg(micros % 1000, 3, 10, QLatin1Char('0')))
                    .toStdString();
            features.push_back(f);
        }
        // With no edge the settings object stays empty and the default radius applies, which the
        // rows show to be at least 48 m and below 60 m.
        Json idle = Json::object();
        if (edge >= 0) {
            const AssetHistoryRecord first = AssetHistoryRecord::fromFeature(WireValue::of(features.at(0)));
            const AssetHistoryRecord last = AssetHistoryRecord::fromFeature(WireValue::of(features.at(edge)));
            // The radius comes from the model's own distance between the parsed records. A plain
            // 30 would differ slightly from what the model measures and would not hit the boundary
            // exactly.
            idle["radius_m"] = asset_history_cuts::distanceKm(first, last) * 1000;
        }
        const AssetHistory history = AssetHistory::fromJson(reply(features, {{"idle_settings", idle}}));
        QStringList found;
        for (const AssetHistoryStop& stop : history.stops()) {
            QStringList ids;
            for (const AssetHistoryRecord& r : stop.records())
                ids.append(*r.id);
            found.append(ids.join(u','));
        }
        QCOMPARE(found, stops);
    }

    // A stop's position is the plain mean of its records. Its address skips the first record,
    // which has none, and the blank one in the second, then takes the third one trimmed.
    void stopValues()
    {
        const QList<AssetHistoryRecord> records{
            record(0, {}, std::pair{-27.0, 153.0}), record(60, {{"address", " "}}, std::pair{-27.0002, 153.0004}),
            record(120, {{"formatted_address", " 2 Side Rd "}}, std::pair{-27.0001, 153.0002})};
        const AssetHistoryStop stop(records);
        QCOMPARE(stop.latitude(), (-27.0 - 27.0002 - 27.0001) / 3);
        QCOMPARE(stop.longitude(), (153.0 + 153.0004 + 153.0002) / 3);
        QCOMPARE(stop.address().value_or(QString()), QStringLiteral("2 Side Rd"));
    }

    void ignitionMetrics_data()
    {
        // An ignition trip of 900 s over about 2 km at a top speed of 60 km/h (bound: 30 km).
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("last");
        QTest::addColumn<double>("distance"); // negative: the GPS distance
        QTest::addColumn<double>("seconds");
        // The difference of 350 units gives 3.5 km, so one odometer unit is 10 m.
        QTest::newRow("odometer replaces GPS")
            << QByteArray(R"({"device_odo":200})") << QByteArray(R"({"device_odo":550})") << 3.5 << 900.0;
        // 3200 units are 32 km, while twice 60 km/h over a quarter of an hour plus 1 km allows 31
        // km, so the GPS distance stands.
        QTest::newRow("odometer beyond twice the top speed plus 1 km")
            << QByteArray(R"({"device_odo":0})") << QByteArray(R"({"device_odo":3200})") << -1.0 << 900.0;
        QTest::newRow("odometer of zero while moving is ignored")
            << QByteArray(R"({"device_odo":500})") << QByteArray(R"({"device_odo":500})") << -1.0 << 900.0;
        QTest::newRow("a falling odometer is ignored")
            << QByteArray(R"({"device_odo":500})") << QByteArray(R"({"device_odo":400})") << -1.0 << 900.0;
        QTest::newRow("run time of 600 s")
            << QByteArray(R"({"device_rh":1000})") << QByteArray(R"({"device_rh":1600})") << -1.0 << 600.0;
        // The difference is 902 s against a limit of 901 s, so the record times decide.
        QTest::newRow("run time beyond the duration plus 1 s")
            << QByteArray(R"({"device_rh":1000})") << QByteArray(R"({"device_rh":1902})") << -1.0 << 900.0;
        // The device clock runs from 09:59:00 to 10:14:30, which is 930 s and replaces the 900 s
        // between the record times.
        QTest::newRow("device times with zones set the duration")
            << QByteArray(R"({"record_time_device":"2024-05-01T09:59:00Z"})")
            << QByteArray(R"({"record_time_device":"2024-05-01T10:14:30+00:00"})") << -1.0 << 930.0;
        QTest::newRow("device times without zones leave the wall clock")
            << QByteArray(R"({"record_time_device":"2024-05-01T09:59:00"})")
            << QByteArray(R"({"record_time_device":"2024-05-01T10:14:30"})") << -1.0 << 900.0;
        // 20 km do not fit into 60 s at twice the top speed, but they do fit into 900 s, where 31
        // km are allowed. The odometer is therefore kept and the run time dropped.
        QTest::newRow("a run time the distance cannot fit in falls back")
            << QByteArray(R"({"device_rh":0,"device_odo":0})") << QByteArray(R"({"device_rh":60,"device_odo":2000})")
            << 20.0 << 900.0;
    }

    void ignitionMetrics()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, last);
        QFETCH(double, distance);
        QFETCH(double, seconds);
        Json firstProps = decodeJson(first);
        // The row supplies just the device fields; status and speed are merged in here. The middle
        // record sets the top speed of 60 that the odometer limits rest on.
        firstProps.update(Json{{"ignition_input_status", true}, {"speed", 30}});
        Json middle{{"ignition_input_status", true}, {"speed", 60}};
        Json lastProps = decodeJson(last);
        lastProps.update(Json{{"ignition_input_status", false}, {"speed", 0}});
        const AssetHistory history =
            AssetHistory::fromJson(reply({feature(at(0), east(0), firstProps), feature(at(450), east(1000), middle),
                                          feature(at(900), east(2000), lastProps)}));
        const AssetHistoryTrip* trip = nullptr;
        for (const AssetHistoryTrip& t : history.summaryTrips())
            if (t.type() == AssetHistoryTripType::ignition)
                trip = &t;
        // The pointer refers into the history's own list, so the history must outlive its use.
        QVERIFY(trip);
        QVERIFY(trip->closingRecord());
        double gps = 0;
        QList<AssetHistoryRecord> points = trip->records().toList();
        // The leg to the closing record counts towards the trip: without it the GPS sum would be
        // about 1 km instead of 2.
        points.append(*trip->closingRecord());
        for (qsizetype i = 1; i < points.size(); ++i)
            gps += asset_history_cuts::distanceKm(points.at(i - 1), points.at(i));
        QVERIFY(gps > 1.9 && gps < 2.1);
        QCOMPARE(trip->metrics().distanceKm, distance < 0 ? gps : distance);
        QCOMPARE(trip->metrics().durationUs, qint64(seconds * 1e6));
    }

    void zeroOdometerTakenWhenStill()
    {
        // No speed anywhere: an odometer difference of 0 is taken, giving a distance of 0.
        const AssetHistory history = AssetHistory::fromJson(
            reply({feature(at(0), east(0), {{"ignition_input_status", true}, {"device_odo", 10}}),
                   feature(at(600), east(500), {{"ignition_input_status", false}, {"device_odo", 10}})}));
        QCOMPARE(history.summaryTrips().size(), 1);
        // The positions are 500 m apart, so a zero can only come from the odometer. In
        // ignitionMetrics the same zero difference is rejected because a speed was recorded.
        QCOMPARE(history.summaryTrips().first().metrics().distanceKm, 0.0);
    }

    void metricsOnFirstUse()
    {
        // The order of steps matters: the copy is taken and the flag checked before the first
        // metrics() call, since that call fills the shared result.
        const AssetHistory history = AssetHistory::fromJson(reply(runOf(QStringLiteral("BBB-"))));
        const AssetHistoryTrip copy = history.trips().first();
        QVERIFY(!history.trips().first().metricsComputed());
        const double distance = copy.metrics().distanceKm;
        QVERIFY(history.trips().first().metricsComputed()); // computed once, shared by every copy
        QCOMPARE(&history.trips().first().metrics(), &copy.metrics());
        QVERIFY(distance > 0.99 && distance < 1.01);
        // The trip spans records 0 to 2, so 120 s and about 1 km; the off record at 180 s adds
        // nothing.
        QCOMPARE(copy.metrics().durationUs, qint64(120) * 1'000'000);
    }

    void tripForWindow()
    {
        const AssetHistory history = AssetHistory::fromJson(reply(runOf(QStringLiteral("xx-BB"))));
        // A window whose end lies before its start gives no trip, and neither does the next one,
        // which falls between the records at 0 s and 60 s.
        QVERIFY(!history.tripForWindow(base.addSecs(60), base));
        QVERIFY(!history.tripForWindow(base.addSecs(1), base.addSecs(59)));
        // Both ends are inclusive: the records at exactly 0 s and 60 s are taken.
        const std::optional<AssetHistoryTrip> unpositioned = history.tripForWindow(base, base.addSecs(60));
        QVERIFY(unpositioned);
        QCOMPARE(tripIds({*unpositioned}), QStringList{"0,1"});
        QCOMPARE(unpositioned->metrics().distanceKm, 0.0);
        QVERIFY(!unpositioned->maxSpeed()); // no record has a speed: none, not 0
        QCOMPARE(unpositioned->startTime(), historyTime(base));
        const std::optional<AssetHistoryTrip> ignition =
            history.tripForWindow(base.addSecs(100), base.addSecs(250), AssetHistoryTripType::ignition);
        // Record 2 has ignition and movement off and is still included, as a window selects by
        // time and not by status. The requested type is just carried over to the trip.
        QCOMPARE(tripIds({*ignition}), QStringList{"2,3,4"});
        QCOMPARE(ignition->type(), AssetHistoryTripType::ignition);
        QCOMPARE(ignition->endTime(), historyTime(base.addSecs(250))); // the window fixes the bounds
    }

    void cutsReadTheHistorysOwnRecords()
    {
        // Two trips, a record without a position and a stay of six minutes at one place.
        Json features = runOf(QStringLiteral("BBxB-"));
        // Seven records 60 s apart, at the same place as the off record at 240 s, so the stay
        // begins with that one.
        for (int i = 0; i < 7; ++i)
            features.push_back(feature(at(300 + 60.0 * i), east(2000), {{"id", "s" + std::to_string(i)}}));
        // Both ways of parsing, from a JSON value and from bytes, must give the same structure.
        for (const AssetHistory& history : {AssetHistory::fromJson(reply(features)),
                                            AssetHistory::fromBytes(encodeJson(reply(features)))}) {
            const QList<AssetHistoryRecord>& all = history.records();
            // Each record a cut reads is one of the history's own, at the place it names.
            const auto inPlace = [&all](const AssetHistoryRecordSpan& span) {
                // Comparing addresses rather than values shows that a span refers into the
                // history's list: a copied record would be equal but live elsewhere. The index
                // mapping is needed because a span can skip records, as in "0,1,3".
                for (qsizetype k = 0; k < span.size(); ++k)
                    if (&span.at(k) != all.constData() + span.arrayIndex(k))
                        return false;
                // An empty span would pass the loop without comparing anything, so it is refused.
                return !span.isEmpty();
            };
            QCOMPARE(history.positionedRecords().size(), all.size() - 1);
            QVERIFY(inPlace(history.positionedRecords()));
            QCOMPARE(tripIds(history.trips()), (QStringList{"0,1,3"}));
            QVERIFY(!history.summaryTrips().isEmpty() && !history.stops().isEmpty());
            for (const QList<AssetHistoryTrip>* trips : {&history.trips(), &history.summaryTrips()})
                for (const AssetHistoryTrip& trip : *trips)
                    QVERIFY(inPlace(trip.records()));
            for (const AssetHistoryStop& stop : history.stops())
                QVERIFY(inPlace(stop.records()));
            const std::optional<AssetHistoryTrip> window = history.tripForWindow(base.addSecs(60), base.addSecs(360));
            QVERIFY(window && inPlace(window->records()));
            // Records at 60, 120, 180, 240, 300 and 360 s, including the one at 120 s that has no
            // position.
            QCOMPARE(window->records().size(), 6);
            QVERIFY(inPlace(history.stops().first().records().mid(1)));
        }
    }

    // The record with speed 70 and the closing one with 80 have no position. The result of 80
    // shows that neither a missing position nor being the closing record keeps a speed out.
    void maxSpeedCountsEveryRecord()
    {
        const AssetHistoryTrip trip({record(0, {{"speed", 10}}, std::pair{-27.0, 153.0}), record(60, {{"speed", 70}})},
                                    record(120, {{"speed", 80}}), AssetHistoryTripType::ignition);
        QCOMPARE(trip.maxSpeed().value_or(0), 80.0);
    }
};

// The class is visible in this .cpp alone, so a test runner obtains it through this function as a
// plain QObject and owns the result.
std::unique_ptr<QObject> makeAssetHistoryTripsTest()
{
    return std::make_unique<AssetHistoryTripsTest>();
}

} // namespace vantorel

#include "test_asset_history_trips.moc"
