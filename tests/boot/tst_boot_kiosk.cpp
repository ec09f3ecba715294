// The boot screen as a kiosk screen: the enrolment page and its cancel, becoming a kiosk bound
// to the provisioned asset, the sync that fills the kiosk's vault, monitoring that asks nothing,
// the lock screen, and the start page's 410 that ends kiosk mode.
#include "boot/boot_fixture.h"

#include "kiosk/kiosk_api.h"
#include "kiosk/kiosk_identity.h"
#include "kiosk/kiosk_mode.h"
#include "kiosk/kiosk_monitor.h"
#include "prestart/api/handset_identity.h"
#include "prestart/api/offline_coordinator.h"
#include "prestart/queue/outbound_queue.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace vantorel;
using namespace vantorel::testing;
using namespace std::chrono_literals;

// Drives a real BootScreenState through KioskRig, which swaps the screen's factories for fakes and
// keeps hold of what they made. Most cases take one path: make() builds the screen,
// enrolFromThePage() stores a token and fires the page's callback, and the case then compares the
// screen with the fake store. Later events are played by calling the callbacks the screen handed
// out. Results that pass through the offline stores or a sync are waited for, not read at once.
// Kiosk mode is set through a static call and so outlives a rig, which is why it is reset between
// cases.
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// Made only of letters, digits, '_' and '-', so it sits in a URL path without escaping and can be
// compared as plain text in addresses, stored values and log lines.
const QString screenToken = QStringLiteral("Screen_token-0123456789abcdefghijklmnopqrstuvwxyz");

/// The platform's kiosk pages with prepared answers; every call is counted.
class FakeKioskApi final : public KioskApi
{
public:
    // The count is what matters here: monitoring is expected to leave it at 0.
    QCoro::Task<std::optional<KioskStatus>> status(QString token) override
    {
        Q_UNUSED(token)
        ++statusCalls;
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<KioskProvisioning>> provision(QString token) override
    {
        // Recorded before the answer is given, so a screen that gets no bundle still shows which
        // token it asked with.
        provisioned << token;
        const std::optional<KioskProvisioning> answer = bundle;
        co_return answer;
    }

    std::optional<KioskProvisioning> bundle;
    QStringList provisioned;
    int statusCalls = 0;
};

// Only the asset varies. bundleFor(std::nullopt) is a bundle that names no asset, which is a
// different case from having no bundle at all.
KioskProvisioning bundleFor(std::optional<qint64> assetId)
{
    return KioskProvisioning(7, assetId, QStringLiteral("EX-17"), QString(), true, std::nullopt, std::nullopt);
}

/// A sync that records what it was made with and answers that nothing changed.
class KioskRecordingSync final : public SyncService
{
public:
    // The counter is held by reference and belongs to the rig, so runs add up across every service
    // the screen makes and can be read after a service is gone.
    KioskRecordingSync(SyncService::Parts parts, int& runs)
        : SyncService(parts)
        , m_runs(runs)
    { }
    // Ends at once with an unchanged result. The cases still wait for a "done" log line, so such a
    // run counts as finished.
    QCoro::Task<SyncResult> run(bool, QDateTime) override
    {
        ++m_runs;
        co_return SyncResult{SyncStatus::unchanged, std::nullopt, QStringLiteral("throttled")};
    }

private:
    int& m_runs;
};

class QuietDrain final : public QueueDrain
{
public:
    using QueueDrain::QueueDrain;
    // An empty report, so no queued item is sent while a case runs.
    QCoro::Task<DrainReport> run(QDateTime) override { co_return DrainReport{}; }
};

/// A boot screen whose kiosk client, web workspaces and sync are recorded.
struct KioskRig
{
    BootFixture f;
    // Null until the screen asks for its kiosk client. The screen gets the ownership, so this
    // pointer is good only while the screen keeps that client.
    FakeKioskApi* api = nullptr;
    // Copied into the fake when the client is made, so a case must set it before make(); a later
    // change does not reach a client that already exists.
    std::optional<KioskProvisioning> bundle = bundleFor(17);
    // Entries are never removed. A destroyed workspace leaves a null pointer, so the size counts
    // all those made and isNull() tells whether one is gone.
    QList<QPointer<FakeWorkspace>> workspaces;
    std::vector<SyncService::Parts> syncs;
    int syncRuns = 0;

