#pragma once

#include <QObject>

#include <memory>

// The test classes of the live map binary; tst_live_map.cpp runs each in turn.
namespace vantorel {

std::unique_ptr<QObject> makeAssetRecordTest();
std::unique_ptr<QObject> makeFleetHotValuesTest();
std::unique_ptr<QObject> makeMapPageTest();
std::unique_ptr<QObject> makeWebMapStatsTest();
std::unique_ptr<QObject> makeNativeHistorySessionTest();
std::unique_ptr<QObject> makeControllerTest();
std::unique_ptr<QObject> makeApiTest();
std::unique_ptr<QObject> makeEndpointTest();
std::unique_ptr<QObject> makePanelLoadTest();
std::unique_ptr<QObject> makePackedTextTest();
std::unique_ptr<QObject> makeReplyBoundsTest();

} // namespace vantorel
