#include "history_trips_tests.h"

#include "live_map/history/history_gauges_panel.h"

#include <QTest>

namespace vantorel {

using namespace trips_fixture;

namespace {

const QTimeZone brisbane("Australia/Brisbane");

HistoryTimeUs minute(double m)
{
    return historyTime(QDateTime::fromString(QString::fromStdString(at(m)), Qt::ISODateWithMs));
}

/// Records at minutes 0, 2 and 4 with a speed; the one at 2 was taken by the tracker at minute
/// 3. CAN messages at minutes 1 and 5.
AssetHistory gaugeHistory()
{
    Json features = Json::array();
    for (const int m : {0, 2, 4}) {
        Json properties{{"record_time", at(m)}, {"id", std::to_string(m)}, {"speed", 10 * m},
                        {"ignition_input_status", true}};
        if (m == 2)
            properties["record_time_device"] = at(3);
        features.push_back({{"type", "Feature"},
                            {"properties", properties},
                            {"geometry", {{"type", "Point"}, {"coordinates", {153.0, -27.5}}}}});
    }
    Json can = Json::object();
    for (const int m : {1, 5})
        can["c" + std::to_string(m)] = {{"id", "c" + std::to_string(m)},
                                        {"record_time", at(m)},
                                        {"can_data_decoded", {{"fields", {{"Fuel Level", {{"value", 50 - m}, {"measure", "%"}}}}}}}};
    return AssetHistory::fromJson(Json{
        {"data", {{"device_records_geojson", {{"type", "FeatureCollection"}, {"features", features}}}, {"canbus_records", can}}}});
}

} // namespace

class HistoryGaugesPanelTest : public QObject
{
    Q_OBJECT

private slots:
    void upperBound_data()
    {
        QTest::addColumn<double>("time");
        QTest::addColumn<int>("count");

        QTest::newRow("before all") << -1.0 << 0;
        QTest::newRow("on the first") << 0.0 << 1;
        QTest::newRow("a microsecond after the first") << -2.0 << 1;
        QTest::newRow("between") << 1.5 << 1;
        QTest::newRow("between the next two") << 3.0 << 2;
        QTest::newRow("on the last") << 4.0 << 3;
        QTest::newRow("after all") << 9.0 << 3;
    }

    void upperBound()
    {
        QFETCH(double, time);
        const QList<HistoryTimeUs> times{minute(0), minute(2), minute(4)};
        // -2 stands for one microsecond past the first time.
        const HistoryTimeUs at = time == -2.0 ? minute(0) + 1 : minute(time);
        QTEST(int(history_panels::upperBound(times, at)), "count");
    }

    // Each step moves the replay time; `replays` counts the gauge states made so far.
    void replaysOnlyWhenABoundMoves_data()
    {
        QTest::addColumn<QList<double>>("times");
        QTest::addColumn<QList<int>>("replays");

        QTest::newRow("between two records, no CAN between") << QList<double>{0.1, 0.9} << QList<int>{1, 1};
        QTest::newRow("across a CAN message") << QList<double>{0.5, 1.5} << QList<int>{1, 2};
        QTest::newRow("a record time passed, its device time not yet")
            << QList<double>{1.9, 2.1, 2.9} << QList<int>{1, 1, 1};
        QTest::newRow("its device time reached") << QList<double>{2.5, 3.0} << QList<int>{1, 2};
        QTest::newRow("back and forth") << QList<double>{4.5, 3.5, 4.5} << QList<int>{1, 2, 3};
    }

    void replaysOnlyWhenABoundMoves()
    {
        QFETCH(QList<double>, times);
        QFETCH(QList<int>, replays);
        const AssetHistory history = gaugeHistory();
        HistoryGaugesPanelState panel;
        for (qsizetype i = 0; i < times.size(); ++i) {
            panel.build(history, Json::object(), minute(times[i]));
            QCOMPARE(panel.replays(), replays[i]);
        }
    }

    void anotherHistoryOrAnalogueInputsReplay()
    {
        const AssetHistory history = gaugeHistory();
        HistoryGaugesPanelState panel;
        panel.build(history, Json{{"analogue_inputs", {{"a1", 1}}}}, minute(1.5));
        panel.build(history, Json{{"analogue_inputs", {{"a1", 1}}}}, minute(1.6));
        QCOMPARE(panel.replays(), 1);
        panel.build(history, Json{{"analogue_inputs", {{"a1", 2}}}}, minute(1.6));
        QCOMPARE(panel.replays(), 2);
        panel.build(gaugeHistory(), Json{{"analogue_inputs", {{"a1", 2}}}}, minute(1.6));
        QCOMPARE(panel.replays(), 3);
    }

    void texts()
    {
        const AssetHistory history = gaugeHistory();
        HistoryGaugesPanelState panel;
        panel.build(history, Json::object(), std::nullopt);
        QCOMPARE(panel.emptyText(), "No historical readings in this range.");
        QCOMPARE(panel.replays(), 0);
        panel.build(history, Json::object(), minute(-5));
        QCOMPARE(panel.emptyText(), QString());
        QCOMPARE(panel.noGaugesText(), "No gauge readings at or before this time.");
        panel.build(history, Json::object(), minute(4.5));
        QCOMPARE(panel.readingsHint(brisbane),
                 "Readings at 01/05/2024 20:04:30. Move the replay timeline to inspect a different time.");
        QVERIFY(!panel.visible().isEmpty());
        QCOMPARE(panel.noGaugesText(), QString());
    }
};

std::unique_ptr<QObject> makeHistoryGaugesPanelTest()
{
    return std::make_unique<HistoryGaugesPanelTest>();
}

} // namespace vantorel

#include "test_history_gauges_panel.moc"
