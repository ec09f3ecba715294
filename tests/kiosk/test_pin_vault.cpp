/*
 * Checks how wrong PINs are counted, when the count locks the kiosk, and how the count is kept in
 * the secure store beside the PIN hashes. Times are written as whole seconds from one fixed
 * instant and results are turned into one line of text, so a table row states a whole state at a
 * glance. Some tests work on the attempts value alone; the others run a vault's tasks to their end
 * over an in-memory store and then compare the stored document, often as exact text. Each test
 * that needs a store makes its own, so the tests share no state and can run in any order.
 */
#include "kiosk_tests.h"

#include "auth/test_support.h"
#include "core/iso_date_time.h"
#include "core/json.h"
#include "kiosk/pin_vault.h"
#include "platform/memory_secure_store.h"
#include "platform/platform_exception.h"

#include <QTest>

#include <QSignalSpy>

#include <chrono>
#include <functional>
#include <limits>
#include <map>

namespace vantorel {

namespace pin_vault_testing {

using namespace std::chrono_literals;
using testing::finish;

// Literal timestamps in the JSON tests below are written relative to this instant, for example
// 09:59:50 for -10, so changing it means changing them too.
const QDateTime t0(QDate(2026, 12, 29), QTime(10, 0), Qt::UTC);
const QString vaultKey = QString::fromLatin1(PinVault::key);

QDateTime at(qint64 seconds)
{
    return t0.addSecs(seconds);
}

/// Times in the tables are seconds from t0; this one stands for no time.
constexpr qint64 none()
{
    // The smallest qint64 can't clash with a real offset, whereas 0 and negative numbers are
    // ordinary times in the tables.
    return std::numeric_limits<qint64>::min();
}

// The one place where the marker becomes an empty optional. Passing none() straight to at() would
// ask for a date far outside any range.
std::optional<QDateTime> atOrNone(qint64 seconds)
{
    return seconds == none() ? std::nullopt : std::optional<QDateTime>(at(seconds));
}

// Keeps a fraction of a second visible instead of rounding it off: t0 plus 1500 ms gives "1500ms",
// while t0 plus 2000 ms gives "2". A result that is off by a few milliseconds therefore can't
// match an expected whole second.
QString offsetText(const std::optional<QDateTime>& time)
{
    if (!time)
        return QStringLiteral("-");
    const qint64 ms = t0.msecsTo(*time);
    return ms % 1000 == 0 ? QString::number(ms / 1000) : QStringLiteral("%1ms").arg(ms);
}

/// The attempts in one line, times as seconds from t0.
QString attemptsText(const PinAttempts& attempts)
{
    // Each arg() call fills the lowest marker still open, so the calls have to stay in the order
    // of the fields in the text.
    return QStringLiteral("soft=%1 softSince=%2 hard=%3 hardSince=%4 cool=%5 wiped=%6 unreported=%7")
        .arg(attempts.soft)
        .arg(offsetText(attempts.softSince))
        .arg(attempts.hard)
        .arg(offsetText(attempts.hardSince))
        .arg(offsetText(attempts.coolUntil))
        .arg(attempts.wiped ? 1 : 0)
        .arg(attempts.unreported);
}

// A time belongs to the cooling state alone. An open or stopped lockout that still carries one
// gets a text of its own, which no table expects, so a stray time fails the row.
QString lockoutText(const PinLockout& lockout)
{
    switch (lockout.kind) {
    case PinLockout::Kind::open:
        return lockout.until ? QStringLiteral("open with a time") : QStringLiteral("open");
    case PinLockout::Kind::coolingDown:
        return QStringLiteral("cooling until ") + offsetText(lockout.until);
    case PinLockout::Kind::stopped:
        return lockout.until ? QStringLiteral("stopped with a time") : QStringLiteral("stopped");
    }
    // Reached just for a value outside the enumerators. With no default case above, a compiler can
    // warn when a new kind is added and not handled.
    return QStringLiteral("?");
}

// Takes its values in the order in which attemptsText prints them, which makes an input row and
// its expected text easy to compare. The neighbouring qint64 parameters convert silently, so
// swapped arguments compile.
PinAttempts attemptsOf(qint64 soft, qint64 softSince, qint64 hard, qint64 hardSince, qint64 coolUntil, bool wiped,
                       qint64 unreported)
{
    PinAttempts attempts;
    attempts.soft = soft;
    attempts.softSince = atOrNone(softSince);
    attempts.hard = hard;
    attempts.hardSince = atOrNone(hardSince);
    attempts.coolUntil = atOrNone(coolUntil);
    attempts.wiped = wiped;
    attempts.unreported = unreported;
    return attempts;
}

QByteArray timeJson(qint64 seconds)
{
    return seconds == none() ? QByteArray("null") : '"' + isoUtcText(at(seconds)).toUtf8() + '"';
}

// Stored text is compared character by character after the vault has rewritten it, so key order,
// the absence of spaces and the explicit nulls must be just what the vault writes for these two
// people.
const QByteArray twoEntries =
    R"([{"website_user_id":3,"full_name":"Cy","pin_hash":"pbkdf2_sha256$a","pin_length":4,"locked_until":null,"asset_ids":[1]},)"
    R"({"website_user_id":4,"full_name":"Di","pin_hash":"pbkdf2_sha256$b","pin_length":6,"locked_until":null,"asset_ids":[1,2]}])";

// Builds the whole stored document, both to seed a store and as the expected result. The attempts
// part goes through the same toJson() the vault's values use, so these comparisons don't pin its
// format; writtenTimesAreUtcWithMilliseconds does that with literal text. The snapshot is raw
// JSON: a string needs its own quotes, and "null" stands for no snapshot.
QString vaultText(const QByteArray& entries, const PinAttempts& attempts, const QByteArray& snapshot = "\"S1\"")
{
    return QString::fromUtf8("{\"v\":1,\"snapshot\":" + snapshot + ",\"entries\":" + entries
                             + ",\"attempts\":" + encodeJson(attempts.toJson()) + "}");
}

// The first failure is at 0, so count failures end at (count - 1) * seconds: failuresEvery(61, 19,
// {3600}) gives 0, 61, ... 1098 and then 3600.
QList<int> failuresEvery(int seconds, int count, QList<int> after = {})
{
    QList<int> times;
    for (int i = 0; i < count; ++i)
        times.append(i * seconds);
    return times + after;
}

// QTest runs a slot once for each row that the slot of the same name ending in _data has added.
// Column names and types must match the QFETCH lines, and a mismatch shows up at run time, not
// when compiling.
class TestPinVault : public QObject
{
    Q_OBJECT

private slots:
    // Two windows count side by side, each starting at its own first failure. Five failures within
    // 300 s bring a 60 s cool-down, and twenty within 3600 s stop PIN entry and set wiped. Both
    // windows exclude their end: a failure exactly 300 s or 3600 s after the first starts a new
    // one.
    void wrongPins_data()
    {
        QTest::addColumn<QList<int>>("failures");
        QTest::addColumn<QString>("attempts");
        QTest::addColumn<int>("checkAt");
        QTest::addColumn<QString>("lockout");
        // The cool-down runs from the fifth failure, not the first: 299 + 60 = 359. Reaching it
        // empties the short window, while the long one keeps its 5.
        QTest::newRow("a fifth 299 s after the first cools down")
            << QList<int>{0, 100, 200, 250, 299}
            << "soft=0 softSince=- hard=5 hardSince=0 cool=359 wiped=0 unreported=5" << 358 << "cooling until 359";
        // At 300 the short window that began at 0 is over, so its four failures drop out and this
        // one counts as the first of a new window. The long window still counts all five.
        QTest::newRow("a fifth 300 s after the first opens a new short window")
            << QList<int>{0, 100, 200, 250, 300}
            << "soft=1 softSince=300 hard=5 hardSince=0 cool=- wiped=0 unreported=5" << 300 << "open";
        // The end itself is already open: the fifth failure at 4 gives 4 + 60 = 64, and a check at
        // 64 finds no lock.
        QTest::newRow("the cool-down is over at its end")
            << QList<int>{0, 1, 2, 3, 4} << "soft=0 softSince=- hard=5 hardSince=0 cool=64 wiped=0 unreported=5" << 64
            << "open";
        // At 61 s apart, every fifth failure starts a cool-down that ends one second before the
        // next: 244 + 60 = 304, then 305. The third one leaves cool=914. Failures 16 to 20 run
        // from 915 to 1159, and the twentieth stops instead of cooling, so soft stays at 5 and
        // cool stays at 914. The check five hours on shows that wiped outlasts the long window.
        QTest::newRow("the twentieth within the hour stops, with no cool-down on top")
            << failuresEvery(61, 20) << "soft=5 softSince=915 hard=20 hardSince=0 cool=914 wiped=1 unreported=20"
            << 3600 * 5 << "stopped";
        // Nineteen failures end at 1098. The one at 3600 is outside the hour that began at 0, so
        // hard restarts at 1 rather than reaching 20. The unreported count belongs to no window
        // and goes on to 20.
        QTest::newRow("the twentieth an hour after the first starts a new long window")
            << failuresEvery(61, 19, {3600})
            << "soft=1 softSince=3600 hard=1 hardSince=3600 cool=914 wiped=0 unreported=20" << 3600 << "open";
        // The windows part here: 3599 s is far past the short window, which restarts, yet one
        // second inside the long one, which goes on to 2.
        QTest::newRow("a second one 3599 s after the first is in the long window")
            << QList<int>{0, 3599} << "soft=1 softSince=3599 hard=2 hardSince=0 cool=- wiped=0 unreported=2" << 3599
            << "open";
    }

