/*
 * Builds one console application object and hands the factories listed below, with the command
 * line, to the shared runner; the runner's result is the exit code of the process. A test class
 * joins this program by having its factory in the list.
 */
#include "sync_tests.h"

#include "support/test_classes.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return vantorel::testing::runTestClasses(
        {
            vantorel::makePreferenceRulesTest,
            vantorel::makePreferenceReplyTest,
            vantorel::makeStateFileTest,
            vantorel::makeSyncEngineTest,
            vantorel::makeSyncOverSimulatorTest,
            vantorel::makeSyncIndicatorTest,
            vantorel::makeFloatingPanelLayoutTest,
            vantorel::makeFavouritesControllerTest,
            vantorel::makeFavouritesOverSimulatorTest,
            vantorel::makeMapViewPreferencesTest,
            vantorel::makeMapViewStoreTest,
            vantorel::makeMapViewStoreSyncTest,
        },
        argc, argv);
}
