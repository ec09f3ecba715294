#include "kiosk_tests.h"

#include "auth/test_support.h"
#include "core/iso_date_time.h"
#include "core/json.h"
#include "core/one_shot.h"
#include "kiosk/pin_sign_in.h"
#include "kiosk/pin_vault.h"
#include "platform/memory_secure_store.h"
#include "support/core/fake_clock.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QPasswordDigestor>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

namespace vantorel {

using namespace vantorel::testing;
using namespace std::chrono_literals;

namespace {

// Taken from the fake clock's own start, so times worked out from it match what a fresh rig's
// clock reads.
const QDateTime signInStart = QDateTime::fromMSecsSinceEpoch(FakeClock::defaultStartMs, Qt::UTC);
// The second field is the round count, two thousand million. Deriving it would not end in a test's
// time, so the hash has to be refused by its count before a checker sees it.
const QString costlyPinHash = QStringLiteral("pbkdf2_sha256$2000000000$salt$c2VjcmV0");
// Entries belong to this asset by default. The tests use asset 6 for operators who must not be
// found here.
const qint64 signInAsset = 5;

/// The stand-in hashes of these tests: "fake$" and the PIN.
QString fakePinHash(const QString& pin)
{
    return QStringLiteral("fake$") + pin;
}

// The length is stored beside the hash and not worked out from it, so a test can give an entry a
// length its PIN does not have.
PinEntry signInEntry(qint64 id, const QString& name, const QString& pinHash, qint64 length,
                     QList<qint64> assets = {signInAsset}, std::optional<QDateTime> lockedUntil = std::nullopt)
{
    return PinEntry{id, name, pinHash, length, std::move(lockedUntil), std::move(assets)};
}

/// An operator whose stand-in hash is of `pin`.
PinEntry fakeEntry(qint64 id, const QString& name, const QString& pin, qint64 length = 4,
                   QList<qint64> assets = {signInAsset}, std::optional<QDateTime> lockedUntil = std::nullopt)
{
    return signInEntry(id, name, fakePinHash(pin), length, std::move(assets), std::move(lockedUntil));
}

/// `seconds` from the fake clock's start.
QDateTime signInAt(qint64 seconds)
{
    // A negative number gives a time before the start, which is how windows that opened earlier
    // are set up.
    return signInStart.addSecs(seconds);
}

/// Counters with both windows, and nothing else set.
PinAttempts signInWindows(qint64 soft, std::optional<QDateTime> softSince, qint64 hard,
                          std::optional<QDateTime> hardSince, qint64 unreported)
{
    // The cool-down and the wiped mark keep their defaults. Tests that need them set them on the
    // returned value.
    PinAttempts attempts;
    attempts.soft = soft;
    attempts.softSince = std::move(softSince);
    attempts.hard = hard;
    attempts.hardSince = std::move(hardSince);
    attempts.unreported = unreported;
    return attempts;
}

Json signInTimeJson(const std::optional<QDateTime>& time)
{
    // An unset time is written as JSON null and keeps its key, so the document has the same fields
    // in each case.
    return time ? Json(isoUtcText(*time).toStdString()) : Json(nullptr);
}

/// The vault document as the vault stores it, written here on its own so the check reads what
/// a real sync would have left.
QString signInVaultText(const QList<PinEntry>& entries, const PinAttempts& attempts, const QString& snapshot)
{
    // These key names have to match what PinVault reads. Change them together with the vault, or
    // the tests start from a document it does not understand.
    Json list = Json::array();
    for (const PinEntry& entry : entries) {
        Json assets = Json::array();
        for (const qint64 asset : entry.assetIds)
            assets.push_back(asset);
        list.push_back({{"website_user_id", entry.websiteUserId},
                        {"full_name", entry.fullName.toStdString()},
                        {"pin_hash", entry.pinHash.toStdString()},
                        {"pin_length", entry.pinLength},
                        {"locked_until", signInTimeJson(entry.lockedUntil)},
                        {"asset_ids", assets}});
    }
    const Json document = {{"v", 1},
                           {"snapshot", snapshot.toStdString()},
                           {"entries", list},
                           {"attempts",
                            {{"soft", attempts.soft},
                             {"soft_since", signInTimeJson(attempts.softSince)},
                             {"hard", attempts.hard},
                             {"hard_since", signInTimeJson(attempts.hardSince)},
                             {"cool_until", signInTimeJson(attempts.coolUntil)},
                             {"wiped", attempts.wiped},
                             {"unreported", attempts.unreported}}}};
    return QString::fromStdString(document.dump());
}

QString signInTimeText(const std::optional<QDateTime>& time)
{
    return time ? isoUtcText(*time) : QStringLiteral("none");
}

// Puts the counters into one line of text, so a failed comparison shows which of them differs and
// what it was.
QString signInAttemptsText(const PinAttempts& attempts)
{
    return QStringLiteral("soft %1 since %2, hard %3 since %4, cool until %5, wiped %6, unreported %7")
        .arg(attempts.soft)
        .arg(signInTimeText(attempts.softSince))
        .arg(attempts.hard)
        .arg(signInTimeText(attempts.hardSince))
        .arg(signInTimeText(attempts.coolUntil))
        .arg(attempts.wiped)
        .arg(attempts.unreported);
}

/// What the stand-in hash checker saw, and what it does next.
struct FakePinHashes
{
    // Filled when a check starts, not when it answers, so a test can see that hashing is under way
    // while the gate is still closed.
    QStringList checked;
    /// While set, every check waits for it.
    std::optional<OneShot<>> gate;
    // Makes a check throw after the gate, as a worker that fails in the middle would.
    bool broken = false;
};

// The strings are taken by value because the coroutine outlives the call that started it. The
// pointer is not copied in this way, so the fake must outlive the task.
QCoro::Task<bool> fakePinHashMatches(FakePinHashes* fake, QString pinHash, QString pin)
{
    fake->checked.append(pinHash);
    if (fake->gate) {
        // The copy shares its state with the test's gate and lives in the coroutine, so waiting
        // does not depend on the optional staying as it is.
        const OneShot<> gate = *fake->gate;
        co_await gate;
    }
    if (fake->broken)
        throw std::runtime_error("the worker stopped");
    co_return pinHash == fakePinHash(pin);
}

/// A secure store whose writes can be held back for as long as a test likes.
class WriteHoldingStore final : public SecureStore
{
public:
    MemorySecureStore memory;
    // Turn this on after filling the vault: the rig's fill waits for its own write and would never
    // return.
    bool holdWrites = false;
    // Counts the writes now held back, so a test can wait until a check has reached the store.
    int waitingWrites = 0;
    OneShot<> writesGo;
    /// Called once, as the next write begins.
    std::function<void()> beforeNextWrite;