    void wrongPins()
    {
        QFETCH(QList<int>, failures);
        QFETCH(QString, attempts);
        QFETCH(int, checkAt);
        QFETCH(QString, lockout);
        PinAttempts counted;
        // failed() returns the new state and the loop carries it on, so each failure is judged
        // against the windows left by the ones before it.
        for (const int second : failures)
            counted = counted.failed(at(second));
        QCOMPARE(attemptsText(counted), attempts);
        QCOMPARE(lockoutText(counted.lockout(at(checkAt))), lockout);
    }

    void lockout_data()
    {
        QTest::addColumn<PinAttempts>("attempts");
        QTest::addColumn<int>("now");
        QTest::addColumn<QString>("lockout");
        QTest::newRow("nothing counted") << PinAttempts{} << 0 << "open";
        QTest::newRow("wiped") << attemptsOf(0, none(), 0, none(), none(), true, 0) << 0 << "stopped";
        // The cool-down to 100 is still running at 10, but the answer is the stronger lock, and it
        // carries no time.
        QTest::newRow("stopped outranks a cool-down") << attemptsOf(0, none(), 20, 0, 100, true, 0) << 10 << "stopped";
        // With wiped false, the count alone has to hold the stop until the hour from hardSince is
        // over: 3599 is still stopped, and 3600 in the next row is open.
        QTest::newRow("twenty in a running hour, after a re-sync")
            << attemptsOf(5, 900, 20, 0, none(), false, 0) << 3599 << "stopped";
        QTest::newRow("twenty, the hour is over") << attemptsOf(5, 900, 20, 0, none(), false, 0) << 3600 << "open";
        QTest::newRow("nineteen in the hour") << attemptsOf(4, 900, 19, 0, none(), false, 0) << 1000 << "open";
        QTest::newRow("cooling down") << attemptsOf(0, none(), 5, 0, 60, false, 5) << 59 << "cooling until 60";
        QTest::newRow("the cool-down's end") << attemptsOf(0, none(), 5, 0, 60, false, 5) << 60 << "open";
    }

