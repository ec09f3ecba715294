/*
 * Tests the kiosk's operator session on a fake clock with separate wall and stopwatch times. Short
 * word scripts sign operators in, move the clocks and check who is signed in, while a listener
 * counts notifications and records when sign-outs happen. The session counts as idle after 300 s
 * by either clock, and a kept PIN pass lasts no longer than its owner's sign-in. Moving to another
 * asset signs the operator out, and the generation number rises with each sign-in and sign-out. A
 * last test covers the process-wide kiosk mode flag.
 */
#include "kiosk_tests.h"

#include "kiosk/kiosk_mode.h"
#include "kiosk/kiosk_session.h"
#include "support/core/fake_clock.h"

#include <QSignalSpy>
#include <QTest>

namespace vantorel {

namespace kiosk_session_testing {

// These ids are operator ids. The 7 and 8 in the moveTo tests are asset ids and have nothing to do
// with them.
const KioskOperator ada{7, QStringLiteral("Ada")};
const KioskOperator ben{8, QStringLiteral("Ben")};

/// Drives a session by a short script, one step a word:
///   "+N" advances both clocks N ms, "wall+N" / "wall-N" moves the wall clock alone,
///   "inA" / "inB" sign Ada or Ben in, "keepA" / "keepB" keep the pass "pass-A" / "pass-B" for them,
///   "touch", "check", "lock", and the checks "in" / "out" (the idle-checked read) and
///   "next=N" (ms until the running timer fires).
/// Records the stopwatch time of every notification that left nobody signed in.
struct SessionScript
{
    // The clock is declared before the session because the session is built on it and must be
    // destroyed first.
    FakeClock clock;
    KioskSession session{clock};
    QList<qint64> signOutsAt;
    int notifications = 0;

    // The listener uses operatorSignedIn, not the idle-checked read, so it records the session's
    // actual state at the moment of the notification. The stopwatch gives the time, so moving the
    // wall clock does not change the recorded values.
    SessionScript()
    {
        QObject::connect(&session, &KioskSession::changed, &session, [this] {
            ++notifications;
            if (!session.operatorSignedIn())
                signOutsAt.append(clock.monotonicMs());
        });
    }

    // A failed check returns from run alone, not from the test that called it, so a caller that
    // goes on to compare results has to look at currentTestFailed first.
    void run(const QStringList& steps)
    {
        for (const QString& step : steps) {
            if (step.startsWith(QLatin1String("wall"))) {
                // The sign is part of the number: "wall-3600000" gives -3600000. The stopwatch
                // does not move, so this step alone makes no timer due.
                clock.setNowMs(clock.nowMs() + step.mid(4).toLongLong());
            } else if (step.startsWith(QLatin1Char('+'))) {
                // Timers that fall due on the way fire inside this call, so a sign-out by timer is
                // already recorded when the next step runs.
                clock.advance(std::chrono::milliseconds(step.mid(1).toLongLong()));
            } else if (step == QLatin1String("inA") || step == QLatin1String("inB")) {
                session.signIn(step.endsWith(QLatin1Char('A')) ? ada : ben);
            } else if (step == QLatin1String("keepA") || step == QLatin1String("keepB")) {
                const bool forAda = step.endsWith(QLatin1Char('A'));
                session.keepPinPass(forAda ? ada : ben, forAda ? QStringLiteral("pass-A") : QStringLiteral("pass-B"));
            } else if (step == QLatin1String("touch")) {
                session.touch();
            } else if (step == QLatin1String("check")) {
                session.checkIdle();
            } else if (step == QLatin1String("lock")) {
                session.lock();
            } else if (step == QLatin1String("in")) {
                QVERIFY2(session.signedInOperator().has_value(), qPrintable(step));
            } else if (step == QLatin1String("out")) {
                QVERIFY2(!session.signedInOperator().has_value(), qPrintable(step));
            } else if (step.startsWith(QLatin1String("next="))) {
                // The exact remaining time shows whether the timer was rescheduled or left alone
                // by the step before.
                QCOMPARE(clock.msUntilNextTimer(), step.mid(5).toLongLong());
            } else {
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
            }
            // Input never adds a timer: at most one runs at any time.
            QVERIFY(clock.activeTimerCount() <= 1);
        }
    }
};

class TestKioskSession : public QObject
{
    Q_OBJECT

private slots:
    // Time, touches and checks have nothing to act on without an operator: no timer starts,
    // nothing is notified and the generation stays 0.
    void aSessionNobodySignedIntoIgnoresActivity()
    {
        SessionScript script;
        script.run({QStringLiteral("touch"), QStringLiteral("check"), QStringLiteral("+600000"),
                    QStringLiteral("wall+7200000"), QStringLiteral("touch"), QStringLiteral("check"),
                    QStringLiteral("out")});
        QCOMPARE(script.notifications, 0);
        QCOMPARE(script.session.generation(), quint64(0));
        QCOMPARE(script.clock.activeTimerCount(), 0);
    }

