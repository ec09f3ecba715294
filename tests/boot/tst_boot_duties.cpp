/*
 * Drives a real boot screen through BootFixture and checks the work it does behind its cards:
 * reading pre-start links, opening the two offline databases once, sharing and skipping syncs, and
 * retiring or keeping the handset credential. Most tests write keys or database rows before
 * make(), since the screen reads them as it starts, and then call frame() to let the start finish.
 * Syncs and drains are replaced by fakes that count their runs and can wait for the test. The
 * cache answers from its own thread, so a result that depends on it may need a QTRY wait and not
 * just another frame.
 */
#include "boot/boot_fixture.h"

#include "kiosk/kiosk_handset.h"
#include "kiosk/kiosk_identity.h"
#include "prestart/api/handset_identity.h"
#include "prestart/api/offline_coordinator.h"
#include "prestart/cache/asset_cache.h"
#include "prestart/queue/outbound_queue.h"
#include "prestart/prestart_link.h"

#include <QSqlDatabase>
#include <QTest>

namespace {

// Fills in just the three fields these tests look at; the others keep their defaults.
vantorel::SnapshotAsset cachedForBoot(qint64 id, const QString& reference, const QString& name)
{
    vantorel::SnapshotAsset asset;
    asset.id = id;
    asset.reference = reference;
    asset.name = name;
    return asset;
}

} // namespace

using namespace vantorel;
using namespace vantorel::testing;

// The link table uses these optionals as column types, and Qt Test needs a metatype for that. The
// macro has to stand at global scope, outside the namespaces around it.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// Counts both kinds of connection. With the two stores open the queue adds 1 through its name and
// the cache adds 1 through openCount(). Tests compare with a count taken earlier and do not expect
// an absolute number.
int offlineConnections()
{
    int count = 0;
    for (const QString& name : QSqlDatabase::connectionNames())
        count += name.startsWith(QLatin1String("vantorel-offline-")) ? 1 : 0;
    // The cache holds its own SQLite connection on its worker, outside Qt's list.
    return count + CacheDatabase::openCount();
}

/// The offline databases open now; each opening has a name of its own.
QStringList offlineConnectionNames()
{
    QStringList names = QSqlDatabase::connectionNames().filter(QStringLiteral("vantorel-offline-"));
    // Qt gives the names in no fixed order, so they are sorted to make two lists comparable.
    // Comparing names also notices a database that was closed and opened again, which a count
    // alone would miss.
    names.sort();
    return names;
}

/// A sync that waits for the test and counts its runs.
class HeldSync : public SyncService
{
public:
    using SyncService::SyncService;
    QCoro::Task<SyncResult> run(bool force, QDateTime now) override
    {
        Q_UNUSED(force)
        Q_UNUSED(now)
        ++runs;
        // The run is counted before this wait, so a held run already shows in runs. A run that is
        // not held goes straight on to the result.
        if (hold->isHeld()) {
            auto released = hold->pass();
            co_await released;
        }
        // The sync ends in a failure with a fixed sentence, and the tests look for that sentence
        // in the answer of syncNow() and in the log.
        co_return SyncResult{SyncStatus::failed, std::nullopt, QStringLiteral("The platform refused the sync.")};
    }
    std::shared_ptr<OperationHold> hold = std::make_shared<OperationHold>();
    int runs = 0;
};

class CountingDrain : public QueueDrain
{
public:
    using QueueDrain::QueueDrain;
    QCoro::Task<DrainReport> run(QDateTime now) override
    {
        Q_UNUSED(now)
        ++runs;
        // An empty report: nothing was sent, and the test learns only that the drain ran.
        co_return DrainReport{};
    }
    int runs = 0;
};

} // namespace

class TestBootDuties : public QObject
{
    Q_OBJECT

private slots:
    // The override stands for every test in the class, so the app's host agrees with bootHost and
    // bootOrigin. It is lifted after the last test.
    void initTestCase() { VantorelConfig::overrideForTesting(bootHost, QList<QSslCertificate>{}); }
    void cleanupTestCase() { VantorelConfig::overrideForTesting(std::nullopt); }

    // ---- pre-start links ----

