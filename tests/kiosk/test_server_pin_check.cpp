/*
 * Checks how ServerPinCheck turns the platform's answer about a PIN into a PinOutcome for the
 * keypad. Small coroutines play the platform: they accept, refuse with an OnlinePrestartException
 * or fail in another way, and the tests pass them in as the callbacks behind identify() and
 * verify(). identify() is given no entry and takes the operator from its callback; verify() starts
 * from a PinEntry, and its callback merely succeeds or throws. A FakeClock supplies the time, and
 * finish() takes a task to its result.
 */
#include "kiosk_tests.h"

#include "auth/test_support.h"
#include "kiosk/server_pin_check.h"
#include "prestart/api/online_prestart_models.h"
#include "support/core/fake_clock.h"

#include <QTest>

#include <optional>
#include <stdexcept>

namespace vantorel {

using namespace vantorel::testing;

namespace {

QCoro::Task<KioskOperator> platformFound(KioskOperator person)
{
    co_return person;
}

QCoro::Task<KioskOperator> platformRefusedOperator(OnlinePrestartException refusal)
{
    // The exception is kept in the task and comes out where the task is awaited. The unreachable
    // co_return is what makes this function a coroutine; without it the exception would leave the
    // call itself.
    throw refusal;
    co_return KioskOperator{};
}

// The same refusal for verify(), whose callback yields no operator, hence a task without a value.
QCoro::Task<> platformRefusedPin(OnlinePrestartException refusal)
{
    throw refusal;
    co_return;
}

QCoro::Task<KioskOperator> platformBroke()
{
    // A type other than OnlinePrestartException, so it carries neither status nor code for the
    // check to go by.
    throw std::runtime_error("the reply could not be read");
    co_return KioskOperator{};
}

QCoro::Task<> platformTookPin()
{
    co_return;
}

QCoro::Task<QList<PinEntry>> noServerOperators()
{
    co_return QList<PinEntry>{};
}

// Gives an empty list whatever id is asked for, so an operator accepted in these tests cannot have
// come from the list.
ServerPinCheck::Operators nobodyListed()
{
    return [](qint64) { return noServerOperators(); };
}

// The hash field holds plain words, so an accepted verify() cannot rest on comparing the PIN
// locally.
PinEntry serverEntry(qint64 id, const QString& name)
{
    PinEntry entry;
    entry.websiteUserId = id;
    entry.fullName = name;
    entry.pinHash = QStringLiteral("checked-by-platform");
    entry.assetIds = {40};
    return entry;
}

} // namespace

class TestServerPinCheck : public QObject
{
    Q_OBJECT

private slots:
    // The rows fix an order of precedence. A code about the PIN wins over the status, a 429
    // otherwise means too many tries, and the rest is an unavailable check. Its sentence is shown
    // for 4xx answers other than 408, for a refusal without a status, and for screen_locked even
    // at 503; it is held back for 408, a plain 5xx and a lost connection.
    void aRefusalOfThePlatformBecomesTheKeypadsAnswer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("showsSentence");

        const int notRecognised = int(PinOutcome::Kind::notRecognised);
        const int locked = int(PinOutcome::Kind::locked);
        const int tooMany = int(PinOutcome::Kind::tooManyRecently);
        const int unavailable = int(PinOutcome::Kind::checkUnavailable);
        QTest::newRow("a wrong PIN") << 403 << "pin_not_recognised" << false << notRecognised << false;
        QTest::newRow("429 naming a wrong PIN: the code first") << 429 << "pin_not_recognised" << false
                                                                << notRecognised << false;
        QTest::newRow("a PIN still needed") << 403 << "pin_required" << false << notRecognised << false;
        QTest::newRow("429 without a code") << 429 << "" << false << tooMany << false;
        // Here the status wins over the code, unlike the 429 with pin_not_recognised above.
        QTest::newRow("429 naming a locked screen") << 429 << "screen_locked" << false << tooMany << false;
        QTest::newRow("a locked screen") << 403 << "screen_locked" << false << unavailable << true;
        QTest::newRow("a locked screen on a failing platform") << 503 << "screen_locked" << false << unavailable
                                                               << true;
        QTest::newRow("a locked PIN") << 403 << "pin_locked" << false << locked << false;
        QTest::newRow("a locked PIN on a failing platform") << 500 << "pin_locked" << false << locked << false;
        QTest::newRow("403 without a code") << 403 << "" << false << unavailable << true;
        QTest::newRow("400 with another code") << 400 << "asset_not_allowed" << false << unavailable << true;
        QTest::newRow("499") << 499 << "" << false << unavailable << true;
        // -1 stands for no HTTP status. The connection failure below has the same -1 but is
        // offline, and that alone hides the sentence.
        QTest::newRow("no status: the client refused") << -1 << "" << false << unavailable << true;
        QTest::newRow("408") << 408 << "" << false << unavailable << false;
        QTest::newRow("500") << 500 << "" << false << unavailable << false;
        QTest::newRow("503") << 503 << "" << false << unavailable << false;
        QTest::newRow("a connection failure") << -1 << "" << true << unavailable << false;
        // Being offline outweighs the status: a 403 without a code shows its sentence above and
        // hides it here.
        QTest::newRow("an answer lost on its way") << 403 << "" << true << unavailable << false;
    }

