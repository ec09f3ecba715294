/*
 * Checks how a replay timeline turns a history's records, and optionally an analysis document,
 * into bands of activity. Small builders make records and trip documents as JSON, fromHistory
 * builds the timeline, and describe flattens its bands into one string that a row can spell out.
 * The cases cover a span without length, bands from analysed trips, refusal of a spoiled analysis,
 * halts inside trips, and lookup at band edges. The sweep that settles overlapping intervals is
 * also called directly with plain numbers.
 */
#include "replay_tests.h"

#include "replay_fixture.h"

#include "live_map/history_replay/history_replay_timeline.h"

#include <QTest>

namespace vantorel {

using namespace replay_fixture;
using Type = HistoryReplayActivityType;

namespace {

/// Positioned records a kilometre apart every minute over two hours: no halts, no own trips.
QList<Json> movingRecords(const Json& properties = Json::object())
{
    // The loop includes both ends, so 121 records run from 0 to 7200 seconds. That is why the
    // expected bands below close at 7200.
    QList<Json> features;
    for (int i = 0; i <= 120; ++i)
        features.append(feature(t0 + i * minute, northOf(i), properties));
    return features;
}

// Values in extra are written after the defaults and replace them. With one item, an extra
// total_items of 2 gives a section whose total disagrees with its list, while its state stays
// "ready".
Json tripsSection(const QList<Json>& list, const Json& extra = Json::object())
{
    Json items = Json::array();
    for (const Json& item : list)
        items.push_back(item);
    Json section{{"state", "ready"}, {"items", items}, {"total_items", items.size()}};
    for (const auto& [key, value] : extra.items())
        section[key] = value;
    return Json{{"trips", section}};
}

Json trip(HistoryTimeUs start, HistoryTimeUs end, const char* type)
{
    return Json{{"start", iso(start)}, {"end", iso(end)}, {"type", type}};
}

// Bounds become whole seconds after t0, and the part of the type text after the dot names the
// activity, as in "600-1800 ignition". Anything below a second is lost here, so checks at
// microsecond level have to compare the raw bounds.
QString describe(const QList<HistoryReplayBand>& bands)
{
    QStringList out;
    for (const HistoryReplayBand& band : bands)
        out.append(QStringLiteral("%1-%2 %3")
                       .arg((band.start - t0) / second)
                       .arg((band.end - t0) / second)
                       .arg(historyReplayActivityTypeText(band.type).section(u'.', 1)));
    return out.join(QStringLiteral(", "));
}

} // namespace

// QtTest runs a private slot as a test and takes its rows from the slot of the same name ending in
// _data. A QFETCH must repeat the column's name and type exactly, or the test aborts.
class HistoryReplayTimelineTest : public QObject
{
    Q_OBJECT

private slots:
    void noSpanNoBands_data()
    {
        QTest::addColumn<QList<HistoryTimeUs>>("times");
        QTest::newRow("no records") << QList<HistoryTimeUs>{};
        // Two records share one time here, so the history is not empty but its span has no length,
        // and no band can be made from it.
        QTest::newRow("one instant") << QList<HistoryTimeUs>{t0, t0};
    }

    void noSpanNoBands()
    {
        QFETCH(QList<HistoryTimeUs>, times);
        const auto timeline = HistoryReplayTimeline::fromHistory(historyAt(times));
        QVERIFY(timeline.bands().isEmpty());
        QCOMPARE(timeline.activityAt(t0), Type::unknown);
    }

    void bandsFromTheAnalysis_data()
    {
        QTest::addColumn<QByteArray>("analysis");
        QTest::addColumn<QString>("bands");
        const auto row = [](const char* name, const Json& analysis, const char* bands) {
            QTest::newRow(name) << encodeJson(analysis) << QString::fromLatin1(bands);
        };
        // The trip begins a minute before the first record and ends an hour after the last, so its
        // band is cut to the records' span.
        row("one trip over the whole span", tripsSection({trip(t0 - minute, t0 + 3 * 3600 * second, "movement")}),
            "0-7200 movement");
        // The later trip is listed first, so the bands must not depend on item order. Time between
        // two trips is "stopped", while time before the first or after the last is "unknown".
        row("two trips with a gap",
            tripsSection({trip(t0 + 50 * minute, t0 + 70 * minute, "movement"),
                          trip(t0 + 10 * minute, t0 + 30 * minute, "ignition")}),
            "0-600 unknown, 600-1800 ignition, 1800-3000 stopped, 3000-4200 movement, 4200-7200 unknown");
        // Movement takes precedence over the ignition trip around it. Between the two movements,
        // 1800 to 2400, the ignition trip still applies, so that gap is not "stopped".
        row("movement inside ignition, no stopped inside",
            tripsSection({trip(t0 + 10 * minute, t0 + 60 * minute, "ignition"),
                          trip(t0 + 20 * minute, t0 + 30 * minute, "movement"),
                          trip(t0 + 40 * minute, t0 + 50 * minute, "movement")}),
            "0-600 unknown, 600-1200 ignition, 1200-1800 movement, 1800-2400 ignition, 2400-3000 movement, "
            "3000-3600 ignition, 3600-7200 unknown");
        // A ready section with an empty list gives one unknown band over the span, not an empty
        // band list.
        row("no trips at all", tripsSection({}), "0-7200 unknown");
    }

