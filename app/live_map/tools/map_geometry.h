#pragma once

#include "live_map/tools/map_tool_records.h"

#include <QList>
#include <QString>

namespace vantorel::map_geometry {

/// The sphere the tools measure on, so that a measured line and a selection circle agree.
inline constexpr double earthRadius = 6371008.8;

/// A longitude brought into [-180, 180).
double normalisedLongitude(double longitude);
/// A finite latitude in [-90, 90] and a finite longitude in [-180, 180].
bool validPoint(const GeoPoint& point);
/// A longitude difference in radians, taken the shorter way round.
double longitudeDelta(double degrees);
/// Haversine distance in metres.
double distance(const GeoPoint& a, const GeoPoint& b);
/// Area in square metres of the ring through the points, the smaller of the two sides.
double ringArea(const QList<GeoPoint>& points);

QString formatDistance(double metres);
QString formatArea(double squareMetres);

} // namespace vantorel::map_geometry