    void prestartLinks_data()
    {
        using OS = std::optional<QString>;
        using OI = std::optional<qint64>;
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("read");
        QTest::addColumn<OS>("serial");
        QTest::addColumn<OI>("assetId");
        QTest::addColumn<OI>("templateId");
        QTest::addColumn<bool>("takingOver");
        const QString base = bootOrigin;
        // In rows that are refused the last four columns are only placeholders, because the test
        // stops before it compares them.
        QTest::newRow("an asset id") << base + "/pre-start/?asset_id=42" << true << OS() << OI(42) << OI() << false;
        QTest::newRow("insecure") << "http://" + bootHost + "/pre-start/?asset_id=42" << false << OS() << OI() << OI()
                                  << false;
        QTest::newRow("another port") << "https://" + bootHost + ":8443/pre-start/?asset_id=42" << false << OS() << OI()
                                      << OI() << false;
        // 443 is the standard port of https, so writing it out changes nothing, while 8443 in the
        // row above names another service.
        QTest::newRow("port 443 written out")
            << "https://" + bootHost + ":443/pre-start/?asset_id=42" << true << OS() << OI(42) << OI() << false;
        // The perform page is accepted as well, and a missing slash at the end does no harm.
        QTest::newRow("perform without a slash")
            << base + "/pre-start-perform?asset_id=5" << true << OS() << OI(5) << OI() << false;
        // Paths are compared with their case, and the next row shows that nothing may follow the
        // known path.
        QTest::newRow("another case") << base + "/Pre-start/?asset_id=5" << false << OS() << OI() << OI() << false;
        QTest::newRow("a longer path") << base + "/pre-start/x/?asset_id=5" << false << OS() << OI() << OI() << false;
        // The value decodes to " vqx 12 34 ". Dropping the spaces and raising the case gives
        // "VQX1234". The following two rows show that other letters, or the prefix without digits,
        // refuse the link.
        QTest::newRow("a sticker code with spaces")
            << base + "/pre-start/?pre_start_id=%20vqx%2012%2034%20" << true << OS("VQX1234") << OI() << OI() << false;
        QTest::newRow("other letters") << base + "/pre-start/?pre_start_id=AB12" << false << OS() << OI() << OI()
                                       << false;
        QTest::newRow("the prefix alone")
            << base + "/pre-start/?pre_start_id=VQX" << false << OS() << OI() << OI() << false;
        QTest::newRow("asset 0") << base + "/pre-start/?asset_id=0" << false << OS() << OI() << OI() << false;
        // One more than 2147483647, the largest signed 32-bit number. Together with the row for 0,
        // this sets both ends of the accepted range.
        QTest::newRow("asset 2147483648")
            << base + "/pre-start/?asset_id=2147483648" << false << OS() << OI() << OI() << false;
        QTest::newRow("a negative asset") << base + "/pre-start/?asset_id=-4" << false << OS() << OI() << OI() << false;
        QTest::newRow("eleven digits") << base + "/pre-start/?asset_id=12345678901" << false << OS() << OI() << OI()
                                       << false;
        // An empty asset_id counts as absent and not as a bad number, so the code alone carries
        // the link. Plain digits without the prefix are a valid code.
        QTest::newRow("an empty asset with a code")
            << base + "/pre-start/?asset_id=&pre_start_id=77" << true << OS("77") << OI() << OI() << false;
        // A known key given twice refuses the link even when both values agree. The next row shows
        // that repeated keys the reader does not use are ignored.
        QTest::newRow("the asset twice") << base + "/pre-start/?asset_id=4&asset_id=4" << false << OS() << OI() << OI()
                                         << false;
        QTest::newRow("another key twice is ignored")
            << base + "/pre-start/?asset_id=4&x=1&x=2" << true << OS() << OI(4) << OI() << false;
        // The value is trimmed and compared without case, so " TRUE " counts as true and the link
        // is refused.
        QTest::newRow("no login") << base + "/pre-start/?asset_id=4&no_login=%20TRUE%20" << false << OS() << OI()
                                  << OI() << false;
        QTest::newRow("no login false") << base + "/pre-start/?asset_id=4&no_login=false" << true << OS() << OI(4)
                                        << OI() << false;
        // The action has to be exactly "take_over". In the next row "Take_Over" refuses the whole
        // link instead of being passed over, while an empty action counts as none.
        QTest::newRow("take over") << base + "/pre-start/?asset_id=4&action=take_over&pre_start_template_id=9" << true
                                   << OS() << OI(4) << OI(9) << true;
        QTest::newRow("Take_Over") << base + "/pre-start/?asset_id=4&action=Take_Over" << false << OS() << OI() << OI()
                                   << false;
        QTest::newRow("an empty action") << base + "/pre-start/?asset_id=4&action=" << true << OS() << OI(4) << OI()
                                         << false;
        // Only "1" turns the flag on. In the next row "true" leaves it off, but the link is still
        // read.
        QTest::newRow("taking over 1") << base + "/pre-start/?asset_id=4&taking_over=1" << true << OS() << OI(4) << OI()
                                       << true;
        QTest::newRow("taking over true")
            << base + "/pre-start/?asset_id=4&taking_over=true" << true << OS() << OI(4) << OI() << false;
        QTest::newRow("another host") << "https://other.example/pre-start/?asset_id=4" << false << OS() << OI() << OI()
                                      << false;
        QTest::newRow("user info") << "https://u@" + bootHost + "/pre-start/?asset_id=4" << false << OS() << OI()
                                   << OI() << false;
        QTest::newRow("a fragment is ignored")
            << base + "/pre-start/?asset_id=4#x" << true << OS() << OI(4) << OI() << false;
        // A template by itself does not say which asset is meant, so a code or an asset id is
        // required.
        QTest::newRow("neither code nor asset")
            << base + "/pre-start/?pre_start_template_id=3" << false << OS() << OI() << OI() << false;
        // The asset id is good here, yet the broken code beside it refuses the whole link.
        QTest::newRow("a malformed escape")
            << base + "/pre-start/?asset_id=4&pre_start_id=%zz" << false << OS() << OI() << OI() << false;
    }