    void bandsFromTheAnalysis()
    {
        QFETCH(QByteArray, analysis);
        QFETCH(QString, bands);
        const Json json = decodeJson(analysis);
        const auto timeline = HistoryReplayTimeline::fromHistory(historyOf(movingRecords()), &json);
        QCOMPARE(describe(timeline.bands()), bands);
    }

    void unusableAnalysisFallsBackToTheRecordsTrips_data()
    {
        QTest::addColumn<QByteArray>("analysis");
        // The sound trip is of type movement, while the records used by this test yield only
        // ignition. A row that wrongly used its analysis would therefore show a movement band.
        const QList<Json> items{trip(t0 + 10 * minute, t0 + 30 * minute, "movement")};
        QTest::newRow("pending") << encodeJson(tripsSection(items, {{"state", "pending"}}));
        QTest::newRow("truncated") << encodeJson(tripsSection(items, {{"truncated", true}}));
        QTest::newRow("a combined item") << encodeJson(
            tripsSection({trip(t0 + 10 * minute, t0 + 30 * minute, "combined")}));
        QTest::newRow("total larger than the items") << encodeJson(tripsSection(items, {{"total_items", 2}}));
        QTest::newRow("end before start")
            << encodeJson(tripsSection({trip(t0 + 30 * minute, t0 + 10 * minute, "movement")}));
        QTest::newRow("trips not a map") << encodeJson(Json{{"trips", Json::array()}});
    }

    void unusableAnalysisFallsBackToTheRecordsTrips()
    {
        QFETCH(QByteArray, analysis);
        // Ignition on throughout: the records' own trips make one ignition band.
        const AssetHistory history = historyOf(movingRecords({{"ignition_input_status", true}}));
        const auto own = HistoryReplayTimeline::fromHistory(history);
        QVERIFY(!own.bands().isEmpty());
        // Without this check the comparison below could pass for the wrong reason: it proves that
        // the fallback bands differ from what the refused trip would give.
        QVERIFY(!describe(own.bands()).contains(u"movement"));
        const Json json = decodeJson(analysis);
        QCOMPARE(HistoryReplayTimeline::fromHistory(history, &json).bands(), own.bands());
    }

    void localTextsAndMicroseconds()
    {
        // 10:10 in a zone ten hours ahead is 00:10 UTC.
        const Json analysis = tripsSection(
            {Json{{"start", "2024-05-01T10:10:00"}, {"end", "2024-05-01T00:20:00.000001Z"}, {"type", "movement"}}});
        // The start text has no offset and is read in the zone passed here, so 10:10 becomes 00:10
        // UTC. The end text carries a Z and ignores that zone, and its last digit adds one
        // microsecond.
        const auto timeline =
            HistoryReplayTimeline::fromHistory(historyOf(movingRecords()), &analysis, QTimeZone(10 * 3600));
        // Unknown, movement, unknown: index 1 is the trip.
        QCOMPARE(timeline.bands().size(), 3);
        QCOMPARE(timeline.bands().at(1).start, t0 + 10 * minute);
        QCOMPARE(timeline.bands().at(1).end, t0 + 20 * minute + 1);
    }

    void haltsInsideTrips_data()
    {
        QTest::addColumn<HistoryTimeUs>("stay");
        QTest::addColumn<QString>("bands");
        // The limit is inclusive. A stay of 300 seconds splits the movement at 1200 and 1500, and
        // one of 299 seconds leaves it whole.
        QTest::newRow("five minutes is a halt")
            << 5 * minute << "0-600 unknown, 600-1200 movement, 1200-1500 stop, 1500-3600 movement, 3600-7200 unknown";
        QTest::newRow("4 min 59 s is not")
            << 5 * minute - second << "0-600 unknown, 600-3600 movement, 3600-7200 unknown";
    }

