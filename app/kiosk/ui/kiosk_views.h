#pragma once

#include "kiosk/kiosk_session.h"
#include "kiosk/pin_sign_in_panel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

// The kiosk's states as the views name them; C++ makes them.

struct PinSignInPanelForeign
{
    Q_GADGET
    QML_FOREIGN(vantorel::PinSignInPanel)
    QML_NAMED_ELEMENT(PinSignInPanelState)
    QML_UNCREATABLE("Made with the page or screen that shows the keypad.")
};

struct KioskSessionForeign
{
    Q_GADGET
    QML_FOREIGN(vantorel::KioskSession)
    QML_NAMED_ELEMENT(KioskSession)
    QML_UNCREATABLE("The app's kiosk session is made once, in C++.")
};

} // namespace vantorel
