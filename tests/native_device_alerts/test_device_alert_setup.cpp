/*
 * Checks when an enrolment may run a push test, and what the setup screen shows and does for
 * different enrolments. The data-driven tests start from testable(), a complete enrolment, change
 * a detail or two and compare the resulting sentence or button. The screen tests put an enrolment
 * into a ScreenHarness, press buttons and read back the texts, the busy state and the counters its
 * actions keep. The actions are coroutines, so their results are awaited with the QTRY macros.
 */
#include "device_alert_tests.h"

#include "native_hub/device_alert_setup_screen.h"

#include <QTest>

// Lets Qt Test carry the type in a data column and QFETCH take it out again. The macro has to
// stand outside any namespace and before the first use of the type.
Q_DECLARE_METATYPE(vantorel::DeviceAlertEnrollment)

namespace vantorel::testing {

namespace {

// The enrolment that may run a push test; each row below breaks one thing of it.
DeviceAlertEnrollment testable()
{
    DeviceAlertEnrollment enrollment;
    enrollment.accountNamespace = QStringLiteral("https://platform.example|42");
    // The payload version here is the app's own. The device record carries a separate one from the
    // server, and the rows lower each of them to 2 on its own.
    enrollment.metadata = {{"platform", "ios"}, {"permission_status", "granted"}, {"payload_version", "3"}};
    enrollment.available = true;
    enrollment.device = readyRecord(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    return enrollment;
}

// Metadata is an ordered list of pairs, so a plain append would leave two entries for one key. An
// existing value is therefore replaced in place, as when "granted" becomes "denied", and a key
// that is not there goes to the end.
void setDetail(DeviceAlertEnrollment& enrollment, const QString& key, const QString& value)
{
    for (auto& entry : enrollment.metadata) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    enrollment.metadata.append({key, value});
}

// Stands in for the app around the screen. The actions capture this, so a harness must stay where
// it was built. The counters and switches are declared before the screen, so they are set up
// before it and outlive it.
struct ScreenHarness
{
    int enables = 0;
    int settingsOpened = 0;
    int done = 0;
    int viewed = 0;
    bool settingsOpen = true;
    bool failEnable = false;
    // When set, an enable waits on it, which lets a test look at the screen while the work is
    // under way.
    std::optional<OneShot<QString>> heldEnable;
    DeviceAlertSetupScreen screen{DeviceAlertSetupActions{
        [this]() -> QCoro::Task<QString> {
            // Counted before the outcome is chosen, so a failing or held enable counts too.
            ++enables;
            if (failEnable)
                throw std::runtime_error("no");
            if (heldEnable) {
                // The copy lives in the coroutine, so a test may reset heldEnable without taking
                // away what is being awaited. Setting the member still wakes the copy, as the two
                // share one state.
                const OneShot<QString> held = *heldEnable;
                co_return co_await held;
            }
            co_return QStringLiteral("Device alerts enabled for your account.");
        },
        [this]() -> QCoro::Task<bool> {
            ++settingsOpened;
            co_return settingsOpen;
        },
        [this] { ++viewed; },
        [this] { ++done; },
    }};
};

} // namespace

class DeviceAlertSetupTest : public QObject
{
    Q_OBJECT

private slots:
    void testReasons_data()
    {
        QTest::addColumn<DeviceAlertEnrollment>("enrollment");
        QTest::addColumn<QString>("reason");
        // An empty string stands for "no reason", that is, the test may run.
        QTest::newRow("ready to test") << testable() << QString();
        DeviceAlertEnrollment e = testable();
        e.available = false;
        QTest::newRow("not available") << e << "Push testing is unavailable in this app build.";
        // The variable is reused, so it is rebuilt before each row. Otherwise the previous row's
        // change would carry over and could decide the reason.
        e = testable();
        setDetail(e, "payload_version", "2");
        QTest::newRow("an older payload") << e << "Update this app to test push notifications on this device.";
        e = testable();
        setDetail(e, "permission_status", "denied");
        QTest::newRow("denied") << e << "Allow notifications in device settings before testing.";
        e = testable();
        // Any permission short of "granted" blocks the test, but "denied" points to the device
        // settings while "unsupported" asks to enable alerts.
        setDetail(e, "permission_status", "unsupported");
        QTest::newRow("not allowed") << e << "Enable device alerts before sending a test.";
        e = testable();
        e.device->alertsEnabled = false;
        QTest::newRow("switched off in My Account") << e << "Device alerts are disabled in My Account. Enable them before testing.";
        e = testable();
        e.device->serverConfigured = false;
        QTest::newRow("no server configuration")
            << e << "Push delivery still needs server configuration before it can be tested.";
        e = testable();
        e.device->testSupported = false;
        QTest::newRow("tests not supported") << e << "Push testing needs a server update. Your existing notifications are unchanged.";
        e = testable();
        // An old payload version on the server's side gives the server sentence of the row above,
        // not the one about updating the app.
        e.device->payloadVersion = QStringLiteral("2");
        QTest::newRow("the server's older payload")
            << e << "Push testing needs a server update. Your existing notifications are unchanged.";
        e = testable();
        e.device.reset();
        QTest::newRow("no device record") << e << "Open Device alerts to finish setup before testing.";
        e = testable();
        e.device->signedIn = false;
        QTest::newRow("not signed in") << e << "Open Device alerts to finish setup before testing.";
        e = testable();
        e.device->canTest = false;
        QTest::newRow("cannot test") << e << QStringLiteral("Open Device alerts to refresh this device\u2019s setup before testing.");
        e = testable();
        e.device->canTest = true;
        e.device->testSupported = true;
        QTest::newRow("both flags true") << e << QString();
    }

