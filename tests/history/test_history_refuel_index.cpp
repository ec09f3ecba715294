/*
 * Checks how refuels are found in CAN fuel readings and how the tank's size is estimated from
 * litres and percent given together. The fuel helper turns minutes and litres into a history,
 * HistoryRefuelIndex is built on it, and the tests read back its events, its tank capacity and the
 * events inside a window. The estimated capacity sets the threshold a rise must reach, so giving
 * percent readings can also change which rises count.
 */
#include "history_tests.h"

#include "live_map/history_data/history_refuel_index.h"

#include <QTest>

namespace vantorel {

using history_fixture::feature;
using history_fixture::reply;

namespace {

// Minute 0 for the readings. It is in UTC, so the expected times do not depend on the machine's
// zone.
const QDateTime baseRefuelIndex = QDateTime::fromString(QStringLiteral("2024-05-01T10:00:00Z"), Qt::ISODate);

/// CAN records at the given minutes with "Fuel Level (L)" and, when given, "Fuel Level" (%).
AssetHistory fuel(const QList<std::pair<double, double>>& minutesAndLitres, std::optional<double> tankLitres = {},
                  const Json& positioned = Json::array())
{
    // The records go in as an object keyed "1", "2" and so on, not as an array. The percent is
    // worked back from the tank size: 40 litres in a tank of 80 is written as 50.
    Json can = Json::object();
    int n = 0;
    for (const auto& [minute, litres] : minutesAndLitres) {
        Json fields{{"Fuel Level (L)", {{"value", litres}}}};
        if (tankLitres)
            fields["Fuel Level"] = {{"value", litres * 100 / *tankLitres}};
        // Minutes may be negative, which rises() uses to place a reading before the base time. The
        // cast drops any part of a second.
        can[std::to_string(++n)] = {{"record_time", baseRefuelIndex.addSecs(qint64(minute * 60)).toString(Qt::ISODate).toStdString()},
                                    {"can_data_decoded", {{"fields", fields}}}};
    }
    return AssetHistory::fromJson(reply(positioned, {{"canbus_records", can}}));
}

} // namespace

class HistoryRefuelIndexTest : public QObject
{
    Q_OBJECT

private slots:
    void rises_data()
    {
        QTest::addColumn<QList<double>>("minutes");
        QTest::addColumn<QList<double>>("litres");
        // 0 stands for no tank: percent fields are then left out and no capacity is expected.
        QTest::addColumn<double>("tank");
        QTest::addColumn<QList<double>>("added");

        QTest::newRow("a rise of 25 over the threshold of 20") << QList<double>{0, 10, 20} << QList<double>{100, 110, 125}
                                                               << 0.0 << QList<double>{25};
        // The 10 litres from 40 to 50 would miss the threshold of 20 that applies without a tank,
        // but they pass 8.
        QTest::newRow("a small tank lowers the threshold to 8") << QList<double>{0, 10, 20} << QList<double>{40, 45, 50}
                                                                << 80.0 << QList<double>{10};
        QTest::newRow("a big tank caps it at 60") << QList<double>{0, 10} << QList<double>{300, 350} << 1000.0
                                                  << QList<double>{};
        QTest::newRow("15 on a 300 level without a tank") << QList<double>{0, 10} << QList<double>{300, 315} << 0.0
                                                          << QList<double>{};
        // The two readings are 40 minutes apart, yet the 50 litres between them still count as one
        // refuel.
        QTest::newRow("a rise opens across a gap") << QList<double>{0, 40} << QList<double>{100, 150} << 0.0
                                                   << QList<double>{50};
        // The fall from 140 to 135 does not end the rise, so the result is one event of 150 - 100
        // = 50, not two smaller ones.
        QTest::newRow("a dip keeps the rise open") << QList<double>{0, 2, 4, 6} << QList<double>{100, 140, 135, 150}
                                                   << 0.0 << QList<double>{50};
        // The level stays near 140 from minute 2 to 22, so the first event ends with 40. The next
        // is measured from 139, not from 100 or 140: 170 - 139 = 31.
        QTest::newRow("a plateau over 15 minutes closes it") << QList<double>{0, 2, 22, 24, 26}
                                                             << QList<double>{100, 140, 139, 139, 170} << 0.0
                                                             << QList<double>{40, 31};
    }

    void rises()
    {
        QFETCH(QList<double>, minutes);
        QFETCH(QList<double>, litres);
        QFETCH(double, tank);
        QFETCH(QList<double>, added);
        QList<std::pair<double, double>> readings;
        for (qsizetype i = 0; i < minutes.size(); ++i)
            readings.append({minutes.at(i), litres.at(i)});
        // Percent readings give the estimate; three are enough.
        while (tank > 0 && readings.size() < 3)
            readings.prepend({readings.first().first - 60, readings.first().second});
        const HistoryRefuelIndex index(fuel(readings, tank > 0 ? std::optional(tank) : std::nullopt));
        // Checked before the events, because a wrong capacity would also shift the threshold and
        // make a failure there hard to read.
        if (tank > 0)
            QCOMPARE(index.tankCapacityLitres().value_or(0), tank);
        else
            QVERIFY(!index.tankCapacityLitres());
        QList<double> seen;
        for (const HistoryRefuelEvent& e : index.events())
            seen.append(e.litresAdded);
        QCOMPARE(seen, added);
    }