    void lockout()
    {
        QFETCH(PinAttempts, attempts);
        QFETCH(int, now);
        QFETCH(QString, lockout);
        QCOMPARE(lockoutText(attempts.lockout(at(now))), lockout);
    }

    // Settling adds the clock shift to each stored time and then limits the result: a window can't
    // start after now, and a cool-down can't end more than 60 s after now. Without the limits, a
    // time left ahead by a clock change could lock the kiosk for hours.
    void settling_data()
    {
        QTest::addColumn<PinAttempts>("stored");
        QTest::addColumn<int>("shiftSeconds");
        QTest::addColumn<QString>("settled");
        // The counters and flags stay in every row; now is t0.
        QTest::newRow("a cool-down two hours ahead ends 60 s from now")
            << attemptsOf(3, -10, 4, -100, 7200, false, 2) << 0
            << "soft=3 softSince=-10 hard=4 hardSince=-100 cool=60 wiped=0 unreported=2";
        QTest::newRow("window starts ahead of now are pulled back to now")
            << attemptsOf(3, 100, 4, 5, none(), true, 2) << 0
            << "soft=3 softSince=0 hard=4 hardSince=0 cool=- wiped=1 unreported=2";
        QTest::newRow("times in the past stay")
            << attemptsOf(3, -100, 4, -1000, 30, false, 2) << 0
            << "soft=3 softSince=-100 hard=4 hardSince=-1000 cool=30 wiped=0 unreported=2";
        // The shift applies to past and future times alike: -100 - 3600 = -3700, and 30 - 3600 =
        // -3570, which leaves the cool-down already over. Nothing limits how far back a time may
        // go.
        QTest::newRow("a clock set forward moves every time back")
            << attemptsOf(3, -100, 4, -1000, 30, false, 2) << -3600
            << "soft=3 softSince=-3700 hard=4 hardSince=-4600 cool=-3570 wiped=0 unreported=2";
        // Shift first, limit second. -100 + 3600 = 3500 is ahead of now and becomes 0, -4000 +
        // 3600 = -400 stays, and 30 + 3600 = 3630 is cut to 60.
        QTest::newRow("a clock set back moves them on, kept out of the future")
            << attemptsOf(3, -100, 4, -4000, 30, false, 2) << 3600
            << "soft=3 softSince=0 hard=4 hardSince=-400 cool=60 wiped=0 unreported=2";
        QTest::newRow("no times stay none") << attemptsOf(3, none(), 4, none(), none(), false, 2) << 3600
                                            << "soft=3 softSince=- hard=4 hardSince=- cool=- wiped=0 unreported=2";
    }

