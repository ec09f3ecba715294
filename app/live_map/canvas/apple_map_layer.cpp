/*
 * Turns basemap providers into names and back, and replaces a provider that cannot be shown with
 * Mapbox.
 */
#include "live_map/canvas/apple_map_layer.h"

namespace vantorel {

QString mapProviderName(MapProvider provider)
{
    switch (provider) {
    case MapProvider::apple:
        return QStringLiteral("apple");
    case MapProvider::google:
        return QStringLiteral("google");
    case MapProvider::mapbox:
        break;
    }
    return QStringLiteral("mapbox");
}

std::optional<MapProvider> mapProviderFromName(const QString& name)
{
    if (name == u"apple")
        return MapProvider::apple;
    if (name == u"mapbox")
        return MapProvider::mapbox;
    if (name == u"google")
        return MapProvider::google;
    // The match is exact, case included: "Apple" gives no provider, and the caller decides what
    // follows.
    return std::nullopt;
}

MapProviderChoice usableMapProvider(MapProvider wanted, bool googleConfigured)
{
    if (wanted == MapProvider::apple && !appleMapAvailable)
        return {MapProvider::mapbox, true};
    // The flag tells a replaced choice from Mapbox asked for directly.
    if (wanted == MapProvider::google && !googleConfigured)
        return {MapProvider::mapbox, true};
    return {wanted, false};
}

} // namespace vantorel
