#pragma once

#include <QObject>

#include <memory>

// The test classes of the asset activity binary; tst_asset_activity.cpp runs each in turn.
namespace vantorel {

std::unique_ptr<QObject> makeAssetActivityModelTest();
std::unique_ptr<QObject> makeAssetActivityApiTest();
std::unique_ptr<QObject> makeAssetActivityLocationsTest();
std::unique_ptr<QObject> makeAssetActivityPanelTest();
std::unique_ptr<QObject> makeAssetInsightsTest();

} // namespace vantorel
