/*
 * Runs the non-visual history replay test classes in one process, handing their factories and the
 * command line to a shared runner under a QCoreApplication, so these classes have an event loop
 * but no window system.
 */
#include "replay_tests.h"

#include "support/test_classes.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return vantorel::testing::runTestClasses(
        {vantorel::makeHistoryReplayControllerTest, vantorel::makeHistoryReplayTimelineTest,
         vantorel::makeHistoryEventIndexTest, vantorel::makeHistorySplitControllersTest,
         vantorel::makeHistoryCsvExportTest, vantorel::makeHistoryExportSaveTest,
         vantorel::makeHistoryPropertiesScanTest, vantorel::makeHistoryBookmarksTest,
         vantorel::makeHistoryBookmarksSyncTest, vantorel::makeHistoryExportsTest,
         vantorel::makeMapFileSaveTest, vantorel::makeHistoryComparisonTest,
         vantorel::makeHistoryComparisonSimTest},
        argc, argv);
}