    // Reads go straight through even while writes are held, so a check can still load the vault.
    QCoro::Task<std::optional<QString>> read(QString key) override { co_return co_await memory.read(key); }
    QCoro::Task<> write(QString key, QString value) override
    {
        // The hook is emptied before it is called. It may start another write, which must not call
        // it again.
        if (beforeNextWrite)
            std::exchange(beforeNextWrite, nullptr)();
        if (holdWrites) {
            ++waitingWrites;
            // A copy for the same reason as in the hash checker: the wait keeps its own handle on
            // the shared signal.
            const OneShot<> go = writesGo;
            co_await go;
            --waitingWrites;
        }
        co_await memory.write(key, value);
    }
    QCoro::Task<> remove(QString key) override { co_await memory.remove(key); }
};

// Joins a store, a clock, a hash checker and the PinSignIn under test. The member order matters:
// the sign-in refers to the others, so it is built last and destroyed first.
class PinSignInRig
{
public:
    // Without a store of its own a test gets the rig's memory store. A store passed in is held by
    // reference and must outlive the rig.
    explicit PinSignInRig(SecureStore* store = nullptr)
        : m_store(store ? *store : memory)
    { }

    void fill(const QList<PinEntry>& entries, const PinAttempts& attempts = {}, const QString& snapshot = QStringLiteral("S1"))
    {
        // Writes the document directly under the vault's key, going around the PinSignIn whose
        // behaviour is being tested.
        finish(m_store.write(QString::fromLatin1(PinVault::key), signInVaultText(entries, attempts, snapshot)));
    }
    // Reads through a new PinVault, so the result is what was stored and not something the tested
    // object still holds.
    PinVaultContents contents() { return finish(PinVault(m_store).read()); }

    MemorySecureStore memory;
    FakeClock clock;
    FakePinHashes hashes;

private:
    SecureStore& m_store;

public:
    // The checker captures this rig's address, so a rig must stay where it was built.
    PinSignIn signIn{m_store, clock,
                     [this](QString pinHash, QString pin) { return fakePinHashMatches(&hashes, std::move(pinHash), std::move(pin)); }};
};

// Waits for the check and leaves its answer in shared memory. The coroutine holds its own
// reference, so the place to write to exists however long the check takes.
QCoro::Task<> keepPinOutcome(QCoro::Task<PinOutcome> check, std::shared_ptr<std::optional<PinOutcome>> into)
{
    *into = co_await std::move(check);
}

/// A check left running while the test moves the clock or the vault under it.
struct RunningPinCheck
{
    // The outcome is set up before the task, which receives it and may already run in this
    // constructor. Member order guarantees that.
    explicit RunningPinCheck(QCoro::Task<PinOutcome> check)
        : outcome(std::make_shared<std::optional<PinOutcome>>())
        , running(keepPinOutcome(std::move(check), outcome))
    { }