    void prestartLinks()
    {
        QFETCH(QString, link);
        QFETCH(bool, read);
        QFETCH(std::optional<QString>, serial);
        QFETCH(std::optional<qint64>, assetId);
        QFETCH(std::optional<qint64>, templateId);
        QFETCH(bool, takingOver);
        // Tolerant parsing accepts the "%zz" row as a URL, where strict parsing would give an
        // invalid, empty one. The refusal is then fromUri's own answer to the query.
        const std::optional<PrestartLink> parsed = PrestartLink::fromUri(QUrl(link, QUrl::TolerantMode), bootHost);
        QCOMPARE(parsed.has_value(), read);
        if (!parsed)
            return;
        QCOMPARE(parsed->serial(), serial);
        QCOMPARE(parsed->assetId(), assetId);
        QCOMPARE(parsed->templateId(), templateId);
        QCOMPARE(parsed->takingOver(), takingOver);
    }

    // ---- the two stores and the syncs ----

    void overlappingCallersOpenTheStoresOnce()
    {
        BootFixture f;
        BootScreenState& boot = f.make();
        // Taken before either call, so the difference of 2 below is what the two calls opened
        // between them.
        const int before = offlineConnections();
        // A QCoro task begins as soon as it is called, so both calls are under way before the test
        // waits for either. Equal pointers below mean that the second joined the opening begun by
        // the first.
        auto first = boot.offlineStores();
        auto second = boot.offlineStores();
        const BootScreenState::OfflineStores a = finish(std::move(first));
        const BootScreenState::OfflineStores b = finish(std::move(second));
        QCOMPARE(a.cache, b.cache);
        QCOMPARE(a.queue, b.queue);
        QCOMPARE(offlineConnections() - before, 2); // the cache and the queue, once each
        finish(a.cache->meta()); // the cache opens its file at its first statement
        QVERIFY(QFile::exists(QDir(f.documents.path()).filePath(QStringLiteral("vantorel_cache.db"))));
        QVERIFY(QFile::exists(QDir(f.documents.path()).filePath(QStringLiteral("vantorel_queue.db"))));
    }

