/*
 * Runs the device alerts through the real hub client against a simulated hub and checks both ends:
 * the sentences the alerts return and what the hub's ledger and request log contain. SimAlerts
 * joins the simulator, a fake host, a secure store and a fake clock, and a test binds an account
 * before it enables, tests or unregisters. Network work takes real time and is awaited through the
 * event loop, while the one-second reads and the limit wait for clock.advance(). A test must
 * therefore see an answer handled before it moves the clock.
 */
#include "device_alert_tests.h"

#include "../native_hub/hub_rig.h"

#include "sim/native_hub_ledger.h"

#include <QTest>

namespace vantorel::testing {

namespace {

const QString devicesPath = QStringLiteral("/native-hub/devices/");
const QString pushTestPath = QStringLiteral("/native-hub/push-test/");

// Device alerts of the planner (user 3) over a host that delivers push on iOS, with the real hub
// client on the simulator over TLS; the alerts' own waits run on a fake clock.
struct SimAlerts
{
    // The order of these members matters. The account reads the simulator's origin while it is
    // initialised, and the alerts, declared last, are destroyed before the clock, store and host
    // they point to.
    HubRig rig;
    FakeClock clock;
    MemorySecureStore store;
    TestHost host;
    SavedTabsAccount account{QUrl(rig.sim().origin()), 3, QStringLiteral("Planner")};
    std::unique_ptr<NativeDeviceAlerts> alerts;

    SimAlerts()
    {
        serveAsPushHost(host);
        NativeDeviceAlertsServices services;
        services.messenger = &host.messenger.appEnd();
        services.store = &store;
        services.clock = &clock;
        alerts = std::make_unique<NativeDeviceAlerts>(std::move(services));
    }

    // Runs before any member is destroyed, so the alerts shut down while everything they use still
    // exists.
    ~SimAlerts() { alerts->dispose(); }

    bool bind() { return bindWith(rig.api()); }

    bool bindWith(NativeHubApi& api)
    {
        const Finished<void> bound = started(alerts->bindAccount(account, api));
        // A timeout gives false before error() is looked at, so the error is read from a finished
        // task only.
        return QTest::qWaitFor([&] { return bound.done(); }, 15000) && !bound.error();
    }

    // Read from the store, as the alerts save it there. It is empty as long as none has been
    // saved.
    QString installationId() const { return store.values().value(QStringLiteral("native_alerts_installation_v1")); }

    // Looks up this installation in the hub's ledger and returns a copy, so the result stays valid
    // after the callback and does not follow later changes. Nothing is returned if the hub does
    // not know the device.
    std::optional<sim::HubDevice> device()
    {
        std::optional<sim::HubDevice> found;
        const QString id = installationId();
        rig.set([&](sim::NativeHubLedger& ledger) {
            if (ledger.devices().contains(id))
                found = ledger.devices().value(id);
        });
        return found;
    }

    bool enable()
    {
        const Finished<QString> enabled = started(alerts->enable());
        // Finishing without an error is not enough, since a server without push also ends normally
        // but with another sentence. The exact text tells the two apart.
        return QTest::qWaitFor([&] { return enabled.done(); }, 15000) && !enabled.error()
            && enabled.value() == QLatin1String("Device alerts enabled for your account.");
    }

    // The hub's id of the test the run asked for.
    QString testId()
    {
        // The run's first request carries the request id, and the ledger finds the test by it. The
        // result is empty if nothing was asked yet or the hub has no such test.
        const QList<sim::SimRequest> asked = rig.requests(pushTestPath);
        if (asked.isEmpty())
            return {};
        const QString requestId = HubRig::bodyMember(asked.first(), "request_id");
        QString id;
        rig.set([&](sim::NativeHubLedger& ledger) {
            if (const sim::HubPushTest* test = ledger.pushTest(requestId))
                id = QString::number(test->id);
        });
        return id;
    }

