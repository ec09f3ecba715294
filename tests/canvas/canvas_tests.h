#pragma once

#include "live_map/client/tagged_tool.h"

#include <QMetaType>
#include <QObject>

#include <memory>

// Declared once for the whole binary: its files are compiled together in a unity build.
Q_DECLARE_METATYPE(vantorel::GeoPoint)

// The test classes of the map canvas binary; tst_canvas.cpp runs each in turn.
namespace vantorel {

std::unique_ptr<QObject> makeMapCameraTest();
std::unique_ptr<QObject> makeTileProvidersTest();
std::unique_ptr<QObject> makeAssetMarkersTest();
std::unique_ptr<QObject> makeMapViewTest();
std::unique_ptr<QObject> makeMapGeodesyTest();
std::unique_ptr<QObject> makeGlassAndDensityTest();
std::unique_ptr<QObject> makeGoogleMapLayerTest();
std::unique_ptr<QObject> makeGlassSheetTest();
std::unique_ptr<QObject> makeDensityInQmlTest();
std::unique_ptr<QObject> makeCanvasAssemblyTest();
std::unique_ptr<QObject> makeMapOverlaysTest();

} // namespace vantorel
