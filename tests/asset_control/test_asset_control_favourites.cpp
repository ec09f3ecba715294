/*
 * Checks that asset control and the live map share one set of stars, and that reads, toggles, sync
 * rounds, pauses and failures keep that set right when they overlap. The tests build a rig that
 * wraps the map's real store functions with counters, gates and failure switches, and hands them
 * to the favourites object beside a fake sync holder. A test sets a gate or switch, starts an
 * operation, then compares the object's set with the keys in the map's document. A gate has to be
 * set before the operation reaches it, and opened before the held task is waited for.
 */
#include "asset_control_tests.h"

#include "asset_control/asset_control_favourites.h"
#include "core/one_shot.h"
#include "core/task_wait.h"
#include "live_map/sync/asset_control_map_favourites.h"
#include "live_map/sync/map_view_preferences_store.h"
#include "support/map_favourite_keys.h"
#include "support/wait_until.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace vantorel {
namespace {

// The rig's scope as a text, its address and the id 7 joined by a bar. An engine added under it
// belongs to the rig's account, while the same address with 8 is another account.
const QString platformNamespace = QStringLiteral("https://fleet.example|7");

// An account sync holder whose engines are plain objects with a namespace and a state.
class FakeSyncHolder : public AssetControlSyncHolder
{
public:
    struct Engine
    {
        QString accountNamespace;
        // Set by finishRound and not cleared again, so a second round of the same engine shows up
        // as one more signal, not as a change of this flag.
        bool synced = false;
        bool disposed = false;
    };

    // The plain QObject serves as a key; what the holder answers about it is kept in m_engines.
    // The holder is its parent and deletes it, so a test must not.
    QObject* add(const QString& accountNamespace)
    {
        auto* engine = new QObject(this);
        m_engines.insert(engine, Engine{accountNamespace});
        return engine;
    }
    void hold(QObject* engine)
    {
        // Stored before the signal, so a slot that asks for engine() during the emit gets the new
        // one.
        m_held = engine;
        emit engineChanged();
    }
    void finishRound(QObject* engine)
    {
        // The flag has to be up before the signal, since a directly connected slot reads
        // engineSynced while the emit is still running.
        m_engines[engine].synced = true;
        emit engineStatusChanged(engine);
    }

    QObject* engine() const override { return m_held; }
    // An engine that was not added, null included, reads as a default Engine here and below: an
    // empty namespace, not disposed and not synced.
    QString engineNamespace(QObject* engine) const override { return m_engines.value(engine).accountNamespace; }
    bool engineDisposed(QObject* engine) const override { return m_engines.value(engine).disposed; }
    bool engineSynced(QObject* engine) const override { return m_engines.value(engine).synced; }

private:
    QHash<QObject*, Engine> m_engines;
    QObject* m_held = nullptr;
};

// The favourites over the live map's own store in a temporary support folder, with the reads
// and writes counted and, when a gate is set, held until it opens.
struct FavouritesRig
{
    // The wrappers and callbacks capture this, so a rig has to stay where it was built for as long
    // as favourites lives.
    FavouritesRig()
    {
        AssetControlFavouriteStore store = assetControlFavouriteStore(map, scope);
        // The originals are copied out first, because the wrappers then take their places in the
        // same struct and still have to call them.
        const auto loadAll = store.loadAll;
        const auto loadCached = store.loadCached;
        const auto setFavourite = store.setFavourite;
        store.loadAll = [this, loadAll]() -> QCoro::Task<QList<MapFavouriteRef>> {
            // Counted on entry, ahead of the failure switch and the gate, so a test can poll the
            // count to learn that a read has begun.
            ++reads;
            // Thrown inside a coroutine, the error is kept in the task and comes out where the
            // caller awaits it.
            if (failReads)
                throw std::runtime_error("the disk went away");
            auto reading = loadAll();
            QList<MapFavouriteRef> read = co_await reading;
            // Held after the document was read, as a slow sync round would hold it.
            if (std::optional<OneShot<>> gate = readGate) {
                // The wrapper awaits a copy while the test calls set on the member, which works
                // because copies of a gate share one state.
                auto waiting = *gate;
                co_await waiting;
            }
            co_return read;
        };
        // Has no gate and no failure switch, so a follow-up read can finish while a loadAll is
        // still held or made to fail.
        store.loadCached = [this, loadCached]() -> QCoro::Task<QList<MapFavouriteRef>> {
            ++cachedReads;
            auto reading = loadCached();
            co_return co_await reading;
        };
        store.setFavourite = [this, setFavourite](QString assetId, std::optional<QString> clientId,
                                                  bool favourite) -> QCoro::Task<> {
            ++writes;
            if (std::optional<OneShot<>> gate = writeGate) {
                auto waiting = *gate;
                co_await waiting;
            }
            // Asked after the gate and before the original runs, so a failed write counts as a
            // write but leaves the map's document as it was.
            if (failWrites)
                throw std::runtime_error("the disk is full");
            auto writing = setFavourite(std::move(assetId), std::move(clientId), favourite);
            co_await writing;
        };
        favourites = std::make_unique<AssetControlFavourites>(
            &holder, [this](const AssetControlException& error) { failures.append(error); }, std::move(store),
            [this]() -> QCoro::Task<> {
                // Looked at when the check runs, so a test can start with a good session and end
                // it later.
                if (sessionFailure)
                    throw *sessionFailure;
                co_return;
            });
    }

