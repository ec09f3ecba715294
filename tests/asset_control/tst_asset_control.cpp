/*
 * Runs the asset-control tests as one program: main() passes a list of factory functions and the
 * command line to runTestClasses() and returns its result as the exit code.
 */
#include "asset_control_tests.h"

#include "support/test_classes.h"

#include <QCoreApplication>

int main(int argc, char **argv) {
  // Must exist before the tests run, since Qt's event delivery relies on it.
  QCoreApplication app(argc, argv);
  // A class missing from this list compiles but is not run by this program.
  return vantorel::testing::runTestClasses(
      {
          vantorel::makeAssetControlScopeTest,
          vantorel::makeAssetControlModelsTest,
          vantorel::makeAssetControlEditorTest,
          vantorel::makeAssetControlViewPreferencesTest,
          vantorel::makeAssetControlFavouritesTest,
          vantorel::makeAssetControlFavouriteQueryTest,
          vantorel::makeAssetControlFavouriteLoadTest,
          vantorel::makeAssetControlFavouriteSyncTest,
          vantorel::makeAssetControlAccessTest,
          vantorel::makeAssetControlHistoryTest,
          vantorel::makeAssetControlLiveUpdatesTest,
          vantorel::makeAssetControlClientTest,
          vantorel::makeAssetControlClientChecksTest,
          vantorel::makeAssetControlWorkspaceTest,
          vantorel::makeAssetControlWorkspaceFavouritesTest,
          vantorel::makeAssetControlWorkspaceTreeTest,
          vantorel::makeAssetControlWorkspaceSelectionTest,
      },
      argc, argv);
}
