// The map service's reverse geocoding and fuel-station category search, over made-up streets
// and stations placed around the point asked about.

#include "sim/platform_simulator.h"
#include "sim/request_context.h"
#include "sim/routes.h"

#include <QStringList>
#include <QUrlQuery>

#include <array>
#include <cmath>

namespace vantorel::sim {

using json = nlohmann::json;

namespace {

bool validToken(const RequestContext& ctx)
{
    return ctx.request.query.queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded)
        == mapboxToken(ctx.sim.options().seed);
}

std::optional<double> number(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional(value) : std::nullopt;
}

/// One street address per position to five decimals, the same every time.
QString streetAddress(double latitude, double longitude)
{
    static const std::array<const char*, 6> streets{"Ann Street", "Boundary Road", "Creek Street",
                                                    "Depot Lane", "Ipswich Road", "Logan Road"};
    const qint64 seed = std::llabs(std::llround(latitude * 1e5)) * 31 + std::llabs(std::llround(longitude * 1e5));
    return QStringLiteral("%1 %2, Brisbane QLD 4000, Australia")
        .arg(seed % 200 + 1)
        .arg(QString::fromLatin1(streets[std::size_t(seed % qint64(streets.size()))]));
}

SimResponse reverseGeocode(RequestContext& ctx)
{
    if (!validToken(ctx))
        return SimResponse::json({{"message", "Not Authorized - Invalid Token"}}, 401);
    const QUrlQuery& q = ctx.request.query;
    const std::optional<double> latitude = number(q.queryItemValue(QStringLiteral("latitude")));
    const std::optional<double> longitude = number(q.queryItemValue(QStringLiteral("longitude")));
    if (!latitude || !longitude || std::abs(*latitude) > 90 || std::abs(*longitude) > 180
        || q.queryItemValue(QStringLiteral("types")) != QLatin1String("address")
        || q.queryItemValue(QStringLiteral("limit")) != QLatin1String("1"))
        return SimResponse::json({{"message", "Bad Request"}}, 400);
    const QString address = streetAddress(*latitude, *longitude);
    return SimResponse::json(
        {{"type", "FeatureCollection"},
         {"features",
          {{{"type", "Feature"},
            {"geometry", {{"type", "Point"}, {"coordinates", {*longitude, *latitude}}}},
            {"properties",
             {{"full_address", address.toStdString()},
              {"name", address.section(u',', 0, 0).toStdString()},
              {"place_formatted", address.section(u',', 1).trimmed().toStdString()}}}}}}});
}

/// The older places path: "/geocoding/v5/mapbox.places/" longitude "," latitude ".json".
SimResponse placesReverse(RequestContext& ctx)
{
    if (!validToken(ctx))
        return SimResponse::json({{"message", "Not Authorized - Invalid Token"}}, 401);
    const std::optional<double> longitude = ctx.captures.size() == 2 ? number(ctx.captures[0]) : std::nullopt;
    const std::optional<double> latitude = ctx.captures.size() == 2 ? number(ctx.captures[1]) : std::nullopt;
    if (!latitude || !longitude || std::abs(*latitude) > 90 || std::abs(*longitude) > 180)
        return SimResponse::json({{"message", "Bad Request"}}, 400);
    return SimResponse::json(
        {{"type", "FeatureCollection"},
         {"features",
          {{{"type", "Feature"},
            {"place_name", streetAddress(*latitude, *longitude).toStdString()},
            {"geometry", {{"type", "Point"}, {"coordinates", {*longitude, *latitude}}}}}}}});
}

json poi(const std::string& name, const json& categories, double latitude, double longitude, const json& status)
{
    json properties{{"name", name}, {"poi_category_ids", categories}};
    if (!status.is_null())
        properties["operational_status"] = status;
    return {{"type", "Feature"},
            {"geometry", {{"type", "Point"}, {"coordinates", {longitude, latitude}}}},
            {"properties", properties}};
}

/// Around the proximity point: a closed station 40 m north, a cafe 20 m south, an open station
/// 90 m east and another 400 m west, the farther ones after the nearer.
SimResponse stationSearch(RequestContext& ctx)
{
    if (!validToken(ctx))
        return SimResponse::json({{"message", "Not Authorized - Invalid Token"}}, 401);
    const QUrlQuery& q = ctx.request.query;
    const QStringList proximity = q.queryItemValue(QStringLiteral("proximity"), QUrl::FullyDecoded).split(u',');
    const QStringList box = q.queryItemValue(QStringLiteral("bbox"), QUrl::FullyDecoded).split(u',');
    const std::optional<double> longitude = proximity.size() == 2 ? number(proximity[0]) : std::nullopt;
    const std::optional<double> latitude = proximity.size() == 2 ? number(proximity[1]) : std::nullopt;
    if (!latitude || !longitude || box.size() != 4 || q.queryItemValue(QStringLiteral("limit")) != QLatin1String("25"))
        return SimResponse::json({{"message", "Bad Request"}}, 400);
    const double metreLat = 1 / 110'574.0;
    const double metreLon = 1 / (111'320.0 * std::cos(*latitude * M_PI / 180));
    const std::string suffix = std::to_string(std::llabs(std::llround(*latitude * 1e3)) % 97);
    json features = json::array();
    features.push_back(poi("Northside Fuel " + suffix, {"gas_station"}, *latitude + 40 * metreLat, *longitude,
                           "closed"));
    features.push_back(poi("Corner Cafe", {"cafe"}, *latitude - 20 * metreLat, *longitude, nullptr));
    features.push_back(poi("Depot Fuel " + suffix, {"gas_station", "convenience_store"}, *latitude,
                           *longitude + 90 * metreLon, "active"));
    features.push_back(poi("Westside Fuel " + suffix, {"gas_station"}, *latitude, *longitude - 400 * metreLon,
                           nullptr));
    return SimResponse::json({{"type", "FeatureCollection"}, {"features", features}});
}

} // namespace

void addMapSearchRoutes(Router& router)
{
    router.add(QStringLiteral("/search/geocode/v6/reverse"), {"GET"}, RouteKind::Public, reverseGeocode);
    router.add(QStringLiteral("/search/searchbox/v1/category/gas_station"), {"GET"}, RouteKind::Public,
               stationSearch);
    router.addPattern(QStringLiteral("^/geocoding/v5/mapbox\\.places/([^/,]+),([^/,]+)\\.json$"), {"GET"},
                      RouteKind::Public, placesReverse);
}

} // namespace vantorel::sim