    // Writes through the map itself, past the counters and gates, and returns once the write is
    // done.
    void mapStars(const char* assetId, std::optional<QString> clientId, bool favourite = true)
    {
        waitForTask(map.setFavourite(scope, QString::fromLatin1(assetId), std::move(clientId), favourite));
    }
    // Asks the map, not the favourites, so it shows what was stored. A key is the client and the
    // asset, such as 3:20, or account:12 for a star kept without a client.
    QStringList mapKeys() { return testing::sortedFavouriteKeys(waitForTask(map.loadCachedAllFavourites(scope))); }

    QTemporaryDir dir;
    MapViewPreferencesStore map{[this] { return dir.path(); }};
    MapViewScope scope{QUrl(QStringLiteral("https://fleet.example")), 7};
    FakeSyncHolder holder;
    QList<AssetControlException> failures;
    std::optional<AssetControlException> sessionFailure;
    std::optional<OneShot<>> readGate;
    std::optional<OneShot<>> writeGate;
    bool failReads = false;
    bool failWrites = false;
    int reads = 0;
    int cachedReads = 0;
    int writes = 0;
    // Declared last and so destroyed first, while the holder, the map and the members its lambdas
    // use still exist.
    std::unique_ptr<AssetControlFavourites> favourites;
};

const std::optional<QString> noClient;
const std::optional<QString> client3 = QStringLiteral("3");

class AssetControlFavouritesTest : public QObject
{
    Q_OBJECT

private slots:
    // Without a finished read the object cannot tell whether a toggle adds or removes a star, so
    // it refuses both before start and while the first read is held.
    void aToggleBeforeTheFirstReadWritesNothing()
    {
        FavouritesRig rig;
        QVERIFY(!waitForTask(rig.favourites->toggle(QStringLiteral("12"), client3)));
        rig.readGate = OneShot<>();
        auto starting = rig.favourites->start();
        QVERIFY(rig.favourites->isLoading());
        QVERIFY(!waitForTask(rig.favourites->toggle(QStringLiteral("12"), client3)));
        // Opened before the wait below, which would otherwise not return.
        rig.readGate->set();
        waitForTask(std::move(starting));
        QCOMPARE(rig.writes, 0);
        QCOMPARE(rig.mapKeys(), QStringList());
        QVERIFY(rig.favourites->isLoaded());
        QVERIFY(!rig.favourites->isLoading());
    }

