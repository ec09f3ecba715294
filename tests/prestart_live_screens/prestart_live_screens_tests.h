/*
 * Hands out each test object through a factory that returns an owning QObject pointer, so a caller
 * needs no definition of the test classes themselves.
 */
#pragma once

#include <QObject>

#include <memory>

// Each test class of the binary has one factory here and one line in main.

namespace vantorel {

std::unique_ptr<QObject> makeCurrentPrestartRouteObserverTest();
std::unique_ptr<QObject> makeCurrentPrestartBannerTest();

std::unique_ptr<QObject> makePrestartHistoryRowsTest();
std::unique_ptr<QObject> makePrestartHistoryScreenTest();
std::unique_ptr<QObject> makePrestartHistorySimTest();

std::unique_ptr<QObject> makeOnlineEntryChoicesTest();
std::unique_ptr<QObject> makeOnlineEntryFlowTest();
std::unique_ptr<QObject> makePrestartLiveRoadTest();
std::unique_ptr<QObject> makePrestartLiveRoadSessionTest();
std::unique_ptr<QObject> makeOnlineStatusTablesTest();
std::unique_ptr<QObject> makeOnlineStatusScreenTest();

// Defined in test_asset_overview.cpp next to the two classes, one for the history pages and one
// for the frame that opens them.
std::unique_ptr<QObject> makeAssetHistoryScreenTest();
std::unique_ptr<QObject> makeAssetOverviewTest();

std::unique_ptr<QObject> makePrestartAnswersKeysTest();
std::unique_ptr<QObject> makePrestartWorkspaceTest();

} // namespace vantorel
