/*
 * Checks how a PrestartSession builds, shares, replaces and tears down its offline stores and the
 * coordinator that runs syncs and drains over them. A fixture hands the session factories whose
 * sync and drain objects write a record as they are destroyed, so a test can tell when each went
 * and whether the databases were still open then. Tests open the stores first, then start a
 * coordinator, and then forget the device, switch to kiosk stores or destroy the session. A probe
 * that blocks until released holds a round at its network check while the session changes around
 * it. The last group covers the counters and tokens that decide whether a configuration is still
 * current.
 */
#include "auth/test_support.h"
#include "platform/memory_secure_store.h"
#include "platform/operation_hold.h"
#include "prestart/api/kiosk_sync_stores.h"
#include "prestart/api/offline_coordinator.h"
#include "prestart/cache/asset_cache.h"
#include "prestart/queue/outbound_queue.h"
#include "prestart/prestart_session.h"
#include "prestart/api/reachability.h"
#include "support/core/fake_clock.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

using namespace vantorel;
using namespace vantorel::testing;

namespace {

// Adds the named Qt SQL connections to the cache's own count. The result covers the whole process,
// so tests compare it with a value taken beforehand instead of with a fixed number.
int openOfflineDatabases()
{
    int count = 0;
    for (const QString& name : QSqlDatabase::connectionNames())
        count += name.startsWith(QLatin1String("vantorel-offline-")) ? 1 : 0;
    // The cache holds its own SQLite connection on its worker, outside Qt's list.
    return count + CacheDatabase::openCount();
}

/// What a sync or a drain saw of the stores as it went.
struct Departure
{
    // Starts at -1, which no real count can give, so a departure that was never filled in cannot
    // pass for one that saw no databases.
    int openDatabases = -1;
    /// The queue's pending count read as it went, or -1 when the read failed.
    int pending = -1;
};

/// A sync or drain of the data layer: it keeps the queue it works on, as the real ones will, and
/// reads it once more as it goes.
class RoundPart
{
public:
    // Keeps a plain pointer and a reference, owning neither: the queue must still exist when this
    // object is destroyed, and so must the list it reports into.
    RoundPart(OutboundQueue* queue, std::vector<Departure>& departures)
        : m_queue(queue)
        , m_departures(departures)
    { }
    // The destructor is the measuring point. It runs while the owner is being torn down, so what
    // it reads shows whether the stores were still usable at that moment.
    ~RoundPart()
    {
        Departure seen;
        seen.openDatabases = openOfflineDatabases();
        try {
            // This is a real read of the queue. It gives the true count only while the queue's
            // database is open, which is how a wrong teardown order would show up as -1 in place
            // of 1.
            seen.pending = m_queue ? m_queue->pendingCount() : -1;
        } catch (const OfflineStorageException&) {
            // The exception has to end here: destructors are noexcept by default, so letting it
            // out would terminate the test program instead of failing one comparison.
            seen.pending = -1;
        }
        m_departures.push_back(seen);
    }

private:
    OutboundQueue* m_queue;
    std::vector<Departure>& m_departures;
};

// Bases are destroyed in reverse order of declaration, so the RoundPart goes first and takes its
// reading before the SyncService base is torn down.
class RecordingSync final : public SyncService, RoundPart
{
public:
    // The parts go to the base as an lvalue, not moved, because the next initializer still reads
    // the queue from them.
    RecordingSync(SyncService::Parts parts, std::vector<Departure>& departures)
        : SyncService(parts)
        , RoundPart(&parts.queue, departures)
    { }
    // Finishes without waiting for anything and reports a default result, so a round's timing in
    // these tests is set by the reachability probe alone.
    QCoro::Task<SyncResult> run(bool, QDateTime) override { co_return SyncResult{}; }
};

// Has the same base order as the recording sync, so its reading also comes before its QueueDrain
// base is destroyed.
class RecordingDrain final : public QueueDrain, RoundPart
{
public:
    RecordingDrain(VantorelApi& api, OutboundQueue& queue, std::vector<Departure>& departures)
        : QueueDrain(api, queue)
        , RoundPart(&queue, departures)
    { }
    QCoro::Task<DrainReport> run(QDateTime) override { co_return DrainReport{}; }
};

/// A kiosk screen's stores that are only handed over, never used.
class UnusedPinVault final : public SyncPinVault
{
public:
    QCoro::Task<bool> filledFrom(std::optional<QString>) override { co_return false; }
    QCoro::Task<bool> replaceEntries(QList<PinEntry>, std::function<bool()>, QString) override { co_return false; }
    QCoro::Task<PinVaultContents> read() override { co_return PinVaultContents{}; }
    QCoro::Task<> markReported(qint64) override { co_return; }
};

class UnusedOperatorStore final : public SyncOnlineOperatorStore
{
public:
    QCoro::Task<> replace(QList<SnapshotOperator>) override { co_return; }
};

/// A session over a temporary documents folder with recording sync and drain factories.
struct SessionFixture
{
    // Declared first and so destroyed last: the folder outlives the rest of the fixture. A test's
    // session is declared after the fixture and therefore closes its databases before the folder
    // is removed.
    QTemporaryDir documents;
    MemorySecureStore store;
    FakeClock clock;
    // Answers yes at once. The initializer also takes the clock, so the clock has to stay declared
    // above it.
    Reachability reachability{
        []() -> QCoro::Task<ReachabilityResult> { co_return ReachabilityResult{Reachable::yes, {}}; }, clock};
    // Counts what the factories made, while the lists below count what was destroyed. With two
    // made and one gone, exactly one is still alive.
    int syncsMade = 0;
    int drainsMade = 0;
    std::vector<Departure> syncsGone;
    std::vector<Departure> drainsGone;
    /// What each sync was made with.
    std::vector<SyncService::Parts> partsSeen;

