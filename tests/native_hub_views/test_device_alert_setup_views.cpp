// The device-alert set-up page over its state, offscreen: what each enrolment shows and
// enables, what its buttons run, and the screen check at every width in every theme.
#include "native_hub_views_tests.h"

#include "hub_page_host.h"
#include "hub_views_screens.h"
#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/qml/screen_themes.h"
#include "support/wait_until.h"

#include "native_hub/device_alert_setup_screen.h"

#include <QQuickItem>
#include <QTest>

// Drives the set-up page over a state object whose actions are counters, so a tap can be judged by
// what it ran. The helpers build an enrolment, the state takes it through setEnrollment, and
// load() hosts the page bound to that state; the tests then read visible items by name and tap
// them. The four counters belong to the test object and are zeroed before each test and data row,
// which is why rows compare them with plain 0 and 1. The metatype declaration lets an optional
// enrolment travel in a data column.
Q_DECLARE_METATYPE(std::optional<vantorel::DeviceAlertEnrollment>)

void qml_register_types_Vantorel_Navigation();
// Declared at global scope because the definitions live there: the same declaration inside the
// vantorel namespace would name another function and fail to link.
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_NativeHub();

namespace vantorel {

using testing::QmlHarness;
using testing::waitUntil;

namespace {

// The wrapper gives the page its state through a typed property. Its name, setupState, must stay
// the same as the key that load() passes.
const QByteArray setupPageQml = R"(
import QtQuick
import Vantorel.NativeHub
Item {
    id: root
    property DeviceAlertSetupScreenState setupState
    DeviceAlertSetupPage { anchors.fill: parent; setup: root.setupState }
}
)";

// One flag drives three fields: active, serverConfigured and pushRegistered rise and fall
// together. So record(false) is a device that is signed in with alerts on but not registered for
// push.
NativePushDeviceRecord record(bool ready, bool alertsEnabled = true)
{
    NativePushDeviceRecord device;
    device.installationId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    device.alertsEnabled = alertsEnabled;
    device.active = ready;
    device.serverConfigured = ready;
    device.pushRegistered = ready;
    device.signedIn = true;
    device.payloadVersion = QStringLiteral("3");
    return device;
}

// The permission travels only as the "permission_status" metadata entry, while `available` is set
// apart from it, so a row can combine the two freely.
DeviceAlertEnrollment enrollment(const QString& permission, bool available, std::optional<NativePushDeviceRecord> device)
{
    DeviceAlertEnrollment made;
    made.accountNamespace = QStringLiteral("https://platform.example|42");
    // The device name carries markup on purpose: the tests expect the tags to show as characters,
    // which a rich text label would swallow.
    made.metadata = {{"platform", "linux"},
                     {"permission_status", permission},
                     {"payload_version", "3"},
                     {"device_name", "Dispatch desk <b>2</b>"}};
    made.available = available;
    made.device = std::move(device);
    return made;
}

} // namespace

class DeviceAlertSetupViewsTest : public QObject
{
    Q_OBJECT

    int m_enables = 0;
    int m_settings = 0;
    int m_done = 0;
    int m_viewed = 0;

    // The entries are matched by position: enable, open settings, view devices, done. The last two
    // have the same shape, so swapping them would still compile, and only the m_viewed and m_done
    // checks would tell.
    DeviceAlertSetupActions actions()
    {
        return {
            [this]() -> QCoro::Task<QString> {
                ++m_enables;
                co_return QStringLiteral("Device alerts enabled for your account.");
            },
            [this]() -> QCoro::Task<bool> {
                ++m_settings;
                // False reports that no settings page opened, which is what brings up the sentence
                // telling the person to open it themselves.
                co_return false;
            },
            [this] { ++m_viewed; },
            [this] { ++m_done; },
        };
    }

private slots:
    void initTestCase()
    {
        qml_register_types_Vantorel_Navigation();
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_NativeHub();
    }
    void init() { m_enables = m_settings = m_done = m_viewed = 0; }

