/*
 * Checks the stores for small confidential values: one in memory, one on the system keyring, and
 * one that chooses between the two. The choosing store probes the keyring at its first operation,
 * makes later operations follow that decision, and falls back to memory when the probe refuses,
 * throws or runs out of time. A scripted probe and a fake clock drive each outcome without a real
 * keyring. Tasks start running when they are called, so a test can leave one suspended, change the
 * clock or a hold, and then complete it.
 */
#include "platform_tests.h"

#include "platform/application_secure_store.h"
#include "platform/keychain_secure_store.h"
#include "platform/memory_secure_store.h"
#include "platform/platform_exception.h"
#include "support/core/fake_clock.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QTest>

using namespace vantorel;
using namespace std::chrono_literals;

namespace {

// What a probe of the keyring does in one case.
enum class ProbeBehaviour {
    answers,
    refuses,
    throws,
    neverAnswers
};

// Plays one chosen outcome and counts its runs. It is a QObject so that the silent case has a
// signal to wait for.
class ScriptedProbe : public QObject
{
    Q_OBJECT

public:
    explicit ScriptedProbe(ProbeBehaviour behaviour)
        : m_behaviour(behaviour)
    { }

    QCoro::Task<bool> run()
    {
        ++calls;
        switch (m_behaviour) {
        case ProbeBehaviour::answers:
            co_return true;
        case ProbeBehaviour::refuses:
            co_return false;
        case ProbeBehaviour::throws:
            // Thrown inside a coroutine, so the exception is kept in the task and reaches whoever
            // awaits it, not the code that merely calls run().
            throw PlatformException(QStringLiteral("No keyring."));
        case ProbeBehaviour::neverAnswers:
            // No code here emits this signal, so the coroutine stays suspended and the store's own
            // time limit has to end the wait.
            co_await qCoro(this, &ScriptedProbe::never);
            co_return true;
        }
        co_return false;
    }

    int calls = 0;

signals:
    void never();

private:
    ProbeBehaviour m_behaviour;
};

// A keyring stand-in that the test can look into after the store chose it.
struct KeyringSpy
{
    // Does not own the store. It stays null until the factory is called, and is valid only as long
    // as the owner of the made store keeps it.
    MemorySecureStore* store = nullptr;

    ApplicationSecureStore::KeyringFactory factory()
    {
        // The function captures this object's address, so the spy must outlive every use of it.
        // The tests declare it before the store that receives the factory.
        return [this] {
            auto made = std::make_unique<MemorySecureStore>();
            store = made.get();
            return made;
        };
    }
};

// Returns false when the task ends normally. Any other kind of exception passes through and is not
// mistaken for the expected one.
bool failsWithPlatformException(QCoro::Task<> task)
{
    try {
        complete(std::move(task));
    } catch (const PlatformException&) {
        return true;
    }
    return false;
}

} // namespace

Q_DECLARE_METATYPE(ProbeBehaviour)

class TestSecureStore : public QObject
{
    Q_OBJECT

private slots:
    void memoryStoreKeepsValuesByKey()
    {
        MemorySecureStore store;
        QCOMPARE(complete(store.read(QStringLiteral("vantorel.has_logged_in"))), std::nullopt);
        complete(store.write(QStringLiteral("vantorel.has_logged_in"), QStringLiteral("1")));
        complete(store.write(QStringLiteral("vantorel.session_cookie"), QStringLiteral("abc")));
        // A second write to the same key replaces the value, so the read below gives "0" and the
        // key is listed once.
        complete(store.write(QStringLiteral("vantorel.has_logged_in"), QStringLiteral("0")));
        QCOMPARE(complete(store.read(QStringLiteral("vantorel.has_logged_in"))), QStringLiteral("0"));
        complete(store.remove(QStringLiteral("vantorel.session_cookie")));
        // Removing a key that does not exist is no error; a throw here would fail the test.
        complete(store.remove(QStringLiteral("never.written")));
        QCOMPARE(complete(store.read(QStringLiteral("vantorel.session_cookie"))), std::nullopt);
        QCOMPARE(store.values().keys(), QStringList{QStringLiteral("vantorel.has_logged_in")});
    }