    void settling()
    {
        QFETCH(PinAttempts, stored);
        QFETCH(int, shiftSeconds);
        QFETCH(QString, settled);
        QCOMPARE(attemptsText(stored.settledAt(t0, std::chrono::seconds(shiftSeconds))), settled);
    }

    // A correct PIN resets both windows, the cool-down and the wiped flag. The 7 failures not yet
    // reported must survive, or they would be missing from the next report. Entries and snapshot
    // are written back unchanged.
    void aSuccessKeepsOnlyTheUnreportedCount()
    {
        MemorySecureStore store;
        finish(store.write(vaultKey, vaultText(twoEntries, attemptsOf(3, -10, 19, -100, 50, true, 7))));
        PinVault vault(store);
        finish(vault.recordSuccess());
        QCOMPARE(store.values().value(vaultKey),
                 vaultText(twoEntries, attemptsOf(0, none(), 0, none(), none(), false, 7)));
    }

    void theTwentiethFailureForgetsEveryHashUntilTheNextSync()
    {
        MemorySecureStore store;
        // One failure short of both limits: soft 4 and hard 19. The next one reaches both at once,
        // and the stop wins, so no cool-down is set.
        finish(store.write(vaultKey, vaultText(twoEntries, attemptsOf(4, 1000, 19, 0, none(), false, 19))));
        PinVault vault(store);
        const PinAttempts stopped = finish(vault.recordFailure(at(1100), 0us));
        QCOMPARE(attemptsText(stopped),
                 QStringLiteral("soft=5 softSince=1000 hard=20 hardSince=0 cool=- wiped=1 unreported=20"));
        // One document: the count and the erased entries arrive in the same write.
        QCOMPARE(store.values().value(vaultKey), vaultText("[]", stopped, "null"));
        // Read back through the vault, so the stop is shown to come from the stored document and
        // not just from the value returned.
        QCOMPARE(lockoutText(finish(vault.read()).attempts.lockout(at(1100))), QStringLiteral("stopped"));

        // A later wrong PIN while stopped counts on and has nothing more to erase.
        const PinAttempts again = finish(vault.recordFailure(at(1200), 0us));
        QCOMPARE(again.unreported, qint64(21));
        QCOMPARE(store.values().value(vaultKey), vaultText("[]", again, "null"));

        QVERIFY(finish(PinVault(store).read()).entries.isEmpty());
        // New entries lift the wiped flag but not the count. Hard stays at 21 with its hour still
        // starting at 0, so a sync can't be used to cut the stop short.
        QVERIFY(finish(vault.replaceEntries(
            {PinEntry{3, QStringLiteral("Cy"), QStringLiteral("pbkdf2_sha256$a"), 4, std::nullopt, {1}}},
            [] { return true; }, QStringLiteral("S2"))));
        const PinVaultContents refilled = finish(vault.read());
        QCOMPARE(refilled.entries.size(), qsizetype(1));
        QCOMPARE(refilled.snapshotId, std::optional<QString>(QStringLiteral("S2")));
        QVERIFY(!refilled.attempts.wiped);
        QCOMPARE(refilled.attempts.hard, qint64(21));
        // Stopped for the rest of the hour that began at the first wrong PIN.
        QCOMPARE(lockoutText(refilled.attempts.lockout(at(3599))), QStringLiteral("stopped"));
        QCOMPARE(lockoutText(refilled.attempts.lockout(at(3600))), QStringLiteral("open"));
    }

