/*
 * Checks the replay that runs two vehicle histories side by side under one shared clock, where a
 * position is an offset from the start of each window rather than a time of day. The first test
 * class builds its screen state through a fixture whose right-hand history is answered at once,
 * then moves time by hand on a fake clock and reads texts, cursors and markers back. The second
 * takes the right-hand history from a simulator, so its tests wait for loading to end before they
 * look, and they share one simulator whose faults are cleared between tests. Free functions for
 * track lines, record lookup, date texts and map tokens are tested directly from data tables.
 */
#include "replay_tests.h"

#include "history_replay/replay_fixture.h"
#include "live_map/history_replay/history_comparison.h"
#include "live_map/sim_harness.h"
#include "live_map/task_runner.h"
#include "platform/app_lifecycle.h"
#include "sim/platform_simulator.h"
#include "support/core/fake_clock.h"
#include "support/platform/fake_platform.h"
#include "support/settle_posted_work.h"
#include "support/wait_until.h"

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

namespace vantorel {
namespace {

using namespace replay_fixture;
using testing::settlePostedWork;
using testing::waitUntil;

// Times are counted in microseconds, so an hour is 3,600,000,000 and no longer fits a 32-bit int;
// keep sums like this in HistoryTimeUs.
constexpr HistoryTimeUs hour = 60 * minute;
// Passed to the states and maps under test so that the expected date texts do not depend on the
// time zone of the machine.
const QTimeZone utcHistoryComparison = QTimeZone::utc();

// One record every `step` from `from` for `count` records, each positioned and at 40 km/h.
QList<Json> drive(HistoryTimeUs from, HistoryTimeUs step, int count)
{
    QList<Json> features;
    for (int n = 0; n < count; ++n)
        features.append(feature(from + n * step, northOf(n), {{"speed", 40}, {"event_reason", "Periodic"}}));
    return features;
}

// Takes the history by value: the coroutine then keeps its own copy and does not depend on the
// caller's object staying alive.
QCoro::Task<AssetHistory> loaded(AssetHistory history)
{
    co_return history;
}

// The name is the same for all assets, while the reference differs. The pane headings are expected
// to show the reference, as in "Original · AB-7".
LiveMapAsset assetNamed(const QString& id, const QString& reference)
{
    return LiveMapAsset::fromJson(id, Json{{"reference", reference.toStdString()}, {"name", "Truck"}});
}

// A comparison of a left and a right history; the right one is "loaded" at once, without a
// network, so the clock can be driven on the fake clock alone.
struct Comparison
{
    FakeClock clock;
    FakeLifecycleSource lifecycleSource;
    AppLifecycle lifecycle{&lifecycleSource};
    HistoryComparisonInputs inputs;
    // Declared last so that it is destroyed first, while the clock and the lifecycle handed to it
    // still exist.
    std::unique_ptr<HistoryComparisonScreenState> state;

    Comparison(HistoryTimeUs leftLength, QList<Json> left, HistoryTimeUs rightStart, HistoryTimeUs rightLength,
               QList<Json> right)
        : inputs(assetNamed(QStringLiteral("7"), QStringLiteral("AB-7")),
                 {assetNamed(QStringLiteral("9"), QStringLiteral("CD-9"))})
    {
        // Playback stops when the app is hidden, so the fixture has to begin as active and shown
        // or the playing tests would have nothing to measure.
        LifecycleInputs shown;
        shown.application = Qt::ApplicationActive;
        shown.windowShown = true;
        lifecycleSource.setInputs(shown);
        inputs.windowStart = t0;
        inputs.windowEnd = t0 + leftLength;
        inputs.history = std::make_shared<AssetHistory>(historyOf(left));
        inputs.selection.start = rightStart;
        inputs.selection.end = rightStart + rightLength;
        const AssetHistory rightHistory = historyOf(right);
        // The captured copy answers whatever asset and window are asked for, so a test must itself
        // supply right-hand records that lie inside its right window.
        inputs.fetchHistory = [rightHistory](const QString&, const AssetHistoryWindow&) {
            return loaded(rightHistory);
        };
    }

