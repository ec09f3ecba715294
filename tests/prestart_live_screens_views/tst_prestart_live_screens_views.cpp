/*
 * Creates the GUI application object first, then passes a list of test class factories and the
 * command line to runTestClasses, whose result becomes the exit code of the process.
 */
#include "prestart_live_screens_views_tests.h"

#include "support/test_classes.h"

#include <QGuiApplication>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    return vantorel::testing::runTestClasses(
        {
            vantorel::makeCurrentPrestartViewsTest,
            vantorel::makePrestartHistoryViewsTest,
            vantorel::makeOnlineEntryViewsTest,
            vantorel::makePrestartAnswersViewsTest,
            vantorel::makeOnlineStatusViewsTest,
            vantorel::makeOnlineStatusPageViewsTest,
            vantorel::makeAssetOverviewViewsTest,
        },
        argc, argv);
}
