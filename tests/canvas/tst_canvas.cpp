/*
 * Builds one test binary out of several classes: main creates the GUI application first, then
 * hands their factories and the command line to a shared runner, whose result becomes the exit
 * code.
 */
#include "canvas_tests.h"

#include "support/test_classes.h"

#include <QGuiApplication>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    return vantorel::testing::runTestClasses(
        {
            vantorel::makeMapCameraTest,
            vantorel::makeTileProvidersTest,
            vantorel::makeAssetMarkersTest,
            vantorel::makeMapGeodesyTest,
            vantorel::makeGlassAndDensityTest,
            vantorel::makeGoogleMapLayerTest,
            vantorel::makeGlassSheetTest,
            vantorel::makeDensityInQmlTest,
            vantorel::makeCanvasAssemblyTest,
            vantorel::makeMapViewTest,
            vantorel::makeMapOverlaysTest,
        },
        argc, argv);
}