    void testReasons()
    {
        QFETCH(DeviceAlertEnrollment, enrollment);
        QFETCH(QString, reason);
        // A missing reason is turned into an empty string so that it can be compared with the
        // column.
        QCOMPARE(enrollment.testPushUnavailableReason().value_or(QString()), reason);
    }

    void copyWithDropsOrKeeps()
    {
        DeviceAlertEnrollment e = testable();
        e.offerSetup = true;
        e.message = QStringLiteral("Device alerts enabled for your account.");
        // The message is replaced by whatever is passed, so nullopt removes it. The flag is
        // different: leaving it out, as in the second call below, keeps the old value.
        const DeviceAlertEnrollment seen = e.copyWith(std::nullopt, false);
        QVERIFY(!seen.offerSetup);
        QVERIFY(!seen.message);
        const DeviceAlertEnrollment told = e.copyWith(QStringLiteral("Could not update device alerts. Please try again."));
        QVERIFY(told.offerSetup);
        QCOMPARE(told.message, std::optional<QString>(QStringLiteral("Could not update device alerts. Please try again.")));
        QCOMPARE(told.device->installationId, e.device->installationId);
    }

    void withoutAnEnrolmentTheScreenAsksForASignIn()
    {
        ScreenHarness h;
        QCOMPARE(h.screen.title(), QStringLiteral("Device alerts"));
        QCOMPARE(h.screen.deviceName(), QStringLiteral("This device"));
        QCOMPARE(h.screen.deviceStatus(), QStringLiteral("Sign in to set up device alerts."));
        QVERIFY(!h.screen.mainButtonVisible());
        QCOMPARE(h.screen.doneLabel(), QStringLiteral("Not now"));
        // The button is hidden, but the press is made anyway: without an enrolment it must not
        // start an enable. Done still works.
        h.screen.pressMain();
        QCOMPARE(h.enables, 0);
        h.screen.pressDone();
        QCOMPARE(h.done, 1);
    }

    void theScreenFollowsDeviceAlertsWithoutAChannel()
    {
        // The host is not set up for push here, so an account is bound and the screen still shows
        // the text for no enrolment.
        AlertsHarness alerts;
        QVERIFY(alerts.bind());
        // No callbacks are given, so this test must not press anything. The screen is declared
        // after the alerts it follows and goes away before them.
        DeviceAlertSetupScreen screen(DeviceAlertSetupActions{});
        screen.follow(*alerts.alerts);
        QCOMPARE(screen.deviceStatus(), QStringLiteral("Sign in to set up device alerts."));
        QVERIFY(!screen.mainButtonVisible());
    }

    void cards_data()
    {
        QTest::addColumn<DeviceAlertEnrollment>("enrollment");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("mainLabel");
        QTest::addColumn<bool>("mainEnabled");
        QTest::addColumn<QString>("doneLabel");
        DeviceAlertEnrollment e = testable();
        // An empty main label means that the button is hidden, in which case the enabled column is
        // not looked at.
        QTest::newRow("ready") << e << "Push notifications are enabled for your account on this device." << QString()
                               << false << "Continue";
        e = testable();
        setDetail(e, "permission_status", "denied");
        e.device->active = false;
        QTest::newRow("denied") << e << "Notifications are switched off in your device settings."
                                << "Open notification settings" << true << "Not now";
        e = testable();
        // Replaces the whole list, so the payload version is gone as well.
        e.metadata = {{"platform", "windows"}, {"permission_status", "unsupported"}, {"device_name", "yard-pc"}};
        e.available = false;
        e.device->active = false;
        QTest::newRow("the Windows host") << e << "Device alerts are not available in this app build."
                                          << "Enable device alerts" << false << "Not now";
        // Builds on the row above and changes one flag. Alerts switched off in My Account win over
        // the missing support in this build.
        e.device->alertsEnabled = false;
        QTest::newRow("the Windows host, off in My Account")
            << e << "Device alerts are switched off in My Account." << "Enable device alerts" << false << "Not now";
        e = testable();
        e.device.reset();
        QTest::newRow("allowed, not registered") << e << "Finish enabling alerts for this device." << "Enable device alerts"
                                                 << true << "Not now";
        // Still without a device record from the row above. A permission that was not yet given is
        // named before the unfinished registration.
        setDetail(e, "permission_status", "unknown");
        QTest::newRow("not asked yet") << e << "Allow notifications so this device can receive your alerts."
                                       << "Enable device alerts" << true << "Not now";
    }

