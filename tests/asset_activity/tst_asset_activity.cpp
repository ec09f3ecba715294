/*
 * Runs the asset activity test classes in one process: main creates the Qt application object
 * first, then hands the factory of each class and the command line to a shared runner, whose
 * result is the exit code.
 */
#include "asset_activity_tests.h"

#include "support/test_classes.h"

#include <QGuiApplication>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    return vantorel::testing::runTestClasses({vantorel::makeAssetActivityModelTest, vantorel::makeAssetActivityApiTest,
                                              vantorel::makeAssetActivityLocationsTest,
                                              vantorel::makeAssetActivityPanelTest, vantorel::makeAssetInsightsTest,
                                              vantorel::makeAssetInsightsPartsTest, vantorel::makeAssetAddressTest,
                                              vantorel::makeEmbeddedPanelSessionTest},
                                             argc, argv);
}