    void memoryStoreFailsOnRequest()
    {
        MemorySecureStore store;
        complete(store.write(QStringLiteral("k"), QStringLiteral("v")));

        store.setFailReads(true);
        bool readFailed = false;
        // Written out because the helper above takes a task without a result, whereas a read
        // yields a value.
        try {
            complete(store.read(QStringLiteral("k")));
        } catch (const PlatformException&) {
            readFailed = true;
        }
        QVERIFY(readFailed);
        // Writes still work while only reads fail.
        complete(store.write(QStringLiteral("k"), QStringLiteral("w")));
        store.setFailReads(false);

        // This switch covers removal as well as writing. Neither failed call may alter the store,
        // so the value is still "w" at the end.
        store.setFailWrites(true);
        QVERIFY(failsWithPlatformException(store.write(QStringLiteral("k"), QStringLiteral("x"))));
        QVERIFY(failsWithPlatformException(store.remove(QStringLiteral("k"))));
        QCOMPARE(complete(store.read(QStringLiteral("k"))), QStringLiteral("w"));
    }

    void heldOperationsRunInCallOrderOnRelease()
    {
        MemorySecureStore store;
        store.operations().hold();
        QStringList order;
        // The value is taken by copy because the coroutine outlives the call's argument while it
        // is held. The lambda needs a name for the same reason: its captures live in the lambda
        // object, which must last until both tasks are done.
        auto write = [&](QString value) -> QCoro::Task<> {
            co_await store.write(QStringLiteral("k"), value);
            order << value;
        };
        auto first = write(QStringLiteral("first"));
        auto second = write(QStringLiteral("second"));
        // Both calls have already reached the hold, though nothing has awaited them. Nothing is
        // stored until the release.
        QCOMPARE(store.operations().waitingCount(), 2);
        QVERIFY(store.values().isEmpty());

        store.operations().release();
        complete(std::move(first));
        complete(std::move(second));
        QCOMPARE(order, QStringList({QStringLiteral("first"), QStringLiteral("second")}));
        QCOMPARE(store.values().value(QStringLiteral("k")), QStringLiteral("second"));
    }

    // Resuming a coroutine twice for one wait is undefined behaviour, so repeated releases must
    // not queue the same waiter again. Here "first" waits through one release, "second" joins a
    // new hold, and two more releases follow before the event loop gets a turn.
    void aReleaseTwiceInOneTurnLetsEachOperationGoOnOnce()
    {
        MemorySecureStore store;
        QStringList order;
        auto write = [&](QString value) -> QCoro::Task<> {
            co_await store.write(QStringLiteral("k"), value);
            order << value;
        };
        store.operations().hold();
        auto first = write(QStringLiteral("first"));
        store.operations().release();
        store.operations().hold();
        auto second = write(QStringLiteral("second"));
        store.operations().release();
        store.operations().release();
        complete(std::move(first));
        complete(std::move(second));
        // Whatever the releases left queued has run by now.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(order, QStringList({QStringLiteral("first"), QStringLiteral("second")}));
        QCOMPARE(store.operations().waitingCount(), 0);
        QCOMPARE(store.values().value(QStringLiteral("k")), QStringLiteral("second"));
    }

    void backendFollowsTheProbe_data()
    {
        QTest::addColumn<ProbeBehaviour>("behaviour");
        QTest::addColumn<bool>("keyring");
        QTest::newRow("keyring answers") << ProbeBehaviour::answers << true;
        QTest::newRow("keyring refuses") << ProbeBehaviour::refuses << false;
        QTest::newRow("probe fails") << ProbeBehaviour::throws << false;
        QTest::newRow("keyring never answers") << ProbeBehaviour::neverAnswers << false;
    }

