#include "kiosk_tests.h"

#include "auth/test_support.h"
#include "core/one_shot.h"
#include "kiosk/pin_sign_in.h"
#include "kiosk/pin_sign_in_panel.h"
#include "kiosk/pin_vault.h"
#include "platform/memory_secure_store.h"
#include "kiosk_views/scripted_pin_check.h"
#include "support/core/fake_clock.h"

#include <QCoreApplication>
#include <QTest>

#include <algorithm>
#include <stdexcept>

namespace vantorel {

namespace {

// Presses the keys back to back with no event pass in between, so any answer to a check started on
// the way is seen only as far as it arrives without events. The string must hold digits only,
// since digitValue gives -1 for anything else.
void typePanelPin(PinSignInPanel& panel, const QString& digits)
{
    for (QChar digit : digits)
        panel.press(digit.digitValue());
}

// The second pass gives a turn to work that was queued during the first. Nothing here waits for
// time to pass, so it suits the scripted check; the test with the device's own check polls with
// qWaitFor instead.
void settlePanelEvents()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot ending in _data first to fill the rows
// of the test it is named after. Each run builds its own clock, check and panel, so no state
// carries over from one row to the next.
class TestPinSignInPanel : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        // Has to stay above check: members are initialised in the order they are declared, and the
        // check is built from this clock.
        FakeClock clock;
        // Shared with the panel through the configuration, so a test can change the script or read
        // the recorded PINs while the panel is using the same object.
        std::shared_ptr<testing::ScriptedPinCheck> check = std::make_shared<testing::ScriptedPinCheck>(clock);
        QList<KioskOperator> signedIn;

        // Without an entry the panel identifies the person from the PIN; with one it verifies that
        // person. No lock screen or signal test is set here, so a test that needs them adds them
        // to the result.
        PinSignInConfig config(std::optional<PinEntry> entry = std::nullopt)
        {
            PinSignInConfig made;
            made.asset.id = 7;
            made.asset.reference = QStringLiteral("EX-07");
            made.asset.name = QStringLiteral("Excavator");
            made.identifier = check;
            made.entry = std::move(entry);
            // Captures the fixture by pointer, so the fixture must outlive the panel. Declaring
            // the fixture before the panel in a test ensures that, as locals are destroyed in
            // reverse order.
            made.onSignIn = [this](const KioskOperator& person) { signedIn.append(person); };
            return made;
        }
        // Operators, lockout and load failures have to be scripted before this call, because the
        // first load is over when it returns.
        std::unique_ptr<PinSignInPanel> shown(std::optional<PinEntry> entry = std::nullopt)
        {
            auto panel = std::make_unique<PinSignInPanel>(clock, config(std::move(entry)));
            panel->show();
            settlePanelEvents();
            return panel;
        }
    };

private slots:
    void theKeypadFollowsThePinLengths_data()
    {
        QTest::addColumn<QList<int>>("lengths");
        QTest::addColumn<bool>("unlisted");
        // 0 means no entry, so the panel identifies; -1 means an entry whose PIN length is 0; a
        // positive number is the entry's own PIN length.
        QTest::addColumn<int>("entryLength");
        QTest::addColumn<int>("stage");
        QTest::addColumn<int>("circles");
        QTest::addColumn<bool>("variable");
        QTest::addColumn<QString>("afterTwo");

        // Differing lengths give circles for the longest one, here 6, and make the length
        // variable: a fourth digit might end one operator's PIN or be the middle of another's, so
        // the operator has to tap Sign in.
        QTest::newRow("4- and 6-digit operators") << QList<int>{4, 6, 6} << false << 0 << int(PinSignInPanel::Stage::pin)
                                                 << 6 << true << "2 digits entered";
        QTest::newRow("only 6-digit operators") << QList<int>{6, 6} << false << 0 << int(PinSignInPanel::Stage::pin) << 6
                                               << false << "2 of 6 digits entered";
        QTest::newRow("only 4-digit operators") << QList<int>{4} << false << 0 << int(PinSignInPanel::Stage::pin) << 4
                                               << false << "2 of 4 digits entered";
        // Only the 4 is left once the 0 is dropped, so the keypad has a fixed length of four
        // rather than a variable one.
        QTest::newRow("a length of 0 does not count") << QList<int>{0, 4} << false << 0
                                                     << int(PinSignInPanel::Stage::pin) << 4 << false
                                                     << "2 of 4 digits entered";
        // With no list there is no length to go by, and the keypad falls back to six circles of
        // fixed length.
        QTest::newRow("nobody listed, the platform checks") << QList<int>{} << true << 0
                                                           << int(PinSignInPanel::Stage::pin) << 6 << false
                                                           << "2 of 6 digits entered";
        // The circle count and the text after two digits are not compared for this row, because
        // the test returns once it has seen the nobody stage.
        QTest::newRow("nobody listed, on the device") << QList<int>{} << false << 0 << int(PinSignInPanel::Stage::nobody)
                                                     << 6 << false << "";
        // The listed 4-digit operator has no say here: the entry being verified has no length of
        // its own, so the fallback of six applies.
        QTest::newRow("verifying an operator without a length")
            << QList<int>{4} << false << -1 << int(PinSignInPanel::Stage::pin) << 6 << false << "2 of 6 digits entered";
        // The entry's own length wins over the list, so four circles appear although the listed
        // operators have six digits.
        QTest::newRow("verifying a 4-digit operator among 6-digit ones")
            << QList<int>{6, 6} << false << 4 << int(PinSignInPanel::Stage::pin) << 4 << false << "2 of 4 digits entered";
    }

