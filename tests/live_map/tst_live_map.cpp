/*
 * Runs the live map test classes as one program by passing their factory functions to a shared
 * runner, whose result becomes the exit code; a class whose factory is not listed does not run.
 */
#include "live_map_tests.h"

#include "support/test_classes.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return vantorel::testing::runTestClasses(
        {
            vantorel::makeAssetRecordTest,
            vantorel::makeFleetHotValuesTest,
            vantorel::makeMapPageTest,
            vantorel::makeWebMapStatsTest,
            vantorel::makeNativeHistorySessionTest,
            vantorel::makeControllerTest,
            vantorel::makeApiTest,
            vantorel::makeEndpointTest,
            vantorel::makePanelLoadTest,
            vantorel::makePackedTextTest,
            vantorel::makeReplyBoundsTest,
        },
        argc, argv);
}