    void haltsInsideTrips()
    {
        QFETCH(HistoryTimeUs, stay);
        QFETCH(QString, bands);
        const auto parked = northOf(20);
        // Within 50 m of the first parked record: 30 m on, then back.
        const std::pair<double, double> near{parked.first + 0.00027, parked.second};
        QList<Json> features;
        for (int i = 0; i < 20; ++i)
            features.append(feature(t0 + i * minute, northOf(i)));
        features.append(feature(t0 + 20 * minute, parked));
        features.append(feature(t0 + 22 * minute, near));
        features.append(feature(t0 + 20 * minute + stay, parked));
        // The first record after the stay is seven kilometres on, so the halt ends at the last
        // parked record, 20 minutes plus the stay, and not at minute 26.
        for (int i = 26; i <= 120; ++i)
            features.append(feature(t0 + i * minute, northOf(i + 1)));
        const Json analysis = tripsSection({trip(t0 + 10 * minute, t0 + 60 * minute, "movement")});
        const auto timeline = HistoryReplayTimeline::fromHistory(historyOf(features), &analysis);
        QCOMPARE(describe(timeline.bands()), bands);
    }

    // A band holds its start but not its end: ten minutes is already ignition, and thirty minutes
    // belongs to the band that follows.
    void activityAtBoundaries()
    {
        const Json analysis = tripsSection({trip(t0 + 10 * minute, t0 + 30 * minute, "ignition")});
        const auto timeline = HistoryReplayTimeline::fromHistory(historyOf(movingRecords()), &analysis);
        QCOMPARE(timeline.activityAt(t0), Type::unknown);
        QCOMPARE(timeline.activityAt(t0 + 10 * minute - 1), Type::unknown);
        QCOMPARE(timeline.activityAt(t0 + 10 * minute), Type::ignition);
        QCOMPARE(timeline.activityAt(t0 + 30 * minute), Type::unknown);
        QCOMPARE(timeline.activityAt(t0 - 1), Type::unknown);

        // The last band is the exception, because nothing follows it. The final instant of the
        // span still reports movement, and one microsecond later is outside.
        const Json whole = tripsSection({trip(t0, t0 + 120 * minute, "movement")});
        const auto covered = HistoryReplayTimeline::fromHistory(historyOf(movingRecords()), &whole);
        QCOMPARE(covered.activityAt(t0 + 120 * minute), Type::movement);
        QCOMPARE(covered.activityAt(t0 + 120 * minute + 1), Type::unknown);
    }

    // At 20 to 30 stop wins over movement and ignition, and at 50 to 60 stopped wins over both as
    // well. Movement resumes at 30 once the stop is over, and the uncovered tail from 100 to 120
    // is filled with unknown.
    void sweepResolvesOverlapsByPriority()
    {
        using history_replay_timeline::Interval;
        const QList<Interval> intervals{
            {0, 100, Type::ignition}, {10, 60, Type::movement}, {20, 30, Type::stop}, {50, 80, Type::stopped}};
        const QList<HistoryReplayBand> expected{
            {0, 10, Type::ignition}, {10, 20, Type::movement},  {20, 30, Type::stop},     {30, 50, Type::movement},
            {50, 80, Type::stopped}, {80, 100, Type::ignition}, {100, 120, Type::unknown}};
        QCOMPARE(history_replay_timeline::sweep(intervals, 0, 120), expected);
    }

    void typeTextsAndColours()
    {
        QCOMPARE(historyReplayActivityTypeText(Type::stopped), QStringLiteral("HistoryReplayActivityType.stopped"));
        QCOMPARE(historyReplayActivityColour(Type::stop), QColor(QStringLiteral("#B91C1C")));
        QCOMPARE(historyReplayActivityColour(Type::unknown), QColor(QStringLiteral("#374151")));
        QCOMPARE(historyReplayActivityTypes().size(), 5);
    }
};

std::unique_ptr<QObject> makeHistoryReplayTimelineTest()
{
    return std::make_unique<HistoryReplayTimelineTest>();
}

} // namespace vantorel

#include "test_history_replay_timeline.moc"