    void anEventsValuesAndPlace()
    {
        const Json positioned = Json::array({feature("2024-05-01T10:05:00Z", std::pair{-27.5, 153.0}),
                                             feature("2024-05-01T10:15:00Z", std::pair{-27.6, 153.1}),
                                             feature("2024-05-01T10:25:00Z", std::pair{-27.7, 153.2})});
        // The 25.122 litres gained pass the threshold of 20 that applies without percent readings.
        const HistoryRefuelIndex index(fuel({{0, 100.004}, {10, 110}, {20, 125.126}}, {}, positioned));
        QCOMPARE(index.events().size(), 1);
        const HistoryRefuelEvent& e = index.events().first();
        QCOMPARE(e.startIndex, 0);
        QCOMPARE(e.start, historyTime(baseRefuelIndex));
        QCOMPARE(e.end, historyTime(baseRefuelIndex.addSecs(20 * 60)));
        QCOMPARE(e.litresBefore, 100.0);
        QCOMPARE(e.litresAfter, 125.13);
        // The difference is taken first and rounded afterwards: 125.126 - 100.004 = 25.122 gives
        // 25.12. Subtracting the two rounded levels would give 25.13.
        QCOMPARE(e.litresAdded, 25.12);
        // 10:20 is as near 10:15 as 10:25: the earlier record places it.
        QVERIFY(e.record);
        QCOMPARE(*e.record->latitude, -27.6);

        const AssetHistoryWindow window = AssetHistoryWindow::range(baseRefuelIndex, baseRefuelIndex.addSecs(20 * 60));
        // A window that matches the event's start and end exactly includes it. The next two show
        // that a start inside the window is not enough: an end even one second past the window
        // leaves the event out.
        QCOMPARE(index.inWindow(window).size(), 1);
        QCOMPARE(index.inWindow(AssetHistoryWindow::range(baseRefuelIndex, baseRefuelIndex)).size(), 0);
        QCOMPARE(index.inWindow(AssetHistoryWindow::range(baseRefuelIndex, baseRefuelIndex.addSecs(20 * 60 - 1))).size(), 0);
    }

    void fieldValues_data()
    {
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<double>("litres"); // 0: no reading
        // These raw strings need the j delimiter, because the )" in a name such as "Fuel Level
        // (L)" would end a plain R"( string early.
        QTest::newRow("a zero litres field gives way to the next") << QByteArray(R"j({"Fuel Level (L)":{"value":0},"Fuel Level (OEM)":{"value":55}})j") << 55.0;
        QTest::newRow("text with spaces and a unit") << QByteArray(R"j({"Fuel Level (L)":{"value":"  42.5 L"}})j") << 42.5;
        QTest::newRow("text that starts with the unit") << QByteArray(R"j({"Fuel Level (L)":{"value":"L 42.5"}})j") << 0.0;
        // The longest leading number is read, exponent included, and the rest is ignored: "1.5e2x"
        // gives 150, not 1.5.
        QTest::newRow("an exponent") << QByteArray(R"j({"Fuel Level (Real)":{"value":"1.5e2x"}})j") << 150.0;
        QTest::newRow("an entry that is not a map") << QByteArray(R"j({"Fuel Level (L)":42})j") << 0.0;
        QTest::newRow("the OBD name") << QByteArray(R"j({"OBD Fuel Level, L":{"value":".5"}})j") << 0.5;
    }

    void fieldValues()
    {
        QFETCH(QByteArray, fields);
        QFETCH(double, litres);
        const std::optional<AssetHistoryCanRecord> record = AssetHistoryCanRecord::fromJson(
            {{"record_time", "2024-05-01T10:00:00Z"}, {"can_data_decoded", {{"fields", decodeJson(fields)}}}}, "1");
        QVERIFY(record);
        std::optional<double> read;
        // fieldValue reads one named field, so this loop supplies the order of preference. A value
        // of 0 is passed over like a missing one, which lets the 55 of the second name win in the
        // first data row.
        for (const char* name : {"Fuel Level (L)", "Fuel Level (OEM)", "Fuel Level (Real)", "OBD Fuel Level, L"})
            if (const std::optional<double> v = history_refuels::fieldValue(*record, name); v && *v > 0) {
                read = v;
                break;
            }
        QCOMPARE(read.value_or(0), litres);
    }

    void tankEstimates()
    {
        // 5 % readings give no estimate; two estimates are not enough.
        QVERIFY(!HistoryRefuelIndex(fuel({{0, 5}, {1, 5}, {2, 5}, {3, 5}}, 100)).tankCapacityLitres());
        QVERIFY(!HistoryRefuelIndex(fuel({{0, 50}, {1, 50}}, 100)).tankCapacityLitres());
        // A middle estimate outside 20..5000 gives none.
        QVERIFY(!HistoryRefuelIndex(fuel({{0, 3}, {1, 3}, {2, 3}}, 15)).tankCapacityLitres());
        QVERIFY(!HistoryRefuelIndex(fuel({{0, 600}, {1, 600}, {2, 600}}, 6000)).tankCapacityLitres());
        // The three readings each point to 204 litres, and the reported capacity is a rounded 200.
        QCOMPARE(HistoryRefuelIndex(fuel({{0, 60}, {1, 61}, {2, 62}}, 204)).tankCapacityLitres().value_or(0), 200.0);
        // A history without readings must give an empty index.
        QVERIFY(HistoryRefuelIndex(AssetHistory()).events().isEmpty());
    }
};

std::unique_ptr<QObject> makeHistoryRefuelIndexTest()
{
    return std::make_unique<HistoryRefuelIndexTest>();
}

} // namespace vantorel

#include "test_history_refuel_index.moc"