    void aFailureSettlesTheTimesFirst_data()
    {
        QTest::addColumn<PinAttempts>("stored");
        QTest::addColumn<int>("shiftSeconds");
        QTest::addColumn<QString>("attempts");
        QTest::newRow("a cool-down left far ahead by a clock set back")
            << attemptsOf(1, -10, 6, -100, 7200, false, 6) << 0
            << "soft=2 softSince=-10 hard=7 hardSince=-100 cool=60 wiped=0 unreported=7";
        // The shift decides the result. -3000 is still inside the hour, but -3000 - 1000 = -4000
        // is not, so hard restarts at 1 instead of going from 6 to 7. The short window goes the
        // same way: -10 - 1000 = -1010.
        QTest::newRow("a clock set forward ends the long window")
            << attemptsOf(1, -10, 6, -3000, none(), false, 6) << -1000
            << "soft=1 softSince=0 hard=1 hardSince=0 cool=- wiped=0 unreported=7";
    }

    void aFailureSettlesTheTimesFirst()
    {
        QFETCH(PinAttempts, stored);
        QFETCH(int, shiftSeconds);
        QFETCH(QString, attempts);
        MemorySecureStore store;
        finish(store.write(vaultKey, vaultText(twoEntries, stored)));
        // The temporary vault lives until the end of the whole statement, so it outlasts the task
        // that finish() waits for. The line below reads with another new vault, so the state can
        // come only from the store.
        const PinAttempts counted = finish(PinVault(store).recordFailure(t0, std::chrono::seconds(shiftSeconds)));
        QCOMPARE(attemptsText(counted), attempts);
        QCOMPARE(attemptsText(finish(PinVault(store).read()).attempts), attempts);
    }

    // A caller must not learn the new count before it is stored; otherwise ending the app at that
    // moment would give the guess back for free.
    void aFailureAnswersOnlyOnceWritten()
    {
        MemorySecureStore store;
        PinVault vault(store);
        // Has to come before recordFailure, because a QCoro task starts running as soon as it is
        // called and would otherwise get past its read.
        store.operations().hold();
        QCoro::Task<PinAttempts> failing = vault.recordFailure(t0, 0us);
        QTRY_COMPARE(store.operations().waitingCount(), 1);
        // Let the read through and hold the write: the count falls to 0, then the write waits.
        QSignalSpy waiting(&store.operations(), &OperationHold::waitingChanged);
        store.operations().release();
        // Follows release() directly, with no return to the event loop between them, so the hold
        // is in place again when the write arrives.
        store.operations().hold();
        // The spy was set up after the read had begun to wait, so it sees two changes: the read
        // leaving (1 to 0) and the write arriving (0 to 1). Checking the count alone could match
        // the read that was waiting before.
        QTRY_COMPARE(waiting.size(), 2);
        QCOMPARE(store.operations().waitingCount(), 1);
        QVERIFY(!failing.isReady());
        QVERIFY(store.values().isEmpty());
        store.operations().release();
        QCOMPARE(finish(std::move(failing)).unreported, qint64(1));
        QVERIFY(store.values().contains(vaultKey));
    }

    void writtenTimesAreUtcWithMilliseconds()
    {
        MemorySecureStore store;
        PinVault vault(store);
        // The same instant as t0 plus 123 ms, written with an offset of +11 hours as 21:00:00.123.
        // The stored text must be in UTC and keep the milliseconds.
        const QDateTime sydney = t0.addMSecs(123).toOffsetFromUtc(11 * 3600);
        finish(vault.recordFailure(sydney, 0us));
        QCOMPARE(store.values().value(vaultKey),
                 QStringLiteral(
                     R"({"v":1,"snapshot":null,"entries":[],"attempts":{"soft":1,)"
                     R"("soft_since":"2026-12-29T10:00:00.123Z","hard":1,"hard_since":"2026-12-29T10:00:00.123Z",)"
                     R"("cool_until":null,"wiped":false,"unreported":1}})"));
    }

