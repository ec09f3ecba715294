/*
 * Runs the online pre-start test classes in one program through a list of factories, so a further
 * class runs here only once its factory is added.
 */
#include "online_prestart_tests.h"

#include "support/test_classes.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    // Made first, since Qt's event loop needs an application object.
    QCoreApplication app(argc, argv);
    return vantorel::testing::runTestClasses(
        {
            vantorel::makeOnlinePrestartModelsTest,
            vantorel::makeOnlinePrestartApiTest,
            vantorel::makeOnlinePrestartControllerRulesTest,
            vantorel::makeOnlinePrestartControllerLiveTest,
            vantorel::makeOnlinePrestartSocketTest,
            vantorel::makeNativePrestartAnswersTest,
            vantorel::makePrestartHistoryReadersTest,
            vantorel::makeCurrentPrestartSessionTest,
            vantorel::makeOnlineReceiptReconcilerTest,
        },
        argc, argv);
}
