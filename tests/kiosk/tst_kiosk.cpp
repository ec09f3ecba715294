/*
 * Runs the kiosk test classes in one program, creating each through a factory function and handing
 * the command line to a shared runner whose result becomes the exit code.
 */
#include "kiosk_tests.h"

#include "support/test_classes.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    // Must exist before the tests run, as timers and network replies need its event loop.
    QCoreApplication app(argc, argv);
    return vantorel::testing::runTestClasses(
        {
            vantorel::makeKioskModeSessionTest,
            vantorel::makeKioskIdentityTest,
            vantorel::makeKioskProvisioningTest,
            vantorel::makeKioskApiTest,
            vantorel::makeKioskHandsetTest,
            vantorel::makeKioskRetiringCredentialTest,
            vantorel::makeDjangoPasswordTest,
            vantorel::makePinSignInTest,
            vantorel::makePinSignInPanelTest,
            vantorel::makeKioskSessionTest,
            vantorel::makePinVaultTest,
            vantorel::makeServerPinCheckTest,
            vantorel::makeOnlineOperatorStoreTest,
            vantorel::makePlatformPinTest,
        },
        argc, argv);
}
