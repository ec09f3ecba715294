#pragma once

#include <QObject>

#include <memory>

namespace vantorel {

std::unique_ptr<QObject> makeAssetControlBrowserTest();
std::unique_ptr<QObject> makeAssetControlShellTest();
std::unique_ptr<QObject> makeAssetControlToolbarTest();
std::unique_ptr<QObject> makeAssetControlTabInputsTest();
std::unique_ptr<QObject> makeAssetControlHierarchyTablesTest();
std::unique_ptr<QObject> makeAssetControlHierarchyStateTest();
std::unique_ptr<QObject> makeAssetControlAssetMarksTest();
std::unique_ptr<QObject> makeAssetControlCollectionTest();

} // namespace vantorel
