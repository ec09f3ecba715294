/*
 * Drives HistoryDateControls against a live AssetHistoryScreenState and checks the day, window,
 * texts and loads that follow. Nearly every test builds a ControlsFixture with a pinned clock,
 * calls the controls and reads the effect back from the screen; a change in loadGeneration() shows
 * that a load was started. The simulator is shared by the whole class, so init() resets its faults
 * and pending analysis before each run. Where the request itself matters, a test waits with
 * settled() and runs frame() before it looks at what was sent. The last test uses the harness's
 * own screen over recorded history instead.
 */
#include "live_map/history/history_date_controls.h"

#include "history_screen/history_harness.h"

#include <QTest>

namespace vantorel {

using namespace testing;

namespace {

// Sydney changes its clocks, so a calendar day there can last 23 or 25 hours. That is what
// separates stepping by date from subtracting 24 hours.
const QTimeZone sydney("Australia/Sydney");

/// A screen whose clock stands at `now` in `zone`, with its date controls; the recorded history
/// lies months away, so loads answer quickly with nothing.
struct ControlsFixture
{
    // Declared before `controls`, so it is destroyed after them: the controls are built on the raw
    // pointer h.state.get().
    HistoryHarness h;
    std::unique_ptr<HistoryDateControls> controls;
    // Counts calls to the pause callback. The callback captures `this`, so the fixture has to stay
    // where it was constructed.
    int pauses = 0;

    // The clock and the initial day are set before the state is built and started, so start()
    // already sees the pinned time. The day is worked out in `zone` because one instant can have
    // two dates: 09:00 on 8 April in Sydney is still 7 April in UTC.
    ControlsFixture(SimulatorFixture& sim, const QDateTime& now, const QTimeZone& zone = brisbane)
        : h(sim)
    {
        h.clock.setNowMs(now.toMSecsSinceEpoch());
        h.screen.initialDay = now.toTimeZone(zone).date();
        // The services carry the addresses of the harness's own members, so this state can be used
        // only while `h` lives.
        h.state = std::make_unique<AssetHistoryScreenState>(
            h.screen, AssetHistoryScreenServices{&h.clock, &h.lifecycle, &h.afterFrame, zone});
        h.state->start();
        controls = std::make_unique<HistoryDateControls>(h.state.get());
        controls->setPauseReplay([this] { ++pauses; });
    }

    AssetHistoryScreenState& screen() { return *h.state; }
};

QDateTime at(int y, int m, int d, int hh, int mm, const QTimeZone& zone = brisbane)
{
    return QDateTime(QDate(y, m, d), QTime(hh, mm), zone);
}

} // namespace

class HistoryDateControlsTest : public QObject, protected LazySimulator
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and before each data row, so a fault set in one
    // row cannot reach the next.
    void init()
    {
        sim().control().clearFaults();
        sim().control().setAnalysisPending(0);
    }

    void cleanupTestCase() { stopSimulator(); }

    void dayButtonsFollowTheDay()
    {
        ControlsFixture f(sim(), at(2026, 3, 10, 10, 0));
        HistoryDateControls& c = *f.controls;
        QVERIFY(!c.nextDayEnabled());
        QVERIFY(!c.todayEnabled());
        QCOMPARE(c.dayText(), QStringLiteral("10 Mar 2026"));
        QCOMPARE(c.caption(), QStringLiteral("Times shown in your local time"));
        QCOMPARE(c.rangeToolTip(), QStringLiteral("Choose a day or date range · Local time"));

        // The 9th lies before today, so both buttons come on. Stepping forward again restores the
        // plain day, with a window from local midnight and no range.
        c.step(-1);
        QCOMPARE(f.screen().day(), QDate(2026, 3, 9));
        QVERIFY(c.nextDayEnabled());
        QVERIFY(c.todayEnabled());
        c.step(1);
        QCOMPARE(f.screen().day(), QDate(2026, 3, 10));
        QVERIFY(!f.screen().hasRangeWindow());
        QCOMPARE(f.screen().window().start(), at(2026, 3, 10, 0, 0));
    }

    // All rows assume a clock at 10:00 on 10 March 2026. The day shown is the date of the window's
    // start, and the caption spells out the window only when a range is set.
    void presets_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<bool>("range");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("rangeText");