    // Empty until the check has answered, which is how tests tell a waiting check from a finished
    // one.
    std::shared_ptr<std::optional<PinOutcome>> outcome;
    QCoro::Task<> running;
};

void letPostedWorkRun()
{
    // Work that runs may post more work, so one pass is not enough. The number of rounds is fixed,
    // so the function returns even if events keep coming.
    for (int round = 0; round < 5; ++round)
        QCoreApplication::processEvents();
}

} // namespace

class TestPinSignIn : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the answer, how many hashes were checked, the counters afterwards and how
    // many entries remain. The hash count separates a PIN refused at once from one refused after
    // checking.
    void identify_data()
    {
        QTest::addColumn<QList<PinEntry>>("entries");
        QTest::addColumn<PinAttempts>("attempts");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("hashed");
        QTest::addColumn<PinAttempts>("after");
        QTest::addColumn<int>("entriesLeft");

        const QDateTime t0 = signInStart;
        const PinEntry ada = fakeEntry(11, QStringLiteral("Ada"), QStringLiteral("1234"), 4);
        const PinEntry bo = fakeEntry(12, QStringLiteral("Bo"), QStringLiteral("5678"), 4);
        const PinEntry cy = fakeEntry(13, QStringLiteral("Cy"), QStringLiteral("123456"), 6);
        const PinEntry elsewhere = fakeEntry(14, QStringLiteral("Di"), QStringLiteral("1234"), 4, {6});
        const PinEntry twin = fakeEntry(15, QStringLiteral("Ed"), QStringLiteral("1234"), 4);
        const PinEntry costly = signInEntry(16, QStringLiteral("Gus"), costlyPinHash, 4);
        const PinEntry costlySix = signInEntry(17, QStringLiteral("Hal"), costlyPinHash, 6);
        const PinEntry locked = fakeEntry(11, QStringLiteral("Ada"), QStringLiteral("1234"), 4,
                                            {signInAsset}, signInAt(60));
        const PinEntry unlocked = fakeEntry(11, QStringLiteral("Ada"), QStringLiteral("1234"), 4,
                                              {signInAsset}, signInAt(-1));

        // Two wrong PINs in the short window, three in the long one. One more raises each count,
        // and the unreported one, but leaves both window starts alone.
        const PinAttempts counted = signInWindows(2, signInAt(-100), 3, signInAt(-1000), 3);
        const PinAttempts countedOnce = signInWindows(3, signInAt(-100), 4, signInAt(-1000), 4);
        // A first wrong PIN opens both windows at the current time.
        const PinAttempts firstFailure = signInWindows(1, t0, 1, t0, 1);
        // A right PIN clears both windows. The 3 unreported ones stay, because a success does not
        // undo that they happened.
        const PinAttempts succeeded = signInWindows(0, std::nullopt, 0, std::nullopt, 3);
        PinAttempts cooling;
        cooling.coolUntil = signInAt(30);
        PinAttempts wiped = signInWindows(0, std::nullopt, 20, signInAt(-100), 0);
        wiped.wiped = true;
        // The first of the four was 299 s ago, so a fifth falls inside the 300 s window. It starts
        // a 60 s cool-down and empties the short window, while the long window goes on to 5.
        const PinAttempts fourQuick = signInWindows(4, signInAt(-299), 4, signInAt(-299), 4);
        PinAttempts fifthCools = signInWindows(0, std::nullopt, 5, signInAt(-299), 5);
        fifthCools.coolUntil = signInAt(60);
        // At exactly 300 s the short window is over. The fifth wrong PIN starts a new one with a
        // count of 1, and the long window still rises to 5.
        const PinAttempts fourSlow = signInWindows(4, signInAt(-300), 4, signInAt(-300), 4);
        const PinAttempts fifthLate = signInWindows(1, t0, 5, signInAt(-300), 5);
        // The long window opened 3000 s ago and is still within the hour, so one more makes 20.
        // That sets the wiped mark and removes the entries.
        const PinAttempts nineteen = signInWindows(0, std::nullopt, 19, signInAt(-3000), 19);
        PinAttempts twentieth = signInWindows(1, t0, 20, signInAt(-3000), 20);
        twentieth.wiped = true;

        // The expected text is made by the same toString as the answer's, so a row fails on the
        // kind of outcome or its data and not on wording.
        const auto accepted = [](const PinEntry& entry) {
            return PinOutcome::pinAccepted(KioskOperator{entry.websiteUserId, entry.displayName()}).toString();
        };
        const QString wrong = PinOutcome::pinNotRecognised().toString();
        const QString gone = PinOutcome::pinEntryGone().toString();
        const QString unavailable = PinOutcome::pinCheckUnavailable().toString();

        // Both hashes of the PIN's length are checked although only Bo's matches. Stopping at the
        // first match would miss a second operator with the same PIN.
        QTest::newRow("the right PIN") << QList{ada, bo} << counted << QStringLiteral("5678") << accepted(bo) << 2
                                       << succeeded << 2;
        QTest::newRow("a wrong PIN") << QList{ada, bo} << counted << QStringLiteral("9999") << wrong << 2
                                     << countedOnce << 2;
        // No entry has six digits, so nothing is hashed. It still counts as a wrong PIN, or
        // guesses of another length would be free.
        QTest::newRow("a 6-digit PIN where the only PIN has 4 digits")
            << QList{ada} << PinAttempts{} << QStringLiteral("123456") << wrong << 0 << firstFailure << 1;
        QTest::newRow("only the PINs of its length are hashed")
            << QList{ada, cy} << PinAttempts{} << QStringLiteral("123456") << accepted(cy) << 1 << PinAttempts{} << 2;
        // With two matches neither operator can be chosen. The PIN is right for both, so the
        // counters neither rise nor clear.
        QTest::newRow("two operators with one PIN")
            << QList{ada, twin} << counted << QStringLiteral("1234")
            << PinOutcome::pinCheckUnavailable(QStringLiteral("This PIN cannot identify one operator. Ask your supervisor."))
                   .toString()
            << 2 << counted << 2;
        // The PIN would match, but its operator belongs to asset 6. With nobody to compare
        // against, nothing is counted.
        QTest::newRow("nobody signs in on this asset")
            << QList{elsewhere} << counted << QStringLiteral("1234") << gone << 0 << counted << 1;
        QTest::newRow("an empty vault") << QList<PinEntry>{} << counted << QStringLiteral("1234") << gone << 0 << counted
                                        << 0;
        // One hash is checked although the entry is locked: identify learns whose PIN it is only
        // from the match, and then answers with the lock. The counters stay as they were.
        QTest::newRow("the platform locked the PIN")
            << QList{locked} << counted << QStringLiteral("1234") << PinOutcome::pinLocked().toString() << 1 << counted
            << 1;
        QTest::newRow("a lock that has ended") << QList{unlocked} << counted << QStringLiteral("1234")
                                               << accepted(unlocked) << 1 << succeeded << 1;
        // During a cool-down even the right PIN is turned away before hashing, so the answer says
        // nothing about whether it was right.
        QTest::newRow("cooling down") << QList{ada} << cooling << QStringLiteral("1234")
                                      << PinOutcome::pinTooManyRecently(signInAt(30)).toString() << 0 << cooling << 1;
        QTest::newRow("stopped") << QList{ada} << wiped << QStringLiteral("1234")
                                 << PinOutcome::pinScreenStopped().toString() << 0 << wiped << 1;
        QTest::newRow("the fifth wrong PIN within 300 s")
            << QList{ada} << fourQuick << QStringLiteral("0000")
            << PinOutcome::pinTooManyRecently(signInAt(60)).toString() << 1 << fifthCools << 1;
        QTest::newRow("the fifth wrong PIN 300 s after the first")
            << QList{ada} << fourSlow << QStringLiteral("0000") << wrong << 1 << fifthLate << 1;
        // The answer is already the stopped screen, and no entries are left, so the twentieth
        // wrong PIN takes the operators off the device.
        QTest::newRow("the 20th wrong PIN within the hour")
            << QList{ada, bo} << nineteen << QStringLiteral("0000") << PinOutcome::pinScreenStopped().toString() << 2
            << twentieth << 0;
        // Gus's hash cannot be checked and Cy's PIN has another length, so no verdict is possible.
        // The PIN is not counted as wrong.
        QTest::newRow("a too costly hash, and nobody else has the PIN's length")
            << QList{costly, cy} << counted << QStringLiteral("1234") << unavailable << 0 << counted << 2;
        // A match with Bo settles the matter, so the hash that had to be skipped does not stand in
        // his way.
        QTest::newRow("a too costly hash beside the right one")
            << QList{costly, bo} << counted << QStringLiteral("5678") << accepted(bo) << 1 << succeeded << 2;
        // The PIN is not Bo's but could be Gus's. Calling it wrong would be a guess, so the check
        // is unavailable and nothing is counted.
        QTest::newRow("a too costly hash beside a wrong one")
            << QList{costly, bo} << counted << QStringLiteral("0000") << unavailable << 1 << counted << 2;
        // The costly hash belongs to a six-digit PIN and could not match four digits. The PIN is
        // therefore certainly wrong and is counted.
        QTest::newRow("a too costly hash of another length")
            << QList{costlySix, ada} << counted << QStringLiteral("0000") << wrong << 1 << countedOnce << 2;
    }

    void identify()
    {
        QFETCH(QList<PinEntry>, entries);
        QFETCH(PinAttempts, attempts);
        QFETCH(QString, pin);
        QFETCH(QString, outcome);
        QFETCH(int, hashed);
        QFETCH(PinAttempts, after);
        QFETCH(int, entriesLeft);
        PinSignInRig rig;
        rig.fill(entries, attempts);

        QCOMPARE(finish(rig.signIn.identify(signInAsset, pin)).toString(), outcome);
        QCOMPARE(rig.hashes.checked.size(), hashed);
        // Holds for each row: a costly hash is left out before the checker is called, not given up
        // on later.
        QVERIFY(!rig.hashes.checked.contains(costlyPinHash));
        const PinVaultContents stored = rig.contents();
        QCOMPARE(signInAttemptsText(stored.attempts), signInAttemptsText(after));
        QCOMPARE(stored.entries.size(), qsizetype(entriesLeft));
    }

