/*
 * Runs the map tools' test classes in one process: main passes their factory functions to
 * runTestClasses under a QCoreApplication, which has an event loop but no windows, and returns its
 * result as the exit code.
 */
#include "map_tools_tests.h"

#include "support/test_classes.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return vantorel::testing::runTestClasses(
        {vantorel::makeMapToolRecordsTest, vantorel::makeMapMeasurementTest, vantorel::makeNativeMapToolsTest,
         vantorel::makeNativeMapStatsTest, vantorel::makeMapToolsSimTest, vantorel::makeMapKeepAwakeTest,
         vantorel::makeMapPlaceSearchTest, vantorel::makeMapPlaceSearchSheetTest, vantorel::makeMapGeofenceDialogsTest,
         vantorel::makeMapGeofenceAlertsTest, vantorel::makeNativeGoogleMapLayerTest,
         vantorel::makeMapTileClientTest, vantorel::makeMapEditorSaveTest},
        argc, argv);
}