    void cards()
    {
        QFETCH(DeviceAlertEnrollment, enrollment);
        QFETCH(QString, status);
        QFETCH(QString, mainLabel);
        QFETCH(bool, mainEnabled);
        QFETCH(QString, doneLabel);
        ScreenHarness h;
        h.screen.setEnrollment(enrollment);
        QCOMPARE(h.screen.deviceStatus(), status);
        QCOMPARE(h.screen.mainButtonVisible(), !mainLabel.isEmpty());
        if (!mainLabel.isEmpty()) {
            QCOMPARE(h.screen.mainButtonLabel(), mainLabel);
            QCOMPARE(h.screen.mainButtonEnabled(), mainEnabled);
        }
        QCOMPARE(h.screen.doneLabel(), doneLabel);
        // The expected headline is derived from ready() rather than from a column, so it has to
        // agree with the enrolment in every row.
        QCOMPARE(h.screen.headline(), enrollment.ready() ? QStringLiteral("Your device alerts are ready")
                                                         : QStringLiteral("Stay up to date with device alerts"));
    }

    void deniedOpensTheSettingsAndSaysSoWhenTheyDoNotOpen()
    {
        ScreenHarness h;
        DeviceAlertEnrollment e = testable();
        setDetail(e, "permission_status", "denied");
        e.device.reset();
        h.screen.setEnrollment(e);
        // Makes the action report that the settings did not open, which is what brings up the
        // written instruction.
        h.settingsOpen = false;
        h.screen.pressMain();
        QTRY_COMPARE(h.screen.statusLine(),
                     QStringLiteral("Open this app\u2019s notification settings on your device to allow alerts."));
        QCOMPARE(h.settingsOpened, 1);
        // With the permission denied, the main button leads to the settings and must not try to
        // enable.
        QCOMPARE(h.enables, 0);
    }

    void anEnableRunsOnceAndShowsItsSentence()
    {
        ScreenHarness h;
        DeviceAlertEnrollment e = testable();
        e.device.reset();
        e.message = QStringLiteral("Device alerts could not connect. Please try again later.");
        h.screen.setEnrollment(e);
        QCOMPARE(h.screen.statusLine(), *e.message);
        // Has to be set before the press, because the action looks at it when it starts.
        h.heldEnable = OneShot<QString>();
        h.screen.pressMain();
        QVERIFY(h.screen.busy());
        QCOMPARE(h.screen.mainButtonLabel(), QStringLiteral("Enabling\u2026"));
        QVERIFY(!h.screen.mainButtonEnabled());
        // While an enable is running, all three buttons must do nothing: the count stays at 1, and
        // neither done nor viewed moves.
        h.screen.pressMain();
        h.screen.pressDone();
        h.screen.pressViewDevices();
        QCOMPARE(h.enables, 1);
        QCOMPARE(h.done + h.viewed, 0);
        h.heldEnable->set(QStringLiteral("Device alerts enabled for your account."));
        QTRY_VERIFY(!h.screen.busy());
        // The screen's own sentence wins over the enrolment's.
        QCOMPARE(h.screen.statusLine(), QStringLiteral("Device alerts enabled for your account."));

        h.heldEnable.reset();
        // The next enable throws inside the coroutine. The screen has to catch that, leave the
        // busy state and show its own sentence instead of the exception's "no".
        h.failEnable = true;
        h.screen.pressMain();
        QTRY_VERIFY(!h.screen.busy());
        QCOMPARE(h.screen.statusLine(), QStringLiteral("Could not enable device alerts. Please try again."));
        // The same press that was ignored while busy works again, so a failed enable does not lock
        // the screen.
        h.screen.pressViewDevices();
        QCOMPARE(h.viewed, 1);
    }
};

} // namespace vantorel::testing


namespace vantorel {
std::unique_ptr<QObject> makeDeviceAlertSetupTest()
{
    return std::make_unique<testing::DeviceAlertSetupTest>();
}
} // namespace vantorel

#include "test_device_alert_setup.moc"