    // Call this once the inputs are final, as they are passed on here. Constructing the state
    // begins the load of the right side, and running the posted work lets that load finish, so
    // tests see both sides ready.
    HistoryComparisonScreenState& start()
    {
        state = std::make_unique<HistoryComparisonScreenState>(inputs, clock, &lifecycle, utcHistoryComparison);
        settlePostedWork();
        return *state;
    }

    // Moves fake time only; no test in this class waits in real time for playback.
    void advance(int ms) { clock.advance(std::chrono::milliseconds(ms)); }
};

class HistoryComparisonTest : public QObject
{
    Q_OBJECT

private slots:
    void trackLines_data()
    {
        // Each record: seconds after t0 (fractions in microseconds) and whether it has a position.
        QTest::addColumn<QList<HistoryTimeUs>>("times");
        // Must be as long as times, because the test indexes it with the same counter.
        QTest::addColumn<QList<bool>>("positioned");
        QTest::addColumn<QList<int>>("lineSizes");
        // Counts the records with a position whether or not a line is drawn through them, so it
        // can exceed the sum of lineSizes.
        QTest::addColumn<int>("positions");
        QTest::newRow("300 s apart stay on one line") << QList<HistoryTimeUs>{0, 300 * second}
                                                      << QList<bool>{true, true} << QList<int>{2} << 2;
        // The middle gap is 301 s + 1 us less 1 s, which is one microsecond over the 300 s limit.
        // Together with the row above it fixes the limit as inclusive.
        QTest::newRow("300 s and 1 us apart split")
            << QList<HistoryTimeUs>{0, second, 301 * second + 1, 302 * second} << QList<bool>{true, true, true, true}
            << QList<int>{2, 2} << 4;
        QTest::newRow("a record without a position splits")
            << QList<HistoryTimeUs>{0, second, 2 * second, 3 * second, 4 * second}
            << QList<bool>{true, true, false, true, true} << QList<int>{2, 2} << 4;
        QTest::newRow("a lone positioned record draws no line")
            << QList<HistoryTimeUs>{0, second, 2 * second} << QList<bool>{false, true, false} << QList<int>{} << 1;
        // The unpositioned record ends the first line after one point, which draws nothing. The
        // next line starts afresh at 2000 s, so the result is one line of two points but three
        // positions.
        QTest::newRow("no gap counts across a record without a position")
            << QList<HistoryTimeUs>{0, second, 2000 * second, 2001 * second} << QList<bool>{true, false, true, true}
            << QList<int>{2} << 3;
        QTest::newRow("no records") << QList<HistoryTimeUs>{} << QList<bool>{} << QList<int>{} << 0;
    }

    void trackLines()
    {
        QFETCH(QList<HistoryTimeUs>, times);
        QFETCH(QList<bool>, positioned);
        QFETCH(QList<int>, lineSizes);
        QFETCH(int, positions);
        QList<Json> features;
        // The index also sets how far north a record lies, so records in one row get different
        // places.
        for (qsizetype n = 0; n < times.size(); ++n)
            features.append(positioned[n] ? feature(t0 + times[n], northOf(double(n))) : feature(t0 + times[n]));
        const AssetHistory history = historyOf(features);
        QList<int> sizes;
        for (const QList<GeoPoint>& line : comparisonSegmentsFor(history.records()))
            sizes.append(int(line.size()));
        QCOMPARE(sizes, lineSizes);

        HistoryComparisonMapState map(QStringLiteral("Original"), Qt::blue, {}, utcHistoryComparison);
        map.setRecords(std::make_shared<const QList<AssetHistoryRecord>>(history.records()));
        QCOMPARE(map.positions().size(), positions);
        QCOMPARE(map.fitEnabled(), positions > 0);
        const GeoPoint centre = map.initialCentre();
        // With nothing to show, the map opens on a fixed centre at zoom 4 and fitting is off. One
        // position is enough to open on the first of them at zoom 12.
        if (positions == 0) {
            QCOMPARE(centre.latitude, -25.0);
            QCOMPARE(centre.longitude, 134.0);
            QCOMPARE(map.initialZoom(), 4.0);
        } else {
            QCOMPARE(centre.latitude, map.positions().first().latitude);
            QCOMPARE(map.initialZoom(), 12.0);
        }
    }

