/*
 * Measures the ground distance between two points and turns it into a whole-metre geofence radius,
 * with NaN carrying the case of unusable coordinates from the first step to the second.
 */
#include "live_map/canvas/map_geodesy.h"

#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantorel {

double geodesicDistanceMetres(GeoPoint from, GeoPoint to)
{
    if (!std::isfinite(from.latitude) || !std::isfinite(from.longitude) || !std::isfinite(to.latitude)
        || !std::isfinite(to.longitude))
        return std::numeric_limits<double>::quiet_NaN();
    double distance = 0;
    GeographicLib::Geodesic::WGS84().Inverse(from.latitude, from.longitude, to.latitude, to.longitude, distance);
    return distance;
}

int geofencePlacementRadius(GeoPoint centre, GeoPoint edge)
{
    const double distance = geodesicDistanceMetres(centre, edge);
    // Tested before the clamp, which would let NaN through to an undefined conversion to int.
    if (!std::isfinite(distance))
        return geofenceMaxRadiusMetres;
    // Clamped as a double, so the conversion cannot overflow: 0.3 m rounds to 0 and becomes 1,
    // 612000.4 m becomes 500000.
    return int(std::clamp(std::round(distance), double(geofenceMinRadiusMetres), double(geofenceMaxRadiusMetres)));
}

} // namespace vantorel
