/*
 * Declares a factory for each test class, so the runner needs neither the class definitions nor
 * their headers. The caller sees a plain QObject, whose slots Qt Test finds through the
 * meta-object, and owns it through the returned pointer.
 */
#pragma once

#include <QObject>

#include <memory>

// The test classes of the history replay binary; tst_history_replay.cpp runs each in turn.
namespace vantorel {

std::unique_ptr<QObject> makeHistoryReplayControllerTest();
std::unique_ptr<QObject> makeHistoryReplayTimelineTest();
std::unique_ptr<QObject> makeHistoryEventIndexTest();
std::unique_ptr<QObject> makeHistorySplitControllersTest();
std::unique_ptr<QObject> makeHistoryCsvExportTest();
std::unique_ptr<QObject> makeHistoryExportSaveTest();
std::unique_ptr<QObject> makeHistoryPropertiesScanTest();
std::unique_ptr<QObject> makeHistoryBookmarksTest();
std::unique_ptr<QObject> makeHistoryBookmarksSyncTest();
std::unique_ptr<QObject> makeHistoryExportsTest();
std::unique_ptr<QObject> makeMapFileSaveTest();
std::unique_ptr<QObject> makeHistoryComparisonTest();
std::unique_ptr<QObject> makeHistoryComparisonSimTest();

} // namespace vantorel
