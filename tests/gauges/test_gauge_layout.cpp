/*
 * Checks how gauge layouts are read from JSON, written back, looked up and reduced to a delta,
 * with no simulator or network involved. Most cases are data rows holding JSON text: the test
 * parses it, runs one operation and compares the exact text or key that results. Reading is
 * lenient about single entries but strict about the containers in a platform reply, and the two
 * groups of rows mark that border.
 */
#include "gauges_tests.h"

#include "live_map/client/live_map_exception.h"
#include "live_map/gauges/gauge_layout.h"

#include <QTest>

namespace vantorel {

namespace {

Json parsed(const char* text)
{
    return Json::parse(text);
}

// OrderedJson keeps members in the order they were added, so the expected strings fix the member
// order as well as the values.
QString written(const OrderedJson& json)
{
    return QString::fromStdString(json.dump());
}

} // namespace

class GaugeLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void fromJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("written");
        // "Engine Speed" is read as "Engine RPM", so both entries name the same gauge. The first
        // one is kept with its size lg, and the second is dropped.
        QTest::newRow("alias folds onto its key, first pin wins")
            << QByteArray(R"({"order":[{"k":"Engine Speed","s":"lg"},{"k":"Engine RPM","s":"sm"}]})")
            << R"({"v":1,"order":[{"k":"Engine RPM","s":"lg"}],"hidden":[]})";
        // The size "xl", the number 2 and a missing size all become sm. The entry with the key 5
        // and the bare string "D" give no pin at all.
        QTest::newRow("odd sizes are small, odd keys skipped")
            << QByteArray(R"({"order":[{"k":"A","s":"xl"},{"k":"B","s":2},{"k":"C"},{"k":5,"s":"md"},"D"]})")
            << R"({"v":1,"order":[{"k":"A","s":"sm"},{"k":"B","s":"sm"},{"k":"C","s":"sm"}],"hidden":[]})";
        // Fuel Level is pinned and so leaves the hidden list, the 3 is skipped and the second VIN
        // is dropped. The incoming version 4 is not carried over; the layout writes 1.
        QTest::newRow("pinned wins over hidden, duplicates collapse")
            << QByteArray(R"({"order":[{"k":"Fuel Level","s":"md"}],"hidden":["Fuel Level","VIN",3,"VIN"],"v":4})")
            << R"({"v":1,"order":[{"k":"Fuel Level","s":"md"}],"hidden":["VIN"]})";
        // A layout that is not an object reads as empty here, whereas the same mistake under
        // "resolved" in a whole document is an error.
        QTest::newRow("not an object") << QByteArray(R"([1,2])") << R"({"v":1,"order":[],"hidden":[]})";
        QTest::newRow("null members") << QByteArray(R"({"order":null,"hidden":null})")
                                      << R"({"v":1,"order":[],"hidden":[]})";
    }
    void fromJson()
    {
        QFETCH(QByteArray, json);
        QTEST(written(GaugeLayout::fromJson(Json::parse(json.toStdString())).toJson()), "written");
    }

    // In a platform reply a container of the wrong type makes the whole document fail, so a
    // malformed answer is not mistaken for an empty layout.
    void wrongContainersFail_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("resolved not an object") << QByteArray(R"({"resolved":[]})");
        QTest::newRow("tiers not an object") << QByteArray(R"({"tiers":"x"})");
        QTest::newRow("order not a list") << QByteArray(R"({"resolved":{"order":{}}})");
        QTest::newRow("hidden not a list") << QByteArray(R"({"resolved":{"hidden":"VIN"}})");
    }
    void wrongContainersFail()
    {
        QFETCH(QByteArray, reply);
        QVERIFY_THROWS_EXCEPTION(LiveMapFormatError, GaugeLayoutDocument::fromJson(Json::parse(reply.toStdString())));
    }

    void document()
    {
        const GaugeLayoutDocument document = GaugeLayoutDocument::fromJson(parsed(
            R"({"resolved":{"order":[{"k":"VIN","s":"md"}],"source":"client"},"can_write_shared":true,
                "can_write_client":"true","client_name":42})"));
        QCOMPARE(document.resolved.sizeFor(QStringLiteral("VIN")), GaugeSize::medium);
        QVERIFY(document.canWriteShared);
        // Only the JSON value true grants a right; the string "true" does not. The client name is
        // more tolerant, and the number 42 becomes text.
        QVERIFY(!document.canWriteClient);
        QCOMPARE(document.clientName, QStringLiteral("42"));
        // The reply has no tiers, so there is nothing to inherit and the baseline is empty,
        // although the resolved layout has a pin.
        QCOMPARE(document.assetBaseline(), GaugeLayout());
        QCOMPARE(GaugeLayoutDocument::fromJson(parsed(R"({"client_name":null})")).clientName, std::nullopt);
    }

    // The baseline is the first tier present in the order personal default, shared asset, client
    // default. A null tier is passed over, but the 5 in the last row is taken as a tier and reads
    // as an empty layout, so the shared pin S is not reached.
    void baseline_data()
    {
        QTest::addColumn<QByteArray>("tiers");
        QTest::addColumn<QString>("pinned"); // the baseline's first pin, empty for none
        QTest::newRow("shared without personal") << QByteArray(R"({"shared_asset":{"order":[{"k":"S"}]},
            "client_default":{"order":[{"k":"C"}]}})")
                                                 << "S";
        QTest::newRow("null personal falls through") << QByteArray(R"({"personal_default":null,
            "shared_asset":{"order":[{"k":"S"}]}})") << "S";
        QTest::newRow("personal first") << QByteArray(R"({"personal_default":{"order":[{"k":"P"}]},
            "shared_asset":{"order":[{"k":"S"}]}})")
                                        << "P";
        QTest::newRow("client last") << QByteArray(R"({"client_default":{"order":[{"k":"C"}]}})") << "C";
        QTest::newRow("a tier that is not an object") << QByteArray(R"({"personal_default":5,
            "shared_asset":{"order":[{"k":"S"}]}})") << "";
    }
    void baseline()
    {
        QFETCH(QByteArray, tiers);
        QFETCH(QString, pinned);
        Json reply{{"tiers", Json::parse(tiers.toStdString())}};
        const GaugeLayout baseline = GaugeLayoutDocument::fromJson(reply).assetBaseline();
        // first() needs a non-empty list, so a baseline without pins is turned into the empty
        // string that the rows use for none.
        QCOMPARE(baseline.order.isEmpty() ? QString() : baseline.order.first().key, pinned);
    }

    void delta_data()
    {
        QTest::addColumn<QByteArray>("draft");
        QTest::addColumn<QByteArray>("baseline");
        QTest::addColumn<QString>("delta");
        QTest::newRow("equal") << QByteArray(R"({"order":[{"k":"A"}],"hidden":["X"]})")
                               << QByteArray(R"({"order":[{"k":"A"}],"hidden":["X"]})") << R"({"v":1})";
        // Only B differs, lg against the default sm. The order is the same on both sides, so it is
        // left out.
        QTest::newRow("one size changed")
            << QByteArray(R"({"order":[{"k":"A"},{"k":"B","s":"lg"}]})")
            << QByteArray(R"({"order":[{"k":"A"},{"k":"B"}]})") << R"({"v":1,"size":{"B":"lg"}})";
        // A changed order is written in full, while sizes are listed only for pins that are new or
        // resized: B appears even at the default sm, and A does not.
        QTest::newRow("new pin writes order and size")
            << QByteArray(R"({"order":[{"k":"B"},{"k":"A"}]})") << QByteArray(R"({"order":[{"k":"A"}]})")
            << R"({"v":1,"order":[{"k":"B","s":"sm"},{"k":"A","s":"sm"}],"size":{"B":"sm"}})";
        QTest::newRow("hide and show") << QByteArray(R"({"hidden":["VIN"]})")
                                       << QByteArray(R"({"hidden":["Fault Codes"]})")
                                       << R"({"v":1,"hide_add":["VIN"],"hide_remove":["Fault Codes"]})";
    }
    void delta()
    {
        QFETCH(QByteArray, draft);
        QFETCH(QByteArray, baseline);
        const GaugeLayout from = GaugeLayout::fromJson(Json::parse(draft.toStdString()));
        // The draft is the receiver and the baseline the argument; swapped, hide_add and
        // hide_remove would change places.
        QTEST(written(from.deltaFrom(GaugeLayout::fromJson(Json::parse(baseline.toStdString())))), "delta");
    }

    // Aliases are folded when a layout is read, not when it is queried, so callers must pass the
    // key as stored, in the same letter case. A key that is not pinned reports the size small.
    void pinsCompareKeysAsGiven()
    {
        const GaugeLayout layout = GaugeLayout::fromJson(parsed(R"({"order":[{"k":"Engine RPM","s":"lg"}]})"));
        QVERIFY(layout.isPinned(QStringLiteral("Engine RPM")));
        QVERIFY(!layout.isPinned(QStringLiteral("Engine Speed")));
        QVERIFY(!layout.isPinned(QStringLiteral("engine rpm")));
        QCOMPARE(layout.sizeFor(QStringLiteral("Engine RPM")), GaugeSize::large);
        QCOMPARE(layout.sizeFor(QStringLiteral("VIN")), GaugeSize::small);
        QCOMPARE(gaugeSizeLabel(GaugeSize::medium), QStringLiteral("Medium"));
    }
};

std::unique_ptr<QObject> makeGaugeLayoutTest()
{
    return std::make_unique<GaugeLayoutTest>();
}

} // namespace vantorel

#include "test_gauge_layout.moc"