    // The callbacks capture this fixture by pointer, so the fixture must stay where it is and
    // outlive every session built from these services.
    PrestartSession::Services services()
    {
        PrestartSession::Services made;
        made.secureStore = &store;
        // A callback rather than a fixed path: the folder is looked up when the session asks for
        // it, so a test can put in one whose answer changes between two openings.
        made.documentsDirectory = [this] { return documents.path(); };
        made.makeSyncService = [this](SyncService::Parts parts) {
            ++syncsMade;
            // Recorded before the parts are moved into the sync. The copy lets a test read the
            // kiosk stores and call isCurrent long after the sync was made, even once that sync is
            // gone.
            partsSeen.push_back(parts);
            return std::make_unique<RecordingSync>(std::move(parts), syncsGone);
        };
        made.makeQueueDrain = [this](VantorelApi& api, OutboundQueue& queue) {
            ++drainsMade;
            return std::make_unique<RecordingDrain>(api, queue, drainsGone);
        };
        return made;
    }
    std::function<Reachability*()> network()
    {
        return [this] { return &reachability; };
    }
};

/// A network probe that waits until released, so a round can be caught waiting for the network.
struct HeldProbe
{
    // The probe's lambda waits on the hold member, so the hold must be constructed before any
    // probe runs and must outlive the reachability object. The declaration order below gives both.
    explicit HeldProbe(FakeClock& clock)
        : reachability([this]() -> QCoro::Task<ReachabilityResult> {
              co_await hold.pass();
              co_return ReachabilityResult{Reachable::yes, {}};
          }, clock)
    {
        // Closed from the start, so the first probe already waits. After release() the waiting
        // probe goes on and answers yes.
        hold.hold();
    }
    std::function<Reachability*()> network()
    {
        return [this] { return &reachability; };
    }

    // Must stay above the reachability member, whose probe uses it.
    OperationHold hold;
    Reachability reachability;
};

} // namespace

class TestPrestartSession : public QObject
{
    Q_OBJECT

private slots:
    // ---- lifetimes ----

