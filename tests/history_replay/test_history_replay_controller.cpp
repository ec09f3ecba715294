/*
 * Checks the controller that moves a replay position through an asset's history. Two time axes run
 * through the tests: the wall clock, used by seeking and progress, and the playback path, from
 * which gaps of more than 300 seconds are left out while skipping is on. A fake clock drives
 * playback in ticks of 100 ms, so positions can be worked out exactly. Changes are announced by
 * one signal, and many tests count it to show that a call without effect stays silent.
 */
#include "replay_tests.h"

#include "replay_fixture.h"

#include "live_map/history_replay/history_replay_controller.h"
#include "support/core/fake_clock.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace vantorel {

using namespace replay_fixture;
using namespace std::chrono_literals;

namespace {

/// A stop's start (the ignition-off record) and ignition flips, all at fixed times.
AssetHistory eventHistory()
{
    // Three records share this spot, from two to eight minutes after t0, and so form the
    // six-minute stop. Ignition is on again at nine minutes, which leaves two event times: 2 and
    // 9.
    const auto here = northOf(0);
    return historyOf({
        feature(t0, northOf(-5), {{"ignition_input_status", true}}),
        feature(t0 + 1 * minute, northOf(-4), {{"ignition_input_status", true}}),
        // Ignition off, and the first record of a stop of six minutes.
        feature(t0 + 2 * minute, here, {{"event_reason", "3"}}),
        feature(t0 + 5 * minute, here),
        feature(t0 + 8 * minute, here),
        feature(t0 + 9 * minute, northOf(3), {{"ignition_input_status", true}}),
        feature(t0 + 10 * minute, northOf(4), {{"ignition_input_status", true}}),
    });
}

} // namespace

class HistoryReplayControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void emptyHistoryAnswersEmptyValuesAndIgnoresChanges()
    {
        // Declared before the controller, here and in the other tests, so that the clock is
        // destroyed after the object that points to it.
        FakeClock clock;
        HistoryReplayController replay(AssetHistory(), &clock);
        QSignalSpy changes(&replay, &HistoryReplayController::changed);
        QVERIFY(!replay.currentTime());
        QVERIFY(!replay.startTime());
        QVERIFY(!replay.endTime());
        QVERIFY(!replay.record());
        QVERIFY(!replay.positionRecord());
        QVERIFY(!replay.nextEvent());
        QVERIFY(!replay.previousEvent());
        // -1 stands for no record, since 0 would be the first one.
        QCOMPARE(replay.recordIndex(), -1);
        QCOMPARE(replay.totalDuration(), 0);
        QCOMPARE(replay.elapsed(), 0);
        // Progress over a span of zero must come out as 0, not as the result of a division by
        // zero.
        QCOMPARE(replay.progress(), 0.0);
        QVERIFY(replay.eventTimes().isEmpty());
        QVERIFY(!replay.canPlay());
        // None of the calls from here on may move, start or announce anything, which the signal
        // count at the end confirms.
        replay.play();
        replay.seek(t0);
        replay.restart();
        replay.stepForward();
        replay.stepBackward();
        replay.seekProgress(0.5);
        QVERIFY(!replay.setRange(t0, t0 + minute));
        QVERIFY(!replay.isPlaying());
        QVERIFY(!replay.currentTime());
        QCOMPARE(changes.count(), 0);
    }

    void oneRecordCannotPlayAndSeeksLandOnIt()
    {
        FakeClock clock;
        HistoryReplayController replay(historyAt({t0}), &clock);
        QVERIFY(!replay.canPlay());
        QCOMPARE(replay.totalDuration(), 0);
        replay.seek(t0 - minute);
        QCOMPARE(replay.currentTime(), t0);
        replay.seek(t0 + minute);
        QCOMPARE(replay.currentTime(), t0);
        // Clamped to the history, both bounds become t0. That leaves an empty range, so the call
        // is refused.
        QVERIFY(!replay.setRange(t0 - minute, t0 + minute));
        replay.play();
        QVERIFY(!replay.isPlaying());
    }

    // The limit itself still counts as played time; one microsecond more and the whole gap drops
    // out of the playback length.
    void gapThreshold_data()
    {
        QTest::addColumn<HistoryTimeUs>("gap");
        QTest::addColumn<bool>("skipGaps");
        QTest::addColumn<HistoryTimeUs>("totalMicros");
        QTest::newRow("exactly 300 s is played") << 300 * second << true << 300 * second;
        QTest::newRow("300 s and 1 µs is skipped") << 300 * second + 1 << true << HistoryTimeUs(0);
        QTest::newRow("10 min skipped") << 10 * minute << true << HistoryTimeUs(0);
        QTest::newRow("10 min played with skipping off") << 10 * minute << false << 10 * minute;
    }

    void gapThreshold()
    {
        QFETCH(HistoryTimeUs, gap);
        QFETCH(bool, skipGaps);
        QFETCH(HistoryTimeUs, totalMicros);
        FakeClock clock;
        HistoryReplayController replay(historyAt({t0, t0 + gap}), &clock);
        replay.setSkipGaps(skipGaps);
        // totalMicros() is the length of the playback path, which loses a skipped gap entirely and
        // does not just shorten it.
        QCOMPARE(replay.totalMicros(), totalMicros);
        // The wall-clock axis keeps the gap whatever the playback does.
        QCOMPARE(replay.totalDuration(), gap);
    }

    // Skipping is on by default, so the playback path between these two records has length zero.
    // Playing can start all the same, and the first tick finds itself at the end.
    void skippedGapEndsOnTheFirstTick()
    {
        FakeClock clock;
        HistoryReplayController replay(historyAt({t0, t0 + 10 * minute}), &clock);
        replay.play();
        QVERIFY(replay.isPlaying());
        clock.advance(100ms);
        QCOMPARE(replay.currentTime(), t0 + 10 * minute);
        QVERIFY(!replay.isPlaying());
        // Stopping has to release the timer too, or the ticks would go on with nothing to do.
        QCOMPARE(clock.activeTimerCount(), 0);
    }

    void unskippedGapTakesItsOwnTime()
    {
        FakeClock clock;
        HistoryReplayController replay(historyAt({t0, t0 + 10 * minute}), &clock);
        replay.setSkipGaps(false);
        replay.play();
        // At the starting speed of 1, five minutes on the clock are five minutes of history, half
        // of the ten.
        clock.advance(5min);
        QCOMPARE(replay.currentTime(), t0 + 5 * minute);
        QCOMPARE(replay.progress(), 0.5);
        QVERIFY(replay.isPlaying());
        clock.advance(5min);
        QCOMPARE(replay.currentTime(), t0 + 10 * minute);
        QVERIFY(!replay.isPlaying());
    }

    void playbackJumpsAcrossASkippedGap()
    {
        FakeClock clock;
        HistoryReplayController replay(
            historyAt({t0, t0 + 10 * second, t0 + 20 * second, t0 + 3620 * second, t0 + 3630 * second}), &clock);
        // Ten times speed makes one 100 ms tick worth one second of history, so 1900 ms bring the
        // position to 19 seconds.
        replay.setSpeed(10);
        replay.play();
        clock.advance(1900ms);
        QCOMPARE(replay.currentTime(), t0 + 19 * second);
        // 20 s of playback is already the far side of the gap.
        clock.advance(100ms);
        // The hour between the records at 20 and 3620 seconds takes no playback time: the tick
        // that reaches 20 seconds shows the later record's time.
        QCOMPARE(replay.currentTime(), t0 + 3620 * second);
        clock.advance(100ms);
        QCOMPARE(replay.currentTime(), t0 + 3621 * second);
        // Nine more ticks end the replay. The path is 20 + 10 = 30 seconds long, which takes three
        // seconds at this speed.
        clock.advance(900ms);
        QCOMPARE(replay.currentTime(), t0 + 3630 * second);
        QVERIFY(!replay.isPlaying());
    }

    void speedScalesEachTick()
    {
        FakeClock clock;
        HistoryReplayController replay(historyAt({t0, t0 + 2 * minute, t0 + 4 * minute, t0 + 6 * minute}), &clock);
        // 100 ms at speed 60 are six seconds, and 20 ticks make the two minutes checked last.
        // Records two minutes apart stay under the gap limit, so nothing is skipped.
        replay.setSpeed(60);
        replay.play();
        clock.advance(100ms);
        QCOMPARE(replay.currentTime(), t0 + 6 * second);
        clock.advance(1900ms);
        QCOMPARE(replay.currentTime(), t0 + 2 * minute);
    }

    void aSeekDuringPlayMeasuresTheNextTickFromTheSeek()
    {
        FakeClock clock;
        HistoryReplayController replay(historyAt({t0, t0 + 2 * minute, t0 + 4 * minute}), &clock);
        replay.play();
        // Stops halfway to the first tick, so that the seek falls between two ticks.
        clock.advance(50ms);
        replay.seek(t0 + minute);
        QVERIFY(replay.isPlaying());
        clock.advance(50ms);
        // The tick at 100 ms counts only the 50 ms since the seek.
        QCOMPARE(replay.currentTime(), t0 + minute + 50000);
    }

    void loopContinuesByTheRemainder()
    {
        FakeClock clock;
        HistoryReplayController replay(historyAt({t0, t0 + minute, t0 + 2 * minute}), &clock);
        replay.setLoop(true);
        // Ten seconds before the end of a path of 120 seconds.
        replay.seek(t0 + 110 * second);
        replay.play();
        // Set after play() but before the clock has moved, so the whole first tick counts at the
        // new speed: 100 ms × 100 = 10 seconds.
        replay.setSpeed(100);
        clock.advance(100ms);
        // 10 s to the end, then 0 s on from the start.
        QCOMPARE(replay.currentTime(), t0);
        clock.advance(100ms);
        QCOMPARE(replay.currentTime(), t0 + 10 * second);
        QVERIFY(replay.isPlaying());
    }

    // With its only gap skipped, the path has no length to wrap around in. Looping must give way
    // here, or playback would return to the start for ever.
    void loopOverAnEmptyPathStillStopsAtTheEnd()
    {
        FakeClock clock;
        HistoryReplayController replay(historyAt({t0, t0 + 10 * minute}), &clock);
        replay.setLoop(true);
        replay.play();
        clock.advance(100ms);
        QCOMPARE(replay.currentTime(), t0 + 10 * minute);
        QVERIFY(!replay.isPlaying());
    }

    void playAtTheEndStartsAgain()
    {
        FakeClock clock;
        HistoryReplayController replay(historyAt({t0, t0 + minute, t0 + 2 * minute}), &clock);
        // Play from the very end would have nothing left to show, so it goes back to the start
        // first.
        replay.seek(t0 + 2 * minute);
        replay.play();
        QCOMPARE(replay.currentTime(), t0);
        QVERIFY(replay.isPlaying());
    }

    void seekClampsToTheBounds()
    {
        FakeClock clock;
        HistoryReplayController replay(historyAt({t0, t0 + minute, t0 + 2 * minute}), &clock);
        replay.play();
        // A seek before the first record is clamped to it and leaves playback running.
        replay.seek(t0 - minute);
        QCOMPARE(replay.currentTime(), t0);
        QVERIFY(replay.isPlaying());
        replay.seek(t0 + 90 * second);
        QVERIFY(replay.isPlaying());
        // Clamped to the last record. Landing on the end stops playback, unlike the seeks before
        // it.
        replay.seek(t0 + 3 * minute);
        QCOMPARE(replay.currentTime(), t0 + 2 * minute);
        QVERIFY(!replay.isPlaying());
    }

    void seekProgressIsOnTheWallClockAxis()
    {
        FakeClock clock;
        // The second gap lasts an hour and is skipped, so the playback path is only one minute
        // long. Half of that would be 30 seconds, while half of the wall-clock span of 61 minutes
        // is 30 minutes and 30 seconds.
        HistoryReplayController replay(historyAt({t0, t0 + minute, t0 + 61 * minute}), &clock);
        replay.seekProgress(0.5);
        QCOMPARE(replay.currentTime(), t0 + 30 * minute + 30 * second);
        // Finite values outside 0 to 1 are clamped to the nearer end.
        replay.seekProgress(7.0);
        QCOMPARE(replay.currentTime(), t0 + 61 * minute);
        replay.seekProgress(-1.0);
        QCOMPARE(replay.currentTime(), t0);
    }

    // The history runs from t0 to four minutes later. A range is first clamped to that and then
    // refused if nothing is left. The zeros in the refused rows are never compared.
    void rangeClampsAndRefuses_data()
    {
        QTest::addColumn<HistoryTimeUs>("start");
        QTest::addColumn<HistoryTimeUs>("end");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<HistoryTimeUs>("rangeStart");
        QTest::addColumn<HistoryTimeUs>("rangeEnd");
        QTest::newRow("start before the history") << t0 - minute << t0 + minute << true << t0 << t0 + minute;
        QTest::newRow("end after the history")
            << t0 + minute << t0 + 9 * minute << true << t0 + minute << t0 + 4 * minute;
        QTest::newRow("wholly after the last record")
            << t0 + 5 * minute << t0 + 6 * minute << false << HistoryTimeUs(0) << HistoryTimeUs(0);
        QTest::newRow("wholly before the first record")
            << t0 - 2 * minute << t0 - minute << false << HistoryTimeUs(0) << HistoryTimeUs(0);
        QTest::newRow("empty") << t0 + minute << t0 + minute << false << HistoryTimeUs(0) << HistoryTimeUs(0);
    }

    void rangeClampsAndRefuses()
    {
        QFETCH(HistoryTimeUs, start);
        QFETCH(HistoryTimeUs, end);
        QFETCH(bool, applied);
        FakeClock clock;
        HistoryReplayController replay(historyAt({t0, t0 + 2 * minute, t0 + 4 * minute}), &clock);
        // Starts away from the bounds, so an applied range is seen to move the position and a
        // refused one to leave it alone.
        replay.seek(t0 + 3 * minute);
        QSignalSpy changes(&replay, &HistoryReplayController::changed);
        QCOMPARE(replay.setRange(start, end, QStringLiteral("Selected trip")), applied);
        if (!applied) {
            QVERIFY(!replay.rangeStart());
            QCOMPARE(replay.currentTime(), t0 + 3 * minute);
            QCOMPARE(changes.count(), 0);
            return;
        }
        QFETCH(HistoryTimeUs, rangeStart);
        QFETCH(HistoryTimeUs, rangeEnd);
        QCOMPARE(replay.rangeStart(), rangeStart);
        QCOMPARE(replay.rangeEnd(), rangeEnd);
        QCOMPARE(replay.startTime(), rangeStart);
        QCOMPARE(replay.currentTime(), rangeStart);
        QCOMPARE(replay.rangeLabel(), QStringLiteral("Selected trip"));
        // Setting the range and moving to its start are announced together, by a single signal.
        QCOMPARE(changes.count(), 1);
    }

    void rangeStopsPlayAndClearingKeepsIt()
    {
        FakeClock clock;
        HistoryReplayController replay(historyAt({t0, t0 + 2 * minute, t0 + 4 * minute}), &clock);
        replay.play();
        QVERIFY(replay.setRange(t0 + minute, t0 + 3 * minute));
        // A new range moves the position, so playback stops and has to be started again by the
        // caller.
        QVERIFY(!replay.isPlaying());
        QCOMPARE(replay.totalMicros(), 2 * minute);
        replay.play();
        clock.advance(1s);
        // Clearing only widens the bounds: the position, one second into the old range, still lies
        // inside, and playback goes on.
        replay.clearRange();
        QVERIFY(replay.isPlaying());
        QVERIFY(!replay.rangeLabel());
        QCOMPARE(replay.currentTime(), t0 + minute + second);
        QCOMPARE(replay.endTime(), t0 + 4 * minute);
        QCOMPARE(replay.totalMicros(), 4 * minute);
    }

    void stepsMoveRecordByRecord()
    {
        FakeClock clock;
        HistoryReplayController replay(historyAt({t0, t0 + minute, t0 + 2 * minute}), &clock);
        replay.stepForward();
        QCOMPARE(replay.currentTime(), t0 + minute);
        QCOMPARE(replay.recordIndex(), 1);
        // At a record's exact time the step back goes to the one before.
        replay.stepBackward();
        QCOMPARE(replay.currentTime(), t0);
        replay.stepBackward();
        QCOMPARE(replay.currentTime(), t0);
        replay.seek(t0 + 90 * second);
        // Between two records the step back goes to the one just passed, at one minute, and does
        // not skip to the one before it.
        replay.stepBackward();
        QCOMPARE(replay.currentTime(), t0 + minute);
        replay.seek(t0 + 2 * minute);
        QSignalSpy changes(&replay, &HistoryReplayController::changed);
        // Already on the last record: no move, and so no signal.
        replay.stepForward();
        QCOMPARE(changes.count(), 0);
    }

    void aStepWhilePlayingNotifiesPauseAndMove()
    {
        FakeClock clock;
        HistoryReplayController replay(historyAt({t0, t0 + minute, t0 + 2 * minute}), &clock);
        replay.play();
        // Created after play(), so that the signal from starting is not counted.
        QSignalSpy changes(&replay, &HistoryReplayController::changed);
        replay.stepForward();
        // The step first pauses and then moves, and each of the two is announced. A listener can
        // therefore see the paused state at the old position.
        QCOMPARE(changes.count(), 2);
        QVERIFY(!replay.isPlaying());
        QCOMPARE(replay.currentTime(), t0 + minute);
    }

    void eventsAppearOnceAndJumpsAnswerTheFollowingOne()
    {
        FakeClock clock;
        HistoryReplayController replay(eventHistory(), &clock);
        // Makes sure the fixture really yields its stop; without it the list of events below would
        // prove nothing about merging.
        QCOMPARE(replay.history().stops().size(), 1);
        // The ignition-off record starts the stop: one event for both.
        const QList<HistoryTimeUs> expected{t0 + 2 * minute, t0 + 9 * minute};
        QCOMPARE(replay.eventTimes(), expected);
        // Standing exactly on an event, neither direction may answer that same event, or a jump
        // would stay in place.
        replay.seek(t0 + 2 * minute);
        QCOMPARE(replay.nextEvent(), t0 + 9 * minute);
        QVERIFY(!replay.previousEvent());
        replay.jumpToNextEvent();
        QCOMPARE(replay.currentTime(), t0 + 9 * minute);
        QVERIFY(!replay.nextEvent());
        replay.jumpToPreviousEvent();
        QCOMPARE(replay.currentTime(), t0 + 2 * minute);
        // The range starts after the event at two minutes, which drops out of the list.
        QVERIFY(replay.setRange(t0 + 3 * minute, t0 + 10 * minute));
        QCOMPARE(replay.eventTimes(), QList<HistoryTimeUs>{t0 + 9 * minute});
        // An event exactly on the range's start still belongs to it.
        QVERIFY(replay.setRange(t0 + 9 * minute, t0 + 10 * minute));
        QCOMPARE(replay.eventTimes(), QList<HistoryTimeUs>{t0 + 9 * minute});
    }

    void positionRecordIsTheLastPositionedOne()
    {
        FakeClock clock;
        HistoryReplayController replay(
            historyOf({feature(t0, northOf(0)), feature(t0 + minute), feature(t0 + 2 * minute, northOf(2))}), &clock);
        replay.seek(t0 + 90 * second);
        // The current record is the middle one, which has no position. The map still needs a place
        // to show, so positionRecord() goes back to the record at t0.
        QCOMPARE(replay.recordIndex(), 1);
        QVERIFY(replay.positionRecord());
        QCOMPARE(replay.positionRecord()->time, t0);
        QCOMPARE(replay.nextRecord()->time, t0 + 2 * minute);
    }

    void speedRefusals_data()
    {
        QTest::addColumn<double>("speed");
        QTest::newRow("zero") << 0.0;
        QTest::newRow("negative") << -2.0;
        // NaN compares false with any number, so a check for "zero or less" alone would let it
        // through; infinity passes such a check as well.
        QTest::newRow("NaN") << std::nan("");
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
    }

    void speedRefusals()
    {
        QFETCH(double, speed);
        FakeClock clock;
        HistoryReplayController replay(historyAt({t0, t0 + minute}), &clock);
        // A value other than the default of 1, so the check below shows that a refused call keeps
        // the speed that was set.
        replay.setSpeed(10);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, replay.setSpeed(speed));
        QCOMPARE(replay.speed(), 10.0);
        replay.dispose();
        // The argument check comes before the disposal check.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, replay.setSpeed(speed));
    }

    void sameSpeedNotifiesOnce()
    {
        FakeClock clock;
        HistoryReplayController replay(historyAt({t0, t0 + minute}), &clock);
        QSignalSpy changes(&replay, &HistoryReplayController::changed);
        replay.setSpeed(2);
        replay.setSpeed(2);
        QCOMPARE(changes.count(), 1);
        // Skipping on, looping off and paused are already the state here, so these three calls
        // must stay silent.
        replay.setSkipGaps(true);
        replay.setLoop(false);
        replay.pause();
        QCOMPARE(changes.count(), 1);
    }

    void disposalIgnoresChangesButNotBadProgress()
    {
        FakeClock clock;
        HistoryReplayController replay(historyAt({t0, t0 + minute, t0 + 2 * minute}), &clock);
        int heard = 0;
        connect(&replay, &HistoryReplayController::changed, this, [&] { ++heard; });
        replay.play();
        // The one signal, from play(). The count must stay at 1 to the end, so dispose() itself
        // may not announce that it stopped playback.
        QCOMPARE(heard, 1);
        replay.dispose();
        QVERIFY(!replay.isPlaying());
        QCOMPARE(clock.activeTimerCount(), 0);
        // After disposal, changes are dropped without an error, which spares callers a check for
        // calls that arrive late.
        replay.seek(t0 + minute);
        replay.setLoop(true);
        QVERIFY(!replay.setRange(t0, t0 + minute));
        replay.play();
        QCOMPARE(replay.currentTime(), t0);
        QVERIFY(!replay.loop());
        // A NaN is a caller's mistake whatever the state, so it is still reported after disposal.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, replay.seekProgress(std::nan("")));
        // Listeners are let go: a signal sent by hand reaches nobody.
        emit replay.changed();
        QCOMPARE(heard, 1);
    }
};

// The caller owns the returned test object.
std::unique_ptr<QObject> makeHistoryReplayControllerTest()
{
    return std::make_unique<HistoryReplayControllerTest>();
}

} // namespace vantorel

#include "test_history_replay_controller.moc"