    // Sameness is judged by the shared pointer and not by comparing records, so a caller that
    // wants to avoid a redraw must pass the same list object again.
    void theGeometryIsKeptForTheSameList()
    {
        const AssetHistory history = historyOf(drive(t0, second, 3));
        HistoryComparisonMapState map(QStringLiteral("Comparison"), Qt::red, {}, utcHistoryComparison);
        const ComparisonRecords records = std::make_shared<const QList<AssetHistoryRecord>>(history.records());
        map.setRecords(records);
        QCOMPARE(map.lineCount(), 1);
        // Attached after the first setRecords, so the change made by that call is not counted.
        QSignalSpy changes(&map, &HistoryComparisonMapState::changed);
        map.setRecords(records);
        QCOMPARE(changes.count(), 0);
        // Another list of the same records is new geometry.
        map.setRecords(std::make_shared<const QList<AssetHistoryRecord>>(history.records()));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(map.fitToolTip(), QStringLiteral("Fit comparison route"));
    }

    void recordAtOrBefore_data()
    {
        QTest::addColumn<HistoryTimeUs>("cursor");
        // Index into records at 0, 10 and 20 s after t0, with -1 standing for no record. The rows
        // sit one microsecond either side of a record because the cursor matches a record at
        // exactly its own time.
        QTest::addColumn<int>("expected");
        QTest::newRow("before the first") << t0 - 1 << -1;
        QTest::newRow("exactly the first") << t0 << 0;
        QTest::newRow("between") << t0 + 5 * second << 0;
        QTest::newRow("a microsecond before the second") << t0 + 10 * second - 1 << 0;
        QTest::newRow("exactly the second") << t0 + 10 * second << 1;
        QTest::newRow("after the last") << t0 + hour << 2;
    }

    void recordAtOrBefore()
    {
        QFETCH(HistoryTimeUs, cursor);
        QFETCH(int, expected);
        const AssetHistory history = historyAt({t0, t0 + 10 * second, t0 + 20 * second});
        const AssetHistoryRecord* found = comparisonRecordAtOrBefore(history.records(), cursor);
        // The function returns a pointer into the list's own storage, so subtracting the address
        // of the first element gives the index. A pointer to a copy would make this subtraction
        // meaningless.
        QCOMPARE(found ? int(found - history.records().data()) : -1, expected);
        // An empty list gives null, the same answer as a cursor before the first record.
        QCOMPARE(comparisonRecordAtOrBefore({}, cursor), nullptr);
    }

    void dateTimes_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("text");
        // Day and month are written without padding, while hours, minutes and seconds keep two
        // digits.
        QTest::newRow("no leading zeros in the date")
            << QDateTime(QDate(2025, 3, 5), QTime(7, 4, 9), QTimeZone::utc()) << "UTC" << "5/3/2025 07:04:09";
        // Brisbane is ten hours ahead of UTC, so 14:30 on 31 December becomes 00:30 on 1 January
        // and the day, month and year all have to roll over.
        QTest::newRow("local time") << QDateTime(QDate(2025, 12, 31), QTime(14, 30, 0), QTimeZone::utc())
                                    << "Australia/Brisbane" << "1/1/2026 00:30:00";
    }

