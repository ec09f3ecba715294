/*
 * Checks a gauges panel that is asked for the gauge state at one replay time after another, and
 * that either replays the history from its start or merges newly reached readings into the state
 * it holds. Small hand-built histories pin down when each path is taken, through the replays() and
 * merges() counters that the panel keeps across build() calls. The values are compared with
 * AssetHistory::gaugeStateAt(), so a state reached by merging has to equal the one worked out for
 * that time alone. Tests that build a panel start with a fresh one, because counters and held
 * state depend on the earlier builds.
 */
#include "history_trips_tests.h"

#include "live_map/history/history_gauges_panel.h"

#include <QTest>

#include <random>
#include <tuple>

namespace vantorel {

using namespace trips_fixture;

namespace {

// Brisbane is on UTC+10 all year without daylight saving, so expected texts are fixed: 10:04:30
// UTC reads 20:04:30.
const QTimeZone brisbaneGaugesPanel("Australia/Brisbane");

// Parses the same at() text that the fixtures store as record_time, so a time given to build() can
// land exactly on a record. Fractions work: 4.5 is thirty seconds after minute 4.
HistoryTimeUs minute(double m)
{
    return historyTime(QDateTime::fromString(QString::fromStdString(at(m)), Qt::ISODateWithMs));
}

/// Records at minutes 0, 2 and 4 with a speed; the one at 2 was taken by the tracker at minute
/// 3. CAN messages at minutes 1 and 5.
/// Each gauge's key, value and record time.
QStringList readings(const QList<GaugeValue>& values)
{
    // Comparing string lists lets QCOMPARE point at the first reading that differs. A missing
    // value prints as "-" and a missing record time as -1, so absence is compared too.
    QStringList out;
    for (const GaugeValue& v : values)
        out.append(v.key + u'=' + (v.value ? QString::fromStdString(v.value->dump()) : QStringLiteral("-")) + u'@'
                   + QString::number(v.recordTimeMs.value_or(-1)));
    return out;
}

AssetHistory gaugeHistory()
{
    Json features = Json::array();
    // The speeds are 0, 20 and 40, so each record changes the reading. Because the middle one
    // counts from minute 3, the order in which data takes effect is 0, 1 (CAN), 3, 4, 5 (CAN).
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
    // Fuel reads 49 at minute 1 and 45 at minute 5. CAN messages form an object keyed by id,
    // unlike the device records, which are a list of features.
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
        // The smallest possible step past an entry must not change the count: on the entry and
        // just after it both give 1.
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
        // QTEST looks the column up by the type of its first argument, so the cast has to match
        // addColumn<int>.
        QTEST(int(history_panels::upperBound(times, at)), "count");
    }

    // Each step moves the replay time; `replays` counts the gauge states made so far.
    void replaysOnlyWhenABoundMoves_data()
    {
        QTest::addColumn<QList<double>>("times");
        QTest::addColumn<QList<int>>("replays");
        QTest::addColumn<QList<int>>("merges");

        // The first build is one replay in every row, since there is no state to extend yet. After
        // that, only a time that was crossed may change a counter.
        QTest::newRow("between two records, no CAN between")
            << QList<double>{0.1, 0.9} << QList<int>{1, 1} << QList<int>{0, 0};
        QTest::newRow("across a CAN message") << QList<double>{0.5, 1.5} << QList<int>{1, 1} << QList<int>{0, 1};
        QTest::newRow("a record time passed, its device time not yet")
            << QList<double>{1.9, 2.1, 2.9} << QList<int>{1, 1, 1} << QList<int>{0, 0, 0};
        // Minute 3.0 lies exactly on the device time, so this row also fixes the bound as
        // inclusive.
        QTest::newRow("its device time reached") << QList<double>{2.5, 3.0} << QList<int>{1, 1} << QList<int>{0, 1};
        // Stepping back to 3.5 has to drop the record at 4, which takes a second replay. Returning
        // to 4.5 only adds that record again, so it is a merge.
        QTest::newRow("back and forth")
            << QList<double>{4.5, 3.5, 4.5} << QList<int>{1, 2, 2} << QList<int>{0, 0, 1};
    }

    void replaysOnlyWhenABoundMoves()
    {
        QFETCH(QList<double>, times);
        QFETCH(QList<int>, replays);
        QFETCH(QList<int>, merges);
        const AssetHistory history = gaugeHistory();
        HistoryGaugesPanelState panel;
        // One panel takes all the steps, so the expected counters are running totals and not
        // values per step.
        for (qsizetype i = 0; i < times.size(); ++i) {
            panel.build(history, Json::object(), minute(times[i]));
            QCOMPARE(panel.replays(), replays[i]);
            QCOMPARE(panel.merges(), merges[i]);
        }
    }

