/*
 * Turns short layout strings and minute offsets into the history JSON that trip tests read, and
 * runs the listed test classes under one QCoreApplication. Record and summary times both come from
 * at(), so minute 3 of a layout and a summary starting at 3 are the same instant. records() makes
 * the features; history() wraps and parses them.
 */
#include "history_trips_tests.h"

#include "support/test_classes.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cmath>

namespace vantorel::trips_fixture {

std::string at(double minutes)
{
    static const QDateTime base = QDateTime::fromString(QStringLiteral("2024-05-01T10:00:00Z"), Qt::ISODate);
    // Rounds to whole milliseconds, so 0.5 gives 10:00:30.000Z.
    return base.addMSecs(qint64(std::llround(minutes * 60000))).toString(Qt::ISODateWithMs).toStdString();
}

Json records(const QString& layout)
{
    Json features = Json::array();
    double east = 0;
    for (qsizetype i = 0; i < layout.size(); ++i) {
        // The first record stays at the origin whatever its letter, so "..s" puts the records at
        // 0, 500 and 500 m east.
        if (i > 0 && layout.at(i) == u'.')
            east += 500;
        const double lon = 153.0 + east / (111195.0 * std::cos(27.5 * M_PI / 180));
        features.push_back({{"type", "Feature"},
                            {"properties",
                             {{"record_time", at(double(i))}, {"id", std::to_string(i)}, {"ignition_input_status", true}}},
                            {"geometry", {{"type", "Point"}, {"coordinates", {lon, -27.5}}}}});
    }
    return features;
}

AssetHistory history(const QString& layout)
{
    return AssetHistory::fromJson(
        Json{{"data", {{"device_records_geojson", {{"type", "FeatureCollection"}, {"features", records(layout)}}}}}});
}

Json section(const Json& items, bool truncated)
{
    return Json{{"state", "ready"}, {"truncated", truncated}, {"items", items}};
}

Json summary(double from, double to, const Json& extra)
{
    Json s = extra;
    s["start"] = at(from);
    s["end"] = at(to);
    // A type in extra is kept, while its start and end are overwritten.
    if (!s.contains("type"))
        s["type"] = "ignition";
    return s;
}

} // namespace vantorel::trips_fixture

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return vantorel::testing::runTestClasses(
        {vantorel::makeHistoryTripLocationsTest, vantorel::makeHistoryTripsStopsReportTest,
         vantorel::makeHistoryTripsStopsPanelTest, vantorel::makeHistoryTripLocationRepositoryTest,
         vantorel::makeHistoryReportPanelTest, vantorel::makeHistoryCanLogsPanelTest,
         vantorel::makeHistoryGaugesPanelTest, vantorel::makeHistoryTripsPanelTest}, argc, argv);
}