    void eachEnrolmentShowsItsState_data()
    {
        QTest::addColumn<std::optional<DeviceAlertEnrollment>>("given");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("main");
        QTest::addColumn<bool>("mainEnabled");
        QTest::addColumn<QString>("done");

        // An empty main text stands for "no main button at all", not for a button without a label;
        // mainEnabled is then not looked at.
        QTest::newRow("no enrolment") << std::optional<DeviceAlertEnrollment>() << "Stay up to date with device alerts"
                                      << "This device" << "Sign in to set up device alerts." << QString() << false
                                      << "Not now";
        QTest::newRow("settings refuse") << std::optional(enrollment("denied", true, record(false)))
                                         << "Stay up to date with device alerts" << "Dispatch desk <b>2</b>"
                                         << "Notifications are switched off in your device settings."
                                         << "Open notification settings" << true << "Not now";
        // Unavailable differs from ready: the button stays in view but disabled, and the status
        // line carries the reason.
        QTest::newRow("this build cannot") << std::optional(enrollment("unsupported", false, record(false)))
                                           << "Stay up to date with device alerts" << "Dispatch desk <b>2</b>"
                                           << "Device alerts are not available in this app build."
                                           << "Enable device alerts" << false << "Not now";
        QTest::newRow("ready") << std::optional(enrollment("granted", true, record(true)))
                               << "Your device alerts are ready" << "Dispatch desk <b>2</b>"
                               << "Push notifications are enabled for your account on this device." << QString()
                               << false << "Continue";
    }
    void eachEnrolmentShowsItsState()
    {
        QFETCH(std::optional<DeviceAlertEnrollment>, given);
        QFETCH(QString, headline);
        QFETCH(QString, device);
        QFETCH(QString, status);
        QFETCH(QString, main);
        QFETCH(bool, mainEnabled);
        QFETCH(QString, done);
        DeviceAlertSetupScreen setup(actions());
        setup.setEnrollment(given);
        testing::ScreenThemes themes;
        // Declared after the state, so the window and its page are destroyed before the object
        // they are bound to.
        QmlHarness harness(QSize(700, 900));
        QVERIFY(load(harness, themes, setup));

        QCOMPARE(testing::hubViewsText(harness, "macos-app-bar-title"), QStringLiteral("Device alerts"));
        QCOMPARE(testing::hubViewsText(harness, "device-alert-setup-headline"), headline);
        QCOMPARE(testing::hubViewsText(harness, "device-alert-setup-device-name"), device);
        QCOMPARE(harness.findVisibleInWindow("device-alert-setup-device-name")->property("textFormat").toInt(),
                 int(Qt::PlainText));
        QCOMPARE(testing::hubViewsText(harness, "device-alert-setup-device-status"), status);
        QCOMPARE(testing::hubViewsText(harness, "device-alert-setup-done"), done);
        QQuickItem* mainButton = harness.findVisibleInWindow("device-alert-setup-enable");
        QCOMPARE(mainButton != nullptr, !main.isEmpty());
        if (mainButton) {
            QCOMPARE(mainButton->property("text").toString(), main);
            QCOMPARE(mainButton->isEnabled(), mainEnabled);
            // The tap is sent to a disabled button too, to show that it runs nothing. "settings
            // refuse" ends with m_settings 1 and m_enables 0; "this build cannot" leaves both at
            // 0.
            QVERIFY(harness.tap("device-alert-setup-enable"));
            const bool settings = main == QLatin1String("Open notification settings");
            QCOMPARE(m_settings, int(mainEnabled && settings));
            QCOMPARE(m_enables, int(mainEnabled && !settings));
        }
        QVERIFY(harness.tap("device-alert-setup-done"));
        QCOMPARE(m_done, 1);
        QVERIFY(harness.tap("device-alert-setup-view-devices"));
        QCOMPARE(m_viewed, 1);
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join('\n')));
    }

    // An enable's sentence shows under the card; a settings page that did not open says what to do.
    void theButtonsSentencesShow()
    {
        DeviceAlertSetupScreen setup(actions());
        setup.setEnrollment(enrollment("prompt", true, record(false)));
        testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        QmlHarness harness(QSize(1100, 900));
        QVERIFY(load(harness, themes, setup));
        // No sentence may show before the tap, or the wait below would pass without the button
        // having done anything.
        QVERIFY(!harness.findVisibleInWindow("device-alert-setup-status"));
        QCOMPARE(testing::hubViewsText(harness, "device-alert-setup-device-status"),
                 QStringLiteral("Allow notifications so this device can receive your alerts."));
        QVERIFY(harness.tap("device-alert-setup-enable"));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow("device-alert-setup-status") != nullptr; }, 3000));
        QCOMPARE(testing::hubViewsText(harness, "device-alert-setup-status"), QStringLiteral("Device alerts enabled for your account."));
        QCOMPARE(m_enables, 1);

        const QStringList found = testing::hubViewsShotsAndCheck(harness, themes, "device-alert-setup", "Device alerts");
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));

        // The enrolment is swapped under the live page: the same button now opens settings instead
        // of enabling.
        setup.setEnrollment(enrollment("denied", true, record(false)));
        QVERIFY(harness.tap("device-alert-setup-enable"));
        // Waits for the text itself, because the status item may still be showing the sentence of
        // the earlier enable.
        QVERIFY(waitUntil([&] {
            return testing::hubViewsText(harness, "device-alert-setup-status")
                == QStringLiteral("Open this app’s notification settings on your device to allow alerts.");
        }, 3000));
        QCOMPARE(m_settings, 1);
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join('\n')));
    }

private:
    // The state goes in as a plain QObject pointer, which the page does not own, so the caller
    // must keep it alive for as long as the harness shows the page.
    static bool load(QmlHarness& harness, const testing::ScreenThemes& themes, DeviceAlertSetupScreen& setup)
    {
        return testing::hostHubPage(harness, themes, setupPageQml, {{"setupState", QVariant::fromValue<QObject*>(&setup)}});
    }
};

std::unique_ptr<QObject> makeDeviceAlertSetupViewsTest()
{
    return std::make_unique<DeviceAlertSetupViewsTest>();
}

} // namespace vantorel


#include "test_device_alert_setup_views.moc"
