#pragma once

#include "core/json.h"
#include "live_map/history_data/asset_history.h"

#include <QObject>
#include <QString>

#include <memory>
#include <string>

// The test classes of the trips-and-stops binary; tst_history_trips.cpp runs each in turn.
namespace vantorel {

std::unique_ptr<QObject> makeHistoryTripLocationsTest();
std::unique_ptr<QObject> makeHistoryTripsStopsReportTest();
std::unique_ptr<QObject> makeHistoryTripsStopsPanelTest();
std::unique_ptr<QObject> makeHistoryTripLocationRepositoryTest();
std::unique_ptr<QObject> makeHistoryReportPanelTest();
std::unique_ptr<QObject> makeHistoryCanLogsPanelTest();
std::unique_ptr<QObject> makeHistoryGaugesPanelTest();
std::unique_ptr<QObject> makeHistoryTripsPanelTest();

namespace trips_fixture {
/// 2024-05-01 10:00 UTC plus `minutes`, as ISO 8601 with "Z".
std::string at(double minutes);
/// One record a minute from the base time: "." moves 500 m east of the previous record, "s"
/// stays where the previous record was; every record has the ignition on.
Json records(const QString& layout);
/// A history of those records.
AssetHistory history(const QString& layout);
/// A ready "trips" section of these summaries.
Json section(const Json& items, bool truncated = false);
/// An ignition trip summary from minute `from` to minute `to`.
Json summary(double from, double to, const Json& extra = Json::object());
} // namespace trips_fixture

} // namespace vantorel
