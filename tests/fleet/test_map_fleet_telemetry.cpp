/*
 * Checks how an asset's JSON record turns into fuel, voltage, battery, signal and GPS readings,
 * and that the result is kept per record. The rows pass through linesOf, which flattens the
 * readings to text, so a single list comparison covers which readings exist, their order, wording,
 * number and warning. Number formatting is tested by itself. The last case watches a read counter
 * to tell a fresh reading from a reused one.
 */
#include "fleet_fixtures.h"
#include "fleet_tests.h"

#include "live_map/fleet/map_fleet_telemetry.h"

#include <QTest>

namespace vantorel {

namespace {

using testing::fleetAsset;

// One line per reading: key, text, description, unit, number and a warning mark.
QStringList linesOf(const FleetTelemetry& telemetry)
{
    QStringList lines;
    for (const FleetTelemetryReading& r : telemetry.readings()) {
        // "none" keeps a missing number apart from a real 0.
        const QString number = r.number ? QString::number(*r.number) : QStringLiteral("none");
        // Passing the strings in one arg() call replaces all the markers in a single pass, so a
        // percent sign inside a value such as "40%" cannot be taken for a marker. The warning
        // brings its own separator, so lines without one end at the number.
        lines.append(QStringLiteral("%1 | %2 | %3 | %4 | %5%6")
                         .arg(r.key, r.text, r.description, r.unit, number,
                              r.warning ? QStringLiteral(" | warning") : QString()));
    }
    return lines;
}

class FleetTelemetryTest : public QObject
{
    Q_OBJECT

private slots:
    void readings_data()
    {
        QTest::addColumn<QByteArray>("asset");
        QTest::addColumn<QStringList>("lines");
        // Large values are taken as millivolts: 12600 / 1000 = 12.6. The battery follows suit
        // below, where 3950 becomes 3.95.
        QTest::newRow("millivolts become volts")
            << QByteArray(R"({"location": {"external_voltage": 12600}})")
            << QStringList{"voltage | 12.6 V | External voltage: 12.6 V |  | 12.6"};
        // 100 is still taken as volts, so the switch to millivolts lies above it.
        QTest::newRow("100 stays volts") << QByteArray(R"({"location": {"external_voltage": 100}})")
                                         << QStringList{"voltage | 100 V | External voltage: 100 V |  | 100"};
        QTest::newRow("a negative voltage is absent")
            << QByteArray(R"({"location": {"external_voltage": -1}})") << QStringList{};
        // Numbers in text are accepted with spaces around them. Only the text is rounded, to one
        // decimal for this voltage; the number keeps 13.25.
        QTest::newRow("a voltage as text") << QByteArray(R"({"location": {"external_voltage": " 13.25 "}})")
                                           << QStringList{"voltage | 13.3 V | External voltage: 13.3 V |  | 13.25"};
        // An external voltage of 0 is a reading in its own right, not a missing one. It also
        // changes the battery's description and puts a warning on it.
        QTest::newRow("external power disconnected")
            << QByteArray(R"({"location": {"external_voltage": 0, "battery_voltage": 3950}})")
            << QStringList{"voltage | 0 V | External power disconnected: 0 V |  | 0 | warning",
                           "battery | 3.95 V | Running on backup battery: 3.95 V |  | 3.95 | warning"};
        // With this code a zero external voltage gives no reading, and the battery keeps its
        // ordinary description without a warning.
        QTest::newRow("mobility code 3") << QByteArray(
            R"({"mobility": 3, "location": {"external_voltage": 0, "battery_voltage": 4.1}})")
                                         << QStringList{"battery | 4.1 V | Internal battery voltage: 4.1 V |  | 4.1"};
        QTest::newRow("mobility code 3 as text")
            << QByteArray(R"({"mobility": "3", "location": {"external_voltage": 0}})") << QStringList{};
        // The code must be the integer 3 or the text "3". A JSON 3.0 is a floating-point value and
        // does not match, so the zero voltage is reported again.
        QTest::newRow("mobility 3.0 is another code")
            << QByteArray(R"({"mobility": 3.0, "location": {"external_voltage": 0}})")
            << QStringList{"voltage | 0 V | External power disconnected: 0 V |  | 0 | warning"};
        // Unlike the external voltage, a battery at 0 counts as absent.
        QTest::newRow("a battery of 0") << QByteArray(R"({"location": {"battery_voltage": 0}})") << QStringList{};
        QTest::newRow("signal 0") << QByteArray(R"({"location": {"cellular_quality": 0}})")
                                  << QStringList{"signal | 0% | Cellular signal: 0% |  | 0 | warning"};
        QTest::newRow("signal 100") << QByteArray(R"({"location": {"cellular_quality": 100}})")
                                    << QStringList{"signal | 100% | Cellular signal: 100% |  | 100"};
        // Both ends of 0 to 100 are valid; a value outside is dropped, not clamped to 100.
        QTest::newRow("signal 101") << QByteArray(R"({"location": {"cellular_quality": 101}})") << QStringList{};
        // A count of 7.5 is rejected without losing the whole reading: the fix alone still
        // supplies the text, and no number is set.
        QTest::newRow("fractional satellites") << QByteArray(R"({"location": {"satellites": 7.5, "fix_status": "3"}})")
                                               << QStringList{"gps | 3D fix | GPS signal: 3D fix |  | none"};
        // With both values present the short text shows only the count, while the description adds
        // the fix.
        QTest::newRow("satellites and a fix") << QByteArray(R"({"location": {"satellites": 9, "fix_status": 2}})")
                                              << QStringList{"gps | 9 sats | GPS signal: 9 satellites · 2D fix |  | 9"};
        QTest::newRow("no satellites") << QByteArray(R"({"location": {"satellites": "0"}})")
                                       << QStringList{"gps | 0 sats | GPS signal: 0 satellites |  | 0 | warning"};
        QTest::newRow("no fix") << QByteArray(R"({"location": {"fix_status": 0}})")
                                << QStringList{"gps | No fix | GPS signal: No fix |  | none | warning"};
        // An unknown fix code has no wording, and with no satellite count either there is nothing
        // to report.
        QTest::newRow("an unknown fix") << QByteArray(R"({"location": {"fix_status": 9}})") << QStringList{};
        // Underscores in a key are read as spaces, and the unit is split off the value "40 %".
        QTest::newRow("percent from a key with underscores")
            << QByteArray(R"({"canbus_counters": {"Fuel_Level": "40 %"}})")
            << QStringList{"fuel | 40% | Fuel level: 40% | % | 40"};
        // "Fuel Level" is a percent name, so a value in litres contradicts it and is ignored
        // rather than shown as litres.
        QTest::newRow("litres under a percent name")
            << QByteArray(R"({"canbus_counters": {"Fuel Level": "40 L"}})") << QStringList{};
        // Zero litres does not end the search; the next litre name is tried. 55.55 shows as 55.5
        // because the nearest double lies slightly below 55.55.
        QTest::newRow("zero litres skipped for the next name")
            << QByteArray(R"j({"canbus_counters": {"Fuel Level (L)": 0, "Fuel Level (OEM)": "55.55L"}})j")
            << QStringList{"fuel | 55.5 L | Fuel level: 55.5 L | L | 55.55"};
        // Litres supply the number and unit when both are known, but the warning comes from the 12
        // percent.
        QTest::newRow("litres and a low percent")
            << QByteArray(R"j({"canbus_counters": {"Fuel Level (L)": 120, "Fuel Level": 12}})j")
            << QStringList{"fuel | 120 L · 12% | Fuel level: 120 L · 12% | L | 120 | warning"};
        // Both keys become the same name once the underscore is read as a space, and 70 replaces
        // 30. A space sorts before an underscore, so the second key is the later one in sorted
        // order too.
        QTest::newRow("of two keys that read alike, the later wins")
            << QByteArray(R"({"canbus_counters": {"Fuel Level": 30, "Fuel_Level": 70}})")
            << QStringList{"fuel | 70% | Fuel level: 70% | % | 70"};
        QTest::newRow("a percent name of no value, the next one read")
            << QByteArray(R"({"canbus_counters": {"Fuel Level": "full", "OBD fuel level": 25}})")
            << QStringList{"fuel | 25% | Fuel level: 25% | % | 25"};
        QTest::newRow("a percent above 100")
            << QByteArray(R"({"canbus_counters": {"OBD fuel level": 101}})") << QStringList{};
        QTest::newRow("a unit in another case") << QByteArray(R"({"canbus_counters": {"OBD Fuel Level, L": "30 l"}})")
                                                << QStringList{"fuel | 30 L | Fuel level: 30 L | L | 30"};
        // One unit may follow the number; a second makes the whole value unreadable.
        QTest::newRow("a counter with two units")
            << QByteArray(R"j({"canbus_counters": {"Fuel Level (L)": "30 L L"}})j") << QStringList{};
        // A location that is not an object is treated as having no fields, and fuel is still read
        // because it comes from canbus_counters. 15 percent carries a warning, while 25 above does
        // not.
        QTest::newRow("no location, only fuel")
            << QByteArray(R"({"location": "here", "canbus_counters": {"Fuel Level": 15}})")
            << QStringList{"fuel | 15% | Fuel level: 15% | % | 15 | warning"};
        // The order of the readings is fixed and does not follow the record, which names
        // satellites first within location.
        QTest::newRow("every reading in order")
            << QByteArray(R"({"canbus_counters": {"Fuel Level": 80}, "location": {"satellites": 12,
                "cellular_quality": 55.55, "battery_voltage": 4.2, "external_voltage": 24.1}})")
            << QStringList{"fuel | 80% | Fuel level: 80% | % | 80",
                           "voltage | 24.1 V | External voltage: 24.1 V |  | 24.1",
                           "battery | 4.2 V | Internal battery voltage: 4.2 V |  | 4.2",
                           "signal | 55.5% | Cellular signal: 55.5% |  | 55.55",
                           "gps | 12 sats | GPS signal: 12 satellites |  | 12"};
        // "inf" could parse as a number, so this also checks that non-finite results are refused.
        // Text without a number and null simply give no reading.
        QTest::newRow("infinite and unreadable values")
            << QByteArray(R"({"location": {"external_voltage": "inf", "cellular_quality": "strong",
                "satellites": null}})")
            << QStringList{};
    }

    void readings()
    {
        QFETCH(QByteArray, asset);
        QFETCH(QStringList, lines);
        // The temporary asset lives until this expression ends, and linesOf returns strings of its
        // own, so no reference into the telemetry outlives it.
        QCOMPARE(linesOf(mapFleetAssetTelemetry(fleetAsset("1", decodeJson(asset)))), lines);
    }

    void format_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("a whole value") << 12.0 << 1 << QStringLiteral("12");
        QTest::newRow("a trailing zero") << 12.5 << 2 << QStringLiteral("12.5");
        QTest::newRow("zero") << 0.0 << 1 << QStringLiteral("0");
        QTest::newRow("rounded") << 3.456 << 2 << QStringLiteral("3.46");
        // Only zeros after the decimal point are trimmed: 120.0 loses ".0" but keeps the zero of
        // the tens.
        QTest::newRow("tens kept") << 120.0 << 1 << QStringLiteral("120");
    }

    void format()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(fleet_telemetry::format(value, decimals), text);
    }

    void readOncePerRecord()
    {
        const LiveMapAsset asset = fleetAsset("7", decodeJson(R"({"location": {"cellular_quality": 40}})"));
        // The count carries over from earlier cases, so only differences from this starting value
        // mean anything.
        const qint64 before = fleetTelemetryReadCount();
        const FleetTelemetry& first = mapFleetAssetTelemetry(asset);
        const LiveMapAsset copy = asset;
        // Equal addresses show that the copy shares the stored telemetry; equal contents alone
        // would not prove it.
        QCOMPARE(&mapFleetAssetTelemetry(copy), &first);
        QCOMPARE(fleetTelemetryReadCount(), before + 1);

        // merge returns a new record and leaves the first as it was, so the telemetry has to be
        // read afresh for the merged one.
        const LiveMapAsset merged = asset.merge(decodeJson(R"({"location": {"cellular_quality": 0}})"));
        QVERIFY(!merged.isSameRecord(asset));
        // A signal of 0 is still a reading, so find has one to return here.
        QCOMPARE(mapFleetAssetTelemetry(merged).find(u"signal")->text, QStringLiteral("0%"));
        QCOMPARE(fleetTelemetryReadCount(), before + 2);
        // The first record still answers 40% with no further read, so reading the merged record
        // did not displace its result.
        QCOMPARE(mapFleetAssetTelemetry(asset).find(u"signal")->text, QStringLiteral("40%"));
        QCOMPARE(fleetTelemetryReadCount(), before + 2);
    }
};

} // namespace

// Hands over ownership of the test object; its type is visible only in this file.
std::unique_ptr<QObject> makeFleetTelemetryTest()
{
    return std::make_unique<FleetTelemetryTest>();
}

} // namespace vantorel

#include "test_map_fleet_telemetry.moc"
