#include "native_hub/device_alert_enrollment.h"

namespace vantorel {

std::optional<QString> DeviceAlertEnrollment::detail(const QString& key) const
{
    for (const auto& [name, value] : metadata) {
        if (name == key)
            return value;
    }
    return std::nullopt;
}

QString DeviceAlertEnrollment::permission() const
{
    return detail(QStringLiteral("permission_status")).value_or(QStringLiteral("unknown"));
}

bool DeviceAlertEnrollment::allowed() const
{
    const QString value = permission();
    return value == QLatin1String("granted") || value == QLatin1String("provisional");
}

bool DeviceAlertEnrollment::needsSettings() const
{
    const QString value = permission();
    return value == QLatin1String("denied") || value == QLatin1String("restricted");
}

QString DeviceAlertEnrollment::deviceName() const
{
    return detail(QStringLiteral("device_name")).value_or(QStringLiteral("This device"));
}

bool DeviceAlertEnrollment::ready() const
{
    return device && device->active && device->serverConfigured;
}

std::optional<QString> DeviceAlertEnrollment::testPushUnavailableReason() const
{
    if (!available)
        return QStringLiteral("Push testing is unavailable in this app build.");
    if (detail(QStringLiteral("payload_version")) != QLatin1String("3"))
        return QStringLiteral("Update this app to test push notifications on this device.");
    if (needsSettings())
        return QStringLiteral("Allow notifications in device settings before testing.");
    if (!allowed())
        return QStringLiteral("Enable device alerts before sending a test.");
    if (device && !device->alertsEnabled)
        return QStringLiteral("Device alerts are disabled in My Account. Enable them before testing.");
    if (device && !device->serverConfigured)
        return QStringLiteral("Push delivery still needs server configuration before it can be tested.");
    const QString serverUpdate = QStringLiteral("Push testing needs a server update. Your existing notifications are unchanged.");
    if (device && device->testSupported == false)
        return serverUpdate;
    if (device && device->payloadVersion && *device->payloadVersion != QLatin1String("3"))
        return serverUpdate;
    if (!device || !device->active || !device->signedIn || !device->pushRegistered)
        return QStringLiteral("Open Device alerts to finish setup before testing.");
    if (device->canTest == false)
        return QStringLiteral("Open Device alerts to refresh this device\u2019s setup before testing.");
    return std::nullopt;
}

DeviceAlertEnrollment DeviceAlertEnrollment::copyWith(std::optional<QString> newMessage, std::optional<bool> newOfferSetup) const
{
    DeviceAlertEnrollment copy = *this;
    copy.message = std::move(newMessage);
    if (newOfferSetup)
        copy.offerSetup = *newOfferSetup;
    return copy;
}

} // namespace vantorel