    // A row expects a write when a stored time really changes. A shift with no times to move, or
    // times already within the limits, must leave the store alone.
    void settlingWritesOnlyWhenATimeMoves_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("shiftSeconds");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("settled");
        QTest::newRow("nothing stored") << QString() << 3600 << false
                                        << "soft=0 softSince=- hard=0 hardSince=- cool=- wiped=0 unreported=0";
        QTest::newRow("times in the past, no shift")
            << vaultText(twoEntries, attemptsOf(3, -10, 4, -100, 30, false, 2)) << 0 << false
            << "soft=3 softSince=-10 hard=4 hardSince=-100 cool=30 wiped=0 unreported=2";
        QTest::newRow("no times, a shift")
            << vaultText(twoEntries, attemptsOf(0, none(), 0, none(), none(), false, 2)) << -3600 << false
            << "soft=0 softSince=- hard=0 hardSince=- cool=- wiped=0 unreported=2";
        QTest::newRow("a cool-down ahead")
            << vaultText(twoEntries, attemptsOf(3, -10, 4, -100, 7200, false, 2)) << 0 << true
            << "soft=3 softSince=-10 hard=4 hardSince=-100 cool=60 wiped=0 unreported=2";
        QTest::newRow("a shift") << vaultText(twoEntries, attemptsOf(3, -10, 4, -100, 30, false, 2)) << -60 << true
                                 << "soft=3 softSince=-70 hard=4 hardSince=-160 cool=-30 wiped=0 unreported=2";
    }

    void settlingWritesOnlyWhenATimeMoves()
    {
        QFETCH(QString, stored);
        QFETCH(int, shiftSeconds);
        QFETCH(bool, written);
        QFETCH(QString, settled);
        MemorySecureStore store;
        // A null string means that the key is absent, which is a different start from a stored
        // document without times.
        if (!stored.isNull())
            finish(store.write(vaultKey, stored));
        PinVault vault(store);
        const std::chrono::microseconds shift = std::chrono::seconds(shiftSeconds);
        // A failing write shows whether one was made.
        store.setFailWrites(true);
        bool failed = false;
        try {
            finish(vault.settle(t0, shift));
        } catch (const PlatformException&) {
            failed = true;
        }
        QCOMPARE(failed, written);
        // A refused write leaves the old document in place. For the row with nothing stored,
        // value() returns a null string, which equals the null in the table.
        QCOMPARE(store.values().value(vaultKey), stored);
        store.setFailWrites(false);

        // Passing the same shift again is right here, since the first attempt saved nothing. The
        // times still move once: -10 - 60 = -70 in the last row.
        const PinVaultContents contents = finish(vault.settle(t0, shift));
        QCOMPARE(attemptsText(contents.attempts), settled);
        QCOMPARE(contents.entries.size(), qsizetype(stored.isNull() ? 0 : 2));
        if (written) {
            QCOMPARE(store.values().value(vaultKey), vaultText(twoEntries, contents.attempts));
            // Settled once, the same call has nothing left to move.
            store.setFailWrites(true);
            // The shift is now part of the stored times, so the repeat passes zero; passing it
            // again would move them a second time. With writes set to fail, any attempt to write
            // would throw.
            QCOMPARE(attemptsText(finish(vault.settle(t0, 0us)).attempts), settled);
        }
    }

    void storeFailuresReachTheCallerAndTheChainGoesOn_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("failReads");
        QTest::newRow("read") << "read" << true;
        QTest::newRow("filledFrom") << "filledFrom" << true;
        QTest::newRow("settle, reading") << "settle" << true;
        QTest::newRow("settle, writing") << "settle" << false;
        QTest::newRow("recordFailure, reading") << "recordFailure" << true;
        QTest::newRow("recordFailure, writing") << "recordFailure" << false;
        QTest::newRow("recordSuccess, writing") << "recordSuccess" << false;
        QTest::newRow("markReported, writing") << "markReported" << false;
        QTest::newRow("replaceEntries, writing") << "replaceEntries" << false;
        QTest::newRow("clear") << "clear" << false;
    }