    void theKeypadFollowsThePinLengths()
    {
        QFETCH(QList<int>, lengths);
        QFETCH(bool, unlisted);
        QFETCH(int, entryLength);
        QFETCH(int, stage);
        QFETCH(int, circles);
        QFETCH(bool, variable);
        QFETCH(QString, afterTwo);
        Fixture f;
        for (int i = 0; i < lengths.size(); ++i)
            f.check->operators.append(testing::scriptedPinEntry(i + 1, lengths[i]));
        f.check->unlisted = unlisted;
        std::optional<PinEntry> entry;
        // The clamp turns -1 into a length of 0 while still creating an entry, which sets that row
        // apart from those without one. The blanks around the name must be gone from operatorName
        // below.
        if (entryLength != 0)
            entry = testing::scriptedPinEntry(40, std::max(entryLength, 0), QStringLiteral("  Dana Reyes "));
        auto panel = f.shown(entry);

        QCOMPARE(int(panel->stage()), stage);
        if (panel->stage() == PinSignInPanel::Stage::nobody) {
            QCOMPARE(panel->signalText(), QStringLiteral("Without signal there is no other way to sign in on this screen."));
            QVERIFY(!panel->lockScreenOffered());
            return;
        }
        QCOMPARE(panel->circleCount(), circles);
        QCOMPARE(panel->variableLength(), variable);
        QCOMPARE(panel->operatorName(), entry ? QStringLiteral("Dana Reyes") : QString());
        QCOMPARE(panel->instruction(), variable ? QStringLiteral("Enter your PIN, then tap Sign in.")
                                                : QStringLiteral("Enter your %1-digit PIN to start a pre-start.").arg(circles));
        typePanelPin(*panel, QStringLiteral("12"));
        QCOMPARE(panel->digitsDescription(), afterTwo);
        // Two digits are already enough to submit on a variable keypad, whereas a fixed one still
        // waits for its last digit.
        QCOMPARE(panel->canSubmit(), variable);

        // Together with the first two this makes seven digits, one more than the longest keypad
        // takes. With four circles the check gets 1234, with six it gets 123456.
        typePanelPin(*panel, QStringLiteral("34567"));
        settlePanelEvents();
        // This is a copy from before any submit, so the variable branch reads the check's list
        // afresh after tapping Sign in. PINs for a given entry are recorded in verified, the
        // others in identified.
        const QStringList checked = entry ? f.check->verified : f.check->identified;
        if (variable) {
            // The seventh digit is ignored and nothing is checked before Sign in.
            QCOMPARE(panel->digits(), QStringLiteral("123456"));
            QVERIFY(checked.isEmpty());
            panel->submit();
            settlePanelEvents();
            QCOMPARE(entry ? f.check->verified : f.check->identified, QStringList{QStringLiteral("123456")});
        } else {
            // The check starts on the last digit; the keys after it land on the answered keypad.
            QCOMPARE(checked.value(0), QStringLiteral("1234567").left(circles));
        }
    }