    void starsAreTheLiveMapsStars()
    {
        FavouritesRig rig;
        rig.mapStars("12", noClient);
        rig.mapStars("40", QStringLiteral("9"));
        waitForTask(rig.favourites->start());
        // A star kept for the account matches the asset in any client; one kept in a client only there.
        QVERIFY(rig.favourites->isFavourite(QStringLiteral("12"), client3));
        QVERIFY(rig.favourites->isFavourite(QStringLiteral("40"), QStringLiteral("9")));
        QVERIFY(!rig.favourites->isFavourite(QStringLiteral("40"), client3));

        QVERIFY(waitForTask(rig.favourites->toggle(QStringLiteral("20"), client3)));
        QVERIFY(rig.favourites->isFavourite(QStringLiteral("20"), client3));
        // The toggle stored 20 under client 3, the client it was given, and not for the account.
        // The map's own two stars are untouched.
        QCOMPARE(rig.mapKeys(),
                 (QStringList{QStringLiteral("3:20"), QStringLiteral("9:40"), QStringLiteral("account:12")}));

        rig.mapStars("12", noClient, false);
        waitForTask(rig.favourites->refresh());
        QVERIFY(!rig.favourites->isFavourite(QStringLiteral("12"), client3));
        QCOMPARE(testing::sortedFavouriteKeys(rig.favourites->references()),
                 (QStringList{QStringLiteral("3:20"), QStringLiteral("9:40")}));
    }

    // Client 3 sees the star through two references, account:12 and 3:12, so one toggle costs two
    // writes; with either left behind the star would still show. 4:12 does not match client 3 and
    // stays.
    void removingAStarRemovesEveryReferenceOfTheAsset()
    {
        FavouritesRig rig;
        rig.mapStars("12", noClient);
        rig.mapStars("12", client3);
        rig.mapStars("12", QStringLiteral("4"));
        waitForTask(rig.favourites->start());
        QVERIFY(waitForTask(rig.favourites->toggle(QStringLiteral("12"), client3)));
        QCOMPARE(rig.writes, 2);
        QCOMPARE(rig.mapKeys(), QStringList{QStringLiteral("4:12")});
        QCOMPARE(testing::sortedFavouriteKeys(rig.favourites->references()), QStringList{QStringLiteral("4:12")});
        QVERIFY(!rig.favourites->isFavourite(QStringLiteral("12"), client3));
    }

    void aSecondToggleOfTheSameAssetIsRefusedWhileTheFirstSaves()
    {
        FavouritesRig rig;
        waitForTask(rig.favourites->start());
        rig.writeGate = OneShot<>();
        auto first = rig.favourites->toggle(QStringLiteral("12"), client3);
        QVERIFY(rig.favourites->isPending(QStringLiteral("12")));
        QVERIFY(!waitForTask(rig.favourites->toggle(QStringLiteral("12"), client3)));
        auto other = rig.favourites->toggle(QStringLiteral("13"), client3);
        QVERIFY(rig.favourites->isPending(QStringLiteral("13")));
        // A read asked for while toggles save only waits for them.
        waitForTask(rig.favourites->refresh());
        // Still the single read made by start: the refresh returned without going to the store.
        QCOMPARE(rig.reads, 1);
        rig.writeGate->set();
        QVERIFY(waitForTask(std::move(first)));
        QVERIFY(waitForTask(std::move(other)));
        QVERIFY(!rig.favourites->isPending(QStringLiteral("12")));
        // One write for 12 and one for 13; the refused toggle added none.
        QCOMPARE(rig.writes, 2);
        QCOMPARE(rig.mapKeys(), (QStringList{QStringLiteral("3:12"), QStringLiteral("3:13")}));
        // The last toggle to finish ran the read that was asked for, from the stored document.
        QVERIFY(testing::waitUntil([&] { return rig.cachedReads == 1 && !rig.favourites->isLoading(); }, 5000));
        QCOMPARE(testing::sortedFavouriteKeys(rig.favourites->references()),
                 (QStringList{QStringLiteral("3:12"), QStringLiteral("3:13")}));
    }

