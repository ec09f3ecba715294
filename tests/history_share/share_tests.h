#pragma once

#include <QObject>

#include <memory>

// The test classes of the share link binary; tst_history_share.cpp runs each in turn.
namespace vantorel {

std::unique_ptr<QObject> makeAssetShareModelsTest();
std::unique_ptr<QObject> makeAssetShareApiTest();
std::unique_ptr<QObject> makeAssetShareSheetTest();

} // namespace vantorel