    // The scripted check decides when the cool-down starts; the panel only has to show it, ignore
    // keys while it lasts and reopen at the given time.
    void wrongPinsCoolTheKeypadDownForAMinute()
    {
        Fixture f;
        f.check->operators = {testing::scriptedPinEntry(1, 4)};
        int wrong = 0;
        // The first four calls refuse the PIN and the fifth names an end time 60 seconds ahead.
        // The clock stands still during the loop, so that end is exactly one minute after the last
        // wrong PIN.
        f.check->answer = [&](const QString&) {
            ++wrong;
            if (wrong < 5)
                return PinOutcome::pinNotRecognised();
            return PinOutcome::pinTooManyRecently(f.clock.now().addSecs(60));
        };
        auto panel = f.shown();
        for (int i = 0; i < 4; ++i) {
            typePanelPin(*panel, QStringLiteral("1111"));
            settlePanelEvents();
            QCOMPARE(panel->statusMessage(), PinSignInPanel::notRecognisedSentence);
            QVERIFY(panel->keypadOpen());
        }
        typePanelPin(*panel, QStringLiteral("1111"));
        settlePanelEvents();
        QCOMPARE(panel->statusMessage(), PinSignInPanel::coolDownSentence);
        QVERIFY(!panel->keypadOpen());
        QCOMPARE(panel->digitCount(), 0);

        // One second before the end the keypad is still closed, and a pressed key is dropped
        // rather than kept for later.
        f.clock.advance(std::chrono::seconds(59));
        panel->press(2);
        QCOMPARE(panel->digitCount(), 0);
        QVERIFY(!panel->keypadOpen());
        // No event pass follows, so the open keypad and the removed sentence must both show as
        // soon as the clock has moved.
        f.clock.advance(std::chrono::seconds(1));
        QVERIFY(panel->keypadOpen());
        QVERIFY(!panel->hasStatusMessage());
        panel->press(2);
        QCOMPARE(panel->digitCount(), 1);
        // Five checks for five complete PINs: neither the key pressed during the cool-down nor the
        // single digit after it started another.
        QCOMPARE(f.check->identified.size(), 5);
    }