    void aRefusalOfThePlatformBecomesTheKeypadsAnswer()
    {
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(bool, offline);
        QFETCH(int, kind);
        QFETCH(bool, showsSentence);
        const QString sentence = QStringLiteral("The platform's own sentence.");
        // A status below 0 and an empty code both become nullopt, so the check sees them as
        // missing rather than as odd values.
        const OnlinePrestartException refusal(sentence, status < 0 ? std::nullopt : std::optional(status),
                                              code.isEmpty() ? std::nullopt : std::optional(code), false, offline);
        FakeClock clock;
        const QDateTime asked = clock.now();
        // Each check gets one callback and leaves the other empty, so the answer has to come
        // through the path under test. The lambda passes the refusal by value, and the coroutine
        // keeps its own copy.
        ServerPinCheck byIdentity(
            nobodyListed(), {}, [refusal](QString) { return platformRefusedOperator(refusal); }, clock);
        ServerPinCheck byEntry(
            nobodyListed(), [refusal](PinEntry, QString) { return platformRefusedPin(refusal); }, {}, clock);

        const PinOutcome identified = finish(byIdentity.identify(40, QStringLiteral("2417")));
        const PinOutcome verified = finish(byEntry.verify(serverEntry(17, QStringLiteral("Ana")), QStringLiteral("2417")));
        // Both paths must map a refusal alike, so the expectations below are written once.
        QCOMPARE(verified, identified);
        QCOMPARE(int(identified.kind()), kind);
        QCOMPARE(identified.message(), showsSentence ? std::optional(sentence) : std::nullopt);
        // This kind alone has an end, 60 seconds after the time of asking.
        if (kind == int(PinOutcome::Kind::tooManyRecently))
            QCOMPARE(identified.until(), std::optional(asked.addSecs(60)));
        else
            QVERIFY(!identified.until());
    }

    void thePlatformsOperatorIsAccepted()
    {
        FakeClock clock;
        QStringList pins;
        ServerPinCheck check(
            nobodyListed(), {},
            [&pins](QString pin) {
                pins.append(pin);
                return platformFound(KioskOperator{23, QStringLiteral("Robin Patel")});
            },
            clock);

        const PinOutcome outcome = finish(check.identify(40, QStringLiteral("2423")));
        QCOMPARE(outcome.kind(), PinOutcome::Kind::accepted);
        QCOMPARE(outcome.acceptedOperator()->websiteUserId, qint64(23));
        QCOMPARE(outcome.acceptedOperator()->displayName, QStringLiteral("Robin Patel"));
        // A single element shows that the callback ran once and got the PIN unchanged.
        QCOMPARE(pins, QStringList{QStringLiteral("2423")});
    }

    void aVerifiedPinAcceptsTheEntrysOperator_data()
    {
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("shown");
        // Outer spaces are trimmed, and a name of nothing but spaces falls back to the id, here
        // 31.
        QTest::newRow("a name") << " Casey Brown " << "Casey Brown";
        QTest::newRow("a blank name") << "  " << "Operator 31";
    }

    void aVerifiedPinAcceptsTheEntrysOperator()
    {
        QFETCH(QString, fullName);
        QFETCH(QString, shown);
        FakeClock clock;
        QList<qint64> sentFor;
        QStringList pins;
        ServerPinCheck check(
            nobodyListed(),
            [&](PinEntry entry, QString pin) {
                sentFor.append(entry.websiteUserId);
                pins.append(pin);
                return platformTookPin();
            },
            {}, clock);

        // The callback says nothing about the person, so id and name are taken from the entry
        // passed in.
        const PinOutcome outcome = finish(check.verify(serverEntry(31, fullName), QStringLiteral("2431")));
        QCOMPARE(outcome.kind(), PinOutcome::Kind::accepted);
        QCOMPARE(outcome.acceptedOperator()->websiteUserId, qint64(31));
        QCOMPARE(outcome.acceptedOperator()->displayName, shown);
        QCOMPARE(sentFor, QList<qint64>{31});
        QCOMPARE(pins, QStringList{QStringLiteral("2431")});
    }

    void withoutItsCallbackACheckIsUnavailable()
    {
        FakeClock clock;
        ServerPinCheck check(nobodyListed(), {}, {}, clock);
        // A missing callback has to end in an outcome, not in an exception out of the task.
        QCOMPARE(finish(check.identify(40, QStringLiteral("2417"))), PinOutcome::pinCheckUnavailable());
        QCOMPARE(finish(check.verify(serverEntry(17, QStringLiteral("Ana")), QStringLiteral("2417"))),
                 PinOutcome::pinCheckUnavailable());
    }

    void anyOtherFailureIsUnavailableWithoutASentence()
    {
        FakeClock clock;
        ServerPinCheck check(nobodyListed(), {}, [](QString) { return platformBroke(); }, clock);
        QCOMPARE(finish(check.identify(40, QStringLiteral("2417"))), PinOutcome::pinCheckUnavailable());
    }

    void wrongPinsNeverCloseTheKeypad()
    {
        FakeClock clock;
        const OnlinePrestartException wrong(QStringLiteral("That PIN was not recognised."), 403,
                                            QStringLiteral("pin_not_recognised"));
        ServerPinCheck check(
            nobodyListed(), {}, [wrong](QString) { return platformRefusedOperator(wrong); }, clock);
        // More than the device's own check would take before it stopped the keypad.
        for (int attempt = 0; attempt < 25; ++attempt)
            QCOMPARE(finish(check.identify(40, QStringLiteral("1111"))), PinOutcome::pinNotRecognised());
        // The refusals add up to nothing in the check: after 25 of them the lockout is still open.
        QCOMPARE(finish(check.lockout()), PinLockout::pinOpen());
    }
};

// The class is local to this source file, so the runner creates and then owns it through this
// function.
std::unique_ptr<QObject> makeServerPinCheckTest()
{
    return std::make_unique<TestServerPinCheck>();
}

} // namespace vantorel

#include "test_server_pin_check.moc"