    void dateTimes()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, zone);
        QFETCH(QString, text);
        QCOMPARE(comparisonDateTime(historyTime(time), QTimeZone(zone.toLatin1())), text);
    }

    // A token passes when it starts with "pk." and has at least one more character, with no blank
    // or line break anywhere.
    void publicTokens_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("public_");
        QTest::newRow("public") << "pk.eyJ1Ijoi-x_y.z9" << true;
        QTest::newRow("secret") << "sk.eyJ1Ijoi" << false;
        QTest::newRow("prefix only") << "pk." << false;
        // Needs its own row because a regular expression ending in $ also matches just before a
        // final line feed and would let this token through.
        QTest::newRow("final line feed") << "pk.abc\n" << false;
        QTest::newRow("a blank inside") << "pk.ab c" << false;
        QTest::newRow("prefix inside") << "xpk.abc" << false;
        QTest::newRow("empty") << "" << false;
    }

    void publicTokens()
    {
        QFETCH(QString, token);
        QFETCH(bool, public_);
        QCOMPARE(isPublicMapToken(token), public_);
    }

    void paneTexts_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QString>("noFix");
        QTest::newRow("speed with one decimal") << feature(t0, northOf(0), {{"speed", 42}, {"event_reason", "Periodic"}})
                                                << "42.0 km/h · Periodic" << "";
        QTest::newRow("no speed, no label") << feature(t0, northOf(0)) << "Speed unavailable · Unclassified event"
                                            << "";
        // 7.25 is held exactly in binary, so it is a true tie. The expected text rounds it up to
        // 7.3, where a formatter that rounds ties to even would give 7.2.
        QTest::newRow("no position") << feature(t0, std::nullopt, {{"speed", 7.25}}) << "7.3 km/h · Unclassified event"
                                     << "No GPS fix for this record.";
    }

    void paneTexts()
    {
        QFETCH(Json, record);
        QFETCH(QString, reading);
        QFETCH(QString, noFix);
        // The only left record lies at the window start, so it is already current at elapsed 0
        // without seeking. The right history is empty to show the texts of a side with no record.
        Comparison c(hour, {record}, t0 + 24 * hour, hour, {});
        HistoryComparisonScreenState& s = c.start();
        const QVariantMap left = s.left();
        QCOMPARE(left.value("heading").toString(), QStringLiteral("Original · AB-7"));
        QCOMPARE(left.value("window").toString(), QStringLiteral("1/5/2024 00:00:00 – 1/5/2024 01:00:00"));
        QCOMPARE(left.value("cursor").toString(), QStringLiteral("Cursor 1/5/2024 00:00:00"));
        QCOMPARE(left.value("recordTime").toString(), QStringLiteral("Record 1/5/2024 00:00:00"));
        QCOMPARE(left.value("reading").toString(), reading);
        QCOMPARE(left.value("noFix").toString(), noFix);
        // The map shows no marker for a record without a fix, not the last positioned one.
        QCOMPARE(s.leftMap()->markerShown(), noFix.isEmpty());
        // The right side has no record at its start.
        QCOMPARE(s.right().value("heading").toString(), QStringLiteral("Comparison · CD-9"));
        QCOMPARE(s.right().value("recordTime").toString(), QStringLiteral("No measured record at or before this time."));
        // A map exists once the load has succeeded, even when it brought no records; it is missing
        // only while loading or after a failure.
        QVERIFY(s.rightMap());
        QVERIFY(!s.rightMap()->markerShown());
    }

    void windowsOfDifferentLengths()
    {
        Comparison c(8 * hour, drive(t0, 10 * minute, 48), t0 + 48 * hour, 2 * hour, drive(t0 + 48 * hour, minute, 120));
        HistoryComparisonScreenState& s = c.start();
        // The shared clock runs for the longer of the two windows, here 8 hours against 2.
        QCOMPARE(s.duration(), 8 * hour);
        // Three eighths of 8 hours is 3 hours. The left cursor follows to 03:00, but the right
        // window is only 2 hours long, so its cursor stays at its end, 48 + 2 = 50 hours after t0.
        s.seek(3.0 / 8);
        QCOMPARE(s.leftCursor(), t0 + 3 * hour);
        QCOMPARE(s.rightCursor(), t0 + 50 * hour);
        QCOMPARE(s.sliderValueText(), QStringLiteral("Left 1/5/2024 03:00:00; right 3/5/2024 02:00:00"));
        QCOMPARE(s.right().value("cursor").toString(), QStringLiteral("Cursor 3/5/2024 02:00:00"));
    }

    void recordsAtOneOffsetAreOneStep()
    {
        // Left at 10 and 30 minutes, right at 10 and 20 minutes from their starts.
        Comparison c(hour, {feature(t0 + 10 * minute, northOf(0)), feature(t0 + 30 * minute, northOf(1))}, t0 + 24 * hour,
                     hour, {feature(t0 + 24 * hour + 10 * minute, northOf(2)), feature(t0 + 24 * hour + 20 * minute, northOf(3))});
        HistoryComparisonScreenState& s = c.start();
        // Both sides have a record 10 minutes in, and it appears once. One step therefore moves
        // both sides to a new record together.
        QCOMPARE(s.offsets(), (QList<HistoryTimeUs>{10 * minute, 20 * minute, 30 * minute}));
        // The clock stands at 0 and the first offset is 10 minutes, so there is nothing to step
        // back to.
        QVERIFY(!s.previousEnabled());
        s.step(true);
        QCOMPARE(s.elapsed(), 10 * minute);
        QCOMPARE(s.left().value("recordTime").toString(), QStringLiteral("Record 1/5/2024 00:10:00"));
        QCOMPARE(s.right().value("recordTime").toString(), QStringLiteral("Record 2/5/2024 00:10:00"));
        QVERIFY(s.leftMap()->markerShown() && s.rightMap()->markerShown());
        s.step(true);
        QCOMPARE(s.elapsed(), 20 * minute);
        s.step(true);
        QCOMPARE(s.elapsed(), 30 * minute);
        QVERIFY(!s.nextEnabled());
        // Stepping past the last offset leaves the position alone and does not wrap to the start.
        s.step(true);
        QCOMPARE(s.elapsed(), 30 * minute);
        s.step(false);
        QCOMPARE(s.elapsed(), 20 * minute);
    }

    void playStartsAt_data()
    {
        QTest::addColumn<bool>("withRecords");
        QTest::addColumn<double>("from");
        QTest::addColumn<HistoryTimeUs>("startsAt");
        QTest::newRow("no records: from 0") << false << 0.0 << HistoryTimeUs(0);
        // Playing from the start skips the empty stretch before the first record, so the user does
        // not wait 15 minutes of replay time for something to move.
        QTest::newRow("from 0 to the first record") << true << 0.0 << 15 * minute;
        QTest::newRow("at the end: from the first record") << true << 1.0 << 15 * minute;
        // Half an hour is past the last record too, at 17 minutes, yet playback stays where it is:
        // only a start at the beginning or the end is moved.
        QTest::newRow("past the first record: where it is") << true << 0.5 << 30 * minute;
    }

    void playStartsAt()
    {
        QFETCH(bool, withRecords);
        QFETCH(double, from);
        QFETCH(HistoryTimeUs, startsAt);
        Comparison c(hour, withRecords ? drive(t0 + 15 * minute, minute, 3) : QList<Json>{}, t0 + 24 * hour, hour, {});
        HistoryComparisonScreenState& s = c.start();
        // With no records on either side there are no offsets to step to, so both buttons are off.
        QCOMPARE(s.previousEnabled() || s.nextEnabled(), withRecords);
        s.seek(from);
        s.play();
        QVERIFY(s.playing());
        QCOMPARE(s.elapsed(), startsAt);
    }

    void speedsKeepThePosition()
    {
        // The first record is at offset 0, so play does not jump ahead and the elapsed times below
        // come from the clock alone.
        Comparison c(hour, drive(t0, minute, 60), t0 + 24 * hour, hour, {});
        HistoryComparisonScreenState& s = c.start();
        s.setSpeed(30);
        s.play();
        // 100 ms at speed 30 is 3 s of history.
        c.advance(100);
        QCOMPARE(s.elapsed(), 3 * second);
        c.advance(100);
        QCOMPARE(s.elapsed(), 6 * second);
        s.setSpeed(1);
        // Changing speed must not recalculate time already played: the 6 s stay, and the next 100
        // ms add 100,000 us at speed 1.
        QCOMPARE(s.elapsed(), 6 * second);
        c.advance(100);
        QCOMPARE(s.elapsed(), 6 * second + 100000);
        // A late callback counts every period it missed.
        s.setSpeed(10);
        // One second at speed 10 adds 10 s, which brings the total to 16.1 s.
        c.advance(1000);
        QCOMPARE(s.elapsed(), 6 * second + 100000 + 10 * second);
        QVERIFY(s.playing());
    }

    void playbackStopsAtTheEnd()
    {
        // The right window is half as long as the left, so its cursor reaches its end first and
        // has to wait there while the left plays on.
        Comparison c(10 * second, {feature(t0, northOf(0))}, t0 + 24 * hour, 5 * second, {});
        HistoryComparisonScreenState& s = c.start();
        s.setSpeed(30);
        s.play();
        c.advance(300);
        QVERIFY(s.playing());
        QCOMPARE(s.elapsed(), 9 * second);
        // The position is 9 s and this stretch is worth 3 s more. It is cut off at 10 s instead of
        // reaching 12, and reaching the end stops playback.
        c.advance(100);
        QVERIFY(!s.playing());
        QCOMPARE(s.progress(), 1.0);
        c.advance(1000);
        QCOMPARE(s.progress(), 1.0);
        QCOMPARE(s.rightCursor(), t0 + 24 * hour + 5 * second);
    }

    void pausesWhenCoveredOrHidden_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::newRow("a page over the screen") << "covered";
        QTest::newRow("animations off") << "ticker";
        QTest::newRow("app hidden") << "hidden";
    }

    void pausesWhenCoveredOrHidden()
    {
        QFETCH(QString, cause);
        Comparison c(hour, drive(t0, minute, 60), t0 + 24 * hour, hour, {});
        HistoryComparisonScreenState& s = c.start();
        s.play();
        c.advance(200);
        // Taken after some playback, so that a pause which wrongly went back to the start would
        // show as a difference.
        const HistoryTimeUs before = s.elapsed();
        if (cause == u"covered") {
            s.setCovered(true);
            QVERIFY(s.playing()); // noticed at the next tick
        } else if (cause == u"ticker") {
            s.setTickerEnabled(false);
        } else {
            LifecycleInputs hidden;
            hidden.application = Qt::ApplicationHidden;
            c.lifecycleSource.setInputs(hidden);
        }
        // For a covered screen this is the tick that stops playback. It must stop without first
        // adding its own time, so elapsed has to equal the value from before.
        c.advance(100);
        QVERIFY(!s.playing());
        QCOMPARE(s.elapsed(), before);
        // Coming back does not restart it.
        s.setCovered(false);
        s.setTickerEnabled(true);
        LifecycleInputs shown;
        shown.application = Qt::ApplicationActive;
        shown.windowShown = true;
        c.lifecycleSource.setInputs(shown);
        c.advance(500);
        QVERIFY(!s.playing());
        QCOMPARE(s.elapsed(), before);
    }

    // Progress is a share of the duration, and here the duration is 0. The checks for 0.0 after
    // seek and step make sure that no 0/0 result, which is not a number, reaches the slider. The
    // record at offset 0 does not enable the step buttons.
    void zeroLengthWindowsDisableTheClock()
    {
        Comparison c(0, {feature(t0, northOf(0))}, t0 + 24 * hour, 0, {});
        HistoryComparisonScreenState& s = c.start();
        QVERIFY(!s.sliderEnabled());
        QVERIFY(!s.previousEnabled());
        QVERIFY(!s.nextEnabled());
        s.play();
        QVERIFY(!s.playing());
        s.seek(0);
        QCOMPARE(s.progress(), 0.0);
        s.step(true);
        QCOMPARE(s.progress(), 0.0);
    }
};