    // The same five wrong PINs against the device's own check and vault, whose counters cool the
    // keypad down on the fifth.
    void fiveWrongPinsOnTheDeviceCoolTheKeypadDown()
    {
        // The clock, the store and the list of sign-ins are declared before the panel that depends
        // on them, so they are destroyed after it.
        FakeClock clock;
        MemorySecureStore store;
        PinEntry person = testing::scriptedPinEntry(1, 4);
        person.pinHash = QStringLiteral("hash-of-2468");
        PinVault vault(store);
        // The entry has to be in the store before the panel is shown, since the check below reads
        // the same store and would otherwise find nobody to list.
        QVERIFY(testing::finish(vault.replaceEntries({person}, [] { return true; }, QStringLiteral("snapshot-1"))));
        // Replaces real hashing with a plain comparison: 2468 matches the stored hash-of-2468,
        // while 1111 gives hash-of-1111 and is refused.
        auto check = std::make_shared<PinSignIn>(store, clock, [](QString hash, QString pin) -> QCoro::Task<bool> {
            co_return hash == QStringLiteral("hash-of-") + pin;
        });
        QList<KioskOperator> signedIn;
        PinSignInConfig config;
        config.asset.id = 7;
        config.identifier = check;
        config.onSignIn = [&signedIn](const KioskOperator& who) { signedIn.append(who); };
        PinSignInPanel panel(clock, config);
        panel.show();
        // Waits for a condition instead of a fixed number of event passes, because this load goes
        // through coroutines and the store.
        QVERIFY(QTest::qWaitFor([&] { return panel.stage() == PinSignInPanel::Stage::pin; }));
        for (int attempt = 1; attempt <= 5; ++attempt) {
            typePanelPin(panel, QStringLiteral("1111"));
            // The next PIN must not be typed while a check is running, as the keypad ignores keys
            // while it is busy and the attempt would not count.
            QVERIFY(QTest::qWaitFor([&] { return !panel.busy(); }));
            QCOMPARE(panel.statusMessage(), attempt < 5 ? PinSignInPanel::notRecognisedSentence
                                                        : PinSignInPanel::coolDownSentence);
        }
        QVERIFY(!panel.keypadOpen());
        clock.advance(std::chrono::seconds(59));
        QVERIFY(!panel.keypadOpen());
        clock.advance(std::chrono::seconds(1));
        QVERIFY(panel.keypadOpen());
        QVERIFY(!panel.hasStatusMessage());
        // The right PIN after the cool-down shows that the check itself accepts PINs again, not
        // merely that the keys look open.
        typePanelPin(panel, QStringLiteral("2468"));
        QVERIFY(QTest::qWaitFor([&] { return !signedIn.isEmpty(); }));
        QCOMPARE(signedIn, (QList<KioskOperator>{KioskOperator{1, QStringLiteral("Person 1")}}));
    }

    // The end of a cool-down removes only its own sentence.
    void aCoolDownFoundAtLoadClosesTheKeys_data()
    {
        QTest::addColumn<bool>("listChanged");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("afterwards");
        QTest::newRow("a first load") << false << PinSignInPanel::coolDownSentence << QString();
        QTest::newRow("a reload with its own message")
            << true << PinSignInPanel::listChangedSentence << PinSignInPanel::listChangedSentence;
    }

    // The keypad can meet a cool-down in two ways: on the first load, where it shows the cool-down
    // sentence, or on the reload after a changed list, where that message keeps its place. Both
    // close the keys for 30 seconds, but only the first message disappears at the end.
    void aCoolDownFoundAtLoadClosesTheKeys()
    {
        QFETCH(bool, listChanged);
        QFETCH(QString, shown);
        QFETCH(QString, afterwards);
        Fixture f;
        f.check->operators = {testing::scriptedPinEntry(1, 4)};
        if (!listChanged)
            f.check->lockoutAnswer = PinLockout::pinCoolingDown(f.clock.now().addSecs(30));
        // Used only by the reload row, as the other types no PIN. The lockout is set before the
        // answer is returned, so the reload that pinEntryGone causes already finds it.
        f.check->answer = [&](const QString&) {
            f.check->lockoutAnswer = PinLockout::pinCoolingDown(f.clock.now().addSecs(30));
            return PinOutcome::pinEntryGone();
        };
        auto panel = f.shown();
        if (listChanged) {
            typePanelPin(*panel, QStringLiteral("1234"));
            settlePanelEvents();
        }
        QCOMPARE(panel->statusMessage(), shown);
        QVERIFY(!panel->keypadOpen());
        f.clock.advance(std::chrono::seconds(30));
        QVERIFY(panel->keypadOpen());
        QCOMPARE(panel->statusMessage(), afterwards);
    }

    // An end time five seconds in the past must not close the keys or leave a sentence behind. The
    // clock is moved by zero, so opening cannot depend on time passing.
    void aCoolDownAlreadyOverOpensAtOnce()
    {
        Fixture f;
        f.check->operators = {testing::scriptedPinEntry(1, 4)};
        f.check->lockoutAnswer = PinLockout::pinCoolingDown(f.clock.now().addSecs(-5));
        auto panel = f.shown();
        f.clock.advance(std::chrono::milliseconds(0));
        QVERIFY(panel->keypadOpen());
        QVERIFY(!panel->hasStatusMessage());
    }

