/*
 * Declares factory functions that each hand out a prestart test as a QObject owned by the caller,
 * so whoever runs the tests needs neither the test classes nor their headers.
 */
#pragma once

#include <QObject>

#include <memory>

namespace vantorel {

std::unique_ptr<QObject> makeOnlinePrestartModelsTest();
std::unique_ptr<QObject> makeOnlinePrestartApiTest();
std::unique_ptr<QObject> makeOnlinePrestartControllerRulesTest();
std::unique_ptr<QObject> makeOnlinePrestartControllerLiveTest();
std::unique_ptr<QObject> makeOnlinePrestartSocketTest();
std::unique_ptr<QObject> makeNativePrestartAnswersTest();
std::unique_ptr<QObject> makePrestartHistoryReadersTest();
std::unique_ptr<QObject> makeCurrentPrestartSessionTest();
std::unique_ptr<QObject> makeOnlineReceiptReconcilerTest();

} // namespace vantorel