/// The comparison side loaded from the simulator over TLS.
class HistoryComparisonSimTest : public QObject
{
    Q_OBJECT

    struct SimComparison
    {
        // Comes before the inputs, which keep a plain pointer to its api; the client must outlive
        // any state built from them.
        testing::SimClient client;
        FakeClock clock;
        HistoryComparisonInputs inputs;
        int expiries = 0;

        // Both sides use the same asset, so they differ only in their time windows.
        explicit SimComparison(testing::SimulatorFixture& sim)
            : client(sim, QStringLiteral("dispatch"))
            , inputs(assetNamed(QString::number(sim.control().longHistoryAssetId()), QStringLiteral("AB-7")),
                     {assetNamed(QString::number(sim.control().longHistoryAssetId()), QStringLiteral("AB-7"))})
        {
            // The simulator records working days up to now: yesterday's morning in its zone.
            const QTimeZone brisbane("Australia/Brisbane");
            const QDate yesterday = QDateTime::currentDateTime().toTimeZone(brisbane).date().addDays(-1);
            // The left window runs from 02:00 to 08:00 and the selection from 08:00 to 10:00.
            // Using yesterday keeps both in the past whatever time the test runs.
            const HistoryTimeUs dayStart = historyTime(QDateTime(yesterday, QTime(2, 0), brisbane));
            inputs.api = client.api.get();
            inputs.windowStart = dayStart;
            inputs.windowEnd = dayStart + 6 * hour;
            // The left history is made here and not fetched: 30 records ten minutes apart, the
            // last 290 minutes in. Only the right side goes through the simulator.
            inputs.history = std::make_shared<AssetHistory>(historyOf(drive(dayStart, 10 * minute, 30)));
            inputs.selection.start = dayStart + 6 * hour;
            inputs.selection.end = dayStart + 8 * hour;
            // Captures this, so the object must not be moved and has to outlive the state that may
            // call it. The tests declare it before the state for that reason.
            inputs.onAuthExpired = [this] { ++expiries; };
        }
    };

private slots:
    // Qt Test runs this before each test function. The simulator is made on the first call and
    // reused, so faults set by one test would otherwise reach the next.
    void init()
    {
        if (!m_sim) {
            m_sim = std::make_unique<testing::SimulatorFixture>();
            m_sim->useAsAppPlatform();
        }
        m_sim->control().clearFaults();
    }

