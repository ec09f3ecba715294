// The home's pre-start card after a sign-in, over real sockets against the platform simulator: a
// sign-in alone sets up no device that has never been set up; opening the pre-starts from the
// card enrols it and syncs, and the card then shows what the device holds.
#include "boot/boot_simulator.h"

#include "launcher/launcher_screen_state.h"
#include "prestart/api/queue_drain.h"
#include "prestart/api/sync_service.h"
#include "prestart/cache/asset_cache.h"
#include "sim/platform_simulator.h"

#include <QTest>

using namespace vantorel;
using namespace vantorel::testing;

namespace {

const QString homeEnrolPath = QStringLiteral("/api/v1/handsets/enrol/");
const QUrl homeSignInCallback(QStringLiteral("vantorel-auth://callback?token=homeSignInToken77"));

// What the home's pre-start card reads now.
QString prestartCardLine(const BootScreenState& boot)
{
    for (const QVariant& option : boot.launcher()->options()) {
        const QVariantMap card = option.toMap();
        if (card.value(QStringLiteral("key")) == QLatin1String("launcher-option-prestarts"))
            return card.value(QStringLiteral("subtitle")).toString();
    }
    return QStringLiteral("<no pre-start card>");
}

} // namespace

class TestBootHomePrestart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_sim = startBootPlatform(); }
    void cleanupTestCase() { stopBootPlatform(m_sim); }

    void theCardSetsUpANewDeviceAndShowsTheSyncedAssets()
    {
        BootFixture f;
        const int enrolments = m_sim->control().requestCount(homeEnrolPath);
        BootScreenState* boot = &makeBoot(f);
        QCOMPARE(boot->view(), BootView::welcome);
        f.flow.waitForTest();
        boot->activateCard();
        f.frame();
        QVERIFY(f.flow.isWaiting());
        // The platform's sign-in page leaves the cookies and calls back; the exchange then
        // readies the session.
        const SimSession session = signInOverHttp(*m_sim, QStringLiteral("dispatch"));
        f.cookies.insert(simulatorCookie(QStringLiteral("sessionid"), session.sessionId));
        f.cookies.insert(simulatorCookie(QStringLiteral("csrftoken"), session.csrfToken));
        f.flow.finish(homeSignInCallback);
        f.frame();
        QVERIFY(boot->signedIn());
        QVERIFY(!boot->webSessionReady());
        QVERIFY(f.workspace);
        f.workspace->config.onSignedIn();
        f.workspace->config.onTokenSpent();
        // The sign-in's background run, taken to its end, has no credential to sync with and
        // enrols no one.
        LogCapture log;
        finish(boot->syncInBackground(QStringLiteral("signed-in")));
        QVERIFY2(log.contains(QStringLiteral("[VN-SYNC] signed-in skipped (not enrolled)")),
                 qPrintable(log.lines().join(QLatin1Char('\n'))));
        f.frame();
        QCOMPARE(m_sim->control().requestCount(homeEnrolPath), enrolments);
        QVERIFY(!finish(f.store.read(QStringLiteral("vantorel.handset_token"))));
        QVERIFY(!boot->offlineStatus().lastSyncAt);

        QVERIFY(boot->launcher()->activateOption(QStringLiteral("launcher-option-prestarts")));
        QVERIFY(QTest::qWaitFor([&] {
            f.frame();
            return boot->offlineStatus().lastSyncAt.has_value();
        }, 10000));

        QCOMPARE(m_sim->control().requestCount(homeEnrolPath), enrolments + 1);
        QVERIFY(finish(f.store.read(QStringLiteral("vantorel.handset_token"))));
        const BootScreenState::OfflineStores stores = finish(boot->offlineStores());
        const qsizetype cached = finish(stores.cache->searchAssets(QString())).size();
        QVERIFY(cached > 1);
        QCOMPARE(boot->offlineStatus().cachedAssets, int(cached));
        QCOMPARE(prestartCardLine(*boot), QStringLiteral("%1 assets  \u00B7  synced just now").arg(cached));
    }

private:
    // The boot screen with the app's own sync and drain over the simulator.
    static BootScreenState& makeBoot(BootFixture& f)
    {
        BootScreenState& boot = f.make([](BootScreenServices& s) {
            s.makeSyncService = [](SyncService::Parts parts) { return std::make_unique<SyncService>(std::move(parts)); };
            s.makeQueueDrain = [](VantorelApi& api, OutboundQueue& queue) {
                return std::make_unique<QueueDrain>(api, queue);
            };
        });
        f.frame();
        return boot;
    }

    std::unique_ptr<SimulatorFixture> m_sim;
};

QTEST_GUILESS_MAIN(TestBootHomePrestart)
#include "tst_boot_home_prestart.moc"
