#pragma once

#include "core/json.h"

#include <QObject>

#include <memory>
#include <string>

// The test classes of the history binary; tst_history.cpp runs each in turn.
namespace vantorel {

std::unique_ptr<QObject> makeAssetHistoryTest();
std::unique_ptr<QObject> makeAssetHistoryTripsTest();
std::unique_ptr<QObject> makeHistoryLayoutTest();
std::unique_ptr<QObject> makeHistoryPanelsTest();
std::unique_ptr<QObject> makeHistorySpeedingTest();
std::unique_ptr<QObject> makeHistoryRefuelIndexTest();
std::unique_ptr<QObject> makeHistoryRecordFieldsTest();

namespace history_fixture {
/// A GeoJSON feature at (lat, lon) with the record time and the extra properties.
Json feature(const std::string& time, std::optional<std::pair<double, double>> position,
             const Json& properties = Json::object());
/// A history reply of these features and further "data" members.
Json reply(const Json& features, const Json& data = Json::object());
} // namespace history_fixture

} // namespace vantorel