    // Runs after the last test, which shuts the simulator down before the test object itself is
    // destroyed.
    void cleanupTestCase() { m_sim.reset(); }

    void theComparisonSideLoads()
    {
        SimComparison c(*m_sim);
        HistoryComparisonScreenState s(c.inputs, c.clock, nullptr, utcHistoryComparison);
        // Loading is already on when the constructor returns; the result cannot arrive until the
        // event loop runs in the wait below.
        QVERIFY(s.loading());
        QVERIFY(!s.rightMap());
        QVERIFY(s.right().value("loading").toBool());
        QVERIFY(waitUntil([&] { return !s.loading(); }, 30000));
        QVERIFY2(!s.error(), qPrintable(s.error().value_or(QString())));
        QVERIFY(!s.rightRecords()->isEmpty());
        // Both ends of the selection count as inside.
        for (const AssetHistoryRecord& record : *s.rightRecords())
            QVERIFY(record.time >= c.inputs.selection.start && record.time <= c.inputs.selection.end);
        QVERIFY(s.rightMap());
        // Offsets of both sides, merged and distinct.
        QList<HistoryTimeUs> expected;
        for (const AssetHistoryRecord& record : *s.leftRecords())
            expected.append(record.time - c.inputs.windowStart);
        for (const AssetHistoryRecord& record : *s.rightRecords())
            expected.append(record.time - c.inputs.selection.start);
        // std::unique removes only equal neighbours, so the list has to be sorted first; erase
        // then cuts off the leftover tail.
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        QCOMPARE(s.offsets(), expected);
        QCOMPARE(s.duration(), 6 * hour);
    }