    // The factories capture this, so the rig must stay where it is for as long as the screen can
    // call them.
    BootScreenState& make()
    {
        BootScreenState& boot = f.make([this](BootScreenServices& s) {
            s.makeKioskApi = [this] {
                auto made = std::make_unique<FakeKioskApi>();
                made->bundle = bundle;
                api = made.get();
                return made;
            };
            s.makeWebWorkspace = [this](WebWorkspaceConfig config) {
                auto made = std::make_unique<FakeWorkspace>(std::move(config));
                workspaces << made.get();
                return made;
            };
            s.makeSyncService = [this](SyncService::Parts parts) {
                syncs.push_back(parts);
                return std::make_unique<KioskRecordingSync>(parts, syncRuns);
            };
            s.makeQueueDrain = [](VantorelApi& api, OutboundQueue& queue) {
                return std::make_unique<QuietDrain>(api, queue);
            };
        });
        f.frame();
        return boot;
    }

    /// What the enrolment page does once the platform sent it to the kiosk start page.
    void enrolFromThePage(BootScreenState& boot)
    {
        boot.openKioskEnrolment();
        QVERIFY(!workspaces.isEmpty() && workspaces.back());
        // Works on the same store as the screen. The callback below carries no token, so the token
        // has to be stored before it fires.
        KioskIdentity identity(f.store);
        finish(identity.store(screenToken));
        // With the person's session cookie and logged-in mark gone, the signed-in state awaited
        // below cannot rest on them.
        finish(f.gate.clearSessionCookie());
        finish(f.gate.clearLoggedIn());
        workspaces.back()->config.onKioskEnrolled();
        // The offline stores answer from their own thread.
        QTRY_VERIFY(boot.signedIn() && !boot.kioskEnrolmentShowing());
        f.frame();
    }

    QString startAddress() const { return bootOrigin + QStringLiteral("/kiosk/") + screenToken + u'/'; }
};

} // namespace

