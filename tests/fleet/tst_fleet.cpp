/*
 * Passes the factories of the fleet test classes and the command line to the shared runner, whose
 * result becomes the exit code.
 */
#include "fleet_tests.h"

#include "support/test_classes.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    // Made before the runner starts and, as a local, outlives it, so an application object exists
    // throughout the tests.
    QCoreApplication app(argc, argv);
    return vantorel::testing::runTestClasses(
        {
            vantorel::makeFleetColumnsTest,
            vantorel::makeFleetTelemetryTest,
            vantorel::makeFleetTableTest,
            vantorel::makeFleetTableLayoutTest,
            vantorel::makeStatusFilterTest,
            vantorel::makeFleetTreeTest,
            vantorel::makeFleetGroupingTest,
            vantorel::makeFleetSearchTest,
            vantorel::makeFleetSearchLocalTest,
            vantorel::makeWatchlistRuleTest,
            vantorel::makeWatchlistFactsTest,
            vantorel::makeWatchlistFactsClientTest,
            vantorel::makeCategoryCatalogTest,
            vantorel::makeAssignmentRulesTest,
            vantorel::makeAssignmentSessionTest,
            vantorel::makeAssetControlApiTest,
            vantorel::makeAssetSettingsTest,
        },
        argc, argv);
}