    void aFailedLoadOffersItsRetry()
    {
        SimComparison c(*m_sim);
        // The fault covers a single request, so the first load fails and the retry further down
        // succeeds.
        m_sim->control().failEndpoint(tripsPath, 500, 1);
        HistoryComparisonScreenState s(c.inputs, c.clock, nullptr, utcHistoryComparison);
        QVERIFY(waitUntil([&] { return !s.loading(); }, 30000));
        QVERIFY(s.error());
        QVERIFY(!s.rightMap());
        QCOMPARE(s.right().value("error").toString(), *s.error());
        QVERIFY(s.right().value("retryShown").toBool());
        // The left side and the clock keep working.
        s.step(true);
        // The first left record is at offset 0, where the clock already stands, so a step forward
        // goes to the second offset.
        QCOMPARE(s.elapsed(), s.offsets().at(1));
        s.retry();
        QVERIFY(s.loading());
        QVERIFY(waitUntil([&] { return !s.loading(); }, 30000));
        QVERIFY(!s.error());
        QVERIFY(s.rightMap());
        // A server error is an ordinary failure and must not be reported as an expired sign-in.
        QCOMPARE(c.expiries, 0);
    }

    void signInExpiryIsToldOnceAndRemovesTheRetry()
    {
        SimComparison c(*m_sim);
        // Comes after the client has signed in, so the client still holds a session id that the
        // server no longer accepts.
        m_sim->control().expireSession(c.client.cookies.sessionId);
        HistoryComparisonScreenState s(c.inputs, c.clock, nullptr, utcHistoryComparison);
        QVERIFY(waitUntil([&] { return !s.loading(); }, 30000));
        QCOMPARE(s.error().value_or(QString()), QStringLiteral("Your session has expired. Sign in again."));
        QCOMPARE(c.expiries, 1);
        QVERIFY(!s.right().value("retryShown").toBool());
        // The simulator is shared, so requests are compared with a count taken here and not with a
        // fixed number. The retry has to return without sending anything or reporting the expiry
        // again.
        const int asked = m_sim->control().requestCount(tripsPath);
        s.retry();
        QVERIFY(!s.loading());
        QCOMPARE(m_sim->control().requestCount(tripsPath), asked);
        QCOMPARE(c.expiries, 1);
    }