    void storeFailuresReachTheCallerAndTheChainGoesOn()
    {
        QFETCH(QString, operation);
        QFETCH(bool, failReads);
        MemorySecureStore store;
        // The cool-down 7200 s ahead gives settle something to correct. With times that need no
        // change it wouldn't write, and its writing row would see no failure.
        const QString stored = vaultText(twoEntries, attemptsOf(3, -10, 4, -100, 7200, false, 2));
        finish(store.write(vaultKey, stored));
        PinVault vault(store);
        // Each operation's own task, awaited to its end.
        const std::map<QString, std::function<void()>> operations{
            {QStringLiteral("read"), [&] { finish(vault.read()); }},
            {QStringLiteral("filledFrom"), [&] { finish(vault.filledFrom(QStringLiteral("S1"))); }},
            {QStringLiteral("settle"), [&] { finish(vault.settle(t0, 0us)); }},
            {QStringLiteral("recordFailure"), [&] { finish(vault.recordFailure(t0, 0us)); }},
            {QStringLiteral("recordSuccess"), [&] { finish(vault.recordSuccess()); }},
            {QStringLiteral("markReported"), [&] { finish(vault.markReported(1)); }},
            {QStringLiteral("replaceEntries"),
             [&] {
                 finish(vault.replaceEntries(
                     {}, [] { return true; }, QStringLiteral("S2")));
             }},
            {QStringLiteral("clear"), [&] { finish(vault.clear()); }},
        };
        if (failReads)
            store.setFailReads(true);
        else
            store.setFailWrites(true);
        bool failed = false;
        try {
            operations.at(operation)();
        } catch (const PlatformException&) {
            failed = true;
        }
        // Checked before the stored text: an operation that swallowed the error would also leave
        // the document unchanged.
        QVERIFY(failed);
        store.setFailReads(false);
        store.setFailWrites(false);
        // The stored count was 2 and the next failure makes it 3, so the operation that failed has
        // left nothing behind in the count.
        QCOMPARE(store.values().value(vaultKey), stored);
        // The next operation of any vault runs as usual.
        QCOMPARE(finish(PinVault(store).recordFailure(t0, 0us)).unreported, qint64(3));
    }

    void clearingDeletesOnlyTheVault()
    {
        MemorySecureStore store;
        finish(store.write(vaultKey, vaultText(twoEntries, PinAttempts{})));
        finish(store.write(QStringLiteral("vantorel.other"), QStringLiteral("kept")));
        PinVault vault(store);
        finish(vault.clear());
        // The second argument needs its outer parentheses, because the preprocessor would
        // otherwise split the macro's arguments at the commas inside the type and the braces.
        QCOMPARE(store.values(), (QMap<QString, QString>{{QStringLiteral("vantorel.other"), QStringLiteral("kept")}}));
        QCOMPARE(finish(vault.read()).entries.size(), qsizetype(0));
    }