    // Waits until the run has read the hub `reads` times and waits its next second.
    bool polled(int reads)
    {
        // The two timers are the limit and the next read. Counting requests alone would not do:
        // the clock could move before the answer was handled and the next read scheduled, and that
        // second would be lost.
        return QTest::qWaitFor(
            [&] { return rig.requests(pushTestPath).size() == reads && clock.activeTimerCount() == 2; }, 15000);
    }
};

} // namespace

class DeviceAlertSimulatorTest : public QObject
{
    Q_OBJECT

private slots:
    void aDeviceIsDescribedThenEnabledAtTheHub()
    {
        SimAlerts s;
        QVERIFY(s.bind());
        QVERIFY(s.alerts->enrollment());
        const std::optional<sim::HubDevice> described = s.device();
        QVERIFY(described);
        QCOMPARE(described->platform, QStringLiteral("ios"));
        QCOMPARE(described->deviceName, QStringLiteral("Dana's iPhone"));
        // Binding describes the device to the hub but does not register it. That takes enable(),
        // which also hands over the push token.
        QVERIFY(!described->registered);
        QCOMPARE(s.alerts->enrollment()->testPushUnavailableReason(),
                 std::optional<QString>(QStringLiteral("Device alerts are disabled in My Account. Enable them before testing.")));

        QVERIFY(s.enable());
        const std::optional<sim::HubDevice> registered = s.device();
        QVERIFY(registered && registered->registered && registered->alertsEnabled);
        QCOMPARE(registered->token, QStringLiteral("a1b2c3d4e5f6"));
        QVERIFY(s.alerts->enrollment()->ready());
        QVERIFY(!s.alerts->enrollment()->testPushUnavailableReason());
    }

    void aPushTestEndsWhenItsNotificationArrives()
    {
        SimAlerts s;
        QVERIFY(s.bind());
        QVERIFY(s.enable());
        const Finished<QString> test = started(s.alerts->testPush());
        // The request for the test counts as the first, so polled(2) means one status read after
        // it.
        QVERIFY(s.polled(1));
        s.clock.advance(std::chrono::seconds(1));
        QVERIFY(s.polled(2));
        s.clock.advance(std::chrono::seconds(1));
        // "sent": the hub is not read again; the device's notification ends the test.
        QTRY_COMPARE(s.rig.requests(pushTestPath).size(), 3);
        const QString id = s.testId();
        QVERIFY(!id.isEmpty());
        // Seven seconds have passed in all, well within the limit, so the run is still open and
        // the missing requests are due to "sent".
        s.clock.advance(std::chrono::seconds(5));
        QCOMPARE(s.rig.requests(pushTestPath).size(), 3);
        QVERIFY(!test.done());
        const Finished<EncodableValue> delivered = s.host.deliver(
            QStringLiteral("notificationOpened"), payloadFor("native_test", id, 3, s.rig.sim().origin()));
        QTRY_VERIFY(test.done());
        QCOMPARE(test.value(), QStringLiteral("Test notification received on this device."));
        QTRY_VERIFY(delivered.done());
    }

    void aPushTestThatStaysSentEndsAtThirtySeconds()
    {
        SimAlerts s;
        // With "sent" as the first answer the run has nothing to read, so the request stays the
        // only one.
        s.rig.set([](sim::NativeHubLedger& ledger) { ledger.pushTestStatuses = {QStringLiteral("sent")}; });
        QVERIFY(s.bind());
        QVERIFY(s.enable());
        const Finished<QString> test = started(s.alerts->testPush());
        // The deadline runs from the start: the hub's answer must be read before it passes.
        QTRY_COMPARE(s.alerts->testStatus(), std::optional<QString>(QStringLiteral("sent")));
        QCOMPARE(s.rig.requests(pushTestPath).size(), 1);
        // Only the deadline runs once the hub said "sent".
        QCOMPARE(s.clock.activeTimerCount(), 1);
        s.clock.advance(std::chrono::seconds(30));
        QTRY_VERIFY(test.done());
        QCOMPARE(test.value(), QStringLiteral("Test submitted. Look for a notification on this device. Provider "
                                              "acceptance does not confirm delivery."));
        QCOMPARE(s.rig.requests(pushTestPath).size(), 1);
    }

    void aTestTooSoonSaysHowLongToWait()
    {
        SimAlerts s;
        QVERIFY(s.bind());
        QVERIFY(s.enable());
        s.rig.set([](sim::NativeHubLedger& ledger) {
            // The refusal and its wait are set in the ledger, so the 60 in the sentence has come
            // through the hub's reply and the real client.
            ledger.pushTestRefusal = 429;
            ledger.pushTestRetryAfter = 60;
        });
        const Finished<QString> test = started(s.alerts->testPush());
        QTRY_VERIFY_WITH_TIMEOUT(test.done(), 15000);
        QCOMPARE(test.value(), QStringLiteral("Please wait 60 seconds before testing again."));
    }

