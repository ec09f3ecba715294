/*
 * Declares one factory for each test class, so that the runner can create them all as plain
 * QObjects without seeing their definitions.
 */
#pragma once

#include <QObject>

#include <memory>

// The test classes of the map tools binary; tst_map_tools.cpp runs each in turn.
namespace vantorel {

// The caller owns the returned object; QObject's virtual destructor allows deleting it through
// this base pointer.
std::unique_ptr<QObject> makeMapToolRecordsTest();
std::unique_ptr<QObject> makeMapMeasurementTest();
std::unique_ptr<QObject> makeNativeMapToolsTest();
std::unique_ptr<QObject> makeNativeMapStatsTest();
std::unique_ptr<QObject> makeMapToolsSimTest();
std::unique_ptr<QObject> makeMapKeepAwakeTest();
std::unique_ptr<QObject> makeMapPlaceSearchTest();
std::unique_ptr<QObject> makeMapPlaceSearchSheetTest();
std::unique_ptr<QObject> makeMapGeofenceDialogsTest();
std::unique_ptr<QObject> makeMapGeofenceAlertsTest();
std::unique_ptr<QObject> makeNativeGoogleMapLayerTest();
std::unique_ptr<QObject> makeMapTileClientTest();
std::unique_ptr<QObject> makeMapEditorSaveTest();

} // namespace vantorel