    void theStoresOutliveTheAccountAndCloseWithTheBootScreen_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("a sign-out") << false;
        QTest::newRow("the account deleted") << true;
    }

    // Ends the account in one of two ways and checks that the open databases are left alone, then
    // destroys the boot screen and checks that they close.
    void theStoresOutliveTheAccountAndCloseWithTheBootScreen()
    {
        QFETCH(bool, deleted);
        BootFixture f;
        f.storeSignedIn();
        // Taken before the screen exists, because the last check expects the count to fall back to
        // exactly this number.
        const int before = offlineConnections();
        BootScreenState& boot = f.make();
        f.frame();
        QVERIFY(boot.signedIn());
        const BootScreenState::OfflineStores opened = finish(boot.offlineStores());
        const QStringList open = offlineConnectionNames();
        const quint64 device = boot.deviceGeneration();

        if (deleted)
            finish(boot.onAccountDeleted());
        else
            finish(boot.confirmLogout());
        // The fixture's log-out answer is true by default, so confirmLogout() goes through without
        // further setup. This lets the rest of the sign-out finish.
        f.frame();
        QVERIFY(!boot.signedIn());
        // The stores are the device's: the account's end leaves them open and the device as it was.
        const BootScreenState::OfflineStores after = finish(boot.offlineStores());
        QCOMPARE(after.cache, opened.cache);
        QCOMPARE(after.queue, opened.queue);
        QCOMPARE(boot.deviceGeneration(), device);
        // Equal pointers show that the same objects are handed out; equal names show that the
        // queue's connection was not closed and reopened underneath them.
        QCOMPARE(offlineConnectionNames(), open);
        QCOMPARE(offlineConnections() - before, 2);

        // The stores belong to the boot screen, so destroying it has to close both before reset()
        // returns; the count is compared at once, without a wait.
        f.boot.reset();
        QCOMPARE(offlineConnections(), before);
    }

    void everyCallerSharesTheSyncInFlight()
    {
        BootFixture f;
        f.storeSignedIn();
        // A stored token makes the device count as enrolled. Without one the sync would be skipped
        // and the fake service would not run.
        finish(f.store.write(HandsetIdentity::tokenKey, QStringLiteral("personalToken")));
        // The boot screen calls the maker later and owns what it makes. The maker therefore leaves
        // a raw pointer in this shared cell for the test, null until then and valid only while the
        // service lives.
        auto sync = std::make_shared<HeldSync*>(nullptr);
        auto drain = std::make_shared<CountingDrain*>(nullptr);
        BootScreenState& boot = f.make([&](BootScreenServices& s) {
            s.makeSyncService = [sync](SyncService::Parts parts) {
                auto made = std::make_unique<HeldSync>(std::move(parts));
                // Held before the service is handed over, so even its first run waits for the
                // test.
                made->hold->hold();
                *sync = made.get();
                return made;
            };
            s.makeQueueDrain = [drain](VantorelApi& api, OutboundQueue& queue) {
                auto made = std::make_unique<CountingDrain>(api, queue);
                *drain = made.get();
                return made;
            };
        });
        f.frame();
        QVERIFY(boot.signedIn());
        // The restored session has already begun a cold-start sync during frame(), and that run is
        // held. Both calls join it, which is why runs stays at 1 below.
        auto first = boot.syncNow(true);
        settle();
        QVERIFY(*sync);
        auto second = boot.syncNow(true);
        settle();
        QCOMPARE((*sync)->runs, 1);
        (*sync)->hold->release();
        const std::optional<QString> a = finish(std::move(first));
        const std::optional<QString> b = finish(std::move(second));
        // The sentence of the failed result comes back as the caller's answer, and both callers
        // receive the same one.
        QCOMPARE(a, std::optional<QString>(QStringLiteral("The platform refused the sync.")));
        QCOMPARE(b, a);
        QCOMPARE((*sync)->runs, 1);
        // The queue was drained once for the shared run and not once for each caller.
        QCOMPARE((*drain)->runs, 1);
        // A caller that comes after the run ended starts a new one.
        (*sync)->hold->hold();
        auto third = boot.syncNow(false);
        settle();
        (*sync)->hold->release();
        finish(std::move(third));
        // The count goes on from 1 to 2 on the same object, so the service is made once and used
        // again for later runs.
        QCOMPARE((*sync)->runs, 2);
    }

    void backgroundSyncSkips_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("enrolled");
        QTest::addColumn<QString>("line");
        // Each row lacks one of the two conditions: the first has a token but no session, the
        // second a session but no token. The log line names the reason that stopped the sync.
        QTest::newRow("not signed in") << false << true << "[VN-SYNC] resume skipped (not ready)";
        QTest::newRow("never enrolled") << true << false << "[VN-SYNC] resume skipped (not enrolled)";
    }

    void backgroundSyncSkips()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, enrolled);
        QFETCH(QString, line);
        BootFixture f;
        if (signedIn)
            f.storeSignedIn();
        if (enrolled)
            finish(f.store.write(HandsetIdentity::tokenKey, QStringLiteral("personalToken")));
        BootScreenState& boot = f.make();
        f.frame();
        // Capturing starts after the boot step, so the lines logged during the start are left out.
        // The name given to syncInBackground() appears in the line, here "resume".
        LogCapture log;
        finish(boot.syncInBackground(QStringLiteral("resume")));
        QVERIFY2(log.contains(line), qPrintable(log.lines().join('\n')));
    }

    void aSecondBackgroundSyncIsSkippedWhileOneRuns()
    {
        BootFixture f;
        f.storeSignedIn();
        finish(f.store.write(HandsetIdentity::tokenKey, QStringLiteral("personalToken")));
        auto sync = std::make_shared<HeldSync*>(nullptr);
        BootScreenState& boot = f.make([&](BootScreenServices& s) {
            s.makeSyncService = [sync](SyncService::Parts parts) {
                auto made = std::make_unique<HeldSync>(std::move(parts));
                made->hold->hold();
                *sync = made.get();
                return made;
            };
            s.makeQueueDrain = [](VantorelApi& api, OutboundQueue& queue) {
                return std::make_unique<CountingDrain>(api, queue);
            };
        });
        // Capturing has to start before the frames here, because the cold-start line is logged
        // while they are delivered.
        LogCapture log;
        f.frame(); // the restored session starts the "cold-start" sync, which waits in the sync
        QVERIFY(*sync);
        QVERIFY(log.contains(QStringLiteral("[VN-SYNC] cold-start running")));
        // This finishes although the first run is still held, so a background sync that finds
        // another running returns at once and does not wait for it, unlike syncNow().
        finish(boot.syncInBackground(QStringLiteral("resume")));
        QVERIFY(log.contains(QStringLiteral("[VN-SYNC] resume skipped (already running)")));
        QCOMPARE((*sync)->runs, 1);
        (*sync)->hold->release();
        f.frame();
        QVERIFY2(log.contains(QStringLiteral("[VN-SYNC] cold-start done: The platform refused the sync.")),
                 qPrintable(log.lines().join('\n')));
        // Still 1 after the first run has ended: the skipped request is dropped and not made up
        // for later.
        QCOMPARE((*sync)->runs, 1);
    }

    // ---- handset credential and kiosk leftovers ----

    void handsetUse_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("kiosk");
        QTest::addColumn<bool>("retiring");
        QTest::addColumn<int>("use");
        QTest::newRow("no credential") << "" << false << false << int(HandsetUse::none);
        QTest::newRow("a personal credential") << "t" << false << false << int(HandsetUse::full);
        // A retiring or a kiosk credential may still be used to send what is queued, but for
        // nothing more. Either mark is enough to bring a token down from full to this.
        QTest::newRow("a retiring credential") << "t" << false << true << int(HandsetUse::drainOnly);
        QTest::newRow("a kiosk credential") << "t" << true << false << int(HandsetUse::drainOnly);
    }

    void handsetUse()
    {
        QFETCH(QString, token);
        QFETCH(bool, kiosk);
        QFETCH(bool, retiring);
        QFETCH(int, use);
        BootFixture f;
        if (!token.isEmpty())
            finish(f.store.write(HandsetIdentity::tokenKey, token));
        if (kiosk)
            finish(f.store.write(HandsetIdentity::kioskKey, QStringLiteral("1")));
        if (retiring)
            finish(f.store.write(HandsetIdentity::retiringKey, QStringLiteral("1")));
        BootScreenState& boot = f.make();
        // Before the boot step has the kiosk identity ready, every caller sees none.
        QCOMPARE(finish(boot.handsetUse()), HandsetUse::none);
        // The identity is ready after these frames, and the same question now gets the answer the
        // stored keys call for.
        f.frame();
        QCOMPARE(int(finish(boot.handsetUse())), use);
    }

    void aFreshSignInRetiresAPersonalCredential_data()
    {
        QTest::addColumn<bool>("kiosk");
        QTest::addColumn<bool>("retired");
        QTest::newRow("a personal credential is retired") << false << true;
        QTest::newRow("a kiosk credential is left alone") << true << false;
    }

    void aFreshSignInRetiresAPersonalCredential()
    {
        QFETCH(bool, kiosk);
        QFETCH(bool, retired);
        BootFixture f;
        finish(f.store.write(HandsetIdentity::tokenKey, QStringLiteral("token")));
        if (kiosk)
            finish(f.store.write(HandsetIdentity::kioskKey, QStringLiteral("1")));
        // No sign-in is stored, so the start leads to the welcome card. The answer is prepared now
        // because the flow is asked only when activateCard() runs.
        f.flow.respondWith(QUrl(QStringLiteral("vantorel-auth://callback?token=t1")));
        BootScreenState& boot = f.make();
        f.frame();
        // Something is cached before the new person signs in.
        BootScreenState::OfflineStores stores = finish(boot.offlineStores());
        finish(stores.cache->upsertAsset(cachedForBoot(7, QStringLiteral("EX7"), QStringLiteral("Excavator")), {}));
        // Read after the cache is filled and before the sign-in, so a rise can only come from what
        // the sign-in does.
        const quint64 generation = boot.deviceGeneration();
        boot.activateCard();
        f.frame();
        // The retirement wipes the cache, which answers from its own thread.
        QTRY_VERIFY(boot.signedIn());
        QCOMPARE(boot.personalCredentialRetired(), retired);
        QCOMPARE(f.store.values().value(HandsetIdentity::retiringKey) == QLatin1String("1"), retired);
        // A retirement starts a new device generation, while a kiosk credential keeps the old one.
        // The check asks for a rise and not for a certain step.
        QCOMPARE(boot.deviceGeneration() > generation, retired);
        if (retired) // a kiosk screen's snapshot goes at every start anyway
            QVERIFY(finish(stores.cache->searchAssets(QString())).isEmpty());
    }

    void kioskLeftoversAreClearedAtEveryStart_data()
    {
        QTest::addColumn<bool>("kiosk");
        QTest::newRow("after a kiosk screen") << true;
        QTest::newRow("after a personal device") << false;
    }

    void kioskLeftoversAreClearedAtEveryStart()
    {
        QFETCH(bool, kiosk);
        BootFixture f;
        // These two keys are kiosk data, but they are written in both rows: they must go even when
        // the last use was a personal device.
        finish(f.store.write(PinVault::key, QStringLiteral("pins")));
        finish(f.store.write(OnlineOperatorStore::key, QStringLiteral("names")));
        finish(f.store.write(HandsetIdentity::tokenKey, QStringLiteral("token")));
        if (kiosk)
            finish(f.store.write(HandsetIdentity::kioskKey, QStringLiteral("1")));
        {
            // The block closes this database before the boot screen opens the same file. The cache
            // object is declared after the database it uses, so it is destroyed first.
            auto cacheDb = CacheDatabase::open(f.documents.path());
            AssetCache cache(*cacheDb);
            finish(cache.upsertAsset(cachedForBoot(3, QStringLiteral("T3"), QStringLiteral("Truck")), {}));
        }
        BootScreenState& boot = f.make();
        f.frame();
        QVERIFY(!f.store.values().contains(PinVault::key));
        QVERIFY(!f.store.values().contains(OnlineOperatorStore::key));
        const BootScreenState::OfflineStores stores = finish(boot.offlineStores());
        // The cached assets go only after a kiosk screen. A personal device keeps them, so they
        // are there offline at the next start.
        QCOMPARE(finish(stores.cache->searchAssets(QString())).isEmpty(), kiosk);
    }

    void theOfflineStatusFollowsTheStores()
    {
        BootFixture f;
        f.storeSignedIn();
        {
            auto queueDb = QueueDatabase::open(f.documents.path());
            OutboundQueue queue(*queueDb);
            // Three submissions with different ids make the numbers below: the last is refused,
            // which leaves 2 waiting and 1 rejected, 3 pending in all.
            for (const char* uuid : {"0d5e8c41-7a2b-4f93-8c16-5e9b3a7d2f01", "6b2f9e13-4c8a-4d75-9a31-0e7c5b8d4f62",
                                     "9a4c7e25-1f6b-4e08-b3d9-7c2a5e1f8b93"}) {
                SubmissionToStore completed;
                completed.assetId = 3;
                completed.clientUuid = QString::fromLatin1(uuid);
                completed.completedAt = f.clock.now();
                // The user number and the origin are those of the fixture's prepared account, so
                // the rows belong to the person who is signed in.
                completed.ownerWebsiteUserId = 42;
                completed.ownerOrigin = bootOrigin;
                queue.enqueueSubmission(completed);
            }
            queue.deadLetterSubmission(QStringLiteral("9a4c7e25-1f6b-4e08-b3d9-7c2a5e1f8b93"),
                                       QStringLiteral("The platform refused this pre-start."));
            auto cacheDb = CacheDatabase::open(f.documents.path());
            AssetCache cache(*cacheDb);
            SyncSnapshot snapshot;
            snapshot.serverTime = QStringLiteral("2024-05-01T10:00:00Z");
            snapshot.websiteUserId = 42;
            snapshot.assets = {cachedForBoot(3, QStringLiteral("T3"), QStringLiteral("Truck"))};
            // The snapshot is dated one hour before the fixture's clock, so the status has an
            // earlier sync to report. The callback that returns true lets the snapshot be applied.
            QVERIFY(finish(cache.applySnapshot(snapshot, std::nullopt, [] { return true; }, f.clock.now().addSecs(-3600))));
        }
        BootScreenState& boot = f.make();
        f.frame();
        // The cache answers from its own thread: wait for the status to arrive.
        QTRY_COMPARE(boot.offlineStatus().cachedAssets, 1);
        // Copied only after the cached count has arrived; a status taken earlier could still lack
        // the cache's part.
        const OfflineStatus status = boot.offlineStatus();
        QCOMPARE(status.pending, 3);
        QCOMPARE(status.waiting, 2);
        QCOMPARE(status.rejected, 1);
        QVERIFY(status.lastSyncAt);
        // The home's log-out prompt is told how many completed pre-starts wait.
        finish(boot.confirmLogout());
        // The prompt is given all 3, with the refused one included, and not just the 2 that still
        // wait to be sent.
        QCOMPARE(f.logoutPrompts, QList<int>{3});
    }

    void theCurrentPrestartFollowsTheCredentialAndTheForeground()
    {
        BootFixture f;
        f.storeSignedIn();
        // Both the session and the credential are in place before the start, so the current
        // pre-start is set up during the first frames.
        finish(f.store.write(HandsetIdentity::tokenKey, QStringLiteral("personalToken")));
        BootScreenState& boot = f.make();
        f.frame();
        QVERIFY(f.currentPrestart.isConfigured());
        QVERIFY(f.currentPrestart.isActive());
        // With no kiosk mark stored, the identity is that of a user.
        QVERIFY(f.currentPrestart.identity() == (Json{{"mode", "user"}}));
        // The application state stays active and only the window is hidden. That alone has to
        // pause the session, so both inputs count.
        f.setLifecycle(Qt::ApplicationActive, false);
        QVERIFY(!f.currentPrestart.isActive());
        f.setLifecycle(Qt::ApplicationActive, true);
        QVERIFY(f.currentPrestart.isActive());
        // Signing out clears it.
        finish(boot.confirmLogout());
        QVERIFY(!f.currentPrestart.isConfigured());
    }
};

// Runs on a QCoreApplication without a display; its event loop is what the coroutines and the QTRY
// waits need.
QTEST_GUILESS_MAIN(TestBootDuties)
#include "tst_boot_duties.moc"
