/*
 * Declares one factory per test class, so that the runner needs only QObject and each class can
 * stay in its own source file next to its generated meta-object code. The caller owns the object
 * it gets. A new test class needs a factory here and a call in the runner.
 */
#pragma once

#include <QObject>

#include <memory>

// The test classes of the fleet binary; tst_fleet.cpp runs each in turn.
namespace vantorel {

std::unique_ptr<QObject> makeFleetColumnsTest();
std::unique_ptr<QObject> makeFleetTelemetryTest();
std::unique_ptr<QObject> makeFleetTableTest();
std::unique_ptr<QObject> makeFleetTableLayoutTest();
std::unique_ptr<QObject> makeStatusFilterTest();
std::unique_ptr<QObject> makeFleetTreeTest();
std::unique_ptr<QObject> makeFleetGroupingTest();
std::unique_ptr<QObject> makeFleetSearchTest();
std::unique_ptr<QObject> makeFleetSearchLocalTest();
std::unique_ptr<QObject> makeWatchlistRuleTest();
std::unique_ptr<QObject> makeWatchlistFactsTest();
std::unique_ptr<QObject> makeWatchlistFactsClientTest();
std::unique_ptr<QObject> makeCategoryCatalogTest();
std::unique_ptr<QObject> makeAssignmentRulesTest();
std::unique_ptr<QObject> makeAssignmentSessionTest();
std::unique_ptr<QObject> makeAssetControlApiTest();
std::unique_ptr<QObject> makeAssetSettingsTest();

} // namespace vantorel