    void idleSignOut_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<qint64>>("signOutsAt");
        const QString in = QStringLiteral("in");
        const QString out = QStringLiteral("out");
        // The sign-in is at 1000, so 300999 is still in and 301000 is out. The further 600 s must
        // not add a second sign-out.
        QTest::newRow("no input: out from 300 s on, by the timer") << QStringList{
            QStringLiteral("+1000"),  QStringLiteral("inA"), QStringLiteral("+299999"), in, QStringLiteral("+1"), out,
            QStringLiteral("+600000")} << QList<qint64>{301000};
        // A touch only notes the time and leaves the timer due at 300000. When it fires there, 100
        // s have passed since the touch, so it is set again for the remaining 200 s and signs out
        // at 500000.
        QTest::newRow("input at 200 s: the first timer reschedules, out at 500 s")
            << QStringList{QStringLiteral("inA"),
                           QStringLiteral("+200000"),
                           QStringLiteral("touch"),
                           QStringLiteral("next=100000"),
                           QStringLiteral("+100000"),
                           in,
                           QStringLiteral("next=200000"),
                           QStringLiteral("+199999"),
                           in,
                           QStringLiteral("+1"),
                           out}
            << QList<qint64>{500000};
        // By the wall clock 3610 s have passed, by the stopwatch only 10. The larger one decides,
        // and a touch that comes too late signs out instead of renewing the session.
        QTest::newRow("wall clock an hour ahead, then a touch")
            << QStringList{QStringLiteral("inA"), QStringLiteral("+10000"), QStringLiteral("wall+3600000"), out,
                           QStringLiteral("touch")}
            << QList<qint64>{10000};
        // The same jump, but here the explicit idle check performs the sign-out, again at
        // stopwatch time 10000.
        QTest::newRow("wall clock an hour ahead, then back in front")
            << QStringList{QStringLiteral("inA"), QStringLiteral("+10000"), QStringLiteral("wall+3600000"), out,
                           QStringLiteral("check")}
            << QList<qint64>{10000};
        // The idle-checked read already answers "out" after the jump, yet it does not sign out by
        // itself. With no touch or check, the notification comes from the timer at 10000 + 289999
        // + 1 = 300000.
        QTest::newRow("wall clock an hour ahead, then the timer")
            << QStringList{QStringLiteral("inA"),     QStringLiteral("+10000"), QStringLiteral("wall+3600000"), out,
                           QStringLiteral("+289999"), QStringLiteral("+1")}
            << QList<qint64>{300000};
        // By the wall clock the last input now lies in the future. Idle time still grows on the
        // stopwatch, so the change neither lengthens nor shortens the 300 s.
        QTest::newRow("wall clock an hour back: the stopwatch still counts")
            << QStringList{QStringLiteral("inA"),          QStringLiteral("+10000"),
                           QStringLiteral("wall-3600000"), QStringLiteral("check"),
                           QStringLiteral("+289999"),      in,
                           QStringLiteral("+1"),           out}
            << QList<qint64>{300000};
        // The touch at 10000 starts a new period on both clocks, so the sign-out moves to 310000.
        QTest::newRow("wall clock an hour back, then input")
            << QStringList{QStringLiteral("inA"),          QStringLiteral("+10000"),
                           QStringLiteral("wall-3600000"), QStringLiteral("touch"),
                           QStringLiteral("+299999"),      in,
                           QStringLiteral("+1"),           out}
            << QList<qint64>{310000};
        // With 299999 ms idle the touch still renews the session. No sign-out is expected, so the
        // timer may still be running at the end.
        QTest::newRow("idle just short of 300 s by the wall clock stays in")
            << QStringList{QStringLiteral("inA"),   QStringLiteral("wall+299999"),
                           QStringLiteral("check"), in,
                           QStringLiteral("touch"), in}
            << QList<qint64>{};
        // The limit itself counts as idle. The stopwatch has not moved since the sign-in, so the
        // sign-out is recorded at 0.
        QTest::newRow("a touch at exactly 300 s signs out")
            << QStringList{QStringLiteral("inA"), QStringLiteral("wall+300000"), out, QStringLiteral("touch")}
            << QList<qint64>{0};
        // The long wait afterwards shows that the lock also stopped the timer: a late firing would
        // add a second entry.
        QTest::newRow("a lock signs out at once") << QStringList{QStringLiteral("inA"), QStringLiteral("+5000"),
                                                                 QStringLiteral("lock"), out, QStringLiteral("+600000")}
                                                  << QList<qint64>{5000};
        // Ben replaces Ada at 250000 without a sign-out in between, and his own period ends at
        // 550000. Had Ada's timer decided, he would be out at 300000.
        QTest::newRow("signed in again: the new sign-in has its own 300 s") << QStringList{QStringLiteral("inA"),
                                                                                           QStringLiteral("+250000"),
                                                                                           QStringLiteral("inB"),
                                                                                           QStringLiteral("+299999"),
                                                                                           in,
                                                                                           QStringLiteral("+1"),
                                                                                           out}
                                                                            << QList<qint64>{550000};
    }

