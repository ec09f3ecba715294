// A shared screen made a kiosk end to end, against the platform simulator and the real web views
// offscreen: the boot screen's enrolment page signed in and an asset chosen on the platform's
// page, the screen bound and provisioned with a vault the kiosk-enrolled sync filled, PINs
// checked on the device over that vault and by the platform over the app's online client, and
// the screen retired on the platform so that its start page answers 410 and the kiosk is gone.
// No line of the run's output may hold a kiosk token.
#include "auth/auth_gate.h"
#include "auth/test_support.h"
#include "boot/boot_screen_state.h"
#include "boot/host/webview_workspace.h"
#include "config.h"
#include "e2e/boot_app_run.h"
#include "e2e/sign_in_page_script.h"
#include "kiosk/kiosk_identity.h"
#include "kiosk/kiosk_mode.h"
#include "kiosk/kiosk_session.h"
#include "kiosk/online_operator_store.h"
#include "kiosk/platform_pin.h"
#include "kiosk/server_pin_check.h"
#include "kiosk/pin_sign_in.h"
#include "kiosk/pin_vault.h"
#include "platform/browser_environment.h"
#include "platform/memory_secure_store.h"
#include "platform/standard_directories.h"
#include "platform/web_engine_auth_flow.h"
#include "prestart/api/handset_identity.h"
#include "prestart/api/online_prestart_api.h"
#include "prestart/cache/asset_cache.h"
#include "sim/kiosk_ledger.h"
#include "sim/online_prestart_ledger.h"
#include "sim/prestart_handset_access.h"
#include "support/sim/simulator_fixture.h"

#include <QMutex>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace vantorel;
using namespace vantorel::testing;

namespace {

QTemporaryDir& kioskEnvironmentRoot()
{
    static QTemporaryDir root;
    return root;
}

// Every line the run prints, as it is printed.
QMutex kioskOutputLock;
QStringList& kioskOutput()
{
    static QStringList lines;
    return lines;
}
QtMessageHandler kioskPreviousHandler = nullptr;

void recordKioskOutput(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        QMutexLocker locker(&kioskOutputLock);
        kioskOutput().append(message);
    }
    if (kioskPreviousHandler)
        kioskPreviousHandler(type, context, message);
}

/// A kiosk start address with its token, as no line of output may show it.
const QRegularExpression& kioskTokenInText()
{
    static const QRegularExpression pattern(QStringLiteral("/kiosk/[A-Za-z0-9_-]{40,}"));
    return pattern;
}

/// The path of the page the enrolment workspace shows once it has loaded, else empty.
QString loadedPathOf(WebviewWorkspace* workspace, WebPageHost** page)
{
    if (!workspace)
        return QString();
    const auto selected = workspace->state().selected();
    if (!selected || !selected->isWebTab() || selected->status.loading || !selected->page)
        return QString();
    const std::optional<QUrl> address = selected->page->currentUrl();
    if (!address)
        return QString();
    *page = selected->page.get();
    return address->path();
}

} // namespace

class TestKioskEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Over the test library's own handler, which it installs as the run starts.
        kioskPreviousHandler = qInstallMessageHandler(recordKioskOutput);
        QVERIFY(kioskEnvironmentRoot().isValid());
        prepareBootApp(kioskEnvironmentRoot().path(), m_sim);
        m_host.make();
        // The platform's sign-in page is filled in whenever it is open, as a person would.
        connect(&m_host.wiring->signInFlow(), &WebEngineAuthFlow::windowOpened, this,
                [this](QQuickWindow* window) { m_signInWindow = window; });
        m_signInTimer.setInterval(200);
        connect(&m_signInTimer, &QTimer::timeout, this, [this] { fillSignIn(); });
        m_signInTimer.start();
        const QString failure = m_run.start(m_host);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void cleanupTestCase()
    {
        m_signInTimer.stop();
        if (m_run.state)
            m_run.stop([] { settle(); });
        m_host.close();
        m_sim.reset();
        VantorelConfig::overrideForTesting(std::nullopt);
        qInstallMessageHandler(kioskPreviousHandler);
    }

    void theEnrolmentPageMakesThisABoundProvisionedKiosk()
    {
        BootScreenState& boot = *m_run.state;
        QTRY_VERIFY_WITH_TIMEOUT(boot.view() == BootView::welcome, 20000);
        // The person setting the screen up signs in first; the enrolment page is theirs.
        boot.activateCard();
        QTRY_VERIFY_WITH_TIMEOUT(boot.signedIn() && boot.webSessionReady() && boot.startupTabsSettled(), 60000);
        boot.openKioskEnrolment();
        QVERIFY(boot.kioskEnrolmentShowing());
        QPointer<WebviewWorkspace> enrolment = qobject_cast<WebviewWorkspace*>(boot.kioskEnrolmentWorkspace());
        QVERIFY(enrolment);

        // The platform asks for the asset this screen is for.
        WebPageHost* page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(loadedPathOf(enrolment, &page) == QLatin1String("/kiosk/enrol/"), 30000);
        const Json chosen = finish(page->evaluate(QStringLiteral(
            "(function () { var list = document.getElementById('kiosk-asset');"
            " var form = document.getElementById('kiosk-enrol'); if (!list || !form) return null;"
            " list.selectedIndex = 0; var value = list.value; form.submit(); return value; })()")));
        QVERIFY2(chosen.is_string(), chosen.dump().c_str());
        m_assetId = QString::fromStdString(chosen.get<std::string>()).toLongLong();
        QVERIFY(m_assetId > 0);

        // The start page stored the token; the screen is the asset's kiosk now.
        QTRY_VERIFY_WITH_TIMEOUT(boot.signedIn() && !boot.kioskEnrolmentShowing(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(KioskSession::current().boundAssetId(), std::optional<qint64>(m_assetId), 20000);
        QVERIFY(KioskMode::isActive());
        m_token = m_host.store.values().value(KioskIdentity::tokenKey);
        QVERIFY(m_token.size() >= 40);
        const std::optional<sim::SimKioskScreen> screen = m_sim->control().kioskScreen(m_token);
        QVERIFY(screen);
        QCOMPARE(qint64(screen->assetId), m_assetId);
        QCOMPARE(boot.kioskStartAddress(),
                 std::optional<QUrl>(QUrl(VantorelConfig::platformOrigin() + "/kiosk/" + m_token + "/")));
        // The bundle is kept under the token's own key.
        const QString bundle = m_host.store.values().value(KioskIdentity::provisioningKeyFor(m_token));
        QVERIFY(!bundle.isEmpty());
        QCOMPARE(KioskProvisioning::decode(bundle)->assetId(), std::optional<qint64>(m_assetId));
        // The person's sign-in went with the enrolment.
        QVERIFY(m_host.store.values().value(AuthGate::hasLoggedInKey) != QLatin1String("1"));
        QVERIFY(boot.kioskMonitor());
    }

    void theKioskEnrolledSyncFillsTheVault()
    {
        PinVault vault(m_host.store);
        QList<PinEntry> entries;
        QTRY_VERIFY_WITH_TIMEOUT((entries = finish(vault.read()).entries).size() > 0, 30000);
        QSet<qint64> lengths;
        for (const PinEntry& entry : std::as_const(entries)) {
            QVERIFY2(entry.pinHash.startsWith(QLatin1String("pbkdf2_sha256$")), qPrintable(entry.toString()));
            QVERIFY(entry.signsInFor(m_assetId));
            lengths.insert(entry.pinLength);
        }
        QCOMPARE(lengths, (QSet<qint64>{4, 6}));
        // The screen syncs under its kiosk token, marked as one.
        QCOMPARE(m_host.store.values().value(HandsetIdentity::tokenKey), m_token);
        QCOMPARE(m_host.store.values().value(HandsetIdentity::kioskKey), QStringLiteral("1"));
        QTRY_VERIFY_WITH_TIMEOUT(m_host.store.values().contains(OnlineOperatorStore::key), 20000);
    }

    void pinsAreCheckedOnTheDeviceOverTheVault_data()
    {
        QTest::addColumn<int>("pinLength");
        QTest::newRow("a four-digit PIN") << 4;
        QTest::newRow("a six-digit PIN") << 6;
        QTest::newRow("a PIN nobody has") << 0;
    }

    void pinsAreCheckedOnTheDeviceOverTheVault()
    {
        QFETCH(int, pinLength);
        PinSignIn check(m_host.store, Clock::system());
        if (pinLength == 0) {
            QCOMPARE(finish(check.identify(m_assetId, QStringLiteral("9090"))).kind(),
                     PinOutcome::Kind::notRecognised);
            return;
        }
        // An operator of the screen's asset whose PIN has that length, as the platform gave it.
        std::optional<PinEntry> person;
        for (const PinEntry& entry : finish(PinVault(m_host.store).read()).entries)
            if (entry.pinLength == pinLength && entry.signsInFor(m_assetId) && !person)
                person = entry;
        QVERIFY(person);
        const QString pin = sim::prestartOperatorPin(int(person->websiteUserId));
        QCOMPARE(pin.size(), pinLength);
        const PinOutcome outcome = finish(check.identify(m_assetId, pin));
        QCOMPARE(outcome.kind(), PinOutcome::Kind::accepted);
        QCOMPARE(outcome.acceptedOperator()->websiteUserId, person->websiteUserId);
    }

    void thePlatformChecksAPinOverTheAppsOnlineClient()
    {
        BootScreenState& boot = *m_run.state;
        KioskSession& session = KioskSession::current();
        const BootScreenState::OfflineStores stores = finish(boot.offlineStores());
        const std::optional<CachedAsset> asset = finish(stores.cache->assetById(m_assetId));
        QVERIFY(asset);
        const int person = m_sim->account(QStringLiteral("dispatch")).websiteUserId;
        const KioskOperator found = finish(identifyPlatformPin(boot.onlinePrestartApi(), *asset,
                                                               sim::prestartOperatorPin(person), [] { return true; }));
        QCOMPARE(found.websiteUserId, qint64(person));
        // The platform's PIN pass is kept for that operator once signed in.
        session.signIn(found);
        const std::optional<QString> pass = session.pinPassFor(found);
        QVERIFY(pass && !pass->isEmpty());
        session.lock();
    }

    void thePlatformsRefusalsReachTheKeypad()
    {
        BootScreenState& boot = *m_run.state;
        const BootScreenState::OfflineStores stores = finish(boot.offlineStores());
        const CachedAsset asset = *finish(stores.cache->assetById(m_assetId));
        OnlinePrestartApi& api = boot.onlinePrestartApi();
        ServerPinCheck check([](qint64 assetId) { return platformPinEntries(assetId); }, {},
                             [&api, asset](QString pin) {
                                 return identifyPlatformPin(api, asset, std::move(pin), [] { return true; });
                             },
                             Clock::system());
        // Wrong PINs until the platform says there were too many.
        const QString wrong = QStringLiteral("909090");
        QCOMPARE(finish(check.identify(m_assetId, wrong)).kind(), PinOutcome::Kind::notRecognised);
        PinOutcome last = PinOutcome::pinNotRecognised();
        for (int tries = 1; tries <= sim::OnlinePrestartLedger::pinSignInWrongLimit; ++tries)
            last = finish(check.identify(m_assetId, wrong));
        QCOMPARE(last.kind(), PinOutcome::Kind::tooManyRecently);
        QVERIFY(last.until() && *last.until() > QDateTime::currentDateTimeUtc());

        // A platform from before the PIN sign-in answers 404: the update sentence.
        m_sim->control().setPinSignInServed(false);
        const auto servedAgain = qScopeGuard([this] { m_sim->control().setPinSignInServed(true); });
        const PinOutcome old = finish(check.identify(m_assetId, QStringLiteral("1234")));
        QCOMPARE(old.kind(), PinOutcome::Kind::checkUnavailable);
        QCOMPARE(old.message(), std::optional<QString>(QStringLiteral(
                                    "The server needs the kiosk PIN sign-in update. Ask your administrator to update "
                                    "Vantorel.")));
    }

    void aRetiredScreensStartPageEndsKioskMode()
    {
        BootScreenState& boot = *m_run.state;
        const QString bundleKey = KioskIdentity::provisioningKeyFor(m_token);
        QVERIFY(m_sim->control().retireKioskScreen(m_token));
        // The lock screen is the start page, which now answers 410.
        boot.openKioskLockScreen();
        QTRY_VERIFY_WITH_TIMEOUT(!KioskMode::isActive(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(boot.view() == BootView::welcome, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_host.store.values().contains(PinVault::key), 20000);
        const QMap<QString, QString> stored = m_host.store.values();
        QVERIFY(!stored.contains(KioskIdentity::tokenKey));
        QVERIFY(!stored.contains(bundleKey));
        QVERIFY(!stored.contains(OnlineOperatorStore::key));
        QVERIFY(!stored.contains(AuthGate::sessionCookieKey));
        QVERIFY(!boot.kioskStartAddress());
        QVERIFY(!boot.kioskMonitor());
        QVERIFY(!KioskSession::current().operatorSignedIn());
        // What the kiosk credential queued drains, and the credential goes with it.
        QTRY_VERIFY_WITH_TIMEOUT(!boot.syncRunning(), 30000);
        QVERIFY(!m_host.store.values().contains(HandsetIdentity::tokenKey));
    }

    void noLineOfTheRunShowsAKioskToken()
    {
        QMutexLocker locker(&kioskOutputLock);
        QVERIFY(!kioskOutput().isEmpty());
        for (const QString& line : std::as_const(kioskOutput()))
            QVERIFY2(!kioskTokenInText().match(line).hasMatch(), qPrintable(line.left(200)));
        QVERIFY(!m_token.isEmpty());
        for (const QString& line : std::as_const(kioskOutput()))
            QVERIFY2(!line.contains(m_token), "a line holds the kiosk token");
    }

private:
    void fillSignIn()
    {
        fillSignInWindow(m_signInWindow, signInPageScript(QStringLiteral("dispatch"), QStringLiteral("demo-dispatch-pass")));
    }

    std::unique_ptr<SimulatorFixture> m_sim;
    BootAppHost m_host;
    AppRun m_run;
    qint64 m_assetId = 0;
    QString m_token;
    QPointer<QQuickWindow> m_signInWindow;
    QTimer m_signInTimer;
};

int main(int argc, char** argv)
{
    return runBootAppTest<TestKioskEndToEnd>(argc, argv, QStringLiteral("tst_e2e_kiosk"));
}

#include "tst_e2e_kiosk.moc"
