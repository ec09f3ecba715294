/*
 * Runs the map control test classes in one console program, handing a list of factories to
 * runTestClasses and returning its result as the exit code.
 */
#include "support/test_classes.h"

#include <QCoreApplication>

namespace vantorel::testing {
// The factories are defined in the sources of their test classes, so no header is shared. A new
// class needs a declaration here and an entry in the list in main; with the declaration alone it
// is not run.
std::unique_ptr<QObject> makeMapToolbarTest();
std::unique_ptr<QObject> makeMapOptionsMenuTest();
std::unique_ptr<QObject> makeMapClientLayersTest();
std::unique_ptr<QObject> makeMapLegendControlsTest();
std::unique_ptr<QObject> makeMapLinksSheetsTest();
std::unique_ptr<QObject> makeMapScreenControlsTest();
std::unique_ptr<QObject> makeMapSavedViewsSheetTest();
std::unique_ptr<QObject> makeMapHostChannelTest();
std::unique_ptr<QObject> makeMapLayersPanelTest();
std::unique_ptr<QObject> makeMapToolLaunchersTest();
std::unique_ptr<QObject> makeMapScreenLaunchersTest();
} // namespace vantorel::testing

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    using namespace vantorel::testing;
    return runTestClasses({makeMapToolbarTest, makeMapOptionsMenuTest, makeMapClientLayersTest,
                           makeMapLegendControlsTest, makeMapLinksSheetsTest, makeMapScreenControlsTest,
                           makeMapSavedViewsSheetTest, makeMapHostChannelTest, makeMapLayersPanelTest,
                           makeMapToolLaunchersTest, makeMapScreenLaunchersTest},
                          argc, argv);
}