    void goingEndsTheRoundsBeforeTheStoresTheyUse()
    {
        SessionFixture f;
        // Taken before the session exists, so databases that are open for other reasons cancel out
        // of the differences below.
        const int before = openOfflineDatabases();
        auto session = std::make_unique<PrestartSession>(f.services());
        const PrestartSession::Stores stores = finish(session->stores());
        SubmissionToStore completed;
        completed.assetId = 7;
        completed.clientUuid = QStringLiteral("3f1c2a9e-5b7d-4c61-9e0a-2d8b6f4a1c35");
        completed.completedAt = QDateTime::currentDateTimeUtc();
        completed.ownerWebsiteUserId = 42;
        completed.ownerOrigin = QStringLiteral("https://platform.example");
        // Puts exactly one unsent item in the queue. The departing sync and drain must each read
        // back 1, which neither an empty queue nor a failed read would give.
        stores.queue->enqueueSubmission(completed);
        QVERIFY(session->startCoordinator(f.network()));
        // One connection belongs to the cache and one to the queue.
        QCOMPARE(openOfflineDatabases() - before, 2);

        session.reset();
        // The sync and the drain went while both databases were open and could still read the
        // queue; the databases closed after them.
        QCOMPARE(f.syncsGone.size(), size_t(1));
        QCOMPARE(f.drainsGone.size(), size_t(1));
        for (const Departure& gone : {f.syncsGone.front(), f.drainsGone.front()}) {
            QCOMPARE(gone.openDatabases - before, 2);
            QCOMPARE(gone.pending, 1);
        }
        // Back at the baseline, so destroying the session closed both databases and left no
        // connection behind.
        QCOMPARE(openOfflineDatabases(), before);
    }

