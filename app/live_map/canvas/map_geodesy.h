#pragma once

#include "live_map/client/tagged_tool.h"

namespace vantorel {

/// The distance on the WGS-84 ellipsoid between two places, in metres (GeographicLib's inverse
/// geodesic, which also converges for nearly antipodal places); NaN for a place that is not finite.
double geodesicDistanceMetres(GeoPoint from, GeoPoint to);

/// The radius of a geofence placed by two taps: the distance rounded to whole metres, within
/// 1 to 500,000; a distance that is not finite counts as the largest.
int geofencePlacementRadius(GeoPoint centre, GeoPoint edge);

inline constexpr int geofenceMinRadiusMetres = 1;
inline constexpr int geofenceMaxRadiusMetres = 500'000;

} // namespace vantorel
