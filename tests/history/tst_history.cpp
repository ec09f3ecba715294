/*
 * Builds the GeoJSON features and server replies that the history tests are fed, and starts the
 * test classes listed in main(). A QCoreApplication exists before the first test runs.
 */
#include "history_tests.h"

#include "support/test_classes.h"

#include <QCoreApplication>

namespace vantorel::history_fixture {

Json feature(const std::string& time, std::optional<std::pair<double, double>> position, const Json& properties)
{
    Json props = properties;
    props["record_time"] = time;
    Json f{{"type", "Feature"}, {"properties", props}};
    // GeoJSON puts longitude first, so a latitude, longitude pair is swapped here: {-33, 151} is
    // written as [151, -33]. Without a position the feature has no geometry key.
    if (position)
        f["geometry"] = {{"type", "Point"}, {"coordinates", {position->second, position->first}}};
    return f;
}

Json reply(const Json& features, const Json& data)
{
    Json d = data;
    // A braced list of one feature arrives as that feature itself.
    const Json list = features.is_array() ? features : Json::array({features});
    d["device_records_geojson"] = {{"type", "FeatureCollection"}, {"features", list}};
    return Json{{"data", d}};
}

} // namespace vantorel::history_fixture

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return vantorel::testing::runTestClasses(
        {vantorel::makeAssetHistoryTest, vantorel::makeAssetHistoryTripsTest, vantorel::makeHistoryLayoutTest,
         vantorel::makeHistoryPanelsTest,
         vantorel::makeHistorySpeedingTest,
         vantorel::makeHistoryRefuelIndexTest,
         vantorel::makeHistoryRecordFieldsTest}, argc,
        argv);
}