    void aFailedOpeningIsTriedAgain()
    {
        SessionFixture f;
        // A documents folder that cannot hold the databases: a file stands where its parent goes.
        const QString blocked = QDir(f.documents.path()).filePath(QStringLiteral("not-a-folder"));
        {
            // The inner scope closes the file before the session tries its path. What matters is
            // only that an ordinary file occupies the name, so no folder can be made beneath it.
            QFile file(blocked);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QString documents = QDir(blocked).filePath(QStringLiteral("documents"));
        PrestartSession::Services services = f.services();
        // Captures the local string by reference. Assigning to it further down redirects the same
        // session to a usable folder without building a new one.
        services.documentsDirectory = [&documents] { return documents; };
        PrestartSession session(services);
        QVERIFY_THROWS_EXCEPTION(OfflineStorageException, finish(session.stores()));

        // The same session must now succeed: a failed opening may not be remembered as the final
        // answer.
        documents = f.documents.path();
        const PrestartSession::Stores stores = finish(session.stores());
        QVERIFY(stores.cache && stores.queue);
        finish(stores.cache->meta()); // the cache opens its file at its first statement
        QVERIFY(QFile::exists(QDir(documents).filePath(QString::fromLatin1(CacheDatabase::fileName))));
        QVERIFY(QFile::exists(QDir(documents).filePath(QString::fromLatin1(QueueDatabase::fileName))));
    }

    void aKioskScreensRoundsFillItsVaultAndOperators()
    {
        SessionFixture f;
        UnusedPinVault vault;
        UnusedOperatorStore operators;
        const PrestartSession::KioskStores kiosk{&vault, &operators};
        PrestartSession session(f.services());
        // The stores have to be open before a coordinator can start; without this step
        // startCoordinator would return null.
        finish(session.stores());
        OfflineCoordinator* personal = session.startCoordinator(f.network());
        QVERIFY(personal);
        // Asking again with the same stores, here the empty set given explicitly, returns the
        // running coordinator and makes no new sync.
        QCOMPARE(session.startCoordinator(f.network(), {}), personal);
        QVERIFY(!f.partsSeen.back().pinVault && !f.partsSeen.back().onlineOperators);

        // The screen became a kiosk: its rounds start over with its stores.
        OfflineCoordinator* screen = session.startCoordinator(f.network(), kiosk);
        QVERIFY(screen);
        // One sync for the personal rounds and one for the kiosk rounds: changing the stores
        // replaced the coordinator instead of altering the existing one.
        QCOMPARE(f.syncsMade, 2);
        QCOMPARE(f.partsSeen.back().pinVault, &vault);
        QCOMPARE(f.partsSeen.back().onlineOperators, &operators);
        // What the person's sync still holds is no longer wanted.
        QVERIFY(!f.partsSeen.front().isCurrent());
        QVERIFY(f.partsSeen.back().isCurrent());
        // Equal kiosk stores count as no change. The count of syncs stays at 2, so a repeated call
        // costs nothing.
        QCOMPARE(session.startCoordinator(f.network(), kiosk), session.coordinator());
        QCOMPARE(f.syncsMade, 2);

        // And again without them once it is not.
        QVERIFY(session.startCoordinator(f.network()));
        QCOMPARE(f.syncsMade, 3);
        QVERIFY(!f.partsSeen.back().pinVault && !f.partsSeen.back().onlineOperators);
        // Index 1 is the kiosk's sync. Dropping the kiosk stores makes it outdated, just as taking
        // them on outdated the personal sync at index 0.
        QVERIFY(!f.partsSeen[1].isCurrent());
    }

    void aRoundInFlightOutlivesTheForgottenDevice_data()
    {
        QTest::addColumn<bool>("drainOnly");
        QTest::newRow("a drain") << true;
        QTest::newRow("a sync and its drain") << false;
    }

    void aRoundInFlightOutlivesTheForgottenDevice()
    {
        QFETCH(bool, drainOnly);
        SessionFixture f;
        // Declared before the session, so the probe still exists while the session and its
        // coordinator are destroyed.
        HeldProbe probe(f.clock);
        PrestartSession session(f.services());
        finish(session.stores());
        OfflineCoordinator* coordinator = session.startCoordinator(probe.network());
        QVERIFY(coordinator);
        // The task starts running at the call and stops at the held probe. The waiting count of 1
        // proves that the round really is in flight before the device is forgotten.
        auto round = coordinator->run(true, drainOnly);
        QCOMPARE(probe.hold.waitingCount(), 1);

        // The device is forgotten while the round waits for the network; the round goes on.
        session.forgetDevice();
        // The session stops offering the coordinator at once, although the object must live on for
        // the round that is still using it.
        QVERIFY(!session.coordinator());
        probe.hold.release();
        const OfflineReport report = finish(std::move(round));
        QCOMPARE(report.reachable, Reachable::yes);
        QVERIFY(report.drain);
        // A drain-only round leaves the sync result empty, while a full round carries both
        // results.
        QCOMPARE(report.sync.has_value(), !drainOnly);
        // Its sync and drain went only when the next round's came.
        QVERIFY(f.syncsGone.empty() && f.drainsGone.empty());
        QVERIFY(session.startCoordinator(f.network()));
        QCOMPARE(f.drainsGone.size(), size_t(1));
    }

    void aHeldRoundOutlivesTheNextCoordinator_data()
    {
        QTest::addColumn<bool>("forget");
        QTest::addColumn<bool>("drainOnly");
        QTest::newRow("device forgotten, a drain") << true << true;
        QTest::newRow("device forgotten, a sync and its drain") << true << false;
        // Without forgetting, it is the change of kiosk stores in the next start that replaces the
        // coordinator.
        QTest::newRow("became a kiosk, a sync and its drain") << false << false;
    }

    // The next coordinator may come while a round still waits on the last one (a new sign-in
    // during a sync): the round's hold keeps its sync and drain until it has ended.
    void aHeldRoundOutlivesTheNextCoordinator()
    {
        QFETCH(bool, forget);
        QFETCH(bool, drainOnly);
        SessionFixture f;
        UnusedPinVault vault;
        UnusedOperatorStore operators;
        HeldProbe probe(f.clock);
        PrestartSession session(f.services());
        finish(session.stores());
        QVERIFY(session.startCoordinator(probe.network()));
        // Shares ownership of the coordinator. The plain pointer from startCoordinator gives no
        // such protection once the next coordinator takes its place.
        std::shared_ptr<OfflineCoordinator> hold = session.holdCoordinator();
        QVERIFY(hold);
        auto round = hold->run(true, drainOnly);
        QCOMPARE(probe.hold.waitingCount(), 1);

        if (forget)
            session.forgetDevice();
        // After forgetting, the same empty stores are enough to get a new coordinator. Otherwise
        // the kiosk stores differ from the empty ones used above and force the replacement.
        QVERIFY(session.startCoordinator(f.network(), forget ? PrestartSession::KioskStores{}
                                                              : PrestartSession::KioskStores{&vault, &operators}));
        QVERIFY(session.coordinator() != hold.get());
        QVERIFY(f.syncsGone.empty() && f.drainsGone.empty());

        probe.hold.release();
        const OfflineReport report = finish(std::move(round));
        QCOMPARE(report.reachable, Reachable::yes);
        QVERIFY(report.drain);
        QCOMPARE(report.sync.has_value(), !drainOnly);
        // The round has ended, but the hold still owns the coordinator, so its sync and drain must
        // remain.
        QVERIFY(f.syncsGone.empty() && f.drainsGone.empty());
        // Gives up the last owner. Exactly one sync and one drain go now, and the new
        // coordinator's pair stays alive.
        hold.reset();
        QCOMPARE(f.syncsGone.size(), size_t(1));
        QCOMPARE(f.drainsGone.size(), size_t(1));
    }

    void theDeviceStartsOverWithFreshRounds_data()
    {
        QTest::addColumn<bool>("retire");
        QTest::newRow("the device forgotten") << false;
        QTest::newRow("the personal credential retired") << true;
    }

    void theDeviceStartsOverWithFreshRounds()
    {
        QFETCH(bool, retire);
        SessionFixture f;
        PrestartSession session(f.services());
        const PrestartSession::Stores stores = finish(session.stores());
        // Read with the stores already open, so the comparison at the end shows that starting over
        // neither reopened nor closed a database.
        const int open = openOfflineDatabases();
        OfflineCoordinator* first = session.startCoordinator(f.network());
        QVERIFY(first);
        QCOMPARE(session.startCoordinator(f.network()), first);
        const quint64 generation = session.deviceGeneration();

        if (retire)
            session.retirePersonalCredential();
        else
            session.forgetDevice();
        // Only retiring the credential sets this flag. Both paths change the device generation and
        // drop the coordinator.
        QCOMPARE(session.personalCredentialRetired(), retire);
        QVERIFY(session.deviceGeneration() != generation);
        QVERIFY(!session.coordinator());
        // The last round's sync and drain stay until the next round's replace them.
        QVERIFY(f.syncsGone.empty() && f.drainsGone.empty());

        QVERIFY(session.startCoordinator(f.network()));
        QCOMPARE(f.syncsMade, 2);
        QCOMPARE(f.drainsMade, 2);
        QCOMPARE(f.syncsGone.size(), size_t(1));
        QCOMPARE(f.drainsGone.size(), size_t(1));
        // The stores stay open as they were.
        const PrestartSession::Stores again = finish(session.stores());
        // The pointers are compared, not the contents: callers that kept the earlier stores still
        // hold the live ones.
        QCOMPARE(again.cache, stores.cache);
        QCOMPARE(again.queue, stores.queue);
        QCOMPARE(openOfflineDatabases(), open);
    }

    void roundsNeedTheDataLayerAndTheNetwork_data()
    {
        QTest::addColumn<bool>("dataLayer");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("network");
        QTest::addColumn<bool>("started");
        QTest::addColumn<int>("networkAsked");
        // The last column counts how often the network callback ran. A missing data layer or
        // unopened stores end the attempt before the callback, giving 0; a callback that returns
        // null was still asked once.
        QTest::newRow("no data layer: the network is not asked") << false << true << true << false << 0;
        QTest::newRow("stores not open yet: the network is not asked") << true << false << true << false << 0;
        QTest::newRow("no reachability") << true << true << false << false << 1;
        QTest::newRow("both") << true << true << true << true << 1;
    }

    void roundsNeedTheDataLayerAndTheNetwork()
    {
        QFETCH(bool, dataLayer);
        QFETCH(bool, opened);
        QFETCH(bool, network);
        QFETCH(bool, started);
        QFETCH(int, networkAsked);
        SessionFixture f;
        PrestartSession::Services services = f.services();
        // Removing one of the two factories is enough to leave the session without a data layer,
        // even though the sync factory is still there.
        if (!dataLayer)
            services.makeQueueDrain = nullptr;
        PrestartSession session(services);
        if (opened)
            finish(session.stores());
        int asked = 0;
        OfflineCoordinator* coordinator = session.startCoordinator([&]() -> Reachability* {
            ++asked;
            return network ? &f.reachability : nullptr;
        });
        QCOMPARE(coordinator != nullptr, started);
        QCOMPARE(session.coordinator(), coordinator);
        QCOMPARE(asked, networkAsked);
        // A refused start must not leave a half-made round behind, so no sync is built when the
        // coordinator is null.
        QCOMPARE(f.syncsMade, started ? 1 : 0);
    }

    // ---- the current pre-start ----

    void eachNewCredentialIsANewConfiguration_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<quint64>>("counts");
        QTest::newRow("the same token again") << QStringList{"A", "A"} << QList<quint64>{1, 1};
        // A token is compared with the latest one, not with all those seen before: going A, B, A
        // counts 1, 2, 3, although the third token equals the first.
        QTest::newRow("another token") << QStringList{"A", "B", "A"} << QList<quint64>{1, 2, 3};
        QTest::newRow("the same token after a sign-out") << QStringList{"A", "clear", "A"} << QList<quint64>{1, 2};
        // After a sign-out a missing token is no new credential, so the count stays at 1, whereas
        // the row above reaches 2 by giving A again.
        QTest::newRow("no token after a sign-out") << QStringList{"A", "clear", "-"} << QList<quint64>{1, 1};
        QTest::newRow("a forgotten device keeps the count") << QStringList{"A", "forget", "A"} << QList<quint64>{1, 1};
    }

