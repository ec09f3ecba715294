/*
 * Declares the factories of the views tests, so that a runner can create them without their class
 * definitions.
 */
#pragma once

#include <QObject>

#include <memory>

namespace vantorel {

// Each factory returns a unique_ptr, so the caller owns the test object. The base type is enough
// for QTest, which finds slots through the meta-object.
std::unique_ptr<QObject> makeAssetControlBrowserTest();
std::unique_ptr<QObject> makeAssetControlShellTest();
std::unique_ptr<QObject> makeAssetControlToolbarTest();
std::unique_ptr<QObject> makeAssetControlMotionTest();
std::unique_ptr<QObject> makeAssetControlTabInputsTest();
std::unique_ptr<QObject> makeAssetControlHierarchyTablesTest();
std::unique_ptr<QObject> makeAssetControlHierarchyPanesTest();
std::unique_ptr<QObject> makeAssetControlHierarchyStateTest();
std::unique_ptr<QObject> makeAssetControlAssetMarksTest();
std::unique_ptr<QObject> makeAssetControlCollectionTest();
std::unique_ptr<QObject> makeAssetControlCollectionScreenTest();
std::unique_ptr<QObject> makeAssetControlBulkDialogTest();
std::unique_ptr<QObject> makeAssetControlBulkActionTest();
std::unique_ptr<QObject> makeAssetControlBulkScreenTest();

} // namespace vantorel
