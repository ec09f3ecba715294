/*
 * Runs nine QObject test classes in a process that has only a QCoreApplication, so none of them
 * can rely on a window. Each class is built by a factory defined elsewhere, and runTestClasses
 * gives the exit code. A new class needs both a declaration here and an entry in main's list.
 */
#include "support/test_classes.h"

#include <QCoreApplication>

namespace vantorel::testing {
std::unique_ptr<QObject> makeFleetPanelModelTest();
std::unique_ptr<QObject> makeFleetCandidateUpdatesTest();
std::unique_ptr<QObject> makeFleetPanelStateTest();
std::unique_ptr<QObject> makeFleetStatsPanelTest();
std::unique_ptr<QObject> makeFleetPanelScopeTest();
std::unique_ptr<QObject> makeFleetPanelFavouritesTest();
std::unique_ptr<QObject> makeFleetAssetMenuTest();
std::unique_ptr<QObject> makeFleetPanelSearchTest();
std::unique_ptr<QObject> makeFleetWatchlistTest();
} // namespace vantorel::testing

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    using namespace vantorel::testing;
    return runTestClasses(
        {makeFleetPanelModelTest, makeFleetCandidateUpdatesTest, makeFleetPanelStateTest, makeFleetStatsPanelTest,
         makeFleetPanelScopeTest, makeFleetPanelFavouritesTest, makeFleetAssetMenuTest, makeFleetPanelSearchTest,
         makeFleetWatchlistTest},
        argc, argv);
}
