/*
 * Declares the factories through which the asset-control tests are created without their class
 * definitions being visible here.
 */
#pragma once

#include <QObject>

#include <memory>

namespace vantorel {

// Each factory hands ownership to its caller. The test comes back as a plain QObject, whose
// virtual destructor lets the pointer delete the real class and whose meta-object lets Qt Test
// find the slots.
std::unique_ptr<QObject> makeAssetControlScopeTest();
std::unique_ptr<QObject> makeAssetControlModelsTest();
std::unique_ptr<QObject> makeAssetControlEditorTest();
std::unique_ptr<QObject> makeAssetControlViewPreferencesTest();
std::unique_ptr<QObject> makeAssetControlFavouritesTest();
std::unique_ptr<QObject> makeAssetControlFavouriteQueryTest();
std::unique_ptr<QObject> makeAssetControlFavouriteLoadTest();
std::unique_ptr<QObject> makeAssetControlFavouriteSyncTest();
std::unique_ptr<QObject> makeAssetControlAccessTest();
std::unique_ptr<QObject> makeAssetControlHistoryTest();
std::unique_ptr<QObject> makeAssetControlLiveUpdatesTest();
std::unique_ptr<QObject> makeAssetControlClientTest();
std::unique_ptr<QObject> makeAssetControlClientChecksTest();
std::unique_ptr<QObject> makeAssetControlWorkspaceTest();
std::unique_ptr<QObject> makeAssetControlWorkspaceFavouritesTest();
std::unique_ptr<QObject> makeAssetControlWorkspaceTreeTest();
std::unique_ptr<QObject> makeAssetControlWorkspaceSelectionTest();

} // namespace vantorel