    void backendFollowsTheProbe()
    {
        QFETCH(ProbeBehaviour, behaviour);
        QFETCH(bool, keyring);

        LogCapture log;
        FakeClock clock;
        ScriptedProbe probe(behaviour);
        KeyringSpy spy;
        ApplicationSecureStore store([&] { return probe.run(); }, spy.factory(), clock, 2000ms);
        // Constructing the store does not decide anything; the write below starts the probe.
        QCOMPARE(store.backend(), ApplicationSecureStore::Backend::undecided);

        auto write = store.write(QStringLiteral("vantorel.has_logged_in"), QStringLiteral("1"));
        if (behaviour == ProbeBehaviour::neverAnswers) {
            // The limit is 2000 ms: at 1999 the choice is still open, and one more millisecond
            // settles it. The write must not be completed before this, because the clock would
            // stand still and the write would wait on.
            clock.advance(1999ms);
            QCOMPARE(store.backend(), ApplicationSecureStore::Backend::undecided);
            clock.advance(1ms);
        }
        complete(std::move(write));

        QCOMPARE(store.backend(),
                 keyring ? ApplicationSecureStore::Backend::keyring : ApplicationSecureStore::Backend::memory);
        // The keyring is created only when it was chosen, so the pointer stays null in the three
        // fallback cases.
        QCOMPARE(spy.store != nullptr, keyring);
        if (keyring)
            QCOMPARE(spy.store->values().value(QStringLiteral("vantorel.has_logged_in")), QStringLiteral("1"));
        QCOMPARE(complete(store.read(QStringLiteral("vantorel.has_logged_in"))), QStringLiteral("1"));
        // The fallback is reported once, although both a write and a read have gone through the
        // store by now.
        QCOMPARE(log.linesWith(QStringLiteral("will not be remembered")).size(), keyring ? 0 : 1);
    }

    void probeRunsOnceForConcurrentFirstOperations()
    {
        FakeClock clock;
        ScriptedProbe probe(ProbeBehaviour::neverAnswers);
        KeyringSpy spy;
        ApplicationSecureStore store([&] { return probe.run(); }, spy.factory(), clock, 500ms);

        // All three operations begin while the probe is still silent, so each finds the choice
        // open. They must share one probe instead of starting their own.
        auto write = store.write(QStringLiteral("a"), QStringLiteral("1"));
        auto read = store.read(QStringLiteral("a"));
        auto remove = store.remove(QStringLiteral("b"));
        clock.advance(500ms);
        complete(std::move(write));
        // The read was called after the write and sees its value, so waiting operations keep their
        // order once memory is chosen.
        QCOMPARE(complete(std::move(read)), QStringLiteral("1"));
        complete(std::move(remove));
        // Comes after the decision and must use it as it stands, which the count of one probe
        // below confirms.
        complete(store.write(QStringLiteral("c"), QStringLiteral("3")));
        QCOMPARE(probe.calls, 1);
    }

    void keyringWithoutServiceFailsLoudly()
    {
        // No session bus is reachable in this binary, so no keyring can answer.
        QVERIFY(!complete(KeychainSecureStore::probe(QStringLiteral("Vantorel test"))));
        // The probe returns false without throwing, while the store itself throws on every
        // operation. An unreachable keyring thus stays distinct from a key without a value, which
        // reads as an empty optional in the memory store.
        KeychainSecureStore store(QStringLiteral("Vantorel test"));
        QVERIFY(
            failsWithPlatformException(store.write(QStringLiteral("vantorel.session_cookie"), QStringLiteral("v"))));
        QVERIFY(failsWithPlatformException(store.remove(QStringLiteral("vantorel.session_cookie"))));
        bool readFailed = false;
        try {
            complete(store.read(QStringLiteral("vantorel.session_cookie")));
        } catch (const PlatformException&) {
            readFailed = true;
        }
        QVERIFY(readFailed);
    }
};

REGISTER_PLATFORM_TEST(TestSecureStore)

#include "test_secure_store.moc"
