#pragma once

#include "native_hub/native_hub_api.h"

#include <QString>

#include <optional>

namespace vantorel {

/// This device's state for device alerts under one account: what the host reports about push,
/// the hub's record of this installation, whether to offer the set-up, and a last sentence for
/// the user. Never changed; a change is a new enrolment.
struct DeviceAlertEnrollment
{
    /// The account it belongs to (SavedTabsAccount::accountNamespace()); readers ignore an
    /// enrolment of another account.
    QString accountNamespace;
    /// The device details the host reported, in the order they are sent to the hub.
    NativeDeviceMetadata metadata;
    bool available = false;
    bool offerSetup = false;
    /// None when the device sync with the hub failed.
    std::optional<NativePushDeviceRecord> device;
    std::optional<QString> message;

    /// The details' entry for `key`, or none.
    std::optional<QString> detail(const QString& key) const;
    /// The system permission, "unknown" when the host did not say.
    QString permission() const;
    bool allowed() const;
    bool needsSettings() const;
    /// The host's name of the device, "This device" when it gave none.
    QString deviceName() const;
    /// The hub has this installation active and can push to it.
    bool ready() const;
    /// Why a push test cannot run now, or none when it may.
    std::optional<QString> testPushUnavailableReason() const;

    /// The same enrolment with `message` (none drops the old one) and, when given, `offerSetup`.
    DeviceAlertEnrollment copyWith(std::optional<QString> message, std::optional<bool> offerSetup = std::nullopt) const;
};

} // namespace vantorel