    void eachNewCredentialIsANewConfiguration()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<quint64>, counts);
        SessionFixture f;
        PrestartSession session(f.services());
        QList<quint64> seen;
        for (const QString& step : steps) {
            // The words clear and forget act on the session and add nothing to the results, so a
            // row with three steps may expect only two counts. Anything else is a token, with a
            // dash for none.
            if (step == QLatin1String("clear")) {
                session.clearConfiguration();
            } else if (step == QLatin1String("forget")) {
                session.forgetDevice();
            } else {
                const std::optional<QString> token =
                    step == QLatin1String("-") ? std::nullopt : std::optional<QString>(step);
                const CurrentPrestartSession::PersonRecord person = session.personFor(token);
                // The record must carry the session's generation of that moment, including after a
                // forget step has changed it.
                QCOMPARE(person.deviceGeneration, session.deviceGeneration());
                seen << person.configurationCount;
            }
        }
        QCOMPARE(seen, counts);
    }

    void aConfigurationInFlightIsDropped_data()
    {
        QTest::addColumn<QString>("then");
        QTest::addColumn<bool>("current");
        QTest::newRow("by the next configuration") << "begin" << false;
        QTest::newRow("by the background") << "drop" << false;
        QTest::newRow("by a sign-out") << "clear" << false;
        QTest::newRow("not by configuring the person") << "person" << true;
        QTest::newRow("not by forgetting the device") << "forget" << true;
    }

    void aConfigurationInFlightIsDropped()
    {
        QFETCH(QString, then);
        QFETCH(bool, current);
        SessionFixture f;
        PrestartSession session(f.services());
        // The token stands for work in progress: it is current now and is asked again after one
        // further action on the session.
        const Generation::Token configuration = session.beginConfiguration();
        QVERIFY(configuration.isCurrent());
        if (then == QLatin1String("begin"))
            session.beginConfiguration();
        else if (then == QLatin1String("drop"))
            session.dropConfiguration();
        else if (then == QLatin1String("clear"))
            session.clearConfiguration();
        else if (then == QLatin1String("person"))
            session.personFor(QStringLiteral("A"));
        else
            session.forgetDevice();
        // Starting, dropping or clearing a configuration outdates the token. Configuring the
        // person or forgetting the device must leave it valid, so those two cannot cancel work
        // under way.
        QCOMPARE(configuration.isCurrent(), current);
    }
};

// Runs the class under a QCoreApplication, which gives the coroutines an event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestPrestartSession)
#include "tst_prestart_session.moc"