    void idleSignOut()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<qint64>, signOutsAt);
        SessionScript script;
        script.run(steps);
        // The script stopped at its failed step, so the totals below would only add misleading
        // failures.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(script.signOutsAt, signOutsAt);
        // Each sign-in and each sign-out raises the generation and notifies once. Ada followed by
        // Ben and one idle sign-out makes 2 + 1 = 3 of both.
        const qint64 signIns = steps.count(QStringLiteral("inA")) + steps.count(QStringLiteral("inB"));
        QCOMPARE(script.session.generation(), quint64(signIns + signOutsAt.size()));
        QCOMPARE(script.notifications, int(signIns + signOutsAt.size()));
        if (!signOutsAt.isEmpty())
            QCOMPARE(script.clock.activeTimerCount(), 0);
    }

    // A pass is handed out only while its owner is signed in and not idle. Each row ends by asking
    // for both operators, so a pass that reaches the wrong one fails too.
    void pinPass_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<std::optional<QString>>("forAda");
        QTest::addColumn<std::optional<QString>>("forBen");
        const std::optional<QString> none;
        const std::optional<QString> passA = QStringLiteral("pass-A");
        QTest::newRow("kept, then its owner signs in")
            << QStringList{QStringLiteral("keepA"), QStringLiteral("inA")} << passA << none;
        QTest::newRow("kept for the operator signed in")
            << QStringList{QStringLiteral("inA"), QStringLiteral("keepA")} << passA << none;
        QTest::newRow("owner signed in twice")
            << QStringList{QStringLiteral("keepA"), QStringLiteral("inA"), QStringLiteral("inA")} << passA << none;
        QTest::newRow("kept, nobody signed in") << QStringList{QStringLiteral("keepA")} << none << none;
        QTest::newRow("another operator signs in")
            << QStringList{QStringLiteral("keepA"), QStringLiteral("inA"), QStringLiteral("inB")} << none << none;
        // Ben's sign-in throws Ada's pass away rather than hiding it, so her later sign-in does
        // not bring it back.
        QTest::newRow("dropped by another's sign-in for good")
            << QStringList{QStringLiteral("keepA"), QStringLiteral("inB"), QStringLiteral("inA")} << none << none;
        QTest::newRow("kept for another than the one signed in")
            << QStringList{QStringLiteral("inB"), QStringLiteral("keepA")} << none << none;
        // No timer has fired here, so the operator is not signed out yet. Asking for the pass has
        // to look at the idle time itself.
        QTest::newRow("idle 300 s by the wall clock, before any timer")
            << QStringList{QStringLiteral("keepA"), QStringLiteral("inA"), QStringLiteral("wall+300000")} << none
            << none;
        QTest::newRow("idle 299.999 s") << QStringList{QStringLiteral("keepA"), QStringLiteral("inA"),
                                                       QStringLiteral("+299999")}
                                        << passA << none;
        // The timer signs Ada out at 300000 and the pass goes with her, so signing in again starts
        // without one.
        QTest::newRow("gone with the idle sign-out") << QStringList{QStringLiteral("keepA"), QStringLiteral("inA"),
                                                                    QStringLiteral("+300000"), QStringLiteral("inA")}
                                                     << none << none;
        QTest::newRow("locked") << QStringList{QStringLiteral("keepA"), QStringLiteral("inA"), QStringLiteral("lock"),
                                               QStringLiteral("inA")}
                                << none << none;
        // A lock drops the kept pass even though there is no sign-in to end.
        QTest::newRow("locked with nobody signed in")
            << QStringList{QStringLiteral("keepA"), QStringLiteral("lock"), QStringLiteral("inA")} << none << none;
        // Keeping Ben's pass after Ada's leaves his usable, and his sign-in means hers is not
        // given out.
        QTest::newRow("the other operator's own pass")
            << QStringList{QStringLiteral("keepA"), QStringLiteral("keepB"), QStringLiteral("inB")} << none
            << std::optional<QString>(QStringLiteral("pass-B"));
    }

    void pinPass()
    {
        QFETCH(QStringList, steps);
        QFETCH(std::optional<QString>, forAda);
        QFETCH(std::optional<QString>, forBen);
        SessionScript script;
        script.run(steps);
        QCOMPARE(script.session.pinPassFor(ada), forAda);
        QCOMPARE(script.session.pinPassFor(ben), forBen);
    }

    // A kept pass is not visible session state, so neither keeping one nor dropping it with a lock
    // raises the generation or wakes the listeners.
    void keepingAPassOrLockingNobodyDoesNotNotify()
    {
        SessionScript script;
        script.run({QStringLiteral("keepA"), QStringLiteral("lock"), QStringLiteral("keepB")});
        QCOMPARE(script.notifications, 0);
        QCOMPARE(script.session.generation(), quint64(0));
    }

    void moveTo_data()
    {
        // -1 stands for no asset.
        QTest::addColumn<QList<int>>("moves");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QList<int>>("notifications");
        QTest::addColumn<QList<bool>>("signedIn");
        // The first move only binds the asset and keeps the operator. Going from 7 to 8 signs out
        // with a single notification. The move from 8 to none answers true although nobody is
        // signed in any more, so the answer tells of a change of asset, not of a sign-out.
        QTest::newRow("7, 7, 8, none, none")
            << QList<int>{7, 7, 8, -1, -1} << QList<bool>{false, false, true, true, false} << QList<int>{1, 0, 1, 1, 0}
            << QList<bool>{true, true, false, false, false};
        // Being bound to no asset is a binding of its own: the later move to 7 counts as a change
        // and signs out.
        QTest::newRow("bound to none first") << QList<int>{-1, -1, 7, 7} << QList<bool>{false, false, true, false}
                                             << QList<int>{1, 0, 1, 0} << QList<bool>{true, true, false, false};
    }

    void moveTo()
    {
        QFETCH(QList<int>, moves);
        QFETCH(QList<bool>, answers);
        QFETCH(QList<int>, notifications);
        QFETCH(QList<bool>, signedIn);
        SessionScript script;
        script.run({QStringLiteral("inA"), QStringLiteral("keepA")});
        // A session that was never bound differs from one bound to none. Without that difference
        // the first move could not keep the operator signed in.
        QVERIFY(!script.session.hasBoundAsset());
        for (qsizetype i = 0; i < moves.size(); ++i) {
            const std::optional<qint64> asset = moves[i] < 0 ? std::nullopt : std::optional<qint64>(moves[i]);
            const int before = script.notifications;
            const quint64 generation = script.session.generation();
            QCOMPARE(script.session.moveTo(asset), answers[i]);
            QCOMPARE(script.notifications - before, notifications[i]);
            QVERIFY(script.session.hasBoundAsset());
            QCOMPARE(script.session.boundAssetId(), asset);
            QCOMPARE(script.session.operatorSignedIn(), signedIn[i]);
            // The pass goes with the operator, and the generation rises once for the sign-out.
            QCOMPARE(script.session.pinPassFor(ada).has_value(), signedIn[i]);
            // The script signed Ada in before the loop, so the first move starts from a signed-in
            // state. Later moves take theirs from the row before.
            const bool signedOutHere = (i == 0 || signedIn[i - 1]) && !signedIn[i];
            QCOMPARE(script.session.generation(), generation + (signedOutHere ? 1 : 0));
            if (!signedIn[i])
                QCOMPARE(script.clock.activeTimerCount(), 0);
        }
        // A sign-in after the move keeps none of the old pass.
        script.run({QStringLiteral("inA")});
        // Both rows contain a sign-out, so the pass must be missing here even though its owner is
        // back.
        QCOMPARE(script.session.pinPassFor(ada).has_value(), !signedIn.contains(false));
    }

    void disposingStopsTheTimerAndTheListeners()
    {
        SessionScript script;
        script.run({QStringLiteral("inA")});
        const int before = script.notifications;
        script.session.dispose();
        QCOMPARE(script.clock.activeTimerCount(), 0);
        // The steps that would normally sign out and in run after dispose, and none of them may
        // reach the listener.
        script.run({QStringLiteral("+600000"), QStringLiteral("lock"), QStringLiteral("inB")});
        QCOMPARE(script.notifications, before);
    }

    void kioskModeNotifiesOnChangeOnly()
    {
        KioskMode& mode = KioskMode::instance();
        // The flag is shared by the whole process. Setting it to false before the spy exists gives
        // a known start, and the test ends on false again.
        KioskMode::setActive(false);
        QSignalSpy spy(&mode, &KioskMode::activeChanged);
        KioskMode::setActive(true);
        KioskMode::setActive(true);
        QVERIFY(mode.active());
        QVERIFY(KioskMode::isActive());
        KioskMode::setActive(false);
        // Three calls follow the spy, but the repeated true changes nothing, so two signals
        // remain: true, then false.
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toBool(), true);
        QCOMPARE(spy.at(1).at(0).toBool(), false);
        QVERIFY(!mode.active());
    }
};

} // namespace kiosk_session_testing

// The test class sits in its own namespace, so the runner reaches it through this factory as a
// plain QObject.
std::unique_ptr<QObject> makeKioskSessionTest()
{
    return std::make_unique<kiosk_session_testing::TestKioskSession>();
}

} // namespace vantorel

#include "test_kiosk_session.moc"