class TestBootKiosk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { VantorelConfig::overrideForTesting(bootHost, QList<QSslCertificate>{}); }
    void cleanupTestCase() { VantorelConfig::overrideForTesting(std::nullopt); }
    // Runs after every case and every data row; otherwise an enrolled case would leave kiosk mode
    // on for the next one.
    void cleanup() { KioskMode::setActive(false); }

    void theEnrolmentPageOpensAtTheEnrolAddressAndGoesBack()
    {
        KioskRig rig;
        BootScreenState& boot = rig.make();
        QCOMPARE(boot.view(), BootView::welcome);
        QSignalSpy shown(&boot, &BootScreenState::kioskEnrolmentChanged);

        boot.openKioskEnrolment();
        QVERIFY(boot.kioskEnrolmentShowing());
        QVERIFY(!shown.isEmpty());
        QCOMPARE(rig.workspaces.size(), 1);
        const WebWorkspaceConfig& config = rig.workspaces[0]->config;
        QCOMPARE(config.initialUrl, std::optional<QUrl>(QUrl(bootOrigin + QStringLiteral("/kiosk/enrol/"))));
        QVERIFY(config.onKioskEnrolled);
        // It is a page of its own, not the signed-in person's workspace.
        QVERIFY(!config.onSignedIn && !config.onAuthExpired && !config.onKioskStartGone && !config.initialToken);
        QVERIFY(!boot.savedTabsAvailable());

        boot.cancelKioskEnrolment();
        QVERIFY(!boot.kioskEnrolmentShowing());
        QCOMPARE(boot.view(), BootView::welcome);
        // The view changes at once, but the workspace may be destroyed only when the event loop
        // runs, hence the wait.
        QTRY_VERIFY(rig.workspaces[0].isNull());
        // Opened again, it starts at the enrolment page once more.
        boot.openKioskEnrolment();
        QCOMPARE(rig.workspaces.size(), 2);
    }

    void anEnrolledScreenIsBoundToItsAssetAndSyncsIntoItsVault_data()
    {
        // Tells the last two rows apart: both have an empty asset, one from a bundle without an
        // asset and one from no bundle. Either way the enrolment must complete, only unbound.
        QTest::addColumn<bool>("provisioned");
        QTest::addColumn<std::optional<qint64>>("asset");
        QTest::newRow("a bundle naming an asset") << true << std::optional<qint64>(17);
        QTest::newRow("a bundle naming none") << true << std::optional<qint64>();
        QTest::newRow("no bundle") << false << std::optional<qint64>();
    }

    void anEnrolledScreenIsBoundToItsAssetAndSyncsIntoItsVault()
    {
        QFETCH(bool, provisioned);
        QFETCH(std::optional<qint64>, asset);
        KioskRig rig;
        rig.bundle = provisioned ? std::optional<KioskProvisioning>(bundleFor(asset)) : std::nullopt;
        // The vault of an earlier screen is forgotten at enrolment.
        BootScreenState& boot = rig.make();
        finish(rig.f.store.write(PinVault::key, QStringLiteral("earlier")));
        LogCapture log;
        rig.enrolFromThePage(boot);

        QCOMPARE(rig.api->provisioned, QStringList{screenToken});
        QCOMPARE(rig.f.kiosk.boundAssetId(), asset);
        QCOMPARE(boot.kioskMachine(), asset);
        QCOMPARE(boot.kioskStartAddress(), std::optional<QUrl>(QUrl(rig.startAddress())));
        QVERIFY(boot.signedIn());
        QCOMPARE(boot.view(), BootView::signedIn);
        QVERIFY(!boot.kioskEnrolmentShowing());
        QVERIFY(boot.currentPrestartEnabled() && boot.webSessionReady());
        QTRY_VERIFY(rig.workspaces.isEmpty() || rig.workspaces[0].isNull());

        // The kiosk-enrolled sync ran under the kiosk token, with the screen's vault and list.
        QTRY_VERIFY2(log.contains(QStringLiteral("[VN-SYNC] kiosk-enrolled done")), qPrintable(log.lines().join('\n')));
        QCOMPARE(rig.syncRuns, 1);
        QVERIFY(!rig.syncs.empty());
        // Compares identity, not content: the sync must be given the very vault the screen uses.
        // The cast gives both sides the interface type held in the parts.
        QCOMPARE(rig.syncs.back().pinVault, static_cast<SyncPinVault*>(boot.pinVault()));
        QCOMPARE(rig.syncs.back().onlineOperators, static_cast<SyncOnlineOperatorStore*>(boot.onlineOperators()));
        const QMap<QString, QString> stored = rig.f.store.values();
        // The screen token lies under the same key as a person's handset token; the kiosk key set
        // to "1" marks it as a kiosk's.
        QCOMPARE(stored.value(HandsetIdentity::tokenKey), screenToken);
        QCOMPARE(stored.value(HandsetIdentity::kioskKey), QStringLiteral("1"));
        QVERIFY(!stored.contains(PinVault::key));
        // No log line holds the token.
        QVERIFY(!log.lines().join('\n').contains(screenToken));
    }

    void aPersonsSyncHasNoVault()
    {
        KioskRig rig;
        rig.f.storeSignedIn();
        finish(rig.f.store.write(HandsetIdentity::tokenKey, QStringLiteral("personalToken")));
        // Must exist before make(), because the cold-start sync begins with the screen and its log
        // line could otherwise be missed.
        LogCapture log;
        rig.make();
        QTRY_VERIFY2(log.contains(QStringLiteral("[VN-SYNC] cold-start done")), qPrintable(log.lines().join('\n')));
        QVERIFY(!rig.syncs.empty());
        QVERIFY(!rig.syncs.back().pinVault && !rig.syncs.back().onlineOperators);
    }

    void monitoringTicksEvery30SecondsAndAsksNothing()
    {
        KioskRig rig;
        BootScreenState& boot = rig.make();
        rig.enrolFromThePage(boot);
        const KioskMonitor* monitor = boot.kioskMonitor();
        QVERIFY(monitor);
        QVERIFY(!monitor->isDisposed());
        QVERIFY(boot.kioskStatusTimer() && boot.kioskStatusTimer()->isActive());
        QCOMPARE(boot.kioskStatusTimer()->interval(), std::chrono::milliseconds(30s));
        QCOMPARE(monitor->callbacks().boundAssetId(), std::optional<qint64>(17));
        QVERIFY(!monitor->callbacks().holdsChecks());
        // 95 seconds span three whole 30-second intervals (30, 60 and 90), so a monitor that asked
        // on each tick would show up in the count.
        rig.f.clock.advance(95s);
        rig.f.frame();
        QCOMPARE(rig.api->statusCalls, 0);

        // Starting again leaves one monitor and one timer.
        boot.startKioskMonitoring();
        QVERIFY(boot.kioskMonitor());
        const QList<Timer*> timers = boot.findChildren<Timer*>();
        // The screen may own other timers, so only active ones with the 30-second interval are
        // counted.
        QCOMPARE(std::count_if(timers.begin(), timers.end(),
                               [](Timer* timer) { return timer->isActive() && timer->interval() == 30s; }),
                 1);
        // Forgetting the device ends it.
        finish(boot.forgetWhatThisDeviceWas());
        QVERIFY(!boot.kioskMonitor());
        QVERIFY(!boot.kioskStatusTimer());
    }

    void thePlatformMovingTheScreenRebindsItAndSyncs()
    {
        KioskRig rig;
        BootScreenState& boot = rig.make();
        LogCapture log;
        rig.enrolFromThePage(boot);
        QTRY_VERIFY(log.contains(QStringLiteral("[VN-SYNC] kiosk-enrolled done")));
        const quint64 device = boot.deviceGeneration();
        // Taken after the enrolment sync is done, so the one extra run expected below can come
        // only from the move from asset 17 to 23.
        const int runs = rig.syncRuns;
        boot.kioskMonitor()->callbacks().onAssetChanged(23);
        QCOMPARE(rig.f.kiosk.boundAssetId(), std::optional<qint64>(23));
        QVERIFY(boot.deviceGeneration() != device);
        QTRY_COMPARE(rig.syncRuns, runs + 1);
    }

    void theLockScreenOpensTheStartPage()
    {
        KioskRig rig;
        BootScreenState& boot = rig.make();
        boot.openKioskLockScreen(); // no kiosk: nothing opens
        QVERIFY(!boot.webWorkspaceShown());
        rig.enrolFromThePage(boot);
        boot.openKioskLockScreen();
        QVERIFY(boot.webWorkspaceShown());
        QVERIFY(!rig.workspaces.isEmpty() && rig.workspaces.back());
        const FakeWorkspace& workspace = *rig.workspaces.back();
        // Either route is accepted: a workspace created at the start address, or an existing one
        // told to open it.
        QVERIFY2(workspace.config.initialUrl == QUrl(rig.startAddress())
                     || workspace.calls.contains(QStringLiteral("open plain ") + rig.startAddress()),
                 qPrintable(workspace.calls.join('\n')));
        QVERIFY(rig.workspaces.back()->config.onKioskStartGone);
    }

    void theStartPageAnswering410EndsKioskMode_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("revoked");
        // The two paths differ only in the token, so the screen has to compare the token and not
        // just recognise a kiosk address.
        QTest::newRow("this screen's start page") << "/kiosk/" + screenToken + "/" << true;
        QTest::newRow("another screen's start page")
            << "/kiosk/Other_token-0123456789abcdefghijklmnopqrstuvwxyz/" << false;
    }

    // Each check is written against !revoked: for this screen's own page every entry must be gone,
    // for another screen's page the same entries must all remain.
    void theStartPageAnswering410EndsKioskMode()
    {
        QFETCH(QString, path);
        QFETCH(bool, revoked);
        KioskRig rig;
        BootScreenState& boot = rig.make();
        rig.enrolFromThePage(boot);
        QVERIFY(KioskMode::isActive());
        const QString bundleKey = KioskIdentity::provisioningKeyFor(screenToken);
        QVERIFY(rig.f.store.values().contains(bundleKey));
        // These four entries are planted so that their absence later proves a removal; the
        // enrolment helper itself cleared the last two.
        finish(rig.f.store.write(PinVault::key, QStringLiteral("pins")));
        finish(rig.f.store.write(OnlineOperatorStore::key, QStringLiteral("names")));
        finish(rig.f.store.write(AuthGate::hasLoggedInKey, QStringLiteral("1")));
        finish(rig.f.store.write(AuthGate::sessionCookieKey, bootSession));
        boot.openKioskLockScreen();
        WebWorkspaceHandle* shown = rig.workspaces.back();
        QVERIFY(shown);

        rig.workspaces.back()->config.onKioskStartGone(QUrl(bootOrigin + path));
        rig.f.frame();
        // The last steps clear the offline snapshot, which answers from its own thread.
        QTRY_COMPARE(boot.signedIn(), !revoked);
        QTRY_COMPARE(boot.kioskMachine().has_value(), !revoked);
        QCOMPARE(KioskMode::isActive(), !revoked);
        const QMap<QString, QString> stored = rig.f.store.values();
        QCOMPARE(stored.contains(KioskIdentity::tokenKey), !revoked);
        QCOMPARE(stored.contains(bundleKey), !revoked);
        QCOMPARE(stored.contains(PinVault::key), !revoked);
        QCOMPARE(stored.contains(OnlineOperatorStore::key), !revoked);
        // Compares the value rather than the presence, so a mark that is deleted and one that is
        // overwritten both count as cleared.
        QCOMPARE(stored.value(AuthGate::hasLoggedInKey) == QLatin1String("1"), !revoked);
        QCOMPARE(stored.contains(AuthGate::sessionCookieKey), !revoked);
        QCOMPARE(boot.signedIn(), !revoked);
        QCOMPARE(boot.view(), revoked ? BootView::welcome : BootView::signedIn);
        QCOMPARE(boot.kioskStartAddress().has_value(), !revoked);
        QCOMPARE(boot.kioskMachine().has_value(), !revoked);
        QCOMPARE(boot.kioskMonitor() != nullptr, !revoked);
        // Expected in both rows: enrolling a screen signs in no operator, whether or not kiosk
        // mode then ends.
        QCOMPARE(rig.f.kiosk.operatorSignedIn(), false);
    }
};

QTEST_GUILESS_MAIN(TestBootKiosk)
#include "tst_boot_kiosk.moc"