        QTest::newRow("today runs from local midnight to now")
            << "today" << at(2026, 3, 10, 0, 0) << true << QDate(2026, 3, 10)
            << "10 Mar 2026 00:00:00 – 10 Mar 2026 10:00:00" << "10/03/2026 – 10/03/2026";
        QTest::newRow("the last 24 hours make the day yesterday")
            << "24h" << at(2026, 3, 9, 10, 0) << true << QDate(2026, 3, 9)
            << "9 Mar 2026 10:00:00 – 10 Mar 2026 10:00:00" << "09/03/2026 – 10/03/2026";
        // Today counts as one of the seven days, so the start is 10 − 6 = 4 March.
        QTest::newRow("the last 7 days start at midnight of the 4th")
            << "7d" << at(2026, 3, 4, 0, 0) << true << QDate(2026, 3, 4)
            << "4 Mar 2026 00:00:00 – 10 Mar 2026 10:00:00" << "04/03/2026 – 10/03/2026";
        // The one preset here that loads a plain day: no range window is set, so the caption falls
        // back to the general text and a single date is shown.
        QTest::newRow("yesterday is a whole day") << "yesterday" << at(2026, 3, 9, 0, 0) << false << QDate(2026, 3, 9)
                                                  << "Times shown in your local time" << "9 Mar 2026";
    }

    void presets()
    {
        QFETCH(QString, preset);
        QFETCH(QDateTime, start);
        ControlsFixture f(sim(), at(2026, 3, 10, 10, 0));
        // The first day's request is answered first, so the last one asked is the preset's.
        QVERIFY(f.h.settled());
        f.h.frame();
        f.controls->choosePreset(preset);
        QCOMPARE(f.screen().window().start(), start);
        // QTEST fetches the expected column by name, which is why only `preset` and `start` are
        // fetched by hand above.
        QTEST(f.screen().hasRangeWindow(), "range");
        QTEST(f.screen().day(), "day");
        QTEST(f.controls->caption(), "caption");
        QTEST(f.controls->rangeText(), "rangeText");
        // A range ends at the clock's time, 10:00 today. Yesterday ends one millisecond before the
        // next midnight, at 23:59:59.999 on the 9th.
        QCOMPARE(f.screen().window().end(),
                 f.screen().hasRangeWindow() ? at(2026, 3, 10, 10, 0) : at(2026, 3, 10, 0, 0).addMSecs(-1));
        // The screen loads that window and reports it to its host.
        QVERIFY(f.h.settled());
        f.h.frame();
        QCOMPARE(f.h.windows.last().start(), start);
        // The request must carry exactly the text that the window writes as its first query
        // parameter, so both come from the same start.
        QCOMPARE(f.h.lastQuery(tripsPath, "start_date_time"), f.screen().window().queryParameters().at(0).second);
        // True for all four rows. Even `today` sets a range, so the plain day is still somewhere
        // to go back to.
        QVERIFY(f.controls->todayEnabled());
    }

    void calendarArithmeticAcrossDaylightSaving()
    {
        // Sydney leaves daylight saving on 5 April 2026: a week back still starts at midnight, the
        // last 24 hours are 86400 seconds and stepping back lands on the date, not 23 hours off.
        ControlsFixture f(sim(), at(2026, 4, 8, 10, 0, sydney), sydney);
        // 8 − 6 = 2 April, when daylight saving still holds. Taking 6 × 24 hours from midnight on
        // the 8th would give 01:00 instead, because the 5th lasts 25 hours.
        f.controls->choosePreset(QStringLiteral("7d"));
        QCOMPARE(f.screen().window().start(), at(2026, 4, 2, 0, 0, sydney));
        QCOMPARE(f.screen().window().start().toTimeZone(sydney).time(), QTime(0, 0));
        f.controls->choosePreset(QStringLiteral("24h"));
        // Both ends lie after the clock change, so 86400 seconds back also reads 10:00 on the
        // clock.
        QCOMPARE(f.screen().window().start().secsTo(f.screen().window().end()), 86400);
        QCOMPARE(f.screen().window().start().toTimeZone(sydney).time(), QTime(10, 0));
        // The 24-hour range moved the day to the 7th, so today is loaded first; three steps back
        // from the 8th then reach the 5th. That day's window spans 25 hours less a millisecond,
        // which a fixed day length would miss.
        f.controls->loadToday();
        f.controls->step(-3);
        QCOMPARE(f.screen().day(), QDate(2026, 4, 5));
        QCOMPARE(f.screen().window().start(), at(2026, 4, 5, 0, 0, sydney));
        QCOMPARE(f.screen().window().end(), at(2026, 4, 6, 0, 0, sydney).addMSecs(-1));
    }

    void theTodayButtonLeavesARange()
    {
        ControlsFixture f(sim(), at(2026, 3, 10, 10, 0));
        // The preset and the plain day share the date 10 March and differ only in the range. The
        // Today button therefore has to look at the range as well as the date, while the next-day
        // button stays off.
        f.controls->choosePreset(QStringLiteral("today"));
        QCOMPARE(f.screen().day(), QDate(2026, 3, 10));
        QVERIFY(f.controls->todayEnabled());
        QVERIFY(!f.controls->nextDayEnabled());
        f.controls->loadToday();
        QVERIFY(!f.screen().hasRangeWindow());
        QCOMPARE(f.screen().day(), QDate(2026, 3, 10));
        // A plain day runs to its last millisecond even when it is today, so the window ends after
        // the clock's 10:00.
        QCOMPARE(f.screen().window().end(), at(2026, 3, 11, 0, 0).addMSecs(-1));
        QVERIFY(!f.controls->todayEnabled());
    }

    void theDayPicker()
    {
        ControlsFixture f(sim(), at(2026, 3, 10, 10, 0));
        HistoryDayPicker& picker = *f.controls->dayPicker();
        f.controls->pickDay();
        QVERIFY(picker.isOpen());
        QCOMPARE(picker.helpText(), QStringLiteral("Review asset history"));
        QCOMPARE(picker.first(), QDate(1970, 1, 1));
        QCOMPARE(picker.last(), QDate(2026, 3, 10));
        QCOMPARE(picker.title(), QStringLiteral("March 2026"));
        QVERIFY(!picker.canNextMonth());
        const QVariantList cells = picker.cells();
        // Six weeks of seven days, which here run from 23 February to 5 April.
        QCOMPARE(cells.size(), 42);
        // March 2026 starts on a Sunday: the grid opens on Monday 23 February.
        QCOMPARE(cells.first().toMap().value("date").toString(), QStringLiteral("2026-02-23"));
        // Cell 6 is 23 February + 6 days = 1 March, so day n of March sits at 6 + n − 1. Cell 15
        // is the 10th, today and selected; cell 16 is the 11th, which lies in the future and is
        // disabled.
        QCOMPARE(cells.at(6).toMap().value("inMonth").toBool(), true);
        QCOMPARE(cells.at(6 + 9).toMap().value("selected").toBool(), true);
        QCOMPARE(cells.at(6 + 10).toMap().value("enabled").toBool(), false);
        // A day after today is refused, and the picker stays open for another choice.
        QVERIFY(!picker.choose(QStringLiteral("2026-03-11")));
        QVERIFY(picker.isOpen());

        // The day shown again with no range loads nothing.
        const quint64 generation = f.screen().loadGeneration();
        QVERIFY(picker.choose(QStringLiteral("2026-03-10")));
        QVERIFY(!picker.isOpen());
        QCOMPARE(f.screen().loadGeneration(), generation);

        // With a range set the same day loads as a day.
        f.controls->choosePreset(QStringLiteral("today"));
        const quint64 ranged = f.screen().loadGeneration();
        // The `day` preset only opens the picker. The load comes with the choice, so the count
        // rises by exactly one past `ranged`.
        f.controls->choosePreset(QStringLiteral("day"));
        QVERIFY(picker.isOpen());
        QVERIFY(picker.choose(QStringLiteral("2026-03-10")));
        QCOMPARE(f.screen().loadGeneration(), ranged + 1);
        QVERIFY(!f.screen().hasRangeWindow());

        // A picker closed without a choice changes nothing.
        f.controls->pickDay();
        picker.previousMonth();
        QCOMPARE(picker.title(), QStringLiteral("February 2026"));
        picker.cancel();
        QVERIFY(!picker.isOpen());
        QCOMPARE(f.screen().loadGeneration(), ranged + 1);
    }

    // Stepping is not held at 1 January 1970, the picker's usual first day. When the day shown is
    // earlier, the picker's lower bound moves down to it, so December 1969 becomes the first
    // month.
    void steppingBeforeNineteenSeventy()
    {
        ControlsFixture f(sim(), at(2026, 3, 10, 10, 0));
        f.screen().load(QDate(1970, 1, 1));
        f.controls->step(-1);
        QCOMPARE(f.screen().day(), QDate(1969, 12, 31));
        f.controls->pickDay();
        QCOMPARE(f.controls->dayPicker()->first(), QDate(1969, 12, 31));
        QVERIFY(!f.controls->dayPicker()->canPreviousMonth());
        QVERIFY(f.controls->dayPicker()->canNextMonth());
    }

    // The clock stands at 10:00 on 10 March. Refused rows carry a null `loadedEnd`, which is not
    // read because the test returns before comparing it.
    void rangeDialog_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QDateTime>("loadedEnd");

        const QDateTime now = at(2026, 3, 10, 10, 0);
        QTest::newRow("an end later today becomes now") << at(2026, 3, 9, 8, 0) << at(2026, 3, 10, 18, 30) << true << now;
        QTest::newRow("an end equal to the start") << at(2026, 3, 9, 8, 0) << at(2026, 3, 9, 8, 0) << true
                                                   << at(2026, 3, 9, 8, 0);
        // 31 + 31 + 28 days lead from 1 December to 1 March, and two more make 92. The limit
        // itself is accepted; the next row goes one minute over it.
        QTest::newRow("exactly 92 days") << at(2025, 12, 1, 0, 0) << at(2026, 3, 3, 0, 0) << true
                                         << at(2026, 3, 3, 0, 0);
        QTest::newRow("92 days and a minute") << at(2025, 12, 1, 0, 0) << at(2026, 3, 3, 0, 1) << false << QDateTime();
        QTest::newRow("an end before the start") << at(2026, 3, 9, 8, 0) << at(2026, 3, 9, 7, 59) << false
                                                 << QDateTime();
        // The end is cut to 10:00 before the order is checked, so it falls before the 11:00 start,
        // although the end as entered came after it.
        QTest::newRow("a start after now with the end now")
            << at(2026, 3, 10, 11, 0) << at(2026, 3, 10, 12, 0) << false << QDateTime();
    }

    void rangeDialog()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(bool, accepted);
        QFETCH(QDateTime, loadedEnd);
        ControlsFixture f(sim(), at(2026, 3, 10, 10, 0));
        HistoryDateControls& c = *f.controls;
        // Opening the dialog pauses the replay once and offers the whole of the day shown.
        c.pickRange();
        QVERIFY(c.dialogOpen());
        QCOMPARE(f.pauses, 1);
        QCOMPARE(c.dialogStart(), at(2026, 3, 10, 0, 0));
        QCOMPARE(c.dialogEndTime(), QStringLiteral("23:59:59"));
        c.setDialogDate(QStringLiteral("start"), start.date());
        c.setDialogTime(QStringLiteral("start"), start.time().hour(), start.time().minute());
        c.setDialogDate(QStringLiteral("end"), end.date());
        c.setDialogTime(QStringLiteral("end"), end.time().hour(), end.time().minute());
        // The dialog keeps the end as entered, even 18:30 later today. It is cut to the present
        // only when loadDialog() runs.
        QCOMPARE(c.dialogStart(), start);
        QCOMPARE(c.dialogEnd(), end);

        const quint64 generation = f.screen().loadGeneration();
        QCOMPARE(c.loadDialog(), accepted);
        if (!accepted) {
            QVERIFY(c.dialogOpen());
            QCOMPARE(c.dialogError(), QStringLiteral("Choose an end after the start, within 92 days."));
            QCOMPARE(f.screen().loadGeneration(), generation);
            // The error stays until the next choice.
            QVERIFY(!c.loadDialog());
            QVERIFY(!c.dialogError().isEmpty());
            // Changing a value clears the error without checking the range again: in the row over
            // 92 days, 09:00 on 3 March is still too late.
            c.setDialogTime(QStringLiteral("end"), 9, 0);
            QVERIFY(c.dialogError().isEmpty());
            return;
        }
        QVERIFY(!c.dialogOpen());
        QCOMPARE(f.screen().loadGeneration(), generation + 1);
        QVERIFY(f.screen().hasRangeWindow());
        QCOMPARE(f.screen().window().start(), start);
        QCOMPARE(f.screen().window().end(), loadedEnd);
        QCOMPARE(f.screen().day(), start.date());
    }

    void theDialogsPickersKeepTheOtherHalf()
    {
        ControlsFixture f(sim(), at(2026, 3, 10, 10, 0));
        HistoryDateControls& c = *f.controls;
        c.pickRange();
        // A time other than midnight, so that losing it on the date change would show.
        c.setDialogTime(QStringLiteral("start"), 7, 45);
        // A date keeps the hour and minute; a time keeps the date; seconds are zero.
        c.pickDialogDate(QStringLiteral("start"));
        HistoryDayPicker& picker = *c.dayPicker();
        QVERIFY(picker.isOpen());
        QCOMPARE(picker.first(), QDate(1970, 1, 1));
        QCOMPARE(picker.selected(), QDate(2026, 3, 10));
        QVERIFY(picker.choose(QStringLiteral("2026-02-27")));
        QCOMPARE(c.dialogStart(), at(2026, 2, 27, 7, 45));
        QCOMPARE(c.dialogStartDate(), QStringLiteral("27 Feb 2026"));
        QCOMPARE(c.dialogStartTime(), QStringLiteral("07:45:00"));
        // The time picker starts from the end's 23:59, and `timeTarget` names the half being
        // edited until a time is chosen. The new time sets the seconds to zero, so 23:59:59
        // becomes 06:05:00.
        c.pickDialogTime(QStringLiteral("end"));
        QCOMPARE(c.timeTarget(), QStringLiteral("end"));
        QCOMPARE(c.timeHour(), 23);
        QCOMPARE(c.timeMinute(), 59);
        c.chooseTime(6, 5);
        QVERIFY(c.timeTarget().isEmpty());
        QCOMPARE(c.dialogEnd(), at(2026, 3, 10, 6, 5));
        QCOMPARE(c.dialogEndTime(), QStringLiteral("06:05:00"));

        // Cancelling keeps the screen's day and window; the replay stays paused.
        const quint64 generation = f.screen().loadGeneration();
        c.cancelDialog();
        QVERIFY(!c.dialogOpen());
        QCOMPARE(f.screen().loadGeneration(), generation);
        QVERIFY(!f.screen().hasRangeWindow());
        QCOMPARE(f.pauses, 1);
        // A date picked once the dialog has closed is not taken.
        c.setDialogDate(QStringLiteral("start"), QDate(2026, 1, 1));
        QVERIFY(c.dialogStartDate().isEmpty());
    }

    void resultsAfterTheScreenClosedAreDropped()
    {
        ControlsFixture f(sim(), at(2026, 3, 10, 10, 0));
        HistoryDateControls& c = *f.controls;
        c.pickDay();
        c.pickRange();
        f.screen().dispose();
        // Read after dispose(), so the comparison below covers only what the controls do
        // afterwards.
        const quint64 generation = f.screen().loadGeneration();
        // The picker still accepts the choice and returns true, but the disposed screen keeps its
        // day and starts no load.
        QVERIFY(c.dayPicker()->choose(QStringLiteral("2026-03-01")));
        QVERIFY(!c.loadDialog());
        c.step(-1);
        c.choosePreset(QStringLiteral("7d"));
        QCOMPARE(f.screen().loadGeneration(), generation);
        QCOMPARE(f.screen().day(), QDate(2026, 3, 10));
    }

    void lastSevenDaysOverTheRecordedHistory()
    {
        HistoryHarness h(sim());
        h.start();
        HistoryDateControls controls(h.state.get());
        QVERIFY(h.settled());
        controls.choosePreset(QStringLiteral("7d"));
        QVERIFY(h.settled(60000));
        QVERIFY2(!h.state->error(), qPrintable(h.state->errorText()));
        const AssetHistoryWindow window = h.state->window();
        QCOMPARE(window.start(), h.today().addDays(-6).startOfDay(brisbane));
        QVERIFY(h.state->recordCount() > 6 * 5000);
        // With records in time order, the first and last are enough to show that all lie within
        // the window. The bounds go through historyTime() because records hold HistoryTimeUs
        // values.
        QVERIFY(h.state->history()->records().first().time >= historyTime(window.start()));
        QVERIFY(h.state->history()->records().last().time <= historyTime(window.end()));
    }

};

std::unique_ptr<QObject> makeHistoryDateControlsTest()
{
    return std::make_unique<HistoryDateControlsTest>();
}

} // namespace vantorel

#include "test_history_date_controls.moc"
