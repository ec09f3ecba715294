#include "asset_activity_tests.h"

#include "support/test_classes.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return vantorel::testing::runTestClasses({vantorel::makeAssetActivityModelTest, vantorel::makeAssetActivityApiTest,
                                              vantorel::makeAssetActivityLocationsTest,
                                              vantorel::makeAssetActivityPanelTest, vantorel::makeAssetInsightsTest},
                                             argc, argv);
}
