/*
 * Measures on a sphere for the map tools: great-circle lengths, ring areas, and the text that
 * shows them. Longitude differences go through one wrap to the shorter way round, so a line or
 * ring that crosses the 180th meridian is measured across it and not around the globe. The
 * functions keep no state, take degrees and return metres or square metres.
 */
#include "live_map/tools/map_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantorel::map_geometry {

namespace {

constexpr double radians = std::numbers::pi / 180;
// The area of the sphere of `earthRadius`, 4πr²; it must change together with that radius, as must
// the diameter in `distance`.
constexpr double wholeSphere = 510065880972871.9;

// The result takes the sign of `m`, unlike std::fmod: longitude 190 gives 370 mod 360 = 10, so
// -170, and -190 gives -10 mod 360 = 350, so 170.
double floorMod(double x, double m)
{
    return x - m * std::floor(x / m);
}

} // namespace

double normalisedLongitude(double longitude)
{
    return floorMod(longitude + 180, 360) - 180;
}

bool validPoint(const GeoPoint& point)
{
    return std::isfinite(point.latitude) && std::isfinite(point.longitude) && std::abs(point.latitude) <= 90
        && std::abs(point.longitude) <= 180;
}

double longitudeDelta(double degrees)
{
    return (floorMod(degrees + 180, 360) - 180) * radians;
}

double distance(const GeoPoint& a, const GeoPoint& b)
{
    const double dPhi = (b.latitude - a.latitude) * radians;
    const double dLambda = longitudeDelta(b.longitude - a.longitude);
    const double sinPhi = std::sin(dPhi / 2);
    const double sinLambda = std::sin(dLambda / 2);
    // Rounding can push the sum just past 1 for opposite points, where asin would give NaN.
    const double h = std::clamp(
        sinPhi * sinPhi + std::cos(a.latitude * radians) * std::cos(b.latitude * radians) * sinLambda * sinLambda, 0.0,
        1.0);
    return 12742017.6 * std::asin(std::sqrt(h));
}

double ringArea(const QList<GeoPoint>& points)
{
    const qsizetype n = points.size();
    double s = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const GeoPoint& p = points[i];
        const GeoPoint& q = points[(i + 1) % n];
        // Each edge adds the strip between it and the south pole, signed by its direction, so
        // strips outside the ring cancel out. Two points cancel to 0.
        s += longitudeDelta(q.longitude - p.longitude)
            * (2 + std::sin(p.latitude * radians) + std::sin(q.latitude * radians));
    }
    const double area = std::abs(s) * earthRadius * earthRadius / 2;
    // The sum may describe the outside of the ring; the smaller of the two sides is taken,
    // whichever way the points run.
    const double r = floorMod(area, wholeSphere);
    return std::min(r, wholeSphere - r);
}

QString formatDistance(double metres)
{
    if (metres >= 1000)
        return QString::number(metres / 1000, 'f', 2) + QStringLiteral(" km");
    const int decimals = metres >= 10 || std::isnan(metres) ? 1 : 2;
    return QString::number(metres, 'f', decimals) + QStringLiteral(" m");
}

QString formatArea(double squareMetres)
{
    if (squareMetres >= 1000000)
        return QString::number(squareMetres / 1000000, 'f', 2) + QStringLiteral(" km²");
    if (squareMetres >= 10000)
        return QString::number(squareMetres / 10000, 'f', 2) + QStringLiteral(" ha");
    return QString::number(squareMetres, 'f', 1) + QStringLiteral(" m²");
}

} // namespace vantorel::map_geometry