    // Absent and null fields read as zero, false or no time, and so does a value that is no
    // object. A time that can't be read counts as no time, but a count or flag of the wrong type
    // makes the whole value unreadable, so damaged data can't pass for a fresh count of zero.
    void readingAttempts_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("attempts");
        const QString unreadable = QStringLiteral("unreadable");
        QTest::newRow("everything") << QByteArray(R"({"soft":2,"soft_since":"2026-12-29T09:59:50.000Z","hard":7,)"
                                                  R"("hard_since":"2026-12-29T09:58:20.000Z","cool_until":)"
                                                  R"("2026-12-29T10:01:00.000Z","wiped":true,"unreported":5})")
                                    << "soft=2 softSince=-10 hard=7 hardSince=-100 cool=60 wiped=1 unreported=5";
        QTest::newRow("empty object") << QByteArray("{}")
                                      << "soft=0 softSince=- hard=0 hardSince=- cool=- wiped=0 unreported=0";
        QTest::newRow("nulls") << QByteArray(
            R"({"soft":null,"soft_since":null,"hard":null,"wiped":null,"unreported":null})")
                               << "soft=0 softSince=- hard=0 hardSince=- cool=- wiped=0 unreported=0";
        QTest::newRow("not an object") << QByteArray("[1]")
                                       << "soft=0 softSince=- hard=0 hardSince=- cool=- wiped=0 unreported=0";
        // 12:00 at +02:00 is 10:00 UTC, which is t0 and so prints as 0. The other two fields
        // become no time without an error.
        QTest::newRow("times with an offset, and times that are no time")
            << QByteArray(R"({"soft_since":"2026-12-29T12:00:00+02:00","hard_since":"soon","cool_until":5})")
            << "soft=0 softSince=0 hard=0 hardSince=- cool=- wiped=0 unreported=0";
        QTest::newRow("a count as text") << QByteArray(R"({"hard":"7"})") << unreadable;
        QTest::newRow("a count as a decimal") << QByteArray(R"({"soft":1.5})") << unreadable;
        QTest::newRow("a flag as a number") << QByteArray(R"({"wiped":1})") << unreadable;
    }

    void readingAttempts()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, attempts);
        const Json value = decodeJson(json);
        QString read;
        try {
            const PinAttempts parsed = PinAttempts::fromJson(&value);
            read = attemptsText(parsed);
            // What is read is written back the same way.
            const Json written = decodeJson(encodeJson(parsed.toJson()));
            QCOMPARE(PinAttempts::fromJson(&written), parsed);
        } catch (const PinVaultUnreadable&) {
            read = QStringLiteral("unreadable");
        }
        QCOMPARE(read, attempts);
    }

    // Three outcomes are kept apart: an entry, a skip for one without a usable id or hash, and an
    // exception for a length or name of the wrong type. The expected text lists id, name, hash,
    // length, lock time and asset ids.
    void readingEntries_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("entry");
        const QString skipped = QStringLiteral("skipped");
        const QString unreadable = QStringLiteral("unreadable");
        QTest::newRow("everything") << QByteArray(
            R"({"website_user_id":3,"full_name":" Cy ","pin_hash":"h","pin_length":4,)"
            R"("locked_until":"2026-12-29T12:00:00+02:00","asset_ids":[1,2]})")
                                    << "3| Cy |h|4|0|1,2";
        QTest::newRow("no length reads as 6, no name as empty")
            << QByteArray(R"({"website_user_id":3,"full_name":null,"pin_hash":"h"})") << "3||h|6|-|";
        // Only the bad items go, not the whole list or the entry: from 3, "4", 5 and 1.5, the ids
        // 3 and 5 remain.
        QTest::newRow("asset ids that are no integers are dropped")
            << QByteArray(R"({"website_user_id":3,"pin_hash":"h","asset_ids":[3,"4",5,1.5]})") << "3||h|6|-|3,5";
        QTest::newRow("asset ids that are no list")
            << QByteArray(R"({"website_user_id":3,"pin_hash":"h","asset_ids":"3"})") << "3||h|6|-|";
        QTest::newRow("a lock that is no time")
            << QByteArray(R"({"website_user_id":3,"pin_hash":"h","locked_until":"soon"})") << "3||h|6|-|";
        QTest::newRow("no hash") << QByteArray(R"({"website_user_id":3})") << skipped;
        QTest::newRow("an empty hash") << QByteArray(R"({"website_user_id":3,"pin_hash":""})") << skipped;
        QTest::newRow("an id as text") << QByteArray(R"({"website_user_id":"3","pin_hash":"h"})") << skipped;
        QTest::newRow("no object") << QByteArray("7") << skipped;
        QTest::newRow("a length as text")
            << QByteArray(R"({"website_user_id":3,"pin_hash":"h","pin_length":"6"})") << unreadable;
        // The text id and the absent hash would each mean a skip, yet the wrong length type still
        // throws, so the skip must not be decided before the length is read.
        QTest::newRow("a length as text on an entry to skip")
            << QByteArray(R"({"website_user_id":"3","pin_length":"6"})") << unreadable;
        QTest::newRow("a name that is no text")
            << QByteArray(R"({"website_user_id":3,"pin_hash":"h","full_name":5})") << unreadable;
    }

    void readingEntries()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, entry);
        QString read;
        try {
            const std::optional<PinEntry> parsed = PinEntry::fromJson(decodeJson(json));
            if (!parsed) {
                read = QStringLiteral("skipped");
            } else {
                QStringList assets;
                for (const qint64 id : parsed->assetIds)
                    assets.append(QString::number(id));
                read = QStringLiteral("%1|%2|%3|%4|%5|%6")
                           .arg(parsed->websiteUserId)
                           .arg(parsed->fullName, parsed->pinHash)
                           .arg(parsed->pinLength)
                           .arg(offsetText(parsed->lockedUntil), assets.join(QLatin1Char(',')));
                // Writing the entry and reading it again must give an equal one, which also covers
                // the defaults, such as a length of 6 that the first JSON didn't have.
                const std::optional<PinEntry> again = PinEntry::fromJson(decodeJson(encodeJson(parsed->toJson())));
                QCOMPARE(again, parsed);
            }
        } catch (const PinVaultUnreadable&) {
            read = QStringLiteral("unreadable");
        }
        QCOMPARE(read, entry);
    }
};

} // namespace pin_vault_testing

// The test class is defined in this source file, so code elsewhere gets it as a plain QObject. The
// caller owns it, and QObject's virtual destructor makes deleting it through that type correct.
std::unique_ptr<QObject> makePinVaultTest()
{
    return std::make_unique<pin_vault_testing::TestPinVault>();
}

} // namespace vantorel

#include "test_pin_vault.moc"