    // Without the list nothing says who may sign in: the keypad says the check failed instead
    // of loading for ever, and the next PIN asks the check again.
    void aListThatCannotBeReadLeavesTheKeypadUsable()
    {
        Fixture f;
        f.check->throwOnLoad = true;
        auto panel = f.shown();
        QCOMPARE(panel->stage(), PinSignInPanel::Stage::pin);
        QCOMPARE(panel->statusMessage(), PinSignInPanel::connectionSentence);
        QVERIFY(panel->keypadOpen());
        // No lengths could be read, so the keypad uses its six-circle fallback and six digits
        // start a check.
        QCOMPARE(panel->circleCount(), 6);
        typePanelPin(*panel, QStringLiteral("123456"));
        settlePanelEvents();
        QCOMPARE(f.check->identified, QStringList{QStringLiteral("123456")});
        // The failed load's message gives way to the answer for this PIN. No answer was scripted,
        // so the check's default refusal is what shows.
        QCOMPARE(panel->statusMessage(), PinSignInPanel::notRecognisedSentence);
    }

    // Unlike a cool-down, a stopped screen moves to a stage of its own, with a title and advice in
    // place of a status message. The advice is compared only at both ends, which leaves the words
    // between them open.
    void aStoppedScreenShowsWhy()
    {
        Fixture f;
        f.check->operators = {testing::scriptedPinEntry(1, 4)};
        f.check->lockoutAnswer = PinLockout::pinStopped();
        auto panel = f.shown();
        QCOMPARE(panel->stage(), PinSignInPanel::Stage::stopped);
        QCOMPARE(panel->stoppedTitle(),
                 QStringLiteral("Too many wrong PINs. This screen has stopped taking PINs. Ask your supervisor."));
        QVERIFY(panel->stoppedAdvice().startsWith(QStringLiteral("It takes PINs again once it has synced with ")));
        QVERIFY(panel->stoppedAdvice().endsWith(
            QStringLiteral(" and an hour has passed since the first of those wrong PINs.")));
    }

    void eachAnswerIsASentenceOrAView_data()
    {
        // Picks the scripted outcome: 3 makes the check throw, 1, 2, 4 and 5 have their own case
        // in the switch, and 0 falls through to the default refusal.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("stage");
        const int pin = int(PinSignInPanel::Stage::pin);
        QTest::newRow("not recognised") << 0 << PinSignInPanel::notRecognisedSentence << pin;
        QTest::newRow("unavailable with the platform's sentence") << 1 << "The server is being updated." << pin;
        QTest::newRow("unavailable without a sentence") << 2 << PinSignInPanel::connectionSentence << pin;
        QTest::newRow("the check itself failed") << 3 << PinSignInPanel::connectionSentence << pin;
        QTest::newRow("the screen stopped") << 4 << QString() << int(PinSignInPanel::Stage::stopped);
        // No entry is given here, so the lock belongs to one person among several and the keys
        // stay open for the others. With an entry, the same outcome closes the keypad.
        QTest::newRow("locked while identifying") << 5 << PinSignInPanel::lockedSentence << pin;
    }

    void eachAnswerIsASentenceOrAView()
    {
        QFETCH(int, answer);
        QFETCH(QString, message);
        QFETCH(int, stage);
        Fixture f;
        // Both operators have four digits, so the length is fixed and the check starts on the
        // fourth key without a submit.
        f.check->operators = {testing::scriptedPinEntry(1, 4), testing::scriptedPinEntry(2, 4)};
        f.check->throwOnCheck = answer == 3;
        f.check->answer = [answer](const QString&) {
            switch (answer) {
            case 1:
                return PinOutcome::pinCheckUnavailable(QStringLiteral("The server is being updated."));
            case 2:
                return PinOutcome::pinCheckUnavailable();
            case 4:
                return PinOutcome::pinScreenStopped();
            case 5:
                return PinOutcome::pinLocked();
            default:
                return PinOutcome::pinNotRecognised();
            }
        };
        auto panel = f.shown();
        typePanelPin(*panel, QStringLiteral("9876"));
        settlePanelEvents();
        QCOMPARE(int(panel->stage()), stage);
        QCOMPARE(panel->statusMessage(), message);
        QCOMPARE(panel->digitCount(), 0);
        QVERIFY(!panel->busy());
        QVERIFY(f.signedIn.isEmpty());
        if (panel->stage() == PinSignInPanel::Stage::pin) {
            // Every refusal but a stopped screen leaves the keys working.
            QVERIFY(panel->keypadOpen());
            // The first new digit also removes the previous answer's sentence.
            panel->press(1);
            QCOMPARE(panel->digitCount(), 1);
            QVERIFY(!panel->hasStatusMessage());
        } else {
            // Once the screen has stopped, a whole further PIN is ignored: no digit is kept, and
            // the count of checks stays at the one that stopped it.
            typePanelPin(*panel, QStringLiteral("9876"));
            settlePanelEvents();
            QCOMPARE(panel->digitCount(), 0);
            QCOMPARE(f.check->identified.size(), 1);
        }
    }