    void aToggleDropsTheResultOfARunningRead()
    {
        FavouritesRig rig;
        waitForTask(rig.favourites->start());
        rig.mapStars("50", noClient);
        rig.readGate = OneShot<>();
        auto reading = rig.favourites->refresh();
        // The first read was that of start, so a count of 2 means the refresh has begun and the
        // toggle really overlaps it.
        QVERIFY(testing::waitUntil([&] { return rig.reads == 2; }, 5000));
        QVERIFY(waitForTask(rig.favourites->toggle(QStringLiteral("12"), client3)));
        // The toggle asked for a read of its own, from the stored document.
        QVERIFY(testing::waitUntil([&] { return rig.cachedReads == 1 && !rig.favourites->isLoading(); }, 5000));
        QCOMPARE(testing::sortedFavouriteKeys(rig.favourites->references()),
                 (QStringList{QStringLiteral("3:12"), QStringLiteral("account:50")}));
        // The held read, which saw only 50, must not replace that.
        rig.readGate->set();
        waitForTask(std::move(reading));
        QCOMPARE(testing::sortedFavouriteKeys(rig.favourites->references()),
                 (QStringList{QStringLiteral("3:12"), QStringLiteral("account:50")}));
        QVERIFY(!rig.favourites->isLoading());
    }

    // A round that ends during the held read must neither start a second read beside it, hence the
    // 0, nor be forgotten, hence the one cached read after the gate opens.
    void aCompletedSyncRoundDuringAReadReadsAgainAfterIt()
    {
        FavouritesRig rig;
        QObject* engine = rig.holder.add(platformNamespace);
        rig.holder.hold(engine);
        rig.readGate = OneShot<>();
        auto starting = rig.favourites->start();
        rig.holder.finishRound(engine);
        QCOMPARE(rig.cachedReads, 0);
        rig.readGate->set();
        waitForTask(std::move(starting));
        QVERIFY(testing::waitUntil([&] { return rig.cachedReads == 1 && !rig.favourites->isLoading(); }, 5000));

        // A round of the same engine later reads again, from the stored document.
        rig.mapStars("77", noClient);
        rig.holder.finishRound(engine);
        QVERIFY(testing::waitUntil([&] { return rig.cachedReads == 2 && !rig.favourites->isLoading(); }, 5000));
        QVERIFY(rig.favourites->isFavourite(QStringLiteral("77"), client3));
        // Both follow-up reads went through loadCached; loadAll ran for start alone.
        QCOMPARE(rig.reads, 1);
    }

    void anEngineOfAnotherAccountIsNotFollowed()
    {
        FavouritesRig rig;
        QObject* other = rig.holder.add(QStringLiteral("https://fleet.example|8"));
        rig.holder.hold(other);
        waitForTask(rig.favourites->start());
        rig.holder.finishRound(other);
        // That nothing happens can only be shown by waiting: queued work gets 20 ms to run before
        // the count is compared.
        QTest::qWait(20);
        QCOMPARE(rig.cachedReads, 0);

        // The account's own engine arriving in the holder is a change: the stars are read again.
        QObject* own = rig.holder.add(platformNamespace);
        rig.holder.hold(own);
        QVERIFY(testing::waitUntil([&] { return rig.cachedReads == 1 && !rig.favourites->isLoading(); }, 5000));
        // Paused, nothing is followed.
        rig.favourites->pause();
        rig.holder.finishRound(own);
        QTest::qWait(20);
        QCOMPARE(rig.cachedReads, 1);
    }

