#pragma once

#include "native_hub/device_alert_setup_screen.h"
#include "native_hub/native_inbox_items.h"
#include "native_hub/native_inbox_screen.h"
#include "native_hub/native_notification_client_picker.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

// The inbox's and the device-alert set-up's states as the views name them; each is made in C++
// by the page's opener.

struct NativeInboxScreenForeign
{
    Q_GADGET
    QML_FOREIGN(vantorel::NativeInboxScreen)
    QML_NAMED_ELEMENT(NativeInboxScreen)
    QML_UNCREATABLE("Made in C++ by the opener of the inbox.")
};

struct NativeInboxItemsForeign
{
    Q_GADGET
    QML_FOREIGN(vantorel::NativeInboxItems)
    QML_NAMED_ELEMENT(NativeInboxItems)
    QML_UNCREATABLE("The inbox screen's feed.")
};

struct NativeNotificationClientPickerForeign
{
    Q_GADGET
    QML_FOREIGN(vantorel::NativeNotificationClientPicker)
    QML_NAMED_ELEMENT(NativeNotificationClientPickerState)
    QML_UNCREATABLE("Made by the inbox screen when its client filter is chosen.")
};

struct DeviceAlertSetupScreenForeign
{
    Q_GADGET
    QML_FOREIGN(vantorel::DeviceAlertSetupScreen)
    QML_NAMED_ELEMENT(DeviceAlertSetupScreenState)
    QML_UNCREATABLE("Made in C++ by the opener of the set-up page.")
};

} // namespace vantorel
