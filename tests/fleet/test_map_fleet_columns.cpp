/*
 * Checks the rules for fleet table columns: which ids are valid, how a gauge key becomes an id and
 * back, and which label and minimum width an id gets. The functions under test are called directly
 * with text, without a simulator or shared state, so the tests can run in any order. Most are
 * table driven: a _data function lists the cases and its partner fetches one row and makes one
 * comparison. Fixed ids are plain words, while gauge ids carry a percent-encoded key after
 * "gauge:".
 */
#include "fleet_tests.h"

#include "live_map/fleet/map_fleet_columns.h"
#include "live_map/fleet/map_fleet_table_layout.h"

#include <QTest>

namespace vantorel {

namespace {

class FleetColumnsTest : public QObject
{
    Q_OBJECT

private slots:
    // A gauge id is valid only in its one canonical spelling, the one that encoding its decoded
    // key would give. This keeps two spellings from naming the same column, so several rows are
    // refused although they decode well.
    void columnIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("valid");
        QTest::newRow("a fixed id") << QStringLiteral("reference") << true;
        QTest::newRow("the last fixed id") << QStringLiteral("longitude") << true;
        QTest::newRow("a fixed id in another case") << QStringLiteral("Reference") << false;
        QTest::newRow("a fixed id with a line feed") << QStringLiteral("name\n") << false;
        QTest::newRow("a CAN signal") << QStringLiteral("gauge:Engine%20RPM") << true;
        QTest::newRow("a meter key") << QStringLiteral("gauge:__meter_hours__2") << true;
        QTest::newRow("marks encodeURIComponent keeps") << QStringLiteral("gauge:Fuel%20Level%20(L)") << true;
        QTest::newRow("a non-ASCII key") << QStringLiteral("gauge:%C2%B0C") << true;
        // %28 and %29 decode to parentheses, which the encoding leaves bare, so encoding the key
        // again gives a different id and this one is refused.
        QTest::newRow("an escaped parenthesis") << QStringLiteral("gauge:Fuel%20Level%20%28L%29") << false;
        QTest::newRow("a space not escaped") << QStringLiteral("gauge:Engine RPM") << false;
        QTest::newRow("a plus sign for a space") << QStringLiteral("gauge:Engine+RPM") << false;
        QTest::newRow("a plus sign not escaped") << QStringLiteral("gauge:A+B") << false;
        QTest::newRow("a plus sign escaped") << QStringLiteral("gauge:A%2BB") << true;
        // Same character as in the row above, but the canonical escape uses capital digits: %2B,
        // not %2b.
        QTest::newRow("lower-case hexadecimal") << QStringLiteral("gauge:A%2bB") << false;
        // The key decodes properly but is another name for "Vehicle Odometer", so only the id
        // built from that name is accepted.
        QTest::newRow("a gauge alias") << QStringLiteral("gauge:Vehicle%20Mileage%20(OEM)") << false;
        QTest::newRow("the alias's canonical key") << QStringLiteral("gauge:Vehicle%20Odometer") << true;
        // Aliases are matched with regard to case, so this spelling is an ordinary key and stays
        // valid.
        QTest::newRow("an alias in lower case is its own key")
            << QStringLiteral("gauge:vehicle%20mileage%20(oem)") << true;
        QTest::newRow("a malformed escape") << QStringLiteral("gauge:%zz") << false;
        QTest::newRow("a cut escape") << QStringLiteral("gauge:ab%4") << false;
        // C2 opens a two-byte UTF-8 sequence, and here the second byte is absent.
        QTest::newRow("an escape that is not UTF-8") << QStringLiteral("gauge:%C2") << false;
        QTest::newRow("an empty key") << QStringLiteral("gauge:") << false;
        QTest::newRow("a blank key") << QStringLiteral("gauge:%20%20") << false;
        QTest::newRow("a control character") << QStringLiteral("gauge:a%0Ab") << false;
        // C2 85 is the UTF-8 form of U+0085, so the check has to look at decoded characters and
        // not at single bytes.
        QTest::newRow("a C1 control character") << QStringLiteral("gauge:a%C2%85b") << false;
        QTest::newRow("DEL") << QStringLiteral("gauge:a%7Fb") << false;
        // The limit applies to the whole id: the prefix has 6 characters, so 250 more make 256,
        // and 251 make 257.
        QTest::newRow("256 characters") << QStringLiteral("gauge:") + QString(250, u'k') << true;
        QTest::newRow("257 characters") << QStringLiteral("gauge:") + QString(251, u'k') << false;
        QTest::newRow("another prefix") << QStringLiteral("Gauge:Engine%20RPM") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void columnIds()
    {
        QFETCH(QString, id);
        QFETCH(bool, valid);
        QCOMPARE(isMapFleetColumnId(id), valid);
    }

