/*
 * Builds the web addresses the map links to, from attribution pages to a panorama, and works out
 * the box a camera fits around a geofence. Each address takes its host from a MapExternalHosts and
 * goes through httpsUrl, while mapDecimal writes its coordinates. Nothing here keeps state.
 */
#include "live_map/controls/map_external_links.h"

#include <QLocale>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantorel {

MapExternalHosts MapExternalHosts::fromEnvironment()
{
    MapExternalHosts hosts;
    const QString host = qEnvironmentVariable("VANTOREL_MAP_LINK_HOST").trimmed();
    // The six values fill the fields in declaration order, so a host added to the struct needs one
    // more here or it keeps its default. An unset or blank variable leaves all the defaults.
    if (!host.isEmpty())
        hosts = {host, host, host, host, host, host};
    return hosts;
}

namespace {

QUrl httpsUrl(const QString& host, const QString& path)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    // The path must start with a slash, because QUrl treats a relative path after a host as
    // invalid.
    url.setPath(path);
    return url;
}

} // namespace

QString mapDecimal(double value)
{
    // The 'f' format avoids exponents, and QString::number writes a dot in every locale: 51.5
    // stays "51.5" and 153 becomes "153.0".
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

QList<MapAttributionLink> mapAttributionLinks(const MapExternalHosts& hosts, MapProvider provider, bool satellite,
                                              const std::optional<MapCameraPosition>& camera)
{
    switch (provider) {
    case MapProvider::google:
        return {{QStringLiteral("Google Maps"), httpsUrl(hosts.googleMaps, QStringLiteral("/"))},
                {QStringLiteral("Terms of use"), httpsUrl(hosts.googleMaps, QStringLiteral("/help/terms_maps/"))}};
    case MapProvider::apple:
        return {{QStringLiteral("Apple Maps"), httpsUrl(hosts.appleMaps, QStringLiteral("/maps/"))},
                {QStringLiteral("Terms of use"),
                 httpsUrl(hosts.appleMaps, QStringLiteral("/legal/internet-services/maps/"))}};
    case MapProvider::mapbox:
        break;
    }
    QList<MapAttributionLink> links{
        {QStringLiteral("© Mapbox"), httpsUrl(hosts.mapbox, QStringLiteral("/about/maps/"))},
        {QStringLiteral("© OpenStreetMap"), httpsUrl(hosts.openStreetMap, QStringLiteral("/copyright"))},
    };
    if (satellite)
        links.append({QStringLiteral("© Maxar"), httpsUrl(hosts.imagery, QStringLiteral("/"))});
    // Longitude comes first here: longitude -0.12, latitude 51.5 and zoom 10 give the fragment
    // "/-0.12/51.5/10.0".
    QUrl feedback = httpsUrl(hosts.mapbox, QStringLiteral("/feedback/"));
    // Before the first layout there is no camera; the feedback page then opens without a place.
    if (camera)
        feedback.setFragment(
            QStringLiteral("/%1/%2/%3")
                .arg(mapDecimal(camera->longitude), mapDecimal(camera->latitude), mapDecimal(camera->zoom)));
    links.append({QStringLiteral("Improve this map"), feedback});
    return links;
}

QUrl mapStreetViewUrl(const MapExternalHosts& hosts, const GeoPoint& point)
{
    QUrl url = httpsUrl(hosts.streetView, QStringLiteral("/maps/@"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("api"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("map_action"), QStringLiteral("pano"));
    // Latitude comes first here, the reverse of the feedback link.
    query.addQueryItem(QStringLiteral("viewpoint"), mapDecimal(point.latitude) + u',' + mapDecimal(point.longitude));
    url.setQuery(query);
    return url;
}

MapGeoBox mapGeofenceBox(double latitude, double longitude, double radiusMetres)
{
    // Turns metres into degrees of latitude: 1113.2 m gives 0.01.
    const double d = radiusMetres / 111320;
    // Degrees of longitude shrink with the cosine of the latitude, so at 60° the 0.01 becomes 0.02
    // to each side. The floor of 0.05 keeps the division finite at the poles.
    const double c = std::max(std::abs(std::cos(latitude * std::numbers::pi / 180)), 0.05);
    const auto lat = [](double v) { return std::clamp(v, -85.0, 85.0); };
    const auto lng = [](double v) { return std::clamp(v, -180.0, 180.0); };
    return {.southWest = {lat(latitude - d), lng(longitude - d / c)},
            .northEast = {lat(latitude + d), lng(longitude + d / c)}};
}

} // namespace vantorel
