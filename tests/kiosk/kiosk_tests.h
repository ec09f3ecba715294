/*
 * Declares one factory per test class, each returning the test object as a plain QObject, so the
 * code that runs the tests needs no class definition. The two metatype declarations let QVariant,
 * and with it QTest data columns and signal spies, carry those types.
 */
#pragma once

#include "prestart/api/kiosk_sync_stores.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// Declared once for every test class of the binary: a unity batch may hold several of them.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(vantorel::PinAttempts)

namespace vantorel {

std::unique_ptr<QObject> makeKioskModeSessionTest();
std::unique_ptr<QObject> makeKioskIdentityTest();
std::unique_ptr<QObject> makeKioskProvisioningTest();
std::unique_ptr<QObject> makeKioskApiTest();
std::unique_ptr<QObject> makeKioskHandsetTest();
std::unique_ptr<QObject> makeKioskRetiringCredentialTest();
std::unique_ptr<QObject> makeDjangoPasswordTest();
std::unique_ptr<QObject> makePinSignInTest();
std::unique_ptr<QObject> makePinSignInPanelTest();
std::unique_ptr<QObject> makeKioskSessionTest();
std::unique_ptr<QObject> makePinVaultTest();
std::unique_ptr<QObject> makeServerPinCheckTest();
std::unique_ptr<QObject> makeOnlineOperatorStoreTest();
std::unique_ptr<QObject> makePlatformPinTest();

} // namespace vantorel
