/*
 * Measures how far assets lie from a point, words such distances for display, tests an asset
 * against a category group key and maps the grouping choice to and from its stored name. A single
 * distance goes through mapAssetDistanceMeters(), which checks the point and then builds a
 * MapDistanceFrom for one use. Code with many assets builds that object once and calls to() on it
 * for each. The object does not check its point, so whoever builds it directly must have done so.
 */
#include "live_map/fleet/map_asset_grouping.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantorel {

namespace {

bool isValidPoint(const GeoPoint& point)
{
    return std::isfinite(point.latitude) && std::isfinite(point.longitude) && std::abs(point.latitude) <= 90
        && std::abs(point.longitude) <= 180;
}

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180;
}

} // namespace

std::optional<double> mapAssetDistanceMeters(const LiveMapAsset& asset, const std::optional<GeoPoint>& point)
{
    if (!point || !isValidPoint(*point))
        return std::nullopt;
    return MapDistanceFrom(*point).to(asset);
}

MapDistanceFrom::MapDistanceFrom(const GeoPoint& point)
    : m_point(point)
    , m_cosLatitude(std::cos(radians(point.latitude)))
{ }

// Haversine formula: the cosine of the point's latitude comes from the constructor and the asset's
// from its map place, so neither is computed again per asset.
std::optional<double> MapDistanceFrom::to(const LiveMapAsset& asset) const
{
    const std::optional<LiveMapAsset::MapPlace> place = asset.mapPlace();
    if (!place || !std::isfinite(place->point.latitude) || !std::isfinite(place->point.longitude))
        return std::nullopt;
    const GeoPoint* position = &place->point;
    const double deltaLatitude = position->latitude - m_point.latitude;
    // The short way round, across the antimeridian where that is shorter.
    double deltaLongitude = position->longitude - m_point.longitude + 180;
    // What fmod gives, without its cost, for the differences of valid longitudes: below 360
    // it is the number itself, up to 720 the exact difference.
    if (deltaLongitude >= 360 && deltaLongitude < 720)
        deltaLongitude -= 360;
    else if (!(deltaLongitude > -360 && deltaLongitude < 360))
        deltaLongitude = std::fmod(deltaLongitude, 360);
    // Brings the shifted difference into 0 to 360, so that taking 180 off again leaves -180 to
    // 180. From longitude 170 to -170 the shifted value is -160, then 200, and ends as 20 degrees
    // rather than -340.
    if (deltaLongitude < 0)
        deltaLongitude += 360;
    deltaLongitude -= 180;
    const double sinLatitude = std::sin(radians(deltaLatitude) / 2);
    const double sinLongitude = std::sin(radians(deltaLongitude) / 2);
    // Rounding could carry the sum just past 1 for nearly opposite points, where asin would give
    // NaN.
    const double h = std::clamp(sinLatitude * sinLatitude
                                    + m_cosLatitude * place->cosLatitude * sinLongitude
                                        * sinLongitude,
                                0.0, 1.0);
    return 12'742'017.6 * std::asin(std::sqrt(h)); // twice the mean Earth radius
}

QString formatMapAssetDistance(double meters)
{
    if (!std::isfinite(meters) || meters < 0)
        return QStringLiteral("—");
    if (meters >= 1000) {
        QString kilometres = QString::number(meters / 1000, 'f', 1);
        // 2000 m gives "2.0" and shows as "2 km", while 2500 m stays "2.5 km".
        if (kilometres.endsWith(QLatin1String(".0")))
            kilometres.chop(2);
        return kilometres + QStringLiteral(" km");
    }
    return QString::number(qint64(std::round(meters))) + QStringLiteral(" m");
}

bool mapAssetMatchesCategoryGroup(const LiveMapAsset& asset, const QString& groupId)
{
    // Tested ahead of the prefix, which this key also starts with; otherwise "uncategorised" would
    // be looked up as an id.
    if (groupId == QLatin1String("category:uncategorised"))
        return asset.categoryIds().isEmpty();
    static const QLatin1String prefix("category:");
    if (!groupId.startsWith(prefix))
        return false;
    // An id that does not normalise matches no asset.
    const std::optional<QString> id = normalizeMapCategoryId(Json(groupId.sliced(prefix.size()).toStdString()));
    return id && asset.categoryIds().contains(*id);
}

const QList<MapAssetGrouping>& MapAssetGrouping::values()
{
    static const QList<MapAssetGrouping> list{category, distance, none};
    return list;
}

MapAssetGrouping MapAssetGrouping::fromWire(const std::optional<QString>& name)
{
    for (const MapAssetGrouping grouping : values()) {
        if (name && grouping.wireName() == *name)
            return grouping;
    }
    return category;
}

// fromWire() compares against these names, so changing one makes views stored under the old name
// fall back to category.
QString MapAssetGrouping::wireName() const
{
    switch (m_value) {
    case category:
        return QStringLiteral("category");
    case distance:
        return QStringLiteral("distance");
    case none:
        return QStringLiteral("none");
    }
    return {};
}

QString MapAssetGrouping::label() const
{
    switch (m_value) {
    case category:
        return QStringLiteral("Category");
    case distance:
        return QStringLiteral("Distance from me");
    case none:
        return QStringLiteral("Ungrouped");
    }
    return {};
}

} // namespace vantorel
