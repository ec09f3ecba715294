/*
 * Checks the pure gauge helpers: key aliases, definitions read from JSON, the built-in definition
 * table, and the rules that turn a raw reading into a number, a time, a reason, a display text, an
 * age or a warning. Most checks are table-driven, with a data slot filling rows and the slot of
 * the same base name running once per row. JSON travels through the rows as text and is parsed
 * just before the call. Times are measured against fixed instants, so results depend on neither
 * the clock nor the time zone of the machine. The factory at the end hands the test object to the
 * runner.
 */
#include "gauges_tests.h"

#include "live_map/client/live_map_exception.h"
#include "live_map/gauges/gauge_definitions.h"
#include "live_map/gauges/gauge_keys.h"

#include <QDateTime>
#include <QTest>

namespace vantorel {

namespace {

// A JSON value written in a data row; the empty text stands for no value at all.
std::optional<Json> jsonOf(const QByteArray& text)
{
    // The text "null" is not caught here: it parses to a JSON null, so a row can tell a missing
    // value from an explicit null.
    if (text.isEmpty())
        return std::nullopt;
    return Json::parse(text.toStdString());
}

// The text needs its trailing Z. Qt reads an ISO time without a zone as local time, which would
// make the expected values depend on the machine.
qint64 utcMs(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs).toMSecsSinceEpoch();
}

// Builds a reading with a placeholder key and leaves the definition, reason, fault and record time
// at their defaults. Tests that depend on one of those set it afterwards.
GaugeValue reading(const QByteArray& value, const QString& unit = {})
{
    GaugeValue gauge;
    gauge.key = QStringLiteral("k");
    gauge.unit = unit;
    gauge.value = jsonOf(value);
    return gauge;
}

} // namespace

