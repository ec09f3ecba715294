/*
 * Builds the asset histories the replay tests run on: times become ISO text, the text goes into
 * GeoJSON features, and the features are wrapped in a record collection that AssetHistory parses.
 */
#include "replay_fixture.h"

#include <QDateTime>

namespace vantorel::replay_fixture {

std::string iso(HistoryTimeUs time)
{
    // Rounds down, so micros stays within 0 to 999999 before 1970 too: -1 gives seconds -1 and
    // micros 999999.
    const HistoryTimeUs seconds = time / second - (time % second < 0 ? 1 : 0);
    const HistoryTimeUs micros = time - seconds * second;
    const QDateTime at = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    return at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString() + "."
        + QStringLiteral("%1").arg(micros, 6, 10, QLatin1Char('0')).toStdString() + "Z";
}

Json feature(HistoryTimeUs time, std::optional<std::pair<double, double>> position, Json properties)
{
    properties["record_time"] = iso(time);
    Json f{{"type", "Feature"}, {"properties", properties}};
    // GeoJSON puts longitude first, so the (lat, lon) pair is swapped here.
    if (position)
        f["geometry"] = {{"type", "Point"}, {"coordinates", {position->second, position->first}}};
    return f;
}

std::pair<double, double> northOf(double km)
{
    return {-27.5 + km / 111.2, 153.0};
}

AssetHistory historyOf(const QList<Json>& features, const Json& data)
{
    Json d = data;
    Json list = Json::array();
    for (const Json& f : features)
        list.push_back(f);
    // Replaces a collection of that name already in data.
    d["device_records_geojson"] = {{"type", "FeatureCollection"}, {"features", list}};
    return AssetHistory::fromJson(Json{{"data", d}});
}

AssetHistory historyAt(const QList<HistoryTimeUs>& times)
{
    QList<Json> features;
    for (HistoryTimeUs time : times)
        features.append(feature(time));
    return historyOf(features);
}

} // namespace vantorel::replay_fixture
