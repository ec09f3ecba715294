/*
 * Checks how LiveGaugeState turns asset records, CAN messages and back-filled history into gauges,
 * and how SliceBudget cuts a long merge into short slices. The tests build small JSON payloads
 * with the helpers below, merge them in a chosen order, then look at one gauge with find(), at the
 * stored gauges with available(), or at what a screen would show with visible(). Times are offsets
 * from one fixed instant, which is also passed in as the current time, so the wall clock plays no
 * part.
 */
#include "gauges_tests.h"

#include "live_map/gauges/gauge_can_history.h"
#include "live_map/gauges/live_gauge_state.h"

#include <QDateTime>
#include <QTest>

namespace vantorel {

namespace {

// The reference instant. Offsets are in milliseconds, so now - 55'000 is a record made 55 seconds
// earlier.
const qint64 now = QDateTime::fromString(QStringLiteral("2026-03-04T10:00:00Z"), Qt::ISODate).toMSecsSinceEpoch();

std::string iso(qint64 ms)
{
    // The text keeps its milliseconds and its UTC mark, so a time such as now + 900 comes back
    // unchanged when it is compared with canReceivedAt().
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

// One CAN record under its id, with one field per entry of `fields`.
Json canPayload(qint64 recordMs, const Json& fields, const char* id = "1")
{
    // The receive time lies half a second after the record time, so a mix-up of the two shows
    // wherever either is compared.
    return Json{{id,
                 {{"record_time", iso(recordMs)},
                  {"receive_time", iso(recordMs + 500)},
                  {"can_data_decoded", {{"fields", fields}}}}}};
}

Json canField(const Json& value, const char* measure = "")
{
    return Json{{"value", value}, {"measure", measure}};
}

Json assetWith(const Json& location, const Json& extra = Json::object())
{
    // Works on a copy and sets the location last, so it wins over a location already in `extra`.
    Json asset = extra;
    asset["location"] = location;
    return asset;
}

QStringList keysOf(const QList<GaugeValue>& values)
{
    // The order of the list is kept, so a comparison with the expected keys checks the sorting as
    // well as the content.
    QStringList keys;
    for (const GaugeValue& value : values)
        keys.append(value.key);
    return keys;
}

// An asset whose ignition is on, observed at the reference time, so ignition-only gauges show.
void ignitionOn(LiveGaugeState& state)
{
    state.mergeAssetMap(
        assetWith({{"record_time", iso(now)}, {"ignition_input_status", true}, {"movement_trip_status", true}}));
}

} // namespace

// Qt Test calls each private slot as a test; a slot ending in _data fills the rows that the slot
// of the same name then runs through. The class is declared in this source file, which is why the
// moc output is included at the end.
class LiveGaugeStateTest : public QObject
{
    Q_OBJECT

private slots:
    // Engine Speed and Engine RPM name the same gauge, stored as Engine RPM. The later record time
    // wins, whatever the order of arrival: 900 arrives second but was recorded 4 seconds before
    // 1500, so it is dropped.
    void olderCanReadingLoses()
    {
        LiveGaugeState state;
        state.mergeCanPayload(canPayload(now - 55'000, {{"Engine Speed", canField(1500, "rpm")}}));
        state.mergeCanPayload(canPayload(now - 59'000, {{"Engine RPM", canField(900, "rpm")}}));
        const GaugeValue* rpm = state.find(QStringLiteral("Engine RPM"));
        QVERIFY(rpm);
        QCOMPARE(rpm->number(), 1500.0);
        QCOMPARE(rpm->recordTimeMs, now - 55'000);
        // The newer report is the one a back-fill ends on as well.
        state.mergeCanHistory({canPayload(now - 58'000, {{"Engine RPM", canField(700, "rpm")}})});
        QCOMPARE(state.find(QStringLiteral("Engine RPM"))->number(), 1500.0);
        // One gauge, so the second name did not open another entry beside the first.
        QCOMPARE(state.available().size(), 1);
    }

    // Walks one gauge through four readings, each newer than the last. A zero before any other
    // value is not a measurement yet and leaves a reason; 1500 makes the gauge usable; the text
    // n/a cannot be read, so 1500 stays and is marked held; the last zero is taken as a real
    // value.
    void unusableReadingHoldsTheLastGoodOne()
    {
        LiveGaugeState state;
        state.mergeCanPayload(canPayload(now - 30'000, {{"Engine RPM", canField(0, "rpm")}}));
        QCOMPARE(state.find(QStringLiteral("Engine RPM"))->reason, QStringLiteral("Only zero received so far"));
        state.mergeCanPayload(canPayload(now - 20'000, {{"Engine RPM", canField(1500, "rpm")}}));
        state.mergeCanPayload(canPayload(now - 10'000, {{"Engine RPM", canField("n/a", "rpm")}}));
        const GaugeValue* rpm = state.find(QStringLiteral("Engine RPM"));
        QVERIFY(rpm->held);
        QCOMPARE(rpm->number(), 1500.0);
        // The failed reading leaves no reason behind, because the gauge still has a number to
        // show.
        QVERIFY(!rpm->reason);
        state.mergeCanPayload(canPayload(now - 5'000, {{"Engine RPM", canField(0, "rpm")}}));
        QVERIFY(state.find(QStringLiteral("Engine RPM"))->isUsable()); // a zero counts once RPM was seen
        QCOMPARE(state.find(QStringLiteral("Engine RPM"))->number(), 0.0);
    }

    // One payload may mix good and bad records, and a bad one must not cost the others their
    // readings. Fields that are empty or not an object give no gauge, and a record that is plain
    // text is passed over.
    void canFieldsAndBrokenRecords()
    {
        LiveGaugeState state;
        // No measure is sent for Brake Pedal, so the % checked below comes from the gauge's own
        // definition.
        Json payload = canPayload(now - 1'000,
                                  {{"Brake Pedal", {{"value", 12}, {"is_fault", true}, {"raw", 3}}},
                                   {"Empty", Json::object()},
                                   {"Not a map", 5}});
        payload["2"] = {{"record_time", iso(now)}, {"receive_time", iso(now + 900)}, {"can_data_decoded", "{not json"}};
        // The decoded data may also come as JSON text, which is parsed first. This record has no
        // receive_time and still yields its gauge.
        payload["3"] = {{"record_time", iso(now)},
                        {"can_data_decoded", R"({"fields": {"Boost Pressure": {"value": 120}}})"}};
        payload["4"] = "not a record";
        state.mergeCanPayload(payload);
        QCOMPARE(keysOf(state.available()), (QStringList{"Brake Pedal", "Boost Pressure"}));
        QVERIFY(state.find(QStringLiteral("Brake Pedal"))->fault);
        QCOMPARE(state.find(QStringLiteral("Brake Pedal"))->unit, QStringLiteral("%"));
        QCOMPARE(state.find(QStringLiteral("Boost Pressure"))->number(), 120.0);
        // The unreadable record still counts as received.
        QCOMPARE(state.canReceivedAt(), now + 900);
        // Both times are the latest over the records: received is now - 500 in record 1 and now +
        // 900 in record 2, recorded is now - 1'000 in record 1 and now in records 2 and 3.
        QCOMPARE(state.canRecordedAt(), now);
    }

    // Counter names come with underscores, which become spaces, and a number may share its text
    // with the unit: "1234.5 h" splits into 1234.5 and h.
    void countersAndCanReadings()
    {
        LiveGaugeState state;
        state.mergeAssetMap(
            Json{{"canbus_counters", {{"Engine_Hours", "1234.5 h"}, {"Engine_Total_Hours", 0}, {"Odd", "many"}}}});
        const GaugeValue* hours = state.find(QStringLiteral("Engine Hours"));
        QVERIFY(hours);
        QCOMPARE(hours->number(), 1234.5);
        QCOMPARE(hours->unit, QStringLiteral("h"));
        QCOMPARE(hours->source, GaugeSource::counter);
        // Text without a number still makes a gauge, one that states why it is empty.
        QCOMPARE(state.find(QStringLiteral("Odd"))->reason, QStringLiteral("No measurement received"));
        // A zero counter of a key that ignores zeros is a no-data code.
        QCOMPARE(state.find(QStringLiteral("Engine Total Hours"))->reason,
                 QStringLiteral("Device reported a no-data code"));

        // Once the CAN bus has reported the same hours, the counter no longer replaces them: 1300
        // stays although 1400 arrives later.
        state.mergeCanPayload(canPayload(now, {{"Engine Hours", canField(1300, "h")}}));
        state.mergeAssetMap(Json{{"canbus_counters", {{"Engine_Hours", "1400 h"}}}});
        QCOMPARE(state.find(QStringLiteral("Engine Hours"))->source, GaugeSource::can);
        QCOMPARE(state.find(QStringLiteral("Engine Hours"))->number(), 1300.0);
    }

    // Each value is the JSON text of the field. The size of the number decides its scale: 12850 is
    // taken as millivolts and divided by 1000, while 95 is kept as volts. A number inside a string
    // is treated alike, so "13100" gives 13.1.
    void trackerFields_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<double>("volts"); // -1: no number
        QTest::newRow("millivolts") << QByteArray("12850") << 12.85;
        QTest::newRow("volts") << QByteArray("95") << 95.0;
        QTest::newRow("millivolts as text") << QByteArray(R"("13100")") << 13.1;
        QTest::newRow("not a number") << QByteArray(R"("low")") << -1.0;
    }
    void trackerFields()
    {
        QFETCH(QByteArray, value);
        QFETCH(double, volts);
        LiveGaugeState state;
        state.mergeAssetMap(assetWith({{"external_voltage", Json::parse(value.toStdString())},
                                       {"record_time", iso(now)},
                                       {"receive_time", iso(now + 2'000)}}));
        const GaugeValue* voltage = state.find(QStringLiteral("__telematics__external_voltage"));
        QVERIFY(voltage);
        QCOMPARE(voltage->label, QStringLiteral("External Voltage"));
        QCOMPARE(voltage->unit, QStringLiteral("V"));
        // Unreadable text leaves a gauge with no number, which becomes -1 here to match its row.
        QCOMPARE(voltage->number().value_or(-1), volts);
        QCOMPARE(voltage->recordTimeMs, now);
        QCOMPARE(state.trackerReceivedAt(), now + 2'000);
    }

    // Meters and sensors are set up in the asset record, while the analogue readings sit in its
    // location. The sensor names input 2 for its temperature, so 21.5 becomes the fridge
    // temperature and input 2 is not listed as a raw reading too. Its second input, 7, has no
    // reading and gives no humidity. The zero hour meter and the empty input 3 give no gauge.
    void metersAndSensor()
    {
        LiveGaugeState state;
        state.mergeAssetMap(assetWith(
            {{"analogue_input_1", 4.5}, {"analogue_input_2", 21.5}, {"analogue_input_3", ""}},
            {{"hour_meter",
              {{"hour_meter_1", 0},
               {"hour_meter_2", 88},
               {"hour_meter_2_name", "4"},
               {"hour_meter_3", 5},
               {"hour_meter_3_name", 99}}},
             {"odometer", {{"odometer_1", "1200.5"}}},
             {"analogue_inputs", {{"sensor_1_name", "Fridge"}, {"sensor_1_input_1", "2"}, {"sensor_1_input_2", 7}}}}));
        QCOMPARE(keysOf(state.available()),
                 (QStringList{"__meter_odo__1", "__meter_hours__2", "__meter_hours__3", "__sensor1__temp",
                              "__analogue_raw__1"}));
        // The meter's name entry chooses the label: "4" gives Engine hours, while 99 on the third
        // meter gives Input 2 hours. The odometer has no such entry and is labelled Ignition
        // odometer.
        QCOMPARE(state.find(QStringLiteral("__meter_hours__2"))->label, QStringLiteral("Engine hours"));
        QCOMPARE(state.find(QStringLiteral("__meter_hours__3"))->label, QStringLiteral("Input 2 hours"));
        QCOMPARE(state.find(QStringLiteral("__meter_odo__1"))->label, QStringLiteral("Ignition odometer"));
        QCOMPARE(state.find(QStringLiteral("__meter_odo__1"))->number(), 1200.5);
        QCOMPARE(state.find(QStringLiteral("__sensor1__temp"))->label, QStringLiteral("Fridge temp"));
        QCOMPARE(state.find(QStringLiteral("__sensor1__temp"))->number(), 21.5);
        QCOMPARE(state.find(QStringLiteral("__analogue_raw__1"))->definition.icon, QStringLiteral("fa-wave-square"));
    }

    // The flags and readings are an hour old. That is too old to tell whether the ignition is on,
    // yet the asset still counts as parked.
    void parkedAssetDropsSpeedAndUnknownCan()
    {
        LiveGaugeState state;
        state.mergeAssetMap(assetWith({{"record_time", iso(now - 3'600'000)},
                                       {"speed", 0},
                                       {"ignition_input_status", "0"},
                                       {"movement_trip_status", false}}));
        state.mergeCanPayload(canPayload(now - 3'600'000,
                                         {{"Vehicle Speed", canField(0, "km/h")},
                                          {"Door Sensor", canField(1)},
                                          {"Pump Fault", {{"value", 1}, {"is_fault", true}}},
                                          {"Ambient Temperature", canField(12, "°C")}}));
        QVERIFY(state.activityAt(now).parked);
        QCOMPARE(state.activityAt(now).ignition, std::nullopt); // an hour old
        // While parked, the list leaves out the speed and the unknown signal Door Sensor. Pump
        // Fault stays because it is flagged as a fault.
        QCOMPARE(keysOf(state.visible({}, now)), (QStringList{"Ambient Temperature", "Pump Fault"}));
        // The first list holds the pins and the second the hidden keys. A pin brings Door Sensor
        // back and puts it first.
        const GaugeLayout pinned{{{QStringLiteral("Door Sensor")}}, {}};
        QCOMPARE(keysOf(state.visible(pinned, now)), (QStringList{"Door Sensor", "Ambient Temperature", "Pump Fault"}));
        // A flag observed after the reference time (a replay before it) does not park.
        QVERIFY(!state.activityAt(now - 3'700'000).parked);
    }

    // The limit lies between 9 and 11 minutes. A negative age puts the observation after the
    // reference time, which does not count either.
    void ignitionGoesStale_data()
    {
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<bool>("shown");
        QTest::newRow("9 minutes") << qint64(9 * 60'000) << true;
        QTest::newRow("11 minutes") << qint64(11 * 60'000) << false;
        QTest::newRow("in the future") << qint64(-60'000) << false;
    }
    // Engine Load shows only while the ignition is known to be on. Its own reading is a second old
    // in each row, so the age of the ignition flag alone decides the result.
    void ignitionGoesStale()
    {
        QFETCH(qint64, ageMs);
        QFETCH(bool, shown);
        LiveGaugeState state;
        state.mergeAssetMap(assetWith({{"record_time", iso(now - ageMs)}, {"ignition_input_status", 1}}));
        state.mergeCanPayload(canPayload(now - 1'000, {{"Engine Load", canField(40, "%")}}));
        QCOMPARE(state.visible({}, now).size(), shown ? 1 : 0);
    }

    void observationTimesDecideFreshness()
    {
        LiveGaugeState state;
        // A flag may have been observed at another time than its record: here the ignition was
        // seen a minute ago although the record is an hour old.
        const GaugeObservationTimes times{{QStringLiteral("ignition_input_status"), now - 60'000}};
        state.mergeAssetMap(assetWith({{"record_time", iso(now - 3'600'000)},
                                       {"ignition_input_status", true},
                                       {"movement_trip_status", false}}),
                            &times);
        QCOMPARE(state.activityAt(now).ignition, true);
        // An older location changes nothing; an empty one with observation times clears it all.
        state.mergeAssetMap(assetWith({{"record_time", iso(now - 7'200'000)}, {"ignition_input_status", false}}),
                            &times);
        // The record of two hours ago says false, so true shows that it was not merged, even
        // though it came with the same fresh observation time.
        QCOMPARE(state.activityAt(now).ignition, true);
        state.mergeAssetMap(assetWith(Json::object()), &times);
        QCOMPARE(state.activityAt(now).ignition, std::nullopt);
    }

    // The tracker's voltage is left out while the ECU's is recent. At the reference time the ECU
    // reading is 30 seconds old and stands alone; 30 seconds later it is a minute old and the
    // tracker's voltage appears as well. Control Module Voltage is stored as Battery Voltage
    // (ECU).
    void trackerVoltageGivesWayToEcu()
    {
        LiveGaugeState state;
        state.mergeAssetMap(assetWith({{"record_time", iso(now - 5'000)}, {"external_voltage", 12600}}));
        state.mergeCanPayload(canPayload(now - 30'000, {{"Control Module Voltage", canField(12.7, "V")}}));
        QCOMPARE(keysOf(state.visible({}, now)), QStringList{"Battery Voltage (ECU)"});
        QCOMPARE(keysOf(state.visible({}, now + 30'000)),
                 (QStringList{"Battery Voltage (ECU)", "__telematics__external_voltage"}));
        // A pin overrides this rule, even while the ECU reading is recent.
        const GaugeLayout pinned{{{QStringLiteral("__telematics__external_voltage")}}, {}};
        QCOMPARE(keysOf(state.visible(pinned, now)),
                 (QStringList{"__telematics__external_voltage", "Battery Voltage (ECU)"}));
    }

    // A zero Number Of DTC and the VIN are not shown unless pinned, and pins appear in the order
    // of the layout. A key that is both pinned and hidden stays hidden.
    void zerosAndHiddenKeys()
    {
        LiveGaugeState state;
        state.mergeCanPayload(canPayload(
            now,
            {{"Number Of DTC", canField(0)}, {"VIN", canField("WDB123")}, {"Ambient Temperature", canField(3, "°C")}}));
        QCOMPARE(keysOf(state.visible({}, now)), QStringList{"Ambient Temperature"});
        const GaugeLayout pinned{{{QStringLiteral("VIN")}, {QStringLiteral("Number Of DTC")}}, {}};
        QCOMPARE(keysOf(state.visible(pinned, now)), (QStringList{"VIN", "Number Of DTC", "Ambient Temperature"}));
        const GaugeLayout pinnedAndHidden{{{QStringLiteral("VIN")}},
                                          {QStringLiteral("VIN"), QStringLiteral("Ambient Temperature")}};
        QVERIFY(state.visible(pinnedAndHidden, now).isEmpty());
    }

    void sortOrder()
    {
        LiveGaugeState state;
        // With the ignition unknown, the ignition-only gauges among these would be left out and
        // could not be ordered.
        ignitionOn(state);
        state.mergeCanPayload(canPayload(now,
                                         {{"Custom B", canField(1)},
                                          {"OBD Engine load", canField(30)},
                                          {"Boost Pressure", canField(100, "kPa")},
                                          {"Custom A", canField("n/a")},
                                          {"Engine RPM", canField(900, "rpm")},
                                          {"Fuel Level", canField(0, "%")},
                                          {"Vehicle Odometer", canField(50000, "km")},
                                          {"Vehicle Speed", canField(40, "km/h")}}));
        // Unusable: "Custom A" (no measurement) and "Fuel Level" (a zero no-data code).
        QCOMPARE(keysOf(state.visible({}, now)),
                 (QStringList{"Engine RPM", "Vehicle Speed", "Boost Pressure", "Vehicle Odometer", "OBD Engine load",
                              "Custom B", "Fuel Level", "Custom A"}));
        // Pins come first in layout order, even Custom A, which has no measurement. The others
        // keep the order they had among themselves.
        const GaugeLayout pinned{{{QStringLiteral("Custom A")}, {QStringLiteral("Vehicle Odometer")}}, {}};
        QCOMPARE(keysOf(state.visible(pinned, now)),
                 (QStringList{"Custom A", "Vehicle Odometer", "Engine RPM", "Vehicle Speed", "Boost Pressure",
                              "OBD Engine load", "Custom B", "Fuel Level"}));
    }

    void tiedReadingsKeepTheirPlaces()
    {
        // Readings alike in every sort rule (usable tiles without a table entry) must not swap places
        // between redraws, however often their values change.
        LiveGaugeState state;
        QStringList expected;
        Json fields = Json::object();
        for (int i = 0; i < 60; ++i) {
            // 37 and 60 share no factor, so the 60 steps give each name from 0 to 59 once, in
            // scattered order: 0, 37, 14, 51 and so on.
            const std::string name = "Signal " + std::to_string((i * 37) % 60);
            fields[name] = canField(i + 1);
        }
        state.mergeCanPayload(canPayload(now - 100'000, fields));
        // The order of the stored list is the reference: visible() has to repeat it for readings
        // that tie.
        expected = keysOf(state.available());
        QCOMPARE(expected.size(), 60);
        for (int round = 0; round < 200; ++round) {
            Json update = Json::object();
            // The stride runs from 1 to 7, so some rounds update all 60 signals and others just 9.
            // The values stay between 1 and 97, never zero, so no reading turns unusable and moves
            // for that reason.
            for (int i = 0; i < 60; i += 1 + round % 7)
                update["Signal " + std::to_string(i)] = canField((round * 13 + i) % 97 + 1);
            state.mergeCanPayload(canPayload(now - 100'000 + round * 100, update));
            QCOMPARE(keysOf(state.visible({}, now)), expected);
        }
    }

    void historyBackFill()
    {
        LiveGaugeState state;
        state.mergeCanPayload(canPayload(now, {{"Engine Load", canField(77, "%")}}));
        state.mergeCanPayload(canPayload(now - 500'000, {{"Boost Pressure", canField("n/a", "kPa")}}));
        // The records are not in time order. The one 100 seconds old comes first, yet its 210 must
        // win over the 190 of the last record, so record times decide and not positions. Record c
        // has a time that cannot be read, and its value 1 is not used.
        const QList<Json> history{
            canPayload(now - 100'000, {{"Boost Pressure", canField(210, "kPa")}, {"Engine Load", canField(20)}}, "a"),
            canPayload(now - 300'000, {{"Boost Pressure", canField(180, "kPa")}}, "b"),
            Json{{"c",
                  {{"record_time", "never"}, {"can_data_decoded", {{"fields", {{"Boost Pressure", canField(1)}}}}}}}},
            canPayload(now - 200'000, {{"Boost Pressure", canField(190, "kPa")}, {"Engine Load", canField(10)}}, "d"),
        };
        state.mergeCanHistory(history);
        QCOMPARE(state.find(QStringLiteral("Boost Pressure"))->number(), 210.0);
        QCOMPARE(state.find(QStringLiteral("Boost Pressure"))->recordTimeMs, now - 100'000);
        QCOMPARE(state.find(QStringLiteral("Engine Load"))->number(), 77.0);
        // The unusable live reading is older than 210, so 210 is a normal reading and not one held
        // over a failed one.
        QVERIFY(!state.find(QStringLiteral("Boost Pressure"))->held);
    }

    // A back-fill is merged a record at a time in slices of at most 4 ms: a slice stops before
    // the record that would take it over, not after, with room kept for a record slower than
    // any before it.
    void historySlicesKeepTheirBudget_data()
    {
        // stepsUs lists how long each step takes in microseconds, slices how many steps each slice
        // is expected to hold.
        QTest::addColumn<QList<qint64>>("stepsUs");
        QTest::addColumn<QList<int>>("slices");
        // After three steps 3 ms are used. A fourth would end at exactly 4 ms with no room for a
        // slower one, so 8 steps split into 3, 3 and 2.
        QTest::newRow("steps of a quarter of the budget") << QList<qint64>(8, 1000) << QList<int>{3, 3, 2};
        // A fourth step would end at 3.6 ms, within the budget, but with less room than is kept,
        // so the slice stops at 2.7 ms.
        QTest::newRow("steps that do not divide it stop short") << QList<qint64>(10, 900) << QList<int>{3, 3, 3, 1};
        // 350 steps of 10 µs make 3.5 ms, so about half a millisecond is left as room even when
        // the steps are tiny.
        QTest::newRow("tiny steps") << QList<qint64>(1000, 10) << QList<int>{350, 350, 300};
        // The long one runs alone; the slices after it learn again within two.
        QTest::newRow("a step longer than the budget")
            << (QList<qint64>{6000} + QList<qint64>(9, 500)) << QList<int>{1, 1, 7, 1};
        QTest::newRow("one step") << QList<qint64>{3000} << QList<int>{1};
        // Planned only at the longest step seen, the fourth would end a slice at 4.097 ms.
        QTest::newRow("a step a little slower than any before")
            << QList<qint64>{999, 999, 999, 1100, 999} << QList<int>{3, 2};
    }

    // Runs on a simulated clock that moves when a step is taken, so the split depends on the row
    // alone and not on the speed of the machine.
    void historySlicesKeepTheirBudget()
    {
        QFETCH(QList<qint64>, stepsUs);
        QFETCH(QList<int>, slices);
        constexpr qint64 budgetNs = 4'000'000;
        qint64 nowNs = 0;
        SliceBudget budget(budgetNs, [&nowNs] { return nowNs; });
        QList<int> seen{0};
        qint64 sliceStart = 0;
        for (const qint64 step : std::as_const(stepsUs)) {
            // The order matters: fits() is asked before a step, the clock then moves, and
            // stepDone() lets the budget learn the step's length. After startSlice() the step is
            // taken without asking, so a step longer than the whole budget still gets done.
            if (!budget.fits()) {
                // A step cannot be divided, so a slice of one step may exceed the budget; a slice
                // of several may not.
                QVERIFY2(seen.last() == 1 || nowNs - sliceStart <= budgetNs, "a slice of several steps overran");
                seen.append(0);
                budget.startSlice();
                sliceStart = nowNs;
            }
            nowNs += step * 1000;
            budget.stepDone();
            ++seen.last();
        }
        QCOMPARE(seen, slices);
    }
};

std::unique_ptr<QObject> makeLiveGaugeStateTest()
{
    return std::make_unique<LiveGaugeStateTest>();
}

} // namespace vantorel

#include "test_live_gauge_state.moc"
