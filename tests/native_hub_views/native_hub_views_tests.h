#pragma once

#include <QObject>

#include <memory>

// Each test class of the binary has one factory here and one line in main.

namespace vantorel {

std::unique_ptr<QObject> makeNativeInboxViewsTest();
std::unique_ptr<QObject> makeDeviceAlertSetupViewsTest();
std::unique_ptr<QObject> makeNativeStatisticsViewsTest();
std::unique_ptr<QObject> makeNativeSearchViewsTest();

} // namespace vantorel