    // The shown name loses its outer spaces, and an operator without a name is shown by id, here
    // "Operator 12".
    void identifyNamesTheOperator()
    {
        PinSignInRig rig;
        rig.fill({fakeEntry(11, QStringLiteral("  Ada Lovelace "), QStringLiteral("1234"), 4),
                  fakeEntry(12, QString(), QStringLiteral("5678"), 4)});
        QCOMPARE(finish(rig.signIn.identify(signInAsset, QStringLiteral("1234"))).acceptedOperator()->displayName,
                 QStringLiteral("Ada Lovelace"));
        QCOMPARE(finish(rig.signIn.identify(signInAsset, QStringLiteral("5678"))).acceptedOperator()->displayName,
                 QStringLiteral("Operator 12"));
    }

    // A checker that throws has not said that the PIN is wrong. identify turns this into an
    // unavailable check for the wrong and the right PIN alike, and the counters do not move.
    void aFailedHashCheckCountsNothing()
    {
        PinSignInRig rig;
        const PinAttempts counted = signInWindows(2, signInAt(-10), 2, signInAt(-10), 0);
        rig.fill({fakeEntry(11, QStringLiteral("Ada"), QStringLiteral("1234"), 4)}, counted);
        rig.hashes.broken = true;
        QCOMPARE(finish(rig.signIn.identify(signInAsset, QStringLiteral("0000"))), PinOutcome::pinCheckUnavailable());
        QCOMPARE(finish(rig.signIn.identify(signInAsset, QStringLiteral("1234"))), PinOutcome::pinCheckUnavailable());
        QCOMPARE(signInAttemptsText(rig.contents().attempts), signInAttemptsText(counted));
        // verify hands the failure to its caller.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 finish(rig.signIn.verify(rig.contents().entries.first(), QStringLiteral("1234"))));
        QCOMPARE(signInAttemptsText(rig.contents().attempts), signInAttemptsText(counted));
    }

    // verify takes an operator already picked from the list, so it checks one entry instead of
    // searching. The rows cover what it reads again from the vault before it trusts that entry.
    void verify_data()
    {
        QTest::addColumn<QList<PinEntry>>("entries");
        QTest::addColumn<PinAttempts>("attempts");
        QTest::addColumn<PinEntry>("entry");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<int>("hashed");
        QTest::addColumn<PinAttempts>("after");

        const PinEntry ada = fakeEntry(11, QStringLiteral("Ada"), QStringLiteral("1234"), 4);
        const PinEntry renamed = fakeEntry(11, QStringLiteral("Ada Byron"), QStringLiteral("1234"), 4);
        const PinEntry rehashed = fakeEntry(11, QStringLiteral("Ada"), QStringLiteral("4321"), 4);
        // The stored length says 4 while the PIN has six digits, and the asset list is empty.
        // identify would pass over such an entry.
        const PinEntry nowhere = fakeEntry(16, QStringLiteral("Fay"), QStringLiteral("123456"), 4, {});
        const PinEntry locked = fakeEntry(11, QStringLiteral("Ada"), QStringLiteral("1234"), 4,
                                            {signInAsset}, signInAt(60));
        const PinEntry costly = signInEntry(17, QStringLiteral("Gus"), costlyPinHash, 4);

        const PinAttempts counted = signInWindows(1, signInAt(-20), 1, signInAt(-20), 1);
        const PinAttempts countedOnce = signInWindows(2, signInAt(-20), 2, signInAt(-20), 2);
        const PinAttempts succeeded = signInWindows(0, std::nullopt, 0, std::nullopt, 1);
        PinAttempts cooling;
        cooling.coolUntil = signInAt(45);
        // The wiped mark is not set here. Twenty wrong PINs within the hour stop the screen by
        // themselves.
        const PinAttempts stopped = signInWindows(0, std::nullopt, 20, signInAt(-60), 0);

        // The name is left empty although the answers carry one, so these rows rely on toString
        // leaving it out. That is why the shown name has its own column.
        const auto accepted = [](qint64 id) { return PinOutcome::pinAccepted(KioskOperator{id, {}}).toString(); };
        QTest::newRow("the right PIN") << QList{ada} << counted << ada << QStringLiteral("1234") << accepted(11)
                                       << QStringLiteral("Ada") << 1 << succeeded;
        QTest::newRow("a wrong PIN") << QList{ada} << counted << ada << QStringLiteral("1235")
                                     << PinOutcome::pinNotRecognised().toString() << QString() << 1 << countedOnce;
        QTest::newRow("neither the PIN's length nor the asset is asked")
            << QList{nowhere} << counted << nowhere << QStringLiteral("123456") << accepted(16) << QStringLiteral("Fay")
            << 1 << succeeded;
        // Two stored entries share id 11 and the same hash. The name comes from the last of them,
        // not from the entry that was passed in.
        QTest::newRow("the stored name is shown, the last of two")
            << QList{ada, renamed} << counted << ada << QStringLiteral("1234") << accepted(11)
            << QStringLiteral("Ada Byron") << 1 << succeeded;
        // The passed entry is older than the vault. Its hash no longer matches the stored one, so
        // it is refused before hashing, even though the PIN fits the old hash.
        QTest::newRow("the operator's hash changed since the list was shown")
            << QList{rehashed} << counted << ada << QStringLiteral("1234") << PinOutcome::pinEntryGone().toString()
            << QString() << 0 << counted;
        // Unlike identify, verify knows the operator from the start and can answer with the lock
        // without checking a hash.
        QTest::newRow("the platform locked the PIN")
            << QList{locked} << counted << locked << QStringLiteral("1234") << PinOutcome::pinLocked().toString()
            << QString() << 0 << counted;
        QTest::newRow("cooling down") << QList{ada} << cooling << ada << QStringLiteral("1234")
                                      << PinOutcome::pinTooManyRecently(signInAt(45)).toString() << QString() << 0
                                      << cooling;
        QTest::newRow("stopped") << QList{ada} << stopped << ada << QStringLiteral("1234")
                                 << PinOutcome::pinScreenStopped().toString() << QString() << 0 << stopped;
        QTest::newRow("a too costly hash") << QList{costly} << counted << costly << QStringLiteral("1234")
                                           << PinOutcome::pinCheckUnavailable().toString() << QString() << 0 << counted;
    }