    // The panel verifies one given person, so a locked PIN leaves nobody who could use the keys.
    // Time alone does not reopen them, as the ten minutes show; a new configuration does.
    void aLockedPinClosesTheKeypadOfThatOperatorUntilAReload()
    {
        Fixture f;
        f.check->answer = [](const QString&) { return PinOutcome::pinLocked(); };
        auto panel = f.shown(testing::scriptedPinEntry(3, 4));
        typePanelPin(*panel, QStringLiteral("1234"));
        settlePanelEvents();
        QCOMPARE(panel->statusMessage(), PinSignInPanel::lockedSentence);
        QVERIFY(panel->lockedOut());
        QVERIFY(!panel->keypadOpen());
        f.clock.advance(std::chrono::minutes(10));
        panel->press(1);
        QCOMPARE(panel->digitCount(), 0);

        // Setting the configuration loads the panel again, which drops the lock, its closed keys
        // and the previous operator's name.
        panel->setConfiguration(f.config(testing::scriptedPinEntry(4, 4)));
        settlePanelEvents();
        QVERIFY(!panel->lockedOut());
        QVERIFY(panel->keypadOpen());
        QCOMPARE(panel->operatorName(), QStringLiteral("Person 4"));
    }

    void aChangedListReloadsTheKeypad()
    {
        Fixture f;
        f.check->operators = {testing::scriptedPinEntry(1, 4)};
        // The list changes before the answer is returned, so the reload sees lengths 4 and 6 and
        // the keypad goes from four fixed circles to six variable ones.
        f.check->answer = [&](const QString&) {
            f.check->operators = {testing::scriptedPinEntry(1, 4), testing::scriptedPinEntry(2, 6)};
            return PinOutcome::pinEntryGone();
        };
        auto panel = f.shown();
        QCOMPARE(panel->circleCount(), 4);
        typePanelPin(*panel, QStringLiteral("1234"));
        settlePanelEvents();
        // One read for the first load and one for the reload; a third would mean that the panel
        // reloads more than once per answer.
        QCOMPARE(f.check->operatorReads, 2);
        QCOMPARE(panel->statusMessage(), PinSignInPanel::listChangedSentence);
        QVERIFY(panel->variableLength());
        QCOMPARE(panel->circleCount(), 6);
        QCOMPARE(panel->digitCount(), 0);
        QVERIFY(panel->keypadOpen());
    }

    void anAcceptedPinSignsTheOperatorIn()
    {
        Fixture f;
        f.check->operators = {testing::scriptedPinEntry(1, 6)};
        // Only the exact digits are accepted, so a sign-in also shows that all six reached the
        // check in the order they were typed.
        f.check->answer = [](const QString& pin) {
            return pin == QLatin1String("246810") ? PinOutcome::pinAccepted({1, QStringLiteral("Person 1")})
                                                  : PinOutcome::pinNotRecognised();
        };
        auto panel = f.shown();
        typePanelPin(*panel, QStringLiteral("246810"));
        settlePanelEvents();
        QCOMPARE(f.signedIn, (QList<KioskOperator>{{1, QStringLiteral("Person 1")}}));
        QCOMPARE(f.signedIn.value(0).displayName, QStringLiteral("Person 1"));
        QVERIFY(!panel->busy());
        QCOMPARE(panel->digitCount(), 0);
    }