    void withoutServerPushTheDeviceIsRegisteredButNotTestable()
    {
        SimAlerts s;
        // Set before binding, so the device record already says that the server cannot push. The
        // test is then turned down on the device, and no request for it reaches the hub.
        s.rig.set([](sim::NativeHubLedger& ledger) { ledger.pushConfigured = false; });
        QVERIFY(s.bind());
        const Finished<QString> enabled = started(s.alerts->enable());
        QTRY_VERIFY_WITH_TIMEOUT(enabled.done(), 15000);
        QCOMPARE(enabled.value(), QStringLiteral("Push delivery is not configured on this server."));
        const Finished<QString> test = started(s.alerts->testPush());
        QTRY_VERIFY(test.done());
        QCOMPARE(test.value(), QStringLiteral("Push delivery still needs server configuration before it can be tested."));
        QCOMPARE(s.rig.requests(pushTestPath).size(), 0);
    }

    // The router closes and drops its hub client while the sign-out's unregistration runs on.
    void aSignOutAfterTheClientWentIsOwedToTheNextBind()
    {
        SimAlerts s;
        SimClient planner(s.rig.sim(), QStringLiteral("planner"));
        // A client of its own for the same user, so that it can be dropped while the rig's client
        // stays usable for the next bind.
        auto owned = std::make_unique<NativeHubApi>(std::move(planner.api), QStringLiteral("3"));
        QVERIFY(s.bindWith(*owned));
        QVERIFY(s.enable());
        const QString revoke = NativeDeviceAlerts::enabledKey(s.account.accountNamespace()) + QStringLiteral("_revoke");
        const Finished<void> signedOut = started(s.alerts->unregister());
        // The client goes while the unregistration is still under way. The sign-out must finish
        // all the same, leave the device at the hub and note the debt in the store.
        owned.reset();
        QTRY_VERIFY_WITH_TIMEOUT(signedOut.done(), 15000);
        QVERIFY(s.device());
        QCOMPARE(s.store.values().value(revoke), QStringLiteral("true"));

        QVERIFY(s.bind());
        QVERIFY(!s.store.values().contains(revoke));
        const QList<sim::SimRequest> posts = s.rig.requests(devicesPath);
        // The old registration is removed first and the device described again after it. The other
        // way round, the unregister would wipe out the fresh record.
        QCOMPARE(HubRig::bodyMember(posts.at(posts.size() - 2), "action"), QStringLiteral("unregister"));
        QCOMPARE(HubRig::bodyMember(posts.last(), "action"), QStringLiteral("sync"));
    }

    void signingOutForgetsTheDeviceAtTheHub()
    {
        SimAlerts s;
        QVERIFY(s.bind());
        QVERIFY(s.enable());
        // Shows that the hub knows the device beforehand, so that its absence after the sign-out
        // means something.
        QVERIFY(s.device());
        const QString revoke = NativeDeviceAlerts::enabledKey(s.account.accountNamespace()) + QStringLiteral("_revoke");
        const Finished<void> signedOut = started(s.alerts->unregister());
        QTRY_VERIFY_WITH_TIMEOUT(signedOut.done(), 15000);
        QVERIFY(!s.device());
        // The hub was reached, so no debt is left for the next bind, and the enabled mark of this
        // account is gone too.
        QVERIFY(!s.store.values().contains(revoke));
        QVERIFY(!s.store.values().contains(NativeDeviceAlerts::enabledKey(s.account.accountNamespace())));
        const QList<sim::SimRequest> posts = s.rig.requests(devicesPath);
        QCOMPARE(HubRig::bodyMember(posts.last(), "action"), QStringLiteral("unregister"));
    }
};

} // namespace vantorel::testing

namespace vantorel {
std::unique_ptr<QObject> makeDeviceAlertSimulatorTest()
{
    return std::make_unique<testing::DeviceAlertSimulatorTest>();
}
} // namespace vantorel

#include "test_device_alert_sim.moc"
