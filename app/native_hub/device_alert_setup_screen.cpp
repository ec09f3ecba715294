#include "native_hub/device_alert_setup_screen.h"

#include "native_hub/native_device_alerts.h"

#include <QPointer>

namespace vantorel {

namespace {
const QString couldNotEnable = QStringLiteral("Could not enable device alerts. Please try again.");
const QString openSettingsYourself =
    QStringLiteral("Open this app\u2019s notification settings on your device to allow alerts.");
} // namespace

DeviceAlertSetupScreen::DeviceAlertSetupScreen(DeviceAlertSetupActions actions, QObject* parent)
    : QObject(parent)
    , m_actions(std::move(actions))
{ }

DeviceAlertSetupScreen::~DeviceAlertSetupScreen() = default;

void DeviceAlertSetupScreen::follow(NativeDeviceAlerts& alerts)
{
    QPointer<NativeDeviceAlerts> source(&alerts);
    if (!m_actions.enable)
        m_actions.enable = [source]() -> QCoro::Task<QString> {
            if (!source)
                co_return QStringLiteral("Sign in to your own account to enable device alerts.");
            auto run = source->enable();
            co_return co_await run;
        };
    if (!m_actions.openSettings)
        m_actions.openSettings = [source]() -> QCoro::Task<bool> {
            if (!source)
                co_return false;
            auto run = source->openSettings();
            co_return co_await run;
        };
    connect(&alerts, &NativeDeviceAlerts::enrollmentChanged, this, [this, source] {
        if (source)
            setEnrollment(source->enrollment());
    });
    setEnrollment(alerts.enrollment());
}

void DeviceAlertSetupScreen::setEnrollment(std::optional<DeviceAlertEnrollment> enrollment)
{
    m_enrollment = std::move(enrollment);
    emit changed();
}

void DeviceAlertSetupScreen::close()
{
    m_shown = false;
}

bool DeviceAlertSetupScreen::ready() const
{
    return m_enrollment && m_enrollment->ready();
}

QString DeviceAlertSetupScreen::headline() const
{
    return ready() ? QStringLiteral("Your device alerts are ready") : QStringLiteral("Stay up to date with device alerts");
}

QString DeviceAlertSetupScreen::deviceName() const
{
    return m_enrollment ? m_enrollment->deviceName() : QStringLiteral("This device");
}

QString DeviceAlertSetupScreen::deviceStatus() const
{
    if (!m_enrollment)
        return QStringLiteral("Sign in to set up device alerts.");
    const DeviceAlertEnrollment& e = *m_enrollment;
    if (e.ready())
        return QStringLiteral("Push notifications are enabled for your account on this device.");
    if (e.needsSettings())
        return QStringLiteral("Notifications are switched off in your device settings.");
    if (e.device && !e.device->alertsEnabled)
        return QStringLiteral("Device alerts are switched off in My Account.");
    if (e.available)
        return e.allowed() ? QStringLiteral("Finish enabling alerts for this device.")
                           : QStringLiteral("Allow notifications so this device can receive your alerts.");
    return QStringLiteral("Device alerts are not available in this app build.");
}

QString DeviceAlertSetupScreen::statusLine() const
{
    if (m_message)
        return *m_message;
    return m_enrollment && m_enrollment->message ? *m_enrollment->message : QString();
}

bool DeviceAlertSetupScreen::mainButtonVisible() const
{
    return m_enrollment && !m_enrollment->ready();
}

QString DeviceAlertSetupScreen::mainButtonLabel() const
{
    if (m_busy)
        return QStringLiteral("Enabling\u2026");
    if (m_enrollment && m_enrollment->needsSettings())
        return QStringLiteral("Open notification settings");
    return QStringLiteral("Enable device alerts");
}

bool DeviceAlertSetupScreen::mainButtonEnabled() const
{
    return !m_busy && m_enrollment && m_enrollment->available;
}

QString DeviceAlertSetupScreen::doneLabel() const
{
    return ready() ? QStringLiteral("Continue") : QStringLiteral("Not now");
}

void DeviceAlertSetupScreen::pressMain()
{
    if (!mainButtonVisible() || !mainButtonEnabled())
        return;
    if (m_enrollment->needsSettings()) {
        auto run = openSettings();
        Q_UNUSED(run)
    } else {
        auto run = enable();
        Q_UNUSED(run)
    }
}

void DeviceAlertSetupScreen::pressDone()
{
    if (!m_busy && m_actions.done)
        m_actions.done();
}

void DeviceAlertSetupScreen::pressViewDevices()
{
    if (!m_busy && m_actions.viewDevices)
        m_actions.viewDevices();
}

QCoro::Task<> DeviceAlertSetupScreen::enable()
{
    if (m_busy || !m_actions.enable)
        co_return;
    QPointer<DeviceAlertSetupScreen> self(this);
    m_busy = true;
    m_message.reset();
    emit changed();
    std::optional<QString> outcome;
    try {
        auto run = m_actions.enable();
        outcome = co_await run;
    } catch (...) {
        outcome = couldNotEnable;
    }
    if (!self || !self->m_shown)
        co_return;
    self->m_message = outcome;
    self->m_busy = false;
    emit self->changed();
}

QCoro::Task<> DeviceAlertSetupScreen::openSettings()
{
    if (m_busy || !m_actions.openSettings)
        co_return;
    QPointer<DeviceAlertSetupScreen> self(this);
    bool opened = false;
    try {
        auto run = m_actions.openSettings();
        opened = co_await run;
    } catch (...) {
        opened = false;
    }
    if (!opened && self && self->m_shown) {
        self->m_message = openSettingsYourself;
        emit self->changed();
    }
}

} // namespace vantorel