    // In the last row both fail, and the session's sentence must win. starsKept also tells whether
    // the object stays loaded and started.
    void failuresReachTheCallback_data()
    {
        QTest::addColumn<bool>("sessionFails");
        QTest::addColumn<bool>("storeFails");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<bool>("starsKept");
        QTest::newRow("the store fails") << false << true
                                         << "Could not load or save favourites. Your saved stars have been kept."
                                         << true;
        QTest::newRow("the session expired")
            << true << false << "Your session changed or expired. Reopen Asset Control." << false;
        QTest::newRow("the session expired as the store failed")
            << true << true << "Your session changed or expired. Reopen Asset Control." << false;
    }
    void failuresReachTheCallback()
    {
        QFETCH(bool, sessionFails);
        QFETCH(bool, storeFails);
        QFETCH(QString, sentence);
        QFETCH(bool, starsKept);
        FavouritesRig rig;
        rig.mapStars("12", noClient);
        // The first read succeeds in each row, so there is a set that the later failure can keep
        // or drop.
        waitForTask(rig.favourites->start());
        rig.failReads = storeFails;
        if (sessionFails)
            rig.sessionFailure =
                AssetControlException(QStringLiteral("Your session changed or expired. Reopen Asset Control."),
                                      AssetControlException::Flags{false, true, false, false});
        waitForTask(rig.favourites->refresh());
        QCOMPARE(rig.failures.size(), 1);
        QCOMPARE(rig.failures.first().message(), sentence);
        QVERIFY(rig.favourites->lastFailure());
        QCOMPARE(rig.favourites->lastFailure()->message(), sentence);
        QCOMPARE(rig.favourites->isFavourite(QStringLiteral("12"), client3), starsKept);
        QCOMPARE(rig.favourites->isLoaded(), starsKept);
        QCOMPARE(rig.favourites->isStarted(), starsKept);
        QVERIFY(!rig.favourites->isLoading());
        // The map's document keeps the star either way.
        QCOMPARE(rig.mapKeys(), QStringList{QStringLiteral("account:12")});
    }

    void aFailedWriteKeepsTheSetAndReadsItAgain()
    {
        FavouritesRig rig;
        rig.mapStars("12", noClient);
        waitForTask(rig.favourites->start());
        rig.failWrites = true;
        QVERIFY(!waitForTask(rig.favourites->toggle(QStringLiteral("12"), client3)));
        QCOMPARE(rig.failures.size(), 1);
        QCOMPARE(rig.failures.first().message(),
                 QStringLiteral("Could not load or save favourites. Your saved stars have been kept."));
        QVERIFY(rig.favourites->isFavourite(QStringLiteral("12"), client3));
        QVERIFY(testing::waitUntil([&] { return rig.cachedReads == 1 && !rig.favourites->isLoading(); }, 5000));
        QVERIFY(rig.favourites->isStarted());
        // The follow-up read succeeded and lastFailure is empty again, while the callback's list
        // still holds its one report.
        QVERIFY(!rig.favourites->lastFailure());
    }

    // Opening the gate lets the held write run on after the pause. The toggle must still answer
    // false, leave the set alone and free the asset, and a pause is not reported as a failure.
    void aPauseDuringAWriteEndsTheToggleUnsaved()
    {
        FavouritesRig rig;
        waitForTask(rig.favourites->start());
        rig.writeGate = OneShot<>();
        auto toggling = rig.favourites->toggle(QStringLiteral("12"), client3);
        rig.favourites->pause();
        rig.writeGate->set();
        QVERIFY(!waitForTask(std::move(toggling)));
        QVERIFY(!rig.favourites->isFavourite(QStringLiteral("12"), client3));
        QVERIFY(!rig.favourites->isPending(QStringLiteral("12")));
        QCOMPARE(rig.failures.size(), 0);
    }
};

} // namespace

// The class is in an unnamed namespace, so other files get the test through this function, and the
// caller owns it.
std::unique_ptr<QObject> makeAssetControlFavouritesTest()
{
    return std::make_unique<AssetControlFavouritesTest>();
}

} // namespace vantorel

#include "test_asset_control_favourites.moc"
