#pragma once

#include <QObject>

#include <memory>

// Each test class of the binary has one factory here and one line in main.

namespace vantorel {

std::unique_ptr<QObject> makeCurrentPrestartViewsTest();

std::unique_ptr<QObject> makePrestartHistoryViewsTest();

std::unique_ptr<QObject> makePrestartAnswersViewsTest();
std::unique_ptr<QObject> makeOnlineStatusViewsTest();
std::unique_ptr<QObject> makeOnlineStatusPageViewsTest();

std::unique_ptr<QObject> makeOnlineEntryViewsTest();

std::unique_ptr<QObject> makeAssetOverviewViewsTest();
} // namespace vantorel