    void verify()
    {
        QFETCH(QList<PinEntry>, entries);
        QFETCH(PinAttempts, attempts);
        QFETCH(PinEntry, entry);
        QFETCH(QString, pin);
        QFETCH(QString, outcome);
        QFETCH(QString, shownName);
        QFETCH(int, hashed);
        QFETCH(PinAttempts, after);
        PinSignInRig rig;
        rig.fill(entries, attempts);

        const PinOutcome answer = finish(rig.signIn.verify(entry, pin));
        QCOMPARE(answer.toString(), outcome);
        // An answer without an operator compares as an empty name, so the refused rows also check
        // that no operator is handed out.
        QCOMPARE(answer.acceptedOperator() ? answer.acceptedOperator()->displayName : QString(), shownName);
        QCOMPARE(rig.hashes.checked.size(), hashed);
        QCOMPARE(signInAttemptsText(rig.contents().attempts), signInAttemptsText(after));
    }

    // The lock runs to 60 s after the start. At 59 s the PIN is still refused, and at exactly 60 s
    // it is accepted, so the end time itself is no longer locked.
    void aLockThatEndsLetsTheSamePinIn()
    {
        PinSignInRig rig;
        rig.fill({fakeEntry(11, QStringLiteral("Ada"), QStringLiteral("1234"), 4, {signInAsset},
                              signInAt(60))});
        QCOMPARE(finish(rig.signIn.identify(signInAsset, QStringLiteral("1234"))), PinOutcome::pinLocked());
        rig.clock.advance(59s);
        QCOMPARE(finish(rig.signIn.identify(signInAsset, QStringLiteral("1234"))), PinOutcome::pinLocked());
        rig.clock.advance(1s);
        QCOMPARE(finish(rig.signIn.identify(signInAsset, QStringLiteral("1234"))),
                 PinOutcome::pinAccepted(KioskOperator{11, QStringLiteral("Ada")}));
        // Locked answers count as no wrong PIN.
        QCOMPARE(rig.contents().attempts.unreported, qint64(0));
    }

    // Two hours is far more than the 300 s window, so either shift would upset the count if the
    // stored times stayed where they were.
    void theShortWindowMovesWithTheWallClock_data()
    {
        QTest::addColumn<qint64>("shiftMs");
        QTest::newRow("set forward two hours") << qint64(2 * 3600 * 1000);
        QTest::newRow("set back two hours") << qint64(-2 * 3600 * 1000);
    }

    void theShortWindowMovesWithTheWallClock()
    {
        QFETCH(qint64, shiftMs);
        PinSignInRig rig;
        rig.fill({fakeEntry(11, QStringLiteral("Ada"), QStringLiteral("1234"), 4)});
        // Wrong PINs at 0, 20, 40 and 60 s, with the clock at 80 s after the loop.
        for (int wrong = 0; wrong < 4; ++wrong) {
            QCOMPARE(finish(rig.signIn.identify(signInAsset, QStringLiteral("0000"))), PinOutcome::pinNotRecognised());
            rig.clock.advance(20s);
        }
        rig.clock.setNowMs(rig.clock.nowMs() + shiftMs);
        // The stored start has to move with the clock, so the first wrong PIN still lies 80 s back
        // and this fifth one cools down. Unmoved, a forward shift would make it 7280 s old and
        // start a new window. The cool-down is counted from the new time.
        QCOMPARE(finish(rig.signIn.identify(signInAsset, QStringLiteral("0000"))),
                 PinOutcome::pinTooManyRecently(rig.clock.now().addSecs(60)));
    }

    // Differences under 1000 ms in either direction are ignored. From 1000 ms on the whole shift
    // is applied, so 2500 ms moves the times by 2500 and not by a rounded 2000.
    void shiftsUnderASecondAreNoise_data()
    {
        QTest::addColumn<qint64>("shiftMs");
        QTest::addColumn<qint64>("movedMs");
        QTest::newRow("half a second forward") << qint64(500) << qint64(0);
        QTest::newRow("half a second back") << qint64(-500) << qint64(0);
        QTest::newRow("just under a second back") << qint64(-999) << qint64(0);
        QTest::newRow("one second forward") << qint64(1000) << qint64(1000);
        QTest::newRow("one second back") << qint64(-1000) << qint64(-1000);
        QTest::newRow("two and a half seconds back") << qint64(-2500) << qint64(-2500);
    }

    void shiftsUnderASecondAreNoise()
    {
        QFETCH(qint64, shiftMs);
        QFETCH(qint64, movedMs);
        PinSignInRig rig;
        rig.fill({fakeEntry(11, QStringLiteral("Ada"), QStringLiteral("1234"), 4)});
        QCOMPARE(finish(rig.signIn.identify(signInAsset, QStringLiteral("0000"))), PinOutcome::pinNotRecognised());
        // Both clocks move here, so this is time passing. Only the next step sets them apart and
        // counts as a shift.
        rig.clock.advance(3s);
        rig.clock.setNowMs(rig.clock.nowMs() + shiftMs);
        // Asking for the lockout is enough to notice the shift and store the moved times. No
        // further PIN is needed.
        QCOMPARE(finish(rig.signIn.lockout()), PinLockout::pinOpen());
        QCOMPARE(signInTimeText(rig.contents().attempts.softSince), signInTimeText(signInStart.addMSecs(movedMs)));
        QCOMPARE(signInTimeText(rig.contents().attempts.hardSince), signInTimeText(signInStart.addMSecs(movedMs)));
    }

    void aNewCheckSeesNoShiftFromBeforeItStarted()
    {
        PinSignInRig rig;
        rig.fill({fakeEntry(11, QStringLiteral("Ada"), QStringLiteral("1234"), 4)});
        QCOMPARE(finish(rig.signIn.identify(signInAsset, QStringLiteral("0000"))), PinOutcome::pinNotRecognised());
        // Shares the store and the clock with the rig but has made no check yet. Its hash checker
        // is never asked, as only the lockout is read.
        PinSignIn restarted(rig.memory, rig.clock, [](QString, QString) -> QCoro::Task<bool> { co_return false; });
        rig.clock.setNowMs(rig.clock.nowMs() + 7200 * 1000);
        // As after a restart: a check that has not looked at the clock yet cannot tell a clock
        // change from the time the app was away.
        QCOMPARE(finish(restarted.lockout()), PinLockout::pinOpen());
        QCOMPARE(signInTimeText(rig.contents().attempts.softSince), signInTimeText(signInStart));
    }