    // Building an id replaces an alias first and encodes afterwards: "Engine Speed" becomes
    // "Engine RPM" and then "gauge:Engine%20RPM". The last line goes the other way, decoding the
    // bytes C2 B0 to a degree sign.
    void gaugeColumnIdsAreCanonical()
    {
        QCOMPARE(mapFleetGaugeColumnId(QStringLiteral("Engine Speed")), QStringLiteral("gauge:Engine%20RPM"));
        QCOMPARE(mapFleetGaugeColumnId(QStringLiteral("a+b/c?")), QStringLiteral("gauge:a%2Bb%2Fc%3F"));
        QCOMPARE(mapFleetGaugeColumnId(QStringLiteral("Fuel Level (L)")), QStringLiteral("gauge:Fuel%20Level%20(L)"));
        QCOMPARE(map_fleet_columns::gaugeKey(QStringLiteral("gauge:%C2%B0C")), std::optional(QStringLiteral("°C")));
    }

    // Anything that is not a valid column id gets the label "Reading". Valid gauge keys are sorted
    // by their form into meter, tracker and CAN labels, with CAN taking what fits no other form.
    void labels_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("label");
        QTest::newRow("fixed") << QStringLiteral("serial") << QStringLiteral("Serial number");
        QTest::newRow("fixed, telemetry") << QStringLiteral("fuel") << QStringLiteral("Fuel level");
        QTest::newRow("not an id") << QStringLiteral("nothing") << QStringLiteral("Reading");
        QTest::newRow("a malformed gauge id") << QStringLiteral("gauge:%zz") << QStringLiteral("Reading");
        QTest::newRow("odometer, digit 1")
            << QStringLiteral("gauge:__meter_odo__1") << QStringLiteral("Meter · Ignition odometer");
        // The digit is not the input's number: 1 stands for the ignition and 2 for input 1.
        QTest::newRow("hours, digit 2") << QStringLiteral("gauge:__meter_hours__2")
                                        << QStringLiteral("Meter · Input 1 hours");
        // Meter keys end in a single digit. With two the key is still a valid gauge key, so it is
        // shown unchanged as a CAN signal.
        QTest::newRow("a meter key with two digits")
            << QStringLiteral("gauge:__meter_hours__12") << QStringLiteral("CAN · __meter_hours__12");
        // The escaped line feed makes the whole id invalid, so the label is "Reading" and not the
        // CAN form.
        QTest::newRow("a meter key with a line feed")
            << QStringLiteral("gauge:__meter_hours__2%0A") << QStringLiteral("Reading");
        QTest::newRow("sensor 1") << QStringLiteral("gauge:__sensor1__temp")
                                  << QStringLiteral("Tracker · Sensor 1 temp");
        QTest::newRow("raw analogue") << QStringLiteral("gauge:__analogue_raw__3")
                                      << QStringLiteral("Tracker · Analogue 3");
        QTest::newRow("a CAN signal") << QStringLiteral("gauge:Engine%20RPM") << QStringLiteral("CAN · Engine RPM");
    }

    void labels()
    {
        QFETCH(QString, id);
        QFETCH(QString, label);
        QCOMPARE(mapFleetColumnLabel(id), label);
    }

    // The order of the list is the order of the table, so the test pins both ends and one index
    // between them; index 17 is the eighteenth column. Adding or moving a fixed column means
    // changing these numbers.
    void fixedColumnsInTableOrder()
    {
        const QStringList& ids = map_fleet_columns::fixedIds();
        QCOMPARE(ids.size(), 23);
        QCOMPARE(ids.first(), QStringLiteral("reference"));
        QCOMPARE(ids.indexOf(QStringLiteral("fuel")), 17);
        QCOMPARE(ids.last(), QStringLiteral("longitude"));
        // Ties the three functions together: an id added to the list without a label or without
        // being accepted as valid fails here, with its name in the message.
        for (const QString& id : ids)
            QVERIFY2(isMapFleetColumnId(id) && mapFleetColumnLabel(id) != QLatin1String("Reading"), qPrintable(id));
    }

    void minimumWidths_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<double>("width");
        QTest::newRow("reference") << QStringLiteral("reference") << 112.0;
        QTest::newRow("name") << QStringLiteral("name") << 112.0;
        QTest::newRow("address") << QStringLiteral("address") << 150.0;
        QTest::newRow("status") << QStringLiteral("status") << 130.0;
        QTest::newRow("a gauge column") << QStringLiteral("gauge:Engine%20RPM") << 130.0;
        // The width goes by the prefix alone, so an id that isMapFleetColumnId refuses still gets
        // the gauge width.
        QTest::newRow("any gauge prefix") << QStringLiteral("gauge:%zz") << 130.0;
        QTest::newRow("another fixed id") << QStringLiteral("fuel") << 88.0;
        // Ids are compared with regard to case, so "Address" misses the 150 of "address" and gets
        // the general 88.
        QTest::newRow("an unknown id") << QStringLiteral("Address") << 88.0;
    }

    void minimumWidths()
    {
        QFETCH(QString, id);
        QFETCH(double, width);
        QCOMPARE(mapFleetMinimumColumnWidth(id), width);
    }
};

} // namespace

// The test class is local to this source file, so callers receive it as a plain QObject that they
// own.
std::unique_ptr<QObject> makeFleetColumnsTest()
{
    return std::make_unique<FleetColumnsTest>();
}

} // namespace vantorel

#include "test_map_fleet_columns.moc"