// Qt Test finds the slots through the meta-object and pairs x_data() with x() by name, so the two
// must be renamed together. The fetched names and types must match the columns too, or the test
// stops with an assertion.
class GaugeDefinitionsTest : public QObject
{
    Q_OBJECT

private slots:
    void canonicalKey_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("alias") << "Vehicle Mileage (OEM)"
                               << "Vehicle Odometer";
        // Aliases match by exact case, so the lower-case spelling passes through unchanged instead
        // of becoming the odometer key.
        QTest::newRow("another case stays") << "vehicle mileage (oem)"
                                            << "vehicle mileage (oem)";
        QTest::newRow("engine speed") << "Engine Speed"
                                      << "Engine RPM";
        QTest::newRow("counted mileage") << "Total Mileage (Counted)"
                                         << "GPS Distance (since install)";
        QTest::newRow("canonical stays") << "Vehicle Odometer"
                                         << "Vehicle Odometer";
        // A name that is neither alias nor known key comes back as given, so callers always get a
        // usable key.
        QTest::newRow("unknown stays") << "Some Signal"
                                       << "Some Signal";
    }
    void canonicalKey()
    {
        QFETCH(QString, name);
        QFETCH(QString, key);
        QCOMPARE(canonicalGaugeKey(name), key);
    }

    // Qt Test stores a bare string literal in a row as QString, so the byte column needs the
    // explicit QByteArray. The numbers are written 0.0 and not 0 because a row value must have
    // exactly the type of its column.
    void fromJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("dial");
        QTest::addColumn<bool>("ignitionOnly");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        // These are the defaults for absent fields: a tile with the icon fa-gauge and a range of 0
        // to 100.
        QTest::newRow("empty is a plain tile") << QByteArray("{}") << false << false << "fa-gauge" << 0.0 << 100.0;
        QTest::newRow("dial") << QByteArray(R"({"type":"dial","min":-20,"max":50,"icon":"fa-fire"})") << true << false
                              << "fa-fire" << -20.0 << 50.0;
        // An unrecognised type is no error; it falls back to a tile. The match is case-sensitive.
        QTest::newRow("other case is a tile")
            << QByteArray(R"({"type":"Dial"})") << false << false << "fa-gauge" << 0.0 << 100.0;
        // A flag of the wrong type reads as false without an exception, unlike the text and number
        // fields tested in fromJsonRejects().
        QTest::newRow("flag only by true")
            << QByteArray(R"({"ignition_only":"true"})") << false << false << "fa-gauge" << 0.0 << 100.0;
        QTest::newRow("flag by one is off")
            << QByteArray(R"({"ignition_only":1})") << false << false << "fa-gauge" << 0.0 << 100.0;
        // The unknown field colour is ignored, so extra fields do not make a definition
        // unreadable.
        QTest::newRow("flag set") << QByteArray(R"({"ignition_only":true,"colour":"red"})") << false << true
                                  << "fa-gauge" << 0.0 << 100.0;
    }
    void fromJson()
    {
        QFETCH(QByteArray, json);
        const GaugeDefinition definition = GaugeDefinition::fromJson(*jsonOf(json));
        // QTEST compares with the named column of the current row, which is why these expected
        // values are not fetched first.
        QTEST(definition.dial, "dial");
        QTEST(definition.ignitionOnly, "ignitionOnly");
        QTEST(definition.icon, "icon");
        QTEST(definition.min, "min");
        QTEST(definition.max, "max");
    }

    // The four limits all differ (1, 2, 3 and 0.5), so a value read into the wrong limit would
    // show up in the comparison.
    void fromJsonReadsEveryField()
    {
        const GaugeDefinition definition = GaugeDefinition::fromJson(*jsonOf(
            R"({"type":"dial","ignition_only":true,"ignore_zero":true,"zero_until_seen":true,"hide_when_zero":true,
                "unit":"kPa","icon":"fa-wind","min":1,"max":2,"warn":3,"low_warn":0.5,"no_data":[-40,7.5]})"));
        // Designated initialisers must follow the declaration order of the members, so reordering
        // the struct means reordering this list as well.
        GaugeDefinition expected{.dial = true,
                                 .ignitionOnly = true,
                                 .ignoreZero = true,
                                 .zeroUntilSeen = true,
                                 .hideWhenZero = true,
                                 .unit = QStringLiteral("kPa"),
                                 .icon = QStringLiteral("fa-wind"),
                                 .min = 1,
                                 .max = 2,
                                 .warn = 3,
                                 .lowWarn = 0.5,
                                 .noData = {-40, 7.5}};
        // Compares whole objects, so the outcome also covers fields that the row-based test does
        // not look at.
        QCOMPARE(definition, expected);
        QCOMPARE(GaugeDefinition::fromJson(*jsonOf("{}")), GaugeDefinition::fallback(QString()));
    }

    void fromJsonRejects_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("unit not text") << QByteArray(R"({"unit":5})");
        QTest::newRow("icon null") << QByteArray(R"({"icon":null})");
        QTest::newRow("min as text") << QByteArray(R"({"min":"0"})");
        QTest::newRow("warn as bool") << QByteArray(R"({"warn":true})");
        // An explicit null is rejected even for a limit that may be left out: absent and null are
        // different cases here.
        QTest::newRow("low warn null") << QByteArray(R"({"low_warn":null})");
        QTest::newRow("no data not a list") << QByteArray(R"({"no_data":-40})");
        // The elements of the list are checked too, and number-like text such as "-40" is not
        // converted. Readings are more lenient: gaugeNumber() accepts numeric text.
        QTest::newRow("no data holds text") << QByteArray(R"({"no_data":["-40"]})");
        QTest::newRow("not a map") << QByteArray(R"([1])");
    }
    void fromJsonRejects()
    {
        QFETCH(QByteArray, json);
        // Passes only if this exception type is thrown; returning normally or throwing an
        // unrelated type fails the row.
        QVERIFY_THROWS_EXCEPTION(LiveMapFormatError, GaugeDefinition::fromJson(*jsonOf(json)));
    }

    // Pins the size, the order and some sample entries of the built-in table. Adding, removing or
    // moving a definition means updating the numbers here.
    void definitionsTable()
    {
        const auto& definitions = gaugeDefinitions();
        QCOMPARE(definitions.size(), 121);
        QCOMPARE(definitions.first().first, QStringLiteral("Engine RPM"));
        QCOMPARE(definitions.last().first, QStringLiteral("OBD DTC Count"));
        // Looking up each key must lead back to its own index. This also rules out duplicate keys,
        // since one lookup cannot return two different positions.
        for (qsizetype i = 0; i < definitions.size(); ++i)
            QCOMPARE(gaugeDefinitionPosition(definitions[i].first), i);

        // Platform definitions first, then the ignition-only tiles, then the direct ones.
        QCOMPARE(*gaugeDefinitionPosition(QStringLiteral("Distance Traveled MIL On")), 52);
        // Positions count from zero, so an entry inserted near the front shifts this and the other
        // expected positions.
        QCOMPARE(*gaugeDefinitionPosition(QStringLiteral("OBD Engine load")), 54);
        QCOMPARE(*gaugeDefinitionPosition(QStringLiteral("Ambient Air Temperature")), 89);

        const GaugeDefinition* rpm = gaugeDefinition(QStringLiteral("OBD RPM"));
        // A failed QVERIFY returns from the slot, so the pointer is not dereferenced below when
        // the key is missing.
        QVERIFY(rpm);
        // Zero is a legitimate engine speed, so it is not ignored outright; it is doubted only
        // until a non-zero value has been seen. The zero rpm rows in reason_data() show both
        // sides.
        QVERIFY(rpm->dial && rpm->ignitionOnly && rpm->zeroUntilSeen && !rpm->ignoreZero);
        QCOMPARE(rpm->max, 8000.0);
        QCOMPARE(rpm->warn, 6000.0);
        QCOMPARE(rpm->icon, QStringLiteral("fa-gauge-high"));

        const GaugeDefinition* runTime = gaugeDefinition(QStringLiteral("Engine Run Time"));
        QVERIFY(runTime);
        // Equality with a default definition plus one flag proves that this entry has no unit,
        // limits or icon of its own.
        GaugeDefinition ignitionTile;
        ignitionTile.ignitionOnly = true;
        QCOMPARE(*runTime, ignitionTile);

        const GaugeDefinition* secondFuel = gaugeDefinition(QStringLiteral("CAN Fuel level 2"));
        QVERIFY(secondFuel);
        QVERIFY(secondFuel->dial && !secondFuel->ignitionOnly);
        QCOMPARE(secondFuel->lowWarn, 15.0);
        // The "listed no-data value" row in reason_data() relies on this entry.
        QCOMPARE(gaugeDefinition(QStringLiteral("Engine Temperature"))->noData, QList<double>{-40});
        QCOMPARE(gaugeDefinition(QStringLiteral("Number Of DTC"))->unit, QString());
        QVERIFY(!gaugeDefinition(QStringLiteral("Engine Speed"))); // an alias, not a key
        // Table lookup is case-sensitive, just like the alias lookup.
        QVERIFY(!gaugeDefinitionPosition(QStringLiteral("engine rpm")));
    }

    void icon_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("icon");
        // The style travels as int and is cast back to the enum in icon().
        QTest::addColumn<int>("style");
        using Style = MaterialIcon::Style;
        QTest::newRow("gas pump") << "fa-gas-pump"
                                  << "local_gas_station" << int(Style::outlined);
        QTest::newRow("half thermometer") << "fa-temperature-half"
                                          << "thermostat" << int(Style::outlined);
        QTest::newRow("wind") << "fa-wind"
                              << "air" << int(Style::plain);
        QTest::newRow("engine warning") << "fa-engine-warning"
                                        << "warning_amber" << int(Style::rounded);
        QTest::newRow("clock rotate") << "fa-clock-rotate-left"
                                      << "schedule" << int(Style::plain);
        QTest::newRow("wave") << "fa-wave-square"
                              << "show_chart" << int(Style::plain);
        QTest::newRow("gauge") << "fa-gauge"
                               << "speed" << int(Style::plain);
        QTest::newRow("gauge high") << "fa-gauge-high"
                                    << "speed" << int(Style::plain);
        // An unknown icon name gets the same symbol as fa-gauge, so a definition with an
        // unfamiliar icon still has something to draw.
        QTest::newRow("unknown") << "fa-rocket"
                                 << "speed" << int(Style::plain);
    }
    void icon()
    {
        QFETCH(QString, name);
        QFETCH(QString, icon);
        QFETCH(int, style);
        GaugeDefinition definition;
        definition.icon = name;
        // The parentheses around the braced value are needed: the preprocessor would otherwise
        // split it at its comma and pass QCOMPARE too many arguments.
        QCOMPARE(materialIcon(definition), (MaterialIcon{icon, MaterialIcon::Style(style)}));
    }

    void number_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("present");
        // Ignored when present is false; the 0.0 in those rows is a filler.
        QTest::addColumn<double>("number");
        QTest::newRow("integer") << QByteArray("12") << true << 12.0;
        QTest::newRow("double") << QByteArray("-3.25") << true << -3.25;
        QTest::newRow("text") << QByteArray(R"("12.5")") << true << 12.5;
        // The whole text has to be a number; a numeric start such as 12 is not picked out of it.
        QTest::newRow("text with unit") << QByteArray(R"("12 km")") << false << 0.0;
        // Text that names a non-finite value gives no number, which keeps NaN and infinity out of
        // later comparisons and rounding.
        QTest::newRow("nan text") << QByteArray(R"("NaN")") << false << 0.0;
        QTest::newRow("infinity text") << QByteArray(R"("Infinity")") << false << 0.0;
        QTest::newRow("null") << QByteArray("null") << false << 0.0;
        // A boolean is not taken as 0 or 1.
        QTest::newRow("bool") << QByteArray("true") << false << 0.0;
    }
    void number()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, present);
        const std::optional<Json> json = jsonOf(value);
        const std::optional<double> number = gaugeNumber(&*json);
        QCOMPARE(number.has_value(), present);
        // Presence has already been compared, so the optional is dereferenced only when it holds a
        // number.
        if (present)
            QTEST(*number, "number");
    }

    void time_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("ms"); // -1: no time
        const qint64 base = utcMs("2026-03-04T10:00:05.000Z");
        // A time without a zone is taken as UTC, not as local time.
        QTest::newRow("no zone is utc") << QByteArray(R"("2026-03-04T10:00:05")") << base;
        QTest::newRow("zulu") << QByteArray(R"(" 2026-03-04T10:00:05Z ")") << base;
        // 10:00:05 at +10:00 is 00:00:05 UTC, ten hours before base.
        QTest::newRow("plus ten") << QByteArray(R"("2026-03-04T10:00:05+10:00")") << base - 10 * 3600'000;
        // 10:00:05 at -01:30 is 11:30:05 UTC, 90 minutes after base. The offset may be written
        // without a colon.
        QTest::newRow("minus without colon") << QByteArray(R"("2026-03-04T10:00:05-0130")") << base + 90 * 60'000;
        QTest::newRow("fraction") << QByteArray(R"("2026-03-04T10:00:05.250Z")") << base + 250;
        QTest::newRow("empty") << QByteArray(R"("  ")") << qint64(-1);
        // This number is base itself in epoch milliseconds, so it is refused for its type and not
        // for its value.
        QTest::newRow("number") << QByteArray("1772618405000") << qint64(-1);
        QTest::newRow("not a date") << QByteArray(R"("yesterday")") << qint64(-1);
    }
    void time()
    {
        QFETCH(QByteArray, value);
        QFETCH(qint64, ms);
        const std::optional<Json> json = jsonOf(value);
        const std::optional<qint64> time = gaugeTime(&*json);
        // The sentinel -1 would also be a real instant, one millisecond before the epoch, so no
        // row may use that as an expected time.
        QCOMPARE(time.value_or(-1), ms);
    }

    // Each row gives the inputs of one decision. Several rows come in pairs that differ mainly in
    // the definition, the unit or nonZeroSeen, to show which input decides.
    void reason_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("key"); // empty: no definition
        QTest::addColumn<bool>("nonZeroSeen");
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("reason"); // empty: none
        const QString received = QStringLiteral("No measurement received");
        const QString available = QStringLiteral("No measurement available");
        const QString invalid = QStringLiteral("Invalid measurement");
        const QString noData = QStringLiteral("Device reported a no-data code");
        const QString onlyZero = QStringLiteral("Only zero received so far");
        QTest::newRow("no value") << QByteArray() << "Engine RPM" << false << QByteArray() << "" << received;
        QTest::newRow("null") << QByteArray("null") << "" << false << QByteArray() << "" << received;
        // Surrounding spaces are dropped before the text is recognised as a placeholder.
        // Placeholders, including empty text, mean "available", while a missing or null value
        // means "received".
        QTest::newRow("n/a with spaces") << QByteArray(R"("  N/A ")") << "" << false << QByteArray() << "" << available;
        QTest::newRow("em dash") << QByteArray(R"("—")") << "" << false << QByteArray() << "" << available;
        QTest::newRow("empty text") << QByteArray(R"("")") << "" << false << QByteArray() << "" << available;
        // Non-numeric text is invalid only where a definition exists. Without one, as in the next
        // row, it is an acceptable text reading.
        QTest::newRow("text with a definition")
            << QByteArray(R"("12 km")") << "Vehicle Odometer" << false << QByteArray() << "km" << invalid;
        QTest::newRow("text without a definition")
            << QByteArray(R"("12 km")") << "" << false << QByteArray() << "" << QString();
        // The limit is inclusive: exactly -273.15 already counts as no data. The unit is
        // recognised despite its leading space.
        QTest::newRow("below absolute zero in celsius")
            << QByteArray("-273.15") << "" << false << QByteArray() << " °C" << noData;
        QTest::newRow("degrees celsius spelt out")
            << QByteArray("-300") << "" << false << QByteArray() << "Degrees Celsius" << noData;
        // The same number passes with another unit, so the temperature limit depends on the unit
        // being Celsius.
        QTest::newRow("same in kelvin falls through")
            << QByteArray("-273.15") << "" << false << QByteArray() << "K" << QString();
        QTest::newRow("negative from raw zero")
            << QByteArray("-40") << "Ambient Temperature" << false << QByteArray("0") << "°C" << noData;
        // With no definition there is no list of no-data values to match, so this row shows that a
        // negative value with a raw zero is enough by itself.
        QTest::newRow("negative from raw zero without definition")
            << QByteArray("-5") << "" << false << QByteArray("0") << "" << noData;
        // The comparison is numeric, so -40.0 matches the listed -40, and an earlier non-zero
        // reading does not excuse it.
        QTest::newRow("listed no-data value")
            << QByteArray("-40.0") << "Engine Temperature" << true << QByteArray() << "°C" << noData;
        QTest::newRow("zero hidden when zero")
            << QByteArray("0") << "Number Of DTC" << false << QByteArray() << "" << QString();
        // nonZeroSeen is true and zero is still refused, in contrast to the engine speed rows
        // below.
        QTest::newRow("zero fuel level") << QByteArray("0") << "Fuel Level" << true << QByteArray() << "%" << noData;
        QTest::newRow("zero rpm not seen")
            << QByteArray("0") << "Engine RPM" << false << QByteArray() << "rpm" << onlyZero;
        QTest::newRow("zero rpm after seen")
            << QByteArray("0") << "Engine RPM" << true << QByteArray() << "rpm" << QString();
        // Numeric text follows the same zero rule as a JSON number.
        QTest::newRow("zero as text not seen")
            << QByteArray(R"("0")") << "Engine Load" << false << QByteArray() << "%" << onlyZero;
        QTest::newRow("zero without definition") << QByteArray("0") << "" << false << QByteArray() << "" << QString();
    }
    void reason()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, key);
        QFETCH(bool, nonZeroSeen);
        QFETCH(QByteArray, raw);
        QFETCH(QString, unit);
        QFETCH(QString, reason);
        const std::optional<Json> json = jsonOf(value);
        const std::optional<Json> rawJson = jsonOf(raw);
        const GaugeDefinition* definition = key.isEmpty() ? nullptr : gaugeDefinition(key);
        // Catches a misspelt key in a row, which would otherwise run as a case without a
        // definition and could pass for the wrong reason.
        QVERIFY(key.isEmpty() || definition);
        // Absent values are passed as null pointers, while a JSON null is passed as a pointer to a
        // null value; the first two rows cover both.
        const std::optional<QString> found =
            gaugeReadingReason(json ? &*json : nullptr, definition, nonZeroSeen, rawJson ? &*rawJson : nullptr, unit);
        QCOMPARE(found.value_or(QString()), reason);
    }

    void displayValue_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QString>("text");
        QTest::newRow("rpm") << QByteArray("8123.4") << "rpm" << true << "8123";
        // The unit rpm forces whole numbers below a thousand as well: 812.6 becomes 813, where
        // another unit would keep the decimal.
        QTest::newRow("small rpm") << QByteArray("812.6") << "rpm" << true << "813";
        QTest::newRow("thousand or more") << QByteArray("1234.56") << "km" << true << "1235";
        // The thousand limit applies to the magnitude, so -1000.4 also loses its decimals.
        QTest::newRow("negative thousand") << QByteArray("-1000.4") << "" << true << "-1000";
        QTest::newRow("one decimal") << QByteArray("12.5") << "" << true << "12.5";
        QTest::newRow("whole") << QByteArray("7") << "" << true << "7";
        QTest::newRow("rounded to two") << QByteArray("12.345678") << "V" << true << "12.35";
        // Trailing zeros are removed after rounding: 11.999 rounds to 12.00 and is shown as 12.
        QTest::newRow("rounds to whole") << QByteArray("11.999") << "V" << true << "12";
        QTest::newRow("number as text") << QByteArray(R"("3.10")") << "" << true << "3.1";
        QTest::newRow("text") << QByteArray(R"("Diesel")") << "" << true << "Diesel";
        QTest::newRow("no value") << QByteArray() << "" << true << "No reading";
        // A reason overrides the value, so 5 is not shown although it is a valid number.
        QTest::newRow("with a reason") << QByteArray("5") << "" << false << "No reading";
    }
    void displayValue()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, unit);
        QFETCH(bool, usable);
        GaugeValue gauge = reading(value, unit);
        if (!usable)
            gauge.reason = QStringLiteral("Invalid measurement");
        QTEST(gaugeDisplayValue(gauge), "text");
    }

    // The rows sit on both sides of each unit change. Ages are cut down, not rounded: 42.7 s gives
    // 42s, and 3599 s is 59.98 minutes but gives 59m.
    void age_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("4.9 s") << qint64(4'999) << "just now";
        QTest::newRow("5 s") << qint64(5'000) << "5s ago";
        QTest::newRow("42 s") << qint64(42'700) << "42s ago";
        QTest::newRow("60 s") << qint64(60'000) << "1m ago";
        QTest::newRow("3599 s") << qint64(3'599'000) << "59m ago";
        QTest::newRow("3600 s") << qint64(3'600'000) << "1h ago";
        QTest::newRow("86399 s") << qint64(86'399'000) << "23h ago";
        QTest::newRow("86400 s") << qint64(86'400'000) << "1d ago";
        // A record time ahead of now, as with a device clock that runs fast, counts as new instead
        // of giving a negative age.
        QTest::newRow("future") << qint64(-90'000) << "just now";
    }
    void age()
    {
        QFETCH(qint64, ms);
        const qint64 now = utcMs("2026-03-04T10:00:00.000Z");
        QTEST(gaugeAge(now - ms, now), "text");
    }

    void stale_data()
    {
        QTest::addColumn<qint64>("ageMs"); // -1: no record time
        QTest::addColumn<bool>("stale");
        // The limit is inclusive: 60,000 ms is stale and 59,900 ms is not.
        QTest::newRow("exactly a minute") << qint64(60'000) << true;
        QTest::newRow("59.9 s") << qint64(59'900) << false;
        QTest::newRow("an hour") << qint64(3'600'000) << true;
        QTest::newRow("in the future") << qint64(-120'000) << false;
        // Without a record time there is no age to judge, so the reading is not called stale.
        QTest::newRow("no record time") << qint64(-1) << false;
    }
    void stale()
    {
        QFETCH(qint64, ageMs);
        const qint64 now = utcMs("2026-03-04T10:00:00.000Z");
        GaugeValue gauge = reading("5");
        // Skipping the assignment leaves the record time unset; subtracting the sentinel would
        // instead place it 1 ms in the future.
        if (ageMs != -1)
            gauge.recordTimeMs = now - ageMs;
        QTEST(gauge.isStale(now), "stale");
    }

    void warning_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("fault");
        QTest::addColumn<bool>("warning");
        // The low threshold works downwards: 11.5 warns and 12.4 does not.
        QTest::newRow("ecu battery at low warn") << "Battery Voltage (ECU)" << QByteArray("11.5") << false << true;
        QTest::newRow("ecu battery above") << "Battery Voltage (ECU)" << QByteArray("12.4") << false << false;
        // The upper threshold is inclusive, so 6000 warns and 5999 does not.
        QTest::newRow("rpm at warn") << "Engine RPM" << QByteArray("6000") << false << true;
        QTest::newRow("rpm below") << "Engine RPM" << QByteArray("5999") << false << false;
        QTest::newRow("rpm as text") << "Engine RPM" << QByteArray(R"("6100")") << false << true;
        // A fault warns by itself, even when the value is text that cannot be compared with a
        // threshold.
        QTest::newRow("fault without number") << "" << QByteArray(R"("open circuit")") << true << true;
        QTest::newRow("text without fault") << "" << QByteArray(R"("open circuit")") << false << false;
        QTest::newRow("no thresholds") << "Vehicle Speed" << QByteArray("200") << false << false;
    }
    void warning()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        QFETCH(bool, fault);
        GaugeValue gauge = reading(value);
        // With an empty key the reading keeps its default definition, so in those rows the fault
        // flag alone decides the result.
        if (!key.isEmpty())
            gauge.definition = *gaugeDefinition(key);
        gauge.fault = fault;
        QTEST(gauge.warning(), "warning");
    }
};

// The class stays local to this source file; the runner sees just a QObject and owns it through
// the returned pointer.
std::unique_ptr<QObject> makeGaugeDefinitionsTest()
{
    return std::make_unique<GaugeDefinitionsTest>();
}

} // namespace vantorel

#include "test_gauge_definitions.moc"