    // The answer is dropped when the operators of this asset changed in hash, lock, length or
    // number, or came from a newer snapshot. A new order, a new name or a change on another asset
    // leaves it standing.
    void entriesReplacedWhileHashing_data()
    {
        QTest::addColumn<QList<PinEntry>>("replacement");
        QTest::addColumn<QString>("snapshot");
        QTest::addColumn<QString>("outcome");
        const PinEntry ada = fakeEntry(11, QStringLiteral("Ada"), QStringLiteral("1234"), 4);
        const PinEntry bo = fakeEntry(12, QStringLiteral("Bo"), QStringLiteral("5678"), 4);
        const PinEntry elsewhere = fakeEntry(14, QStringLiteral("Di"), QStringLiteral("1111"), 4, {6});
        const QString gone = PinOutcome::pinEntryGone().toString();
        const QString accepted = PinOutcome::pinAccepted(KioskOperator{11, {}}).toString();
        QTest::newRow("a new hash for the operator")
            << QList{fakeEntry(11, QStringLiteral("Ada"), QStringLiteral("9999"), 4), bo}
            << QStringLiteral("S1") << gone;
        QTest::newRow("the operator now locked")
            << QList{fakeEntry(11, QStringLiteral("Ada"), QStringLiteral("1234"), 4, {signInAsset},
                                 signInAt(600)),
                     bo}
            << QStringLiteral("S1") << gone;
        QTest::newRow("another PIN length") << QList{fakeEntry(11, QStringLiteral("Ada"), QStringLiteral("1234"), 6), bo}
                                            << QStringLiteral("S1") << gone;
        QTest::newRow("one operator more")
            << QList{ada, bo, fakeEntry(13, QStringLiteral("Cy"), QStringLiteral("2468"), 4)}
            << QStringLiteral("S1") << gone;
        QTest::newRow("one operator fewer") << QList{ada} << QStringLiteral("S1") << gone;
        // The entries are equal, yet the new snapshot name alone makes the check start from
        // outdated data.
        QTest::newRow("the same operators from a newer snapshot") << QList{ada, bo} << QStringLiteral("S2") << gone;
        QTest::newRow("the same operators in another order") << QList{bo, ada} << QStringLiteral("S1") << accepted;
        QTest::newRow("a new name alone") << QList{fakeEntry(11, QStringLiteral("Ada B"), QStringLiteral("1234"), 4), bo}
                                          << QStringLiteral("S1") << accepted;
        QTest::newRow("an operator of another asset more") << QList{ada, bo, elsewhere} << QStringLiteral("S1")
                                                           << accepted;
    }

    void entriesReplacedWhileHashing()
    {
        QFETCH(QList<PinEntry>, replacement);
        QFETCH(QString, snapshot);
        QFETCH(QString, outcome);
        PinSignInRig rig;
        rig.fill({fakeEntry(11, QStringLiteral("Ada"), QStringLiteral("1234"), 4),
                  fakeEntry(12, QStringLiteral("Bo"), QStringLiteral("5678"), 4)});
        const OneShot<> gate;
        // Set before the check starts, since the checker looks for the gate when it is called.
        rig.hashes.gate = gate;
        RunningPinCheck check(rig.signIn.identify(signInAsset, QStringLiteral("1234")));
        // Both hashes being under way shows that the check has read its entries. Replacing them
        // sooner would test a check that simply saw the new list.
        QTRY_COMPARE(rig.hashes.checked.size(), qsizetype(2));
        // A second vault object on the same store plays the part of a sync running beside the
        // keypad.
        PinVault sync(rig.memory);
        QVERIFY(finish(sync.replaceEntries(replacement, [] { return true; }, snapshot)));
        gate.set();
        QTRY_VERIFY(check.outcome->has_value());
        QCOMPARE(check.outcome->value().toString(), outcome);
        // A check that lost its entries counts nothing.
        QCOMPARE(rig.contents().attempts.unreported, qint64(0));
    }

    // Covers the later gap: the hash has matched, and the list changes while the cleared counters
    // are being stored. The entries must be looked at once more after that write, or an outdated
    // PIN would be accepted.
    void entriesReplacedWhileTheSuccessIsWritten()
    {
        WriteHoldingStore store;
        PinSignInRig rig(&store);
        const PinEntry bo = fakeEntry(12, QStringLiteral("Bo"), QStringLiteral("5678"), 4);
        // A wrong PIN before, so the success has counters to clear and writes.
        rig.fill({fakeEntry(11, QStringLiteral("Ada"), QStringLiteral("1234"), 4), bo},
                 signInWindows(1, signInAt(-30), 1, signInAt(-30), 1));
        PinVault sync(store);
        // Kept outside the hook and finished after the check. The hook runs inside the write the
        // check is waiting for, so waiting there for the replacement could block both.
        std::optional<QCoro::Task<bool>> replacing;
        // The sync's turn on the vault comes between the success and the last look at the list.
        store.beforeNextWrite = [&] {
            replacing.emplace(sync.replaceEntries({fakeEntry(11, QStringLiteral("Ada"), QStringLiteral("4321"), 4), bo},
                                                  [] { return true; }, QStringLiteral("S1")));
        };
        QCOMPARE(finish(rig.signIn.identify(signInAsset, QStringLiteral("1234"))), PinOutcome::pinEntryGone());
        // Without a write the hook would never run and the test would prove nothing, so make sure
        // the replacement was started.
        QVERIFY(replacing);
        QVERIFY(finish(std::move(*replacing)));
        // The check's own write must not bring the old entries back over the new ones.
        QCOMPARE(rig.contents().entries.first().pinHash, fakePinHash(QStringLiteral("4321")));
    }

    // Di's entry is the last of the three that fit. Checked one after another, the closed gate on
    // the first hash would keep the other two from starting. Cy's six-digit hash is not among
    // them.
    void everyFittingHashIsCheckedAtOnce()
    {
        PinSignInRig rig;
        rig.fill({fakeEntry(11, QStringLiteral("Ada"), QStringLiteral("1234"), 4),
                  fakeEntry(12, QStringLiteral("Bo"), QStringLiteral("5678"), 4),
                  fakeEntry(13, QStringLiteral("Cy"), QStringLiteral("123456"), 6),
                  fakeEntry(14, QStringLiteral("Di"), QStringLiteral("2468"), 4)});
        const OneShot<> gate;
        rig.hashes.gate = gate;
        RunningPinCheck check(rig.signIn.identify(signInAsset, QStringLiteral("2468")));
        letPostedWorkRun();
        // All three of its length are under way before any has answered.
        QTRY_COMPARE(rig.hashes.checked,
                     QStringList({fakePinHash(QStringLiteral("1234")), fakePinHash(QStringLiteral("5678")),
                                  fakePinHash(QStringLiteral("2468"))}));
        QVERIFY(!check.outcome->has_value());
        gate.set();
        QTRY_VERIFY(check.outcome->has_value());
        QCOMPARE(**check.outcome, PinOutcome::pinAccepted(KioskOperator{14, QStringLiteral("Di")}));
    }

