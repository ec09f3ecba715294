/*
 * Checks which event filters HistoryEventIndex gives to the records of a history, and which record
 * nearestHistoryRouteRecord picks for a tap on the route. A filter can come from a record's own
 * properties, from a change against the record before, from a missing position or from a stop that
 * spans several records. The tests build histories that bring out these causes alone or together,
 * then ask about records taken from history.records() itself, since the index knows them by
 * identity.
 */
#include "replay_tests.h"

#include "replay_fixture.h"

#include "live_map/history_replay/history_event_index.h"

#include <QTest>

namespace vantorel {

using namespace replay_fixture;
using Filter = HistoryEventFilter;

namespace {

// Keeps the part of a filter's text after the first dot and the order of the list, so the
// comparisons below fix the order of the filters too.
QStringList names(const QList<Filter>& filters)
{
    QStringList out;
    for (Filter filter : filters)
        out.append(historyEventFilterText(filter).section(u'.', 1));
    return out;
}

} // namespace

class HistoryEventIndexTest : public QObject
{
    Q_OBJECT

private slots:
    void recordKinds_data()
    {
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<bool>("positioned");
        QTest::addColumn<QStringList>("kinds");
        const auto row = [](const char* name, const Json& properties, bool positioned, QStringList kinds) {
            QTest::newRow(name) << encodeJson(properties) << positioned << kinds;
        };
        row("plain positioned record", Json::object(), true, {});
        row("ignition on by reason", {{"event_reason", "1"}}, true, {"ignition"});
        row("idle status true", {{"idle_status", true}}, true, {"stops"});
        // idle_status counts when it is the JSON value true; the text "true" does not.
        // event_reason is taken as text or number alike, as the rows with 19 and "55" show.
        row("idle status as text is not", {{"idle_status", "true"}}, true, {});
        row("motion trip stationary", {{"event_reason", 19}}, true, {"stops"});
        row("ignition stationary", {{"event_reason", "55"}}, true, {"stops"});
        row("drive speeding", {{"event_reason", "51"}}, true, {"speeding"});
        row("fix status 5", {{"fix_status", 5}}, true, {"noGps"});
        row("fix status number 0", {{"fix_status", 0}}, true, {"noGps"});
        row("fix status text 0", {{"fix_status", "0"}}, true, {"noGps"});
        row("fix status 2", {{"fix_status", 2}}, true, {});
        row("fix status null", {{"fix_status", nullptr}}, true, {});
        row("no position", Json::object(), false, {"noGps"});
        // A record can stand under several filters at once: here the missing position adds noGps
        // to what the reason gives.
        row("speeding without a position", {{"event_reason", "51"}}, false, {"speeding", "noGps"});
        row("idle and no fix in one record", {{"fix_status", 1}, {"idle_status", true}}, true, {"stops", "noGps"});
        row("idle without a position", {{"idle_status", true}}, false, {"stops", "noGps"});
        row("idle status nested is not", {{"state", {{"idle_status", true}, {"fix_status", 0}}}}, true, {});
    }

    void recordKinds()
    {
        QFETCH(QByteArray, properties);
        QFETCH(bool, positioned);
        QFETCH(QStringList, kinds);
        // A plain record before it, with the same ignition flag: nothing flips.
        const AssetHistory history = historyOf(
            {feature(t0, northOf(0)),
             feature(t0 + minute, positioned ? std::optional(northOf(5)) : std::nullopt, decodeJson(properties))});
        const HistoryEventIndex index(history);
        const AssetHistoryRecord& record = history.records().at(1);
        QCOMPARE(names(index.filtersOf(record)), kinds);
        // The count runs over both records, so a total that fits the second one also shows that
        // the plain first record adds nothing.
        for (Filter filter : historyEventFilters())
            QCOMPARE(index.count(filter), int(kinds.contains(names({filter}).constFirst())));
    }

    // Records 1 to 3 share one place from minute 1 to minute 7 and form a single stop. The index
    // counts records, not stops, so stops gives 3, even though records 2 and 3 have no properties
    // that say so. Record 1 also carries the ignition event and is therefore in two counts.
    void ignitionOffThatStartsAStopCountsTwice()
    {
        const auto here = northOf(0);
        const AssetHistory history = historyOf({
            feature(t0, northOf(-5), {{"ignition_input_status", true}}),
            feature(t0 + minute, here, {{"event_reason", "3"}}),
            feature(t0 + 4 * minute, here),
            feature(t0 + 7 * minute, here),
            feature(t0 + 8 * minute, northOf(5)),
        });
        QCOMPARE(history.stops().size(), 1);
        const HistoryEventIndex index(history);
        QCOMPARE(names(index.filtersOf(history.records().at(1))), (QStringList{"ignition", "stops"}));
        QCOMPARE(names(index.filtersOf(history.records().at(3))), QStringList{"stops"});
        QCOMPARE(index.count(Filter::ignition), 1);
        QCOMPARE(index.count(Filter::stops), 3);
        QCOMPARE(index.count(Filter::speeding), 0);
    }

