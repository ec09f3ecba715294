/*
 * Applies each kind of basemap pick to the choice in place and resets the fields that no longer
 * fit it. A pick that changes the choice also clears the tile failure flag, so a failure noted for
 * the former basemap does not carry over.
 */
#include "live_map/controls/map_basemap_choice.h"

namespace vantorel {

void MapBasemapChoice::chooseImagery(bool satelliteOn)
{
    satellite = satelliteOn;
    mapboxStyle.reset();
    tileFailureShown = false;
}

// Imagery and style are left as they were, so a Mapbox style is checked again after a switch to
// another provider and back.
bool MapBasemapChoice::chooseProvider(MapProvider next)
{
    if (next == provider)
        return false;
    previousProvider = provider;
    provider = next;
    // Also ends the loading state when the choice moves away from Google.
    googleLoading = next == MapProvider::google;
    tileFailureShown = false;
    return true;
}

void MapBasemapChoice::chooseMapboxStyle(const QString& styleKey)
{
    provider = MapProvider::mapbox;
    mapboxStyle = styleKey;
    satellite = false;
    googleLoading = false;
    tileFailureShown = false;
}

bool MapBasemapChoice::styleChecked(const QString& styleKey) const
{
    // The provider is tested too, because a style can stay stored while another provider is shown.
    return provider == MapProvider::mapbox && mapboxStyle == styleKey && !satellite;
}

const QList<MapboxStyleOption>& mapboxStyleOptions()
{
    static const QList<MapboxStyleOption> options{
        {QStringLiteral("streets-v12"), QStringLiteral("Road · light"), QStringLiteral("Light"), QStringLiteral("map")},
        {QStringLiteral("dark-v11"), QStringLiteral("Road · dark"), QStringLiteral("Dark"), QStringLiteral("map")},
        {QStringLiteral("outdoors-v12"), QStringLiteral("Topographic"), QStringLiteral("Topo"),
         QStringLiteral("terrain")},
    };
    return options;
}

QString mapProviderLabel(MapProvider provider)
{
    switch (provider) {
    case MapProvider::apple:
        return QStringLiteral("Apple Maps");
    case MapProvider::mapbox:
        return QStringLiteral("Mapbox");
    case MapProvider::google:
        return QStringLiteral("Google Maps");
    }
    return {};
}

} // namespace vantorel
