/*
 * Runs the live map screen and map panel test classes from one executable, with the result of
 * runTestClasses as its exit code.
 */
#include "support/test_classes.h"

#include <QCoreApplication>

namespace vantorel::testing {
// A new class needs a declaration here and an entry in main's list; if only declared, it still
// compiles but is not run.
std::unique_ptr<QObject> makeLiveMapScreenLifecycleTest();
std::unique_ptr<QObject> makeLiveMapScreenViewTest();
std::unique_ptr<QObject> makeLiveMapScreenBackTest();
std::unique_ptr<QObject> makeLiveMapScreenCanvasTest();
std::unique_ptr<QObject> makeLiveMapScreenToolsTest();
std::unique_ptr<QObject> makeLiveMapScreenLayoutTest();
std::unique_ptr<QObject> makeLiveMapScreenMarkersTest();
std::unique_ptr<QObject> makeMapPanelControllerTest();
std::unique_ptr<QObject> makeMapPanelFrameTest();
std::unique_ptr<QObject> makeLiveMapScreenStatsTest();
std::unique_ptr<QObject> makeLiveMapScreenPartsTest();
} // namespace vantorel::testing

int main(int argc, char** argv)
{
    // Must outlive the run, since Qt timers and event loops need it; without a QGuiApplication,
    // these tests cannot open windows.
    QCoreApplication app(argc, argv);
    using namespace vantorel::testing;
    // Passes the factories uncalled, so main itself constructs no test object.
    return runTestClasses({makeLiveMapScreenLifecycleTest, makeLiveMapScreenViewTest, makeLiveMapScreenBackTest,
                           makeLiveMapScreenCanvasTest, makeLiveMapScreenToolsTest, makeLiveMapScreenLayoutTest,
                           makeLiveMapScreenMarkersTest, makeMapPanelControllerTest, makeMapPanelFrameTest,
                           makeLiveMapScreenStatsTest, makeLiveMapScreenPartsTest},
                          argc, argv);
}
