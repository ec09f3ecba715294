#pragma once

#include "live_map/canvas/apple_map_layer.h"
#include "live_map/client/tagged_tool.h"
#include "live_map/screen/live_map_screen_parts.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace vantorel {

/// The hosts of the web pages the map links to; each can be pointed elsewhere.
struct MapExternalHosts
{
    QString googleMaps = QStringLiteral("www.google.com");
    QString mapbox = QStringLiteral("www.mapbox.com");
    QString openStreetMap = QStringLiteral("www.openstreetmap.org");
    QString imagery = QStringLiteral("www.maxar.com");
    QString appleMaps = QStringLiteral("www.apple.com");
    /// The street-level imagery provider's maps host.
    QString streetView = QStringLiteral("www.google.com");

    /// The defaults, with `VANTOREL_MAP_LINK_HOST` (one host for every link) when it is set.
    static MapExternalHosts fromEnvironment();
};

/// One button of the attribution sheet.
struct MapAttributionLink
{
    QString label;
    QUrl url;
};

/// The attribution entries of a provider; "Improve this map" carries the camera when there is one.
QList<MapAttributionLink> mapAttributionLinks(const MapExternalHosts& hosts, MapProvider provider, bool satellite,
                                              const std::optional<MapCameraPosition>& camera);
QUrl mapStreetViewUrl(const MapExternalHosts& hosts, const GeoPoint& point);
/// A decimal in its shortest exact form; a whole number keeps one decimal place ("153.0").
QString mapDecimal(double value);

/// The box around a geofence circle that the camera fits when the geofence is located.
struct MapGeoBox
{
    GeoPoint southWest;
    GeoPoint northEast;
};
MapGeoBox mapGeofenceBox(double latitude, double longitude, double radiusMetres);

} // namespace vantorel
