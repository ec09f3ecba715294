#include "prestart_live_screens_tests.h"

#include "platform/auth_callback_scheme.h"
#include "support/test_classes.h"

#include <QGuiApplication>
#include <QtWebEngineQuick>

int main(int argc, char** argv)
{
    // The online road through the running app signs in on the platform's page: the sign-in
    // scheme and the web engine come before the application, and no keyring may answer.
    vantorel::registerAuthCallbackScheme();
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantorel-test-bus");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    return vantorel::testing::runTestClasses(
        {
            vantorel::makeCurrentPrestartRouteObserverTest,
            vantorel::makeCurrentPrestartBannerTest,
            vantorel::makePrestartHistoryRowsTest,
            vantorel::makePrestartHistoryScreenTest,
            vantorel::makePrestartHistorySimTest,
            vantorel::makeAssetHistoryScreenTest,
            vantorel::makeAssetOverviewTest,
            vantorel::makeOnlineEntryChoicesTest,
            vantorel::makeOnlineEntryFlowTest,
            vantorel::makePrestartLiveRoadTest,
            vantorel::makePrestartLiveRoadSessionTest,
            vantorel::makeOnlineStatusTablesTest,
            vantorel::makeOnlineStatusScreenTest,
            vantorel::makePrestartAnswersKeysTest,
            vantorel::makePrestartWorkspaceTest,
        },
        argc, argv);
}