    // The limit is measured on the fake clock: at 9999 ms the check is still open, and at 10000 ms
    // it gives up. A check that ran out of time is no wrong PIN, so the three counted before stay
    // three.
    void hashChecksHaveTenSeconds()
    {
        PinSignInRig rig;
        const PinAttempts counted = signInWindows(3, signInAt(-5), 3, signInAt(-5), 3);
        rig.fill({fakeEntry(11, QStringLiteral("Ada"), QStringLiteral("1234"), 4)}, counted);
        // No handle to this gate is kept, so it is never opened and the time limit is the only way
        // out.
        rig.hashes.gate = OneShot<>();
        RunningPinCheck check(rig.signIn.identify(signInAsset, QStringLiteral("0000")));
        QTRY_COMPARE(rig.hashes.checked.size(), qsizetype(1));
        rig.clock.advance(9999ms);
        QVERIFY(!check.outcome->has_value());
        rig.clock.advance(1ms);
        QTRY_VERIFY(check.outcome->has_value());
        QCOMPARE(**check.outcome, PinOutcome::pinCheckUnavailable());
        QCOMPARE(signInAttemptsText(rig.contents().attempts), signInAttemptsText(counted));
    }

    void aWrongPinIsStoredBeforeTheAnswer_data()
    {
        QTest::addColumn<bool>("identifying");
        QTest::newRow("identify") << true;
        QTest::newRow("verify") << false;
    }

    // A wrong PIN must be in the store before its answer appears, or closing the app in between
    // would lose the count. The 30 s spent here pass the ten-second limit, which applies to the
    // hash checks and not to the write.
    void aWrongPinIsStoredBeforeTheAnswer()
    {
        QFETCH(bool, identifying);
        WriteHoldingStore store;
        PinSignInRig rig(&store);
        const PinEntry ada = fakeEntry(11, QStringLiteral("Ada"), QStringLiteral("1234"), 4);
        rig.fill({ada});
        store.holdWrites = true;
        // The entry is passed to verify directly, while identify has to find it by asset. Both
        // must wait for the same write.
        RunningPinCheck check(identifying ? rig.signIn.identify(signInAsset, QStringLiteral("0000"))
                                          : rig.signIn.verify(ada, QStringLiteral("0000")));
        // From here on the hash has been judged wrong and only the store holds the answer back.
        QTRY_COMPARE(store.waitingWrites, 1);
        // However long the store takes, the keypad keeps checking.
        rig.clock.advance(30s);
        letPostedWorkRun();
        QVERIFY(!check.outcome->has_value());
        store.writesGo.set();
        QTRY_VERIFY(check.outcome->has_value());
        QCOMPARE(**check.outcome, PinOutcome::pinNotRecognised());
        QCOMPARE(rig.contents().attempts.unreported, qint64(1));
    }

    // A wrong PIN that cannot be counted stops the screen, because otherwise guesses would cost
    // nothing while the store refuses writes.
    void pinsWithAStoreThatCannotWrite_data()
    {
        QTest::addColumn<bool>("identifying");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("outcome");
        const QString stopped = PinOutcome::pinScreenStopped().toString();
        const QString accepted = PinOutcome::pinAccepted(KioskOperator{11, {}}).toString();
        QTest::newRow("identify, a wrong PIN") << true << QStringLiteral("0000") << stopped;
        QTest::newRow("verify, a wrong PIN") << false << QStringLiteral("0000") << stopped;
        // The counters stay as they were, which never turns a right PIN away.
        QTest::newRow("identify, the right PIN") << true << QStringLiteral("1234") << accepted;
        QTest::newRow("verify, the right PIN") << false << QStringLiteral("1234") << accepted;
    }

    void pinsWithAStoreThatCannotWrite()
    {
        QFETCH(bool, identifying);
        QFETCH(QString, pin);
        QFETCH(QString, outcome);
        PinSignInRig rig;
        const PinAttempts counted = signInWindows(1, signInAt(-5), 1, signInAt(-5), 1);
        const PinEntry ada = fakeEntry(11, QStringLiteral("Ada"), QStringLiteral("1234"), 4);
        rig.fill({ada}, counted);
        // Switched on after the fill, which needs a working store itself. Reading still works, so
        // the entries are found and the counters can be compared at the end.
        rig.memory.setFailWrites(true);
        const PinOutcome answer =
            finish(identifying ? rig.signIn.identify(signInAsset, pin) : rig.signIn.verify(ada, pin));
        QCOMPARE(answer.toString(), outcome);
        QCOMPARE(signInAttemptsText(rig.contents().attempts), signInAttemptsText(counted));
    }

    // Unlike a failed write, an unreadable vault turns the right PIN away too, since neither the
    // entries nor the counters are known. The operator list comes back empty instead of failing,
    // and no hash is checked.
    void aStoreThatCannotBeReadStopsTheScreen()
    {
        PinSignInRig rig;
        const PinEntry ada = fakeEntry(11, QStringLiteral("Ada"), QStringLiteral("1234"), 4);
        rig.fill({ada});
        rig.memory.setFailReads(true);
        QCOMPARE(finish(rig.signIn.identify(signInAsset, QStringLiteral("1234"))), PinOutcome::pinScreenStopped());
        QCOMPARE(finish(rig.signIn.verify(ada, QStringLiteral("1234"))), PinOutcome::pinScreenStopped());
        QCOMPARE(finish(rig.signIn.lockout()), PinLockout::pinStopped());
        QCOMPARE(finish(rig.signIn.operatorsFor(signInAsset)), QList<PinEntry>());
        QVERIFY(rig.hashes.checked.isEmpty());
    }