    void aDelayedRecordReplaysFromTheStart()
    {
        // Recorded at minute 6 but taken at minute 1, before the CAN message already merged:
        // merging it last would let its speed win over later readings.
        Json features = Json::array();
        for (const auto& [recorded, taken, speed] : {std::tuple{0, 0, 10}, std::tuple{3, 3, 30}, std::tuple{6, 1, 99}})
            features.push_back({{"type", "Feature"},
                                {"properties", {{"record_time", at(recorded)}, {"record_time_device", at(taken)},
                                                {"speed", speed}, {"ignition_input_status", true}}},
                                {"geometry", {{"type", "Point"}, {"coordinates", {153.0, -27.5}}}}});
        const AssetHistory history = AssetHistory::fromJson(
            Json{{"data", {{"device_records_geojson", {{"type", "FeatureCollection"}, {"features", features}}}}}});
        HistoryGaugesPanelState panel;
        panel.build(history, Json::object(), minute(4));
        panel.build(history, Json::object(), minute(7));
        // The build at minute 7 newly reaches the record with speed 99, but its taken time of 1
        // sorts before the reading of 30 from minute 3 that the state already holds. Hence a
        // second replay and no merge.
        QCOMPARE(panel.replays(), 2);
        QCOMPARE(panel.merges(), 0);
        QCOMPARE(readings(panel.visible()), readings(history.gaugeStateAt(minute(7), Json::object()).visible(GaugeLayout{}, minute(7) / 1000)));
    }

    void mergingForwardMatchesAFullReplay()
    {
        // A walk forward at random steps over records, some counting only from their later device
        // time, and CAN messages between them.
        Json features = Json::array();
        Json can = Json::object();
        // The standard fixes the output of mt19937 for a given seed, so data and walk are the same
        // in every run and a failure can be repeated.
        std::mt19937 random(7);
        for (int i = 0; i < 400; ++i) {
            Json properties{{"record_time", at(i * 0.5)}, {"speed", int(random() % 120)}, {"ignition_input_status", i % 50 < 40}};
            // The delay of 0.7 minutes is longer than the 0.5 between records, so these take
            // effect after their successor: record 17, recorded at 8.5, counts from 9.2, after
            // record 18 at 9.0.
            if (i % 17 == 0)
                properties["record_time_device"] = at(i * 0.5 + 0.7);
            features.push_back({{"type", "Feature"}, {"properties", properties},
                                {"geometry", {{"type", "Point"}, {"coordinates", {153.0, -27.5}}}}});
            if (i % 3 == 0)
                can["c" + std::to_string(i)] = {{"id", "c" + std::to_string(i)}, {"record_time", at(i * 0.5 + 0.2)},
                                                {"can_data_decoded", {{"fields", {{"Fuel Level", {{"value", 400 - i}, {"measure", "L"}}},
                                                                                  {"Engine RPM", {{"value", int(random() % 3000)}, {"measure", "rpm"}}}}}}}};
        }
        const AssetHistory history = AssetHistory::fromJson(Json{
            {"data", {{"device_records_geojson", {{"type", "FeatureCollection"}, {"features", features}}}, {"canbus_records", can}}}});
        HistoryGaugesPanelState panel;
        double t = -1;
        while (t < 205) {
            // A step is between 0 and 2.475 minutes, so a build may cross nothing or several
            // readings at once. The walk ends past minute 205, beyond the last record at 199.5.
            t += double(random() % 100) / 40;
            panel.build(history, Json::object(), minute(t));
            const QStringList expected =
                readings(history.gaugeStateAt(minute(t), Json::object()).visible(GaugeLayout{}, minute(t) / 1000));
            QCOMPARE(readings(panel.visible()), expected);
        }
        // Without this check, a panel that replayed on every step would pass as well.
        QVERIFY(panel.merges() > 50);
    }

    void anotherHistoryOrAnalogueInputsReplay()
    {
        const AssetHistory history = gaugeHistory();
        HistoryGaugesPanelState panel;
        // Minutes 1.5 and 1.6 lie between the same readings, so time alone gives no reason to
        // replay. The first two builds pass separate but equal analogue inputs, which must count
        // as unchanged.
        panel.build(history, Json{{"analogue_inputs", {{"a1", 1}}}}, minute(1.5));
        panel.build(history, Json{{"analogue_inputs", {{"a1", 1}}}}, minute(1.6));
        QCOMPARE(panel.replays(), 1);
        panel.build(history, Json{{"analogue_inputs", {{"a1", 2}}}}, minute(1.6));
        QCOMPARE(panel.replays(), 2);
        // This history has the same content as the first but is built anew, and that alone must
        // cause a replay.
        panel.build(gaugeHistory(), Json{{"analogue_inputs", {{"a1", 2}}}}, minute(1.6));
        QCOMPARE(panel.replays(), 3);
    }

    void texts()
    {
        const AssetHistory history = gaugeHistory();
        HistoryGaugesPanelState panel;
        // No time at all gives the empty text without a replay. A time before the first record is
        // still a time, so it clears that text and gives the "no gauge readings" one.
        panel.build(history, Json::object(), std::nullopt);
        QCOMPARE(panel.emptyText(), "No historical readings in this range.");
        QCOMPARE(panel.replays(), 0);
        panel.build(history, Json::object(), minute(-5));
        QCOMPARE(panel.emptyText(), QString());
        QCOMPARE(panel.noGaugesText(), "No gauge readings at or before this time.");
        panel.build(history, Json::object(), minute(4.5));
        QCOMPARE(panel.readingsHint(brisbaneGaugesPanel),
                 "Readings at 01/05/2024 20:04:30. Move the replay timeline to inspect a different time.");
        QVERIFY(!panel.visible().isEmpty());
        QCOMPARE(panel.noGaugesText(), QString());
    }
};

// Returns a plain QObject, so the test class can stay local to this source file. Its Q_OBJECT
// macro is the reason for including the .moc file at the end.
std::unique_ptr<QObject> makeHistoryGaugesPanelTest()
{
    return std::make_unique<HistoryGaugesPanelTest>();
}

} // namespace vantorel

#include "test_history_gauges_panel.moc"