    // The panel has no time limit of its own: after five minutes it is still busy. Keys, delete
    // and submit do nothing meanwhile, so a second check cannot start beside the first.
    void aCheckThatNeverEndsKeepsTheKeypadChecking()
    {
        Fixture f;
        f.check->operators = {testing::scriptedPinEntry(1, 4)};
        // The check records the PIN but keeps its answer back in held until a test sets it.
        f.check->holdChecks = true;
        auto panel = f.shown();
        typePanelPin(*panel, QStringLiteral("1234"));
        f.clock.advance(std::chrono::minutes(5));
        QVERIFY(panel->busy());
        QCOMPARE(panel->busyText(), QStringLiteral("Checking your PIN\u2026"));
        QVERIFY(!panel->keypadOpen());
        panel->press(5);
        panel->deleteDigit();
        panel->submit();
        settlePanelEvents();
        QCOMPARE(f.check->identified.size(), 1);
        QCOMPARE(f.check->held.size(), 1);
    }

    // An answer that comes back after the operator left, or after the keypad was set up for
    // another asset, signs nobody in.
    void aLateAnswerIsDropped_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("the view was removed") << "removed";
        QTest::newRow("the panel went") << "deleted";
        QTest::newRow("another page is over it") << "covered";
        QTest::newRow("another asset") << "reconfigured";
    }

    void aLateAnswerIsDropped()
    {
        QFETCH(QString, how);
        Fixture f;
        f.check->operators = {testing::scriptedPinEntry(1, 4)};
        f.check->holdChecks = true;
        auto panel = f.shown();
        typePanelPin(*panel, QStringLiteral("1234"));
        // No event pass has run yet, so the check must start within the press of the fourth digit.
        // It has to be pending before the panel is changed below, or there would be no late answer
        // to drop.
        QCOMPARE(f.check->held.size(), 1);
        if (how == QLatin1String("removed")) {
            panel->remove();
        } else if (how == QLatin1String("deleted")) {
            // The fixture still owns the check, so the pending answer outlives the panel and is
            // delivered with no panel left to receive it.
            panel.reset();
        } else if (how == QLatin1String("covered")) {
            panel->setPageActive(false);
        } else {
            // Only the asset differs and the check object is the same, so the answer must be
            // dropped because of the new configuration, not because of a new check.
            PinSignInConfig other = f.config();
            other.asset.id = 8;
            panel->setConfiguration(other);
        }
        // This PIN would be accepted, so an empty signedIn shows that the panel let go of the
        // answer rather than that the check refused it.
        f.check->held.first().set(PinOutcome::pinAccepted({1, QStringLiteral("Person 1")}));
        settlePanelEvents();
        QVERIFY(f.signedIn.isEmpty());
        if (how == QLatin1String("covered")) {
            // Back on top, the keypad takes a PIN again.
            panel->setPageActive(true);
            QVERIFY(!panel->busy());
            QVERIFY(panel->keypadOpen());
        }
        // The pointer is null in the deleted row, where no panel is left to ask.
        if (panel)
            QCOMPARE(panel->digitCount(), 0);
    }

    void theLockScreenIsOfferedOnlyWithSignal_data()
    {
        QTest::addColumn<bool>("lockScreen");
        QTest::addColumn<int>("test");
        QTest::addColumn<bool>("offered");
        // test: 0 none, 1 answers yes, 2 answers no, 3 fails
        QTest::newRow("signal") << true << 1 << true;
        QTest::newRow("no signal") << true << 2 << false;
        QTest::newRow("the test failed") << true << 3 << false;
        QTest::newRow("no signal test") << true << 0 << false;
        QTest::newRow("no lock screen") << false << 1 << false;
    }

    // With neither operators nor an entry the panel stands at the nobody stage, the one place
    // where the lock screen is offered. That takes both a callback to open it and a signal test
    // that answers yes; a test that throws counts as no signal.
    void theLockScreenIsOfferedOnlyWithSignal()
    {
        QFETCH(bool, lockScreen);
        QFETCH(int, test);
        QFETCH(bool, offered);
        Fixture f;
        int opened = 0;
        OneShot<bool> signal;
        PinSignInConfig config = f.config();
        if (lockScreen)
            config.onLockScreen = [&] { ++opened; };
        if (test != 0) {
            // The one-shot is captured by copy, yet setting the outer one wakes the coroutine, so
            // copies share one state. Captures live in the lambda and not in the coroutine's
            // frame, so the lambda must still exist when test is read after the wait.
            config.signalTest = [signal, test]() -> QCoro::Task<bool> {
                const OneShot<bool> wait = signal;
                const bool answer = co_await wait;
                if (test == 3)
                    throw std::runtime_error("no route to the platform");
                co_return answer;
            };
        }
        PinSignInPanel panel(f.clock, config);
        panel.show();
        settlePanelEvents();
        QCOMPARE(panel.stage(), PinSignInPanel::Stage::nobody);
        const bool testing = lockScreen && test != 0;
        // When there is nothing to test, the signal is settled at once. Otherwise it has no value
        // until the test answers, and the text says that the check is under way.
        QCOMPARE(panel.signal().has_value(), !testing);
        if (testing) {
            QCOMPARE(panel.signalText(), QStringLiteral("Checking for signal\u2026"));
            // The failing row sets true as well, so it is the exception that leads to no offer
            // there, not a negative answer.
            signal.set(test != 2);
            settlePanelEvents();
        }
        QCOMPARE(panel.lockScreenOffered(), offered);
        QCOMPARE(panel.signalText(),
                 offered ? QStringLiteral("There is signal, so the screen's own lock screen can sign you in: its keypad "
                                          "takes anyone who holds a PIN for this asset.")
                         : QStringLiteral("Without signal there is no other way to sign in on this screen."));
        // Calling this without an offer must do nothing, including in the row where no callback
        // was set.
        panel.openLockScreen();
        QCOMPARE(opened, offered ? 1 : 0);
    }

    // Lengths 4 and 6 make the keypad variable, so no digit starts a check by itself and digits
    // can be taken back freely. With none left, submit is ignored and the check is not asked.
    void deleteAndClearTakeDigitsBack()
    {
        Fixture f;
        f.check->operators = {testing::scriptedPinEntry(1, 4), testing::scriptedPinEntry(2, 6)};
        auto panel = f.shown();
        typePanelPin(*panel, QStringLiteral("123"));
        panel->deleteDigit();
        QCOMPARE(panel->digits(), QStringLiteral("12"));
        panel->clear();
        QCOMPARE(panel->digitCount(), 0);
        QVERIFY(!panel->canSubmit());
        panel->submit();
        settlePanelEvents();
        QVERIFY(f.check->identified.isEmpty());
    }

    void theAssetLineJoinsWhatItHas_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("line");
        QTest::newRow("both") << "EX-07" << "Excavator" << QStringLiteral("EX-07 \u00B7 Excavator");
        QTest::newRow("no reference") << "" << "Excavator" << "Excavator";
        // A name of blanks counts as missing, so neither it nor the separator appears. The dot
        // stands only between two parts that both have text.
        QTest::newRow("blank name") << "EX-07" << "   " << "EX-07";
        QTest::newRow("neither") << "" << "" << "";
    }

    void theAssetLineJoinsWhatItHas()
    {
        QFETCH(QString, reference);
        QFETCH(QString, name);
        QFETCH(QString, line);
        CachedAsset asset;
        asset.reference = reference;
        asset.name = name;
        QCOMPARE(PinSignInPanel::assetLine(asset), line);
    }
};

// The class is defined in this source file alone, so a test runner gets it through this function
// as a plain QObject, which the caller then owns.
std::unique_ptr<QObject> makePinSignInPanelTest()
{
    return std::make_unique<TestPinSignInPanel>();
}

} // namespace vantorel

#include "test_pin_sign_in_panel.moc"
