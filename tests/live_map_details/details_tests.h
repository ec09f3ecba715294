/*
 * Declares one factory for each test class of the live map details, handing it over as an owned
 * QObject with its type hidden.
 */
#pragma once

#include <QObject>

#include <memory>

namespace vantorel::testing {

std::unique_ptr<QObject> makeAssetDetailsHeaderTest();
std::unique_ptr<QObject> makeNativeAssetInspectorTest();
std::unique_ptr<QObject> makeRecentMovementMenuTest();
std::unique_ptr<QObject> makeImmobilisationSheetTest();
std::unique_ptr<QObject> makeAssetPanelsHostTest();
std::unique_ptr<QObject> makeAssetDetailsSignalsTest();

} // namespace vantorel::testing