    void aLoadStillUnderWayWhenTheScreenClosesChangesNothing()
    {
        SimComparison c(*m_sim);
        // Holds the reply back so that the load is still running when the screen is disposed of.
        m_sim->control().delayEndpoint(tripsPath, 800, 1);
        auto s = std::make_unique<HistoryComparisonScreenState>(c.inputs, c.clock, nullptr, utcHistoryComparison);
        QSignalSpy changes(s.get(), &HistoryComparisonScreenState::changed);
        s->dispose();
        QVERIFY(waitUntil([&] { return m_sim->control().requestCount(tripsPath) > 0; }, 30000));
        // A probe held back longer on the same path answers after the screen's reply.
        testing::SimClient probe(*m_sim, QStringLiteral("dispatch"));
        m_sim->control().delayEndpoint(tripsPath, 1000, 1);
        testing::Pending<QByteArray> asked(
            probe.api->fetchHistoryBytes({}, c.inputs.selection.asset.assetId(), c.inputs.selection.window()));
        asked.get(30000);
        // Order matters: worker threads can still post results to this thread, so the pool is
        // drained first and the posted work run after it. The other way round, a late result could
        // slip past the checks.
        QThreadPool::globalInstance()->waitForDone();
        settlePostedWork();
        QCOMPARE(changes.count(), 0);
        // The state is frozen as it was at dispose: the reply neither ends the loading nor sets an
        // error.
        QVERIFY(s->loading());
        QVERIFY(!s->error());
        // Work that is still queued must also cope with the object being gone, so the queue is run
        // once more after destruction.
        s.reset();
        settlePostedWork();
    }

    void aRebuildReloadsOnlyForAnotherSelection()
    {
        SimComparison c(*m_sim);
        HistoryComparisonScreenState s(c.inputs, c.clock, nullptr, utcHistoryComparison);
        QVERIFY(waitUntil([&] { return !s.loading(); }, 30000));
        const int asked = m_sim->control().requestCount(tripsPath);
        // Moves away from 0 so that the two updates can be told apart: the same selection keeps
        // 0.5, another one goes back to 0.
        s.seek(0.5);
        s.update(c.inputs);
        QVERIFY(!s.loading());
        QCOMPARE(s.progress(), 0.5);
        QCOMPARE(m_sim->control().requestCount(tripsPath), asked);
        HistoryComparisonInputs other = c.inputs;
        // Moving only the start leaves the window 09:00 to 10:00, which is enough to count as
        // another selection.
        other.selection.start += hour;
        s.update(other);
        QVERIFY(s.loading());
        QCOMPARE(s.progress(), 0.0);
        QVERIFY(waitUntil([&] { return !s.loading(); }, 30000));
        // Exactly one request more: the unchanged update sent none and the changed one did not
        // load twice.
        QCOMPARE(m_sim->control().requestCount(tripsPath), asked + 1);
        QVERIFY(!s.rightRecords()->isEmpty());
        QVERIFY(s.rightRecords()->first().time >= other.selection.start);
    }

private:
    // The path of the history requests that these tests delay, fail and count.
    const QString tripsPath = QStringLiteral("/map-view/trips/");
    std::unique_ptr<testing::SimulatorFixture> m_sim;
};

} // namespace

// The test classes are in an unnamed namespace, so other source files can get them only through
// these two functions, as plain QObjects owned by the caller.
std::unique_ptr<QObject> makeHistoryComparisonTest()
{
    return std::make_unique<HistoryComparisonTest>();
}

std::unique_ptr<QObject> makeHistoryComparisonSimTest()
{
    return std::make_unique<HistoryComparisonSimTest>();
}

} // namespace vantorel

#include "test_history_comparison.moc"