    void aLongHistoryFlipsAcrossItsChunks()
    {
        // Long enough to be read in several pieces; the ignition turns at a piece's first record
        // and in the middle of one.
        QList<Json> features;
        const int count = 40000;
        for (int i = 0; i < count; ++i) {
            const bool on = (i >= 16384 && i < 30000);
            Json properties = {{"ignition_input_status", on}};
            if (i % 10000 == 7)
                properties["fix_status"] = 0;
            // The last offset is 399,990 seconds, about 4 * 10^11 microseconds, far past 32 bits;
            // the cast makes the whole product 64-bit.
            features.append(feature(t0 + qint64(i) * 10 * second, northOf(i % 100), properties));
        }
        const AssetHistory history = historyOf(features);
        const HistoryEventIndex index(history);
        QCOMPARE(names(index.filtersOf(history.records().at(16384))), QStringList{"ignition"});
        QCOMPARE(names(index.filtersOf(history.records().at(30000))), QStringList{"ignition"});
        QVERIFY(index.filtersOf(history.records().at(16383)).isEmpty());
        QCOMPARE(names(index.filtersOf(history.records().at(20007))), QStringList{"noGps"});
        // The ignition turns on at 16384 and off at 30000, and the flag of the first record has
        // nothing before it to differ from: two events. The fix status 0 falls on records 7,
        // 10007, 20007 and 30007: four.
        QCOMPARE(index.count(Filter::ignition), 2);
        QCOMPARE(index.count(Filter::noGps), 4);
    }

    // A flag makes an event when it differs from the record before. Record 0 has none before it;
    // record 2 lacks the flag, which counts as a change after the true of record 1.
    void firstRecordIsNoIgnitionEventByItsFlag()
    {
        const AssetHistory history = historyOf({
            feature(t0, northOf(0), {{"ignition_input_status", true}}),
            feature(t0 + minute, northOf(1), {{"ignition_input_status", true}}),
            feature(t0 + 2 * minute, northOf(2)),
        });
        const HistoryEventIndex index(history);
        QVERIFY(index.filtersOf(history.records().at(0)).isEmpty());
        QCOMPARE(names(index.filtersOf(history.records().at(2))), QStringList{"ignition"});
    }

    void matchesByIdentity()
    {
        const QList<Json> features{feature(t0, northOf(0), {{"event_reason", "51"}}), feature(t0 + minute)};
        const AssetHistory history = historyOf(features);
        const AssetHistory other = historyOf(features);
        const HistoryEventIndex index(history);
        QVERIFY(index.matches(history.records().at(0), {Filter::speeding}));
        // One fitting filter of the list is enough. With an empty list a record passes, even one
        // of another history, as the last check shows.
        QVERIFY(index.matches(history.records().at(0), {Filter::stops, Filter::speeding}));
        QVERIFY(!index.matches(history.records().at(0), {Filter::stops}));
        // A record of another history is held by neither its equal nor its position.
        QVERIFY(!index.matches(other.records().at(0), {Filter::speeding}));
        QVERIFY(index.matches(other.records().at(0), {}));
    }

    void routeHitTest_data()
    {
        QTest::addColumn<QPointF>("tap");
        QTest::addColumn<int>("expected");
        // Records are projected to (0,0), (100,0), (100,100) and, on the second line, (0,20)…(100,20).
        QTest::newRow("near the first point") << QPointF(3, 5) << 0;
        QTest::newRow("near the corner") << QPointF(95, 8) << 1;
        // The reach is measured to the line, not to a record: this tap is over 33 pixels from
        // (100,0), the nearer end, yet hits because the line is 13.9 away. At exactly 14 the next
        // row gets nothing.
        QTest::newRow("13.9 pixels off the line") << QPointF(70, -13.9) << 1;
        QTest::newRow("14 pixels off every line") << QPointF(50, -14) << -1;
        QTest::newRow("halfway between the lines keeps the first") << QPointF(20, 10) << 0;
        // The second line is 3 pixels away and the upright part of the first 10, so the record is
        // the second line's near end at (100,20), number 4.
        QTest::newRow("nearer the second line") << QPointF(90, 17) << 4;
    }

    void routeHitTest()
    {
        QFETCH(QPointF, tap);
        QFETCH(int, expected);
        const AssetHistory history =
            historyOf({feature(t0, northOf(0)), feature(t0 + 1, northOf(1)), feature(t0 + 2, northOf(2)),
                       feature(t0 + 3, northOf(3)), feature(t0 + 4, northOf(4))});
        const auto& r = history.records();
        const QList<QPointF> screen{{0, 0}, {100, 0}, {100, 100}, {0, 20}, {100, 20}};
        // The records are one microsecond apart, so a time minus t0 is the record's place in
        // screen.
        const auto project = [&](const AssetHistoryRecord& record) { return screen.at(int(record.time - t0)); };
        const QList<QList<AssetHistoryRecord>> segments{{r.at(0), r.at(1), r.at(2)}, {r.at(3), r.at(4)}};
        const AssetHistoryRecord* found = nearestHistoryRouteRecord(tap, project, segments);
        if (expected < 0) {
            QVERIFY(!found);
            return;
        }
        QVERIFY(found);
        QCOMPARE(found->time, t0 + expected);
    }

    // The projection gives (0,0) for both records and the tap is about 1.4 pixels from it, well
    // within reach, so the missing position is what keeps a record from being found.
    void routeHitTestSkipsRecordsWithoutAPosition()
    {
        const AssetHistory history = historyOf({feature(t0, northOf(0)), feature(t0 + 1)});
        const auto& r = history.records();
        const auto project = [](const AssetHistoryRecord&) { return QPointF(0, 0); };
        QVERIFY(!nearestHistoryRouteRecord(QPointF(1, 1), project, {{r.at(1)}}));
        const AssetHistoryRecord* found = nearestHistoryRouteRecord(QPointF(1, 1), project, {{r.at(1), r.at(0)}});
        QVERIFY(found);
        QCOMPARE(found->time, t0);
    }
};

std::unique_ptr<QObject> makeHistoryEventIndexTest()
{
    return std::make_unique<HistoryEventIndexTest>();
}

} // namespace vantorel

#include "test_history_event_index.moc"