    void lockout_data()
    {
        QTest::addColumn<PinAttempts>("attempts");
        QTest::addColumn<int>("kind");
        QTest::addColumn<std::optional<QDateTime>>("until");
        PinAttempts cooling;
        cooling.coolUntil = signInAt(30);
        PinAttempts coolingFarAhead;
        // Two hours lies beyond the 60 s a cool-down lasts, so the answer is cut to 60 s from now.
        // A cool-down left from a wrong clock cannot keep the keypad shut for long.
        coolingFarAhead.coolUntil = signInAt(7200);
        PinAttempts wiped;
        // The mark alone stops the screen, with no counters or times beside it.
        wiped.wiped = true;
        // The hour ends at 3600 s exactly: a window opened 3599 s ago still stops the screen, and
        // one second more opens it again.
        const PinAttempts twentyThisHour = signInWindows(0, std::nullopt, 20, signInAt(-3599), 0);
        const PinAttempts twentyLastHour = signInWindows(0, std::nullopt, 20, signInAt(-3600), 0);
        QTest::newRow("no wrong PINs") << PinAttempts{} << int(PinLockout::Kind::open) << std::optional<QDateTime>();
        QTest::newRow("cooling down") << cooling << int(PinLockout::Kind::coolingDown)
                                      << std::optional<QDateTime>(signInAt(30));
        QTest::newRow("a cool-down left two hours ahead")
            << coolingFarAhead << int(PinLockout::Kind::coolingDown) << std::optional<QDateTime>(signInAt(60));
        QTest::newRow("wiped") << wiped << int(PinLockout::Kind::stopped) << std::optional<QDateTime>();
        QTest::newRow("20 wrong PINs within the hour")
            << twentyThisHour << int(PinLockout::Kind::stopped) << std::optional<QDateTime>();
        QTest::newRow("20 wrong PINs an hour ago") << twentyLastHour << int(PinLockout::Kind::open)
                                                   << std::optional<QDateTime>();
    }

    void lockout()
    {
        QFETCH(PinAttempts, attempts);
        QFETCH(int, kind);
        QFETCH(std::optional<QDateTime>, until);
        PinSignInRig rig;
        // The vault holds no operators, so the lockout has to come from the counters alone.
        rig.fill({}, attempts);
        const PinLockout lockout = finish(rig.signIn.lockout());
        QCOMPARE(int(lockout.kind), kind);
        QCOMPARE(signInTimeText(lockout.until), signInTimeText(until));
        // Asking again must give the same answer, so reading the lockout does not use it up or
        // move its end.
        QCOMPARE(finish(rig.signIn.lockout()), lockout);
    }

    void operatorsAreListedByName()
    {
        PinSignInRig rig;
        rig.fill({fakeEntry(3, QStringLiteral("bo"), QStringLiteral("1"), 4),
                  fakeEntry(9, QStringLiteral("Ada"), QStringLiteral("2"), 4),
                  fakeEntry(2, QString(), QStringLiteral("3"), 4),
                  fakeEntry(4, QStringLiteral("ada"), QStringLiteral("4"), 4),
                  fakeEntry(7, QStringLiteral("Abe"), QStringLiteral("5"), 4, {6})});
        QList<qint64> ids;
        for (const PinEntry& entry : finish(rig.signIn.operatorsFor(signInAsset)))
            ids.append(entry.websiteUserId);
        // Upper and lower case sort together, which puts both spellings of Ada before bo. Id 4
        // comes before 9 although 9 is stored first, so the stored order does not settle equal
        // names. The nameless entry comes last, and 7 is missing because it belongs to asset 6.
        QCOMPARE(ids, QList<qint64>({4, 9, 3, 2}));
        QVERIFY(!rig.signIn.identifiesUnlisted());
        QCOMPARE(rig.signIn.now(), signInStart);
    }

    void aTooCostlyHashNeverReachesTheWorkers()
    {
        // The real derivation on the worker pool, with one operator's hash at two thousand million rounds.
        PinSignInRig rig;
        // The same salt goes into the hash text and into the derivation below. The two must agree,
        // or the right PIN would not match.
        const QByteArray salt = "Qw3salt";
        const QString hal = QStringLiteral("pbkdf2_sha256$1000$Qw3salt$")
            + QString::fromLatin1(
                QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, "5678", salt, 1000, 32).toBase64());
        const PinEntry gus = signInEntry(21, QStringLiteral("Gus"), costlyPinHash, 4);
        const PinEntry halEntry = signInEntry(22, QStringLiteral("Hal"), hal, 4);
        rig.fill({gus, halEntry});
        QStringList derived;
        // A second sign-in over the same vault that uses the real checker. It notes each hash
        // before passing it on, so the list shows what reached the workers.
        PinSignIn real(rig.memory, rig.clock, [&derived](QString pinHash, QString pin) {
            derived.append(pinHash);
            return checkPinHashInBackground(std::move(pinHash), std::move(pin));
        });
        // Waits in real time, because the work is done on other threads. The fake clock stands
        // still, so the ten-second limit cannot end a check here, and one that hangs shows up as
        // an empty answer after 5 s.
        const auto answer = [](QCoro::Task<PinOutcome> task) {
            RunningPinCheck check(std::move(task));
            const std::shared_ptr<std::optional<PinOutcome>> outcome = check.outcome;
            // Far beyond what a few thousand rounds take; a derivation of the costly hash would not end in it.
            return QTest::qWaitFor([outcome] { return outcome->has_value(); }, 5000) ? *outcome
                                                                                      : std::optional<PinOutcome>();
        };
        // Gus is skipped for his round count and Hal's hash matches, so one derivation is enough
        // for an answer.
        QCOMPARE(answer(real.identify(signInAsset, QStringLiteral("5678"))),
                 std::optional(PinOutcome::pinAccepted(KioskOperator{22, QStringLiteral("Hal")})));
        // Hal's hash does not match and Gus's cannot be checked, so the PIN is neither accepted
        // nor counted.
        QCOMPARE(answer(real.identify(signInAsset, QStringLiteral("1234"))), std::optional(PinOutcome::pinCheckUnavailable()));
        // verify has a single hash to check and refuses it for its cost, so nothing is derived.
        QCOMPARE(answer(real.verify(gus, QStringLiteral("1234"))), std::optional(PinOutcome::pinCheckUnavailable()));
        QCOMPARE(answer(real.verify(halEntry, QStringLiteral("5678"))),
                 std::optional(PinOutcome::pinAccepted(KioskOperator{22, QStringLiteral("Hal")})));
        QCOMPARE(answer(real.verify(halEntry, QStringLiteral("5679"))), std::optional(PinOutcome::pinNotRecognised()));
        // Two from identify and two from verify for Hal. The check for Gus alone adds none, and
        // his hash does not appear.
        QCOMPARE(derived, QStringList({hal, hal, hal, hal}));
        // Only the one wrong PIN for Hal counts.
        QCOMPARE(rig.contents().attempts.unreported, qint64(1));
    }
};

// Hands the test to the runner as a QObject, so the class itself can stay in this source file.
std::unique_ptr<QObject> makePinSignInTest()
{
    return std::make_unique<TestPinSignIn>();
}

} // namespace vantorel

#include "test_pin_sign_in.moc"
